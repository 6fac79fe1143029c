// Composition and monotonicity rules of the standard NLP proof: the curvature of every
// variable of the copy as a function of the original variables over the request's box,
// walked down the chain of arguments with the classical rules (a convex nondecreasing
// function of a convex function is convex, and so on), intermediate auxiliaries taking theirs
// from the signed sum of their arguments, and the norm patterns recognised as wholes.
#include <cmath>

#include "newsolver/convexity/zanisconvexparts.h"
#include "newsolver/relax/cvx/zancvx.h"

namespace {

using namespace zanisconvex;

constexpr double kAlmostOne = 0.99999999;

bool near(double a, double b) { return std::fabs(a - b) < kZero; }

// f(g) with f of curvature cf and monotonicity mf (over the range of g), g of curvature g.
int compose(int cf, int mf, int g) {
  if (mf == 2) return kLinCurv;  // constant over the argument's range
  if (g == kLinCurv) return cf == kConvexCurv || cf == kConcaveCurv ? cf : kUnknownCurv;
  if (cf == kConvexCurv && ((mf == 1 && g == kConvexCurv) || (mf == -1 && g == kConcaveCurv)))
    return kConvexCurv;
  if (cf == kConcaveCurv && ((mf == 1 && g == kConcaveCurv) || (mf == -1 && g == kConvexCurv)))
    return kConcaveCurv;
  return kUnknownCurv;
}

// Sum of two curvatures.
int add(int a, int b) {
  if (a == kUnknownCurv || b == kUnknownCurv) return kUnknownCurv;
  if (a == kLinCurv) return b;
  if (b == kLinCurv || a == b) return a;
  return kUnknownCurv;
}

int flip(int c) {
  if (c == kConvexCurv) return kConcaveCurv;
  if (c == kConcaveCurv) return kConvexCurv;
  return c;
}

// The monomial x^q that entry variable F stands for, with x linear; false otherwise.
bool linearpower(int F, int& x, double& q, bool& absval) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (F <= d.norig || kindof(F) != VarKind::kMonomial) return false;
  const int k = termof(F);
  x = d.monox(k), q = d.monop(k), absval = d.spl.size() >= k && d.spl(k) == 1;
  return linearvar(x);
}

// Argument entries of the intermediate auxiliary u under monomial d = u^e, with their scale
// and the constant of the row; false when u is not a determined intermediate auxiliary.
bool normrow(int dvar, int& r, double& e, double& scale, double& constant) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int k = termof(dvar);
  const int u = d.monox(k);
  e = d.monop(k);
  if (u <= d.norig || kindof(u) != VarKind::kIntermediate) return false;
  r = termof(u);
  // A negative constant under the power leaves a nonconvex domain: (x^2 + y^2 - 1)^0.5.
  return intermediateform(r, scale, constant) && constant >= -kZero;
}

int curvatureofterm(int v);

// u^e with 1/2 <= e <= 1 and u = x'Qx + c, Q positive semidefinite and c >= 0, is convex:
// it is the norm of (Lx, sqrt(c)) raised to 2e >= 1. A linear entry or a negative constant
// under the power spoils that (sqrt(x^2 + x) is not convex).
bool rootofquadratic(int dvar) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  int r = 0;
  double e = 0, scale = 0, constant = 0;
  if (!normrow(dvar, r, e, scale, constant) || e < 0.49999999 || e > 1.00000001) return false;
  const int beg = d.ialin(r), end = d.ialin(r + 1) - 1;
  if (end == beg) return false;
  const int want = scale > 0 ? 1 : 2;
  for (int k = beg; k < end; ++k)
    if (!quadterm(k) || quadmark(r, k) != want) return false;
  return true;
}

}  // namespace

void zannlpisconvexmonotonicity_(int kind, double p, double lo, double up, int& out) {
  if (up - lo < kZero) {
    out = 2;
    return;
  }
  if (kind == 3) return;
  if (std::fabs(p) < kZero) {
    out = 2;
    return;
  }
  if (kind == 1) {
    const int par = parity(p);
    if (std::fabs(p - 1) < kZero) out = 1;
    else if (par == 1) out = p > 0 ? 1 : (lo > -kZero || up < kZero ? -1 : 0);
    else if (par == -1 && p > 0) out = lo > -kZero ? 1 : (up < kZero ? -1 : 0);
    else if (par == -1) out = lo > -kZero ? -1 : (up < kZero ? 1 : 0);
    else out = p > 0 ? 1 : -1;
    return;
  }
  if (kind == 2 && std::fabs(p - 1) < kZero) out = 2;
}

