// Routines shared by the files of the convex relaxation: the life cycle of its records, the
// univariate chain recognisers, the pieces of the initial outer approximation and the row
// appender. Other subsystems use newsolver/relax/cvx/zancvx.h.
#pragma once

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

/// The problem data the chain recognisers read.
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
};
/// The running counters of the staging lists.
struct ZanCvxCounters {
  int nitems = 0, nind = 0, nfunc = 0, npwr = 0, ncoef = 0;
};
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
/// Writes the end marker rowia(nrow + 1) = nnz + 1 when the buffer holds it.
void zancvxendrows_(ZanCvxRows& b);

// ---- Initial outer approximation -------------------------------------------------------

/// Secant row of w = a*f(x) through (xl, fl) and (xu, fu): dir 1 bounds w from above, dir 2
/// from below.
void zancvxinitoaaff_(int jx, int jw, double xl, double xu, double fl, double fu, int dir,
                      double a, double big, ZanCvxRows& b);
/// Tangent row of w = a*f(x) at (x0, f0) with slope s: dir 1 bounds w from below, dir 2 from
/// above. negx 1 flips the sign of the x-coefficient only.
void zancvxinitcut_(int jx, int jw, double x0, double f0, double s, int dir, double a,
                    ZanCvxRows& b, double big, int negx);
/// Equal-angle slopes between s1 and s2 into slope(1..n).
void zancvxinitoaequiangle_(double s1, double s2, int nreq, int& n);
/// Tangent rows of w = a*x^p at the equal-angle points of [lo, up].
void zancvxinitoamono_(int jx, int jw, double lo, double up, double p, int dir, double a,
                       double big, ZanCvxRows& b, int negx, int nreq);
/// Tangent rows (from below) of w = a*p^x over [lo, up].
void zancvxinitoapow_(int jx, int jw, double lo, double up, double p, double a, double big,
                      ZanCvxRows& b);
/// Tangent rows (from above) of w = a*log x over [lo, up].
void zancvxinitoalog_(int jx, int jw, double lo, double up, double a, double big,
                      ZanCvxRows& b);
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
