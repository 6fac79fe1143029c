// Pieces of the initial outer approximation of a univariate item w = a*f(x): secant and
// tangent rows, equal-angle tangent slopes, the tangent ranges of x^p, p^x and log x, and the
// envelope pieces of an odd power whose interval contains 0.
//
// For a negative coefficient a the rows are built for |a|*f and the coefficient of w is
// negated, which reverses the inequality in w as the sign of a requires.
#include <cmath>

#include "newsolver/reduce/zanreduce.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxcurv.h"
#include "newsolver/relax/cvx/zancvxparts.h"
#include "newsolver/relax/cvx/zancvxstruct.h"

namespace {

using zancvxrules::kMissing;

// The magnitude rule of a coefficient: below 1e-12 it becomes 0; false when it lies above 1e8
// or in [1e-12, 1e-8).
bool coefficientOk(double& c) {
  const double m = std::fabs(c);
  if (std::isnan(c) || m > 1e8) return false;
  if (m < 1e-12) {
    c = 0;
    return true;
  }
  return m >= 1e-8;
}

// The magnitude rule of a tangent's x-coefficient: false when it lies above 1e8 or in
// [1e-12, 1e-8); one below 1e-12 is dropped with its range (zancvxrules::droptiny).
bool tangentCoefficientOk(double c) {
  const double m = std::fabs(c);
  return !std::isnan(c) && m <= 1e8 && (m < 1e-12 || m >= 1e-8);
}

// The right-hand side rule: false above 1e10, below 1e-12 it becomes 0.
bool rhsOk(double& r) {
  if (std::isnan(r) || std::fabs(r) > 1e10) return false;
  if (std::fabs(r) < 1e-12) r = 0;
  return true;
}

void appendPair(ZanCvxRows& b, int jx, double cx, int jw, double cw, double lo, double up) {
  const int cols[2] = {jx, jw};
  const double vals[2] = {cx, cw};
  if (zancvxappendrow_(b, 2, cols, vals, lo, up)) ++zancvxstruct::cvx.ncuts;
}

double monoValue(double x, double p, double big, double& g) {
  double f = 0;
  zanmonofg_(x, p, f, g, 1, kMissing, big);
  return f;
}

bool isOddInteger(double p) {
  int parity = 0;
  zancvxisodd_(p, parity);
  return parity == 1;
}

}  // namespace

void zancvxinitoaaff_(int jx, int jw, double xl, double xu, double fl, double fu, int dir,
                      double a, double big, ZanCvxRows& b) {
  const double aa = std::fabs(a);
  double cx = -(fu - fl) * aa;
  if (!coefficientOk(cx)) return;
  double cw = xu - xl;
  if (std::fabs(cw) < 1e-12) cw = 0;
  if (!(cw <= 1e8 && cw >= 1e-8)) return;
  const double ratio = std::fabs(cx) / cw;
  if (!(ratio >= 1e-6 && ratio <= 1e6)) return;
  double r = (xu * fl - fu * xl) * aa;
  if (!rhsOk(r)) return;
  const double sign = dir == 1 ? 1.0 : -1.0;
  const double sw = a < 0 ? -1.0 : 1.0;
  appendPair(b, jx, sign * cx, jw, sign * cw * sw, -big, sign * r);
}

void zancvxinitcut_(int jx, int jw, double x0, double f0, double s, int dir, double a,
                    double xl, double xu, ZanCvxRows& b, double big, int negx) {
  const double aa = std::fabs(a);
  double cx = s * aa;
  if (!tangentCoefficientOk(cx)) return;
  if (negx == 1) cx = -cx;
  const double sign = dir == 1 ? 1.0 : -1.0;
  const double sw = a < 0 ? -1.0 : 1.0;
  cx *= sign;
  double r = sign * (s * x0 - f0) * aa;
  if (!zancvxrules::droptiny(cx, xl, xu, big, r) || !rhsOk(r)) return;
  appendPair(b, jx, cx, jw, -sign * sw, -big, r);
}

void zancvxinitoaequiangle_(double s1, double s2, int nreq, int& n) {
  zancvxstruct::ZanCvxInitOa& o = zancvxinitoa;
  n = o.npoints;
  if (nreq > 0 && nreq < n) n = nreq;
  if (n > o.slope.size()) n = o.slope.size();
  if (n <= 0) {
    n = 0;
    return;
  }
  const double a1 = std::atan(s1), a2 = std::atan(s2);
  if (n == 1) {
    o.slope(1) = std::tan(0.05 * (a1 + a2));
    return;
  }
  o.slope(1) = s1;
  for (int k = 2; k <= n - 1; ++k)
    o.slope(k) = std::tan(a1 + (k - 1) * (a2 - a1) / (n - 1));
  o.slope(n) = s2;
}

