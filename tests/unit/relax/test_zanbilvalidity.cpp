// Every row of the bilinear family must hold at every point that satisfies the linear rows
// and the relations it relaxes: random models of products (chains of them, squares, ratios
// and products of linearly defined auxiliaries) under random linear rows, their static rows
// checked at points of the whole box, their initial rows and cuts at points of random node
// boxes, the cuts generated at random points in and off the relations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bil_test_util.h"
#include "newsolver/relax/bil/zanbil.h"
#include "newsolver/relax/bil/zanbilstruct.h"
#include "relax_test_util.h"

namespace {

using biltest::BuiltRow;
using biltest::Model;

constexpr double kTol = 1e-9;  // relative to the magnitudes of a row's terms at the point
constexpr double kClamp = 50;  // points of an unbounded variable are drawn from [-50, 50]

std::size_t at(int k) { return static_cast<std::size_t>(k - 1); }

// How a column's value follows from the others.
struct Rule {
  enum Kind { kFree, kProduct, kDefinition } kind = kFree;
  int a = 0, b = 0;                           // product a*b (a == b: a square)
  std::vector<std::pair<int, double>> terms;  // definition: sum of terms - rhs
  double rhs = 0;
};

struct Interval {
  double lo, up;
};

// Interval product; a zero end times an infinite one counts 0, as in interval arithmetic.
Interval product(Interval x, Interval y) {
  const auto times = [](double a, double b) { return a == 0 || b == 0 ? 0.0 : a * b; };
  const double p[] = {times(x.lo, y.lo), times(x.lo, y.up), times(x.up, y.lo),
                      times(x.up, y.up)};
  return {*std::min_element(p, p + 4), *std::max_element(p, p + 4)};
}

class BilValidity : public biltest::Fixture {
 protected:
  std::mt19937 rng{20261217u};
  double uniform(double lo, double up) { return std::uniform_real_distribution<>(lo, up)(rng); }
  int pick(int n) { return std::uniform_int_distribution<>(0, n - 1)(rng); }
  bool chance(double p) { return uniform(0, 1) < p; }
  int any(const std::vector<int>& v) {
    return v[static_cast<std::size_t>(pick(static_cast<int>(v.size())))];
  }

  Model m;
  std::vector<Rule> rules;

  // A random box of an original or free variable: of either sign, touching 0, or unbounded.
  Interval box() {
    const double scale = std::pow(10.0, pick(3) - 1);
    double lo = uniform(-4, 4) * scale, up = lo + uniform(0.05, 6) * scale;
    switch (pick(9)) {
      case 0:
        lo = 0, up = std::fabs(up) + 0.1;
        break;
      case 1:
        up = 0, lo = -std::fabs(lo) - 0.1;
        break;
      case 2:
        lo = -1e30;
        break;
      case 3:
        up = 1e51;
        break;
      default:
        break;
    }
    return {lo, up};
  }

  // Bounds of column j under the bounds of the free columns: interval arithmetic.
  Interval bounds(int j, const std::vector<Interval>& free) const {
    const Rule& r = rules[at(j)];
    if (r.kind == Rule::kFree) return free[at(j)];
    if (r.kind == Rule::kProduct) {
      const Interval x = bounds(r.a, free);
      if (r.a == r.b) {
        const double s = std::max(x.lo * x.lo, x.up * x.up);
        return {x.lo <= 0 && x.up >= 0 ? 0 : std::min(x.lo * x.lo, x.up * x.up), s};
      }
      return product(x, bounds(r.b, free));
    }
    Interval s{-r.rhs, -r.rhs};
    for (const auto& [c, a] : r.terms) {
      const Interval x = bounds(c, free);
      s.lo += a > 0 ? a * x.lo : a * x.up;
      s.up += a > 0 ? a * x.up : a * x.lo;
    }
    return s;
  }

