// Property test of the compiled programs: random trees over + - * / ^ exp log, built into
// value and gradient programs, evaluated before and after the simplification passes at random
// points, against the tree's own value and exact derivative and against finite differences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "fop_fixture.h"
#include "frontend/zanprogram.h"
#include "frontend/zantree.h"

namespace {

using namespace foptest;

constexpr int kVars = 3;
constexpr double kTol = 1e-9;

// Relative comparison with a floor of 1: values near 1000 may differ by 1e-6, values near 0 by
// 1e-9. A NaN on either side fails the comparison and so returns false.
bool close(double a, double b, double scale) {
  return std::fabs(a - b) <= kTol * std::max({1.0, std::fabs(a), std::fabs(b), scale});
}

/// Richardson-extrapolated central difference of the tree along variable j.
double difference(const Expr& t, std::vector<double> x, std::size_t j) {
  // The error of a central difference starts with a term in h squared. Weighting the half step by
  // 4 and the full step by -1, then dividing by 3, cancels that term.
  const auto central = [&](double h) {
    std::vector<double> p = x, m = x;
    p[j] += h;
    m[j] -= h;
    return (treevalue(t, p, nullptr) - treevalue(t, m, nullptr)) / (2 * h);
  };
  const double h = 1e-3;
  return (4 * central(h / 2) - central(h)) / 3;
}

// Rejects points where the tree or a derivative is undefined or so large that rounding would swamp
// the comparisons, for example a logarithm of a negative subtree.
bool usable(const Expr& t, const std::vector<double>& x) {
  std::vector<double> g;
  const double v = treevalue(t, x, &g);
  if (!std::isfinite(v) || std::fabs(v) > 1e6) return false;
  for (double d : g)
    if (!std::isfinite(d) || std::fabs(d) > 1e6) return false;
  return true;
}

std::vector<double> randompoint(std::mt19937& rng) {
  // The range is strictly positive, so a logarithm or a fractional power of a bare variable is
  // defined.
  std::uniform_real_distribution<double> u(0.6, 1.9);
  std::vector<double> x(kVars);
  for (double& v : x) v = u(rng);
  return x;
}

// Gives each test two program slots, which the test fills with the raw program (1) and the
// simplified one (2).
class ProgramProperty : public ::testing::Test {
 protected:
  void SetUp() override {
    zanprogramsallocate(2);
    accumulator(kVars);
  }
  void TearDown() override {
    zanprogramsfree();
    zantreefreeadjoints();
  }
};

TEST_F(ProgramProperty, SimplifiedProgramsAgreeWithTreeAndFiniteDifferences) {
  std::mt19937 rng(20261215);
  int trees = 0, points = 0;
  while (trees < 400) {
    ExprP t = randomtree(rng, kVars, 4);
    std::vector<std::vector<double>> xs;
    for (int k = 0; k < 5; ++k) xs.push_back(randompoint(rng));
    // One unusable point discards the whole tree without counting it, so the loop draws again
    // until 400 trees have passed at all five points.
    if (!std::all_of(xs.begin(), xs.end(), [&](const auto& x) { return usable(*t, x); }))
      continue;
    ++trees;
    Built raw = build(*t);
    // The simplification works on a copy, which keeps the raw program available as its reference.
    Built fine = raw;
    simplify(fine, kVars);
    install(1, raw);
    install(2, fine);
    EXPECT_LE(fine.fop.size() + fine.gop.size(), raw.fop.size() + raw.gop.size());
    for (const auto& x : xs) {
      ++points;
      std::vector<double> exact, g1, g2;
      const double v = treevalue(*t, x, &exact);
      const double v1 = valuegrad(1, kVars, x, g1);
      const double v2 = valuegrad(2, kVars, x, g2);
      ASSERT_TRUE(close(v1, v, 0)) << "tree " << trees << ": " << v1 << " vs " << v;
      ASSERT_TRUE(close(v2, v1, 0)) << "tree " << trees << ": " << v2 << " vs " << v1;
      // Exact equality is intended: evaluating the value alone must give the same double as
      // evaluating it together with the gradient.
      EXPECT_EQ(zanevaluatef(2, x.data()), v2);
      // Gradient entries are judged against the largest one, since a small entry may be the
      // remainder of large terms that cancel. With a largest entry of 1e5, each may be off by
      // 1e-4.
      const double gscale = *std::max_element(exact.begin(), exact.end(),
                                              [](double a, double b) {
                                                return std::fabs(a) < std::fabs(b);
                                              });
      for (std::size_t j = 0; j < exact.size(); ++j) {
        ASSERT_TRUE(close(g1[j], exact[j], std::fabs(gscale)))
            << "tree " << trees << " d" << j << ": " << g1[j] << " vs " << exact[j];
        ASSERT_TRUE(close(g2[j], g1[j], std::fabs(gscale)))
            << "tree " << trees << " d" << j << ": " << g2[j] << " vs " << g1[j];
        const double fd = difference(*t, x, j);
        EXPECT_NEAR(g2[j], fd, kTol * std::max(1.0, std::fabs(fd)))
            << "tree " << trees << " d" << j;
      }
    }
  }
  EXPECT_EQ(points, 2000);
}

}  // namespace
