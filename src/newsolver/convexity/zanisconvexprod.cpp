// Products and perspectives of the standard NLP proof: a bilinear result is judged as a
// whole. Perspectives z*log(z/y), z*p^(x/z) and z times a sum of such terms (or of a*log z)
// are convex for a nonnegative linear z; products of powers, exponentials and logarithms of
// linear variables go to the product tests of the convex relaxation; x*log(x) and
// u*log(r*u) with u linear are recognised directly. Every other product is left unproven.
#include <algorithm>
#include <cmath>

#include "newsolver/convexity/zanisconvexparts.h"
#include "newsolver/relax/cvx/zancvx.h"

namespace {

using namespace zanisconvex;

constexpr double kLimit = 1e50;

int flip(int c) { return c == kConvexCurv ? kConcaveCurv : kConvexCurv; }

// Term k is an ordinary product w = x*y (not a quotient form).
bool ordinary(int k) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  return d.bilw(k) >= d.bilx(k) && d.bilw(k) >= d.bily(k);
}

// The quotient form whose dependent variable is u: numerator and denominator.
bool quotient(int u, int& num, int& den) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int k = bilterm(u);
  if (k == 0 || ordinary(k)) return false;
  num = d.bilw(k), den = d.bily(k);
  return true;
}

// Entry variable F as a perspective factor of z: log(z/y), p^(x/z) with linear x, y and
// p > 0, or log(z) itself.
bool perspectivefactor(int F, int z) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (F <= d.norig) return false;
  const VarKind kind = kindof(F);
  int num = 0, den = 0;
  if (kind == VarKind::kLog) {
    const int u = d.logx(termof(F));
    if (u == z) return true;
    return quotient(u, num, den) && num == z && linearvar(den);
  }
  if (kind == VarKind::kPower) {
    const int k = termof(F);
    return d.powp(k) > kZero && quotient(d.powx(k), num, den) && den == z && linearvar(num);
  }
  return false;
}

// w = z*h with z the factor of the smaller number: the perspective curvature, or
// kUnknownCurv when the product is no perspective.
int perspective(int k) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int z = std::min(d.bilx(k), d.bily(k)), h = std::max(d.bilx(k), d.bily(k));
  // z*f(./z) is convex only where z is nonnegative; below zero it turns concave.
  if (h <= d.norig || !linearvar(z) || d.lc(z) < -kZero) return kUnknownCurv;
  const VarKind kind = kindof(h);
  if (kind == VarKind::kLog || kind == VarKind::kPower)
    return perspectivefactor(h, z) ? kConvexCurv : kUnknownCurv;
  if (kind != VarKind::kIntermediate) return kUnknownCurv;
  const int r = termof(h);
  double scale = 0, constant = 0;
  if (r < 1 || r >= d.mlin || !intermediateform(r, scale, constant)) return kUnknownCurv;
  // z times a sum of perspectives of one sign plus a constant: the constant adds a linear z.
  int sign = 0;
  for (int e = d.ialin(r); e < d.ialin(r + 1) - 1; ++e) {
    const double a = scale * d.alin(e);
    const int F = d.jalin(e);
    if (std::fabs(a) < kZero) continue;
    if (!perspectivefactor(F, z)) return kUnknownCurv;
    const int s = a > 0 ? 1 : -1;
    if (sign != 0 && s != sign) return kUnknownCurv;
    sign = s;
  }
  if (sign == 0) return kUnknownCurv;
  return sign > 0 ? kConvexCurv : kConcaveCurv;
}

// u*log(t) with t = r*u, both intermediate auxiliaries linear in the same variables with
// proportional coefficients and constants: the ratio r.
bool proportional(int u, int t, double& ratio) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (u <= d.norig || t <= d.norig || kindof(u) != VarKind::kIntermediate ||
      kindof(t) != VarKind::kIntermediate || !linearvar(u) || !linearvar(t))
    return false;
  const int ru = termof(u), rt = termof(t);
  double su = 0, cu = 0, st = 0, ct = 0;
  if (!intermediateform(ru, su, cu) || !intermediateform(rt, st, ct)) return false;
  const int nu = d.ialin(ru + 1) - 1 - d.ialin(ru), nt = d.ialin(rt + 1) - 1 - d.ialin(rt);
  if (nu != nt || nu == 0) return false;
  ratio = 0;
  for (int i = 0; i < nu; ++i) {
    const int eu = d.ialin(ru) + i, et = d.ialin(rt) + i;
    if (d.jalin(eu) != d.jalin(et)) return false;
    const double a = su * d.alin(eu), b = st * d.alin(et);
    if (std::fabs(a) < kZero) return false;
    if (i == 0) ratio = b / a;
    else if (std::fabs(b / a - ratio) > kZero) return false;
  }
  // The constants must scale alike: (x + 1)*log(2x) is not convex.
  return std::fabs(ct - ratio * cu) <= kZero * (1 + std::fabs(ct));
}

