// Convex relaxation at problem build: the options, the occurrence marks of the variables,
// the univariate chains, the items and the lists of the initial outer approximation, and the
// size estimates the build dimensions the relaxation with.
#include <algorithm>
#include <climits>
#include <new>
#include <string_view>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanoptionreaders.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxparts.h"
#include "newsolver/relax/cvx/zancvxstruct.h"
#include "newsolver/relax/cvx/zancvxwork.h"

namespace {

using zancvxstruct::cvx;

// The six size outputs of the assembly.
struct Outputs {
  int& nrel;
  int& nrelnz;
  int& ninit;
  int& ninitnz;
  int& nstat;
  int& nstatnz;
  void zero() { nrel = nrelnz = ninit = ninitnz = nstat = nstatnz = 0; }
};

void stopTimers() {
  cvx.timeassemble = zanendtime_(cvx.timeassemble);
  cvx.timetotal = zanendtime_(cvx.timetotal);
}

// Allocation failure: no convex item survives, and no size is reported for rows that would
// no longer be written.
void failure(Outputs& out) {
  zanio::writefree(zanio::kScreen, {"not enough memory to allocate cvx structures"});
  zancvxfree_();
  zancvxfreework_();
  out.zero();
  stopTimers();
}

// Step 3: the options read after the test for terms, with their consistency rules.
void readLaterOptions(double& infinity) {
  ZanSpace& s = zanspace;
  infinity = zanreadsetting("infinity", 1e51);
  s.cvxuniq = zantruncatedint(zanreadsetting("cvxuniq", 1));
  s.cvxmultiq = zantruncatedint(zanreadsetting("cvxmultiq", 1));
  s.cvxstatq = zantruncatedint(zanreadsetting("cvxstatq", 1));
  s.cvxmultiqcut = zantruncatedint(zanreadsetting("cvxmultiqcut", 1));
  s.cvxequad = zantruncatedint(zanreadsetting("cvxequad", 1));
  if (!s.newcvxcuts) {
    s.cvxmultiq = s.cvxequad = s.cvxstatq = s.cvxmultiqcut = 0;
  } else if (s.cvxmultiq == 0) {
    s.cvxequad = s.cvxstatq = s.cvxmultiqcut = 0;
  }
}

// Rows of the initial outer approximation reserved for the univariate items: an odd power
// across 0 or a monomial with one tangent point can append two rows, an absolute value across
// 0 three, whatever the number of points.
int initialRows(int npoints) {
  const zancvxstruct::ZanCvxInitOa& o = zancvxinitoa;
  return std::max(2 * npoints, 2) * o.nmono + (npoints + 1) * (o.npow + o.nlog) +
         std::max(npoints + 1, 3) * o.nabs;
}

// Step 14.1: the lists of the initial outer approximation; false on an allocation failure.
bool initialLists(int mlog, int mpow, int mmono, int nitems) {
  zancvxstruct::ZanCvxInitOa& o = zancvxinitoa;
  const int len = std::max(mlog + mpow + mmono, nitems);
  if (zanmem::zanchksizeint(o.loglist, len) || zanmem::zanchksizeint(o.powlist, len) ||
      zanmem::zanchksizeint(o.monolist, len) || zanmem::zanchksizeint(o.abslist, len) ||
      zanmem::zanchksizereal(o.slope, o.npoints))
    return false;
  int ok = 0;
  zancvxmarkinit_(ok);
  return ok == 1;
}

// The multivariate recognisers for every auxiliary: norms and log-sum-exp sums of the row-
// defined ones, perspectives, affine products and ratios, and products of factors of the
// bilinear ones. A recogniser that cannot allocate records nothing for that auxiliary.
void recogniseAuxiliaries(const ZanCvxChainData& d, ZanCvxCounters& k) {
  for (int j = d.n + 1; j <= d.ncol; ++j) {
    const int code = d.nlinvar[j - 1];
    if (code <= 0) continue;
    const int kind = code % 10, t = code / 10;
    try {
      if (kind == 0) {
        zancvxnorm_(d, j, k);
        zancvxlogexp_(d, j, k);
      } else if (kind == 4 && d.mbil <= 9999 && t >= 1 && t <= d.mbil) {
        const int u = std::max(d.bilx[t - 1], d.bily[t - 1]);
        int done = 0;
        if (d.n < u && u < d.bilw[t - 1]) zancvxperspective_(d, t, k, done);
        if (done == 0) zancvxpratio_(d, j, k, done);
        if (done == 0) zancvxprodcvcc_(d, j, k);
      }
    } catch (const std::bad_alloc&) {
    }
  }
}

}  // namespace

void zancvxisinmodel_(const double* a, const int* ia, const int* ja, int m, const double*,
                      const double*, int n, int ncol, const int* eqtype, int mlog, int mpow,
                      int mmono, int mbil, const int* logx, const int* powx, const int* monox,
                      const int* bilx, const int* bily, const int* bilw, double,
                      Array1<int>& inalin, Array1<int>& inlog, Array1<int>& inpow,
                      Array1<int>& inmono, Array1<int>& inbil, int& nested, const int*) {
  for (int j = 1; j <= ncol; ++j) inalin(j) = -1, inlog(j) = inpow(j) = inmono(j) = inbil(j) = 0;
  for (int i = 1; i <= m - 1; ++i) {
    const int beg = ia[i - 1];
    const int last = ia[i] - 1 - (eqtype[i - 1] == 4 ? 1 : 0);
    if (last < beg || ja[last - 1] <= n) continue;
    for (int e = beg; e <= last; ++e)
      if (ja[e - 1] > n) inalin(ja[e - 1]) = 2;
  }
  if (m >= 1 && ia[m] - 1 >= ia[m - 1] && ja[ia[m] - 2] > n) {
    for (int e = ia[m - 1]; e <= ia[m] - 1; ++e) {
      const int j = ja[e - 1];
      if (j > n && inalin(j) != 2) inalin(j) = a[e - 1] > 0 ? 0 : 1;
    }
  }
  nested = 0;
  for (int k = 1; k <= mbil; ++k) {
    inbil(bily[k - 1]) = 1;
    inbil(std::min(bilx[k - 1], bilw[k - 1])) = 1;
  }
  for (int k = 1; k <= mmono; ++k) {
    inmono(monox[k - 1]) = 1;
    if (monox[k - 1] > n) nested = 1;
  }
  for (int k = 1; k <= mpow; ++k) inpow(powx[k - 1]) = 1;
  for (int k = 1; k <= mlog; ++k) inlog(logx[k - 1]) = 1;
}

