// Concave envelopes of products of a monomial with a monomial or a logarithm, and of two
// logarithms: one factor (or the logarithm of a variable) is replaced by a new variable, which
// makes the product linear in it, so that a two-edge envelope applies; of the two substitution
// orders the one with the smaller (tighter) value is used and its gradient is carried back.
//
// A substituted variable s = h(v) with h concave lies below its tangent, so a cut from above
// c*s + ... + w <= rhs carries over to v through the tangent only when c <= 0; a cut with c > 0
// would lie below the product near the point, and none is given.
#include <cmath>

#include "newsolver/relax/env/zanenv.h"
#include "newsolver/relax/env/zanenvparts.h"
#include "newsolver/relax/env/zanenvpieces.h"

namespace {

using zanenvparts::Rule;
using zanenvpieces::Value;

constexpr double kMissing = -1e21;
bool missing(double v) { return v <= -1e20; }

/// The smaller of two order values, order 1 on a tie; a missing value is never chosen over a
/// present one; ok -1 when both are missing.
void pickSmaller(double v1, double v2, int& order, double& value, int& ok) {
  ok = 0;
  if (missing(v1) && missing(v2)) {
    ok = -1;
    return;
  }
  order = missing(v2) || (!missing(v1) && v1 <= v2) ? 1 : 2;
  value = order == 1 ? v1 : v2;
}

double present(bool found, const Value& e) {
  return found && !std::isnan(e.v) ? e.v : kMissing;
}

/// Order value of u^pu times the substituted factor s = v^pv (concave, nonnegative).
double monoOrder(double u, double ul, double uu, double pu, double v, double vl, double vu,
                 double pv) {
  const double s0 = std::pow(v, pv), sl = std::pow(vl, pv), su = std::pow(vu, pv);
  Value e;
  return present(zanenvparts::concaveEdges(u, ul, uu, pu, s0, sl, su, sl, su, Rule::kG, e), e);
}

/// A cut from above in (u, s) with the coefficient cs of s = h(v) carried to v by the
/// derivative dh of h at the point; false when cs > 0 (see above) or a number is not finite.
bool carry(double cs, double dh, double& cv) {
  cv = cs * dh;
  return cs <= 0 && std::isfinite(cv);
}

/// The two-edge cut of u^pu * s with the edge values of s; the coefficients of u and s.
struct Cut {
  double value = 0, rhs = 0, cu = 0, cs = 0, viol = 0;
  int ok = 0;
};
Cut powerCut(double u, double ul, double uu, double pu, double s0, double sl, double su,
             double w) {
  Cut c;
  zanenvp1dpcc_(u, ul, uu, pu, s0, sl, su, sl, su, w, c.value, c.rhs, c.cu, c.cs, c.viol, c.ok);
  return c;
}
/// The two-edge cut of ln u * s; value from the violation.
Cut logCut(double u, double ul, double uu, double s0, double sl, double su, double w) {
  Cut c;
  zanenvp1dpcclog_(u, ul, uu, s0, sl, su, sl, su, w, c.rhs, c.cu, c.cs, c.viol, c.ok);
  c.value = w - c.viol;
  return c;
}

/// The filed form of a driver: the coefficients of x and y and rhs = cx*x + cy*y + value.
void finish(double x, double y, double value, double gx, double gy, double& rhs, double& cx,
            double& cy) {
  cx = gx;
  cy = gy;
  rhs = cx * x + cy * y + value;
}

/// Takes the recomputed cut's value, violation and ok; false (ok 0 where the cut could not be
/// carried back) when there is no cut to finish.
bool adopt(const Cut& c, bool carried, double& value, double& viol, int& ok) {
  value = c.value;
  viol = c.viol;
  ok = c.ok;
  if (ok != 1) return false;
  if (!carried) ok = 0;
  return carried;
}

/// The violation test of the chosen order's value; false ends the driver with ok -1.
bool violated(double value, double w, double& viol, int& ok) {
  viol = w - value;
  if (viol < 1e-8) {
    ok = -1;
    return false;
  }
  return true;
}

/// Monomial times monomial, both concave and nonnegative.
void mono2(double x, double xl, double xu, double px, double y, double yl, double yu, double py,
           double w, double& value, double& rhs, double& cx, double& cy, double& viol, int& ok) {
  int order = 0;
  zanenvdmono2ccp_(x, xl, xu, px, y, yl, yu, py, order, value, ok);
  if (ok == -1 || !violated(value, w, viol, ok)) return;
  Cut c;
  double gx = 0, gy = 0;
  bool carried = false;
  if (order == 1) {
    c = powerCut(x, xl, xu, px, std::pow(y, py), std::pow(yl, py), std::pow(yu, py), w);
    gx = c.cu;
    carried = carry(c.cs, py * std::pow(y, py - 1), gy);
  } else {
    c = powerCut(y, yl, yu, py, std::pow(x, px), std::pow(xl, px), std::pow(xu, px), w);
    gy = c.cu;
    carried = carry(c.cs, px * std::pow(x, px - 1), gx);
  }
  if (adopt(c, carried, value, viol, ok)) finish(x, y, value, gx, gy, rhs, cx, cy);
}

/// Monomial x^p times (ln y)^q.
void monolog(double x, double xl, double xu, double p, double y, double yl, double yu, double q,
             double w, double& value, double& rhs, double& cx, double& cy, double& viol,
             int& ok) {
  ok = 0;
  double gx = 0, gy = 0;
  if (q < 1) {
    // (ln y)^q is the concave monomial z^q in z = ln y.
    double gz = 0, r = 0;
    mono2(x, xl, xu, p, std::log(y), std::log(yl), std::log(yu), q, w, value, r, gx, gz, viol,
          ok);
    if (ok != 1) return;
    if (!carry(gz, 1 / y, gy)) {
      ok = 0;
      return;
    }
    finish(x, y, value, gx, gy, rhs, cx, cy);
    return;
  }
  // The product with the logarithm itself; a higher power of ln y is not ln y, and its concave
  // envelope has no closed form here.
  if (std::fabs(q - 1) > 1e-8) return;
  int order = 0;
  zanenvdmonologccp_(x, xl, xu, p, y, yl, yu, order, value, ok);
  if (ok == -1 || !violated(value, w, viol, ok)) return;
  Cut c;
  bool carried = false;
  if (order == 1) {
    c = logCut(y, yl, yu, std::pow(x, p), std::pow(xl, p), std::pow(xu, p), w);
    gy = c.cu;
    carried = carry(c.cs, p * std::pow(x, p - 1), gx);
  } else {
    c = powerCut(x, xl, xu, p, std::log(y), std::log(yl), std::log(yu), w);
    gx = c.cu;
    carried = carry(c.cs, 1 / y, gy);
  }
  if (adopt(c, carried, value, viol, ok)) finish(x, y, value, gx, gy, rhs, cx, cy);
}

}  // namespace