  double value(int j, std::vector<double>& x, std::vector<char>& done) const {
    if (done[at(j)]) return x[at(j)];
    const Rule& r = rules[at(j)];
    double v = x[at(j)];
    if (r.kind == Rule::kProduct) {
      v = value(r.a, x, done) * value(r.b, x, done);
    } else if (r.kind == Rule::kDefinition) {
      v = -r.rhs;
      for (const auto& [c, a] : r.terms) v += a * value(c, x, done);
    }
    done[at(j)] = 1;
    return x[at(j)] = v;
  }

  // A point of the relations with its free columns drawn from the box (bounds now and then).
  std::vector<double> point(const std::vector<Interval>& free) {
    std::vector<double> x(at(m.n() + 1), 0.0);
    std::vector<char> done(x.size(), 0);
    for (int j = 1; j <= m.n(); ++j) {
      if (rules[at(j)].kind != Rule::kFree) continue;
      const double lo = std::max(free[at(j)].lo, -kClamp), up = std::min(free[at(j)].up, kClamp);
      x[at(j)] = pick(5) == 0 ? (chance(0.5) ? lo : up) : uniform(lo, up);
      done[at(j)] = 1;
    }
    for (int j = 1; j <= m.n(); ++j) value(j, x, done);
    return x;
  }

  // The model: originals (one of them possibly a ratio's output x = r*y with r auxiliary),
  // products, squares and linear definitions over what exists, and a multiplier with
  // products of many columns.
  std::vector<Interval> build() {
    m = Model{};
    rules.clear();
    std::vector<Interval> free;
    const int norig = 2 + pick(3);
    for (int k = 0; k < norig; ++k) {
      free.push_back(box());
      m.var(free.back().lo, free.back().up);
      rules.push_back({});
    }
    const bool ratio = chance(0.3);
    int ratioOut = 0, ratioDen = 0;
    if (ratio) ratioOut = 1 + pick(norig), ratioDen = ratioOut % norig + 1;
    const int naux = 2 + pick(5);
    std::vector<int> cols;
    for (int j = 1; j <= norig; ++j) cols.push_back(j);
    for (int k = 0; k < naux; ++k) {
      const int i = any(cols);
      const int j = chance(0.25) ? i : any(cols);
      if (chance(0.3)) {
        std::vector<std::pair<int, double>> t;
        for (int c : {i, j, any(cols)}) {
          if (std::any_of(t.begin(), t.end(), [c](auto& e) { return e.first == c; })) continue;
          const double a = (chance(0.5) ? 1 : -1) * (pick(4) == 0 ? 1e-3 : uniform(0.5, 3));
          t.emplace_back(c, a);
        }
        const double rhs = uniform(-3, 3);
        Rule r{Rule::kDefinition, 0, 0, t, rhs};
        rules.push_back(r);
        std::sort(t.begin(), t.end());
        m.def(t, rhs);
      } else {
        rules.push_back({Rule::kProduct, std::min(i, j), std::max(i, j), {}, 0});
        if (i == j && chance(0.5))
          m.mono(i, 2);
        else
          m.bil(std::min(i, j), std::max(i, j));
      }
      free.push_back({0, 0});
      cols.push_back(m.n());
    }
    if (ratio) {  // r free, x = r*y; x's bounds enclose r*y
      free.push_back(box());
      rules.push_back({});
      m.xl.push_back(free.back().lo), m.xu.push_back(free.back().up);
      m.nlinvar.push_back(0), m.introrow.push_back(0);
      const int r = m.n();
      m.relation(r, ratioDen, ratioOut);
      rules[at(ratioOut)] = {Rule::kProduct, r, ratioDen, {}, 0};
      cols.push_back(r);
    }
    // A multiplier with products of many columns, so that rows find partners.
    const int y = any(cols);
    for (int c : std::vector<int>(cols)) {
      if (c == y || chance(0.2)) continue;
      rules.push_back({Rule::kProduct, std::min(c, y), std::max(c, y), {}, 0});
      m.bil(std::min(c, y), std::max(c, y));
      free.push_back({0, 0});
    }
    if (chance(0.5)) {
      rules.push_back({Rule::kProduct, y, y, {}, 0});
      m.mono(y, 2);
      free.push_back({0, 0});
    }
    for (int j = 1; j <= m.n(); ++j) {
      const Interval b = bounds(j, free);
      m.xl[at(j)] = b.lo, m.xu[at(j)] = b.up;
    }
    return free;
  }

