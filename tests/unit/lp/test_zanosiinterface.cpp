#include <gtest/gtest.h>

#include <coin/OsiClpSolverInterface.hpp>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lp_test_util.h"
#include "newsolver/core/zaninterrupt.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/lp/zanlplimits.h"
#include "newsolver/lp/zanosi.h"
#include "newsolver/lp/zanosistate.h"

namespace {

using lptest::LpTest;

// Clp's infeasibility ray, as the back end hands it on, proves x + y >= 3 infeasible over
// [0, 1]^2 by the layer's own check: the sign convention of the prices holds.
TEST_F(LpTest, InfeasibleLpComesWithAFarkasRayOfTheRightSign) {
  const lptest::Form f = lptest::infeasibleform();
  lptest::load(f);
  for (int method : {1, 2}) {
    zanspace.lpalg = method;
    Array1<double> x = lptest::zeros(2), dj = lptest::zeros(2), y = lptest::zeros(1);
    int status = -1, got = 0;
    double obj = 0;
    zanlpchgobj_(0, 2, f.obj);
    zanlpsolvelp_(0, x, dj, 10, status, obj, got, y, 1e51);
    ASSERT_EQ(status, 1) << "method " << method;
    ASSERT_EQ(got, 1) << "method " << method;
    EXPECT_GT(y(1), 0) << "method " << method;  // positive on the violated lower side
    zanrowmngtstruct.duals = y;
    EXPECT_EQ(zanlpcheckinfeas_(x, f.lb, f.ub), 1) << "method " << method;
  }
}

// A solver that reports x + y >= 3 on [0, 1]^2 infeasible and hands out the ray it is given:
// none, a null one, an all-zero one, a valid one scaled far down, one of the wrong sign or a
// plain Farkas ray.
class RayClp : public OsiClpSolverInterface {
 public:
  enum class Ray { kNone, kNull, kZero, kTiny, kWrongSign, kFarkas };
  RayClp(const OsiClpSolverInterface& from, Ray ray) : OsiClpSolverInterface(from), ray_(ray) {}
  void initialSolve() override {}
  void resolve() override {}
  bool isProvenOptimal() const override { return false; }
  bool isAbandoned() const override { return false; }
  bool isDualObjectiveLimitReached() const override { return false; }
  bool isProvenPrimalInfeasible() const override { return true; }
  std::vector<double*> getDualRays(int, bool) const override {
    if (ray_ == Ray::kNone) return {};
    if (ray_ == Ray::kNull) return {nullptr};
    const double v = ray_ == Ray::kZero        ? 0.0
                     : ray_ == Ray::kTiny      ? -1e-12
                     : ray_ == Ray::kWrongSign ? 1.0
                                               : -1.0;
    auto* r = new double[static_cast<std::size_t>(getNumRows())];
    for (int i = 0; i < getNumRows(); ++i) r[i] = v;
    return {r};
  }

