// Flow cuts: set-up, the round over the rows, the transformation of one row form into a
// single-node flow set, the cycle of cover and pack cuts, and the filing of a cut.
//
// A continuous arc k measured from its lower bound carries the flow |g| (x - l - p (1 - y)),
// from its upper bound |g| (u - x - q (1 - y)), with y the value of its literal; its flow is
// at most c + d y. The row's bound terms move into the right-hand side and the variable
// bound's offsets into the binary arcs, so that the row reads
// sum over N1 of flows - sum over N2 of flows <= b.
#include "newsolver/mip/zanmipflow.h"

#include <algorithm>
#include <cmath>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/mip/zanmiplayer.h"
#include "newsolver/mip/zanmippool.h"
#include "newsolver/mip/zanmipstruct.h"

ZanMipFlowStruct zanmipflowstruct;

namespace {

constexpr double kInfiniteBound = 1e40;   // a bound beyond this is absent
constexpr double kNarrow = 0.01;          // ranges and offsets below this do not count
constexpr double kFractionalLow = 1e-4;   // a row needs a literal strictly between these
constexpr double kFractionalHigh = 0.9999;
constexpr double kMinImprove = 0.01;
constexpr float kLambdaGap = 0.01f;       // delta stays at least lambda + 0.01 (single precision)
constexpr double kDropped = 1e-15;        // smaller cut coefficients are left out
constexpr double kTiny = 1e-8;            // smaller ones give their bound term to the side
constexpr double kBoundLimit = 1e30;      // a bound beyond this cannot take a bound term
constexpr double kRange = 1e8;            // widest coefficient range, and largest coefficient
constexpr double kSideSlack = 1e-8;       // added to the filed cut's right-hand side

ZanMipFlowStruct& fs() { return zanmipflowstruct; }

double literalvalue(int l, const Array1<double>& x) {
  const ZanMipStruct& p = zanmipstruct;
  if (l < 1) return 1.0;
  return l <= p.numbins ? x(p.imap(l)) : 1.0 - x(p.imap(l - p.numbins));
}

// The variable bound of a continuous column that is tightest at the LP point: its literal, case
// and offsets. literal -1 when none is tighter than the simple bounds.
struct Bound {
  int literal = -1;
  bool lowercase = true;  // the flow is measured from the lower bound, else from the upper
  double p = 0, q = 0;
};

Bound varbound(int col, double l, double u, double xs, const Array1<double>& lo,
               const Array1<double>& up, const Array1<double>& x) {
  const ZanMipStruct& mp = zanmipstruct;
  Bound out;
  out.lowercase = xs - l > u - xs;
  std::vector<ZanMipVarBound> bounds;
  if (u - l < kNarrow) return out;
  zanmipflowvarbounds(col, bounds);
  const ZanMipVarBound* kept = nullptr;
  double best = u - l;
  for (const ZanMipVarBound& vb : bounds) {
    const int z = vb.binary;
    if (z < 1 || mp.revmap(z) < 1 || lo(z) + kNarrow > up(z)) continue;
    const double t = vb.one ? x(z) : 1.0 - x(z);
    const double v = vb.value;
    double slack = 0;
    if (vb.lower && l + kNarrow <= v && v <= u) {
      slack = xs - (l + (v - l) * t);
    } else if (!vb.lower && l <= v && v <= u - kNarrow) {
      slack = (u - (u - v) * t) - xs;
    } else {
      continue;
    }
    if (slack < best) best = slack, kept = &vb;
  }
  if (kept == nullptr) return out;
  out.literal = mp.revmap(kept->binary) + (kept->one ? mp.numbins : 0);
  if (kept->lower) {
    out.lowercase = false;
    out.p = kept->value - l;
    return out;
  }
  out.lowercase = true;
  out.q = u - kept->value;
  // A lower bound switched by the same literal shifts the flow of an arc measured from below.
  for (const ZanMipVarBound& vb : bounds)
    if (vb.lower && vb.binary == kept->binary && vb.one == kept->one)
      out.p = std::max(out.p, vb.value - l);
  out.p = std::min(out.p, (u - l) - out.q);
  return out;
}

// One continuous entry (column col, coefficient g) as arc k; false when the form is skipped.
bool continuousarc(int k, int col, double g, const Array1<double>& lo, const Array1<double>& up,
                   const Array1<double>& x) {
  ZanMipFlowStruct& s = fs();
  const double l = lo(col), u = up(col), xs = x(col);
  Bound vb;
  if (l < -kInfiniteBound) {
    if (u > kInfiniteBound) return false;
    vb.literal = -2, vb.lowercase = false;
  } else if (u > kInfiniteBound) {
    vb.literal = -2, vb.lowercase = true;
  } else {
    vb = varbound(col, l, u, xs, lo, up, x);
  }
  const double a = std::fabs(g);
  s.flowx(k) = col;
  s.flowy(k) = vb.literal;
  s.flowp(k) = vb.p;
  s.flowq(k) = vb.q;
  s.flowc(k) = (u - l - vb.p - vb.q) * a;
  s.flowd(k) = (vb.p + vb.q) * a;
  s.flowa(k) = g;
  s.flowcase(k) = vb.lowercase ? 1 : 0;
  const double yy = literalvalue(vb.literal, x);
  const double w = vb.literal > 0 ? yy - 1.0 : 0.0;
  s.flowyy(k) = yy;
  if (vb.lowercase) {
    s.flowxx(k) = a * (w * vb.p + xs - l);
    s.flowrhs -= (l + vb.p) * g;
    if (vb.literal > 0) ++s.flowbcnt, s.flowbj(s.flowbcnt) = vb.literal, s.flowba(s.flowbcnt) = -g * vb.p;
  } else {
    s.flowxx(k) = a * (u - xs + w * vb.q);
    s.flowrhs -= (u - vb.q) * g;
    if (vb.literal > 0) ++s.flowbcnt, s.flowbj(s.flowbcnt) = vb.literal, s.flowba(s.flowbcnt) = g * vb.q;
  }
  s.flowset(k) = (vb.lowercase && g >= 0) || (!vb.lowercase && g < 0) ? 1 : 0;
  return true;
}

// A new binary arc with literal l and signed capacity d.
void binaryarc(int l, double d) {
  ZanMipFlowStruct& s = fs();
  const int k = ++s.flowallcnt;
  s.flowx(k) = -1;
  s.flowy(k) = l;
  s.flowc(k) = 0;
  s.flowd(k) = d;
  s.flowp(k) = s.flowq(k) = 0;
  s.flowcase(k) = 0;
}

// Each pending contribution goes to the first binary arc on its binary.
void pending() {
  ZanMipFlowStruct& s = fs();
  const int nb = zanmipstruct.numbins;
  for (int r = 1; r <= s.flowbcnt; ++r) {
    const int l = s.flowbj(r);
    const double amount = s.flowba(r);
    bool matched = false;
    for (int k = s.flowncnt + 1; k <= s.flowallcnt && !matched; ++k) {
      if (s.flowy(k) == l) {
        s.flowd(k) += amount;
        matched = true;
      } else if (s.flowy(k) + nb == l) {
        // amount (1 - y) on the arc's own literal y
        s.flowd(k) -= amount;
        s.flowrhs -= amount;
        matched = true;
      }
    }
    if (!matched) binaryarc(l, amount);
  }
}

// Cuts filed by the cycle: the cut just built when it is violated.
void file(int violated, const Array1<double>& lo, const Array1<double>& up) {
  if (violated != 0) zanmipflowcutaddtopool_(lo, up);
}

void restored() {
  ZanMipFlowStruct& s = fs();
  for (int k = 1; k <= s.flowallcnt; ++k) s.flowd(k) = s.flowdtemp(k);
}

}  // namespace