// An operand of term k is log(v) itself, whose domain keeps v positive.
bool directlog(int k, int v) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (const int op : {d.bilx(k), d.bily(k), d.bilw(k)})
    if (op > d.norig && kindof(op) == VarKind::kLog && d.logx(termof(op)) == v) return true;
  return false;
}

// Domains the product tests assume: a logarithm's variable positive (by the box, or by the
// logarithm of term k itself; log(x^2) = 2 log|x| needs the box), a fractional power's
// nonnegative.
bool factordomain(int k, int kind, double p, int v) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (kind == 3) return d.lc(v) > 0 || directlog(k, v);
  if (kind == 1 && std::fabs(p - std::round(p)) > kZero) return d.lc(v) >= 0;
  return kind == 1 || kind == 2;
}

int twofactors(int k) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  int r = 0, s = 0, kr = 1, ks = 1;
  double pr = 1, ps = 1, cst = 1;
  zancvxfcntype_(k, d.nlinvar.data(), d.bilx.data(), d.bily.data(), d.bilw.data(),
                 d.monox.data(), d.monoy.data(), d.monop.data(), d.powx.data(), d.powy.data(),
                 d.powp.data(), d.logx.data(), d.logy.data(), r, s, pr, ps, kr, ks, cst, kLimit);
  // A negative constant (log(x^-1) = -log x) turns the verdict over; the factors must be
  // linear variables.
  if (!std::isfinite(cst) || std::fabs(cst) < kZero || r < 1 || s < 1 || r > d.n || s > d.n)
    return kUnknownCurv;
  if (bilterm(r) != 0 || bilterm(s) != 0 || !linearvar(r) || !linearvar(s)) return kUnknownCurv;
  if (!factordomain(k, kr, pr, r) || !factordomain(k, ks, ps, s)) return kUnknownCurv;
  const bool swap = s < r;
  const int a = swap ? s : r, b = swap ? r : s, ka = swap ? ks : kr, kb = swap ? kr : ks;
  const double pa = swap ? ps : pr, pb = swap ? pr : ps;
  int c = kUnknownCurv;
  const bool logpair = (ka == 1 && kb == 3 && std::fabs(pa - 1) < kZero &&
                        std::fabs(pb - 1) < kZero) ||
                       (ka == 3 && kb == 1 && std::fabs(pa - 1) < kZero &&
                        std::fabs(pb - 1) < kZero);
  double ratio = 0;
  if (logpair && a == b) {
    c = kConvexCurv;  // x*log(x)
  } else if (logpair && proportional(ka == 1 ? a : b, ka == 1 ? b : a, ratio)) {
    c = ratio > 0 ? kConvexCurv : kConcaveCurv;  // u*log(r*u)
  } else {
    int ok = 0;
    zancvxpconv2d_(ka, kb, pa, pb, d.lc(a), d.uc(a), d.lc(b), d.uc(b), ok);
    if (ok == 1) {
      c = kConvexCurv;
    } else {
      zancvxpconc2d_(ka, kb, pa, pb, d.lc(a), d.uc(a), d.lc(b), d.uc(b), ok);
      if (ok == 1) c = kConcaveCurv;
    }
  }
  if (c == kUnknownCurv) return c;
  return cst > 0 ? c : flip(c);
}

}  // namespace

namespace zanisconvex {

int productcurvature(int k) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int w = std::max(d.bilx(k), d.bilw(k));
  d.monotype(w) = 0;
  // A product with a fixed factor is linear in the other.
  if (ordinary(k) && (fixedvar(d.bilx(k)) || fixedvar(d.bily(k)))) return kLinCurv;
  if (ordinary(k)) {
    const int c = perspective(k);
    if (c != kUnknownCurv) {
      d.xarg(w) = -1;
      return c;
    }
  }
  const int c = twofactors(k);
  d.xarg(w) = c == kUnknownCurv ? -2 : -1;
  return c;
}

}  // namespace zanisconvex
