// GUB cover cuts. A knapsack row's positions are grouped by the GUB rows they share; a group
// whose members appear complemented in its GUB row is rewritten with the row's slack
// s = 1 - (sum of the group's literals), which keeps every coefficient nonnegative. A cover is
// found as for the knapsack cover cut, the other positions are lifted with tables in which at
// most one item per group counts, and the slack is substituted back at the end.
#include "newsolver/mip/zanmipgubcov.h"

#include <algorithm>
#include <vector>

#include "newsolver/core/zanmem.h"
#include "newsolver/mip/zanmipconstants.h"
#include "newsolver/mip/zanmipgub.h"
#include "newsolver/mip/zanmipknap.h"
#include "newsolver/mip/zanmipknapcover.h"
#include "newsolver/mip/zanmiplayer.h"
#include "newsolver/mip/zanmipstruct.h"

ZanMipGubCovStruct zanmipgubcovstruct;

namespace {

constexpr double kAtOne = 0.999999;
constexpr double kAtZero = 1e-6;
constexpr double kMinViolation = 0.01;
constexpr int kGroupTables = 100;     // groups with a table of their own
constexpr int kGroupEntries = 2000;   // entries of a group table or a prefix or suffix merge
constexpr int kMergedEntries = 200000;

enum Status : int { kUnset = -1, kGrouped = 0, kOne = 1, kZero = 2, kFractional = 3, kInCut = 5 };

ZanMipGubCovStruct& gs() { return zanmipgubcovstruct; }
ZanMipKnapStruct& ks() { return zanmipknapstruct; }

bool haverows() {
  return zanmipknapstruct.knaprowcounts > 0 && zanmipgubstruct.gubrowcounts > 0 &&
         zanmipgubstruct.gubcbeg.size() > 0;
}

int binaryof(int l) { return l <= zanmipstruct.numbins ? l : l - zanmipstruct.numbins; }
int opposite(int l) {
  const int nb = zanmipstruct.numbins;
  return l <= nb ? l + nb : l - nb;
}

// True when literal l lies in GUB row g.
bool inrow(int l, int g) {
  const ZanMipGubStruct& u = zanmipgubstruct;
  for (int q = u.gubcbeg(l); q < u.gubcbeg(l + 1); ++q)
    if (u.gubcind(q) == g) return true;
  return false;
}

// Calls f(g) for every GUB row that holds either literal of binary k.
template <class F>
void eachgubrow(int k, F f) {
  const ZanMipGubStruct& u = zanmipgubstruct;
  for (int l : {k, k + zanmipstruct.numbins})
    for (int q = u.gubcbeg(l); q < u.gubcbeg(l + 1); ++q) f(u.gubcind(q));
}

// The separation state of one row beyond the module's arrays.
struct Work {
  int n = 0;               // positions
  long long b = 0;         // right-hand side of the working row
  int groups = 0;          // all groups, the singletons included
  std::vector<int> touched;  // GUB rows that hold a position
};

// The groups of the row's positions: each GUB row's count of positions (and whether one is
// fractional), then the GUB rows taken greedily by count (those with a fractional position
// first) as groups, and every position left over as a group of its own.
void group(Work& w, const Array1<double>& x) {
  ZanMipGubCovStruct& s = gs();
  ZanMipKnapStruct& k = ks();
  const ZanMipStruct& p = zanmipstruct;
  w.touched.clear();
  for (int q = 1; q <= w.n; ++q) {
    const int bin = binaryof(s.gubcovind(q));
    const double v = x(p.imap(bin));
    const bool f = v >= kAtZero && v <= kAtOne;
    eachgubrow(bin, [&](int g) {
      if (s.gubcovcnt(g) == 0) w.touched.push_back(g);
      s.gubcovcnt(g) += 1;
      if (f) s.gubcovfrac(g) = 1;
    });
  }
  std::sort(w.touched.begin(), w.touched.end());  // number order for the ties
  int next = 1, t = 0;
  bool fractional = true;
  while (t < zanmipgubstruct.gubrowcounts) {
    int best = 0;
    if (fractional) {
      for (int g : w.touched)
        if (s.gubcovfrac(g) != 0 && (best == 0 || s.gubcovcnt(g) > s.gubcovcnt(best))) best = g;
      if (best == 0 || s.gubcovcnt(best) < 2) {
        fractional = false;
        best = 0;
      }
    }
    if (best == 0) {
      for (int g : w.touched)
        if (best == 0 || s.gubcovcnt(g) > s.gubcovcnt(best)) best = g;
      if (best == 0 || s.gubcovcnt(best) <= 1) break;
    }
    ++t;
    s.gubcovbeg(t) = next;
    for (int q = 1; q <= w.n; ++q) {
      if (k.knapstatus(q) != kUnset) continue;
      const int l = s.gubcovind(q);
      const bool plain = inrow(l, best);
      if (!plain && !inrow(opposite(l), best)) continue;
      s.gubcovtrans(q) = plain ? 0 : 1;
      k.knapstatus(q) = kGrouped;
      s.gubcovgub(q) = t;
      s.gubcovix(next++) = q;
      s.gubcovcnt(best) -= 1;
    }
  }
  s.gubgubcnt = t;
  // The positions left are groups of their own; they take part in the cover and the lifting.
  for (int q = 1; q <= w.n; ++q) {
    if (k.knapstatus(q) != kUnset) continue;
    ++t;
    s.gubcovbeg(t) = next;
    s.gubcovtrans(q) = 0;
    k.knapstatus(q) = kGrouped;
    s.gubcovgub(q) = t;
    s.gubcovix(next++) = q;
  }
  s.gubcovbeg(t + 1) = next;
  w.groups = t;
}

// The groups with complemented members restated in terms of their GUB row's slack.
void substitute(Work& w) {
  ZanMipGubCovStruct& s = gs();
  ZanMipKnapStruct& k = ks();
  for (int t = 1; t <= s.gubgubcnt; ++t) {
    int r = 0;
    for (int e = s.gubcovbeg(t); e < s.gubcovbeg(t + 1); ++e) {
      const int q = s.gubcovix(e);
      if (s.gubcovtrans(q) == 0) continue;
      s.gubcovind(q) = opposite(s.gubcovind(q));
      k.knapfrac(q) = 1.0 - k.knapfrac(q);
      w.b -= s.gubcovval(q);
      if (r == 0 || s.gubcovval(q) > s.gubcovval(r)) r = q;
    }
    if (r == 0) continue;
    const int big = s.gubcovval(r);
    if (big <= 0) {  // nothing to represent: the members keep their own literals
      for (int e = s.gubcovbeg(t); e < s.gubcovbeg(t + 1); ++e) s.gubcovtrans(s.gubcovix(e)) = 0;
      continue;
    }
    w.b += big;
    double others = 0;
    for (int e = s.gubcovbeg(t); e < s.gubcovbeg(t + 1); ++e) {
      const int q = s.gubcovix(e);
      if (q == r) continue;
      others += k.knapfrac(q);
      s.gubcovval(q) = s.gubcovtrans(q) != 0 ? big - s.gubcovval(q) : big + s.gubcovval(q);
      s.gubcovtrans(q) = 0;
    }
    k.knapfrac(r) = 1.0 - k.knapfrac(r) - others;
  }
}

// Positions at one leave the capacity (the rest of their group is at zero);
// the others become candidates for the cover when they fit.
void candidates(Work& w, int& nc, long long& weight) {
  ZanMipGubCovStruct& s = gs();
  ZanMipKnapStruct& k = ks();
  for (int q = 1; q <= w.n; ++q) {
    // A position its group already put at zero stays there, even at a point that violates
    // the GUB row.
    if (k.knapstatus(q) != kGrouped || k.knapfrac(q) <= kAtOne) continue;
    w.b -= s.gubcovval(q);
    k.knapstatus(q) = kOne;
    const int t = s.gubcovgub(q);
    for (int e = s.gubcovbeg(t); e < s.gubcovbeg(t + 1); ++e)
      if (s.gubcovix(e) != q) k.knapstatus(s.gubcovix(e)) = kZero;
  }
  nc = 0;
  weight = 0;
  for (int q = 1; q <= w.n; ++q) {
    if (k.knapstatus(q) != kGrouped) continue;
    if (s.gubcovval(q) <= w.b) {
      ++nc;
      k.knapobj(nc) = 1.0 - k.knapfrac(q);
      k.knapcoef(nc) = s.gubcovval(q);
      k.knapindex(nc) = q;
      weight += s.gubcovval(q);
    }
    k.knapstatus(q) = k.knapfrac(q) >= kAtZero ? kFractional : kZero;
  }
}

// The cover (right-hand side its size minus 1), or without one the fractional
// positions heavier than the capacity (right-hand side 0). false when no position entered.
bool cover(Work& w, int nc, long long weight) {
  ZanMipGubCovStruct& s = gs();
  ZanMipKnapStruct& k = ks();
  const long long excess = weight - w.b - 1;
  int size = 0;
  if (excess <= 0) {
    s.gubcovcutrhs = 0;
    for (int q = 1; q <= w.n; ++q) {
      if (k.knapstatus(q) != kFractional || s.gubcovval(q) <= w.b) continue;
      s.gubcovcutval(q) = 1;
      k.knapstatus(q) = kInCut;
      ++size;
    }
    return size > 0;
  }
  if (nc == 0) return false;
  const int capacity = static_cast<int>(std::min(excess, 1000000000LL));
  knapsack_subproblem_greedy_(nc, k.knapobj, k.knapcoef, capacity, k.knapsol);
  long long o = 0;
  for (int j = 1; j <= nc; ++j)
    if (k.knapsol(j) == 0) o += k.knapcoef(j);
  for (int j = 1; j <= nc; ++j) {
    if (k.knapsol(j) != 0 || o - k.knapcoef(j) <= w.b) continue;
    k.knapsol(j) = 1;
    o -= k.knapcoef(j);
  }
  for (int j = 1; j <= nc; ++j) {
    if (k.knapsol(j) != 0) continue;
    s.gubcovcutval(k.knapindex(j)) = 1;
    k.knapstatus(k.knapindex(j)) = kInCut;
    ++size;
  }
  s.gubcovcutrhs = size - 1;
  return size > 0;
}

// Adds the item of position q (size c, its weight) to its group's table or, for a position
// without one, to the knapsack table. false when the table is full.
bool additem(int q, int c) {
  ZanMipGubCovStruct& s = gs();
  const int t = s.gubcovgub(q);
  if (t <= s.gubgubcnt) return zanmipgubgroupadd(t, c, s.gubcovval(q));
  return knapsackdp_(c, s.gubcovval(q)) == 0;
}

// The lifting tables start with the cover's items: one table per GUB group, the knapsack
// table for the positions without one.
bool starttables(Work& w) {
  ZanMipGubCovStruct& s = gs();
  ZanMipKnapStruct& k = ks();
  s.gubgubcnt = std::min(s.gubgubcnt, s.gubcovdpsize1);
  for (int t = 1; t <= s.gubgubcnt; ++t) {
    s.gubcovwgsize(t) = 0;
    s.gubcovwg(1, t) = zanmipconst::kDpSentinel;
  }
  k.knapdpsum = 0;
  for (int q = 1; q <= w.n; ++q)
    if (k.knapstatus(q) == kInCut && !additem(q, 1)) return false;
  return true;
}

// The largest size the prepared table reaches within capacity c.
int reach(long long c) {
  const ZanMipGubCovStruct& s = gs();
  int m = 0;
  while (m < s.gubcovwsize && s.gubcovw(m + 1) <= c) ++m;
  return m;
}

// One lifting pass over the positions of the given status, group by group. false when a
// table is full or a merge passes its capacity: the cut is given up.
bool lift(Work& w, int status) {
  ZanMipGubCovStruct& s = gs();
  ZanMipKnapStruct& k = ks();
  int cursor = 0;
  for (int t = 1; t <= w.groups; ++t) {
    for (int e = s.gubcovbeg(t); e < s.gubcovbeg(t + 1); ++e) {
      const int q = s.gubcovix(e);
      if (k.knapstatus(q) != status) continue;
      const int a = s.gubcovval(q);
      const bool ready = t <= s.gubgubcnt ? zanmipgubprepdp_(cursor, t)
                                          : zanmipgubprepdpnongub_(cursor, t);
      if (!ready) return false;
      int c = 0;
      if (status == kOne) {
        w.b += a;
        const int m = reach(w.b);
        c = m - s.gubcovcutrhs;
        if (c <= 0) continue;
        s.gubcovcutrhs = m;
      } else {
        c = s.gubcovcutrhs - reach(w.b - a);
        if (c <= 0) continue;
      }
      s.gubcovcutval(q) = c;
      if (!additem(q, c)) return false;
    }
  }
  return true;
}

bool violated(const Work& w) {
  const ZanMipGubCovStruct& s = gs();
  const ZanMipKnapStruct& k = ks();
  double v = -static_cast<double>(s.gubcovcutrhs);
  for (int q = 1; q <= w.n; ++q) v += s.gubcovcutval(q) * k.knapfrac(q);
  return v >= kMinViolation;
}

// The slack written back in the group's literals, and the cut's entries packed.
void compact(const Work& w) {
  ZanMipGubCovStruct& s = gs();
  for (int r = 1; r <= w.n; ++r) {
    const int v = s.gubcovcutval(r);
    if (s.gubcovtrans(r) == 0 || v == 0) continue;
    s.gubcovcutrhs -= v;
    s.gubcovcutval(r) = -v;
    const int t = s.gubcovgub(r);
    for (int e = s.gubcovbeg(t); e < s.gubcovbeg(t + 1); ++e)
      if (s.gubcovix(e) != r) s.gubcovcutval(s.gubcovix(e)) -= v;
  }
  int cnt = 0;
  for (int q = 1; q <= w.n; ++q) {
    if (s.gubcovcutval(q) == 0) continue;
    ++cnt;
    s.gubcovcutind(cnt) = s.gubcovind(q);
    s.gubcovcutval(cnt) = s.gubcovcutval(q);
  }
  s.gubcovcutcnt = cnt;
}

}  // namespace

