// Clp back end of the LP layer: one OsiClpSolverInterface per LP slot; LP solves, changes,
// queries, bases and LP files. The MIP solve and strong branching are in zanosimip.cpp, the
// column scaling (fitcolumns, before each solve) in zancolscale.cpp; bounds, values and
// reduced costs pass between the layer's units and the solver's through each slot's column
// factors, which are exact powers of two.
#include <coin/CbcModel.hpp>
#include <coin/ClpSimplex.hpp>
#include <coin/ClpEventHandler.hpp>
#include <coin/CoinError.hpp>
#include <coin/CoinFinite.hpp>
#include <coin/CoinPackedMatrix.hpp>
#include <coin/OsiClpSolverInterface.hpp>

#include <cstdio>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanfrontendhooks.h"
#include "newsolver/core/zaninterrupt.h"
#include "newsolver/lp/zanlp.h"
#include "newsolver/lp/zanlplimits.h"
#include "newsolver/lp/zanosi.h"
#include "newsolver/lp/zanosistate.h"
#include "newsolver/core/zanunits.h"

namespace zanosi {

volatile std::sig_atomic_t cancelAsap = 0;

OsiState& state() {
  static OsiState s;
  return s;
}

// Silences a fresh solver interface: reduced printing and log level 0.
void silence(OsiClpSolverInterface& si) {
  si.setHintParam(OsiDoReducePrint, true, OsiHintTry);
  si.messageHandler()->setLogLevel(0);
  si.getModelPtr()->setLogLevel(0);
}

OsiClpSolverInterface* slot(int k) {
  OsiState& s = state();
  if (k < 0 || k >= static_cast<int>(s.osilp.size())) return nullptr;
  return s.osilp[static_cast<std::size_t>(k)].get();
}

double now() {
  double (*clock)() = state().clock;
  return clock != nullptr ? clock() : zantime_();
}

bool interruptnoted() { return (cancelAsap & 1) != 0 || zaninterrupt::pending() != 0; }

int cancelflags() { return static_cast<int>(cancelAsap); }
void setcancelflags(int v) { cancelAsap = v; }
int signalstatus() { return state().statusOfCbc; }

// Clp takes an upper bound above 1e27 for none, but keeps a lower bound that large as a
// finite one, and its dual simplex then loops: a probe that held a column without an upper
// bound in [6.7e50, 1e51] made the solver raise its dual tolerance by 5 % at each of its
// refactorisations until its own assertion on that tolerance ended the run. A bound beyond
// the layer's finite range on the side where it cannot bind is passed as none: the solver
// then solves a relaxation of the LP, whose bound and verdict of infeasibility hold for the
// LP itself (the checks of its results read the layer's bounds).
double solverlower(double lo) { return lo >= kLpValueLimit ? -COIN_DBL_MAX : lo; }
double solverupper(double up) { return up <= -kLpValueLimit ? COIN_DBL_MAX : up; }

}  // namespace zanosi

namespace {

using zanosi::slot;

bool timedout = false;  // the last solve watched with a deadline was stopped by it

// Stops an LP solve of a slot at the end of the iteration or factorisation during which an
// interrupt was noted, so that the run can take its interrupt path without waiting for the
// solve to end, or at which the solve's CPU deadline has passed. Other events, some of which
// Clp reads a choice from, are left alone. The deadline is read at the first iteration and
// then at every 16th: a read of the process's CPU clock is a system call, which Clp's own time
// limit makes at every iteration (a sixth of the run time of models with many small LPs).
class LpInterruptHandler : public ClpEventHandler {
 public:
  explicit LpInterruptHandler(double deadline) : deadline_(deadline) {}
  int event(Event whichEvent) override {
    if (void (*hook)() = zanosi::state().lphook) hook();
    const bool loop = whichEvent == endOfIteration || whichEvent == endOfFactorization;
    if (!loop) return -1;
    if (zanosi::interruptnoted()) return 0;
    if (deadline_ >= 0 && whichEvent == endOfIteration && (++iterations_ & 15) == 1 &&
        zanosi::now() >= deadline_) {
      timedout = true;
      return 0;
    }
    return -1;
  }
  ClpEventHandler* clone() const override { return new LpInterruptHandler(*this); }

 private:
  double deadline_;
  int iterations_ = 0;
};

}  // namespace

