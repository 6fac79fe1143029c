// Tightening through power terms y = b^x with a constant base b, and the
// guarded value and derivative of cf * b^x. A base equal to e goes through the
// logarithm rule (x = log y).
#include <cmath>

#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/reduce/zanbound.h"
#include "newsolver/reduce/zanreduce.h"

namespace {

constexpr double kE = 2.718281828;
constexpr double kCrossed = 1e-8;
constexpr double kHuge = 1e51;                    // unbounded proposals of the general rule
constexpr double kExactInt = 9007199254740992.0;  // 2^53

bool crossed(const Array1<double>& lo, const Array1<double>& up, int j) {
  return lo(j) > up(j) + kCrossed;
}

/// b = 1: y is 1 whatever x.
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

/// x's proposal from |y| for a negative base with L = log(-b) != 0; false when
/// none applies.
bool negativeBaseX(double ylo, double yup, double L, double xlo, double xup, double& plo,
                   double& pup) {
  const bool steep = L > 0;  // b < -1: |b^x| grows with x
  if (ylo * yup < 0) {
    const double u = std::log(yup) / L, v = std::log(-ylo) / L;
    if (steep) {
      plo = xlo;
      pup = std::fmax(u, v);
    } else {
      plo = std::fmin(u, v);
      pup = xup;
    }
    return true;
  }
  double small = 0, large = 0;  // magnitudes of y's ends
  if (ylo > 0) {
    small = ylo;
    large = yup;
  } else if (yup < 0) {
    small = -yup;
    large = -ylo;
  } else {
    return false;
  }
  plo = std::log(steep ? small : large) / L;
  pup = std::log(steep ? large : small) / L;
  return true;
}

void negativeBaseY(double& ylo, double& yup, double xlo, double xup, double b, int& changed,
                   int debug, int dout) {
  double u = 0, v = 0;
  if (b < -1) {
    u = std::pow(b, xup - 1);
    v = std::pow(b, xup);
  } else {
    u = std::pow(b, xlo);
    v = std::pow(b, xlo + 1);
  }
  if (xlo == xup) u = v = std::pow(b, xlo);
  const double plo = std::fmin(u, v), pup = std::fmax(u, v);
  if (debug > 79 && plo > pup)
    zanio::write(dout, "(a, 5(1x, g14.6))", {"pow fathoming 2", b, ylo, yup, plo, pup});
  // An integral power of b as the library computes it: of the parity's sign, within a few ulp.
  zanreduceit_(ylo, yup, plo, pup, changed, zanevalrounding(0));
}

void negativeBase(double& ylo, double& yup, double& xlo, double& xup, double b, double inttol,
                  int& changed, int debug, int dout) {
  zanreduceint_(xlo, xup, inttol, changed);
  // Exponent bounds beyond 2^53 are not integers apart (x + 1 == x): their
  // powers give no bound of y.
  if (std::fabs(b < -1 ? xup : xlo) < kExactInt)
    negativeBaseY(ylo, yup, xlo, xup, b, changed, debug, dout);
  const double L = std::log(-b);
  // For b = -1 (L = 0) |y| is always 1 and the quotients carry no information.
  if (L == 0) return;
  double xl = 0, xu = 0;
  if (negativeBaseX(ylo, yup, L, xlo, xup, xl, xu)) {
    if (debug > 79 && xl > xu)
      zanio::write(dout, "(a, 5(1x, g14.6))", {"pow fathoming 3", b, xlo, xup, xl, xu});
    zanreduceit_(xlo, xup, xl, xu, changed, zanevalrounding(0));
  }
  zanreduceint_(xlo, xup, inttol, changed);
}

void positiveBase(double& ylo, double& yup, double& xlo, double& xup, double b, int& changed,
                  int debug, int dout) {
  const double L = std::log(b);
  const double e1 = std::fmin(xlo * L, xup * L), e2 = std::fmax(xlo * L, xup * L);
  const double plo = e1 <= -50 ? 0.0 : std::exp(e1);
  const double pup = e2 >= 50 ? kHuge : std::exp(e2);
  if (debug > 79 && plo > pup)
    zanio::write(dout, "(a, 5(1x, g14.6))", {"pow fathoming 2", b, ylo, yup, plo, pup});
  // exp of a rounded product x log b: positive, within a few ulp for each unit of e1 or e2.
  zanreduceit_(ylo, yup, plo, pup, changed,
               zanevalrounding(std::fmax(std::fabs(e1), std::fabs(e2))));
  // b^x > 0: a box of y at or below 0 holds no point (or only the limit 0
  // within tolerance); x is left for the emptiness test of y's box.
  if (yup <= 0) return;
  double xl = 0, xu = 0;
  if (b > 1) {
    xl = ylo <= 1e-30 ? -kHuge : std::log(ylo) / L;
    xu = yup >= 1e30 ? kHuge : std::log(yup) / L;
  } else {
    xl = yup >= 1e30 ? -kHuge : std::log(yup) / L;
    xu = ylo <= 1e-30 ? kHuge : std::log(ylo) / L;
  }
  if (debug > 79 && xl > xu)
    zanio::write(dout, "(a, 5(1x, g14.6))", {"pow fathoming 3", b, xlo, xup, xl, xu});
  // A quotient of logarithms: of the true sign, within a few ulp.
  zanreduceit_(xlo, xup, xl, xu, changed, zanevalrounding(0));
}

void traceTerm(int dout, int x, int y, const Array1<double>& lo, const Array1<double>& up) {
  zanio::write(dout, "(' >>>', a, i5, 2(1x, g18.12))", {" x:", x, lo(x), up(x)});
  zanio::write(dout, "(' >>>', a, i5, 2(1x, g18.12))", {" y:", y, lo(y), up(y)});
}

void traceFlag(int dout, const char* text, int v) {
  zanio::write(dout, "(' >>> ', a, t35, i10)", {text, v});
}

/// The rule of one term on its two bound pairs; own collects the changes.
void powerTerm(double& xlo, double& xup, double& ylo, double& yup, double b, double inttol,
               int& own, int debug, int dout) {
  if (std::fabs(b - kE) <= 1e-6) {
    zanreduceit_(ylo, yup, 0.0, zanspace.infinity, own, kZanExactRounding);
    zanlogred_(ylo, yup, xlo, xup, own);
  } else {
    zanpowred_(ylo, yup, xlo, xup, b, inttol, own, debug, dout);
  }
}

}  // namespace

