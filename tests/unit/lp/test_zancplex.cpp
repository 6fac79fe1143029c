// The CPLEX back end through a library with the CPLEX calling interface whose answers come from
// Clp and Cbc: the same LPs give the same answers as on the Clp back end, every status the
// back end maps gives its result, the retries run when they should, failing calls end in
// their messages, and an interrupt during a MIP solve stops it through the callback.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lp_test_util.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/lp/zancplex.h"
#include "newsolver/lp/zancplexapi.h"

namespace {

using lptest::Form;

template <class F>
F control(const char* name) {
  void* p = dlsym(zancplex::library().handle, name);
  EXPECT_NE(p, nullptr) << name;
  return reinterpret_cast<F>(p);
}

void script(const std::string& text) {
  ASSERT_EQ(control<int (*)(const char*)>("zancpxclp_script")(text.c_str()), 0) << text;
}

std::string calllog() { return control<const char* (*)()>("zancpxclp_log")(); }

int liveproblems() { return control<int (*)()>("zancpxclp_problems")(); }

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> v;
  std::stringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// The lines appear in the log in this order (other lines may come between them).
::testing::AssertionResult inorder(const std::string& log, const std::vector<std::string>& want) {
  const std::vector<std::string> have = lines(log);
  std::size_t at = 0;
  for (const std::string& w : want) {
    while (at < have.size() && have[at] != w) ++at;
    if (at == have.size()) return ::testing::AssertionFailure() << "no \"" << w << "\" in\n" << log;
    ++at;
  }
  return ::testing::AssertionSuccess();
}

int count(const std::string& log, const std::string& line) {
  int n = 0;
  for (const std::string& l : lines(log)) n += l == line ? 1 : 0;
  return n;
}

// A fresh layer on the library: the LP tests' state with lpsol 3.
class CplexClp : public lptest::LpTest {
 protected:
  void SetUp() override {
    LpTest::SetUp();
    zanspace.lpsol = 3;
    ASSERT_EQ(zancplex::load(ZAN_CPLEX_CLP), 0);
    script("");
  }
  void TearDown() override {
    LpTest::TearDown();
    zancplex::unload();
  }
};

// The back end's direct LP solve of slot 0 with sentinels in every output.
struct LpOut {
  int status = -1, got = 0;
  double obj = 1234.5;
  std::vector<double> x, dj, pi;
};

LpOut cplexlp(int method, double tlim = 10, double feastol = 1e-9) {
  LpOut o;
  o.x.assign(static_cast<std::size_t>(zancplexnumcols_(0)), -7);
  o.dj = o.x;
  o.pi.assign(static_cast<std::size_t>(zancplexnumrows_(0)) + 1, -7);
  zancplexsolvelp_(0, method, o.x.data(), o.dj.data(), tlim, o.status, o.obj, 1e-9, feastol,
                   o.got, o.pi.data(), 1e51);
  return o;
}

// min 3n + 2x: x + n >= 3.5, x - n <= 0.5, n in [0, 10] integer, x in [0, 10]. Its LP
// relaxation gives 8.5 at n = 1.5, the MIP 9 (n = 1, x = 2.5 or n = 2, x = 1.5).
Form milpform() {
  Form f;
  f.n = 2;
  f.r = 3;
  f.a = lptest::reals({1, 1, 1, -1, 3, 2});
  f.ia = lptest::ints({1, 3, 5, 7});
  f.ja = lptest::ints({1, 2, 2, 1, 1, 2});
  f.lr = lptest::reals({3.5, -1e51, -1e51});
  f.ur = lptest::reals({1e51, 0.5, 1e51});
  f.lb = lptest::reals({0, 0});
  f.ub = lptest::reals({10, 10});
  f.obj = lptest::reals({3, 2});
  return f;
}

// Slot 1 holds the form's LP as a MIP with column 1 integer.
void loadmip(const Form& f) {
  lptest::load(f);
  zanlpchgobj_(0, f.n, f.obj);
  zanlpfree_(1);
  zanlpcloneprob_(0, 1);
  zanlpcopycoltype_(1, f.n, lptest::ints({2, 0}));
}

struct MipOut {
  int status = -1, nsol = -1;
  double bound = 1e51, obj = 1e51;
  std::vector<double> x = std::vector<double>(2, -7.0);
};

struct MipArgs {
  double tlim = 10, relgap = 0, absgap = 0, cutoff = 1e51;
  int minnodes = 0, maxnodes = -1;
};

MipOut cplexmip(const MipArgs& a = {}) {
  MipOut o;
  zancplexsolvemip_(1, o.x.data(), a.tlim, o.status, o.bound, o.obj, 1e-6, 1e-4, 1e-9, 1e-9,
                    a.relgap, a.absgap, a.minnodes, a.maxnodes, a.cutoff, 1, o.nsol);
  return o;
}

// ---- The same answers as Clp --------------------------------------------------------------

// Random LPs in every row form the layer converts (<=, >=, =, ranged within 1e-8 of equal and
// beyond, free), loaded, extended by added rows and changed by a single-row bound change:
// both back ends agree on the status and the optimum, and the library's point holds the rows.
TEST(CplexClpSame, RandomLpsGiveTheAnswersOfClp) {
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> u(-3, 3);
  const auto side = [&](double& lo, double& up) {
    const int kind = static_cast<int>(rng() % 6);
    const double a = u(rng);
    lo = kind == 1 || kind == 4 ? -1e51 : a;
    up = kind == 0 || kind == 4 ? 1e51 : kind == 2 ? a : kind == 3 ? a + 5e-9 : a + 2;
    if (kind == 5) lo = a - 1, up = a + 1;
  };
  std::map<int, int> statuses;
  for (int trial = 0; trial < 40; ++trial) {
    Form f;
    f.n = 3;
    f.r = 4;  // three root rows and the objective row
    std::vector<double> a;
    std::vector<int> ia{1}, ja;
    f.lr = lptest::zeros(4);
    f.ur = lptest::zeros(4);
    for (int i = 1; i <= 4; ++i) {
      for (int j = 1; j <= 3; ++j) a.push_back(i == 4 ? 0.5 * j : std::round(u(rng))), ja.push_back(j);
      ia.push_back(static_cast<int>(a.size()) + 1);
      side(f.lr(i), f.ur(i));
    }
    f.lr(4) = -1e51, f.ur(4) = 1e51;
    f.a = lptest::zeros(static_cast<int>(a.size()));
    f.ja = lptest::ints({});
    EXPECT_EQ(zanmem::zanchksizeint(f.ja, static_cast<int>(ja.size())), 0);
    EXPECT_EQ(zanmem::zanchksizeint(f.ia, 5), 0);
    for (std::size_t p = 0; p < a.size(); ++p) f.a(static_cast<int>(p) + 1) = a[p], f.ja(static_cast<int>(p) + 1) = ja[p];
    for (int i = 1; i <= 5; ++i) f.ia(i) = ia[static_cast<std::size_t>(i - 1)];
    f.lb = lptest::reals({-2, -1, 0});
    f.ub = lptest::reals({2, 3, 1e51});
    f.obj = lptest::reals({u(rng), u(rng), std::fabs(u(rng))});
    // One added row and one changed row.
    Array1<double> ra = lptest::reals({1, -1}), rlo = lptest::zeros(1), rup = lptest::zeros(1);
    Array1<int> ria = lptest::ints({1, 3}), rja = lptest::ints({1, 3});
    side(rlo(1), rup(1));
    double clo = 0, cup = 0;
    side(clo, cup);

    lptest::Solved got[2];
    for (int b = 0; b < 2; ++b) {
      zanspace = zaninitialspace_();
      zanspace.lpsol = b == 0 ? 8 : 3;
      zanspace.maxtime = 500;
      zanspace.prlevel = 0;
      zanrowmngtstruct = ZanRowMngt{};
      zanlpfreemem_();
      if (b == 1) { ASSERT_EQ(zancplex::load(ZAN_CPLEX_CLP), 0); }
      lptest::load(f);
      zanlpaddrows_(0, 1, 2, rlo, rup, ra, ria, rja);
      zanlpchgrowbd_(0, 2, clo, cup);
      got[b].x = lptest::zeros(3);
      got[b].marg = lptest::zeros(3);
      Array1<double> y = lptest::zeros(8);
      int prices = 0;
      zanlpchgobj_(0, 3, f.obj);
      zanlpchgbds_(0, 3, f.lb, f.ub);
      zanlpsolvelp_(0, got[b].x, got[b].marg, 10, got[b].status, got[b].value, prices, y, 1e51);
      zanlpexit_();
    }
    zancplex::unload();
    SCOPED_TRACE("trial " + std::to_string(trial));
    EXPECT_EQ(got[1].status, got[0].status);
    ++statuses[got[0].status];
    if (got[0].status != 0 || got[1].status != 0) continue;
    EXPECT_NEAR(got[1].value, got[0].value, 1e-7 * (1 + std::fabs(got[0].value)));
    // The library's point holds the changed row.
    double act = 0;
    for (int j = 1; j <= 3; ++j) act += a[static_cast<std::size_t>(2 + j)] * got[1].x(j);
    if (clo > -1e50) { EXPECT_GE(act, clo - 1e-6); }
    if (cup < 1e50) { EXPECT_LE(act, cup + 1e-6); }
  }
  // Both outcomes occur among the cases.
  EXPECT_GE(statuses[0], 10);
  EXPECT_GE(statuses[1], 5);
}

// The certified node LP solve on both back ends: the small LP's optimum, and an infeasible LP
// whose certificate proves it by the layer's own test for the simplex methods.
TEST_F(CplexClp, NodeLpSolveGivesTheOptimumAndVerifiedCertificates) {
  const Form f = lptest::smallform();
  lptest::load(f);
  const lptest::Solved s = lptest::solve(f);
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.quality, 0);
  EXPECT_NEAR(s.value, -2.8, 1e-9);
  EXPECT_NEAR(s.x(1), 1.6, 1e-9);
  EXPECT_NEAR(s.x(2), 1.2, 1e-9);
  EXPECT_EQ(zanspace.gotdual, 1);
  zanlpexit_();
  zanrowmngtstruct = ZanRowMngt{};
  ASSERT_EQ(zancplex::load(ZAN_CPLEX_CLP), 0);

