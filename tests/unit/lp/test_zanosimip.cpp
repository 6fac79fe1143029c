#include <gtest/gtest.h>

#include <coin/CbcModel.hpp>
#include <coin/CoinError.hpp>
#include <coin/OsiClpSolverInterface.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <csignal>
#include <functional>
#include <new>
#include <stdexcept>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>

#include "lp_test_util.h"
#include "newsolver/core/zancore.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/lp/zanosi.h"
#include "newsolver/lp/zanosistate.h"

namespace {

using lptest::ints;
using lptest::LpTest;
using lptest::reals;
using lptest::zeros;

// min -(5x + 4y + 3z): 2x + 3y + z <= 5, 4x + y + 2z <= 11, 3x + 4y + 2z <= 8, integers in
// [0, 10]; optimum -13 at (2, 0, 1).
lptest::Form knapsack() {
  lptest::Form f;
  f.n = 3;
  f.r = 4;
  f.a = reals({2, 3, 1, 4, 1, 2, 3, 4, 2, -5, -4, -3});
  f.ia = ints({1, 4, 7, 10, 13});
  f.ja = ints({1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3});
  f.lr = reals({-1e51, -1e51, -1e51, -1e51});
  f.ur = reals({5, 11, 8, 1e51});
  f.lb = reals({0, 0, 0});
  f.ub = reals({10, 10, 10});
  f.obj = reals({-5, -4, -3});
  return f;
}

// A market-split instance: rows sum a_ij x_j + s_i - t_i = d_i over 30 binaries, minimise the
// slacks. Branch and bound needs a long time on it.
lptest::Form marketsplit(int m) {
  const int nb = 30, n = nb + 2 * m;
  std::uint32_t seed = 12345;
  auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 16 & 0x7fff; };
  std::vector<double> a;
  std::vector<int> ia{1}, ja;
  std::vector<double> side;
  for (int i = 1; i <= m; ++i) {
    double sum = 0;
    for (int j = 1; j <= nb; ++j) {
      const double v = next() % 100;
      a.push_back(v), ja.push_back(j), sum += v;
    }
    a.push_back(1), ja.push_back(nb + i);
    a.push_back(-1), ja.push_back(nb + m + i);
    ia.push_back(static_cast<int>(a.size()) + 1);
    side.push_back(std::floor(sum / 2));
  }
  for (int k = 1; k <= 2 * m; ++k) a.push_back(1), ja.push_back(nb + k);
  ia.push_back(static_cast<int>(a.size()) + 1);
  lptest::Form f;
  f.n = n;
  f.r = m + 1;
  f.a = zeros(static_cast<int>(a.size()));
  (void)zanmem::zanchksizeint(f.ja, static_cast<int>(ja.size()));
  (void)zanmem::zanchksizeint(f.ia, static_cast<int>(ia.size()));
  for (std::size_t p = 0; p < a.size(); ++p) f.a(static_cast<int>(p) + 1) = a[p], f.ja(static_cast<int>(p) + 1) = ja[p];
  for (std::size_t p = 0; p < ia.size(); ++p) f.ia(static_cast<int>(p) + 1) = ia[p];
  f.lr = zeros(m + 1);
  f.ur = zeros(m + 1);
  for (int i = 1; i <= m; ++i) f.lr(i) = f.ur(i) = side[static_cast<std::size_t>(i) - 1];
  f.lr(m + 1) = -1e51, f.ur(m + 1) = 1e51;
  f.lb = zeros(n);
  f.ub = zeros(n);
  f.obj = zeros(n);
  for (int j = 1; j <= n; ++j) f.ub(j) = j <= nb ? 1 : 1e4, f.obj(j) = j <= nb ? 0 : 1;
  return f;
}

struct Mip {
  int status = -1, nsol = -1;
  double bound = 0, value = 0;
  Array1<double> x;
};

// The MIP of the loaded form with the columns that integer marks (1-based) kept integer.
Mip solvemip(const lptest::Form& f, const std::function<bool(int)>& integer, double tlim,
             int maxnodes, int minnodes = 10, double cutoff = 1e51) {
  zanlpchgobj_(0, f.n, f.obj);
  zanlpfree_(1);
  zanlpcloneprob_(0, 1);
  Array1<int> t = lptest::ints({});
  (void)zanmem::zanchksizeint(t, f.n);
  for (int j = 1; j <= f.n; ++j) t(j) = integer(j) ? 2 : 0;
  zanlpcopycoltype_(1, f.n, t);
  Mip r;
  r.x = zeros(f.n);
  const Array1<double> start = zeros(f.n);
  zanlpsolvemip_(1, start, r.x, tlim, r.status, r.bound, r.value, cutoff, minnodes, maxnodes, -1,
                 -1, 1, r.nsol);
  return r;
}

// The same with the first nint columns integer.
Mip solvemip(const lptest::Form& f, int nint, double tlim, int maxnodes, int minnodes = 10,
             double cutoff = 1e51) {
  return solvemip(f, [nint](int j) { return j <= nint; }, tlim, maxnodes, minnodes, cutoff);
}

// The knapsack's optimum -13 at x = (2, *, 1), and a first pool solution that is a point of
// that value.
void expectknapsackoptimum(const Mip& r) {
  ASSERT_EQ(r.status, 0);
  EXPECT_NEAR(r.value, -13, 1e-6);
  EXPECT_NEAR(r.x(1), 2, 1e-6);
  EXPECT_NEAR(r.x(3), 1, 1e-6);
  ASSERT_GE(r.nsol, 1);
  Array1<double> pool = zeros(3);
  double obj = 0;
  zanlpmipsoln_(1, 1, pool, obj);
  EXPECT_NEAR(obj, -13, 1e-6);
  EXPECT_NEAR(-5 * pool(1) - 4 * pool(2) - 3 * pool(3), obj, 1e-6);  // the pool's own point
}

// A column far below the solver's tolerances: v (like s^-2 for s near 1e6) in
// [7.8e-13, 1e-12], w = 1.13e12 v by two rows, w + b <= 1.2 with b in [0, 1], and the
// objective -15 w + b. The optimum is b = 0, v = 1e-12, w = 1.13, value -16.95; a solver that
// takes v's range for a point leaves v at an end of its choosing.
lptest::Form tinycolumn() {
  lptest::Form f;
  f.n = 3;  // b, v, w
  f.r = 4;
  f.a = reals({1.13e12, -1, -1.13e12, 1, 1, 1, 1, -15});
  f.ia = ints({1, 3, 5, 7, 9});
  f.ja = ints({2, 3, 2, 3, 1, 3, 1, 3});
  f.lr = reals({-1e51, -1e51, -1e51, -1e51});
  f.ur = reals({0, 0, 1.2, 1e51});
  f.lb = reals({0, 7.8e-13, 0});
  f.ub = reals({1, 1e-12, 1.13});
  f.obj = reals({1, 0, -15});
  return f;
}

