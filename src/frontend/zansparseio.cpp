// Sparse matrices read from a stream and printed on a unit.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "frontend/zansparse.h"
#include "newsolver/core/zanunits.h"

namespace {

// A negative count becomes 0, so the cast cannot wrap to a huge unsigned size.
std::size_t sz(int n) { return static_cast<std::size_t>(n > 0 ? n : 0); }

bool readvalue(std::FILE* in, double& v) { return std::fscanf(in, "%lf", &v) == 1; }
bool readindex(std::FILE* in, int& v) { return std::fscanf(in, "%d", &v) == 1; }

/// The caller's record, or an empty one of the given shape.
zansparse startfrom(const zansparse* a, int major, int rows, int columns) {
  // An existing record brings its own storage order and shape; major, rows and columns count only
  // for a new one. The readers work on the returned value, and a failed read returns before
  // anything is delivered to the caller.
  if (a != nullptr) return *a;
  zansparse t;
  zanallocatesparse(&t, major, rows, columns, 1);
  return t;
}

/// Starts that rise from 1 to k + 1 and indices within the minor dimension.
bool validblock(const std::vector<int>& starts, const std::vector<int>& indices, int k,
                int minorcount) {
  // With k = 3 and two vectors, 1 3 4 passes: the first vector has entries 1 and 2, the second
  // entry 3.
  if (starts.empty() || starts.front() != 1 || starts.back() != k + 1) return false;
  for (std::size_t i = 1; i < starts.size(); ++i)
    if (starts[i] < starts[i - 1]) return false;
  for (int j : indices)
    if (j < 1 || j > minorcount) return false;
  return true;
}

}  // namespace

zansparse* zanreaddense(std::FILE* in, zansparse* a, int m, int n, int capacity) {
  zansparse t = startfrom(a, 0, m, n);
  // Rows are appended as major vectors, which only row storage allows.
  if (t.major != 0) return nullptr;
  if (capacity < 0) capacity = m * n;
  zansparsereserve(t, t.nnz + capacity, zanmajorcount(t) + m);
  for (int i = 1; i <= m; ++i) {
    std::vector<zansparseentry> row;
    for (int j = 1; j <= n; ++j) {
      double v = 0.0;
      if (!readvalue(in, v)) return nullptr;
      if (v != 0.0) row.push_back({v, j});
    }
    // No sorting is needed because j rises: the row 0 5 0 7 gives indices 2 and 4.
    updatesparse(0, &t, row);
  }
  if (t.columns < n) t.columns = n;
  return zansparsedeliver(std::move(t), a);
}

zansparse* zanreadsparse(std::FILE* in, zansparse* a, int rows, int columns, int k, int major) {
  zansparse t = startfrom(a, major, rows, columns);
  const int count = major == 0 ? rows : columns;
  if (t.major != (major != 0 ? 1 : 0) || k < 0 || count < 0) return nullptr;
  // The stream holds k values, k indices, then count + 1 starts. They go into local buffers so
  // that the whole block is checked before t changes.
  std::vector<double> values(sz(k));
  std::vector<int> indices(sz(k)), starts(sz(count + 1));
  for (double& v : values)
    if (!readvalue(in, v)) return nullptr;
  for (int& j : indices)
    if (!readindex(in, j)) return nullptr;
  for (int& s : starts)
    if (!readindex(in, s)) return nullptr;
  if (!validblock(starts, indices, k, zanminorcount(t))) return nullptr;
  // Both are taken before the counts grow; they mark where the new block begins.
  const int offset = t.nnz, first = zanmajorcount(t);
  zansparsereserve(t, t.nnz + k, first + count);
  for (int e = 0; e < k; ++e) {
    t.values[sz(offset + e)] = values[sz(e)];
    zanminor(t)[sz(offset + e)] = indices[sz(e)];
  }
  // Starts are 1-based, so they shift by the entries already present: with offset 5, 1 3 4 becomes
  // 6 8 9. The loop skips starts[0] because the old end start already holds 6.
  for (int i = 1; i <= count; ++i) zanstarts(t)[sz(first + i)] = starts[sz(i)] + offset;
  t.nnz += k;
  zanmajorcount(t) = first + count;
  return zansparsedeliver(std::move(t), a);
}

void printsparse(const zansparse* a, int unit) {
  const std::vector<int>& s = zanstarts(*a);
  const std::vector<int>& m = zanminor(*a);
  const int count = zanmajorcount(*a);
  for (int i = 0; i < count; ++i) {
    zanio::cprintf(unit, "major [%4d] = %4d\n", i, s[sz(i)]);
    // Starts are 1-based and array positions 0-based, hence the - 1 at both ends; equal starts
    // print no entries.
    for (int k = s[sz(i)] - 1; k < s[sz(i + 1)] - 1; ++k)
      zanio::cprintf(unit, "  a[%4d] = %12.7g [%4d] = %4d\n", k, a->values[sz(k)], k, m[sz(k)]);
  }
  zanio::cprintf(unit, "major [%4d] = %4d\n", count, s[sz(count)]);
}

void printdenseform(const zansparse* a, int unit) {
  zansparse byrows;
  const zansparse* r = a;
  // The transposed copy lives in byrows, so s and m stay valid until the function returns.
  if (a->major == 1) r = zangettranspose(a, &byrows);
  const std::vector<int>& s = zanstarts(*r);
  const std::vector<int>& m = zanminor(*r);
  std::vector<double> dense(sz(r->columns));
  for (int i = 1; i <= r->rows; ++i) {
    // The buffer is shared by the rows; without the reset, entries of the previous row would show
    // through.
    std::fill(dense.begin(), dense.end(), 0.0);
    for (int k = s[sz(i - 1)] - 1; k < s[sz(i)] - 1; ++k)
      dense[sz(m[sz(k)] - 1)] = r->values[sz(k)];
    for (double v : dense) zanio::cprintf(unit, "%7.3g ", v);
    zanio::cprintf(unit, "\n");
  }
}