void zannlpisconvexnondiff_(double p, double lo, double up, int& code, int& mono) {
  if (std::fabs(p) < kZero || up - lo < kZero) code = 0, mono = 2;
  else if (p >= kAlmostOne) code = 1, mono = lo > -kZero ? 1 : (up < kZero ? -1 : 0);
  else if (p >= -kZero) {
    if (lo > -kZero) code = 2, mono = 1;
    else if (up >= kZero) code = -2, mono = 0;
    else code = 2, mono = -1;
  } else if (lo > -kZero) code = 1, mono = -1;
  else if (up >= kZero) code = -2, mono = 0;
  else code = 1, mono = 1;
}

void zannlpisconvexisnorm1_(int dvar, int& ok, int& mono) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  ok = 0, mono = -2;
  int r = 0;
  double e = 0, scale = 0, constant = 0;
  if (!normrow(dvar, r, e, scale, constant) || e < 0 || e > 1 + kZero) return;
  double q0 = 0;
  bool first = true;
  for (int k = d.ialin(r); k < d.ialin(r + 1) - 1; ++k) {
    int x = 0;
    double q = 0;
    bool absval = false;
    if (scale * d.alin(k) < 0 || !linearpower(d.jalin(k), x, q, absval)) return;
    if (q < 1.00000001 || q * e < kAlmostOne) return;
    if (!absval && parity(q) != -1 && d.lc(x) < -kZero) return;
    if (!first && !near(q, q0)) return;
    int m = mono, code = 0;
    if (absval) zannlpisconvexnondiff_(q, d.lc(x), d.uc(x), code, m);
    else zannlpisconvexmonotonicity_(1, q, d.lc(x), d.uc(x), m);
    if (first) mono = m;
    else if (mono != m) mono = 0;
    q0 = q, first = false;
  }
  ok = 1;
}

void zannlpisconvexisnorm2_(int dvar, int& ok) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  ok = 0;
  int r = 0;
  double e = 0, scale = 0, constant = 0;
  if (!normrow(dvar, r, e, scale, constant) || e <= 1) return;
  double q0 = 0;
  for (int k = d.ialin(r); k < d.ialin(r + 1) - 1; ++k) {
    int x = 0;
    double q = 0;
    bool absval = false;
    if (scale * d.alin(k) < 0 || !linearpower(d.jalin(k), x, q, absval)) return;
    // A power of at most zero inside is convex, not concave: (1/x1 + 1/x2)^2.
    if (d.lc(x) < -kZero || q < kZero || q > kAlmostOne || e * q > 1.00000001) return;
    if (q0 > kZero && !near(q, q0)) return;
    q0 = q;
  }
  ok = 2;
}

namespace zanisconvex {

bool intermediateform(int r, double& scale, double& constant) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int last = d.ialin(r + 1) - 1;
  if (last < d.ialin(r)) return false;
  const double c = d.alin(last);
  if (std::fabs(c) < kZero || d.lr(r) <= -kFar || d.ur(r) >= kFar ||
      std::fabs(d.ur(r) - d.lr(r)) > kZero * (1 + std::fabs(d.lr(r))))
    return false;
  scale = -1 / c;
  constant = d.lr(r) / c;
  return true;
}

bool linearvar(int v) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (v <= d.norig || !live(v)) return true;
  return kindof(v) == VarKind::kIntermediate && curvatureof(v) == kLinCurv;
}

int bilterm(int v) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (v <= d.norig || kindof(v) != VarKind::kBilinear) return 0;
  const int k = termof(v);
  return k >= 1 && k <= d.mbil ? k : 0;
}

int sumcurvature(int r, int beg, int end, double scale) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  // The products and squares of original variables in a semidefinite block of the row's
  // quadratic form count with their block; the others count on their own.
  int c = kLinCurv;
  for (int e = beg; e < end && c != kUnknownCurv; ++e) {
    const int v = d.jalin(e);
    if (v <= d.norig || !live(v) || std::fabs(d.alin(e)) < 1e-12) continue;
    if (quadterm(e)) {
      const int quad = quadmark(r, e);
      if (quad == 1 || quad == 2) {
        c = add(c, scale > 0 ? quad : flip(quad));
        continue;
      }
    }
    const int f = curvatureof(v);
    c = add(c, scale * d.alin(e) > 0 ? f : flip(f));
  }
  return c;
}

