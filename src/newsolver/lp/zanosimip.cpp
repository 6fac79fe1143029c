// Cbc part of the Clp/Cbc back end: the MIP solve on a fresh copy of a slot, its event
// handlers (interrupt, gap stop), the silent message handler, the saved-solution pool and
// strong branching.
#include <coin/CbcEventHandler.hpp>
#include <coin/CbcModel.hpp>
#include <coin/ClpEventHandler.hpp>
#include <coin/ClpSimplex.hpp>
#include <coin/CoinError.hpp>
#include <coin/CoinMessageHandler.hpp>
#include <coin/CoinWarmStart.hpp>
#include <coin/OsiClpSolverInterface.hpp>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanfrontendhooks.h"
#include "newsolver/core/zaninterrupt.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/lp/zanlp.h"
#include "newsolver/lp/zanosi.h"
#include "newsolver/lp/zanosistate.h"

namespace {

using zanosi::cancelAsap;
using zanosi::MyOsiInfo;
using zanosi::slot;
using zanosi::state;

// SIGINT handler while Cbc runs: only asks Clp and Cbc to stop.
extern "C" void signal_handler(int) { cancelAsap = 3; }

void redirectsigint() {
  zanosi::OsiState& s = state();
  struct sigaction act {};
  act.sa_handler = signal_handler;
  sigemptyset(&act.sa_mask);
  s.haveSaveSignal = sigaction(SIGINT, &act, &s.saveSignal) == 0;
  s.statusOfCbc = 1;
}

void restoresigint() {
  zanosi::OsiState& s = state();
  if (s.statusOfCbc == 1 && s.haveSaveSignal) sigaction(SIGINT, &s.saveSignal, nullptr);
  if (s.statusOfCbc == 1) s.statusOfCbc = 2;
}

class ZanEventHandler : public CbcEventHandler {
 public:
  ZanEventHandler() = default;
  ZanEventHandler(const ZanEventHandler&) = default;
  explicit ZanEventHandler(CbcModel* model) : CbcEventHandler(model) {}
  ZanEventHandler& operator=(const ZanEventHandler&) = default;
  CbcAction event(CbcEvent whichEvent) override;
  CbcEventHandler* clone() const override { return new ZanEventHandler(*this); }
  ~ZanEventHandler() override = default;
};

CbcEventHandler::CbcAction ZanEventHandler::event(CbcEvent whichEvent) {
  zanosi::OsiState& s = state();
  if (s.statusOfCbc == 0) redirectsigint();
  if (s.eventhook != nullptr) s.eventhook();
  // An interrupt that the program's handler noted before SIGINT was redirected.
  if (zaninterrupt::pending() != 0) cancelAsap = 3;
  if ((cancelAsap & 2) != 0) {
    cancelAsap = 2;
    return stop;
  }
  // The child that runs the solve writes nothing of the program's own: its progress line
  // and interrupt path belong to the parent.
  if (!s.inchild) zanisalive_(4);
  if (s.myosiinfo.stopped != 0) return stop;
  // Past the deadline between LP solves (in a heuristic, say): the search stops with the best
  // bound of its open nodes, as at its own time limit.
  if (s.mipdeadline >= 0 && zanosi::now() >= s.mipdeadline) {
    s.myosiinfo.stopped = 1;
    return stop;
  }
  if (model_ == nullptr || model_->parentModel() != nullptr) return noAction;
  if (whichEvent == endSearch && s.statusOfCbc == 1) restoresigint();
  if (model_->bestSolution() == nullptr) return noAction;
  const double b = model_->getBestPossibleObjValue();
  const double f = model_->getObjValue();
  const double g = f - b;
  // Once an incumbent lies below the cutoff the MIP can no longer fathom the node: past the
  // minimum node count only its best bound is still wanted, and the search stops as the
  // CPLEX back end's does.
  const MyOsiInfo& info = s.myosiinfo;
  if (info.relgap > g / (1e-6 + std::fabs(b)) || info.absgap > std::fabs(g) ||
      (model_->getNodeCount() > info.minnodes && f < info.cutoff)) {
    s.myosiinfo.stopped = 1;
    return stop;
  }
  return noAction;
}

// Stops the LP solves inside a MIP solve (Cbc's copies of the model carry copies of this
// handler) on a noted interrupt, and once the MIP solve's deadline has passed: Cbc reads its
// own time limit only between nodes, and an LP solve inside it (the root's, a heuristic's)
// ran on far past the run's limit. The clock is read at the first iteration and then at
// every 16th, as in the LP solves of a slot. A MIP solve in which the deadline stopped an LP
// solve proves nothing: Cbc may have taken the stopped LP for an infeasible node.
class MyEventHandler4 : public ClpEventHandler {
 public:
  MyEventHandler4() = default;
  MyEventHandler4(const MyEventHandler4&) = default;
  explicit MyEventHandler4(ClpSimplex* model) : ClpEventHandler(model) {}
  MyEventHandler4& operator=(const MyEventHandler4&) = default;
  int event(Event whichEvent) override {
    zanosi::OsiState& s = state();
    if (s.lphook != nullptr) s.lphook();
    if (zanosi::interruptnoted()) return 5;
    if (s.mipdeadline >= 0 && whichEvent == endOfIteration && (++iterations_ & 15) == 1 &&
        zanosi::now() >= s.mipdeadline) {
      s.miptimedout = true;
      return 5;
    }
    return -1;
  }
  ~MyEventHandler4() override = default;
  ClpEventHandler* clone() const override { return new MyEventHandler4(*this); }

