// Certificates of a node LP result against the LP's own rows: primal feasibility of a point,
// dual feasibility of prices and reduced costs, and infeasibility of the rows over the box.
#include <cmath>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/lp/zanlp.h"
#include "newsolver/lp/zanlplimits.h"
#include "newsolver/lp/zanrowmngt.h"

namespace {

constexpr double kTiny = 2.7755575615628914e-17;  // 2^-55: terms at such |x| are left out
// Share of the summed magnitudes that an infeasibility proof must clear, well above the
// rounding of its sums.
constexpr double kFarkasRounding = 1e-12;

// One row of the node LP as the checks see it.
struct LpRow {
  const double* a;  // values, 0-based from the row's first entry
  const int* ja;    // 1-based columns
  int len;
  double lo, up;
  int lprow;        // row of the LP (index into duals)
};

// Calls f(row) for the root rows, then the loaded global cuts, then the loaded local cuts;
// stops and returns false as soon as f returns false.
template <class F>
bool eachrow(F f) {
  const ZanRowMngt& r = zanrowmngtstruct;
  auto row = [](const Array1<double>& a, const Array1<int>& ia, const Array1<int>& ja, int i,
                double lo, double up, int lprow) {
    const int beg = ia(i);
    return LpRow{a.data() + beg - 1, ja.data() + beg - 1, ia(i + 1) - beg, lo, up, lprow};
  };
  for (int i = 1; i <= r.rootsizerow; ++i)
    if (!f(row(r.aroot, r.iaroot, r.jaroot, i, r.rootlr(i), r.rootur(i), i))) return false;
  for (int i = 1; i <= r.gcutsizerow; ++i)
    if (r.glpind(i) >= 0 && !f(row(r.gacut, r.giacut, r.gjacut, i, r.glr(i), r.gur(i), r.glpind(i))))
      return false;
  for (int i = 1; i <= r.lcutsizerow; ++i)
    if (r.llpind(i) >= 0 && !f(row(r.lacut, r.liacut, r.ljacut, i, r.llr(i), r.lur(i), r.llpind(i))))
      return false;
  return true;
}

double relfactor() {
  const double r = zanspace.relconfeastol;
  return std::isnan(r) || r < 1e-8 ? 1e-8 : r;
}

double price(const LpRow& row) {
  const Array1<double>& y = zanrowmngtstruct.duals;
  return row.lprow >= 1 && row.lprow <= y.size() ? y(row.lprow) : 0.0;
}

// Magnitude of the terms that were summed into the residual g(j) of column j: the objective
// coefficient, the reduced cost and the row entries weighted by their prices.
void termscale(const Array1<double>& obj, const Array1<double>& marg, int n,
               Array1<double>& scale) {
  for (int j = 1; j <= n; ++j) scale(j) = std::fabs(obj(j)) + std::fabs(marg(j));
  eachrow([&](const LpRow& row) {
    const double y = price(row);
    if (y == 0) return true;
    for (int p = 0; p < row.len; ++p) scale(row.ja[p]) += std::fabs(y * row.a[p]);
    return true;
  });
}

// Least value of g.x over the box, into out; false when it is unbounded below, that is when
// a residual beyond rounding noise meets a missing bound.
bool residualterm(const Array1<double>& g, const Array1<double>& lb, const Array1<double>& ub,
                  const Array1<double>& obj, const Array1<double>& marg, int n, double& out) {
  constexpr double kNoise = 1e-13;   // relative size of a residual that is rounding only
  Array1<double> scale;
  bool scaled = false;
  out = 0;
  for (int j = 1; j <= n; ++j) {
    if (g(j) == 0) continue;
    const double b = g(j) > 0 ? lb(j) : ub(j);
    if (std::fabs(b) < kLpCheckMissing) {
      out += g(j) * b;
      continue;
    }
    if (!scaled) {
      if (zanmem::zanchksizereal(scale, n) != 0) return false;
      termscale(obj, marg, n, scale);
      scaled = true;
    }
    if (std::fabs(g(j)) > kNoise * std::fmax(1.0, scale(j))) return false;
  }
  return true;
}

// Scratch vector of the checks, lpnumcols long; false when it cannot be had.
bool scratch(int n) { return zanmem::zanchksizereal(zanspace.xcoeff, n > 0 ? n : 1) == 0; }

// Into the scratch g: obj minus the priced rows (price times row); returns the sum of price
// times the side its sign calls for. With dropabsent a price whose side is absent is taken
// as 0. The scratch must hold n entries.
double pricedresidual(const Array1<double>& obj, int n, bool dropabsent) {
  Array1<double>& g = zanspace.xcoeff;
  for (int j = 1; j <= n; ++j) g(j) = obj(j);
  double sum = 0;
  eachrow([&](const LpRow& row) {
    const double y = price(row);
    const double side = y > 0 ? row.lo : row.up;
    if (y == 0 || (dropabsent && !(std::fabs(side) < kLpCheckMissing))) return true;
    for (int p = 0; p < row.len; ++p) g(row.ja[p]) -= y * row.a[p];
    sum += y * side;
    return true;
  });
  return sum;
}

}  // namespace

double zanlpchecktol_(double side) {
  return std::fmax(std::fabs(side) * relfactor(), zanspace.absconfeastol);
}

