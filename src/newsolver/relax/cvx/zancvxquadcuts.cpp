// Cuts of a round through the quadratic blocks, the second-order cones and the simultaneous
// squares: the form of a block in its eigen-coordinates bounded by tangents on its convex
// directions and secants over the box on its concave ones, the tangent of a cone's norm, and
// the two relations between a product and the squares of its factors.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "newsolver/core/zanspace.h"
#include "newsolver/reduce/zanreduce.h"
#include "newsolver/relax/cvx/zancvxcurv.h"
#include "newsolver/relax/cvx/zancvxquad.h"
#include "newsolver/relax/cvx/zancvxstruct.h"

namespace {

using zancvxrules::kMissing;
using zancvxrules::kSmallViol;
using zancvxstruct::cvx;
using zancvxstruct::wk;

std::size_t sz(int i) { return static_cast<std::size_t>(i); }

bool unusable(double v, double big) { return !(v < big && v > -big); }
double clean(double v) { return std::fabs(v) < 1e-12 ? 0.0 : v; }
bool acceptable(double v) { return std::fabs(v) >= 1e-8 && std::fabs(v) <= 1e8; }

// Appends the row when its coefficients pass the acceptance rule.
bool appendChecked(ZanCvxRows& b, const std::vector<int>& cols, std::vector<double>& vals,
                   double r, double big) {
  for (double& v : vals) v = std::fabs(v) <= 1e-12 ? 0.0 : v;
  if (!zancvxrowcoefok_(vals)) return false;
  if (!zancvxappendrow_(b, static_cast<int>(cols.size()), cols.data(), vals.data(), -big, r))
    return false;
  ++cvx.ncuts;
  return true;
}

// ---- Quadratic blocks ---------------------------------------------------------------------

// Bounds of the eigen-directions from..to over the box; false when one is infinite.
bool directionBounds(int n, int from, int to, double big) {
  for (int j = 1; j <= n; ++j)
    if (wk.xl(j) <= -big || wk.xu(j) >= big) return false;
  for (int i = from; i <= to; ++i) {
    double lo = 0, up = 0;
    for (int j = 1; j <= n; ++j) {
      const double v = wk.vec(j, i);
      lo += v >= 0 ? v * wk.xl(j) : v * wk.xu(j);
      up += v >= 0 ? v * wk.xu(j) : v * wk.xl(j);
    }
    if (lo <= -big || up >= big) return false;
    wk.ly(i) = lo;
    wk.uy(i) = up;
  }
  return true;
}

// Loads block k at the round's point: false when a bound or a value cannot be used.
bool loadBlock(int k, const Array1<int>& jalin, ZanCvxRound& rd) {
  const zancvxstruct::ZanCvxQuad& q = zancvxstruct::quad[sz(k - 1)];
  const int n = q.nvars, m = q.nterms;
  for (int j = 1; j <= n; ++j) {
    const int v = q.vars(j);
    wk.ix(j) = v;
    wk.xl(j) = rd.xl(v), wk.xu(j) = rd.xu(v), wk.x0(j) = rd.x(v);
    if (wk.xl(j) >= rd.big || wk.xu(j) <= -rd.big || unusable(wk.x0(j), rd.big)) return false;
  }
  for (int i = 1; i <= n; ++i) {
    wk.lambda(i) = q.eigval(i);
    for (int j = 1; j <= n; ++j) wk.vec(j, i) = q.eigvec(j, i);
  }
  const bool objective = cvx.objquad == 1 && k > cvx.nquad - cvx.nobjquad;
  for (int t = 1; t <= m; ++t) {
    wk.atr(t) = q.coef(t);
    const int p = objective ? cvx.objstart + q.lin(t) : q.lin(t);
    if (p < 1 || p > jalin.size()) return false;
    wk.itr(t) = jalin(p);
  }
  for (int i = 1; i <= n; ++i) {
    double y = 0;
    for (int j = 1; j <= n; ++j) y += wk.vec(j, i) * wk.x0(j);
    wk.y0(i) = y;
    wk.ly(i) = wk.uy(i) = 0;
    if (unusable(y, rd.big)) return false;
  }
  return true;
}

// What the eigenvalues stored as 0 may take from the side-0 (below the form) or the side-1
// (above it) estimate of block q over the loaded box: the size of the dropped eigenvalues of
// the opposite sign times the largest square of a zero eigen-coordinate over the box (each
// eigenvector entry stored as 0 may have been up to 1e-10). 0 when nothing of that sign was
// dropped beyond the rounding of the decomposition; infinite when the box does not bound it.
double droppedPart(const zancvxstruct::ZanCvxQuad& q, int n, int side) {
  const double size = side == 0 ? q.zeroneg : q.zeropos;
  double norm = 0;
  for (int i = 1; i <= n; ++i) norm += wk.lambda(i) * wk.lambda(i);
  if (!(size > 32.0 * n * std::numeric_limits<double>::epsilon() * std::sqrt(norm))) return 0;
  double most = 0;
  for (int i = 1; i <= n; ++i) {
    if (wk.lambda(i) != 0) continue;
    double lo = 0, up = 0;
    for (int j = 1; j <= n; ++j) {
      const double v = wk.vec(j, i);
      if (v == 0) {
        const double e = 1e-10 * std::max(std::fabs(wk.xl(j)), std::fabs(wk.xu(j)));
        lo -= e, up += e;
      } else {
        lo += v > 0 ? v * wk.xl(j) : v * wk.xu(j);
        up += v > 0 ? v * wk.xu(j) : v * wk.xl(j);
      }
    }
    most = std::max({most, lo * lo, up * up});
  }
  return size * most;
}

// The violation of block k's cut of the given side with the dropped part A allowed for;
// false when A has no finite bound on the box.
bool allowedViolation(const zancvxstruct::ZanCvxQuad& q, const ZanCvxRound& rd, int side,
                      double& viol, double& scale) {
  const int n = q.nvars;
  const double A = droppedPart(q, n, side);
  if (!(A < rd.big)) return false;
  viol = 0, scale = 1;
  zancvxquadcutoff_(rd.x, n, q.nterms, q.nneg, viol, side, scale);
  if (A > 0) {
    viol = (scale != 1 ? scale * kSmallViol : viol) - A;
    zancvxquadcutoff_(rd.x, n, q.nterms, q.nneg, viol, 2, scale);
  }
  return true;
}

void blockCut(int k, const Array1<int>& jalin, ZanCvxRound& rd) {
  const zancvxstruct::ZanCvxQuad& q = zancvxstruct::quad[sz(k - 1)];
  const int n = q.nvars, m = q.nterms, kneg = q.nneg;
  if (!loadBlock(k, jalin, rd)) return;
  double viol = 0, scale = 1;
  if (q.side == 0 || q.side == 2) {
    if ((kneg == 0 || directionBounds(n, 1, kneg, rd.big)) &&
        allowedViolation(q, rd, 0, viol, scale)) {
      if (viol >= 1e-5 && zancvxquadcut_(k, n, m, kneg, rd.rows, rd.big, 0, scale)) return;
      if (viol >= 1e-5) return;
    }
    if (q.side == 0) return;
  }
  if (kneg < n && !directionBounds(n, kneg + 1, n, rd.big)) return;
  if (!allowedViolation(q, rd, 1, viol, scale)) return;
  if (viol >= 1e-5) (void)zancvxquadcut_(k, n, m, kneg, rd.rows, rd.big, 1, scale);
}

// ---- Cones --------------------------------------------------------------------------------

void coneCut(const zancvxstruct::ZanCvxSoc& c, const Array1<int>& jalin,
             const Array1<double>& alin, ZanCvxRound& rd) {
  const int n = c.nterms;
  for (int i = 1; i <= n; ++i) {
    wk.c(i) = c.coefs(i);
    wk.ix(i) = c.vars(i);
    wk.x0(i) = rd.x(c.vars(i));
    if (!(std::fabs(wk.x0(i)) <= 1e8)) return;
  }
  if (c.rowstart < 1 || c.rowstart + n - 1 > jalin.size()) return;
  double total = 0, q = 0;
  for (int e = c.rowstart; e < c.rowstart + n; ++e) total += alin(e) * rd.x(jalin(e));
  for (int i = 1; i <= n; ++i) q += wk.c(i) * wk.x0(i) * wk.x0(i);
  if (!(q > -rd.big && q < rd.big) || q - total < 1e-5) return;
  const int v = c.vars(c.negpos);
  (void)zancvxsoccut_(n, c.negpos, wk.c, wk.ix, wk.x0, rd.xl(v), rd.xu(v), rd.rows, rd.big);
}

// ---- Simultaneous squares ----------------------------------------------------------------

void squareCut(int t, ZanCvxRound& rd) {
  const zancvxstruct::ZanCvxMultq& r = zancvxstruct::multtermq[sz(t - 1)];
  const int x = r.xsmall, y = r.xlarge;
  constexpr double e = 1e-8;
  if (rd.xu(x) - rd.xl(x) < e || rd.xu(y) - rd.xl(y) < e) return;
  const double x0 = rd.x(x), y0 = rd.x(y);
  const double X0 = rd.x(r.auxes[0]), Y0 = rd.x(r.auxes[1]), W0 = rd.x(r.auxes[2]);
  for (double v : {x0, y0, X0, Y0, W0})
    if (unusable(v, rd.big)) return;
  const double gx = X0 - x0 * x0, gy = Y0 - y0 * y0;
  const bool productAbove = X0 * Y0 < W0 * W0 - e;
  if (gy < e || gx < e) {
    if (productAbove) (void)zancvxsiqcut1_(t, X0, W0, Y0, rd.rows, rd.big);
    return;
  }
  const double d = std::sqrt(gx * gy);
  if (W0 > x0 * y0 + d + e)
    (void)zancvxsiqcut2_(t, x0, y0, X0, W0, Y0, 0, rd.rows, rd.big);
  else if (W0 < x0 * y0 - d - e)
    (void)zancvxsiqcut2_(t, x0, y0, X0, W0, Y0, 1, rd.rows, rd.big);
}

}  // namespace

