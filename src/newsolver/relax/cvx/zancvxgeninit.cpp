// Initial outer approximation of a node: secants and equal-angle tangents of the univariate
// items, the rows of the absolute values, and the McCormick and quotient rows of every
// bilinear term, all from the node's bounds.
#include <algorithm>
#include <cmath>

#include "newsolver/core/zancore.h"
#include "newsolver/reduce/zanreduce.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxcurv.h"
#include "newsolver/relax/cvx/zancvxparts.h"
#include "newsolver/relax/cvx/zancvxstruct.h"

namespace {

using zancvxrules::kMissing;
using zancvxstruct::cx;

const zancvxstruct::ZanCvxItem& item(int k) { return cx[static_cast<std::size_t>(k - 1)]; }

// The item's side, exchanged for a negative coefficient (the rows are then built for |a|*f).
int sideOf(const zancvxstruct::ZanCvxItem& it, double a) {
  const int s = it.cuttype;
  if (a < 0 && s == 0) return 1;
  if (a < 0 && s == 1) return 0;
  return s;
}

bool usable(double l, double u, double big) { return l < big && u > -big && u - l >= 1e-8; }

void monoItem(const zancvxstruct::ZanCvxItem& it, const Array1<double>& xl,
              const Array1<double>& xu, double big, ZanCvxRows& b) {
  const int x = it.indices(1), w = it.indices(2);
  const double l = xl(x), u = xu(x), p = it.powers(1), a = it.coefficients(1);
  if (!usable(l, u, big)) return;
  int q = -2;
  zancvxisconvex_(1, p, l, u, q);
  if (q == -2) return;
  const int s = sideOf(it, a);
  if (q == 0) {
    const int cols[2] = {x, w};
    const double vals[2] = {a, -1};
    if (zancvxappendrow_(b, 2, cols, vals, 0, 0)) ++zancvxstruct::cvx.ncuts;
    return;
  }
  if (q == -1) {
    zancvxinitoacc_(x, w, l, u, p, s, a, big, b);
    return;
  }
  // Convex: the secant bounds f from above and the tangents from below; concave: reversed.
  const int secantSide = q == 1 ? 0 : 1;   // the side that does not want the secant
  if (s != secantSide && l > -big && u < big) {
    double fl = 0, fu = 0, g = 0;
    zanmonofg_(l, p, fl, g, 1, kMissing, big);
    zanmonofg_(u, p, fu, g, 1, kMissing, big);
    if (fl < big && fu < big) zancvxinitoaaff_(x, w, l, u, fl, fu, q == 1 ? 1 : 2, a, big, b);
  }
  if (s != 1 - secantSide) {
    double lo = 0, up = 0;
    int ok = 0;
    zancvxmonobounds_(l, u, p, lo, up, big, ok);
    if (ok == 1) zancvxinitoamono_(x, w, lo, up, p, q == 1 ? 1 : 2, a, l, u, big, b, 0, -1);
  }
}

void powItem(const zancvxstruct::ZanCvxItem& it, const Array1<double>& xl,
             const Array1<double>& xu, double big, ZanCvxRows& b) {
  const int x = it.indices(1), w = it.indices(2);
  const double l = xl(x), u = xu(x), p = it.powers(1), a = it.coefficients(1);
  if (p <= 0 || !usable(l, u, big)) return;
  const int s = sideOf(it, a);
  if (s != 0 && l > -big && u < big) {
    double fl = 0, fu = 0, g = 0;
    zanpowfg_(1, p, l, fl, g, kMissing, big);
    zanpowfg_(1, p, u, fu, g, kMissing, big);
    if (fl < big && fu < big) zancvxinitoaaff_(x, w, l, u, fl, fu, 1, a, big, b);
  }
  if (s != 1) {
    double lo = 0, up = 0;
    int ok = 0;
    zancvxpowbounds_(l, u, p, lo, up, ok);
    if (ok == 1) zancvxinitoapow_(x, w, lo, up, p, a, l, u, big, b);
  }
}

void logItem(const zancvxstruct::ZanCvxItem& it, const Array1<double>& xl,
             const Array1<double>& xu, double big, ZanCvxRows& b) {
  const int x = it.indices(1), w = it.indices(2);
  const double l = xl(x), u = xu(x), a = it.coefficients(1);
  if (!(l > 0 && l < big && u - l >= 1e-8)) return;
  const int s = sideOf(it, a);
  if (s != 1 && u < big) {
    const double fl = std::log(l), fu = std::log(u);
    if (fl < big && fu < big) zancvxinitoaaff_(x, w, l, u, fl, fu, 2, a, big, b);
  }
  if (s != 0) {
    double lo = 0, up = 0;
    int ok = 0;
    zancvxlogbounds_(l, u, lo, up, ok);
    if (ok == 1) zancvxinitoalog_(x, w, lo, up, a, l, u, big, b);
  }
}

void absItem(const zancvxstruct::ZanCvxItem& it, const Array1<double>& xl,
             const Array1<double>& xu, double big, ZanCvxRows& b) {
  const int x = it.indices(1), w = it.indices(2);
  const double l = xl(x), u = xu(x);
  if (l >= big || u <= -big) return;
  const int cols[2] = {x, w};
  if (l * u < 0) {
    if (it.cuttype != 1) {
      const double plus[2] = {1, -1}, minus[2] = {-1, -1};
      if (zancvxappendrow_(b, 2, cols, plus, -big, 0)) ++zancvxstruct::cvx.ncuts;
      if (zancvxappendrow_(b, 2, cols, minus, -big, 0)) ++zancvxstruct::cvx.ncuts;
    }
    if (it.cuttype != 0) zancvxinitoaaff_(x, w, l, u, -l, u, 1, 1, big, b);
    return;
  }
  const double vals[2] = {l >= 0 ? 1.0 : -1.0, -1};
  if (zancvxappendrow_(b, 2, cols, vals, 0, 0)) ++zancvxstruct::cvx.ncuts;
}

// The magnitude rule of a McCormick coefficient; false when it lies above 1e8 or in
// [1e-12, 1e-8). One below 1e-12 is dropped with its range (zancvxrules::droptiny).
bool bilCoef(double c) {
  const double m = std::fabs(c);
  return m <= 1e8 && (m < 1e-12 || m >= 1e-8);
}

// One McCormick row cxv*x + cyv*y + cw*w <= r over the node's ranges [xl, xu] of x and
// [yl, yu] of y; strict: the ratio test excludes its ends.
void mccormick(ZanCvxRows& b, int x, int y, int w, double cxv, double cyv, double cw,
               double r, const Array1<double>& xl, const Array1<double>& xu, double big,
               bool strict) {
  if (!bilCoef(cxv) || !bilCoef(cyv)) return;
  using zancvxrules::droptiny;
  if (!droptiny(cxv, xl(x), xu(x), big, r) || !droptiny(cyv, xl(y), xu(y), big, r)) return;
  if (std::isnan(r) || std::fabs(r) > 1e10) return;
  if (std::fabs(r) < 1e-12) r = 0;
  if (cxv == 0 && cyv == 0) return;
  if (cxv != 0 && cyv != 0) {
    const double ratio = std::fabs(cyv) / std::fabs(cxv);   // x-bound over y-bound
    if (strict ? !(ratio > 1e-8 && ratio < 1e8) : !(ratio >= 1e-8 && ratio <= 1e8)) return;
  }
  const int cols[3] = {x, y, w};
  const double vals[3] = {cxv, cyv, cw};
  (void)zancvxappendrow_(b, 3, cols, vals, -big, r);
}

// Quotient row v <= w/ud - (wb/(ul*uu))*u + wb/ue of v = w/u, u >= ul > 0, w >= wl > 0.
void quotient(ZanCvxRows& b, int u, int v, int w, double ud, double ul, double uu, double wb,
              double ue, double big) {
  auto zeroed = [](double c) { return std::fabs(c) < 1e-12 || std::isnan(c) ? 0.0 : c; };
  const double cw = zeroed(-1 / ud), cu = zeroed(wb / (ul * uu)), r = zeroed(wb / ue);
  // Dropping the w-term would make the row stronger than the relation: no row then.
  if (!(std::fabs(cw) >= 1e-10 && std::fabs(cw) <= 1e8)) return;
  if (cu != 0 && !(std::fabs(cu) >= 1e-10 && std::fabs(cu) <= 1e8)) return;
  if (!(r > 1e-8 && r < 1e8)) return;
  const int cols[3] = {w, u, v};
  const double vals[3] = {cw, cu, 1};
  (void)zancvxappendrow_(b, 3, cols, vals, -big, r);
}

void bilinearRows(int x, int y, int w, const Array1<double>& xl, const Array1<double>& xu,
                  double big, ZanCvxRows& b) {
  const double xlo = xl(x), xup = xu(x), ylo = xl(y), yup = xu(y);
  mccormick(b, x, y, w, ylo, xlo, -1, xlo * ylo, xl, xu, big, false);
  mccormick(b, x, y, w, yup, xup, -1, xup * yup, xl, xu, big, false);
  mccormick(b, x, y, w, -yup, -xlo, 1, -xlo * yup, xl, xu, big, true);
  mccormick(b, x, y, w, -ylo, -xup, 1, -xup * ylo, xl, xu, big, false);
  if (x < w && y < w) return;
  const double wl = xl(w), wu = xu(w);
  if (!(wl >= 1e-12)) return;
  const int u = std::min(x, y), v = std::max(x, y);
  const double ul = xl(u), uu = xu(u);
  if (!(ul >= 1e-12)) return;
  quotient(b, u, v, w, ul, ul, uu, wl, uu, big);
  quotient(b, u, v, w, uu, ul, uu, wu, ul, big);
}

}  // namespace