 private:
  Ray ray_;
};

// Only a ray that proves the rows infeasible over the box ends the node as infeasible; any
// other infeasible verdict is trouble (status 19) and the node keeps its place in the search.
TEST_F(LpTest, InfeasibleVerdictWithoutAUsableRayIsTrouble) {
  // x - y >= 0.5 and y - x >= 0.5 over [0, 1]^2: infeasible, but each row alone is not, so only
  // a ray proves it. x + y >= 3 over the same box is out of reach of its row alone, which the
  // back end proves by the row's unit vector when Clp gives no ray.
  lptest::Form pair = lptest::infeasibleform();
  pair.a = lptest::reals({1, -1, -1, 1});
  pair.lr = lptest::reals({0.5, 0.5});
  struct Case {
    const char* name;
    RayClp::Ray ray;
    bool single;                // the one-row form instead of the pair
    int layerstatus, layergot;  // what the back end reports
    int status, quality;        // what the certified solve makes of it
  };
  const Case cases[] = {
      {"no_ray", RayClp::Ray::kNone, false, 19, 0, 19, 9},
      {"null_ray", RayClp::Ray::kNull, false, 19, 0, 19, 9},
      {"zero_ray", RayClp::Ray::kZero, false, 19, 0, 19, 9},
      {"no_ray_row_out_of_reach", RayClp::Ray::kNone, true, 1, 1, 1, 3},
      {"ray_scaled_far_down", RayClp::Ray::kTiny, true, 1, 1, 1, 3},
      {"ray_of_the_wrong_sign", RayClp::Ray::kWrongSign, true, 1, 1, 19, 4},
      {"farkas_ray", RayClp::Ray::kFarkas, true, 1, 1, 1, 3},
  };
  for (const Case& c : cases) {
    const lptest::Form f = c.single ? lptest::infeasibleform() : pair;
    lptest::load(f);
    auto& held = zanosi::state().osilp[0];
    held.reset(new RayClp(*held, c.ray));
    Array1<double> x = lptest::zeros(2), dj = lptest::zeros(2), y = lptest::zeros(1);
    int status = -1, got = 0;
    double obj = 0;
    zanlpsolvelp_(0, x, dj, 10, status, obj, got, y, 1e51);
    EXPECT_EQ(status, c.layerstatus) << c.name;
    EXPECT_EQ(got, c.layergot) << c.name;
    const int unverified = zanspace.numinflpunverified;
    const lptest::Solved s = lptest::solve(f);
    EXPECT_EQ(s.status, c.status) << c.name;
    EXPECT_EQ(s.quality, c.quality) << c.name;
    // A ray of the wrong sign is no ray once its prices are repaired: the verdict had nothing
    // to be tested by and failed; every other one was proven or failed by the back end.
    const int untested = c.ray == RayClp::Ray::kWrongSign ? 1 : 0;
    EXPECT_EQ(zanspace.numinflpunverified, unverified + untested) << c.name;
    if (c.quality == 4) {
      EXPECT_EQ(s.dualvalue, -zanspace.infinity) << c.name;
    }
  }
}

// Crossed column bounds never reach the solver. A crossing beyond the box tests' tolerance
// is an empty box: infeasible, and the certified solve keeps the verdict (the bounds prove
// it). A crossing within it is closed and the LP solved over the point it leaves.
TEST_F(LpTest, CrossedColumnBoundsAreAnEmptyBoxOrClosed) {
  struct Case {
    const char* name;
    double lo1, up1;  // bounds of x; y stays on [0, 1]
    int status;
  };
  const Case cases[] = {
      {"crossed_far", 1.5, 0.5, 1},
      {"crossed_by_a_hair", 1 + 1e-9, 1, 0},
  };
  for (const Case& c : cases) {
    lptest::Form f = lptest::infeasibleform();
    f.lr(1) = 1;  // x + y >= 1: feasible at x = 1
    f.lb(1) = c.lo1;
    f.ub(1) = c.up1;
    lptest::load(f);
    const lptest::Solved s = lptest::solve(f);
    EXPECT_EQ(s.status, c.status) << c.name;
    if (c.status == 0) {
      EXPECT_NEAR(s.value, 1, 1e-9) << c.name;
    }
  }
}

// An infeasible verdict must hold at the usual feasibility tolerance. x + y >= 2 + 5e-8 over
// [0, 1]^2 misses its row by 5e-8: infeasible at a tolerance of 1e-9, within 1e-6 of
// feasible. At the tighter tolerance the solve may not fathom it; the usual one decides, as
// it does for a row missed by 1e-3.
TEST_F(LpTest, InfeasibleVerdictMustHoldAtTheUsualTolerance) {
  struct Case {
    double side;
    int status;
  };
  for (const Case c : {Case{2 + 5e-8, 0}, Case{2 + 1e-3, 1}}) {
    lptest::Form f = lptest::infeasibleform();
    f.lr(1) = c.side;
    lptest::load(f);
    zanspace.subfeastol = 1e-9;
    for (int method : {1, 2}) {
      zanspace.lpalg = method;
      Array1<double> x = lptest::zeros(2), dj = lptest::zeros(2), y = lptest::zeros(1);
      int status = -1, got = 0;
      double obj = 0;
      zanlpchgobj_(0, 2, f.obj);
      zanlpsolvelp_(0, x, dj, 10, status, obj, got, y, 1e51);
      EXPECT_EQ(status, c.status) << "side " << c.side << ", method " << method;
    }
    EXPECT_EQ(zanspace.subfeastol, 1e-9);  // the run's own tolerance is kept
  }
}

// Clp abandons an LP with a matrix element beyond 1e20; a later solve of the slot then still
// claims infeasibility, without a ray. x + 1e300 y >= 3 on [0, 1]^2 is feasible (y = 1): no
// solve of it may come back infeasible.
TEST_F(LpTest, AbandonedSolveIsTroubleNeverInfeasible) {
  lptest::Form f = lptest::infeasibleform();
  f.a(2) = 1e300;  // the root row; entries 3 and 4 are the objective row
  lptest::load(f);
  for (int method : {1, 2}) {
    zanspace.lpalg = method;
    for (int solve = 1; solve <= 2; ++solve) {
      Array1<double> x = lptest::zeros(2), dj = lptest::zeros(2), y = lptest::zeros(1);
      int status = -1, got = 0;
      double obj = 0;
      zanlpchgobj_(0, 2, f.obj);
      zanlpsolvelp_(0, x, dj, 10, status, obj, got, y, 1e51);
      EXPECT_EQ(status, 19) << "method " << method << ", solve " << solve;
    }
  }
}

// What the coefficient limits let through, the LP solver takes: a row coefficient just below
// its limit and an objective coefficient at its own, min c x + y subject to a x + y >= 2.
TEST_F(LpTest, SolverTakesWhatTheCoefficientLimitsLetThrough) {
  const double a = std::nextafter(kLpRowCoefficientLimit, 0.0), c = kLpObjectiveCoefficientLimit;
  ASSERT_TRUE(zanlprowcoefficientok(a));
  ASSERT_TRUE(zanlpobjcoefficientok(c));
  EXPECT_FALSE(zanlprowcoefficientok(kLpRowCoefficientLimit));
  EXPECT_FALSE(zanlpobjcoefficientok(std::nextafter(c, 2 * c)));
  lptest::Form f = lptest::infeasibleform();
  f.a(1) = a;
  f.lr(1) = 2;
  f.ub = lptest::reals({10, 10});
  f.obj(1) = c;
  lptest::load(f);
  const lptest::Solved s = lptest::solve(f);
  ASSERT_EQ(s.status, 0);
  EXPECT_NEAR(s.value, 2, 1e-9);
  EXPECT_GE(a * s.x(1) + s.x(2), 2 - 1e-6);
}

TEST_F(LpTest, IterationLimitIsNotOptimal) {
  // A larger LP that needs several iterations; Clp may stop after one.
  lptest::Form f;
  const int n = 12;
  f.n = n;
  f.r = n + 1;
  std::vector<double> a;
  std::vector<int> ia{1}, ja;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) a.push_back(1.0 + ((i * j) % 7)), ja.push_back(j);
    ia.push_back(static_cast<int>(a.size()) + 1);
  }
  for (int j = 1; j <= n; ++j) a.push_back(-1.0 - j % 3), ja.push_back(j);
  ia.push_back(static_cast<int>(a.size()) + 1);
  f.a = lptest::zeros(static_cast<int>(a.size()));
  f.ja = lptest::ints({});
  (void)zanmem::zanchksizeint(f.ja, static_cast<int>(ja.size()));
  (void)zanmem::zanchksizeint(f.ia, static_cast<int>(ia.size()));
  for (std::size_t p = 0; p < a.size(); ++p) f.a(static_cast<int>(p) + 1) = a[p], f.ja(static_cast<int>(p) + 1) = ja[p];
  for (std::size_t p = 0; p < ia.size(); ++p) f.ia(static_cast<int>(p) + 1) = ia[p];
  f.lr = lptest::zeros(n + 1);
  f.ur = lptest::zeros(n + 1);
  for (int i = 1; i <= n + 1; ++i) f.lr(i) = -1e51, f.ur(i) = 10 + i;
  f.lb = lptest::zeros(n);
  f.ub = lptest::zeros(n);
  f.obj = lptest::zeros(n);
  for (int j = 1; j <= n; ++j) f.ub(j) = 100, f.obj(j) = -1.0 - j % 3;
  lptest::load(f);
  zanosi::slot(0)->setIntParam(OsiMaxNumIteration, 1);
  zanosi::slot(0)->setHintParam(OsiDoPresolveInInitial, false, OsiHintDo);
  const lptest::Solved s = lptest::solve(f);
  // Either the stop's prices verify a bound (the dual objective), or it is trouble.
  if (s.status == 0) {
    EXPECT_EQ(s.quality, 1);
    EXPECT_EQ(s.value, s.dualvalue);
  } else {
    EXPECT_EQ(s.status, 19);
  }
  zanosi::slot(0)->setIntParam(OsiMaxNumIteration, 100000);
  const lptest::Solved full = lptest::solve(f);
  ASSERT_EQ(full.status, 0);
  if (s.status == 0) {
    EXPECT_LE(s.value, full.value + 1e-7);  // a valid lower bound
  }
}

