// Interval products and quotients for the bounds tightening of bilinear terms. Unbounded
// values are the finite number zanspace.infinity (products) or 1e51 (open quotients).
#include <cmath>

#include "newsolver/core/zanspace.h"
#include "newsolver/reduce/zanbound.h"

namespace {

// Bound of a quotient whose denominator range holds zero.
constexpr double kOpenRatio = 1e51;
// A denominator end within this of zero counts as zero.
constexpr double kZeroEnd = 1e-10;

}  // namespace

double zanbinprod_(double u, double v) {
  const double inf = zanspace.infinity;
  if (u != 0 && v != 0 && (std::fabs(u) >= inf || std::fabs(v) >= inf))
    return (u < 0) != (v < 0) ? -inf : inf;
  return u * v;
}

void zanintprod_(double a, double b, double e, double g, double& lo, double& up) {
  const double corner[4] = {zanbinprod_(a, e), zanbinprod_(b, e), zanbinprod_(a, g),
                            zanbinprod_(b, g)};
  lo = up = std::nan("");
  for (double c : corner) {
    if (std::isnan(c)) continue;
    if (std::isnan(lo) || c < lo) lo = c;
    if (std::isnan(up) || c > up) up = c;
  }
}

namespace {

// Sign bounds of the one-sided rule; true when the quotient is finished.
bool oneSidedBounds(double a, double b, double e, double g, double& lo, double& up) {
  if (e == g) {
    if (a > 0) {
      lo = kOpenRatio;
    } else if (b < 0) {
      up = -kOpenRatio;
    }
    return true;
  }
  if (e >= 0 && a >= 0) {
    lo = 0;
  } else if (g <= 0 && b <= 0) {
    lo = 0;
  } else if (g <= 0 && a >= 0) {
    up = 0;
  } else if (e >= 0 && b <= 0) {
    up = 0;
  }
  return false;
}

// A numerator of one strict sign over a denominator range with a zero end.
void strictSignBounds(double a, double b, double e, double g, double& lo, double& up) {
  if (e == 0) {
    if (a > 0) lo = a / g;
    if (b < 0) up = b / g;
  } else if (g == 0) {
    if (b < 0) lo = b / e;
    if (a > 0) up = a / e;
  }
}

}  // namespace

void zanintratio_(double a, double b, double e, double g, double& lo, double& up, int flag) {
  // A denominator end this close to 0 on the side of the range is taken as 0: bounds
  // computed in floating point leave -1e-16 where the range really ends at 0, and
  // [0, 0] / [-1, -1e-16] would then be [0, 0] instead of every number (its callers count such
  // an end as touching 0 as well). Only ends that widen the range move: an end just across 0
  // is a range across 0, and moving it to 0 would drop the quotients of the values it cut off.
  if (e > 0 && e < kZeroEnd) e = 0;
  if (g < 0 && g > -kZeroEnd) g = 0;
  if (e > 0 || g < 0) {
    zanintprod_(a, b, 1 / g, 1 / e, lo, up);
    return;
  }
  lo = -kOpenRatio;
  up = kOpenRatio;
  if (flag != 0 && zanspace.rbt) {
    if (oneSidedBounds(a, b, e, g, lo, up)) return;
  } else if (e == g) {
    return;
  }
  if (a <= 0 && 0 <= b) return;
  strictSignBounds(a, b, e, g, lo, up);
}