namespace {

// Tangent rows of w = a*x^p at the equal-angle slopes between the derivatives at lo and up.
// A piece of an odd power's envelope (within) is supported only by tangents inside the piece:
// a slope outside the two end slopes (the single damped slope of one point) is moved to the
// nearer end there.
void monoTangents(int jx, int jw, double lo, double up, double p, int dir, double a,
                  double xl, double xu, double big, ZanCvxRows& b, int negx, int nreq,
                  bool within) {
  double gl = 0, gu = 0;
  monoValue(lo, p, big, gl);
  if (zancvxrules::missing(gl)) {
    if (!(lo >= 0 && lo < 1e-6)) return;
    lo += (up - lo) * 1e-6;
    monoValue(lo, p, big, gl);
    if (zancvxrules::missing(gl)) return;
  }
  monoValue(up, p, big, gu);
  if (zancvxrules::missing(gu)) {
    if (!(up > -1e-6 && up <= 0)) return;
    up -= (up - lo) * 1e-6;
    monoValue(up, p, big, gu);
    if (zancvxrules::missing(gu)) return;
  }
  int n = 0;
  zancvxinitoaequiangle_(gl, gu, nreq, n);
  const bool odd = isOddInteger(p);
  const double e = 1 / (p - 1);
  for (int k = 1; k <= n; ++k) {
    double sk = zancvxinitoa.slope(k);
    if (within) sk = std::fmin(std::fmax(sk, std::fmin(gl, gu)), std::fmax(gl, gu));
    const double t = sk / p;
    double xk;
    if (t < 0) xk = -std::pow(-t, e);
    else if (!odd || up >= 1e-8) xk = std::pow(t, e);
    else xk = -std::pow(t, e);
    double g = 0;
    const double fk = monoValue(xk, p, big, g);
    if (fk < big && !std::isnan(xk))
      zancvxinitcut_(jx, jw, xk, fk, sk, dir, a, xl, xu, b, big, negx);
  }
}

}  // namespace

void zancvxinitoamono_(int jx, int jw, double lo, double up, double p, int dir, double a,
                       double xl, double xu, double big, ZanCvxRows& b, int negx, int nreq) {
  monoTangents(jx, jw, lo, up, p, dir, a, xl, xu, big, b, negx, nreq, false);
}

void zancvxinitoapow_(int jx, int jw, double lo, double up, double p, double a, double xl,
                      double xu, double big, ZanCvxRows& b) {
  const double L = std::log(p);
  double fl = 0, gl = 0, fu = 0, gu = 0;
  zanpowfg_(1, p, lo, fl, gl, kMissing, big);
  zanpowfg_(1, p, up, fu, gu, kMissing, big);
  if (zancvxrules::missing(gl) || zancvxrules::missing(gu)) return;
  int n = 0;
  zancvxinitoaequiangle_(gl, gu, -1, n);
  for (int k = 1; k <= n; ++k) {
    const double sk = zancvxinitoa.slope(k);
    const double t = sk / L;
    if (!(t > 0)) continue;
    const double xk = std::log(t) / L;
    double fk = 0, g = 0;
    zanpowfg_(1, p, xk, fk, g, kMissing, big);
    if (fk < big) zancvxinitcut_(jx, jw, xk, fk, sk, 1, a, xl, xu, b, big, 0);
  }
}

void zancvxinitoalog_(int jx, int jw, double lo, double up, double a, double xl, double xu,
                      double big, ZanCvxRows& b) {
  int n = 0;
  zancvxinitoaequiangle_(1 / lo, 1 / up, -1, n);
  const double aa = std::fabs(a);
  const double sw = a < 0 ? -1.0 : 1.0;
  for (int k = 1; k <= n; ++k) {
    const double sk = zancvxinitoa.slope(k);
    const double xk = 1 / sk;
    const double Lk = xk <= 0 ? std::fabs(big) : std::log(xk);
    if (!(Lk < big)) continue;
    double cx = -sk * aa;
    if (!tangentCoefficientOk(cx)) continue;
    double r = -(sk * xk - Lk) * aa;
    if (!zancvxrules::droptiny(cx, xl, xu, big, r) || !rhsOk(r)) continue;
    appendPair(b, jx, cx, jw, sw, -big, r);   // w <= a*(Lk + sk*(x - xk))
  }
}

