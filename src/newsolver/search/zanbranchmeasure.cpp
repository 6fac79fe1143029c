// The violation measure of branching: how far the relaxation point is from satisfying the
// model's terms through each variable, propagated from the auxiliaries to their arguments,
// then damped near the bounds and weighted.
#include <algorithm>
#include <cmath>

#include "newsolver/core/zanspace.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/search/zanbranch.h"
#include "newsolver/search/zanbranchimpl.h"

namespace zanbranch {

namespace {

// Single-precision constants of the damping, as the rule holds them.
constexpr double kDamp = 0.0199999995529651641845703125;
constexpr double kTenth = 0.100000001490116119384765625;
constexpr double kSqrt2 = 1.4142135623730951;

/// v = t when t > v or v is NaN; a NaN t changes nothing.
void raise(double& v, double t) {
  if (std::isnan(t)) return;
  if (t > v || std::isnan(v)) v = t;
}

/// v = min(max(v, d), cap): a NaN v is replaced, a NaN d ignored.
void raisecapped(double& v, double d, double cap) {
  double m = v;
  if (std::isnan(m)) m = std::isnan(d) ? m : d;
  else if (!std::isnan(d)) m = std::max(m, d);
  v = std::min(m, cap);
}

/// Nearest integer, halves away from zero.
double nearest(double v) { return std::round(v); }

struct Box {
  const Array1<double>& lo;
  const Array1<double>& up;
  const Array1<double>& x;
  double width(int j) const { return up(j) - lo(j); }
  double dist(int j) const {
    const double below = x(j) - lo(j);
    const double above = up(j) - x(j);
    return std::isnan(below) ? above : std::min(below, above);
  }
};

void termresiduals(const Box& b, int norig, int n, Array1<double>& v) {
  const auto& s = zanspace;
  for (int i = norig + 1; i <= n; ++i) {
    const int k = s.nlinvar(i) / 10, kind = s.nlinvar(i) % 10;
    if (kind == 1) {
      const double e = std::fabs(std::log(b.x(s.logx(k))) - b.x(s.logy(k)));
      if (e > 1e-9) raise(v(s.logy(k)), e);
    } else if (kind == 2) {
      const double e = std::fabs(zanbasepower_(s.powp(k), b.x(s.powx(k))) - b.x(s.powy(k)));
      if (e > 1e-9) raise(v(s.powy(k)), e);
    } else if (kind == 3) {
      const int mx = s.monox(k), my = s.monoy(k);
      const double e = std::fabs(b.x(mx)) < 1e-8
                           ? b.width(my)
                           : std::fabs(zanpower_(b.x(mx), s.monop(k)) - b.x(my));
      if (e > 1e-9) raise(v(my), e);
    } else if (kind == 4) {
      const int bx = s.bilx(k), by = s.bily(k), bw = s.bilw(k);
      double e = std::fabs(b.x(bx) * b.x(by) - b.x(bw));
      if (!(e > 1e-9)) continue;
      if (i == bw) {
        raise(v(bw), e);
      } else if (i == by) {
        if (b.x(bx) != 0) e = std::fabs(b.x(bw) / b.x(bx) - b.x(by));
        raise(v(by), e);
      } else {
        if (b.x(by) != 0) e = std::fabs(b.x(bw) / b.x(by) - b.x(bx));
        raise(v(bx), e);
      }
    }
  }
}

/// Distance both factors of a product move to reach the value a (equal moves when a > 0,
/// opposite moves otherwise): the magnitude of the smaller root, divided by sqrt(2). It is a
/// distance, so its sign (which way the factors move) does not enter the measure.
double productmove(double x, double y, double a) {
  double r1 = 0, r2 = 0;
  if (a > 0) {
    const double q = std::sqrt(4 * a + (x - y) * (x - y));
    r1 = (-(x + y) + q) / 2, r2 = (-(x + y) - q) / 2;
  } else {
    const double q = std::sqrt((x + y) * (x + y) - 4 * a);
    r1 = (y - x + q) / 2, r2 = (y - x - q) / 2;
  }
  return std::min(std::fabs(r1), std::fabs(r2)) / kSqrt2;
}

/// True when a complementarity entry of i names a product variable fixed at 0.
bool complementfixed(const Box& b, int i) {
  const auto& s = zanspace;
  if (s.mcomp <= 0 || !(b.lo(i) <= 0 && 0 <= b.up(i))) return false;
  for (int e = s.compstart(i); e < s.compstart(i + 1); ++e) {
    const int w = s.compw(e);
    if (b.lo(w) >= 0 && b.up(w) <= 0) return true;
  }
  return false;
}

void spreadrow(const Box& b, int i, Array1<double>& v) {
  const auto& s = zanspace;
  const int r = s.introrow(i);
  double sum = 0;
  for (int e = s.ialin(r); e < s.ialin(r + 1); ++e)
    if (b.dist(s.jalin(e)) > 1e-9) sum += std::fabs(s.alin(e));
  const double share = std::fabs(sum) > 1e-8 ? v(i) * std::fabs(s.introcoeff(i)) / sum : 0.0;
  for (int e = s.ialin(r); e < s.ialin(r + 1); ++e) {
    const int u = s.jalin(e);
    if (u != i && b.dist(u) > 1e-9) raisecapped(v(u), std::fabs(s.alin(e)) * share, b.width(u));
  }
}

void propagate(const Box& b, int norig, int n, Array1<double>& v) {
  const auto& s = zanspace;
  for (int i = n; i >= norig + 1; --i) {
    if (!(v(i) > 1e-9)) continue;
    const int k = s.nlinvar(i) / 10, kind = s.nlinvar(i) % 10;
    if (kind == 1) {
      const double y = b.x(s.logy(k));
      raise(v(s.logx(k)), std::fabs(std::exp(y + v(s.logy(k))) - std::exp(y)));
    } else if (kind == 2) {
      const double y = b.x(s.powy(k));
      raise(v(s.powx(k)),
            std::fabs((std::log(y + v(s.powy(k))) - std::log(y)) / std::log(s.powp(k))));
    } else if (kind == 3) {
      const double y = b.x(s.monoy(k)), p = s.monop(k);
      raise(v(s.monox(k)),
            std::fabs(std::pow(std::fabs(y + v(s.monoy(k))), 1 / p) - std::pow(std::fabs(y), 1 / p)));
    } else if (kind == 4) {
      const int bx = s.bilx(k), by = s.bily(k), bw = s.bilw(k);
      if (i == bw) {
        const double xv = b.x(bx), yv = b.x(by), w = b.x(bw), xy = xv * yv;
        const double a = xy > w ? std::min(w, xy - v(bw)) : std::max(w, xy + v(bw));
        const double d = productmove(xv, yv, a);
        raisecapped(v(bx), d, b.width(bx));
        raisecapped(v(by), d, b.width(by));
      } else {
        const int other = i == by ? bx : by;
        raisecapped(v(other), v(i), b.width(other));
        raisecapped(v(bw), v(i), b.width(bw));
      }
    } else {
      if (complementfixed(b, i)) continue;
      spreadrow(b, i, v);
    }
    if (s.branchit(i) == 0) v(i) = 0;
  }
}

void dampandweigh(const Box& b, int n, Array1<double>& v) {
  for (int j = 1; j <= n; ++j) {
    if (kDamp * v(j) > b.up(j) - b.x(j)) v(j) = kDamp * v(j);
    if (kDamp * v(j) > b.x(j) - b.lo(j)) v(j) = kDamp * v(j);
    const double w = b.width(j);
    v(j) = w < 1e-4 ? 0.0 : v(j) * zanspace.arefpr(j);
    if (w < 0.001) v(j) *= kTenth;
    if (w < 0.01) v(j) *= kTenth;
  }
}

void integerpriority(int numint, int n, Array1<double>& v) {
  const auto& s = zanspace;
  if (numint < 1) return;
  auto clearcontinuous = [&] {
    for (int j = numint + 1; j <= n; ++j) v(j) = 0;
  };
  double largest = 0;
  for (int j = 1; j <= numint; ++j) largest = std::max(largest, v(j));
  if (s.usednlpinuser2 != 0 && largest > 1e-6) clearcontinuous();
  int fractional = 0;
  for (int j = 1; j <= numint; ++j)
    if (s.branchit(j) != 0 && v(j) > s.minint) ++fractional;
  if (fractional > numint * s.fraint) clearcontinuous();
}

}  // namespace

void measure(const ZanBranchInput& in) {
  auto& s = zanspace;
  Array1<double>& v = s.violas;
  const Box b{*in.lo, *in.up, *in.x};
  const int n = in.n;
  for (int j = 1; j <= in.numint; ++j) v(j) = std::fabs(b.x(j) - nearest(b.x(j)));
  for (int j = in.numint + 1; j <= n; ++j) v(j) = 0;
  termresiduals(b, in.norig, n, v);
  propagate(b, in.norig, n, v);
  for (int j = in.numint + 1; j <= n; ++j)
    if (s.arefpr(j) <= 1e-8) v(j) = 0;
  for (int j = 1; j <= n; ++j)
    if (b.dist(j) <= 1e-8) v(j) = 0;
  dampandweigh(b, n, v);
  integerpriority(in.numint, n, v);
  for (int j = 1; j <= n; ++j) v(j) *= s.bpref(j);
  if (in.debug > 59) tracemeasure(in);
}

}  // namespace zanbranch
