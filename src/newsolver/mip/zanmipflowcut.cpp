// Flow cover and flow pack searches on the single-node flow set, their violation measures, and
// the cuts by mixed-integer rounding with divisor flowdbar, written back in the original
// variables.
//
// Arc statuses after a cover search: N1 1 in the cover, 3 outside, 0 outside with its part c
// moved into lambda; N2 0 taken, 1 not taken, 3 taken with c moved into lambda. After a pack
// search the sides exchange roles. 2 and 4 (an arc with an infinite bound) only during a
// search; such arcs end with status 3.
#include <algorithm>
#include <cmath>

#include "newsolver/mip/zanmipflow.h"
#include "newsolver/mip/zanmipstruct.h"

namespace {

constexpr double kSmall = 0.01;
constexpr double kNoRatio = 1e40;
constexpr double kInfiniteBound = 1e40;  // a bound beyond this is absent
constexpr float kLambdaGap = 0.01f;
constexpr double kMinViolation = 0.01;
constexpr double kRoundoff = 1e-12;  // side slack per unit of the flow set's largest magnitude

enum Status : int { kOut0 = 0, kIn = 1, kOpen = 2, kOut3 = 3, kInfinite = 4 };

ZanMipFlowStruct& fs() { return zanmipflowstruct; }

bool n1(int k) { return fs().flowset(k) != 0; }
bool finite(int k) { return fs().flowy(k) != -2; }

// The search's common frame. On the "forward" side (N1 for a cover, N2 for a pack) an arc
// joins with status 1 and brings c + d; on the other side with status 0 and brings d.
struct Sides {
  bool cover;
  bool forward(int k) const { return n1(k) == cover; }
};

double weightof(const Sides& sd, int k) {
  const ZanMipFlowStruct& s = fs();
  return sd.forward(k) ? s.flowc(k) + s.flowd(k) : s.flowd(k);
}

void join(const Sides& sd, int k, double& t) {
  ZanMipFlowStruct& s = fs();
  s.flowcover(k) = sd.forward(k) ? kIn : kOut0;
  t += weightof(sd, k);
}

// The search for a flow cover (or pack) at the LP point: arcs at 0 or 1 are placed by their
// value, the open ones join by least ratio until the set's weight exceeds b by the excess
// lambda, and arcs whose move raises the cut's violation are moved. 1 when a set with a
// positive excess was found. The cover and pack differ in which side is "forward" and in
// the sign of b.
int search(const Sides& sd) {
  ZanMipFlowStruct& s = fs();
  const int arcs = s.flowallcnt;
  const double b = sd.cover ? s.flowrhs : -s.flowrhs;
  if (arcs == 0) {
    if (b + kSmall > 0) return 0;
    s.flowlambda = -b;
    s.flowdmax = 0;
    return s.flowlambda < kSmall ? 0 : 1;
  }
  double total = 0, a = b;
  for (int k = 1; k <= arcs; ++k) {
    if (!finite(k)) continue;
    total += weightof(sd, k);
    if (!sd.forward(k)) a += s.flowc(k) + s.flowd(k);
  }
  if (total < a + kSmall) return 0;
  // Ratios: the forward side by (1 - y) per weight, the other by y per capacity.
  for (int k = 1; k <= arcs; ++k) {
    s.flowcover(k) = finite(k) ? kOpen : kInfinite;
    if (!finite(k)) continue;
    const double h = weightof(sd, k);
    const double y = s.flowyy(k);
    if (h < kSmall) {
      s.flowcover(k) = sd.forward(k) ? kOut3 : kIn;
      s.flowratio(k) = kNoRatio;
    } else {
      s.flowratio(k) = (sd.forward(k) ? 1.0 - y : y) / h;
    }
  }
  double t = 0;
  for (int k = 1; k <= arcs; ++k) {
    if (s.flowcover(k) != kOpen) continue;
    const double y = s.flowyy(k);
    if (y < kSmall) {
      if (sd.forward(k)) s.flowcover(k) = kOut3;
      else join(sd, k, t);
    } else if (y > 1 - kSmall) {
      s.flowcover(k) = kIn;
      if (sd.forward(k)) t += weightof(sd, k);
    }
  }
  while (t <= a + kSmall) {
    int best = 0;
    for (int k = 1; k <= arcs; ++k)
      if (s.flowcover(k) == kOpen && (best == 0 || s.flowratio(k) < s.flowratio(best))) best = k;
    if (best == 0) {
      // Arcs left out by their value, largest ratio last.
      for (int k = 1; k <= arcs; ++k) {
        const bool left = sd.forward(k) ? s.flowcover(k) == kOut3 : s.flowcover(k) == kIn;
        if (!finite(k) || !left || weightof(sd, k) <= kSmall) continue;
        if (best == 0 || s.flowratio(k) < s.flowratio(best)) best = k;
      }
      if (best == 0) break;
    }
    join(sd, best, t);
  }
  for (int k = 1; k <= arcs; ++k)
    if (s.flowcover(k) == kOpen) s.flowcover(k) = sd.forward(k) ? kOut3 : kIn;
  s.flowlambda = t - a;
  s.flowdmax = 0;
  for (int k = 1; k <= arcs; ++k) s.flowdmax = std::max(s.flowdmax, s.flowd(k));
  // The formulas need a positive excess; a search that ended short of it found nothing.
  if (s.flowlambda < kSmall) return 0;
  auto viol = [&](double l) {
    return sd.cover ? zanmipflowcoverviol_(s.flowdmax, l) : zanmipflowpackviol_(s.flowdmax, l);
  };
  double u = viol(s.flowlambda);
  for (int v = 1; v <= arcs; ++v) {
    const int from = sd.forward(v) ? kOut3 : kOut0, to = sd.forward(v) ? kOut0 : kOut3;
    if (s.flowcover(v) != from || s.flowc(v) + s.flowlambda >= s.flowdmax) continue;
    const double w = viol(s.flowlambda + s.flowc(v));
    if (w > u + kSmall) {
      s.flowlambda += s.flowc(v);
      s.flowcover(v) = to;
      u = w;
    }
  }
  for (int k = 1; k <= arcs; ++k)
    if (!finite(k)) s.flowcover(k) = kOut3;
  return 1;
}

double pos(double v) { return v > 0 ? v : 0; }

// The coefficient of each arc's literal in the cover (pack) cut and the change of the side.
void arcterm(bool cover, int k, double& coef, double& rhs) {
  const ZanMipFlowStruct& s = fs();
  const double l = s.flowlambda, delta = s.flowdbar, d = s.flowd(k), c = s.flowc(k);
  const double f = (delta - l) / delta;
  const double up = zanmipflowmir_(d / delta, f), down = zanmipflowmir_(-d / delta, f);
  const int st = s.flowcover(k);
  // A cover's N1 arcs and N2 arcs play the roles of a pack's N2 and N1 arcs.
  const bool first = n1(k) == cover;
  if (st == kIn && first) coef = -(l * down + d), rhs -= l * down + d;
  else if (st == kOut0 && first) coef = l * up - d;
  else if (st == kIn) coef = -l * up, rhs += c + d - l * up;
  else if (st == kOut0) coef = l * down, rhs += c;
}

// The largest magnitude in the flow set: the side, the divisor, every arc's capacity and the
// bound terms of the continuous arcs. The rounding divides by 1 - f = lambda / delta, so with a
// divisor far above the excess the round-off of every coefficient grows to a few units in the
// last place of this magnitude; the cut's side takes a multiple of it, so that no feasible point
// is cut off by round-off (rows with coefficients 1e9 apart gave cuts violated by 2e-7).
double magnitude(const Array1<double>& lo, const Array1<double>& up) {
  const ZanMipFlowStruct& s = fs();
  double m = std::max(std::fabs(s.flowrhs), std::fabs(s.flowdbar));
  // An arc with an infinite bound takes no part in the cut's terms but its finite bound.
  auto finitepart = [](double v) { return std::fabs(v) < kInfiniteBound ? std::fabs(v) : 0.0; };
  for (int k = 1; k <= s.flowallcnt; ++k) {
    if (finite(k)) m = std::max(m, s.flowc(k) + std::max(s.flowd(k), s.flowdtemp(k)));
    const int col = s.flowx(k);
    if (col < 1) continue;
    const double a = std::fabs(s.flowa(k));
    m = std::max(m, a * std::max(finitepart(lo(col)), finitepart(up(col))));
  }
  return m;
}

// Builds the cover (pack) cut: a term per arc on its literal, the flows of the inflow arcs
// in the cut and of the outflow arcs taken with their part c, all written in the original
// columns. 1 when the cut is violated at x by more than 0.01.
int buildcut(bool cover, const Array1<double>& lo, const Array1<double>& up,
             const Array1<double>& x) {
  ZanMipFlowStruct& s = fs();
  const ZanMipStruct& p = zanmipstruct;
  const int arcs = s.flowallcnt;
  // Arcs switched by one literal on one side with one status act as one arc.
  for (int k = 1; k <= arcs; ++k) {
    if (s.flowcover(k) == kOut3 || s.flowy(k) == -1) continue;
    for (int m = k + 1; m <= arcs; ++m) {
      if (s.flowy(m) != s.flowy(k) || s.flowset(m) != s.flowset(k) ||
          s.flowcover(m) != s.flowcover(k))
        continue;
      s.flowd(k) += s.flowd(m);
      s.flowd(m) = 0;
    }
  }
  double rhs = cover ? s.flowrhs : 0;
  for (int k = 1; k <= arcs; ++k) {
    double coef = 0;
    if (s.flowcover(k) != kOut3) arcterm(cover, k, coef, rhs);
    s.flowcuta(k) = coef;
    s.flowcutj(k) = s.flowy(k);
  }
  int nnz = arcs;
  for (int k = 1; k <= arcs; ++k) {
    const double a = std::fabs(s.flowa(k));
    const bool inflow = n1(k) && (s.flowcover(k) == kOut0 || s.flowcover(k) == kIn);
    const bool outflow = !n1(k) && s.flowcover(k) == kOut3;
    if (!inflow && !outflow) continue;
    const double sign = inflow ? 1.0 : -1.0;
    if (s.flowx(k) < 0) {  // a binary arc's flow is its capacity times its literal
      s.flowcuta(k) += sign * a;
      continue;
    }
    // The flow in the column: a (x - l - p (1 - y)) from below, a (u - x - q (1 - y)) from above.
    const int col = s.flowx(k);
    const bool lowercase = s.flowcase(k) != 0;
    ++nnz;
    s.flowcutj(nnz) = col;
    s.flowcuta(nnz) = sign * (lowercase ? a : -a);
    s.flowcuta(k) += sign * a * (lowercase ? s.flowp(k) : s.flowq(k));
    rhs += sign * a * (lowercase ? s.flowp(k) + lo(col) : s.flowq(k) - up(col));
  }
  // Literals become columns; arcs without a literal take no entry.
  for (int k = 1; k <= arcs; ++k) {
    const int l = s.flowcutj(k);
    if (l < 1) continue;
    if (l <= p.numbins) {
      s.flowcutj(k) = p.imap(l);
    } else {
      rhs -= s.flowcuta(k);
      s.flowcuta(k) = -s.flowcuta(k);
      s.flowcutj(k) = p.imap(l - p.numbins);
    }
  }
  for (int k = 1; k <= arcs; ++k) {
    if (s.flowcutj(k) < 1) continue;
    for (int m = k + 1; m <= arcs; ++m) {
      if (s.flowcutj(m) != s.flowcutj(k)) continue;
      s.flowcuta(k) += s.flowcuta(m);
      s.flowcuta(m) = 0;
    }
  }
  s.flowcutnnz = nnz;
  s.flowcutrhs = rhs + kRoundoff * magnitude(lo, up);
  double lhs = 0;
  for (int e = 1; e <= nnz; ++e)
    if (s.flowcutj(e) >= 1) lhs += s.flowcuta(e) * x(s.flowcutj(e));
  return lhs - s.flowcutrhs > kMinViolation ? 1 : 0;
}

}  // namespace

