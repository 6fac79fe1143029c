// Tightening through monomial terms y = x^p with a constant real exponent: y
// from the range of x through the guarded power, x from the range of y through
// the inverse power, by the sign of p, the parity of p or 1/p and the signs of
// the two boxes.
#include <algorithm>
#include <cmath>

#include "newsolver/core/zanunits.h"
#include "newsolver/reduce/zanbound.h"
#include "newsolver/reduce/zanreduce.h"
#include "newsolver/reduce/zansecant.h"

namespace {

constexpr double kIntTol = 1e-8;  // an exponent within this of an integer is integral
constexpr double kCrossed = 1e-8;
constexpr double kSearchTol = 1e-8;  // tolerances of the inversion
constexpr double kZeroSide = 1e-8;   // a bound within this of 0 counts as 0 for the caps
// A power of an exact bound with the term's exact exponent, as the library computes it: of the
// true sign, within a few ulp.
constexpr ZanRounding kPowerRounding = zanevalrounding(0);

/// An exponent with its nearest integer and flags, as the guarded power takes
/// it.
struct Exponent {
  double e = 0;
  int ie = 0;
  int integral = 0;
  int even = 0;
};

Exponent exponent(double e) {
  Exponent x;
  x.e = e;
  const double r = std::nearbyint(e);
  x.ie = std::fabs(r) < 2e9 ? static_cast<int>(r) : 0;
  x.integral = std::fabs(e - r) <= kIntTol && std::fabs(r) < 2e9 ? 1 : 0;
  x.even = x.integral == 1 && x.ie % 2 == 0 ? 1 : 0;
  return x;
}

/// The term's data for one reduction: both exponents and the huge threshold and
/// value.
struct Term {
  Exponent p, q;
  double big = 1e31, huge = 1e51;
  double pw(double x) const { return zanx2p_(x, p.e, p.ie, p.integral, p.even, big, huge); }
  double root(double y) const { return zanx2p_(y, q.e, q.ie, q.integral, q.even, big, huge); }
  /// Whether y's inverse is a root the library computes (y^q, or -(-y)^q for an odd power)
  /// rather than the result of the bracketed search.
  bool direct(double y) const {
    if (!std::isnan(root(y))) return true;
    return y < 0 && p.integral == 1 && p.even == 0 && !std::isnan(root(-y));
  }
  /// The rounding of the inverses of y1 and y2: a root y^q of an exact y with the rounded
  /// exponent q = 1/p is within a few ulp for each unit of q log|y|; a search result is only
  /// as exact as the search's tolerances, so its rounding is not known.
  ZanRounding inverseRounding(double y1, double y2) const {
    if (!direct(y1) || !direct(y2)) return kZanUnknownRounding;
    const auto arg = [this](double y) {
      const double v = std::fabs(q.e * std::log(std::fabs(y)));
      return std::isfinite(v) ? v : 0.0;
    };
    return zanevalrounding(std::fmax(arg(y1), arg(y2)));
  }
  /// x with x^p = y in [lo, up]; dflt when the inversion fails.
  double inv(double y, double lo, double up, double dflt) const {
    int fail = 0;
    const double v = zanmonoinvert_(y, p.e, p.ie, p.integral, p.even, q.e, q.ie, q.integral, q.even,
                                    lo, up, kSearchTol, kSearchTol, big, huge, fail, 0, 0);
    return fail == 0 ? v : dflt;
  }
};

double fmaxNumber(double a, double b) {  // a NaN side gives way to the other
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::max(a, b);
}

bool yCrossed(double ylo, double yup) { return yup < ylo - kCrossed; }

/// A root for the special forms of y bounds beyond +-B used by the even case.
double evenRoot(const Term& t, double y) {
  if (y >= t.big) return t.huge;
  if (y <= -t.big) return t.q.integral == 1 ? -t.huge : std::nan("");
  return t.root(y);
}

double found(int& fail, double x) {
  fail = 0;
  return x;
}

/// Safeguarded secant search for x^p = y in [lo, up] (steps after the direct
/// inverse).
double bracketSearch(const Term& t, double y, double lo, double up, double ftol, double xtol,
                     int& fail) {
  fail = 1;
  if (lo > up) return 0.0;
  double flo = t.pw(lo) - y, fup = t.pw(up) - y;
  if (!std::isnan(flo) && std::fabs(flo) <= 1e-10) return found(fail, lo);
  if (!std::isnan(fup) && std::fabs(fup) <= 1e-10) return found(fail, up);
  if (std::isnan(flo) || std::isnan(fup) || flo * fup > 0) return 0.0;
  const double cur = std::fabs(fup) < std::fabs(flo) ? up : lo;
  const double fcur = std::fabs(fup) < std::fabs(flo) ? fup : flo;
  const auto r = zansecant::search([&t, y](double x) { return t.pw(x) - y; }, lo, up, flo, fup, cur,
                                   fcur, ftol, xtol);
  return r.found ? found(fail, r.x) : 0.0;
}

/// Root of x^p = y on the negative side, searched in [lo, cap]: the negated
/// direct root (x^p is even in x here), else the bracketed search alone; dflt
/// when both fail.
double negativeRoot(const Term& t, double y, double lo, double cap, double dflt) {
  const double v = t.root(y);
  if (!std::isnan(v)) return -v;
  int fail = 0;
  const double x = bracketSearch(t, y, lo, cap, kSearchTol, kSearchTol, fail);
  return fail == 0 ? x : dflt;
}

void caseEven(const Term& t, double& ylo, double& yup, double& xlo, double& xup, int& changed) {
  const bool straddle = xlo * xup < 0;
  double plo = 0, pup = 0;
  if (straddle) {
    pup = fmaxNumber(t.pw(xlo), t.pw(xup));
  } else if (xlo < 0) {
    plo = t.pw(xup);
    pup = t.pw(xlo);
  } else {
    plo = t.pw(xlo);
    pup = t.pw(xup);
  }
  zanreduceit_(ylo, yup, plo, pup, changed, kPowerRounding);
  if (yCrossed(ylo, yup)) return;
  // x^p >= 0 here: a lower bound of y at or below 0 excludes nothing (an even q
  // would otherwise turn it into a positive root).
  const double r = ylo <= 0 ? 0.0 : evenRoot(t, ylo), s = evenRoot(t, yup);
  double xl = yup >= t.big ? -t.huge : -s, xu = yup >= t.big ? t.huge : s;
  if (-r < xlo - kCrossed) xl = r;
  if (r > xup + kCrossed) xu = -r;
  zanreduceit_(xlo, xup, xl, xu, changed, t.inverseRounding(ylo <= 0 ? 1.0 : ylo, yup));
}

void caseIncreasing(const Term& t, double& ylo, double& yup, double& xlo, double& xup,
                    int& changed) {
  zanreduceit_(ylo, yup, t.pw(xlo), t.pw(xup), changed, kPowerRounding);
  if (yCrossed(ylo, yup)) return;
  const double xl = t.inv(ylo, xlo, xup, -t.huge), xu = t.inv(yup, xlo, xup, t.huge);
  zanreduceit_(xlo, xup, xl, xu, changed, t.inverseRounding(ylo, yup));
}

void caseNegativeOdd(const Term& t, double& ylo, double& yup, double& xlo, double& xup,
                     int& changed) {
  const bool straddle = xlo * xup < 0;
  if (!straddle && xlo < 0) {
    zanreduceit_(ylo, yup, xup < -kZeroSide ? t.pw(xup) : -t.huge, t.pw(xlo), changed,
                 kPowerRounding);
  } else if (!straddle) {
    zanreduceit_(ylo, yup, t.pw(xup), xlo > kZeroSide ? t.pw(xlo) : t.huge, changed,
                 kPowerRounding);
  }
  if (yCrossed(ylo, yup)) return;
  if (ylo < 0 && yup > 0) return;
  // x^p is never 0: a side of y at 0 bounds no x. Inverting it would end in the search for
  // x^p = 0, which takes any x whose tiny power is within its tolerance of 0 (1e6 for x^-3)
  // as the root, an end far inside the true range.
  double xl = 0, xu = 0;
  if (ylo < 0) {
    const double cap = xup >= -kZeroSide ? -kZeroSide : xup;
    xu = ylo <= -t.big ? 0.0 : t.inv(ylo, xlo, cap, 0.0);
    xl = yup < 0 ? t.inv(yup, xlo, cap, -t.huge) : -t.huge;
  } else {
    const double cap = xlo <= kZeroSide ? kZeroSide : xlo;
    xl = yup >= t.big ? 0.0 : t.inv(yup, cap, xup, 0.0);
    xu = ylo > 0 ? t.inv(ylo, cap, xup, t.huge) : t.huge;
  }
  zanreduceit_(xlo, xup, xl, xu, changed, t.inverseRounding(ylo, yup));
}

void caseNegativeEven(const Term& t, double& ylo, double& yup, double& xlo, double& xup,
                      int& changed) {
  const bool straddle = xlo * xup < 0;
  if (straddle) {
    double low = t.pw(xlo);
    const double other = t.pw(xup);
    if (other < low) low = other;
    zanreduceit_(ylo, yup, low, t.huge, changed, kPowerRounding);
  } else if (xlo < 0) {
    zanreduceit_(ylo, yup, t.pw(xlo), xup < -kZeroSide ? t.pw(xup) : t.huge, changed,
                 kPowerRounding);
  } else {
    zanreduceit_(ylo, yup, t.pw(xup), xlo > kZeroSide ? t.pw(xlo) : t.huge, changed,
                 kPowerRounding);
  }
  if (yCrossed(ylo, yup)) return;
  // x^p > 0 here: a lower bound of y at or below 0 bounds no |x| (an even q
  // would otherwise turn it into a positive root).
  const bool ylow = ylo > 0;
  double xl = 0, xu = 0;
  if (straddle) {
    const double s = ylow ? t.inv(ylo, kZeroSide, xup, t.huge) : t.huge;
    xl = -s;
    xu = s;
  } else if (xlo < 0) {
    const double cap = xup >= -kZeroSide ? -kZeroSide : xup;
    xu = yup >= t.big ? t.huge : negativeRoot(t, yup, xlo, cap, t.huge);
    xl = ylow ? negativeRoot(t, ylo, xlo, cap, -t.huge) : -t.huge;
  } else {
    const double cap = xlo <= kZeroSide ? kZeroSide : xlo;
    xl = yup >= t.big ? -t.huge : t.inv(yup, cap, xup, -t.huge);
    xu = ylow ? t.inv(ylo, cap, xup, t.huge) : t.huge;
  }
  zanreduceit_(xlo, xup, xl, xu, changed, t.inverseRounding(ylo, yup));
}

/// y is 1 whatever x (p = 0).
void fixAtOne(double& ylo, double& yup, int& changed) {
  zanreduceit_(ylo, yup, 1.0, 1.0, changed, kZanExactRounding);
  if (ylo < 1) {
    ylo = 1;
    changed = 1;
  }
  if (yup > 1) {
    yup = 1;
    changed = 1;
  }
}

bool crossed(const Array1<double>& lo, const Array1<double>& up, int j) {
  return lo(j) > up(j) + kCrossed;
}

void traceTerm(int dout, int x, int y, const Array1<double>& lo, const Array1<double>& up) {
  zanio::write(dout, "(' >>>', a, i5, 2(1x, g18.12))", {" x:", x, lo(x), up(x)});
  zanio::write(dout, "(' >>>', a, i5, 2(1x, g18.12))", {" y:", y, lo(y), up(y)});
}

void traceFlag(int dout, const char* text, int v) {
  zanio::write(dout, "(' >>> ', a, t35, i10)", {text, v});
}

}  // namespace

