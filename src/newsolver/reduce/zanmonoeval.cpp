// Small numerical routines around x^p: the guarded value and derivative of cf *
// x^p, the tangent point of x^p through a given point of the curve, and the
// fractional part of an exponent as a ratio of integers.
#include <cmath>

#include "newsolver/reduce/zanreduce.h"
#include "newsolver/reduce/zansecant.h"

namespace {

constexpr double kIntTol = 1e-6;  // an exponent strictly within this of an integer is integral

bool integral(double p) { return std::fabs(p - std::nearbyint(p)) < kIntTol; }

/// x^e by the guarded rule with threshold B and huge value big.
double guardedPower(double x, double e, bool eint, double B, double big) {
  const double ie = std::nearbyint(e);
  if (x >= B) return e > 0 ? big : 0.0;
  if (x <= -B) {
    if (e <= 0) return 0.0;
    if (eint) return std::fmod(ie, 2.0) == 0 ? big : -big;
    return std::pow(x, e);
  }
  if (x == 0 && e <= 0) return std::nan("");
  return std::pow(x, eint ? ie : e);
}

/// The tangent function of zanmonotangent_: zero when the tangent at x meets
/// (b0, b0^p).
double tangentGap(double x, double p, double b0) {
  if (integral(p)) {
    const double ip = std::nearbyint(p);
    return std::pow(x, ip - 1) * ((p - 1) * x - p * b0) + std::pow(b0, ip);
  }
  return std::pow(x, p - 1) * ((p - 1) * x - p * b0) + std::pow(b0, p);
}

}  // namespace

void zanmonofg_(double x, double p, double& f, double& g, double cf, double missing, double big) {
  const double signedBig = std::copysign(std::fabs(big), cf);
  if (std::isnan(x)) {
    f = signedBig;
    g = missing;
    return;
  }
  if (std::fabs(cf) <= 1e-6) {
    f = g = 0;
    return;
  }
  const double B = std::fmin(big, 1e31);
  const bool pint = integral(p);
  const double v = guardedPower(x, p, pint, B, big);
  if (std::isnan(v)) {
    f = signedBig;
    g = missing;
    return;
  }
  if (v >= big || v <= -big) {
    f = std::copysign(std::fabs(v), cf);
    g = missing;
    return;
  }
  f = cf * v;
  if (std::fabs(x) > 1e-8) {
    g = f * p / x;
  } else {
    const double w = guardedPower(x, pint ? std::nearbyint(p) - 1 : p - 1, pint, B, big);
    g = std::isnan(w) || std::fabs(w) >= big ? missing : cf * p * w;
  }
  if (std::fabs(g) >= std::fmin(big, 1e30)) g = missing;
}

void zanmonotangent_(double lo, double up, double a, double b, double p, int side, double& x0,
                     int& fail) {
  fail = 1;
  const double b0 = side == 1 ? a : b;
  if (a > b || lo > up || (side != 1 && side != -1) || std::fabs(b0) >= 1e10) return;
  const double tlo = tangentGap(lo, p, b0), tup = tangentGap(up, p, b0);
  if (!std::isnan(tlo) && std::fabs(tlo) <= 1e-10) {
    x0 = lo;
    fail = 0;
    return;
  }
  if (!std::isnan(tup) && std::fabs(tup) <= 1e-10) {
    x0 = up;
    fail = 0;
    return;
  }
  if (std::isnan(tlo) || std::isnan(tup)) return;
  if (tlo * tup > 0) {
    if (std::fmin(std::fabs(tlo), std::fabs(tup)) <= 1e-3) return;
    x0 = side == 1 ? up : lo;
    fail = 0;
    return;
  }
  const auto r = zansecant::search([p, b0](double x) { return tangentGap(x, p, b0); }, lo, up, tlo,
                                   tup, side == 1 ? up : lo, side == 1 ? tup : tlo, 1e-10, 1e-8);
  x0 = r.x;
  fail = r.found ? 0 : 1;
}

void zanmoduloratio_(double x, int& numerator, int& denominator) {
  const double frac = x - std::floor(x);
  const int m = static_cast<int>(frac * 1e8);
  if (m < 1) {  // an integral exponent: nothing to reduce
    numerator = 0;
    denominator = 1;
    return;
  }
  int first = 100000000, second = m;
  while (first % second > 1) {
    const int rest = first % second;
    first = second;
    second = rest;
  }
  numerator = m / second;
  denominator = 100000000 / second;
}

void zanbrutratio_(double x, int& numerator, int& denominator, double tol, int& fail) {
  const double frac = x - std::floor(x);
  fail = 0;
  for (long long k = 1; k < 2147483647LL; ++k) {
    const double v = static_cast<double>(k) * frac;
    if (std::fabs(v - std::nearbyint(v)) <= tol) {
      numerator = static_cast<int>(std::nearbyint(v));
      denominator = static_cast<int>(k);
      return;
    }
  }
  fail = 1;
}

double zannlpfun_(double x, double p, double, double r, double s) {
  const double e = integral(p) ? std::nearbyint(p) - 1 : p - 1;
  return std::pow(x, e) * ((p - 1) * x - r) + s;
}
