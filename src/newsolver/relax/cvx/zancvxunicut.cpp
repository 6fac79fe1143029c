// One cut per round for a univariate item w = a*f(x) and for w = |x|, chosen by the item's
// curvature and side, tested and appended to the row buffer.
#include <cmath>

#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxcurv.h"
#include "newsolver/relax/cvx/zancvxparts.h"
#include "newsolver/relax/cvx/zancvxstruct.h"

namespace {

// A candidate row cx*x + cw*w <= r.
struct Cut {
  double cx = 0, cw = 0, r = 0;
  bool ok = false;
};

// Curvature of the item: as zancvxisconvex_ for x^p, 1 for p^x, and for log x only the
// concave and the convex cases.
int itemCurvature(int kind, double p, double xl, double xu) {
  if (kind == 2) return 1;
  if (kind == 3) {
    if (p > 0 && p <= 1.00000001) return 2;
    if (p < 0 && xl > 1) return 1;
    return -2;
  }
  int q = -2;
  zancvxisconvex_(kind, p, xl, xu, q);
  return q;
}

// The item's function data.
struct Uni {
  double x0, xl, xu, p;
  int kind;
  double a, u0, big;   // u0 = w0/a, the point's value compared with f
};

Cut linear(const Uni& u, int side) {
  Cut c;
  const double aa = std::fabs(u.a), sw = u.a < 0 ? -1.0 : 1.0;
  const double v = side == 1 ? u.u0 - u.x0 : u.x0 - u.u0;
  const zancvxrules::Acceptance t = zancvxrules::accept(v, aa);
  if (!t.ok) return c;
  const double s = side == 1 ? 1.0 : -1.0;   // side 1: w <= a*x; side 0: w >= a*x
  c.cx = -s * aa / t.d;
  c.cw = s * sw / t.d;
  c.r = 0;
  c.ok = true;
  return c;
}

Cut tangent(const Uni& u, int dir) {
  Cut c;
  int ok = 0;
  double viol = 0;
  zancvxsh1d_(u.x0, u.xl, u.xu, u.u0, u.kind, u.p, dir, u.a, c.r, c.cx, c.cw, ok, viol, u.big);
  c.ok = ok == 1;
  return c;
}

Cut secant(const Uni& u, int dir, bool testBounds) {
  Cut c;
  if (testBounds && !(u.xl > -u.big && u.xu < u.big)) return c;
  double fl = 0, fu = 0;
  int okl = 0, oku = 0;
  zancvxfvalue_(u.kind, u.xl, u.p, u.big, fl, okl);
  zancvxfvalue_(u.kind, u.xu, u.p, u.big, fu, oku);
  if (okl != 1 || oku != 1) return c;
  int ok = 0;
  double viol = 0;
  zancvxaff1d_(u.x0, u.xl, u.xu, fl, fu, u.u0, dir, u.a, c.r, c.cx, c.cw, ok, viol);
  c.ok = ok == 1;
  return c;
}

Cut oddEnvelope(const Uni& u, int mode) {
  Cut c;
  int ok = 0;
  double viol = 0;
  zancvxmonoodd_(u.x0, u.p, u.xl, u.xu, mode, u.u0, u.big, u.a, c.r, c.cx, c.cw, ok, viol);
  c.ok = ok == 1;
  return c;
}

// Side in the space of f: a negative coefficient turns a bound on w from below into one on f
// from above.
int fSide(int side, double a) {
  if (a < 0 && side == 0) return 1;
  if (a < 0 && side == 1) return 0;
  return side;
}

Cut chooseCut(const Uni& u, int side, int q) {
  const int s = fSide(side, u.a);
  if (q == 0) {
    if (s == 1) return linear(u, 1);
    Cut c = linear(u, 0);
    return (s == 2 && !c.ok) ? linear(u, 1) : c;
  }
  if (q == 1) {   // convex: the tangent bounds f from below, the secant from above
    if (s == 1) return secant(u, 1, true);
    Cut c = tangent(u, 1);
    return (s == 2 && !c.ok) ? secant(u, 1, true) : c;
  }
  if (q == 2) {   // concave: the secant bounds f from below, the tangent from above
    if (s == 0) return secant(u, 2, false);
    Cut c = tangent(u, 2);
    return (s == 2 && !c.ok) ? secant(u, 2, false) : c;
  }
  if (q == -1) {
    if (s == 1) return oddEnvelope(u, 2);
    Cut c = oddEnvelope(u, 1);
    return (s == 2 && !c.ok) ? oddEnvelope(u, 2) : c;
  }
  return {};
}

// The coefficient tests of a univariate row over x in [xl, xu]; false when the row is
// dropped. An x-coefficient too small to keep leaves its range in the right-hand side.
bool rowTests(Cut& c, bool ratioTest, double xl, double xu, double big) {
  if (std::fabs(c.cx) > 1e8 || std::fabs(c.cw) > 1e8 || std::fabs(c.r) > 1e10) return false;
  if (std::isnan(c.cx) || std::isnan(c.cw) || std::isnan(c.r)) return false;
  double mx = std::fabs(c.cx);
  if (mx < 1e-12) {
    if (!zancvxrules::droptiny(c.cx, xl, xu, big, c.r) || !(std::fabs(c.r) <= 1e10))
      return false;
    mx = 1;
  } else if (mx < 1e-8) {
    return false;
  }
  double mw = std::fabs(c.cw);
  if (mw < 1e-12) {
    c.cw = 0;
    mw = 0;
  } else if (mw < 1e-8) {
    return false;
  }
  if (ratioTest) {
    const double ratio = mw > 0 ? mx / mw : mx;
    if (ratio < 1e-8 || ratio > 1e8) return false;
  }
  if (std::fabs(c.r) < 1e-12) c.r = 0;
  return true;
}

void append(const Cut& c, double big, int jx, int jw, int& nrow, int& nnz, Array1<int>& rowia,
            Array1<int>& rowja, Array1<double>& rowa, Array1<double>& rowlr,
            Array1<double>& rowur) {
  ZanCvxRows b{rowa, rowia, rowja, nnz, nrow, rowlr, rowur};
  const int cols[2] = {jx, jw};
  const double vals[2] = {c.cx, c.cw};
  if (zancvxappendrow_(b, 2, cols, vals, -big, c.r)) ++zancvxstruct::cvx.ncuts;
}

}  // namespace

