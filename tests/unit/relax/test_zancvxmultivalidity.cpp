// Every cut of the multivariate convex items and every bound of their tightening must keep
// every point of the node box that satisfies the model's relations. Random structures go
// through the real assembly (products of powers, logarithms and exponentials, fixed factors of
// either sign, norms, log-sum-exp sums, perspectives, affine products and ratios); cut rounds
// at random points of random boxes must hold at sampled feasible points, which the tightened
// box must still contain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxstruct.h"
#include "relax_model.h"
#include "relax_test_util.h"

namespace {

using relaxtest::TermModel;

// Builds random models, cuts and tightens them, and looks for a feasible point that was lost. Each
// trial picks one structure, assembles it into the global item records, draws a node box, runs
// four cut rounds into one row buffer and then tightens a copy of the box. Points sampled from the
// untightened box are completed through the model's relations and compared with every row and with
// the tightened bounds. The first lost point ends the test with a full report. Coverage counters
// make sure at the end that enough items, cuts and points took part.
constexpr double kBig = 1e51;
// The largest row violation accepted as rounding at a feasible point.
constexpr double kTol = 1e-7;

class MultiValidity : public ::testing::Test {
 protected:
  void SetUp() override { relaxtest::resetState(); }
  void TearDown() override { zancvxfree_(); }

  // One generator with a fixed seed drives the structures, boxes and points, so a trial number
  // identifies a failure. An added or removed draw changes everything after it.
  std::mt19937 rng{20261217u};
  double uniform(double lo, double up) { return std::uniform_real_distribution<>(lo, up)(rng); }
  int pick(int n) { return std::uniform_int_distribution<>(0, n - 1)(rng); }
  // Draws an element of a list with equal chances per position, so a value listed twice comes up
  // twice as often, as 1.0 does among the coefficients of norm().
  template <class T, std::size_t N>
  T any(const T (&v)[N]) { return v[pick(static_cast<int>(N))]; }

  // A box of an original variable: positive, negative, across 0, narrow or fixed.
  void box(double& l, double& u) {
    switch (pick(7)) {
      case 0: l = uniform(0.1, 2), u = l + uniform(0.1, 4); break;
      case 1: l = uniform(1e-3, 0.5), u = l + uniform(0.01, 1); break;
      case 2: u = -uniform(0.1, 2), l = u - uniform(0.1, 4); break;
      case 3: l = -uniform(0.1, 3), u = uniform(0.1, 3); break;
      case 4: l = 0, u = uniform(0.5, 5); break;
      case 5: l = uniform(-2, 3), u = l; break;   // fixed
      default: l = uniform(1, 3), u = l + uniform(0.1, 10); break;
    }
  }
  int var(TermModel& m) {
    double l = 0, u = 0;
    box(l, u);
    return m.var(l, u);
  }
  double sample(double l, double u) {
    // Auxiliaries can be unbounded at 1e51, so the range is cut to 1000 on either side before
    // drawing.
    const double lo = std::max(l, -1e3), up = std::min(u, 1e3);
    // Covers a fixed variable, and also a box beyond the cut range: with l = 2000 the limits are
    // 2000 and 1000, and l itself is returned.
    if (lo >= up) return lo;
    // A third of the draws hit an end of the box, where cuts and bounds are most likely to be
    // tight.
    switch (pick(6)) {
      case 0: return lo;
      case 1: return up;
      default: return uniform(lo, up);
    }
  }
  // Uses the output in a constraint row (both sides) or in the objective with either sign.
  void useOutput(TermModel& m, int out) {
    switch (pick(3)) {
      case 0: m.use({out}); break;
      case 1: m.objective = {{1, 0.0}, {out, 1.0}}; break;
      default: m.objective = {{1, 0.0}, {out, -1.0}}; break;
    }
  }

  // ---- random structures ----------------------------------------------------------------