 private:
  int iterations_ = 0;
};

class DerivedHandler : public CoinMessageHandler {
 public:
  int print() override { return 0; }
};

// A finite side of 1e5 or more goes to the MIP solver moved out by this share of its
// magnitude. The MIP solver holds rows to an absolute tolerance (1e-7 at most), while a row
// through a point computed in floating point misses it by rounding relative to its side: a
// tangent of x^0.7 with side -3.4e9, at a node whose variables were fixed at that point, was
// 7e-6 short of it, and the MIP solver called the node infeasible, a verdict that no prices
// can check. Below 1e5 the rounding stays below the tightest tolerance, and such sides stay
// as they are. The share relaxes no row by more than rounding would. (An LP solve's verdict
// of infeasibility is checked by its ray instead.)
constexpr double kRowRounding = 1e-12;
constexpr double kLeastMovedSide = 1e5;

double outer(double side, double sign) {
  const double a = std::fabs(side);
  if (!(a >= kLeastMovedSide && a < 1e30)) return side;  // missing sides stay missing
  return side + sign * kRowRounding * a;
}

// A local solver holding the problem of slot k with its integer marks.
std::unique_ptr<OsiClpSolverInterface> copyofslot(OsiClpSolverInterface& from) {
  auto copy = std::make_unique<OsiClpSolverInterface>();
  zanosi::silence(*copy);
  const int m = from.getNumRows();
  std::vector<double> lo(from.getRowLower(), from.getRowLower() + m);
  std::vector<double> up(from.getRowUpper(), from.getRowUpper() + m);
  for (std::size_t i = 0; i < lo.size(); ++i) {
    lo[i] = outer(lo[i], -1.0);
    up[i] = outer(up[i], 1.0);
  }
  copy->loadProblem(*from.getMatrixByCol(), from.getColLower(), from.getColUpper(),
                    from.getObjCoefficients(), lo.data(), up.data());
  for (int j = 0; j < from.getNumCols(); ++j)
    if (from.isInteger(j)) copy->setInteger(j);
  return copy;
}

void setparameters(CbcModel& model, double tlim, double epsa, double epsr, int maxnodes,
                   double cutoff) {
  model.setCutoff(cutoff);
  model.setDblParam(CbcModel::CbcCutoffIncrement, epsa);
  model.setDblParam(CbcModel::CbcAllowableGap, epsa);
  model.setDblParam(CbcModel::CbcAllowableFractionGap, 0.01 * epsr);
  model.setDblParam(CbcModel::CbcMaximumSeconds, tlim);
  if (maxnodes != -1) model.setIntParam(CbcModel::CbcMaxNumNode, maxnodes);
  model.setLogLevel(0);
  model.messageHandler()->setLogLevel(0);
}

// Cbc's mixed-integer rounding (one- and two-step) and flow cover generators read a row of
// two columns, one of them integer, as a variable bound, and a side of at most this magnitude
// as none.
constexpr double kBoundSideAsNone = 1e-6;

// Whether the MIP holds a row that those generators misread: two entries, one of them on an
// integer column, and a side that is not zero but no larger than kBoundSideAsNone. Such a row
// is v - b = 1e-6, the shifted binary of a term in perspective form,
// f(x/(b + 1e-6))*(b + 1e-6): read as v = b, it gave cuts that cut feasible integer points
// off by the constant times the cut's coefficient (3.7e-5 at a coefficient of 37), or by a
// whole unit from a flow cover, far beyond the solver's tolerances, and MIP bounds a unit of
// the objective above the node's optimum; on a layout model's relaxation, with the one-step
// and flow cover cuts off, the two-step rounding cuts still gave 2550.07 for a MIP whose
// optimum is 0.
bool misreadbounds(const OsiClpSolverInterface& si) {
  const CoinPackedMatrix* rows = si.getMatrixByRow();
  const double* lo = si.getRowLower();
  const double* up = si.getRowUpper();
  const auto small = [](double side) {
    return side != 0 && std::fabs(side) <= kBoundSideAsNone;
  };
  for (int i = 0; i < si.getNumRows(); ++i) {
    if (!small(lo[i]) && !small(up[i])) continue;
    const CoinShallowPackedVector r = rows->getVector(i);
    if (r.getNumElements() != 2) continue;
    if (si.isInteger(r.getIndices()[0]) || si.isInteger(r.getIndices()[1])) return true;
  }
  return false;
}

// Runs the Cbc driver on the model. Parameters go in after CbcMain0, which installs its own
// defaults, and again on the command line, so that the driver's copy of the model sees them.
// plainbounds: the MIP holds a row that the variable-bound cut generators misread, and they
// stay off.
void runcbc(CbcModel& model, double tlim, double epsa, double epsr, int maxnodes, double cutoff,
            bool plainbounds) {
  CbcMain0(model);
  setparameters(model, tlim, epsa, epsr, maxnodes, cutoff);
  const std::string threads = std::to_string(state().cbc_parallel);
  const std::string sec = std::to_string(tlim > 0 ? tlim : 0.0);
  const std::string nodes = std::to_string(maxnodes);
  // The driver's preprocessing stays off: on relaxations that mix binaries with continuous
  // columns its model, with the mixed-integer rounding cuts separated on it, has been seen to
  // cut off the relaxation's optimum, which would give the node a bound above the true one.
  std::vector<const char*> argv = {"mysolver", "-log", "0",   "-slog",       "0",
                                   "-sec",     sec.c_str(), "-preprocess", "off"};
  if (plainbounds)
    argv.insert(argv.end(), {"-mixedIntegerRoundingCuts", "off", "-flowCoverCuts", "off", "-twoMirCuts", "off"});
  // Cbc reads a thread count of 1 as its threaded test mode: one worker thread, started and
  // joined for every solve, slower than the search in this thread. One thread asked for is
  // the search in the calling thread, Cbc's default.
  if (state().cbc_parallel > 1) argv.insert(argv.end(), {"-threads", threads.c_str()});
  if (maxnodes != -1) argv.insert(argv.end(), {"-maxN", nodes.c_str()});
  argv.insert(argv.end(), {"-solve", "-quit"});
  CbcMain1(static_cast<int>(argv.size()), argv.data(), model);
}

// Result status from the model's secondary status (stopped early: the caller is told by
// `early`).
int mipstatus(const CbcModel& model, bool& early) {
  early = false;
  const int st = model.status();
  if (st != -1 && st != 0 && st != 1 && st != 2 && st != 5)
    zanio::cprintf(zanio::kScreen, "OSI untreated return code: %d\n", st);
  int result = zanlpstatus::kTrouble;
  switch (model.secondaryStatus()) {
    case 0: result = zanlpstatus::kOptimal; break;
    case 1: result = zanlpstatus::kInfeasible; break;
    case 3: case 4: case 5: result = zanlpstatus::kOptimal, early = true; break;
    case 7: result = zanlpstatus::kUnbounded; break;
    default: result = zanlpstatus::kTrouble;
  }
  if (result != zanlpstatus::kUnbounded &&
      (model.isProvenInfeasible() || result == zanlpstatus::kInfeasible))
    result = model.getSolutionCount() == 0 ? zanlpstatus::kInfeasible : zanlpstatus::kTrouble;
  return result;
}

}  // namespace

