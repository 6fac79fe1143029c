// Gradient cuts of multivariate convex and concave relations w = a*F(x) at the LP point:
// products of univariate factors, perspectives of exponential sums and of relative entropies,
// log-sum-exp, powered sums of powers, x*(c1*log x + c0), x*b^x, and the product and the ratio
// of two affine functions of one variable.
//
// Every builder writes a row sum(coef_j*x_j) + coef_w*w <= r. dir 1: F is convex and the
// tangent bounds w from below; dir 2: F is concave and it bounds w from above. Where an item
// coefficient a applies, the point's w is passed as w/a, violations are measured against F,
// and a negative a reverses the inequality in w (the row is built for |a|*F, which bounds -w).
#include <cmath>

#include "newsolver/reduce/zanreduce.h"
#include "newsolver/relax/cvx/zancvxcurv.h"
#include "newsolver/relax/cvx/zancvxparts.h"
#include "newsolver/relax/cvx/zancvxstruct.h"

namespace {

using zancvxrules::kMissing;
using zancvxrules::missing;

// Violation of the relation at the point for the direction: F - w below, w - F above.
double violation(int dir, double F, double w, double given) {
  if (dir == 1) return F - w;
  if (dir == 2) return w - F;
  return given;
}

// Ends a gradient row over n entries (w last) whose coef(1..n-1) hold the gradient of F and
// r the value of grad*x0 - F: orients it for dir, scales by |a|/d and the w-coefficient by
// the sign of a.
void finishRow(int n, Array1<double>& coef, double& r, int dir, double a, double d) {
  const double s = dir == 2 ? -1.0 : 1.0;
  const double aa = std::fabs(a);
  for (int i = 1; i < n; ++i) coef(i) = s * coef(i) * aa / d;
  coef(n) = -s / d;
  if (a < 0) coef(n) = -coef(n);
  r = s * r * aa / d;
}

// The same for the two-variable builders.
void finishPair(double g, double rhs, int dir, double a, double d, double& cx, double& cw,
                double& r) {
  const double s = dir == 2 ? -1.0 : 1.0;
  const double aa = std::fabs(a);
  cx = s * g * aa / d;
  cw = -s / d;
  if (a < 0) cw = -cw;
  r = s * rhs * aa / d;
}

// Value and derivative of factor kind(x) with parameter p; false when either is unusable.
bool factor(int kind, double x, double p, double big, double& f, double& g) {
  if (kind == 1) {
    zanmonofg_(x, p, f, g, 1, kMissing, big);
  } else if (kind == 2) {
    zanpowfg_(1, p, x, f, g, kMissing, big);
  } else {
    if (std::isnan(x) || x <= 0 || 1 / x >= 1e10) return false;
    const double L = std::log(x);
    if (L >= big) return false;
    if (std::fabs(p - 1) <= 1e-8) {
      f = L;
      g = 1 / x;
    } else {
      double gl = 0;
      zanmonofg_(L, p, f, gl, 1, kMissing, big);
      g = missing(gl) ? kMissing : gl / x;
    }
  }
  return !missing(g) && f < big && !std::isnan(f) && !std::isnan(g);
}

}  // namespace

void zancvxshnd_(int n, const Array1<double>& x, const Array1<double>&, const Array1<double>&,
                 const Array1<int>& kinds, const Array1<double>& ps, int dir, double a, double& r,
                 Array1<double>& coef, int& ok, double& viol, double big) {
  using zancvxstruct::wk;
  ok = 0;
  double P = 1;
  for (int i = 1; i < n; ++i) {
    double f = 0, g = 0;
    if (!factor(kinds(i), x(i), ps(i), big, f, g)) return;
    wk.f0(i) = f;
    wk.grad(i) = g;
    P *= f;
  }
  if (P > big || std::isnan(P)) return;
  viol = violation(dir, P, x(n), viol);
  const zancvxrules::Acceptance t = zancvxrules::accept(viol, std::fabs(a));
  if (!t.ok) return;
  viol = t.v;
  r = -P;
  for (int i = 1; i < n; ++i) {
    double g = wk.grad(i);
    for (int j = 1; j < n; ++j)
      if (j != i) g *= wk.f0(j);
    coef(i) = g;
    r += g * x(i);
  }
  if (!std::isfinite(r)) return;
  finishRow(n, coef, r, dir, a, t.d);
  ok = 1;
}