void zancvxquadstages_(const Array1<int>& jalin, const Array1<double>& alin, ZanCvxRound& rd) {
  if (zanspace.cvxmultiqcut == 1)
    for (int k = 1; k <= cvx.nquad; ++k) blockCut(k, jalin, rd);
  for (int s = 1; s <= cvx.nsoc; ++s) coneCut(zancvxstruct::soc[sz(s - 1)], jalin, alin, rd);
  for (int t = 1; t <= cvx.nmultq; ++t) squareCut(t, rd);
}

void zancvxquadcutoff_(const Array1<double>& point, int n, int m, int kneg, double& violation,
                       int side, double& scale) {
  scale = 1;
  double L = 0;
  for (int t = 1; t <= m; ++t) L += wk.atr(t) * point(wk.itr(t));
  const auto secant = [](int i) {
    return wk.lambda(i) * ((wk.ly(i) + wk.uy(i)) * wk.y0(i) - wk.ly(i) * wk.uy(i));
  };
  const auto square = [](int i) { return wk.lambda(i) * wk.y0(i) * wk.y0(i); };
  double v = violation;
  if (side == 0 || side == 1) {
    double u = 0;
    for (int i = 1; i <= n; ++i) u += (i <= kneg) == (side == 0) ? secant(i) : square(i);
    v = side == 0 ? u - L : L - u;
  }
  if (v > 1e-8 && v < 1e-5) {
    scale = v / kSmallViol;
    v = kSmallViol;
  }
  violation = v;
}

