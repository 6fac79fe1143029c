// Shared step of the convex-side evaluators of the envelope family.
#pragma once

#include <cmath>

namespace zanenvparts {

/// The cut cx*x + cy*y - w <= rhs of an under-estimator with the given value and gradient at
/// (x, y): viol = value - w; ok -1 when the point is not cut off by more than 1e-8 or a
/// number is not finite (rhs, cx, cy then untouched), else 1.
inline void undercut(double value, double gx, double gy, double x, double y, double w,
                     double& rhs, double& cx, double& cy, double& viol, int& ok) {
  viol = value - w;
  if (!(viol > 1e-8) || !std::isfinite(value) || !std::isfinite(gx) || !std::isfinite(gy)) {
    ok = -1;
    return;
  }
  ok = 1;
  cx = gx;
  cy = gy;
  rhs = gx * x + gy * y - value;
}

}  // namespace zanenvparts
