// Clamping of a box to the domains assumed for the terms: arguments of
// logarithms >= 0, a nonnegative exponent for a power of base zero, no
// continuous exponent for a negative base, and nonnegative arguments of
// fractional powers whose exponent has an even denominator.
#include <cmath>

#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/reduce/zanreduce.h"

namespace {

constexpr double kZeroBase = 1e-15;

void raiseTo(double& v, double to, int& changed) {
  if (v < to) {
    v = to;
    changed = 1;
  }
}

void lowerTo(double& v, double to, int& changed) {
  if (v > to) {
    v = to;
    changed = 1;
  }
}

void clampLogs(Array1<double>& lo, int& changed) {
  const ZanSpace& z = zanspace;
  for (int k = 1; k <= z.mlog; ++k) raiseTo(lo(z.logx(k)), 0.0, changed);
}

void clampPowers(Array1<double>& lo, Array1<double>& up, int& changed) {
  const ZanSpace& z = zanspace;
  for (int k = 1; k <= z.mpow; ++k) {
    const double b = z.powp(k);
    const int x = z.powx(k), y = z.powy(k);
    if (b > kZeroBase) continue;
    if (b >= -kZeroBase) {
      raiseTo(lo(x), 0.0, changed);
      raiseTo(lo(y), 0.0, changed);
      // 0^x is 0 for x > 0 but 1 at x = 0: y is fixed at 0 only when x cannot
      // be 0.
      lowerTo(up(y), lo(x) > 0 ? 0.0 : 1.0, changed);
    } else if (z.typeofvar(x) == 0) {
      lo(x) = 1;
      up(x) = -1;
      changed = 1;
    }
  }
}

/// True when x^p is taken as undefined for negative x with an even denominator
/// of p.
bool evenDenominator(double p) {
  const double ip = std::nearbyint(p);
  if (std::fabs(p - ip) <= 1e-8) return false;
  const int iip = std::fabs(ip) < 2e9 ? static_cast<int>(ip) : 0;
  const double inf = zanspace.infinity;
  const double args[] = {-1.0, -2.0, -0.5};
  for (double a : args)
    if (!std::isnan(zanx2p_(a, p, iip, 0, 0, 1e31, inf))) return false;
  int num = 0, den = 1;
  zanmoduloratio_(p, num, den);
  return den % 2 == 0;
}

void clampMonomials(Array1<double>& lo, int& changed) {
  const ZanSpace& z = zanspace;
  for (int k = 1; k <= z.mmono; ++k)
    if (evenDenominator(z.monop(k))) raiseTo(lo(z.monox(k)), 0.0, changed);
}

void traceBounds(int dout, const Array1<double>& lo, const Array1<double>& up, int n) {
  zanio::write(dout, "(a)", {">>> with bounds:"});
  for (int i = 1; i <= n; ++i) zanio::write(dout, "(' >>>', i5, 2(1x, g18.12))", {i, lo(i), up(i)});
}

}  // namespace

void zannlpchkdomains_(Array1<double>& lo, Array1<double>& up, int n, int& changed) {
  const ZanSpace& z = zanspace;
  changed = 0;
  if (z.debug > 9) zanio::write(z.dout, "(a)", {">>> entering zandomain with bounds:"});
  if (z.debug > 19) traceBounds(z.dout, lo, up, n);
  clampLogs(lo, changed);
  clampPowers(lo, up, changed);
  clampMonomials(lo, changed);
  if (z.debug > 9) zanio::write(z.dout, "(a)", {">>> exiting zandomain:"});
  if (z.debug > 19) traceBounds(z.dout, lo, up, n);
}
