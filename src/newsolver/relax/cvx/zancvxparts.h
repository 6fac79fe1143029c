// Routines shared by the files of the convex relaxation: the life cycle of its records, the
// univariate chain recognisers, the pieces of the initial outer approximation and the row
// appender. Other subsystems use newsolver/relax/cvx/zancvx.h.
#pragma once

#include <vector>

#include "newsolver/core/zanarray.h"

// ---- Records (ok is 0 on entry and 1 when everything was allocated) ----------------------

/// Creates the staging lists, marks and expansion lists.
void zancvxroughsize_(int ncol, int mmono, int mbil, int mpow, int mlog, int& ok);
/// Allocates the items cx(1..ncx) and the work vectors.
void zancvxsetsize_(int& ok);
/// Fills the items from the staging lists.
void zancvxfilldata_(int& ok);
/// Builds the four lists of the initial outer approximation from the items.
void zancvxmarkinit_(int& ok);
/// Releases the scratch record except the copy of the objective row.
void zancvxfreework_();
/// Grows the staging lists (doubling) so that `items` more items with the given numbers of
/// index entries, function codes, powers and coefficients fit after the counts so far; 0, or
/// 1 when a list cannot grow.
[[nodiscard]] int zancvxstageroom_(int nitems, int nind, int nfunc, int npwr, int ncoef,
                                   int items, int ind, int func, int pwr, int coef);

// ---- Univariate chains (counters: items, index entries, function codes, powers,
// coefficients staged so far; arrays in the build's layout, element k at p[k - 1]) ---------

/// The problem data the recognisers read.
struct ZanCvxChainData {
  int n = 0, ncol = 0;
  const double* xl = nullptr;
  const double* xu = nullptr;
  const int* nlinvar = nullptr;
  int mmono = 0, mpow = 0, mlog = 0;
  const int* monox = nullptr;
  const int* monoy = nullptr;
  const double* monop = nullptr;
  const int* powx = nullptr;
  const int* powy = nullptr;
  const double* powp = nullptr;
  const int* logx = nullptr;
  const int* logy = nullptr;
  double infinity = 1e51;
  // The linear rows (m rows, the objective row last; entries of row r at positions
  // ia[r - 1] .. ia[r] - 1) and the bilinear terms.
  const double* a = nullptr;
  const int* ia = nullptr;
  const int* ja = nullptr;
  int m = 0;
  const double* lr = nullptr;
  int mbil = 0;
  const int* bilx = nullptr;
  const int* bily = nullptr;
  const int* bilw = nullptr;
};
/// The running counters of the staging lists: items, index entries, function codes, powers,
/// coefficients, repeat-mark entries, marks of 1 among them, and perspective positions.
struct ZanCvxCounters {
  int nitems = 0, nind = 0, nfunc = 0, npwr = 0, ncoef = 0;
  int nsft = 0, nrep = 0, nloc = 0;
};
/// One item as a recogniser stages it; shift holds the repeat marks of groups 1 and 3 (one
/// per entry but the last), loc the position of a perspective variable (0: none).
struct ZanCvxStaged {
  int group = 0;
  int cuttype = 2;
  std::vector<int> indices, functions, shift;
  std::vector<double> powers, coefficients;
  int loc = 0;
};
/// Appends a complete item to the staging lists, growing them; 0, or 1 (nothing staged) when
/// a list cannot grow.
[[nodiscard]] int zancvxstage_(const ZanCvxStaged& s, ZanCvxCounters& k);

// ---- Recognisers of multivariate items (one auxiliary j, or bilinear relation k; each
// records nothing when its structure is absent) ------------------------------------------

