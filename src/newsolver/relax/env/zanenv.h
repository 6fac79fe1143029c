// Envelope relaxation: groups w = F1(x)*F2(y), g(A*x + B*y + c0) and b^(x*y) found at problem
// build, and their envelope cuts in the cut rounds.
//
// The assembly takes the front end's arrays (element k at p[k - 1], row starts and columns
// from 1); the solver core's routines take the shared state's 1-based arrays.
#pragma once

#include "newsolver/core/zanarray.h"

/// Finds the groups once per run; ngroups and nindex (three per group) are 0 when nothing was
/// found or the assembly failed.
void zanenvassemble_(const double* alin,  ///< linear rows, objective row last: values
                     const int* ialin,    ///< mlin + 1 row starts
                     const int* jalin,    ///< columns
                     const int& mlin,     ///< rows
                     const double* lrlin, ///< lower sides
                     const double* urlin, ///< upper sides
                     const int& n,        ///< all variables
                     const int& norig,    ///< original variables
                     const int& mmono, const int& mbil, const int& mpow, const int& mlog,
                     const int* monox, const double* monop, const int* monoy,
                     const double* powp, const int* powx, const int* powy,
                     const int* logx, const int* logy,
                     const int* bilx, const int* bily, const int* bilw,
                     const int* nlinvar,  ///< kind code of every variable
                     int& ngroups,        ///< out: group records
                     int& nindex,         ///< out: index entries
                     const double* xlo,   ///< variable lower bounds
                     const double* xup,   ///< variable upper bounds
                     const int* eqtype);  ///< row kinds
/// Releases the group records.
void zanenvfree_();
/// Releases the assembly's work arrays.
void zanenvfreework_();
/// Writes every group to the screen when flag is 1.
void zanenvprintdata_(int flag);
/// The groups as rows of a sparse matrix: one row per group with its x, y and w at 1.0.
void zanenvcona_(Array1<double>& values, Array1<int>& rowstart, Array1<int>& columns,
                 int& nrows, int& nnz);

/// Envelope cuts at the LP point x appended to the row buffer (nrows rows, nnz entries, both
/// counted from the start of the round); on return rowia(nrows + 1) = nnz + 1 when there are
/// groups. Arguments 1, 7 and 13 are not read.
void zanenvgencuts_(const int& unused1, Array1<double>& rowa, Array1<int>& rowia,
                    Array1<int>& rowja, int& nrows, int& nnz, const int& unused7,
                    Array1<double>& rowlr, Array1<double>& rowur, const Array1<double>& xlo,
                    const Array1<double>& xup, const Array1<double>& x, const int& unused13,
                    const double& infinity);

/// Files the cut cx*x + cy*y + cw*w <= rhs (violation viol at the LP point) as one row when it
/// beats the violation threshold and passes the scaling and coefficient tests; cx, cy and rhs
/// may be scaled or zeroed in place.
void zanenvaddcut_(int& nrows, int& nnz, Array1<int>& rowia, Array1<double>& rowlr,
                   Array1<double>& rowur, Array1<int>& rowja, Array1<double>& rowa,
                   const int& xi, const int& yi, const int& wi, double& cx, double& cy,
                   const double& cw, double& rhs, const double& viol, const double& infinity);

// ---- One factor at a time: kind 1 t^p, 2 p^t, 3 (log t)^p ------------------------------

/// Monotonicity over [l, u]: 1 increasing, -1 decreasing, 0 neither, -2 constant; mono keeps
/// its value where no code applies.
void zanenvismonotone_(const int& kind, const double& p, const double& l, const double& u,
                       int& mono);
/// Value at x of the factor's under-estimator (mode not 1) or over-estimator (mode 1) over
/// [l, u], from its values Fx, Fl, Fu, range [lo, up] and curvature code k.
void zanenvunivarundovr_(const double& x, const double& l, const double& u, const double& p,
                         const int& f, const double& Fx, const double& Fl, const double& Fu,
                         const double& lo, const double& up, const int& k, const int& mode,
                         double& value, int& ok, const double& infinity);
/// By how much the McCormick rows on the factors' estimators cut off the LP point (w at the
/// point) on the given side; 0 when it cannot be measured.
void zanenvstdfacrelcutoff_(const double& x, const double& xl, const double& xu,
                            const double& p1, const int& f1, const double& F1,
                            const double& F1l, const double& F1u, const double& y,
                            const double& yl, const double& yu, const double& p2,
                            const int& f2, const double& F2, const double& F2l,
                            const double& F2u, const int& m1, const int& m2, const int& c1,
                            const int& c2, const int& side, const double& w, double& cutoff,
                            const double& infinity);
