// Convex relaxation: assembly at problem build, static quadratic rows, quadratic range rows,
// initial outer approximation, cut rounds, bounds tightening, reset and release.
//
// The problem build's routines take the front end's arrays (element k at p[k - 1], row starts
// and columns from 1); the solver core's routines take the shared state's 1-based arrays.
#pragma once

#include "newsolver/core/zanarray.h"

/// Builds the convex relaxation once per run; the six size outputs (set to 0 by the caller)
/// give the rows and nonzeros per cut round, of the initial rows and of the static rows.
void zancvxassemble_(const double* a,    ///< linear rows, objective row last: values
                     const int* ia,      ///< m + 1 row starts
                     const int* ja,      ///< columns
                     const int& m,       ///< rows
                     const double* lr,   ///< lower sides
                     const double* ur,   ///< upper sides
                     const int& ncol,    ///< all variables
                     const int& n,       ///< original variables
                     const int& mmono, const int& mbil, const int& mpow, const int& mlog,
                     const int* monox, const double* monop, const int* monoy,
                     const double* powp, const int* powx, const int* powy,
                     const int* logx, const int* logy,
                     const int* bilx, const int* bily, const int* bilw,
                     const int* nlinvar,  ///< kind code of every variable
                     int& nrel,           ///< out: rows per cut round
                     int& nrelnz,         ///< out: their nonzeros
                     const double* xl,    ///< variable lower bounds
                     const double* xu,    ///< variable upper bounds
                     int& ninit,          ///< out: initial rows of a node
                     int& ninitnz,        ///< out: their nonzeros
                     const int* eqtype,   ///< row kinds
                     int& nstat,          ///< out: static quadratic rows
                     int& nstatnz);       ///< out: their nonzeros

/// Static quadratic rows into the block the build allocated (nstat rows, nstatnz entries);
/// nrowsout and nnzout give what was written. Untouched when cvxstatq is 0. lrall and urall
/// are not read.
void zancvxconastat_(double* aout, int* iaout, int* jaout, int& nrowsout, int& nnzout,
                     double* lrout, double* urout, const double* alin, const int* ialin,
                     const int* jalin, const double* lrall, const double* urall);

/// Quadratic range-reduction rows at the node's bounds into aquad .. urquad (mquad rows).
void zancvxqdrd_(const int& norig, const int& n, const Array1<double>& alin,
                 const Array1<int>& ialin, const Array1<int>& jalin, const int& mlin,
                 const Array1<double>& lrlin, const Array1<double>& urlin,
                 const Array1<double>& xlo, const Array1<double>& xup,
                 const Array1<int>& nlinvar, const double& infinity);

/// Rows and entries of the cut rows one round may add that the triplet stage makes room for
/// itself when it appends them (the cuts that its pool holds at the flush).
void zancvxtripletreserve_(int& rows, int& nnz);

/// Convex cuts at the LP point x appended to the row buffer (rowcnt rows, rownnz entries);
/// on return rowia(rowcnt + 1) = rownnz + 1. Arguments 6, 12, 18 and 19 are not read.
void zancvxgencuts_(const Array1<int>& ialin, const Array1<int>& jalin,
                    const Array1<double>& alin, const int& objrow, const int& round,
                    const int& cvxrel, Array1<double>& rowa, Array1<int>& rowia,
                    Array1<int>& rowja, int& rowcnt, int& rownnz, const int& unused12,
                    Array1<double>& rowlr, Array1<double>& rowur, const Array1<double>& xl,
                    const Array1<double>& xu, const Array1<double>& x, const int& unused18,
                    const int& unused19, const double& big);

/// Initial outer approximation at the node's bounds appended to the row buffer (nrow rows,
/// nnz entries). The two unnamed arguments are not read.
void zancvxgeninit_(Array1<double>& rowa, Array1<int>& rowia, Array1<int>& rowja, int& nnz,
                    int& nrow, Array1<double>& rowlr, Array1<double>& rowur,
                    const Array1<double>& xl, const Array1<double>& xu, const int& unused10,
                    const double& big, const int& mbil, const Array1<int>& bilx,
                    const Array1<int>& bily, const Array1<int>& bilw, const int& unused16);

