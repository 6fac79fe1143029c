// Dense vector operations and plane reflections of the filter-SQP package.
// Vectors are 1-based views; every sum runs in increasing index order.
// Packed triangle R of capacity nmax: row i holds R(i,i..nmax), rows one after another.
// Square factor Q: by columns with leading dimension nmax.
#pragma once

#include "filtersd/shared.h"

namespace filtersd {

/// Exchanges the reals a and b.
void rexch_(double& a, double& b);
/// Exchanges the integers i and j.
void iexch_(int& i, int& j);
/// Exchanges x(1..n) and y(1..n).
void vexch_(RV x, RV y, int n);
/// a + sum x(i)*y(i), summed from a in increasing i.
[[nodiscard]] double scpr_(double a, RV x, RV y, int n);
/// sqrt(h + sum x(i)^2), summed from h in increasing i.
[[nodiscard]] double xlen_(double h, RV x, int n);
/// z := largest |x(i)|, iz := its first position; iz is left alone when every |x(i)| is 0.
void linf_(int n, RV x, double& z, int& iz);
/// y := y + a*x; nothing when a == 0.
void mysaxpy_(double a, RV x, RV y, int n);
/// y(i) := y(i) + a*x(1 + (i-1)*is); nothing when a == 0.
void saxpys_(double a, RV x, int is, RV y, int n);
/// x := a*x + y (x := y when a == 0).
void saxpyx_(double a, RV x, RV y, int n);
/// z := a*x + y (z := y when a == 0).
void saxpyz_(double a, RV x, RV y, RV z, int n);
/// (x(i), y(i)) := (y(i), x(i) + a*y(i)).
void saxpyi_(double a, RV x, RV y, int n);
/// r(i) := r(i + k), i = 1..n, moving overlapping stretches intact.
void r_shift_(RV r, int n, int k);
/// Integer form of r_shift_.
void ishift_(IV l, int n, int k);
/// Solves R x = b in place on the leading n x n part; nn is the position of R(n,n).
void rsol_(int n, int nn, int nmax, RV R, RV b);
/// Solves R' x = b in place on the leading n x n part; returns in nn the position of R(n,n).
void rtsol_(int n, int& nn, int nmax, RV R, RV b);
/// y := Q x.
void qprod_(int n, int nmax, RV Q, RV x, RV y);
/// y := Q' x.
void qtprod_(int n, int nmax, RV Q, RV x, RV y);
/// Reflection pair (cos, sin) of (a, b); (a, b) become (sqrt(a^2 + b^2), 0).
void angle_(double& a, double& b, double& cos, double& sin);
/// a' = cos*a + sin*b, b' = sin*a - cos*b on a(1..n), b(1..n), with exact-zero shortcuts.
void rot_(int n, RV a, RV b, double cos, double sin);
/// Backward reflections reducing v(1..k) to a multiple of e1; R becomes upper Hessenberg.
/// kk is the position of R(k,k).
void brots_(int n, int nmax, int k, int kk, RV R, RV v);
/// Forward reflections returning such an upper Hessenberg R to triangular form.
void frots_(int n, int k, int nmax, RV R, RV v);

}  // namespace filtersd
