// The normalisation every cut of a convex item passes before it enters the row buffer, and
// the cuts of power products A*x_1^p_1*...*x_n^p_n (all x_i > 0) against the node bounds of
// their output: a product is turned into the relation W^e*x_j <= Q^e (or >=), Q the product of
// the other factors and e = -1/p_j, whose one side is convex or concave; a ratio of two powers
// becomes a ratio of two variables.
#include <algorithm>
#include <cmath>
#include <vector>

#include "newsolver/reduce/zanreduce.h"
#include "newsolver/relax/cvx/zancvxcurv.h"
#include "newsolver/relax/cvx/zancvxparts.h"
#include "newsolver/relax/cvx/zancvxstruct.h"

namespace {

using zancvxrules::kMissing;
using zancvxrules::kSmallViol;

double clean(double v) { return std::fabs(v) < 1e-12 ? 0.0 : v; }

bool acceptable(double v) { return std::fabs(v) >= 1e-8 && std::fabs(v) <= 1e8; }

// Scale of a small violation: the row divided by it is violated by 1.1e-5.
double smallScale(double v) { return v >= 1e-5 ? 1.0 : v / kSmallViol; }

}  // namespace

bool zancvxrowcoefok_(const std::vector<double>& v) {
  const std::size_t J = v.size();
  if (J <= 1) return J == 0 || std::isfinite(v[0]);
  double lo = 0, hi = 0;
  for (std::size_t e = 0; e < J; ++e) {
    if (!std::isfinite(v[e])) return false;
    if (v[e] == 0) continue;
    if (e + 1 < J && !acceptable(v[e])) return false;
    const double m = std::fabs(v[e]);
    lo = lo == 0 ? m : std::min(lo, m);
    hi = std::max(hi, m);
  }
  return lo == 0 || (hi / lo <= 1e8);
}

void zancvxaddcut_(int k, int& nrow, int& nnz, Array1<int>& rowia, Array1<double>& rowlr,
                   Array1<double>& rowur, Array1<int>& rowja, Array1<double>& rowa, double& r,
                   double big, const Array1<int>& merge) {
  using zancvxstruct::wk;
  const zancvxstruct::ZanCvxItem& it = zancvxstruct::cx[static_cast<std::size_t>(k - 1)];
  if (!(std::fabs(r) <= 1e10)) return;
  r = clean(r);
  // A power product has no output among its entries; every other item keeps its output last.
  const bool keepLast = it.group != 5;
  static std::vector<int> cols;
  static std::vector<double> vals;
  cols.clear();
  vals.clear();
  int q = 1;
  for (int i = 1; i <= it.nvars; ++i) {
    const bool fixed = wk.fixvars(i) != 0;
    if (merge(i) != 0 && !cols.empty()) {
      if (!fixed) vals.back() += clean(wk.ac(q++));
      continue;
    }
    if (fixed && !(keepLast && i == it.nvars)) continue;
    const int col = it.indices(i);
    const double v = clean(wk.ac(q++));
    // A variable met again (not next to its first entry) adds to that entry.
    const auto at = std::find(cols.begin(), cols.end(), col);
    if (at != cols.end()) {
      vals[static_cast<std::size_t>(at - cols.begin())] += v;
    } else {
      cols.push_back(col);
      vals.push_back(v);
    }
  }
  for (double& v : vals) v = clean(v);
  if (cols.empty() || !zancvxrowcoefok_(vals)) return;
  ZanCvxRows b{rowa, rowia, rowja, nnz, nrow, rowlr, rowur};
  if (zancvxappendrow_(b, static_cast<int>(cols.size()), cols.data(), vals.data(), -big, r))
    ++zancvxstruct::cvx.ncuts;
}