  // Random linear rows over the columns, with sides that the points meet.
  void rows(const std::vector<std::vector<double>>& points) {
    const int nrows = 2 + pick(5);
    for (int k = 0; k < nrows; ++k) {
      std::vector<std::pair<int, double>> t;
      const int len = 2 + pick(3);
      for (int e = 0; e < len; ++e) {
        const int c = 1 + pick(m.n());
        if (std::any_of(t.begin(), t.end(), [c](auto& p) { return p.first == c; })) continue;
        t.emplace_back(c, (chance(0.5) ? 1 : -1) * uniform(0.2, 4) * (pick(6) == 0 ? 100 : 1));
      }
      if (t.size() < 2) continue;
      double lo = 1e300, up = -1e300;
      for (const std::vector<double>& x : points) {
        double s = 0;
        for (const auto& [c, a] : t) s += a * x[at(c)];
        lo = std::min(lo, s), up = std::max(up, s);
      }
      lo -= chance(0.3) ? 0 : uniform(0, 2), up += chance(0.3) ? 0 : uniform(0, 2);
      const double open = chance(0.5) ? 1e51 : 1e30;
      switch (pick(3)) {
        case 0:
          lo = -open;
          break;
        case 1:
          up = open;
          break;
        default:
          break;
      }
      m.row(t, lo, up);
    }
  }

  // The node box: the free columns around a few points, widened at random towards the
  // bounds; the others by interval arithmetic, sometimes shrunk around the same points.
  void nodebox(const std::vector<std::vector<double>>& points, std::vector<double>& lo,
               std::vector<double>& up) {
    std::vector<Interval> free(at(m.n() + 1));
    const int k = 1 + pick(std::min(5, static_cast<int>(points.size())));
    std::vector<std::size_t> chosen;
    for (int s = 0; s < k; ++s)
      chosen.push_back(static_cast<std::size_t>(pick(static_cast<int>(points.size()))));
    const auto around = [&](int j, double glo, double gup) {
      double a = 1e300, b = -1e300;
      for (std::size_t s : chosen)
        a = std::min(a, points[s][at(j)]), b = std::max(b, points[s][at(j)]);
      const double wl = pick(3) == 0 ? 0 : pick(2) == 0 ? 1 : uniform(0, 1);
      const double wu = pick(3) == 0 ? 0 : pick(2) == 0 ? 1 : uniform(0, 1);
      // A weight of 0 keeps the points' own hull also where the bound is infinite (0 * inf).
      return Interval{wl == 0 ? a : a - wl * (a - glo), wu == 0 ? b : b + wu * (gup - b)};
    };
    for (int j = 1; j <= m.n(); ++j)
      if (rules[at(j)].kind == Rule::kFree) free[at(j)] = around(j, m.xl[at(j)], m.xu[at(j)]);
    lo.assign(at(m.n() + 1), 0), up.assign(at(m.n() + 1), 0);
    for (int j = 1; j <= m.n(); ++j) {
      Interval b = bounds(j, free);
      b.lo = std::max(b.lo, m.xl[at(j)]), b.up = std::min(b.up, m.xu[at(j)]);
      if (rules[at(j)].kind != Rule::kFree && chance(0.4)) b = around(j, b.lo, b.up);
      lo[at(j)] = b.lo, up[at(j)] = b.up;
    }
  }

  // A relaxation point in the box: free columns anywhere, the others exact, off or anywhere.
  std::vector<double> lppoint(const std::vector<double>& lo, const std::vector<double>& up,
                              const std::vector<double>& near) {
    std::vector<double> x = near;
    for (int j = 1; j <= m.n(); ++j) {
      const double l = std::max(lo[at(j)], -kClamp), u = std::min(up[at(j)], kClamp);
      if (l > u) continue;
      if (rules[at(j)].kind == Rule::kFree ? chance(0.5) : chance(0.6)) x[at(j)] = uniform(l, u);
    }
    return x;
  }

