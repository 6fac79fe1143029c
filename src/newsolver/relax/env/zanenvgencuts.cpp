// The envelope cut generator of the cut rounds: for every group, the side a cut is wanted on
// at the LP point, the cut of the group's kind, and its filing into the row buffer.
#include <algorithm>
#include <cmath>

#include "newsolver/core/zancore.h"
#include "newsolver/reduce/zanreduce.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/env/zanenv.h"
#include "newsolver/relax/env/zanenvdispatch.h"
#include "newsolver/relax/env/zanenvstruct.h"

namespace {

using zanenvstruct::ZanEnvGroup;

constexpr double kMissing = -111111.0;

// The row buffer and the option infinity, as the cut round hands them over.
struct Buffer {
  Array1<double>& a;
  Array1<int>& ia;
  Array1<int>& ja;
  int& nrows;
  int& nnz;
  Array1<double>& lr;
  Array1<double>& ur;
  double infinity;
};

// The group's box and LP point.
struct Point {
  double xl = 0, xu = 0, xx = 0, yl = 0, yu = 0, yy = 0, ww = 0;
};

// A cut cx*x + cy*y + cw*w <= rhs with its violation.
struct Cut {
  double cx = 0, cy = 0, cw = 0, rhs = 0, viol = 0;
};

void file(Buffer& b, const ZanEnvGroup& g, Cut c) {
  zanenvaddcut_(b.nrows, b.nnz, b.ia, b.lr, b.ur, b.ja, b.a, g.x, g.y, g.w, c.cx, c.cy, c.cw,
                c.rhs, c.viol, b.infinity);
}

bool inside(double v, double big) { return v > -big && v < big; }

// Reads the box and the point; false when the group is skipped.
bool readPoint(const ZanEnvGroup& g, const Array1<double>& lo, const Array1<double>& up,
               const Array1<double>& x, double big, Point& p) {
  const bool ranged = g.kind == 2 || g.kind == 3;
  p.xl = lo(g.x);
  if (!inside(p.xl, big)) return false;
  p.xu = up(g.x);
  if (!inside(p.xu, big) || (ranged && p.xu - p.xl < 1e-8)) return false;
  p.xx = x(g.x);
  if (!inside(p.xx, big)) return false;
  p.yl = lo(g.y);
  if (!inside(p.yl, big)) return false;
  p.yu = up(g.y);
  if (!inside(p.yu, big) || (ranged && p.yu - p.yl < 1e-8)) return false;
  p.yy = x(g.y);
  if (!inside(p.yy, big)) return false;
  p.ww = x(g.w);
  return !(p.xu - p.xl <= 1e-8 && p.yu - p.yl <= 1e-8);
}

// The side wanted at the point, from the reference value f of w; -1 when no cut is wanted.
int wantedSide(int side, double ww, double f) {
  if (std::fabs(ww - f) <= 1e-8) return -1;
  if (side == 0) return ww >= f - 1e-8 ? -1 : 0;
  if (side == 1) return ww <= f + 1e-8 ? -1 : 1;
  return ww > f - 1e-8 ? 1 : 0;
}

// t^p or (log t)^p as the power routine evaluates it, for a constant exponent p.
double power(double base, double e, double infinity) {
  double f = 0, g = 0;
  zanmonofg_(base, e, f, g, 1, kMissing, infinity);
  return f;
}

// b^e for a constant base b and an exponent that is a variable's value. The power routine
// reads an exponent within 1e-6 of an integer as that integer, which is right for a constant
// exponent but moves b^e off the curve when e is a point or a corner of the box: corner
// values taken so put an overestimating envelope under the function there.
double variablePower(double base, double e, double infinity) {
  if (!(base > 0)) return power(base, e, infinity);
  const double v = std::pow(base, e);
  return std::isfinite(v) && v < infinity ? v : infinity;
}

// ---- Kind 0: McCormick rows of w = x*y ---------------------------------------------------

void mccormick(Buffer& b, const ZanEnvGroup& g, const Point& p, int side) {
  const double xl = p.xl, xu = p.xu, yl = p.yl, yu = p.yu, xx = p.xx, yy = p.yy, ww = p.ww;
  const double rx = xu - xl, ry = yu - yl;
  Cut c;
  if (side == 0) {
    if (rx * yy + ry * xx >= xu * yu - xl * yl)
      c = {yu, xu, -1, xu * yu, xx * yu + yy * xu - xu * yu - ww};
    else
      c = {yl, xl, -1, xl * yl, yl * xx + xl * yy - xl * yl - ww};
  } else {
    if (xl * yu - xu * yl >= ry * xx - rx * yy)
      c = {-yu, -xl, 1, -xl * yu, ww - (yu * xx + xl * yy - xl * yu)};
    else
      c = {-yl, -xu, 1, -xu * yl, ww - (yl * xx + xu * yy - xu * yl)};
  }
  if (c.viol > 1e-8) file(b, g, c);
}

// ---- Envelopes of a function of x*y: b^(x*y) and (x*y)^p ---------------------------------

// Under the convex envelope of fcode 2 (p^(x*y)) or 1 ((x*y)^p), over the corner values;
// the corner values fc are those of the function at (xl,yl), (xl,yu), (xu,yl), (xu,yu).
void productFunctionCut(Buffer& b, const ZanEnvGroup& g, const Point& p, int side, double par,
                        int fcode, const double (&fc)[4]) {
  Cut c;
  int ok = 0;
  if (side == 0) {
    c.cw = -1;
    if (p.xl * p.yu > p.yl * p.xu) {
      zanenvcv1cv_(p.yy, p.yl, p.yu, p.xx, p.xl, p.xu, par, fcode, p.ww, c.rhs, c.cy, c.cx,
                   c.viol, ok);
    } else {
      zanenvcv1cv_(p.xx, p.xl, p.xu, p.yy, p.yl, p.yu, par, fcode, p.ww, c.rhs, c.cx, c.cy,
                   c.viol, ok);
    }
  } else {
    c.cw = 1;
    zanenvpcv2d_(p.xx, p.xl, p.xu, p.yy, p.yl, p.yu, -p.ww, -fc[0], -fc[1], -fc[2], -fc[3],
                 c.rhs, c.cx, c.cy, c.viol, ok);
  }
  if (ok == 1) file(b, g, c);
}

void kind3(Buffer& b, const ZanEnvGroup& g, Point& p, int side0) {
  if (p.xx - p.xl < 1e-8 || p.xu - p.xx < 1e-8 || p.yy - p.yl < 1e-8 || p.yu - p.yy < 1e-8)
    return;
  const double f = variablePower(g.p1, p.xx * p.yy, b.infinity);
  if (!(f > -b.infinity && f < b.infinity)) return;
  const int side = wantedSide(side0, p.ww, f);
  if (side < 0 || p.xl < 0 || p.yl < 0) return;
  const double fc[4] = {std::pow(g.p1, p.xl * p.yl), std::pow(g.p1, p.xl * p.yu),
                        std::pow(g.p1, p.xu * p.yl), std::pow(g.p1, p.xu * p.yu)};
  productFunctionCut(b, g, p, side, g.p1, 2, fc);
}

// ---- Kind 2: g(A*x + B*y + c0) -----------------------------------------------------------

// g at the linear form's value t; false when undefined there.
bool formValue(const ZanEnvGroup& g, double t, double big, double& v) {
  if (g.f1 == 3) {
    if (t <= 0) return false;
    t = std::log(t);
  }
  // A fractional power of a negative argument is not defined.
  const bool integral = std::fabs(g.p1 - std::round(g.p1)) <= 1e-8;
  if (g.f1 != 2 && t < 0 && !integral) return false;
  v = g.f1 == 2 ? variablePower(g.p1, t, big) : power(t, g.p1, big);
  return std::fabs(v) < big;
}

void kind2(Buffer& b, const ZanEnvGroup& g, const Point& p, int side0, double big) {
  const auto form = [&g](double x, double y) { return g.A * x + g.B * y + g.c0; };
  double f = 0;
  if (!formValue(g, form(p.xx, p.yy), big, f)) return;
  const int side = wantedSide(side0, p.ww, f);
  if (side < 0) return;
  int curv = 1;
  if (g.f1 == 1 || g.f1 == 3) {
    const double lo = g.c0 + std::min(g.A * p.xl, g.A * p.xu) + std::min(g.B * p.yl, g.B * p.yu);
    const double hi = g.c0 + std::max(g.A * p.xl, g.A * p.xu) + std::max(g.B * p.yl, g.B * p.yu);
    curv = -2;
    zancvxisconvex_(g.f1, g.p1, lo, hi, curv);
    if (curv != 1 && curv != 2) return;
  }
  double fc[4];
  const double cx[4] = {p.xl, p.xl, p.xu, p.xu}, cy[4] = {p.yl, p.yu, p.yl, p.yu};
  for (int i = 0; i < 4; ++i)
    if (!formValue(g, form(cx[i], cy[i]), big, fc[i])) return;
  Cut c;
  int ok = 0;
  if (curv == 1) {
    if (side == 0) return;
    c.cw = 1;
    zanenvpcv2d_(p.xx, p.xl, p.xu, p.yy, p.yl, p.yu, -p.ww, -fc[0], -fc[1], -fc[2], -fc[3],
                 c.rhs, c.cx, c.cy, c.viol, ok);
  } else {
    if (side == 1) return;
    c.cw = -1;
    zanenvpcv2d_(p.xx, p.xl, p.xu, p.yy, p.yl, p.yu, p.ww, fc[0], fc[1], fc[2], fc[3], c.rhs,
                 c.cx, c.cy, c.viol, ok);
  }
  if (ok == 1) file(b, g, c);
}

void groupCut(Buffer& b, const ZanEnvGroup& g, const Array1<double>& lo,
              const Array1<double>& up, const Array1<double>& x, double big);

// ---- Kind 1: F1(x)*F2(y) -----------------------------------------------------------------

// F(v) of function code f with parameter p; false when undefined or not finite.
bool factorValue(int f, double p, double v, double big, double& out) {
  if (f == 3) {
    if (v <= 1e-10) return false;
    out = power(std::log(v), p, big);
  } else if (f == 2) {
    out = variablePower(p, v, big);
  } else {
    out = power(v, p, big);
  }
  return std::fabs(out) < big;
}

// Moves a point closer than 1e-8 to a bound 1e-8 inward; false when the range is too small.
bool moveInward(double& v, double l, double u) {
  if (v - l < 1e-8) {
    if (v + 2e-8 > u) return false;
    v += 1e-8;
  } else if (u - v < 1e-8) {
    if (v - 2e-8 < l) return false;
    v -= 1e-8;
  }
  return true;
}

// Curvature, monotonicity and sign of one factor; false when curvature or monotonicity is
// undefined.
struct Shape {
  int c = -2, m = 0, s = 1;
};
bool factorShape(int f, double p, double l, double u, Shape& sh) {
  zancvxisconvex_(f, p, l, u, sh.c);
  if (sh.c == -2) return false;
  sh.m = 0;   // neither, unless the test finds a direction
  zanenvismonotone_(f, p, l, u, sh.m);
  if (sh.m == -2) return false;
  zancvxispositive_(f, p, l, u, sh.s);
  return true;
}

// The McCormick rows of w = F1*F2 on the variables the problem build introduced for F1(x),
// F2(y) and the product, with the side the group record gives; nothing without them.
void fallback(Buffer& b, const ZanEnvGroup& g, const Array1<double>& lo, const Array1<double>& up,
              const Array1<double>& x, double big) {
  if (g.iv[0] == 0 || g.iv[1] == 0 || g.iv[2] == 0) return;
  ZanEnvGroup mc;
  mc.side = g.side;
  mc.kind = 0;
  mc.x = g.iv[0];
  mc.y = g.iv[1];
  mc.w = g.iv[2];
  groupCut(b, mc, lo, up, x, big);
}

void kind1(Buffer& b, const ZanEnvGroup& g, Point& p, int side0, double big,
           const Array1<double>& lo, const Array1<double>& up, const Array1<double>& x) {
  double F1 = 0, F2 = 0;
  if (!factorValue(g.f1, g.p1, p.xx, big, F1) || !factorValue(g.f2, g.p2, p.yy, big, F2)) return;
  const double f = F1 * F2;
  if (!(std::fabs(f) < big)) return;
  int side = wantedSide(side0, p.ww, f);
  if (side < 0) return;
  if (p.xu - p.xl <= 1e-8 || p.yu - p.yl <= 1e-8) {
    double rhs = 0;
    zanenvunivarcut_(p.xx, F1, p.xl, p.xu, g.p1, g.f1, p.yy, F2, p.yl, p.yu, g.p2, g.f2, p.ww,
                     rhs, side, g.x, g.y, g.w, b.nrows, b.nnz, b.ia, b.ja, b.a, b.lr, b.ur,
                     b.infinity);
    return;
  }
  if (!moveInward(p.xx, p.xl, p.xu) || !moveInward(p.yy, p.yl, p.yu)) return;
  double F1l = 0, F1u = 0, F2l = 0, F2u = 0;
  if (!factorValue(g.f1, g.p1, p.xl, big, F1l) || !factorValue(g.f1, g.p1, p.xu, big, F1u) ||
      !factorValue(g.f2, g.p2, p.yl, big, F2l) || !factorValue(g.f2, g.p2, p.yu, big, F2u))
    return;
  Shape s1, s2;
  if (!factorShape(g.f1, g.p1, p.xl, p.xu, s1) || !factorShape(g.f2, g.p2, p.yl, p.yu, s2))
    return;
  // The values at the moved point.
  if (!factorValue(g.f1, g.p1, p.xx, big, F1) || !factorValue(g.f2, g.p2, p.yy, big, F2)) return;
  double cutoff = 0;
  zanenvstdfacrelcutoff_(p.xx, p.xl, p.xu, g.p1, g.f1, F1, F1l, F1u, p.yy, p.yl, p.yu, g.p2,
                         g.f2, F2, F2l, F2u, s1.m, s2.m, s1.c, s2.c, side, p.ww, cutoff,
                         b.infinity);
  zanenvstruct::env.threshold = cutoff;
  const bool commonExponent = g.f1 == 1 && g.f2 == 1 && std::fabs(g.p1 - g.p2) <= 1e-8 &&
                              s1.c == 1 && s2.c == 1 && s1.m == 1 && s2.m == 1 && p.xl >= 0 &&
                              p.yl >= 0;
  if (commonExponent) {
    const double fc[4] = {F1l * F2l, F1l * F2u, F1u * F2l, F1u * F2u};
    productFunctionCut(b, g, p, side, g.p1, 1, fc);
    return;
  }
  const zanenvdispatch::Factor fx{g.f1, g.p1, p.xx, p.xl, p.xu, F1l, F1u, s1.c, s1.s, s1.m};
  const zanenvdispatch::Factor fy{g.f2, g.p2, p.yy, p.yl, p.yu, F2l, F2u, s2.c, s2.s, s2.m};
  const zanenvdispatch::Decision d = zanenvdispatch::decide(fx, fy, side);
  if (d.kind == zanenvdispatch::Decision::kFallback) {
    fallback(b, g, lo, up, x, big);
  } else if (d.kind == zanenvdispatch::Decision::kAction) {
    const zanenvdispatch::Cut c = zanenvdispatch::runAction(d.action, fx, fy, p.ww);
    if (c.ok == 1) file(b, g, {c.cx, c.cy, c.cw, c.rhs, c.viol});
  }
}

void groupCut(Buffer& b, const ZanEnvGroup& g, const Array1<double>& lo,
              const Array1<double>& up, const Array1<double>& x, double big) {
  Point p;
  if (!readPoint(g, lo, up, x, big, p)) return;
  switch (g.kind) {
    case 0: {
      const int side = wantedSide(g.side, p.ww, p.xx * p.yy);
      if (side >= 0) mccormick(b, g, p, side);
      return;
    }
    case 1: kind1(b, g, p, g.side, big, lo, up, x); return;
    case 2: kind2(b, g, p, g.side, big); return;
    case 3: kind3(b, g, p, g.side); return;
    default: return;
  }
}

}  // namespace

void zanenvgencuts_(const int& /*unused1*/, Array1<double>& rowa, Array1<int>& rowia,
                    Array1<int>& rowja, int& nrows, int& nnz, const int& /*unused7*/,
                    Array1<double>& rowlr, Array1<double>& rowur, const Array1<double>& xlo,
                    const Array1<double>& xup, const Array1<double>& x,
                    const int& /*unused13*/, const double& infinity) {
  zanenvstruct::ZanEnvRecord& e = zanenvstruct::env;
  if (e.ngroups == 0) return;
  const double clock = zanstarttime_(e.time);
  const double big = std::min(infinity, 1e20);
  Buffer b{rowa, rowia, rowja, nrows, nnz, rowlr, rowur, infinity};
  for (const ZanEnvGroup& g : zanenvstruct::ldenv) groupCut(b, g, xlo, xup, x, big);
  rowia(nrows + 1) = nnz + 1;
  e.time = zanendtime_(clock);
}
