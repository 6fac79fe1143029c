// Row scaling with the suboptimality tolerance, the aggregated form without auxiliaries, the
// copy of scaled coefficients into the final relaxation, and failed allocations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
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

// Rows with a coefficient far below the others, over variable bounds: a term that cannot
// matter over its box is dropped with its extreme values moved into the sides, and no scaling
// carries a coefficient or a side past what the LP layer holds as finite.
struct TinyCase {
  std::string name;
  Row row;                       ///< row 1 over x1, x2; the objective x2 follows
  double x1lo, x1up;             ///< bounds of x1 (x2 on [0, 10])
  std::vector<double> coefs;     ///< row 1's coefficients afterwards
  double lo, up;                 ///< its sides afterwards
};

void PrintTo(const TinyCase& c, std::ostream* os) { *os << c.name; }

std::vector<TinyCase> tinyCases() {
  return {
      {"dropped_upper_side_keeps_least_value", Row{{{1, 1e-30}, {2, 1.0}}, -kInf, 2.0}, 0, 1,
       {0.0, 1.0}, -kInf, 2.0},
      {"dropped_lower_side_takes_greatest_value", Row{{{1, 1e-60}, {2, 1.0}}, 2.0, kInf}, 0, 1,
       {0.0, 1.0}, std::nextafter(2.0, 0.0), kInf},
      {"subnormal_coefficient_dropped", Row{{{1, 1e-320}, {2, 1.0}}, 2.0, kInf}, 0, 1,
       {0.0, 1.0}, std::nextafter(2.0, 0.0), kInf},
      {"negative_range_moves_into_upper_side", Row{{{1, -1e-30}, {2, 1.0}}, -kInf, 2.0}, 2, 3,
       {0.0, 1.0}, -kInf, std::nextafter(2.0, 3.0)},
      // A free x1 cannot be dropped: the row is scaled, but only up to 1e9 on x2.
      {"free_variable_scaled_within_limits", Row{{{1, 1e-30}, {2, 1.0}}, -kInf, 2.0}, -kInf,
       kInf, {1e-21, 1e9}, -kInf, 2e9},
      // x1's term varies by 1e-5 over its range: it matters, and the row is scaled instead.
      {"wide_range_keeps_the_term", Row{{{1, 1e-20}, {2, 1.0}}, -kInf, 2.0}, 0, 1e15,
       {1e-11, 1e9}, -kInf, 2e9},
  };
}

class TinyCoefficients : public ::testing::TestWithParam<TinyCase> {
 protected:
  void SetUp() override { relaxtest::resetState(); }
};

TEST_P(TinyCoefficients, DropsOrScalesWithinTheLimits) {
  const TinyCase& c = GetParam();
  Form f{c.row, Row{{{2, 1.0}}, 0, 0}};
  const std::vector<double> xlo{c.x1lo, 0}, xup{c.x1up, 10};
  zanscalealin_(f.a.data(), f.ia.data(), f.ja.data(), f.lr.data(), f.ur.data(), f.mlin, 2,
                f.eqtype.data(), xlo.data(), xup.data());
  for (std::size_t k = 0; k < c.coefs.size(); ++k)
    EXPECT_DOUBLE_EQ(f.a[k], c.coefs[k]) << "coefficient " << k + 1;
  EXPECT_DOUBLE_EQ(f.lr[0], c.lo);
  EXPECT_DOUBLE_EQ(f.ur[0], c.up);
  EXPECT_EQ(zanspace.numscaled, 1);
}

INSTANTIATE_TEST_SUITE_P(Zanscalealin, TinyCoefficients, ::testing::ValuesIn(tinyCases()),
                         [](const auto& i) { return i.param.name; });

// Random rows with coefficients from 1e-330 to 1e2, over random boxes (some variables free):
// a point of the box on the row (built to meet both sides) still meets the preprocessed row,
// and every coefficient and finite side stays where the LP layer takes it as finite.
TEST(TinyCoefficientsProperty, FeasiblePointsSurviveAndValuesStayFinite) {
  std::mt19937 g(90210u);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 400; ++trial) {
    relaxtest::resetState();
    const int terms = 2 + trial % 3;
    std::vector<double> xlo(3), xup(3), x(3);
    Row row;
    for (int j = 1; j <= terms && j <= 3; ++j) {
      const double exponent = -330 + 332 * unit(g);
      const double a = (unit(g) < 0.5 ? -1 : 1) * std::pow(10.0, exponent);
      row.terms.push_back({j, a == 0 ? 1e-300 : a});
      const bool free = unit(g) < 0.2;
      const std::size_t k = static_cast<std::size_t>(j - 1);
      xlo[k] = free ? -kInf : -5 + 10 * unit(g);
      xup[k] = free ? kInf : xlo[k] + 10 * unit(g);
      x[k] = free ? -100 + 200 * unit(g) : xlo[k] + (xup[k] - xlo[k]) * unit(g);
    }
    long double activity = 0;
    for (const auto& [j, a] : row.terms)
      activity += static_cast<long double>(a) * x[static_cast<std::size_t>(j - 1)];
    const int sides = trial % 3;   // 0 upper, 1 lower, 2 both
    row.lo = sides == 0 ? -kInf : static_cast<double>(activity);
    row.up = sides == 1 ? kInf : static_cast<double>(activity);
    Form f{row, Row{{{1, 1.0}}, 0, 0}};
    const Row original = row;
    zanscalealin_(f.a.data(), f.ia.data(), f.ja.data(), f.lr.data(), f.ur.data(), f.mlin, 3,
                  f.eqtype.data(), xlo.data(), xup.data());
    long double after = 0, size = 0;
    for (int e = f.ia[0]; e < f.ia[1]; ++e) {
      const double a = f.a[static_cast<std::size_t>(e - 1)];
      const double xj = x[static_cast<std::size_t>(f.ja[static_cast<std::size_t>(e - 1)] - 1)];
      EXPECT_LT(std::fabs(a), 1e10) << "trial " << trial;
      after += static_cast<long double>(a) * xj;
      size += std::fabs(static_cast<long double>(a) * xj);
    }
    const long double tol = 1e-12L * std::max<long double>({1.0L, size, std::fabs(after)});
    if (f.ur[0] < 1e30) {
      EXPECT_LT(std::fabs(f.ur[0]), 1e20) << "trial " << trial;
      EXPECT_LE(after, f.ur[0] + tol) << "trial " << trial << " up " << original.up;
    }
    if (f.lr[0] > -1e30) {
      EXPECT_LT(std::fabs(f.lr[0]), 1e20) << "trial " << trial;
      EXPECT_GE(after, f.lr[0] - tol) << "trial " << trial << " lo " << original.lo;
    }
  }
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
