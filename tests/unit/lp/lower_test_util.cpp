// The wrapped services of the lower-bounding tests and the scenario runner.
#include "lower_test_util.h"

#include <cmath>

#include "../frontend/fe_harness.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zancorecalls.h"
#include "newsolver/lp/zanlp.h"
#include "newsolver/lp/zanrowmngt.h"
#include "newsolver/reduce/zanreduce.h"

namespace {

// The wrappers keep the signatures of the routines they replace and so have no room for a context
// argument; switches and records travel through this object instead.
lowertest::Wraps state;
std::function<void()> current;
// Point at the search's own bound arrays while a scenario runs and are null otherwise.
const Array1<double>* searchlo = nullptr;
const Array1<double>* searchup = nullptr;

// Gives a zeroed array with at least one entry, so n = 0 still yields a valid array to pass on.
Array1<double> sized(int n) {
  Array1<double> a;
  EXPECT_EQ(zanmem::zanchksizereal(a, n > 0 ? n : 1), 0);
  for (int i = 1; i <= a.size(); ++i) a(i) = 0;
  return a;
}

}  // namespace

// ---- Wrapped services ---------------------------------------------------------------------

extern "C" void ZAN_REAL_SOLVE(int& status, int n, const Array1<double>& obj, Array1<double>& lb,
                               Array1<double>& ub, Array1<double>& x, Array1<double>& marg,
                               double& value, double& dualvalue, int ptype, int pvar,
                               double newbound, const Array1<double>& altobj, double cutoff);

// Records the request, passes it to the real solver unchanged, then lets the script overwrite
// status and values, so the caller sees the scripted result as if the LP had returned it.
extern "C" void ZAN_WRAP_SOLVE(int& status, int n, const Array1<double>& obj, Array1<double>& lb,
                               Array1<double>& ub, Array1<double>& x, Array1<double>& marg,
                               double& value, double& dualvalue, int ptype, int pvar,
                               double newbound, const Array1<double>& altobj, double cutoff) {
  // Logged before the real solve, so the method and row count are those at entry. The size minus
  // one is then this solve's number: the first solve gets 0.
  state.solves.push_back({zanspace.lpalg, ptype, cutoff, zanrowmngtstruct.lpnumrows});
  ZAN_REAL_SOLVE(status, n, obj, lb, ub, x, marg, value, dualvalue, ptype, pvar, newbound,
                 altobj, cutoff);
  if (state.script) state.script(static_cast<int>(state.solves.size()) - 1, status, value,
                                 dualvalue);
}

extern "C" int ZAN_REAL_GENCUTS(int nodelevel, int nodeid, int round, const ZanFamilyFlags& f,
                                const Array1<double>& x, const Array1<double>& lb,
                                const Array1<double>& ub, int n);

// Runs the real families first and then the test's extra rows, which therefore come last in the
// buffer.
extern "C" int ZAN_WRAP_GENCUTS(int nodelevel, int nodeid, int round, const ZanFamilyFlags& f,
                                const Array1<double>& x, const Array1<double>& lb,
                                const Array1<double>& ub, int n) {
  state.flags.push_back(f);
  int rows = ZAN_REAL_GENCUTS(nodelevel, nodeid, round, f, x, lb, ub, n);
  if (state.roundrows) {
    state.roundrows(round, x);
    // The count returned by the real routine misses the rows just appended, so it is taken again
    // from the buffer's counter.
    rows = zanrowmngtstruct.rowcnt;
  }
  return rows;
}

extern "C" void ZAN_REAL_INITREL(int n, int nodelevel, int nodeid, ZanInitTarget kind,
                                 const Array1<double>& lb, const Array1<double>& ub,
                                 const Array1<double>& x, int& rows, int& nnz);

// Counts the call and notes its target even when no McCormick rows are wanted; in that case the
// real rows and counts pass through untouched.
extern "C" void ZAN_WRAP_INITREL(int n, int nodelevel, int nodeid, ZanInitTarget kind,
                                 const Array1<double>& lb, const Array1<double>& ub,
                                 const Array1<double>& x, int& rows, int& nnz) {
  ++state.initcalls;
  state.targets.push_back(kind);
  ZAN_REAL_INITREL(n, nodelevel, nodeid, kind, lb, ub, x, rows, nnz);
  if (!state.mccormick) return;
  lowertest::mccormickrows(kind, lb, ub);
  const ZanRowMngt& r = zanrowmngtstruct;
  // Added rows make the real counts stale. They are read again from the store that received the
  // rows: the init store for kStore, the row buffer otherwise.
  rows = kind == ZanInitTarget::kStore ? r.initcnt : r.rowcnt;
  nnz = kind == ZanInitTarget::kStore ? r.initnnz : r.rownnz;
}