double zanx2p_(double x, double e, int ie, int eint, int eeven, double big, double huge) {
  if (x >= big) return e > 0 ? huge : 0.0;
  if (x <= -big) {
    if (e <= 0) return 0.0;
    if (eint == 1) return eeven == 1 ? huge : -huge;
    return std::pow(x, e);
  }
  if (x == 0 && e <= 0) return std::nan("");
  if (eint == 1) return std::pow(x, static_cast<double>(ie));
  return std::pow(x, e);
}

double zanmonoinvert_(double y, double p, int ip, int pint, int peven, double q, int iq, int qint,
                      int qeven, double lo, double up, double ftol, double xtol, double big,
                      double huge, int& fail, int, int) {
  Term t;
  t.p = {p, ip, pint, peven};
  t.q = {q, iq, qint, qeven};
  t.big = big;
  t.huge = huge;
  const double v = t.root(y);
  if (!std::isnan(v)) {
    fail = 0;
    return v;
  }
  // An odd integral power is odd in x: the root of a negative y is the negated root of -y,
  // taken like the direct inverse, inside [lo, up] or not. The search below stops on an
  // absolute tolerance that every x meets where the power is tiny (x^-3 above -1e-10 for x
  // below -2200), and would return an end of its bracket as the root.
  if (y < 0 && t.p.integral == 1 && t.p.even == 0) {
    const double w = t.root(-y);
    if (!std::isnan(w)) {
      fail = 0;
      return -w;
    }
  }
  return bracketSearch(t, y, lo, up, ftol, xtol, fail);
}

