// Bounds tightening through convex items: the range of x*log x, x*b^x, x*(c1*log x + c0),
// the relative-entropy perspective and the product and ratio of two affine functions of one
// variable over the node box bounds their output, and for the affine items the output's
// bounds bound the argument back through the inverse function. An image that misses the
// current bounds of its variable proves the node infeasible: that variable's interval is
// emptied and the tightening stops.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/reduce/zanbound.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxparts.h"
#include "newsolver/relax/cvx/zancvxstruct.h"

namespace {

using zancvxstruct::ZanCvxItem;

constexpr double kInf = 1e51;
constexpr double kInvE = 0.36787944117144233;

struct Box {
  Array1<double>& xl;
  Array1<double>& xu;
  int& changed;
};

struct Range {
  double lo, hi;
};

// ---- Rounding of the images -----------------------------------------------------------------
// Each image states the rounding of the values it was computed from, so that the bound update
// gives a bound its sign only beyond it: a product, quotient or library function of bounds is
// of the true sign; a sum of terms is exact to 1e-12 of its terms' magnitudes.

/// The larger rounding of two (a NaN one counts as unbounded).
ZanRounding worst(const ZanRounding& a, const ZanRounding& b) {
  const auto big = [](double u, double v) {
    return std::isnan(u) || std::isnan(v) ? kInf : std::max(u, v);
  };
  return {big(a.rel, b.rel), big(a.abs, b.abs)};
}

/// A sum of terms of magnitudes mag (a value at an infinite end is no sum: 0).
ZanRounding sumAt(double mag) {
  return zansumrounding(std::isinf(mag) || mag >= kInf ? 0.0 : mag);
}

/// n / d for sums n and d of terms of magnitudes nmag and dmag: d's relative rounding and the
/// quotient's make a relative part, n's rounding over |d| an absolute one.
ZanRounding quotientOfSums(double nmag, double dmag, double d) {
  return {kZanUlp + sumAt(dmag).abs / std::fabs(d), sumAt(nmag).abs / std::fabs(d)};
}

Range spanOf(std::initializer_list<double> v) {
  return {std::min(v), std::max(v)};
}

bool hasNan(const Range& r) { return std::isnan(r.lo) || std::isnan(r.hi); }

// Empties the interval of variable v, also where its lower bound is huge.
void empty(Box& b, int v) {
  b.xu(v) = b.xl(v) - std::max(static_cast<double>(v), std::fabs(b.xl(v)));
}

// The image test: false (and v emptied) when [lo, hi] misses v's bounds; otherwise the
// bounds are tightened to it. The slack grows with the magnitude of the bound compared, so
// that rounding in the image of a large value never proves a node infeasible.
bool apply(Box& b, int v, Range r, const ZanRounding& round) {
  if (hasNan(r)) return true;
  const double tl = 1e-8 * std::max(1.0, std::fabs(b.xl(v)));
  const double tu = 1e-8 * std::max(1.0, std::fabs(b.xu(v)));
  if (r.hi < b.xl(v) - tl || b.xu(v) + tu < r.lo) {
    empty(b, v);
    return false;
  }
  zanreduceit_(b.xl(v), b.xu(v), r.lo, r.hi, b.changed, round);
  return true;
}

// ---- Products of two factors of one variable ---------------------------------------------

bool xLogXRange(double l, double u, Range& r) {
  if (l < 0) return false;
  const double fl = l >= 1e-10 ? l * std::log(l) : 0;
  const double fu = u >= kInf ? kInf : (u >= 1e-10 ? u * std::log(u) : 0);
  if (u <= 0.36787945117144233 || l >= 0.36787943117144234) r = spanOf({fl, fu});
  else r = {-kInvE, std::max(fl, fu)};
  return true;
}

bool xPowXRange(double l, double u, double b, Range& r) {
  if (!(b > 0) || b == 1) return false;
  const double L = std::log(b), m = -1 / L;
  const double fl = l <= -kInf ? (b <= 1 ? -kInf : 0) : l * std::pow(b, l);
  const double fu = u < kInf ? u * std::pow(b, u) : (b > 1 ? kInf : 0);
  if (l < m - 1e-8 && u > m + 1e-8) r = spanOf({fl, fu, m * std::pow(b, m)});
  else r = spanOf({fl, fu});
  return true;
}

bool productItem(const ZanCvxItem& it, Box& b) {
  if (it.nvars != 3 || it.indices(1) != it.indices(2)) return true;
  const int x = it.indices(1), w = it.indices(3);
  const double l = b.xl(x), u = b.xu(x);
  const double p1 = it.powers(1), p2 = it.powers(2);
  const int k1 = it.functions(1), k2 = it.functions(2);
  const bool unit1 = std::fabs(p1 - 1) <= 1e-8, unit2 = std::fabs(p2 - 1) <= 1e-8;
  Range r{};
  if (unit1 && unit2 && k1 * k2 == 3) {
    if (!xLogXRange(l, u, r)) return true;
  } else if (k1 == 1 && unit1 && k2 == 2) {
    if (!xPowXRange(l, u, p2, r)) return true;
  } else if (k2 == 1 && unit2 && k1 == 2) {
    if (!xPowXRange(l, u, p1, r)) return true;
  } else {
    return true;
  }
  const double a = it.coefficients(1);
  if (std::fabs(a - 1) > 1e-8) r = a <= 0 ? Range{a * r.hi, a * r.lo} : Range{a * r.lo, a * r.hi};
  // Products of bounds with their logarithms or powers (and a coefficient): of the true sign.
  return apply(b, w, r, zanevalrounding(1));
}

// ---- Perspectives of logarithms ------------------------------------------------------------

bool entropyItem(const ZanCvxItem& it, Box& b) {
  const int x = it.indices(1), w = it.indices(2);
  const double c1 = it.coefficients(1), c0 = it.coefficients(2);
  const double l = b.xl(x), u = b.xu(x);
  if (l < 0 || c1 == 0) return true;
  const double m = std::exp(-1 - c0 / c1);
  ZanRounding round{};
  const auto f = [&](double t) {
    round = worst(round, sumAt((std::fabs(c1 * std::log(t)) + std::fabs(c0)) * t));
    return (c1 * std::log(t) + c0) * t;
  };
  const double fl = l > 1e-10 ? f(l) : 0;
  const double fu = u >= kInf ? (c1 > 0 ? kInf : -kInf) : (u >= 1e-10 ? f(u) : 0);
  Range r = spanOf({fl, fu});
  if (std::isfinite(m) && u > m + 1e-8 && l < m - 1e-8) r = spanOf({fl, fu, f(m)});
  return apply(b, w, r, round);
}

// w = t*(h_k + sum h_i*log(t/x_i)): for t >= 0 monotone in every x_i (all h_i of one sign), and
// in t convex or concave, with its stationary point at the upper ends of the x_i.
bool relativeEntropyItem(const ZanCvxItem& it, Box& b) {
  const int m = it.nvars, k = it.loc;
  if (k < 1 || k >= m) return true;
  double S = 0, logQ = 0;
  bool positive = false, negative = false;
  for (int i = 1; i < m; ++i) {
    if (i == k) continue;
    if (b.xl(it.indices(i)) < 1e-10) return true;
    const double h = it.coefficients(i);
    S += h;
    positive = positive || h > 0;
    negative = negative || h < 0;
  }
  if (positive && negative) return true;
  const int t = it.indices(k), w = it.indices(m);
  const double tl = b.xl(t), tu = b.xu(t), hk = it.coefficients(k);
  if (tl < 0) return true;
  for (int i = 1; i < m; ++i)
    if (i != k) logQ += it.coefficients(i) / S * std::log(b.xu(it.indices(i)));
  const double tm = std::exp(logQ) / std::exp(hk / S + 1);
  ZanRounding round{};
  const auto F = [&](double s, bool upper) {
    if (s <= 1e-10) return 0.0;
    double v = hk, mag = std::fabs(hk);
    for (int i = 1; i < m; ++i) {
      if (i == k) continue;
      const int x = it.indices(i);
      const double term = it.coefficients(i) * std::log(s / (upper ? b.xu(x) : b.xl(x)));
      v += term;
      mag += std::fabs(term);
    }
    round = worst(round, sumAt(s * mag));
    return s * v;
  };
  Range r = spanOf({F(tl, false), F(tl, true), F(tu, false), F(tu, true)});
  if (tl + 1e-8 < tm && tm < tu - 1e-8) r = spanOf({r.lo, r.hi, F(tm, true)});
  return apply(b, w, r, round);
}

// ---- Affine products and ratios ----------------------------------------------------------

// The interval between the roots of A*t^2 + B*t + C (D = B^2 - 4AC), computed without the
// cancellation of the textbook formula.
Range roots(double A, double B, double C, double D) {
  const double q = -0.5 * (B + std::copysign(std::sqrt(D), B));
  const double r1 = q / A, r2 = q != 0 ? C / q : r1;
  return spanOf({r1, r2});
}

// The rounding of those roots: the computed ones are the roots of a polynomial off by at most
// e at them, e being 1e-12 of the magnitudes of its terms (mag(t)). A root then moves by at most
// d with |A| d (S - d) <= e, S = sqrt(D) / |A| the roots' distance: 2 e / sqrt(D) while that
// is below S / 2, and 3 sqrt(e / |A|) for roots close together.
ZanRounding rootRounding(double A, double D, const Range& r, double mag0, double mag1,
                         double mag2) {
  const double t = std::max(std::fabs(r.lo), std::fabs(r.hi));
  const double e = sumAt(mag2 * t * t + mag1 * t + mag0).abs;
  const double Dlo = D - 4 * std::fabs(A) * e;
  if (Dlo > 16 * std::fabs(A) * e) return {kZanUlp, 2 * e / std::sqrt(Dlo)};
  return {kZanUlp, 3 * std::sqrt(e / std::fabs(A))};
}

bool affineProduct(const ZanCvxItem& it, Box& b, int x, int w, double l, double u) {
  const double a1 = it.coefficients(1), b1 = it.coefficients(2);
  const double a2 = it.coefficients(3), b2 = it.coefficients(4);
  const double A = a1 * a2;
  if (std::fabs(A) < 1e-10) return true;
  const bool convex = A > 0;
  const double B = b1 * a2 + a1 * b2, m = -B / (2 * A);
  ZanRounding round{};
  const auto f = [&](double t) {
    const double m1 = std::fabs(a1 * t) + std::fabs(b1), m2 = std::fabs(a2 * t) + std::fabs(b2);
    round = worst(round, sumAt(m1 * m2));
    return (a1 * t + b1) * (a2 * t + b2);
  };
  const bool finl = l > -kInf, finu = u < kInf;
  const bool inside = m > l + 1e-8 && m < u - 1e-8;
  Range r{-kInf, kInf};
  if (!inside) {
    if (finl && finu) r = spanOf({f(l), f(u)});
    else if (finl || finu) (convex ? r.lo : r.hi) = f(finl ? l : u);
  } else if (convex) {
    r = {f(m), finl && finu ? std::max(f(l), f(u)) : kInf};
  } else {
    r = {finl && finu ? std::min(f(l), f(u)) : -kInf, f(m)};
  }
  const bool strictlyInside = r.lo >= b.xl(w) + 1e-8 && r.hi <= b.xu(w) - 1e-8;
  if (!apply(b, w, r, round)) return false;
  if (strictlyInside) return true;
  // Inverse: the set where the product stays below the output's upper bound (convex) or
  // above its lower bound (concave) lies between the two roots.
  const double y = convex ? b.xu(w) : b.xl(w);
  if (convex ? y >= kInf : y <= -kInf) return true;
  const double C = b1 * b2 - y;
  double D = B * B - 4 * A * C;
  if (D < -1e-10) return true;
  D = std::max(D, 0.0);
  const Range t = roots(A, B, C, D);
  const double mag1 = std::fabs(b1 * a2) + std::fabs(a1 * b2);
  return apply(b, x, t, rootRounding(A, D, t, std::fabs(b1 * b2) + std::fabs(y), mag1,
                                     std::fabs(A)));
}

bool affineRatio(const ZanCvxItem& it, Box& b, int x, int w, double l, double u) {
  const double a1 = it.coefficients(1), b1 = it.coefficients(2);
  const double a2 = it.coefficients(3), b2 = it.coefficients(4);
  if ((a2 * l + b2) * (a2 * u + b2) < 0) return true;
  const double E = a1 * b2 - b1 * a2;
  if (E == 0) {
    if (std::fabs(a2) >= 1e-8) return apply(b, w, {a1 / a2, a1 / a2}, kZanProductRounding);
    return true;
  }
  // Monotone on the box: increasing for E > 0 (a small E is still a direction, not a
  // constant), the pole at an end being a limit of -inf or +inf.
  const bool inc = E > 0;
  ZanRounding round = kZanProductRounding;
  const auto f = [&](double t, bool left) {
    if (left ? t < -kInf : t > kInf) return a1 / a2;
    const double d = a2 * t + b2;
    if (std::fabs(d) <= 1e-8) return (inc == left) ? -kInf : kInf;
    round = worst(round, quotientOfSums(std::fabs(a1 * t) + std::fabs(b1),
                                        std::fabs(a2 * t) + std::fabs(b2), d));
    return (a1 * t + b1) / d;
  };
  const Range r = spanOf({f(l, true), f(u, false)});
  const bool strictlyInside = r.lo >= b.xl(w) + 1e-8 && r.hi <= b.xu(w) - 1e-8;
  if (!apply(b, w, r, round)) return false;
  if (strictlyInside) return true;
  const double wl = b.xl(w), wu = b.xu(w);
  // The inverse is monotone only on one side of the asymptote w = a1/a2.
  if (a2 != 0 && wl <= a1 / a2 + 1e-8 && a1 / a2 - 1e-8 <= wu) return true;
  ZanRounding back = kZanProductRounding;
  const auto g = [&](double y, bool lower) {
    if (lower ? y < -kInf : y > kInf) return -b2 / a2;
    const double d = a1 - a2 * y;
    if (std::fabs(d) <= 1e-8) return (inc == lower) ? -kInf : kInf;
    back = worst(back, quotientOfSums(std::fabs(b2 * y) + std::fabs(b1),
                                      std::fabs(a1) + std::fabs(a2 * y), d));
    return (b2 * y - b1) / d;
  };
  return apply(b, x, spanOf({g(wl, true), g(wu, false)}), back);
}

bool affineItem(const ZanCvxItem& it, Box& b) {
  const int x = it.indices(1), w = it.indices(it.nvars);
  const double l = b.xl(x), u = b.xu(x);
  if (!(l <= kInf && u >= -kInf && u - l >= 1e-8)) return true;
  if (it.functions(1) == 1) return affineProduct(it, b, x, w, l, u);
  return affineRatio(it, b, x, w, l, u);
}

void writeBounds(int dout, const Array1<double>& xl, const Array1<double>& xu, int n) {
  for (int i = 1; i <= n; ++i) zanio::write(dout, "(' >>>', i5, 2(1x, d18.12))", {i, xl(i), xu(i)});
}

}  // namespace