  const Form g = lptest::infeasibleform();
  lptest::load(g);
  struct Case {
    int method;
    int got;
    const char* call;
  };
  for (const Case c : {Case{1, 1, "CPXprimopt"}, Case{2, 1, "CPXdualfarkas"},
                       Case{3, 0, "CPXbaropt"}, Case{4, 0, "CPXhybnetopt 1"}}) {
    script("");
    const LpOut o = cplexlp(c.method);
    EXPECT_EQ(o.status, 1) << c.method;
    EXPECT_EQ(o.got, c.got) << c.method;
    EXPECT_EQ(count(calllog(), c.call), 1) << calllog();
    if (c.got == 0) continue;
    Array1<double> x = lptest::zeros(2);
    zanrowmngtstruct.duals = lptest::reals({o.pi[0]});
    EXPECT_GT(o.pi[0], 0) << c.method;  // positive on the violated lower side
    EXPECT_EQ(zanlpcheckinfeas_(x, g.lb, g.ub), 1) << c.method;
  }
}

// An unbounded LP: status 2 with the direction in the reduced costs, which the certified solve
// turns into a far point and a bound of minus infinity.
TEST_F(CplexClp, UnboundedLpComesWithItsRay) {
  Form f = lptest::smallform();  // min -x - y subject to x + 2y >= 4 only, x >= 0 unbounded
  f.lr = lptest::reals({4, -1e51, -1e51});
  f.ur = lptest::reals({1e51, 1e51, 1e51});
  f.ub = lptest::reals({1e51, 10});
  lptest::load(f);
  zanlpchgobj_(0, 2, f.obj);
  zanlpchgbds_(0, 2, f.lb, f.ub);
  const LpOut o = cplexlp(1);
  EXPECT_EQ(o.status, 2);
  EXPECT_GT(o.dj[0], 0);  // x grows without bound
  const lptest::Solved s = lptest::solve(f);
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.quality, 5);
  EXPECT_EQ(s.value, -zanspace.infinity);
}

