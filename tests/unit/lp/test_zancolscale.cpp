// The column scaling of the Clp back end against problems scaled by hand: random LPs and MIPs
// whose columns range from 1e-16 to 1 in size keep the optimum of the same problem with every
// column divided by its bound magnitude, through bound changes that move columns across
// sizes, added rows and new objectives.
#include <gtest/gtest.h>

#include <coin/CoinPackedVector.hpp>
#include <coin/OsiClpSolverInterface.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "lp_test_util.h"
#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/lp/zanlp.h"

namespace {

using lptest::zeros;

// Draws of the tests' own over the engine's bits, the same with every standard library.
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : e_(seed) {}
  double unit() { return static_cast<double>(e_() >> 11) * 0x1p-53; }   // [0, 1)
  double in(double a, double b) { return a + (b - a) * unit(); }
  int below(int n) { return static_cast<int>(unit() * n); }               // 0 .. n-1
  bool chance(double p) { return unit() < p; }

 private:
  std::mt19937_64 e_;
};

// An LP or MIP in the layer's units, with a point that meets every row and bound. Rows and
// bounds are drawn in units where every column is of size 1 and then carried to the columns'
// sizes (x = size * y), so that the layer sees coefficients from 1e-16 to 1e16.
struct Problem {
  int n = 0;
  std::vector<double> lo, up, cost, point;
  std::vector<double> size;        // the column's size when drawn (integer columns: 1)
  std::vector<double> lo0, up0;    // its bounds when drawn
  std::vector<bool> integer;
  struct Row {
    std::vector<int> cols;         // 0-based
    std::vector<double> a;
    double lo, up;
  };
  std::vector<Row> rows;
};

constexpr double kNone = 1e51;

// A row through 2 to 4 columns that the point meets with room to spare, in the layer's units.
Problem::Row drawrow(Draw& d, const Problem& p) {
  Problem::Row r;
  const int len = std::min(p.n, 2 + d.below(3));
  std::vector<int> cols(static_cast<std::size_t>(p.n));
  for (int j = 0; j < p.n; ++j) cols[static_cast<std::size_t>(j)] = j;
  double at = 0;
  for (int t = 0; t < len; ++t) {
    const int pick = t + d.below(p.n - t);
    std::swap(cols[static_cast<std::size_t>(t)], cols[static_cast<std::size_t>(pick)]);
    const int j = cols[static_cast<std::size_t>(t)];
    const auto u = static_cast<std::size_t>(j);
    // A column of noise: its terms stay below 1e-11 whatever its size.
    const double scale = d.chance(0.1) ? std::pow(10.0, -d.in(12, 16)) : 1.0;
    const double a = d.in(-1, 1) * scale / p.size[u];
    r.cols.push_back(j), r.a.push_back(a);
    at += a * p.point[u];
  }
  const bool lower = d.chance(0.7), upper = !lower || d.chance(0.6);
  r.lo = lower ? at - d.in(0.02, 0.5) : -kNone;
  r.up = upper ? at + d.in(0.02, 0.5) : kNone;
  return r;
}

void drawcost(Draw& d, Problem& p) {
  for (int j = 0; j < p.n; ++j) {
    const auto u = static_cast<std::size_t>(j);
    p.cost[u] = d.in(-1, 1) / p.size[u];
  }
}

Problem drawproblem(Draw& d, int nint) {
  Problem p;
  const int ncont = 3 + d.below(5);
  p.n = nint + ncont;
  for (int j = 0; j < p.n; ++j) {
    const bool integer = j < nint;
    double size = 1, lo = 0, up = 0, at = 0;
    if (integer) {
      up = 1 + d.below(3), at = d.below(static_cast<int>(up) + 1);
    } else {
      size = std::pow(10.0, -d.in(0, 16));
      if (d.chance(0.5)) {  // a range about 0, the point at 0: narrows toward 0
        lo = d.chance(0.5) ? 0.0 : -d.in(0.1, 1), up = d.in(0.5, 1);
      } else {
        lo = d.in(-1, 1), up = lo + d.in(0.2, 1), at = lo + (up - lo) * d.in(0.1, 0.9);
      }
    }
    p.integer.push_back(integer), p.size.push_back(size);
    p.lo.push_back(size * lo), p.up.push_back(size * up), p.point.push_back(size * at);
  }
  p.lo0 = p.lo, p.up0 = p.up;
  p.cost.assign(static_cast<std::size_t>(p.n), 0.0);
  drawcost(d, p);
  const int m = 2 + d.below(4);
  for (int i = 0; i < m; ++i) p.rows.push_back(drawrow(d, p));
  return p;
}