  int factor(TermModel& m, int x) {
    static const double kExp[] = {-2, -1, -0.5, 0.3, 0.5, 1, 1.5, 2, 3};
    const double a = any(kExp);
    // With exponent 1 the variable itself is the factor, so no power term is created.
    if (a == 1) return x;
    return m.mono(x, a);
  }
  std::string products(TermModel& m) {
    const int x = var(m), y = var(m);
    const double c = any({-1.5, 2.0, 0.5, -0.3});
    // Equal bounds make z a constant c in the model. It is created with x and y, before any term,
    // because the checks below take the first m.n entries of a point as the originals.
    const int z = m.var(c, c);
    int w = 0;
    std::string what;
    switch (pick(7)) {
      case 0: w = m.bil(factor(m, x), factor(m, y)), what = "powers"; break;
      case 1: w = m.bil(x, m.log(y)), what = "x log y"; break;
      case 2: w = m.bil(x, m.log(x)), what = "x log x"; break;
      case 3: w = m.bil(x, m.pow(any({2.0, 0.5, std::exp(1.0), 3.0}), x)), what = "x b^x"; break;
      case 4: w = m.bil(factor(m, m.log(x)), factor(m, y)), what = "log power"; break;
      case 5: w = m.bil(factor(m, m.log(m.mono(x, 2))), factor(m, y)), what = "log of square"; break;
      default: w = m.bil(m.pow(any({2.0, 0.5}), x), factor(m, y)), what = "exp power"; break;
    }
    if (pick(2) == 0) {   // a fixed factor of either sign
      w = m.bil(w, z);
      what += " fixed";
    }
    // The power goes over the whole product, the fixed factor included, so a negative constant can
    // meet a fractional exponent. Points where that is undefined are dropped by feasiblePoint.
    if (pick(2) == 0) {
      w = m.mono(w, any({2.0, 0.5, 3.0, -1.0, 1.5}));
      what += " powered";
    }
    useOutput(m, w);
    return what;
  }
  // A fractional power of a product whose factors may both be negative.
  std::string fractionalProduct(TermModel& m) {
    const auto negative = [&] {
      double l = 0, u = 0;
      box(l, u);
      // Mirrors the box at 0, with all three steps under the if: [0.5, 2] is swapped and negated
      // into [-2, -0.5].
      if (pick(2) == 0) std::swap(l, u), l = -l, u = -u;
      return m.var(l, u);
    };
    const int x = negative(), y = negative();
    int w = m.bil(factor(m, x), factor(m, y));
    // The product can be positive while each factor is negative: (-4)*(-9) = 36 has the root 6,
    // although neither factor has a real root. Splitting the power over the factors would lose
    // such points.
    w = m.mono(w, any({0.5, 1.5, 0.25, 2.0}));
    useOutput(m, w);
    return "fractional power of a product";
  }
  std::string entropy(TermModel& m) {
    const int a = var(m);
    const double rho = any({2.0, -1.0, 0.5});
    // Both factors are linear terms of the same variable, so the product is rho*a*log(a): convex
    // for a positive rho and concave for a negative one where a > 0.
    const int x = m.lin({{a, rho}}, 0), y = m.lin({{a, 1.0}}, 0);
    useOutput(m, m.bil(x, m.log(y)));
    return "entropy";
  }
  std::string norm(TermModel& m) {
    static const double kP[] = {2, 3, 4, 0.5, 1.5, -1, -2};
    static const double kF[] = {0.5, 1.0 / 3, 2, 1.5, -0.5, -1, 0.25};
    const double p = any(kP), F = any(kF);
    std::vector<std::pair<int, double>> terms;
    const int k = 1 + pick(3);
    std::vector<int> x;
    // All variables are drawn before the first power term, for the same reason as in products().
    for (int i = 0; i < k; ++i) x.push_back(var(m));
    for (int i = 0; i < k; ++i) terms.emplace_back(m.mono(x[static_cast<std::size_t>(i)], p), any({1.0, 2.0, 0.5, 1.0, -1.0}));
    // Orders the terms by their index before they form a linear row.
    std::sort(terms.begin(), terms.end());
    const double Q = any({0.0, 1.0, 3.0, -1.0});
    // An outer power over a sum of inner powers. With p = 2, F = 0.5 and Q = 0 it is the root of a
    // weighted sum of squares; other draws, and the coefficient -1, give shapes that are not
    // norms.
    const int j = m.lin(terms, -Q);
    useOutput(m, m.mono(j, F));
    std::ostringstream o;
    o << "norm p " << p << " F " << F << " Q " << Q << " terms " << k;
    return o.str();
  }
  std::string logSumExp(TermModel& m) {
    const int k = 1 + pick(3);
    std::vector<std::pair<int, double>> terms;
    std::vector<int> vars;
    for (int i = 0; i < k; ++i) vars.push_back(var(m));
    for (int i = 0; i < k; ++i) {
      // A term after the first takes the variable before it in a third of the cases, so one
      // variable can stand in two exponentials, as in e^x + 2^x. Its gradient entries then have to
      // be merged.
      const int x = vars[static_cast<std::size_t>(i > 0 && pick(3) == 0 ? i - 1 : i)];
      terms.emplace_back(m.pow(any({std::exp(1.0), 2.0, 0.5, 10.0}), x), any({1.0, 2.0, 0.3}));
    }
    std::sort(terms.begin(), terms.end());
    const int j = m.lin(terms, -any({0.0, 1.0, 3.0}));
    useOutput(m, m.log(j));
    return "log-sum-exp";
  }
  std::string perspective(TermModel& m) {
    const int v = var(m), x = var(m);
    const double a = any({1.0, 2.0, -1.0, -0.5});
    switch (pick(4)) {
      case 0: useOutput(m, m.bil(v, m.log(m.div(v, x)))); return "v log(v/x)";
      // This case does not use x, which stays in the model as a free original and is still
      // sampled.
      case 1: {
        const int L = m.log(v);
        useOutput(m, m.bil(v, m.lin({{L, a}}, -any({1.0, -2.0}))));
        return "a v log v + Q v";
      }
      case 2: {
        const int Lx = m.log(x), Lv = m.log(v);
        // The opposite coefficients join the two logarithms into one of a ratio: with a = 2,
        // 2*log(v) - 2*log(x) is 2*log(v/x).
        useOutput(m, m.bil(v, m.lin({{Lx, -a}, {Lv, a}}, -any({0.0, 1.0}))));
        return "Q v + b v log(v/x)";
      }
      default: {
        const int u = m.div(x, v);
        useOutput(m, m.bil(v, m.pow(any({std::exp(1.0), 2.0}), u)));
        return "v b^(x/v)";
      }
    }
  }
  std::string affine(TermModel& m) {
    // No slope is 0, so each linear factor really depends on z; a constant of 0 is allowed.
    static const double kA[] = {-2, -1, -0.5, 0.5, 1, 2, 3};
    static const double kB[] = {-3, -1, 0, 1, 2};
    const int z = var(m);
    const auto side = [&](bool plain) {
      return plain ? z : m.lin({{z, any(kA)}}, -any(kB));
    };
    // Both factors use the same variable z. The first is z itself in a third of the cases, the
    // second is always a linear term.
    const int f1 = side(pick(3) == 0), f2 = side(false);
    if (pick(2) == 0) {
      useOutput(m, m.bil(f1, f2));
      return "affine product";
    }
    useOutput(m, m.div(f1, f2));
    return "affine ratio";
  }

