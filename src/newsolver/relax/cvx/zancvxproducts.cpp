// Products and ratios of convex and concave factors: a bilinear auxiliary is flattened through
// its chain of products, monomials, powers and logarithms into a constant times a product of
// univariate factors x^p, p^x and (log x)^p, and every power of it the model uses is recorded
// as a product of factors or a power product; an affine product or ratio of one variable is
// recorded on its own.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "newsolver/core/zanmem.h"
#include "newsolver/reduce/zanreduce.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxcurv.h"
#include "newsolver/relax/cvx/zancvxrecog.h"
#include "newsolver/relax/cvx/zancvxstruct.h"
#include "newsolver/relax/cvx/zancvxwork.h"

namespace {

using namespace zancvxrecog;
using zancvxrules::kMissing;

// Kind code of v from nlinvar alone (original variables have codes of -19, -29 or 0).
int codeKind(const int* nlinvar, int v) {
  const int e = nlinvar[v - 1];
  return e > 0 ? e % 10 : -1;
}

// The term tables fcntype reads.
struct Tables {
  const int* nlinvar;
  const int *monox, *monoy;
  const double* monop;
  const int *powx, *powy;
  const double* powp;
  const int *logx, *logy;
  double big;
};

struct Factor {
  int v;
  double p;
  int kind;
};

// A power p0^x' with exponent g: (p0^g)^x', or x'' ^ (log p0^g) when x' = log x''.
void powerFactor(const Tables& t, Factor& f) {
  const int term = t.nlinvar[f.v - 1] / 10;
  double h = 0, g = 0;
  zanmonofg_(t.powp[term - 1], f.p, h, g, 1, kMissing, t.big);
  if (!(h < t.big)) return;
  f.p = h;
  f.v = t.powx[term - 1];
  f.kind = 2;
  if (codeKind(t.nlinvar, f.v) == 1) {
    f.v = t.logx[t.nlinvar[f.v - 1] / 10 - 1];
    f.kind = 1;
    f.p = std::log(h);
  }
}

// Follows one factor down its chain; an even power that would lose its parity ends it.
void follow(const Tables& t, Factor& f, double& cst) {
  int e = codeKind(t.nlinvar, f.v);
  while (e == 3) {
    const int term = t.nlinvar[f.v - 1] / 10;
    const int y = t.monox[term - 1];
    const double q = t.monop[term - 1];
    if (evenInteger(q) && !evenInteger(q * f.p)) {
      if (codeKind(t.nlinvar, y) != 2) return;
      f.p *= q;
      f.v = y;
      powerFactor(t, f);
      return;
    }
    f.p *= q;
    f.v = y;
    e = codeKind(t.nlinvar, y);
  }
  if (e == 1) {
    const int z = t.logx[t.nlinvar[f.v - 1] / 10 - 1];
    f.v = z;
    f.kind = 3;
    if (codeKind(t.nlinvar, z) == 3) {
      // log(y^q) = q*log(y): the cut rounds keep a logarithm's variable positive.
      const int term = t.nlinvar[z - 1] / 10;
      f.v = t.monox[term - 1];
      cst *= std::pow(t.monop[term - 1], f.p);
    }
  } else if (e == 2) {
    powerFactor(t, f);
  }
}

int fixedOrig(const ZanCvxChainData& d, int v) { return v <= d.n && fixedVar(d, v); }

// Room for u factors in the factor lists.
bool factorRoom(int u) {
  ZanCvxWork& s = zancvxwork;
  if (u <= s.indices.size()) return true;
  if (u > 100000) return false;
  const int c = std::max(2 * s.indices.size(), u);
  return zanmem::zanresizeint(s.indices, c) == 0 && zanmem::zanresizeint(s.fct, c) == 0 &&
         zanmem::zanresizereal(s.pwr, c) == 0;
}

void removeFactor(int pos, int& u) {
  ZanCvxWork& s = zancvxwork;
  for (int i = pos; i < u; ++i) {
    s.indices(i) = s.indices(i + 1);
    s.fct(i) = s.fct(i + 1);
    s.pwr(i) = s.pwr(i + 1);
  }
  --u;
}

// A factor's parameter raised to the power e: a base to e, an exponent times e. false when it
// overflows.
bool raised(int kind, double p, double e, double big, double& out) {
  if (kind != 2) {
    out = p * e;
    return true;
  }
  double g = 0;
  zanmonofg_(p, e, out, g, 1, kMissing, big);
  return out < big;
}

// f^e = (x^p)^e is x^(p*e) (and (log x)^p likewise) only where the factor is nonnegative; an
// exponential always is.
bool nonnegativeFactor(const ZanCvxChainData& d, int v, int kind) {
  if (kind == 2) return true;
  return d.xl[v - 1] >= (kind == 3 ? 1 : 0);
}

}  // namespace

void zancvxfcntype_(int k, const int* nlinvar, const int* bilx, const int* bily,
                    const int* bilw, const int* monox, const int* monoy, const double* monop,
                    const int* powx, const int* powy, const double* powp, const int* logx,
                    const int* logy, int& r, int& s, double& pr, double& ps, int& kr, int& ks,
                    double& cst, double big) {
  const int A = bilx[k - 1], B = bily[k - 1], W = bilw[k - 1];
  Factor fr{A, 1, 1}, fs{B, 1, 1};
  if (std::max(A, B) >= W) fr = {W, 1, 1}, fs = {std::min(A, B), -1, 1};
  cst = 1;
  const Tables t{nlinvar, monox, monoy, monop, powx, powy, powp, logx, logy, big};
  follow(t, fr, cst);
  follow(t, fs, cst);
  r = fr.v, pr = fr.p, kr = fr.kind;
  s = fs.v, ps = fs.p, ks = fs.kind;
}

