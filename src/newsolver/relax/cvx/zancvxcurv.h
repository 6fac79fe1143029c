// Constants and the common acceptance rule of the convex cut builders.
#pragma once

namespace zancvxrules {

inline constexpr double kMissing = -111111.0;   ///< undefined derivative or value
inline constexpr double kSmallViol = 1.1 * 1e-5;  ///< a small violation is scaled to this

/// Outcome of the violation test of a candidate cut.
struct Acceptance {
  bool ok = false;   ///< the cut is accepted
  double d = 1;      ///< divide every coefficient and the right-hand side by d
  double v = 0;      ///< the violation reported
};

/// The violation test: threshold 1e-5/a (1e-10 when that is not a number or smaller); a
/// violation in (1e-10, 1e-5) is reported as 1.1e-5 with the row scaled to match.
Acceptance accept(double v, double a);

/// True when g marks an undefined derivative.
inline bool missing(double g) { return g - kMissing <= 1e-8 && kMissing - g <= 1e-8; }

/// A coefficient c below 1e-12 in magnitude is dropped from a row c*x + ... <= r: the term's
/// least value over x in [xl, xu] moves into r, so the row still holds wherever x lies in its
/// range. A huge x makes even such a c matter: 1e-13*x is 1e-6 at x = 1e7, the size of the
/// other terms where the row bounds a reciprocal there. false (no row) when the range is
/// unbounded on the side the term needs; larger coefficients are left alone.
bool droptiny(double& c, double xl, double xu, double big, double& r);

}  // namespace zancvxrules
