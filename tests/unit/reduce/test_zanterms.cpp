// Logarithm, power and monomial terms: each case gives the boxes of x and y
// before and after.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "newsolver/reduce/zanreduce.h"
#include "reduce_test_util.h"

namespace {

using reducetest::kNaN;

struct TermCase {
  const char* name;
  double param;  // base of a power, exponent of a monomial (unused for logarithms)
  double xlo, xup, ylo, yup;
  double exlo, exup, eylo, eyup;
  int changed;
};

void expectBox(const TermCase& c, double xlo, double xup, double ylo, double yup, int changed) {
  const double tol = 1e-7;
  EXPECT_NEAR(xlo, c.exlo, tol * (1 + std::fabs(c.exlo))) << "x lower";
  EXPECT_NEAR(xup, c.exup, tol * (1 + std::fabs(c.exup))) << "x upper";
  EXPECT_NEAR(ylo, c.eylo, tol * (1 + std::fabs(c.eylo))) << "y lower";
  EXPECT_NEAR(yup, c.eyup, tol * (1 + std::fabs(c.eyup))) << "y upper";
  EXPECT_EQ(changed, c.changed);
}

std::string caseName(const ::testing::TestParamInfo<TermCase>& i) { return i.param.name; }

// ---- y = log(x)
// -------------------------------------------------------------------------------

const TermCase kLogs[] = {
    {"upper_of_x_from_y", 0, 0, 100, -1e51, 2, 0, std::exp(2.0), -1e51, 2, 1},
    {"y_from_x_no_exp_beyond_20", 0, 1, 10, -50, 50, 1, 10, 0, std::log(10.0), 1},
    {"large_y_gives_no_lower_of_x", 0, 1, 1e14, 25, 30, 1, 1e14, 25, 30, 0},
    {"small_negative_lower_clamped_to_zero", 0, -0.000001, 3, -100, 100, 0, 3, -100, std::log(3.0),
     1},
};

class LogTerm : public ::testing::TestWithParam<TermCase> {
 protected:
  void SetUp() override { reducetest::freshState(); }
};

TEST_P(LogTerm, Propagates) {
  const TermCase& c = GetParam();
  double xlo = c.xlo, xup = c.xup, ylo = c.ylo, yup = c.yup;
  int changed = 0;
  zanlogred_(xlo, xup, ylo, yup, changed);
  expectBox(c, xlo, xup, ylo, yup, changed);
}

INSTANTIATE_TEST_SUITE_P(Zanlogred, LogTerm, ::testing::ValuesIn(kLogs), caseName);

TEST(LogTermTable, CrossedBoxIsLeftAlone) {
  reducetest::freshState();
  Array1<double> lo = reducetest::vec({3, -1}), up = reducetest::vec({2, 1});
  Array1<int> x = [] {
    Array1<int> a;
    (void)zanmem::zanchksizeint(a, 1);
    a(1) = 1;
    return a;
  }();
  Array1<int> y = [] {
    Array1<int> a;
    (void)zanmem::zanchksizeint(a, 1);
    a(1) = 2;
    return a;
  }();
  int success = 0;
  zanlogbttone_(lo, up, x, y, 1, success, 0, 90);
  EXPECT_EQ(success, 0);
  EXPECT_DOUBLE_EQ(lo(1), 3);
  EXPECT_DOUBLE_EQ(lo(2), -1);
}

// ---- y = b^x
// ------------------------------------------------------------------------------

const TermCase kPowers[] = {
    {"base_two_y_from_x", 2, 0, 3, 0, 100, 0, 3, 1, 8, 1},
    {"base_two_x_from_y", 2, -100, 100, 4, 16, 2, 4, 4, 16, 1},
    {"base_two_y_straddling_zero", 2, -100, 100, -5, 16, -100, 4, 0, 16, 1},
    {"base_half_y_from_x", 0.5, 1, 3, -10, 10, 1, 3, 0.125, 0.5, 1},
    {"base_half_x_from_y", 0.5, 1, 3, 0.25, 0.5, 1, 2, 0.25, 0.5, 1},
    {"base_e_through_log_rule", 2.718281828, 0, 2, -3, 100, 0, 2, 1, std::exp(2.0), 1},
    {"base_e_far_exponent", 2.718281828, -30, 2, -3, 100, -30, 2, 0, std::exp(2.0), 1},
    {"negative_base_rounds_exponent", -2, 0.5, 3.2, -100, 100, 1, 3, -8, 4, 1},
    {"negative_base_x_from_y", -2, 1, 3, 1, 4, 1, 2, 1, 4, 1},
    {"negative_fraction_base", -0.5, 2, 10, -100, 100, 2, 10, -0.125, 0.25, 1},
    {"negative_fraction_base_y_at_zero", -0.5, 2, 10, 0, 1, 2, 10, 0, 0.25, 1},
    {"minus_one_base_keeps_exponent", -1, -5, 5, -2, 3, -5, 5, -1, 1, 1},
    {"base_one_fixes_y", 1, -3, 3, -5, 5, -3, 3, 1, 1, 1},
    {"base_zero_changes_nothing", 0, -3, 3, -5, 5, -3, 3, -5, 5, 0},
    // y's box at or below 0 holds only the limit b^x -> 0: x is left for the
    // emptiness test.
    {"positive_base_y_at_zero_keeps_x", 2, -100, 3, -1, 0, -100, 3, 0, 0, 1},
};

class PowerTerm : public ::testing::TestWithParam<TermCase> {
 protected:
  void SetUp() override { reducetest::freshState(); }
};

TEST_P(PowerTerm, Propagates) {
  const TermCase& c = GetParam();
  Array1<double> lo = reducetest::vec({c.xlo, c.ylo}), up = reducetest::vec({c.xup, c.yup});
  Array1<double> p = reducetest::vec({c.param});
  Array1<int> x, y;
  ASSERT_EQ(zanmem::zanchksizeint(x, 1) + zanmem::zanchksizeint(y, 1), 0);
  x(1) = 1;
  y(1) = 2;
  int success = 0;
  zanpowbttone_(lo, up, p, x, y, 1, 1e-6, success, 0, 90);
  expectBox(c, lo(1), up(1), lo(2), up(2), success);
}

INSTANTIATE_TEST_SUITE_P(Zanpowbttone, PowerTerm, ::testing::ValuesIn(kPowers), caseName);

TEST(PowerEvaluation, GuardedValueAndDerivative) {
  double f = 0, g = 0;
  zanpowfg_(2, 2, 3, f, g, -111111, 1e51);
  EXPECT_DOUBLE_EQ(f, 16);
  EXPECT_DOUBLE_EQ(g, 16 * std::log(2.0));
  zanpowfg_(-1, 2, 100, f, g, -111111, 1e51);
  EXPECT_EQ(f, -1e51);
  zanpowfg_(1, -2, 1, f, g, -111111, 1e51);
  EXPECT_EQ(f, 1e51);
  EXPECT_EQ(g, -111111);
  zanpowfg_(1, 2, -100, f, g, -111111, 1e51);
  EXPECT_EQ(f, 0);
  zanpowfg_(1, 2, kNaN, f, g, -111111, 1e51);
  EXPECT_TRUE(std::isnan(f));
}

// ---- y = x^p
// ------------------------------------------------------------------------------

const double kR5 = std::sqrt(5.0);

const TermCase kMonomials[] = {
    {"p_zero_fixes_y", 0, -2, 2, -5, 5, -2, 2, 1, 1, 1},
    {"p_zero_crosses_y_above_one", 0, -2, 2, 2, 3, -2, 2, 2, 1, 1},
    {"p_one_intersects", 1, 0, 5, 2, 10, 2, 5, 2, 5, 1},
    {"square_straddling", 2, -3, 2, -5, 100, -3, 2, 0, 9, 1},
    {"square_positive_branch_excluded", 2, -3, 2, 5, 100, -3, -kR5, 5, 9, 1},
    {"square_negative_branch_excluded", 2, -2, 3, 5, 100, kR5, 3, 5, 9, 1},
    {"cube_y_from_x", 3, -2, 1, -100, 100, -2, 1, -8, 1, 1},
    {"cube_x_from_y_by_search", 3, -2, 1, -1, 1, -1, 1, -1, 1, 1},
    {"square_root", 0.5, 0, 16, 1, 10, 1, 16, 1, 4, 1},
    {"reciprocal_positive", -1, 1, 4, -100, 100, 1, 4, 0.25, 1, 1},
    {"reciprocal_negative", -1, -4, -1, -100, 100, -4, -1, -1, -0.25, 1},
    {"reciprocal_straddling", -1, -1, 1, -100, 100, -1, 1, -100, 100, 0},
    {"reciprocal_x_from_y", -1, 0.1, 10, 0.5, 2, 0.5, 2, 0.5, 2, 1},
    {"inverse_square_straddling", -2, -1, 2, 0, 1e51, -1, 2, 0.25, 1e51, 1},
    {"inverse_square_x_from_y_straddling", -2, -4, 4, 1, 1e51, -1, 1, 1, 1e51, 1},
    {"inverse_square_positive", -2, 1, 4, -5, 100, 1, 4, 0.0625, 1, 1},
    // x below 0: the roots lie on the negative side.
    {"inverse_square_negative_side", -2, -4, -0.5, 0.25, 1, -2, -1, 0.25, 1, 1},
    {"fourth_power_negative_box", 4, -3, -1, 0, 16, -2, -1, 1, 16, 1},
    {"odd_fraction_increasing", 1.5, 0, 4, 1, 100, 1, 4, 1, 8, 1},
    // Far out, x^-3 is below 1e-18 and y's lower end reaches 0: no end of x follows from it.
    {"inverse_cube_far_out", -3, 1e6, 1e51, -1e51, 1e51, 1e6, 1e51, 0, 1e-18, 1},
    {"inverse_cube_far_out_negative", -3, -1e51, -1e6, -1e51, 1e51, -1e51, -1e6, -1e-18, 0, 1},
};

class MonomialTerm : public ::testing::TestWithParam<TermCase> {};

TEST_P(MonomialTerm, Propagates) {
  const TermCase& c = GetParam();
  double xlo = c.xlo, xup = c.xup, ylo = c.ylo, yup = c.yup;
  int changed = 0;
  zanmonored_(ylo, yup, xlo, xup, c.param, changed, 0, 90, 1e51);
  expectBox(c, xlo, xup, ylo, yup, changed);
}

INSTANTIATE_TEST_SUITE_P(Zanmonored, MonomialTerm, ::testing::ValuesIn(kMonomials), caseName);

// Random boxes of x (on one side of 0, out to 1e7 and beyond) and of y around x0^p for a point
// x0 of the box: the point and its power survive the reduction.
TEST(MonomialTerm, PointsSurviveRandomBoxes) {
  std::mt19937 g(20261217);
  const double kExponents[] = {-1, -2, -3, -5, -0.5, -1.5, -1.0 / 3, 0.5, 1.5, 2, 3, 1.0 / 3};
  std::uniform_real_distribution<double> unit(0, 1);
  int trials = 0;
  for (double p : kExponents) {
    for (int k = 0; k < 400; ++k) {
      const double a = std::pow(10.0, -3 + 10 * unit(g));
      const double b = unit(g) < 0.2 ? 1e51 : a * (1 + std::pow(10.0, -3 + 6 * unit(g)));
      const bool negative = unit(g) < 0.3 && p == std::floor(p);
      double xlo = negative ? -b : a, xup = negative ? -a : b;
      const double hi = std::min(xup, 1e8), lo = std::max(xlo, -1e8);
      const double x0 = lo + (hi - lo) * unit(g);
      const double y0 = std::pow(x0, p);
      // y's box: around the point, one end often at 0 or unbounded.
      const double w = std::fabs(y0) * std::pow(10.0, -4 + 6 * unit(g));
      const double r = unit(g);
      double ylo = r < 0.25 ? 0 : r < 0.4 ? -1e51 : y0 - w * unit(g);
      double yup = r > 0.85 ? 1e51 : y0 + w * unit(g);
      if (ylo > y0) ylo = y0;
      if (yup < y0) yup = y0;
      int changed = 0;
      zanmonored_(ylo, yup, xlo, xup, p, changed, 0, 90, 1e51);
      const double tx = 1e-9 * std::max(1.0, std::fabs(x0)), ty = 1e-9 * std::fabs(y0) + 1e-300;
      EXPECT_TRUE(xlo <= x0 + tx && x0 - tx <= xup)
          << "p " << p << " x0 " << x0 << " y0 " << y0 << ": x box [" << xlo << ", " << xup << "]";
      EXPECT_TRUE(ylo <= y0 + ty && y0 - ty <= yup)
          << "p " << p << " x0 " << x0 << ": y box [" << ylo << ", " << yup << "]";
      ++trials;
    }
  }
  EXPECT_EQ(trials, 4800);
}

// Terms on boxes at tiny magnitudes, with a bound at 0 and the other far out: the images and
// inverses of exact bounds through exp, log and pow are of the true sign, so a bound at 0 takes
// the sign of a bound of 1e-300 as readily as one of 1; and a point of the term inside the box
// stays inside it within 1e-12 of its own magnitude (no absolute tolerance).
TEST(TermRules, SignsAtTinyMagnitudesKeepThePoints) {
  std::mt19937 g(20261218);
  std::uniform_real_distribution<double> unit(0, 1);
  const double kBases[] = {2, 0.5, 3, std::exp(1.0), -2, -0.5};
  const double kExponents[] = {2, 3, 0.5, 1.5, 1.0 / 3, -1, -2, -0.5};
  int signs = 0, points = 0;
  const auto check = [&](const char* what, double param, double x0, double y0, double xlo,
                         double xup, double ylo, double yup) {
    const double tx = 1e-12 * std::fabs(x0), ty = 1e-12 * std::fabs(y0);
    EXPECT_TRUE(xlo <= x0 + tx && x0 - tx <= xup)
        << what << " " << param << ": x0 " << x0 << " outside [" << xlo << ", " << xup << "]";
    EXPECT_TRUE(ylo <= y0 + ty && y0 - ty <= yup)
        << what << " " << param << ": y0 " << y0 << " outside [" << ylo << ", " << yup << "]";
    ++points;
  };
  for (int k = 0; k < 3000; ++k) {
    // y = log(x) with x in [0, b], y's lower bound within 20 in magnitude.
    {
      const double b = std::exp(-19 * unit(g)), x0 = b * (0.5 + 0.5 * unit(g));
      const double y0 = std::log(x0);
      double xlo = 0, xup = b, ylo = y0 - (y0 + 20) * unit(g), yup = 1e51;
      int changed = 0;
      zanlogred_(xlo, xup, ylo, yup, changed);
      if (xlo > 0) ++signs;
      check("log", 0, x0, y0, xlo, xup, ylo, yup);
    }
    // y = b^x with y in [0, big]: y's lower bound b^xlo is positive, however small.
    {
      const double base = kBases[k % 6];
      const double x0 = base < 0 ? std::round(-40 + 80 * unit(g)) : -40 + 80 * unit(g);
      const double y0 = std::pow(base, x0);
      double xlo = x0 - (base < 0 ? 0 : unit(g)), xup = x0 + (base < 0 ? 0 : unit(g));
      double ylo = base < 0 ? -1e51 : 0, yup = 1e51;
      int changed = 0;
      zanpowred_(ylo, yup, xlo, xup, base, 1e-6, changed, 0, 90);
      if (ylo > 0 || yup < 0) ++signs;
      check("power", base, x0, y0, xlo, xup, ylo, yup);
    }
    // y = x^p with x in [a, b] and y in [0, big], or y in [c, d] and x in [0, big].
    {
      const double p = kExponents[k % 8];
      // Points with a power from 1e-300 (no underflow) to 1e30 (the guarded power is huge
      // from 1e31).
      const double a = std::pow(10.0, -(p > 0 ? 290 / p : 29 / -p) * unit(g));
      const double x0 = a * (1 + unit(g)), y0 = std::pow(x0, p);
      const bool fromy = unit(g) < 0.5;
      double xlo = fromy ? 0 : a, xup = fromy ? 1e51 : 2 * a;
      double ylo = fromy ? y0 * (1 - 0.5 * unit(g)) : 0, yup = fromy ? y0 * (1 + unit(g)) : 1e51;
      int changed = 0;
      zanmonored_(ylo, yup, xlo, xup, p, changed, 0, 90, 1e51);
      if ((fromy && xlo > 0) || (!fromy && ylo > 0)) ++signs;
      check("monomial", p, x0, y0, xlo, xup, ylo, yup);
    }
  }
  EXPECT_GT(points, 5000);
  EXPECT_GT(signs, 3000);
}

TEST(MonomialInversion, FailsWithoutSignChange) {
  int fail = 0;
  // x^-2 = -1 has no root in [1, 2] and no direct inverse of a negative number.
  const double x = zanmonoinvert_(-1, -2, -2, 1, 1, -0.5, 0, 0, 0, 1, 2, 1e-8, 1e-8, 1e31, 1e51,
                                  fail, 0, 90);
  EXPECT_EQ(fail, 1);
  EXPECT_EQ(x, 0);
  const double r =
      zanmonoinvert_(-8, 3, 3, 1, 0, 1.0 / 3, 0, 0, 0, -3, 1, 1e-8, 1e-8, 1e31, 1e51, fail, 0, 90);
  EXPECT_EQ(fail, 0);
  EXPECT_NEAR(r, -2, 1e-7);
}

// An odd integral power of a negative x: the root of a negative y is the negated root of -y,
// exact where the power is tiny (a search on an absolute tolerance would take an end of its
// bracket), and taken like the direct inverse whether or not it lies in the bracket.
TEST(MonomialInversion, OddPowerOfANegativeValue) {
  int fail = 1;
  const double tiny = zanmonoinvert_(-1e-18, -3, -3, 1, 0, -1.0 / 3, 0, 0, 0, -1e9, -1e3, 1e-8,
                                     1e-8, 1e31, 1e51, fail, 0, 90);
  EXPECT_EQ(fail, 0);
  EXPECT_NEAR(tiny, -1e6, 1e-3);
  const double outside = zanmonoinvert_(-1, -3, -3, 1, 0, -1.0 / 3, 0, 0, 0, 1, 2, 1e-8, 1e-8,
                                        1e31, 1e51, fail, 0, 90);
  EXPECT_EQ(fail, 0);
  EXPECT_NEAR(outside, -1, 1e-12);
}

TEST(MonomialPower, GuardedForms) {
  EXPECT_EQ(zanx2p_(1e31, 2, 2, 1, 1, 1e31, 1e51), 1e51);
  EXPECT_EQ(zanx2p_(1e31, -2, -2, 1, 1, 1e31, 1e51), 0);
  EXPECT_EQ(zanx2p_(-1e31, 3, 3, 1, 0, 1e31, 1e51), -1e51);
  EXPECT_TRUE(std::isnan(zanx2p_(0, -1, -1, 1, 0, 1e31, 1e51)));
  EXPECT_TRUE(std::isnan(zanx2p_(-2, 0.5, 1, 0, 0, 1e31, 1e51)));
  EXPECT_DOUBLE_EQ(zanx2p_(-2, 3, 3, 1, 0, 1e31, 1e51), -8);
}

}  // namespace