void zanpowred_(double& ylo, double& yup, double& xlo, double& xup, double b, double inttol,
                int& changed, int debug, int dout) {
  if (b == 1) {
    if (debug > 80)
      zanio::write(dout, "(a, 5(1x, g14.6))", {"pow fathoming 1", b, ylo, yup, 1.0, 1.0});
    fixAtOne(ylo, yup, changed);
    return;
  }
  if (b == 0 || std::isnan(b)) return;
  if (b < 0)
    negativeBase(ylo, yup, xlo, xup, b, inttol, changed, debug, dout);
  else
    positiveBase(ylo, yup, xlo, xup, b, changed, debug, dout);
}

void zanexpred_(double& ylo, double& yup, double& xlo, double& xup, int& changed) {
  zanreduceit_(ylo, yup, 0.0, zanspace.infinity, changed, kZanExactRounding);
  zanlogred_(ylo, yup, xlo, xup, changed);
}

void zanpowbttone_(Array1<double>& lower, Array1<double>& upper, const Array1<double>& powp,
                   const Array1<int>& powx, const Array1<int>& powy, int k, double inttol,
                   int& success, int debug, int dout) {
  const int x = powx(k), y = powy(k);
  const double b = powp(k);
  if (debug >= 80) {
    zanio::write(dout, "(a)", {">>> entered powbttone with"});
    zanio::write(dout, "(' >>>', a, g18.12, a)", {" p:", b, " and variable indices/bounds"});
    traceTerm(dout, x, y, lower, upper);
    traceFlag(dout, "and with success =", success);
  }
  int own = 0;
  if (!crossed(lower, upper, x) && !crossed(lower, upper, y)) {
    powerTerm(lower(x), upper(x), lower(y), upper(y), b, inttol, own, debug, dout);
    if (own == 1) success = 1;
  }
  if (debug >= 80) {
    zanio::write(dout, "(a)", {">>> exiting powbttone with bounds"});
    traceTerm(dout, x, y, lower, upper);
    traceFlag(dout, "with powbttsuccess =", own);
    traceFlag(dout, "and with success =", success);
  }
}

void zanpowbtt_(Array1<double>& lower, Array1<double>& upper, const Array1<double>& powp,
                const Array1<int>& powx, const Array1<int>& powy, int mterms, int, double inttol,
                int& success, int debug, int dout) {
  int own = 0;
  for (int k = 1; k <= mterms; ++k) {
    const int x = powx(k), y = powy(k);
    if (crossed(lower, upper, x) || crossed(lower, upper, y)) break;
    powerTerm(lower(x), upper(x), lower(y), upper(y), powp(k), inttol, own, debug, dout);
  }
  if (own == 1) success = 1;
}

void zanpowfg_(double cf, double b, double x, double& f, double& g, double missing, double big) {
  if (std::isnan(cf) || std::isnan(b) || std::isnan(x)) {
    f = std::isnan(cf) ? cf : (std::isnan(b) ? b : x);
    g = missing;
    return;
  }
  if (b <= 0) {
    f = std::copysign(std::fabs(big), cf);
    g = missing;
    return;
  }
  const double L = std::log(b);
  if (x * L > 50) {
    f = g = cf < 0 ? -big : big;
    return;
  }
  if (x * L <= -50) {
    f = g = 0;
    return;
  }
  // The value is taken at x itself: callers build tangents from f and g at x, and a value
  // taken at a nearby integer would lift such a tangent above the curve there.
  const double v = std::fabs(b - kE) < 1e-6 ? std::exp(x) : std::pow(b, x);
  f = cf * v;
  g = f * L;
}

void matherrqq_() {}
