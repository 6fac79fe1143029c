/*
 * Checks the interval arithmetic behind bound propagation: products and quotients of two ranges
 * and the saturated product of two numbers, with 1e51 playing the part of infinity. Tables pin
 * down the corner cases around zero, infinity and NaN, and a random test then confirms that points
 * taken from the ranges never fall outside the computed result. Quotients also depend on the
 * global zanspace.rbt, which therefore has to be set before each zanintratio_ call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "newsolver/reduce/zanbound.h"
#include "reduce_test_util.h"

namespace {

using reducetest::kNaN;

class Intervals : public ::testing::Test {
 protected:
  void SetUp() override { reducetest::freshState(); }
};

// Operand ranges [a, b] and [e, g] with the expected result [lo, up]. The product test ignores
// flag and rbt.
struct IntervalCase {
  const char* name;
  double a, b, e, g;
  int flag;
  bool rbt;
  double lo, up;
};

// The result spans the smallest and largest corner product: [-1, 2] times [-3, 4] has corners 3,
// -4, -6 and 8, which gives [-6, 8].
const IntervalCase kProducts[] = {
    {"positive", 1, 2, 3, 4, 0, false, 3, 8},
    {"mixed_signs", -1, 2, -3, 4, 0, false, -6, 8},
    {"infinite_corner_saturates", 0, 1e51, 1, 2, 0, false, 0, 1e51},
    {"zero_times_infinity_is_zero", 0, 0, -1e51, 1e51, 0, false, 0, 0},
    {"negative_infinite_corner", -1e51, -1, 2, 3, 0, false, -1e51, -2},
};

TEST_F(Intervals, Products) {
  for (const IntervalCase& c : kProducts) {
    double lo = 0, up = 0;
    zanintprod_(c.a, c.b, c.e, c.g, lo, up);
    EXPECT_DOUBLE_EQ(lo, c.lo) << c.name;
    EXPECT_DOUBLE_EQ(up, c.up) << c.name;
  }
}

// With a = NaN the corners 2 * 3 and 2 * 4 still give [6, 8]. The result is NaN only once no
// corner is usable.
TEST_F(Intervals, NanCornersArePassedOver) {
  double lo = 0, up = 0;
  zanintprod_(kNaN, 2, 3, 4, lo, up);
  EXPECT_DOUBLE_EQ(lo, 6);
  EXPECT_DOUBLE_EQ(up, 8);
  zanintprod_(kNaN, kNaN, 3, 4, lo, up);
  EXPECT_TRUE(std::isnan(lo));
  EXPECT_TRUE(std::isnan(up));
}

// The one-sided rule needs both a nonzero flag and rbt. It then reads a zero end of the
// denominator as approached from inside the range, so [0, 2] / [0, 3] gives [0, 1e51] instead of
// the whole line.
const IntervalCase kRatios[] = {
    {"denominator_positive", 1, 2, 2, 4, 0, false, 0.25, 1},
    {"denominator_from_zero", 1, 2, 0, 4, 0, false, 0.25, 1e51},
    {"denominator_to_zero", 1, 2, -4, 0, 0, false, -1e51, -0.25},
    {"negative_over_from_zero", -2, -1, 0, 4, 0, false, -1e51, -0.25},
    {"numerator_holds_zero", -1, 2, 0, 4, 0, false, -1e51, 1e51},
    {"denominator_across_zero", 1, 2, -1, 1, 0, false, -1e51, 1e51},
    {"denominator_zero", 1, 2, 0, 0, 0, false, -1e51, 1e51},
    {"denominator_zero_one_sided", 1, 2, 0, 0, 1, true, 1e51, 1e51},
    {"denominator_zero_negative_one_sided", -2, -1, 0, 0, 1, true, -1e51, -1e51},
    {"zero_numerator_end", 0, 2, 0, 3, 0, false, -1e51, 1e51},
    {"zero_numerator_end_one_sided", 0, 2, 0, 3, 1, true, 0, 1e51},
    {"one_sided_needs_flag", 0, 2, 0, 3, 0, true, -1e51, 1e51},
    {"one_sided_needs_rbt", 0, 2, 0, 3, 1, false, -1e51, 1e51},
    // Denominator ends left a rounding error away from 0 touch 0: w = 0 over y in [-1, 0]
    // leaves x free, where [0, 0] / [-1, -1e-16] taken exactly would pin x at 0.
    {"zero_over_end_within_rounding_of_zero", 0, 0, -1, -1.1e-16, 0, false, -1e51, 1e51},
    {"zero_over_start_within_rounding_of_zero", -0.0, 0, 1e-17, 2, 0, false, -1e51, 1e51},
    {"positive_over_start_within_rounding_of_zero", 1, 2, 1e-17, 4, 0, false, 0.25, 1e51},
    // An end on the other side of 0 is a range across 0, however close: 1 / -5e-11 is a
    // quotient of the ranges, and so is -1 / 5e-11 (one-sided rule or not).
    {"positive_over_start_just_below_zero", 1, 2, -5e-11, 4, 0, false, -1e51, 1e51},
    {"positive_over_start_just_below_zero_one_sided", 1, 2, -5e-11, 4, 1, true, -1e51, 1e51},
    {"negative_over_end_just_above_zero", -2, -1, -4, 5e-11, 0, false, -1e51, 1e51},
};

TEST_F(Intervals, Ratios) {
  for (const IntervalCase& c : kRatios) {
    zanspace.rbt = c.rbt;
    double lo = 0, up = 0;
    zanintratio_(c.a, c.b, c.e, c.g, lo, up, c.flag);
    EXPECT_DOUBLE_EQ(lo, c.lo) << c.name;
    EXPECT_DOUBLE_EQ(up, c.up) << c.name;
  }
}

TEST_F(Intervals, SaturatedProduct) {
  EXPECT_DOUBLE_EQ(zanbinprod_(2, 3), 6);
  EXPECT_DOUBLE_EQ(zanbinprod_(-2, 1e51), -1e51);
  // Factors beyond 1e51 are accepted, and the result is still cut back to 1e51.
  EXPECT_DOUBLE_EQ(zanbinprod_(-1e52, -3), 1e51);
  EXPECT_DOUBLE_EQ(zanbinprod_(0, 1e51), 0);
}

// Products and quotients of points of the ranges lie inside the computed ranges.
TEST_F(Intervals, PointsOfTheRangesSurvive) {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> u(-10, 10), share(0, 1);
  for (int t = 0; t < 5000; ++t) {
    double a = u(rng), b = u(rng), e = u(rng), g = u(rng);
    if (a > b) std::swap(a, b);
    if (e > g) std::swap(e, g);
    if (t % 4 == 0) e = 0;  // denominators with a zero end
    if (t % 4 == 1) g = 0;
    // Zeroing an end can reverse the range: [-3, -1] with e = 0 becomes [0, -1] and has to be
    // swapped to [-1, 0].
    if (e > g) std::swap(e, g);
    zanspace.rbt = t % 2 == 0;
    const double x = a + share(rng) * (b - a), y = e + share(rng) * (g - e);
    double lo = 0, up = 0;
    zanintprod_(a, b, e, g, lo, up);
    ASSERT_LE(lo, x * y * (1 + 1e-12) + 1e-12) << t;
    ASSERT_GE(up, x * y * (1 - 1e-12) - 1e-12) << t;
    // The point has no quotient here; its product has already been checked.
    if (y == 0) continue;
    zanintratio_(a, b, e, g, lo, up, 1);
    const double q = x / y;
    // The slack grows with the quotient, since a denominator near zero makes it huge: at q = 1e6
    // about 1e-3 is allowed.
    ASSERT_LE(lo, q + 1e-9 * std::fabs(q) + 1e-12) << t;
    ASSERT_GE(up, q - 1e-9 * std::fabs(q) - 1e-12) << t;
  }
}

}  // namespace