void zanenvdmono2ccp_(const double& x, const double& xl, const double& xu, const double& px,
                      const double& y, const double& yl, const double& yu, const double& py,
                      int& order, double& value, int& ok) {
  pickSmaller(monoOrder(x, xl, xu, px, y, yl, yu, py), monoOrder(y, yl, yu, py, x, xl, xu, px),
              order, value, ok);
}

void zanenvmono2ccp_(const double& x, const double& xl, const double& xu, const double& px,
                     const double& y, const double& yl, const double& yu, const double& py,
                     const double& w, double& value, double& rhs, double& cx, double& cy,
                     double& viol, int& ok) {
  mono2(x, xl, xu, px, y, yl, yu, py, w, value, rhs, cx, cy, viol, ok);
}

void zanenvdmonologccp_(const double& x, const double& xl, const double& xu, const double& p,
                        const double& y, const double& yl, const double& yu, int& order,
                        double& value, int& ok) {
  // Order 1: s = x^p times ln y, in y; order 2: x^p times z = ln y, in x.
  const double s0 = std::pow(x, p), sl = std::pow(xl, p), su = std::pow(xu, p);
  Value e1, e2;
  const double v1 =
      present(zanenvparts::concaveLogEdges(y, yl, yu, s0, sl, su, sl, su, true, e1), e1);
  const double z0 = std::log(y), zl = std::log(yl), zu = std::log(yu);
  const double v2 =
      present(zanenvparts::concaveEdges(x, xl, xu, p, z0, zl, zu, zl, zu, Rule::kI, e2), e2);
  pickSmaller(v1, v2, order, value, ok);
}

