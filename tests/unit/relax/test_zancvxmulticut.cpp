// Multivariate cut builders, the power-product cuts, the cut normalisation and the convexity
// tests of products: the worked cases of each, and a check that every product the tests call
// convex (concave) is convex (concave) along random segments of its box.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxparts.h"
#include "newsolver/relax/cvx/zancvxstruct.h"
#include "relax_test_util.h"

namespace {

// Feeds hand-worked points to the cut builders and compares the rows they return, each read as
// coefficients times variables at most r, with rows derived on paper. The fixture resets the
// shared state of zancvxstruct before each case and releases it afterwards, because the item
// records and work arrays live there. The AddCut cases follow the next step of the path, from a
// work array to a sparse row appended to a buffer. The product tests need no fixture: fixed cases
// come first, then random factors whose verdicts are compared with sampled values.
constexpr double kBig = 1e51;
const double kE = std::exp(1.0);

using relaxtest::ints;
using relaxtest::reals;

class CvxBuilders : public ::testing::Test {
 protected:
  void SetUp() override {
    relaxtest::resetState();
    relaxtest::resetCvx(4);
    relaxtest::sizeCvxWork(6);
  }
  // The item records are global, so they are released here and none of them reaches the next test.
  void TearDown() override { zancvxfree_(); }
};

// ---- Power products ----------------------------------------------------------------------

struct ClassCase {
  const char* name;
  double p1, p2, x1, x2;
  // A cls of -1 means that no class applies, and flag, j and e are then not compared. A j of -1
  // beside another cls leaves only j unchecked.
  int cls, flag, j;
  double e;
};

// In the rows of classes 1 and 2, e is -1/p of the factor j: an exponent of 0.5 gives -2 and one
// of -0.5 gives 2. In the class 0 row e is 1/0.5 = 2 and no factor is singled out.
const ClassCase kClasses[] = {
    {"ratio_of_powers", 0.5, -0.5, 1, 1, 0, 0, -1, 2},
    {"one_positive_exponent_sum_below_one", 0.5, -0.2, 1, 1, 1, 1, 1, -2},
    {"positive_exponents_beyond_one_first_factor_out_of_range", 0.7, 0.8, 5000, 1, 2, 0, 1,
     -1 / 0.7},
    {"positive_exponents_beyond_one_last_factor_by_default", 0.7, 0.8, 1, 1, 2, 0, 2, -1 / 0.8},
    {"one_negative_exponent_sum_at_most_zero", 0.3, -0.5, 1, 1, 2, 1, 2, 2},
    {"two_small_positive_exponents", 0.3, 0.3, 1, 1, -1, -1, -1, 0},
    {"positive_sum_with_a_negative_exponent", 2, -1, 1, 1, -1, -1, -1, 0},
    {"two_negative_exponents", -1, -1, 1, 1, -1, -1, -1, 0},
};

class PowerClass : public CvxBuilders, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(PowerClass, FollowsTheExponents) {
  const ClassCase& c = GetParam();
  // The start values differ from the values compared below, so an output the call leaves unwritten
  // fails the test.
  int cls = -5, j = -1, flag = -1;
  double e = 0;
  zancvxqcvcc_(reals({c.x1, c.x2}), 2, reals({c.p1, c.p2}), cls, e, j, flag);
  EXPECT_EQ(cls, c.cls);
  if (c.cls == -1) return;
  EXPECT_EQ(flag, c.flag);
  if (c.j > 0) {
    EXPECT_EQ(j, c.j);
  }
  EXPECT_NEAR(e, c.e, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Cvx, PowerClass, ::testing::ValuesIn(kClasses),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(CvxBuilders, PowerProductCutAgainstItsLowerBound) {
  // x1^0.3 * x2^-0.5 >= 1 at (1, 4): the product is 0.5 and the row x2 - 0.6*x1 <= 0.4.
  Array1<double> coef = reals({0, 0});
  double r = 0, viol = 0;
  int made = 0;
  // Solved for x2, the bound reads x2 <= x1^0.6. That curve is concave, so its tangent at x1 = 1,
  // which is 1 + 0.6*(x1 - 1), lies on or above it and gives the row. The arguments 2, 2 and 1
  // before r equal the e, j and flag of the class table for these exponents.
  zancvxqccut_(2, reals({1, 4}), reals({0.3, -0.5}), 2, 1, 2, 2, 1, r, coef, made, viol, kBig);
  ASSERT_EQ(made, 1);
  EXPECT_NEAR(coef(1), -0.6, 1e-12);
  EXPECT_NEAR(coef(2), 1, 1e-12);
  EXPECT_NEAR(r, 0.4, 1e-12);
  // Every point with x1^0.3 * x2^-0.5 >= 1 keeps it.
  for (double x1 : {0.5, 1.0, 2.0, 7.0})
    for (double f : {1.0, 1.3, 3.0}) {
      // This x2 makes the product equal to f, and f >= 1 meets the bound. With f = 1 the point
      // lies on the curve, and at x1 = 1 the row holds with equality: -0.6 + 1 = 0.4.
      const double x2 = std::pow(std::pow(x1, 0.3) / f, 2);
      EXPECT_LE(coef(1) * x1 + coef(2) * x2, r + 1e-12) << x1 << " " << f;
    }
  // A bound that is not positive gives no cut.
  zancvxqccut_(2, reals({1, 4}), reals({0.3, -0.5}), 2, -1, 2, 2, 1, r, coef, made, viol, kBig);
  EXPECT_EQ(made, 0);
}

TEST_F(CvxBuilders, RatioOfPowersCutAgainstBothBounds) {
  Array1<double> coef = reals({0, 0});
  // r starts away from 0 because the builder is expected to write exactly 0.
  double r = -1, viol = 0;
  int made = 0;
  // (x1/x2)^0.5 >= 1 at (1, 2): x1 >= x2.
  zancvxqlcut_(2, reals({1, 2}), reals({0.5, -0.5}), 2, 1, 4, r, coef, made, viol, kBig, 0);
  ASSERT_EQ(made, 1);
  EXPECT_EQ(r, 0);
  EXPECT_NEAR(coef(1), -1, 1e-12);
  EXPECT_NEAR(coef(2), 1, 1e-12);
  // (x1/x2)^0.5 <= 2 at (9, 1): x1 <= 4*x2.
  zancvxqlcut_(2, reals({9, 1}), reals({0.5, -0.5}), 2, 1, 2, r, coef, made, viol, kBig, 0);
  ASSERT_EQ(made, 1);
  // Squaring undoes the exponent 0.5 and turns the bound 2 into 4; multiplying by the positive x2
  // then removes the division. No constant is left, so the row passes through the origin. The
  // point (9, 1) breaks it by 9 - 4 = 5.
  EXPECT_NEAR(coef(1), 1, 1e-12);
  EXPECT_NEAR(coef(2), -4, 1e-12);
  // A lower bound below 0 says nothing about the ratio (its square would).
  zancvxqlcut_(2, reals({1, 2}), reals({0.5, -0.5}), 2, -1, 4, r, coef, made, viol, kBig, 0);
  // made is still 1 from the call before, so the builder has to clear it itself.
  EXPECT_EQ(made, 0);
}

// ---- Gradient cuts -------------------------------------------------------------------------

TEST_F(CvxBuilders, LogSumExpCutAtTheOrigin) {
  Array1<double> coef = reals({0, 0, 0});
  double r = 0, viol = 0;
  int ok = 0;
  zancvxlogsumexp_(3, reals({0, 0, 0}), reals({kE, kE}), reals({1, 1, 0}), coef, r, ok, viol,
                   kBig);
  ASSERT_EQ(ok, 1);
  // The gradient of log(e^x1 + e^x2) is each exponential's share of the sum, here 1/2 and 1/2. The
  // function value is log 2 while w is 0, so the cut is violated by log 2, and that value moves to
  // the right-hand side with a minus sign.
  EXPECT_NEAR(coef(1), 0.5, 1e-12);
  EXPECT_NEAR(coef(2), 0.5, 1e-12);
  EXPECT_NEAR(coef(3), -1, 1e-12);
  EXPECT_NEAR(r, -std::log(2.0), 1e-12);
  EXPECT_NEAR(viol, std::log(2.0), 1e-12);
}

TEST_F(CvxBuilders, RatioCutNeedsADenominatorAwayFromZero) {
  double cx = 0, cw = 0, r = 0, viol = 0;
  // ok starts at 1 so that the refusal below must be written by the call.
  int ok = 1;
  zancvxratiocut_(5e-9, 10, 1, 0, 1, 0, 1, cx, cw, r, ok, viol);   // D = 5e-9
  EXPECT_EQ(ok, 0);
  zancvxratiocut_(1, 10, 1, 0, 1, 1, 2, cx, cw, r, ok, viol);      // x/(x + 1) at 1, w = 10
  EXPECT_EQ(ok, 1);
  // The slope of x/(x + 1) is 1/(x + 1)^2 = 0.25 at 1. The function is concave there, so the
  // tangent bounds w from above: w <= 0.5 + 0.25*(x - 1), which w = 10 breaks.
  EXPECT_NEAR(cx, -0.25, 1e-12);
  EXPECT_NEAR(cw, 1, 1e-12);
}

TEST_F(CvxBuilders, SmallViolationIsScaledUp) {
  double cx = 0, cw = 0, r = 0, viol = 0;
  int ok = 0;
  zancvxprodcut_(1, 1 - 3e-6, 1, 0, 1, 0, 1, cx, cw, r, ok, viol, kBig);   // w = x^2
  ASSERT_EQ(ok, 1);
  // The tangent row 2*x - w <= 1 is violated by only 3e-6 here. The builder multiplies the whole
  // row so that the violation becomes 1.1e-5, which leaves the half-space unchanged.
  EXPECT_NEAR(viol, 1.1e-5, 1e-18);
  const double d = 3e-6 / 1.1e-5;
  // d is about 0.273, so the factor 1/d is about 3.67 and the row becomes roughly 7.33*x - 3.67*w.
  EXPECT_NEAR(cw, -1 / d, 1e-6);
  EXPECT_NEAR(cx, 2 / d, 1e-6);
  EXPECT_NEAR(cx * 1 + cw * (1 - 3e-6) - r, 1.1e-5, 1e-9);   // violated by 1.1e-5
  // A violation of 5e-11 is too small to be scaled up, and no cut is made.
  zancvxprodcut_(1, 1 - 5e-11, 1, 0, 1, 0, 1, cx, cw, r, ok, viol, kBig);
  EXPECT_EQ(ok, 0);
}

TEST_F(CvxBuilders, PerspectiveCutsAreHomogeneous) {
  // w = x1*(1 + 2*log(x1/x2)) at (2, 1, w = 0); w = x1*(0.5 + 3*e^(x2/x1)) at (2, 1, w = 0).
  const Array1<double> x = reals({2, 1, 0});
  Array1<double> coef = reals({0, 0, 0});
  double r = 1, viol = 0;
  int ok = 0;
  zancvxpent_(3, x, reals({1, 2}), 1, coef, r, 1, ok, viol);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(r, 0);
  // Both functions are homogeneous of degree 1, so the gradient times the point equals the
  // function value (Euler). The tangent plane therefore has no constant, which is why r must be 0
  // and the first two terms must sum to P1.
  const double P1 = 2 * (1 + 2 * std::log(2.0));
  EXPECT_NEAR(coef(1) * 2 + coef(2) * 1, P1, 1e-12);
  EXPECT_EQ(coef(3), -1);
  zancvxpexp_(3, x, reals({0, kE}), reals({0.5, 3}), 1, coef, r, 1, ok, viol, kBig);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(r, 0);
  EXPECT_NEAR(coef(1) * 2 + coef(2) * 1, 2 * (0.5 + 3 * std::exp(0.5)), 1e-9);
  // The perspective needs a positive perspective variable.
  zancvxpexp_(3, reals({-2, 1, 0}), reals({0, kE}), reals({0.5, 3}), 1, coef, r, 1, ok, viol,
              kBig);
  // ok was 1 after the previous call, so this also shows that the refusal resets it.
  EXPECT_EQ(ok, 0);
}

TEST_F(CvxBuilders, NegativeCoefficientReversesTheCut) {
  // w = -2*x*log(x): at x0 = 2 with w0 above -4 log 2 the cut bounds w from above.
  double r = 0, cx = 0, cw = 0, viol = 0;
  int ok = 0;
  const double w0 = -4 * std::log(2.0) + 1;
  // The second argument is w0 divided by the coefficient -2, which places the point on the scale
  // of x*log(x). Dividing by a negative number turns "above the curve" into "below it", the side
  // on which a convex tangent cuts.
  zancvxentcv_(2, w0 / -2, 1, 0, 1, -2, r, cx, cw, ok, viol);
  ASSERT_EQ(ok, 1);
  // w = -2*x*log(x) is concave, so the tangent lies above it and the row limits w from above;
  // hence the positive coefficient of w.
  EXPECT_GT(cw, 0);
  EXPECT_GT(cx * 2 + cw * w0, r);   // the point is cut off
  for (double x : {0.1, 0.5, 1.0, 2.0, 5.0})
    EXPECT_LE(cx * x + cw * (-2 * x * std::log(x)), r + 1e-12) << x;
  // A product tangent with a negative coefficient: w = -3*x^2*y^-1.
  Array1<double> coef = reals({0, 0, 0});
  // At (1, 2) the product x^2/y is 0.5 and w would be -1.5. The point takes w = -0.5, one above
  // the surface, and again hands it over divided by the coefficient -3.
  const Array1<double> pt = reals({1, 2, (-3 * 0.5 + 1) / -3});
  zancvxshnd_(3, pt, pt, pt, ints({1, 1}), reals({2, -1}), 1, -3, r, coef, ok, viol, kBig);
  ASSERT_EQ(ok, 1);
  for (double x : {-2.0, 0.5, 1.0, 3.0})
    for (double y : {0.5, 1.0, 4.0})
      EXPECT_LE(coef(1) * x + coef(2) * y + coef(3) * (-3 * x * x / y), r + 1e-9) << x << " " << y;
}

TEST_F(CvxBuilders, EntropyTangentNeedsAPositivePoint) {
  double r = 0, cx = 0, cw = 0, viol = 0;
  int ok = 1;
  // log(x) is undefined at 0 and below, so there is no tangent to build. ok starts at 1 to make
  // the refusal visible.
  zancvxentcv_(0, -1, 1, 0, 1, 1, r, cx, cw, ok, viol);
  EXPECT_EQ(ok, 0);
  zancvxentcv_(-0.5, -1, 1, 0, 1, 1, r, cx, cw, ok, viol);
  EXPECT_EQ(ok, 0);
}

// ---- Normalisation -------------------------------------------------------------------------

class AddCut : public CvxBuilders {
 protected:
  // An item over (x1, x2, w3), x2 repeating x1 when repeated.
  int item(bool repeated) {
    zancvxstruct::ZanCvxItem it;
    it.group = 1;
    // The count includes the output w3 in the last position; functions and powers describe only
    // the two factors.
    it.nvars = 3;
    it.indices = ints({1, repeated ? 1 : 2, 3});
    it.repeats = ints({0, repeated ? 1 : 0, 0});
    it.functions = ints({1, 1});
    it.powers = reals({1, 1});
    it.coefficients = reals({1});
    return relaxtest::addCvxRecord(std::move(it));
  }
  // Appends one cut of item k to b. ac is copied into the 1-based work array and holds the
  // coefficients of the entries that are not fixed, packed in order with the output last. fixed
  // lists positions in the item, not variable numbers. Rows from earlier calls in the same test
  // stay in b.
  void add(int k, std::vector<double> ac, std::vector<int> fixed, double r) {
    for (std::size_t i = 0; i < ac.size(); ++i) zancvxstruct::wk.ac(static_cast<int>(i) + 1) = ac[i];
    // The marks live in shared work space, so those of an earlier call must be cleared first.
    for (int i = 1; i <= 3; ++i) zancvxstruct::wk.fixvars(i) = 0;
    for (int f : fixed) zancvxstruct::wk.fixvars(f) = 1;
    const Array1<int> merge = zancvxstruct::cx[static_cast<std::size_t>(k - 1)].repeats;
    zancvxaddcut_(k, b.nrow, b.nnz, b.ia, b.lr, b.ur, b.ja, b.a, r, kBig, merge);
  }
  relaxtest::RowBuffer b;
};

TEST_F(AddCut, RightHandSideBeyondItsLimitAppendsNothing) {
  add(item(false), {1, 1, -1}, {}, 2e10);
  EXPECT_EQ(b.nrow, 0);
  EXPECT_EQ(b.nnz, 0);
  // A right-hand side this close to 0 is written as exactly 0, and the row has no lower side. The
  // count of 1 below shows that the rejected cut was not counted.
  add(item(false), {1, 1, -1}, {}, 5e-13);
  ASSERT_EQ(b.nrow, 1);
  EXPECT_EQ(b.ur(1), 0);
  EXPECT_EQ(b.lr(1), -kBig);
  EXPECT_EQ(zancvxstruct::cvx.ncuts, 1);
}

TEST_F(AddCut, FixedEntryIsSkippedAndTheOutputKeptLast) {
  // Position 2 is fixed, so the two values belong to positions 1 and 3: 2 goes to x1 and -1 to the
  // output, not to x2.
  add(item(false), {2, -1}, {2}, 1);
  ASSERT_EQ(b.nrow, 1);
  const auto row = b.row(1);
  ASSERT_EQ(row.size(), 2u);
  EXPECT_EQ(row[0], std::make_pair(1, 2.0));
  EXPECT_EQ(row[1], std::make_pair(3, -1.0));
}

TEST_F(AddCut, RepeatedEntryAddsToTheOneBefore) {
  // Position 2 repeats x1, so its 3 is added to the 2 before it. The row then names column 1 once,
  // with 5.
  add(item(true), {2, 3, -1}, {}, 0);
  ASSERT_EQ(b.nrow, 1);
  const auto row = b.row(1);
  ASSERT_EQ(row.size(), 2u);
  EXPECT_EQ(row[0], std::make_pair(1, 5.0));
}

TEST_F(AddCut, CoefficientRangesAndRatios) {
  const int k = item(false);
  add(k, {1e-9, 1, -1}, {}, 0);              // a tiny first entry
  EXPECT_EQ(b.nrow, 0);
  add(k, {1, 1, -2e8}, {}, 0);               // the output's is not range-tested, its ratio is
  EXPECT_EQ(b.nrow, 0);
  // With the call before, this places the limit on the ratio of the coefficients between 5e7 and
  // 2e8.
  add(k, {1, 1, -5e7}, {}, 0);
  EXPECT_EQ(b.nrow, 1);
  add(k, {0, 1, -1}, {}, 0);                 // an explicit zero stays in the row
  ASSERT_EQ(b.nrow, 2);
  EXPECT_EQ(b.row(2)[0], std::make_pair(1, 0.0));
  // 5e-13 gets through although the larger 1e-9 above was refused, because it is turned into 0
  // instead of being kept as a tiny coefficient.
  add(k, {5e-13, 1, -1}, {}, 0);             // below 1e-12: written as 0
  ASSERT_EQ(b.nrow, 3);
  EXPECT_EQ(b.row(3)[0].second, 0.0);
}

// ---- Convexity tests of products -----------------------------------------------------------

TEST(CvxProductTests, WorkedCases) {
  int ok = -1;
  // The first argument counts the factors and the output, so 3 means two factors. x^0.5*y^0.5 is
  // concave because its exponents sum to 1; 0.6 + 0.5 = 1.1 fails, and so does an exponential
  // factor.
  zancvxpccnd_(3, ints({1, 1}), reals({0.5, 0.5}), ok);
  EXPECT_EQ(ok, 1);
  zancvxpccnd_(3, ints({1, 1}), reals({0.6, 0.5}), ok);
  EXPECT_EQ(ok, 0);
  zancvxpccnd_(3, ints({1, 2}), reals({0.5, 0.5}), ok);
  EXPECT_EQ(ok, 0);
  const Array1<double> lo = reals({1, 1}), up = reals({2, 3});
  // x^2/y has one positive exponent and a sum of 1, so it is convex on a positive box. The
  // exponents 0.5 and -0.25 sum to 0.25 and fail, two negative exponents pass, and 2^x*3^y passes
  // as the exponential of a linear function.
  zancvxpcvnd_(3, ints({1, 1}), reals({2, -1}), lo, up, ok);
  EXPECT_EQ(ok, 1);
  zancvxpcvnd_(3, ints({1, 1}), reals({0.5, -0.25}), lo, up, ok);
  EXPECT_EQ(ok, 0);
  zancvxpcvnd_(3, ints({1, 1}), reals({-1, -1}), lo, up, ok);
  EXPECT_EQ(ok, 1);
  zancvxpcvnd_(3, ints({2, 2}), reals({2, 3}), lo, up, ok);
  EXPECT_EQ(ok, 1);
  zancvxpconv2d_(1, 1, 2, -1, -3, 3, 1, 2, ok);    // x^2/y on y > 0
  EXPECT_EQ(ok, 1);
  zancvxpconv2d_(1, 1, 2, -1, -3, 3, -2, -1, ok);  // x^2/y on y < 0 is concave
  EXPECT_EQ(ok, 0);
  zancvxpconc2d_(1, 1, 2, -1, -3, 3, -2, -1, ok);
  EXPECT_EQ(ok, 1);
  // The box of y starts at 1, where log y reaches 0, so the root of the logarithm is defined
  // throughout.
  zancvxpconc2d_(1, 3, 0.5, 0.5, 0, 4, 1, 5, ok);  // sqrt(x) * sqrt(log y)
  EXPECT_EQ(ok, 1);
}

// f of kind k with parameter p at x, NaN where undefined.
double factorValue(int k, double p, double x) {
  // For kind 2 the parameter is the base and x the exponent. For kinds 1 and 3 it is the exponent,
  // applied to x or to log(x).
  if (k == 2) return std::pow(p, x);
  double b = x;
  if (k == 3) {
    if (!(x > 0)) return NAN;
    b = std::log(x);
  }
  // A negative base has a real power only for an integer exponent; the tolerance absorbs rounding
  // in p.
  if (b < 0 && std::fabs(p - std::round(p)) > 1e-12) return NAN;
  if (b == 0 && p < 0) return NAN;
  return std::pow(b, p);
}

// One factor with its box [l, u]; p is a base for kind 2 and an exponent otherwise, as in
// factorValue.
struct Factor {
  int k;
  double p, l, u;
};

// True when the product is convex (sign 1) or concave (sign -1) along many random segments.
bool holdsAlongSegments(const std::vector<Factor>& f, int sign, std::mt19937& rng,
                        std::string& why) {
  std::uniform_real_distribution<> t(0, 1);
  const auto value = [&](const std::vector<double>& x) {
    double v = 1;
    for (std::size_t i = 0; i < f.size(); ++i) v *= factorValue(f[i].k, f[i].p, x[i]);
    return v;
  };
  for (int s = 0; s < 200; ++s) {
    std::vector<double> a(f.size()), b(f.size()), m(f.size());
    for (std::size_t i = 0; i < f.size(); ++i) {
      a[i] = f[i].l + t(rng) * (f[i].u - f[i].l);
      b[i] = f[i].l + t(rng) * (f[i].u - f[i].l);
      // Only the midpoint is compared. For x^2 between 0 and 2 the average of the ends is 2 and
      // the middle value is 1, so the gap is 1: right for sign 1, a failure for sign -1.
      m[i] = (a[i] + b[i]) / 2;
    }
    const double fa = value(a), fb = value(b), fm = value(m);
    // Segments that touch an undefined or infinite value say nothing about the shape and are
    // skipped.
    if (!std::isfinite(fa) || !std::isfinite(fb) || !std::isfinite(fm)) continue;
    const double gap = sign * ((fa + fb) / 2 - fm);
    // The tolerance grows with the end values, so that rounding in large products is not taken for
    // curvature.
    if (gap < -1e-9 * std::max({1.0, std::fabs(fa), std::fabs(fb)})) {
      why = "midpoint gap " + std::to_string(gap);
      return false;
    }
  }
  return true;
}

TEST(CvxProductTests, VerdictsHoldOverTheBox) {
  // The fixed seed makes a failing trial repeatable. Draws for the factors and for the segments
  // share this generator, so an added draw changes the trials after it.
  std::mt19937 rng(20261218u);
  const double kP[] = {-2, -1, -0.5, 0.25, 0.5, 1, 1.5, 2, 3};
  const double kBases[] = {0.5, 2, kE};
  std::uniform_int_distribution<> pick(0, 1000);
  const auto draw = [&] {
    Factor f{};
    f.k = 1 + pick(rng) % 3;
    f.p = f.k == 2 ? kBases[pick(rng) % 3] : kP[pick(rng) % 9];
    const double lows[] = {-3, -1, 0, 0.5, 1.5, 2};
    f.l = lows[pick(rng) % 6];
    // The width runs from 0.5 to 4.4 in steps of 0.1.
    f.u = f.l + 0.5 + (pick(rng) % 40) / 10.0;
    // Half of the boxes with a negative lower end stop at -0.2, so that boxes with one sign below
    // 0 occur as well as boxes across 0.
    if (f.l < 0 && pick(rng) % 2 == 0) f.u = -0.2;
    return f;
  };
  int convex = 0, concave = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    const Factor a = draw(), b = draw();
    int cv = 0, cc = 0;
    zancvxpconv2d_(a.k, b.k, a.p, b.p, a.l, a.u, b.l, b.u, cv);
    zancvxpconc2d_(a.k, b.k, a.p, b.p, a.l, a.u, b.l, b.u, cc);
    std::string why;
    if (cv == 1) {
      ++convex;
      EXPECT_TRUE(holdsAlongSegments({a, b}, 1, rng, why))
          << "convex: kinds " << a.k << " " << b.k << " p " << a.p << " " << b.p << " boxes ["
          << a.l << ", " << a.u << "] [" << b.l << ", " << b.u << "] " << why;
    }
    if (cc == 1) {
      ++concave;
      EXPECT_TRUE(holdsAlongSegments({a, b}, -1, rng, why))
          << "concave: kinds " << a.k << " " << b.k << " p " << a.p << " " << b.p << " boxes ["
          << a.l << ", " << a.u << "] [" << b.l << ", " << b.u << "] " << why;
    }
    const Factor c = draw();
    const Array1<int> kinds = ints({a.k, b.k, c.k});
    const Array1<double> ps = reals({a.p, b.p, c.p});
    // The first argument is 4 for three factors and the output. cv and cc are reused, so the
    // pair's verdicts must have been checked before this point. The concavity test takes no box.
    zancvxpcvnd_(4, kinds, ps, reals({a.l, b.l, c.l}), reals({a.u, b.u, c.u}), cv);
    zancvxpccnd_(4, kinds, ps, cc);
    if (cv == 1) {
      ++convex;
      EXPECT_TRUE(holdsAlongSegments({a, b, c}, 1, rng, why)) << "convex triple " << why;
    }
    if (cc == 1) {
      ++concave;
      EXPECT_TRUE(holdsAlongSegments({a, b, c}, -1, rng, why)) << "concave triple " << why;
    }
  }
  // Without these floors the test would pass even if the functions never returned 1.
  EXPECT_GT(convex, 1000);
  EXPECT_GT(concave, 300);
}

}  // namespace
