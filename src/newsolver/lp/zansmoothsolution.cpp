// Repair of an LP solution before anything reads it: NaNs, round-off values, the box, reduced
// costs of interior variables, the sign of prices of one-sided rows, the objective value.
#include <cmath>

#include "newsolver/core/zanspace.h"
#include "newsolver/lp/zanlp.h"
#include "newsolver/lp/zanrowmngt.h"

namespace {

// Gives the price of a row with an absent side its feasible sign.
void signrepair(double& y, double lo, double up) {
  if (lo < -1e45) y = std::fmin(y, 0.0);
  if (up > 1e45) y = std::fmax(y, 0.0);
}

void repairprices() {
  ZanRowMngt& r = zanrowmngtstruct;
  Array1<double>& y = r.duals;
  auto inrange = [&](int i) { return i >= 1 && i <= y.size(); };
  for (int i = 1; i <= r.rootsizerow && inrange(i); ++i) signrepair(y(i), r.rootlr(i), r.rootur(i));
  for (int i = 1; i <= r.gcutsizerow; ++i)
    if (r.glpind(i) >= 0 && inrange(r.glpind(i))) signrepair(y(r.glpind(i)), r.glr(i), r.gur(i));
  for (int i = 1; i <= r.lcutsizerow; ++i)
    if (r.llpind(i) >= 0 && inrange(r.llpind(i))) signrepair(y(r.llpind(i)), r.llr(i), r.lur(i));
}

}  // namespace

void zansmoothsolution_(int n, Array1<double>& x, Array1<double>& marg, double& value,
                        const Array1<double>& lb, const Array1<double>& ub, int& status,
                        Array1<double>& prices, int m) {
  const double inf = zanspace.infinity;
  if (std::isnan(value)) value = inf, status = zanlpstatus::kTrouble;
  for (int i = 1; i <= n; ++i) {
    if (std::isnan(x(i))) x(i) = lb(i), status = zanlpstatus::kTrouble;
    if (std::isnan(marg(i))) marg(i) = 0, status = zanlpstatus::kTrouble;
  }
  for (int j = 1; j <= m; ++j)
    if (std::isnan(prices(j))) prices(j) = 0, status = zanlpstatus::kTrouble;
  for (int i = 1; i <= n; ++i)
    if (std::fabs(x(i)) < 1e-10) x(i) = 0;
  for (int i = 1; i <= n; ++i)
    if (x(i) < lb(i)) x(i) = lb(i);
  for (int i = 1; i <= n; ++i)
    if (x(i) > ub(i)) x(i) = ub(i);
  if (status != zanlpstatus::kUnbounded)
    for (int i = 1; i <= n; ++i)
      if (std::fabs(marg(i)) < 1e-10 || (lb(i) + 1e-5 < x(i) && x(i) < ub(i) - 1e-5)) marg(i) = 0;
  for (int j = 1; j <= m; ++j)
    if (std::fabs(prices(j)) < 1e-10) prices(j) = 0;
  repairprices();
  double t = std::fmin(static_cast<double>(0.1f) * zanspace.epsa, 1e-10);
  if (std::isnan(t)) t = 1e-10;
  if (std::fabs(value) <= t) value = 0;
  else if (value > inf) value = inf;
  else if (value < -inf) value = -inf;
}