bool zanmipflowinit_(const ZanMipSetup&) {
  ZanMipFlowStruct& s = fs();
  const ZanMipStruct& p = zanmipstruct;
  s.nflowcutsgen = 0;
  if (p.numcols == p.numbins) return false;
  // A row of n entries gives at most n arcs and one more binary arc per variable bound, and
  // its cut one entry per arc and per continuous arc.
  const int n = p.numcols, arcs = 2 * n + 1, cut = 4 * n + 1;
  using namespace zanmem;
  const bool fail =
      zanchksizeint(s.flowxja, n) || zanchksizereal(s.flowxa, n) || zanchksizeint(s.flowx, arcs) ||
      zanchksizeint(s.flowy, arcs) || zanchksizelogical(s.flowset, arcs) ||
      zanchksizereal(s.flowd, arcs) || zanchksizereal(s.flowc, arcs) ||
      zanchksizereal(s.flowp, arcs) || zanchksizereal(s.flowq, arcs) ||
      zanchksizereal(s.flowa, arcs) || zanchksizelogical(s.flowcase, arcs) ||
      zanchksizereal(s.flowxx, arcs) || zanchksizereal(s.flowyy, arcs) ||
      zanchksizereal(s.flowdtemp, arcs) || zanchksizeint(s.flowbj, arcs) ||
      zanchksizereal(s.flowba, arcs) || zanchksizereal(s.flowratio, arcs) ||
      zanchksizeint(s.flowcover, arcs) || zanchksizereal(s.flowcuta, cut) ||
      zanchksizeint(s.flowcutj, cut);
  if (fail) {
    zanmipnomemory();
    zanmipflowfree_();
    return false;
  }
  return true;
}

