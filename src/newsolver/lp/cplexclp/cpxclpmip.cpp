// MIP solves with Cbc: the branch-and-bound on a copy of the problem, the information callback
// with its stop, the best bound, the solution pool and MIP starts.
#include <coin/CbcEventHandler.hpp>
#include <coin/CbcModel.hpp>
#include <coin/CbcNode.hpp>
#include <coin/CbcTree.hpp>
#include <coin/CoinError.hpp>
#include <coin/CoinMessageHandler.hpp>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <string>
#include <type_traits>

#include "newsolver/lp/cplexclp/cpxclp.h"

namespace cpxclp {
namespace {

// MIP statuses.
constexpr int kMipOptimal = 101, kMipOptimalTol = 102, kMipInfeasible = 103;
constexpr int kMipTimeFeas = 107, kMipTimeInfeas = 108, kMipFailInfeas = 110;
constexpr int kMipAbortFeas = 113, kMipAbortInfeas = 114, kMipUnbounded = 118;
constexpr int kAlgMip = 11;

// Where the information callback is called from.
constexpr int kWhereMip = 101;

// Items of the information callback.
constexpr int kInfoBestInteger = 101, kInfoBestRemaining = 102, kInfoNodeCount = 103;
constexpr int kInfoNodesLeft = 104, kInfoMipFeas = 109, kInfoMipRelGap = 125;

constexpr double kNone = 1e75;  // value of a bound or incumbent that does not exist

// One MIP solve: what the callback may read, and why the search stopped.
struct MipRun {
  const zancpxenv* env = nullptr;
  CbcModel* model = nullptr;  ///< the model of the search (nullptr before it starts)
  double rootbound = -kNone;  ///< the root LP value before the search
  double absgap = 1e-6, relgap = 1e-4;
  bool aborted = false;       ///< the callback asked to stop
  bool gapstop = false;       ///< the gap tolerances were met
  double gapbound = -kNone;   ///< the best bound when they were
  int callbacks = 0;
};

// The callback's data: the solve it is called from.
struct CallbackData {
  MipRun* run;
};

double incumbent(const MipRun& r) {
  if (r.model == nullptr || r.model->bestSolution() == nullptr) return kNone;
  return r.model->getObjValue();
}

// A lower bound of the MIP at this point of the search: the smallest of the open nodes, the
// node in process, the incumbent and the model's own best possible value. Each open
// subproblem is in the tree or is the node in process, so the smallest of them is a bound
// whatever the moment of the call.
double bestremaining(const MipRun& r) {
  if (r.model == nullptr) return r.rootbound;
  CbcModel& m = *r.model;
  double b = std::min(m.getBestPossibleObjValue(), incumbent(r));
  if (m.tree() != nullptr && m.tree()->size() > 0)
    b = std::min(b, m.tree()->getBestPossibleObjective());
  if (m.currentNode() != nullptr) b = std::min(b, m.currentNode()->objectiveValue());
  return std::max(b, -kNone);
}

// Calls the environment's information callback; true when it asks to stop.
bool callback(MipRun& r) {
  const zancpxenv& env = *r.env;
  if (env.callback == nullptr) return false;
  ++r.callbacks;
  CallbackData data{&r};
  if (env.callback(&env, &data, kWhereMip, env.cbhandle) == 0) return false;
  logline("callback stop at node " + std::to_string(r.model ? r.model->getNodeCount() : 0));
  r.aborted = true;
  return true;
}

// The gap tolerances of the environment are met: the incumbent is within them of the bound.
bool gapmet(MipRun& r) {
  const double f = incumbent(r);
  if (f >= kNone) return false;
  const double b = bestremaining(r);
  if (f - b > r.absgap && f - b > r.relgap * (1e-10 + std::fabs(f))) return false;
  r.gapstop = true;
  r.gapbound = b;
  return true;
}

class InfoBridge : public CbcEventHandler {
 public:
  explicit InfoBridge(MipRun* run) : run_(run) {}
  CbcEventHandler* clone() const override { return new InfoBridge(*this); }
  CbcAction event(CbcEvent which) override {
    if (model_ == nullptr || model_->parentModel() != nullptr) return noAction;
    if (run_->aborted || run_->gapstop) return stop;
    if (which != node && which != treeStatus && which != solution &&
        which != heuristicSolution)
      return noAction;
    run_->model = model_;
    return callback(*run_) || gapmet(*run_) ? stop : noAction;
  }

