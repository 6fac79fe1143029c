// Univariate chains: walks the chain of monomials, powers and logarithms below a term's
// output, multiplies the exponents on the way and records one item y = a*f(v) of the bottom
// variable v, split into two or three items, or an absolute value, where an even exponent
// makes the chain non-invertible for negative arguments.
#include <cmath>

#include "newsolver/reduce/zanreduce.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxcurv.h"
#include "newsolver/relax/cvx/zancvxparts.h"
#include "newsolver/relax/cvx/zancvxrecog.h"
#include "newsolver/relax/cvx/zancvxwork.h"

namespace {

using namespace zancvxrecog;

// Appends one item of group -1 or 0 (code 0: an absolute value); the room was reserved.
void stage(ZanCvxCounters& k, int group, int ctype, int v, int y, int code, double p,
           double a) {
  ZanCvxWork& s = zancvxwork;
  ++k.nitems;
  s.gr(k.nitems) = group;
  s.ct(k.nitems) = ctype;
  s.nz(k.nitems) = 2;
  s.indlist(++k.nind) = v;
  s.indlist(++k.nind) = y;
  if (group != 0) return;
  s.ft(++k.nfunc) = code;
  if (code != 3) s.pw(++k.npwr) = p;
  s.coeff(++k.ncoef) = a;
}

// Room for `items` more items of two entries with a code, a power and a coefficient each.
bool room(const ZanCvxCounters& k, int items) {
  return zancvxstageroom_(k.nitems, k.nind, k.nfunc, k.npwr, k.ncoef, items, 2 * items, items,
                          items, items) == 0;
}

// The bottom of a monomial chain below v and the product of its exponents.
void walkMonomials(const ZanCvxChainData& d, int v, int& bottom, double& product) {
  bottom = v;
  product = 1;
  while (definedBy(d, bottom, kMono)) {
    const int t = termOf(d, bottom);
    product *= d.monop[t - 1];
    bottom = d.monox[t - 1];
  }
}

// A power v = c^t: y = (c^e)^t, or y = t'^(e*log c) when t = log t'.
void powerLink(const ZanCvxChainData& d, int& v, double& e, int& f) {
  const int t = termOf(d, v);
  e = std::pow(d.powp[t - 1], e);
  f = 2;
  v = d.powx[t - 1];
  if (definedBy(d, v, kLog)) {
    e = std::log(e);
    f = 1;
    v = d.logx[termOf(d, v) - 1];
  }
}

// The end of a monomial chain at v = log z or a power: the item's variable, code, power and
// coefficient.
void chainEnd(const ZanCvxChainData& d, int& v, double& e, int& f, double& a) {
  if (definedBy(d, v, kLog)) {
    const int z = d.logx[termOf(d, v) - 1];
    if (!definedBy(d, z, kPow)) return;
    const int t = termOf(d, z);
    double g = 0;
    zanmonofg_(std::log(d.powp[t - 1]), e, a, g, 1, zancvxrules::kMissing, d.infinity);
    if (!(a < d.infinity)) {
      a = 1;
      return;
    }
    v = d.powx[t - 1];
    if (definedBy(d, v, kPow)) powerLink(d, v, e, f);
  } else if (definedBy(d, v, kPow)) {
    powerLink(d, v, e, f);
  }
}

// One monomial's chain, from its output down to the bottom variable.
void monomialChain(const ZanCvxChainData& d, int k, ZanCvxCounters& c) {
  const ZanCvxWork& s = zancvxwork;
  const int y = d.monoy[k - 1];
  if (s.inalin(y) == -1 && s.inpow(y) == 0 && s.inbil(y) == 0) return;
  double a = 1, e = d.monop[k - 1];
  int v = d.monox[k - 1], f = 1;
  while (definedBy(d, v, kMono)) {
    const int t = termOf(d, v);
    const double q = d.monop[t - 1], L = e * q;
    const int u = d.monox[t - 1];
    if (evenInteger(L) || !evenInteger(q)) {
      v = u;
      e = L;
      continue;
    }
    if (definedBy(d, u, kPow)) {
      v = u;
      e = L;
      break;
    }
    zancvxsplfcn_(d, v, e, y, cutType(y), c);
    return;
  }
  chainEnd(d, v, e, f, a);
  if (fixedVar(d, v) || !room(c, 1)) return;
  stage(c, 0, cutType(y), v, y, f, e, a);
}

// The absolute-value items of log(J^K...) when the chain below J ends in an even power;
// false when the chain does not qualify.
bool logAbsolute(const ZanCvxChainData& d, int J, double K, int x, int y, ZanCvxCounters& c) {
  int U = 0;
  double V = 1;
  walkMonomials(d, J, U, V);
  const double T = K * V;
  if (!evenInteger(V) || evenInteger(T) || definedBy(d, U, kPow)) return false;
  if (std::fabs(T - 1) < 1e-8) {
    if (room(c, 2)) {
      stage(c, -1, 2, U, x, 0, 0, 0);
      stage(c, 0, cutType(y), x, y, 3, 0, 1);
    }
    return true;
  }
  if (room(c, 3)) {
    stage(c, 0, 2, U, J, 1, V, 1);
    stage(c, 0, 2, J, x, 1, K, 1);
    stage(c, 0, cutType(y), x, y, 3, 0, 1);
  }
  return true;
}

void logChain(const ZanCvxChainData& d, int k, ZanCvxCounters& c) {
  const int y = d.logy[k - 1], x = d.logx[k - 1];
  int J = x, M = 3;
  double K = 1;
  while (definedBy(d, J, kMono)) {
    const int t = termOf(d, J);
    const double p = d.monop[t - 1], P = K * p;
    if (evenInteger(p) && !evenInteger(P) && logAbsolute(d, J, K, x, y, c)) return;
    K = P;
    J = d.monox[t - 1];
  }
  if (definedBy(d, J, kPow)) {
    const int t = termOf(d, J);
    K *= std::log(d.powp[t - 1]);
    J = d.powx[t - 1];
    M = 1;
  }
  if (fixedVar(d, J) || !room(c, 1)) return;
  stage(c, 0, cutType(y), J, y, M, 1, K);
}

void powerChain(const ZanCvxChainData& d, int k, ZanCvxCounters& c) {
  const int y = d.powy[k - 1], x = d.powx[k - 1];
  const double base = d.powp[k - 1];
  int v = x, f = 2;
  double e = base;
  if (definedBy(d, x, kLog)) {
    v = d.logx[termOf(d, x) - 1];
    e = std::log(base);
    while (definedBy(d, v, kMono)) {
      const int t = termOf(d, v);
      const double q = d.monop[t - 1], L = e * q;
      if (evenInteger(q) && !evenInteger(L)) {
        zancvxsplfcn_(d, v, e, y, cutType(y), c);
        return;
      }
      v = d.monox[t - 1];
      e = L;
    }
    f = 1;
  }
  if (fixedVar(d, v) || !room(c, 1)) return;
  stage(c, 0, cutType(y), v, y, f, e, 1);
}

}  // namespace