bool zanmipgubcovinit_(const ZanMipSetup&) {
  ZanMipGubCovStruct& s = gs();
  if (!haverows()) return false;
  const int rows = zanmipknapstruct.knaprowcounts, gubs = zanmipgubstruct.gubrowcounts;
  const int nb = zanmipstruct.numbins;
  using namespace zanmem;
  // A row's positions make at most nb groups of their own besides one per GUB row.
  bool fail = zanchksizelogical(s.gubcovrow, rows) || zanchksizelogical(s.gubcovfrac, gubs) ||
              zanchksizeint(s.gubcovcnt, gubs) || zanchksizelogical(s.gubcovtrans, nb) ||
              zanchksizeint(s.gubcovgub, nb) || zanchksizeint(s.gubcovind, nb) ||
              zanchksizeint(s.gubcovval, nb) || zanchksizeint(s.gubcovcutind, nb) ||
              zanchksizeint(s.gubcovcutval, nb) || zanchksizeint(s.gubcovix, nb) ||
              zanchksizeint(s.gubcovbeg, nb + gubs + 2);
  s.gubcovdpsize = kMergedEntries;
  s.gubcovdpsize1 = kGroupTables;
  s.gubcovdpsize2 = kGroupEntries;
  fail = fail || zanchksizeint(s.gubcovw, kMergedEntries) ||
         zanchksizeint(s.gubcovwt, kMergedEntries) ||
         zanchksize2dint(s.gubcovwg, kGroupEntries, kGroupTables) ||
         zanchksize2dint(s.gubcovw1, kGroupEntries, kGroupTables) ||
         zanchksize2dint(s.gubcovw0, kGroupEntries, kGroupTables) ||
         zanchksizeint(s.gubcovwgsize, kGroupTables) ||
         zanchksizeint(s.gubcovw1size, kGroupTables) ||
         zanchksizeint(s.gubcovw0size, kGroupTables);
  if (fail) {
    zanmipnomemory();
    zanmipgubcovfree_();
    return false;
  }
  for (int g = 1; g <= gubs; ++g) s.gubcovcnt(g) = 0, s.gubcovfrac(g) = 0;
  return true;
}

