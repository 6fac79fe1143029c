/*
 * Checks the evaluation of a monomial cf * x^p and its derivative, the tangent point of such a
 * curve, and the reading of exponents as fractions. Two tables drive parameterised tests, while
 * the tangent and the brute-force ratio are checked by direct calls. Results come back through
 * reference arguments, so fail starts at 1 where success must write 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "newsolver/reduce/zanreduce.h"

namespace {

constexpr double kMissing = -111111;
constexpr double kBig = 1e51;

struct FgCase {
  const char* name;
  double x, p, cf, f, g;
};

// Ordinary rows follow cf * x^p and cf * p * x^(p-1), so 2 cubed gives 8 and 12. An undefined
// value becomes kBig with the sign of cf, as for -8 to the power 1/3 with cf = -2.
const FgCase kFg[] = {
    {"cube", 2, 3, 1, 8, 12},
    {"square_at_zero", 0, 2, 1, 0, 0},
    {"root_at_zero_no_derivative", 0, 0.5, 1, 0, kMissing},
    {"reciprocal_at_zero", 0, -1, 1, kBig, kMissing},
    {"tiny_coefficient", 5, 3, 1e-7, 0, 0},
    {"negative_base_fraction", -8, 1.0 / 3, -2, -kBig, kMissing},
    {"near_zero_derivative_from_power", 1e-9, 3, 1, 1e-27, 3e-18},
};

class MonomialValue : public ::testing::TestWithParam<FgCase> {};

TEST_P(MonomialValue, GuardsUndefinedValues) {
  const FgCase& c = GetParam();
  double f = 0, g = 0;
  zanmonofg_(c.x, c.p, f, g, c.cf, kMissing, kBig);
  EXPECT_DOUBLE_EQ(f, c.f);
  EXPECT_DOUBLE_EQ(g, c.g);
}

INSTANTIATE_TEST_SUITE_P(Zanmonofg, MonomialValue, ::testing::ValuesIn(kFg),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(MonomialTangent, CubeThroughLeftEnd) {
  double x0 = 0;
  int fail = 1;
  // The line from (-1, -1) touches x^3 at t where 2t^3 + 3t^2 - 1 = 0, and 0.25 + 0.75 - 1 = 0
  // gives t = 0.5.
  zanmonotangent_(0, 2, -1, 2, 3, 1, x0, fail);
  EXPECT_EQ(fail, 0);
  EXPECT_NEAR(x0, 0.5, 1e-8);
  zanmonotangent_(0, 2, 3, 2, 3, 1, x0, fail);  // a > b
  EXPECT_EQ(fail, 1);
  zanmonotangent_(0, 2, -1, 2, 3, 0, x0, fail);  // no side
  EXPECT_EQ(fail, 1);
}

struct RatioCase {
  const char* name;
  double x;
  int num, den;
};

const RatioCase kRatios[] = {
    {"quarter", 2.25, 1, 4},
    {"negative_half", -0.5, 1, 2},
    {"third", 1.0 / 3, 1, 3},
    {"two_thirds", 2.0 / 3, 33333333, 50000000},
};

class ExponentRatio : public ::testing::TestWithParam<RatioCase> {};

TEST_P(ExponentRatio, ReadsTheFraction) {
  const RatioCase& c = GetParam();
  int num = 0, den = 0;
  zanmoduloratio_(c.x, num, den);
  EXPECT_EQ(num, c.num);
  EXPECT_EQ(den, c.den);
}

INSTANTIATE_TEST_SUITE_P(Zanmoduloratio, ExponentRatio, ::testing::ValuesIn(kRatios),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ExponentRatioBrute, SmallestDenominator) {
  int num = 0, den = 0, fail = 1;
  zanbrutratio_(2.75, num, den, 1e-9, fail);
  EXPECT_EQ(fail, 0);
  EXPECT_EQ(num, 3);
  EXPECT_EQ(den, 4);
  EXPECT_DOUBLE_EQ(zannlpfun_(0.5, 3, 0, -3, -1),
                   0);  // the tangent function at 0.5
}

}  // namespace
