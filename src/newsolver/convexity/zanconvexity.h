// Services of the convexity detection that other subsystems call. So far: the KKT gap test of
// a local solution, which certifies a local optimum of a convex problem as global. Arrays are
// 1-based; "problem order" is the shared state's variable and constraint numbering, "NLP
// order" that of the local-NLP form (see newsolver/local/zannlpform.h).
#pragma once

#include "newsolver/core/zanarray.h"

/// Outcome of the KKT gap test, valued as the local solve driver reads its status.
enum class KktStatus : int {
  kPassed = 0,         ///< stationary, and the Lagrangian bound is within the tolerances of f
  kNotStationary = 3,  ///< the multipliers do not make the Lagrangian's gradient vanish, or
                       ///< the objective or the rows could not be evaluated
  kGapFailed = 4,      ///< stationary, but the gap is too large or the point is not feasible
  kNoWorkSpace = 19,   ///< the work arrays could not be sized
};

/// Work arrays of the KKT gap test, kept between calls (NLP order).
struct ZanNlpIsConvex {
  int firstcheckkkt = 1;   ///< 1 until a call has sized the work arrays
  Array1<double> xs;       ///< real(n): the point
  Array1<double> marg2;    ///< real(n): the variable marginals
  Array1<double> pi2;      ///< real(m): the row multipliers
  Array1<double> gradf;    ///< real(nnobj): gradient of the objective's nonlinear part
  Array1<double> jacob;    ///< real(neb): Jacobian at the point, objective entries with the
                           ///< nonlinear gradient added
  Array1<double> rows;     ///< real(m + 1): row values at the point (evaluation scratch)
};

/// The test's state (one per process).
extern ZanNlpIsConvex zannlpisconvexstruct;

/// KKT gap test of a local solution x (problem order, n variables) in the box [xlo, xup], with
/// the bound marginals marg and the row multipliers pi (one per original constraint); a
/// positive marginal or multiplier belongs to a lower bound or side. bound is -infinity unless
/// the multipliers are stationary, then the Lagrangian value at x (a lower bound on a convex
/// problem). status is a KktStatus value: 0 only when feasible is nonzero and f(x) - bound is
/// at most max(epsa, 5e-5 max(1, |bound|)) or, with |bound| > 1e-10, at most epsr |bound|.
/// nref, contol, debug and dout are not used.
void zannlpisconvexkkt_(const Array1<double>& xlo, const Array1<double>& xup,
                        const Array1<double>& x, const Array1<double>& marg,
                        const Array1<double>& pi, int n, int nref, double epsa, double epsr,
                        double contol, int debug, int dout, double& bound, double infinity,
                        int feasible, int& status);

/// Stationarity: true when, column by column in NLP order, the objective gradient at x equals
/// the marginal plus the multiplier-weighted row gradients within 2e-4 per term on average.
/// Needs the work arrays sized for n variables and m constraints.
[[nodiscard]] bool zannlpisconvexlag_(const Array1<double>& x, const Array1<double>& marg,
                                      const Array1<double>& pi, int n, int m);

/// Lagrangian bound and gap test: bound = f(x) minus the multiplier-weighted distances of x to
/// the bounds and row sides that the signs select (multipliers below 1e-6 and bounds or sides
/// beyond 1e20 left out). True when feasible is nonzero and the gap is within the tolerances.
[[nodiscard]] bool zannlpisconvexgap_(const Array1<double>& xlo, const Array1<double>& xup,
                                      const Array1<double>& x, const Array1<double>& marg,
                                      const Array1<double>& pi, int n, int m, double epsa,
                                      double epsr, int feasible, double& bound);

/// Sizes the work arrays for n variables, m constraints, nnz Jacobian nonzeros and ngrad
/// objective gradient values; ok 1 on success, 0 when an array could not be grown. spare is
/// not used.
void zannlpisconvexallocatekkt_(int n, int m, int nnz, int ngrad, int spare, int& ok);

/// Releases the work arrays and re-arms the sizing; safe when nothing is allocated.
void zannlpisconvexkktfree_();

/// Complementary slackness of (x, marg, pi) with the box [xlo, xup] and the row sides
/// [lr, ur] of the m original constraints: every marginal of at least 1e-8 in magnitude on a
/// variable of range above 1e-8 has x at the bound its sign selects (within tol max(1, |bound|),
/// or beyond 1e20 for an infinite bound); every multiplier of at least 1e-8 on a row with an
/// infinite side has the row at the side its sign selects. ok 1 when all hold, else 0.
void zannlpisconvexcomp_(const Array1<double>& x, const Array1<double>& xlo,
                         const Array1<double>& xup, int n, const Array1<double>& marg,
                         const Array1<double>& pi, const Array1<double>& lr,
                         const Array1<double>& ur, int m, double tol, int& ok);