// An LP of n columns and n rows that the simplex needs many iterations for.
lptest::Form denseform(int n) {
  lptest::Form f;
  f.n = n;
  f.r = n + 1;
  std::vector<double> a;
  std::vector<int> ia{1}, ja;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) a.push_back(1.0 + ((i * j + i) % 11)), ja.push_back(j);
    ia.push_back(static_cast<int>(a.size()) + 1);
  }
  for (int j = 1; j <= n; ++j) a.push_back(-1.0 - j % 5), ja.push_back(j);
  ia.push_back(static_cast<int>(a.size()) + 1);
  (void)zanmem::zanchksizereal(f.a, static_cast<int>(a.size()));
  (void)zanmem::zanchksizeint(f.ja, static_cast<int>(ja.size()));
  (void)zanmem::zanchksizeint(f.ia, static_cast<int>(ia.size()));
  for (std::size_t p = 0; p < a.size(); ++p)
    f.a(static_cast<int>(p) + 1) = a[p], f.ja(static_cast<int>(p) + 1) = ja[p];
  for (std::size_t p = 0; p < ia.size(); ++p) f.ia(static_cast<int>(p) + 1) = ia[p];
  f.lr = lptest::zeros(n + 1);
  f.ur = lptest::zeros(n + 1);
  for (int i = 1; i <= n + 1; ++i) f.lr(i) = -1e51, f.ur(i) = 50 + 3 * i;
  f.lb = lptest::zeros(n);
  f.ub = lptest::zeros(n);
  f.obj = lptest::zeros(n);
  for (int j = 1; j <= n; ++j) f.ub(j) = 100, f.obj(j) = -1.0 - j % 5;
  return f;
}