void zanmipflowfree_() {
  const int made = zanmipflowstruct.nflowcutsgen;  // statistics outlive the arrays
  zanmipflowstruct = {};
  zanmipflowstruct.nflowcutsgen = made;
}

int zanmipflowtransform_(const Array1<double>& lo, const Array1<double>& up,
                         const Array1<double>& x) {
  ZanMipFlowStruct& s = fs();
  const ZanMipStruct& p = zanmipstruct;
  s.flowncnt = s.flowbcnt = s.flowallcnt = 0;
  for (int e = 1; e <= s.flowcnt; ++e) {
    const int col = s.flowxja(e);
    if (p.revmap(col) != -1) continue;
    if (!continuousarc(s.flowncnt + 1, col, s.flowxa(e), lo, up, x)) return 1;
    ++s.flowncnt;
  }
  s.flowallcnt = s.flowncnt;
  for (int e = 1; e <= s.flowcnt; ++e) {
    const int col = s.flowxja(e);
    if (p.revmap(col) != -1) binaryarc(p.revmap(col), s.flowxa(e));
  }
  pending();
  for (int k = s.flowncnt + 1; k <= s.flowallcnt; ++k) {
    s.flowa(k) = s.flowd(k);
    s.flowset(k) = s.flowd(k) > 0 ? 1 : 0;
    if (s.flowd(k) <= 0) s.flowd(k) = -s.flowd(k);
    s.flowyy(k) = literalvalue(s.flowy(k), x);
    s.flowxx(k) = s.flowd(k) * s.flowyy(k);
  }
  return 0;
}