bool zancvxquadcut_(int k, int n, int m, int kneg, ZanCvxRows& b, double big, int side,
                    double scale) {
  const zancvxstruct::ZanCvxQuad& q = zancvxstruct::quad[sz(k - 1)];
  const double s = scale;
  const bool low = side == 0;
  double r = 0;
  for (int i = 1; i <= n; ++i) {
    const bool secant = (i <= kneg) == low;
    r += secant ? wk.lambda(i) * wk.ly(i) * wk.uy(i) : wk.lambda(i) * wk.y0(i) * wk.y0(i);
  }
  // The eigenvalues stored as 0 move the form by up to their dropped part on the box.
  const double dropped = droppedPart(q, n, side == 0 ? 0 : 1);
  if (!(dropped < big)) return false;
  r = ((low ? r : -r) + dropped) / s;
  if (!(std::fabs(r) <= 1e10)) return false;
  r = clean(r);
  static std::vector<int> cols;
  static std::vector<double> vals;
  cols.clear();
  vals.clear();
  for (int j = 1; j <= n; ++j) {
    double a = 0;
    for (int i = 1; i <= n; ++i) {
      const bool secant = (i <= kneg) == low;
      a += secant ? (wk.ly(i) + wk.uy(i)) * wk.lambda(i) * wk.vec(j, i)
                  : 2 * wk.lambda(i) * wk.y0(i) * wk.vec(j, i);
    }
    a = (low ? a : -a) / s;
    if (!(std::fabs(a) <= 1e8)) return false;
    cols.push_back(wk.ix(j));
    vals.push_back(clean(a));
  }
  for (int t = 1; t <= m; ++t) {
    const double d = (low ? -wk.atr(t) : wk.atr(t)) / s;
    if (q.linpos(t) != 0) {
      vals[sz(static_cast<int>(vals.size()) - q.linpos(t))] += d;
      continue;
    }
    cols.push_back(wk.itr(t));
    vals.push_back(d);
  }
  return appendChecked(b, cols, vals, r, big);
}