void zancvxbttred_(Array1<double>& xl, Array1<double>& xu, const int&, const int&, const int&,
                   const int&, const int&, const int&, const int& n, int& changed, const int&,
                   const int&) {
  for (int i = 1; i <= n; ++i)
    if (xl(i) > xu(i)) return;
  Box b{xl, xu, changed};
  for (int k = 1; k <= zancvxstruct::cvx.ncx; ++k) {
    const ZanCvxItem& it = zancvxstruct::cx[static_cast<std::size_t>(k - 1)];
    bool feasible = true;
    if (it.group == 1) feasible = productItem(it, b);
    else if (it.group == 4 && it.functions(1) == 3)
      feasible = it.nvars == 2 ? entropyItem(it, b) : relativeEntropyItem(it, b);
    else if (it.group == 6) feasible = affineItem(it, b);
    if (!feasible) return;
  }
}

void zancvxbtt_(Array1<double>& xl, Array1<double>& xu, const int& a1, const int& a2,
                const int& a3, const int& a4, const int& a5, const int& a6, const int& n,
                int& success, const int& debug, const int& dout) {
  using zancvxstruct::cvx;
  if (cvx.dobtt == 0) return;
  cvx.timetotal = zanstarttime_(cvx.timetotal);
  cvx.timebtt = zanstarttime_(cvx.timebtt);
  if (debug > 90) {
    zanio::writefree(dout, {">>> entered cvxbtt with bounds"});
    writeBounds(dout, xl, xu, n);
    zanio::write(dout, "(' >>> ', a, t35, i10)", {"and with success =    ", success});
  }
  int changed = 0;
  const int unread = 0;
  zancvxbttred_(xl, xu, a1, a2, a3, a4, a5, a6, n, changed, unread, unread);
  if (changed == 1) success = 1;
  if (debug > 90) {
    zanio::writefree(dout, {">>> exiting cvxbtt with bounds"});
    writeBounds(dout, xl, xu, n);
    zanio::write(dout, "(' >>> ', a, t35, i10)", {"with cvxbttsuccess =    ", changed});
    zanio::write(dout, "(' >>> ', a, t35, i10)", {"and with success =    ", success});
  }
  cvx.timebtt = zanendtime_(cvx.timebtt);
  cvx.timetotal = zanendtime_(cvx.timetotal);
}