// A basis read after a solve and copied back makes the next solve start at the optimum.
TEST_F(CplexClp, BasisRoundTripRestartsAtTheOptimum) {
  const Form f = lptest::smallform();
  lptest::load(f);
  ASSERT_EQ(lptest::solve(f).status, 0);
  Array1<int> cstat = lptest::ints({-1, -1}), rstat = lptest::ints({-1, -1, -1});
  int flag = 0;
  zanlpgetbase_(0, cstat, rstat, flag);
  ASSERT_EQ(flag, 1);
  EXPECT_EQ(cstat(1), 1);  // both columns basic at (1.6, 1.2)
  EXPECT_EQ(cstat(2), 1);
  zanlpchgbds_(0, 2, lptest::reals({0, 0}), lptest::reals({5, 5}));
  zanlpcopybase_(0, cstat, rstat);
  const lptest::Solved s = lptest::solve(f);
  EXPECT_EQ(s.status, 0);
  int it = -1;
  zanlpitcnt_(0, it);
  EXPECT_EQ(it, 0);
  // Without a solution there is no basis to read.
  zanlpchgobj_(0, 2, f.obj);
  flag = 0;
  zanlpgetbase_(0, cstat, rstat, flag);
  EXPECT_EQ(flag, 0);
}

// Row deletion, a coefficient change and new columns reach the library as the layer means
// them: the optimum of each stage is the one Clp gives.
TEST_F(CplexClp, RowAndColumnChangesGiveClpsOptima) {
  // The layer's solve, with room for the prices of rows the row management does not know.
  const auto layersolve = [](const Form& f) {
    Array1<double> x = lptest::zeros(f.n), dj = lptest::zeros(f.n), y = lptest::zeros(10);
    int status = -1, prices = 0;
    double v = 0;
    zanlpchgobj_(0, f.n, f.obj);
    zanlpchgbds_(0, f.n, f.lb, f.ub);
    zanlpsolvelp_(0, x, dj, 10, status, v, prices, y, 1e51);
    EXPECT_EQ(status, 0);
    return v;
  };
  double value[2][3];
  for (int b = 0; b < 2; ++b) {
    zanspace.lpsol = b == 0 ? 3 : 8;
    const Form f = lptest::smallform();
    lptest::load(f);
    // Two cuts x + y <= 2 and x - y >= 0.5 (LP rows 3 and 4), then the first one deleted.
    Array1<double> a = lptest::reals({1, 1, 1, -1}), lo = lptest::reals({-1e51, 0.5}),
                   up = lptest::reals({2, 1e51});
    Array1<int> ia = lptest::ints({1, 3, 5}), ja = lptest::ints({1, 2, 1, 2});
    zanlpaddrows_(0, 2, 4, lo, up, a, ia, ja);
    value[b][0] = layersolve(f);
    zanlpdelrows_(0, 3, 3);
    value[b][1] = layersolve(f);
    zanlpchgcoef_(0, 3, 2, -2.0);  // the cut left becomes x - 2y >= 0.5
    value[b][2] = layersolve(f);
    int rows = 0, cols = 0;
    zanlpnumrows_(0, rows);
    zanlpnumcols_(0, cols);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(cols, 2);
    zanlpexit_();
    zanrowmngtstruct = ZanRowMngt{};
  }
  EXPECT_NEAR(value[0][0], -2, 1e-9);
  EXPECT_NEAR(value[0][1], -2.75, 1e-9);     // x = 1.625, y = 1.125
  EXPECT_NEAR(value[0][2], -17.0 / 7, 1e-9);  // x = 25/14, y = 9/14
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(value[0][k], value[1][k], 1e-9) << k;
}

