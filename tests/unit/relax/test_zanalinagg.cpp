// Aggregated rows: definition rows and link rows substituted into copies of the linear rows.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "newsolver/core/zanspace.h"
#include "relax_test_util.h"

namespace {

using relaxtest::Form;
using relaxtest::kInf;
using relaxtest::Row;
using Terms = std::vector<std::pair<int, double>>;

// Sides and terms are compared exactly, so they are written as the substitution leaves them, zero
// entries included. rowagg is 0 in these cases except for a copy of the objective row, where it is
// that row's number.
struct AggRow {
  Terms terms;
  double lo, up;
  int rowagg;
  int source;   ///< the row it was aggregated from
};

// Columns norig + 1 to n are the auxiliaries. The point has to satisfy the definition and link
// rows, but it may violate the source row, since only slacks are compared.
struct AggCase {
  std::string name;
  Form form;
  int n, norig;
  std::vector<AggRow> rows;   ///< expected aggregated rows in order (none: no aggregation)
  std::vector<double> point;  ///< a point at which every definition and link row holds
};

// Columns: x1, x2, x3 original, w = 4 the auxiliary unless a case says otherwise.
const Row kDefX1X2{{{1, 1.0}, {2, 2.0}, {4, -1.0}}, 3.0, 3.0, 4};   // x1 + 2 x2 - w = 3

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the bytes of the struct.
void PrintTo(const AggCase& c, std::ostream* os) { *os << c.name; }

// In the first case x1 + 2 x2 equals w + 3, so x1 + 2 x2 + x3 <= 10 becomes x3 + w <= 7. Column 1
// stays as an explicit zero while column 2 disappears. With ratio two, 2 (w + 3) is substituted
// and the side becomes 10 - 6 = 4.
std::vector<AggCase> cases() {
  // In the link row case, 2 x1 + 4 x3 = 6 gives x1 = 3 - 2 x3, which turns 3 x1 + x2 >= 1 into x2
  // - 6 x3 >= -8. When the auxiliary is already in the row, its coefficients add up: 1 + 2 = 3.
  return {
      {"definition_substituted_zero_entry_kept",
       Form{kDefX1X2, Row{{{1, 1.0}, {2, 2.0}, {3, 1.0}}, -kInf, 10.0}, Row{{{3, 1.0}}, 0, 0}},
       4, 3, {{{{1, 0.0}, {3, 1.0}, {4, 1.0}}, -kInf, 7.0, 0, 2}}, {1, 2, 5, 2}},
      {"common_ratio_two",
       Form{kDefX1X2, Row{{{1, 2.0}, {2, 4.0}, {3, 1.0}}, -kInf, 10.0}, Row{{{3, 1.0}}, 0, 0}},
       4, 3, {{{{1, 0.0}, {3, 1.0}, {4, 2.0}}, -kInf, 4.0, 0, 2}}, {1, 2, 5, 2}},
      {"link_row_substituted",
       Form{Row{{{1, 2.0}, {3, 4.0}}, 6.0, 6.0}, Row{{{1, 3.0}, {2, 1.0}}, 1.0, kInf},
            Row{{{2, 1.0}}, 0, 0}},
       3, 2, {{{{2, 1.0}, {3, -6.0}}, -8.0, kInf, 0, 2}}, {1, 3, 1}},
      {"tiny_matching_coefficient_not_aggregated",
       Form{kDefX1X2, Row{{{1, 5e-11}, {2, 2.0}, {3, 1.0}}, -kInf, 10.0},
            Row{{{3, 1.0}}, 0, 0}},
       4, 3, {}, {1, 2, 5, 2}},
      {"different_ratios_not_aggregated",
       Form{kDefX1X2, Row{{{1, 1.0}, {2, 3.0}, {3, 1.0}}, -kInf, 10.0},
            Row{{{3, 1.0}}, 0, 0}},
       4, 3, {}, {1, 2, 5, 2}},
      {"only_objective_copy_keeps_its_mark",
       Form{kDefX1X2, Row{{{1, 1.0}, {2, 2.0}, {3, 1.0}}, -kInf, 10.0},
            Row{{{1, 1.0}, {2, 2.0}}, 0, 0}},
       4, 3,
       {{{{1, 0.0}, {3, 1.0}, {4, 1.0}}, -kInf, 7.0, 0, 2},
        {{{1, 0.0}, {4, 1.0}}, -3.0, -3.0, 3, 3}},
       {1, 2, 5, 2}},
      {"auxiliary_already_in_row_merged",
       Form{Row{{{1, 1.0}, {2, 1.0}, {3, -1.0}}, 0, 0, 4},
            Row{{{1, 1.0}, {2, 1.0}, {3, 2.0}}, -kInf, 5.0}, Row{{{3, 1.0}}, 0, 0}},
       3, 2, {{{{1, 0.0}, {3, 3.0}}, -kInf, 5.0, 0, 2}}, {1, 1, 2}},
      {"prefix_matched_as_subsequence",
       Form{Row{{{1, 1.0}, {3, 1.0}, {4, -1.0}}, 0, 0, 4},
            Row{{{1, 1.0}, {2, 1.0}, {3, 1.0}}, -kInf, 4.0}, Row{{{2, 1.0}}, 0, 0}},
       4, 3, {{{{1, 0.0}, {2, 1.0}, {4, 1.0}}, -kInf, 4.0, 0, 2}}, {1, 1, 1, 2}},
  };
}

class Aggregation : public ::testing::TestWithParam<AggCase> {
 protected:
  void SetUp() override {
    relaxtest::resetState();
    // Scaling could alter coefficients and sides, which the tests compare exactly. It is switched
    // off after the reset, which would otherwise overwrite the setting.
    zanspace.scalealin = false;
  }
};

void expectLeadingRowsKept(const Form& f) {
  const ZanSpace& z = zanspace;
  // The bound is the 1-based start of the objective row, so this covers the entries of the rows
  // before it.
  for (int e = 1; e < f.ia[static_cast<std::size_t>(f.mlin - 1)]; ++e) {
    EXPECT_EQ(z.alinplusagg(e), f.a[static_cast<std::size_t>(e - 1)]) << "entry " << e;
    EXPECT_EQ(z.jalinplusagg(e), f.ja[static_cast<std::size_t>(e - 1)]) << "entry " << e;
  }
  for (int r = 1; r < f.mlin; ++r) {
    EXPECT_EQ(z.ialinplusagg(r), f.ia[static_cast<std::size_t>(r - 1)]);
    EXPECT_EQ(z.eqtypeplusagg(r), f.eqtype[static_cast<std::size_t>(r - 1)]);
  }
  // The objective moves behind the aggregated rows and is the last row of the extended form. Its
  // kind and its number of entries are checked here, not its values.
  const int obj = z.mlinplusagg;
  EXPECT_EQ(z.eqtypeplusagg(obj), 0);
  EXPECT_EQ(relaxtest::plusRow(obj).size(),
            static_cast<std::size_t>(f.ia[static_cast<std::size_t>(f.mlin)] -
                                     f.ia[static_cast<std::size_t>(f.mlin - 1)]));
}

// An aggregated row has the source row's slack at every point satisfying the definitions.
void expectSameSlack(const Form& f, const AggRow& want, int r, const std::vector<double>& x) {
  const ZanSpace& z = zanspace;
  // For the link row case at (1, 3, 1), the new row gives 3 - 6 = -3, which is 5 above -8; the
  // source row gives 3 + 3 = 6, also 5 above its side of 1.
  const double got = relaxtest::plusActivity(r, x);
  const double orig = relaxtest::activity(f, want.source, x);
  const std::size_t s = static_cast<std::size_t>(want.source - 1);
  // Infinite sides are skipped: subtracting an ordinary activity from 1e30 leaves 1e30, so the
  // comparison would show nothing.
  if (want.up < 1e20) {
    EXPECT_NEAR(z.urlinplusagg(r) - got, f.ur[s] - orig, 1e-12);
  }
  if (want.lo > -1e20) {
    EXPECT_NEAR(got - z.lrlinplusagg(r), orig - f.lr[s], 1e-12);
  }
}

TEST_P(Aggregation, GivesTheStatedRows) {
  // The case is copied because the parameter is const and preprocess works on the form's own
  // arrays.
  AggCase c = GetParam();
  c.form.preprocess(c.n, c.norig);
  const ZanSpace& z = zanspace;
  const int mlin = c.form.mlin;
  // This has to be an assertion that stops the test, since the loop below indexes c.rows by the
  // count found.
  ASSERT_EQ(z.mlinagg, static_cast<int>(c.rows.size()));
  ASSERT_EQ(z.mlinplusagg, mlin + z.mlinagg);
  expectLeadingRowsKept(c.form);
  int entries = 0;
  for (int k = 1; k <= z.mlinagg; ++k) {
    const AggRow& want = c.rows[static_cast<std::size_t>(k - 1)];
    // Aggregated rows take the place of the objective onwards: with mlin = 3 the first is row 3,
    // and the objective follows the last of them.
    const int r = mlin - 1 + k;
    EXPECT_EQ(relaxtest::plusRow(r), want.terms) << "aggregated row " << k;
    EXPECT_EQ(z.lrlinplusagg(r), want.lo);
    EXPECT_EQ(z.urlinplusagg(r), want.up);
    EXPECT_EQ(z.eqtypeplusagg(r), 1);
    EXPECT_EQ(z.rowagg(k), want.rowagg);
    expectSameSlack(c.form, want, r, c.point);
    entries += static_cast<int>(want.terms.size());
  }
  EXPECT_EQ(z.nelinagg, entries);
  // ia.back() - 1 is the number of entries in the form. The first case has 3 + 3 + 1 = 7, and its
  // aggregated row adds 3 to make 10.
  EXPECT_EQ(z.nelinplusagg, c.form.ia.back() - 1 + entries);
  EXPECT_EQ(z.alinagg.size(), 0);   // the working copies are released
  EXPECT_EQ(z.ialinagg.size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Zanalinagg, Aggregation, ::testing::ValuesIn(cases()),
                         [](const auto& i) { return i.param.name; });

TEST(AggregationLimits, NothingWithoutAuxiliariesOrRows) {
  relaxtest::resetState();
  Form f{kDefX1X2, Row{{{1, 1.0}, {2, 2.0}, {3, 1.0}}, -kInf, 10.0}, Row{{{3, 1.0}}, 0, 0}};
  f.preprocess(4, 4);   // n = norig: no auxiliaries
  EXPECT_EQ(zanspace.mlinagg, 0);
  EXPECT_EQ(zanspace.mlinplusagg, 3);
  // With n = 2 and norig = 1 there is an auxiliary column, so it is the lack of rows beside the
  // objective that leaves nothing to aggregate.
  Form one{Row{{{1, 1.0}}, 0, 0}};
  one.preprocess(2, 1);   // the objective row alone
  EXPECT_EQ(zanspace.mlinagg, 0);
  EXPECT_EQ(zanspace.mlinplusagg, 1);
  EXPECT_EQ(relaxtest::plusRow(1), (Terms{{1, 1.0}}));
}

}  // namespace