void zancvxproducts_(const ZanCvxChainData& d, int j, int& t, int& u, double& v, int& fail) {
  ZanCvxWork& s = zancvxwork;
  fail = 1;
  t = 0;
  if (s.inalin(j) == -1 && s.inlog(j) == 0 && s.inpow(j) == 0 && s.inmono(j) == 0) return;
  int nout = 0;
  zancvxpowerexpansion_(d, j, nout);
  const bool jused = s.inlog(j) == 1 || s.inpow(j) == 1 || s.inmono(j) == 1;
  for (int i = 1; i <= nout; ++i) {
    const int z = s.iw(i);
    if (z == j || s.inalin(z) != -1 || jused) {
      ++t;
      s.iw(t) = z;
      s.p3(t) = s.p3(i);
    }
  }
  if (t == 0 || !factorRoom(1)) return;
  s.indices(1) = j, s.fct(1) = 1, s.pwr(1) = 1;
  u = 1;
  v = 1;
  for (int pos = 1; pos <= u;) {
    const int f = s.indices(pos);
    if (s.fct(pos) != 1 || !definedBy(d, f, kBil)) {
      ++pos;
      continue;
    }
    const double e = s.pwr(pos);
    int r = 0, q = 0, kr = 1, kq = 1;
    double pr = 1, pq = 1, cst = 1;
    zancvxfcntype_(termOf(d, f), d.nlinvar, d.bilx, d.bily, d.bilw, d.monox, d.monoy, d.monop,
                   d.powx, d.powy, d.powp, d.logx, d.logy, r, q, pr, pq, kr, kq, cst, d.infinity);
    // Splitting (r*q)^e into r^e*q^e for a fractional e needs both factors nonnegative.
    if (!isInteger(e) && (!nonnegativeFactor(d, r, kr) || !nonnegativeFactor(d, q, kq))) return;
    v *= std::pow(cst, e);
    double er = 0, eq = 0;
    if (!raised(kr, pr, e, d.infinity, er) || !raised(kq, pq, e, d.infinity, eq)) return;
    const bool keepR = !fixedOrig(d, r), keepQ = !fixedOrig(d, q);
    for (const Factor& dropped : {Factor{r, er, kr}, Factor{q, eq, kq}}) {
      if (dropped.v == r ? keepR : keepQ) continue;
      double val = 0;
      int ok = 0;
      zancvxfvalue_(dropped.kind, midpoint(d, dropped.v), dropped.p, d.infinity, val, ok);
      if (ok != 1) return;
      v *= val;
    }
    if (keepR) {
      s.indices(pos) = r, s.fct(pos) = kr, s.pwr(pos) = er;
      if (keepQ) {
        if (!factorRoom(u + 1)) return;
        ++u;
        s.indices(u) = q, s.fct(u) = kq, s.pwr(u) = eq;
      }
    } else if (keepQ) {
      s.indices(pos) = q, s.fct(pos) = kq, s.pwr(pos) = eq;
    } else {
      removeFactor(pos, u);
    }
  }
  if (u <= 1 || !std::isfinite(v)) return;
  for (int p = 1; p <= u; ++p) {
    for (int q = p + 1; q <= u;) {
      if (s.indices(q) == s.indices(p) && s.fct(q) == s.fct(p)) {
        s.pwr(p) = s.fct(p) == 2 ? s.pwr(p) * s.pwr(q) : s.pwr(p) + s.pwr(q);
        removeFactor(q, u);
      } else {
        ++q;
      }
    }
  }
  for (int p = 1; p <= u;) {
    const bool trivial = s.fct(p) == 2 ? std::fabs(s.pwr(p) - 1) <= 1e-8 : std::fabs(s.pwr(p)) <= 1e-8;
    if (trivial) removeFactor(p, u);
    else ++p;
  }
  fail = 0;
}

void zancvxentropy2_(const ZanCvxChainData& d, int, int, int x, int y, double& rho, int& found) {
  found = 0;
  RowSpan rx, ry;
  if (!definingRow(d, x, rx) || !definingRow(d, y, ry) || rx.length() != ry.length()) return;
  const int L = rx.length();
  if (L < 2) return;
  for (int i = 0; i < L - 1; ++i)
    if (column(d, rx.first + i) != column(d, ry.first + i)) return;
  if (value(d, ry.first) == 0) return;
  rho = value(d, rx.first) / value(d, ry.first);
  const double lx = d.lr[termOf(d, x) - 1], ly = d.lr[termOf(d, y) - 1];
  if (!(lx == 0 && ly == 0) && !(ly != 0 && std::fabs(lx / ly - rho) <= 1e-8)) return;
  for (int i = 1; i < L - 1; ++i) {
    const double cy = value(d, ry.first + i);
    if (cy == 0 || std::fabs(value(d, rx.first + i) / cy - rho) > 1e-8) return;
  }
  found = 1;
}