// Strong branching on the MILP's relaxation (n = 1.5): the same values as on Clp, the large
// value for the infeasible side.
TEST_F(CplexClp, StrongBranchingGivesClpsValues) {
  double down[2][1], up[2][1];
  for (int b = 0; b < 2; ++b) {
    zanspace.lpsol = b == 0 ? 3 : 8;
    const Form f = milpform();
    lptest::load(f);
    const lptest::Solved s = lptest::solve(f);
    ASSERT_EQ(s.status, 0);
    ASSERT_NEAR(s.x(1), 1.5, 1e-9);
    Array1<int> cols = lptest::ints({1});
    Array1<double> dn = lptest::zeros(1), upv = lptest::zeros(1);
    zanlpstrongbranch_(0, 1, 100, cols, dn, upv, s.x);
    EXPECT_EQ(cols(1), 1);  // the caller's list is back to 1-based
    down[b][0] = dn(1), up[b][0] = upv(1);
    zanlpexit_();
    zanrowmngtstruct = ZanRowMngt{};
  }
  EXPECT_NEAR(down[0][0], down[1][0], 1e-9);
  EXPECT_NEAR(up[0][0], up[1][0], 1e-9);
  EXPECT_EQ(down[0][0], 1e75);        // n <= 1 leaves x >= 2.5 and x <= 1.5: infeasible
  EXPECT_NEAR(up[0][0], 9.0, 1e-9);    // n >= 2: x = 1.5
}

// ---- LP statuses and retries ------------------------------------------------------------

struct LpStatusCase {
  const char* name;
  const char* script;
  int method;
  int status;               ///< the back end's result
  int got;                  ///< the solution flag
  bool copied;              ///< the point came back
  std::vector<std::string> calls;  ///< calls of the solve, in order
};

const LpStatusCase kLpStatus[] = {
    {"optimal", "", 2, 0, 1, true, {"CPXdualopt", "status 1 type 1"}},
    {"optimal_with_unscaled_infeasibilities", "lpstat=5", 2, 0, 1, true, {}},
    {"numerically_best", "lpstat=6", 2, 0, 1, true, {}},
    // Without a dual solution an optimal status proves no bound.
    {"numerically_best_without_duals", "lpstat=6;lpsoln=primal", 2, 19, 0, true, {}},
    {"optimal_without_any_solution_twice", "lpsoln=none,none", 2, 19, 0, false,
     {"CPXdualopt", "CPXsetintparam 1057 0", "CPXdualopt", "CPXsetintparam 1057 3",
      "CPXsetintparam 1029 0"}},
    {"other_stops", "lpstat=7", 2, 19, 1, true, {}},
    {"other_stops_9", "lpstat=9", 2, 19, 1, true, {}},
    {"iteration_limit", "lpstat=10", 2, 19, 1, true, {}},
    {"unknown_status", "lpstat=12", 2, 19, 1, true, {}},
    {"time_limit_copies_nothing", "lpstat=11", 2, 1963, 0, false, {}},
    {"time_limit_after_retry", "lpstat=4,11", 2, 1963, 0, false, {"CPXprimopt"}},
    // Unbounded or undecided: solved again by the primal simplex without reductions.
    {"unbounded_then_optimal", "lpstat=2,*", 2, 0, 1, true,
     {"CPXdualopt", "status 2 type 1", "CPXsetintparam 1057 0", "CPXprimopt",
      "CPXsetintparam 1057 3", "CPXsetintparam 1029 0"}},
    {"infeasible_or_unbounded_then_optimal", "lpstat=*,4,*", 3, 0, 1, true,
     {"CPXbaropt", "CPXdualopt", "CPXsetintparam 1057 0", "CPXprimopt"}},
    {"infeasible_or_unbounded_twice", "lpstat=4,4", 2, 19, 1, true, {"CPXprimopt"}},
    // Without a solution: again by the same method.
    {"no_solution_then_solution", "lpsoln=none,*", 2, 0, 1, true,
     {"CPXdualopt", "status 1 type 0", "CPXsetintparam 1057 0", "CPXdualopt", "status 1 type 1"}},
    {"network_method_switches_presolve_off", "", 4, 0, 1, true,
     {"CPXsetintparam 1030 1", "CPXsetintparam 1003 1", "CPXsetintparam 1030 0",
      "CPXsetintparam 1003 0", "CPXhybnetopt 1"}},
};

class CplexLpStatus : public CplexClp, public ::testing::WithParamInterface<LpStatusCase> {};

