// Convex envelope of beta^t times a factor that enters through its values a at y = yl and b at
// y = yu: the least convex combination of the edges' functions a*beta^t and b*beta^t that
// passes through the point, in closed form by the bound that is active.
#include <cmath>

#include "newsolver/relax/env/zanenv.h"
#include "newsolver/relax/env/zanenvparts.h"

namespace {

struct Value {
  double v = 0, gx = 0, gy = 0;
};

struct Data {
  double x, xl, xu, beta, lnb, a, b, lam, mu, dy;
};

// x1 (the lower edge's point) at the bound e: E1 (e = xl), E2 (e = xu).
Value lowerAtBound(const Data& d, double e) {
  const double x2 = (d.x - d.lam * e) / d.mu, t = d.b * std::pow(d.beta, x2);
  const double fe = d.a * std::pow(d.beta, e);
  return {d.lam * fe + d.mu * t, d.lnb * t, (t * (1 + (e - d.x) * d.lnb / d.mu) - fe) / d.dy};
}
// x2 (the upper edge's point) at the bound e: E3 (e = xu), E4 (e = xl).
Value upperAtBound(const Data& d, double e) {
  const double x1 = (d.x - d.mu * e) / d.lam, t = d.a * std::pow(d.beta, x1);
  const double fe = d.b * std::pow(d.beta, e);
  return {d.mu * fe + d.lam * t, d.lnb * t, (fe + t * ((d.x - e) * d.lnb / d.lam - 1)) / d.dy};
}
Value interior(const Data& d) {
  const double v = std::pow(d.beta, d.x) * std::pow(d.a, d.lam) * std::pow(d.b, d.mu);
  return {v, d.lnb * v, std::log(d.b / d.a) * v / d.dy};
}

// The smaller (larger) of two bounds, the second alone when the first is not a number.
double minOr(double first, double second) {
  return std::isnan(first) ? second : std::fmin(first, second);
}
double maxOr(double first, double second) {
  return std::isnan(first) ? second : std::fmax(first, second);
}

// The lower edge absent: mu*b*beta^x2 with x2 as small (beta > 1) or large as allowed; the
// lower edge's weight counts as 0.
Value upperEdgeOnly(Data d) {
  d.a = 0;
  const double x = d.x, R = d.lam * d.xu + d.mu * d.xl, Q = d.lam * d.xl + d.mu * d.xu;
  if (d.beta > 1) {
    if (x > R) return lowerAtBound(d, d.xu);
    const double f = d.b * std::pow(d.beta, d.xl);
    return {d.mu * f, 0, f / d.dy};
  }
  if (x <= Q) return lowerAtBound(d, d.xl);
  const double f = d.b * std::pow(d.beta, d.xu);
  return {d.mu * f, 0, f / d.dy};
}

// Both edges present; false when no piece covers the point.
bool bothEdges(const Data& d, Value& out) {
  const double x = d.x, xl = d.xl, xu = d.xu, lam = d.lam, mu = d.mu;
  const double omega = std::log(d.b / d.a) / d.lnb;   // the unconstrained x1 - x2
  if (omega >= 0) {
    const double T = xl + lam * omega, R = lam * xu + mu * xl;
    if (x <= minOr(T, R)) return out = upperAtBound(d, xl), true;
    if (T <= x && x <= xu - mu * omega) return out = interior(d), true;
    if (x >= maxOr(xu - mu * omega, R)) return out = lowerAtBound(d, xu), true;
    return false;
  }
  const double T = xl - mu * omega, Q = lam * xl + mu * xu;
  if (x <= minOr(T, Q)) return out = lowerAtBound(d, xl), true;
  if (T <= x && x <= xu + lam * omega) return out = interior(d), true;
  if (x >= maxOr(xu + lam * omega, Q)) return out = upperAtBound(d, xu), true;
  return false;
}

}  // namespace

void zanenvp1dpcvexp_(const double& x, const double& xl, const double& xu, const double& beta,
                      const double& y, const double& yl, const double& yu, const double& a,
                      const double& b, const double& w, double& rhs, double& cx, double& cy,
                      double& viol, int& ok, const int& /*unused*/) {
  ok = 0;
  viol = 0;
  const double lam = (yu - y) / (yu - yl);
  const Data d{x, xl, xu, beta, std::log(beta), a, b, lam, 1 - lam, yu - yl};
  Value e;
  if (std::fabs(a) <= 1e-8) e = upperEdgeOnly(d);
  else if (!bothEdges(d, e)) return;
  zanenvparts::undercut(e.v, e.gx, e.gy, x, y, w, rhs, cx, cy, viol, ok);
}