 private:
  MipRun* run_;
};

class Quiet : public CoinMessageHandler {
 public:
  int print() override { return 0; }
};

// The problem with its integer marks, binaries held to [0, 1], at the MIP feasibility
// tolerance of the environment.
void preparecopy(const zancpxenv& env, const zancpxlp& lp, OsiClpSolverInterface& copy) {
  copy = lp.si;
  copy.messageHandler()->setLogLevel(0);
  copy.getModelPtr()->setLogLevel(0);
  copy.setHintParam(OsiDoReducePrint, true, OsiHintTry);
  copy.setDblParam(OsiPrimalTolerance, dblparam(env, 1016, 1e-6));
  copy.setDblParam(OsiDualObjectiveLimit, COIN_DBL_MAX);
  for (std::size_t j = 0; j < lp.ctype.size(); ++j) {
    const int col = static_cast<int>(j);
    if (lp.ctype[j] == 'C') continue;
    copy.setInteger(col);
    if (lp.ctype[j] == 'B') {
      copy.setColLower(col, std::max(0.0, copy.getColLower()[col]));
      copy.setColUpper(col, std::min(1.0, copy.getColUpper()[col]));
    }
  }
}

void setup(const zancpxenv& env, CbcModel& model, Quiet& quiet) {
  model.passInMessageHandler(&quiet);
  model.setLogLevel(0);
  model.solver()->messageHandler()->setLogLevel(0);
  model.setPrintFrequency(0);
  // The search itself runs to a proven optimum: the gap tolerances are tested against a
  // bound of the library's own (see gapmet), and a cutoff moved below each new incumbent
  // could leave a better solution unexplored.
  model.setDblParam(CbcModel::CbcAllowableGap, 0.0);
  model.setDblParam(CbcModel::CbcAllowableFractionGap, 0.0);
  model.setDblParam(CbcModel::CbcCutoffIncrement, 0.0);
  const double cutoff = dblparam(env, 2007, 1e75);
  if (cutoff < 1e74) model.setCutoff(cutoff);
  const double tlim = dblparam(env, 1039, 1e75);
  if (tlim < 1e74) model.setDblParam(CbcModel::CbcMaximumSeconds, tlim);
  model.setMaximumSavedSolutions(10);
}

// The result of the finished search in the library's statuses.
Result mipresult(CbcModel& model, const MipRun& run, bool searched) {
  Result r;
  r.mip = true;
  r.method = kAlgMip;
  const bool found = model.bestSolution() != nullptr;
  if (run.aborted) r.stat = found ? kMipAbortFeas : kMipAbortInfeas;
  else if (!searched) r.stat = kMipFailInfeas;
  else if (run.gapstop) r.stat = kMipOptimalTol;
  else if (model.isContinuousUnbounded()) r.stat = kMipUnbounded;
  else if (model.isSecondsLimitReached()) r.stat = found ? kMipTimeFeas : kMipTimeInfeas;
  else if (model.isProvenOptimal() && found) r.stat = kMipOptimal;
  else if (model.isProvenInfeasible() && !found) r.stat = kMipInfeasible;
  else r.stat = found ? 109 : kMipFailInfeas;
  r.bestbound = run.gapstop ? run.gapbound : bestremaining(run);
  if (r.stat == kMipOptimal) r.bestbound = std::min(r.bestbound, model.getObjValue());
  if (!found) return r;
  const int n = model.getNumCols();
  r.type = kPrimalSoln;
  r.pfeas = 1;
  r.obj = model.getObjValue();
  r.x.assign(model.bestSolution(), model.bestSolution() + n);
  for (int i = 0; i < model.numberSavedSolutions(); ++i) {
    const double* s = model.savedSolution(i);
    if (s == nullptr) break;
    r.pool.emplace_back(s, s + n);
    r.poolobj.push_back(model.savedSolutionObjective(i));
  }
  if (r.pool.empty()) r.pool.push_back(r.x), r.poolobj.push_back(r.obj);
  return r;
}

// A scripted status in place of the search's own; the statuses of a search without a
// solution drop the solution it found.
void force(Result& r, int stat) {
  r.stat = stat;
  constexpr int kWithout[] = {103, 106, 108, 110, 112, 114, 118, 119};
  if (std::find(std::begin(kWithout), std::end(kWithout), stat) == std::end(kWithout)) return;
  r.type = kNoSoln;
  r.pfeas = 0;
  r.x.clear();
  r.pool.clear();
  r.poolobj.clear();
}

void runmip(const zancpxenv& env, zancpxlp& lp) {
  OsiClpSolverInterface copy;
  preparecopy(env, lp, copy);
  MipRun run;
  run.env = &env;
  run.absgap = dblparam(env, 2008, 1e-6);
  run.relgap = dblparam(env, 2009, 1e-4);
  Quiet quiet;  // outlives the model, which keeps a pointer to it
  CbcModel model(copy);
  setup(env, model, quiet);
  InfoBridge bridge(&run);
  model.passInEventHandler(&bridge);
  bool searched = false;
  try {
    model.initialSolve();
    if (model.solver()->isProvenOptimal()) run.rootbound = model.solver()->getObjValue();
    // The callback is also called once before the search, as at the root of a search.
    if (!callback(run)) {
      model.branchAndBound();
      searched = true;
    }
  } catch (const CoinError&) {
    searched = false;
  }
  run.model = &model;
  lp.res = mipresult(model, run, searched);
  logline("callbacks " + std::to_string(run.callbacks));
}

}  // namespace
}  // namespace cpxclp

