// Lifting tables of the GUB cover cuts. Each group's items exclude one another, so a group's
// table is the pointwise least weight of its items; independent item sets are merged by
// min-plus convolution. Prefix merges (groups 1..j) and suffix merges (groups j..G) give the
// table of everything but one group in two merges. A merge that would pass the capacity of
// its target fails, and the caller gives up the cut.
#include <algorithm>

#include "newsolver/mip/zanmipconstants.h"
#include "newsolver/mip/zanmipgubcov.h"
#include "newsolver/mip/zanmipknap.h"

namespace {

using zanmipconst::kDpSentinel;

ZanMipGubCovStruct& gs() { return zanmipgubcovstruct; }

// Table j of a two-dimensional store: entry k at the returned pointer [k - 1].
int* table(Array2<int>& t, int j) {
  return t.data() + static_cast<std::ptrdiff_t>(j - 1) * t.extent1();
}

// Copies a table of size n with its sentinel; false when it does not fit cap entries.
bool copytable(int* out, const int* in, int n, int cap) {
  if (n + 1 > cap) return false;
  std::copy(in, in + n, out);
  out[n] = kDpSentinel;
  return true;
}

// The knapsack table of the ungrouped items (its sentinel is written here: an empty table
// may hold an old one further on).
bool copyknapsack(int* out, int cap) {
  const ZanMipKnapStruct& k = zanmipknapstruct;
  return copytable(out, k.knapdpval.data(), k.knapdpsum, cap);
}

// Brings the prefix merges w0(from .. to) up to date; w0(1) is group 1 itself.
bool prefixes(int from, int to) {
  ZanMipGubCovStruct& s = gs();
  const int cap = s.gubcovdpsize2;
  int j = from;
  if (j <= 1) {
    if (to < 1) return true;
    if (!copytable(table(s.gubcovw0, 1), table(s.gubcovwg, 1), s.gubcovwgsize(1), cap))
      return false;
    s.gubcovw0size(1) = s.gubcovwgsize(1);
    j = 2;
  }
  for (; j <= to; ++j) {
    const int na = s.gubcovw0size(j - 1), nb = s.gubcovwgsize(j);
    if (!zanmipgubdp_(table(s.gubcovw0, j), table(s.gubcovw0, j - 1), table(s.gubcovwg, j),
                      na + nb, na, nb, cap))
      return false;
    s.gubcovw0size(j) = na + nb;
  }
  return true;
}

// Rebuilds the suffix merges w1(G) down to w1(down).
bool suffixes(int down) {
  ZanMipGubCovStruct& s = gs();
  const int g = s.gubgubcnt, cap = s.gubcovdpsize2;
  if (!copytable(table(s.gubcovw1, g), table(s.gubcovwg, g), s.gubcovwgsize(g), cap))
    return false;
  s.gubcovw1size(g) = s.gubcovwgsize(g);
  for (int j = g - 1; j >= down; --j) {
    const int na = s.gubcovw1size(j + 1), nb = s.gubcovwgsize(j);
    if (!zanmipgubdp_(table(s.gubcovw1, j), table(s.gubcovw1, j + 1), table(s.gubcovwg, j),
                      na + nb, na, nb, cap))
      return false;
    s.gubcovw1size(j) = na + nb;
  }
  return true;
}

// gubcovw = merge(in, the knapsack table); in has size n.
bool withknapsack(const int* in, int n, Array1<int>& out, int& outsize) {
  ZanMipGubCovStruct& s = gs();
  const ZanMipKnapStruct& k = zanmipknapstruct;
  // The knapsack table's own sentinel may be stale while it is empty.
  const int nk = k.knapdpsum;
  if (nk == 0) {
    if (!copytable(out.data(), in, n, s.gubcovdpsize)) return false;
  } else if (!zanmipgubdp_(out.data(), in, k.knapdpval.data(), n + nk, n, nk, s.gubcovdpsize)) {
    return false;
  }
  outsize = n + nk;
  return true;
}

}  // namespace