// The dense LP of n columns in slot 0, for the tests of a stopped solve: `solve` runs one solve
// with a time limit; with `resolve` set the slot is solved once first and then given other
// costs, so that the stopped solve is a resolve with work left to do.
struct DenseSolve {
  DenseSolve(const lptest::Form& f, int how, bool resolve)
      : n(f.n), method(how), x(f.n, -7.0), dj(f.n), duals(f.n + 1),
        what("method " + std::to_string(how) + (resolve ? " resolve" : " first")) {
    lptest::load(f);
    zanosi::slot(0)->setHintParam(OsiDoPresolveInInitial, false, OsiHintDo);
    std::vector<double> cost(n);
    for (int j = 0; j < n; ++j) cost[static_cast<std::size_t>(j)] = f.obj(j + 1);
    zanosichgobj_(0, cost.data());
    if (!resolve) return;
    solve(100);
    EXPECT_EQ(status, 0) << what;
    for (int j = 0; j < n; ++j)   // other costs: another optimum
      cost[static_cast<std::size_t>(j)] = -1.0 - (7 * j) % 13;
    zanosichgobj_(0, cost.data());
  }
  void solve(double tlim, double cutoff = 1e75) {
    got = 0;
    zanosisolvelp_(0, method, x.data(), dj.data(), tlim, status, obj, 1e-7, 1e-7, got,
                   duals.data(), cutoff);
  }
  // After the stopped solve: the next one, with time to spare and nothing noted, reaches the
  // optimum, and in a first solve of the slot it needs real work.
  void solvestotheend(bool resolve) {
    solve(100);
    EXPECT_EQ(status, 0) << what;
    EXPECT_EQ(got, 1) << what;
    if (!resolve) {
      EXPECT_GT(zanosiitcnt_(0), 10) << what;
    }
  }
  int n, method;
  std::vector<double> x, dj, duals;
  int status = -1, got = 0;
  double obj = 0;
  std::string what;
};

// An interrupt noted by the program's handler stops a Clp solve at its first iteration, in
// the first solve of a slot (which otherwise takes dozens) and in a resolve, by either
// method; the stopped solve returns no point. Once the interrupt is gone the same LP solves
// to its optimum.
TEST_F(LpTest, NotedInterruptStopsTheClpSolve) {
  const lptest::Form f = denseform(60);
  for (int method : {1, 2}) {
    for (bool resolve : {false, true}) {
      DenseSolve d(f, method, resolve);
      zaninterrupt::note(SIGINT);
      d.solve(100);
      zaninterrupt::clear();
      EXPECT_EQ(d.status, 19) << d.what;
      EXPECT_EQ(d.got, 0) << d.what;
      EXPECT_LE(zanosiitcnt_(0), 1) << d.what;
      d.solvestotheend(resolve);
    }
  }
}

