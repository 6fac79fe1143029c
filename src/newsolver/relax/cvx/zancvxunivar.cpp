// Univariate functions x^p, p^x and (log x)^p: parity, curvature and sign tests, values, and
// the tangent, secant and odd-power envelope cuts of w = a*f(x).
//
// Every builder takes the point's value of w/a, so that violations are measured against f.
// A negative a is handled by building the cut for |a|*f, which bounds -w, and negating the
// coefficient of w: the inequality in w is then the reversed one, as it must be.
#include <cmath>

#include "newsolver/reduce/zanreduce.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxcurv.h"

namespace zancvxrules {

// Callers pass |a|, so 1e-5 / a is the violation in f that amounts to 1e-5 in w: a = 0.1 gives t =
// 1e-4 and refuses v = 5e-5. With a = 0 t is infinite and no finite violation passes; a NaN v
// fails too.
Acceptance accept(double v, double a) {
  double t = 1e-5 / a;
  if (std::isnan(t) || t < 1e-10) t = 1e-10;
  Acceptance r;
  // In this band the verdict rests on t alone, not on v. Dividing the row by d = v / kSmallViol
  // lifts its violation to kSmallViol, the figure reported in r.v.
  if (v > 1e-10 && v < 1e-5) {
    r.v = kSmallViol;
    r.ok = t <= kSmallViol;
    r.d = v / kSmallViol;
    return r;
  }
  r.v = v;
  r.ok = v >= t;
  return r;
}

// Removes a tiny term c*x from a row "... <= r" by putting its least value over the box into r, so
// the row stays valid: c = 1e-13 with xl = -1000 raises r by 1e-10. Returns false if the bound
// needed is infinite; c = 0 or a larger c passes unchanged.
bool droptiny(double& c, double xl, double xu, double big, double& r) {
  if (c == 0 || !(std::fabs(c) < 1e-12)) return true;
  const double end = c > 0 ? xl : xu;
  if (!(std::fabs(end) < big)) return false;
  r -= c * end;
  c = 0;
  return true;
}

}  // namespace zancvxrules

namespace {

using zancvxrules::kMissing;

// f and f' at x for kinds 1 and 2; kind 3 through the logarithm. false when undefined.
bool valueAndSlope(int kind, double x0, double p, double big, double& f0, double& g) {
  // Kinds 1 and 2 return true even without a usable slope; the caller must test g for kMissing.
  if (kind == 1) {
    zanmonofg_(x0, p, f0, g, 1, kMissing, big);
    return true;
  }
  if (kind == 2) {
    zanpowfg_(1, p, x0, f0, g, kMissing, big);
    return true;
  }
  if (std::isnan(x0) || x0 <= 0 || 1 / x0 >= 1e10) return false;
  const double L = std::log(x0);
  if (std::fabs(p - 1) <= 1e-8) {
    f0 = L;
    g = 1 / x0;
    return true;
  }
  double gl = 0;
  zanmonofg_(L, p, f0, gl, 1, kMissing, big);
  // Tested before the division by x0, which would turn the missing mark into an ordinary number.
  if (zancvxrules::missing(gl)) return false;
  g = gl / x0;
  return true;
}

// Scales an accepted row by d and flips the coefficient of w for a negative coefficient.
void finish(double& r, double& cx, double& cw, double d, double a) {
  // The caller has already multiplied r and cx by |a|, so only the sign of w is left: for a = -2,
  // |a|*f is -w, and a row with -1 on |a|*f gets +1 on w.
  r /= d;
  cx /= d;
  cw /= d;
  if (a < 0) cw = -cw;
}

}  // namespace

// Codes: 1 odd, -1 even (0 included), 0 not an integer within 1e-8. The absolute value keeps fmod
// from returning -1 for a negative odd p.
void zancvxisodd_(double p, int& code) {
  const double k = std::round(p);
  if (std::fabs(p - k) <= 1e-8) {
    code = std::fmod(std::round(std::fabs(p)), 2.0) == 1.0 ? 1 : -1;
  } else {
    code = 0;
  }
}