namespace {

// Most saved solutions handed back from a MIP solve.
constexpr int kMaxPool = 20;

// A best bound this large is Cbc's value for "no solution" (1e50) or its initial bound, not one
// a relaxation gave.
constexpr double kNoBound = 1e30;

// The results of a MIP solve, written by the child into memory shared with the parent: the
// header, then the best point, the pool's objective values and the pool's points.
struct MipShared {
  int done = 0;       // 1 once the child has written everything
  int status = zanlpstatus::kTrouble;
  int found = 0;      // a best point is known
  int nsol = 0;       // solutions in the pool (at most kMaxPool)
  int secondary = -1;
  int nodes = 0;
  int cancelled = 0;  // an interrupt stopped the solve
  int timedout = 0;   // the deadline stopped an LP solve inside it
  int contradicted = 0;  // the value or the bound lay above the objective at the best point
  double bound = 0, objective = 0;
};

std::size_t sharedbytes(int ncols) {
  return sizeof(MipShared) +
         sizeof(double) * static_cast<std::size_t>(ncols) * (1 + kMaxPool) +
         sizeof(double) * kMaxPool;
}

// The arrays behind the header: the best point (ncols), the pool's objective values
// (kMaxPool) and the pool's points (kMaxPool rows of ncols).
struct SharedArrays {
  double* best;
  double* poolobj;
  double* pool;
};

SharedArrays arrays(MipShared* sh, int ncols) {
  auto* best = reinterpret_cast<double*>(sh + 1);
  return {best, best + ncols, best + ncols + kMaxPool};
}

// SIGINT or SIGTERM while the parent waits for the child: passed on to the child as SIGINT,
// which stops its solve at the next event, and noted as an interrupt (the parent's interrupt
// path runs once the child has ended). The signal's handler outside the wait runs too: the
// program's arms the forced end, which ends the parent, and so the child, should the child
// not stop.
volatile pid_t waitedchild = 0;
struct sigaction outsidewait[2] = {};  // SIGINT's and SIGTERM's disposition outside the wait

bool handles(const struct sigaction& a) {
  return (a.sa_flags & SA_SIGINFO) == 0 && a.sa_handler != SIG_DFL && a.sa_handler != SIG_IGN;
}

extern "C" void forward_interrupt(int signal) {
  cancelAsap = 3;
  if (waitedchild > 0) kill(waitedchild, SIGINT);
  const struct sigaction& outside = outsidewait[signal == SIGTERM ? 1 : 0];
  if (handles(outside)) outside.sa_handler(signal);
}

// Whether the best bound of a search stopped early without a point is one its relaxations
// proved.
bool provenbound(double bound, double cutoff) {
  return std::isfinite(bound) && std::fabs(bound) < kNoBound && bound < cutoff;
}

// Whether the value and the best bound of a solve agree with the best point it returns: the
// point is a solution of the MIP, so neither may lie above the objective there. On badly
// conditioned relaxations Cbc has been seen to report as proven optimal, after no node, a
// value above the objective at its own best point, a point that meets every row: by 90 on
// -300 (the point was the LP optimum), by 1.6 on -1.3e5. The node would have taken that
// value as its bound, above the optimum of its relaxation.
bool agreeswithpoint(const OsiSolverInterface& si, const double* x, double value, double bound) {
  const double* c = si.getObjCoefficients();
  double at = 0;
  for (int j = 0; j < si.getNumCols(); ++j) at += c[j] * x[j];
  const double tol = 1e-6 * std::fmax(1.0, std::fabs(at));
  return !(value > at + tol) && !(bound > at + tol);
}

// Cbc's driver calls a MIP infeasible when its continuous relaxation is unbounded and Clp
// fails on it: a column that enters no row and lacks the bound its cost pushes it to (an
// integer variable of the objective alone, bounded on one side) leaves Clp at "primal
// infeasible" on a feasible relaxation. Such a relaxation leaves the MIP unbounded or
// infeasible, and the verdict proves neither. With every column bounded it cannot arise;
// otherwise the relaxation decides, solved with the costs of such columns set to 0 (what
// remains is their feasibility, which they do not touch).
bool unboundedrelaxation(const OsiClpSolverInterface& mip) {
  const int n = mip.getNumCols();
  const double* lo = mip.getColLower();
  const double* hi = mip.getColUpper();
  const double* c = mip.getObjCoefficients();
  const double sense = mip.getObjSense();
  const CoinBigIndex* starts = mip.getMatrixByCol()->getVectorStarts();
  const int* lengths = mip.getMatrixByCol()->getVectorLengths();
  const double* values = mip.getMatrixByCol()->getElements();
  std::vector<int> loose;  // columns in no row that their cost drives to a missing bound
  bool open = false;
  for (int j = 0; j < n; ++j) {
    const bool below = lo[j] <= -1e30, above = hi[j] >= 1e30;
    if (!below && !above) continue;
    open = true;
    bool empty = true;
    for (CoinBigIndex p = starts[j]; p < starts[j] + lengths[j] && empty; ++p)
      empty = values[p] == 0;
    const double cost = sense * c[j];
    if (empty && ((cost > 0 && below) || (cost < 0 && above))) loose.push_back(j);
  }
  if (!open) return false;
  OsiClpSolverInterface lp(mip);
  for (int j = 0; j < n; ++j) lp.setContinuous(j);
  for (int j : loose) lp.setObjCoeff(j, 0.0);
  lp.setHintParam(OsiDoPresolveInInitial, false, OsiHintDo);
  zanosi::silence(lp);
  lp.initialSolve();
  if (lp.isProvenDualInfeasible()) return true;
  return !loose.empty() && lp.isProvenOptimal();
}

// What a MIP solve is run with: Cbc's time limit and gaps, its node limit and cutoff, and the
// CPU seconds after which its LP solves stop (the budget).
struct MipRun {
  double tlim, epsa, epsr;
  int maxnodes;
  double cutoff, budget;
};

// Runs in the child, or in this process: the MIP solve of the copy, its results into sh.
// Returns the exit code.
int childsolve(OsiClpSolverInterface& copy, MipShared* sh, const MipRun& r, bool child) {
  zanosi::OsiState& s = state();
  const double tlim = r.tlim, cutoff = r.cutoff;
  if (child) {
    s.inchild = true;
    // Default dispositions: an abort or a fault inside the solver ends the child only, and
    // the program's crash handling (which writes the run's files) stays the parent's.
    for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGXCPU, SIGTERM})
      std::signal(sig, SIG_DFL);
    // An interrupt the parent passes on stops the solve; the parent's interrupt path, with its
    // forced end, and its files are the parent's.
    std::signal(SIGINT, signal_handler);
    std::signal(SIGALRM, SIG_IGN);
    // Clp can loop inside Cbc where no time limit is looked at (seen in the largest-away
    // computation of the branching); the child's CPU time is capped well past the solve's
    // limit, and a child ended so is a failed solve like any other.
    if (tlim > 0 && tlim < 1e6) {
      const auto cap = static_cast<rlim_t>(std::ceil(2 * tlim)) + 2;
      const rlimit lim{cap, cap + 1};
      setrlimit(RLIMIT_CPU, &lim);
    }
  }
  // The deadline on this process's own clock (a child's starts anew).
  s.mipdeadline = zanosi::now() + std::fmax(r.budget, 0.0);
  s.miptimedout = false;
  const int ncols = copy.getNumCols();
  const SharedArrays out = arrays(sh, ncols);
  try {
    const bool plainbounds = misreadbounds(copy);
    CbcModel model(copy);
    ZanEventHandler handler;
    model.passInEventHandler(&handler);
    DerivedHandler quiet;
    model.passInMessageHandler(&quiet);
    runcbc(model, tlim, r.epsa, r.epsr, r.maxnodes, cutoff, plainbounds);
    restoresigint();
    sh->bound = model.getBestPossibleObjValue();
    sh->objective = model.getObjValue();
    bool early = false;
    sh->status = mipstatus(model, early);
    if (sh->status == zanlpstatus::kInfeasible && unboundedrelaxation(copy))
      sh->status = zanlpstatus::kUnbounded;
    sh->found = model.bestSolution() != nullptr ? 1 : 0;
    if (sh->status == zanlpstatus::kOptimal && early) {
      // A search stopped early proves only its best bound, with a point or without one.
      // Without a point the bound must come from the search's own relaxations: before the
      // first of them Cbc reports its no-solution value, and a bound at or past the cutoff is
      // not one the search stopped at, so neither is kept.
      if (sh->found == 0 && !provenbound(sh->bound, cutoff)) sh->status = zanlpstatus::kTrouble;
      sh->objective = sh->bound;
    }
    if (sh->found != 0 && sh->status == zanlpstatus::kOptimal &&
        !agreeswithpoint(copy, model.bestSolution(), sh->objective, sh->bound)) {
      sh->status = zanlpstatus::kTrouble;
      sh->contradicted = 1;
    }
    if (sh->found != 0) std::copy(model.bestSolution(), model.bestSolution() + ncols, out.best);
    const int nsol = std::min(model.numberSavedSolutions(), kMaxPool);
    for (int i = 0; i < nsol; ++i) {
      const double* sol = model.savedSolution(i);
      std::copy(sol, sol + ncols,
                out.pool + static_cast<std::size_t>(i) * static_cast<std::size_t>(ncols));
      out.poolobj[i] = model.savedSolutionObjective(i);
    }
    sh->nsol = nsol;
    sh->secondary = model.secondaryStatus();
    sh->nodes = model.getNodeCount();
  } catch (...) {
    // Whatever Cbc throws (its own errors, a failed or invalid allocation inside a cut
    // generator) fails this solve only.
    sh->status = zanlpstatus::kTrouble;
    sh->found = sh->nsol = 0;
  }
  if (s.miptimedout) {
    sh->timedout = 1;
    sh->status = zanlpstatus::kTrouble;
  }
  s.mipdeadline = -1;
  sh->cancelled = cancelAsap > 0 ? 1 : 0;
  sh->done = 1;
  return 0;
}