// The time limit stops a solve at its first iteration once it has passed (a limit of 0), in
// the first solve of a slot and in a resolve, by either method: the stopped solve gives its
// current point with the limit status. The next solve, with time to spare, is not stopped.
// With a cutoff that the LP's optimum does not reach the status is the same: a dual simplex
// stopped early also passes Osi's test of a reached objective limit, and taking that as an
// optimum skipped the limit's own checks and had the point solved again for as long.
TEST_F(LpTest, TimeLimitStopsTheClpSolveWithItsCurrentPoint) {
  const lptest::Form f = denseform(60);
  for (double cutoff : {1e75, 1e6}) {
    for (int method : {1, 2}) {
      for (bool resolve : {false, true}) {
        DenseSolve d(f, method, resolve);
        d.what += cutoff < 1e30 ? " with a cutoff" : "";
        d.solve(0, cutoff);
        EXPECT_EQ(d.status, zanlpstatus::kLimitStop) << d.what;
        EXPECT_EQ(d.got, 1) << d.what;
        EXPECT_LE(zanosiitcnt_(0), 1) << d.what;
        for (double v : d.x) EXPECT_TRUE(std::isfinite(v)) << d.what;
        d.solvestotheend(resolve);
      }
    }
  }
}

TEST_F(LpTest, CutoffStopGivesAValueAtOrAboveTheCutoff) {
  const lptest::Form f = lptest::smallform();
  lptest::load(f);
  zanspace.lpalg = 2;
  const lptest::Solved s = lptest::solve(f, -5.0);  // the optimum -2.8 lies above it
  if (s.status == 0) {
    EXPECT_GE(s.value, -5.0 - 1e-9);
  } else {
    EXPECT_EQ(s.status, 19);
  }
}

TEST_F(LpTest, WritesTheLpFileOfTheSlot) {
  const auto dir = std::filesystem::temp_directory_path() / "zanlp_write";
  std::filesystem::create_directories(dir);
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  lptest::load(lptest::smallform());
  zanlpwriteprob_(0);
  zanlpwriteprob_(0);  // overwritten, not appended
  std::ifstream in("coinlp0.lp");
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::current_path(cwd);
  EXPECT_NE(text.find("Subject To"), std::string::npos);
  EXPECT_EQ(text.find("Subject To"), text.rfind("Subject To"));
  std::filesystem::remove_all(dir);
}

// Once debug has been above 0, every later node LP is written before its solve. The flag lives
// for the process, so the case runs in a child of its own.
TEST(LpDump, StaysOnAfterDebugReturnsToZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto dir = std::filesystem::temp_directory_path() / "zanlp_dump";
  std::filesystem::create_directories(dir);
  EXPECT_EXIT(
      {
        std::filesystem::current_path(dir);
        zanspace = zaninitialspace_();
        zanspace.lpsol = 8;
        zanspace.maxtime = 500;
        zanspace.maxrows = 20;
        zanspace.maxnes = 100;
        const lptest::Form f = lptest::smallform();
        lptest::load(f);
        zanspace.debug = 1;
        (void)lptest::solve(f);
        std::filesystem::remove("coinlp0.lp");
        zanspace.debug = 0;
        (void)lptest::solve(f);
        std::exit(std::filesystem::exists("coinlp0.lp") ? 3 : 4);
      },
      ::testing::ExitedWithCode(3), "");
  std::filesystem::remove_all(dir);
}

// The full trace of a solve goes to the debug unit; the result is the same as without it.
TEST(LpDump, FullTraceLeavesTheResultAlone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto dir = std::filesystem::temp_directory_path() / "zanlp_trace";
  std::filesystem::create_directories(dir);
  EXPECT_EXIT(
      {
        std::filesystem::current_path(dir);
        zanspace = zaninitialspace_();
        zanspace.lpsol = 8;
        zanspace.maxtime = 500;
        zanspace.maxrows = 20;
        zanspace.maxnes = 100;
        const lptest::Form f = lptest::smallform();
        lptest::load(f);
        zanspace.debug = 100;
        zanio::startcapture(zanspace.dout);
        const lptest::Solved s = lptest::solve(f);
        const std::string trace = zanio::endcapture(zanspace.dout);
        const bool ok = s.status == 0 && std::fabs(s.value + 2.8) < 1e-9 &&
                        trace.find("a primal objective of") != std::string::npos;
        std::exit(ok ? 3 : 4);
      },
      ::testing::ExitedWithCode(3), "");
  std::filesystem::remove_all(dir);
}

