// Concave envelopes of t^p and ln t times an edge-given factor, the secant-edge envelopes, and
// the substitution drivers for two monomials, a monomial and a logarithm, and two logarithms:
// worked points, ties and the exchange of the factors, and every cut holding on the whole box.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "env_test_util.h"
#include "newsolver/relax/env/zanenv.h"

namespace {

using envtest::Box;
using envtest::GridCheck;

struct Out {
  double value = -99, rhs = -99, cx = -99, cy = -99, viol = -99;
  int ok = -9;
};

std::mt19937 rng(104);
double uni(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }

/// The factor of y that the edge routines see: linear between a at yl and b at yu.
double edge(double t, double yl, double yu, double a, double b) {
  const double lam = (yu - t) / (yu - yl);
  return lam * a + (1 - lam) * b;
}

Out pcc(double x, double xl, double xu, double p, double y, double yl, double yu, double a,
        double b, double w) {
  Out o;
  zanenvp1dpcc_(x, xl, xu, p, y, yl, yu, a, b, w, o.value, o.rhs, o.cx, o.cy, o.viol, o.ok);
  return o;
}
Out pcclog(double x, double xl, double xu, double y, double yl, double yu, double a, double b,
           double w) {
  Out o;
  zanenvp1dpcclog_(x, xl, xu, y, yl, yu, a, b, w, o.rhs, o.cx, o.cy, o.viol, o.ok);
  return o;
}

TEST(EnvP1dpcc, WorkedPoints) {
  // No lower edge, x beyond mu*xu + lam*xl: the upper edge's weight at xu.
  const Out o = pcc(2.5, 1, 3, 0.5, 1, 0, 2, 0, 4, 10);
  EXPECT_EQ(o.ok, 1);
  EXPECT_DOUBLE_EQ(o.value, 0.5 * 4 * std::sqrt(3.0));
  EXPECT_EQ(o.cx, 0);
  // Equal edges at an interior point of ln t: a*ln x with slope a/x and no y-slope.
  const Out l = pcclog(2, 1, 4, 0.7, 0, 1, 3, 3, 10);
  EXPECT_EQ(l.ok, 1);
  EXPECT_NEAR(l.viol, 10 - 3 * std::log(2.0), 1e-12);
  EXPECT_NEAR(l.cx, -1.5, 1e-12);
  EXPECT_NEAR(l.cy, 0, 1e-12);
  // A point on the envelope is not cut off; a linear t has no two-edge value.
  EXPECT_EQ(pcc(2, 1, 3, 0.5, 1, 0, 2, 1, 1, std::sqrt(2.0)).ok, -1);
  EXPECT_EQ(pcc(2, 1, 3, 1, 1, 0, 2, 1, 4, 10).ok, 0);
}

TEST(EnvP1dpcc, CutsHoldOnTheBox) {
  GridCheck power, logarithm;
  const double powers[] = {0.5, 0.3, 0.75, 0.9};
  for (int trial = 0; trial < 300; ++trial) {
    const double p = powers[trial % 4];
    const Box b{uni(0, 2), 0, uni(-1, 1), 0};
    const Box box{b.xl, b.xl + uni(0.1, 3), b.yl, b.yl + uni(0.1, 2)};
    const double ea = uni(0, 1) < 0.15 ? 0 : uni(0, 3), eb = uni(0, 1) < 0.15 ? 0 : uni(0.01, 3);
    const double x = uni(box.xl, box.xu), y = uni(box.yl, box.yu);
    const auto fp = [&](double s, double t) {
      return std::pow(s, p) * edge(t, box.yl, box.yu, ea, eb);
    };
    const Out o = pcc(x, box.xl, box.xu, p, y, box.yl, box.yu, ea, eb, fp(x, y) + uni(0.05, 1));
    if (o.ok == 1) {
      EXPECT_GE(o.value, fp(x, y) - 1e-9);
    }
    power.check(o.ok, o.cx, o.cy, 1, o.rhs, fp, box, "t^p edges");
    // ln t on a positive interval.
    const Box lbox{box.xl + 0.1, box.xu + 0.1, box.yl, box.yu};
    const double lx = x + 0.1;
    const auto fl = [&](double s, double t) {
      return std::log(s) * edge(t, box.yl, box.yu, ea, eb);
    };
    const Out l = pcclog(lx, lbox.xl, lbox.xu, y, box.yl, box.yu, ea, eb, fl(lx, y) + uni(0.05, 1));
    logarithm.check(l.ok, l.cx, l.cy, 1, l.rhs, fl, lbox, "ln t edges");
  }
  EXPECT_GT(power.cuts, 200);
  EXPECT_GT(logarithm.cuts, 150);
}

TEST(EnvP1dpnc, SecantEdgeCutsHoldOnTheBox) {
  // A monotone convex factor of x times a factor of y that is negative at yl and positive at
  // yu: from below and from above.
  struct Factor {
    int f;
    double p, l, u;
    int m;
  };
  const Factor factors[] = {{1, 2, 0.2, 2, 1},  {1, 2, -2, -0.3, -1}, {2, 2, -1, 1, 1},
                            {2, 0.5, -1, 1, -1}, {1, -1, 0.5, 2, -1}, {3, 2, 1.5, 2.5, 1}};
  GridCheck below, above;
  for (int trial = 0; trial < 300; ++trial) {
    const Factor& fc = factors[trial % 6];
    const Box box{fc.l, fc.u, uni(-1, 0), uni(0.2, 2)};
    const double ea = -uni(0, 2), eb = uni(0, 2);
    const auto F = [&](double s) {
      return fc.f == 2 ? std::pow(fc.p, s) : std::pow(fc.f == 3 ? std::log(s) : s, fc.p);
    };
    const auto f = [&](double s, double t) { return F(s) * edge(t, box.yl, box.yu, ea, eb); };
    const double x = uni(box.xl, box.xu), y = uni(box.yl, box.yu);
    Out o, a;
    const int unused = 0;
    zanenvp1dpncv_(x, box.xl, box.xu, fc.p, fc.m, fc.f, y, box.yl, box.yu, ea, eb,
                   f(x, y) - uni(0.05, 1), o.rhs, o.cx, o.cy, o.viol, o.ok, unused);
    below.check(o.ok, o.cx, o.cy, -1, o.rhs, f, box, "secant edge from below");
    zanenvp1dpnccaf_(x, box.xl, box.xu, fc.p, fc.m, fc.f, y, box.yl, box.yu, ea, eb,
                     f(x, y) + uni(0.05, 1), a.rhs, a.cx, a.cy, a.viol, a.ok, unused);
    above.check(a.ok, a.cx, a.cy, 1, a.rhs, f, box, "secant edge from above");
  }
  EXPECT_GT(below.cuts, 150);
  EXPECT_GT(above.cuts, 150);
  // Monotonicity other than +-1, or edges of the other signs, give no value.
  Out o;
  const int unused = 0;
  zanenvp1dpncv_(1, 0, 2, 2, 0, 1, 0.5, 0, 1, -1, 1, -5, o.rhs, o.cx, o.cy, o.viol, o.ok, unused);
  EXPECT_EQ(o.ok, 0);
  zanenvp1dpnccaf_(1, 0, 2, 2, 1, 1, 0.5, 0, 1, 1, -1, 5, o.rhs, o.cx, o.cy, o.viol, o.ok, unused);
  EXPECT_EQ(o.ok, 0);
}

TEST(EnvMono2ccp, OrderChoice) {
  // Symmetric data: both orders give the same value, order 1 wins.
  int order = 0, ok = -9;
  double value = 0;
  zanenvdlog2ccp_(2, 1.5, 3, 2, 1.5, 3, order, value, ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(order, 1);
  EXPECT_GE(value, std::log(2.0) * std::log(2.0) - 1e-12);
  // Where order 2 is the smaller, the driver reports it and measures the violation by it.
  for (int trial = 0; trial < 50; ++trial) {
    const double xl = uni(0.1, 1), xu = xl + uni(0.5, 3), yl = uni(0, 1), yu = yl + uni(0.5, 3);
    const double x = uni(xl, xu), y = uni(yl, yu), w = std::sqrt(x) * std::pow(y, 0.3) + 5;
    zanenvdmono2ccp_(x, xl, xu, 0.5, y, yl, yu, 0.3, order, value, ok);
    if (ok != 0 || order != 2) continue;
    Out o;
    zanenvmono2ccp_(x, xl, xu, 0.5, y, yl, yu, 0.3, w, o.value, o.rhs, o.cx, o.cy, o.viol, o.ok);
    EXPECT_NEAR(o.value, value, 1e-9 * std::fmax(1, value));
    EXPECT_NEAR(o.viol, w - o.value, 1e-12);
    return;
  }
  ADD_FAILURE() << "no point where order 2 is chosen";
}

TEST(EnvMono2ccp, DriverCutsHoldOnTheBox) {
  GridCheck mono, monolog, log2;
  const double powers[] = {0.5, 0.3, 0.8, 1};
  for (int trial = 0; trial < 200; ++trial) {
    const double px = powers[trial % 4], py = powers[(trial / 4) % 4];
    const Box box{uni(0, 1), 0, uni(0, 1), 0};
    const Box b{box.xl, box.xl + uni(0.2, 3), box.yl, box.yl + uni(0.2, 3)};
    const double x = uni(b.xl, b.xu), y = uni(b.yl, b.yu);
    const auto fm = [&](double s, double t) { return std::pow(s, px) * std::pow(t, py); };
    Out o;
    zanenvmono2ccp_(x, b.xl, b.xu, px, y, b.yl, b.yu, py, fm(x, y) + uni(0.05, 1), o.value, o.rhs,
                    o.cx, o.cy, o.viol, o.ok);
    if (px < 1 && py < 1) mono.check(o.ok, o.cx, o.cy, 1, o.rhs, fm, b, "x^px y^py");
    // A monomial times a power (below 1, or 1) of a logarithm that is positive on its interval;
    // the logarithm first or second.
    const Box lb{b.xl, b.xu, 1 + b.yl, 1 + b.yu};
    const double ly = 1 + y;
    const auto fl = [&](double s, double t) { return std::pow(s, px) * std::pow(std::log(t), py); };
    Out m, s;
    const double w = fl(x, ly) + uni(0.05, 1);
    zanenvmonologccp_(x, lb.xl, lb.xu, px, 1, ly, lb.yl, lb.yu, py, 3, w, m.value, m.rhs, m.cx,
                      m.cy, m.viol, m.ok);
    monolog.check(m.ok, m.cx, m.cy, 1, m.rhs, fl, lb, "x^p (ln y)^q");
    zanenvmonologccp_(ly, lb.yl, lb.yu, py, 3, x, lb.xl, lb.xu, px, 1, w, s.value, s.rhs, s.cx,
                      s.cy, s.viol, s.ok);
    EXPECT_EQ(s.ok, m.ok);
    if (m.ok == 1) {
      EXPECT_DOUBLE_EQ(s.cx, m.cy);
      EXPECT_DOUBLE_EQ(s.cy, m.cx);
    }
    // Two powers of logarithms.
    const Box gb{1 + b.xl, 1 + b.xu, 1 + b.yl, 1 + b.yu};
    const auto fg = [&](double s2, double t) {
      return std::pow(std::log(s2), px) * std::pow(std::log(t), py);
    };
    Out g;
    zanenvlog2ccp_(1 + x, gb.xl, gb.xu, px, ly, gb.yl, gb.yu, py, fg(1 + x, ly) + uni(0.05, 1),
                   g.value, g.rhs, g.cx, g.cy, g.viol, g.ok);
    log2.check(g.ok, g.cx, g.cy, 1, g.rhs, fg, gb, "(ln x)^p1 (ln y)^p2");
  }
  EXPECT_GT(mono.cuts, 60);
  EXPECT_GT(monolog.cuts, 60);
  EXPECT_GT(log2.cuts, 60);
}

TEST(EnvMono2ccp, HigherPowerOfALogarithmGetsNoCut) {
  // (ln y)^2 is concave above y = e, but it is not ln y: no closed form is used for it.
  Out o;
  zanenvmonologccp_(1, 0.5, 2, 0.5, 1, 5, 3, 8, 2, 3, 100, o.value, o.rhs, o.cx, o.cy, o.viol,
                    o.ok);
  EXPECT_EQ(o.ok, 0);
}

}  // namespace