int curvatureof(int v) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (v <= d.norig || !live(v)) return kLinCurv;
  if (d.cstate(v) == 2) return d.convtype(v);
  if (d.cstate(v) == 1) return kUnknownCurv;  // a cycle: no conclusion
  d.cstate(v) = 1;
  const int c = curvatureofterm(v);
  d.convtype(v) = c;
  d.cstate(v) = 2;
  return c;
}

}  // namespace zanisconvex

namespace {

int intermediatecurvature(int v) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int r = termof(v);
  double scale = 0, constant = 0;
  if (r < 1 || r >= d.mlin || !intermediateform(r, scale, constant)) return kUnknownCurv;
  if (d.jalin(d.ialin(r + 1) - 1) != v) return kUnknownCurv;
  return sumcurvature(r, d.ialin(r), d.ialin(r + 1) - 1, scale);
}

int monomialcurvature(int v) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int k = termof(v);
  const int x = d.monox(k);
  const double p = d.monop(k);
  // The sign of a linear argument over the box bounds a convex polyhedral region; the bounds
  // of a nonlinear argument may come from rows that cut a nonconvex region, so its sign is
  // not relied on.
  const bool linear = linearvar(x);
  const double lo = linear ? d.lc(x) : -1e50, up = linear ? d.uc(x) : 1e50;
  int cf = -2, mf = 0;
  const bool special = d.spl.size() >= k && d.spl(k) == 1;
  // A power of a product is judged with the product's factors.
  if (!special && live(x) && bilterm(x) != 0) {
    const int c = powerofproduct(bilterm(x), p);
    if (c != kUnknownCurv) {
      d.monotype(v) = 0, d.xarg(v) = -1;
      return c;
    }
  }
  if (special) {
    zannlpisconvexnondiff_(p, lo, up, cf, mf);
  } else {
    cf = monocurvature(p, lo, up);
    zannlpisconvexmonotonicity_(1, p, lo, up, mf);
    if (cf == 0) return curvatureof(x);  // x^1
  }
  d.monotype(v) = mf;
  if (mf == 0 || (cf != 1 && cf != 2)) d.typ1 = 1;
  // Norm patterns, which the term-by-term rules cannot prove.
  if (x > d.norig && kindof(x) == VarKind::kIntermediate) {
    int ok = 0, mono = 0;
    if (p <= 1 + kZero) zannlpisconvexisnorm1_(v, ok, mono);
    else zannlpisconvexisnorm2_(v, ok);
    if (ok == 0 && rootofquadratic(v)) ok = 1;
    if (ok != 0) {
      d.xarg(v) = -1;
      return ok;
    }
  }
  if (mf == 2) return kLinCurv;
  if (cf == -1) cf = lo >= -kZero ? 1 : (up <= kZero ? 2 : -2);
  if (cf != kConvexCurv && cf != kConcaveCurv) return kUnknownCurv;
  return compose(cf, mf, curvatureof(x));
}

int curvatureofterm(int v) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int k = termof(v);
  switch (kindof(v)) {
    case VarKind::kIntermediate: return intermediatecurvature(v);
    case VarKind::kLog:
      d.monotype(v) = 1, d.xarg(v) = d.logx(k);
      return compose(kConcaveCurv, 1, curvatureof(d.logx(k)));
    case VarKind::kPower: {
      const double p = d.powp(k);
      d.xarg(v) = d.powx(k);
      if (std::fabs(p) < kZero || std::fabs(p - 1) < kZero) return d.monotype(v) = 2, kLinCurv;
      if (p < 0) return kUnknownCurv;
      d.monotype(v) = p >= kAlmostOne ? 1 : -1;
      return compose(kConvexCurv, d.monotype(v), curvatureof(d.powx(k)));
    }
    case VarKind::kMonomial: d.xarg(v) = d.monox(k); return monomialcurvature(v);
    case VarKind::kBilinear: return productcurvature(k);
    case VarKind::kOriginal: return kLinCurv;
    case VarKind::kRemoved: return kUnknownCurv;
  }
  return kUnknownCurv;
}

}  // namespace