// Whether the MIP is scaled so badly that Clp may reach one of its assertions, which abort:
// a finite column bound of 1e9 or more, or nonzeros spanning twelve orders of magnitude.
// Such a MIP is solved in a child process; any other in this one, where a fork per solve
// would cost more than the solve on small relaxations.
bool badlyscaled(const OsiClpSolverInterface& si) {
  const double* lo = si.getColLower();
  const double* hi = si.getColUpper();
  for (int j = 0; j < si.getNumCols(); ++j) {
    const double a = std::fabs(lo[j]), b = std::fabs(hi[j]);
    if ((a >= 1e9 && a < 1e30) || (b >= 1e9 && b < 1e30)) return true;
  }
  const CoinPackedMatrix* m = si.getMatrixByCol();
  double big = 0, small = DBL_MAX;
  for (CoinBigIndex p = 0; p < m->getNumElements(); ++p) {
    const double v = std::fabs(m->getElements()[p]);
    if (v == 0) continue;
    big = std::fmax(big, v), small = std::fmin(small, v);
  }
  return big > 0 && big >= 1e12 * small;
}

// The MIP solve in this process, under a guard against aborts inside the library.
bool solvehere(OsiClpSolverInterface& copy, MipShared* sh, const MipRun& r) {
  int code = 1;
  auto solve = [&] { code = childsolve(copy, sh, r, false); };
  bool ok = false;
  if (zanosi::guarded(solve)) {
    ok = code == 0 && sh->done == 1;
  } else {
    // Clp or Cbc aborted on this relaxation: the solve has failed, and the run's later MIP
    // solves go to a child, where an abort ends the child only. The slot was not solved on.
    zanosi::countabort();
    state().mipsapart = true;
  }
  restoresigint();
  return ok;
}