// New bounds of column j that keep the point: a range about a point at 0 scaled by 1e-10 to
// 10, any other range narrowed about the point by up to 1e-6 on each side (an integer column
// to integers about its point).
void drawbounds(Draw& d, Problem& p, int j) {
  const auto u = static_cast<std::size_t>(j);
  if (p.integer[u]) {
    p.lo[u] = std::ceil(p.lo0[u] + (p.point[u] - p.lo0[u]) * d.unit());
    p.up[u] = std::floor(p.up0[u] - (p.up0[u] - p.point[u]) * d.unit());
  } else if (p.point[u] == 0) {
    const double r = std::pow(10.0, d.in(-10, 1));
    p.lo[u] = r * p.lo0[u], p.up[u] = r * p.up0[u];
  } else {
    p.lo[u] = p.point[u] - (p.point[u] - p.lo0[u]) * std::pow(10.0, -d.in(0, 6));
    p.up[u] = p.point[u] + (p.up0[u] - p.point[u]) * std::pow(10.0, -d.in(0, 6));
  }
}

// The column's magnitude in the layer's units, by which the reference divides it.
double handscale(const Problem& p, int j) {
  const auto u = static_cast<std::size_t>(j);
  const double m = std::fmax(std::fabs(p.lo[u]), std::fabs(p.up[u]));
  return p.integer[u] || !(m > 0) ? 1.0 : m;
}

// The optimum of the problem with each column divided by its magnitude (every bound then of
// size 1 at most), by Clp at tight tolerances; integer columns, all of size 1, are enumerated
// unless relaxed.
double reference(const Problem& p, bool relaxed) {
  const auto n = static_cast<std::size_t>(p.n);
  std::vector<double> h(n), lo(n), up(n), c(n);
  for (int j = 0; j < p.n; ++j) {
    const auto u = static_cast<std::size_t>(j);
    h[u] = handscale(p, j), lo[u] = p.lo[u] / h[u], up[u] = p.up[u] / h[u];
    c[u] = p.cost[u] * h[u];
  }
  CoinPackedMatrix a(false, 0, 0);
  a.setDimensions(0, p.n);
  std::vector<double> rl, ru;
  for (const Problem::Row& r : p.rows) {
    CoinPackedVector v;
    for (std::size_t t = 0; t < r.cols.size(); ++t)
      v.insert(r.cols[t], r.a[t] * h[static_cast<std::size_t>(r.cols[t])]);
    a.appendRow(v);
    rl.push_back(r.lo <= -kNone ? -COIN_DBL_MAX : r.lo);
    ru.push_back(r.up >= kNone ? COIN_DBL_MAX : r.up);
  }
  // One fresh solve per assignment of the integer columns.
  const auto optimum = [&](const std::vector<double>& l, const std::vector<double>& u) {
    OsiClpSolverInterface si;
    si.messageHandler()->setLogLevel(0);
    si.loadProblem(a, l.data(), u.data(), c.data(), rl.data(), ru.data());
    si.getModelPtr()->setLogLevel(0);
    si.setDblParam(OsiPrimalTolerance, 1e-10);
    si.setDblParam(OsiDualTolerance, 1e-10);
    // In these units the columns need no scaling, and the solver's own would put its
    // tolerances on a problem in other units again.
    si.getModelPtr()->scaling(0);
    si.initialSolve();
    return si.isProvenOptimal() ? si.getObjValue() : kNone;
  };
  double best = kNone;
  // Every assignment of the integer columns, as digits of a mixed radix.
  std::vector<int> at(n, 0);
  for (;;) {
    std::vector<double> l = lo, u = up;
    for (std::size_t j = 0; j < n; ++j)
      if (p.integer[j] && !relaxed) l[j] = u[j] = lo[j] + at[j];
    best = std::fmin(best, optimum(l, u));
    std::size_t j = 0;
    for (; j < n; ++j) {
      if (!p.integer[j] || relaxed) continue;
      if (lo[j] + ++at[j] <= up[j]) break;
      at[j] = 0;
    }
    if (j == n) break;
  }
  return best;
}

