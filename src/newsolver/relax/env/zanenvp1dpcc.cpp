// Concave envelopes of t^p and of ln t times a factor that enters through its values a at
// y = yl and b at y = yu: the greatest combination of the two edges' functions that passes
// through the point; and the envelopes of a monotone convex factor times a sign-changing one,
// whose negative edge is replaced by its secant.
#include <cmath>

#include "newsolver/relax/env/zanenv.h"
#include "newsolver/relax/env/zanenvparts.h"
#include "newsolver/relax/env/zanenvpieces.h"

namespace {

using zanenvpieces::Data;
using zanenvpieces::Value;

// Pieces of the logarithm's envelope: interior (L0), x1 at xl (L1), x1 at xu (L2), x2 at xu
// (L3), x2 at xl (L4).
Value logInterior(const Data& d) {
  // Equal slopes a/x1 = b/x2 give x1 = a*x/S and x2 = b*x/S, and S/x is that common slope. With a
  // = 1, b = 3, lam = mu = 0.5 and x = 2, S is 2 and the points are 1 and 3, whose mean is x
  // again.
  const double S = d.lam * d.a + d.mu * d.b;
  return {d.lam * d.a * std::log(d.a * d.x / S) + d.mu * d.b * std::log(d.b * d.x / S), S / d.x,
          ((d.b - d.a) * (std::log(d.x / S) - 1) + d.b * std::log(d.b) - d.a * std::log(d.a)) /
              d.dy};
}
Value logLowerAt(const Data& d, double e) {   // L1 (e = xl), L2 (e = xu)
  // v is mu*x2, what is left of x once the lower edge's point sits at e, so q is ln x2 and needs v
  // > 0. The y-derivative also counts the shift of x2 as the weights change.
  const double v = d.x - d.lam * e, q = std::log(v / d.mu);
  return {d.lam * d.a * std::log(e) + d.mu * d.b * q, d.mu * d.b / v,
          ((q + (e - d.x) / v) * d.b - d.a * std::log(e)) / d.dy};
}
Value logUpperAt(const Data& d, double e) {   // L3 (e = xu), L4 (e = xl)
  const double v = d.x - d.mu * e, q = std::log(v / d.lam);
  return {d.mu * d.b * std::log(e) + d.lam * d.a * q, d.lam * d.a / v,
          (d.b * std::log(e) - d.a * (q + (e - d.x) / v)) / d.dy};
}

// The value of a monotone factor of kind f (1 t^p, 2 p^t, 3 (ln t)^p) and its derivative.
double fval(int f, double p, double t) {
  if (f == 2) return std::pow(p, t);
  if (f == 3) return std::pow(std::log(t), p);
  return std::pow(t, p);
}
double fder(int f, double p, double t) {
  if (f == 2) return std::log(p) * std::pow(p, t);
  if (f == 3) return p * std::pow(std::log(t), p - 1) / t;
  return p * std::pow(t, p - 1);
}

// Fl and Fu are the factor at xl and xu, s the slope of the chord between them: t^2 on [1, 3]
// gives 1, 9 and 4. The chord lies above a convex factor F, so a <= 0 times it stays below a*F and
// b >= 0 times it stays above b*F.
struct Secant {
  Data d;
  double Fl, Fu, s;
};
Secant secantOf(double x, double xl, double xu, double p, int f, double y, double yl, double yu,
                double a, double b) {
  // The weight of the edge y = yl: 1 there, 0 at yu. For yl = 0, yu = 4, y = 1 it is 0.75. Both yu
  // - yl and xu - xl are divisors here, so neither may be zero.
  const double lam = (yu - y) / (yu - yl);
  Secant r{{x, xl, xu, p, a, b, lam, 1 - lam, yu - yl}, fval(f, p, xl), fval(f, p, xu), 0};
  r.s = (r.Fu - r.Fl) / (xu - xl);
  return r;
}

// The secant routines hold for a convex factor with the edge y = yl nonpositive and y = yu
// nonnegative (the lower edge's product is concave and is replaced by its secant); other data
// get no value.
bool secantApplies(int m, int f, double a, double b) {
  return (m == 1 || m == -1) && (f == 1 || f == 2 || f == 3) && a <= 0 && b >= 0;
}

}  // namespace

