// Closed-form pieces of the two-edge envelopes of t^p times a factor given by its values a at
// y = yl and b at y = yu: the combination lam*a*x1^p + mu*b*x2^p with lam*x1 + mu*x2 = x,
// named by the bound that is active, and the two rules that pick the piece covering the point.
// The convex side takes the least such combination, the concave side the greatest; both reach
// it at the same points, so they share the pieces.
#pragma once

#include <algorithm>
#include <cmath>

namespace zanenvpieces {

struct Value {
  double v = 0, gx = 0, gy = 0;
};

struct Data {
  double x, xl, xu, p, a, b, lam, mu, dy;
};

// The upper edge alone, b*mu*f(x2) with lam*e + mu*x2 = x (e the bound the lower edge sits at).
inline Value upperEdge(const Data& d, double e) {
  const double s = d.x - d.lam * e, p = d.p;
  Value r;
  r.v = d.b * std::pow(d.mu, 1 - p) * std::pow(s, p);
  r.gx = p * d.b * std::pow(d.mu, 1 - p) * std::pow(s, p - 1);
  r.gy = d.b * std::pow(d.mu, -p) * std::pow(s, p - 1) * (e * (p - d.lam) + (1 - p) * d.x) / d.dy;
  return r;
}
inline Value upperEdgeAt(const Data& d, double e) {   // the whole upper edge's weight at the bound e
  return {d.mu * d.b * std::pow(e, d.p), 0, d.b * std::pow(e, d.p) / d.dy};
}

// Pieces with x1 (the lower edge's point) at the bound e: P1 (e = xl), P2 (e = xu).
inline Value lowerAtBound(const Data& d, double e) {
  Value r = upperEdge(d, e);
  r.v += d.lam * d.a * std::pow(e, d.p);
  r.gy -= d.a * std::pow(e, d.p) / d.dy;
  return r;
}
// Pieces with x2 (the upper edge's point) at the bound e: P3 (e = xu), P4 (e = xl).
inline Value upperAtBound(const Data& d, double e) {
  const double s = d.x - d.mu * e, p = d.p;
  Value r;
  r.v = d.mu * d.b * std::pow(e, p) + std::pow(d.lam, 1 - p) * d.a * std::pow(s, p);
  r.gx = p * d.a * std::pow(d.lam, 1 - p) * std::pow(s, p - 1);
  r.gy = (d.b * std::pow(e, p) +
          d.a * std::pow(d.lam, -p) * std::pow(s, p - 1) * (e * (d.mu - p) + (p - 1) * d.x)) /
         d.dy;
  return r;
}
inline Value interior(const Data& d) {
  const double p = d.p, A = std::pow(d.a, 1 / (1 - p)), B = std::pow(d.b, 1 / (1 - p));
  const double S = d.lam * A + d.mu * B;
  return {std::pow(d.x, p) * std::pow(S, 1 - p), p * std::pow(d.x, p - 1) * std::pow(S, 1 - p),
          (1 - p) * std::pow(d.x, p) * std::pow(S, -p) * (B - A) / d.dy};
}

// Rule G: the lower edge's point reaches xl first, then the upper edge's reaches xu.
inline bool ruleG(const Data& d, double r, Value& out) {
  const double x = d.x, xl = d.xl, xu = d.xu, lam = d.lam, mu = d.mu;
  const double q = xl / r;
  const double M = std::isnan(q) ? xu : std::min(xu, q);
  if (x <= mu * M + lam * xl) return out = lowerAtBound(d, xl), true;
  if ((mu / r + lam) * xl <= x && x <= (lam * r + mu) * xu) return out = interior(d), true;
  const double m = (xl < r * xu || std::isnan(xl)) ? r * xu : xl;
  if (x >= lam * m + mu * xu) return out = upperAtBound(d, xu), true;
  return false;
}

// Rule I: the upper edge's point reaches xl first, then the lower edge's reaches xu.
inline bool ruleI(const Data& d, double r, Value& out) {
  const double x = d.x, xl = d.xl, xu = d.xu, lam = d.lam, mu = d.mu;
  const double q = r * xl;
  const double M = std::isnan(q) ? xu : std::min(xu, q);
  if (x <= lam * M + mu * xl) return out = upperAtBound(d, xl), true;
  if ((lam * r + mu) * xl <= x && x <= (mu / r + lam) * xu) return out = interior(d), true;
  const double m = (xl < xu / r || std::isnan(xl)) ? mu * xu / r : mu * xl;
  if (x >= m + lam * xu) return out = lowerAtBound(d, xu), true;
  return false;
}

}  // namespace zanenvpieces
