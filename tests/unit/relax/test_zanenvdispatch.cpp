// The cut dispatch for products of two univariate factors: for every case of the three tables,
// factors of the case's classes and signs on random boxes, points above or below the product,
// and every cut the dispatch produces holding on a 21 x 21 grid of the box and cutting off the
// point by the violation it reports; spot checks of the order of the tests and the fallback.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "env_test_util.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/env/zanenv.h"
#include "newsolver/relax/env/zanenvdispatch.h"
#include "newsolver/relax/env/zanenvstruct.h"
#include "relax_test_util.h"

namespace {

using zanenvdispatch::Decision;
using zanenvdispatch::Factor;
using zanenvdispatch::FactorClass;

std::mt19937 rng(120);
double uni(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }

/// A factor code, parameter and interval to draw a factor from.
struct Candidate {
  int code;
  double p, l, u;
};
const Candidate kPool[] = {
    {1, 1, 0.5, 2},    {1, 1, -2, -0.5},  {1, 1, -1, 1.5},   {1, 2, 0.5, 2},   {1, 2, -2, -0.5},
    {1, 2, -1, 1.5},   {1, 3, 0.5, 2},    {1, 3, -2, -0.5},  {1, 3, -1, 1.5},  {1, 1.5, 0.2, 2},
    {1, -1, 0.5, 2},   {1, -1, -2, -0.5}, {1, 0.5, 0.2, 3},  {1, 0.3, 0.1, 2}, {1, -2, 0.5, 2},
    {1, 5, -1.2, 1},   {1, -3, -2, -0.5}, {2, 2, -1, 1},     {2, 0.5, -1, 1.5}, {2, M_E, 0, 1},
    {3, 1, 1.5, 4},    {3, 1, 0.2, 0.8},  {3, 1, 0.5, 3},    {3, 0.5, 1.5, 5}, {3, 3, 0.1, 0.9},
    {3, 2, 5, 20},     {3, 2, 1.2, 2.5},  {3, 2, 0.2, 0.9},  {3, -1, 1.5, 4},  {3, -1, 0.02, 0.1},
    {3, 0.5, 1, 3},    {3, 3, 1.2, 2},    {1, 0.5, 0, 2},    {1, 3, -1, 0},     {1, 2, -1, 0},
    {3, 1, 1, 3},      {3, 0.5, 1, 4},    {3, 2, 1, 2},      {3, 3, 0.3, 1},    {1, 0.3, 0, 1},
};

/// A factor drawn from c on a random part of its interval, point inside, with its codes.
Factor draw(const Candidate& c) {
  Factor f;
  f.code = c.code;
  f.p = c.p;
  const double r = c.u - c.l;
  // An end where the factor is 0 stays, so that sign classes that touch zero are drawn.
  f.l = envtest::factor(c.code, c.p, c.l) == 0 ? c.l : c.l + r * uni(0, 0.25);
  f.u = envtest::factor(c.code, c.p, c.u) == 0 ? c.u : c.u - r * uni(0, 0.25);
  f.v = f.l + (f.u - f.l) * uni(0.02, 0.98);
  f.Fl = envtest::factor(c.code, c.p, f.l);
  f.Fu = envtest::factor(c.code, c.p, f.u);
  f.c = -2;
  zancvxisconvex_(c.code, c.p, f.l, f.u, f.c);
  f.m = 0;
  zanenvismonotone_(c.code, c.p, f.l, f.u, f.m);
  zancvxispositive_(c.code, c.p, f.l, f.u, f.s);
  return f;
}

bool fits(const Factor& f, FactorClass cls, int sign) {
  return f.c != -2 && f.m != -2 && zanenvdispatch::classOf(f) == cls && f.s == sign;
}

/// A factor of the class and sign, or false when the pool has none.
bool drawFitting(FactorClass cls, int sign, Factor& out) {
  for (int attempt = 0; attempt < 6; ++attempt)
    for (const Candidate& c : kPool) {
      const Factor f = draw(c);
      if (fits(f, cls, sign) && (attempt > 0 || uni(0, 1) < 0.5)) {
        out = f;
        return true;
      }
    }
  return false;
}

double value(const Factor& f, double t) { return envtest::factor(f.code, f.p, t); }

struct Tally {
  int cuts = 0, cases = 0, reached = 0;
  std::vector<std::string> unbuilt, silent;
};

/// Draws points for one case and checks every cut the dispatch gives for them.
void checkCase(const zanenvdispatch::TableCase& tc, int side, const std::string& name,
               Tally& tally) {
  Factor fx, fy;
  if (!drawFitting(tc.c1, tc.s1, fx) || !drawFitting(tc.c2, tc.s2, fy)) {
    tally.unbuilt.push_back(name);
    return;
  }
  ++tally.cases;
  envtest::GridCheck grid;
  grid.n = 21;
  int own = 0;
  for (int trial = 0; trial < 20; ++trial) {
    if (!drawFitting(tc.c1, tc.s1, fx) || !drawFitting(tc.c2, tc.s2, fy)) return;
    const double f = value(fx, fx.v) * value(fy, fy.v);
    const double ww = f + (side == 0 ? -1 : 1) * uni(0.02, 1) * std::fmax(1, std::fabs(f));
    const Decision d = zanenvdispatch::decide(fx, fy, side);
    if (d.kind != Decision::kAction) continue;
    const zanenvdispatch::Cut c = zanenvdispatch::runAction(d.action, fx, fy, ww);
    if (c.ok != 1) continue;
    if (d.action == tc.actions[0] || d.action == tc.actions[1]) ++own;
    std::ostringstream what;
    what << name << " action A" << d.action << " point (" << fx.v << ", " << fy.v << ", " << ww
         << ") p " << fx.p << " " << fy.p;
    EXPECT_EQ(c.cw, side == 0 ? -1 : 1) << what.str();
    const double at = c.cx * fx.v + c.cy * fy.v + c.cw * ww - c.rhs;
    EXPECT_NEAR(at, c.viol, 1e-7 * std::fmax(1, std::fabs(c.rhs))) << what.str();
    EXPECT_GT(c.viol, 0) << what.str();
    grid.check(c.ok, c.cx, c.cy, c.cw, c.rhs,
               [&](double s, double t) { return value(fx, s) * value(fy, t); },
               {fx.l, fx.u, fy.l, fy.u}, what.str());
    if (::testing::Test::HasFatalFailure()) return;
  }
  tally.cuts += grid.cuts;
  if (own > 0) ++tally.reached;
  else tally.silent.push_back(name);
}

TEST(EnvDispatch, EveryCaseOfTheTablesGivesValidCuts) {
  Tally tally;
  int rows = 0;
  for (int table = 0; table < 3; ++table)
    for (int i = 0; i < zanenvdispatch::tableCases(table); ++i) {
      const zanenvdispatch::TableCase tc = zanenvdispatch::tableCase(table, i);
      const int side = table == 0 ? 0 : table == 1 ? 1 : tc.side;
      std::ostringstream name;
      name << "table " << table + 1 << " row " << i + 1;
      checkCase(tc, side, name.str(), tally);
      ++rows;
      if (HasFatalFailure()) return;
    }
  EXPECT_EQ(rows, 20 + 21 + 122);
  std::ostringstream unbuilt, silent;
  for (const auto& s : tally.unbuilt) unbuilt << s << "; ";
  for (const auto& s : tally.silent) silent << s << "; ";
  RecordProperty("unbuilt", unbuilt.str());
  std::printf("cases %d, with their own action's cut %d, cuts %d\nno factors: %s\nno own cut: %s\n",
              tally.cases, tally.reached, tally.cuts, unbuilt.str().c_str(), silent.str().c_str());
  EXPECT_GT(tally.cuts, 500);
}

// The same cases through the generator: a kind-1 group of the drawn factors, and every row it
// files (after the filer's scaling) holding on the grid and cut off at the point.
TEST(EnvDispatch, GeneratorFilesOnlyValidRows) {
  relaxtest::resetState();
  int filed = 0;
  for (int table = 0; table < 3; ++table)
    for (int i = 0; i < zanenvdispatch::tableCases(table); ++i) {
      const zanenvdispatch::TableCase tc = zanenvdispatch::tableCase(table, i);
      const int side = table == 0 ? 0 : table == 1 ? 1 : tc.side;
      for (int trial = 0; trial < 6; ++trial) {
        Factor fx, fy;
        if (!drawFitting(tc.c1, tc.s1, fx) || !drawFitting(tc.c2, tc.s2, fy)) break;
        zanenvstruct::ZanEnvGroup g;
        g.kind = 1, g.side = side, g.x = 1, g.y = 2, g.w = 3;
        g.f1 = fx.code, g.f2 = fy.code, g.p1 = fx.p, g.p2 = fy.p;
        envtest::resetEnv();
        envtest::onlyGroup(g);
        const envtest::Box box{fx.l, fx.u, fy.l, fy.u};
        const double f = value(fx, fx.v) * value(fy, fy.v);
        const double ww = f + (side == 0 ? -1 : 1) * uni(0.02, 1) * std::fmax(1, std::fabs(f));
        const relaxtest::RowBuffer rb = envtest::generate(box, fx.v, fy.v, ww);
        for (int r = 1; r <= rb.nrow; ++r) {
          ++filed;
          const double up = rb.ur(r);
          for (int a = 0; a <= 20; ++a)
            for (int b = 0; b <= 20; ++b) {
              const double gx = box.xl + (box.xu - box.xl) * a / 20.0;
              const double gy = box.yl + (box.yu - box.yl) * b / 20.0;
              const double gw = value(fx, gx) * value(fy, gy);
              if (!std::isfinite(gw)) continue;
              const std::vector<double> pt{gx, gy, gw};
              double scale = std::fmax(1.0, std::fabs(up));
              for (const auto& [col, c] : rb.row(r))
                scale = std::fmax(scale, std::fabs(c * pt[static_cast<std::size_t>(col - 1)]));
              ASSERT_LE(rb.activity(r, pt), up + 1e-7 * scale)
                  << "table " << table + 1 << " row " << i + 1 << " p " << fx.p << " " << fy.p
                  << " box [" << box.xl << ", " << box.xu << "] x [" << box.yl << ", "
                  << box.yu << "] point (" << fx.v << ", " << fy.v << ", " << ww << ") grid ("
                  << gx << ", " << gy << ")";
            }
          EXPECT_GT(rb.activity(r, {fx.v, fy.v, ww}), up - 1e-9 * std::fmax(1.0, std::fabs(up)))
              << "table " << table + 1 << " row " << i + 1;
        }
      }
    }
  EXPECT_GT(filed, 100);
}

// Spot checks of the order of the tests and of the fallback, through the generator.
class EnvDispatchSpot : public ::testing::Test {
 protected:
  void SetUp() override {
    relaxtest::resetState();
    envtest::resetEnv();
  }
  static zanenvstruct::ZanEnvGroup group(int side, int f1, double p1, int f2, double p2) {
    zanenvstruct::ZanEnvGroup g;
    g.kind = 1, g.side = side, g.x = 1, g.y = 2, g.w = 3;
    g.f1 = f1, g.p1 = p1, g.f2 = f2, g.p2 = p2;
    return g;
  }
};

/// A factor of code and parameter on [l, u] at v, with its codes from the classifiers.
Factor factorAt(int code, double p, double l, double u, double v) {
  const Factor f = draw({code, p, l, u});
  Factor g = f;
  g.l = l, g.u = u, g.v = v;
  g.Fl = envtest::factor(code, p, l), g.Fu = envtest::factor(code, p, u);
  zancvxisconvex_(code, p, l, u, g.c);
  g.m = 0;
  zanenvismonotone_(code, p, l, u, g.m);
  zancvxispositive_(code, p, l, u, g.s);
  return g;
}

TEST(EnvDispatchOrder, NegativeConcavePowerTimesNegativeLogarithmCutsFromBelow) {
  // x^3 on [-2, -0.5] and ln y on [0.2, 0.8], both negative: the cut from (-x)^3 times -ln y,
  // written back in x and y; either order of the factors.
  const Factor fx = factorAt(1, 3, -2, -0.5, -1.2), fy = factorAt(3, 1, 0.2, 0.8, 0.5);
  const double f = -1.2 * -1.2 * -1.2 * std::log(0.5), ww = -5;
  for (const bool exchanged : {false, true}) {
    const Factor& a = exchanged ? fy : fx;
    const Factor& b = exchanged ? fx : fy;
    const Decision d = zanenvdispatch::decide(a, b, 0);
    ASSERT_EQ(d.kind, Decision::kAction);
    EXPECT_EQ(d.action, 22);
    const zanenvdispatch::Cut c = zanenvdispatch::runAction(d.action, a, b, ww);
    ASSERT_EQ(c.ok, 1);
    EXPECT_EQ(c.cw, -1);
    EXPECT_NEAR(c.cx * a.v + c.cy * b.v - ww - c.rhs, c.viol, 1e-9);
    EXPECT_LE(c.cx * a.v + c.cy * b.v - f, c.rhs + 1e-9);
  }
}

TEST(EnvDispatchOrder, ProductConvexOnTheBoxGetsOnlyCutsFromAbove) {
  const Factor fx = factorAt(2, M_E, 0, 1, 0.3), fy = factorAt(2, M_E, 0, 1, 0.6);
  EXPECT_EQ(zanenvdispatch::decide(fx, fy, 0).kind, Decision::kNothing);
  const Decision d = zanenvdispatch::decide(fx, fy, 1);
  ASSERT_EQ(d.kind, Decision::kAction);
  EXPECT_EQ(d.action, 38);
}

TEST_F(EnvDispatchSpot, FallbackFilesMcCormickOnTheIntroducedVariables) {
  // x^2 on [-1, 1], which is not monotone, times y across zero, from below: the row of the
  // table asks for a monotone x factor, so the McCormick row on the introduced variables, or
  // nothing without them.
  zanenvstruct::ZanEnvGroup g = group(0, 1, 2, 1, 1);
  envtest::onlyGroup(g);
  relaxtest::RowBuffer rb(8, 24);
  const double big = envtest::kBig;
  // Variables: x, y, w, then u = x^2 in [0, 1] and y again as the second introduced one.
  const Array1<double> lo = relaxtest::reals({-1, -1, -big, 0});
  const Array1<double> up = relaxtest::reals({1, 1, big, 1});
  const double x = 0.3, y = 0.4, w = -0.9;
  const Array1<double> pt = relaxtest::reals({x, y, w, x * x});
  const int unused = 0;
  zanenvgencuts_(unused, rb.a, rb.ia, rb.ja, rb.nrow, rb.nnz, unused, rb.lr, rb.ur, lo, up, pt,
                 unused, big);
  EXPECT_EQ(rb.nrow, 0) << "no introduced variables";
  zanenvstruct::ldenv[0].iv[0] = 4, zanenvstruct::ldenv[0].iv[1] = 2, zanenvstruct::ldenv[0].iv[2] = 3;
  relaxtest::RowBuffer rc(8, 24);
  zanenvgencuts_(unused, rc.a, rc.ia, rc.ja, rc.nrow, rc.nnz, unused, rc.lr, rc.ur, lo, up, pt,
                 unused, big);
  ASSERT_EQ(rc.nrow, 1);
  for (const auto& [col, c] : rc.row(1)) EXPECT_NE(col, 1) << "the row is on u, y and w";
  // It holds wherever w = u*y on the box of u and y.
  for (double u = 0; u <= 1; u += 0.25)
    for (double v = -1; v <= 1; v += 0.25)
      EXPECT_LE(rc.activity(1, {0, v, u * v, u}), rc.ur(1) + 1e-9);
}

}  // namespace