  std::string describe(const BuiltRow& r, const std::vector<double>& x) const {
    std::ostringstream o;
    o.precision(17);
    o << "row:";
    for (const auto& [c, a] : r.terms) o << " " << a << "*x" << c;
    o << " in [" << r.lo << ", " << r.up << "], activity " << r.activity(x) << "\npoint:";
    for (std::size_t j = 0; j < x.size(); ++j)
      o << " x" << j + 1 << "=" << x[j] << " [" << m.xl[j] << ", " << m.xu[j] << "]";
    o << "\nrows:";
    for (const relaxtest::Row& row : m.rows) {
      o << "\n ";
      for (const auto& [c, a] : row.terms) o << " " << a << "*x" << c;
      o << " in [" << row.lo << ", " << row.up << "] kind " << row.kind;
    }
    o << "\nproducts:";
    for (std::size_t k = 0; k < m.bilx.size(); ++k)
      o << " x" << m.bilw[k] << "=x" << m.bilx[k] << "*x" << m.bily[k];
    for (std::size_t k = 0; k < m.monox.size(); ++k)
      o << " x" << m.monoy[k] << "=x" << m.monox[k] << "^2";
    return o.str();
  }

  // Every row holds at every point; false (with a failure) at the first that does not.
  bool holds(const std::vector<BuiltRow>& built, const std::vector<std::vector<double>>& points,
             const char* what) {
    for (const BuiltRow& r : built)
      for (const std::vector<double>& x : points)
        if (r.violation(x) > kTol) {
          ADD_FAILURE() << what << " cuts off a point by " << r.violation(x) << "\n"
                        << describe(r, x);
          return false;
        }
    return true;
  }
};

bool inside(const std::vector<double>& x, const std::vector<double>& lo,
            const std::vector<double>& up) {
  for (std::size_t j = 0; j < x.size(); ++j)
    if (x[j] < lo[j] || x[j] > up[j]) return false;
  return true;
}

TEST_F(BilValidity, EveryRowHoldsAtThePointsOfTheRelations) {
  int statics = 0, initial = 0, cuts = 0, substitution = 0;
  for (int trial = 0; trial < 1500; ++trial) {
    const std::vector<Interval> free = build();
    std::vector<std::vector<double>> points;
    for (int k = 0; k < 30; ++k) points.push_back(point(free));
    rows(points);
    m.assemble();
    const std::vector<BuiltRow> st = m.statics();
    statics += static_cast<int>(st.size());
    if (!holds(st, points, "a static row")) return;
    for (int node = 0; node < 6; ++node) {
      std::vector<double> lo, up;
      nodebox(points, lo, up);
      std::vector<std::vector<double>> in;
      for (const std::vector<double>& x : points)
        if (inside(x, lo, up)) in.push_back(x);
      const std::vector<BuiltRow> init = m.initial(lo, up);
      initial += static_cast<int>(init.size());
      if (!holds(init, in, "an initial row")) return;
      for (int round = 1; round <= 3; ++round) {
        const std::vector<double> near =
            in.empty() ? points[0] : in[at(1 + pick(static_cast<int>(in.size())))];
        const int subs = zanbilstruct::bil.totsubcuts;
        const std::vector<BuiltRow> c = m.cuts(lo, up, lppoint(lo, up, near), 1);
        cuts += static_cast<int>(c.size());
        substitution += zanbilstruct::bil.totsubcuts - subs;
        if (!holds(c, in, "a cut")) return;
      }
    }
  }
  std::printf("[ rows     ] %d static rows, %d initial rows, %d cuts (%d substitution)\n", statics,
              initial, cuts, substitution);
  EXPECT_GT(statics, 300);
  EXPECT_GT(initial, 1000);
  EXPECT_GT(cuts, 1000);
  EXPECT_GT(substitution, 100);
}

}  // namespace
