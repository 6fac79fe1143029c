// Shared steps of the envelope evaluators: the cut from a value and gradient at the point.
#pragma once

#include <cmath>

#include "newsolver/relax/env/zanenvpieces.h"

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

/// The cut cx*x + cy*y + w <= rhs of an over-estimator with the given value and gradient at
/// (x, y): viol = w - value; ok -1 when the point is not cut off by more than 1e-8 or a
/// number is not finite (rhs, cx, cy then untouched), else 1 with cx = -gx, cy = -gy.
inline void overcut(double value, double gx, double gy, double x, double y, double w,
                    double& rhs, double& cx, double& cy, double& viol, int& ok) {
  viol = w - value;
  if (!(viol > 1e-8) || !std::isfinite(value) || !std::isfinite(gx) || !std::isfinite(gy)) {
    ok = -1;
    return;
  }
  ok = 1;
  cx = -gx;
  cy = -gy;
  rhs = value - gx * x - gy * y;
}

/// Which piece-choice rules the concave two-edge envelope of t^p may use: both (as the ratio
/// of the edges decides), or rule G or rule I alone (the substitution drivers' order values).
enum class Rule { kChoose, kG, kI };

/// Value and gradient at (x, y) of the concave two-edge envelope of t^p with edge values a, b;
/// false when no piece covers the point.
bool concaveEdges(double x, double xl, double xu, double p, double y, double yl, double yu,
                  double a, double b, Rule rule, zanenvpieces::Value& out);
/// The same for ln t; with the lower edge present and firstRuleOnly, only the rules for a <= b
/// are tried (false when a > b).
bool concaveLogEdges(double x, double xl, double xu, double y, double yl, double yu, double a,
                     double b, bool firstRuleOnly, zanenvpieces::Value& out);

}  // namespace zanenvparts
