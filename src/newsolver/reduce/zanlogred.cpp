// Tightening through logarithm terms y = log(x): the bounds of x give those of
// y through the logarithm, the bounds of y give those of x through the
// exponential, and x stays >= 0.
#include <cmath>

#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/reduce/zanbound.h"
#include "newsolver/reduce/zanreduce.h"

namespace {

constexpr double kExpLimit = 20;   // the exponential is used only for |y bound| <= 20
constexpr double kCrossed = 1e-8;  // a box crossed by more than this is left alone

bool crossed(const Array1<double>& lo, const Array1<double>& up, int j) {
  return lo(j) > up(j) + kCrossed;
}

void traceTerm(int dout, int k, int x, int y, const Array1<double>& lo, const Array1<double>& up) {
  zanio::write(dout, "(' >>>',i5, 2(i5,2(1x,g18.12)))", {k, x, lo(x), up(x), y, lo(y), up(y)});
}

void traceHeader(int dout) {
  zanio::write(dout,
               "(' >>>', t9, 'i', t14, 'x', t16, 'xlo', t35, 'xup',      "
               "       t57, 'y', "
               "t59, 'ylo', t78, 'yup')");
}

void traceFlag(int dout, const char* text, int v) {
  zanio::write(dout, "(' >>> ', a, t35, i10)", {text, v});
}

void traceAll(int dout, const Array1<double>& lo, const Array1<double>& up, int n) {
  for (int i = 1; i <= n; ++i) zanio::write(dout, "(' >>>', i5, 2(1x, g18.12))", {i, lo(i), up(i)});
}

}  // namespace

// The exponential of a bound is within a few ulp of its true value and positive, the
// logarithm of a bound within a few ulp and of the true sign; the bounds themselves are exact.
void zanlogred_(double& xlo, double& xup, double& ylo, double& yup, int& changed) {
  const double inf = zanspace.infinity;
  const double newxlo = std::fabs(ylo) <= kExpLimit ? std::exp(ylo) : 0.0;
  const double newxup = std::fabs(yup) <= kExpLimit ? std::exp(yup) : xup;
  zanreduceit_(xlo, xup, newxlo, newxup, changed, zanevalrounding(0));
  if (xlo < 0) {
    xlo = 0;
    changed = 1;
  }
  double newylo = -inf;
  if (xlo > 0) newylo = std::log(xlo);
  const double newyup = xup < inf ? std::log(xup) : inf;
  zanreduceit_(ylo, yup, newylo, newyup, changed, zanevalrounding(0));
}

void zanlogbttone_(Array1<double>& lower, Array1<double>& upper, const Array1<int>& logx,
                   const Array1<int>& logy, int k, int& success, int debug, int dout) {
  const int x = logx(k), y = logy(k);
  if (debug >= 80) {
    zanio::write(dout, "(a)", {">>> entered logbttone with bounds"});
    traceHeader(dout);
    traceTerm(dout, k, x, y, lower, upper);
    traceFlag(dout, "and with success =", success);
  }
  int own = 0;
  if (!crossed(lower, upper, x) && !crossed(lower, upper, y)) {
    zanlogred_(lower(x), upper(x), lower(y), upper(y), own);
    if (own == 1) success = 1;
  }
  if (debug >= 80) {
    zanio::write(dout, "(a)", {">>> exiting logbttone with bounds"});
    traceTerm(dout, k, x, y, lower, upper);
    traceFlag(dout, "with logbttsuccess =", own);
    traceFlag(dout, "and with success =", success);
  }
}

void zanlogbtt_(Array1<double>& lower, Array1<double>& upper, const Array1<int>& logx,
                const Array1<int>& logy, int mterms, int n, int& success, int debug, int dout) {
  if (debug >= 80) {
    zanio::write(dout, "(a)", {">>> entered logbtt with bounds"});
    traceAll(dout, lower, upper, n);
    traceFlag(dout, "and with success =", success);
  }
  int own = 0;
  for (int k = 1; k <= mterms; ++k) {
    const int x = logx(k), y = logy(k);
    if (crossed(lower, upper, x) || crossed(lower, upper, y)) break;
    zanlogred_(lower(x), upper(x), lower(y), upper(y), own);
  }
  if (own == 1) success = 1;
  if (debug >= 80) {
    zanio::write(dout, "(a)", {">>> exiting logbtt with bounds"});
    traceAll(dout, lower, upper, n);
    traceFlag(dout, "with logbttsuccess =", own);
    traceFlag(dout, "and with success =", success);
  }
}