// Runs in the child process of a MIP solve, and never returns into the parent's code.
[[noreturn]] void runchild(OsiClpSolverInterface& copy, MipShared* sh, const MipRun& r,
                           pid_t parent, const sigset_t& mask) {
  // The child ends with its parent, whatever ends the parent (SIGKILL and the forced end of an
  // interrupt included): the kernel kills it once the parent is gone, and a parent that was
  // gone before the request is seen at once.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(3);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  // What a library writes on standard error (the message of an assertion that aborts the
  // child) is not the run's: the parent reports a failed solve in its own words.
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, STDERR_FILENO), close(null);
  int code = 3;
  try {
    code = childsolve(copy, sh, r, true);
  } catch (...) {
  }
  _exit(code);
}

// Passes SIGINT, and SIGTERM when the program handles it, on to the child while the parent
// waits for it; the dispositions of before come back when the wait ends.
class ForwardInterrupts {
 public:
  explicit ForwardInterrupts(pid_t child) {
    waitedchild = child;
    struct sigaction fwd {};
    fwd.sa_handler = forward_interrupt;
    sigemptyset(&fwd.sa_mask);
    sigaction(SIGINT, &fwd, &outsidewait[0]);
    sigaction(SIGTERM, nullptr, &outsidewait[1]);
    term_ = handles(outsidewait[1]);
    if (term_) sigaction(SIGTERM, &fwd, nullptr);
  }
  ~ForwardInterrupts() {
    waitedchild = 0;
    sigaction(SIGINT, &outsidewait[0], nullptr);
    if (term_) sigaction(SIGTERM, &outsidewait[1], nullptr);
  }
  ForwardInterrupts(const ForwardInterrupts&) = delete;
  ForwardInterrupts& operator=(const ForwardInterrupts&) = delete;