void zancvxpexp_(int n, const Array1<double>& x, const Array1<double>& b,
                 const Array1<double>& h, int dir, Array1<double>& coef, double& r, int k,
                 int& ok, double& viol, double big) {
  using zancvxstruct::wk;
  ok = 0;
  const double t = x(k);
  if (!(t > 0)) return;   // the perspective is defined for a positive perspective variable
  double S = h(k);
  for (int i = 1; i < n; ++i) {
    if (i == k) continue;
    double e = 0, g = 0;
    zanpowfg_(h(i), b(i), x(i) / t, e, g, kMissing, big);
    if (e <= -big || e >= big || missing(g) || std::isnan(e)) return;
    wk.grad(i) = g;
    S += e;
  }
  const double P = t * S;
  if (!(std::fabs(P) < big)) return;
  viol = violation(dir, P, x(n), viol);
  const zancvxrules::Acceptance acc = zancvxrules::accept(viol, 1);
  if (!acc.ok) return;
  viol = acc.v;
  double rest = 0;
  for (int i = 1; i < n; ++i) {
    if (i == k) continue;
    coef(i) = wk.grad(i);
    rest += wk.grad(i) * x(i);
  }
  coef(k) = (P - rest) / t;
  r = 0;
  finishRow(n, coef, r, dir, 1, acc.d);
  ok = 1;
}

void zancvxpent_(int n, const Array1<double>& x, const Array1<double>& h, int dir,
                 Array1<double>& coef, double& r, int k, int& ok, double& viol) {
  ok = 0;
  const double t = x(k);
  if (!(t > 0)) return;
  double S = h(k), H = 0;
  for (int i = 1; i < n; ++i) {
    if (i == k) continue;
    if (!(x(i) > 0)) return;
    S += h(i) * std::log(t / x(i));
    H += h(i);
  }
  const double P = t * S;
  if (!std::isfinite(P)) return;
  viol = violation(dir, P, x(n), viol);
  const zancvxrules::Acceptance acc = zancvxrules::accept(viol, 1);
  if (!acc.ok) return;
  viol = acc.v;
  for (int i = 1; i < n; ++i)
    if (i != k) coef(i) = -h(i) * t / x(i);
  coef(k) = S + H;
  r = 0;
  finishRow(n, coef, r, dir, 1, acc.d);
  ok = 1;
}

void zancvxlogsumexp_(int n, const Array1<double>& x, const Array1<double>& b,
                      const Array1<double>& h, Array1<double>& coef, double& r, int& ok,
                      double& viol, double big) {
  using zancvxstruct::wk;
  ok = 0;
  double S = h(n);
  for (int i = 1; i < n; ++i) {
    double e = 0, g = 0;
    zanpowfg_(h(i), b(i), x(i), e, g, kMissing, big);
    if (!(std::fabs(e) < big) || missing(g)) return;
    wk.grad(i) = g;
    S += e;
  }
  if (!(S > 0)) return;
  const double F = std::log(S);
  if (F >= big) return;
  viol = violation(1, F, x(n), viol);
  const zancvxrules::Acceptance acc = zancvxrules::accept(viol, 1);
  if (!acc.ok) return;
  viol = acc.v;
  r = -F;
  for (int i = 1; i < n; ++i) {
    coef(i) = wk.grad(i) / S;
    r += coef(i) * x(i);
  }
  finishRow(n, coef, r, 1, 1, acc.d);
  ok = 1;
}