void zancvxgeninit_(Array1<double>& rowa, Array1<int>& rowia, Array1<int>& rowja, int& nnz,
                    int& nrow, Array1<double>& rowlr, Array1<double>& rowur,
                    const Array1<double>& xl, const Array1<double>& xu, const int&,
                    const double& big, const int& mbil, const Array1<int>& bilx,
                    const Array1<int>& bily, const Array1<int>& bilw, const int&) {
  using zancvxstruct::cvx;
  cvx.timetotal = zanstarttime_(cvx.timetotal);
  cvx.timeinit = zanstarttime_(cvx.timeinit);
  ZanCvxRows b{rowa, rowia, rowja, nnz, nrow, rowlr, rowur};
  const zancvxstruct::ZanCvxInitOa& o = zancvxinitoa;
  if (zancvxstruct::initoa == 1) {
    for (int k = 1; k <= o.nmono; ++k) monoItem(item(o.monolist(k)), xl, xu, big, b);
    for (int k = 1; k <= o.npow; ++k) powItem(item(o.powlist(k)), xl, xu, big, b);
    for (int k = 1; k <= o.nlog; ++k) logItem(item(o.loglist(k)), xl, xu, big, b);
    for (int k = 1; k <= o.nabs; ++k) absItem(item(o.abslist(k)), xl, xu, big, b);
  }
  for (int k = 1; k <= mbil; ++k) bilinearRows(bilx(k), bily(k), bilw(k), xl, xu, big, b);
  zancvxendrows_(b);
  cvx.timeinit = zanendtime_(cvx.timeinit);
  cvx.timetotal = zanendtime_(cvx.timetotal);
}