// The handler goes in before every solve: the model keeps its own copy, and a problem load
// must not leave a solve without one.
void zanosi::watchinterrupts(OsiClpSolverInterface& si, double deadline) {
  timedout = false;
  LpInterruptHandler handler(deadline);
  si.getModelPtr()->passInEventHandler(&handler);
}

bool zanosi::lastsolvetimedout() { return timedout; }

namespace {

// After a solve: an interrupt noted during it leaves through the interrupt path (which does
// not return); the solve it stopped gives no result.
void takeinterrupt(int& status) {
  if (zaninterrupt::pending() == 0) return;
  zaninterruptpoll();
  status = zanlpstatus::kTrouble;
}

using zanosi::fitcolumns;
using zanosi::scalesof;
using zanosi::silence;

// Status of a finished LP solve, first test that holds. Iteration and time limits give
// kLimitStop: the point is current but not optimal. They come before the objective limit: a
// dual simplex stopped early for any reason passes Osi's test of a reached objective limit,
// and such a stop taken as optimal skipped the limit's checks of its prices. An abandoned
// solve proves nothing: Clp gives up on numerical trouble (a matrix element beyond 1e20, for
// one) and may then still claim infeasibility from an earlier solve of the slot, without a
// ray to test it by.
int lpstatus(OsiClpSolverInterface& si, double cutoff) {
  if (si.isProvenOptimal()) return zanlpstatus::kOptimal;
  if (si.isIterationLimitReached() || zanosi::lastsolvetimedout()) return zanlpstatus::kLimitStop;
  if (si.isDualObjectiveLimitReached() && si.getInfinity() > cutoff) return zanlpstatus::kOptimal;
  if (si.isAbandoned()) return zanlpstatus::kTrouble;
  if (si.isProvenPrimalInfeasible()) return zanlpstatus::kInfeasible;
  if (si.isProvenDualInfeasible()) return zanlpstatus::kUnbounded;
  if (si.isPrimalObjectiveLimitReached()) {
    zanio::write(zanio::kScreen, "(a)", {"CLP PrimalObjectiveLimitReached "});
    return zanlpstatus::kTrouble;
  }
  return zanlpstatus::kTrouble;
}

// Clp solves a scaled copy of the LP and may call it optimal when the solution is not optimal
// in the LP's own units (secondary status 3, or 4 with primal infeasibilities too): entries of
// 1e-14 beside ordinary ones in a row (the noise term of a column of size 1e-13) make its
// scaling shrink other columns' reduced costs below its tolerance, and the value came out
// above the LP's optimum by up to a tenth. Such a solve is finished without Clp's scaling;
// (A point that misses its rows alone is the certified solve's to handle.) The finish runs
// on a copy of the solver with its basis, so that the slot's solver keeps its scaling for
// the solves that follow (switching the slot's scaling off and on again made Clp rebuild it
// at the next solve: on a weapons-allocation model, where a seventh of the solves end so,
// 600 nodes took 12.6 s that way and 10.8 s on a copy); the slot's next solve starts from
// the finished basis. Returns the finished copy, or none when Clp's answer stands;
// a copy whose solve aborted inside the library is dropped and the solve has failed.
std::unique_ptr<OsiClpSolverInterface> finishedunscaled(const OsiClpSolverInterface& si,
                                                        bool& failed) {
  failed = false;
  const int secondary = si.getModelPtr()->secondaryStatus();
  if (secondary != 3 && secondary != 4) return nullptr;
  auto copy = std::make_unique<OsiClpSolverInterface>(si);
  copy->setHintParam(OsiDoScale, false, OsiHintDo);
  OsiClpSolverInterface* c = copy.get();
  auto run = [c] { c->resolve(); };
  if (!zanosi::guarded(run)) {
    // The abandoned copy is not freed: the abort may have left it between two of its steps.
    (void)copy.release();
    zanosi::countabort();
    failed = true;
    return nullptr;
  }
  return copy;
}

// Copies the first ray of rays (len values) into out, scaled to a largest entry of 1; false
// when there is none, or when it is all zeros (or not finite) and so proves nothing. Frees rays.
bool takeray(std::vector<double*>& rays, int len, double* out, double sign) {
  bool got = !rays.empty() && rays[0] != nullptr;
  double largest = 0;
  if (got) {
    for (int i = 0; i < len; ++i) largest = std::fmax(largest, std::fabs(rays[0][i]));
    got = largest > 0 && std::isfinite(largest);
  }
  // Any positive multiple of a ray is one; Clp's can be scaled so small that every entry
  // looks like zero to the tests that read them, so the largest entry is made 1.
  if (got)
    for (int i = 0; i < len; ++i) out[i] = sign * (rays[0][i] / largest);
  for (double* r : rays) delete[] r;
  return got;
}

// A row whose activity range over the column bounds misses one of its sides proves the LP
// infeasible by itself: its unit vector is a ray, in the layer's sign (positive on a violated
// lower side). Clp gives no ray of its own for such a row when it finds it before the simplex
// (an empty row outside its sides, say). False when no row does; the caller checks the ray.
bool rowray(OsiClpSolverInterface& si, double* out) {
  const int m = si.getNumRows();
  const double inf = si.getInfinity();
  const double* cl = si.getColLower();
  const double* cu = si.getColUpper();
  const double* rl = si.getRowLower();
  const double* ru = si.getRowUpper();
  const CoinPackedMatrix* rows = si.getMatrixByRow();
  if (rows == nullptr) return false;
  for (int i = 0; i < m; ++i) {
    const CoinShallowPackedVector row = rows->getVector(i);
    double least = 0, most = 0;
    for (int p = 0; p < row.getNumElements(); ++p) {
      const double a = row.getElements()[p];
      const int j = row.getIndices()[p];
      least += a > 0 ? a * cl[j] : a * cu[j];
      most += a > 0 ? a * cu[j] : a * cl[j];
    }
    const auto room = [](double side) { return 1e-7 * std::max(1.0, std::fabs(side)); };
    int sign = 0;
    if (rl[i] > -inf && std::isfinite(most) && most < rl[i] - room(rl[i])) sign = 1;
    else if (ru[i] < inf && std::isfinite(least) && least > ru[i] + room(ru[i])) sign = -1;
    if (sign == 0) continue;
    for (int k = 0; k < m; ++k) out[k] = 0.0;
    out[i] = sign;
    return true;
  }
  return false;
}

// True when some column's lower bound lies above its upper one by more than the box tests'
// crossing tolerance (kZanCrossingTol); a smaller crossing is closed (the lower bound moved
// down to the upper one), as before the solves of a node's box.
bool crossedbounds(OsiClpSolverInterface& si, int k) {
  const int n = si.getNumCols();
  const double* cl = si.getColLower();
  const double* cu = si.getColUpper();
  for (int j = 0; j < n; ++j) {
    if (!(cl[j] > cu[j])) continue;
    if ((cl[j] - cu[j]) * zanosi::colscale(k, j) > kZanCrossingTol) return true;
    si.setColLower(j, cu[j]);
  }
  return false;
}

void copyresults(OsiClpSolverInterface& si, int& status, double* x, double* dj, double& objective,
                 int& gotsol, double* duals, int k) {
  const int n = si.getNumCols(), m = si.getNumRows();
  if (status == zanlpstatus::kOptimal || status == zanlpstatus::kLimitStop) {
    const double* cx = si.getColSolution();
    const double* rc = si.getReducedCost();
    const double* pi = si.getRowPrice();
    const std::vector<double>& f = scalesof(k);
    for (int j = 0; j < n; ++j) {
      const double fj = j < static_cast<int>(f.size()) ? f[static_cast<std::size_t>(j)] : 1.0;
      x[j] = cx[j] * fj, dj[j] = rc[j] / fj;
    }
    for (int i = 0; i < m; ++i) duals[i] = pi[i];
    objective = si.getObjValue();
    gotsol = 1;
  } else if (status == zanlpstatus::kInfeasible) {
    // Clp's dual ray has the opposite sign of the prices that prove infeasibility in the
    // layer's convention (positive on a violated lower side).
    // A row out of reach of the bounds gives a ray where Clp gives none; without one the
    // verdict proves nothing and the solve has failed.
    std::vector<double*> rays = si.getDualRays(1, false);
    if (takeray(rays, m, duals, -1.0) || rowray(si, duals)) gotsol = 1;
    else status = zanlpstatus::kTrouble;
  } else if (status == zanlpstatus::kUnbounded) {
    const double* cx = si.getColSolution();
    for (int j = 0; j < n; ++j) x[j] = cx[j];
    zanosi::unscalepoint(k, x, n);
    std::vector<double*> rays = si.getPrimalRays(1);
    if (!rays.empty() && rays[0] != nullptr) zanosi::unscalepoint(k, rays[0], n);
    if (!takeray(rays, n, dj, 1.0)) status = zanlpstatus::kTrouble;
  }
}

}  // namespace

