// Products and perspectives of the standard NLP proof: a bilinear result is judged as a
// whole. Perspectives z*log(z/y), z*p^(x/z) and z times a sum of such terms (or of a*log z)
// are convex for a nonnegative linear z. Other products, and powers of products, are
// flattened into one list of univariate factors (nested products give their own factors);
// products of powers, exponentials and logarithms of linear variables go to the product
// tests of the convex relaxation, for two or for more factors; x*log(x) and u*log(r*u) with
// u linear are recognised directly. Every other product is left unproven.
#include <algorithm>
#include <cmath>
#include <vector>

#include "newsolver/convexity/zanisconvexparts.h"
#include "newsolver/core/zanmem.h"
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

// One univariate factor of a product: var^value (kind 1), value^var (kind 2) or
// (log var)^value (kind 3).
struct Factor {
  int var = 0, kind = 1;
  double value = 1;
  bool nonneg = false;  ///< its form holds only where var is nonnegative (log var, for kind 3)
};

// Products of more factors than this are left unproven.
constexpr std::size_t kMaxFactors = 64;

bool integral(double p) { return std::fabs(p - std::round(p)) <= kZero; }

// f raised to the power q: exponents scale, an exponential's base is raised. A fractional
// q scales an exponent only where the base is nonnegative: (x^2)^0.5 is |x|, not x.
Factor raised(Factor f, double q) {
  if (std::fabs(q - 1) < kZero) return f;
  if (f.kind == 2) {
    f.value = std::pow(f.value, q);
  } else {
    f.value *= q;
    if (!integral(q)) f.nonneg = true;
  }
  return f;
}

// The chain of monomials and logarithms under v passes a monomial that stands for |x|^p,
// which the factor's form x^p matches only where x is nonnegative (fixed or not).
bool specialchain(int v) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int steps = 0; v > d.norig && steps <= d.n; ++steps) {
    const VarKind kind = kindof(v);
    const int k = termof(v);
    if (kind == VarKind::kMonomial) {
      if (d.spl.size() >= k && d.spl(k) == 1) return true;
      v = d.monox(k);
    } else if (kind == VarKind::kLog) {
      v = d.logx(k);
    } else {
      return false;
    }
  }
  return false;
}

// The two factors of bilinear term k, each followed down its chain, raised to q; the
// constant they carry multiplies cst. False when the term has no such form.
bool split(int k, double q, Factor& a, Factor& b, double& cst) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  int r = 0, s = 0, kr = 1, ks = 1;
  double pr = 1, ps = 1, c = 1;
  zancvxfcntype_(k, d.nlinvar.data(), d.bilx.data(), d.bily.data(), d.bilw.data(),
                 d.monox.data(), d.monoy.data(), d.monop.data(), d.powx.data(), d.powy.data(),
                 d.powp.data(), d.logx.data(), d.logy.data(), r, s, pr, ps, kr, ks, c, kLimit);
  if (!std::isfinite(c) || std::fabs(c) < kZero || r < 1 || s < 1 || r > d.n || s > d.n)
    return false;
  // A negative constant raised to a fractional power has no real value.
  if (std::fabs(q - 1) >= kZero) {
    if (c < 0 && !integral(q)) return false;
    c = std::pow(c, q);
  }
  a = raised({r, kr, pr, false}, q), b = raised({s, ks, ps, false}, q);
  if (specialchain(std::min(d.bilx(k), d.bilw(k))) || specialchain(d.bily(k)))
    a.nonneg = b.nonneg = true;
  cst *= c;
  return std::isfinite(cst);
}

// The product that term k stands for, raised to q, as one list of factors whose variables
// are no products themselves: a factor that is a product is replaced by its own two.
bool expand(int k, double q, std::vector<Factor>& f, double& cst) {
  f.assign(2, Factor{});
  cst = 1;
  if (!split(k, q, f[0], f[1], cst)) return false;
  for (std::size_t i = 0; i < f.size();) {
    const int inner = f[i].kind == 1 && live(f[i].var) ? bilterm(f[i].var) : 0;
    if (inner == 0) {
      ++i;
      continue;
    }
    if (f.size() >= kMaxFactors) return false;
    Factor a, b;
    if (!split(inner, f[i].value, a, b, cst)) return false;
    if (f[i].nonneg) a.nonneg = b.nonneg = true;
    f[i] = a;
    f.push_back(b);
  }
  return true;
}

