// Services of the LP layer that do not dispatch: the node record length, the time limit of
// one LP solve and the treatment of an unbounded LP.
#include <cmath>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zancorecalls.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/lp/zanlp.h"
#include "newsolver/lp/zanrowmngt.h"
#include "newsolver/search/zanpack.h"

int zanlpbaslen_(int m, int n, int flag) {
  if (flag == 0) return 0;
  const long long rows = 20LL * n + 10LL * m;
  int& mrb = zanrowmngtstruct.maxrowbase;
  mrb = rows <= 1000 ? 1000 : rows >= 50000 ? 50000 : static_cast<int>(rows);
  // The packed basis keeps a count word and rounds its column, root-row and cut sections up
  // separately: splitting the row allowance in two adds at most 8 words to W(maxrowbase).
  const int words = 1 + zanspaceboundedintegers_(n, 2) + zanspaceboundedintegers_(mrb, 2) + 8;
  return (words + 1) / 2 + (zanspace.numint + 1) / 2;
}

double zanlpmaxtime_(double limit, int, int, int m, int n, int) {
  double t = 1.0 + m / 20.0 + n / 100.0;
  if (limit / 2 < t) t = limit / 2;
  const double left = zantimeleft_();
  return left < t ? left : t;
}

namespace {

double dot(const Array1<double>& a, const Array1<double>& b, int n) {
  double s = 0;
  for (int j = 1; j <= n; ++j) s += a(j) * b(j);
  return s;
}

}  // namespace

void zanlpunbounded_(const Array1<double>& cost, int n, Array1<double>& x, Array1<double>& d,
                     double& objective, int& status) {
  ZanSpace& s = zanspace;
  const double inf = s.infinity;
  if (s.debug > 9) zanio::writefree(s.dout, {">>> entering zanunbounded"});
  s.gotray = 1;
  bool anyray = false;
  double lo = -inf, hi = inf;
  for (int j = 1; j <= n; ++j) {
    if (j <= s.vertex.size() && j <= s.direction.size()) s.vertex(j) = x(j), s.direction(j) = d(j);
    if (std::fabs(d(j)) >= 1e-9) anyray = true;
    if (std::fabs(d(j)) < 1e-9 || std::fabs(x(j)) < 1e-9) continue;
    const double a = (-inf - x(j)) / d(j), b = (inf - x(j)) / d(j);
    lo = std::fmax(lo, d(j) > 0 ? a : b);
    hi = std::fmin(hi, d(j) > 0 ? b : a);
  }
  if (!anyray) s.gotray = 0;
  const double slope = dot(cost, d, n), v = dot(cost, x, n);
  const double f = slope != 0 ? (-inf - v) / slope : 1.0;
  double t = std::fmax(lo, std::fmin(hi, f));
  if (v + t * slope > -inf && slope != 0) t = f;
  for (int j = 1; j <= n; ++j) x(j) += t * d(j), d(j) = 0;
  objective = -inf;
  status = zanlpstatus::kOptimal;
  if (s.debug > 9) zanio::writefree(s.dout, {">>> exiting zanunbounded"});
}