 private:
  bool term_ = false;
};

// The MIP solve in a child process, which writes its results into sh. A child that dies
// (an abort or a fault inside the library) is a failed solve, counted as such.
bool solveinchild(OsiClpSolverInterface& copy, MipShared* sh, const MipRun& r) {
  std::fflush(nullptr);  // nothing buffered is written twice
  std::cout.flush();
  std::cerr.flush();
  // SIGINT and SIGTERM are held until the child's pid is known to the forwarding handler.
  sigset_t hold, old;
  sigemptyset(&hold);
  sigaddset(&hold, SIGINT);
  sigaddset(&hold, SIGTERM);
  sigprocmask(SIG_BLOCK, &hold, &old);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) runchild(copy, sh, r, parent, old);
  if (pid < 0) {
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return false;
  }
  const ForwardInterrupts forward(pid);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  int wst = 0;
  rusage ru{};
  pid_t got = -1;
  do {
    got = wait4(pid, &wst, 0, &ru);
  } while (got < 0 && errno == EINTR);
  bool ok = false;
  if (got == pid) {
    zanaddchildtime_(static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                     1e-6 * static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec));
    ok = WIFEXITED(wst) && WEXITSTATUS(wst) == 0 && sh->done == 1;
  }
  if (!ok) state().lostsolves += 1, zanosi::countabort();
  return ok;
}

}  // namespace