// Domains the product tests assume: a linear variable that is no product; a logarithm's
// variable positive (by the box, or by the logarithm of term k itself; log(x^2) = 2 log|x|
// needs the box), at least 1 under a root of a logarithm; a fractional power's variable
// nonnegative; an exponential's base positive.
bool factordomain(int k, const Factor& f) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (!linearvar(f.var) || (live(f.var) && bilterm(f.var) != 0)) return false;
  if (f.nonneg && d.lc(f.var) < (f.kind == 3 ? 1 : 0)) return false;
  switch (f.kind) {
    case 1: return integral(f.value) || d.lc(f.var) >= 0;
    case 2: return f.value > kZero;
    case 3:
      if (f.value > kZero && !integral(f.value) && d.lc(f.var) < 1) return false;
      return d.lc(f.var) > 0 || directlog(k, f.var);
    default: return false;
  }
}

// Two factors: x*log(x), u*log(r*u) with u linear, then the two-factor product tests.
int twofactors(const Factor& fr, const Factor& fs) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  const bool swap = fs.var < fr.var;
  const Factor& A = swap ? fs : fr;
  const Factor& B = swap ? fr : fs;
  const bool logpair =
      std::fabs(A.value - 1) < kZero && std::fabs(B.value - 1) < kZero &&
      ((A.kind == 1 && B.kind == 3) || (A.kind == 3 && B.kind == 1));
  double ratio = 0;
  if (logpair && A.var == B.var) return kConvexCurv;  // x*log(x)
  if (logpair && proportional(A.kind == 1 ? A.var : B.var, A.kind == 1 ? B.var : A.var, ratio))
    return ratio > 0 ? kConvexCurv : kConcaveCurv;  // u*log(r*u)
  int ok = 0;
  zancvxpconv2d_(A.kind, B.kind, A.value, B.value, d.lc(A.var), d.uc(A.var), d.lc(B.var),
                 d.uc(B.var), ok);
  if (ok == 1) return kConvexCurv;
  zancvxpconc2d_(A.kind, B.kind, A.value, B.value, d.lc(A.var), d.uc(A.var), d.lc(B.var),
                 d.uc(B.var), ok);
  return ok == 1 ? kConcaveCurv : kUnknownCurv;
}

// More factors: the product tests of n factors.
int manyfactors(const std::vector<Factor>& f) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int nf = static_cast<int>(f.size());
  Array1<int> kinds;
  Array1<double> ps, xl, xu;
  if (zanmem::zanchksizeint(kinds, nf) != 0 || zanmem::zanchksizereal(ps, nf) != 0 ||
      zanmem::zanchksizereal(xl, nf) != 0 || zanmem::zanchksizereal(xu, nf) != 0)
    return kUnknownCurv;
  for (int i = 1; i <= nf; ++i) {
    const Factor& g = f[static_cast<std::size_t>(i - 1)];
    kinds(i) = g.kind, ps(i) = g.value, xl(i) = d.lc(g.var), xu(i) = d.uc(g.var);
  }
  int ok = 0;
  zancvxpcvnd_(nf + 1, kinds, ps, xl, xu, ok);
  if (ok == 1) return kConvexCurv;
  zancvxpccnd_(nf + 1, kinds, ps, ok);
  return ok == 1 ? kConcaveCurv : kUnknownCurv;
}

// A product with a fixed factor is the other factor scaled: linear only when the other is,
// and of the other's curvature, or the opposite one, where the fixed factor's sign is known
// (an original variable's bounds; a fixed auxiliary's bounds need not say its value).
int fixedfactor(int k) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int f = live(d.bilx(k)) ? d.bily(k) : d.bilx(k);
  const int other = f == d.bilx(k) ? d.bily(k) : d.bilx(k);
  const int c = curvatureof(other);
  if (c == kLinCurv || (c != kConvexCurv && c != kConcaveCurv)) return c;
  if (f > d.norig) return kUnknownCurv;
  if (d.lc(f) == 0 && d.uc(f) == 0) return kLinCurv;
  if (d.lc(f) > 0) return c;
  return d.uc(f) < 0 ? flip(c) : kUnknownCurv;
}

}  // namespace

namespace zanisconvex {

int powerofproduct(int k, double q) {
  std::vector<Factor> f;
  double cst = 1;
  if (!expand(k, q, f, cst)) return kUnknownCurv;
  for (const Factor& g : f)
    if (!factordomain(k, g)) return kUnknownCurv;
  const int c = f.size() == 2 ? twofactors(f[0], f[1]) : manyfactors(f);
  if (c == kUnknownCurv) return c;
  return cst > 0 ? c : flip(c);
}

int productcurvature(int k) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int w = std::max(d.bilx(k), d.bilw(k));
  d.monotype(w) = 0;
  if (ordinary(k) && (!live(d.bilx(k)) || !live(d.bily(k)))) return fixedfactor(k);
  if (ordinary(k)) {
    const int c = perspective(k);
    if (c != kUnknownCurv) {
      d.xarg(w) = -1;
      return c;
    }
  }
  const int c = powerofproduct(k, 1.0);
  d.xarg(w) = c == kUnknownCurv ? -2 : -1;
  return c;
}

}  // namespace zanisconvex