void zancvxsplfcn_(const ZanCvxChainData& d, int v, double w, int y, int ctype,
                   ZanCvxCounters& k) {
  int U = 0;
  double V = 1;
  walkMonomials(d, v, U, V);
  if (fixedVar(d, U)) return;
  const double E = w * V;
  if (evenInteger(V) && !evenInteger(E)) {
    if (std::fabs(E - 1) < 1e-8) {
      if (room(k, 1)) stage(k, -1, ctype, U, y, 0, 0, 0);
      return;
    }
    if (!room(k, 2)) return;
    stage(k, 0, ctype, v, y, 1, w, 1);
    stage(k, 0, 2, U, v, 1, V, 1);
    return;
  }
  if (room(k, 1)) stage(k, 0, ctype, U, y, 1, E, 1);
}

void zancvxunimono_(const ZanCvxChainData& d, ZanCvxCounters& k) {
  for (int t = d.mmono; t >= 1; --t) monomialChain(d, t, k);
}

void zancvxunipow_(const ZanCvxChainData& d, ZanCvxCounters& k) {
  for (int t = 1; t <= d.mpow; ++t) powerChain(d, t, k);
}

void zancvxunilog_(const ZanCvxChainData& d, ZanCvxCounters& k) {
  for (int t = 1; t <= d.mlog; ++t) logChain(d, t, k);
}