Array1<double> arrayof(const std::vector<double>& v) {
  Array1<double> a = zeros(static_cast<int>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<int>(i) + 1) = v[i];
  return a;
}

// Rows r.. of p in the layer's compressed rows.
struct Compressed {
  Array1<double> a, lo, up;
  Array1<int> ia, ja;
  int m = 0, nnz = 0;
};

Compressed compress(const Problem& p, std::size_t first) {
  std::vector<double> a, lo, up;
  std::vector<int> ia{1}, ja;
  for (std::size_t i = first; i < p.rows.size(); ++i) {
    const Problem::Row& r = p.rows[i];
    for (std::size_t t = 0; t < r.cols.size(); ++t) a.push_back(r.a[t]), ja.push_back(r.cols[t] + 1);
    ia.push_back(static_cast<int>(a.size()) + 1);
    lo.push_back(r.lo), up.push_back(r.up);
  }
  Compressed c;
  c.m = static_cast<int>(lo.size()), c.nnz = static_cast<int>(a.size());
  c.a = arrayof(a), c.lo = arrayof(lo), c.up = arrayof(up);
  c.ia = lptest::ints({}), c.ja = lptest::ints({});
  (void)zanmem::zanchksizeint(c.ia, static_cast<int>(ia.size()));
  (void)zanmem::zanchksizeint(c.ja, std::max(1, static_cast<int>(ja.size())));
  for (std::size_t i = 0; i < ia.size(); ++i) c.ia(static_cast<int>(i) + 1) = ia[i];
  for (std::size_t i = 0; i < ja.size(); ++i) c.ja(static_cast<int>(i) + 1) = ja[i];
  return c;
}

// The LP tolerances of a run with the default epsa (1e-6): feasibility 1e-9, optimality 1e-7.
class ColumnScaling : public lptest::LpTest {
 protected:
  void SetUp() override {
    LpTest::SetUp();
    zanspace.subfeastol = zanlpfeastol_(zanspace.epsa);
    zanspace.subopttol = 1e-7;
  }
};

// A value may lie above the exact optimum by the solver's optimality tolerance (1e-7) on up
// to nine columns of range 2 in the reference's units, with room: kValueTol relative to
// 1 + |optimum|. A point holds its bounds and rows within kPointTol in those units: Clp keeps
// them to its tolerance in units of its own scaling, which for a column of size 2e-5 with
// entries of 7e3 was a hundredth of its range. A factor wrong by a power of two, or a value
// not carried back through it, misses by the column's whole size.
constexpr double kValueTol = 1e-5;
constexpr double kPointTol = 0.05;

// The layer's point meets the problem's bounds and rows, each measured in the units of the
// reference (every column divided by its magnitude), and gives the value reported.
void expectpoint(const Problem& p, const Array1<double>& x, double value) {
  double cx = 0;
  for (int j = 0; j < p.n; ++j) {
    const auto u = static_cast<std::size_t>(j);
    const double h = handscale(p, j);
    EXPECT_GE(x(j + 1) / h, p.lo[u] / h - kPointTol) << "column " << j;
    EXPECT_LE(x(j + 1) / h, p.up[u] / h + kPointTol) << "column " << j;
    if (p.integer[u]) {
      EXPECT_NEAR(x(j + 1), std::round(x(j + 1)), 1e-9) << "integer column " << j;
    }
    cx += p.cost[u] * x(j + 1);
  }
  EXPECT_NEAR(cx, value, kValueTol * (1 + std::fabs(value)));
  for (std::size_t i = 0; i < p.rows.size(); ++i) {
    const Problem::Row& r = p.rows[i];
    double act = 0;
    for (std::size_t t = 0; t < r.cols.size(); ++t) act += r.a[t] * x(r.cols[t] + 1);
    if (r.lo > -kNone) {
      EXPECT_GE(act, r.lo - kPointTol) << "row " << i;
    }
    if (r.up < kNone) {
      EXPECT_LE(act, r.up + kPointTol) << "row " << i;
    }
  }
}

