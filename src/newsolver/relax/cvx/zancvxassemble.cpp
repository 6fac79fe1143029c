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
#include "newsolver/relax/cvx/zancvxquad.h"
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

// The options read once the model is known to hold terms, with their consistency rules:
// without the newer cuts no multivariate quadratic family runs, and without cvxmultiq none
// of the three that depend on it.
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

// The lists of the univariate items that the initial outer approximation covers, and its
// slopes; false on an allocation failure.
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

// The objective row (row m) copied for the static rows, which are written after the assembly.
bool copyObjective(const ZanCvxChainData& d) {
  ZanCvxWork& w = zancvxwork;
  const int beg = d.ia[d.m - 1], len = d.ia[d.m] - beg;
  w.nobjelem = len;
  if (zanmem::zanchksizeint(w.jaobj, len) || zanmem::zanchksizereal(w.aobj, len)) return false;
  for (int e = 1; e <= len; ++e) {
    w.jaobj(e) = d.ja[beg + e - 2];
    w.aobj(e) = d.a[beg + e - 2];
  }
  return true;
}

// The quadratic forms split into blocks and decomposed; the definite blocks counted for
// the static rows. false on an allocation failure; a failed decomposition leaves no block.
bool quadraticForms(const ZanCvxChainData& d, const double* ur, const int* eqtype,
                    ZanCvxCounters& k, Outputs& out) {
  int st = 0, nq = 0, objq = 0, nobj = 0, nterms = 0;
  zancvxquadroughsize_(d.mbil, d.ncol, st);
  if (st == 0) return false;
  zancvxquad_(d.a, d.ia, d.ja, d.m, d.lr, ur, d.n, d.nlinvar, d.bilx, d.bily, d.bilw, d.monox,
              d.monoy, d.monop, nq, d.xl, d.xu, d.infinity, st, objq, nobj, nterms, eqtype);
  if (st == 0) return false;
  if (nq == 0) return true;
  zancvxeig_(d.a, nq, k.nitems, k.nind, st);
  if (st == 0) return true;
  cvx.nquad = nq, cvx.objquad = objq, cvx.nobjquad = nobj;
  ZanCvxQuadWork& w = zancvxquadwork;
  // The objective row's terms (the last ones) relative to the objective row, which moves
  // when the static rows are put before it.
  if (objq == 1) {
    int objterms = 0;
    for (int b = nq - nobj; b < nq; ++b) objterms += w.qdtsize[static_cast<std::size_t>(b)];
    for (std::size_t t = w.iqd.size() - static_cast<std::size_t>(objterms); t < w.iqd.size(); ++t)
      w.iqd[t] += 1 - d.ia[d.m - 1];
  }
  int statnz = 0;
  for (std::size_t b = 0; b < static_cast<std::size_t>(nq); ++b) {
    const int n = w.qdnsize[b], side = w.qdct[b], neg = w.neg[b];
    if ((neg == 0 && side != 1) || (neg == n && n > 0 && side != 0)) {
      ++cvx.nstatq;
      statnz += n + w.qdtsize[b];
    }
  }
  if (zanspace.cvxstatq == 1) {
    out.nstat = cvx.nstatq;
    out.nstatnz = statnz;
    if (cvx.nstatq > 0 && !copyObjective(d)) return false;
  }
  zancvxquadfilldata_(d.ia, d.ja, d.a, d.m, d.n, k.nrep, st);
  return st == 1;
}

// The second-order cones, the simultaneous squares (a bilinear term x*y whose factors'
// squares are monomials of the model) and the triplets of bilinear terms. false on an allocation failure.
bool conesAndProducts(const ZanCvxChainData& d, const double* ur, const int* eqtype,
                      ZanCvxCounters& k) {
  const ZanSpace& s = zanspace;
  if (!s.newcvxcuts) return true;
  int ok = 0;
  try {
    if (d.mmono > 2 && d.m >= 2) {
      zancvxstruct::soc.assign(static_cast<std::size_t>(d.m - 1), {});
      zancvxsoc_(d.n, d.a, d.ia, d.ja, d.m, ur, d.nlinvar, d.monox, d.monop, eqtype, k.nitems,
                 k.nind, ok);
      if (ok == 0) return false;
      zancvxstruct::soc.resize(static_cast<std::size_t>(cvx.nsoc));
    }
    if (d.mbil > 0 && d.mmono > 1) {
      zancvxstruct::multtermq.assign(static_cast<std::size_t>(d.mbil), {});
      zancvxsimul_(d.monox, d.monoy, d.monop, d.mmono, d.bilx, d.bily, d.bilw, d.mbil,
                   k.nitems, k.nind, ok);
      if (ok == 0) return false;
      zancvxstruct::multtermq.resize(static_cast<std::size_t>(cvx.nmultq));
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (d.mbil > 2 && s.tripletsdo > 0) {
    zancvxtriplets_(d.mbil, d.bilx, d.bily, d.bilw);
    cvx.ntripcut = zancvxtripcutlimit_(cvx.ntrip);
    // The triplets are enumerated at each round, not stored: what the relaxation must hold
    // for them are the rows one round can add, of six entries each.
    k.nitems += cvx.ntripcut;
    k.nind += 6 * cvx.ntripcut;
  }
  return true;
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
  if (mbil > 0 && mmono > 0 && s.cvxmultiq == 1 && !quadraticForms(d, ur, eqtype, k, out))
    return failure(out);
  if (!conesAndProducts(d, ur, eqtype, k)) return failure(out);

  // One row per item, block, cone and square product and round, of one entry per distinct
  // variable, and the triplet rows of a round.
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
