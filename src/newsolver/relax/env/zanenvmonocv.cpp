// Convex envelopes of products of a monomial with a monomial, a power of a logarithm or an
// exponential: one factor is replaced by a new variable, which makes the product linear in it,
// so that the two-edge envelope applies; of the two substitution orders the one with the larger
// (tighter) value is used and its gradient is carried back to the original variables.
#include <cmath>

#include "newsolver/relax/env/zanenv.h"
#include "newsolver/relax/env/zanenvparts.h"

namespace {

constexpr double kMissing = -1e21;

/// A substituted variable: its value at the point and its interval.
struct Sub {
  double t0, tl, tu;
};

/// s = v^p over [l, u]; across zero (an even power) the interval runs from 0 to the larger end
/// value.
Sub monomialSub(double v, double l, double u, double p) {
  const double fl = std::pow(l, p), fu = std::pow(u, p);
  if (l * u < 0) return {std::pow(v, p), 0, !std::isnan(fl) && fl >= fu ? fl : fu};
  return {std::pow(v, p), fl, fu};
}

/// The order value of an envelope call made with w = 0: its viol, 0 when no value was written
/// (viol stays 0), missing when the call gave up or the value is not a number.
double orderValue(int ok, double viol) {
  return ok == 0 || std::isnan(viol) ? kMissing : viol;
}
bool missing(double v) { return v <= -1e20; }

/// Two-edge envelope of u^p times the substituted factor s; the gradient in (u, s).
struct Edge {
  double value = 0, gu = 0, gs = 0, viol = 0;
  int ok = 0;
};
Edge powerEdge(double u, double ul, double uu, double p, const Sub& s, double w) {
  Edge e;
  double rhs = 0;
  zanenvp1dpcv_(u, ul, uu, p, s.t0, s.tl, s.tu, s.tl, s.tu, w, e.value, rhs, e.gu, e.gs, e.viol,
                e.ok);
  return e;
}
Edge expEdge(double u, double ul, double uu, double beta, const Sub& s, double w) {
  Edge e;
  double rhs = 0;
  const int unused = 0;
  zanenvp1dpcvexp_(u, ul, uu, beta, s.t0, s.tl, s.tu, s.tl, s.tu, w, rhs, e.gu, e.gs, e.viol,
                   e.ok, unused);
  e.value = e.viol + w;
  return e;
}

/// Order 1 keeps x and substitutes the second factor, order 2 the other way round.
double monoOrderValue(int order, double x, double xl, double xu, double px, double y, double yl,
                      double yu, double py) {
  const Edge e = order == 1 ? powerEdge(x, xl, xu, px, monomialSub(y, yl, yu, py), 0)
                            : powerEdge(y, yl, yu, py, monomialSub(x, xl, xu, px), 0);
  return orderValue(e.ok, e.viol);
}

/// The larger of the two order values, order 1 on a tie; ok -1 when both are missing.
void pickOrder(double v1, double v2, int& order, double& value, int& ok) {
  if (missing(v1) && missing(v2)) {
    ok = -1;
    return;
  }
  order = v1 >= v2 ? 1 : 2;
  value = order == 1 ? v1 : v2;
}

/// The cut of a driver from the chosen order's envelope e and the derivative dsub of the
/// substituted factor at the point: the substituted variable's gradient is carried back to the
/// variable it replaces (x for order 2, y for order 1).
void driverCut(const Edge& e, int order, double dsub, double x, double y, double w, double& value,
               double& rhs, double& cx, double& cy, double& viol, int& ok) {
  value = e.value;
  viol = e.viol;
  ok = e.ok;
  if (ok != 1) return;
  const double gx = order == 1 ? e.gu : dsub * e.gs, gy = order == 1 ? dsub * e.gs : e.gu;
  zanenvparts::undercut(e.value, gx, gy, x, y, w, rhs, cx, cy, viol, ok);
}

/// Monomial-times-monomial driver; value is the chosen order's envelope value.
void mono2(double x, double xl, double xu, double px, double y, double yl, double yu, double py,
           double w, double& value, double& rhs, double& cx, double& cy, double& viol, int& ok) {
  int order = 0;
  zanenvdmono2cv_(x, xl, xu, px, y, yl, yu, py, order, value, ok);
  if (ok == -1) return;
  viol = value - w;
  if (viol < 1e-8) {
    ok = -1;
    return;
  }
  if (order == 1) {
    const Edge e = powerEdge(x, xl, xu, px, monomialSub(y, yl, yu, py), w);
    driverCut(e, 1, py * std::pow(y, py - 1), x, y, w, value, rhs, cx, cy, viol, ok);
  } else {
    const Edge e = powerEdge(y, yl, yu, py, monomialSub(x, xl, xu, px), w);
    driverCut(e, 2, px * std::pow(x, px - 1), x, y, w, value, rhs, cx, cy, viol, ok);
  }
}

}  // namespace