void zanmonored_(double& ylo, double& yup, double& xlo, double& xup, double p, int& changed, int,
                 int, double infinity) {
  if (p == 0) return fixAtOne(ylo, yup, changed);
  if (std::fabs(p - 1) <= kIntTol) {
    zanreduceit_(ylo, yup, xlo, xup, changed, kZanExactRounding);
    zanreduceit_(xlo, xup, ylo, yup, changed, kZanExactRounding);
    return;
  }
  if (yCrossed(ylo, yup) || xup < xlo - kCrossed) return;
  Term t;
  t.p = exponent(p);
  t.q = exponent(1 / p);
  t.huge = infinity;
  t.big = std::min(infinity, 1e31);
  const bool even = t.p.even == 1 || t.q.even == 1;
  if (p > 0 && even)
    caseEven(t, ylo, yup, xlo, xup, changed);
  else if (p > 0)
    caseIncreasing(t, ylo, yup, xlo, xup, changed);
  else if (even)
    caseNegativeEven(t, ylo, yup, xlo, xup, changed);
  else
    caseNegativeOdd(t, ylo, yup, xlo, xup, changed);
}

void zanmonobttone_(Array1<double>& lower, Array1<double>& upper, const Array1<int>& monox,
                    const Array1<double>& monop, const Array1<int>& monoy, int k, int& success,
                    int debug, int dout, double infinity) {
  const int x = monox(k), y = monoy(k);
  if (debug >= 80) {
    zanio::write(dout, "(a)", {">>> entered monobttone with"});
    zanio::write(dout, "(' >>>', a, g18.12, a)", {" p:", monop(k), " and variable indices/bounds"});
    traceTerm(dout, x, y, lower, upper);
    traceFlag(dout, "and with success =", success);
  }
  int own = 0;
  if (!crossed(lower, upper, x) && !crossed(lower, upper, y)) {
    zanmonored_(lower(y), upper(y), lower(x), upper(x), monop(k), own, debug, dout, infinity);
    if (own == 1) success = 1;
  }
  if (debug >= 80) {
    zanio::write(dout, "(a)", {">>> exiting monobttone with bounds"});
    traceTerm(dout, x, y, lower, upper);
    traceFlag(dout, "with monobttsuccess =", own);
    traceFlag(dout, "and with success =", success);
  }
}

void zanmonobtt_(Array1<double>& lower, Array1<double>& upper, const Array1<int>& monox,
                 const Array1<double>& monop, const Array1<int>& monoy, int mterms, int n,
                 int& success, int debug, int dout, double infinity) {
  if (debug >= 80) {
    zanio::write(dout, "(a)", {">>> entered monobtt with bounds"});
    for (int i = 1; i <= n; ++i)
      zanio::write(dout, "(' >>>', i5, 2(1x, g18.12))", {i, lower(i), upper(i)});
  }
  int own = 0;
  for (int k = 1; k <= mterms; ++k) {
    const int x = monox(k), y = monoy(k);
    if (crossed(lower, upper, x) || crossed(lower, upper, y)) break;
    zanmonored_(lower(y), upper(y), lower(x), upper(x), monop(k), own, debug, dout, infinity);
  }
  if (own == 1) success = 1;
  if (debug >= 80) {
    zanio::write(dout, "(a)", {">>> exiting monobtt with bounds"});
    for (int i = 1; i <= n; ++i)
      zanio::write(dout, "(' >>>', i5, 2(1x, g18.12))", {i, lower(i), upper(i)});
    traceFlag(dout, "with monobttsuccess =", own);
  }
}
