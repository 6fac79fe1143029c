// Convex envelopes of beta^t times an edge-given factor and of a monomial times a monomial, a
// power of a logarithm or an exponential: worked points, the tie of the substitution orders,
// the exchange of the factors, and the cut at random points holding on the whole box.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "env_test_util.h"
#include "newsolver/relax/env/zanenv.h"

namespace {

struct Cut {
  double rhs = -99, cx = -99, cy = -99, viol = -99;
  int ok = -9;
};

std::mt19937 rng(103);
double uni(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }

/// A convex nonnegative monomial t^p on an interval drawn for it.
struct Monomial {
  double p, l, u;
};
Monomial convexMonomial(int k) {
  const double powers[] = {2, 3, 1.5, -1, 4, 2.5, 1};
  const double p = powers[k % 7];
  const bool even = p == 2 || p == 4;
  const double l = even ? uni(-2, 1) : uni(0.2, 2);
  return {p, l, l + uni(0.2, 2)};
}

TEST(EnvP1dpcvexp, LowerEdgeAbsentUsesTheUpperEdgeAlone) {
  // beta = 2 on [0, 2], lam = 0.5: x = 0.5 is at most R = 1, the upper edge's weight at xl.
  Cut c;
  const int unused = 0;
  zanenvp1dpcvexp_(0.5, 0, 2, 2, 1, 0, 2, 0, 4, -1, c.rhs, c.cx, c.cy, c.viol, c.ok, unused);
  EXPECT_EQ(c.ok, 1);
  EXPECT_DOUBLE_EQ(c.viol, 0.5 * 4 + 1);
  EXPECT_EQ(c.cx, 0);
  // Equal edges: the interior piece is a * beta^x itself.
  zanenvp1dpcvexp_(0.5, 0, 2, 2, 1, 0, 2, 3, 3, 0, c.rhs, c.cx, c.cy, c.viol, c.ok, unused);
  EXPECT_EQ(c.ok, 1);
  EXPECT_NEAR(c.viol, 3 * std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(c.cy, 0, 1e-12);
}

TEST(EnvP1dpcvexp, CutHoldsOnTheBox) {
  const double bases[] = {2, 0.5, std::exp(1.0), 1.3, 0.2};
  envtest::GridCheck g;
  const int unused = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const double beta = bases[trial % 5];
    const double xl = uni(-2, 1), xu = xl + uni(0.1, 2), yl = uni(-1, 1), yu = yl + uni(0.1, 2);
    const double a = uni(0, 1) < 0.2 ? 0 : uni(0, 3), b = uni(0.01, 3);
    const auto f = [&](double s, double t) {
      const double lam = (yu - t) / (yu - yl);
      return std::pow(beta, s) * (lam * a + (1 - lam) * b);
    };
    const double x = uni(xl, xu), y = uni(yl, yu);
    Cut c;
    zanenvp1dpcvexp_(x, xl, xu, beta, y, yl, yu, a, b, f(x, y) - uni(0.1, 1), c.rhs, c.cx, c.cy,
                     c.viol, c.ok, unused);
    g.check(c.ok, c.cx, c.cy, -1, c.rhs, f, {xl, xu, yl, yu}, "beta^t edges");
  }
  EXPECT_GT(g.cuts, 150);
}

TEST(EnvMono2cv, EqualOrderValuesPickOrderOne) {
  int order = 0, ok = -9;
  double value = 0;
  zanenvdmono2cv_(1.5, 1, 2, 2, 1.5, 1, 2, 2, order, value, ok);
  EXPECT_NE(ok, -1);
  EXPECT_EQ(order, 1);
  EXPECT_LE(value, 1.5 * 1.5 * 1.5 * 1.5 + 1e-12);
}

TEST(EnvMono2cv, CutHoldsOnTheBox) {
  envtest::GridCheck g;
  for (int trial = 0; trial < 300; ++trial) {
    const Monomial mx = convexMonomial(trial), my = convexMonomial(trial / 7 + 3 * trial);
    const auto f = [&](double s, double t) { return std::pow(s, mx.p) * std::pow(t, my.p); };
    const double x = uni(mx.l, mx.u), y = uni(my.l, my.u);
    Cut c;
    double value = 0;
    zanenvmono2cv_(x, mx.l, mx.u, mx.p, y, my.l, my.u, my.p, f(x, y) - uni(0.1, 1), value, c.rhs,
                   c.cx, c.cy, c.viol, c.ok);
    if (c.ok == 1) {
      EXPECT_LE(value, f(x, y) + 1e-9 * std::fmax(1, f(x, y)));
    }
    g.check(c.ok, c.cx, c.cy, -1, c.rhs, f, {mx.l, mx.u, my.l, my.u}, "x^px y^py");
  }
  EXPECT_GT(g.cuts, 100);
}

TEST(EnvMonologcv, CutHoldsOnTheBoxInEitherOrder) {
  envtest::GridCheck g;
  for (int trial = 0; trial < 200; ++trial) {
    const Monomial m = convexMonomial(trial);
    // (ln u)^q convex and nonnegative: a negative power above 1, the square up to e.
    const bool square = trial % 2 == 0;
    const double q = square ? 2 : -1;
    const double ul = square ? uni(0.5, 2) : uni(1.2, 3), uu = square ? uni(ul + 0.1, 2.7) : ul + uni(0.2, 3);
    const double xm = uni(m.l, m.u), xu = uni(ul, uu);
    const auto f = [&](double s, double t) { return std::pow(s, m.p) * std::pow(std::log(t), q); };
    const double w = f(xm, xu) - uni(0.05, 0.5);
    Cut c, s;
    zanenvmonologcv_(xm, m.l, m.u, m.p, 1, xu, ul, uu, q, 3, w, c.rhs, c.cx, c.cy, c.viol, c.ok);
    g.check(c.ok, c.cx, c.cy, -1, c.rhs, f, {m.l, m.u, ul, uu}, "x^p (ln y)^q");
    // The same product with the logarithm first gives the same cut, its coefficients exchanged.
    zanenvmonologcv_(xu, ul, uu, q, 3, xm, m.l, m.u, m.p, 1, w, s.rhs, s.cx, s.cy, s.viol, s.ok);
    EXPECT_EQ(s.ok, c.ok);
    if (c.ok == 1) {
      EXPECT_DOUBLE_EQ(s.cx, c.cy);
      EXPECT_DOUBLE_EQ(s.cy, c.cx);
      EXPECT_NEAR(s.rhs, c.rhs, 1e-9 * std::fmax(1, std::fabs(c.rhs)));
    }
  }
  EXPECT_GT(g.cuts, 50);
}

TEST(EnvMonopowcv, CutHoldsOnTheBoxInEitherOrder) {
  const double bases[] = {2, 0.5, 3, 0.7};
  envtest::GridCheck g;
  for (int trial = 0; trial < 200; ++trial) {
    const Monomial m = convexMonomial(trial);
    const double beta = bases[trial % 4], el = uni(-1.5, 1), eu = el + uni(0.1, 2);
    const double xm = uni(m.l, m.u), xe = uni(el, eu);
    const auto f = [&](double s, double t) { return std::pow(s, m.p) * std::pow(beta, t); };
    const double w = f(xm, xe) - uni(0.05, 1);
    Cut c, s;
    zanenvmonopowcv_(xm, m.l, m.u, m.p, 1, xe, el, eu, beta, 2, w, c.rhs, c.cx, c.cy, c.viol,
                     c.ok);
    g.check(c.ok, c.cx, c.cy, -1, c.rhs, f, {m.l, m.u, el, eu}, "x^p beta^y");
    zanenvmonopowcv_(xe, el, eu, beta, 2, xm, m.l, m.u, m.p, 1, w, s.rhs, s.cx, s.cy, s.viol,
                     s.ok);
    EXPECT_EQ(s.ok, c.ok);
    if (c.ok == 1) {
      EXPECT_DOUBLE_EQ(s.cx, c.cy);
      EXPECT_DOUBLE_EQ(s.cy, c.cx);
    }
  }
  EXPECT_GT(g.cuts, 50);
}

}  // namespace