bool zanenvparts::concaveEdges(double x, double xl, double xu, double p, double y, double yl,
                               double yu, double a, double b, Rule rule, Value& out) {
  const double lam = (yu - y) / (yu - yl);
  const Data d{x, xl, xu, p, a, b, lam, 1 - lam, yu - yl};
  // With the lower edge counted as zero, x1 stays at xl and x2 takes all the rest until it reaches
  // xu; from there the value no longer depends on x. For xl = 1, xu = 3 and equal weights the
  // switch is at x = 2.
  if (std::fabs(a) <= 1e-8) {
    out = x <= d.mu * xu + lam * xl ? zanenvpieces::upperEdge(d, xl)
                                    : zanenvpieces::upperEdgeAt(d, xu);
    return true;
  }
  if (rule == Rule::kChoose && std::fabs(b) <= 1e-8) {
    if (x <= lam * xu + d.mu * xl) {
      Data lower = d;
      // Clearing b keeps a tiny upper edge out of the value and the y-derivative, which
      // upperAtBound would otherwise add.
      lower.b = 0;
      out = zanenvpieces::upperAtBound(lower, xl);
    } else {
      out = {lam * a * std::pow(xu, p), 0, -a * std::pow(xu, p) / d.dy};
    }
    return true;
  }
  // A linear t has no finite ratio of the edges' optimal points.
  if (std::fabs(p - 1) <= 1e-8) return false;
  // r is the ratio x1/x2 at which both edges have the same slope; a/b = 2 with p = 0.5 gives r =
  // 4. A negative a/b under a fractional power is not a number, and then no value is given.
  const double r = std::pow(a / b, 1 / (1 - p));
  if (!std::isfinite(r)) return false;
  // For r >= 1 the upper edge's point is the smaller one and meets xl first, which is rule I's
  // order. A caller that names a rule gets it whatever r is.
  const bool useI = rule == Rule::kI || (rule == Rule::kChoose && r >= 1);
  return useI ? zanenvpieces::ruleI(d, r, out) : zanenvpieces::ruleG(d, r, out);
}

bool zanenvparts::concaveLogEdges(double x, double xl, double xu, double y, double yl, double yu,
                                  double a, double b, bool firstRuleOnly, Value& out) {
  const double lam = (yu - y) / (yu - yl), mu = 1 - lam;
  // The exponent slot is only filled with 1; the logarithm's pieces do not read it.
  const Data d{x, xl, xu, 1, a, b, lam, mu, yu - yl};
  if (std::fabs(a) <= 1e-8) {
    if (x <= mu * xu + lam * xl) {
      const double v = x - lam * xl, q = std::log(v / mu);
      out = {mu * b * q, mu * b / v, (q - (x - xl) / v) * b / d.dy};
    } else {
      out = {mu * b * std::log(xu), 0, b * std::log(xu) / d.dy};
    }
    return true;
  }
  // For positive edges x1 = (a/b)*x2 is the smaller point, so it leaves xl last and x2 reaches xu
  // first. With a = 1, b = 2, equal weights, xl = 1 and xu = 4, L1 holds up to x = 1.5, L0 up to
  // 3, and L3 from there.
  if (a <= b) {
    const double q = xl * b / a;
    const double M = std::isnan(q) ? xu : std::fmin(xu, q);
    if (x <= mu * M + lam * xl) return out = logLowerAt(d, xl), true;
    if ((mu * b / a + lam) * xl <= x && x <= (lam * a / b + mu) * xu)
      return out = logInterior(d), true;
    // If xl >= (a/b)*xu, x1 is still at xl when x2 arrives at xu. The interior range is then empty
    // and L3 starts at lam*xl + mu*xu, exactly where L1 stops.
    const double m = (xl < (a / b) * xu || std::isnan(xl)) ? lam * (a / b) * xu : lam * xl;
    if (x >= m + mu * xu) return out = logUpperAt(d, xu), true;
    return false;
  }
  // The near-zero lower edge was answered above, so this flag does not affect it.
  if (firstRuleOnly) return false;
  if (std::fabs(b) <= 1e-8) {
    if (x <= lam * xu + mu * xl) {
      const double v = x - mu * xl, q = std::log(v / lam);
      out = {lam * a * q, lam * a / v, ((x - xl) / v - q) * a / d.dy};
    } else {
      out = {lam * a * std::log(xu), 0, -a * std::log(xu) / d.dy};
    }
    return true;
  }
  // The same rules with the edges' roles exchanged: x2 is now the smaller point, giving the order
  // L4, L0, L2.
  const double q = xl * a / b;
  const double M = std::isnan(q) ? xu : std::fmin(xu, q);
  if (x <= lam * M + mu * xl) return out = logUpperAt(d, xl), true;
  if ((lam * a / b + mu) * xl <= x && x <= (mu * b / a + lam) * xu)
    return out = logInterior(d), true;
  const double m = (xl < (b / a) * xu || std::isnan(xl)) ? mu * (b / a) * xu : mu * xl;
  if (x >= m + lam * xu) return out = logLowerAt(d, xu), true;
  return false;
}

// ok stays 0, with value, rhs, cx and cy unwritten, when no piece covers the point. Otherwise
// value is set even if overcut then reports -1 because w is not cut off.
void zanenvp1dpcc_(const double& x, const double& xl, const double& xu, const double& p,
                   const double& y, const double& yl, const double& yu, const double& a,
                   const double& b, const double& w, double& value, double& rhs, double& cx,
                   double& cy, double& viol, int& ok) {
  ok = 0;
  viol = 0;
  Value e;
  if (!zanenvparts::concaveEdges(x, xl, xu, p, y, yl, yu, a, b, zanenvparts::Rule::kChoose, e))
    return;
  value = e.v;
  zanenvparts::overcut(e.v, e.gx, e.gy, x, y, w, rhs, cx, cy, viol, ok);
}

