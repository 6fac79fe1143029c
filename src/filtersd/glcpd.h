// The LCP/QP active-set subproblem solver of the filter-SQP package and its shared routines.
//
// glcpd_ minimises a smooth function phi of n variables subject to bl(i) <= x(i) <= bu(i)
// (i = 1..n) and bl(n+j) <= a_j'x <= bu(n+j) (j = 1..m), a_j vector j of the sparse layout.
// Indices 1..n are the variables, n+1..n+m the general constraints; r, w, e are indexed by
// index number, x, g and s by variable. The signed list ilist holds every index once:
// +i measured from (or active at) the lower bound, -i the upper one. Positions 1..neq active
// equalities, neq+1..n-k other active indices, n-k+1..n the k free variables, n+1..lend(1) the
// candidates watched by the ratio test, behind them the indices set aside (phase 0 only).
//
// phi is reached only through the hooks in lcphooks, set by the caller.
#pragma once

#include "filtersd/shared.h"

namespace filtersd {

using CV = Ref1<char>;   ///< one constraint-kind letter per general constraint, 1-based

/// f := phi(y); iflag 0 on success, a value above 18 ends the solve with that code.
using LcpFunct = void (*)(int n, RV y, double& f, RV ws, IV lws, CV cstype, int& iflag);
/// g(1..n) := gradient of phi at y; iflag as for LcpFunct.
using LcpGrad = void (*)(int n, RV y, RV g, RV ws, IV lws, CV cstype, int& iflag);
/// Seconds left in the local solve; a value <= 0 ends the solve with code 19.
using LcpTimeLeft = double (*)();

/// The objective and time hooks of the subproblem solver. funct and grad must be set before
/// glcpd_ reaches phase 2 (or before check_ is run with sumflag 0); a null timeleft means that
/// no time limit applies.
struct Lcphooks {
  LcpFunct funct = nullptr;
  LcpGrad grad = nullptr;
  LcpTimeLeft timeleft = nullptr;
};
extern Lcphooks lcphooks;

/// Positions of the solver's segments in the real workspace: *base is the word before the
/// segment, *first its first word; fwsfirst and flwsfirst are the first words of the factor
/// package's real and integer workspaces.
struct Lcpdc {
  int sbase = 0, sfirst = 0;         ///< s, the search direction (nm words)
  int xtbase = 0, xtfirst = 0;       ///< xt, the trial point of the line search (n)
  int gsbase = 0, gsfirst = 0;       ///< stored reduced gradients (kmax*maxg)
  int rbase = 0, rfirst = 0;         ///< packed factor R of the step-length memory
  int ainvbase = 0, ainvfirst = 0;   ///< reciprocal step lengths (maxg)
  int ggbase = 0, ggfirst = 0;       ///< squared lengths of the stored gradients (maxg)
  int gpgbase = 0, gpgfirst = 0;     ///< products of consecutive stored gradients (maxg)
  int wkbase = 0, wkfirst = 0;       ///< work row of the Cholesky factorisation (maxg)
  int tobase = 0, tofirst = 0;       ///< off-diagonal of the tridiagonal matrix (maxg)
  int fwsfirst = 0, flwsfirst = 0;
};
/// The step: its length, the rate of change of the objective along it, the leaving position.
struct Alphac {
  double alpha = 0.0;
  double slope = 0.0;
  int ppos = 0;
};
extern Lcpdc lcpdc;
extern Alphac alphac;

/// Puts lcpdc, alphac, the solver's kept state and the hooks back to their initial values.
/// For test fixtures only.
void reset_lcp_for_tests();

/// Solves the bounded LCP/QP subproblem (all arrays 1-based; la is the 0-based `la`).
/// mode: 0 cold start, 1 cold with the equalities active, 2 warm from ilist(1..n-k),
/// 3 from the basis recorded in e, 4 hot (the previous factors).
/// ifail: 0 optimal, 1 unbounded, 2 crossed bounds, 3 locally infeasible, 4 no decrease in the
/// line search, 5 gradient limit, 6 invalid arguments, 7 workspace, 8 degeneracy levels,
/// 9 stored-gradient space, 10 restarts, 12 factor malfunction, 18 zero pricing scale,
/// 19 no time left, above 18 a code of the hooks.
void glcpd_(int n, int m, int& k, int kmax, int maxg, RV a, LaV la, RV x, RV bl, RV bu, double& f,
            double fmin, RV g, RV r, RV w, RV e, IV ilist, RV flev, IV lend, int maxlev, int& neq,
            RV ws, IV lws, CV cstype, RV v, int& nv, double& rgtol, int mode, int& ifail,
            int maxgrad, int iprint, int nout);

// ---- Shared routines of the solver -----------------------------------------------------------

/// Lays the solver's segments out after wsc.wsused and records them in lcpdc and wsc.
void stmap_(int n, int nm, int kmax, int maxg);
/// Most negative r(i)/e(i) over positions j1..j2 into slope and ppos (left alone when none is
/// negative; slope 0). Returns 0, or 18 after a screen line when a scale e(i) is 0.
[[nodiscard]] int optest_(int j1, int j2, RV r, RV e, IV ilist, double& slope, int& ppos);
/// w(i) := rate at which the residual of the index at each position j1..j2 falls per unit
/// step along +s (plus) or -s; magnitudes <= t become 0.
void form_ats_(int j1, int j2, int n, bool plus, RV a, LaV la, RV s, RV w, IV ilist, double t);
/// s := the steepest-descent direction in the k free variables keeping the active indices
/// fixed (ws, lws: the factor workspaces). Returns 0 or the factor solve's 12.
[[nodiscard]] int zprod_(int k, int n, RV a, LaV la, RV s, RV r, RV w, IV ilist, RV ws, IV lws);
/// r(i) := w(i), negated for an upper-side entry, over the n basis positions.
void signst_(int n, RV r, RV w, IV ilist);
/// Moves x so that the active general constraints hold exactly, snaps basis variables within
/// tol of a bound and sets their sides; vsnorm := largest change. Returns 0 or 12.
[[nodiscard]] int warm_start_(int n, int nm, RV a, LaV la, RV x, RV bl, RV bu, RV r, IV ilist,
                              RV ws, IV lws, RV s, double& vsnorm);
/// Residuals and sides of positions j1..j2; f the violation sum, g its gradient, ninf the count.
void residuals_(int n, int j1, int j2, RV a, LaV la, RV x, RV bl, RV bu, RV r, IV ilist, double& f,
                RV g, int& ninf);
/// Column ig of G (leading dimension k) := r(lfree(1..k)).
void store_rg_(int k, int ig, RV G, RV r, IV lfree);
/// Packed Cholesky factor R of the Gram matrix of the stored gradients of slots ig-nv+1..ig+1;
/// u(1..nv) := their reciprocal step lengths. Lowers nv where the factorisation breaks down.
void formr_(int& nv, int k, int ig, int maxg, RV ainv, RV ggs, RV gpgs, RV wk, RV u, RV G, RV R);
/// Tridiagonal matrix of the step-length model: diagonal into v, off-diagonal over u.
void formt_(int nv, int maxg, RV R, RV v, RV u);
/// Eigenvalues of the symmetric tridiagonal matrix (diagonal d, off-diagonal u) replace d.
void trid_(RV d, RV u, int n);
/// Stable insertion sort of v(1..n) into increasing order.
void insort_(int n, RV v);

// ---- Diagnostics ----------------------------------------------------------------------------

/// Checks the list, the candidates' residuals, the objective and the KT conditions of the
/// solver's state; messages on unit noutc.nout. ifail 0 when every check is within its limit,
/// 1 when one fails beyond it (the check then ends). g is overwritten.
void check_(int n, int jend, int nm, RV a, LaV la, RV x, RV bl, RV bu, RV r, IV ilist, RV g,
            double f, RV ws, IV lws, CV cstype, int sumflag, int neq, int k, int lev, int& ifail);
/// Prints the tridiagonal matrix of the step-length memory built densely from R and u
/// (y: work of nv reals). ifail 1 (with "Increase dimension of T") when nv >= 10.
void checkt_(int nv, int maxg, RV R, RV u, RV y, int& ifail);

}  // namespace filtersd