void zanosigetpoolsoln_(int k, int i, double* x, double& objective) {
  const zanosi::OsiState& s = state();
  if (k < 0 || k >= static_cast<int>(s.osimodel.size())) return;
  const zanosi::MipRecord& rec = s.osimodel[static_cast<std::size_t>(k)];
  if (i < 0 || i >= static_cast<int>(rec.pool.size())) return;
  const std::vector<double>& sol = rec.pool[static_cast<std::size_t>(i)];
  std::copy(sol.begin(), sol.end(), x);
  objective = rec.poolobj[static_cast<std::size_t>(i)];
}

// A badly scaled MIP is solved in a child process: Clp keeps assertions that abort on
// numerical trouble its own checks do not catch, and an abort there must fail this solve
// only. The child writes its results into shared memory; a child that dies leaves status 19.
// Any other MIP is solved in this process through the same memory.
void zanosisolvemip_(int k, const double*, double* x, double tlim, int& status, double& bound,
                     double& objective, double epsa, double epsr, double, double feastol,
                     double relgap, double absgap, int minnodes, int maxnodes, double cutoff,
                     int, int& nsol) {
  zanosi::OsiState& s = state();
  OsiClpSolverInterface* from = slot(k);
  status = zanlpstatus::kTrouble;
  nsol = 0;
  if (from == nullptr) return;
  zanosi::MipRecord& rec = s.osimodel[static_cast<std::size_t>(k)];
  rec = zanosi::MipRecord{};
  s.myosiinfo = {relgap, absgap, cutoff, minnodes, 0};
  zanosi::fitscales(k);
  std::unique_ptr<OsiClpSolverInterface> copy = copyofslot(*from);
  // With columns scaled, the entries of their noise terms are tiny beside ordinary ones, and
  // Clp's own scaling then hides reduced costs from its tolerance in the MIP solver's node LPs
  // (which the LP solve's unscaled finish does not reach): a MIP bound came out above the
  // MIP's optimum. The columns' factors have already brought them to sizes the solver resolves.
  if (zanosi::anyscaled(k)) copy->setHintParam(OsiDoScale, false, OsiHintDo);
  // The rows and bounds hold at the caller's feasibility tolerance, as in its LP solves.
  if (feastol > 0) copy->setDblParam(OsiPrimalTolerance, feastol);
  MyEventHandler4 clphandler;
  copy->getModelPtr()->passInEventHandler(&clphandler);
  const int ncols = copy->getNumCols();
  const std::size_t bytes = sharedbytes(ncols);
  void* mem = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) return;
  auto* sh = new (mem) MipShared{};
  s.haveSaveSignal = false;
  cancelAsap = 0;
  s.statusOfCbc = 0;
  // SIGINT's disposition of before is put back after the solve (Cbc's search redirects it).
  struct sigaction before {};
  const bool saved = sigaction(SIGINT, nullptr, &before) == 0;
  // Cbc's worker threads (more than one thread asked for) are not on the stack that the guard
  // of an in-process solve jumps back to, so a library abort in one of them could not be
  // caught: such solves run in a child too.
  const bool apart = s.mipsapart || s.cbc_parallel > 1 || badlyscaled(*copy);
  // The LP solves inside the MIP solve stop at the run's end, or once they run past twice
  // the MIP's own limit (which Cbc keeps only between nodes).
  const MipRun run{tlim, epsa, epsr, maxnodes, cutoff, std::fmin(zantimeleft_(), 2 * tlim + 1)};
  const bool ok = apart ? solveinchild(*copy, sh, run) : solvehere(*copy, sh, run);
  s.mipdeadline = -1;
  if (saved) sigaction(SIGINT, &before, nullptr);
  if (ok) {
    if (sh->cancelled != 0) cancelAsap = 3;
    // Cbc contradicted itself on this run's relaxations: they are numerically hard, and Clp
    // has then reached one of its assertions in later solves (inside a heuristic's sub-MIP),
    // which aborts. The run's later MIP solves go to a child process.
    if (sh->contradicted != 0) s.mipsapart = true;
    status = sh->status;
    bound = sh->bound;
    objective = sh->objective;
    const SharedArrays in = arrays(sh, ncols);
    // The solver's values of scaled columns, back in the layer's units.
    if (sh->found != 0) {
      std::copy(in.best, in.best + ncols, x);
      zanosi::unscalepoint(k, x, ncols);
    }
    for (int i = 0; i < sh->nsol; ++i) {
      const double* p = in.pool + static_cast<std::size_t>(i) * static_cast<std::size_t>(ncols);
      rec.pool.emplace_back(p, p + ncols);
      zanosi::unscalepoint(k, rec.pool.back().data(), ncols);
      rec.poolobj.push_back(in.poolobj[i]);
    }
    nsol = sh->nsol;
    rec.secondary = sh->secondary;
    rec.nodes = sh->nodes;
  }
  munmap(mem, bytes);
  if (cancelAsap > 0) {
    // The interrupt noted during the solve: hand it to the program's handler and take the
    // interrupt path now that the solve has ended.
    zanresetsignalhandler_();
    std::raise(SIGINT);
    zaninterruptpoll();
  }
}