void zanenvp1dpcclog_(const double& x, const double& xl, const double& xu, const double& y,
                      const double& yl, const double& yu, const double& a, const double& b,
                      const double& w, double& rhs, double& cx, double& cy, double& viol,
                      int& ok) {
  ok = 0;
  viol = 0;
  Value e;
  if (!zanenvparts::concaveLogEdges(x, xl, xu, y, yl, yu, a, b, false, e)) return;
  zanenvparts::overcut(e.v, e.gx, e.gy, x, y, w, rhs, cx, cy, viol, ok);
}

void zanenvp1dpncv_(const double& x, const double& xl, const double& xu, const double& p,
                    const int& m, const int& f, const double& y, const double& yl,
                    const double& yu, const double& a, const double& b, const double& w,
                    double& rhs, double& cx, double& cy, double& viol, int& ok,
                    const int& /*unused*/) {
  ok = 0;
  viol = 0;
  if (!secantApplies(m, f, a, b)) return;
  const Secant c = secantOf(x, xl, xu, p, f, y, yl, yu, a, b);
  const Data& d = c.d;
  Value e;
  // m = 1 is the increasing factor: the least combination wants x2 small and x1 large, so x2 waits
  // at xl while x1 runs along the chord to xu, and only then does x2 move. For m = -1 the points
  // take the opposite bounds.
  if (m == 1) {
    if (x <= d.mu * xl + d.lam * xu) {
      e = {(d.mu * b + d.lam * a) * c.Fl + a * c.s * (x - xl), a * c.s, (b - a) * c.Fl / d.dy};
    } else {
      const double x2 = (x - d.lam * xu) / d.mu, f2 = fval(f, p, x2), g2 = fder(f, p, x2);
      e = {d.lam * a * c.Fu + d.mu * b * f2, b * g2,
           (b * (f2 + ((xu - x) / d.mu) * g2) - a * c.Fu) / d.dy};
    }
  } else if (x <= d.mu * xu + d.lam * xl) {
    // x1 is held at xl, so x2 follows from lam*xl + mu*x2 = x, and the true factor, not the chord,
    // is evaluated there.
    const double x2 = (x - d.lam * xl) / d.mu, f2 = fval(f, p, x2), g2 = fder(f, p, x2);
    e = {d.lam * a * c.Fl + d.mu * b * f2, b * g2,
         (b * (f2 - ((x - xl) / d.mu) * g2) - a * c.Fl) / d.dy};
  } else {
    e = {(d.mu * b + d.lam * a) * c.Fu + a * c.s * (x - xu), a * c.s, (b - a) * c.Fu / d.dy};
  }
  zanenvparts::undercut(e.v, e.gx, e.gy, x, y, w, rhs, cx, cy, viol, ok);
}

void zanenvp1dpnccaf_(const double& x, const double& xl, const double& xu, const double& p,
                      const int& m, const int& f, const double& y, const double& yl,
                      const double& yu, const double& a, const double& b, const double& w,
                      double& rhs, double& cx, double& cy, double& viol, int& ok,
                      const int& /*unused*/) {
  ok = 0;
  viol = 0;
  if (!secantApplies(m, f, a, b)) return;
  const Secant c = secantOf(x, xl, xu, p, f, y, yl, yu, a, b);
  const Data& d = c.d;
  Value e;
  // On this over-estimating side the convex upper edge b*F takes the chord, while a*F is already
  // concave and is used as it is. For m = 1, x1 waits at xl until x2 has reached xu.
  if (m == 1) {
    if (x <= d.lam * xl + d.mu * xu) {
      e = {(d.mu * b + d.lam * a) * c.Fl + b * c.s * (x - xl), b * c.s, (b - a) * c.Fl / d.dy};
    } else {
      const double x1 = (x - d.mu * xu) / d.lam, f1 = fval(f, p, x1), g1 = fder(f, p, x1);
      e = {d.mu * b * c.Fu + d.lam * a * f1, a * g1,
           (b * c.Fu - a * (f1 + ((xu - x) / d.lam) * g1)) / d.dy};
    }
  } else if (x > d.lam * xu + d.mu * xl) {
    // x1 has reached xu, and x2 runs along the chord. Since mu*(x2 - xu) equals x - xu, the
    // weights drop out of the x term and the slope is just b*s.
    e = {(d.mu * b + d.lam * a) * c.Fu + b * c.s * (x - xu), b * c.s, (b - a) * c.Fu / d.dy};
  } else {
    const double x1 = (x - d.mu * xl) / d.lam, f1 = fval(f, p, x1), g1 = fder(f, p, x1);
    e = {d.mu * b * c.Fl + d.lam * a * f1, a * g1,
         (b * c.Fl - a * (f1 - ((x - xl) / d.lam) * g1)) / d.dy};
  }
  zanenvparts::overcut(e.v, e.gx, e.gy, x, y, w, rhs, cx, cy, viol, ok);
}
