// LP solves with Clp: the optimizers, the solution status and information, the solution
// values, the infeasibility certificate and the unbounded direction, bases and strong
// branching.
#include <coin/ClpSimplex.hpp>
#include <coin/ClpSolve.hpp>
#include <coin/CoinError.hpp>
#include <coin/CoinWarmStart.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <type_traits>

#include "newsolver/lp/cplexclp/cpxclp.h"

namespace cpxclp {
namespace {

enum class Method { kPrimal, kDual, kBarrier };

// Algorithm codes that CPXsolninfo reports.
constexpr int kAlgPrimal = 1, kAlgDual = 2, kAlgBarrier = 4;

// The library's value for an infeasible side of strong branching.
constexpr double kInfeasibleBranch = 1e75;

void silence(OsiClpSolverInterface& si) {
  si.setHintParam(OsiDoReducePrint, true, OsiHintTry);
  si.messageHandler()->setLogLevel(0);
  si.getModelPtr()->setLogLevel(0);
}

// The first ray of rays with its sign applied; empty when there is none or it is zero.
std::vector<double> firstray(std::vector<double*>& rays, int len, double sign) {
  std::vector<double> v;
  if (!rays.empty() && rays[0] != nullptr) {
    v.assign(rays[0], rays[0] + len);
    bool zero = true;
    for (double& e : v) e *= sign, zero = zero && e == 0;
    if (zero) v.clear();
  }
  for (double* r : rays) delete[] r;
  return v;
}

// Farkas certificate of an infeasible LP in the sign of row prices (positive on a lower side
// that cannot be met). Clp gives its dual ray with the opposite sign, and only after a dual
// simplex solve; otherwise a copy is solved by the dual simplex for it.
std::vector<double> farkas(OsiClpSolverInterface& si) {
  const int m = si.getNumRows();
  try {
    std::vector<double*> rays = si.getDualRays(1, false);
    std::vector<double> y = firstray(rays, m, -1.0);
    if (!y.empty()) return y;
    OsiClpSolverInterface copy(si);
    silence(copy);
    copy.setHintParam(OsiDoDualInInitial, true, OsiHintDo);
    copy.initialSolve();
    if (!copy.isProvenPrimalInfeasible()) return {};
    rays = copy.getDualRays(1, false);
    return firstray(rays, m, -1.0);
  } catch (const CoinError&) {
    return {};
  }
}

// Unbounded direction of the columns; a copy is solved by the primal simplex when the solve
// left none.
std::vector<double> primalray(OsiClpSolverInterface& si) {
  const int n = si.getNumCols();
  try {
    std::vector<double*> rays = si.getPrimalRays(1);
    std::vector<double> d = firstray(rays, n, 1.0);
    if (!d.empty()) return d;
    OsiClpSolverInterface copy(si);
    silence(copy);
    copy.setHintParam(OsiDoDualInInitial, false, OsiHintDo);
    copy.initialSolve();
    if (!copy.isProvenDualInfeasible()) return {};
    rays = copy.getPrimalRays(1);
    return firstray(rays, n, 1.0);
  } catch (const CoinError&) {
    return {};
  }
}

void copyvalues(zancpxlp& lp, Result& r) {
  OsiClpSolverInterface& si = lp.si;
  const int n = si.getNumCols(), m = si.getNumRows();
  r.obj = si.getObjValue();
  r.x.assign(si.getColSolution(), si.getColSolution() + n);
  r.dj.assign(si.getReducedCost(), si.getReducedCost() + n);
  r.pi.assign(si.getRowPrice(), si.getRowPrice() + m);
  r.slack.resize(static_cast<std::size_t>(m));
  const double* act = si.getRowActivity();
  for (std::size_t i = 0; i < r.slack.size(); ++i) r.slack[i] = lp.rhs[i] - act[i];
}

// What the finished solve says, in the library's statuses.
Result classify(zancpxlp& lp, int alg) {
  OsiClpSolverInterface& si = lp.si;
  ClpSimplex& model = *si.getModelPtr();
  Result r;
  r.method = alg;
  r.itcnt = si.getIterationCount();
  const int secondary = model.secondaryStatus();
  if (si.isAbandoned()) return r;  // numerical trouble: no solution
  if (si.isProvenOptimal()) {
    // Optimal for the scaled problem, with infeasibilities left in the unscaled one.
    r.stat = secondary == 2 || secondary == 4 ? 5 : 1;
    r.pfeas = r.dfeas = 1;
  } else if (si.isProvenPrimalInfeasible()) {
    r.stat = 3;
    r.farkas = farkas(si);
  } else if (si.isProvenDualInfeasible()) {
    r.ray = primalray(si);
    r.pfeas = model.primalFeasible() && !r.ray.empty() ? 1 : 0;
    r.stat = r.pfeas != 0 ? 2 : 4;
  } else if (si.isIterationLimitReached()) {
    r.stat = secondary == 9 ? 11 : 10;  // stopped on time, or on iterations
    r.pfeas = model.primalFeasible() ? 1 : 0;
    r.dfeas = model.dualFeasible() ? 1 : 0;
  } else {
    return r;
  }
  r.type = kBasicSoln;
  copyvalues(lp, r);
  return r;
}

int optimize(const zancpxenv* env, zancpxlp* lp, Method method, const char* entry) {
  logline(entry);
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  if (scriptedfailure(entry)) return kErrScripted;
  OsiClpSolverInterface& si = lp->si;
  si.setDblParam(OsiPrimalTolerance, dblparam(*env, 1016, 1e-6));
  si.setDblParam(OsiDualTolerance, dblparam(*env, 1014, 1e-6));
  si.setDblParam(OsiDualObjectiveLimit, COIN_DBL_MAX);  // the upper cutoff is for MIPs only
  const double tlim = dblparam(*env, 1039, 1e75);
  si.getModelPtr()->setMaximumSeconds(tlim < 1e74 ? tlim : -1.0);
  const bool warm = lp->warm && intparam(*env, 1001, 1) != 0;
  int alg = kAlgDual;
  try {
    if (method == Method::kBarrier) {
      alg = kAlgBarrier;
      ClpSolve options;
      options.setSolveType(ClpSolve::useBarrier);
      options.setPresolveType(ClpSolve::presolveOff);
      si.setSolveOptions(options);
      si.initialSolve();
      si.setSolveOptions(ClpSolve());
    } else {
      const bool dual = method == Method::kDual;
      alg = dual ? kAlgDual : kAlgPrimal;
      si.setHintParam(warm ? OsiDoDualInResolve : OsiDoDualInInitial, dual, OsiHintDo);
      if (warm) si.resolve();
      else si.initialSolve();
    }
    lp->warm = true;
    lp->res = classify(*lp, alg);
  } catch (const CoinError&) {
    lp->res = Result{};
    lp->res.method = alg;
  }
  Result& r = lp->res;
  if (const int forced = scriptedlpstat(); forced >= 0) r.stat = forced;
  if (const int soln = scriptedlpsolution(); soln >= 0) {
    if (soln == 0) r.type = kNoSoln;
    r.pfeas = (soln & 1) != 0 ? 1 : 0;
    r.dfeas = (soln & 2) != 0 ? 1 : 0;
  }
  logline("status " + std::to_string(r.stat) + " type " + std::to_string(r.type));
  return kOk;
}

bool hassolution(const zancpxlp* lp) { return lp != nullptr && lp->res.type != kNoSoln; }

// Clp's basis codes (0 free, 1 basic, 2 at upper, 3 at lower) and the library's swap 0 and 3.
int basiscode(int v) { return v == 0 ? 3 : v == 3 ? 0 : v; }

// One side of strong branching: the objective after at most the hot-start iteration limit,
// or the library's large value when the side is infeasible or cut off.
double branchvalue(OsiClpSolverInterface& si) {
  si.solveFromHotStart();
  const bool usable = (si.isProvenOptimal() || si.isIterationLimitReached()) &&
                      !si.isDualObjectiveLimitReached();
  return usable ? si.getObjValue() : kInfeasibleBranch;
}

}  // namespace
}  // namespace cpxclp

