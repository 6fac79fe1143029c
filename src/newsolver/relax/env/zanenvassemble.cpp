// Assembly of the envelope groups at problem build: products of two univariate functions
// found through the bilinear terms, univariate functions of a two-variable linear form, and
// exponentials of a bilinear product; the release of the records and the debug writers.
#include <cmath>
#include <exception>
#include <new>
#include <utility>
#include <vector>

#include "newsolver/core/zanarray.h"
#include "newsolver/core/zancore.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanoptionreaders.h"
#include "newsolver/reduce/zanreduce.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/env/zanenv.h"
#include "newsolver/relax/env/zanenvstruct.h"

namespace zanenvstruct {
ZanEnvRecord env;
std::vector<ZanEnvGroup> ldenv;
}  // namespace zanenvstruct

namespace {

using zanenvstruct::ZanEnvGroup;

// What the assembly keeps while it runs.
struct ZanEnvWork {
  Array1<int> inalin, inlog, inpow, inmono, inbil;   // occurrence marks per variable
  int nested = 0;
  std::vector<ZanEnvGroup> groups;                   // the groups found so far
};
ZanEnvWork zanenvwork;

// The problem in the build's layout (element k at p[k - 1]).
struct Problem {
  const double* a;
  const int* ia;
  const int* ja;
  const double* lr;
  const double* ur;
  int n, norig, mmono, mbil, mpow, mlog;
  const int *monox, *monoy, *powx, *powy, *logx, *logy, *bilx, *bily, *bilw, *nlinvar;
  const double *monop, *powp, *xlo, *xup;
  double infinity;
};

template <class T> T at(const T* p, int k) { return p[k - 1]; }

bool fixedOriginal(const Problem& d, int v) {
  return v <= d.norig && at(d.xup, v) - at(d.xlo, v) <= 1e-8;
}

int sideOf(int v) {
  ZanEnvWork& w = zanenvwork;
  int type = 2;
  zancvxenvt_(w.inalin, w.inlog, w.inpow, w.inmono, w.inbil, v, type);
  return type;
}

// v occurs in a linear row or as the argument of a log, power or bilinear term.
bool used(int v) {
  const ZanEnvWork& w = zanenvwork;
  return w.inalin(v) != -1 || w.inlog(v) == 1 || w.inpow(v) == 1 || w.inbil(v) == 1;
}

bool isInteger(double e) { return std::fabs(e - std::round(e)) <= 1e-8; }
bool isEven(double e) {
  int parity = 0;
  zancvxisodd_(e, parity);
  return parity == -1;
}

using Powers = std::vector<std::pair<int, double>>;

// The variables equal to v raised to a known exponent, walking the monomial chain from v
// breadth first. An even exponent raised to a power that leaves it not even is |v|^e, not
// v^e: that walk entry is abandoned.
Powers powerExpansion(const Problem& d, int v) {
  Powers result, walk{{v, 1.0}};
  if (used(v)) result.emplace_back(v, 1.0);
  if (zanenvwork.nested == 0) return result;
  int j = 1;
  for (std::size_t i = 0; i < walk.size(); ++i) {
    const auto [u, e] = walk[i];
    bool abandoned = false;
    for (; j <= d.mmono; ++j) {
      if (at(d.monox, j) != u) continue;
      const double eq = e * at(d.monop, j);
      if (isEven(e) && !isEven(eq)) {
        abandoned = true;
        break;
      }
      const int y = at(d.monoy, j);
      if (used(y)) result.emplace_back(y, eq);
      if (zanenvwork.inmono(y) == 1) walk.emplace_back(y, eq);
    }
    if (!abandoned) j = 1;
  }
  return result;
}

bool addGroup(const ZanEnvGroup& g) {
  try {
    zanenvwork.groups.push_back(g);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The result of the last monomial of base b with exactly the exponent p, or 0.
int monomialOf(const Problem& d, int b, double p) {
  int found = 0;
  for (int j = 1; j <= d.mmono; ++j)
    if (at(d.monox, j) == b && at(d.monop, j) == p) found = at(d.monoy, j);
  return found;
}

// The variable of the last term equal to the factor of code f with parameter p of base b,
// or 0 when the model has none. A log power (log b)^p with p other than 1 is a monomial of a
// log term's result, not the log term itself.
int introduced(const Problem& d, int f, int b, double p) {
  int found = 0;
  if (f == 1) {
    found = monomialOf(d, b, p);
  } else if (f == 2) {
    for (int j = 1; j <= d.mpow; ++j)
      if (at(d.powx, j) == b && at(d.powp, j) == p) found = at(d.powy, j);
  } else if (f == 3) {
    const bool plain = std::fabs(p - 1) <= 1e-8;
    for (int j = 1; j <= d.mlog; ++j) {
      if (at(d.logx, j) != b) continue;
      const int v = plain ? at(d.logy, j) : monomialOf(d, at(d.logy, j), p);
      if (v != 0) found = v;
    }
  }
  return found;
}

// Splitting (F1*F2)^q into F1^q*F2^q, and F^q into one factor, needs F >= 0 on the whole box
// when q is fractional.
bool nonnegativeFactor(const Problem& d, int f, int b) {
  if (f == 2) return true;
  return at(d.xlo, b) >= (f == 3 ? 1.0 : 0.0);
}

// Product scan of bilinear term k whose result is v.
void productScan(const Problem& d, int k, int v) {
  const int x = at(d.bilx, k), y = at(d.bily, k);
  if (at(d.bilw, k) != v) return;   // a quotient: v is not the product of the factors
  if (x <= d.norig && y <= d.norig) {
    ZanEnvGroup g;
    g.side = sideOf(v), g.kind = 0, g.x = x, g.y = y, g.w = v;
    if (!addGroup(g) || zanenvwork.inmono(v) != 1) return;
  }
  int r = 0, s = 0, kr = 1, ks = 1;
  double pr = 1, ps = 1, h = 1;
  zancvxfcntype_(k, d.nlinvar, d.bilx, d.bily, d.bilw, d.monox, d.monoy, d.monop, d.powx,
                 d.powy, d.powp, d.logx, d.logy, r, s, pr, ps, kr, ks, h, d.infinity);
  if (r == s || fixedOriginal(d, r) || fixedOriginal(d, s)) return;
  bool first = true;
  for (const auto& [u, q] : powerExpansion(d, v)) {
    const bool plain = std::fabs(q - 1) <= 1e-8 && kr == 1 && ks == 1 &&
                       std::fabs(pr - 1) <= 1e-8 && std::fabs(ps - 1) <= 1e-8;
    if (std::fabs(h - 1) > 1e-8) {
      double hq = 0, dh = 0;
      zanmonofg_(h, q, hq, dh, 1, -111111.0, d.infinity);
      if (!(hq < d.infinity) || std::fabs(hq - 1) > 1e-8) continue;
    }
    if (!isInteger(q) && (!nonnegativeFactor(d, kr, r) || !nonnegativeFactor(d, ks, s)))
      continue;
    ZanEnvGroup g;
    g.side = sideOf(u), g.kind = plain ? 0 : 1, g.x = r, g.y = s, g.w = u;
    if (!plain) {
      g.f1 = kr, g.f2 = ks;
      g.p1 = kr == 2 ? std::pow(pr, q) : pr * q;
      g.p2 = ks == 2 ? std::pow(ps, q) : ps * q;
      if (first) {
        g.iv[0] = x, g.iv[1] = y, g.iv[2] = v;
      } else {
        g.iv[0] = introduced(d, kr, r, g.p1), g.iv[1] = introduced(d, ks, s, g.p2), g.iv[2] = u;
      }
    }
    first = false;
    if (!addGroup(g)) return;
  }
}

// Linear-form scan of auxiliary v defined by linear row k.
void linearFormScan(const Problem& d, int k, int v) {
  const int from = at(d.ia, k), to = at(d.ia, k + 1) - 1;
  if (to - from != 2 || at(d.lr, k) != at(d.ur, k)) return;
  int other[2] = {0, 0}, nother = 0;
  double coef[2] = {0, 0}, cv = 0;
  for (int e = from; e <= to; ++e) {
    const int c = at(d.ja, e);
    if (c == v) cv = at(d.a, e);
    else if (nother < 2) other[nother] = c, coef[nother++] = at(d.a, e);
  }
  if (nother != 2 || cv == 0) return;
  const int x = other[0], y = other[1];
  if (fixedOriginal(d, x) || fixedOriginal(d, y)) return;
  ZanEnvGroup g;
  g.kind = 2, g.x = x, g.y = y;
  g.A = -coef[0] / cv, g.B = -coef[1] / cv, g.c0 = at(d.lr, k) / cv;
  for (const auto& [u, q] : powerExpansion(d, v)) {
    const int side = sideOf(u);
    int parity = 0;
    zancvxisodd_(q, parity);
    if (std::fabs(q - 1) <= 1e-8) continue;
    if (q > 0 && q < 1 && side == 1) continue;
    if ((q < 0 || q > 1) && parity != 1 && side == 0) continue;
    g.side = side, g.w = u, g.f1 = 1, g.p1 = q;
    if (!addGroup(g)) return;
  }
  for (int j = 1; j <= d.mpow; ++j) {
    if (at(d.powx, j) != v) continue;
    for (const auto& [u, q] : powerExpansion(d, at(d.powy, j))) {
      const int side = sideOf(u);
      if (side == 0) continue;
      g.side = side, g.w = u, g.f1 = 2, g.p1 = std::pow(at(d.powp, j), q);
      if (!addGroup(g)) return;
    }
  }
  for (int j = 1; j <= d.mlog; ++j) {
    if (at(d.logx, j) != v) continue;
    for (const auto& [u, q] : powerExpansion(d, at(d.logy, j))) {
      const int side = sideOf(u);
      const bool concave = q > 1e-8 && q < 0.99999999 && side != 1;
      const bool convex = q < -1e-8 && side != 0;
      if (!concave && !convex) continue;
      g.side = side, g.w = u, g.f1 = 3, g.p1 = q;
      if (!addGroup(g)) return;
    }
  }
}

// Exponential scan of power term k, y = b^t with t a bilinear product.
void exponentialScan(const Problem& d, int k, int v) {
  const double b = at(d.powp, k);
  const int t = at(d.powx, k);
  if (at(d.powy, k) != v || !(b > 1) || t <= d.norig) return;
  const int code = at(d.nlinvar, t);
  if (code % 10 != 4) return;
  const int j = code / 10;
  if (at(d.bilw, j) != t || at(d.bilw, j) <= at(d.bilx, j)) return;
  const int x = at(d.bilx, j), y = at(d.bily, j);
  if (fixedOriginal(d, x) || fixedOriginal(d, y)) return;
  ZanEnvGroup g;
  g.side = sideOf(v), g.kind = 3, g.x = x, g.y = y, g.w = v, g.p1 = b;
  (void)addGroup(g);
}

bool sizeWork(int n) {
  ZanEnvWork& w = zanenvwork;
  for (Array1<int>* m : {&w.inalin, &w.inlog, &w.inpow, &w.inmono, &w.inbil})
    if (zanmem::zanchksizeint(*m, n) != 0) return false;
  try {
    w.groups.reserve(100);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool storeGroups() {
  try {
    zanenvstruct::ldenv = zanenvwork.groups;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

void zanenvassemble_(const double* alin, const int* ialin, const int* jalin, const int& mlin,
                     const double* lrlin, const double* urlin, const int& n, const int& norig,
                     const int& mmono, const int& mbil, const int& mpow, const int& mlog,
                     const int* monox, const double* monop, const int* monoy,
                     const double* powp, const int* powx, const int* powy, const int* logx,
                     const int* logy, const int* bilx, const int* bily, const int* bilw,
                     const int* nlinvar, int& ngroups, int& nindex, const double* xlo,
                     const double* xup, const int* eqtype) {
  zanenvstruct::ZanEnvRecord& e = zanenvstruct::env;
  e = {};
  ngroups = nindex = 0;
  if (mpow + mbil + mlog + mmono == 0) return;
  const double clock = zanstarttime_(e.time);
  const double infinity = zanreadsetting("infinity", 1e51);
  const Problem d{alin,  ialin, jalin, lrlin, urlin, n,    norig, mmono, mbil,
                  mpow,  mlog,  monox, monoy, powx,  powy, logx,  logy,  bilx,
                  bily,  bilw,  nlinvar, monop, powp, xlo,  xup,   infinity};
  bool ok = sizeWork(n) && zanenvstruct::ldenv.empty();
  if (ok) {
    ZanEnvWork& w = zanenvwork;
    zancvxisinmodel_(alin, ialin, jalin, mlin, lrlin, urlin, norig, n, eqtype, mlog, mpow,
                     mmono, mbil, logx, powx, monox, bilx, bily, bilw, infinity, w.inalin,
                     w.inlog, w.inpow, w.inmono, w.inbil, w.nested, nlinvar);
    for (int v = norig + 1; v <= n; ++v) {
      const int code = at(nlinvar, v), k = code / 10;
      if (code % 10 == 4) productScan(d, k, v);
      else if (code % 10 == 2) exponentialScan(d, k, v);
      else if (code % 10 == 0 && k >= 1 && k <= mlin) linearFormScan(d, k, v);
    }
    const int count = static_cast<int>(w.groups.size());
    e.ngroups = count, e.nindex = 3 * count;
    ok = count == 0 || storeGroups();
  }
  if (!ok) {
    zanio::writefree(6, {"Not enough memory to allocate cvx structures"});
    zanenvfree_();
    e.ngroups = e.nindex = 0;
  }
  ngroups = e.ngroups, nindex = e.nindex;
  zanenvfreework_();
  e.time = zanendtime_(clock);
  for (double& r : e.spare) r = 0;
}

void zanenvfree_() {
  zanenvstruct::ldenv.clear();
  zanenvstruct::ldenv.shrink_to_fit();
}

void zanenvfreework_() {
  ZanEnvWork& w = zanenvwork;
  w = ZanEnvWork{};
}

void zanenvprintdata_(int flag) {
  if (flag != 1) return;
  for (const ZanEnvGroup& g : zanenvstruct::ldenv) {
    zanio::writefree(6, {"group", g.kind});
    zanio::writefree(6, {"indices", g.x, g.y, g.w});
    zanio::writefree(6, {"cuttypes", g.side});
    if (g.kind == 1) {
      zanio::writefree(6, {"functions", g.f1, g.f2});
      zanio::writefree(6, {"exponents", g.p1, g.p2});
      zanio::writefree(6, {"introduced vars", g.iv[0], g.iv[1]});
    } else if (g.kind == 2) {
      zanio::writefree(6, {"function", g.f1});
      zanio::writefree(6, {"coefficients", g.c0, g.A, g.B});
      zanio::writefree(6, {"exponent", g.p1});
    } else if (g.kind == 3) {
      zanio::writefree(6, {"exponent", g.p1});
    }
  }
}

void zanenvcona_(Array1<double>& values, Array1<int>& rowstart, Array1<int>& columns,
                 int& nrows, int& nnz) {
  const int count = static_cast<int>(zanenvstruct::ldenv.size());
  if (count == 0) return;
  nrows = nnz = 0;
  for (const ZanEnvGroup& g : zanenvstruct::ldenv) {
    rowstart(++nrows) = nnz + 1;
    for (int c : {g.x, g.y, g.w}) columns(++nnz) = c, values(nnz) = 1.0;
  }
  rowstart(nrows + 1) = nnz + 1;
}