void zanmipflowcutcycle_(const Array1<double>& lo, const Array1<double>& up,
                         const Array1<double>& x) {
  ZanMipFlowStruct& s = fs();
  if (zanmipflowtransform_(lo, up, x) != 0 || s.flowallcnt == 0) return;
  bool fractional = false;
  for (int k = 1; k <= s.flowallcnt && !fractional; ++k)
    fractional = s.flowyy(k) > kFractionalLow && s.flowyy(k) < kFractionalHigh;
  if (!fractional) return;
  for (int k = 1; k <= s.flowallcnt; ++k) s.flowdtemp(k) = s.flowd(k);
  const double gap = static_cast<double>(kLambdaGap);
  if (zanmipflowfindcover_() != 0) {
    double first = s.flowlambda + gap;
    for (int k = 1; k <= s.flowallcnt; ++k)
      if (s.flowset(k) != 0 && s.flowcover(k) == 1) first = std::max(first, s.flowd(k));
    s.flowdbar = first;
    file(zanmipflowcovercut_(lo, up, x), lo, up);
    restored();
    zanmipflowcoverdbar2_();
    if (s.flowdbar > first + kMinImprove) file(zanmipflowcovercut_(lo, up, x), lo, up);
  }
  restored();
  if (zanmipflowfindpack_() != 0) {
    double first = s.flowlambda + gap;
    for (int k = 1; k <= s.flowallcnt; ++k)
      if (s.flowset(k) == 0 && s.flowcover(k) == 1) first = std::max(first, s.flowd(k));
    s.flowdbar = first;
    file(zanmipflowpackcut_(lo, up, x), lo, up);
    restored();
    s.flowdbar = s.flowdmax;
    if (s.flowdbar > first + kMinImprove) file(zanmipflowpackcut_(lo, up, x), lo, up);
  }
  restored();
}

void zanmipgenflowcuts_(const ZanMipForm& f, const Array1<double>& lo, const Array1<double>& up,
                        const Array1<double>& x) {
  ZanMipFlowStruct& s = fs();
  const ZanMipStruct& p = zanmipstruct;
  if (s.flowx.size() == 0) return;
  for (int i = 1; i <= p.numrows - 1; ++i) {
    if (p.rowclass(i) != 'Z') continue;
    const char type = p.rowtype(i);
    s.flowcnt = f.end(i) - f.first(i);
    if (s.flowcnt > s.flowxja.size()) continue;
    for (int e = 1; e <= s.flowcnt; ++e) s.flowxja(e) = f.column(f.first(i) + e - 1);
    if (type == 'R' || type == 'G') {
      for (int e = 1; e <= s.flowcnt; ++e) s.flowxa(e) = -f.value(f.first(i) + e - 1);
      s.flowrhs = -f.lower(i);
      zanmipflowcutcycle_(lo, up, x);
    }
    if (type == 'L' || type == 'E' || type == 'R') {
      for (int e = 1; e <= s.flowcnt; ++e) s.flowxa(e) = f.value(f.first(i) + e - 1);
      s.flowrhs = f.upper(i);
      zanmipflowcutcycle_(lo, up, x);
    }
  }
}

void zanmipflowcutaddtopool_(const Array1<double>& lo, const Array1<double>& up) {
  ZanMipFlowStruct& s = fs();
  std::vector<int> cols;
  std::vector<double> vals;
  double rhs = s.flowcutrhs;
  for (int e = 1; e <= s.flowcutnnz; ++e) {
    const int j = s.flowcutj(e);
    const double v = s.flowcuta(e);
    if (j < 1) continue;
    const double m = std::fabs(v);
    if (m < kTiny) {
      // Dropped with its least contribution moved to the side, so the cut stays valid.
      const double bound = v > 0 ? lo(j) : up(j);
      const bool finite = v > 0 ? bound > -kBoundLimit : bound < kBoundLimit;
      if (finite) rhs -= v * bound;
      else if (m >= kDropped) return;
      continue;
    }
    cols.push_back(j), vals.push_back(v);
  }
  double largest = 0, smallest = 0;
  for (double v : vals) {
    const double m = std::fabs(v);
    largest = std::max(largest, m);
    smallest = smallest == 0 ? m : std::min(smallest, m);
  }
  if (vals.empty() || largest > kRange * smallest) return;
  if (largest > kRange) {
    const double scale = 1e-7 * largest;
    for (double& v : vals) v /= scale;
    rhs /= scale;
  }
  if (!std::isfinite(rhs)) return;
  if (localpooladdcut_(static_cast<int>(vals.size()), cols.data(), vals.data(),
                       -zanspace.infinity, rhs + kSideSlack, false) == 0)
    s.nflowcutsgen += 1;
}