bool zancvxsoccut_(int n, int r, const Array1<double>& c, const Array1<int>& vars,
                   const Array1<double>& x0, double xrl, double xru, ZanCvxRows& b, double big) {
  // sqrt(sum of c_i*x_i^2, i != r) <= sqrt(-c_r)*|x_r| holds with x_r of one sign only; a
  // cone variable whose range holds 0 inside gets no cut. The norm must be convex: no
  // negative weight besides the cone's.
  if (!(xrl >= 0) && !(xru <= 0)) return false;
  const double sign = xrl >= 0 ? 1.0 : -1.0;
  double S = 0;
  for (int i = 1; i <= n; ++i) {
    if (i == r) continue;
    if (c(i) < 0) return false;
    double f = 0, g = 0;
    zanmonofg_(x0(i), 2, f, g, c(i), kMissing, big);
    if (f >= big || f <= -big || zancvxrules::missing(g)) return false;
    wk.grad(i) = g;
    S += f;
  }
  double F = 0, G = 0;
  zanmonofg_(S, 0.5, F, G, 1, kMissing, big);
  if (F >= big || zancvxrules::missing(G) || !(F > 0)) return false;
  static std::vector<int> cols;
  static std::vector<double> vals;
  cols.assign(vars.data(), vars.data() + n);
  vals.assign(sz(n), 0.0);
  for (int i = 1; i <= n; ++i) {
    if (i == r) {
      vals[sz(i - 1)] = -sign * std::sqrt(-c(r));
      continue;
    }
    const double a = clean(wk.grad(i) * G);
    if (a != 0 && !acceptable(a)) return false;
    vals[sz(i - 1)] = a;
  }
  // The cone coefficient takes part in the ratio test only.
  std::vector<double> all = vals;
  std::rotate(all.begin() + (r - 1), all.begin() + r, all.end());
  if (!zancvxrowcoefok_(all)) return false;
  if (!zancvxappendrow_(b, n, cols.data(), vals.data(), -big, 0.0)) return false;
  ++cvx.ncuts;
  return true;
}

bool zancvxsiqcut1_(int t, double X0, double W0, double Y0, ZanCvxRows& b, double big) {
  const zancvxstruct::ZanCvxMultq& m = zancvxstruct::multtermq[sz(t - 1)];
  if (X0 < 1e-8 || Y0 < 1e-8) return false;
  const double S = std::sqrt(X0 * Y0);
  double v = 0;
  bool upper = false;
  if (W0 > S) v = W0 - S, upper = true;
  else if (W0 < -S) v = -S - W0;
  else return false;
  if (v <= 1e-10) return false;
  const double s = v >= 1e-5 ? 1.0 : 1e-5 / v;
  const double h = std::sqrt(Y0 / X0);
  if (!(h * h >= 1e-8 && h * h <= 1e8)) return false;
  const double coef[3] = {-(h / 2) * s, -(1 / (2 * h)) * s, upper ? s : -s};
  if (!acceptable(coef[0]) || !acceptable(coef[1])) return false;
  int cols[3];
  double vals[3];
  for (int k = 0; k < 3; ++k) {
    const int p = m.auxorder[k];
    cols[k] = m.auxes[p - 1];
    vals[k] = coef[p - 1];
  }
  if (!zancvxappendrow_(b, 3, cols, vals, -big, 0.0)) return false;
  ++cvx.ncuts;
  return true;
}

bool zancvxsiqcut2_(int t, double x0, double y0, double X0, double W0, double Y0,
                    int direction, ZanCvxRows& b, double big) {
  const zancvxstruct::ZanCvxMultq& m = zancvxstruct::multtermq[sz(t - 1)];
  const double h = std::sqrt((Y0 - y0 * y0) / (X0 - x0 * x0));
  if (std::isnan(h) || h < 1e-8 || !std::isfinite(h)) return false;
  const double root = std::sqrt((X0 - x0 * x0) * (Y0 - y0 * y0));
  double c[5];   // x, y, X, Y, W
  double r = 0;
  if (direction == 0) {
    if (W0 - (x0 * y0 + root) < 1e-5) return false;
    c[0] = h * x0 - y0, c[1] = y0 / h - x0, c[4] = 1;
    r = (h / 2) * x0 * x0 - x0 * y0 + y0 * y0 / (2 * h);
  } else {
    if ((x0 * y0 - root) - W0 < 1e-5) return false;
    c[0] = h * x0 + y0, c[1] = x0 + y0 / h, c[4] = -1;
    r = (h / 2) * x0 * x0 + x0 * y0 + y0 * y0 / (2 * h);
  }
  c[2] = -h / 2, c[3] = -1 / (2 * h);
  if (!(std::fabs(r) <= 1e8)) return false;
  std::vector<double> vals = {c[0], c[1]};
  std::vector<int> cols = {m.xsmall, m.xlarge};
  for (int k = 0; k < 3; ++k) {
    const int p = m.auxorder[k];
    cols.push_back(m.auxes[p - 1]);
    vals.push_back(c[p + 1]);
  }
  for (double& v : vals) {
    v = clean(v);
    if (v != 0 && !acceptable(v)) return false;
  }
  if (!zancvxrowcoefok_(vals)) return false;
  r = clean(r);
  if (!zancvxappendrow_(b, 5, cols.data(), vals.data(), -big, r)) return false;
  ++cvx.ncuts;
  return true;
}
