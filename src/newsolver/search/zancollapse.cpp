// Collapsed boxes: the midpoint of a point-sized box and its auxiliaries' values, and the
// contraction of continuous ranges to exact points.
#include "newsolver/search/zancollapse.h"

#include <algorithm>
#include <cmath>

#include "newsolver/core/zanentry.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/reduce/zanbound.h"

namespace {

/// True when x leaves [lo, up] by more than the constraint tolerance at that bound.
bool outside(double x, double lo, double up) {
  // The larger of the absolute and the relative tolerance applies, the latter scaled by each
  // bound's own size. A NaN x fails both comparisons and counts as inside, so callers must test
  // for NaN first.
  const auto& s = zanspace;
  const double below = std::max(s.absconfeastol, s.relconfeastol * std::fabs(lo));
  if (x < lo - below) return true;
  const double above = std::max(s.absconfeastol, s.relconfeastol * std::fabs(up));
  return x > up + above;
}

void boundstable(const Array1<double>& lo, const Array1<double>& up, int n, int dout) {
  zanio::write(dout, "(' >>>', t9, 'i', t20, a, t36, a, t52, a, t68, a)", {"ylo", "yup"});
  for (int i = 1; i <= n; ++i) zanio::write(dout, "(' >>>', i5, 4(1x, g18.12))", {i, lo(i), up(i)});
}

}  // namespace

int zancompletepoint_(const Array1<double>& lo, const Array1<double>& up, Array1<double>& x,
                      int m, int n) {
  zanconintro_(x, n);
  int complete = 1;
  for (int j = m + 1; j <= n; ++j) {
    // A NaN marks an auxiliary that could not be evaluated; the loop runs on so that no auxiliary
    // entry stays NaN.
    if (!std::isnan(x(j))) continue;
    complete = 0;
    x(j) = (lo(j) + up(j)) / 2;
  }
  // This return must precede the range test: a substituted midpoint, say 4 in [2, 6], would pass
  // it.
  if (complete == 0) return 0;
  for (int j = m + 1; j <= n; ++j)
    if (outside(x(j), lo(j), up(j))) return 0;
  return 1;
}

void zancollapsed_(const Array1<double>& lo, const Array1<double>& up, Array1<double>& x,
                   int m, int n, int& collapsed, int& infeasible) {
  collapsed = 0, infeasible = 0;
  // Only the original variables are tested for width; auxiliaries may still have wide ranges.
  if (zanisapoint_(lo, up, m, zanspace.nodeboxtol) == 0) return;
  collapsed = 1;
  for (int j = 1; j <= m; ++j) x(j) = (lo(j) + up(j)) / 2;
  infeasible = zancompletepoint_(lo, up, x, m, n) == 0 ? 1 : 0;
}

void zancontractpoint_(Array1<double>& lo, Array1<double>& up, int n, int m) {
  const auto& s = zanspace;
  if (s.debug > 9) zanio::writefree(s.dout, {">>> entered zancontractpoint"});
  if (s.debug > 39) {
    zanio::writefree(s.dout, {">>> variable bounds are"});
    boundstable(lo, up, n, s.dout);
  }
  // There is no width test here: a range [1, 3] becomes [2, 2] just as a tiny one would. The
  // midpoint is computed before either bound is overwritten.
  for (int j = s.numint + 1; j <= m; ++j) lo(j) = up(j) = (lo(j) + up(j)) / 2;
  if (s.debug > 39) {
    zanio::writefree(s.dout, {">>> variable bounds have become"});
    boundstable(lo, up, n, s.dout);
  }
  if (s.debug > 9) zanio::writefree(s.dout, {">>> exiting zancontractpoint"});
}