void zanosi::countabort() { zanspace.numlpaborted += 1; }

void zanosi::rebuildslot(int k) {
  OsiState& s = state();
  if (k < 0 || k >= static_cast<int>(s.osilp.size())) return;
  countabort();
  // The abandoned solver is not freed: the abort may have left it between two of its steps.
  (void)s.osilp[static_cast<std::size_t>(k)].release();
  const LpCopy& c = lpcopy(k);
  const int n = static_cast<int>(c.collo.size()), m = static_cast<int>(c.rowlo.size());
  std::vector<int> len(static_cast<std::size_t>(m));
  for (std::size_t i = 0; i < len.size(); ++i) len[i] = c.start[i + 1] - c.start[i];
  const CoinPackedMatrix rows(false, n, m, c.start.back(), c.val.data(), c.col.data(),
                              c.start.data(), len.data());
  std::vector<double> lo(c.collo), up(c.colup);
  for (std::size_t j = 0; j < lo.size(); ++j)
    lo[j] = solverlower(lo[j]), up[j] = solverupper(up[j]);
  auto si = std::make_unique<OsiClpSolverInterface>();
  silence(*si);
  si->loadProblem(rows, lo.data(), up.data(), c.obj.data(), c.rowlo.data(), c.rowup.data());
  for (int j = 0; j < n; ++j)
    if (c.integer[static_cast<std::size_t>(j)] != 0) si->setInteger(j);
  s.osilp[static_cast<std::size_t>(k)] = std::move(si);
  s.sol_cnt[static_cast<std::size_t>(k)] = 0;
  scalesof(k).clear();  // the next solve gives each column the factor of its bounds
}

