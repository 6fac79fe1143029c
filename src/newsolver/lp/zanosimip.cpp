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

#include <cfloat>
#include <cmath>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "newsolver/core/zanfrontendhooks.h"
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
  if ((cancelAsap & 2) != 0) {
    cancelAsap = 2;
    return stop;
  }
  zanisalive_(4);
  if (s.myosiinfo.stopped != 0) return stop;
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

class MyEventHandler4 : public ClpEventHandler {
 public:
  MyEventHandler4() = default;
  MyEventHandler4(const MyEventHandler4&) = default;
  explicit MyEventHandler4(ClpSimplex* model) : ClpEventHandler(model) {}
  MyEventHandler4& operator=(const MyEventHandler4&) = default;
  int event(Event) override { return (cancelAsap & 1) != 0 ? 5 : -1; }
  ~MyEventHandler4() override = default;
  ClpEventHandler* clone() const override { return new MyEventHandler4(*this); }
};

class DerivedHandler : public CoinMessageHandler {
 public:
  int print() override { return 0; }
};

// A local solver holding the problem of slot k with its integer marks.
std::unique_ptr<OsiClpSolverInterface> copyofslot(OsiClpSolverInterface& from) {
  auto copy = std::make_unique<OsiClpSolverInterface>();
  copy->messageHandler()->setLogLevel(0);
  copy->getModelPtr()->setLogLevel(0);
  copy->setHintParam(OsiDoReducePrint, true, OsiHintTry);
  copy->loadProblem(*from.getMatrixByCol(), from.getColLower(), from.getColUpper(),
                    from.getObjCoefficients(), from.getRowLower(), from.getRowUpper());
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

// Runs the Cbc driver on the model. Parameters go in after CbcMain0, which installs its own
// defaults, and again on the command line, so that the driver's copy of the model sees them.
void runcbc(CbcModel& model, double tlim, double epsa, double epsr, int maxnodes,
            double cutoff) {
  CbcMain0(model);
  setparameters(model, tlim, epsa, epsr, maxnodes, cutoff);
  const std::string threads = std::to_string(state().cbc_parallel);
  const std::string sec = std::to_string(tlim > 0 ? tlim : 0.0);
  const std::string nodes = std::to_string(maxnodes);
  // The driver's preprocessing stays off: on relaxations that mix binaries with continuous
  // columns its model, with the mixed-integer rounding cuts separated on it, has been seen to
  // cut off the relaxation's optimum, which would give the node a bound above the true one.
  std::vector<const char*> argv = {"mysolver", "-log",   "0",           "-slog",
                                   "0",        "-threads", threads.c_str(), "-sec",
                                   sec.c_str(), "-preprocess", "off"};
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
  if (result != zanlpstatus::kUnbounded && (model.isProvenInfeasible() || result == 1))
    result = model.getSolutionCount() == 0 ? zanlpstatus::kInfeasible : zanlpstatus::kTrouble;
  return result;
}

}  // namespace

void zanosigetpoolsoln_(int k, int i, double* x, double& objective) {
  zanosi::OsiState& s = state();
  if (k < 0 || k >= static_cast<int>(s.osimodel.size())) return;
  CbcModel* model = s.osimodel[static_cast<std::size_t>(k)].get();
  if (model == nullptr || i < 0 || i >= model->numberSavedSolutions()) return;
  const double* sol = model->savedSolution(i);
  const int n = model->solver()->getNumCols();
  for (int j = 0; j < n; ++j) x[j] = sol[j];
  objective = model->savedSolutionObjective(i);
}

void zanosisolvemip_(int k, const double*, double* x, double tlim, int& status, double& bound,
                     double& objective, double epsa, double epsr, double, double feastol,
                     double relgap, double absgap, int minnodes, int maxnodes, double cutoff,
                     int, int& nsol) {
  zanosi::OsiState& s = state();
  OsiClpSolverInterface* from = slot(k);
  status = zanlpstatus::kTrouble;
  if (from == nullptr) return;
  s.myosiinfo = {relgap, absgap, cutoff, minnodes, 0};
  std::unique_ptr<OsiClpSolverInterface> copy = copyofslot(*from);
  // The rows and bounds hold at the caller's feasibility tolerance, as in its LP solves.
  if (feastol > 0) copy->setDblParam(OsiPrimalTolerance, feastol);
  MyEventHandler4 clphandler;
  copy->getModelPtr()->passInEventHandler(&clphandler);
  auto& kept = s.osimodel[static_cast<std::size_t>(k)];
  kept.reset();
  kept = std::make_unique<CbcModel>(*copy);
  CbcModel& model = *kept;
  ZanEventHandler handler;
  model.passInEventHandler(&handler);
  static DerivedHandler quiet;  // outlives every kept model that points to it
  model.passInMessageHandler(&quiet);
  s.haveSaveSignal = false;
  cancelAsap = 0;
  s.statusOfCbc = 0;
  // The driver installs a SIGINT handler of its own; the disposition of before the solve is
  // put back after it, whatever the last event was.
  struct sigaction before {};
  const bool saved = sigaction(SIGINT, nullptr, &before) == 0;
  try {
    runcbc(model, tlim, epsa, epsr, maxnodes, cutoff);
  } catch (...) {
    // Whatever Cbc throws (its own errors, a failed or invalid allocation inside a cut
    // generator) fails this solve only: the node goes on without a MIP bound. The model may
    // be left half-built, so it is not kept for the pool.
    restoresigint();
    if (saved) sigaction(SIGINT, &before, nullptr);
    kept.reset();
    nsol = 0;
    return;
  }
  restoresigint();
  if (saved) sigaction(SIGINT, &before, nullptr);
  if (cancelAsap > 0) {
    // The interrupt noted during the solve: hand it to the program's handler and take the
    // interrupt path now that Cbc has returned.
    zanresetsignalhandler_();
    std::raise(SIGINT);
    zaninterruptpoll();
  }
  bound = model.getBestPossibleObjValue();
  objective = model.getObjValue();
  bool early = false;
  status = mipstatus(model, early);
  const bool found = model.bestSolution() != nullptr;
  if (status == zanlpstatus::kOptimal && early) {
    // A search stopped early proves only its best bound; without a point nothing is known.
    if (found) objective = bound;
    else status = zanlpstatus::kTrouble;
  }
  if (found) {
    const double* sol = model.bestSolution();
    for (int j = 0; j < model.getNumCols(); ++j) x[j] = sol[j];
  }
  nsol = model.numberSavedSolutions();
}

void zanosistrongbranch_(int k, const int* cols, int n, int itlim, double* down, double* up,
                         const double* x) {
  OsiClpSolverInterface* si = slot(k);
  if (si == nullptr) return;
  const int ncols = si->getNumCols();
  std::vector<double> lo(si->getColLower(), si->getColLower() + ncols);
  std::vector<double> hi(si->getColUpper(), si->getColUpper() + ncols);
  std::unique_ptr<CoinWarmStart> ws(si->getWarmStart());
  si->markHotStart();
  int keep = 0;
  si->getIntParam(OsiMaxNumIterationHotStart, keep);
  si->setIntParam(OsiMaxNumIterationHotStart, itlim);
  auto value = [si]() {
    si->solveFromHotStart();
    const bool usable = (si->isProvenOptimal() || si->isIterationLimitReached()) &&
                        !si->isDualObjectiveLimitReached();
    return usable ? si->getObjValue() : 1e75;
  };
  for (int i = 0; i < n; ++i) {
    const int j = cols[i];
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
}