TEST_F(LpTest, BasisRoundTripsThroughTheSlot) {
  const lptest::Form f = lptest::smallform();
  lptest::load(f);
  (void)lptest::solve(f);
  Array1<int> c = lptest::ints({9, 9}), r = lptest::ints({9, 9});
  int flag = 0;
  zanlpgetbase_(0, c, r, flag);
  EXPECT_EQ(flag, 1);
  for (int v : {c(1), c(2), r(1), r(2)}) EXPECT_TRUE(v >= 0 && v <= 3);
  EXPECT_EQ(c(1), 1);  // both columns basic at the optimum (1.6, 1.2)
  EXPECT_EQ(c(2), 1);
  zanlpcopybase_(0, c, r);
  const lptest::Solved again = lptest::solve(f);
  int it = -1;
  zanlpitcnt_(0, it);
  EXPECT_EQ(it, 0);  // warm start from the optimal basis needs no iteration
  EXPECT_NEAR(again.value, -2.8, 1e-9);
}

TEST_F(LpTest, CoefficientAndRowBoundChangesReachClp) {
  const lptest::Form f = lptest::smallform();
  lptest::load(f);
  zanlpchgrowbd_(0, 1, -1e51, 2);  // x + 2y <= 2
  zanlpchgcoef_(0, 2, 1, 1.0);     // x + y <= 6
  // Solved without the certificate, which checks the stored copy of the root rows.
  Array1<double> x = lptest::zeros(2), dj = lptest::zeros(2), y = lptest::zeros(2);
  int status = -1, got = 0;
  double obj = 0;
  zanlpchgobj_(0, 2, f.obj);
  zanlpsolvelp_(0, x, dj, 10, status, obj, got, y, 1e51);
  ASSERT_EQ(status, 0);
  EXPECT_NEAR(obj, -2, 1e-9);  // x = 2, y = 0
}

// A lower bound of 1e20 or more is beyond the LP layer's finite range, and the solver would
// keep it as a finite value (only upper bounds that large are none to it): Clp's dual simplex
// looped on such a probe bound, 6.7e50 on a column without an upper bound, until one of its
// assertions ended the run. The solver gets no bound on that side, and the certified solve of
// the relaxed LP gives a bound no higher than the LP's (which is infeasible here), a verified
// verdict of infeasibility, or fails; the layer's bounds are kept. The same for an upper bound
// of -1e20 or less, on a load and on a change. A large lower bound below the limit stays.
TEST_F(LpTest, BoundBeyondTheFiniteRangeOnItsFarSideIsNoneToTheSolver) {
  struct Case {
    const char* name;
    double lo, up;
    bool atload;
  };
  const Case cases[] = {{"huge_lower_on_change", 6.7e50, 1e51, false},
                        {"huge_lower_at_load", 6.7e50, 1e51, true},
                        {"lower_at_the_limit", kLpValueLimit, 1e51, false},
                        {"huge_negative_upper_on_change", -1e51, -6.7e50, false},
                        {"huge_negative_upper_at_load", -1e51, -6.7e50, true}};
  for (const Case& c : cases) {
    lptest::Form f = lptest::smallform();
    if (c.atload) f.lb(1) = c.lo, f.ub(1) = c.up;
    lptest::load(f);
    f.lb(1) = c.lo, f.ub(1) = c.up;
    const lptest::Solved s = lptest::solve(f);
    const OsiClpSolverInterface* si = zanosi::slot(0);
    ASSERT_NE(si, nullptr);
    if (c.lo > 0) {
      EXPECT_LE(si->getColLower()[0], -1e30) << c.name;
    } else {
      EXPECT_GE(si->getColUpper()[0], 1e30) << c.name;
    }
    EXPECT_TRUE(s.status == 1 || s.status == 19 || (s.status == 0 && s.value <= -2.8 + 1e-9))
        << c.name << ": " << s.status << " " << s.value;
    EXPECT_EQ(f.lb(1), c.lo) << c.name;
    EXPECT_EQ(f.ub(1), c.up) << c.name;
    zanlpexit_();
  }
  lptest::Form f = lptest::smallform();
  f.lb(1) = 1e19, f.ub(1) = 1e51;  // below the limit: a finite bound the solver keeps
  lptest::load(f);
  (void)lptest::solve(f);
  EXPECT_EQ(zanosi::slot(0)->getColLower()[0], 1e19);
  EXPECT_GE(zanosi::slot(0)->getColUpper()[0], 1e30);
}

}  // namespace
