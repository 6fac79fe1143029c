// Knapsack cover cuts with sequential lifting. The row's literals at one are taken out of the
// right-hand side, a cover is searched among the others, and the literals outside the cover
// are lifted in the order fractional, at one (lifted back with the capacity they held), at
// zero. Each lifting coefficient comes from the knapsack table, which holds for every size
// the least knapsack weight with which the cut's left-hand side reaches it; the table is exact
// over the cut's items, so each lifted cut holds at every 0-1 point of the row.
#include "newsolver/mip/zanmipknapcover.h"

#include <vector>

#include "newsolver/core/zanspace.h"
#include "newsolver/mip/zanmipknap.h"
#include "newsolver/mip/zanmippool.h"
#include "newsolver/mip/zanmipstruct.h"

namespace {

constexpr double kAtOne = 0.999999;      // a literal above this counts as 1
constexpr double kAtZero = 1e-6;         // a literal below this counts as 0
constexpr double kMinViolation = 0.01;   // a cut violated by less is not kept
constexpr double kZeroWeightRatio = 1e30;  // profit per weight of an item that weighs nothing

enum Status : int { kUnset = -1, kOne = 1, kZero = 2, kFractional = 3, kInCut = 5 };

ZanMipKnapStruct& ks() { return zanmipknapstruct; }

// Enters position p (entry e) into the cut with coefficient c.
void entercut(int e, int c) {
  ZanMipKnapStruct& k = ks();
  k.knapcutcnt += 1;
  k.knapcutind(k.knapcutcnt) = k.knaprind(e);
  k.knapcutval(k.knapcutcnt) = c;
}

// The lifting of the positions with the given status, in position order. Up-lifting (status
// fractional or zero) gives coefficient rhs - m with m the largest size within b - a; down-
// lifting (at one) first gives the capacity back and then coefficient m - rhs with m the
// largest size within b. false when the table is full; the caller decides what that means.
bool lift(int first, int end, int status, int& b) {
  ZanMipKnapStruct& k = ks();
  for (int e = first; e < end; ++e) {
    const int p = e - first + 1;
    if (k.knapstatus(p) != status) continue;
    const int a = k.knaprval(e);
    if (status == kOne) {
      b += a;
      const int m = knapsackdpval_(b);
      const int c = m - k.knapcutrhs;
      if (c <= 0) continue;
      entercut(e, c);
      k.knapstatus(p) = kInCut;
      k.knapcutrhs = m;
      if (knapsackdp_(c, a) != 0) return false;
    } else {
      const int c = k.knapcutrhs - knapsackdpval_(b - a);
      if (c <= 0) continue;
      entercut(e, c);
      k.knapstatus(p) = kInCut;
      if (knapsackdp_(c, a) != 0) return false;
    }
  }
  return true;
}

// The cover among the candidates 1..nc (total weight w) for capacity b, entered with
// coefficient 1 and right-hand side its size minus 1; without a cover (w <= b + 1) the
// fractional positions heavier than b alone, right-hand side 0. false when nothing entered or
// the table is full.
bool cover(int first, int end, int nc, long long w, int b) {
  ZanMipKnapStruct& k = ks();
  const long long excess = w - b - 1;
  if (excess <= 0) {
    k.knapcutrhs = 0;
    for (int e = first; e < end; ++e) {
      const int p = e - first + 1;
      if (k.knapstatus(p) != kFractional || k.knaprval(e) <= b) continue;
      entercut(e, 1);
      k.knapstatus(p) = kInCut;
      if (knapsackdp_(1, k.knaprval(e)) != 0) return false;
    }
    return k.knapcutcnt > 0;
  }
  // The greedy leaves out the items of most profit per weight within the excess; the rest
  // weigh more than b.
  const int capacity = excess > 1000000000 ? 1000000000 : static_cast<int>(excess);
  knapsack_subproblem_greedy_(nc, k.knapobj, k.knapcoef, capacity, k.knapsol);
  long long o = 0;
  for (int j = 1; j <= nc; ++j)
    if (k.knapsol(j) == 0) o += k.knapcoef(j);
  for (int j = 1; j <= nc; ++j) {
    if (k.knapsol(j) != 0 || o - k.knapcoef(j) <= b) continue;
    k.knapsol(j) = 1;  // not needed for a cover
    o -= k.knapcoef(j);
  }
  int size = 0;
  for (int j = 1; j <= nc; ++j) {
    if (k.knapsol(j) != 0) continue;
    const int e = k.knapindex(j);
    entercut(e, 1);
    k.knapstatus(e - first + 1) = kInCut;
    ++size;
    if (knapsackdp_(1, k.knapcoef(j)) != 0) return false;
  }
  k.knapcutrhs = size - 1;
  return size > 0;
}

bool violated(const Array1<double>& x) {
  double v = 0;
  cutviolation_(x, v);
  return v >= kMinViolation;
}

}  // namespace