void zanenvdmono2cv_(const double& x, const double& xl, const double& xu, const double& px,
                     const double& y, const double& yl, const double& yu, const double& py,
                     int& order, double& value, int& ok) {
  ok = 0;
  pickOrder(monoOrderValue(1, x, xl, xu, px, y, yl, yu, py),
            monoOrderValue(2, x, xl, xu, px, y, yl, yu, py), order, value, ok);
}

void zanenvmono2cv_(const double& x, const double& xl, const double& xu, const double& px,
                    const double& y, const double& yl, const double& yu, const double& py,
                    const double& w, double& value, double& rhs, double& cx, double& cy,
                    double& viol, int& ok) {
  mono2(x, xl, xu, px, y, yl, yu, py, w, value, rhs, cx, cy, viol, ok);
}

void zanenvmonologcv_(const double& x, const double& xl, const double& xu, const double& p1,
                      const int& f1, const double& y, const double& yl, const double& yu,
                      const double& p2, const int& /*f2*/, const double& w, double& rhs,
                      double& cx, double& cy, double& viol, int& ok) {
  // The monomial first; the logarithm's variable u, its power pl.
  const bool swap = f1 == 3;
  const double m = swap ? y : x, ml = swap ? yl : xl, mu = swap ? yu : xu, pm = swap ? p2 : p1;
  const double u = swap ? x : y, ul = swap ? xl : yl, uu = swap ? xu : yu, pl = swap ? p1 : p2;
  // (ln u)^pl is the monomial z^pl in z = ln u.
  double value = 0, gm = 0, gz = 0, r = 0;
  mono2(m, ml, mu, pm, std::log(u), std::log(ul), std::log(uu), pl, w, value, r, gm, gz, viol,
        ok);
  if (ok != 1) return;
  // ln u lies below its tangent, so the z-gradient carries over to u as gz/u only where it is
  // not positive: with gz > 0 the carried cut would lie above the product near the point.
  if (gz > 0) {
    ok = 0;
    return;
  }
  const double gu = gz / u;
  cx = swap ? gu : gm;
  cy = swap ? gm : gu;
  rhs = cx * x + cy * y - value;
}

void zanenvdmonopowcv_(const double& x, const double& xl, const double& xu, const double& p,
                       const double& y, const double& yl, const double& yu, const double& beta,
                       int& order, double& value, int& ok) {
  ok = 0;
  const Sub t{std::pow(beta, y), std::pow(beta, yl), std::pow(beta, yu)};
  const Edge e1 = powerEdge(x, xl, xu, p, t, 0);
  const Edge e2 = expEdge(y, yl, yu, beta, monomialSub(x, xl, xu, p), 0);
  const double v1 = orderValue(e1.ok, e1.viol), v2 = orderValue(e2.ok, e2.viol);
  pickOrder(v1, v2, order, value, ok);
  if (ok != -1) order = v2 <= v1 ? 1 : 2;
}

void zanenvmonopowcv_(const double& x, const double& xl, const double& xu, const double& p1,
                      const int& f1, const double& y, const double& yl, const double& yu,
                      const double& p2, const int& /*f2*/, const double& w, double& rhs,
                      double& cx, double& cy, double& viol, int& ok) {
  // The monomial m^p first, the exponential beta^u second.
  const bool swap = f1 == 2;
  const double m = swap ? y : x, ml = swap ? yl : xl, mu = swap ? yu : xu, p = swap ? p2 : p1;
  const double u = swap ? x : y, ul = swap ? xl : yl, uu = swap ? xu : yu, beta = swap ? p1 : p2;
  int order = 0;
  double value = 0, gm = 0, gu = 0, r = 0;
  zanenvdmonopowcv_(m, ml, mu, p, u, ul, uu, beta, order, value, ok);
  if (ok == -1) return;
  viol = value - w;
  if (viol < 1e-8) {
    ok = -1;
    return;
  }
  if (order == 1) {
    const Sub t{std::pow(beta, u), std::pow(beta, ul), std::pow(beta, uu)};
    driverCut(powerEdge(m, ml, mu, p, t, w), 1, std::pow(beta, u) * std::log(beta), m, u, w,
              value, r, gm, gu, viol, ok);
  } else {
    // The exponential envelope runs in u: its first gradient is u's, its second s = m^p's.
    Edge e = expEdge(u, ul, uu, beta, monomialSub(m, ml, mu, p), w);
    driverCut(e, 1, p * std::pow(m, p - 1), u, m, w, value, r, gu, gm, viol, ok);
  }
  if (ok != 1) return;
  cx = swap ? gu : gm;
  cy = swap ? gm : gu;
  rhs = cx * x + cy * y - value;
}
