// Convex envelope of t^p times a factor that enters through its values a at y = yl and b at
// y = yu: the least convex combination of the two edges' functions a*t^p and b*t^p that
// passes through the point, in closed form by the bound that is active.
#include <algorithm>
#include <cmath>

#include "newsolver/relax/env/zanenv.h"
#include "newsolver/relax/env/zanenvparts.h"

namespace {

enum class Slope { kIncreasing, kDecreasing, kValley };

bool evenInteger(double p) {
  const double k = std::round(p);
  return std::fabs(p - k) <= 1e-8 && std::fmod(std::fabs(k), 2.0) == 0.0;
}
bool oddInteger(double p) {
  const double k = std::round(p);
  return std::fabs(p - k) <= 1e-8 && std::fmod(std::fabs(k), 2.0) == 1.0;
}

Slope slopeOf(double p, double xl, double xu) {
  if (std::fabs(p) < 1e-10) return Slope::kValley;
  if (std::fabs(p - 1) <= 1e-8) return Slope::kIncreasing;
  if (evenInteger(p) && p > 1) {
    if (xl >= -1e-8) return Slope::kIncreasing;
    if (xu <= 1e-8) return Slope::kDecreasing;
    return Slope::kValley;
  }
  if (evenInteger(p) && p < 0) {
    if (xl >= -1e-8) return Slope::kDecreasing;
    return xu > 1e-8 ? Slope::kValley : Slope::kIncreasing;
  }
  if (oddInteger(p)) return p > 1 ? Slope::kIncreasing : Slope::kDecreasing;
  return p > 0 ? Slope::kIncreasing : Slope::kDecreasing;
}

struct Value {
  double v = 0, gx = 0, gy = 0;
};

struct Data {
  double x, xl, xu, p, a, b, lam, mu, dy;
};

// The upper edge alone, b*mu*f(x2) with lam*e + mu*x2 = x (e the bound the lower edge sits at).
Value upperEdge(const Data& d, double e) {
  const double s = d.x - d.lam * e, p = d.p;
  Value r;
  r.v = d.b * std::pow(d.mu, 1 - p) * std::pow(s, p);
  r.gx = p * d.b * std::pow(d.mu, 1 - p) * std::pow(s, p - 1);
  r.gy = d.b * std::pow(d.mu, -p) * std::pow(s, p - 1) * (e * (p - d.lam) + (1 - p) * d.x) / d.dy;
  return r;
}
Value upperEdgeAt(const Data& d, double e) {   // the whole upper edge's weight at the bound e
  return {d.mu * d.b * std::pow(e, d.p), 0, d.b * std::pow(e, d.p) / d.dy};
}

// Pieces with x1 (the lower edge's point) at the bound e: P1 (e = xl), P2 (e = xu).
Value lowerAtBound(const Data& d, double e) {
  Value r = upperEdge(d, e);
  r.v += d.lam * d.a * std::pow(e, d.p);
  r.gy -= d.a * std::pow(e, d.p) / d.dy;
  return r;
}
// Pieces with x2 (the upper edge's point) at the bound e: P3 (e = xu), P4 (e = xl).
Value upperAtBound(const Data& d, double e) {
  const double s = d.x - d.mu * e, p = d.p;
  Value r;
  r.v = d.mu * d.b * std::pow(e, p) + std::pow(d.lam, 1 - p) * d.a * std::pow(s, p);
  r.gx = p * d.a * std::pow(d.lam, 1 - p) * std::pow(s, p - 1);
  r.gy = (d.b * std::pow(e, p) +
          d.a * std::pow(d.lam, -p) * std::pow(s, p - 1) * (e * (d.mu - p) + (p - 1) * d.x)) /
         d.dy;
  return r;
}
Value interior(const Data& d) {
  const double p = d.p, A = std::pow(d.a, 1 / (1 - p)), B = std::pow(d.b, 1 / (1 - p));
  const double S = d.lam * A + d.mu * B;
  return {std::pow(d.x, p) * std::pow(S, 1 - p), p * std::pow(d.x, p - 1) * std::pow(S, 1 - p),
          (1 - p) * std::pow(d.x, p) * std::pow(S, -p) * (B - A) / d.dy};
}

// Rule G: the lower edge's point reaches xl first, then the upper edge's reaches xu.
bool ruleG(const Data& d, double r, Value& out) {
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
bool ruleI(const Data& d, double r, Value& out) {
  const double x = d.x, xl = d.xl, xu = d.xu, lam = d.lam, mu = d.mu;
  const double q = r * xl;
  const double M = std::isnan(q) ? xu : std::min(xu, q);
  if (x <= lam * M + mu * xl) return out = upperAtBound(d, xl), true;
  if ((lam * r + mu) * xl <= x && x <= (mu / r + lam) * xu) return out = interior(d), true;
  const double m = (xl < xu / r || std::isnan(xl)) ? mu * xu / r : mu * xl;
  if (x >= m + lam * xu) return out = lowerAtBound(d, xu), true;
  return false;
}

// Both edges present; false when no piece covers the point. A linear t (p = 1) has no
// interior piece: its ratio r = (a/b)^(1/(1-p)) is not finite and the rules would pick pieces
// that lie above the product, so no value is given.
bool bothEdges(const Data& d, Value& out) {
  if (std::fabs(d.p - 1) <= 1e-8) return false;
  const double r = std::pow(d.a / d.b, 1 / (1 - d.p));
  const bool oddPart = std::fmod(std::fabs(std::trunc(d.p)), 2.0) == 1.0;
  if (r >= 1 && d.xl >= 0) return ruleI(d, r, out);
  if (!(r <= 1)) {
    if (std::isnan(r) || oddPart) return false;
    if (d.xu <= 0) return ruleG(d, r, out);
    if (d.xl * d.xu < 0) {
      if (d.x >= 0) out = d.x <= (d.mu / r + d.lam) * d.xu ? interior(d) : lowerAtBound(d, d.xu);
      else out = d.x <= (d.mu / r + d.lam) * d.xl ? lowerAtBound(d, d.xl) : interior(d);
      return true;
    }
    return false;
  }
  if (!oddPart && d.xu <= 0) return ruleI(d, r, out);
  return ruleG(d, r, out);
}

}  // namespace

void zanenvp1dpcv_(const double& x, const double& xl, const double& xu, const double& p,
                   const double& y, const double& yl, const double& yu, const double& a,
                   const double& b, const double& w, double& value, double& rhs, double& cx,
                   double& cy, double& viol, int& ok) {
  ok = 0;
  viol = 0;
  const double lam = (yu - y) / (yu - yl);
  const Data d{x, xl, xu, p, a, b, lam, 1 - lam, yu - yl};
  Value e;
  if (std::fabs(a) <= 1e-8) {
    switch (slopeOf(p, xl, xu)) {
      case Slope::kIncreasing:
        e = x <= d.mu * xl + lam * xu ? upperEdgeAt(d, xl) : upperEdge(d, xu);
        break;
      case Slope::kDecreasing:
        e = x <= d.mu * xu + lam * xl ? upperEdge(d, xl) : upperEdgeAt(d, xu);
        break;
      case Slope::kValley:
        if (x >= 0 ? x <= lam * xu : x > lam * xl) {
          ok = -1;
          return;
        }
        e = x >= 0 ? upperEdge(d, xu) : upperEdge(d, xl);
        break;
    }
  } else if (!bothEdges(d, e)) {
    return;
  }
  value = e.v;
  zanenvparts::undercut(e.v, e.gx, e.gy, x, y, w, rhs, cx, cy, viol, ok);
}