void zancvxsnorm_(const Array1<double>& x, int n, double p, double q, const Array1<double>& h,
                  int dir, Array1<double>& coef, double& r, int& ok, double& viol, double big) {
  using zancvxstruct::wk;
  ok = 0;
  double S = h(n);
  for (int i = 1; i < n; ++i) {
    // x^p with a unit coefficient, then h_i: the value service drops tiny coefficients.
    double e = 0, g = 0;
    zanmonofg_(x(i), p, e, g, 1, kMissing, big);
    if (!(std::fabs(e) < big) || missing(g)) return;
    wk.grad(i) = h(i) * g;
    S += h(i) * e;
  }
  double F = 0, G = 0;
  zanmonofg_(S, q, F, G, 1, kMissing, big);
  if (F >= big || missing(G) || std::isnan(F)) return;
  viol = violation(dir, F, x(n), viol);
  const zancvxrules::Acceptance acc = zancvxrules::accept(viol, 1);
  if (!acc.ok) return;
  viol = acc.v;
  r = -F;
  for (int i = 1; i < n; ++i) {
    coef(i) = wk.grad(i) * G;
    r += coef(i) * x(i);
  }
  if (!std::isfinite(r)) return;
  finishRow(n, coef, r, dir, 1, acc.d);
  ok = 1;
}

void zancvxentcv_(double x0, double w0, double c1, double c0, int dir, double a, double& r,
                  double& cx, double& cw, int& ok, double& viol) {
  ok = 0;
  if (!(x0 > 0)) return;   // log x0 is defined only there
  const double L = std::log(x0);
  const double F0 = (c1 * L + c0) * x0;
  viol = violation(dir, F0, w0, viol);
  const zancvxrules::Acceptance acc = zancvxrules::accept(viol, std::fabs(a));
  if (!acc.ok) return;
  viol = acc.v;
  const double g = c1 * (L + 1) + c0;
  finishPair(g, x0 * g - F0, dir, a, acc.d, cx, cw, r);
  ok = 1;
}

void zancvxexpcv_(double x0, double b, double w0, int dir, double a, double& r, double& cx,
                  double& cw, int& ok, double& viol, double big) {
  ok = 0;
  double e = 0, g0 = 0;
  zanpowfg_(1, b, x0, e, g0, kMissing, big);
  if (e >= big || std::isnan(e) || missing(g0)) return;
  const double F0 = e * x0;
  if (!(std::fabs(F0) < big)) return;
  viol = violation(dir, F0, w0, viol);
  const zancvxrules::Acceptance acc = zancvxrules::accept(viol, std::fabs(a));
  if (!acc.ok) return;
  viol = acc.v;
  const double g = e * (x0 * std::log(b) + 1);
  finishPair(g, x0 * g - F0, dir, a, acc.d, cx, cw, r);
  ok = 1;
}

void zancvxratiocut_(double x0, double w0, double a1, double b1, double a2, double b2, int dir,
                     double& cx, double& cw, double& r, int& ok, double& viol) {
  ok = 0;
  const double D = a2 * x0 + b2;
  if (std::fabs(D) < 1e-8) return;
  const double F0 = (a1 * x0 + b1) / D;
  viol = violation(dir, F0, w0, viol);
  const zancvxrules::Acceptance acc = zancvxrules::accept(viol, 1);
  if (!acc.ok) return;
  viol = acc.v;
  const double g = (a1 * b2 - a2 * b1) / (D * D);
  finishPair(g, x0 * g - F0, dir, 1, acc.d, cx, cw, r);
  ok = 1;
}

void zancvxprodcut_(double x0, double w0, double a1, double b1, double a2, double b2, int dir,
                    double& cx, double& cw, double& r, int& ok, double& viol, double big) {
  ok = 0;
  const double u = a1 * x0 + b1, v = a2 * x0 + b2;
  if (!(u > -big && u < big && v > -big && v < big)) return;
  const double F0 = u * v;
  viol = violation(dir, F0, w0, viol);
  const zancvxrules::Acceptance acc = zancvxrules::accept(viol, 1);
  if (!acc.ok) return;
  viol = acc.v;
  const double g = b1 * a2 + a1 * b2 + 2 * a1 * a2 * x0;
  finishPair(g, x0 * g - F0, dir, 1, acc.d, cx, cw, r);
  ok = 1;
}
