// One factor of a group at a time: its monotonicity, the value of its standard under- and
// over-estimators, the cutoff of the standard factorable relaxation of the product, and the
// cut of a group whose other variable is fixed.
#include <cmath>

#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/env/zanenv.h"
#include "newsolver/relax/env/zanenvstruct.h"

namespace {

// Monotonicity of t^p over [l, u] (kind 1, or kind 3 read on the logarithms of the ends).
void powerMonotone(double p, double l, double u, int& mono) {
  if (std::fabs(p - 1) <= 1e-8) {
    mono = 1;
    return;
  }
  int parity = 0;
  zancvxisodd_(p, parity);
  if (parity == 1) {
    if (p > 1) mono = 1;
    else if (p < 0) mono = -1;
  } else if (parity == -1) {
    if (p > 1) {
      if (l >= -1e-8) mono = 1;
      else if (u <= 1e-8) mono = -1;
      else mono = 0;
    } else if (p < 0) {
      if (l >= -1e-8) mono = -1;
      else if (u <= 1e-8) mono = 1;
    }
  } else {
    if (p > 0) mono = 1;
    else if (p < 0) mono = -1;
  }
}

double secantValue(double x, double l, double u, double Fl, double Fu) {
  return Fl + (Fu - Fl) * (x - l) / (u - l);
}

// The estimator of one factor at its point: over (true) or under (false).
struct Factor {
  double x, l, u, p;
  int f;
  double Fx, Fl, Fu, lo, up;
  int k;
};
bool estimate(const Factor& g, bool over, double infinity, double& value) {
  int ok = 0;
  zanenvunivarundovr_(g.x, g.l, g.u, g.p, g.f, g.Fx, g.Fl, g.Fu, g.lo, g.up, g.k, over ? 1 : 0,
                      value, ok, infinity);
  return ok == 1;
}

// Range [lo, up] of a factor from its end values and monotonicity; false when unknown.
bool factorRange(int m, int f, double p, double Fl, double Fu, double& lo, double& up) {
  if (m == 1) {
    lo = Fl, up = Fu;
    return true;
  }
  if (m == -1) {
    lo = Fu, up = Fl;
    return true;
  }
  const bool integral = std::fabs(p - std::round(p)) <= 1e-8;
  if (!((f == 1 && p > 0) || (f == 3 && integral))) return false;
  lo = 0;
  up = (!std::isnan(Fl) && Fl >= Fu) ? Fl : Fu;
  return true;
}

}  // namespace

void zanenvismonotone_(const int& kind, const double& p, const double& l, const double& u,
                       int& mono) {
  if (std::fabs(p) < 1e-10) {
    mono = -2;
    return;
  }
  if (kind == 2) {
    mono = p > 1 ? 1 : -1;
    return;
  }
  if (kind == 1) powerMonotone(p, l, u, mono);
  if (kind == 3) powerMonotone(p, std::log(l), std::log(u), mono);
}

void zanenvunivarundovr_(const double& x, const double& l, const double& u, const double& p,
                         const int& /*f*/, const double& Fx, const double& Fl, const double& Fu,
                         const double& lo, const double& up, const int& k, const int& mode,
                         double& value, int& ok, const double& infinity) {
  value = 0;
  ok = 0;
  const bool over = mode == 1;
  if (k == 0 || k == (over ? 2 : 1)) {
    value = Fx;
  } else if (k == (over ? 1 : 2)) {
    value = secantValue(x, l, u, Fl, Fu);
  } else {
    double r = 0, cx = 0, cw = 0, viol = 0;
    int cut = 0;
    zancvxmonoodd_(x, p, l, u, over ? 2 : 1, over ? up : lo, infinity, 1, r, cx, cw, cut,
                   viol);
    if (cut != 1) return;
    value = over ? up - viol : lo + viol;
  }
  ok = 1;
}