/// The variables E = v^F the model uses that chains of monomials reach from v, with their
/// exponents F, into zancvxwork.iw and p3 (nout pairs).
void zancvxpowerexpansion_(const ZanCvxChainData& d, int v, int& nout);
/// y = log(c_1*b_1^x_1 + ... + c_K*b_K^x_K + c_0) over the row defining j (group 3).
void zancvxlogexp_(const ZanCvxChainData& d, int j, ZanCvxCounters& k);
/// (a_1*x_1^p + ... + a_k*x_k^p + Q)^F for every power of the row-defined j (group 2).
void zancvxnorm_(const ZanCvxChainData& d, int j, ZanCvxCounters& k);
/// The power list (t entries) and the factor list of j, a product v*prod f_i(x_i) of u
/// factors in zancvxwork.indices, fct and pwr; fail 1 when no usable product results.
void zancvxproducts_(const ZanCvxChainData& d, int j, int& t, int& u, double& v, int& fail);
/// found 1 when the row-defined x (factor kind kx) is rho times the row-defined y (ky).
void zancvxentropy2_(const ZanCvxChainData& d, int kx, int ky, int x, int y, double& rho,
                     int& found);
/// Products of univariate factors (group 1) and power products (group 5) of the bilinear
/// auxiliary j.
void zancvxprodcvcc_(const ZanCvxChainData& d, int j, ZanCvxCounters& k);
/// The product or ratio of two affine functions of one variable (group 6); done 1 when an
/// item was recorded.
void zancvxpratio_(const ZanCvxChainData& d, int j, ZanCvxCounters& k, int& done);
/// Perspectives of logarithms and exponentials w = v*g (group 4) for bilinear relation k.
void zancvxperspective_(const ZanCvxChainData& d, int k, ZanCvxCounters& c, int& done);
/// One pass over the monomials, last first.
void zancvxunimono_(const ZanCvxChainData& d, ZanCvxCounters& k);
/// One pass over the power terms.
void zancvxunipow_(const ZanCvxChainData& d, ZanCvxCounters& k);
/// One pass over the logarithms.
void zancvxunilog_(const ZanCvxChainData& d, ZanCvxCounters& k);
/// Split of a chain at v with accumulated exponent w for the output y of cut type ctype.
void zancvxsplfcn_(const ZanCvxChainData& d, int v, double w, int y, int ctype,
                   ZanCvxCounters& k);

// ---- Row buffer ------------------------------------------------------------------------

/// A row buffer as the generators receive it (nrow rows, nnz entries, 1-based).
struct ZanCvxRows {
  Array1<double>& rowa;
  Array1<int>& rowia;
  Array1<int>& rowja;
  int& nnz;
  int& nrow;
  Array1<double>& rowlr;
  Array1<double>& rowur;
};
/// Appends one row of len entries; the buffer of the row management grows when full, any
/// other buffer refuses a row it cannot hold. true when the row was appended.
bool zancvxappendrow_(ZanCvxRows& b, int len, const int* cols, const double* vals, double lo,
                      double up);
/// The acceptance rule of a cut row's coefficients (zeros below 1e-12 already cleared): each
/// nonzero one but the last within [1e-8, 1e8], every pair of nonzero ones within a ratio of
/// 1e8, all finite.
bool zancvxrowcoefok_(const std::vector<double>& v);
/// Makes room for `rows` more rows of `nnz` entries in all at once in a buffer of the row
/// management (one growth for a batch whose size is known); any other buffer is left alone.
void zancvxreserverows_(ZanCvxRows& b, int rows, int nnz);
/// Writes the end marker rowia(nrow + 1) = nnz + 1 when the buffer holds it.
void zancvxendrows_(ZanCvxRows& b);

// ---- Initial outer approximation -------------------------------------------------------

/// Secant row of w = a*f(x) through (xl, fl) and (xu, fu): dir 1 bounds w from above, dir 2
/// from below.
void zancvxinitoaaff_(int jx, int jw, double xl, double xu, double fl, double fu, int dir,
                      double a, double big, ZanCvxRows& b);
/// Tangent row of w = a*f(x) at (x0, f0) with slope s: dir 1 bounds w from below, dir 2 from
/// above. negx 1 flips the sign of the x-coefficient only. [xl, xu] is the node's range of x,
/// which an x-coefficient too small to keep moves into the right-hand side.
void zancvxinitcut_(int jx, int jw, double x0, double f0, double s, int dir, double a,
                    double xl, double xu, ZanCvxRows& b, double big, int negx);