bool zanmipgubcovinitstruct_(const ZanMipSetup&) {
  ZanMipGubCovStruct& s = gs();
  const ZanMipKnapStruct& k = ks();
  if (!haverows() || s.gubcovrow.size() < k.knaprowcounts) return false;
  std::vector<int> touched;
  for (int i = 1; i <= k.knaprowcounts; ++i) {
    int most = 0;
    for (int e = k.knaprbeg(i); e < k.knaprbeg(i + 1); ++e) {
      eachgubrow(binaryof(k.knaprind(e)), [&](int g) {
        if (s.gubcovcnt(g) == 0) touched.push_back(g);
        most = std::max(most, s.gubcovcnt(g) += 1);
      });
    }
    s.gubcovrow(i) = most > 1 ? 1 : 0;
    for (int g : touched) s.gubcovcnt(g) = 0;
    touched.clear();
  }
  return true;
}

void zanmipfindgubcovercut_(int i, const Array1<double>& x) {
  ZanMipGubCovStruct& s = gs();
  ZanMipKnapStruct& k = ks();
  Work w;
  const int first = k.knaprbeg(i);
  w.n = k.knaprbeg(i + 1) - first;
  w.b = k.knaprrhs(i);
  s.gubcovcutcnt = 0;
  s.gubcovcutrhs = 0;
  for (int q = 1; q <= w.n; ++q) {
    s.gubcovind(q) = k.knaprind(first + q - 1);
    s.gubcovval(q) = k.knaprval(first + q - 1);
    s.gubcovcutval(q) = 0;
    s.gubcovtrans(q) = 0;
    k.knapstatus(q) = kUnset;
  }
  group(w, x);
  for (int g : w.touched) s.gubcovcnt(g) = 0, s.gubcovfrac(g) = 0;
  for (int q = 1; q <= w.n; ++q) k.knapfrac(q) = zanmipliteralvalue(s.gubcovind(q), x);
  substitute(w);
  int nc = 0;
  long long weight = 0;
  candidates(w, nc, weight);
  const bool kept = cover(w, nc, weight) && starttables(w) && lift(w, kFractional) &&
                    violated(w) && lift(w, kOne) && lift(w, kZero);
  if (!kept) {
    s.gubcovcutcnt = 0;
    return;
  }
  compact(w);
}