// An abort inside the library ends the candidates' solves: the slot is rebuilt, and the
// candidates not yet solved get the value of the LP before branching, which gains nothing.
void zanosistrongbranch_(int k, const int* cols, int n, int itlim, double* down, double* up,
                         const double* x) {
  OsiClpSolverInterface* si = slot(k);
  if (si == nullptr) return;
  const int ncols = si->getNumCols();
  const double before = si->getObjValue();
  std::vector<double> lo(si->getColLower(), si->getColLower() + ncols);
  std::vector<double> hi(si->getColUpper(), si->getColUpper() + ncols);
  std::unique_ptr<CoinWarmStart> ws(si->getWarmStart());
  zanosi::watchinterrupts(*si);
  int done = 0;  // candidates whose two values are in
  auto run = [&] {
    si->markHotStart();
    int keep = 0;
    si->getIntParam(OsiMaxNumIterationHotStart, keep);
    si->setIntParam(OsiMaxNumIterationHotStart, itlim);
    auto value = [si]() {
      si->solveFromHotStart();
      zaninterruptpoll();   // a solve stopped by an interrupt: the run ends here
      const bool usable = (si->isProvenOptimal() || si->isIterationLimitReached()) &&
                          !si->isDualObjectiveLimitReached();
      return usable ? si->getObjValue() : 1e75;
    };
    for (; done < n; ++done) {
      const int i = done, j = cols[i];
      si->setColLower(j, std::ceil(x[i]));
      up[i] = value();
      si->setColLower(j, lo[static_cast<std::size_t>(j)]);
      si->setColUpper(j, std::floor(x[i]));
      down[i] = value();
      si->setColUpper(j, hi[static_cast<std::size_t>(j)]);
    }
    si->unmarkHotStart();
    si->setIntParam(OsiMaxNumIterationHotStart, keep);
    si->setWarmStart(ws.get());
  };
  if (zanosi::guarded(run)) return;
  zanosi::rebuildslot(k);
  for (int i = done; i < n; ++i) down[i] = up[i] = before;
}