void zancvxenvt_(const Array1<int>& inalin, const Array1<int>& inlog, const Array1<int>& inpow,
                 const Array1<int>& inmono, const Array1<int>& inbil, int v, int& type) {
  if (inlog(v) == 1 || inpow(v) == 1 || inmono(v) == 1 || inbil(v) == 1) {
    type = 2;
    return;
  }
  type = inalin(v) == -1 ? 2 : inalin(v);
}

void zancvxassemble_(const double* a, const int* ia, const int* ja, const int& m,
                     const double* lr, const double* ur, const int& ncol, const int& n,
                     const int& mmono, const int& mbil, const int& mpow, const int& mlog,
                     const int* monox, const double* monop, const int* monoy,
                     const double* powp, const int* powx, const int* powy, const int* logx,
                     const int* logy, const int* bilx, const int* bily, const int* bilw,
                     const int* nlinvar, int& nrel, int& nrelnz, const double* xl,
                     const double* xu, int& ninit, int& ninitnz, const int* eqtype, int& nstat,
                     int& nstatnz) {
  ZanSpace& s = zanspace;
  s.newcvxcuts = zanval2logical_(zanreadsetting("newcvxcuts", s.newcvxcuts ? 1 : 0));
  const int cvxinitoa = zantruncatedint(zanreadsetting("cvxinitoa", 1));
  zancvxinitoa.npoints = zantruncatedint(zanreadsetting("nouter1", 4));
  if (zancvxinitoa.npoints < 0 || zancvxinitoa.npoints > 100) zancvxinitoa.npoints = 4;
  s.tripletsdo = zantruncatedint(zanreadsetting("tripletsdo", 1));
  if (mmono + mbil + mpow + mlog == 0) return;

  const int objstart = cvx.objstart;
  cvx = {};
  cvx.objstart = objstart;
  cvx.timetotal = zanstarttime_(cvx.timetotal);
  cvx.timeassemble = zanstarttime_(cvx.timeassemble);
  double infinity = 1e51;
  readLaterOptions(infinity);
  const int npoints = zancvxinitoa.npoints;
  zancvxstruct::initoa =
      (cvxinitoa == 1 && ((npoints > 0 && mlog + mmono + mpow > 0) || mbil > 0)) ? 1 : 0;
  Outputs out{nrel, nrelnz, ninit, ninitnz, nstat, nstatnz};
  out.zero();
  int ok = 0;
  zancvxroughsize_(ncol, mmono, mbil, mpow, mlog, ok);
  if (ok == 0) return failure(out);

  ZanCvxWork& w = zancvxwork;
  zancvxisinmodel_(a, ia, ja, m, lr, ur, n, ncol, eqtype, mlog, mpow, mmono, mbil, logx, powx,
                   monox, bilx, bily, bilw, infinity, w.inalin, w.inlog, w.inpow, w.inmono,
                   w.inbil, w.nested, nlinvar);

  ZanCvxChainData d{n,     ncol,  xl,    xu,    nlinvar, mmono, mpow, mlog,
                    monox, monoy, monop, powx,  powy,    powp,  logx, logy, infinity};
  d.a = a, d.ia = ia, d.ja = ja, d.m = m, d.lr = lr;
  d.mbil = mbil, d.bilx = bilx, d.bily = bily, d.bilw = bilw;
  ZanCvxCounters k;
  if (s.newcvxcuts) recogniseAuxiliaries(d, k);
  const int terms = mmono + mpow + mlog;
  if (zancvxstageroom_(k.nitems, k.nind, k.nfunc, k.npwr, k.ncoef, 3 * terms, 6 * terms,
                       3 * terms, 3 * terms, 3 * terms) != 0)
    return failure(out);
  if (mmono > 0) zancvxunimono_(d, k);
  if (mpow > 0) zancvxunipow_(d, k);
  if (mlog > 0) zancvxunilog_(d, k);
  cvx.ncx = k.nitems;

  // One row per item and round, of one entry per distinct variable.
  nrel = k.nitems;
  nrelnz = k.nind - k.nrep;
  cvx.nrows = m;
  if (nrel > 0) {
    zancvxsetsize_(ok);
    if (ok == 1) zancvxfilldata_(ok);
    if (ok == 0) return failure(out);
  } else if (mbil == 0) {
    zancvxfreework_();
    return stopTimers();
  }
  if (zancvxstruct::initoa == 1) {
    if (mlog > 0 || mmono > 0 || mpow > 0) {
      if (!initialLists(mlog, mpow, mmono, k.nitems)) return failure(out);
      ninit = initialRows(npoints);
      ninitnz = 2 * ninit;
    }
    ninit += 6 * mbil;
    ninitnz += 18 * mbil;
  }
  cvx.nuniquad = 0;
  zancvxfreework_();
  stopTimers();
}