// The root preprocessing settles nothing and finds no point.
extern "C" void ZAN_WRAP_PRE(int, Array1<double>&, Array1<double>&, Array1<double>&,
                             Array1<double>&, Array1<double>&, Array1<double>&, Array1<double>&,
                             double&, double&, double&, int&, int& outcome, int&, int&) {
  outcome = 0;
  zanspace.missingbounds = 0;
}

// In place of the search: the scenario on the built problem; the run then ends as stopped.
extern "C" void ZAN_WRAP_MAIN(Array1<double>& xlo, Array1<double>& xup, int, int, int, int, int,
                              int, int, int, int, double&, Array1<double>&, Array1<double>&,
                              Array1<double>&, int& status, int&) {
  // Set first because a failing ASSERT_EQ below returns at once, and the caller must get this
  // status then too.
  status = 9;
  ZanSpace& s = zanspace;
  searchlo = &xlo;
  searchup = &xup;
  s.baskp = 0;
  // Drops what the lower bounding remembered from an earlier run in the same process, so that
  // scenarios do not depend on their order.
  zanlowerboundstate = ZanLowerBoundState{};
  ASSERT_EQ(zaninitlpsolver_(s.n, s.alin, s.ialin, s.jalin, zannlpcore::s.mlin, s.lrlin,
                             s.urlin, xlo, xup),
            0);
  s.lpinit = 1;  // the layer is open, as after the root preprocessing: the run's end closes it
  if (current) current();
  // xlo and xup belong to the caller, so the pointers must not outlive this call.
  searchlo = searchup = nullptr;
}

// ---- Harness ----------------------------------------------------------------------------------