using namespace cpxclp;

extern "C" {

int CPXmipopt(const zancpxenv* env, zancpxlp* lp) {
  logline("CPXmipopt");
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  if (!lp->mip) return kErrNotMip;
  if (scriptedmipsigint()) {
    logline("raise SIGINT");
    std::raise(SIGINT);
  }
  runmip(*env, *lp);
  if (const int forced = scriptedmipstat(); forced >= 0) force(lp->res, forced);
  if (double bound = 0; scriptedmipbound(bound)) lp->res.bestbound = bound;
  logline("status " + std::to_string(lp->res.stat));
  return kOk;
}

int CPXgetbestobjval(const zancpxenv* env, const zancpxlp* lp, double* objval) {
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  if (objval == nullptr) return kErrNullPointer;
  if (!lp->res.mip) return kErrNotMip;
  if (scriptedfailure("CPXgetbestobjval")) return kErrScripted;
  *objval = lp->res.bestbound;
  return kOk;
}

int CPXgetsolnpoolnumsolns(const zancpxenv* env, const zancpxlp* lp) {
  return env == nullptr || lp == nullptr ? 0 : static_cast<int>(lp->res.pool.size());
}

int CPXgetsolnpoolobjval(const zancpxenv* env, const zancpxlp* lp, int soln, double* obj) {
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  if (obj == nullptr) return kErrNullPointer;
  if (soln < 0 || soln >= static_cast<int>(lp->res.poolobj.size())) return kErrIndexRange;
  *obj = lp->res.poolobj[static_cast<std::size_t>(soln)];
  return kOk;
}

int CPXgetsolnpoolx(const zancpxenv* env, const zancpxlp* lp, int soln, double* x, int begin,
                    int end) {
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  if (x == nullptr) return kErrNullPointer;
  if (soln < 0 || soln >= static_cast<int>(lp->res.pool.size())) return kErrIndexRange;
  const std::vector<double>& s = lp->res.pool[static_cast<std::size_t>(soln)];
  if (begin < 0 || end >= static_cast<int>(s.size()) || begin > end) return kErrIndexRange;
  for (int j = begin; j <= end; ++j) x[j - begin] = s[static_cast<std::size_t>(j)];
  return kOk;
}

/// MIP starts are accepted and checked, but the search does not use them.
int CPXaddmipstarts(const zancpxenv* env, zancpxlp* lp, int mcnt, int nzcnt, const int* beg,
                    const int* varindices, const double* values, const int* effortlevel,
                    char**) {
  logline("CPXaddmipstarts " + std::to_string(mcnt) + " " + std::to_string(nzcnt) +
          (mcnt > 0 && effortlevel != nullptr ? " " + std::to_string(effortlevel[0]) : ""));
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  if (mcnt < 0 || nzcnt < 0) return kErrBadArgument;
  if (mcnt > 0 && (beg == nullptr || effortlevel == nullptr)) return kErrNullPointer;
  if (nzcnt > 0 && (varindices == nullptr || values == nullptr)) return kErrNullPointer;
  for (int k = 0; k < nzcnt; ++k)
    if (varindices[k] < 0 || varindices[k] >= lp->si.getNumCols()) return kErrIndexRange;
  return kOk;
}

/// One item of the search for the information callback: 101 incumbent value, 102 best bound,
/// 103 node count, 104 open nodes, 109 whether an incumbent exists, 125 relative gap.
int CPXgetcallbackinfo(const zancpxenv* env, void* cbdata, int wherefrom, int which,
                       void* result) {
  if (env == nullptr) return kErrNoEnvironment;
  if (cbdata == nullptr || result == nullptr) return kErrNullPointer;
  if (wherefrom != kWhereMip) return kErrBadArgument;
  if (scriptedfailure("CPXgetcallbackinfo") ||
      scriptedfailure(("CPXgetcallbackinfo:" + std::to_string(which)).c_str()))
    return kErrScripted;
  const MipRun& r = *static_cast<CallbackData*>(cbdata)->run;
  const double f = incumbent(r);
  switch (which) {
    case kInfoBestInteger: *static_cast<double*>(result) = f; return kOk;
    case kInfoBestRemaining: *static_cast<double*>(result) = bestremaining(r); return kOk;
    case kInfoNodeCount:
      *static_cast<int*>(result) = r.model != nullptr ? r.model->getNodeCount() : 0;
      return kOk;
    case kInfoNodesLeft:
      *static_cast<int*>(result) =
          r.model != nullptr && r.model->tree() != nullptr ? r.model->tree()->size() : 0;
      return kOk;
    case kInfoMipFeas: *static_cast<int*>(result) = f < kNone ? 1 : 0; return kOk;
    case kInfoMipRelGap:
      *static_cast<double*>(result) =
          f < kNone ? std::fabs(f - bestremaining(r)) / (1e-10 + std::fabs(f)) : kNone;
      return kOk;
    default: return kErrBadArgument;
  }
}

}  // extern "C"

namespace {
using namespace zancplex;
static_assert(std::is_same_v<decltype(&CPXmipopt), OptimizeFn>);
static_assert(std::is_same_v<decltype(&CPXgetbestobjval), GetBestObjValFn>);
static_assert(std::is_same_v<decltype(&CPXgetsolnpoolnumsolns), CountFn>);
static_assert(std::is_same_v<decltype(&CPXgetsolnpoolobjval), PoolObjValFn>);
static_assert(std::is_same_v<decltype(&CPXgetsolnpoolx), PoolXFn>);
static_assert(std::is_same_v<decltype(&CPXaddmipstarts), AddMipStartsFn>);
static_assert(std::is_same_v<decltype(&CPXgetcallbackinfo), GetCallbackInfoFn>);
}  // namespace