void zanmipgubcovcutaddtopool_() {
  ZanMipGubCovStruct& s = gs();
  if (s.gubcovcutcnt <= 0) return;
  if (zanmipliteralcutaddtopool(s.gubcovcutind, s.gubcovcutval, s.gubcovcutcnt,
                                s.gubcovcutrhs))
    s.ngubcovcutsgen += 1;
}

void zanmipgengubcovcuts_(const Array1<double>& x) {
  ZanMipGubCovStruct& s = gs();
  const ZanMipKnapStruct& k = ks();
  const ZanMipStruct& p = zanmipstruct;
  if (!haverows() || s.gubcovrow.size() < k.knaprowcounts) return;
  for (int i = 1; i <= k.knaprowcounts; ++i) {
    if (s.gubcovrow(i) == 0 || k.knaprbeg(i) == k.knaprbeg(i + 1)) continue;
    bool fractional = false;
    for (int e = k.knaprbeg(i); e < k.knaprbeg(i + 1) && !fractional; ++e) {
      const double v = x(p.imap(binaryof(k.knaprind(e))));
      fractional = v > kAtZero && v < kAtOne;
    }
    if (!fractional) continue;
    zanmipfindgubcovercut_(i, x);
    zanmipgubcovcutaddtopool_();
  }
}

void zanmipgubcovfree_() {
  const int made = zanmipgubcovstruct.ngubcovcutsgen;  // statistics outlive the arrays
  zanmipgubcovstruct = {};
  zanmipgubcovstruct.ngubcovcutsgen = made;
}
