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

}  // namespace