using namespace cpxclp;

extern "C" {

int CPXprimopt(const zancpxenv* env, zancpxlp* lp) {
  return optimize(env, lp, Method::kPrimal, "CPXprimopt");
}

int CPXdualopt(const zancpxenv* env, zancpxlp* lp) {
  return optimize(env, lp, Method::kDual, "CPXdualopt");
}

int CPXlpopt(const zancpxenv* env, zancpxlp* lp) {
  return optimize(env, lp, Method::kDual, "CPXlpopt");
}

/// Interior-point solve with crossover to a basis.
int CPXbaropt(const zancpxenv* env, zancpxlp* lp) {
  return optimize(env, lp, Method::kBarrier, "CPXbaropt");
}

/// Network optimizer followed by the primal (method 1) or dual (2) simplex: there is no
/// network optimizer here, so the simplex method does all the work.
int CPXhybnetopt(const zancpxenv* env, zancpxlp* lp, int method) {
  if (method != 1 && method != 2) return kErrBadArgument;
  return optimize(env, lp, method == 1 ? Method::kPrimal : Method::kDual,
                  method == 1 ? "CPXhybnetopt 1" : "CPXhybnetopt 2");
}

int CPXgetstat(const zancpxenv* env, const zancpxlp* lp) {
  return env == nullptr || lp == nullptr ? 0 : lp->res.stat;
}

int CPXsolninfo(const zancpxenv* env, const zancpxlp* lp, int* method, int* type, int* pfeas,
                int* dfeas) {
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  if (scriptedfailure("CPXsolninfo")) return kErrScripted;
  const Result& r = lp->res;
  if (method != nullptr) *method = r.method;
  if (type != nullptr) *type = r.type;
  if (pfeas != nullptr) *pfeas = r.pfeas;
  if (dfeas != nullptr) *dfeas = r.dfeas;
  return kOk;
}

/// Values of the last solution; row prices and reduced costs exist only for LPs.
int CPXsolution(const zancpxenv* env, const zancpxlp* lp, int* lpstat, double* obj, double* x,
                double* pi, double* slack, double* dj) {
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  if (scriptedfailure("CPXsolution")) return kErrScripted;
  if (!hassolution(lp)) return kErrNoSolution;
  const Result& r = lp->res;
  if (r.mip && (pi != nullptr || dj != nullptr)) return kErrNotAvailable;
  if (lpstat != nullptr) *lpstat = r.stat;
  if (obj != nullptr) *obj = r.obj;
  if (x != nullptr) std::copy(r.x.begin(), r.x.end(), x);
  if (pi != nullptr) std::copy(r.pi.begin(), r.pi.end(), pi);
  if (dj != nullptr) std::copy(r.dj.begin(), r.dj.end(), dj);
  if (slack != nullptr) std::copy(r.slack.begin(), r.slack.end(), slack);
  return kOk;
}

/// Row prices begin..end; after an infeasible solve, the infeasibility certificate.
int CPXgetpi(const zancpxenv* env, const zancpxlp* lp, double* pi, int begin, int end) {
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  if (pi == nullptr) return kErrNullPointer;
  const Result& r = lp->res;
  const std::vector<double>& from = r.stat == 3 && !r.farkas.empty() ? r.farkas : r.pi;
  if (r.mip || from.empty()) return kErrNoSolution;
  if (begin < 0 || end >= static_cast<int>(from.size()) || begin > end) return kErrIndexRange;
  for (int i = begin; i <= end; ++i) pi[i - begin] = from[static_cast<std::size_t>(i)];
  return kOk;
}

/// The infeasibility certificate y of an infeasible LP (positive on a lower side that cannot
/// be met); proof receives by how much the rows combined by y miss their sides over the box.
int CPXdualfarkas(const zancpxenv* env, const zancpxlp* lp, double* y, double* proof) {
  logline("CPXdualfarkas");
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  const Result& r = lp->res;
  if (r.stat != 3 || r.farkas.empty()) return kErrNotAvailable;
  if (y != nullptr) std::copy(r.farkas.begin(), r.farkas.end(), y);
  if (proof == nullptr) return kOk;
  const OsiClpSolverInterface& si = lp->si;
  const int n = si.getNumCols(), m = si.getNumRows();
  std::vector<double> g(static_cast<std::size_t>(n), 0.0);
  si.getMatrixByRow()->transposeTimes(r.farkas.data(), g.data());
  double sides = 0, most = 0;
  for (int i = 0; i < m; ++i) {
    const double v = r.farkas[static_cast<std::size_t>(i)];
    sides += v > 0 ? v * si.getRowLower()[i] : v * si.getRowUpper()[i];
  }
  for (int j = 0; j < n; ++j) {
    const double v = g[static_cast<std::size_t>(j)];
    most += v > 0 ? v * si.getColUpper()[j] : v * si.getColLower()[j];
  }
  *proof = sides - most;
  return kOk;
}

/// The unbounded direction of an unbounded LP.
int CPXgetray(const zancpxenv* env, const zancpxlp* lp, double* z) {
  logline("CPXgetray");
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  if (z == nullptr) return kErrNullPointer;
  const Result& r = lp->res;
  if (r.stat != 2 || r.ray.empty()) return kErrNotAvailable;
  std::copy(r.ray.begin(), r.ray.end(), z);
  return kOk;
}

int CPXgetitcnt(const zancpxenv* env, const zancpxlp* lp) {
  return env == nullptr || lp == nullptr ? 0 : lp->res.itcnt;
}

int CPXgetbase(const zancpxenv* env, const zancpxlp* lp, int* cstat, int* rstat) {
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  if (!hassolution(lp) || lp->res.mip) return kErrNoSolution;
  const int n = lp->si.getNumCols(), m = lp->si.getNumRows();
  std::vector<int> c(static_cast<std::size_t>(n) + 1), r(static_cast<std::size_t>(m) + 1);
  lp->si.getBasisStatus(c.data(), r.data());
  for (int j = 0; j < n && cstat != nullptr; ++j) cstat[j] = basiscode(c[static_cast<std::size_t>(j)]);
  for (int i = 0; i < m && rstat != nullptr; ++i) rstat[i] = basiscode(r[static_cast<std::size_t>(i)]);
  return kOk;
}

/// Loads a basis for the next solve, which starts from it.
int CPXcopybase(const zancpxenv* env, zancpxlp* lp, const int* cstat, const int* rstat) {
  logline("CPXcopybase");
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  if (cstat == nullptr || rstat == nullptr) return kErrNullPointer;
  const int n = lp->si.getNumCols(), m = lp->si.getNumRows();
  std::vector<int> c(static_cast<std::size_t>(n) + 1), r(static_cast<std::size_t>(m) + 1);
  for (int j = 0; j < n; ++j) {
    if (cstat[j] < 0 || cstat[j] > 3) return kErrBadArgument;
    c[static_cast<std::size_t>(j)] = basiscode(cstat[j]);
  }
  for (int i = 0; i < m; ++i) {
    if (rstat[i] < 0 || rstat[i] > 3) return kErrBadArgument;
    r[static_cast<std::size_t>(i)] = basiscode(rstat[i]);
  }
  if (lp->si.setBasisStatus(c.data(), r.data()) != 0) return kErrBadArgument;
  lp->warm = true;
  forget(*lp);
  return kOk;
}

/// Objective values after at most itlim iterations with each column's bound moved down to the
/// floor and up to the ceiling of its value in the last LP solution.
int CPXstrongbranch(const zancpxenv* env, zancpxlp* lp, const int* indices, int cnt,
                    double* downobj, double* upobj, int itlim) {
  logline("CPXstrongbranch " + std::to_string(cnt));
  if (env == nullptr) return kErrNoEnvironment;
  if (lp == nullptr) return kErrNoProblem;
  if (!hassolution(lp) || lp->res.mip) return kErrNoSolution;
  OsiClpSolverInterface& si = lp->si;
  const int n = si.getNumCols();
  if (cnt < 0 || (cnt > 0 && (indices == nullptr || downobj == nullptr || upobj == nullptr)))
    return kErrNullPointer;
  for (int k = 0; k < cnt; ++k)
    if (indices[k] < 0 || indices[k] >= n) return kErrIndexRange;
  const std::vector<double> x = lp->res.x;
  std::unique_ptr<CoinWarmStart> start(si.getWarmStart());
  int keep = 0;
  si.getIntParam(OsiMaxNumIterationHotStart, keep);
  si.setIntParam(OsiMaxNumIterationHotStart, itlim);
  try {
    si.markHotStart();
    for (int k = 0; k < cnt; ++k) {
      const int j = indices[k];
      const double v = x[static_cast<std::size_t>(j)];
      const double lo = si.getColLower()[j], up = si.getColUpper()[j];
      si.setColUpper(j, std::floor(v));
      downobj[k] = branchvalue(si);
      si.setColUpper(j, up);
      si.setColLower(j, std::ceil(v));
      upobj[k] = branchvalue(si);
      si.setColLower(j, lo);
    }
    si.unmarkHotStart();
  } catch (const CoinError&) {
    si.setIntParam(OsiMaxNumIterationHotStart, keep);
    return kErrNotAvailable;
  }
  si.setIntParam(OsiMaxNumIterationHotStart, keep);
  if (start) si.setWarmStart(start.get());
  return kOk;
}

}  // extern "C"

namespace {
using namespace zancplex;
static_assert(std::is_same_v<decltype(&CPXprimopt), OptimizeFn>);
static_assert(std::is_same_v<decltype(&CPXhybnetopt), HybNetOptFn>);
static_assert(std::is_same_v<decltype(&CPXgetstat), CountFn>);
static_assert(std::is_same_v<decltype(&CPXsolninfo), SolnInfoFn>);
static_assert(std::is_same_v<decltype(&CPXsolution), SolutionFn>);
static_assert(std::is_same_v<decltype(&CPXgetpi), GetPiFn>);
static_assert(std::is_same_v<decltype(&CPXdualfarkas), DualFarkasFn>);
static_assert(std::is_same_v<decltype(&CPXgetray), GetRayFn>);
static_assert(std::is_same_v<decltype(&CPXgetbase), GetBaseFn>);
static_assert(std::is_same_v<decltype(&CPXcopybase), CopyBaseFn>);
static_assert(std::is_same_v<decltype(&CPXstrongbranch), StrongBranchFn>);
}  // namespace