// F is continuous and rises with slope 1 / (1 - f) just below every integer, so it is taken
// with the exact floor: a floor with a tolerance would round z = k - e up to k and overstate F
// by e / (1 - f), which for f near 1 gives coefficients that cut off feasible points.
double zanmipflowmir_(double z, double f) {
  const double fl = std::floor(z);
  const double extra = (z - fl) - f;
  const double term = extra > 0 ? extra / (1.0 - f) : 0.0;
  return fl + (std::isnan(term) ? 0.0 : term);
}

int zanmipflowfindcover_() { return search(Sides{true}); }
int zanmipflowcovercut_(const Array1<double>& lo, const Array1<double>& up,
                        const Array1<double>& x) {
  return buildcut(true, lo, up, x);
}
int zanmipflowpackcut_(const Array1<double>& lo, const Array1<double>& up,
                       const Array1<double>& x) {
  return buildcut(false, lo, up, x);
}
int zanmipflowfindpack_() { return search(Sides{false}); }

double zanmipflowcoverviol_(double delta, double lambda) {
  const ZanMipFlowStruct& s = fs();
  double v = -s.flowrhs;
  for (int k = 1; k <= s.flowallcnt; ++k) {
    const double d = s.flowd(k), c = s.flowc(k), y = s.flowyy(k), xx = s.flowxx(k);
    const int st = s.flowcover(k);
    if (n1(k) && st == kIn) v += xx + pos(d - lambda) * (1 - y);
    else if (n1(k) && st == kOut0) v += xx - std::min(d, delta - lambda) * y;
    else if (!n1(k) && st == kIn) v += pos(lambda + d - delta) * (1 - y) - d - c;
    else if (!n1(k) && st == kOut0) v += -std::min(lambda, d) * y - c;
    else if (!n1(k)) v += -xx;
  }
  return v;
}

double zanmipflowpackviol_(double delta, double lambda) {
  const ZanMipFlowStruct& s = fs();
  double v = 0;
  for (int k = 1; k <= s.flowallcnt; ++k) {
    const double d = s.flowd(k), c = s.flowc(k), y = s.flowyy(k), xx = s.flowxx(k);
    const int st = s.flowcover(k);
    if (n1(k) && st == kIn) v += xx + pos(lambda + d - delta) * (1 - y) - d - c;
    else if (n1(k) && st == kOut0) v += xx - std::min(lambda, d) * y - c;
    else if (!n1(k) && st == kIn) v += pos(d - lambda) * (1 - y);
    else if (!n1(k) && st == kOut0) v += -std::min(d, delta - lambda) * y;
    else if (!n1(k)) v += -xx;
  }
  return v;
}

void zanmipflowcoverdbar2_() {
  ZanMipFlowStruct& s = fs();
  double d = s.flowlambda + static_cast<double>(kLambdaGap);
  for (int k = 1; k <= s.flowallcnt; ++k) {
    const bool counted = n1(k) ? s.flowcover(k) == kIn : s.flowcover(k) == kOut0;
    if (counted) d = std::max(d, s.flowd(k));
  }
  s.flowdbar = d;
}
