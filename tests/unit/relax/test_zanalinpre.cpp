// Row scaling with the suboptimality tolerance, the aggregated form without auxiliaries, the
// copy of scaled coefficients into the final relaxation, and failed allocations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "newsolver/core/zanspace.h"
#include "newsolver/relax/bil/zanbil.h"
#include "relax_test_util.h"

namespace {

using relaxtest::Form;
using relaxtest::kInf;
using relaxtest::Row;

struct ScaleCase {
  std::string name;
  Row row;              ///< row 1; the objective x1 follows
  double before;        ///< subopttol before the call
  std::vector<double> coefs;   ///< row 1's coefficients afterwards
  double lo, up;        ///< row 1's sides afterwards
  int numscaled;
  double subopttol;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<ScaleCase> scaleCases() {
  return {
      {"tiny_coefficient_scaled_finite_side_only", Row{{{1, 1e-10}, {2, 1.0}}, -1e40, 5.0},
       1e-6, {1e-8, 100.0}, -1e40, 500.0, 1, 1e-9},
      {"definition_row_kept_but_tolerance_lowered",
       Row{{{1, 1e-7}, {2, 1.0}, {3, -1.0}}, 0.0, 0.0, 4}, 1e-6, {1e-7, 1.0, -1.0}, 0.0, 0.0, 0,
       1e-8},
      {"tiny_definition_row_never_scaled",
       Row{{{1, 1e-12}, {2, 1.0}, {3, -1.0}}, 0.0, 0.0, 4}, 1e-6, {1e-12, 1.0, -1.0}, 0.0,
       0.0, 0, 1e-9},
      {"small_side_counts_like_a_coefficient", Row{{{1, 1.0}, {2, 1.0}}, -kInf, 1e-9}, 1e-6,
       {10.0, 10.0}, -kInf, 1e-8, 1, 1e-9},
      {"moderate_coefficient_only_lowers_tolerance", Row{{{1, 1e-6}, {2, 1.0}}, -kInf, 5.0},
       1e-6, {1e-6, 1.0}, -kInf, 5.0, 0, 1e-7},
      {"well_scaled_row_keeps_everything", Row{{{1, 0.5}, {2, 2.0}}, 1.0, 4.0}, 1e-6,
       {0.5, 2.0}, 1.0, 4.0, 0, 1e-7},
      {"nan_tolerance_replaced", Row{{{1, 1e-6}, {2, 1.0}}, -kInf, 5.0}, kNaN, {1e-6, 1.0},
       -kInf, 5.0, 0, 1e-7},
  };
}

class Scaling : public ::testing::TestWithParam<ScaleCase> {
 protected:
  void SetUp() override { relaxtest::resetState(); }
};

TEST_P(Scaling, ScalesRowsAndLowersTolerance) {
  const ScaleCase& c = GetParam();
  Form f{c.row, Row{{{1, 1.0}}, 0, 0}};
  zanspace.subopttol = c.before;
  f.preprocess(3, 2);
  for (std::size_t k = 0; k < c.coefs.size(); ++k)
    EXPECT_DOUBLE_EQ(f.a[k], c.coefs[k]) << "coefficient " << k + 1;
  EXPECT_DOUBLE_EQ(f.lr[0], c.lo);
  EXPECT_DOUBLE_EQ(f.ur[0], c.up);
  EXPECT_EQ(zanspace.numscaled, c.numscaled);
  EXPECT_DOUBLE_EQ(zanspace.subopttol, c.subopttol);
  EXPECT_DOUBLE_EQ(zanspace.alinplusagg(1), c.coefs[0]);   // the form holds the scaled row
  EXPECT_DOUBLE_EQ(zanspace.urlinplusagg(1), c.up);
}

INSTANTIATE_TEST_SUITE_P(Zanscalealin, Scaling, ::testing::ValuesIn(scaleCases()),
                         [](const auto& i) { return i.param.name; });

TEST(ScalingRule, ObjectiveRowNeverScaledButLowersTolerance) {
  relaxtest::resetState();
  Form f{Row{{{1, 1.0}}, -kInf, 1.0}, Row{{{1, 1e-9}, {2, 1.0}}, 0, 0}};
  f.preprocess(2, 2);
  EXPECT_EQ(f.a[1], 1e-9);
  EXPECT_EQ(zanspace.numscaled, 0);
  EXPECT_DOUBLE_EQ(zanspace.subopttol, 1e-9);
}

TEST(ScalingRule, SwitchedOffLeavesRowsAndTolerance) {
  relaxtest::resetState();
  zanspace.scalealin = false;
  Form f{Row{{{1, 1e-10}, {2, 1.0}}, -kInf, 5.0}, Row{{{1, 1.0}}, 0, 0}};
  f.preprocess(2, 2);
  EXPECT_EQ(f.a[0], 1e-10);
  EXPECT_EQ(zanspace.numscaled, 0);
  EXPECT_DOUBLE_EQ(zanspace.subopttol, 1e-6);
}

TEST(AggregatedForm, WithoutAuxiliariesEqualsTheLinearForm) {
  relaxtest::resetState();
  Form f{Row{{{1, 1.0}, {2, 2.0}}, 2.0, kInf}, Row{{{2, -1.0}, {3, 4.0}}, -1.0, 1.0, 1},
         Row{{{1, 1.0}, {2, 1.0}}, 0, 0}};
  f.preprocess(3, 3);
  const ZanSpace& z = zanspace;
  EXPECT_EQ(z.mlinagg, 0);
  EXPECT_EQ(z.multnr, 0);
  ASSERT_EQ(z.mlinplusagg, 3);
  ASSERT_EQ(z.nelinplusagg, 6);
  for (int e = 1; e <= 6; ++e) {
    EXPECT_EQ(z.alinplusagg(e), f.a[static_cast<std::size_t>(e - 1)]);
    EXPECT_EQ(z.jalinplusagg(e), f.ja[static_cast<std::size_t>(e - 1)]);
  }
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(z.ialinplusagg(r), f.ia[static_cast<std::size_t>(r - 1)]);
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(z.lrlinplusagg(r), f.lr[static_cast<std::size_t>(r - 1)]);
    EXPECT_EQ(z.urlinplusagg(r), f.ur[static_cast<std::size_t>(r - 1)]);
  }
  EXPECT_EQ(z.eqtypeplusagg(1), 0);
  EXPECT_EQ(z.eqtypeplusagg(2), 1);
  EXPECT_EQ(z.eqtypeplusagg(3), 0);
}

TEST(ScaledCopy, FinalRelaxationGetsScaledCoefficients) {
  relaxtest::resetState();
  Form f{Row{{{1, 1e-10}, {2, 1.0}}, -kInf, 5.0}, Row{{{2, 3.0}}, -kInf, 1.0},
         Row{{{1, 7.0}}, 0, 0}};
  std::vector<double> final_values = f.a;   // the build's relaxation: unscaled, then more rows
  final_values.push_back(42.0);
  f.preprocess(2, 2);
  ASSERT_EQ(zanspace.numscaled, 1);
  zancpalin2alinplus_(final_values.data());
  EXPECT_DOUBLE_EQ(final_values[0], 1e-8);
  EXPECT_DOUBLE_EQ(final_values[1], 100.0);
  EXPECT_EQ(final_values[2], 3.0);
  EXPECT_EQ(final_values[3], 7.0);   // the objective row and what follows stay
  EXPECT_EQ(final_values[4], 42.0);
}

TEST(ScaledCopy, NothingCopiedWhenNoRowWasScaled) {
  relaxtest::resetState();
  Form f{Row{{{1, 1.0}, {2, 1.0}}, -kInf, 5.0}, Row{{{1, 7.0}}, 0, 0}};
  f.preprocess(2, 2);
  std::vector<double> final_values{9.0, 9.0, 9.0};
  zancpalin2alinplus_(final_values.data());
  EXPECT_EQ(final_values, (std::vector<double>{9.0, 9.0, 9.0}));
}

TEST(FailedAllocation, LeavesAnEmptyFormAndNoRelations) {
  relaxtest::resetState();
  Form f{Row{{{1, 2.0}, {2, 4.0}, {3, -1.0}}, 1.0, 1.0, 4},
         Row{{{1, 1.0}, {2, 2.0}, {4, -1.0}}, 0.0, 0.0, 4}, Row{{{1, 1.0}}, 0, 0}};
  zanspace.reallengthlimit = 0;
  f.preprocess(4, 2);
  zanspace.reallengthlimit = -1;
  const ZanSpace& z = zanspace;
  EXPECT_EQ(z.mlinagg, 0);
  EXPECT_EQ(z.nelinagg, 0);
  EXPECT_EQ(z.multnr, 0);
  EXPECT_EQ(z.multc1.size(), 0);
  EXPECT_EQ(z.mlinplusagg, 0);
  EXPECT_EQ(z.nelinplusagg, 0);
  EXPECT_EQ(z.alinplusagg.size(), 0);
  EXPECT_EQ(z.ialinplusagg.size(), 0);
}

}  // namespace
