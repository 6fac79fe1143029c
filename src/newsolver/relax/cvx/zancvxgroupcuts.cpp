// One cut per round for the multivariate items: products of univariate factors, norms,
// log-sum-exp sums, perspectives and power products. The item's entries are loaded into the
// work vectors, fixed entries are folded into the item's constant and removed, the relation's
// curvature over the node box decides which cut bounds the output in the direction the model
// needs, and the builder's row is normalised and appended.
#include <cmath>

#include "newsolver/reduce/zanreduce.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxcurv.h"
#include "newsolver/relax/cvx/zancvxparts.h"
#include "newsolver/relax/cvx/zancvxstruct.h"

namespace {

using zancvxrules::kMissing;
using zancvxstruct::ZanCvxItem;
using zancvxstruct::wk;

bool fixedEntry(int j) { return wk.xu(j) - wk.xl(j) <= 1e-8; }

// The side in the space of F for w = K*F: a negative K turns a bound on w from below into one
// on F from above.
int sideOfF(int s, double K) {
  if (K < 0 && s == 0) return 1;
  if (K < 0 && s == 1) return 0;
  return s;
}

// The result of a builder, appended when made.
struct Cut {
  double r = 0;
  int made = 0;
  double viol = 0;
};

void append(int k, Cut& c, ZanCvxRound& rd) {
  if (c.made != 1) return;
  zancvxaddcut_(k, rd.rows.nrow, rd.rows.nnz, rd.rows.rowia, rd.rows.rowlr, rd.rows.rowur,
                rd.rows.rowja, rd.rows.rowa, c.r, rd.big, wk.repeats);
}

// The item's entries loaded into the work vectors with their bounds and point values, and
// copies of the item's data; false at the first unusable value.
bool load(const ZanCvxItem& it, const ZanCvxRound& rd) {
  const double big = rd.big;
  for (int j = 1; j <= it.nvars; ++j) {
    const int v = it.indices(j);
    wk.ix(j) = v;
    wk.xl(j) = rd.xl(v);
    wk.xu(j) = rd.xu(v);
    wk.x0(j) = rd.x(v);
    if (!(wk.xl(j) < big) || !(wk.xu(j) > -big) || !(wk.x0(j) < big) || !(wk.x0(j) > -big))
      return false;
  }
  for (int j = 1; j <= it.coefficients.size(); ++j) wk.c(j) = it.coefficients(j);
  if (it.group == 1 || it.group == 4)
    for (int j = 1; j <= it.functions.size(); ++j) wk.fty(j) = it.functions(j);
  for (int j = 1; j <= it.powers.size(); ++j) wk.pwrs(j) = it.powers(j);
  const bool marks = it.group == 1 || it.group == 3;
  for (int j = 1; j <= it.nvars; ++j) {
    wk.repeats(j) = marks ? it.repeats(j) : 0;
    wk.fixvars(j) = 0;
    wk.mark(j) = 0;
  }
  return true;
}

// Marks entry j as fixed and removed.
void markFixed(int j, int& nmarked) {
  wk.fixvars(j) = 1;
  wk.mark(++nmarked) = j;
}

// Removes the marked entries from the entry vectors, and from those parameter vectors given
// that hold one value per entry up to entry `last`, keeping the order of the others; n
// becomes the number kept.
struct PerEntry {
  bool fty = false, pwrs = false, c = false;
  int last = 0;
};
void removeMarked(int& n, PerEntry par) {
  int kept = 0;
  for (int j = 1; j <= n; ++j) {
    if (wk.fixvars(j) != 0) continue;
    ++kept;
    wk.ix(kept) = wk.ix(j);
    wk.xl(kept) = wk.xl(j);
    wk.xu(kept) = wk.xu(j);
    wk.x0(kept) = wk.x0(j);
    if (j > par.last) continue;
    if (par.fty) wk.fty(kept) = wk.fty(j);
    if (par.pwrs) wk.pwrs(kept) = wk.pwrs(j);
    if (par.c) wk.c(kept) = wk.c(j);
  }
  n = kept;
}

void clearCoefficients(int n) {
  for (int j = 1; j <= n; ++j) wk.ac(j) = 0;
}

// ---- Group 1: w = A * prod f_i(x_i) -----------------------------------------------------

struct Product {
  int n;        // entries kept, w last
  double K;     // the constant with the fixed factors folded in
  int fs;       // side in the space of the product
  bool univariate;
};

// w/K = x*log(x).
void entropyCut(int k, const Product& p, ZanCvxRound& rd) {
  const int n = p.n;
  if (wk.xl(1) < 0) return;
  Cut c;
  if (p.fs != 1) {
    zancvxentcv_(wk.x0(1), wk.x0(n), 1, 0, 1, p.K, c.r, wk.ac(1), wk.ac(n), c.made, c.viol);
    if (c.made == 1 || p.fs == 0) return append(k, c, rd);
  }
  if (!(wk.xu(1) < rd.big)) return;
  const auto xlogx = [](double x) { return x < 1e-10 ? 0.0 : x * std::log(x); };
  zancvxaff1d_(wk.x0(1), wk.xl(1), wk.xu(1), xlogx(wk.xl(1)), xlogx(wk.xu(1)), wk.x0(n), 1,
               p.K, c.r, wk.ac(1), wk.ac(n), c.made, c.viol);
  append(k, c, rd);
}

// w/K = x*b^x: convex right of -2/log b, concave left of it.
void exponentialCut(int k, const Product& p, ZanCvxRound& rd) {
  const int n = p.n;
  const double b = wk.fty(1) == 2 ? wk.pwrs(1) : wk.pwrs(2);
  if (!(b > 0)) return;
  const double t = -2 / std::log(b);
  int code;
  if (wk.xl(1) >= t) code = 1;
  else if (wk.xu(1) <= t) code = 2;
  else return;
  Cut c;
  const bool tangent = code == 1 ? p.fs != 1 : p.fs != 0;
  if (tangent) {
    zancvxexpcv_(wk.x0(1), b, wk.x0(n), code, p.K, c.r, wk.ac(1), wk.ac(n), c.made, c.viol,
                 rd.big);
    if (c.made == 1 || (code == 1 && p.fs == 0) || (code == 2 && p.fs == 1))
      return append(k, c, rd);
  }
  const double big = rd.big, l = wk.xl(1), u = wk.xu(1);
  if (!(l > -big && u < big)) return;
  double el = 0, eu = 0, g = 0;
  zanpowfg_(1, b, l, el, g, kMissing, big);
  zanpowfg_(1, b, u, eu, g, kMissing, big);
  if (!(el < big) || !(eu < big)) return;
  const double fl = l * el, fu = u * eu;
  if (!(fl > -big && fl < big && fu > -big && fu < big)) return;
  zancvxaff1d_(wk.x0(1), l, u, fl, fu, wk.x0(n), code, p.K, c.r, wk.ac(1), wk.ac(n), c.made,
               c.viol);
  append(k, c, rd);
}

// Tangent of a convex or concave product, or the secant of a one-variable product, in the
// direction the side asks for: from below first.
void classifiedCut(int k, const Product& p, bool convex, bool concave, ZanCvxRound& rd) {
  const int n = p.n;
  const double big = rd.big;
  double fl = 0, fu = 0;
  int okf = 0;
  if (p.univariate) zancvxfevaluate_(wk.fty, wk.pwrs, wk.xl(1), wk.xu(1), n, big, fl, fu, okf);
  const bool secant = p.univariate && okf == 1;
  for (int dir = 1; dir <= 2; ++dir) {
    if ((dir == 1 && p.fs == 1) || (dir == 2 && p.fs == 0)) continue;
    const bool tangentCurvature = dir == 1 ? convex : concave;
    const bool secantCurvature = dir == 1 ? concave : convex;
    Cut c;
    if (tangentCurvature)
      zancvxshnd_(n, wk.x0, wk.xl, wk.xu, wk.fty, wk.pwrs, dir, p.K, c.r, wk.ac, c.made, c.viol,
                  big);
    if (secantCurvature && secant) {
      clearCoefficients(n);
      zancvxaff1d_(wk.x0(1), wk.xl(1), wk.xu(1), fl, fu, wk.x0(n), dir == 1 ? 2 : 1, p.K, c.r,
                   wk.ac(1), wk.ac(n), c.made, c.viol);
    }
    if (c.made == 1) return append(k, c, rd);
  }
}

void productCut(int k, const ZanCvxItem& it, int s, ZanCvxRound& rd) {
  int n = it.nvars, nmarked = 0, u = it.nfree;
  double K = wk.c(1);
  for (int i = 1; i < n; ++i) {
    if (!fixedEntry(i)) continue;
    markFixed(i, nmarked);
    double v = 0;
    int ok = 0;
    zancvxfvalue_(wk.fty(i), wk.x0(i), wk.pwrs(i), rd.big, v, ok);
    if (ok != 1) return;
    K *= v;
    if (wk.repeats(i) == 0) --u;
  }
  if (nmarked == n - 1 || K == 0 || !std::isfinite(K)) return;
  removeMarked(n, {true, true, false, n - 1});
  // A logarithm's factor below 0 stands for log|x| of an even power, which these factors do
  // not describe.
  for (int i = 1; i < n; ++i)
    if (wk.fty(i) == 3 && wk.xl(i) < 0) return;
  wk.x0(n) /= K;   // the builders compare the product with w/K
  const Product p{n, K, sideOfF(s, K), u == 2};
  const bool sameVariable = n == 3 && wk.ix(1) == wk.ix(2);
  const bool unitExponents = std::fabs(wk.pwrs(1) - 1) <= 1e-8 && std::fabs(wk.pwrs(2) - 1) <= 1e-8;
  if (sameVariable && unitExponents && wk.fty(1) * wk.fty(2) == 3) return entropyCut(k, p, rd);
  if (sameVariable && ((wk.fty(1) == 1 && std::fabs(wk.pwrs(1) - 1) <= 1e-8 && wk.fty(2) == 2) ||
                       (wk.fty(2) == 1 && std::fabs(wk.pwrs(2) - 1) <= 1e-8 && wk.fty(1) == 2)))
    return exponentialCut(k, p, rd);
  int convex = 0, concave = 0;
  if (n == 3) {
    zancvxpconv2d_(wk.fty(1), wk.fty(2), wk.pwrs(1), wk.pwrs(2), wk.xl(1), wk.xu(1), wk.xl(2),
                   wk.xu(2), convex);
    zancvxpconc2d_(wk.fty(1), wk.fty(2), wk.pwrs(1), wk.pwrs(2), wk.xl(1), wk.xu(1), wk.xl(2),
                   wk.xu(2), concave);
  } else {
    zancvxpcvnd_(n, wk.fty, wk.pwrs, wk.xl, wk.xu, convex);
    zancvxpccnd_(n, wk.fty, wk.pwrs, concave);
  }
  classifiedCut(k, p, convex == 1, concave == 1, rd);
}

// ---- Group 2: w = (c_1*x_1^p + ... + c_m*x_m^p + c_n)^q -----------------------------------

// c*x^p with a unit coefficient in the value service (which drops coefficients below 1e-6).
bool term(double c, double x, double p, double big, double& v) {
  double f = 0, g = 0;
  zanmonofg_(x, p, f, g, 1, kMissing, big);
  v = c * f;
  return std::fabs(f) < big && std::isfinite(v);
}

// Curvature of the powered sum over the box: 1 convex, 2 concave, 0 none.
int normCurvature(int n, double p, double q, double big) {
  for (int i = 1; i < n; ++i) {
    int sign = 0;
    zancvxispositive_(1, p, wk.xl(i), wk.xu(i), sign);
    if (sign != 1) return 0;
    // A negative exponent has a pole at 0: the two sides of it are separate pieces.
    if (p < 0 && wk.xl(i) < 0 && wk.xu(i) > 0) return 0;
  }
  if (n >= 3) {
    if (p > 1 && p * q >= 0.99999999 && q < 1) return 1;
    if (p < 0 && q > 0 && q < 1) return 1;
    if (p < 1 && p * q > 0 && p * q <= 1.00000001) return 2;
    return 0;
  }
  const double c1 = wk.c(1), c2 = wk.c(2), l = wk.xl(1), u = wk.xu(1);
  double gl = 0, gu = 0;
  if (!term(c1, l, p, big, gl) || !term(c1, u, p, big, gu)) return 0;
  double lo = std::fmin(gl, gu), hi = std::fmax(gl, gu);
  if (l < 0 && u > 0 && p > 0) lo = std::fmin(lo, 0), hi = std::fmax(hi, 0);
  int sign = 0;
  zancvxispositive_(1, q, lo + c2, hi + c2, sign);
  if (sign != 1) return 0;
  // Below a negative constant the sum's domain falls apart around 0.
  if (l * u < 0 && c2 < 0) return 0;
  const double g = c2 * c1 * (p - 1);
  if (g > 0) return 1;
  if (g < 0 && p * q < 0) return 1;
  if (g < 0 && p * q > 0) return 2;
  return 0;
}

void normCut(int k, const ZanCvxItem& it, int s, ZanCvxRound& rd) {
  int n = it.nvars, nmarked = 0;
  const double p = wk.pwrs(1), q = wk.pwrs(2), big = rd.big;
  double K = wk.c(n);
  for (int i = 1; i < n; ++i) {
    if (!fixedEntry(i)) continue;
    markFixed(i, nmarked);
    double v = 0;
    if (!term(wk.c(i), wk.x0(i), p, big, v)) return;
    K += v;
  }
  if (nmarked == n - 1) return;
  removeMarked(n, {false, false, true, n - 1});
  wk.c(n) = K;
  if (n >= 3 && K < 0) return;
  const int code = normCurvature(n, p, q, big);
  if (code == 0) return;
  Cut c;
  const auto tangent = [&] {
    zancvxsnorm_(wk.x0, n, p, q, wk.c, code, wk.ac, c.r, c.made, c.viol, big);
  };
  const auto secant = [&] {
    if (n != 2) return;
    double gl = 0, gu = 0, fl = 0, fu = 0, d = 0;
    if (!term(wk.c(1), wk.xl(1), p, big, gl) || !term(wk.c(1), wk.xu(1), p, big, gu)) return;
    zanmonofg_(wk.c(2) + gl, q, fl, d, 1, kMissing, big);
    zanmonofg_(wk.c(2) + gu, q, fu, d, 1, kMissing, big);
    if (!(fl < big) || !(fu < big)) return;
    clearCoefficients(n);
    zancvxaff1d_(wk.x0(1), wk.xl(1), wk.xu(1), fl, fu, wk.x0(2), code, 1, c.r, wk.ac(1),
                 wk.ac(2), c.made, c.viol);
  };
  // The tangent bounds w from below when convex, from above when concave; the secant the
  // other way.
  const int tangentSide = code == 1 ? 0 : 1;
  if (s == 1 - tangentSide) {
    secant();
  } else {
    tangent();
    if (s == 2 && c.made != 1) secant();
  }
  append(k, c, rd);
}

// ---- Group 3: w = log(c_1*b_1^x_1 + ... + c_m*b_m^x_m + c_n) -----------------------------

void logSumExpCut(int k, const ZanCvxItem& it, ZanCvxRound& rd) {
  int n = it.nvars, nmarked = 0;
  const double big = rd.big;
  double K = wk.c(n);
  for (int i = 1; i < n; ++i) {
    if (!fixedEntry(i)) continue;
    markFixed(i, nmarked);
    double v = 0, g = 0;
    zanpowfg_(wk.c(i), wk.pwrs(i), wk.x0(i), v, g, kMissing, big);
    if (!(v < big && v > -big)) return;
    K += v;
  }
  if (nmarked == n - 1) return;
  removeMarked(n, {false, true, true, n - 1});
  wk.c(n) = K;
  Cut c;
  zancvxlogsumexp_(n, wk.x0, wk.pwrs, wk.c, wk.ac, c.r, c.made, c.viol, big);
  append(k, c, rd);
}

// ---- Group 4: perspectives ----------------------------------------------------------------

void perspectiveCut(int k, const ZanCvxItem& it, int s, ZanCvxRound& rd) {
  const int n = it.nvars, kind = wk.fty(1);
  const double big = rd.big;
  Cut c;
  if (kind == 3 && n == 2) {   // w = x*(c1*log x + c2)
    const double l = wk.xl(1), u = wk.xu(1), c1 = wk.c(1), c2 = wk.c(2);
    if (l < 0 || u - l <= 1e-8) return;
    const int code = c1 > 0 ? 1 : 2;
    if (code == 1 ? s != 1 : s != 0) {
      if (wk.x0(1) <= 0) return;
      zancvxentcv_(wk.x0(1), wk.x0(2), c1, c2, code, 1, c.r, wk.ac(1), wk.ac(2), c.made,
                   c.viol);
      if (c.made == 1) return append(k, c, rd);
    }
    if ((code == 1 ? s != 0 : s != 1) && u < big) {
      const auto f = [&](double x) { return x < 1e-10 ? 0.0 : x * (c1 * std::log(x) + c2); };
      const double fl = f(l), fu = f(u);
      if (!(fl > -big && fl < big && fu > -big && fu < big)) return;
      zancvxaff1d_(wk.x0(1), l, u, fl, fu, wk.x0(2), code, 1, c.r, wk.ac(1), wk.ac(2), c.made,
                   c.viol);
      append(k, c, rd);
    }
    return;
  }
  if (kind != 2 && kind != 3) return;
  const int loc = it.loc;
  if (loc < 1 || loc >= n || wk.xu(loc) - wk.xl(loc) <= 1e-8) return;
  // The relation is the perspective over the positive orthant; across 0 it is another
  // function.
  for (int i = 1; i < n; ++i) {
    if (kind == 3 && (wk.x0(i) <= 0 || wk.xl(i) < 0)) return;
  }
  if (kind == 2 && wk.xl(loc) < 0) return;
  const double a = loc == 1 ? wk.c(2) : wk.c(1);
  const int code = a > 0 ? 1 : 2;
  if (code == 1 ? s == 1 : s == 0) return;
  if (kind == 3)
    zancvxpent_(n, wk.x0, wk.c, code, wk.ac, c.r, loc, c.made, c.viol);
  else
    zancvxpexp_(n, wk.x0, wk.pwrs, wk.c, code, wk.ac, c.r, loc, c.made, c.viol, big);
  append(k, c, rd);
}

// ---- Group 5: w = A*x_1^p_1*...*x_n^p_n, cut against the node bounds of w -----------------

void powerProductCut(int k, const ZanCvxItem& it, ZanCvxRound& rd) {
  int n = it.nvars, nmarked = 0;
  const double big = rd.big;
  const int w = it.cuttype;
  const double wl = rd.xl(w), wu = rd.xu(w);
  double K = wk.c(1);
  for (int i = 1; i <= n; ++i) {
    if (fixedEntry(i)) {
      markFixed(i, nmarked);
      double v = 0, g = 0;
      zanmonofg_(wk.x0(i), wk.pwrs(i), v, g, 1, kMissing, big);
      if (!(v < big) || std::isnan(v)) return;
      K *= v;
    } else if (wk.xl(i) < 0) {
      return;
    }
  }
  if (n - nmarked < 2 || !(K > 0)) return;
  removeMarked(n, {false, true, false, n});
  int cls = -1, j = 0, flag = 0;
  double e = 0;
  zancvxqcvcc_(wk.x0, n, wk.pwrs, cls, e, j, flag);
  Cut c;
  if (cls == 0) {
    zancvxqlcut_(n, wk.x0, wk.pwrs, e, wl / K, wu / K, c.r, wk.ac, c.made, c.viol, big, flag);
  } else if (cls == 1 || cls == 2) {
    const double W = cls == 1 ? wu / K : wl / K;
    zancvxqccut_(n, wk.x0, wk.pwrs, cls, W, e, j, flag, c.r, wk.ac, c.made, c.viol, big);
  }
  append(k, c, rd);
}

}  // namespace

void zancvxgeneralcut_(int k, ZanCvxRound& rd) {
  const ZanCvxItem& it = zancvxstruct::cx[static_cast<std::size_t>(k - 1)];
  clearCoefficients(it.nvars);
  if (!load(it, rd)) return;
  const int s = it.cuttype;
  switch (it.group) {
    case 1: return productCut(k, it, s, rd);
    case 2: return normCut(k, it, s, rd);
    case 3: return logSumExpCut(k, it, rd);
    case 4: return perspectiveCut(k, it, s, rd);
    case 5: return powerProductCut(k, it, rd);
    default: return;
  }
}