void zanosiinit_(int n, int threads) {
  zanosi::OsiState& s = zanosi::state();
  s.osilp.clear();
  s.osimodel.clear();
  s.osilp.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  s.osimodel.resize(s.osilp.size());
  s.sol_cnt.assign(s.osilp.size(), 0);
  s.colscale.assign(s.osilp.size(), {});
  s.lpcopy.assign(s.osilp.size(), {});
  s.osi_cnt = n;
  s.cbc_parallel = threads;
  s.mipsapart = false;
  s.lostsolves = 0;
}

void zanosiinitlp_(int k) {
  zanosi::OsiState& s = zanosi::state();
  if (k < 0 || k >= static_cast<int>(s.osilp.size())) return;
  auto si = std::make_unique<OsiClpSolverInterface>();
  silence(*si);
  s.osilp[static_cast<std::size_t>(k)] = std::move(si);
  s.sol_cnt[static_cast<std::size_t>(k)] = 0;
  scalesof(k).clear();
  zanosi::lpcopy(k) = {};
}

void zanosifree_(int k) {
  zanosi::OsiState& s = zanosi::state();
  if (k < 0 || k >= static_cast<int>(s.osilp.size())) return;
  s.osilp[static_cast<std::size_t>(k)].reset();
  scalesof(k).clear();
  zanosi::lpcopy(k) = {};
}

void zanosiexit_() {
  zanosi::OsiState& s = zanosi::state();
  s.osilp.clear();
  s.osimodel.clear();
  s.sol_cnt.clear();
  s.colscale.clear();
  s.lpcopy.clear();
  s.osi_cnt = 0;
}

void zanosigetinfinity_(int k, double& v) {
  if (OsiClpSolverInterface* si = slot(k)) v = si->getInfinity();
}

void zanosigetbase_(int k, int* cstat, int* rstat, int& flag) {
  OsiClpSolverInterface* si = slot(k);
  if (si == nullptr) return;
  si->getBasisStatus(cstat, rstat);
  flag = 1;
}

void zanosicopybase_(int k, const int* cstat, const int* rstat) {
  if (OsiClpSolverInterface* si = slot(k)) (void)si->setBasisStatus(cstat, rstat);
}

namespace {

void markinteger(int k, int j, char integer) {
  std::vector<char>& marks = zanosi::lpcopy(k).integer;
  const auto at = static_cast<std::size_t>(j);
  if (j >= 0 && at < marks.size()) marks[at] = integer;
}

}  // namespace

