// KKT gap test of a local solution: the multipliers must make the gradient of the Lagrangian
// vanish, and the Lagrangian at the point, a lower bound when the problem is convex, must lie
// within the optimality tolerances of the objective value.
#include <algorithm>
#include <cmath>

#include "newsolver/convexity/zanconvexity.h"
#include "newsolver/core/zanfrontendhooks.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/local/zanlocal.h"


namespace {

constexpr double kMissing = -111111.0;   // marker of a value the evaluation could not give
constexpr double kResidualPerTerm = 2e-4;
constexpr double kGapFloor = 5e-5;       // absolute gap per unit of max(1, |bound|)
constexpr double kActive = 1e-6;         // smallest marginal or multiplier that counts
constexpr double kFar = 1e20;            // bounds and sides at or beyond this are infinite
constexpr double kTinyBound = 1e-10;     // below this |bound| the relative gap is not used
constexpr double kCompActive = 1e-8;     // complementarity: smallest marginal that counts
constexpr int kValueAndGradient = 2;

bool grow(Array1<double>& a, int count) {
  return a.size() >= std::max(count, 1) || zanmem::zanchksizereal(a, count) == 0;
}

// The work arrays hold at least the requested counts; checked on every call because a later
// solve in the same process may be larger than the one that sized them first.
bool sizeWork(int n, int m, int nnz, int ngrad) {
  ZanNlpIsConvex& k = zannlpisconvexstruct;
  return grow(k.xs, n) && grow(k.marg2, n) && grow(k.pi2, m) && grow(k.gradf, ngrad) &&
         grow(k.jacob, nnz) && grow(k.rows, m + 1);
}

// Point, marginals and multipliers in NLP order.
void toNlpOrder(const Array1<double>& x, const Array1<double>& marg, const Array1<double>& pi,
                int n, int m) {
  ZanNlpIsConvex& k = zannlpisconvexstruct;
  const ZanSpace& s = zanspace;
  for (int i = 1; i <= n; ++i) k.xs(i) = x(s.mapn(i)), k.marg2(i) = marg(s.mapn(i));
  for (int i = 1; i <= m; ++i) k.pi2(i) = pi(s.mapm(i));
}

// The Jacobian of the local-NLP form at xs. The solver's own evaluations do not leave it in
// the shared state, so it is evaluated here at the point under test. False when a row has
// no value there.
bool jacobianAtPoint(int m) {
  ZanNlpIsConvex& k = zannlpisconvexstruct;
  for (int i = 1; i <= m + 1; ++i) k.rows(i) = 0;
  int mode = 1;
  zanconsupdatejac_(mode, k.xs.data(), k.rows.data(), k.jacob.data(), kMissing);
  const int nnz = zannlpcore::s.neb;
  for (int e = 1; e <= nnz; ++e)
    if (std::isnan(k.jacob(e))) k.jacob(e) = kMissing;
  return mode != -1;
}

// Gradient of the objective's nonlinear part at xs into gradf(1..ngrad); false when the
// objective has no value there.
bool objectiveGradient(int ngrad) {
  ZanNlpIsConvex& k = zannlpisconvexstruct;
  for (int i = 1; i <= ngrad; ++i) k.gradf(i) = kMissing;
  double f = kMissing;
  int mode = kValueAndGradient, errors = 0;
  zannlpuser6funobj_(mode, errors, &ngrad, k.xs.data(), f, k.gradf.data(), kMissing);
  return mode != -1;
}

// Stationarity residual of column j over t terms: gradient of f minus marginal minus the
// multiplier-weighted row gradients. Gradient value j of the nonlinear part belongs to
// column j; it joins the column's objective entry, or stands alone when there is none.
bool columnStationary(int j, int m, int ngrad) {
  const ZanNlpIsConvex& k = zannlpisconvexstruct;
  const ZanSpace& s = zanspace;
  double r = -k.marg2(j);
  int terms = 1;
  bool objective = j <= ngrad;
  double g = j <= ngrad ? k.gradf(j) : 0;
  for (int e = s.jb(j); e < s.jb(j + 1); ++e) {
    const int i = s.ib(e);
    if (i <= m) r -= k.pi2(i) * k.jacob(e), ++terms;
    else g += k.jacob(e), objective = true;
  }
  if (objective) r += g, ++terms;
  return std::fabs(r) / terms <= kResidualPerTerm;
}

// The Lagrangian terms of the variables' bounds at x.
double boundTerms(const Array1<double>& xlo, const Array1<double>& xup,
                  const Array1<double>& x, const Array1<double>& marg, int n) {
  double t = 0;
  for (int j = 1; j <= n; ++j) {
    const double u = marg(j);
    if (u <= -kActive && xup(j) < kFar) t -= u * (x(j) - xup(j));
    else if (u >= kActive && xlo(j) > -kFar) t += u * (xlo(j) - x(j));
  }
  return t;
}

// The Lagrangian terms of the original rows' sides at x.
double rowTerms(const Array1<double>& x, const Array1<double>& pi, int m) {
  const ZanSpace& s = zanspace;
  double t = 0;
  for (int i = 1; i <= m; ++i) {
    const double u = pi(i);
    if (std::fabs(u) < kActive) continue;
    double g = 0;
    zannlpevaluatefcopy_(i, x.data(), g);
    if (u <= -kActive && s.ur(i) < kFar) t -= u * (g - s.ur(i));
    else if (u >= kActive && s.lr(i) > -kFar) t += u * (s.lr(i) - g);
  }
  return t;
}

// A marginal or multiplier that points at an infinite bound or side has no term in the
// Lagrangian bound, yet it enters the stationarity residual: with it the bound would not be
// one. True when none does.
bool pointsatfinite(const Array1<double>& lo, const Array1<double>& up, const Array1<double>& u,
                    int count) {
  for (int j = 1; j <= count; ++j) {
    if (u(j) >= kActive && lo(j) <= -kFar) return false;
    if (u(j) <= -kActive && up(j) >= kFar) return false;
  }
  return true;
}

// v lies at the bound: within tol max(1, |bound|) of a finite one, beyond the same infinity
// for an infinite one.
bool atBound(double v, double bound, double tol) {
  if (bound > kFar) return v > kFar;
  if (bound < -kFar) return v < -kFar;
  return std::fabs(v - bound) <= tol * std::max(1.0, std::fabs(bound));
}

}  // namespace