// The LP of the tiny column, through the certified node solve and then after the changes a
// search makes to a loaded LP: a row added on top of the scaled column, the column's range
// widened to ordinary size and narrowed again. Each optimum comes back in the layer's units.
TEST_F(LpTest, ColumnsFarBelowTheTolerancesKeepTheirOptimum) {
  lptest::Form f = tinycolumn();
  lptest::load(f);
  const lptest::Solved s = lptest::solve(f);
  ASSERT_EQ(s.status, 0);
  EXPECT_NEAR(s.value, -16.95, 1e-6);
  EXPECT_EQ(s.quality, 0);  // the prices agree with the LP's own value
  EXPECT_NEAR(s.x(3), 1.13, 1e-6);
  struct Step {
    const char* what;
    double vlo, vup;
    bool addrow;  // w <= 1
    double value, w;
  };
  const Step steps[] = {
      {"a row on the scaled column", 7.8e-13, 1e-12, true, -15, 1},
      {"the column widened", 0, 1e-3, false, -15, 1},
      {"narrowed again", 7.8e-13, 9.5e-13, false, -15, 1},
      {"below the row", 1e-13, 5e-13, false, -8.475, 0.565},
  };
  for (const Step& t : steps) {
    SCOPED_TRACE(t.what);
    if (t.addrow) {
      Array1<double> lo = reals({-1e51}), up = reals({1}), a = reals({1});
      Array1<int> ia = ints({1, 2}), ja = ints({3});
      zanlpaddrows_(0, 1, 1, lo, up, a, ia, ja);
    }
    zanlpchgbd_(0, 2, t.vlo, t.vup);
    Array1<double> x = zeros(3), dj = zeros(3), y = zeros(5);
    int status = -1, got = 0;
    double obj = 0;
    zanlpchgobj_(0, 3, f.obj);
    zanlpsolvelp_(0, x, dj, 10, status, obj, got, y, 1e51);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(obj, t.value, 1e-6);
    EXPECT_NEAR(x(3), t.w, 1e-6);
    EXPECT_NEAR(x(1), 0, 1e-9);
    EXPECT_NEAR(1.13e12 * x(2), x(3), 1e-6);  // the point is the layer's, not the solver's
    EXPECT_NEAR(-15 * x(3) + x(1), obj, 1e-6);
  }
}

// A tiny column tied to a tiny product column, as in the McCormick rows of p = s*t for
// t = s^-3 with s in [3e5, 4.17e5]: k integer in [0, 1], t in [0, 1.25e-13], p in [0, 5.2e-8],
// z in [0, 5]; 3e5 t <= p <= 4.17e5 t, z = 1e8 p, z <= 5 k, objective -1.5 z + 0.1 k. The
// optimum is k = 1, z = 5, p = 5e-8 (t from 1.2e-13 up), value -7.4. Every term of the
// McCormick rows is of size 5e-8: a solver that takes t's range for a point at 0 pins p and z
// at 0 and reports 0, a node bound 7.4 above the optimum.
lptest::Form tinyproduct() {
  lptest::Form f;
  f.n = 4;  // k, t, p, z
  f.r = 5;
  f.a = reals({3e5, -1, -4.17e5, 1, 1e8, -1, -5, 1, 0.1, -1.5});
  f.ia = ints({1, 3, 5, 7, 9, 11});
  f.ja = ints({2, 3, 2, 3, 3, 4, 1, 4, 1, 4});
  f.lr = reals({-1e51, -1e51, 0, -1e51, -1e51});
  f.ur = reals({0, 0, 0, 0, 1e51});
  f.lb = reals({0, 0, 0, 0});
  f.ub = reals({1, 1.25e-13, 5.2e-8, 5});
  f.obj = reals({0.1, 0, 0, -1.5});
  return f;
}

TEST_F(LpTest, TinyColumnsOfAProductKeepTheirRanges) {
  const lptest::Form f = tinyproduct();
  lptest::load(f);
  const lptest::Solved s = lptest::solve(f);
  ASSERT_EQ(s.status, 0);
  EXPECT_NEAR(s.value, -7.4, 1e-6);
  EXPECT_NEAR(s.x(4), 5, 1e-6);
  EXPECT_NEAR(1e8 * s.x(3), s.x(4), 1e-6);
  const Mip r = solvemip(f, 1, 30, -1);
  ASSERT_EQ(r.status, 0);
  EXPECT_NEAR(r.value, -7.4, 1e-6);
  EXPECT_LE(r.bound, -7.4 + 1e-6);
  EXPECT_NEAR(r.x(1), 1, 1e-9);
  EXPECT_NEAR(r.x(4), 5, 1e-6);
}

// The MIP of the tiny column under a cutoff that its optimum meets. Its point and pool come
// back in the layer's units.
TEST_F(LpTest, MipOfATinyColumnKeepsItsOptimumUnderACutoff) {
  const lptest::Form f = tinycolumn();
  lptest::load(f);
  const Mip r = solvemip(f, 1, 30, -1, 10, -10);
  ASSERT_EQ(r.status, 0);
  EXPECT_NEAR(r.value, -16.95, 1e-6);
  EXPECT_NEAR(r.x(1), 0, 1e-9);
  EXPECT_NEAR(r.x(2), 1e-12, 1e-18);
  EXPECT_NEAR(r.x(3), 1.13, 1e-6);
  EXPECT_LE(r.bound, -16.95 + 1e-6);
  ASSERT_GE(r.nsol, 1);
  Array1<double> pool = zeros(3);
  double obj = 0;
  zanlpmipsoln_(1, 1, pool, obj);
  EXPECT_NEAR(-15 * pool(3) + pool(1), obj, 1e-6);
  EXPECT_NEAR(1.13e12 * pool(2), pool(3), 1e-6);
}

// A tangent of u = v^0.7 with a side of -3.4e9, at a box fixed at its point of contact, which
// the row misses by 7e-6 through rounding alone: the LP solver may call it infeasible, but its
// ray proves nothing at that size, and the MIP of the box is feasible.
TEST_F(LpTest, RowsMissedOnlyByRoundingLeaveTheBoxFeasible) {
  lptest::Form f;
  f.n = 2;  // v, u
  f.r = 2;
  f.a = reals({129143.9351200005185092, -5038327.0203076899051666, 1, 0});
  f.ia = ints({1, 3, 5});
  f.ja = ints({1, 2, 1, 2});
  f.lr = reals({-1e51, -1e51});
  f.ur = reals({-3386400516.9134287834167480, 1e51});
  f.lb = reals({66545.4545454545441316, 2377.8413614229648374});
  f.ub = f.lb;
  f.obj = reals({1, 0});
  lptest::load(f);
  const lptest::Solved s = lptest::solve(f);
  EXPECT_NE(s.status, 1);  // not a proven infeasible node
  if (s.status == 0) {
    EXPECT_LE(s.value, 66545.4545454545441316 + 1e-6);
  }
  const Mip r = solvemip(f, 0, 30, -1);
  EXPECT_EQ(r.status, 0);
  EXPECT_NEAR(r.value, 66545.4545454545441316, 1e-6);
}

