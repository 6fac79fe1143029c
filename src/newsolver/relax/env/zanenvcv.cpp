// Convex-side evaluators of the cut rounds' own kinds: the envelope fixed by the four corner
// values of the box, and the convex envelopes of p^(x*y) and (x*y)^p. Each writes the
// under-estimator's value and gradient at the point as the cut cx*x + cy*y - w <= rhs.
#include <algorithm>
#include <cmath>

#include "newsolver/relax/env/zanenv.h"
#include "newsolver/relax/env/zanenvparts.h"

namespace {

// Value and gradient of an under-estimator at the point.
struct Piece {
  double value = 0, gx = 0, gy = 0;
};

void underCut(const Piece& e, double x, double y, double w, double& rhs, double& cx,
              double& cy, double& viol, int& ok) {
  zanenvparts::undercut(e.value, e.gx, e.gy, x, y, w, rhs, cx, cy, viol, ok);
}

// The box and the point's weights on the edges y = yl and y = yu.
struct Box {
  double x, xl, xu, y, yl, yu;
  double lam, mu, dy, g;
  // lam and mu are the weights that give lam*yl + mu*yu = y, so yl < yu is required. mu is
  // initialised from lam, which must therefore stay declared before it. g mirrors y in its
  // interval: y = 1.2 on [1, 2] gives 1.8.
  Box(double x0, double xl0, double xu0, double y0, double yl0, double yu0)
      : x(x0), xl(xl0), xu(xu0), y(y0), yl(yl0), yu(yu0), lam((yu0 - y0) / (yu0 - yl0)),
        mu(1 - lam), dy(yu0 - yl0), g(yl0 + yu0 - y0) {}
};

double orIfNan(double a, double b) { return std::isnan(a) ? b : a; }

// p^(x*y) with yl > 0, p > 0.
Piece exponentialOfProduct(const Box& b, double p) {
  // The three middle branches minimise lam*p^(yl*x1) + mu*p^(yu*x2) over edge points with lam*x1 +
  // mu*x2 = x. The tests run by rising x, and the later ones rely on the earlier ones having
  // failed. For x in [1, 4], y in [1, 2], p = 2 and y = 1.5 the pieces change at x = 1.5, 2, 2.75
  // and 3.
  const double x = b.x, xl = b.xl, xu = b.xu, y = b.y, yl = b.yl, yu = b.yu;
  const double lam = b.lam, mu = b.mu, dy = b.dy, lp = std::log(p);
  // The slopes in x on the two edges agree when yl*x1 - yu*x2 = h.
  const double h = std::log(yu / yl) / lp;
  Piece e;
  if (x <= (xl / yl) * b.g) {
    // The exponent is the McCormick plane of x*y that is exact on x = xl and y = yl.
    e.value = std::pow(p, yl * x + xl * y - xl * yl);
    e.gx = yl * lp * e.value, e.gy = xl * lp * e.value;
    return e;
  }
  // With x2 held at xl, F is the x1 at which the edge slopes meet.
  const double F = (yu / yl) * xl + h / yl;
  // std::min(xu, F) would return a NaN xu and make the next test fail, hence the explicit check.
  const double M = std::isnan(xu) ? F : std::min(xu, F);
  if (x <= lam * M + mu * xl) {
    const double v = std::pow(p, yl * (x - mu * xl) / lam), c = std::pow(p, yu * xl);
    e.value = mu * c + lam * v;
    e.gx = yl * lp * v;
    e.gy = (c + v * (yl * ((x - xl) / lam) * lp - 1)) / dy;
    return e;
  }
  if ((lam * yu / yl + mu) * xl + (lam / yl) * h <= x &&
      x <= (mu * yl / yu + lam) * xu - (mu / yu) * h) {
    const double G = lam / yl + mu / yu;
    // H and K are p^(yl*x1) and p^(yu*x2) at the pair with equal slopes.
    const double H = std::pow(p, (mu * h / yu + x) / G), K = std::pow(p, (x - lam * h / yl) / G);
    e.value = lam * H + mu * K;
    e.gx = lp * e.value / G;
    e.gy = (K - H + lp * ((h / (yl * yu) + (1 / yl - 1 / yu) * x) / (G * G)) * e.value) / dy;
    return e;
  }
  const double bracket = (yl / yu) * xu - h / yu;
  // E is mu times the larger of xl and the x2 whose slope matches x1 = xu.
  const double E = (xl < bracket || std::isnan(xl)) ? mu * bracket : mu * xl;
  if (E + lam * xu <= x && x <= b.g * xu / yu) {
    const double v = std::pow(p, yu * (x - lam * xu) / mu), c = std::pow(p, yl * xu);
    e.value = lam * c + mu * v;
    e.gx = yu * lp * v;
    e.gy = (v * (1 + yu * ((xu - x) / mu) * lp) - c) / dy;
    return e;
  }
  e.value = std::pow(p, yu * x + xu * y - xu * yu);
  e.gx = yu * lp * e.value, e.gy = xu * lp * e.value;
  return e;
}

// (x*y)^p on a nonnegative box with p > 1.
Piece powerOfProduct(const Box& b, double p) {
  const double x = b.x, xl = b.xl, xu = b.xu, y = b.y, yl = b.yl, yu = b.yu;
  const double lam = b.lam, mu = b.mu, dy = b.dy;
  const double ylp = std::pow(yl, p), yup = std::pow(yu, p), xlp = std::pow(xl, p),
               xup = std::pow(xu, p);
  // Equal edge slopes now mean x1 = v*x2: p = 2, yl = 1, yu = 2 gives v = 4. The exponent has no
  // value at p = 1.
  const double v = std::pow(ylp / yup, 1 / (1 - p));
  Piece e;
  // With yl = 0 and xl = 0 the quotient is NaN, so this test fails and the later branches decide.
  if (x <= (xl / yl) * b.g) {
    const double z = yl * x + xl * y - xl * yl;
    e.value = std::pow(z, p);
    e.gx = p * yl * std::pow(z, p - 1), e.gy = p * xl * std::pow(z, p - 1);
    return e;
  }
  // The argument order matters: for xl = yl = 0 the product xl*v is NaN, and std::min then returns
  // its first argument, xu.
  const double M = orIfNan(std::min(xu, xl * v), xu);
  if (x <= lam * M + mu * xl) {
    const double d = x - mu * xl;
    e.value = mu * xlp * yup + std::pow(lam, 1 - p) * ylp * std::pow(d, p);
    e.gx = p * std::pow(lam, 1 - p) * ylp * std::pow(d, p - 1);
    e.gy = (xlp * yup + (xl * (mu - p) + (p - 1) * x) * ylp * std::pow(d, p - 1) *
                            std::pow(lam, -p)) / dy;
    return e;
  }
  if ((lam * v + mu) * xl <= x && x <= (mu / v + lam) * xu) {
    const double T = std::pow(ylp, 1 / (1 - p)), U = std::pow(yup, 1 / (1 - p));
    const double S = lam * T + mu * U;
    // For x in [1, 6], y in [1, 2], p = 2 at (3, 1.5), S is 0.625 and the value 14.4, below the
    // function's 20.25.
    e.value = std::pow(x, p) * std::pow(S, 1 - p);
    e.gx = p * std::pow(x, p - 1) * std::pow(S, 1 - p);
    e.gy = (1 - p) * std::pow(x, p) * std::pow(S, -p) * (U - T) / dy;
    return e;
  }
  const double E = (xl < xu / v || std::isnan(xl)) ? mu * xu / v : mu * xl;
  if (E + lam * xu <= x && x <= b.g * xu / yu) {
    const double d = x - lam * xu;
    e.value = lam * xup * ylp + std::pow(mu, 1 - p) * yup * std::pow(d, p);
    e.gx = p * std::pow(mu, 1 - p) * yup * std::pow(d, p - 1);
    e.gy = (std::pow(mu, -p) * yup * std::pow(d, p - 1) * (xu * (p - lam) + (1 - p) * x) -
            xup * ylp) / dy;
    return e;
  }
  const double z = yu * x + xu * y - xu * yu;
  e.value = std::pow(z, p);
  e.gx = p * yu * std::pow(z, p - 1), e.gy = p * xu * std::pow(z, p - 1);
  return e;
}

}  // namespace

