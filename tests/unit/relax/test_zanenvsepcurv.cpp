// The tables of products convex or concave in each variable separately: exactly the listed
// cases give 1, and every case that gives 1 is convex (concave) along both axes for factors
// of its curvature and sign.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "newsolver/relax/env/zanenv.h"

namespace {

// A factor on [0, 1] of curvature c (0 linear, 1 convex, 2 concave) and sign class s.
std::function<double(double)> factorOf(int c, int s) {
  // t^2 and t span [0, 1] on the interval, -t^2 spans [-1, 0].
  if (c == 1) return [s](double t) { return t * t + (s == 1 ? 3.0 : s == -1 ? -3.0 : -0.5); };
  if (c == 2) return [s](double t) { return -t * t + (s == 1 ? 4.0 : s == -1 ? -3.0 : 0.5); };
  return [s](double t) { return t + (s == 1 ? 3.0 : s == -1 ? -3.0 : -0.5); };
}

// Largest second difference of f1(x)*f2(y) along either axis, with the sign for the check.
double worstSecondDifference(int c1, int c2, int s1, int s2, double sign) {
  const auto f1 = factorOf(c1, s1), f2 = factorOf(c2, s2);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0.1, 0.9);
  double worst = 0;
  const double h = 0.05;
  for (int i = 0; i < 50; ++i) {
    const double x = u(rng), y = u(rng);
    const double dx = f1(x + h) * f2(y) - 2 * f1(x) * f2(y) + f1(x - h) * f2(y);
    const double dy = f1(x) * f2(y + h) - 2 * f1(x) * f2(y) + f1(x) * f2(y - h);
    worst = std::fmax(worst, std::fmax(-sign * dx, -sign * dy));
  }
  return worst;
}

int countOnes(bool convex) {
  int ones = 0;
  for (int c1 = -2; c1 <= 2; ++c1)
    for (int c2 = -2; c2 <= 2; ++c2)
      for (int s1 = -1; s1 <= 1; ++s1)
        for (int s2 = -1; s2 <= 1; ++s2) {
          int r = -1;
          if (convex) zanenvedcv2d_(c1, c2, s1, s2, r);
          else zanenvedcc2d_(c1, c2, s1, s2, r);
          EXPECT_TRUE(r == 0 || r == 1);
          if (r == 0) continue;
          ++ones;
          EXPECT_TRUE(c1 >= 0 && c2 >= 0) << c1 << c2;
          EXPECT_LE(worstSecondDifference(c1, c2, s1, s2, convex ? 1 : -1), 1e-12)
              << (convex ? "convex " : "concave ") << c1 << " " << c2 << " " << s1 << " " << s2;
        }
  return ones;
}

TEST(EnvSeparateCurvature, ConvexInEachVariableExactlyForTheListedCases) {
  // 4 sign-fixed rows, 3 + 3 for one free sign, 1 for both signs fixed negative.
  EXPECT_EQ(countOnes(true), 4 + 3 + 1 + 3);
  int r = -1;
  zanenvedcv2d_(1, 2, -1, 1, r);
  EXPECT_EQ(r, 0) << "a convex negative factor times a concave positive one is not listed";
}

TEST(EnvSeparateCurvature, ConcaveInEachVariableExactlyForTheListedCases) {
  EXPECT_EQ(countOnes(false), 1 + 3 + 1 + 3 + 3 + 3 + 1);
  int r = -1;
  zanenvedcc2d_(1, 1, -1, -1, r);
  EXPECT_EQ(r, 0) << "two convex negative factors are not listed";
  zanenvedcc2d_(0, 0, 1, 1, r);
  EXPECT_EQ(r, 0) << "two linear factors are not listed";
}

}  // namespace