TEST_P(CplexLpStatus, MapsAndRetries) {
  const LpStatusCase& c = GetParam();
  const Form f = lptest::smallform();
  lptest::load(f);
  zanlpchgobj_(0, 2, f.obj);
  script(c.script);
  const LpOut o = cplexlp(c.method);
  EXPECT_EQ(o.status, c.status);
  EXPECT_EQ(o.got, c.got);
  if (c.copied) {
    EXPECT_NEAR(o.x[0], 1.6, 1e-9);
    EXPECT_NEAR(o.obj, -2.8, 1e-9);
  } else {
    EXPECT_EQ(o.x[0], -7);
  }
  EXPECT_TRUE(inorder(calllog(), c.calls));
  const bool retried = std::string(c.script).find(',') != std::string::npos;
  EXPECT_EQ(count(calllog(), "CPXsetintparam 1057 0"), retried ? 1 : 0) << calllog();
}

INSTANTIATE_TEST_SUITE_P(CplexClp, CplexLpStatus, ::testing::ValuesIn(kLpStatus),
                         [](const auto& i) { return std::string(i.param.name); });

// An infeasible verdict reached below the usual feasibility tolerance is solved again at it.
TEST_F(CplexClp, InfeasibleVerdictIsSolvedAgainAtTheUsualTolerance) {
  const Form f = lptest::infeasibleform();
  lptest::load(f);
  zanspace.subfeastol = 1e-9;
  Array1<double> x = lptest::zeros(2), dj = lptest::zeros(2), y = lptest::zeros(1);
  int status = -1, got = 0;
  double obj = 0;
  zanlpchgobj_(0, 2, f.obj);
  zanlpsolvelp_(0, x, dj, 10, status, obj, got, y, 1e51);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(inorder(calllog(), {"CPXsetdblparam 1016 1e-09", "CPXdualopt",
                                  "CPXsetdblparam 1016 1e-06", "CPXdualopt"}));
}

// ---- Failing calls -----------------------------------------------------------------------

struct FailCase {
  const char* name;
  const char* script;
  int method;
  int status;
  const char* err;
};

const FailCase kLpFail[] = {
    {"screen", "failparam=1035", 2, 100, "Failure to turn on/off theDisplay to screen, error 1999.\n"},
    {"threads", "failparam=1067", 2, 100, "Failure to turn on/off thethreads, error 1999.\n"},
    {"presolve", "failparam=1030", 2, 100, "Failure to turn on/off thepresolver, error 1999.\n"},
    {"aggregator", "failparam=1003", 2, 100, "Failure to turn on/off theaggregator, error 1999.\n"},
    {"network_presolve_off", "failparam=1030:0", 4, 100,
     "Failure to turn on/off thepresolver, error 1999.\n"},
    {"optimality", "failparam=1014", 2, 100, "Failure to change optimality, error 1999.\n"},
    {"feasibility", "failparam=1016", 2, 100, "Failure to change feasibility, error 1999.\n"},
    {"time_limit", "failparam=1039", 2, 100, "Failure to change Time Limit, error 1999.\n"},
    {"cutoff", "failparam=2007", 2, 100, "Failure to change cutoff, error 1999.\n"},
    {"advanced_start", "failparam=1001", 2, 100, "Failure to turn on/off theadvBasis, error 1999.\n"},
    {"solution_information", "fail=CPXsolninfo", 2, 100, "Failed to obtain solution information\n"},
    {"solution_information_after_retry", "lpstat=4,*;fail=CPXsolninfo@2", 2, 100,
     "Failed to obtain solution information\n"},
    {"no_reductions", "lpstat=4,*;failparam=1057:0", 2, 100,
     "Failure to turn on/off theno reductions, error 1999.\n"},
    {"reductions_back_on", "lpstat=4,*;failparam=1057:3", 2, 100,
     "Failure to turn on/off theprimal dual reductions, error 1999.\n"},
    {"pricing", "lpstat=4,*;failparam=1029", 2, 100,
     "Failure to turn on/off theauto pricing , error 1999.\n"},
    // The point came back, the prices did not: no bound.
    {"dual_solution", "fail=CPXsolution@2", 2, 19, "Failed to obtain solution.\n"},
};

class CplexLpFail : public CplexClp, public ::testing::WithParamInterface<FailCase> {};

