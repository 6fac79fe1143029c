// One local NLP solve: choice of the local solver, projection of the start, bounds of the
// local-NLP form, time and error caps, the solver call, clean-up and acceptance of the
// solution, and the learned call periods of the solvers.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "newsolver/convexity/zanconvexity.h"
#include "newsolver/core/zancore.h"
#include "newsolver/core/zanfrontendhooks.h"
#include "newsolver/core/zanoptioninputs.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/local/zanlocal.h"

namespace {

constexpr int kIpoptCode = 9;
constexpr int kFilterCode = 10;
constexpr std::size_t kIpoptSlot = 4;  // element of the slot tables (slot 5)

// Driver state kept for the whole run.
struct DriverState {
  int counter = 1;               // one more for every solve started
  std::array<int, 5> gains{};    // consecutive successes (> 0) or failures (< 0) per slot
  int nowins = 1;                // 1 until the first success of the run
  int ipoptcalls = 0;            // interior-point solves made
};
DriverState driver;

int slotOf(int code) { return zans2i_(code); }

// Restores on every way out what one call replaces: a bound of variable pvar and baskp.
struct CallGuard {
  Array1<double>* bound = nullptr;
  int var = 0;
  double saved = 0;
  bool basis = false;
  int savedbaskp = 0;
  ~CallGuard() {
    if (bound != nullptr) (*bound)(var) = saved;
    if (basis) zanspace.baskp = savedbaskp;
  }
};

// The work vectors of the solve hold at least n variables and m rows.
bool sizeWork(int m, int n) {
  ZanSpace& s = zanspace;
  const int rows = m > 1 ? m : 1;
  return zanmem::zanchksizereal(s.nlpsxin, n) == 0 && zanmem::zanchksizereal(s.nlpslc, n) == 0 &&
         zanmem::zanchksizereal(s.nlpsuc, n) == 0 && zanmem::zanchksizereal(s.nlpsmarg, n) == 0 &&
         zanmem::zanchksizereal(s.nlpslr, rows) == 0 &&
         zanmem::zanchksizereal(s.nlpsur, rows) == 0 &&
         zanmem::zanchksizereal(s.nlpspivec, rows) == 0 &&
         zanmem::zanchksizereal(s.nlpsx, n + rows) == 0;
}

// Stops the run in order: a request the program cannot serve ends the search as stopped.
void orderlyStop(std::initializer_list<const char*> lines) {
  for (const char* line : lines) zanio::writefree(zanio::kScreen, {line});
  zannotimeleft_();
}

void debugLine(const char* text) {
  if (zanspace.debug > 9) zanio::writefree(zanspace.dout, {text});
}

// Start point projected into the box (a NaN coordinate enters at its lower bound).
void projectStart(const Array1<double>& lo, const Array1<double>& up, const Array1<double>& x,
                  int n) {
  ZanSpace& s = zanspace;
  for (int j = 1; j <= n; ++j) {
    double v = x(j);
    if (std::isnan(v) || v < lo(j)) v = lo(j);
    if (v > up(j)) v = up(j);
    s.nlpsxin(j) = v;
  }
}

// Bounds of the local-NLP form: row constants move into the sides; the objective row and the
// relaxation-only convex rows are free.
void buildBounds(int m, int n, const Array1<double>& lo, const Array1<double>& up) {
  ZanSpace& s = zanspace;
  for (int i = 1; i <= m - 1; ++i) {
    const int k = s.mapm(i);
    s.nlpslr(i) = s.lr(k) - s.feval(k + 1);
    s.nlpsur(i) = s.ur(k) - s.feval(k + 1);
  }
  if (m >= 1) s.nlpslr(m) = -s.infinity, s.nlpsur(m) = s.infinity;
  for (int t = 1; t <= zannlpcore::s.nconvreq; ++t) {
    const int i = s.convreq(t);
    if (i >= 1 && i <= m) s.nlpslr(i) = -s.infinity, s.nlpsur(i) = s.infinity;
  }
  for (int i = 1; i <= n; ++i) {
    s.nlpslc(i) = lo(s.mapn(i));
    s.nlpsuc(i) = up(s.mapn(i));
  }
}

// Row values into nlpsx(n+1..n+m) and Jacobian values into b at the point nlpsx(1..n).
void evaluateRows(int m, int n) {
  ZanSpace& s = zanspace;
  for (int i = n + 1; i <= n + m; ++i) s.nlpsx(i) = 0;  // the evaluator adds into the rows
  int mode = 1;
  zanconsupdatejac_(mode, s.nlpsx.data(), s.nlpsx.data() + n, s.b.data(), kNlpMissing);
  for (int k = 1; k <= s.b.size(); ++k)
    if (std::isnan(s.b(k))) s.b(k) = kNlpMissing;
}

// The counts of the nonlinear part as the solvers receive them.
struct NlCounts {
  int nnobj, nncon, nnjac, nejac;
};

// Filter-SQP solve; a problem without rows goes as one with a single free row.
void callFilter(int m, int n, int ne, const NlCounts& c, const int& arg9, const int& nprob,
                double& f, int& status) {
  ZanSpace& s = zanspace;
  double scratch = 0;
  const int one = 1;
  if (m >= 1) {
    zanfiltersd_(m, n, ne, s.nlpslc, s.nlpsuc, s.nlpslr, s.nlpsur, 0.0, s.baskp, scratch, arg9,
                 s.b, s.ib, s.jb, f, s.nlpsx, s.nlpsmarg, status, one, s.debug, s.dout, c.nnobj,
                 c.nncon, c.nnjac, nprob, m, s.nlpsolopt, s.epsa, s.epsr, s.nlpspivec, c.nejac);
    return;
  }
  Array1<double> rl, ru, a, pi;
  Array1<int> ia;
  if (zanmem::zanchksizereal(rl, 1) != 0 || zanmem::zanchksizereal(ru, 1) != 0 ||
      zanmem::zanchksizereal(a, 1) != 0 || zanmem::zanchksizereal(pi, 1) != 0 ||
      zanmem::zanchksizeint(ia, 1) != 0)
    return;
  rl(1) = -s.infinity, ru(1) = s.infinity, a(1) = 1.0, ia(1) = 1, pi(1) = 0;
  zanfiltersd_(one, n, one, s.nlpslc, s.nlpsuc, rl, ru, 0.0, s.baskp, scratch, arg9, a, ia,
               s.jb, f, s.nlpsx, s.nlpsmarg, status, one, s.debug, s.dout, c.nnobj, c.nncon,
               c.nnjac, nprob, one, s.nlpsolopt, s.epsa, s.epsr, pi, c.nejac);
}

void callIpopt(int m, int n, int ne, const NlCounts& c, const int& arg9, const int& nprob,
               double& f, int& status) {
  ZanSpace& s = zanspace;
  double scratch = 0;
  const int one = 1, nejac = zannlpcore::s.nenl;
  zanipopt_(m, n, ne, s.nlpslc, s.nlpsuc, s.nlpslr, s.nlpsur, 0.0, s.baskp, scratch, arg9,
            s.nlpspivec, s.b, s.ib, s.jb, f, s.nlpsx, s.nlpsmarg, status, one, s.nlpsoldebug,
            s.dout, c.nnobj, c.nncon, c.nnjac, nprob, m, s.nlpsolopt, s.nlpmaxtime, s.epsa,
            s.epsr, nejac);
}

// Switches a solver off: its slot in automatic mode, all local solves in fixed mode.
void switchOff(int code, bool automatic) {
  ZanSpace& s = zanspace;
  if (automatic) s.localok[static_cast<std::size_t>(slotOf(code) - 1)] = 0;
  else s.nlpsol = 0;
}

// Runs the solver of code on the prepared point; false when the code has no solver.
bool runSolver(int code, bool automatic, int m, int n, int ne, const NlCounts& c,
               const int& arg9, const int& nprob, double& f, int& status) {
  if (code == kIpoptCode) {
    debugLine(">>> Calling IPOPT");
    ++driver.ipoptcalls;
    callIpopt(m, n, ne, c, arg9, nprob, f, status);
    if (status < -9) switchOff(code, automatic);
    return true;
  }
  if (code == kFilterCode) {
    debugLine(">>> Calling FILTERSD");
    callFilter(m, n, ne, c, arg9, nprob, f, status);
    evaluateRows(m, n);
    if (status == 7 || status == 8) switchOff(code, automatic);
    return true;
  }
  return false;
}


// Steps before the solve: the Ipopt call cap, the availability set ok of this call and the
// fixed or automatic mode. False when the call ends without a solve.
bool pickSlots(std::array<int, 5>& ok) {
  ZanSpace& s = zanspace;
  if (s.maxipoptcalls >= 0 && driver.ipoptcalls >= s.maxipoptcalls) {
    if (s.nlpsol == -1) s.localok[kIpoptSlot] = 0;
    else if (s.nlpsol == kIpoptCode) return s.nlpsol = 0, false;
  }
  ok = s.localok;
  if (s.cleanupcalling != 0 && s.allowipopt == 1) ok[kIpoptSlot] = 1;
  if (s.nlpsol == -1) {
    int count = 0;
    std::size_t last = 0;
    for (std::size_t j = 0; j < ok.size(); ++j)
      if (ok[j] != 0) ++count, last = j;
    if (count == 1) s.nlpsol = kLocalSolverOfSlot[last];
    return count > 0;  // no solver available: no solve
  }
  if (s.nlpsol == 0) return false;
  const int slot = slotOf(s.nlpsol);
  if (slot != 0 && ok[static_cast<std::size_t>(slot - 1)] == 0) return s.nlpsol = 0, false;
  return true;
}

// The point of the solve in NLP order with its row values and Jacobian; multipliers cleared.
void preparePoint(int m, int n) {
  ZanSpace& s = zanspace;
  for (int i = 1; i <= m; ++i) s.nlpspivec(i) = 0;
  for (int i = 1; i <= n; ++i) s.nlpsmarg(i) = 0, s.nlpsx(i) = s.nlpsxin(s.mapn(i));
  evaluateRows(m, n);
}

// The solver's point and multipliers in problem order, cleaned.
void mapBack(const Array1<double>& lo, const Array1<double>& up, Array1<double>& x,
             Array1<double>& rc, Array1<double>& pi, int n, double& f, int& status) {
  ZanSpace& s = zanspace;
  for (int j = 1; j <= n; ++j) {
    x(j) = s.nlpsx(s.mapnto(j));
    rc(j) = s.nlpsmarg(s.mapnto(j));
  }
  const int morig = zannlpcore::s.morig;
  for (int k = 1; k <= morig; ++k) pi(k) = s.nlpspivec(s.mapmto(k));
  zannlpsmoothsolution_(x, lo, up, f, n, rc, s.lr, s.ur, pi, morig, s.infinity, status);
}

// KKT gap test of an acceptable solution; success may turn into a failure.
void kktTest(int code, bool convex, const Array1<double>& lo, const Array1<double>& up,
             const Array1<double>& x, const Array1<double>& rc, const Array1<double>& pi, int n,
             int feasible, double f, double& dualbound, int& status, bool& success) {
  ZanSpace& s = zanspace;
  zannlpisconvexkkt_(lo, up, x, rc, pi, n, s.nref, s.epsa, s.epsr, s.contol, s.debug, s.dout,
                     dualbound, s.infinity, feasible, status);
  if (status == 0) {
    s.gotdual = 1;
    dualbound = f;
    if (code == kIpoptCode) {
      s.localok[kIpoptSlot] = 1;
      if (s.maxipoptcalls != -1)
        s.maxipoptcalls = std::max(s.maxipoptcalls + 1, driver.ipoptcalls + 1);
    } else {
      s.localok[kIpoptSlot] = 0;
    }
    return;
  }
  debugLine(">>> NLP solver failed KKT check");
  // The Lagrangian value of a point that failed the test is no proven bound, not even on a
  // convex problem (the point need not be stationary or feasible): it is not handed out.
  dualbound = -s.infinity;
  if (!convex) return;
  status = 0;
  if (s.user2calling != 0) success = false;
}

// Hooks 3 and 7 on the solution, then the KKT test; true for a successful solve.
bool accept(int code, double zub, const Array1<double>& lo, const Array1<double>& up,
            const Array1<double>& x, const Array1<double>& rc, const Array1<double>& pi, int n,
            double& f, double& dualbound, int& status) {
  ZanSpace& s = zanspace;
  s.gotdual = 0;
  dualbound = -s.infinity;
  int feasible = 0;
  zannlpuser3_(lo, up, x, n, 0, feasible, s.debug, s.dout);
  bool success = false;
  if (feasible == 1) {
    zannlpuser7_(x, f);
    const double e = s.gotdualbest != 0 ? 1e-8 : 0;
    success = s.user2calling != 0 || s.cleanupcalling != 0 || f <= zub - e;
  } else {
    f = s.infinity;
    status = 1;
  }
  if (!success && status == 0 && s.numint >= 1) success = true;
  const bool convex = s.thisnlpisconvex > 0;
  if (!success && !convex) {
    status = 19;
    return false;
  }
  kktTest(code, convex, lo, up, x, rc, pi, n, feasible, f, dualbound, status, success);
  return success;
}

// The arguments of one call that the solve loop passes on.
struct CallArgs {
  double zub;
  int mode, m, n, ne;
  const int* arg9;
  const int* nprob;
  NlCounts counts;
};

// The solve loop: choose a local solver (by its record when the choice is automatic), solve,
// accept or reject the solution, and learn from the outcome, until the call is done.
void solveLoop(std::array<int, 5>& ok, const CallArgs& a, Array1<double>& lo,
               Array1<double>& up, Array1<double>& x, Array1<double>& rc, double& f,
               double& dualbound, int& status, Array1<double>& pi) {
  ZanSpace& s = zanspace;
  const bool automatic = s.nlpsol == -1;
  const NlCounts& c = a.counts;
  for (;;) {
    const int slot = automatic ? zannlpchooseslot_(ok.data(), s.freqs.data(),
                                                   s.localhits.data(), driver.counter)
                               : slotOf(s.nlpsol);
    if (automatic && slot == 0) return;
    const int code = automatic ? kLocalSolverOfSlot[static_cast<std::size_t>(slot - 1)] : s.nlpsol;
    s.nlpstarttime = zantime_();
    s.nlpmaxtime = zannlpmaxtime_(code, a.m, a.n, a.ne, c.nnobj, c.nncon, c.nnjac);
    if (zannlptimeleft_() <= 0) return;
    s.nlperrcount = 0;
    s.nlperrmax = zannlpmaxerr_(code, a.m, a.n, a.ne, c.nnobj, c.nncon, c.nnjac);
    const double clock = zanstarttime_(s.nlpsoltime);
    ++driver.counter;
    preparePoint(a.m, a.n);
    status = 19;
    if (!runSolver(code, automatic, a.m, a.n, a.ne, c, *a.arg9, *a.nprob, f, status)) {
      for (int j = 1; j <= a.n; ++j) x(j) = s.nlpsxin(j);
      orderlyStop({"this NLP solver selection is not available",
                   "change nlpsol option and resubmit"});
      f = s.infinity;
      status = 19;
      s.nlpsoltime = zanendtime_(clock);
      return;
    }
    s.nlpsoltime = zanendtime_(clock);
    // A filter-SQP stop on its limits, the budget or a callback (codes 7 and above) hands back
    // its last accepted point with zero multipliers: no solution, so the solve has failed.
    const bool stopped = code == kFilterCode && status >= 7;
    mapBack(lo, up, x, rc, pi, a.n, f, status);
    bool success = false;
    if (stopped) {
      f = s.infinity, status = 19, dualbound = -s.infinity;
    } else {
      success = accept(code, a.zub, lo, up, x, rc, pi, a.n, f, dualbound, status);
    }
    if (slot != 0) ok[static_cast<std::size_t>(slot - 1)] = 0;
    if (!automatic) return;
    if (success) driver.nowins = 0;
    zannlpslearn_(code, slotOf, driver.gains.data(), s.freqs.data(), s.localhits.data(),
                  success);
    if (!success && driver.nowins != 0 && a.mode <= 2) continue;
    if (s.cleanupcalling > s.gotdual) continue;
    return;
  }
}

}  // namespace

