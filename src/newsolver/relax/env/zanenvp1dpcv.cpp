// Convex envelope of t^p times a factor that enters through its values a at y = yl and b at
// y = yu: the least convex combination of the two edges' functions a*t^p and b*t^p that
// passes through the point, in closed form by the bound that is active.
#include <algorithm>
#include <cmath>

#include "newsolver/relax/env/zanenv.h"
#include "newsolver/relax/env/zanenvparts.h"
#include "newsolver/relax/env/zanenvpieces.h"

namespace {

using namespace zanenvpieces;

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
