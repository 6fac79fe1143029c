// Bounds tightening through convex items: the images of x*log x, x*(c1*log x + c0), affine
// products and ratios, the inverse steps back to the argument, and the emptied interval that
// reports an infeasible node.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxstruct.h"
#include "relax_test_util.h"

namespace {

using relaxtest::ints;
using relaxtest::reals;

constexpr double kInf = 1e51;
const double kInvE = std::exp(-1.0);

class CvxBtt : public ::testing::Test {
 protected:
  void SetUp() override {
    relaxtest::resetState();
    relaxtest::resetCvx(4);
    zancvxstruct::cvx.dobtt = 1;
  }
  void TearDown() override { zancvxfree_(); }

  // w = a*x*log(x) on (x, w) = variables (1, 2).
  void xlogx(double a = 1) {
    zancvxstruct::ZanCvxItem it;
    it.group = 1;
    it.nvars = 3;
    it.indices = ints({1, 1, 2});
    it.repeats = ints({0, 1, 0});
    it.functions = ints({1, 3});
    it.powers = reals({1, 1});
    it.coefficients = reals({a});
    relaxtest::addCvxRecord(std::move(it));
  }
  // w = (a1*x + b1)*(a2*x + b2) (code 1) or the ratio (code 2) on variables (1, 2).
  void affine(int code, double a1, double b1, double a2, double b2) {
    zancvxstruct::ZanCvxItem it;
    it.group = 6;
    it.nvars = 2;
    it.indices = ints({1, 2});
    it.functions = ints({code});
    it.coefficients = reals({a1, b1, a2, b2});
    relaxtest::addCvxRecord(std::move(it));
  }
  int run(std::vector<double> l, std::vector<double> u) {
    lo = reals(l), up = reals(u);
    int success = 0, unread = 0;
    const int n = static_cast<int>(l.size());
    zancvxbtt_(lo, up, unread, unread, unread, unread, unread, unread, n, success,
               zanspace.debug, zanspace.dout);
    return success;
  }
  Array1<double> lo, up;
};

TEST_F(CvxBtt, EntropyImageWithItsMinimum) {
  xlogx();
  EXPECT_EQ(run({0.1, -kInf}, {2, kInf}), 1);
  EXPECT_NEAR(lo(2), -kInvE, 1e-15);
  EXPECT_NEAR(up(2), 2 * std::log(2.0), 1e-15);
  EXPECT_EQ(lo(1), 0.1);
}

TEST_F(CvxBtt, ScaledEntropyAndItsPerspectiveForm) {
  xlogx(-2);   // w = -2*x*log x on [1, 3]: [-6 log 3, 0]
  run({1, -kInf}, {3, kInf});
  EXPECT_NEAR(lo(2), -6 * std::log(3.0), 1e-12);
  EXPECT_NEAR(up(2), 0, 1e-15);
  zancvxfree_();
  relaxtest::resetCvx(4);
  zancvxstruct::cvx.dobtt = 1;
  zancvxstruct::ZanCvxItem it;   // w = x*(2*log x + 1) on [0.1, 2]
  it.group = 4;
  it.nvars = 2;
  it.indices = ints({1, 2});
  it.functions = ints({3});
  it.coefficients = reals({2, 1});
  relaxtest::addCvxRecord(std::move(it));
  run({0.1, -kInf}, {2, kInf});
  const double m = std::exp(-1.5);
  EXPECT_NEAR(lo(2), m * (2 * std::log(m) + 1), 1e-12);
  EXPECT_NEAR(up(2), 2 * (2 * std::log(2.0) + 1), 1e-12);
}

TEST_F(CvxBtt, ImageMissingTheBoundsEmptiesTheInterval) {
  for (double wl : {5.0, -1e30}) {
    SCOPED_TRACE(wl);
    zancvxfree_();
    relaxtest::resetCvx(4);
    zancvxstruct::cvx.dobtt = 1;
    xlogx();
    // x*log x on [1, 3] lies in [0, 3 log 3]: w in [5, 10] or in [-1e30, -1] is infeasible.
    run({1, wl}, {3, wl > 0 ? 10.0 : -1.0});
    EXPECT_LT(up(2), lo(2) - 1e-6) << "[" << lo(2) << ", " << up(2) << "]";
    EXPECT_EQ(lo(2), wl);
  }
}

TEST_F(CvxBtt, EmptyBoxIsLeftAsItIs) {
  xlogx();
  EXPECT_EQ(run({0.1, 2}, {2, 1}), 0);
  EXPECT_EQ(lo(2), 2);
  EXPECT_EQ(up(2), 1);
}

TEST_F(CvxBtt, AffineProductImageAndInverse) {
  affine(1, 1, 1, 1, -1);   // (x + 1)(x - 1)
  EXPECT_EQ(run({-2, -10}, {3, 3}), 1);
  EXPECT_NEAR(lo(2), -1, 1e-15);
  EXPECT_NEAR(up(2), 3, 1e-15);
  EXPECT_NEAR(lo(1), -2, 1e-15);
  EXPECT_NEAR(up(1), 2, 1e-12);
}

TEST_F(CvxBtt, NearlyTangentLevelKeepsBothRoots) {
  // 0.01*x^2 <= 2.5e-10 holds for |x| <= 1.58e-4, wider than the update rule's threshold.
  affine(1, 0.1, 0, 0.1, 0);
  run({-1, -1}, {1, 2.5e-10});
  EXPECT_LE(lo(1), -1.5e-4);
  EXPECT_GE(up(1), 1.5e-4);
  EXPECT_LT(up(1), 1e-3);
}

TEST_F(CvxBtt, AffineRatioImage) {
  affine(2, 2, 1, 1, 1);   // (2x + 1)/(x + 1), increasing
  run({0, -kInf}, {1, kInf});
  EXPECT_NEAR(lo(2), 1, 1e-15);
  EXPECT_NEAR(up(2), 1.5, 1e-15);
}

TEST_F(CvxBtt, RatioAcrossItsPoleIsSkipped) {
  affine(2, 1, 1, 1, -1);   // (x + 1)/(x - 1) on [0, 2]
  EXPECT_EQ(run({0, -kInf}, {2, kInf}), 0);
  EXPECT_EQ(lo(2), -kInf);
  EXPECT_EQ(up(2), kInf);
}

TEST_F(CvxBtt, InverseRatioSkippedWhenTheAsymptoteLiesInTheBounds) {
  // x/(x + 1) on [0, 1e6] stays below 1 by 1e-6, less than the update threshold, so w keeps
  // its upper bound just above the asymptote w = 1; the inverse must not fold x to [0, 0].
  affine(2, 1, 0, 1, 1);
  run({0, 0}, {1e6, 1 + 1e-6});
  EXPECT_EQ(lo(1), 0);
  EXPECT_GE(up(1), 1e6 * (1 - 1e-12));
}

TEST_F(CvxBtt, SmallDeterminantIsNoConstantRatio) {
  // 0.9/(1e-8*x + 1) is about 0.9 on [0, 1], not 0 = a1/a2.
  affine(2, 0, 0.9, 1e-8, 1);
  run({0, -10}, {1, 10});
  EXPECT_LE(lo(2), 0.9 * (1 - 1e-8) + 1e-15);
  EXPECT_GE(up(2), 0.9);
  EXPECT_LE(up(2) - lo(2), 1e-6);
}

TEST_F(CvxBtt, ChangeBelowTheUpdateThresholdIsNotApplied) {
  xlogx();
  EXPECT_EQ(run({0.1, -kInvE - 1e-6}, {2, 2 * std::log(2.0) + 1e-6}), 0);
  EXPECT_EQ(lo(2), -kInvE - 1e-6);
}

// An image far below the gain threshold gives a bound at 0 its sign when it lies beyond the
// rounding of what it was computed from: x log x of a bound is of the true sign, a ratio of
// two sums beyond 1e-12 of their terms' magnitudes.
TEST_F(CvxBtt, TinyImagesGiveTheirSigns) {
  xlogx();
  run({1 + 1e-9, 0}, {2, 10});
  EXPECT_GT(lo(2), 0);
  EXPECT_NEAR(lo(2), 1e-9, 1e-15);
  zancvxfree_();
  relaxtest::resetCvx(4);
  zancvxstruct::cvx.dobtt = 1;
  affine(2, 1, -1, 1, 1);  // (x - 1) / (x + 1) on [1 + 1e-9, 2]
  run({1 + 1e-9, 0}, {2, 10});
  EXPECT_GT(lo(2), 0);
  EXPECT_NEAR(lo(2), 5e-10, 1e-15);
}

// Affine products and ratios at tiny scales whose graph point sits at w = 0 or x = 0 exactly
// (dyadic data): through repeated passes the point keeps bounds of their signs, exactly, and
// stays in the box within 1e-12 of its magnitude.
TEST_F(CvxBtt, AffineItemsKeepAPointAtZeroAtEveryScale) {
  std::mt19937 rng(20261218u);
  const auto pick = [&](int from, int to) {
    return std::uniform_int_distribution<>(from, to)(rng);
  };
  for (int trial = 0; trial < 2000; ++trial) {
    zancvxfree_();
    relaxtest::resetCvx(4);
    zancvxstruct::cvx.dobtt = 1;
    const int code = 1 + pick(0, 1), e = pick(-60, 0);
    const double a1 = std::ldexp(pick(1, 8), -pick(0, 3)) * (pick(0, 1) ? 1 : -1);
    const double x0 = pick(0, 2) == 0 ? 0.0 : std::ldexp(pick(-16, 16), e);
    const double b1 = -a1 * x0;  // the first factor vanishes at x0: w0 = 0
    const double a2 = std::ldexp(pick(1, 8), -pick(0, 3)), b2 = std::ldexp(pick(1, 16), e + 6);
    if (code == 2 && a2 * x0 + b2 <= 0) continue;
    affine(code, a1, b1, a2, b2);
    const auto width = [&] {
      return pick(0, 3) == 0 ? 0.0 : std::ldexp(1.0, e - pick(-4, 20));
    };
    double l = x0 - width(), u = x0 + width();
    if (code == 2 && (a2 * l + b2) * (a2 * u + b2) <= 0) continue;
    if (u - l < 1e-300) u = l + std::ldexp(1.0, e);
    if (code == 2 && (a2 * l + b2) * (a2 * u + b2) <= 0) continue;
    lo = relaxtest::reals({l, -width()});
    up = relaxtest::reals({u, width()});
    for (int pass = 0; pass < 4; ++pass) {
      int success = 0, unread = 0, n = 2;
      zancvxbtt_(lo, up, unread, unread, unread, unread, unread, unread, n, success,
                 zanspace.debug, zanspace.dout);
    }
    const std::string what = std::string(code == 1 ? "product" : "ratio") + " trial " +
                             std::to_string(trial);
    ASSERT_LE(lo(2), 0.0) << what;
    ASSERT_GE(up(2), 0.0) << what;
    const double t = 1e-12 * std::fabs(x0);
    ASSERT_TRUE(lo(1) - t <= x0 && x0 <= up(1) + t)
        << what << ": x0 " << x0 << " outside [" << lo(1) << ", " << up(1) << "]";
  }
}

TEST_F(CvxBtt, NothingAsksForTighteningOrGroupsOfOtherShapes) {
  zancvxstruct::ZanCvxItem it;   // x*y^2: factors of different variables
  it.group = 1;
  it.nvars = 3;
  it.indices = ints({1, 2, 3});
  it.functions = ints({1, 1});
  it.powers = reals({1, 2});
  it.coefficients = reals({1});
  relaxtest::addCvxRecord(std::move(it));
  EXPECT_EQ(run({1, 1, -kInf}, {2, 2, kInf}), 0);
  zancvxstruct::cvx.dobtt = 0;
  xlogx();
  EXPECT_EQ(run({0.1, -kInf}, {2, kInf}), 0);
  EXPECT_EQ(lo(2), -kInf);
}

TEST_F(CvxBtt, TraceOfTheBounds) {
  xlogx();
  zanspace.debug = 91;
  zanio::startcapture(zanspace.dout);
  run({0.1, -kInf}, {2, kInf});
  const std::string t = zanio::endcapture(zanspace.dout);
  zanspace.debug = 0;
  EXPECT_NE(t.find(">>> entered cvxbtt with bounds"), std::string::npos) << t;
  EXPECT_NE(t.find(" >>>    1 0.100000000000D+00 0.200000000000D+01"), std::string::npos) << t;
  EXPECT_NE(t.find(" >>> and with success =" + std::string(20, ' ') + "0"), std::string::npos) << t;
  EXPECT_NE(t.find(">>> exiting cvxbtt with bounds"), std::string::npos) << t;
  EXPECT_NE(t.find(" >>> with cvxbttsuccess =" + std::string(18, ' ') + "1"), std::string::npos) << t;
  EXPECT_NE(t.find(" >>> and with success =" + std::string(20, ' ') + "1"), std::string::npos) << t;
}

// Random affine products and ratios on boxes of every kind (near the pole, one end far out,
// wide output bounds or ones that hug the graph): a point of the graph inside the box stays
// inside it through repeated passes, as the range reduction repeats them.
TEST_F(CvxBtt, AffineItemsKeepEveryPointOfTheirGraph) {
  std::mt19937 rng(20261216u);
  const auto uniform = [&](double from, double to) {
    return std::uniform_real_distribution<>(from, to)(rng);
  };
  const auto pick = [&](int n) { return std::uniform_int_distribution<>(0, n - 1)(rng); };
  static const double kA[] = {-4, -1, -0.5, 1e-3, 0.5, 1, 4};
  static const double kB[] = {-4, -1, 0, 0.5, 1, 4};
  static const double kFar[] = {1e3, 1e6, 1e10, 1e20, kInf};
  static const double kGap[] = {0, 1e-9, 1e-6, 1e-3, 1, kInf};
  int checked = 0, tightened = 0;
  for (int trial = 0; trial < 400; ++trial) {
    zancvxfree_();
    relaxtest::resetCvx(4);
    zancvxstruct::cvx.dobtt = 1;
    const int code = 1 + pick(2);
    const double a1 = kA[pick(7)], b1 = kB[pick(6)], a2 = kA[pick(7)], b2 = kB[pick(6)];
    affine(code, a1, b1, a2, b2);
    const auto f = [&](double t) {
      return code == 1 ? (a1 * t + b1) * (a2 * t + b2) : (a1 * t + b1) / (a2 * t + b2);
    };
    // A box of x on one side of the ratio's pole -b2/a2, possibly starting right at it.
    const double pole = -b2 / a2;
    const bool right = pick(2) == 0;
    double l = 0, u = 0;
    const double near = std::pow(10.0, -pick(9));
    switch (pick(3)) {
      case 0: l = pole + near, u = l + kFar[pick(5)]; break;
      case 1: u = pole - near, l = u - kFar[pick(5)]; break;
      default: l = uniform(-5, 5), u = l + uniform(0.01, 10); break;
    }
    if (!right) std::swap(l, u), l = 2 * pole - l, u = 2 * pole - u;
    if (l > u) std::swap(l, u);
    if (code == 2 && (a2 * l + b2) * (a2 * u + b2) <= 0) continue;
    const double xs = pick(4) == 0 ? (pick(2) == 0 ? l : u) : uniform(l, std::min(u, l + 1e4));
    const double ws = f(xs);
    if (!std::isfinite(ws) || std::fabs(ws) > 1e30) continue;
    lo = relaxtest::reals({l, ws - kGap[pick(6)] * std::max(1.0, std::fabs(ws))});
    up = relaxtest::reals({u, ws + kGap[pick(6)] * std::max(1.0, std::fabs(ws))});
    for (int pass = 0; pass < 4; ++pass) {
      int success = 0, unread = 0, n = 2;
      zancvxbtt_(lo, up, unread, unread, unread, unread, unread, unread, n, success,
                 zanspace.debug, zanspace.dout);
      tightened += success;
    }
    ++checked;
    for (const auto& [v, s] : {std::pair{1, xs}, std::pair{2, ws}}) {
      const double t = 1e-9 * std::max(1.0, std::fabs(s));
      EXPECT_TRUE(lo(v) - t <= s && s <= up(v) + t)
          << (code == 1 ? "product" : "ratio") << " (" << a1 << "x + " << b1 << ")"
          << (code == 1 ? "*" : "/") << "(" << a2 << "x + " << b2 << ") on x in [" << l
          << ", " << u << "] at x = " << xs << ", w = " << ws << ": variable " << v
          << " in [" << lo(v) << ", " << up(v) << "]";
    }
  }
  EXPECT_GT(checked, 250);
  EXPECT_GT(tightened, 100);
}

}  // namespace
