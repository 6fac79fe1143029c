// The safeguarded secant search shared by the monomial inversion and the
// tangent point: a bracket [lo, up] with a sign change of f, secant points kept
// inside its inner 90 percent.
#pragma once

#include <algorithm>
#include <cmath>

namespace zansecant {

/// Result of a search: the point and whether it was found.
struct Root {
  double x = 0;
  bool found = false;
};

/// Searches a root of f in [lo, up] (flo = f(lo), fup = f(up) of opposite
/// signs) from the current point cur with value fcur: at most 100 new points;
/// stops with the current point when |f| < ftol and the bracket is narrower
/// than xtol, or at a point with |f| <= 1e-10.
template <class F>
Root search(F f, double lo, double up, double flo, double fup, double cur, double fcur, double ftol,
            double xtol) {
  constexpr double kInner = 0.05000000074505806;  // 0.05 in single precision
  for (int it = 1; it <= 100; ++it) {
    if (std::fabs(fcur) < ftol && up - lo < xtol) return {cur, true};
    double pt = 0.5 * (lo + up);
    if (std::fabs(fup - flo) > 1e-6) {
      pt = up - fup * (up - lo) / (fup - flo);
      pt = std::clamp(pt, lo + kInner * (up - lo), up - kInner * (up - lo));
    }
    const double v = f(pt);
    if (std::isnan(v)) return {pt, false};
    if (std::fabs(v) <= 1e-10) return {pt, true};
    if (flo * v <= 0) {
      up = pt;
      fup = v;
    } else {
      lo = pt;
      flo = v;
    }
    cur = pt;
    fcur = v;
  }
  return {cur, false};
}

}  // namespace zansecant