// The layer's solve (status, value, bound, point x; the LP's bound is its value) against the
// reference: solved, a bound not above the optimum, a point that meets the problem (integral
// for the MIP) and gives the value. 1 when compared.
int expectoptimum(const Problem& p, bool lp, int status, double value, double bound,
                  const Array1<double>& x) {
  const double exact = reference(p, lp);
  if (!(exact < kNone)) {
    ADD_FAILURE() << "the reference lost the drawn point";
    return 0;
  }
  EXPECT_EQ(status, 0) << (lp ? "LP" : "MIP");
  if (status != 0) return 0;
  EXPECT_LE(bound, exact + kValueTol * (1 + std::fabs(exact))) << (lp ? "LP" : "MIP");
  Problem q = p;
  if (lp) q.integer.assign(q.integer.size(), false);
  expectpoint(q, x, value);
  return 1;
}

// One draw: the LP (and the MIP when nint > 0) at the drawn box, then after each of eight
// changes (new bounds, an added row, a new objective). Returns the solves compared.
int checkdraw(std::uint64_t seed, int nint) {
  Draw d(seed);
  Problem p = drawproblem(d, nint);
  zanlpinit_(2, 1);
  zanlpinitlp_(0);
  zanlpinitlp_(1);
  Compressed c = compress(p, 0);
  zanlploadprobrowmajor_(0, p.n, arrayof(p.cost), arrayof(p.lo), arrayof(p.up), c.m, c.nnz,
                         c.lo, c.up, c.a, c.ia, c.ja);
  int compared = 0;
  for (int step = 0; step <= 8; ++step) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step));
    if (step > 0) {
      const double what = d.unit();
      if (what < 0.5) {
        const int j = d.below(p.n);
        drawbounds(d, p, j);
        zanlpchgbd_(0, j + 1, p.lo[static_cast<std::size_t>(j)], p.up[static_cast<std::size_t>(j)]);
      } else if (what < 0.75) {
        p.rows.push_back(drawrow(d, p));
        Compressed r = compress(p, p.rows.size() - 1);
        zanlpaddrows_(0, r.m, r.nnz, r.lo, r.up, r.a, r.ia, r.ja);
      } else {
        drawcost(d, p);
      }
    }
    zanlpchgobj_(0, p.n, arrayof(p.cost));
    Array1<double> x = zeros(p.n), dj = zeros(p.n), y = zeros(static_cast<int>(p.rows.size()));
    int status = -1, got = 0;
    double value = 0;
    zanlpsolvelp_(0, x, dj, 10, status, value, got, y, 1e51);
    compared += expectoptimum(p, true, status, value, value, x);
    if (nint > 0) {
      // The MIP on a copy of the LP's slot, with the factors the LP's solves left there.
      zanlpfree_(1);
      zanlpcloneprob_(0, 1);
      Array1<int> t = lptest::ints({});
      (void)zanmem::zanchksizeint(t, p.n);
      for (int j = 1; j <= p.n; ++j) t(j) = p.integer[static_cast<std::size_t>(j - 1)] ? 2 : 0;
      zanlpcopycoltype_(1, p.n, t);
      double bound = 0;
      int nsol = 0;
      zanlpsolvemip_(1, zeros(p.n), x, 30, status, bound, value, 1e51, 10, -1, -1, -1, 1, nsol);
      compared += expectoptimum(p, false, status, value, bound, x);
    }
    if (::testing::Test::HasFailure()) return compared;
  }
  return compared;
}

TEST_F(ColumnScaling, RandomLpsKeepTheOptimumOfTheProblemScaledByHand) {
  int compared = 0;
  for (std::uint64_t seed = 1; seed <= 300 && !HasFailure(); ++seed) compared += checkdraw(seed, 0);
  EXPECT_EQ(compared, 300 * 9);
}

TEST_F(ColumnScaling, RandomMipsKeepTheOptimumOfTheProblemScaledByHand) {
  int compared = 0;
  for (std::uint64_t seed = 1001; seed <= 1100 && !HasFailure(); ++seed)
    compared += checkdraw(seed, 1 + static_cast<int>(seed % 2));
  EXPECT_EQ(compared, 100 * 9 * 2);
}

}  // namespace
