// Convex envelope of t^p times a factor given by its two edge values: the pieces at worked
// points, and the cut at random points lying below t^p * (lam*a + mu*b) on the whole box.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "newsolver/relax/env/zanenv.h"

namespace {

struct Out {
  double value = -99, rhs = -99, cx = -99, cy = -99, viol = -99;
  int ok = -9;
};
Out envelope(double x, double xl, double xu, double p, double y, double yl, double yu, double a,
             double b, double w) {
  Out o;
  zanenvp1dpcv_(x, xl, xu, p, y, yl, yu, a, b, w, o.value, o.rhs, o.cx, o.cy, o.viol, o.ok);
  return o;
}

TEST(EnvP1dpcv, PieceAtTheLowerBoundOfTheUpperEdge) {
  const Out o = envelope(2, 1, 3, 2, 1, 0, 2, 1, 4, 0);
  EXPECT_EQ(o.ok, 1);
  EXPECT_DOUBLE_EQ(o.value, 6.5);
  EXPECT_DOUBLE_EQ(o.cx, 6);
  EXPECT_DOUBLE_EQ(o.cy, 3.5);
  EXPECT_DOUBLE_EQ(o.rhs, 9);
  EXPECT_DOUBLE_EQ(o.viol, 6.5);
}

TEST(EnvP1dpcv, IntervalAcrossZero) {
  EXPECT_EQ(envelope(-0.5, -1, 2, 3, 1, 0, 2, 1, 4, 0).ok, 0) << "odd integer part: no piece";
  const Out o = envelope(-0.5, -1, 2, 2, 1, 0, 2, 1, 4, 0);
  EXPECT_EQ(o.ok, 1);
  EXPECT_NEAR(o.value, 0.4, 1e-12);
}

TEST(EnvP1dpcv, LinearPowerWithBothEdgesGivesNoValue) {
  // x * (lam*a + mu*b) at x = 1.12 in [0.79, 2.03], lam 0.55: the pieces the ratio rules pick
  // for p = 1 lie above the product (2.10 against 1.94).
  const Out o = envelope(1.12254, 0.78806, 2.027, 1, 1 - 0.54562, 0, 1, 2.2104, 1.15314, 0);
  EXPECT_EQ(o.ok, 0);
  EXPECT_EQ(o.value, -99);
}

TEST(EnvP1dpcv, LowerEdgeAbsent) {
  // Increasing t^2 on [1, 3], x at most mu*xl + lam*xu: the upper edge's weight at xl.
  const Out inc = envelope(1.5, 1, 3, 2, 1, 0, 2, 0, 4, -5);
  EXPECT_EQ(inc.ok, 1);
  EXPECT_DOUBLE_EQ(inc.value, 0.5 * 4 * 1);
  EXPECT_EQ(inc.cx, 0);
  // The valley of t^2 on [-1, 2] with 0 <= x <= lam*xu: no value is written.
  const Out valley = envelope(0.5, -1, 2, 2, 1, 0, 2, 0, 4, -5);
  EXPECT_EQ(valley.ok, -1);
  EXPECT_EQ(valley.value, -99);
}

TEST(EnvP1dpcv, CutHoldsOnTheBox) {
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> u(0, 1);
  const double powers[] = {2, 3, 4, 1.5, -1, -2, 2.5, 1};
  int cuts = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const double p = powers[trial % 8];
    const bool integral = std::fabs(p - std::round(p)) < 1e-12;
    // t^p convex on the interval: positive intervals for fractional and negative powers,
    // any interval for even powers.
    double xl = integral && p > 0 && std::fmod(p, 2.0) == 0 ? -2 + 3 * u(rng) : 0.2 + 2 * u(rng);
    const double xu = xl + 0.1 + 2 * u(rng);
    const double yl = -1 + 2 * u(rng), yu = yl + 0.1 + 2 * u(rng);
    const double a = u(rng) < 0.2 ? 0 : 3 * u(rng), b = 0.01 + 3 * u(rng);
    const double x = xl + (xu - xl) * u(rng), y = yl + (yu - yl) * u(rng);
    const auto phi = [&](double s, double t) {
      const double lam = (yu - t) / (yu - yl);
      return std::pow(s, p) * (lam * a + (1 - lam) * b);
    };
    const Out o = envelope(x, xl, xu, p, y, yl, yu, a, b, phi(x, y) - 0.5 - u(rng));
    if (o.ok != 1) continue;
    ++cuts;
    EXPECT_LE(o.value, phi(x, y) + 1e-9 * std::fmax(1, std::fabs(phi(x, y)))) << "p " << p;
    for (int i = 0; i <= 10; ++i)
      for (int j = 0; j <= 10; ++j) {
        const double s = xl + (xu - xl) * i / 10, t = yl + (yu - yl) * j / 10;
        const double f = phi(s, t);
        EXPECT_LE(o.cx * s + o.cy * t - f, o.rhs + 1e-7 * std::fmax(1, std::fabs(f)))
            << "p " << p << " box [" << xl << ", " << xu << "] x [" << yl << ", " << yu
            << "] a " << a << " b " << b << " at (" << x << ", " << y << ") grid (" << s
            << ", " << t << ")";
      }
  }
  EXPECT_GT(cuts, 100);
}

}  // namespace