/// Equal-angle slopes between s1 and s2 into slope(1..n).
void zancvxinitoaequiangle_(double s1, double s2, int nreq, int& n);
/// Tangent rows of w = a*x^p at the equal-angle points of [lo, up]; [xl, xu] is the node's
/// range of x (as for zancvxinitcut_).
void zancvxinitoamono_(int jx, int jw, double lo, double up, double p, int dir, double a,
                       double xl, double xu, double big, ZanCvxRows& b, int negx, int nreq);
/// Tangent rows (from below) of w = a*p^x over [lo, up], x in [xl, xu] at the node.
void zancvxinitoapow_(int jx, int jw, double lo, double up, double p, double a, double xl,
                      double xu, double big, ZanCvxRows& b);
/// Tangent rows (from above) of w = a*log x over [lo, up], x in [xl, xu] at the node.
void zancvxinitoalog_(int jx, int jw, double lo, double up, double a, double xl, double xu,
                      double big, ZanCvxRows& b);
/// Envelope rows of w = a*x^p for an odd p > 1 with xl < 0 < xu.
void zancvxinitoacc_(int jx, int jw, double xl, double xu, double p, int side, double a,
                     double big, ZanCvxRows& b);
/// Tangent range of x^p over [xl, xu]; ok 1 when there is one.
void zancvxmonobounds_(double xl, double xu, double p, double& lo, double& up, double big,
                       int& ok);
/// Tangent range of p^x.
void zancvxpowbounds_(double xl, double xu, double p, double& lo, double& up, int& ok);
/// Tangent range of log x.
void zancvxlogbounds_(double xl, double xu, double& lo, double& up, int& ok);

// ---- Cut rounds ------------------------------------------------------------------------

/// The node of a cut round: bounds and LP point by variable number, the value treated as
/// infinite and the row buffer.
struct ZanCvxRound {
  const Array1<double>& xl;
  const Array1<double>& xu;
  const Array1<double>& x;
  double big;
  ZanCvxRows& rows;
};
/// At most one cut of item k of groups 1 to 5 (products, norms, log-sum-exp, perspectives,
/// power products) at the round's point.
void zancvxgeneralcut_(int k, ZanCvxRound& rd);

/// Normalises the cut of item k held in the work vector ac (one coefficient per entry not
/// marked fixed, in entry order) with right-hand side r and appends it: fixed entries are
/// skipped, entries marked in merge add to the entry before them, the output is kept last;
/// a row with a coefficient or a ratio of coefficients beyond [1e-8, 1e8] or |r| > 1e10 is
/// dropped.
void zancvxaddcut_(int k, int& nrow, int& nnz, Array1<int>& rowia, Array1<double>& rowlr,
                   Array1<double>& rowur, Array1<int>& rowja, Array1<double>& rowa, double& r,
                   double big, const Array1<int>& merge);
/// Class of the power product x_1^p_1*...*x_n^p_n at the point x0 (all x_i > 0): -1 none;
/// 0 a ratio of two powers (e = 1/|p_1|, flag 1 when p_1 <= 0); 1 at most one positive
/// exponent and a sum in [0, 1): the product bounded from above gives a convex region; 2 a
/// product bounded from below (flag 0: nonnegative exponents summing to more than 1; flag 1:
/// one negative exponent and a sum of at most 0). j is the factor moved to the other side
/// and e = -1/p_j.
void zancvxqcvcc_(const Array1<double>& x0, int n, const Array1<double>& p, int& cls, double& e,
                  int& j, int& flag);
/// Cut of a power product of class 1 (side 1: product <= W) or 2 (side 2: product >= W) at
/// x0: the tangent of Q^e against W^e*x_j, oriented by neg; coef(1..n) and r, made 1 when the
/// point violates it.
void zancvxqccut_(int n, const Array1<double>& x0, const Array1<double>& p, int side, double W,
                  double e, int j, int neg, double& r, Array1<double>& coef, int& made,
                  double& viol, double big);