void zanosisetint_(int k, int j) {
  if (OsiClpSolverInterface* si = slot(k)) si->setInteger(j), markinteger(k, j, 1);
}

void zanosisetcont_(int k, int j) {
  if (OsiClpSolverInterface* si = slot(k)) si->setContinuous(j), markinteger(k, j, 0);
}

void zanosicloneprob_(int k, int j) {
  zanosi::OsiState& s = zanosi::state();
  OsiClpSolverInterface* from = slot(k);
  if (from == nullptr || j < 0 || j >= static_cast<int>(s.osilp.size())) return;
  std::unique_ptr<OsiSolverInterface> copy(from->clone(true));
  auto* clp = dynamic_cast<OsiClpSolverInterface*>(copy.get());
  if (clp == nullptr) return;
  copy.release();
  s.osilp[static_cast<std::size_t>(j)].reset(clp);
  scalesof(j) = scalesof(k);
  zanosi::lpcopy(j) = zanosi::lpcopy(k);
  silence(*clp);
}

int zanosinumcols_(int k) { return slot(k) ? slot(k)->getNumCols() : 0; }
int zanosinumrows_(int k) { return slot(k) ? slot(k)->getNumRows() : 0; }
int zanosinumnz_(int k) { return slot(k) ? slot(k)->getNumElements() : 0; }
int zanosiitcnt_(int k) { return slot(k) ? slot(k)->getIterationCount() : 0; }

void zanosidelrows_(int k, int n, const int* rows) {
  if (OsiClpSolverInterface* si = slot(k); si != nullptr && n > 0) {
    si->deleteRows(n, rows);
    zanosi::copydelrows(zanosi::lpcopy(k), n, rows);
  }
}

void zanosichgrowbound_(int k, int i, double lo, double up) {
  OsiClpSolverInterface* si = slot(k);
  if (si == nullptr) return;
  si->setRowBounds(i, lo, up);
  zanosi::LpCopy& c = zanosi::lpcopy(k);
  if (i >= 0 && static_cast<std::size_t>(i) < c.rowlo.size())
    c.rowlo[static_cast<std::size_t>(i)] = lo, c.rowup[static_cast<std::size_t>(i)] = up;
}

// The layer's bounds, objective and row entries go to the solver in its units: divided by a
// column's factor (bounds) or multiplied by it (costs and entries).
void zanosichgcolbound_(int k, int j, double lo, double up) {
  if (OsiClpSolverInterface* si = slot(k)) {
    const double f = zanosi::colscale(k, j);
    si->setColBounds(j, zanosi::solverlower(lo) / f, zanosi::solverupper(up) / f);
    zanosi::LpCopy& c = zanosi::lpcopy(k);
    if (j >= 0 && static_cast<std::size_t>(j) < c.collo.size())
      c.collo[static_cast<std::size_t>(j)] = lo, c.colup[static_cast<std::size_t>(j)] = up;
  }
}

void zanosichgobj_(int k, const double* cost) {
  OsiClpSolverInterface* si = slot(k);
  if (si == nullptr) return;
  zanosi::lpcopy(k).obj.assign(cost, cost + si->getNumCols());
  const std::vector<double>& f = scalesof(k);
  if (f.empty()) {
    si->setObjective(cost);
    return;
  }
  std::vector<double> c(cost, cost + si->getNumCols());
  for (std::size_t j = 0; j < c.size() && j < f.size(); ++j) c[j] *= f[j];
  si->setObjective(c.data());
}

void zanosichgcoef_(int k, int i, int j, double v) {
  if (OsiClpSolverInterface* si = slot(k)) {
    si->getModelPtr()->modifyCoefficient(i, j, v * zanosi::colscale(k, j), false);
    zanosi::copycoef(zanosi::lpcopy(k), i, j, v);
  }
}

void zanosiaddrows_(int k, int n, const int* starts, const int* cols, const double* vals,
                    const double* lo, const double* up) {
  OsiClpSolverInterface* si = slot(k);
  if (si == nullptr || n <= 0) return;
  zanosi::copyaddrows(zanosi::lpcopy(k), n, starts, cols, vals, lo, up);
  if (scalesof(k).empty()) {
    si->addRows(n, starts, cols, vals, lo, up);
  } else {
    std::vector<double> v(vals, vals + starts[n]);
    for (int p = 0; p < starts[n]; ++p)
      v[static_cast<std::size_t>(p)] *= zanosi::colscale(k, cols[p]);
    si->addRows(n, starts, cols, v.data(), lo, up);
  }
}