void zanenvstdfacrelcutoff_(const double& x, const double& xl, const double& xu,
                            const double& p1, const int& f1, const double& F1,
                            const double& F1l, const double& F1u, const double& y,
                            const double& yl, const double& yu, const double& p2,
                            const int& f2, const double& F2, const double& F2l,
                            const double& F2u, const int& m1, const int& m2, const int& c1,
                            const int& c2, const int& side, const double& w, double& cutoff,
                            const double& infinity) {
  cutoff = 0;
  if (c1 == -2 || c2 == -2) return;
  double L1 = 0, U1 = 0, L2 = 0, U2 = 0;
  if (!factorRange(m1, f1, p1, F1l, F1u, L1, U1)) return;
  if (!factorRange(m2, f2, p2, F2l, F2u, L2, U2)) return;
  if (c1 != 0 && c1 != 1 && c1 != 2) {
    double r = 0, cx = 0, cw = 0, viol = 0;
    int cut = 0;
    zancvxmonoodd_(x, p1, xl, xu, 2, U1, infinity, 1, r, cx, cw, cut, viol);
    if (cut != 1) return;
  }
  const Factor g1{x, xl, xu, p1, f1, F1, F1l, F1u, L1, U1, c1};
  const Factor g2{y, yl, yu, p2, f2, F2, F2l, F2u, L2, U2, c2};
  double a = 0, b = 0, a2 = 0, b2 = 0;
  if (!estimate(g1, false, infinity, a) || !estimate(g2, true, infinity, b) ||
      !estimate(g2, false, infinity, b))
    return;
  if (side == 0) {
    if (!estimate(g1, L2 < 0, infinity, a) || !estimate(g2, L1 < 0, infinity, b) ||
        !estimate(g1, U2 < 0, infinity, a2) || !estimate(g2, U1 < 0, infinity, b2))
      return;
    const double z1 = L2 * a + L1 * b - L1 * L2, z2 = U2 * a2 + U1 * b2 - U1 * U2;
    const double z = (std::isnan(z1) || z2 > z1) ? z2 : z1;
    cutoff = z - w;
  } else {
    if (!estimate(g1, U2 >= 0, infinity, a) || !estimate(g2, L1 >= 0, infinity, b) ||
        !estimate(g1, L2 >= 0, infinity, a2) || !estimate(g2, U1 >= 0, infinity, b2))
      return;
    const double z1 = U2 * a + L1 * b - L1 * U2, z2 = L2 * a2 + U1 * b2 - U1 * L2;
    const double z = (std::isnan(z1) || z1 > z2) ? z2 : z1;
    cutoff = w - z;
  }
}

namespace {

// The varying factor g(t) of a group whose other variable is fixed.
struct Varying {
  double t, l, u, p;
  int f, col;
};

// A cut of w/scale against g at t: bound from below (side 0) or above (side 1).
bool factorCut(const Varying& g, int k, int side, double w, double scale, double infinity,
               double& rhs, double& ct, double& cw, double& viol) {
  int ok = 0;
  const bool below = side == 0;
  if (k == -1) {
    zancvxmonoodd_(g.t, g.p, g.l, g.u, below ? 1 : 2, w, infinity, scale, rhs, ct, cw, ok, viol);
  } else if ((k == 1) == below) {   // tangent: convex from below, concave from above
    zancvxsh1d_(g.t, g.l, g.u, w, g.f, g.p, k, scale, rhs, ct, cw, ok, viol, infinity);
  } else {                          // secant: convex from above, concave from below
    double fl = 0, fu = 0;
    int okl = 0, oku = 0;
    zancvxfvalue_(g.f, g.l, g.p, infinity, fl, okl);
    zancvxfvalue_(g.f, g.u, g.p, infinity, fu, oku);
    if (okl != 1 || oku != 1) return false;
    zancvxaff1d_(g.t, g.l, g.u, fl, fu, w, k, scale, rhs, ct, cw, ok, viol);
  }
  return ok == 1;
}

}  // namespace

void zanenvunivarcut_(const double& x, const double& F1, const double& xl, const double& xu,
                      const double& p1, const int& f1, const double& y, const double& F2,
                      const double& yl, const double& yu, const double& p2, const int& f2,
                      double& w, double& rhs, int& side, const int& ix, const int& iy,
                      const int& iw, int& nrows, int& nnz, Array1<int>& rowstart,
                      Array1<int>& colind, Array1<double>& coef, Array1<double>& rowlo,
                      Array1<double>& rowup, const double& infinity) {
  double v = 0;
  Varying g{};
  if (xu - xl <= 1e-8) {
    v = F1, g = {y, yl, yu, p2, f2, iy};
  } else if (yu - yl <= 1e-8) {
    v = F2, g = {x, xl, xu, p1, f1, ix};
  } else {
    return;
  }
  int k = -2;
  zancvxisconvex_(g.f, g.p, g.l, g.u, k);
  if (k == 0 || k == -2) return;
  if (!(std::fabs(v) < 1e10)) return;
  // A fixed factor of value 0 makes w constant: no cut, and no division by 0.
  if (v == 0) return;
  w /= v;
  if (v < 0 && (side == 0 || side == 1)) side = 1 - side;
  if (side != 0 && side != 1) return;
  // The side is now that of g against w/v. The cut builders take the scale v with its sign:
  // for v < 0 they build the cut of |v|*g and turn the sign of the w coefficient, so the row
  // bounds w = v*g from the side opposite to g's. (Negating the whole row instead would only
  // reverse the inequality in w and cut off points of the box.)
  double ct = 0, cw = 0, viol = 0;
  if (!factorCut(g, k, side, w, v, infinity, rhs, ct, cw, viol)) return;
  double cx = g.col == ix ? ct : 0, cy = g.col == ix ? 0 : ct;
  zanenvaddcut_(nrows, nnz, rowstart, rowlo, rowup, colind, coef, ix, iy, iw, cx, cy, cw, rhs,
                viol, infinity);
}