/// Cut of a ratio of powers lb <= (x_1/x_n)^(1/e) <= ub (which 1: x_n/x_1) at x0 as a row
/// linear in x_1 and x_n with r = 0.
void zancvxqlcut_(int n, const Array1<double>& x0, const Array1<double>& p, double e, double lb,
                  double ub, double& r, Array1<double>& coef, int& made, double& viol,
                  double big, int which);

// ---- Multivariate gradient cuts (row coef*x + coef(n)*w <= r; dir 1: F convex, the cut bounds
// w from below; dir 2: F concave, from above; ok 1 when the point violates the cut) --------

/// w = a*prod_{i<n} f_i(x_i), kinds(i) and ps(i) giving f_i; x(n) is the point's w/a. xl and
/// xu are not read.
void zancvxshnd_(int n, const Array1<double>& x, const Array1<double>& xl,
                 const Array1<double>& xu, const Array1<int>& kinds, const Array1<double>& ps,
                 int dir, double a, double& r, Array1<double>& coef, int& ok, double& viol,
                 double big);
/// w = x_k*(h_k + sum_{i<n, i!=k} h_i*b_i^(x_i/x_k)); r = 0.
void zancvxpexp_(int n, const Array1<double>& x, const Array1<double>& b,
                 const Array1<double>& h, int dir, Array1<double>& coef, double& r, int k,
                 int& ok, double& viol, double big);
/// w = x_k*(h_k + sum_{i<n, i!=k} h_i*log(x_k/x_i)); r = 0.
void zancvxpent_(int n, const Array1<double>& x, const Array1<double>& h, int dir,
                 Array1<double>& coef, double& r, int k, int& ok, double& viol);
/// w = log(h_n + sum_{i<n} h_i*b_i^(x_i)), always from below.
void zancvxlogsumexp_(int n, const Array1<double>& x, const Array1<double>& b,
                      const Array1<double>& h, Array1<double>& coef, double& r, int& ok,
                      double& viol, double big);
/// w = (h_n + sum_{i<n} h_i*x_i^p)^q.
void zancvxsnorm_(const Array1<double>& x, int n, double p, double q, const Array1<double>& h,
                  int dir, Array1<double>& coef, double& r, int& ok, double& viol, double big);
/// w = a*x*(c1*log x + c0) at (x0, w0), w0 the point's w/a; the row is cx*x + cw*w <= r.
void zancvxentcv_(double x0, double w0, double c1, double c0, int dir, double a, double& r,
                  double& cx, double& cw, int& ok, double& viol);
/// w = a*x*b^x at (x0, w0), w0 the point's w/a.
void zancvxexpcv_(double x0, double b, double w0, int dir, double a, double& r, double& cx,
                  double& cw, int& ok, double& viol, double big);
/// w = (a1*x + b1)/(a2*x + b2).
void zancvxratiocut_(double x0, double w0, double a1, double b1, double a2, double b2, int dir,
                     double& cx, double& cw, double& r, int& ok, double& viol);
/// w = (a1*x + b1)*(a2*x + b2).
void zancvxprodcut_(double x0, double w0, double a1, double b1, double a2, double b2, int dir,
                    double& cx, double& cw, double& r, int& ok, double& viol, double big);

// ---- Bounds tightening -----------------------------------------------------------------

/// Tightens xl, xu (n variables) through the items of groups 1, 4 and 6; changed is raised
/// when a bound moved. An item that proves the box infeasible empties its output's (or
/// argument's) interval and ends the routine. The other arguments are not read.
void zancvxbttred_(Array1<double>& xl, Array1<double>& xu, const int& a1, const int& a2,
                   const int& a3, const int& a4, const int& a5, const int& a6, const int& n,
                   int& changed, const int& a7, const int& a8);