// Codes: 0 linear, 1 convex, 2 concave, -1 odd power across zero, -2 no usable curvature. For
// example x^3 gives 2 on [-2, -1], 1 on [1, 2] and -1 on [-1, 2], while x^-1 on [-1, 2] gives -2
// because of its pole.
void zancvxisconvex_(int kind, double p, double xl, double xu, int& code) {
  if (kind == 2) {
    code = 1;
  } else if (kind == 3) {
    if (p > 0 && p <= 1.00000001) code = 2;
    else if (p < 0 && xl > 1) code = 1;
    else code = -2;
  } else if (kind == 1) {
    int parity = 0;
    zancvxisodd_(p, parity);
    // Must precede the parity test, which would class p = 1 as an odd power.
    if (std::fabs(p - 1) <= 1e-8) code = 0;
    else if (p > 0 && p < 1) code = 2;
    else if (parity == 1) {
      if (xu <= 1e-8) code = 2;
      else if (p > 1) code = xl < 0 ? -1 : 1;
      else code = xl >= 0 ? 1 : -2;
    } else if (p >= 0) {
      code = 1;
    } else {
      code = xl >= 0 ? 1 : (xu > 0 ? -2 : 1);
    }
  }
}

// Sign of f over the box: 1 nonnegative, -1 nonpositive, 0 both. Only odd powers can go negative,
// so the others skip the bounds; for another kind code keeps its value.
void zancvxispositive_(int kind, double p, double xl, double xu, int& code) {
  if (kind == 2) {
    code = 1;
    return;
  }
  if (kind != 1 && kind != 3) return;
  int parity = 0;
  zancvxisodd_(p, parity);
  if (parity != 1) {
    code = 1;
    return;
  }
  const double l = kind == 1 ? xl : std::log(xl);
  const double u = kind == 1 ? xu : std::log(xu);
  if (u <= 0) code = -1;
  else if (l < 0 && u > 0) code = 0;
  else code = 1;
}

void zancvxfvalue_(int kind, double x, double p, double big, double& f, int& ok) {
  ok = 0;
  double g = 0;
  if (kind == 1) {
    zanmonofg_(x, p, f, g, 1, kMissing, big);
  } else if (kind == 2) {
    zanpowfg_(1, p, x, f, g, kMissing, big);
  } else {
    // For x <= 0 the logarithm is replaced by |big|, which the L < big test then refuses, as it
    // does NaN; f is not written in that case.
    double L = x <= 0 ? std::fabs(big) : std::log(x);
    if (std::isnan(x)) L = x;
    if (!(L < big)) return;
    if (std::fabs(p - 1) <= 1e-8) f = L;
    else zanmonofg_(L, p, f, g, 1, kMissing, big);
  }
  if (f < big) ok = 1;
}

// Multiplies the first n - 1 factors at both ends a and b; with n = 1 both products are 1. After
// an early return pa and pb hold partial products, so they mean something only when ok is 1.
void zancvxfevaluate_(const Array1<int>& kinds, const Array1<double>& ps, double a, double b,
                      int n, double big, double& pa, double& pb, int& ok) {
  pa = 1;
  pb = 1;
  ok = 0;
  for (int i = 1; i <= n - 1; ++i) {
    double fa = 0, fb = 0;
    int oka = 0, okb = 0;
    // A factor undefined at an end (a logarithm at x <= 0) leaves the product undefined there.
    zancvxfvalue_(kinds(i), a, ps(i), big, fa, oka);
    if (oka != 1 || !(fa < big)) return;
    pa *= fa;
    zancvxfvalue_(kinds(i), b, ps(i), big, fb, okb);
    if (okb != 1 || !(fb < big)) return;
    pb *= fb;
  }
  ok = (pa >= -big && pa <= big && pb >= -big && pb <= big) ? 1 : 0;
}

// Secant through (x1, f1) and (x2, f2), as an upper bound for dir 1 and a lower one for dir 2. All
// is multiplied by dx to avoid a division, so viol is dx times the vertical gap. For x^2 on [1, 3]
// with x0 = 2, w0 = 6, a = 1: v = 12 - 10 = 2 and the row is 2w - 8x <= -6, that is w <= 4x - 3.
void zancvxaff1d_(double x0, double x1, double x2, double f1, double f2, double w0, int dir,
                  double a, double& r, double& cx, double& cw, int& ok, double& viol) {
  ok = 0;
  const double dx = x2 - x1, df = f2 - f1;
  const double s0 = f1 * dx + (x0 - x1) * df;
  double v = viol;
  if (dir == 1) v = w0 * dx - s0;
  else if (dir == 2) v = s0 - w0 * dx;
  viol = v;
  const double aa = std::fabs(a);
  const zancvxrules::Acceptance t = zancvxrules::accept(v, aa);
  if (!t.ok) return;
  viol = t.v;
  const double sign = dir == 2 ? -1.0 : 1.0;
  cw = sign * dx;
  cx = -sign * df * aa;
  r = sign * (x2 * f1 - x1 * f2) * aa;
  finish(r, cx, cw, t.d, a);
  ok = 1;
}