TEST_F(LpTest, SmallMilpReachesItsOptimumSilently) {
  const lptest::Form f = knapsack();
  lptest::load(f);
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const Mip r = solvemip(f, 3, 30, -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // nothing of the MIP solver shown
  expectknapsackoptimum(r);
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);  // put back whatever the last event was
  EXPECT_NE(zanosi::signalstatus(), 1);
}

// A badly scaled MIP is solved in a child process: its status, bound, point and pool come
// back as from a solve in this one.
TEST_F(LpTest, BadlyScaledMilpSolvedApartGivesItsOptimumAndPool) {
  for (const double big : {1e10, 1e51}) {
    SCOPED_TRACE(big);
    lptest::Form f = knapsack();
    f.ub(2) = big;  // y <= 1e10 is a finite bound that Clp's scaling handles badly
    lptest::load(f);
    const double cpu = zantime_();
    const Mip r = solvemip(f, 3, 30, -1);
    expectknapsackoptimum(r);
    EXPECT_LE(r.bound, r.value + 1e-6);
    EXPECT_GE(zantime_(), cpu);
  }
}

TEST_F(LpTest, InfeasibleMilpIsInfeasible) {
  lptest::Form f = knapsack();
  f.lr(1) = 5.5;  // 2x + 3y + z in [5.5, 5]: no point
  lptest::load(f);
  const Mip r = solvemip(f, 3, 30, -1);
  EXPECT_EQ(r.status, 1);
}

// The knapsack with a fourth integer column that enters no row, costs 1 and has no lower
// bound (an integer variable of the objective alone, bounded above only): the MIP is
// unbounded, as its continuous relaxation is, and never infeasible; with the knapsack's rows
// made infeasible it is infeasible; with a lower bound on the column its optimum is -13 plus
// that bound.
struct OpenColumnCase {
  const char* name;
  double lower;      ///< the fourth column's lower bound
  bool infeasible;   ///< the knapsack's first row given the sides [5.5, 5]
  int status;
  double value;      ///< the optimum when status is 0
};

constexpr OpenColumnCase kOpenColumn[] = {
    {"unbounded_not_infeasible", -1e51, false, 2, 0},
    {"infeasible_rows_stay_infeasible", -1e51, true, 1, 0},
    {"bounded_column_gives_the_optimum", -7, false, 0, -20},
};

class MipOpenColumn : public LpTest, public ::testing::WithParamInterface<OpenColumnCase> {};