bool zanmipgubdp_(int* out, const int* a, const int* b, int q, int na, int nb, int cap) {
  if (q < 0 || q + 1 > cap) return false;
  const int lo = std::min(na, nb), hi = std::max(na, nb);
  const int* longer = na >= nb ? a : b;
  for (int k = 1; k <= lo; ++k) out[k - 1] = std::min(a[k - 1], b[k - 1]);
  for (int k = lo + 1; k <= hi && k <= q + 1; ++k) out[k - 1] = longer[k - 1];
  for (int k = hi + 1; k <= q + 1; ++k) out[k - 1] = kDpSentinel;
  for (int k = 2; k <= std::min(na + nb, q); ++k) {
    long long best = out[k - 1];
    for (int j = std::max(1, k - nb); j <= std::min(na, k - 1); ++j)
      best = std::min(best, static_cast<long long>(a[j - 1]) + b[k - j - 1]);
    out[k - 1] = static_cast<int>(std::min(best, static_cast<long long>(kDpSentinel)));
  }
  return true;
}

bool zanmipgubgroupadd(int g, int size, int w) {
  ZanMipGubCovStruct& s = gs();
  if (size < 1 || size + 1 > s.gubcovdpsize2) return false;
  int* t = table(s.gubcovwg, g);
  int& n = s.gubcovwgsize(g);
  if (n < size) {
    for (int k = n + 1; k <= size + 1; ++k) t[k - 1] = kDpSentinel;
    n = size;
  }
  t[size - 1] = std::min(t[size - 1], w);
  for (int k = 1; k < size; ++k) t[k - 1] = std::min(t[k - 1], t[size - 1]);
  return true;
}

bool zanmipgubprepdp_(int& cursor, int b) {
  ZanMipGubCovStruct& s = gs();
  const int g = s.gubgubcnt;
  // Items added since the last call belong to group b, which the table leaves out.
  if (cursor == b) return true;
  if (cursor == 0) {
    if (!suffixes(b + 1)) return false;
    cursor = 1;
  }
  if (!prefixes(cursor == 1 ? 1 : cursor, b - 1)) return false;
  if (b == 1) {
    if (!copyknapsack(s.gubcovwt.data(), s.gubcovdpsize)) return false;
    s.gubcovwtsize = zanmipknapstruct.knapdpsum;
  } else if (!withknapsack(table(s.gubcovw0, b - 1), s.gubcovw0size(b - 1), s.gubcovwt,
                           s.gubcovwtsize)) {
    return false;
  }
  if (b < g) {
    const int na = s.gubcovwtsize, nb = s.gubcovw1size(b + 1);
    if (!zanmipgubdp_(s.gubcovw.data(), s.gubcovwt.data(), table(s.gubcovw1, b + 1), na + nb,
                      na, nb, s.gubcovdpsize))
      return false;
    s.gubcovwsize = na + nb;
  } else {
    if (!copytable(s.gubcovw.data(), s.gubcovwt.data(), s.gubcovwtsize, s.gubcovdpsize))
      return false;
    s.gubcovwsize = s.gubcovwtsize;
  }
  cursor = b;
  return true;
}

bool zanmipgubprepdpnongub_(int& cursor, int t) {
  ZanMipGubCovStruct& s = gs();
  const int g = s.gubgubcnt;
  if (g >= 1 && cursor <= g && !prefixes(cursor < 2 ? 1 : cursor, g)) return false;
  // Rebuilt on every call: the knapsack table grows with every lifted ungrouped item.
  if (g >= 1) {
    if (!withknapsack(table(s.gubcovw0, g), s.gubcovw0size(g), s.gubcovw, s.gubcovwsize))
      return false;
  } else {
    if (!copyknapsack(s.gubcovw.data(), s.gubcovdpsize)) return false;
    s.gubcovwsize = zanmipknapstruct.knapdpsum;
  }
  cursor = t;
  return true;
}
