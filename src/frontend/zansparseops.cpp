// Sparse matrix products, dense input, permutations and appending.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "frontend/zansparse.h"

namespace {

std::size_t sz(int n) { return static_cast<std::size_t>(n > 0 ? n : 0); }

/// Appends one entry to the open last vector of a (growing the arrays when needed).
void pushentry(zansparse& a, double value, int index) {
  // The new entry belongs to no major vector until closevector runs, so pushes for one vector must
  // be followed by one close before the next vector begins.
  zansparsereserve(a, a.nnz + 1, zanmajorcount(a));
  a.values[sz(a.nnz)] = value;
  zanminor(a)[sz(a.nnz)] = index;
  ++a.nnz;
}

/// Closes the open vector: one more major vector ending after the last entry.
void closevector(zansparse& a) {
  // This is a reference into a, so the increment below changes the record's own row or column
  // count.
  int& count = zanmajorcount(a);
  zansparsereserve(a, a.nnz, count + 1);
  ++count;
  // The end start is one past the last entry, 1-based: after two entries in the first vector,
  // starts[1] = 3. Closing without a push repeats the previous start, which is how an empty vector
  // is stored.
  zanstarts(a)[sz(count)] = a.nnz + 1;
}

/// Entries (major, minor, value) of a permutation-style matrix, in the requested storage.
zansparse* frompairs(zansparse* a, int n, std::span<const int> image, int major) {
  zansparse t;
  zanallocatesparse(&t, 1, n, n, n);   // built by columns: column i holds row image(i)
  for (int i = 1; i <= n; ++i) {
    pushentry(t, 1.0, image[sz(i - 1)]);
    closevector(t);
  }
  if (major == 1) return zansparsedeliver(std::move(t), a);
  return zangettranspose(&t, a);
}

}  // namespace

// Merges row i of a with column j of b, both 1-based, advancing whichever side has the smaller
// index. Both index lists must ascend, otherwise matches are missed; zansparsemult sorts copies
// for this reason.
double getmultelem(const zansparse* a, const zansparse* b, int i, int j, bool& found) {
  const std::vector<int>& as = zanstarts(*a);
  const std::vector<int>& am = zanminor(*a);
  const std::vector<int>& bs = zanstarts(*b);
  const std::vector<int>& bm = zanminor(*b);
  int k = as[sz(i - 1)] - 1, kend = as[sz(i)] - 1;
  int l = bs[sz(j - 1)] - 1, lend = bs[sz(j)] - 1;
  double sum = 0.0;
  found = false;
  while (k < kend && l < lend) {
    if (am[sz(k)] < bm[sz(l)]) {
      ++k;
    } else if (am[sz(k)] > bm[sz(l)]) {
      ++l;
    } else {
      sum += a->values[sz(k)] * b->values[sz(l)];
      // Tells a sum that cancels from one without common indices: 2*3 + (-1)*6 is 0 and still
      // found.
      found = true;
      ++k;
      ++l;
    }
  }
  return sum;
}

zansparse* zansparsemult(const zansparse* a, const zansparse* b, zansparse* target,
                         int resultmajor) {
  // Only a by rows and b by columns with matching inner dimension are multiplied; anything else
  // hands target back untouched.
  if (a->major != 0 || b->major != 1 || a->columns != b->rows) return target;
  zansparse as = *a, bs = *b;   // the merge needs sorted index lists
  zansortsparse(&as);
  zansortsparse(&bs);
  const int major = resultmajor == 1 ? 1 : 0;
  zansparse t;
  zanallocatesparse(&t, major, a->rows, b->columns, 1);
  t.rows = a->rows;
  t.columns = b->columns;
  // closevector counts the vectors up again from 0, so the count set with the shape must not
  // remain.
  zanmajorcount(t) = 0;
  const int outer = major == 1 ? b->columns : a->rows;
  const int inner = major == 1 ? a->rows : b->columns;
  for (int p = 1; p <= outer; ++p) {
    for (int q = 1; q <= inner; ++q) {
      bool found = false;
      // The row number goes first in both cases; only the roles of p and q change with the
      // result's storage.
      const double v = major == 1 ? getmultelem(&as, &bs, q, p, found)
                                  : getmultelem(&as, &bs, p, q, found);
      // Entries that cancel to 0 are stored too. Since q rises, each result vector comes out
      // sorted.
      if (found) pushentry(t, v, q);
    }
    closevector(t);
  }
  return zansparsedeliver(std::move(t), target);
}

zansparse* zansparsefromcdense(zansparse* a, int major, const double* dense, int n, int m,
                               int ld) {
  zansparse t;
  zanallocatesparse(&t, 0, m, n, 1);
  for (int i = 1; i <= m; ++i) {
    for (int j = 1; j <= n; ++j) {
      // ld is the distance between row beginnings: with ld = 4, row 2, column 3 is at 4 + 2 = 6.
      const double v = dense[sz(i - 1) * sz(ld) + sz(j - 1)];
      // Zeros are dropped, while NaN stays visible as an entry.
      if (v != 0.0 || std::isnan(v)) pushentry(t, v, j);
    }
    closevector(t);
  }
  if (major != 1) return zansparsedeliver(std::move(t), a);
  return zangettranspose(&t, a);
}