TEST_P(CplexLpFail, EndsWithItsMessage) {
  const FailCase& c = GetParam();
  const Form f = lptest::smallform();
  lptest::load(f);
  zanlpchgobj_(0, 2, f.obj);
  script(c.script);
  ::testing::internal::CaptureStderr();
  const LpOut o = cplexlp(c.method);
  zanio::flushall();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err);
  EXPECT_EQ(o.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(CplexClp, CplexLpFail, ::testing::ValuesIn(kLpFail),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- MIP statuses, retries and the callback ---------------------------------------------

struct MipStatusCase {
  const char* name;
  const char* script;
  int status;
  double objective;   ///< when the status is 0
  bool point;         ///< the MIP solution came back
};

const MipStatusCase kMipStatus[] = {
    {"optimal", "", 0, 9, true},
    {"optimal_within_tolerance_gives_the_bound", "mipstat=102;mipbound=8.75", 0, 8.75, true},
    {"time_limit_with_solution_gives_the_bound", "mipstat=107;mipbound=8.5", 0, 8.5, true},
    {"aborted_with_solution_gives_the_bound", "mipstat=113;mipbound=8.5", 0, 8.5, true},
    // Without a solution a stopped search gives its best bound and nothing else.
    {"time_limit_without_solution_gives_the_bound", "mipstat=108;mipbound=8.25", 0, 8.25, false},
    {"aborted_without_solution_gives_the_bound", "mipstat=114;mipbound=8.5", 0, 8.5, false},
    // The library's values for a search that has no bound yet, and a bound that is no number.
    {"time_limit_without_solution_or_bound", "mipstat=108;mipbound=-1e75", 19, 0, false},
    {"aborted_without_solution_or_bound", "mipstat=114;mipbound=1e75", 19, 0, false},
    {"aborted_with_a_bound_that_is_no_number", "mipstat=114;mipbound=nan", 19, 0, false},
    // A stopped search whose bound cannot be read proves nothing, with a solution or without;
    // the optimum needs no bound.
    {"time_limit_with_solution_bound_not_read", "mipstat=107;fail=CPXgetbestobjval", 19, 0, false},
    {"aborted_without_solution_bound_not_read", "mipstat=114;mipbound=8.5;fail=CPXgetbestobjval",
     19, 0, false},
    {"optimal_bound_not_read", "fail=CPXgetbestobjval", 0, 9, true},
    {"infeasible", "mipstat=103", 1, 0, false},
    {"unbounded", "mipstat=118", 2, 0, false},
    {"node_limit", "mipstat=105", 19, 0, false},
    {"error", "mipstat=109", 19, 0, false},
    {"other", "mipstat=117", 19, 0, false},
    {"outside_the_range", "mipstat=120", 19, 0, false},
    {"unscaled_infeasibilities_then_optimal", "mipstat=115,*", 0, 9, true},
    {"unscaled_infeasibilities_twice", "mipstat=115,115", 19, 0, false},
};

class CplexMipStatus : public CplexClp, public ::testing::WithParamInterface<MipStatusCase> {};

TEST_P(CplexMipStatus, MapsToTheLayersStatusAndBound) {
  const MipStatusCase& c = GetParam();
  loadmip(milpform());
  script(c.script);
  const MipOut o = cplexmip();
  EXPECT_EQ(o.status, c.status);
  if (c.status == 0) { EXPECT_NEAR(o.obj, c.objective, 1e-9); }
  if (c.point) {
    EXPECT_NEAR(o.x[0], std::round(o.x[0]), 1e-9);  // an integer n
    EXPECT_GE(o.x[0] + o.x[1], 3.5 - 1e-6);
    EXPECT_GE(o.nsol, 1);
  } else {
    EXPECT_EQ(o.x[0], -7);
  }
  if (c.status == 0 && !c.point) { EXPECT_EQ(o.nsol, 0); }  // the bound only
  const bool retry = std::string(c.script).find("115") != std::string::npos;
  if (retry) {
    EXPECT_TRUE(inorder(calllog(), {"CPXmipopt", "status 115", "CPXchgobjsen -1",
                                    "CPXchgobjsen 1", "CPXsetintparam 1057 0", "CPXmipopt",
                                    "CPXsetintparam 1057 2"}));
  }
  EXPECT_EQ(count(calllog(), "CPXmipopt"), retry ? 2 : 1);
  // The clean-up leaves the cutoff off and the screen output off.
  EXPECT_TRUE(inorder(calllog(), {"CPXsetdblparam 2007 1e+75", "CPXsetintparam 1035 0"}));
}

INSTANTIATE_TEST_SUITE_P(CplexClp, CplexMipStatus, ::testing::ValuesIn(kMipStatus),
                         [](const auto& i) { return std::string(i.param.name); });

// The MIP solve itself: the optimum with its pool, an infeasible MIP under a cutoff, and the
// parameters of the solve in their order.
TEST_F(CplexClp, MipSolveGivesTheOptimumAndItsPool) {
  loadmip(milpform());
  MipOut o = cplexmip();
  ASSERT_EQ(o.status, 0);
  EXPECT_NEAR(o.obj, 9, 1e-9);
  EXPECT_NEAR(o.bound, 9, 1e-9);
  ASSERT_GE(o.nsol, 1);
  Array1<double> x = lptest::zeros(2);
  double f = 0;
  zanlpmipsoln_(1, 1, x, f);
  EXPECT_NEAR(f, 9, 1e-9);
  EXPECT_NEAR(3 * x(1) + 2 * x(2), 9, 1e-9);
  EXPECT_TRUE(inorder(calllog(),
                      {"CPXsetdblparam 1039 1e+75", "CPXsetintparam 1067 1", "CPXsetintparam 1035 0",
                       "CPXsetdblparam 1014 1e-09", "CPXsetdblparam 1016 0.001",
                       "CPXsetdblparam 2007 1e+51", "CPXsetdblparam 2009 0",
                       "CPXsetdblparam 2008 1e-06", "CPXsetintparam 2058 1",
                       "CPXsetinfocallbackfunc", "CPXmipopt"}));
  // Below the relaxation's value nothing is left.
  MipArgs a;
  a.cutoff = 8;
  o = cplexmip(a);
  EXPECT_EQ(o.status, 1);
}

struct CallbackCase {
  const char* name;
  MipArgs args;
  const char* script;
  bool stopped;   ///< the callback stopped the search
  int status;
};

const CallbackCase kCallback[] = {
    {"runs_to_the_end", {10, 0, 0, 1e51, 1000000, -1}, "", false, 0},
    // Past the deadline at its first call, before an incumbent exists: the root's bound.
    {"deadline", {-1, 0, 0, 1e51, 0, -1}, "", true, 0},
    // Every incumbent of a search under a cutoff lies below it: the first one past the minimum
    // node count stops the search.
    {"incumbent_below_the_cutoff", {10, 0, 0, 100, -1, -1}, "", true, 0},
    {"not_before_the_minimum_node_count", {10, 0, 0, 100, 1000000, -1}, "", false, 0},
    {"gap_not_read", {10, 0, 0, 100, -1, -1}, "fail=CPXgetcallbackinfo:125", false, 0},
    {"node_count_not_read", {10, 0, 0, 100, -1, -1}, "fail=CPXgetcallbackinfo:103", false, 0},
    {"incumbent_flag_not_read", {10, 0, 0, 100, -1, -1}, "fail=CPXgetcallbackinfo:109", false, 0},
    {"clock_not_read", {-1, 0, 0, 1e51, 1000000, -1}, "fail=CPXgettime@2+", false, 0},
};

class CplexCallback : public CplexClp, public ::testing::WithParamInterface<CallbackCase> {};

TEST_P(CplexCallback, StopsAsItsRecordSays) {
  const CallbackCase& c = GetParam();
  loadmip(milpform());
  script(c.script);
  const MipOut o = cplexmip(c.args);
  const std::string log = calllog();
  EXPECT_EQ(log.find("callback stop") != std::string::npos, c.stopped) << log;
  EXPECT_EQ(o.status, c.status);
  if (o.status == 0) {
    // A stopped search gives its best bound, never more than the MIP's optimum.
    EXPECT_LE(o.obj, 9 + 1e-9);
    EXPECT_LE(o.bound, o.obj + 1e-9);
    if (!c.stopped) { EXPECT_NEAR(o.obj, 9, 1e-9); }
  }
}

INSTANTIATE_TEST_SUITE_P(CplexClp, CplexCallback, ::testing::ValuesIn(kCallback),
                         [](const auto& i) { return std::string(i.param.name); });

// A search that the deadline stops at its first call, before it has a solution (status 114),
// gives the root's bound (the LP's 8.5) and nothing else: no point and no pool. A bound at or
// past the cutoff is not one the search stopped at, and proves nothing.
TEST_F(CplexClp, StopWithoutASolutionGivesTheBestBoundOnly) {
  struct Stop {
    const char* name;
    const char* script;
    double tlim, cutoff;
    int status;
    double objective;
  };
  for (const Stop& c : {Stop{"at_the_root", "", -1, 1e51, 0, 8.5},
                        Stop{"bound_at_the_cutoff", "mipstat=114;mipbound=8.5", 10, 8.5, 19, 0},
                        Stop{"bound_below_the_cutoff", "mipstat=114;mipbound=8.5", 10, 8.75, 0,
                             8.5}}) {
    SCOPED_TRACE(c.name);
    loadmip(milpform());
    script(c.script);
    MipArgs a;
    a.tlim = c.tlim;
    a.cutoff = c.cutoff;
    const MipOut o = cplexmip(a);
    const std::string log = calllog();
    EXPECT_NE(log.find("status 114"), std::string::npos) << log;
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.nsol, 0);
    EXPECT_EQ(o.x[0], -7);
    if (c.status != 0) continue;
    EXPECT_NEAR(o.obj, c.objective, 1e-9);
    EXPECT_EQ(o.bound, o.obj);
  }
}

struct MipFailCase {
  const char* name;
  const char* script;
  const char* err;
};

const MipFailCase kMipFail[] = {
    {"timer", "fail=CPXgettime", "Failed to initialize timer.\n"},
    {"time_limit", "failparam=1039", "Failure to change Time Limit, error 1999.\n"},
    {"threads", "failparam=1067", "Failure to turn on/off thethreads, error 1999.\n"},
    {"optimality", "failparam=1014", "Failure to change optimality, error 1999.\n"},
    {"feasibility", "failparam=1016", "Failure to change feasibility, error 1999.\n"},
    {"relative_gap", "failparam=2009", "Failure to change relative optimality, error 1999.\n"},
    {"absolute_gap", "failparam=2008", "Failure to change absolute optimality, error 1999.\n"},
    {"emphasis", "failparam=2058", "Failure to turn on/off theOptimality/Feasibility, error 1999.\n"},
    // The cutoff fails at the start and again at the clean-up, which goes on.
    {"cutoff", "failparam=2007",
     "Failure to change cutoff, error 1999.\nFailure to change cutoff, error 1999.\n"},
    {"screen", "failparam=1035",
     "Failure to turn on/off theDisplay to screen, error 1999.\n"
     "Failure to turn on/off theDisplay to screen, error 1999.\n"},
    {"retry_reductions", "mipstat=115;failparam=1057:0",
     "Failure to turn on/off theprimal/dual reduction, error 1999.\n"},
    {"retry_reductions_after", "mipstat=115;failparam=1057:2",
     "Failure to turn on/off theprimal/dual reduction, error 1999.\n"},
    {"solution_information", "fail=CPXsolninfo", "Failed to obtain solution information\n"},
    {"solution", "fail=CPXsolution", "Failed to obtain solution.\n"},
};

class CplexMipFail : public CplexClp, public ::testing::WithParamInterface<MipFailCase> {};

// Every failing call ends the solve with status 19, no point and no pool.
TEST_P(CplexMipFail, EndsWithTroubleAndItsMessage) {
  const MipFailCase& c = GetParam();
  loadmip(milpform());
  script(c.script);
  ::testing::internal::CaptureStderr();
  const MipOut o = cplexmip();
  zanio::flushall();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err);
  EXPECT_EQ(o.status, 19);
  EXPECT_EQ(o.nsol, 0);
}