void zancvxunivarcut_(double x0, double xl, double xu, double p, int kind, double a, double w0,
                      double& r, int side, double big, int jx, int jw, int& nrow, int& nnz,
                      Array1<int>& rowia, Array1<int>& rowja, Array1<double>& rowa,
                      Array1<double>& rowlr, Array1<double>& rowur) {
  const int q = itemCurvature(kind, p, xl, xu);
  if (q == -2) return;
  const Uni u{x0, xl, xu, p, kind, a, w0, big};
  Cut c = chooseCut(u, side, q);
  if (!c.ok || !rowTests(c, true, xl, xu, big)) return;
  r = c.r;
  append(c, big, jx, jw, nrow, nnz, rowia, rowja, rowa, rowlr, rowur);
}

namespace {

// Scale of a small violation of an absolute-value cut; 0 when there is no cut.
double absScale(double v) {
  if (v >= 1e-5) return 1;
  if (v > 1e-10) return zancvxrules::kSmallViol / v;
  return 0;
}

Cut absUpper(double x0, double xl, double xu, double w0, double big) {
  Cut c;
  if (xl > -big && xu < big && xl * xu < 0) {
    int ok = 0;
    double viol = 0;
    zancvxaff1d_(x0, xl, xu, std::fabs(xl), std::fabs(xu), w0, 1, 1, c.r, c.cx, c.cw, ok, viol);
    c.ok = ok == 1;
    return c;
  }
  // w <= x holds only where x >= 0 on the whole box, w <= -x only where x <= 0: across 0
  // with an infinite bound there is no valid upper cut.
  double g;
  if (xl >= 0) g = 1;
  else if (xu <= 0) g = -1;
  else return c;
  const double s = absScale(w0 - g * x0);
  if (s == 0) return c;
  c = {-g * s, s, 0, true};
  return c;
}

}  // namespace

void zancvxabscut_(double x0, double xl, double xu, double w0, double& r, int side, double big,
                   int jx, int jw, int& nrow, int& nnz, Array1<int>& rowia,
                   Array1<int>& rowja, Array1<double>& rowa, Array1<double>& rowlr,
                   Array1<double>& rowur) {
  Cut c;
  if (side != 1) {
    const double s = absScale(std::fabs(x0) - w0);
    if (s > 0) c = {x0 >= 0 ? s : -s, -s, 0, true};
    if (side == 0 && !c.ok) return;
  }
  if (!c.ok) c = absUpper(x0, xl, xu, w0, big);
  if (!c.ok || !rowTests(c, false, xl, xu, big)) return;
  r = c.r;
  append(c, big, jx, jw, nrow, nnz, rowia, rowja, rowa, rowlr, rowur);
}