void zanenvcv1cv_(const double& x, const double& xl, const double& xu, const double& y,
                  const double& yl, const double& yu, const double& p, const int& fcode,
                  const double& w, double& rhs, double& cx, double& cy, double& viol, int& ok) {
  ok = 0;
  viol = 0;
  const Box b(x, xl, xu, y, yl, yu);
  Piece e;
  if (fcode == 2) {
    // The exponential pieces divide by yl and take log(p); returning here leaves ok at 0 and the
    // cut's coefficients untouched.
    if (yl <= 1e-10 || p <= 1e-10) return;
    e = exponentialOfProduct(b, p);
  } else if (fcode == 1) {
    e = powerOfProduct(b, p);
  } else {
    return;
  }
  underCut(e, x, y, w, rhs, cx, cy, viol, ok);
}

void zanenvpcv2d_(const double& x, const double& xl, const double& xu, const double& y,
                  const double& yl, const double& yu, const double& w, const double& fll,
                  const double& flu, const double& ful, const double& fuu, double& rhs,
                  double& cx, double& cy, double& viol, int& ok) {
  ok = 0;
  viol = 0;
  const double dx = xu - xl, dy = yu - yl;
  const double sxl = (ful - fll) / dx, sxu = (fuu - flu) / dx;
  const double syl = (flu - fll) / dy, syu = (fuu - ful) / dy;
  const double G = (x - xl) / dx, H = (y - yl) / dy;
  Piece e;
  double r = 0;
  // The sign picks the diagonal that splits the box into two triangles, taking the one with the
  // lower corner average. Corners 0, 0, 0, 1 give 1, so the split joins (xl, yu) to (xu, yl).
  if (fll - flu - ful + fuu >= 0) {
    if (G + H >= 1) {
      e = {fuu - (1 - G) * (fuu - flu) - (1 - H) * (fuu - ful), sxu, syu};
      // r depends on the corner alone, not on the point: x*y on the unit square gives x + y - w <=
      // 1.
      r = sxu * xu + syu * yu - fuu;
    } else {
      e = {fll + G * (ful - fll) + H * (flu - fll), sxl, syl};
      r = sxl * xl + syl * yl - fll;
    }
  } else if (G >= H) {
    e = {fll + G * (ful - fll) + H * (fuu - ful), sxl, syu};
    r = sxl * xu + syu * yl - ful;
  } else {
    e = {fll + H * (flu - fll) + G * (fuu - flu), sxu, syl};
    r = sxu * xl + syl * yu - flu;
  }
  underCut(e, x, y, w, rhs, cx, cy, viol, ok);
  // The plane's own right-hand side: the same row, written through its corner.
  if (ok == 1 && std::isfinite(r)) rhs = r;
}