INSTANTIATE_TEST_SUITE_P(CplexClp, CplexMipFail, ::testing::ValuesIn(kMipFail),
                         [](const auto& i) { return std::string(i.param.name); });

void printlog() { std::fputs(calllog().c_str(), stderr); }

// The interrupt path ends the process from inside the solve, and the back end's slot table
// goes with the program's static objects: the layer and its problems are freed at the exit
// first (an exit handler registered after the table was made runs before its destruction).
void freelayer() { zanlpexit_(); }

// An interrupt during the MIP solve stops it through the callback, and the run then leaves
// by the interrupt path once the library has returned (the test's safe point ends the process
// with status 130; the library's log, printed at the exit, shows the order).
TEST_F(CplexClp, InterruptDuringAMipSolveTakesTheInterruptPath) {
  loadmip(milpform());
  for (const bool handler : {false, true}) {
    EXPECT_EXIT(
        {
          if (handler) zanresetsignalhandler_();  // the program's handler, or none
          script("mipsigint=1");
          std::atexit(freelayer);
          std::atexit(printlog);  // runs first, while the library is loaded
          const MipOut o = cplexmip();
          (void)o;
          std::exit(0);  // not reached
        },
        ::testing::ExitedWithCode(130),
        "raise SIGINT\ncallback stop at node 0\ncallbacks 1\nstatus 114\n");
  }
  // Without an interrupt, the disposition of SIGINT is what it was before the solve.
  struct sigaction before {}, after {};
  sigaction(SIGINT, nullptr, &before);
  const MipOut o = cplexmip();
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(before.sa_handler, after.sa_handler);
}