void zannlps_(const double& zub, const int& mode, const int& m, const int& n, const int& ne,
              Array1<double>& lo, Array1<double>& up, const int& keepbasis, const int& arg9,
              Array1<double>& x, Array1<double>& rc, double& f, double& dualbound, int& status,
              const int&, const int& pside, const int& pvar, const double& pvalue, const int&,
              const int& nnobj, const int& nncon, const int& nnjac, const int& nejac,
              const int& nprob, Array1<double>& pi) {
  ZanSpace& s = zanspace;
  s.gotdual = 0;
  dualbound = -s.infinity;
  if (zaninf_(lo, up, n) != 0) {
    status = 1;
    debugLine(">>> exiting zannlps: blatantly infeasible");
    return;
  }
  status = 19;
  f = s.infinity;
  std::array<int, 5> ok{};
  if (!pickSlots(ok)) return;
  if (!sizeWork(m, n)) return;
  projectStart(lo, up, x, n);
  CallGuard guard;
  if (std::abs(pside) == 1) {
    if (pvar < 1) {
      orderlyStop({"zannlps: change pvar and retry"});
      return;
    }
    guard.bound = pside == 1 ? &lo : &up;
    guard.var = pvar;
    guard.saved = (*guard.bound)(pvar);
    (*guard.bound)(pvar) = pvalue;
  }
  if (keepbasis == 0) guard.basis = true, guard.savedbaskp = s.baskp, s.baskp = 0;
  const bool linearonly = nncon * nnjac * nejac == 0;
  const NlCounts counts{nnobj, linearonly ? 0 : nncon, linearonly ? 0 : nnjac,
                        linearonly ? 0 : nejac};
  buildBounds(m, n, lo, up);
  const CallArgs args{zub, mode, m, n, ne, &arg9, &nprob, counts};
  solveLoop(ok, args, lo, up, x, rc, f, dualbound, status, pi);
}

void zannlpsrunreset() { driver = DriverState{}; }