/// Cut of a group one of whose variables is fixed: w = v*g(t) with v the fixed factor's
/// value. Divides w by v and may flip side in the caller's cells; files at most one row.
void zanenvunivarcut_(const double& x, const double& F1, const double& xl, const double& xu,
                      const double& p1, const int& f1, const double& y, const double& F2,
                      const double& yl, const double& yu, const double& p2, const int& f2,
                      double& w, double& rhs, int& side, const int& ix, const int& iy,
                      const int& iw, int& nrows, int& nnz, Array1<int>& rowstart,
                      Array1<int>& colind, Array1<double>& coef, Array1<double>& rowlo,
                      Array1<double>& rowup, const double& infinity);

// ---- Convex-side evaluators: cx*x + cy*y - w <= rhs, ok 1 cut, -1 not cut off, 0 n/a ------

/// Convex envelope of p^(x*y) (fcode 2) or (x*y)^p (fcode 1) over the box, at (x, y).
void zanenvcv1cv_(const double& x, const double& xl, const double& xu, const double& y,
                  const double& yl, const double& yu, const double& p, const int& fcode,
                  const double& w, double& rhs, double& cx, double& cy, double& viol, int& ok);
/// Convex envelope fixed by the corner values fll, flu, ful, fuu, at (x, y).
void zanenvpcv2d_(const double& x, const double& xl, const double& xu, const double& y,
                  const double& yl, const double& yu, const double& w, const double& fll,
                  const double& flu, const double& ful, const double& fuu, double& rhs,
                  double& cx, double& cy, double& viol, int& ok);

/// result 1 when f1(x)*f2(y) is convex in x for fixed y and in y for fixed x, by the listed
/// cases of the curvature codes c1, c2 and sign classes s1, s2 of the factors; else 0.
void zanenvedcv2d_(const int& c1, const int& c2, const int& s1, const int& s2, int& result);
/// result 1 when f1(x)*f2(y) is concave in each variable separately, by the listed cases.
void zanenvedcc2d_(const int& c1, const int& c2, const int& s1, const int& s2, int& result);
/// Convex envelope of t^p times a nonnegative factor of y given by its values a at yl and b at
/// yu (t^p convex on [xl, xu]), at (x, y); value is written with viol where a piece applies.
void zanenvp1dpcv_(const double& x, const double& xl, const double& xu, const double& p,
                   const double& y, const double& yl, const double& yu, const double& a,
                   const double& b, const double& w, double& value, double& rhs, double& cx,
                   double& cy, double& viol, int& ok);
/// Convex envelope of beta^t (beta > 0) times a nonnegative factor of y given by its values a at
/// yl and b at yu, at (x, y); the last argument is not read.
void zanenvp1dpcvexp_(const double& x, const double& xl, const double& xu, const double& beta,
                      const double& y, const double& yl, const double& yu, const double& a,
                      const double& b, const double& w, double& rhs, double& cx, double& cy,
                      double& viol, int& ok, const int& unused);
/// Value of the convex envelope of x^px * y^py (both factors convex and nonnegative) by the
/// substitution order (1 replaces y^py, 2 x^px) with the larger value, order 1 on a tie; ok -1
/// when neither order has a value.
void zanenvdmono2cv_(const double& x, const double& xl, const double& xu, const double& px,
                     const double& y, const double& yl, const double& yu, const double& py,
                     int& order, double& value, int& ok);
/// The cut from below of x^px * y^py by the order that zanenvdmono2cv_ picks.
void zanenvmono2cv_(const double& x, const double& xl, const double& xu, const double& px,
                    const double& y, const double& yl, const double& yu, const double& py,
                    const double& w, double& value, double& rhs, double& cx, double& cy,
                    double& viol, int& ok);
/// The cut from below of a monomial times a power of a logarithm (f1 3: the first factor is the
/// logarithm); cx, cy in the caller's order.
void zanenvmonologcv_(const double& x, const double& xl, const double& xu, const double& p1,
                      const int& f1, const double& y, const double& yl, const double& yu,
                      const double& p2, const int& f2, const double& w, double& rhs, double& cx,
                      double& cy, double& viol, int& ok);
/// Value of the convex envelope of x^p * beta^y by the better of the two substitution orders
/// (1 replaces beta^y, 2 x^p), order 1 when order 2's value does not exceed it.
void zanenvdmonopowcv_(const double& x, const double& xl, const double& xu, const double& p,
                       const double& y, const double& yl, const double& yu, const double& beta,
                       int& order, double& value, int& ok);