TEST_P(MipOpenColumn, VerdictMatchesTheModel) {
  const OpenColumnCase& c = GetParam();
  lptest::Form f = knapsack();
  f.n = 4;
  f.lb = reals({0, 0, 0, c.lower});
  f.ub = reals({10, 10, 10, 10});
  f.obj = reals({-5, -4, -3, 1});
  if (c.infeasible) f.lr(1) = 5.5;
  lptest::load(f);
  const Mip r = solvemip(f, 4, 30, -1);
  EXPECT_EQ(r.status, c.status);
  if (c.status == 0) {
    EXPECT_NEAR(r.value, c.value, 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(LpTest, MipOpenColumn, ::testing::ValuesIn(kOpenColumn),
                         [](const auto& i) { return std::string(i.param.name); });

// A search cut short proves only its best bound: the node bound never exceeds the optimum.
TEST_F(LpTest, MipStoppedEarlyGivesItsBestBound) {
  const lptest::Form f = marketsplit(6);
  lptest::load(f);
  const Mip r = solvemip(f, 30, 0.3, -1);
  ASSERT_GE(r.nsol, 1);
  Array1<double> best = zeros(f.n);
  double found = 0;
  zanlpmipsoln_(1, 1, best, found);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.value, r.bound);  // the bound, not the best point's value
  EXPECT_LT(r.value, found);
}

// A search cut short before it found any point still proves its best bound. With the cutoff
// below every point of the instance (its slacks sum to an integer, and no split is exact, which
// a full solve proves in some seconds) no incumbent can exist, so the node limit or the time
// limit stops the search without one: the bound lies between the relaxation's value 0 and the
// cutoff, and no point comes back.
struct NoPointCase {
  const char* name;
  double tlim;
  int maxnodes;
};

const NoPointCase kNoPoint[] = {
    {"node_limit", 60, 5},
    {"time_limit", 0.2, -1},
};

class StoppedWithoutAPoint : public LpTest, public ::testing::WithParamInterface<NoPointCase> {};

TEST_P(StoppedWithoutAPoint, GivesItsBestBound) {
  const NoPointCase& c = GetParam();
  const lptest::Form f = marketsplit(6);
  lptest::load(f);
  const double cutoff = 0.5;
  const Mip r = solvemip(f, 30, c.tlim, c.maxnodes, 10, cutoff);
  const zanosi::MipRecord& model = zanosi::state().osimodel[1];
  EXPECT_EQ(model.secondary, c.maxnodes > 0 ? 3 : 4);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.nsol, 0);
  EXPECT_EQ(r.value, r.bound);
  EXPECT_GE(r.bound, -1e-6);
  EXPECT_LT(r.bound, cutoff);
}

INSTANTIATE_TEST_SUITE_P(Cbc, StoppedWithoutAPoint, ::testing::ValuesIn(kNoPoint),
                         [](const auto& i) { return std::string(i.param.name); });

// Once the search holds an incumbent below the cutoff, the MIP cannot fathom its node: past
// the minimum node count it stops with its best bound. Without such an incumbent, or before
// that count, it goes on to its own limits.
struct MinNodesCase {
  const char* name;
  int minnodes;
  double cutoff;
  bool stops;  // stopped by that rule, within a few nodes past the count
};

const MinNodesCase kMinNodes[] = {
    {"incumbent_below_the_cutoff_stops_past_the_count", 10, 1e51, true},
    {"count_of_zero_stops_at_the_first_node", 0, 1e51, true},
    {"a_count_beyond_the_node_limit_never_stops", 100000, 1e51, false},
    {"a_cutoff_below_every_point_leaves_no_incumbent", 10, -1, false},
};

class MinNodes : public LpTest, public ::testing::WithParamInterface<MinNodesCase> {};

TEST_P(MinNodes, StopsOnlyWithAnIncumbentBelowTheCutoff) {
  const MinNodesCase& c = GetParam();
  const lptest::Form f = marketsplit(6);
  lptest::load(f);
  const Mip r = solvemip(f, 30, 60, 200, c.minnodes, c.cutoff);
  const zanosi::MipRecord* model = &zanosi::state().osimodel[1];
  if (c.stops) {
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(model->secondary, 5);  // stopped by the event handler
    EXPECT_LE(model->nodes, c.minnodes + 5);
    EXPECT_EQ(r.value, r.bound);  // its best bound, never the incumbent's value
    Array1<double> best = zeros(f.n);
    double found = 0;
    zanlpmipsoln_(1, 1, best, found);
    EXPECT_LE(r.bound, found);
  } else {
    EXPECT_NE(model->secondary, 5);
    if (c.cutoff < 0) {
      EXPECT_NE(r.status, 0);  // nothing below the cutoff: no bound to give
    } else {
      EXPECT_GT(model->nodes, 20);  // ran on to the node limit of 200
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cbc, MinNodes, ::testing::ValuesIn(kMinNodes),
                         [](const auto& i) { return std::string(i.param.name); });

struct Entry { int col; double val; };
struct RowData { std::vector<Entry> e; double lo, up; };
constexpr double inf = 1e51;

// A relaxation in the row management's layout from its rows (the objective row last), its
// box and the column the objective minimises.
lptest::Form relaxationform(const std::vector<RowData>& rows,
                            const std::vector<std::pair<double, double>>& box, int objcol) {
  lptest::Form f;
  f.n = static_cast<int>(box.size());
  f.r = static_cast<int>(rows.size());
  int nnz = 0;
  for (const RowData& r : rows) nnz += static_cast<int>(r.e.size());
  f.a = zeros(nnz);
  (void)zanmem::zanchksizeint(f.ja, nnz);
  (void)zanmem::zanchksizeint(f.ia, f.r + 1);
  f.lr = zeros(f.r), f.ur = zeros(f.r);
  int k = 0;
  for (int i = 1; i <= f.r; ++i) {
    const RowData& r = rows[static_cast<std::size_t>(i - 1)];
    f.ia(i) = k + 1;
    for (const Entry& e : r.e) ++k, f.a(k) = e.val, f.ja(k) = e.col;
    f.lr(i) = r.lo, f.ur(i) = r.up;
  }
  f.ia(f.r + 1) = k + 1;
  f.lb = zeros(f.n), f.ub = zeros(f.n), f.obj = zeros(f.n);
  for (int j = 1; j <= f.n; ++j)
    f.lb(j) = box[static_cast<std::size_t>(j - 1)].first,
    f.ub(j) = box[static_cast<std::size_t>(j - 1)].second;
  f.obj(objcol) = 1;
  return f;
}

// A node relaxation of a model with binaries and continuous columns, with flow cuts among its
// rows: its MIP optimum is -26.71455439 (every binary point solved as an LP). The MIP driver's
// preprocessing, with the mixed-integer rounding cuts separated on its model, once reported
// -23.71 for it: a node bound above the optimum of the relaxation.
lptest::Form mixedrelaxation() {
  const std::vector<RowData> rows = {
      {{{3, 5}, {14, 1}, {17, 0.5}}, -inf, 10},
      {{{3, 5}, {4, -5}, {14, -1}, {15, 1}}, -inf, 5},
      {{{3, -10}, {4, 10}, {11, 1}, {12, -1}, {16, 0.5}}, -inf, 10},
      {{{4, -10}, {11, -1}, {12, 1}}, -inf, 0},
      {{{8, -1}, {12, 1}}, -inf, 0},
      {{{7, -1}, {13, -1}}, -inf, 0},
      {{{6, -1}, {10, -1}}, -inf, 0},
      {{{6, -1}, {10, 1}, {12, -1}}, -inf, 0},
      {{{1, 5}, {2, 5}, {13, 1}, {14, -1}}, -inf, 10},
      {{{1, -10}, {2, -10}, {10, -1}, {11, 1}}, -inf, 0},
      {{{5, 1}, {6, -6}, {7, -6}, {8, -6}, {9, -6}}, 0, 0},
      {{{17, -1}, {18, 15}}, -inf, 0},
      {{{16, -0.1111111111111111}, {18, -1}}, -inf, -0.6666666666666666},
      {{{1, 2.2361}, {2, -2.2361026222030063}, {13, -1}}, -inf, -0.9128999900000013},
      {{{1, 2.2361}, {2, -5}, {13, -1}}, -inf, -0.91289999},
      {{{5, 1}}, -inf, inf},  // the objective row
  };
  const std::vector<std::pair<double, double>> box = {
      {0, 1}, {0, 1}, {0, 1}, {0, 1}, {-111.9145543919938461, inf}, {-6.6, inf},
      {-2.8287885215502393, inf}, {-6.6, inf}, {-2.6236372104487358, inf}, {1, 8.5},
      {1.5, 8.5}, {1.9, 8.1}, {0.9129, 4.0870999999999995},
      {1.118051311101504, 3.881948688898496}, {1.2583114784497602, 3.7416885215502398},
      {3, 6.7081}, {2.2361026222030085, 5}, {0.1490735081468672, 0.3333333333333333}};
  return relaxationform(rows, box, 5);
}

// A relaxation in the shape of a product of factors over an integer column (column 1): rows
// with coefficients from 1 to 160000 on columns whose boxes reach 1e7. Only the first two
// rows bind: z = -2 n - 3 w with n <= 25 and w <= 100 gives the MIP optimum -350, at
// n = 25, w = 100, x >= 4 and the others at points that meet their rows (the LP optimum too).
// Cbc has reported for it, after no node, a proven optimum near -332.6 with that very point
// as its best solution.
lptest::Form factorrelaxation() {
  const std::vector<RowData> rows = {
      {{{1, 2}, {2, 1}, {13, 3}}, 0, 0},
      {{{1, -3}, {3, -25}, {13, 1}}, -inf, -75},
      {{{10, 90}, {12, -1}}, -inf, 1e7},
      {{{7, -90}, {9, 2000}}, -inf, 2e5},
      {{{9, -2000}, {10, 1}}, -inf, 0},
      {{{5, 80}, {6, 20}}, -inf, 2000},
      {{{6, -20}, {7, 1}}, -inf, 0},
      {{{1, 7}, {3, 10}, {4, 1}}, -inf, 240},
      {{{1, 8}, {3, 10}, {8, 1}}, -inf, 270},
      {{{1, 8.1}, {3, 16}, {11, 1}}, -inf, 295},
      {{{4, 20}, {5, 20}, {7, -1}}, -400, inf},
      {{{8, 2000}, {10, -1}}, -20000, inf},
      {{{10, 10}, {11, 160000}, {12, -1}}, -2e6, inf},
      {{{2, 1}}, -inf, inf},  // the objective row
  };
  const std::vector<std::pair<double, double>> box = {
      {15, 25}, {-440, -0.1},  {3, 5.5}, {0, 60}, {-20, 21},          {0, 80}, {-2000, 2000},
      {0, 80},  {0, 90},       {-120000, 110000}, {0, 70}, {-9e6, 8e6}, {45, 100}};
  return relaxationform(rows, box, 2);
}

// Node relaxations of units that logarithms in perspective form bound,
// o <= c log(x/(b + 1e-6) + 1)(b + 1e-6), reduced to rows that show a fault: column 5 or 7 is
// the shifted binary v = b + 1e-6 of column 1, the others the unit's step counts, output,
// ratio, the logarithm's argument, the logarithm and the product, some of them fixed at the
// point and moved into the sides. The point (the optimum of a model's node) meets every row,
// so that the MIP optimum lies at or below its value. Cbc's mixed-integer rounding cuts (the
// first case) and flow cover cuts (the second) take the row v - b = 1e-6 for a variable bound
// without its constant, and the MIP bound came out above the point: -6.94 against -7.75, and
// 1 against -3.5.
struct RelaxationColumn {
  double lo, up, cost, point;
  bool integer;
};

struct PerspectiveCase {
  const char* name;
  std::vector<RowData> rows;  // the objective row last
  std::vector<RelaxationColumn> columns;
  double value;  // of the point
};

const PerspectiveCase kPerspective[] = {
    {"rounding_cuts",
     {
         {{{3, 1}, {5, 1}}, -inf, 4.5},
         {{{1, -4}, {3, 1}}, -inf, 0},
         {{{2, -0.5}, {4, 1}}, 0, 0},
         {{{6, 1}, {15, -1.5}}, -inf, 0},
         {{{12, 1}, {13, -1}}, -1, -1},
         {{{4, 1}, {11, -4}}, -inf, 0},
         {{{8, 1}, {9, -1}}, -1, -1},
         {{{1, 1}, {7, -1}}, -1e-6, -1e-6},
         {{{16, 1}}, -inf, 0.99999900000099995},
         {{{16, 1}}, -inf, 0.70946368438202556},
         {{{13, -0.20000015999996801}, {14, 1}}, -inf, 0.60943711243458032},
         {{{9, -0.41503091045144447}, {10, 1}}, -inf, -0.12059772149036796},
         {{{14, -1.0000009999999999}, {15, 1}}, -inf, 0},
         {{{5, -1}, {12, 1.0000009999999999}}, -inf, 0},
         {{{7, 1.6094371124345803}, {10, 1.0000009999999999}, {11, -1}}, -inf,
          1.6094387218716926},
         {{{10, -1.0000009999999999}, {11, 1}}, -inf, 0},
         {{{3, -1}, {7, 3.9999960000040002}, {8, 1.0000009999999999}}, -inf, 4},
         {{{1, -3}, {4, 1}}, -inf, 0},
         {{{1, 2}, {3, 0.5}, {4, -2}, {5, 0.25}, {6, -3}}, -inf, inf},
     },
     {{0, 1, 2, 1, true},
      {0, 6, 0, 5, true},
      {0, 4, 0.5, 1, true},
      {0, 3, -2, 2.5, false},
      {0, 4, 0.25, 3, true},
      {0, 2, -3, 2, false},
      {1e-6, 1.0000009999999999, 0, 1.0000009999999999, false},
      {0, 3.9999960000040002, 0, 0.99999900000100006, false},
      {1, 4.9999960000039998, 0, 1.9999990000009999, false},
      {0, 1.6094371124345803, 0, 0.69314668056032025, false},
      {0, 1.6094387218716926, 0, 0.69314737370700075, false},
      {0, 3.9999960000040002, 0, 2.9999970000030003, false},
      {1, 4.9999960000039998, 0, 3.9999970000030003, false},
      {0, 1.6094371124345803, 0, 1.3862936111203594, false},
      {0, 1.6094387218716926, 0, 1.3862949974139704, false},
      {0, 1.6094371124345803, 0, 0.69314668056032025, false}},
     -7.75},
    {"flow_cover_cuts",
     {
         {{{2, -2}, {3, 1}}, 0, 0},
         {{{4, 1}, {9, -2}}, -inf, 0},
         {{{6, 1}, {7, -1}}, -1, -1},
         {{{1, 1}, {5, -1}}, -1e-6, -1e-6},
         {{{7, -1}, {8, 1}}, -inf, -1},
         {{{8, -1.0000009999999999}, {9, 1}}, -inf, 0},
         {{{5, -1.6094371124345803}, {8, -1e-6}, {9, 1}}, -inf, -1.6094371124345802e-06},
         {{{3, -1}, {5, 3.9999960000040002}, {6, 1.0000009999999999}}, -inf, 4},
         {{{3, 1}, {6, -1.0000009999999999}}, -inf, 0},
         {{{1, 1}, {3, 0.75}, {4, -3}}, -inf, inf},
     },
     {{0, 1, 1, 1, true},
      {0, 1, 0, 1, true},
      {0, 2, 0.75, 2, true},
      {0, 2, -3, 2, true},
      {1e-6, 1.0000009999999999, 0, 1.0000009999999999, false},
      {0, 1.9999980000020001, 0, 1.9999980000020001, false},
      {1, 2.9999980000019999, 0, 2.9999980000019999, false},
      {0, 1.0986116220018873, 0, 1.0986116220018873, false},
      {0, 1.0986127206135092, 0, 1.0986127206135092, false}},
     -3.5},
};

class MipOfAPerspectiveRelaxation : public LpTest,
                                    public ::testing::WithParamInterface<PerspectiveCase> {};

TEST_P(MipOfAPerspectiveRelaxation, KeepsAFeasiblePoint) {
  const PerspectiveCase& c = GetParam();
  std::vector<std::pair<double, double>> box;
  for (const RelaxationColumn& k : c.columns) box.emplace_back(k.lo, k.up);
  lptest::Form f = relaxationform(c.rows, box, 1);
  const auto column = [&c](int j) { return c.columns[static_cast<std::size_t>(j - 1)]; };
  double value = 0;
  for (int j = 1; j <= f.n; ++j) f.obj(j) = column(j).cost, value += f.obj(j) * column(j).point;
  ASSERT_NEAR(value, c.value, 1e-12);
  for (int i = 1; i < f.r; ++i) {
    double a = 0;
    for (int p = f.ia(i); p < f.ia(i + 1); ++p) a += f.a(p) * column(f.ja(p)).point;
    EXPECT_GE(a, f.lr(i) - 1e-9) << "row " << i;
    EXPECT_LE(a, f.ur(i) + 1e-9) << "row " << i;
  }
  for (const double feastol : {0.0, 1e-9}) {
    zanspace.subfeastol = feastol;
    lptest::load(f);
    const Mip r = solvemip(f, [&column](int j) { return column(j).integer; }, 60, 10000);
    ASSERT_EQ(r.status, 0) << feastol;
    EXPECT_LE(r.bound, value + 1e-6) << feastol;
    EXPECT_LE(r.value, value + 1e-6) << feastol;
  }
}

INSTANTIATE_TEST_SUITE_P(LpTest, MipOfAPerspectiveRelaxation, ::testing::ValuesIn(kPerspective),
                         [](const auto& i) { return std::string(i.param.name); });

// A node relaxation of perspective terms (u/(z + 1e-6))^2*(z + 1e-6) of binaries z: each
// term's d = z + 1e-6 (rows z - d = -1e-6) and the product rows that tie a disaggregated
// coordinate u <= U*z to d, with the layout's distance rows; columns 1 to 3 are the binaries
// and column 4 the objective. Its MIP optimum is 0 (every binary point solved as an LP). Cbc's
// cut generators judge a cut's validity to about 1e-6: mixed-integer rounding and flow cuts
// such as d <= 1.000001*z drop the offset and cut off every point with z = 0, and with them
// Cbc reported 2550.07 for this relaxation, a node bound above the optimum.
lptest::Form perspectiverelaxation() {
  const std::vector<RowData> rows = {
      {{{6, 1}, {8, -1}, {10, -1}, {12, -1}}, 0, 0},
      {{{5, 1}, {7, -1}, {9, -1}, {11, -1}}, 0, 0},
      {{{5, 1}, {6, -1}, {13, 1}}, 0, inf},
      {{{5, -1}, {6, 1}, {13, 1}}, 0, inf},
      {{{4, 1}, {13, -300}, {14, -240}, {15, -100}, {16, -300}, {17, -240}, {18, -100}}, 0, 0},
      {{{3, 1.680908203125}, {30, -0.02587890625}, {31, 0.00048828125}, {32, -0.05126953125},
        {33, 0.00048828125}, {38, -1}}, 0, 0},
      {{{3, 1.885986328125}, {30, -0.03271484375}, {31, 0.00048828125}, {32, -0.05126953125},
        {33, 0.00048828125}, {37, -1}}, 0, 0},
      {{{2, 1.8795166015625}, {25, -0.03173828125}, {26, 0.00048828125}, {27, -0.0517578125},
        {28, 0.00048828125}, {36, -1}}, 0, 0},
      {{{1, 1.17718505859375}, {20, -0.0130615234375}, {21, 0.0001220703125},
        {22, -0.0201416015625}, {23, 0.0001220703125}, {35, -1}}, 0, 0},
      {{{3, 1.641845703125}, {30, -0.03271484375}, {31, 0.00048828125}, {32, -0.04638671875},
        {33, 0.00048828125}, {34, -1}}, 0, 0},
      {{{3, 1}, {29, -1}}, -1e-06, -1e-06},
      {{{2, 1}, {24, -1}}, -1e-06, -1e-06},
      {{{1, 1}, {19, -1}}, -1e-06, -1e-06},
      {{{20, 102.99989700010302}, {21, -1}}, -inf, 2652.2446955079577},
      {{{22, 164.42493041237208}, {23, -1}}, -inf, 6758.88943527835},
      {{{25, 62.99993700006301}, {26, -1}}, -inf, 992.248015502977},
      {{{27, 101.99989800010201}, {28, -1}}, -inf, 2600.994798007803},
      {{{30, 60.999939000061005}, {31, -1}}, -inf, 930.2481395027909},
      {{{32, -2652.244695507957}, {33, 51.4999485000515}}, -inf, 0},
      {{{32, 1.7064482830570253}, {33, -1}}, -inf, 0.7279914356870674},
      {{{32, 102.99989700010302}, {33, -1}}, -inf, 2652.2446955079577},
      {{{12, 1}, {29, -30.499969500030502}, {30, -1e-06}}, -inf, -3.0499969500030503e-05},
      {{{11, -1}, {25, 1e-06}}, -inf, 0},
      {{{11, -1}, {24, 31.499968500031503}, {25, 1.000001}}, -inf, 31.5},
      {{{10, 1}, {19, -51.4999485000515}, {20, -1e-06}}, -inf, -5.14999485000515e-05},
      {{{4, 1}}, -inf, inf},  // the objective row
  };
  const std::vector<std::pair<double, double>> box = {
      {0, 1}, {1, 1}, {0, 1}, {0, 28350.270939784492}, {11.5, 45.5}, {17.5, 51.5}, {0, 18.5},
      {0, 17.5}, {0, 45.5}, {0, 51.5}, {0, 31.5}, {0, 30.5}, {0, 94.50090313261498},
      {0, 118.12612891576872}, {0, 283.5027093978449}, {0, 94.50090313261498},
      {0, 118.12612891576872}, {0, 283.5027093978449}, {1e-06, 1.000001}, {0, 51.4999485000515},
      {0, 2652.244695507957}, {0, 82.21246520618604}, {0, 6758.88943527835}, {1e-06, 1.000001},
      {0, 31.499968500031503}, {0, 992.248015502977}, {0, 50.999949000051004},
      {0, 2600.994798007803}, {1e-06, 1.000001}, {0, 30.499969500030502}, {0, 930.2481395027909},
      {0, 51.4999485000515}, {0, 2652.244695507957}, {-1.3715025086278543, 0},
      {-1.0088633926846202, 0}, {-1.4218292384508244, 0}, {-1.378826475913262, 0},
      {-1.3754087156591472, 0}};
  return relaxationform(rows, box, 4);
}

TEST_F(LpTest, MipOfAMixedRelaxationKeepsItsOptimum) {
  const lptest::Form f = mixedrelaxation();
  lptest::load(f);
  const Mip r = solvemip(f, 4, 60, 10000);
  ASSERT_EQ(r.status, 0);
  EXPECT_NEAR(r.value, -26.71455439, 1e-6);
  EXPECT_LE(r.bound, -26.71455439 + 1e-6);
}

TEST_F(LpTest, MipOfAPerspectiveRelaxationKeepsItsOptimum) {
  const lptest::Form f = perspectiverelaxation();
  lptest::load(f);
  const Mip r = solvemip(f, 3, 60, 10000);
  ASSERT_EQ(r.status, 0);
  EXPECT_NEAR(r.value, 0, 1e-6);
  EXPECT_LE(r.bound, 1e-6);
}

// A MIP solve whose value or bound lies above the objective at its own best point has failed:
// the node must not take that value as its bound.
TEST_F(LpTest, MipValueAboveItsOwnPointIsAFailedSolve) {
  const lptest::Form f = factorrelaxation();
  lptest::load(f);
  const Mip r = solvemip(f, 1, 60, 10000);
  if (r.status == 0) {
    EXPECT_NEAR(r.value, -350, 1e-6);
    EXPECT_LE(r.bound, -350 + 1e-6);
  } else {
    EXPECT_EQ(r.status, 19);
  }
}

// Forks of this process since the count was last cleared: a MIP solve that runs apart forks.
int forks = 0;
void countfork() { ++forks; }

// Once Cbc has contradicted itself on one of the run's relaxations, the later MIP solves run in
// a child process, where an abort inside Clp fails that solve only.
TEST_F(LpTest, MipSolvesAfterAContradictionRunApart) {
  static const int counting = pthread_atfork(countfork, nullptr, nullptr);
  ASSERT_EQ(counting, 0);
  const lptest::Form f = factorrelaxation();
  lptest::load(f);
  forks = 0;
  const Mip first = solvemip(f, 1, 60, 10000);
  EXPECT_EQ(forks, 0);  // not badly scaled: solved in this process
  if (first.status != 19) GTEST_SKIP() << "the MIP solver's result agreed with its point";
  const Mip second = solvemip(f, 1, 60, 10000);
  EXPECT_EQ(forks, 1);
  EXPECT_EQ(second.status, 19);
}

TEST_F(LpTest, LpSolvesPrintNothing) {
  const lptest::Form f = lptest::smallform();
  lptest::load(f);
  testing::internal::CaptureStdout();
  (void)lptest::solve(f);
  lptest::load(lptest::infeasibleform());
  (void)lptest::solve(lptest::infeasibleform());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// SIGINT during a long Cbc solve stops it, and the run leaves through the interrupt path.
TEST(LpInterrupt, SigintDuringMipEndsWithStatus130) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        zanspace = zaninitialspace_();
        zanspace.lpsol = 8;
        zanspace.maxtime = 500;
        zanspace.maxrows = 20;
        zanspace.maxnes = 100;
        zanresetsignalhandler_();
        const lptest::Form f = marketsplit(6);
        lptest::load(f);
        std::thread([] {
          std::this_thread::sleep_for(std::chrono::milliseconds(400));
          std::raise(SIGINT);
        }).detach();
        // A minimum node count beyond reach: the search holds incumbents early, and would
        // otherwise stop past the count before the signal comes.
        (void)solvemip(f, 30, 60, -1, 1 << 30);
        std::exit(0);  // not reached when the interrupt stopped the solve
      },
      ::testing::ExitedWithCode(130), "");
}

// Whatever goes wrong inside the MIP solve (an exception from Cbc's own code or from a cut
// generator's allocation, an abort or a fault inside Clp) fails that solve only: status 19,
// no pool kept, SIGINT back as before, the process alive; the next solve works. The failure is
// raised at the first event of Cbc's search, inside the solve, both in this process (where
// every well-scaled MIP is solved) and in a child. A child's exception is caught in the child,
// which still reports its result; only an abort or a fault loses the child. An abort in this
// process (a library's failed assertion) returns to the solve's guard. Aborts and lost children
// are counted for the run's report, and once Clp has aborted in this process the run's later
// MIP solves go to a child.
// Where the failure is raised: in this process, in this process as an abort, in a child that
// catches it, or in a child that it ends (an abort or a fault, which leave no result behind).
enum class Where { kHere, kHereAborts, kChild, kChildDies };

struct ThrowCase {
  const char* name;
  void (*raise)();
  Where where;
};

const ThrowCase kThrows[] = {
    {"invalid_array_length", [] { throw std::bad_array_new_length(); }, Where::kHere},
    {"failed_allocation", [] { throw std::bad_alloc(); }, Where::kHere},
    {"coin_error", [] { throw CoinError("test", "event", "Cbc"); }, Where::kHere},
    {"other_exception", [] { throw std::runtime_error("test"); }, Where::kHere},
    {"abort", [] { std::abort(); }, Where::kHereAborts},
    {"invalid_array_length_in_child", [] { throw std::bad_array_new_length(); }, Where::kChild},
    {"failed_allocation_in_child", [] { throw std::bad_alloc(); }, Where::kChild},
    {"coin_error_in_child", [] { throw CoinError("test", "event", "Cbc"); }, Where::kChild},
    {"other_exception_in_child", [] { throw std::runtime_error("test"); }, Where::kChild},
    {"abort_in_child",
     [] {
       std::fputs("test: Assertion `false' failed.\n", stderr);  // as a library's assert does
       std::abort();
     },
     Where::kChildDies},
    {"fault_in_child", [] { std::raise(SIGSEGV); }, Where::kChildDies},
};

// The failure of the case under test, raised once; calls of the hook counted.
void (*raising)() = nullptr;
int hookcalls = 0;
void raiseonce() {
  hookcalls += 1;
  if (void (*r)() = raising) {
    raising = nullptr;
    r();
  }
}

// Leak detection, when the test runs under it: what Cbc had allocated when the exception left
// its search is not freed, and is not this program's leak.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

class MipThrows : public LpTest, public ::testing::WithParamInterface<ThrowCase> {
 protected:
  void TearDown() override {
    zanosi::state().eventhook = nullptr;
    zanosi::state().mipsapart = false;
    raising = nullptr;
    LpTest::TearDown();
  }
};

TEST_P(MipThrows, IsAFailedSolveOfThatNode) {
  const ThrowCase& c = GetParam();
  const lptest::Form f = knapsack();
  lptest::load(f);
  zanosi::OsiState& s = zanosi::state();
  const bool child = c.where == Where::kChild || c.where == Where::kChildDies;
  const bool dies = c.where == Where::kChildDies;
  const bool aborts = dies || c.where == Where::kHereAborts;
  struct sigaction crash {};
  sigaction(SIGABRT, nullptr, &crash);
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  s.mipsapart = child;
  s.lostsolves = 0;
  hookcalls = 0;
  raising = c.raise;
  s.eventhook = raiseonce;
  const double cpu = zantime_();
  if (!child && __lsan_disable != nullptr) __lsan_disable();
  testing::internal::CaptureStderr();
  const int debug = zanspace.debug;
  zanspace.debug = 10;
  zanio::startcapture(zanspace.dout);
  const Mip failed = solvemip(f, 3, 30, -1);
  const std::string trace = zanio::endcapture(zanspace.dout);
  zanspace.debug = debug;
  const std::string err = testing::internal::GetCapturedStderr();
  if (!child && __lsan_enable != nullptr) __lsan_enable();
  s.eventhook = nullptr;
  if (!child) {
    EXPECT_EQ(hookcalls, 1);  // raised inside this process's search
    EXPECT_EQ(raising, nullptr);
  }
  EXPECT_EQ(failed.status, 19);
  EXPECT_EQ(failed.nsol, 0);
  EXPECT_TRUE(s.osimodel[1].pool.empty());
  // A child that caught its exception wrote its result; one that died did not. Nothing a
  // dying child writes on standard error reaches the screen.
  EXPECT_EQ(s.lostsolves, child && dies ? 1 : 0);
  EXPECT_EQ(zanspace.numlpaborted, aborts ? 1 : 0);
  EXPECT_EQ(s.mipsapart, child || c.where == Where::kHereAborts);
  struct sigaction crashafter {};
  sigaction(SIGABRT, nullptr, &crashafter);
  EXPECT_EQ(crashafter.sa_handler, crash.sa_handler);
  EXPECT_EQ(err, "");
  // The debug output says so in the run's own words.
  EXPECT_NE(trace.find(">>> MIP solve of slot 1 failed: the node keeps its LP bound"),
            std::string::npos)
      << trace;
  EXPECT_GE(zantime_(), cpu);
  Array1<double> pool = zeros(3);
  double obj = 12345;
  zanlpmipsoln_(1, 1, pool, obj);  // no pool to read: nothing written
  EXPECT_EQ(obj, 12345);
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  s.mipsapart = false;
  const Mip again = solvemip(f, 3, 30, -1);
  ASSERT_EQ(again.status, 0);
  EXPECT_NEAR(again.value, -13, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Cbc, MipThrows, ::testing::ValuesIn(kThrows),
                         [](const auto& i) { return std::string(i.param.name); });

// Threads of this process, from the kernel's list of its tasks.
int threadcount() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task"))
    ++n;
  return n;
}
int mostthreads = 0;
void notethreads() { mostthreads = std::max(mostthreads, threadcount()); }

// One thread asked for: Cbc searches in the calling thread, and starts no worker of its own
// for a search of many nodes.
TEST_F(LpTest, MipSolveRunsInTheCallingThread) {
  const lptest::Form f = marketsplit(2);
  lptest::load(f);
  ASSERT_EQ(zanosi::state().cbc_parallel, 1);
  const int threads = threadcount();
  mostthreads = 0;
  zanosi::state().eventhook = notethreads;
  const Mip r = solvemip(f, 30, 60, 300);
  zanosi::state().eventhook = nullptr;
  EXPECT_GT(zanosi::state().osimodel[1].nodes, 10);  // a tree search, where workers would run
  EXPECT_EQ(mostthreads, threads);
  EXPECT_NE(r.status, -1);
}

TEST_F(LpTest, StrongBranchingKeepsBoundsAndBasis) {
  const lptest::Form f = lptest::smallform();
  lptest::load(f);
  (void)lptest::solve(f);
  Array1<int> c0 = ints({0, 0}), r0 = ints({0, 0}), c1 = ints({0, 0}), r1 = ints({0, 0});
  int flag = 0;
  zanlpgetbase_(0, c0, r0, flag);
  Array1<int> cols = ints({1, 1});
  Array1<double> down = zeros(2), up = zeros(2);
  zanlpstrongbranch_(0, 2, 100, cols, down, up, reals({1.6, 2.5}));
  EXPECT_NEAR(down(1), -2.5, 1e-9);  // x <= 1: y = 1.5
  EXPECT_NEAR(up(1), -2.0, 1e-9);    // x >= 2: y = 0
  EXPECT_EQ(up(2), 1e75);            // x >= 3 violates 3x + y <= 6
  EXPECT_EQ(cols(1), 1);             // the caller's list is 1-based again
  const OsiClpSolverInterface* si = zanosi::slot(0);
  EXPECT_EQ(si->getColLower()[0], 0);
  EXPECT_EQ(si->getColUpper()[0], 10);
  zanlpgetbase_(0, c1, r1, flag);
  EXPECT_EQ(c1(1), c0(1));
  EXPECT_EQ(c1(2), c0(2));
  EXPECT_EQ(r1(1), r0(1));
  EXPECT_EQ(r1(2), r0(2));
}

// The clock of the solves' deadlines, made to advance by one second at each event of an LP
// solve inside the MIP solve: an LP made to run long.
double fakeseconds = 0;
int lpevents = 0;
double fakeclock() { return fakeseconds; }
void tick() { fakeseconds += 1, lpevents += 1; }

// The run's clock stops an LP solve inside a MIP solve, which Cbc's own time limit, read only
// between nodes, does not: once the solve has run past twice its limit (here 2 x 5 + 1
// seconds), its LP stops within the 16 iterations between two readings of the clock, in this
// process and in a child, and the MIP solve has failed (its search may have taken the stopped
// LP for an infeasible node). Without the clock the same solve runs its LP to the end. The run's
// own end stops it the same way, when it comes first.
TEST_F(LpTest, DeadlineStopsAnLpSolveInsideAMipSolve) {
  const lptest::Form f = lptest::denseform(150, 0.5);
  lptest::load(f);
  zanosi::OsiState& s = zanosi::state();
  s.lphook = tick;
  lpevents = 0;
  const Mip free = solvemip(f, 150, 5, 1);
  const int full = lpevents;
  ASSERT_GT(full, 200);
  EXPECT_NE(free.status, 19);
  s.clock = fakeclock;
  for (bool apart : {false, true}) {
    for (double left : {500.0, 3.0}) {
      const std::string what = std::string(apart ? "in a child" : "here") +
                               (left < 10 ? ", at the run's end" : ", past twice its limit");
      s.mipsapart = apart;
      zanspace.maxtime = left + zanspace.cputime;  // left: what the run has left
      fakeseconds = 0;
      lpevents = 0;
      const Mip stopped = solvemip(f, 150, 5, 1);
      EXPECT_EQ(stopped.status, 19) << what;
      if (!apart) {  // the child's events are counted in the child
        const double deadline = std::fmin(left, 11.0);
        EXPECT_GE(lpevents, deadline) << what;
        EXPECT_LE(lpevents, deadline + 2 * 16 + 2) << what;
      }
      EXPECT_EQ(s.mipdeadline, -1) << what;
    }
  }
  s.clock = nullptr;
  s.lphook = nullptr;
  s.mipsapart = false;
  zanspace.maxtime = 500;
}

}  // namespace