// Tangent at x0, below f for dir 1 and above it for dir 2; the caller must have checked the
// curvature. For x^2 at x0 = 2 with w0 = 3, a = 1: v = 1 and the row is 4x - w <= 4.
void zancvxsh1d_(double x0, double, double, double w0, int kind, double p, int dir, double a,
                 double& r, double& cx, double& cw, int& ok, double& viol, double big) {
  ok = 0;
  double f0 = 0, g = 0;
  if (!valueAndSlope(kind, x0, p, big, f0, g)) {
    cx = kMissing;
    return;
  }
  // Set before the tests, so that on a refusal cx holds the plain slope or the missing mark, not a
  // row coefficient; only ok = 1 makes it one.
  cx = g;
  if (zancvxrules::missing(g) || !(f0 < big) || !(f0 > -big) || std::isnan(g)) return;
  double v = viol;
  if (dir == 1) v = f0 - w0;
  else if (dir == 2) v = w0 - f0;
  viol = v;
  const double aa = std::fabs(a);
  const zancvxrules::Acceptance t = zancvxrules::accept(v, aa);
  if (!t.ok) return;
  viol = t.v;
  const double sign = dir == 2 ? -1.0 : 1.0;
  cx = sign * g * aa;
  cw = -sign;
  r = sign * (x0 * g - f0) * aa;
  finish(r, cx, cw, t.d, a);
  ok = 1;
}

namespace {

// The line of an odd-power envelope cut: through (q, fq) with the given slope.
struct Line {
  double q = 0, fq = 0, slope = 0;
  bool ok = false;
};

Line oddSecant(double xl, double xu, double p, double big) {
  Line l;
  if (xu >= 1e10 || xl <= -1e10) return l;
  double fl = 0, fu = 0, g = 0;
  zanmonofg_(xl, p, fl, g, 1, kMissing, big);
  zanmonofg_(xu, p, fu, g, 1, kMissing, big);
  if (std::fabs(fl) > big || std::fabs(fu) > big || std::isnan(fl) || std::isnan(fu)) return l;
  l = {xl, fl, (fu - fl) / (xu - xl), true};
  return l;
}

Line oddTangent(double q, double p, double big) {
  Line l;
  double f = 0, g = 0;
  zanmonofg_(q, p, f, g, 1, kMissing, big);
  if (zancvxrules::missing(g) || !(f < big) || std::isnan(g)) return l;
  l = {q, f, g, true};
  return l;
}

}  // namespace

// Mode 1 bounds the odd power from below, any other mode from above. For x^3 on [-1, 2] in mode 1
// the line from (-1, -1) touches the curve at 0.5; at x0 = 0 it gives y0 = -0.25, so w0 = -1 is
// violated by 0.75.
void zancvxmonoodd_(double x0, double p, double xl, double xu, int mode, double w0, double big,
                    double a, double& r, double& cx, double& cw, int& ok, double& viol) {
  ok = 0;
  double xstar = 0;
  int fail = 1;
  if (mode == 1) {
    // The straight part of the lower envelope starts at xl, so xl must be finite; xu matters only
    // if the secant is needed, and oddSecant checks it.
    if (xl < -1e10) return;
    zanmonotangent_(0, xu, xl, xu, p, 1, xstar, fail);
  } else {
    if (xu > 1e10) return;
    zanmonotangent_(xl, 0, xl, xu, p, -1, xstar, fail);
  }
  if (fail != 0) return;
  Line l;
  if (mode == 1) {
    // With no tangent point inside the box the envelope is the secant. Otherwise it is straight up
    // to xstar, where the tangent at xstar serves, and follows the curve beyond, where the tangent
    // at x0 does.
    if (xu - xstar <= 1e-8) l = oddSecant(xl, xu, p, big);
    else l = oddTangent(x0 - xstar <= 1e-8 ? xstar : x0, p, big);
  } else {
    // Mirror image of mode 1: the curve lies left of xstar and the straight part right of it.
    if (xstar - xl <= 1e-8) l = oddSecant(xl, xu, p, big);
    else l = oddTangent(x0 - xstar >= 1e-8 ? xstar : x0, p, big);
  }
  if (!l.ok) return;
  const double y0 = l.fq + l.slope * (x0 - l.q);
  const double v = mode == 1 ? y0 - w0 : w0 - y0;
  viol = v;
  const double aa = std::fabs(a);
  const zancvxrules::Acceptance t = zancvxrules::accept(v, aa);
  if (!t.ok) return;
  viol = t.v;
  const double sign = mode == 1 ? 1.0 : -1.0;
  cx = sign * l.slope * aa;
  cw = -sign;
  r = sign * (l.q * l.slope - l.fq) * aa;
  finish(r, cx, cw, t.d, a);
  ok = 1;
}