bool zannlpisconvexlag_(const Array1<double>& x, const Array1<double>& marg,
                        const Array1<double>& pi, int n, int m) {
  const zannlpcore::ZanDimensions& d = zannlpcore::s;
  const int ngrad = d.nnobj;
  toNlpOrder(x, marg, pi, n, m);
  if (ngrad >= 1 && !objectiveGradient(ngrad)) return false;
  if (n < 1 || d.neb < 1) return true;
  if (!jacobianAtPoint(m)) return false;
  for (int j = 1; j <= n; ++j)
    if (!columnStationary(j, m, ngrad)) return false;
  return true;
}

bool zannlpisconvexgap_(const Array1<double>& xlo, const Array1<double>& xup,
                        const Array1<double>& x, const Array1<double>& marg,
                        const Array1<double>& pi, int n, int m, double epsa, double epsr,
                        int feasible, double& bound) {
  double f = 0;
  zannlpuser7_(x, f);
  bound = f + boundTerms(xlo, xup, x, marg, n) + rowTerms(x, pi, m);
  if (feasible == 0) return false;
  const double gap = f - bound;
  if (gap <= std::max(epsa, kGapFloor * std::max(1.0, std::fabs(bound)))) return true;
  return std::fabs(bound) > kTinyBound && gap / std::fabs(bound) <= epsr;
}

void zannlpisconvexkkt_(const Array1<double>& xlo, const Array1<double>& xup,
                        const Array1<double>& x, const Array1<double>& marg,
                        const Array1<double>& pi, int n, int, double epsa, double epsr, double,
                        int, int, double& bound, double infinity, int feasible, int& status) {
  bound = -infinity;
  status = static_cast<int>(KktStatus::kNoWorkSpace);
  const zannlpcore::ZanDimensions& d = zannlpcore::s;
  const int m = d.morig;
  int ok = 0;
  zannlpisconvexallocatekkt_(n, m, d.neb, d.nnobj, 0, ok);
  if (ok == 0) return;
  zannlpisconvexstruct.firstcheckkkt = 0;
  const ZanSpace& s = zanspace;
  if (!pointsatfinite(xlo, xup, marg, n) || !pointsatfinite(s.lr, s.ur, pi, m) ||
      !zannlpisconvexlag_(x, marg, pi, n, m)) {
    status = static_cast<int>(KktStatus::kNotStationary);
    return;
  }
  const bool passed = zannlpisconvexgap_(xlo, xup, x, marg, pi, n, m, epsa, epsr, feasible, bound);
  status = static_cast<int>(passed ? KktStatus::kPassed : KktStatus::kGapFailed);
}

void zannlpisconvexallocatekkt_(int n, int m, int nnz, int ngrad, int, int& ok) {
  ok = sizeWork(n, m, nnz, ngrad) ? 1 : 0;
}

void zannlpisconvexkktfree_() {
  static_cast<ZanIsConvexKkt&>(zannlpisconvexstruct) = {};
  zannlpisconvexstruct.firstcheckkkt = 1;
}

void zannlpisconvexcomp_(const Array1<double>& x, const Array1<double>& xlo,
                         const Array1<double>& xup, int n, const Array1<double>& marg,
                         const Array1<double>& pi, const Array1<double>& lr,
                         const Array1<double>& ur, int m, double tol, int& ok) {
  ok = 0;
  for (int j = 1; j <= n; ++j) {
    const double u = marg(j);
    if (std::fabs(u) < kCompActive || xup(j) - xlo(j) <= kCompActive) continue;
    if (u < 0 ? !atBound(x(j), xup(j), tol) : !atBound(x(j), xlo(j), tol)) return;
  }
  for (int i = 1; i <= m; ++i) {
    const double u = pi(i);
    if (std::fabs(u) < kCompActive || (std::fabs(lr(i)) <= kFar && std::fabs(ur(i)) <= kFar))
      continue;
    double g = 0;
    zannlpevaluatefcopy_(i, x.data(), g);
    if (u < 0 ? !atBound(g, ur(i), tol) : !atBound(g, lr(i), tol)) return;
  }
  ok = 1;
}