double zanmipliteralvalue(int l, const Array1<double>& x) {
  const ZanMipStruct& p = zanmipstruct;
  return l <= p.numbins ? x(p.imap(l)) : 1.0 - x(p.imap(l - p.numbins));
}

void knapsack_subproblem_greedy_(int n, const Array1<double>& profit, const Array1<int>& weight,
                                 int capacity, Array1<int>& choice) {
  ZanMipKnapStruct& k = ks();
  for (int j = 1; j <= n; ++j) {
    k.knapix(j) = j;
    k.knapratio(j) = weight(j) > 0 ? profit(j) / weight(j) : kZeroWeightRatio;
  }
  zanmip_insertion_sort_real(k.knapix, k.knapratio, n);
  long long d = 0;
  for (int r = 1; r <= n; ++r) {
    const int j = k.knapix(r);
    const bool fits = d + weight(j) <= capacity;
    choice(j) = fits ? 1 : 0;
    if (fits) d += weight(j);
  }
}

void cutviolation_(const Array1<double>& x, double& v) {
  const ZanMipKnapStruct& k = ks();
  v = -static_cast<double>(k.knapcutrhs);
  for (int c = 1; c <= k.knapcutcnt; ++c)
    v += k.knapcutval(c) * zanmipliteralvalue(k.knapcutind(c), x);
}

void zanmipfindknapcovercut_(int i, const Array1<double>& x) {
  ZanMipKnapStruct& k = ks();
  k.knapcutcnt = 0;
  k.knapcutrhs = 0;
  const int first = k.knaprbeg(i), end = k.knaprbeg(i + 1);
  int b = k.knaprrhs(i);
  for (int e = first; e < end; ++e) {
    const int p = e - first + 1;
    k.knapstatus(p) = kUnset;
    if (zanmipliteralvalue(k.knaprind(e), x) > kAtOne) {
      k.knapstatus(p) = kOne;
      b -= k.knaprval(e);
    }
  }
  int nc = 0;
  long long w = 0;
  for (int e = first; e < end; ++e) {
    const int p = e - first + 1;
    if (k.knapstatus(p) == kOne) continue;
    const double v = zanmipliteralvalue(k.knaprind(e), x);
    k.knapstatus(p) = v < kAtZero ? kZero : kFractional;
    if (k.knaprval(e) > b) continue;
    ++nc;
    k.knapobj(nc) = 1.0 - v;
    k.knapcoef(nc) = k.knaprval(e);
    k.knapindex(nc) = e;
    w += k.knaprval(e);
  }
  k.knapdpsum = 0;
  const bool kept = cover(first, end, nc, w, b) && lift(first, end, kFractional, b) &&
                    violated(x) && lift(first, end, kOne, b);
  if (!kept) {
    k.knapcutcnt = 0;
    return;
  }
  // A full table here only ends the lifting: the positions left keep coefficient 0.
  static_cast<void>(lift(first, end, kZero, b));
  if (!violated(x)) k.knapcutcnt = 0;
}

bool zanmipliteralcutaddtopool(const Array1<int>& ind, const Array1<int>& val, int cnt,
                               int rhs) {
  const ZanMipStruct& p = zanmipstruct;
  ZanMipLocalCutPool& q = zanmiplocalcutpoolstruct;
  while (q.lpoolnumnnz + cnt > q.lpoolmaxnnz)
    if (localpoolresizennz_() != 0) return false;
  std::vector<int> cols;
  std::vector<double> vals;
  double side = rhs;
  for (int c = 1; c <= cnt; ++c) {
    const int l = ind(c);
    const double v = val(c);
    if (l <= p.numbins) {
      cols.push_back(p.imap(l)), vals.push_back(v);
    } else {
      cols.push_back(p.imap(l - p.numbins)), vals.push_back(-v);
      side -= v;
    }
  }
  return localpooladdcut_(cnt, cols.data(), vals.data(), -zanspace.infinity, side, true) == 0;
}

void zanmipknapcutaddtopool_() {
  ZanMipKnapStruct& k = ks();
  if (k.knapcutcnt <= 0) return;
  if (zanmipliteralcutaddtopool(k.knapcutind, k.knapcutval, k.knapcutcnt, k.knapcutrhs))
    k.nknapcutsgen += 1;
}

void zanmipgenknapcuts_(const Array1<double>& x) {
  ZanMipKnapStruct& k = ks();
  const ZanMipStruct& p = zanmipstruct;
  for (int i = 1; i <= k.knaprowcounts; ++i) {
    const int first = k.knaprbeg(i), end = k.knaprbeg(i + 1);
    if (k.knaprowtype(i) == 0 || first == end) continue;
    bool fractional = false;
    for (int e = first; e < end && !fractional; ++e) {
      const int l = k.knaprind(e);
      const double v = x(p.imap(l <= p.numbins ? l : l - p.numbins));
      fractional = v > kAtZero && v < kAtOne;
    }
    if (!fractional) continue;
    zanmipfindknapcovercut_(i, x);
    zanmipknapcutaddtopool_();
  }
}
