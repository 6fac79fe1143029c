// The choice of the cut for a group w = F1(x)*F2(y) of two univariate factors: which closed-form
// envelope applies to the factors' classes and signs on the side wanted, with which arguments,
// and how its cut is written back in x, y and w.
#pragma once

namespace zanenvdispatch {

/// Classes of a factor by function code, curvature and exponent.
enum class FactorClass {
  kLinear,           ///< t
  kConvexPower,      ///< t^p convex on the interval
  kConcavePower,     ///< t^p concave on the interval
  kMixedPower,       ///< an odd power whose interval crosses 0
  kExponential,      ///< p^t
  kLogarithm,        ///< ln t
  kConcaveLogPower,  ///< (ln t)^p concave, p other than 1
  kConvexLogPower,   ///< (ln t)^p convex
  kOther,            ///< none of these: only the fallback applies
};

/// One factor at the moved point: function code, parameter, point and bounds, end values,
/// curvature, sign and monotonicity codes.
struct Factor {
  int code = 1;
  double p = 1;
  double v = 0, l = 0, u = 0;
  double Fl = 0, Fu = 0;
  int c = 0, s = 1, m = 0;
};

FactorClass classOf(const Factor& f);

/// What the decision came to: no cut, the McCormick fallback on the group's introduced
/// variables, or one of the actions 1 to 39.
struct Decision {
  enum Kind { kNothing, kFallback, kAction } kind = kNothing;
  int action = 0;
};

/// The decision for side 0 (from below) or 1 (from above).
Decision decide(const Factor& fx, const Factor& fy, int side);

/// The cut cx*x + cy*y + cw*w <= rhs that an action gives at the point with w = ww; ok 1 when a
/// cut was produced (viol the point's violation).
struct Cut {
  double cx = 0, cy = 0, cw = 0, rhs = 0, viol = 0;
  int ok = 0;
};
Cut runAction(int action, const Factor& fx, const Factor& fy, double ww);

/// A case of the three tables (0: convex in each variable, from below; 1: concave in each
/// variable, from above; 2: the others): side (-1 for either), classes and sign codes of the
/// factors, and the actions it can lead to (0 where the fallback may follow).
struct TableCase {
  int side;
  FactorClass c1, c2;
  int s1, s2;
  int actions[2];
};
int tableCases(int table);
TableCase tableCase(int table, int i);

/// The number of actions.
inline constexpr int kActions = 39;

}  // namespace zanenvdispatch