void zancvxinitoacc_(int jx, int jw, double xl, double xu, double p, int side, double a,
                     double big, ZanCvxRows& b) {
  double g = 0;
  const double fl = monoValue(xl, p, big, g), fu = monoValue(xu, p, big, g);
  const bool endsOk = std::fabs(fl) < big && std::fabs(fu) < big;
  if (side != 1 && xl > -1e8 && xu < big) {
    double xstar = 0;
    int fail = 1;
    zanmonotangent_(0, xu, xl, xu, p, 1, xstar, fail);
    if (fail == 0) {
      if (xu - xstar > 1e-6) {
        double u = xu;
        if (xu > 1e8) u = 1e8;
        if (xu > 1e4 && xstar < 5000) u = 1e4;
        monoTangents(jx, jw, xstar, u, p, 1, a, xl, xu, big, b, 0, -1, true);
      } else if (endsOk) {
        zancvxinitoaaff_(jx, jw, xl, xu, fl, fu, 2, a, big, b);
      }
    }
  }
  if (side != 0 && xl > -big && xu < 1e8) {
    double xstar = 0;
    int fail = 1;
    zanmonotangent_(xl, 0, xl, xu, p, -1, xstar, fail);
    if (fail != 0) return;
    if (xstar - xl <= 1e-6) {
      if (endsOk) zancvxinitoaaff_(jx, jw, xl, xu, fl, fu, 1, a, big, b);
      return;
    }
    double l = xl;
    if (xl < -1e8) l = -1e8;
    if (xl < -1e4 && xstar > -5000) l = -1e4;
    monoTangents(jx, jw, l, xstar, p, 2, a, xl, xu, big, b, 0, -1, true);
  }
}

void zancvxmonobounds_(double xl, double xu, double p, double& lo, double& up, double,
                       int& ok) {
  ok = 0;
  if (p > 1 && (xl > 1e8 || xu < -1e8)) return;
  if (p < 0 && ((xl > 0 && xu < 1e-8) || (xu < 0 && xl > -1e-8))) return;
  lo = xl;
  up = xu;
  if (p < 0) {
    if (xl > 0 && xl < 1e-8 && xu > xl + 2e-8) lo = xl + 1e-8;
    if (xu > -1e-8 && xu < 0 && xl < xu - 2e-8) up = xu - 1e-8;
  }
  const double tenth = static_cast<double>(0.1f);
  if (up > 1e4) {
    if (lo < 9000) {
      up = 1e4;
      if (lo < -1e4) lo = -1e4;
      ok = 1;
      return;
    }
    up = std::fmin(up, lo + tenth * std::fabs(lo));
  }
  if (lo < -1e4) {
    if (up > -9000) lo = -1e4;
    else lo = std::fmax(lo, up - tenth * std::fabs(up));
  }
  ok = 1;
}

void zancvxpowbounds_(double xl, double xu, double p, double& lo, double& up, int& ok) {
  ok = 0;
  const double L = std::log(p);
  const double B = std::log(1e8 / std::fabs(L));
  const double el = xl * L, eu = xu * L;
  if ((p > 1 && el > B) || (p < 1 && el < -B)) return;
  if (p <= 1) {
    if (p < 1 && eu > B) return;
    lo = xl;
    up = xu;
  } else {
    if (eu < -B) return;
    lo = xl;
    if (eu <= 15) up = xu;
    else up = el >= 14 ? std::fmin(xu, (el + 1) / L) : 15 / L;
    if (el < -15) lo = eu > -14 ? -15 / L : std::fmax(xl, (eu - 1) / L);
  }
  if (p < 1) {
    if (el > 15) lo = eu < 16 ? 15 / L : std::fmax(lo, (eu + 1) / L);
    if (eu < -15) up = el > -16 ? -15 / L : std::fmin(up, (el - 1) / L);
  }
  ok = 1;
}

void zancvxlogbounds_(double xl, double xu, double& lo, double& up, int& ok) {
  ok = 0;
  if (xu < 1e-8 || xl > 1e8) return;
  lo = xl;
  up = xu;
  ok = 1;
  if (xl < 1e-8) {
    if (xu >= 2e-8) {
      lo = 1e-8;
      if (xu > 1e8) up = 1e8;
      return;
    }
    lo = std::fmax(xl, xu - 1e-8);
  }
  if (xu > 1e8) up = lo < 9e7 ? 1e8 : std::fmin(xu, lo + 10);
}