/// The cut from below of a monomial times an exponential (f1 2: the first factor is the
/// exponential, p1 its base); cx, cy in the caller's order.
void zanenvmonopowcv_(const double& x, const double& xl, const double& xu, const double& p1,
                      const int& f1, const double& y, const double& yl, const double& yu,
                      const double& p2, const int& f2, const double& w, double& rhs, double& cx,
                      double& cy, double& viol, int& ok);

// ---- Concave-side evaluators: cx*x + cy*y + w <= rhs, ok 1 cut, -1 not cut off, 0 n/a ------

/// Concave envelope of t^p (concave on [xl, xu]) times a nonnegative factor of y given by its
/// values a at yl and b at yu, at (x, y); value is written with viol where a piece applies.
void zanenvp1dpcc_(const double& x, const double& xl, const double& xu, const double& p,
                   const double& y, const double& yl, const double& yu, const double& a,
                   const double& b, const double& w, double& value, double& rhs, double& cx,
                   double& cy, double& viol, int& ok);
/// Concave envelope of ln t times a nonnegative factor of y given by its edge values a, b.
void zanenvp1dpcclog_(const double& x, const double& xl, const double& xu, const double& y,
                      const double& yl, const double& yu, const double& a, const double& b,
                      const double& w, double& rhs, double& cx, double& cy, double& viol,
                      int& ok);
/// Cut from below (the convex side's form, cx*x + cy*y - w <= rhs) of a convex factor of kind f
/// (1 t^p, 2 p^t, 3 (ln t)^p) with monotonicity m (1 or -1; else ok 0) times a factor of y
/// with edge values a <= 0 <= b (else ok 0); the last argument is not read.
void zanenvp1dpncv_(const double& x, const double& xl, const double& xu, const double& p,
                    const int& m, const int& f, const double& y, const double& yl,
                    const double& yu, const double& a, const double& b, const double& w,
                    double& rhs, double& cx, double& cy, double& viol, int& ok,
                    const int& unused);
/// The cut from above of the same products.
void zanenvp1dpnccaf_(const double& x, const double& xl, const double& xu, const double& p,
                      const int& m, const int& f, const double& y, const double& yl,
                      const double& yu, const double& a, const double& b, const double& w,
                      double& rhs, double& cx, double& cy, double& viol, int& ok,
                      const int& unused);
/// Value of the concave envelope of x^px * y^py (both concave and nonnegative) by the order
/// (1 replaces y^py, 2 x^px) with the smaller value, order 1 on a tie; ok -1 when neither has
/// one.
void zanenvdmono2ccp_(const double& x, const double& xl, const double& xu, const double& px,
                      const double& y, const double& yl, const double& yu, const double& py,
                      int& order, double& value, int& ok);
/// The cut from above of x^px * y^py by the order that zanenvdmono2ccp_ picks.
void zanenvmono2ccp_(const double& x, const double& xl, const double& xu, const double& px,
                     const double& y, const double& yl, const double& yu, const double& py,
                     const double& w, double& value, double& rhs, double& cx, double& cy,
                     double& viol, int& ok);
/// Value of the concave envelope of x^p * ln y by the better order (1 replaces x^p, 2 ln y).
void zanenvdmonologccp_(const double& x, const double& xl, const double& xu, const double& p,
                        const double& y, const double& yl, const double& yu, int& order,
                        double& value, int& ok);
/// The cut from above of a monomial times a power of a logarithm (f1 3: the first factor is the
/// logarithm); cx, cy in the caller's order.
void zanenvmonologccp_(const double& x, const double& xl, const double& xu, const double& p1,
                       const int& f1, const double& y, const double& yl, const double& yu,
                       const double& p2, const int& f2, const double& w, double& value,
                       double& rhs, double& cx, double& cy, double& viol, int& ok);
/// Value of the concave envelope of ln x * ln y by the better order (1 replaces ln y, 2 ln x),
/// order 1 on a tie.
void zanenvdlog2ccp_(const double& x, const double& xl, const double& xu, const double& y,
                     const double& yl, const double& yu, int& order, double& value, int& ok);
/// The cut from above of (ln x)^p1 * (ln y)^p2.
void zanenvlog2ccp_(const double& x, const double& xl, const double& xu, const double& p1,
                    const double& y, const double& yl, const double& yu, const double& p2,
                    const double& w, double& value, double& rhs, double& cx, double& cy,
                    double& viol, int& ok);