void zanosiloadprob_(int k, int ncols, int nrows, const int* colstarts, const int* rows,
                     const double* vals, const double* collo, const double* colup,
                     const double* obj, const double* rowlo, const double* rowup) {
  OsiClpSolverInterface* si = slot(k);
  if (si == nullptr) return;
  // An empty matrix still needs its ncols + 1 starts.
  std::vector<int> zero;
  if (colstarts == nullptr) zero.assign(static_cast<std::size_t>(ncols) + 1, 0), colstarts = zero.data();
  scalesof(k).clear();  // the solves give each column the factor of its bounds then
  std::vector<double> lo(collo, collo + ncols), up(colup, colup + ncols);
  for (int j = 0; j < ncols; ++j) {
    const auto u = static_cast<std::size_t>(j);
    lo[u] = zanosi::solverlower(lo[u]), up[u] = zanosi::solverupper(up[u]);
  }
  si->loadProblem(ncols, nrows, colstarts, rows, vals, lo.data(), up.data(), obj, rowlo, rowup);
  zanosi::copyload(zanosi::lpcopy(k), ncols, nrows, colstarts, rows, vals, collo, colup, obj,
                   rowlo, rowup);
}

void zanosiwriteprob_(int k) {
  OsiClpSolverInterface* si = slot(k);
  if (si == nullptr) return;
  const std::string name = "coinlp" + std::to_string(k);
  si->writeLp(name.c_str(), "lp", 1e-16, 10, 16, 0.0, true);
}

void zanosisolvelp_(int k, int method, double* x, double* dj, double tlim, int& status,
                    double& objective, double dualtol, double primaltol, int& gotsol,
                    double* duals, double cutoff) {
  OsiClpSolverInterface* si = slot(k);
  status = zanlpstatus::kTrouble;
  if (si == nullptr) return;
  int& count = zanosi::state().sol_cnt[static_cast<std::size_t>(k)];
  // Clp asserts on a column whose lower bound lies above its upper one; such an LP is
  // infeasible over its box, which the caller's certificate check reads off the bounds.
  fitcolumns(*si, k);
  if (crossedbounds(*si, k)) {
    status = zanlpstatus::kInfeasible;
    return;
  }
  try {
    si->setDblParam(OsiDualObjectiveLimit, cutoff);
    si->setDblParam(OsiPrimalTolerance, primaltol);
    si->setDblParam(OsiDualTolerance, dualtol);
    // The time limit is kept by the event handler, not by Clp (see LpInterruptHandler).
    si->getModelPtr()->setMaximumSeconds(-1.0);
    const OsiHintParam hint = count == 0 ? OsiDoDualInInitial : OsiDoDualInResolve;
    if (method == 1 || method == 2) si->setHintParam(hint, method == 2, OsiHintDo);
    zaninterrupt::refreshtable(false);   // the table an end during this solve appends
    zanosi::watchinterrupts(*si, zanosi::now() + std::fmax(tlim, 0.0));
    const bool initial = count == 0;
    auto run = [si, initial] {
      if (initial) si->initialSolve();
      else si->resolve();
    };
    if (!zanosi::guarded(run)) {
      zanosi::rebuildslot(k);  // the solve has failed
      return;
    }
    ++count;
    status = lpstatus(*si, cutoff);
    std::unique_ptr<OsiClpSolverInterface> finished;
    if (status == zanlpstatus::kOptimal) {
      bool failed = false;
      finished = finishedunscaled(*si, failed);
      if (failed) {
        status = zanlpstatus::kTrouble;
        return;
      }
      if (finished) {
        status = lpstatus(*finished, cutoff);
        const std::unique_ptr<CoinWarmStart> basis(finished->getWarmStart());
        if (basis) si->setWarmStart(basis.get());
      }
    }
    if (zaninterrupt::pending() != 0) {
      takeinterrupt(status);
      return;
    }
    copyresults(finished ? *finished : *si, status, x, dj, objective, gotsol, duals, k);
  } catch (const CoinError&) {
    status = zanlpstatus::kTrouble;
  }
}
