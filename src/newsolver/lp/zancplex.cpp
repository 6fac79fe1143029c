// The CPLEX back end: every LP and MIP operation of the dispatch layer carried out through the
// entry points of the run-time loaded library (0-based slots, rows and columns; rows in
// sense / right-hand side / range form). Every operation but the set-up needs the
// environment and the slot's problem; without them it does nothing.
#include <signal.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "newsolver/core/zanfrontendhooks.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/lp/zancplex.h"
#include "newsolver/lp/zancplexabi.h"
#include "newsolver/lp/zancplexapi.h"
#include "newsolver/lp/zanlp.h"

namespace {

using namespace zancplex;

// The entry point of the given name, as a pointer of type F.
template <class F, std::size_t I>
F at() {
  static_assert(I < kEntryNames.size(), "an entry point the loader does not look up");
  return reinterpret_cast<F>(library().entry[I]);
}
#define ZAN_CPX(type, name) at<type, entryindex(name)>()

struct CplexState {
  Env env = nullptr;
  std::vector<Lp> lp;     ///< one problem per slot; nullptr while empty
  int cplex_lp_cnt = 0;
  int cplex_parallel = 1;
};
CplexState& cs() {
  static CplexState s;
  return s;
}

// What a MIP solve hands to its information callback.
struct InfoRecord {
  double deadline = 0, relgap = 0, absgap = 0, cutoff = 0;
  int minnodes = 0, maxnodes = -1, stopped = 0;
};

// An interrupt (SIGINT or SIGTERM) that arrives while the library runs a MIP solve is noted
// here and passed on to the program's own handler, which marks it pending (and starts its
// grace period). The information callback then stops the solve before it reaches any safe
// point of the program, and the interrupt path runs once the library has returned, never
// inside it.
constexpr int kInterruptSignals[] = {SIGINT, SIGTERM};
volatile std::sig_atomic_t mipinterrupt = 0;   // the signal noted, 0 for none
struct sigaction programhandler[2] = {};       // the dispositions before the solve

extern "C" void onmipinterrupt(int signal) {
  if (mipinterrupt == 0) mipinterrupt = signal;
  const struct sigaction& before = programhandler[signal == SIGINT ? 0 : 1];
  if ((before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler != SIG_DFL &&
      before.sa_handler != SIG_IGN)
    before.sa_handler(signal);
}

// The interrupt signals go to onmipinterrupt for the lifetime of the object; the dispositions
// of before are put back at its end.
class MipInterruptGuard {
 public:
  MipInterruptGuard() {
    mipinterrupt = 0;
    struct sigaction act {};
    act.sa_handler = onmipinterrupt;
    sigemptyset(&act.sa_mask);
    for (int k = 0; k < 2; ++k)
      saved_[k] = sigaction(kInterruptSignals[k], &act, &programhandler[k]) == 0;
  }
  ~MipInterruptGuard() {
    for (int k = 0; k < 2; ++k)
      if (saved_[k]) sigaction(kInterruptSignals[k], &programhandler[k], nullptr);
  }
  MipInterruptGuard(const MipInterruptGuard&) = delete;
  MipInterruptGuard& operator=(const MipInterruptGuard&) = delete;

 private:
  bool saved_[2] = {false, false};
};

Lp slot(int k) {
  CplexState& s = cs();
  if (s.env == nullptr || k < 0 || k >= static_cast<int>(s.lp.size())) return nullptr;
  return s.lp[static_cast<std::size_t>(k)];
}

void errortext(int code) {
  char buffer[1024] = {};
  const char* text = ZAN_CPX(GetErrorStringFn, "CPXgeterrorstring")(cs().env, code, buffer);
  if (text != nullptr) zanio::cprintf(zanio::kStderr, "%s", text);
}

// The run cannot go on without the library's environment or problem.
[[noreturn]] void stoprun() {
  zanio::flushall();
  const ZanSpace& s = zanspace;
  if (!s.optionsfile.blank()) std::remove(s.optionsfile.str().c_str());
  std::exit(1);
}

// Sets one parameter; false after its message with the error code.
bool setint(int which, int value, const char* message) {
  const int rc = ZAN_CPX(SetIntParamFn, "CPXsetintparam")(cs().env, which, value);
  if (rc != 0) zanio::cprintf(zanio::kStderr, message, rc);
  return rc == 0;
}
bool setdbl(int which, double value, const char* message) {
  const int rc = ZAN_CPX(SetDblParamFn, "CPXsetdblparam")(cs().env, which, value);
  if (rc != 0) zanio::cprintf(zanio::kStderr, message, rc);
  return rc == 0;
}

constexpr const char* kScreenMsg = "Failure to turn on/off theDisplay to screen, error %d.\n";
constexpr const char* kThreadsMsg = "Failure to turn on/off thethreads, error %d.\n";
constexpr const char* kPresolveMsg = "Failure to turn on/off thepresolver, error %d.\n";
constexpr const char* kAggregatorMsg = "Failure to turn on/off theaggregator, error %d.\n";
constexpr const char* kOptMsg = "Failure to change optimality, error %d.\n";
constexpr const char* kFeasMsg = "Failure to change feasibility, error %d.\n";
constexpr const char* kTimeMsg = "Failure to change Time Limit, error %d.\n";
constexpr const char* kCutoffMsg = "Failure to change cutoff, error %d.\n";
constexpr const char* kSolnInfoMsg = "Failed to obtain solution information\n";
constexpr const char* kSolutionMsg = "Failed to obtain solution.\n";

bool lpparameters(int method, double tlim, double opttol, double feastol, double cutoff) {
  const bool network = method == 4 || method == 5;
  return setint(kParamScreen, 0, kScreenMsg) && setint(kParamThreads, 1, kThreadsMsg) &&
         setint(kParamPreInd, 1, kPresolveMsg) && setint(kParamAggregator, 1, kAggregatorMsg) &&
         (!network || (setint(kParamPreInd, 0, kPresolveMsg) &&
                       setint(kParamAggregator, 0, kAggregatorMsg))) &&
         setdbl(kParamEpOpt, opttol, kOptMsg) && setdbl(kParamEpRhs, feastol, kFeasMsg) &&
         setdbl(kParamTimeLimit, tlim, kTimeMsg) && setdbl(kParamCutUp, cutoff, kCutoffMsg) &&
         setint(kParamAdvance, 1, "Failure to turn on/off theadvBasis, error %d.\n");
}

// Runs the optimizer of the method and returns the solution status.
int zancplexsolvelpactual(Lp lp, int method) {
  const Env env = cs().env;
  switch (method) {
    case 1: ZAN_CPX(OptimizeFn, "CPXprimopt")(env, lp); break;
    case 2: ZAN_CPX(OptimizeFn, "CPXdualopt")(env, lp); break;
    case 3:
      ZAN_CPX(OptimizeFn, "CPXbaropt")(env, lp);
      ZAN_CPX(OptimizeFn, "CPXdualopt")(env, lp);
      break;
    case 4: ZAN_CPX(HybNetOptFn, "CPXhybnetopt")(env, lp, 1); break;
    case 5: ZAN_CPX(HybNetOptFn, "CPXhybnetopt")(env, lp, 2); break;
    default: break;
  }
  return ZAN_CPX(CountFn, "CPXgetstat")(env, lp);
}

struct SolnInfo {
  int method = 0, type = 0, pfeas = 0, dfeas = 0;
};
bool solninfo(Lp lp, SolnInfo& i) {
  if (ZAN_CPX(SolnInfoFn, "CPXsolninfo")(cs().env, lp, &i.method, &i.type, &i.pfeas,
                                         &i.dfeas) == 0)
    return true;
  zanio::cprintf(zanio::kStderr, "%s", kSolnInfoMsg);
  return false;
}

int lpresult(int stat) {
  switch (stat) {
    case kStatOptimal: case kStatOptimalInfeas: case kStatNumBest: return zanlpstatus::kOptimal;
    case kStatUnbounded: return zanlpstatus::kUnbounded;
    case kStatInfeasible: return zanlpstatus::kInfeasible;
    default: return zanlpstatus::kTrouble;
  }
}

// MIP statuses. A search that stopped before it proved its solution optimal (within the gap
// tolerances, at the time limit, or by the callback) bounds the MIP only by its best bound,
// with a solution or without one.
int mipresult(int stat, bool& early) {
  early = stat == kMipOptimalTol || stat == kMipTimeLimFeas || stat == kMipTimeLimInfeas ||
          stat == kMipAbortFeas || stat == kMipAbortInfeas;
  switch (stat) {
    case kMipOptimal: case kMipOptimalTol: case kMipTimeLimFeas: case kMipTimeLimInfeas:
    case kMipAbortFeas: case kMipAbortInfeas:
      return zanlpstatus::kOptimal;
    case kMipInfeasible: return zanlpstatus::kInfeasible;
    case kMipUnbounded: return zanlpstatus::kUnbounded;
    default: return zanlpstatus::kTrouble;
  }
}

// Whether the best bound of a search stopped without a solution is one its relaxations
// proved: the library reports a search that has none yet by a bound beyond its infinity, and
// a bound at or past the cutoff is not one that search stopped at.
bool provenbound(double bound, double cutoff) {
  return std::isfinite(bound) && std::fabs(bound) < kInfinity && bound < cutoff;
}

extern "C" int myinfocallback(CEnv env, void* cbdata, int wherefrom, void* cbhandle) {
  InfoRecord& r = *static_cast<InfoRecord*>(cbhandle);
  if (mipinterrupt != 0) return 1;
  zanisalive_(4);
  double now = 0;
  if (ZAN_CPX(GetTimeFn, "CPXgettime")(env, &now) != 0) return 0;
  if (now > r.deadline) return 1;
  const auto info = ZAN_CPX(GetCallbackInfoFn, "CPXgetcallbackinfo");
  int nodes = 0, feasible = 0;
  if (info(env, cbdata, wherefrom, kInfoNodeCount, &nodes) != 0 || nodes <= r.minnodes) return 0;
  if (info(env, cbdata, wherefrom, kInfoMipFeas, &feasible) != 0) return 0;
  if (r.stopped != 0 || feasible == 0) return 0;
  double gap = 0, best = 0, incumbent = 0;
  if (info(env, cbdata, wherefrom, kInfoMipRelGap, &gap) != 0) return 0;
  static_cast<void>(info(env, cbdata, wherefrom, kInfoBestRemaining, &best));
  static_cast<void>(info(env, cbdata, wherefrom, kInfoBestInteger, &incumbent));
  if (r.relgap > gap || r.absgap > std::fabs(incumbent - best) ||
      (r.maxnodes != -1 && r.maxnodes < nodes) || incumbent < r.cutoff) {
    r.stopped = 1;
    return 1;
  }
  return 0;
}

bool mipparameters(double opttol, double cutoff, double epsa, int emphasis) {
  return setdbl(kParamTimeLimit, 1e75, kTimeMsg) &&
         setint(kParamThreads, cs().cplex_parallel, kThreadsMsg) &&
         setint(kParamScreen, 0, kScreenMsg) && setdbl(kParamEpOpt, opttol, kOptMsg) &&
         setdbl(kParamEpRhs, 0.001, kFeasMsg) && setdbl(kParamCutUp, cutoff, kCutoffMsg) &&
         setdbl(kParamRelGap, 0.0, "Failure to change relative optimality, error %d.\n") &&
         setdbl(kParamAbsGap, epsa, "Failure to change absolute optimality, error %d.\n") &&
         setint(kParamMipEmphasis, emphasis,
                "Failure to turn on/off theOptimality/Feasibility, error %d.\n");
}

// The MIP solve up to its solution status.
// An interrupt noted during a MIP solve: handed to the program's handler once more (it may not
// have had one), and the interrupt path taken (it does not return).
void takeinterrupt() {
  const int signal = mipinterrupt;
  if (signal == 0) return;
  zanresetsignalhandler_();
  std::raise(signal);
  zaninterruptpoll();
}

// One run of the MIP optimizer, with an interrupt stopping it through the callback. An
// interrupt pending from before is taken first, outside the library.
void mipopt(Lp lp) {
  {
    const MipInterruptGuard guard;
    zaninterruptpoll();
    ZAN_CPX(OptimizeFn, "CPXmipopt")(cs().env, lp);
  }
  takeinterrupt();
}

int runmip(Lp lp, InfoRecord& rec) {
  const Env env = cs().env;
  ZAN_CPX(SetInfoCallbackFn, "CPXsetinfocallbackfunc")(env, myinfocallback, &rec);
  mipopt(lp);
  int stat = ZAN_CPX(CountFn, "CPXgetstat")(env, lp);
  if (stat != kMipOptimalInfeas) return stat;
  constexpr const char* kReduceMsg = "Failure to turn on/off theprimal/dual reduction, error %d.\n";
  ZAN_CPX(ChgObjSenFn, "CPXchgobjsen")(env, lp, -1);
  ZAN_CPX(ChgObjSenFn, "CPXchgobjsen")(env, lp, 1);
  if (!setint(kParamReduce, 0, kReduceMsg)) return -1;
  mipopt(lp);
  if (!setint(kParamReduce, 2, kReduceMsg)) return -1;
  return ZAN_CPX(CountFn, "CPXgetstat")(env, lp);
}

// The outcome of a finished MIP solve: its result, best bound, point and pool size; a failed
// read ends it with status 19 and no pool. A search stopped early gives its best bound as the
// objective, and without a solution nothing else: no point and no pool.
int readmip(Lp lp, int stat, double cutoff, double* x, double& bound, double& objective,
            int& nsol) {
  const Env env = cs().env;
  SolnInfo info;
  if (!solninfo(lp, info)) return zanlpstatus::kTrouble;
  bool early = false;
  const int result = mipresult(stat, early);
  const bool bounded = ZAN_CPX(GetBestObjValFn, "CPXgetbestobjval")(env, lp, &bound) == 0;
  const auto pool = [&] { return ZAN_CPX(CountFn, "CPXgetsolnpoolnumsolns")(env, lp); };
  if (result != zanlpstatus::kOptimal) {
    nsol = pool();
    return result;
  }
  // The incumbent of a stopped search bounds the MIP from above only: without the best bound
  // there is nothing to give.
  if (early && !bounded) return zanlpstatus::kTrouble;
  if (info.pfeas == 0) {
    if (!early || !provenbound(bound, cutoff)) return zanlpstatus::kTrouble;
    objective = bound;
    return result;
  }
  int lpstat = 0;
  if (ZAN_CPX(SolutionFn, "CPXsolution")(env, lp, &lpstat, &objective, x, nullptr, nullptr,
                                         nullptr) != 0) {
    zanio::cprintf(zanio::kStderr, "%s", kSolutionMsg);
    return zanlpstatus::kTrouble;
  }
  if (early) objective = std::fmin(objective, bound);
  nsol = pool();
  return result;
}

}  // namespace

void zancplexinit_(int n, int threads) {
  CplexState& s = cs();
  // Without the library there is no environment: every operation then does nothing and every
  // solve fails.
  if (s.env == nullptr && library().handle != nullptr) {
    int status = 0;
    s.env = ZAN_CPX(OpenCPLEXFn, "CPXopenCPLEX")(&status);
    if (s.env == nullptr) {
      zanio::cprintf(zanio::kStderr, "Could not open CPLEX environment.\n");
      errortext(status);
      zanio::cprintf(zanio::kStderr, "Execution will now stop.\n");
      stoprun();
    }
  }
  // A new slot table: problems still held by the old one are freed first.
  for (int k = 0; k < static_cast<int>(s.lp.size()); ++k) zancplexfree_(k);
  s.lp.assign(static_cast<std::size_t>(n > 0 ? n : 0), nullptr);
  s.cplex_lp_cnt = n;
  s.cplex_parallel = threads;
}

void zancplexinitlp_(int k) {
  CplexState& s = cs();
  if (s.env == nullptr || k < 0 || k >= static_cast<int>(s.lp.size())) return;
  int status = 0;
  Lp lp = ZAN_CPX(CreateProbFn, "CPXcreateprob")(s.env, &status, "CPLEX_LP");
  if (lp == nullptr) {
    zanio::cprintf(zanio::kStderr, "Failed to create CPLEX problem.\n");
    stoprun();
  }
  s.lp[static_cast<std::size_t>(k)] = lp;
}

void zancplexfree_(int k) {
  CplexState& s = cs();
  Lp lp = slot(k);
  if (lp == nullptr) return;
  const int rc = ZAN_CPX(FreeProbFn, "CPXfreeprob")(s.env, &lp);
  if (rc != 0) zanio::cprintf(zanio::kStderr, "CPXfreeprob failed, error code %d.\n", rc);
  s.lp[static_cast<std::size_t>(k)] = nullptr;
}

void zancplexexit_() {
  CplexState& s = cs();
  if (s.env != nullptr) {
    for (int k = 0; k < static_cast<int>(s.lp.size()); ++k) zancplexfree_(k);
    s.lp.clear();
    const int rc = ZAN_CPX(CloseCPLEXFn, "CPXcloseCPLEX")(&s.env);
    if (rc != 0) {
      zanio::cprintf(zanio::kStderr, "Could not close CPLEX environment.\n");
      errortext(rc);
    }
    s.env = nullptr;
  }
  if (library().handle == nullptr) return;
  ZAN_CPX(FinalizeFn, "CPXfinalize")();
  unload();
}

void zancplexgetinfinity_(double& v) { v = kInfinity; }

void zancplexcloneprob_(int k, int j) {
  CplexState& s = cs();
  const Lp from = slot(k);
  if (from == nullptr || j < 0 || j >= static_cast<int>(s.lp.size())) return;
  int status = 0;
  s.lp[static_cast<std::size_t>(j)] = ZAN_CPX(CloneProbFn, "CPXcloneprob")(s.env, from, &status);
}

void zancplexloadprob_(int k, int ncols, int nrows, int objsense, const double* obj,
                       const double* rhs, const char* sense, const int* colstarts,
                       const int* colcounts, const int* rows, const double* vals,
                       const double* lo, const double* up, const double* rngval) {
  const Lp lp = slot(k);
  if (lp == nullptr) return;
  if (ZAN_CPX(CopyLpFn, "CPXcopylp")(cs().env, lp, ncols, nrows, objsense, obj, rhs, sense,
                                     colstarts, colcounts, rows, vals, lo, up, rngval) != 0)
    zanio::cprintf(zanio::kStderr, "Failed to load problem\n");
}

void zancplexaddrows_(int k, int nrows, int nnz, const double* rhs, const char* sense,
                      const int* starts, const int* cols, const double* vals) {
  const Lp lp = slot(k);
  if (lp == nullptr) return;
  if (ZAN_CPX(AddRowsFn, "CPXaddrows")(cs().env, lp, 0, nrows, nnz, rhs, sense, starts, cols,
                                       vals, nullptr, nullptr) != 0)
    zanio::cprintf(zanio::kStderr, "Failed to add rows.\n");
}

void zancplexchgrngval_(int k, int n, const int* rows, const double* vals) {
  const Lp lp = slot(k);
  if (lp == nullptr) return;
  if (ZAN_CPX(ChgListFn, "CPXchgrngval")(cs().env, lp, n, rows, vals) != 0)
    zanio::cprintf(zanio::kStderr, "Failed to change range values.\n");
}

void zancplexdelrows_(int k, int first, int last) {
  const Lp lp = slot(k);
  if (lp != nullptr) ZAN_CPX(DelRowsFn, "CPXdelrows")(cs().env, lp, first, last);
}

void zancplexchgobj_(int k, int n, const int* cols, const double* vals) {
  const Lp lp = slot(k);
  if (lp != nullptr) ZAN_CPX(ChgListFn, "CPXchgobj")(cs().env, lp, n, cols, vals);
}

void zancplextightenbds_(int k, int n, const int* cols, const char* kinds, const double* vals) {
  const Lp lp = slot(k);
  if (lp != nullptr) ZAN_CPX(TightenBdsFn, "CPXtightenbds")(cs().env, lp, n, cols, kinds, vals);
}

void zancplexchgsense_(int k, int n, const int* rows, const char* senses) {
  const Lp lp = slot(k);
  if (lp != nullptr) ZAN_CPX(ChgSenseFn, "CPXchgsense")(cs().env, lp, n, rows, senses);
}

void zancplexchgrhs_(int k, int n, const int* rows, const double* vals) {
  const Lp lp = slot(k);
  if (lp != nullptr) ZAN_CPX(ChgListFn, "CPXchgrhs")(cs().env, lp, n, rows, vals);
}

void zancplexchgcoef_(int k, int i, int j, double v) {
  const Lp lp = slot(k);
  if (lp != nullptr) ZAN_CPX(ChgCoefFn, "CPXchgcoef")(cs().env, lp, i, j, v);
}

void zancplexcopycoltype_(int k, const char* types) {
  const Lp lp = slot(k);
  if (lp != nullptr) ZAN_CPX(CopyCtypeFn, "CPXcopyctype")(cs().env, lp, types);
}

void zancplexaddmipsol_(int k, int n, const double* x, int effort) {
  const Lp lp = slot(k);
  if (lp == nullptr || n <= 0) return;
  std::vector<int> index(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) index[static_cast<std::size_t>(j)] = j;
  const int beg = 0;
  ZAN_CPX(AddMipStartsFn, "CPXaddmipstarts")(cs().env, lp, 1, n, &beg, index.data(), x,
                                             &effort, nullptr);
}

void zancplexsolvelp_(int k, int method, double* x, double* dj, double tlim, int& status,
                      double& objective, double opttol, double feastol, int& gotsol,
                      double* duals, double cutoff) {
  const Lp lp = slot(k);
  status = zanlpstatus::kTrouble;
  if (lp == nullptr) return;
  const Env env = cs().env;
  status = zanlpstatus::kCplexParam;
  if (!lpparameters(method, tlim, opttol, feastol, cutoff)) return;
  int stat = zancplexsolvelpactual(lp, method);
  SolnInfo info;
  if (!solninfo(lp, info)) return;
  if (stat == kStatUnbounded || stat == kStatInfOrUnbd || info.type == kNoSolution) {
    // Again without presolve reductions, and with the primal simplex when the first solve
    // could not tell infeasible from unbounded.
    if (!setint(kParamReduce, 0, "Failure to turn on/off theno reductions, error %d.\n")) return;
    if (stat == kStatUnbounded || stat == kStatInfOrUnbd) method = 1;
    stat = zancplexsolvelpactual(lp, method);
    if (!setint(kParamReduce, 3, "Failure to turn on/off theprimal dual reductions, error %d.\n") ||
        !setint(kParamPrimalPricing, 0, "Failure to turn on/off theauto pricing , error %d.\n") ||
        !solninfo(lp, info))
      return;
  }
  if (stat == kStatAbortTimeLim) {
    status = zanlpstatus::kCplexTime;
    return;
  }
  status = lpresult(stat);
  // An optimal status bounds the node only with the prices that prove it: without a dual
  // solution the point (or the last one, when none came back) is no bound at all.
  const auto unproven = [&status] {
    if (status == zanlpstatus::kOptimal) status = zanlpstatus::kTrouble;
  };
  if (info.type == kNoSolution) return unproven();
  int lpstat = 0;
  const auto solution = ZAN_CPX(SolutionFn, "CPXsolution");
  if (info.pfeas != 0) solution(env, lp, &lpstat, &objective, x, nullptr, nullptr, nullptr);
  if (info.dfeas == 0) unproven();
  if (info.dfeas != 0) {
    if (solution(env, lp, &lpstat, &objective, nullptr, duals, nullptr, dj) != 0) {
      zanio::cprintf(zanio::kStderr, "%s", kSolutionMsg);
      return unproven();
    }
    gotsol = 1;
  }
  if (status == zanlpstatus::kInfeasible) {
    int rc = 1;
    if (method == 1) {
      const int m = ZAN_CPX(CountFn, "CPXgetnumrows")(env, lp);
      rc = ZAN_CPX(GetPiFn, "CPXgetpi")(env, lp, duals, 0, m - 1);
    } else if (method == 2) {
      double proof = 0;
      rc = ZAN_CPX(DualFarkasFn, "CPXdualfarkas")(env, lp, duals, &proof);
    }
    if (rc == 0) gotsol = 1;
  }
  if (status == zanlpstatus::kUnbounded) {
    ZAN_CPX(GetRayFn, "CPXgetray")(env, lp, dj);
    solution(env, lp, &lpstat, &objective, x, nullptr, nullptr, nullptr);
  }
}

void zancplexsolvemip_(int k, double* x, double tlim, int& status, double& bound,
                       double& objective, double epsa, double /*epsr*/, double opttol,
                       double /*feastol*/, double relgap, double absgap, int minnodes,
                       int maxnodes, double cutoff, int emphasis, int& nsol) {
  const Lp lp = slot(k);
  status = zanlpstatus::kTrouble;
  nsol = 0;
  if (lp == nullptr) return;
  int result = zanlpstatus::kTrouble;
  InfoRecord rec;
  double now = 0;
  if (ZAN_CPX(GetTimeFn, "CPXgettime")(cs().env, &now) != 0) {
    zanio::cprintf(zanio::kStderr, "Failed to initialize timer.\n");
  } else {
    rec = {now + tlim, relgap, absgap, cutoff, minnodes, maxnodes, 0};
    const int stat = mipparameters(opttol, cutoff, epsa, emphasis) ? runmip(lp, rec) : -1;
    if (stat >= 0) result = readmip(lp, stat, cutoff, x, bound, objective, nsol);
  }
  status = result;
  setdbl(kParamCutUp, 1e75, kCutoffMsg);
  setint(kParamScreen, 0, kScreenMsg);
}

void zancplexgetpoolsoln_(int k, int i, double* x, double& objective) {
  const Lp lp = slot(k);
  if (lp == nullptr) return;
  const Env env = cs().env;
  ZAN_CPX(PoolObjValFn, "CPXgetsolnpoolobjval")(env, lp, i, &objective);
  const int n = ZAN_CPX(CountFn, "CPXgetnumcols")(env, lp);
  ZAN_CPX(PoolXFn, "CPXgetsolnpoolx")(env, lp, i, x, 0, n - 1);
}

void zancplexstrongbranch_(int k, const int* cols, int n, int itlim, double* down, double* up) {
  const Lp lp = slot(k);
  if (lp != nullptr)
    ZAN_CPX(StrongBranchFn, "CPXstrongbranch")(cs().env, lp, cols, n, down, up, itlim);
}

void zancplexgetbase_(int k, int* cstat, int* rstat, int& flag) {
  const Lp lp = slot(k);
  if (lp == nullptr) return;
  SolnInfo info;
  if (ZAN_CPX(SolnInfoFn, "CPXsolninfo")(cs().env, lp, &info.method, &info.type, &info.pfeas,
                                         &info.dfeas) != 0 ||
      info.type == kNoSolution) {
    flag = 0;
    return;
  }
  if (ZAN_CPX(GetBaseFn, "CPXgetbase")(cs().env, lp, cstat, rstat) == 0) flag = 1;
}

void zancplexcopybase_(int k, const int* cstat, const int* rstat) {
  const Lp lp = slot(k);
  if (lp != nullptr) ZAN_CPX(CopyBaseFn, "CPXcopybase")(cs().env, lp, cstat, rstat);
}

void zancplexwriteprob_(int k) {
  const Lp lp = slot(k);
  if (lp != nullptr) ZAN_CPX(WriteProbFn, "CPXwriteprob")(cs().env, lp, "cplex.lp", "LP");
}

int zancplexnumnz_(int k) {
  const Lp lp = slot(k);
  return lp == nullptr ? 0 : ZAN_CPX(CountFn, "CPXgetnumnz")(cs().env, lp);
}
int zancplexnumrows_(int k) {
  const Lp lp = slot(k);
  return lp == nullptr ? 0 : ZAN_CPX(CountFn, "CPXgetnumrows")(cs().env, lp);
}
int zancplexnumcols_(int k) {
  const Lp lp = slot(k);
  return lp == nullptr ? 0 : ZAN_CPX(CountFn, "CPXgetnumcols")(cs().env, lp);
}

int zancplexitcnt_(int k) {
  const Lp lp = slot(k);
  if (lp == nullptr) return 0;
  SolnInfo info;
  if (ZAN_CPX(SolnInfoFn, "CPXsolninfo")(cs().env, lp, &info.method, &info.type, &info.pfeas,
                                         &info.dfeas) != 0 ||
      info.type == kNoSolution)
    return 0;
  return ZAN_CPX(CountFn, "CPXgetitcnt")(cs().env, lp);
}

void zancplexchgprobtypelp_(int k) {
  const Lp lp = slot(k);
  if (lp != nullptr) ZAN_CPX(ChgProbTypeFn, "CPXchgprobtype")(cs().env, lp, 0);
}

void zancplexnewcols_(int k, int n, const double* obj, const double* lo, const double* up) {
  const Lp lp = slot(k);
  if (lp == nullptr) return;
  if (ZAN_CPX(NewColsFn, "CPXnewcols")(cs().env, lp, n, obj, lo, up, nullptr, nullptr) != 0)
    zanio::cprintf(zanio::kStderr, "Failed to add new cols.\n");
}
