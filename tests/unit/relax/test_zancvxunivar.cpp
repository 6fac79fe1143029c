// Univariate curvature, parity and sign tests, the violation rule and the cuts of one round
// for a univariate item and for an absolute value.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxcurv.h"
#include "newsolver/reduce/zanreduce.h"
#include "newsolver/relax/cvx/zancvxstruct.h"
#include "relax_test_util.h"

namespace {

constexpr double kBig = 1e51;

struct ParityCase {
  const char* name;
  double p;
  int code;
};
constexpr ParityCase kParity[] = {{"odd_within_tolerance", 3.000000005, 1},
                                  {"negative_even", -2, -1},
                                  {"half", 2.5, 0},
                                  {"negative_odd", -3, 1},
                                  {"zero_is_even", 0, -1}};
class Parity : public ::testing::TestWithParam<ParityCase> {};
TEST_P(Parity, ClassifiesTheExponent) {
  int code = 99;
  zancvxisodd_(GetParam().p, code);
  EXPECT_EQ(code, GetParam().code);
}
INSTANTIATE_TEST_SUITE_P(Cvx, Parity, ::testing::ValuesIn(kParity),
                         [](const auto& i) { return std::string(i.param.name); });

struct CurvatureCase {
  const char* name;
  int kind;
  double p, xl, xu;
  int code;
};
constexpr CurvatureCase kCurvature[] = {
    {"cube_across_zero", 1, 3, -2, 3, -1},     {"cube_nonpositive", 1, 3, -2, 1e-9, 2},
    {"cube_nonnegative", 1, 3, 0, 3, 1},       {"inverse_across_zero", 1, -1, -1, 2, -2},
    {"inverse_positive", 1, -1, 1, 2, 1},      {"square_root", 1, 0.5, 0, 4, 2},
    {"nearly_linear", 1, 1.000000005, -1, 1, 0}, {"inverse_square_negative", 1, -2, -3, -1, 1},
    {"inverse_log_above_one", 3, -1, 2, 5, 1}, {"inverse_log_below_one", 3, -1, 0.5, 5, -2},
    {"exponential", 2, 0.5, -1, 1, 1},         {"log", 3, 1, 1, 2, 2},
    {"square_anywhere", 1, 2, -5, 5, 1},       {"inverse_square_across_zero", 1, -2, -1, 1, -2},
};
class Curvature : public ::testing::TestWithParam<CurvatureCase> {};
TEST_P(Curvature, FollowsTheTable) {
  const CurvatureCase& c = GetParam();
  int code = 99;
  zancvxisconvex_(c.kind, c.p, c.xl, c.xu, code);
  EXPECT_EQ(code, c.code);
}
INSTANTIATE_TEST_SUITE_P(Cvx, Curvature, ::testing::ValuesIn(kCurvature),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(CvxCurvature, OtherKindsLeaveTheCodesAlone) {
  int code = 7;
  zancvxisconvex_(4, 2, 0, 1, code);
  EXPECT_EQ(code, 7);
  zancvxispositive_(4, 2, 0, 1, code);
  EXPECT_EQ(code, 7);
  zancvxispositive_(1, 3, -1, 2, code);
  EXPECT_EQ(code, 0);
  zancvxispositive_(1, 3, -3, -1, code);
  EXPECT_EQ(code, -1);
  zancvxispositive_(1, 2, -3, -1, code);
  EXPECT_EQ(code, 1);
}

TEST(CvxViolation, SmallViolationsAreScaledUpOrRefused) {
  using zancvxrules::accept;
  const auto scaled = accept(5e-6, 1);
  EXPECT_TRUE(scaled.ok);
  EXPECT_NEAR(scaled.d, 5e-6 / 1.1e-5, 1e-15);   // the row is multiplied by 2.2
  EXPECT_DOUBLE_EQ(scaled.v, 1.1e-5);
  EXPECT_FALSE(accept(5e-6, 0.5).ok);            // threshold 2e-5 lies above 1.1e-5
  EXPECT_FALSE(accept(1e-11, 1).ok);
  EXPECT_FALSE(accept(1e-11, -1).ok);
  EXPECT_FALSE(accept(100, 0).ok);               // no coefficient, no threshold reached
  EXPECT_TRUE(accept(2e-5, 1).ok);
  EXPECT_FALSE(accept(1.5e-4, 1e-2).ok);         // threshold 1e-3
}

TEST(CvxEvaluate, ProductsOfTheFirstFactors) {
  const Array1<int> kinds = relaxtest::ints({1, 2, 3});
  const Array1<double> ps = relaxtest::reals({2, 3, 1});
  double pa = 0, pb = 0;
  int ok = 0;
  zancvxfevaluate_(kinds, ps, 1, 2, 3, kBig, pa, pb, ok);   // x^2 * 3^x
  EXPECT_EQ(ok, 1);
  EXPECT_DOUBLE_EQ(pa, 3);
  EXPECT_DOUBLE_EQ(pb, 36);
  zancvxfevaluate_(kinds, ps, 1, 2, 1, kBig, pa, pb, ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(pa, 1);
  EXPECT_EQ(pb, 1);
  double f = 0;
  zancvxfvalue_(3, -1, 1, kBig, f, ok);   // log of a negative number has no value
  EXPECT_EQ(ok, 0);
}

// One univariate item cut into a fresh buffer: the rows appended.
struct UniCut {
  relaxtest::RowBuffer b;
  void run(double x0, double xl, double xu, double p, int kind, double a, double w0,
           int side) {
    double r = 0;
    zancvxunivarcut_(x0, xl, xu, p, kind, a, w0 / a, r, side, kBig, 1, 2, b.nrow, b.nnz, b.ia,
                     b.ja, b.a, b.lr, b.ur);
  }
};

TEST(CvxUnivarCut, ConvexItemOfBothSidesPicksTheViolatedCut) {
  UniCut below;   // x^2 on [0, 2] at (1, 0): below the function, the tangent 2x - w <= 1
  below.run(1, 0, 2, 2, 1, 1, 0, 2);
  ASSERT_EQ(below.b.nrow, 1);
  EXPECT_DOUBLE_EQ(below.b.a(1), 2);
  EXPECT_DOUBLE_EQ(below.b.a(2), -1);
  EXPECT_DOUBLE_EQ(below.b.ur(1), 1);
  EXPECT_EQ(below.b.lr(1), -kBig);
  UniCut between;   // (1, 1.5): above the function and below the secant: nothing
  between.run(1, 0, 2, 2, 1, 1, 1.5, 2);
  EXPECT_EQ(between.b.nrow, 0);
  UniCut above;   // (1, 3): above the secant w <= 2x
  above.run(1, 0, 2, 2, 1, 1, 3, 2);
  ASSERT_EQ(above.b.nrow, 1);
  EXPECT_DOUBLE_EQ(above.b.a(1) / above.b.a(2), -2);
  EXPECT_GT(above.b.a(2), 0);
  EXPECT_NEAR(above.b.ur(1), 0, 1e-12);
  EXPECT_EQ(above.b.ia(2), 3);
}

TEST(CvxUnivarCut, NegativeCoefficientReversesTheCut) {
  // w = -x^2 on [0, 2], side 0 (w from below): the chord of -x^2, w >= -2x; the point
  // (1, -3) violates it, and every point (x, -x^2) must satisfy the row.
  UniCut c;
  c.run(1, 0, 2, 2, 1, -1, -3, 0);
  ASSERT_EQ(c.b.nrow, 1);
  for (double x : {0.0, 0.5, 1.0, 1.7, 2.0}) {
    EXPECT_LE(c.b.activity(1, {x, -x * x}), c.b.ur(1) + 1e-12) << x;
  }
  EXPECT_GT(c.b.activity(1, {1, -3}), c.b.ur(1));
  // Side 1 (w from above): the tangent of -x^2 at x0 = 1, w <= 1 - 2x.
  UniCut t;
  t.run(1, 0, 2, 2, 1, -1, 0, 1);
  ASSERT_EQ(t.b.nrow, 1);
  EXPECT_GT(t.b.activity(1, {1, 0}), t.b.ur(1));
  for (double x : {0.0, 0.5, 1.0, 1.7, 2.0})
    EXPECT_LE(t.b.activity(1, {x, -x * x}), t.b.ur(1) + 1e-12) << x;
}

TEST(CvxUnivarCut, ViolationIsMeasuredAgainstTheFunction) {
  // w = 1000*x^2 at x0 = 1 with w0 = 999.995 lies 5e-3 below the function: the tangent
  // w >= 2000x - 1000 is made, although w0 itself is far above f(x0) = 1.
  UniCut c;
  c.run(1, 0, 2, 2, 1, 1000, 999.995, 0);
  ASSERT_EQ(c.b.nrow, 1);
  EXPECT_NEAR(c.b.a(1) / -c.b.a(2), 2000, 1e-9);
  EXPECT_GT(c.b.activity(1, {1, 999.995}), c.b.ur(1));
  for (double x : {0.0, 0.5, 1.0, 2.0})
    EXPECT_LE(c.b.activity(1, {x, 1000 * x * x}), c.b.ur(1) + 1e-9) << x;
}

TEST(CvxUnivarCut, TinyCoefficientsAreZeroedOrDropped) {
  UniCut dropped;   // w >= 5e-9*x: a coefficient of 5e-9 rejects the row
  dropped.run(3000, 0, 1e8, 1, 1, 5e-9, 0, 0);
  EXPECT_EQ(dropped.b.nrow, 0);
  UniCut zeroed;    // w >= 5e-13*x on x >= 0 becomes w >= 0
  zeroed.run(3e7, 0, 1e8, 1, 1, 5e-13, 0, 0);
  ASSERT_EQ(zeroed.b.nrow, 1);
  EXPECT_EQ(zeroed.b.a(1), 0);
  EXPECT_EQ(zeroed.b.a(2), -1);
  EXPECT_EQ(zancvxstruct::cvx.ncuts >= 1, true);
}

TEST(CvxUnivarCut, NoCutWithoutCurvature) {
  UniCut c;   // x^-1 across 0
  c.run(0.5, -1, 2, -1, 1, 1, -5, 2);
  EXPECT_EQ(c.b.nrow, 0);
}

struct AbsCase {
  const char* name;
  double x0, xl, xu, w0;
  int side;
  int rows;
};
constexpr AbsCase kAbs[] = {
    {"above_on_positive_box", 2, 1, 4, 3, 1, 1},
    {"below_across_zero", -0.5, -1, 1, 0.2, 0, 1},
    {"satisfied", 2, 1, 4, 2, 2, 0},
    {"secant_across_zero", 1, -1, 4, 3, 1, 1},
    {"infinite_lower_bound_across_zero", 0.5, -kBig, 1, 2, 1, 0},
    {"infinite_upper_bound_across_zero", -0.5, -1, kBig, 2, 2, 0},
    {"infinite_bound_on_negative_box", -0.5, -kBig, -0.1, 2, 1, 1},
};
void PrintTo(const AbsCase& c, std::ostream* os) { *os << c.name; }
class AbsCut : public ::testing::TestWithParam<AbsCase> {};
TEST_P(AbsCut, KeepsEveryPointOfTheBox) {
  const AbsCase& c = GetParam();
  relaxtest::RowBuffer b;
  double r = 0;
  zancvxabscut_(c.x0, c.xl, c.xu, c.w0, r, c.side, kBig, 1, 2, b.nrow, b.nnz, b.ia, b.ja, b.a,
                b.lr, b.ur);
  ASSERT_EQ(b.nrow, c.rows);
  if (c.rows == 0) return;
  EXPECT_GT(b.activity(1, {c.x0, c.w0}), b.ur(1));
  const double lo = std::fmax(c.xl, -1e6), up = std::fmin(c.xu, 1e6);
  for (int i = 0; i <= 20; ++i) {
    const double x = lo + (up - lo) * i / 20;
    EXPECT_LE(b.activity(1, {x, std::fabs(x)}), b.ur(1) + 1e-9 * std::fmax(1, std::fabs(x)));
  }
}
INSTANTIATE_TEST_SUITE_P(Cvx, AbsCut, ::testing::ValuesIn(kAbs),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(CvxAbsCut, UpperCutsOfTheExamples) {
  relaxtest::RowBuffer b;   // [1, 4], side 1, point (2, 3): -x + w <= 0
  double r = 0;
  zancvxabscut_(2, 1, 4, 3, r, 1, kBig, 1, 2, b.nrow, b.nnz, b.ia, b.ja, b.a, b.lr, b.ur);
  ASSERT_EQ(b.nrow, 1);
  EXPECT_EQ(b.row(1), (std::vector<std::pair<int, double>>{{1, -1}, {2, 1}}));
  EXPECT_EQ(b.ur(1), 0);
  relaxtest::RowBuffer s;   // [-1, 4]: the secant through (-1, 1) and (4, 4)
  zancvxabscut_(1, -1, 4, 3, r, 1, kBig, 1, 2, s.nrow, s.nnz, s.ia, s.ja, s.a, s.lr, s.ur);
  ASSERT_EQ(s.nrow, 1);
  EXPECT_NEAR(s.activity(1, {-1, 1}), s.ur(1), 1e-12);
  EXPECT_NEAR(s.activity(1, {4, 4}), s.ur(1), 1e-12);
}

TEST(CvxOddPower, EnvelopeCutsOfTheCubeAcrossZero) {
  // w = x^3 on [-1, 2]: the lower envelope at x0 = -0.5 is the line through (-1, -1)
  // tangent at x* = 0.5; the upper one at x0 = 1 the line through (2, 8) tangent at -1.
  double r = 0, cx = 0, cw = 0, viol = 0;
  int ok = 0;
  zancvxmonoodd_(-0.5, 3, -1, 2, 1, -2, kBig, 1, r, cx, cw, ok, viol);
  ASSERT_EQ(ok, 1);
  EXPECT_NEAR(cx / -cw, 0.75, 1e-8);
  EXPECT_NEAR(r / -cw, 0.25, 1e-8);  // w >= 0.75x - 0.25
  zancvxmonoodd_(1, 3, -1, 2, 2, 9, kBig, 1, r, cx, cw, ok, viol);
  ASSERT_EQ(ok, 1);
  EXPECT_NEAR(-cx / cw, 3, 1e-8);
  EXPECT_NEAR(r / cw, 2, 1e-8);      // w <= 3x + 2
}

}  // namespace

namespace {

// Tangent rows of w = b^x at points within a rounding distance of an integer (where an LP
// solution of an integer variable lands) must stay below the curve at that integer and at its
// neighbours: an integer optimum sits exactly there, and a row lifted even slightly above the
// curve removes it once the relaxation is solved with integrality.
TEST(CvxPowerTangent, RowsNearIntegersKeepTheIntegerPointsOfTheCurve) {
  std::mt19937 gen(20261217);
  std::uniform_real_distribution<double> base(0.2, 5), shift(-1e-6, 1e-6);
  std::uniform_int_distribution<int> integer(-6, 6);
  int made = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    const double b = base(gen), x0 = integer(gen) + shift(gen);
    double f0 = 0, g0 = 0;
    zanpowfg_(1, b, x0, f0, g0, -111111, kBig);
    EXPECT_NEAR(f0, std::pow(b, x0), 1e-14 * std::pow(b, x0)) << "b = " << b << ", x = " << x0;
    double r = 0, cx = 0, cw = 0, viol = 0;
    int ok = 0;
    zancvxsh1d_(x0, -10, 10, -1e3, 2, b, 1, 1, r, cx, cw, ok, viol, kBig);
    if (ok != 1) continue;
    ++made;
    for (double m = std::round(x0) - 2; m <= std::round(x0) + 2; m += 1) {
      const double w = std::pow(b, m), lhs = cx * m + cw * w;
      EXPECT_LE(lhs, r + 1e-13 * (std::fabs(cx * m) + std::fabs(cw * w) + std::fabs(r)))
          << "b = " << b << ", tangent at " << x0 << ", point " << m;
    }
  }
  EXPECT_GT(made, 1000);
}

}  // namespace