/// Convex bounds tightening of the node's bounds; success becomes 1 when a bound moved
/// (never cleared). Returns at once when no item asks for it. a1 .. a6 are handed on unread.
void zancvxbtt_(Array1<double>& xl, Array1<double>& xu, const int& a1, const int& a2,
                const int& a3, const int& a4, const int& a5, const int& a6, const int& n,
                int& success, const int& debug, const int& dout);

/// Occurrence marks of every variable (arrays in the build's layout, element k at p[k - 1]):
/// inalin -1 in no linear row, 2 in a constraint row, 0 or 1 only in the objective row with a
/// positive or other coefficient; inlog, inpow, inmono, inbil 1 when the variable is the
/// argument of a logarithm, the exponent of a power term, the base of a monomial or a factor
/// of a bilinear term; nested 1 when some monomial's base is an auxiliary. The marks are
/// sized to ncol entries (1-based).
void zancvxisinmodel_(const double* a, const int* ia, const int* ja, int m, const double* lr,
                      const double* ur, int n, int ncol, const int* eqtype, int mlog, int mpow,
                      int mmono, int mbil, const int* logx, const int* powx, const int* monox,
                      const int* bilx, const int* bily, const int* bilw, double infinity,
                      Array1<int>& inalin, Array1<int>& inlog, Array1<int>& inpow,
                      Array1<int>& inmono, Array1<int>& inbil, int& nested,
                      const int* nlinvar);
/// Cut type of variable v from its marks: 2 when it is the argument of a term, else its linear
/// mark with -1 read as 2.
void zancvxenvt_(const Array1<int>& inalin, const Array1<int>& inlog, const Array1<int>& inpow,
                 const Array1<int>& inmono, const Array1<int>& inbil, int v, int& type);

// ---- Univariate functions f of kind 1 (x^p), 2 (p^x) or 3 ((log x)^p) --------------------

/// Parity of p: 1 odd integer, -1 even integer, 0 not an integer (within 1e-8).
void zancvxisodd_(double p, int& code);
/// Curvature of f over [xl, xu]: 0 linear, 1 convex, 2 concave, -1 concave for x <= 0 and
/// convex for x >= 0, -2 none; unchanged for another kind.
void zancvxisconvex_(int kind, double p, double xl, double xu, int& code);
/// Sign of f over [xl, xu]: -1 f <= 0, 0 changes sign, 1 f >= 0; unchanged for another kind.
void zancvxispositive_(int kind, double p, double xl, double xu, int& code);
/// f at x; ok 1 when a value below big was obtained.
void zancvxfvalue_(int kind, double x, double p, double big, double& f, int& ok);
/// Products pa, pb of the first n - 1 factors (kinds(i), ps(i), 1-based) at a and at b; ok 1
/// when both lie in [-big, big].
void zancvxfevaluate_(const Array1<int>& kinds, const Array1<double>& ps, double a, double b,
                      int n, double big, double& pa, double& pb, int& ok);
/// Secant cut of w = a*f(x) through (x1, f1) and (x2, f2) at the point (x0, w0), w0 the
/// point's value of w/a: dir 1 (f convex) bounds w from above, dir 2 (f concave) from below,
/// another dir takes viol as given. The row is cx*x + cw*w <= r; ok 1 when accepted.
void zancvxaff1d_(double x0, double x1, double x2, double f1, double f2, double w0, int dir,
                  double a, double& r, double& cx, double& cw, int& ok, double& viol);
/// Tangent cut of w = a*f(x) at x0 (w0 the point's value of w/a): dir 1 (f convex) bounds w
/// from below, dir 2 (f concave) from above. xl and xu are not read.
void zancvxsh1d_(double x0, double xl, double xu, double w0, int kind, double p, int dir,
                 double a, double& r, double& cx, double& cw, int& ok, double& viol,
                 double big);