int zanlpcheckprimfeas_(const Array1<double>& x, const Array1<double>& lb,
                        const Array1<double>& ub) {
  const auto tol = zanlpchecktol_;
  for (int j = 1; j <= zanrowmngtstruct.lpnumcols; ++j) {
    if (lb(j) > -kLpCheckMissing && x(j) < lb(j) - tol(lb(j))) return 0;
    if (ub(j) < kLpCheckMissing && x(j) > ub(j) + tol(ub(j))) return 0;
  }
  const bool ok = eachrow([&](const LpRow& row) {
    double act = 0;
    for (int p = 0; p < row.len; ++p) {
      const double v = x(row.ja[p]);
      if (std::fabs(v) > kTiny) act += row.a[p] * v;
    }
    if (row.lo > -kLpCheckMissing && act < row.lo - tol(row.lo)) return false;
    if (row.up < kLpCheckMissing && act > row.up + tol(row.up)) return false;
    return true;
  });
  return ok ? 1 : 0;
}

int zanlpcheckdualfeas_(const Array1<double>& x, const Array1<double>& lb,
                        const Array1<double>& ub, const Array1<double>& obj,
                        const Array1<double>& marg, double& dualobj) {
  const ZanSpace& z = zanspace;
  const int n = zanrowmngtstruct.lpnumcols;
  const double r = relfactor();
  auto tol = [&](int j) { return std::fmax(std::fabs(obj(j)) * r, z.absconfeastol); };
  for (int j = 1; j <= n; ++j) {
    if (ub(j) < lb(j) + z.boxtol) continue;
    if (x(j) > ub(j) - kTiny && marg(j) > tol(j)) return 0;
    if (x(j) < lb(j) + kTiny && marg(j) < -tol(j)) return 0;
  }
  if (!scratch(n)) return 0;
  Array1<double>& g = zanspace.xcoeff;
  double sum = pricedresidual(obj, n, false);
  for (int j = 1; j <= n; ++j) {
    g(j) -= marg(j);
    if (std::fabs(g(j)) > tol(j)) return 0;
  }
  for (int j = 1; j <= n; ++j) {
    if (marg(j) > 0) sum += marg(j) * lb(j);
    else if (marg(j) < 0) sum += marg(j) * ub(j);
  }
  // The residual g is within tolerance but not zero: obj.x = y.Ax + marg.x + g.x, so the
  // least value of g.x over the box belongs to the bound. On a wide box it is far from
  // negligible (1e-8 times 1e10 is 100). Where the bound that g's sign calls for is missing,
  // the prices prove nothing unless g is rounding noise.
  double residual = 0;
  if (!residualterm(g, lb, ub, obj, marg, n, residual)) return 0;
  dualobj = sum + residual;
  return 1;
}

int zanlplagrangebound_(const Array1<double>& lb, const Array1<double>& ub,
                        const Array1<double>& obj, Array1<double>& marg, double& bound) {
  const int n = zanrowmngtstruct.lpnumcols;
  if (!scratch(n)) return 0;
  const Array1<double>& g = zanspace.xcoeff;
  // A price whose side is absent is taken as 0, which any price may be.
  const double sum = pricedresidual(obj, n, true);
  double residual = 0;
  if (!residualterm(g, lb, ub, obj, marg, n, residual)) return 0;
  for (int j = 1; j <= n; ++j) marg(j) = g(j);
  bound = sum + residual;
  return 1;
}

int zanlpcheckinfeas_(const Array1<double>&, const Array1<double>& lb,
                      const Array1<double>& ub) {
  const int n = zanrowmngtstruct.lpnumcols;
  if (!scratch(n)) return 0;
  Array1<double>& g = zanspace.xcoeff;
  for (int j = 1; j <= g.size(); ++j) g(j) = 0;
  // The proof must hold for every point that the primal check accepts, not only for points
  // that meet the rows exactly: such a point misses row i by up to the tolerance of its side
  // and a column bound by up to the tolerance of the bound, so the combined row may miss by
  // the sum of those allowances weighted by |y_i| and |g_j|. Rows that miss the box by less
  // leave it empty only within the tolerances by which points are accepted (two rows asking
  // z = 0 and z >= 1.09e-8 over a box of a model whose optimum meets them within 1e-8), and
  // fathoming it could drop a point the search would take as feasible. On top of that the
  // margin grows with the magnitude of what is summed, to clear rounding.
  double s = 0, size = 0, allowance = 0;
  eachrow([&](const LpRow& row) {
    const double y = price(row);
    if (y == 0) return true;
    const double b = y > 0 ? row.lo : row.up;
    s -= y * b;
    size += std::fabs(y * b);
    allowance += std::fabs(y) * zanlpchecktol_(b);
    for (int p = 0; p < row.len; ++p) g(row.ja[p]) -= y * row.a[p];
    return true;
  });
  double t = 0;
  for (int j = 1; j <= n; ++j) {
    if (g(j) == 0) continue;
    const double b = g(j) > 0 ? lb(j) : ub(j);
    t += g(j) * b;
    size += std::fabs(g(j) * b);
    if (std::fabs(b) < kLpCheckMissing) allowance += std::fabs(g(j)) * zanlpchecktol_(b);
  }
  return s < t - std::fmax(1e-8, allowance + kFarkasRounding * size) ? 1 : 0;
}

int zanlpcheckfeas_(const Array1<double>& x, const Array1<double>& marg, double& value,
                    double& dualobj, const Array1<double>& lb, const Array1<double>& ub,
                    const Array1<double>& obj, int usedual, int& dualok) {
  const int primal = zanlpcheckprimfeas_(x, lb, ub);
  value = 0;
  for (int j = 1; j <= zanrowmngtstruct.lpnumcols; ++j) value += obj(j) * x(j);
  dualok = 0;
  if (usedual == 0) return primal;
  dualok = zanlpcheckdualfeas_(x, lb, ub, obj, marg, dualobj);
  const double tol = std::fabs(value) <= 1 ? zanspace.contol : std::fabs(value) * zanspace.contol;
  return dualok == 1 && std::fabs(dualobj - value) <= tol ? 1 : 0;
}