// ---- Environment and problems -----------------------------------------------------------

TEST_F(CplexClp, SecondInitialisationKeepsTheEnvironmentAndFreesTheOldSlots) {
  lptest::load(lptest::smallform());
  script("");
  EXPECT_EQ(liveproblems(), 2);
  zancplexinit_(2, 1);
  EXPECT_EQ(liveproblems(), 0);
  zancplexinitlp_(0);
  EXPECT_EQ(liveproblems(), 1);
  EXPECT_EQ(count(calllog(), "CPXopenCPLEX"), 0);
  double inf = 0;
  zancplexgetinfinity_(inf);
  EXPECT_EQ(inf, 1e20);
  EXPECT_EQ(zanlpinterfacestruct.lpinfinity, 1e20);
}

TEST_F(CplexClp, FailuresToFreeAndCloseAreReported) {
  lptest::load(lptest::smallform());
  // A hold of the test's own keeps the library loaded past the back end's exit.
  void* held = dlopen(ZAN_CPLEX_CLP, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(held, nullptr);
  script("fail=CPXfreeprob@1,CPXcloseCPLEX");
  ::testing::internal::CaptureStderr();
  zancplexfree_(0);
  zancplexexit_();
  zanio::flushall();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "CPXfreeprob failed, error code 1999.\n"
            "Could not close CPLEX environment.\n"
            "CPLEX Error  1999: Failure asked for by the test script.\n");
  EXPECT_EQ(zancplex::library().handle, nullptr);  // the library is closed all the same
  // The problem and the environment that the failures left open are the test's to free.
  const auto release = reinterpret_cast<int (*)()>(dlsym(held, "zancpxclp_release"));
  ASSERT_NE(release, nullptr);
  EXPECT_EQ(release(), 2);
  dlclose(held);
}

TEST_F(CplexClp, ProblemThatCannotBeCreatedStopsTheRun) {
  zancplexinit_(2, 1);
  EXPECT_EXIT(
      {
        script("fail=CPXcreateprob");
        zancplexinitlp_(0);
      },
      ::testing::ExitedWithCode(1), "Failed to create CPLEX problem.\n");
}

TEST_F(CplexClp, EnvironmentThatCannotBeOpenedStopsTheRun) {
  EXPECT_EXIT(
      {
        zancplexexit_();
        ASSERT_EQ(zancplex::load(ZAN_CPLEX_CLP), 0);
        script("fail=CPXopenCPLEX");
        zancplexinit_(2, 1);
      },
      ::testing::ExitedWithCode(1),
      "Could not open CPLEX environment.\nCPLEX Error  1999: Failure asked for by the test "
      "script.\nExecution will now stop.\n");
}

TEST_F(CplexClp, ProblemFileIsWrittenInLpFormat) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zancplexclp-lp-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  lptest::load(milpform());
  zanlpwriteprob_(0);
  std::filesystem::current_path(here);
  std::ifstream in(dir / "cplex.lp");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Subject To"), std::string::npos) << text.str();
  std::filesystem::remove_all(dir);
}

}  // namespace
