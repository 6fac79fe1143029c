// The trust-region filter SQP method of the filter-SQP package.
//
// filtersd_ finds a local minimum of f(x) over n variables subject to bl(i) <= x(i) <= bu(i)
// (i = 1..n) and bl(n+i) <= c_i(x) <= bu(n+i) (i = 1..m). Each iteration solves, in a box of
// half-width rho around x, a linear subproblem that predicts the active set and gives multiplier
// estimates y, then an LCP subproblem on a Lagrangian-type model evaluated with the true
// functions at x + d. Trial points are judged by a filter of (violation, objective) pairs; a
// rejected step shrinks the box or starts projection steps back towards feasibility.
//
// The problem functions are reached through sqphooks; the remaining time through the time hook
// of the subproblem solver (lcphooks.timeleft, null: no limit). Every vector lives in the
// caller's workspaces ws (real) and lws (integer); see filtersd_ for the map.
#pragma once

#include "filtersd/glcpd.h"

namespace filtersd {

/// f := objective, c(1..m) := constraint values at x(1..n); code 0 on success, above 18 a
/// failure that ends the solve with that code.
using SqpFunctions = void (*)(int n, int m, RV x, double& f, RV c, RV ws, IV lws, int& code);
/// a := the gradients at x in the sparse layout (vector 0 the objective, vector i constraint
/// i), called right after SqpFunctions at the same point; code as for SqpFunctions.
using SqpGradients = void (*)(int n, int m, RV x, RV a, RV ws, IV lws, int& code);

/// The problem functions of the SQP method; both must be set before filtersd_ is called.
struct Sqphooks {
  SqpFunctions functions = nullptr;
  SqpGradients gradients = nullptr;
};
extern Sqphooks sqphooks;

/// Termination codes of filtersd_ (the integer inform at its boundary).
enum class SqpCode : int {
  kSolved = 0,         ///< h <= htol and the last step <= htol
  kUnbounded = 1,      ///< h <= htol and f <= fmin, or the subproblem unbounded
  kBounds = 2,         ///< a variable with bl > bu, or crossed subproblem bounds
  kInfeasible = 3,     ///< linearised constraints without a point in the box
  kStartViolation = 4, ///< h > ubd at the start, or no decrease in a line search
  kIterations = 5,     ///< maxit LCP subproblems, or the gradient-call limit
  kRadius = 6,         ///< rho < htol, or invalid subproblem arguments
  kWorkspace = 7,      ///< workspace too small
  kFilterFull = 8,     ///< the filter or the degeneracy-level lists are full
  kZeroEntry = 12,     ///< a zero entry in the index list, or a factor malfunction
  kTimeUp = 19,        ///< the local time budget is used up
};

/// Solves the NLP from x(1..n). All arrays 1-based.
///  x (n + m): start point in; the subproblem's residual vector during the solve; the final
///    point out. lam (n + m): work during the solve; out, the multipliers (lam(i) >= 0 at an
///    active lower bound of variable i, <= 0 at an upper one; lam(n+i) = y(i) in the
///    Lagrangian f - y'c). For codes 7 and above, and 12, x(1..n) is the last accepted point,
///    lam is 0 and f its objective value.
///  ws: maxu words of the caller, gradient stores A and B (maxa each), x, y, ay, xd, c(x), c(xd),
///    d, dl, du, g, e, the level list and the filter; then the subproblem's segments and the
///    factors up to wsc.mxws. lws: maxiu words of the caller, la (maxla), ilist (n + m), lend
///    (maxlev), then the factors up to wsc.mxlws. The caller puts the gradient layout's index
///    part into la (lws(maxiu + 1) is la(0)) and sets wsc.mxws, wsc.mxlws.
void filtersd_(int n, int m, RV x, RV lam, double& f, double fmin, CV cstype, RV bl, RV bu,
               RV ws, IV lws, RV v, int& nv, int maxa, int maxla, int maxu, int maxiu, int kmax,
               int maxg, double& rho, double htol, double& rgtol, int maxit, int iprint, int nout,
               int& inform);

/// Model value at the step d for the mode word functc.iph (2: the Lagrangian-type model with
/// the true functions at x + d; 0: the linearised objective; -2: half the squared length).
/// code: 0, or a problem-function code above 18 (value then unset).
void funct_(int n, RV d, double& value, RV ws, IV lws, CV cstype, int& code);
/// Dense gradient of the model at d, as for funct_.
void grad_(int n, RV d, RV g, RV ws, IV lws, CV cstype, int& code);

/// Adds (h, f) to the filter entries first..nfil after removing those it dominates (filh >= h
/// and filf >= f; the last entry moves into a freed slot). code 8 when the filter still holds
/// maxfil entries (nothing added), else 0.
void addfil_(double h, double f, RV filh, RV filf, int first, int& nfil, int maxfil, int& code);
/// Tests (h, f) against the entries first..last: code 1 when one blocks it (h/0.99999 >= filh
/// and f + 1e-5 h > filf), else 0.
void testfil_(double h, double f, RV filh, RV filf, int first, int last, int& code);

/// Clears the method's kept state (the predicted reduction of the last filter test) and the
/// hooks. For test fixtures only.
void reset_sqp_for_tests();

}  // namespace filtersd