void zanenvmonologccp_(const double& x, const double& xl, const double& xu, const double& p1,
                       const int& f1, const double& y, const double& yl, const double& yu,
                       const double& p2, const int& /*f2*/, const double& w, double& value,
                       double& rhs, double& cx, double& cy, double& viol, int& ok) {
  // The monomial first; the caller's cells are read only.
  if (f1 == 3) {
    double rx = 0, ry = 0;
    monolog(y, yl, yu, p2, x, xl, xu, p1, w, value, rhs, ry, rx, viol, ok);
    if (ok == 1) {
      cx = rx;
      cy = ry;
    }
    return;
  }
  monolog(x, xl, xu, p1, y, yl, yu, p2, w, value, rhs, cx, cy, viol, ok);
}

void zanenvdlog2ccp_(const double& x, const double& xl, const double& xu, const double& y,
                     const double& yl, const double& yu, int& order, double& value, int& ok) {
  // Order 1: ln x times z = ln y, in x; order 2 the other way round.
  Value e1, e2;
  const bool f1 = zanenvparts::concaveLogEdges(x, xl, xu, std::log(y), std::log(yl),
                                               std::log(yu), std::log(yl), std::log(yu), true, e1);
  const bool f2 = zanenvparts::concaveLogEdges(y, yl, yu, std::log(x), std::log(xl),
                                               std::log(xu), std::log(xl), std::log(xu), true, e2);
  pickSmaller(f1 && !std::isnan(e1.v) ? e1.v : -1e20, f2 && !std::isnan(e2.v) ? e2.v : -1e20,
              order, value, ok);
}

void zanenvlog2ccp_(const double& x, const double& xl, const double& xu, const double& p1,
                    const double& y, const double& yl, const double& yu, const double& p2,
                    const double& w, double& value, double& rhs, double& cx, double& cy,
                    double& viol, int& ok) {
  ok = 0;
  const bool low1 = p1 < 1, low2 = p2 < 1;
  double g1 = 0, g2 = 0, r = 0;
  if (low1 && low2) {
    // (ln x)^p1 (ln y)^p2 as the monomials of the two logarithms.
    mono2(std::log(x), std::log(xl), std::log(xu), p1, std::log(y), std::log(yl), std::log(yu),
          p2, w, value, r, g1, g2, viol, ok);
    if (ok != 1) return;
    if (!carry(g1, 1 / x, g1) || !carry(g2, 1 / y, g2)) {
      ok = 0;
      return;
    }
    finish(x, y, value, g1, g2, rhs, cx, cy);
    return;
  }
  if (low1 || low2) {
    // The monomial of the one logarithm times the other logarithm factor.
    const double lx = std::log(x), lxl = std::log(xl), lxu = std::log(xu);
    const double ly = std::log(y), lyl = std::log(yl), lyu = std::log(yu);
    if (low1)
      monolog(lx, lxl, lxu, p1, y, yl, yu, p2, w, value, r, g1, g2, viol, ok);
    else
      monolog(ly, lyl, lyu, p2, x, xl, xu, p1, w, value, r, g2, g1, viol, ok);
    if (ok != 1) return;
    if (!(low1 ? carry(g1, 1 / x, g1) : carry(g2, 1 / y, g2))) {
      ok = 0;
      return;
    }
    finish(x, y, value, g1, g2, rhs, cx, cy);
    return;
  }
  // The product ln x * ln y; higher powers of the logarithms are not it.
  if (std::fabs(p1 - 1) > 1e-8 || std::fabs(p2 - 1) > 1e-8) return;
  int order = 0;
  zanenvdlog2ccp_(x, xl, xu, y, yl, yu, order, value, ok);
  if (ok == -1 || !violated(value, w, viol, ok)) return;
  Cut c;
  bool carried = false;
  if (order == 1) {
    c = logCut(x, xl, xu, std::log(y), std::log(yl), std::log(yu), w);
    g1 = c.cu;
    carried = carry(c.cs, 1 / y, g2);
  } else {
    c = logCut(y, yl, yu, std::log(x), std::log(xl), std::log(xu), w);
    g2 = c.cu;
    carried = carry(c.cs, 1 / x, g1);
  }
  if (adopt(c, carried, value, viol, ok)) finish(x, y, value, g1, g2, rhs, cx, cy);
}
