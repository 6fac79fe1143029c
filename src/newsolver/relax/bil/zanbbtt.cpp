// Bounds tightening through one bilinear term w = x*y, or one square w = x^2, by interval
// arithmetic in both directions: the product bounds w, the quotient w / y bounds x when y
// keeps one sign, and w / x bounds y when x keeps one sign.
#include <cmath>

#include "newsolver/core/zanunits.h"
#include "newsolver/reduce/zanbound.h"
#include "newsolver/relax/bil/zanbil.h"

namespace {

constexpr double kEmpty = 1e-8;      // an interval whose lower end exceeds the upper by more
constexpr double kOneSign = 1e-10;   // a factor range that keeps one sign beyond this

bool empty(const Array1<double>& lo, const Array1<double>& up, int j) {
  return lo(j) > up(j) + kEmpty;
}

/// w = x^2: w within the square of x's range, then x within +-sqrt of w's.
void reduceSquare(double& xlo, double& xup, double& wlo, double& wup, int& changed) {
  const double a = xlo * xlo, b = xup * xup;
  const double sqlo = xlo <= 0.0 && xup >= 0.0 ? 0.0 : std::fmin(a, b);
  zanreduceit_(wlo, wup, sqlo, std::fmax(a, b), changed, kZanProductRounding);
  const double r = std::sqrt(wup);
  const double s = std::sqrt(std::fmax(wlo, 0.0));
  double newlo = -r, newup = r;
  if (xlo > -s) newlo = std::fmax(newlo, s);
  if (xup < s) newup = std::fmin(newup, -s);
  // Square roots of bounds are correctly rounded and of the true sign.
  zanreduceit_(xlo, xup, newlo, newup, changed, kZanProductRounding);
}

bool keepsOneSign(double lo, double up) { return lo > -kOneSign || up < kOneSign; }

void reduceProduct(Array1<double>& lo, Array1<double>& up, int x, int y, int w, int& changed) {
  // One-sided quotient bounds go to the quotient toward the larger-numbered factor, unless y
  // is the largest of the three indices.
  const int flagx = y >= x && y >= w ? 0 : 1;
  double p = 0, q = 0;
  zanintprod_(lo(x), up(x), lo(y), up(y), p, q);
  zanreduceit_(lo(w), up(w), p, q, changed, kZanProductRounding);
  if (keepsOneSign(lo(y), up(y))) {
    zanintratio_(lo(w), up(w), lo(y), up(y), p, q, flagx);
    zanreduceit_(lo(x), up(x), p, q, changed, kZanProductRounding);
  }
  if (keepsOneSign(lo(x), up(x))) {
    zanintratio_(lo(w), up(w), lo(x), up(x), p, q, 1 - flagx);
    zanreduceit_(lo(y), up(y), p, q, changed, kZanProductRounding);
  }
}

void traceBounds(int dout, const char* label, const Array1<double>& lo,
                 const Array1<double>& up, int x, int y, int w) {
  zanio::write(dout, "(a)", {label});
  zanio::write(dout, "(' >>>', t9, 'index', t22, 'lo', t37, 'up')");
  const char* names[] = {" x:", " y:", " w:"};
  const int vars[] = {x, y, w};
  for (int i = 0; i < 3; ++i)
    zanio::write(dout, "(' >>>', a, i5, 2(1x, g18.12))",
                 {names[i], vars[i], lo(vars[i]), up(vars[i])});
}

}  // namespace

void zanbbttone_(Array1<double>& xlo, Array1<double>& xup, const Array1<int>& bilx,
                 const Array1<int>& bily, const Array1<int>& bilw, const int& k, int& success,
                 const int& debug, const int& dout) {
  const int x = bilx(k), y = bily(k), w = bilw(k);
  const bool trace = debug > 79;
  if (trace) {
    zanio::write(dout, "(a)", {">>> entered zanbbttone"});
    traceBounds(dout, ">>> input to bbtt", xlo, xup, x, y, w);
    zanio::write(dout, "(' >>> ', a, t35, i10)", {"with success = ", success});
  }
  int changed = 0;
  if (!empty(xlo, xup, x) && !empty(xlo, xup, y) && !empty(xlo, xup, w)) {
    if (x == y)
      reduceSquare(xlo(x), xup(x), xlo(w), xup(w), changed);
    else
      reduceProduct(xlo, xup, x, y, w, changed);
  }
  if (changed == 1) success = 1;
  if (trace) {
    zanio::write(dout, "(a)", {">>> exiting zanbbttone"});
    traceBounds(dout, ">>> output from bbtt", xlo, xup, x, y, w);
    zanio::write(dout, "(' >>> ', a, t35, i10)", {"with bbttsuccess = ", changed});
    zanio::write(dout, "(' >>> ', a, t35, i10)", {"and with success = ", success});
  }
}