void zancvxqcvcc_(const Array1<double>& x0, int n, const Array1<double>& p, int& cls, double& e,
                  int& j, int& flag) {
  cls = -1;
  if (n == 2 && std::fabs(p(1) + p(2)) <= 1e-8) {
    cls = 0;
    flag = p(1) <= 0 ? 1 : 0;
    e = 1 / std::fabs(p(1));
    return;
  }
  if (n <= 0) {
    cls = 1;
    flag = 1;
    return;
  }
  double S = 0;
  bool completed = true;
  j = 0;
  for (int i = 1; i <= n; ++i) {
    S += p(i);
    if (p(i) > 0) {
      if (j != 0) {
        completed = false;
        break;
      }
      j = i;
      e = -1 / p(i);
    }
  }
  if (completed && S >= -1e-8 && S < 0.99999999) {
    cls = 1;
    flag = 1;
    return;
  }
  j = 0;
  double sum = 0;
  bool nonnegative = true;
  for (int i = 1; i <= n; ++i) {
    sum += p(i);
    nonnegative = nonnegative && p(i) >= 0;
  }
  if (nonnegative && sum >= 1.00000001) {
    cls = 2;
    flag = 0;
    j = n;
    for (int i = 1; i <= n; ++i) {
      if (x0(i) < 0.001 || x0(i) > 1000) {
        j = i;
        break;
      }
    }
    e = -1 / p(j);
    return;
  }
  for (int i = 1; i <= n; ++i) {
    if (p(i) >= 0) continue;
    if (j != 0) return;   // a second negative exponent
    j = i;
    e = -1 / p(i);
  }
  if (j == 0 || sum > 1e-8) return;
  cls = 2;
  flag = 1;
}

void zancvxqccut_(int n, const Array1<double>& x0, const Array1<double>& p, int side, double W,
                  double e, int j, int neg, double& r, Array1<double>& coef, int& made,
                  double& viol, double big) {
  using zancvxstruct::wk;
  made = 0;
  // The relation is raised to the power e, which needs a positive bound.
  if (j < 1 || j > n || !(W > 0) || !std::isfinite(W)) return;
  double P = 1;
  for (int i = 1; i <= n; ++i) {
    double f = 0, g = 0;
    zanmonofg_(x0(i), p(i), f, g, 1, kMissing, big);
    if (zancvxrules::missing(g) || f >= big || std::isnan(f)) return;
    wk.f0(i) = f;
    wk.grad(i) = g;
    P *= f;
  }
  double v = viol;
  if (side == 1) v = P - W;
  else if (side == 2) v = W - P;
  if (!(v >= 1e-10)) return;
  const double We = std::pow(W, e);
  const double A = We * x0(j), Q = P / wk.f0(j), B = std::pow(Q, e);
  v = neg == 1 ? A - B : B - A;
  if (!(v >= 1e-8) || !std::isfinite(v)) return;
  const double s = smallScale(v);
  const double dQ = e * std::pow(Q, e - 1);
  coef(j) = -We;
  r = -B;
  for (int i = 1; i <= n; ++i) {
    if (i == j) continue;
    double g = wk.grad(i) * dQ;
    for (int l = 1; l <= n; ++l)
      if (l != i && l != j) g *= wk.f0(l);
    coef(i) = g;
    r += g * x0(i);
  }
  const double sgn = neg == 1 ? -1.0 : 1.0;
  for (int i = 1; i <= n; ++i) coef(i) = sgn * coef(i) / s;
  r = sgn * r / s;
  for (int i = 1; i <= n; ++i)
    if (!std::isfinite(coef(i))) return;
  if (!std::isfinite(r)) return;
  viol = v >= 1e-5 ? v : kSmallViol;
  made = 1;
}

void zancvxqlcut_(int n, const Array1<double>& x0, const Array1<double>&, double e, double lb,
                  double ub, double& r, Array1<double>& coef, int& made, double& viol, double,
                  int which) {
  made = 0;
  const int num = which == 0 ? 1 : n, den = which == 0 ? n : 1;
  if (!(x0(den) > 0)) return;
  const double q = x0(num) / x0(den);
  // lb <= q^(1/e) gives q >= lb^e only for a positive lb; an upper bound below 0 leaves no
  // point to keep.
  double v = lb > 0 ? std::pow(lb, e) - q : 0;
  if (v > 1e-8 && std::isfinite(v)) {
    const double s = smallScale(v);
    coef(num) = -1 / s;
    coef(den) = std::pow(lb, e) / s;
  } else {
    v = ub >= 0 ? q - std::pow(ub, e) : 0;
    if (!(v > 1e-8) || !std::isfinite(v)) return;
    const double s = smallScale(v);
    coef(num) = 1 / s;
    coef(den) = -std::pow(ub, e) / s;
  }
  r = 0;
  viol = v >= 1e-5 ? v : kSmallViol;
  made = 1;
}
