// Positive-semidefiniteness tests of the quadratic forms of the detector's rows. A row's form
// is made of its live square and product entries: coefficient a on the auxiliary of x*x puts
// a at (x, x), coefficient b on the auxiliary of x*y (x < y) puts b/2 at (x, y) and (y, x);
// entries that map to one place add. The form is split into the connected components of its
// variable graph, and each component of 3 or more variables is tested by the smallest
// eigenvalues of its matrix. A slightly negative eigenvalue makes the form indefinite on a
// box wide enough for it to matter, so every test reads the box lc/uc. The state lives in zannlpisconvexstruct (ZanIsConvexBlocks).
#pragma once

#include "newsolver/convexity/zanisconvexparts.h"

/// Eigenvalues at most this count as negative on every box.
constexpr double kZanNegEigen = -1e-8;

namespace zanisconvex {

/// Largest squared size of variable v of the copy over the box lc/uc (infinite when the box
/// is not set up to v).
[[nodiscard]] double squaredreach(int v);
/// Rounding of the computed eigenvalues of a symmetric matrix of m rows and Frobenius norm
/// norm: a computed eigenvalue closer to 0 cannot be told from 0.
[[nodiscard]] double eigennoise(int m, double norm);
/// True when eigenvalue lambda makes a form indefinite on a box whose points have squared
/// length at most reach2: lambda at most -1e-8, or below the rounding noise with
/// lambda * reach2 beyond the absolute optimality tolerance epsa. A lambda that the box alone
/// keeps from counting sets onbox, so that the verdict is not carried to larger boxes.
[[nodiscard]] bool negativeonbox(double lambda, double noise, double reach2, bool& onbox);
/// Least eigenvalue of the symmetric 2 by 2 matrix [[a, h], [h, c]].
[[nodiscard]] double leasteigen2(double a, double h, double c);

}  // namespace zanisconvex

/// Connected components of one row's term graph: nv variables at jq(voff+1..voff+nv), nt
/// terms at iq(toff+1..toff+nt) whose variables are graph(2t-1) and graph(2t), t = 1..nt
/// (equal for a square). Writes ncomp, maxsize (variables of the largest component),
/// compn(1..ncomp) and compt(1..ncomp), and regroups jq, iq and graph by component (each
/// component's members in their previous relative order). ncomp is -1 when a work array could
/// not be allocated.
void zannlpisconvexquaddecomp_(int nv, int voff, int nt, int toff, int& ncomp, int& maxsize,
                               Array1<int>& iq, Array1<int>& jq);

/// Eigenvalue test of one component: m >= 3 variables at jq(voff+1..voff+m) and nt terms
/// t = tfirst+1..tfirst+nt of the graph, whose row positions are iq(toff+t). Sorts the
/// variables increasingly, writes each term's packed place i + j(j-1)/2 (local i <= j) to
/// hq(toff+t), builds the packed matrix from the copy's row coefficients and returns the
/// number of eigenvalues negative on the box lc/uc of its variables (negativeonbox), or -1
/// when the component has more than 50000 terms, an array cannot be grown or the eigenvalue
/// routines fail. onbox as for negativeonbox.
[[nodiscard]] int zannlpisconvexcompneg_(int m, int voff, int tfirst, int nt, int toff,
                                         Array1<int>& iq, Array1<int>& jq, Array1<int>& hq,
                                         bool& onbox);

/// Number of eigenvalues negative on a box of squared reach reach2 (negativeonbox) of the
/// m-by-m symmetric matrix whose upper triangle is packed by columns in ap(1..m(m+1)/2)
/// (overwritten); -1 when the routines fail.
[[nodiscard]] int zannlpisconvexnegeig_(int m, double reach2, bool& onbox);

/// Sizes the arrays of the block tests for the copy's current dimensions; ok 1 or 0.
void zannlpisconvxpsdallocate_(int& ok);

/// Root test of the open list rows: a row whose components are all positive semidefinite
/// is convex (1); a row with a component that has negative eigenvalues is type 2 (-2) and
/// that component is stored as a block. isfirst 1 starts from an empty block store. result 2
/// when every list row is convex, 0 when every list row is classified, -1 on failure,
/// otherwise unchanged.
void zannlpisconvexpsdroot_(int isfirst, int& result);

/// Node test of the stored blocks with the variables fixed at this request (markvars)
/// removed: ok 0 (and result 0) when a block keeps a negative eigenvalue on the box; result
/// -1 on failure. When every block passes and no row is of type 1, the fixing set is recorded
/// (unless a block passed only for the smallness of the box) and result is 2.
void zannlpisconvexpsd2_(int& ok, int& result);

/// Node test of the type-1 list rows with this request's fixings: result 2 (and the fixing
/// set recorded, unless a row passed only for the smallness of the box) when each is
/// positive semidefinite on the box, 0 when one is not, -1 on failure.
void zannlpisconvexpsd1_(int& result);

/// Records the current fixing set (mark + markvars over the original variables), removing
/// every stored set that contains it; ok 1, or 0 when the store cannot grow.
void zannlpisconvexadd2goodlist_(int& ok);

/// True when every variable of some stored good fixing set is fixed (mark or markvars).
[[nodiscard]] bool zannlpisconvexgoodcovered_();