  // ---- checks ------------------------------------------------------------------------------

  // A complete point of the relations in the node box; false when none was drawn.
  bool feasiblePoint(const TermModel& m, const std::vector<double>& lo,
                     const std::vector<double>& up, std::vector<double>& x) {
    x.assign(static_cast<std::size_t>(m.n), 0);
    for (int i = 0; i < m.n; ++i)
      x[static_cast<std::size_t>(i)] = sample(lo[static_cast<std::size_t>(i)], up[static_cast<std::size_t>(i)]);
    // Only the originals are drawn; evaluate extends x by the auxiliaries computed from them, so
    // the point satisfies the relations by construction.
    m.evaluate(x);
    for (std::size_t i = 0; i < x.size(); ++i) {
      // NaN needs its own test because every comparison with it is false and it would pass the
      // bounds below. The limit 1e12 also removes infinities and values too large for an absolute
      // tolerance.
      if (std::isnan(x[i]) || std::fabs(x[i]) > 1e12) return false;
      // A bound on an auxiliary can exclude a point that satisfies the relations. Such a point is
      // not feasible at this node, and cuts may remove it.
      if (x[i] < lo[i] || x[i] > up[i]) return false;
    }
    return true;
  }
};

TEST_F(MultiValidity, CutsAndTighteningKeepEveryFeasiblePoint) {
  int itemsSeen = 0, cutsSeen = 0, multiCuts = 0, pointsSeen = 0, tightened = 0;
  // Indexed by group + 1, so the eight places hold the groups -1 to 6.
  int groupsSeen[8] = {};
  for (int trial = 0; trial < 7000; ++trial) {
    // The items of the trial before are still in the globals; they are released and the counters
    // zeroed before a new model is assembled.
    zancvxfree_();
    zancvxinitfree_();
    zancvxstruct::cvx = {};
    TermModel m;
    std::string what;
    // The 7000 trials give each of the seven structures 1000 models.
    switch (trial % 7) {
      case 0: what = products(m); break;
      case 1: what = entropy(m); break;
      case 2: what = norm(m); break;
      case 3: what = logSumExp(m); break;
      case 4: what = perspective(m); break;
      case 5: what = fractionalProduct(m); break;
      default: what = affine(m); break;
    }
    m.assemble();
    // Half of the trials cut only the multivariate items, to count their rows.
    const bool multiOnly = pick(2) == 0;
    for (zancvxstruct::ZanCvxItem& it : zancvxstruct::cx) {
      ++groupsSeen[it.group + 1];
      if (multiOnly && it.group <= 0) it.skip = 1;
    }
    itemsSeen += zancvxstruct::cvx.ncx;
    if (zancvxstruct::cvx.ncx == 0) continue;
    // The node box: the originals' boxes, the auxiliaries unbounded or bounded by the range
    // their sampled values take.
    std::vector<double> lo = m.xl, up = m.xu;
    for (std::size_t v = static_cast<std::size_t>(m.n); v < lo.size(); ++v) lo[v] = -kBig, up[v] = kBig;
    if (pick(2) == 0) {
      // The ranges start inverted. If none of the 40 draws is feasible, mn stays above mx and the
      // auxiliary keeps its infinite bounds.
      std::vector<double> x, mn(lo.size(), kBig), mx(lo.size(), -kBig);
      for (int s = 0; s < 40; ++s) {
        if (!feasiblePoint(m, lo, up, x)) continue;
        for (std::size_t v = 0; v < x.size(); ++v) mn[v] = std::min(mn[v], x[v]), mx[v] = std::max(mx[v], x[v]);
      }
      for (std::size_t v = static_cast<std::size_t>(m.n); v < lo.size(); ++v) {
        if (mn[v] > mx[v]) continue;
        // The lower bound rises by at most a fifth of the sampled range: for values from 0 to 10
        // it ends up between 0 and 2.
        const double pad = uniform(0, 0.2) * (mx[v] - mn[v]);
        if (pick(2) == 0) lo[v] = mn[v] + pad;   // cuts some points off: they are not feasible
        else lo[v] = mn[v];
        up[v] = mx[v];
      }
    }
    relaxtest::RowBuffer b(2000, 8000);
    std::vector<std::vector<double>> points;
    const Array1<double> xl = relaxtest::reals(lo), xu = relaxtest::reals(up);
    for (int round = 1; round <= 4; ++round) {
      std::vector<double> p(static_cast<std::size_t>(m.n));
      for (int i = 0; i < m.n; ++i)
        p[static_cast<std::size_t>(i)] = sample(lo[static_cast<std::size_t>(i)], up[static_cast<std::size_t>(i)]);
      m.evaluate(p);
      for (std::size_t v = static_cast<std::size_t>(m.n); v < p.size(); ++v) {
        if (std::isnan(p[v])) p[v] = uniform(-3, 3);
        // A point on the relations violates no valid cut, so the auxiliaries are pushed off them.
        // The size runs from 1e-5 to 10 times the value: for 50, a draw of 0.5 at 1e-2 moves it by
        // 0.25.
        p[v] += uniform(-1, 1) * std::pow(10.0, pick(7) - 5) * std::max(1.0, std::fabs(p[v]));
        // Brings the shifted value back into the node box, as the point to be cut should respect
        // its bounds.
        p[v] = std::clamp(p[v], std::max(lo[v], -1e20), std::min(up[v], 1e20));
      }
      // Kept only for the report of a failure.
      points.push_back(p);
      const Array1<double> point = relaxtest::reals(p);
      const Array1<int> ialin = relaxtest::ints({1, 1});
      const Array1<double> alin = relaxtest::reals({0});
      int obj = 1, rel = 4, unused = 0;
      // Each round appends to the same buffer, so the rows of all four rounds are checked together
      // below.
      zancvxgencuts_(ialin, ialin, alin, obj, round, rel, b.a, b.ia, b.ja, b.nrow, b.nnz, unused,
                     b.lr, b.ur, xl, xu, point, unused, unused, kBig);
    }
    cutsSeen += b.nrow;
    if (multiOnly) multiCuts += b.nrow;
    // The tightening changes its bounds in place and gets copies. lo and up stay as they were,
    // because points drawn from the tightened box could not show what it lost.
    Array1<double> tl = relaxtest::reals(lo), tu = relaxtest::reals(up);
    int success = 0, unread = 0;
    const int n = static_cast<int>(lo.size());
    zancvxbtt_(tl, tu, unread, unread, unread, unread, unread, unread, n, success, unread, unread);
    tightened += success;
    for (int s = 0; s < 60; ++s) {
      std::vector<double> x;
      if (!feasiblePoint(m, lo, up, x)) continue;
      ++pointsSeen;
      std::ostringstream why;
      const double viol = b.worstViolation(x);
      bool outside = false;
      for (int v = 1; v <= n; ++v) {
        // The tolerance is relative for large values. The bounds are 1-based while the point is
        // 0-based, hence v - 1.
        const double t = 1e-7 * std::max(1.0, std::fabs(x[static_cast<std::size_t>(v - 1)]));
        if (x[static_cast<std::size_t>(v - 1)] < tl(v) - t || x[static_cast<std::size_t>(v - 1)] > tu(v) + t) {
          outside = true;
          why << " tightening cut off variable " << v << ": [" << tl(v) << ", " << tu(v) << "]";
        }
      }
      if (viol <= kTol && !outside) continue;
      why << "\n" << what << ", trial " << trial << ", point";
      for (double v : x) why << " " << v;
      why << "\nbox";
      for (std::size_t v = 0; v < lo.size(); ++v) why << " [" << lo[v] << ", " << up[v] << "]";
      // The items and cut points printed from here on let a wrong row be traced to its source
      // without running the trial again.
      for (const zancvxstruct::ZanCvxItem& it : zancvxstruct::cx) {
        why << "\nitem group " << it.group << " cuttype " << it.cuttype << " vars";
        for (int i = 1; i <= it.nvars; ++i) why << " " << it.indices(i);
        why << " powers";
        for (int i = 1; i <= it.powers.size(); ++i) why << " " << it.powers(i);
        why << " coefs";
        for (int i = 1; i <= it.coefficients.size(); ++i) why << " " << it.coefficients(i);
      }
      for (const auto& p : points) {
        why << "\ncut point";
        for (double v : p) why << " " << v;
      }
      for (int r = 1; r <= b.nrow; ++r) {
        why << "\n  row " << r << ":";
        for (const auto& [col, coef] : b.row(r)) why << " " << coef << "*x" << col;
        // The value in brackets is the excess over the right-hand side, so the offending row is
        // the one with a positive number.
        why << " <= " << b.ur(r) << " (" << b.activity(r, x) - b.ur(r) << ")";
      }
      ADD_FAILURE() << why.str() << "\nviolation " << viol;
      // Stops at the first lost point; the coverage floors below are then not evaluated.
      return;
    }
  }
  std::printf("[ coverage ] items %d cuts %d (multivariate %d) points %d tightened %d groups",
              itemsSeen, cutsSeen, multiCuts, pointsSeen, tightened);
  for (int g = 0; g < 8; ++g) std::printf(" %d", groupsSeen[g]);
  std::printf("\n");
  // A change that stopped items from being recognised or cuts from being made would leave nothing
  // to violate, and these floors turn that into a failure.
  EXPECT_GT(itemsSeen, 2000);
  EXPECT_GT(cutsSeen, 3000);
  EXPECT_GT(multiCuts, 1000);
  EXPECT_GT(pointsSeen, 30000);
  EXPECT_GT(tightened, 100);
  // Groups 1 to 6 must each occur more than 20 times; the two places below them are printed but
  // have no floor.
  for (int g = 1; g <= 6; ++g) EXPECT_GT(groupsSeen[g + 1], 20) << "group " << g;
}

}  // namespace