namespace lowertest {

Wraps& wraps() { return state; }
// Dereferences a pointer that is null outside a scenario, so neither accessor may be called before
// or after one.
const Array1<double>& problemlo() { return *searchlo; }
const Array1<double>& problemup() { return *searchup; }

// The reset at the start wipes all switches, so a test must set script, roundrows or mccormick
// inside the scenario, not before this call. Nothing is reset at the end, which keeps the records
// readable after the run.
int run(const std::string& model, const std::function<void()>& scenario) {
  state = Wraps{};
  current = scenario;
  fetest::enter_scratch_directory();
  const fetest::RunResult r = fetest::run_model(model);
  current = nullptr;
  return r.status;
}

// Appends four rows that enclose w = x*y over the box. For x in [1, 3] and y in [2, 4] they read
// 2x + y - w <= 2, 4x + 3y - w <= 12, -4x - y + w <= -4 and -2x - 3y + w <= -6; the point (2, 3,
// 6) satisfies them all. The rows depend on lb and ub, so they hold for that box and the boxes
// inside it.
void mccormickrows(ZanInitTarget kind, const Array1<double>& lb, const Array1<double>& ub) {
  const ZanSpace& s = zanspace;
  ZanRowMngt& r = zanrowmngtstruct;
  const bool store = kind == ZanInitTarget::kStore;
  for (int k = 1; k <= s.mbil; ++k) {
    const int x = s.bilx(k), y = s.bily(k), w = s.bilw(k);
    // A square would put the same column into a row twice.
    if (x == y) continue;
    const double lx = lb(x), ux = ub(x), ly = lb(y), uy = ub(y);
    // The bounds become coefficients and their products right-hand sides, so one huge or infinite
    // bound drops all four rows of the product.
    if (std::fabs(lx) > 1e10 || std::fabs(ux) > 1e10 || std::fabs(ly) > 1e10 ||
        std::fabs(uy) > 1e10)
      continue;
    // (coefficient of x, of y, of w, upper side); lower side -infinity.
    const double rows[4][4] = {{ly, lx, -1, lx * ly},
                               {uy, ux, -1, ux * uy},
                               {-uy, -lx, 1, -lx * uy},
                               {-ly, -ux, 1, -ux * ly}};
    for (const auto& row : rows) {
      const double vals[3] = {row[0], row[1], row[2]};
      const int cols[3] = {x, y, w};
      // Both branches append the same row; they differ in the store, with its own counters and
      // capacity limits.
      const int rc =
          store ? zanappendrow_(r.inita, r.initia, r.initja, r.initlr, r.initur, r.initglob,
                                r.initcnt, r.initnnz, r.initcntmax, r.initnnzmax, 3, vals,
                                cols, -s.infinity, row[3], 0)
                : zanappendrow_(r.rowa, r.rowia, r.rowja, r.rowlr, r.rowur, r.rowglob,
                                r.rowcnt, r.rownnz, r.rowcntmax, r.rownnzmax, 3, vals, cols,
                                -s.infinity, row[3], 0);
      EXPECT_EQ(rc, 0);
    }
  }
}

// Plays one search node: takes the root box, narrows it to the node's, optionally reduces it, and
// hands the midpoint to the lower bounding. It needs a running scenario for the root bounds and
// the open LP layer.
Result lowerbound(const Node& node) {
  const ZanSpace& s = zanspace;
  const int n = s.n, norig = s.norig;
  Result res;
  res.lb = sized(n), res.ub = sized(n), res.x = sized(n);
  for (int i = 1; i <= n; ++i) {
    res.lb(i) = problemlo()(i), res.ub(i) = problemup()(i);
    // An empty or short node.lo leaves the remaining variables at their root bounds, as
    // auxiliaries always are at this point. The test looks at lo alone, so up must be at least as
    // long.
    if (i <= norig && static_cast<std::size_t>(i) <= node.lo.size())
      res.lb(i) = node.lo[static_cast<std::size_t>(i - 1)],
      res.ub(i) = node.up[static_cast<std::size_t>(i - 1)];
  }
  if (node.reduce) {
    int r = 0, infeasible = 0;
    // Tightens res.lb and res.ub in place, with 1e51 passed as the upper bound, so that no
    // incumbent helps the reduction.
    zanuser1_(res.lb, res.ub, 1e51, nullptr, n, r, 0, node.level, problemlo(), problemup(),
              infeasible);
    // On this path value, dualvalue and x keep their zero defaults, so callers must look at status
    // before reading them.
    if (r == 2) {  // the search closes the node before its lower bounding
      res.status = 1;
      return res;
    }
  }
  for (int i = 1; i <= n; ++i) {
    const double lo = res.lb(i), up = res.ub(i);
    // The midpoint needs two finite sides: [2, 6] gives 4, while [3, 1e51] gives 0.
    res.x(i) = std::fabs(lo) < 1e20 && std::fabs(up) < 1e20 ? (lo + up) / 2 : 0;
  }
  Array1<double> xloc = sized(norig), start = sized(n), marg = sized(n), altobj = sized(n);
  Array1<double> margloc = sized(norig), piloc = sized(std::max(s.maxrows, 1));
  // A vector shorter than n leaves the other coefficients at zero; a longer one would run past the
  // array.
  for (std::size_t j = 0; j < node.altobj.size(); ++j)
    altobj(static_cast<int>(j) + 1) = node.altobj[j];
  // Starts from the worst values, +infinity above and -infinity below, so a bound that is never
  // set cannot pass for a real one.
  res.value = s.infinity;
  res.dualvalue = -s.infinity;
  res.firstpass = res.best = -s.infinity;
  // The incumbent comes from zanspace.zub, so a scenario sets it there, while zubnode and
  // zubreducenode come from the node. The box in res may be tightened further by this call, so the
  // returned lb and ub need not equal the node's.
  zannlpuser2_(s.zub, res.lb, res.ub, res.x, xloc, start, problemlo(), problemup(), res.value,
               res.dualvalue, marg, res.tightened, n, res.status, node.ptype, node.pvar,
               node.newbound, altobj, node.level, node.mipflag, node.id, node.parent, node.zubreducenode,
               node.zubnode, node.feasknown, 1, res.lbpoint, margloc, piloc, node.pass,
               res.firstpass, res.best, 0, 0, 0.0, -s.infinity);
  return res;
}

}  // namespace lowertest