/// One envelope cut of w = a*x^p, p an odd integer above 1, xl < 0 < xu, at (x0, w0) with w0
/// the point's value of w/a: mode 1 the lower envelope, mode 2 the upper one.
void zancvxmonoodd_(double x0, double p, double xl, double xu, int mode, double w0, double big,
                    double a, double& r, double& cx, double& cw, int& ok, double& viol);
/// At most one cut of the univariate item w = a*f(x) (x variable jx in [xl, xu], w variable
/// jw; x0 and w0 the point's values of x and w/a; side 0 bound w from below, 1 from above,
/// 2 both), appended to the row buffer (nrow rows, nnz entries) with lower side -big; r the
/// right-hand side written.
void zancvxunivarcut_(double x0, double xl, double xu, double p, int kind, double a, double w0,
                      double& r, int side, double big, int jx, int jw, int& nrow, int& nnz,
                      Array1<int>& rowia, Array1<int>& rowja, Array1<double>& rowa,
                      Array1<double>& rowlr, Array1<double>& rowur);
/// At most one cut of w = |x| at the point (x0, w0), appended like zancvxunivarcut_.
void zancvxabscut_(double x0, double xl, double xu, double w0, double& r, int side, double big,
                   int jx, int jw, int& nrow, int& nnz, Array1<int>& rowia,
                   Array1<int>& rowja, Array1<double>& rowa, Array1<double>& rowlr,
                   Array1<double>& rowur);

// ---- Products of univariate factors (also for the envelopes and the convexity proofs) ----

/// The output of bilinear relation k (1-based) as cst * fr(r) * fs(s): for a product
/// bilw = bilx*bily the factors bilx and bily, for a ratio max(bilx, bily) = bilw/min(...)
/// the numerator bilw and the divisor with exponent -1, each followed down the monomials,
/// logarithms and powers that define it. Kinds 1 x^p, 2 p^x, 3 (log x)^p with parameter pr,
/// ps. The term tables are in the build's layout (element k at p[k - 1]); after the hand-over
/// pass the shared state's arrays through data(). big is the value treated as infinite.
void zancvxfcntype_(int k, const int* nlinvar, const int* bilx, const int* bily,
                    const int* bilw, const int* monox, const int* monoy, const double* monop,
                    const int* powx, const int* powy, const double* powp, const int* logx,
                    const int* logy, int& r, int& s, double& pr, double& ps, int& kr, int& ks,
                    double& cst, double big);
/// Concavity of the product of the n - 1 factors kinds(i), ps(i) (1-based): ok 1 when none
/// is an exponential and the parameters lie in [0, 1) with running sums of at most 1.
void zancvxpccnd_(int n, const Array1<int>& kinds, const Array1<double>& ps, int& ok);
/// Convexity of the product of the n - 1 factors over the boxes [xl(i), xu(i)]: ok 1 for
/// exponentials only, for convex factors with negative exponents, or for convex factors of
/// which one power has the only positive exponent and the exponents sum to at least 1.
void zancvxpcvnd_(int n, const Array1<int>& kinds, const Array1<double>& ps,
                  const Array1<double>& xl, const Array1<double>& xu, int& ok);
/// Convexity of f1(x1)*f2(x2) (kinds k1, k2, parameters p1, p2) over [xl1, xu1] x [xl2, xu2].
void zancvxpconv2d_(int k1, int k2, double p1, double p2, double xl1, double xu1, double xl2,
                    double xu2, int& ok);
/// Concavity of f1(x1)*f2(x2) over the box.
void zancvxpconc2d_(int k1, int k2, double p1, double p2, double xl1, double xu1, double xl2,
                    double xu2, int& ok);

/// Writes every convex item (group, cut type, variables and parameters) to the debug unit.
void zancvxprintdata_();

/// Releases all persistent data of the convex relaxation and sets its counts to 0.
void zancvxfree_();
/// Releases the lists of the initial outer approximation.
void zancvxinitfree_();
/// Restores the flags of the quadratic range rows so that they are rebuilt; the items stay.
void zancvxreset_();