zansparse* zanpermutationmatrixfrom(zansparse* a, int n, std::span<const int> p, int major) {
  // Row i holds column p(i): column p(i) holds row i.
  std::vector<int> rowofcol(sz(n), 0);
  // Inverts p, which must hold each of 1 to n once: p = 3 1 2 gives rowofcol = 2 3 1.
  for (int i = 1; i <= n; ++i) rowofcol[sz(p[sz(i - 1)] - 1)] = i;
  return frompairs(a, n, rowofcol, major);
}

// Here p already names the row for each column, the form frompairs takes, so no inversion is
// needed.
zansparse* zanpermutationmatrixto(zansparse* a, int n, std::span<const int> p, int major) {
  // Row p(i) holds column i: column i holds row p(i).
  return frompairs(a, n, p, major);
}

// Row i of the result is row r(i) of a, and column j is column c(j). Vectors are fetched directly
// through majorperm, but stored minor indices need the inverse map.
zansparse* zansparsepermute(std::span<const int> r, std::span<const int> c, const zansparse* a) {
  const std::span<const int> majorperm = a->major == 0 ? r : c;
  const std::span<const int> minorperm = a->major == 0 ? c : r;
  const int count = zanmajorcount(*a), minorcount = zanminorcount(*a);
  std::vector<int> inverse(sz(minorcount + 1), 0);
  // Maps an old index to its new place: with minorperm = 3 1 2, old index 3 becomes 1. Slot 0 is
  // unused, so the 1-based indices fit directly.
  for (int j = 1; j <= minorcount; ++j) inverse[sz(minorperm[sz(j - 1)])] = j;
  zansparse* t = zanallocatesparse(nullptr, a->major, a->rows, a->columns, a->nnz);
  t->rows = a->rows;
  t->columns = a->columns;
  zanmajorcount(*t) = 0;
  const std::vector<int>& s = zanstarts(*a);
  const std::vector<int>& m = zanminor(*a);
  for (int i = 1; i <= count; ++i) {
    const int src = majorperm[sz(i - 1)];
    // Entries keep their old order within the vector, so the new indices need not ascend.
    for (int k = s[sz(src - 1)] - 1; k < s[sz(src)] - 1; ++k)
      pushentry(*t, a->values[sz(k)], inverse[sz(m[sz(k)])]);
    closevector(*t);
  }
  return t;
}

zansparse* zansparsepermute1d(int dimension, int ignored, std::span<const int> p,
                              const zansparse* a, zansparse* target) {
  (void)ignored;
  // For the other dimension the result is a itself, not a copy, and target is not filled; a caller
  // must not treat the result as a separate record.
  if (dimension != a->major) return const_cast<zansparse*>(a);
  // Building in a local record keeps a readable through the whole loop, even when target is the
  // same record.
  zansparse t;
  zanallocatesparse(&t, a->major, a->rows, a->columns, a->nnz);
  const std::vector<int>& s = zanstarts(*a);
  const std::vector<int>& m = zanminor(*a);
  for (int i = 1; i <= zanmajorcount(*a); ++i) {
    const int src = p[sz(i - 1)];
    for (int k = s[sz(src - 1)] - 1; k < s[sz(src)] - 1; ++k)
      pushentry(t, a->values[sz(k)], m[sz(k)]);
    closevector(t);
  }
  t.rows = a->rows;
  t.columns = a->columns;
  return zansparsedeliver(std::move(t), target);
}

void appendsparse(zansparse* target, std::initializer_list<const zansparse*> parts) {
  for (const zansparse* part : parts) {
    // Null and empty parts are skipped, so callers may pass optional blocks.
    if (part == nullptr || zanmajorcount(*part) == 0) continue;
    zansparse converted;
    const zansparse* src = part;
    // A part stored the other way is transposed first, so its vectors can follow target's own;
    // converted lasts for this part only.
    if (part->major != target->major) src = zangettranspose(part, &converted);
    const std::vector<int>& s = zanstarts(*src);
    const std::vector<int>& m = zanminor(*src);
    // Reserving for the whole part at once spares the pushes below from growing the arrays step by
    // step.
    zansparsereserve(*target, target->nnz + src->nnz, zanmajorcount(*target) +
                                                           zanmajorcount(*src));
    for (int i = 1; i <= zanmajorcount(*src); ++i) {
      for (int k = s[sz(i - 1)] - 1; k < s[sz(i)] - 1; ++k)
        pushentry(*target, src->values[sz(k)], m[sz(k)]);
      closevector(*target);
    }
  }
}

// Adds the entries as one new major vector; an empty span adds an empty vector.
void updatesparse(int sortflag, zansparse* a, std::span<const zansparseentry> entries) {
  zansparsereserve(*a, a->nnz + static_cast<int>(entries.size()), zanmajorcount(*a) + 1);
  for (const zansparseentry& e : entries) pushentry(*a, e.value, e.index);
  closevector(*a);
  // First and last are both the new vector's number, so earlier vectors keep their order.
  if (sortflag != 0) sortsparse(a, zanmajorcount(*a), zanmajorcount(*a));
}
