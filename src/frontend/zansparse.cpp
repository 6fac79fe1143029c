// Sparse matrix record: allocation, copies, conversion between the two storages, sorting and
// sub-matrices.
#include "frontend/zansparse.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

std::size_t sz(int n) { return static_cast<std::size_t>(n > 0 ? n : 0); }

/// Storage sized for n entries and count + 1 starts, at least one element each.
void growto(std::vector<int>& v, int n) {
  if (v.size() < sz(std::max(n, 1))) v.resize(sz(std::max(n, 1)));
}

void resetcounts(zansparse& a) {
  a.nnz = 0;
  zanmajorcount(a) = 0;
  zanstarts(a)[0] = 1;
}

/// Mask entry of index i from 1; an empty mask keeps everything, a short one drops the rest.
bool kept(std::span<const int> mask, int i) {
  if (mask.empty()) return true;
  return sz(i) <= mask.size() && mask[sz(i - 1)] == 1;
}

}  // namespace

int& zanmajorcount(zansparse& a) { return a.major == 0 ? a.rows : a.columns; }
int zanmajorcount(const zansparse& a) { return a.major == 0 ? a.rows : a.columns; }
int zanminorcount(const zansparse& a) { return a.major == 0 ? a.columns : a.rows; }

void zansparsereserve(zansparse& a, int n, int count) {
  if (a.values.size() < sz(std::max(n, 1))) a.values.resize(sz(std::max(n, 1)));
  growto(zanminor(a), n);
  growto(zanstarts(a), count + 1);
}

namespace {

/// The first n elements of from into to, growing to only when it is too short.
template <class T>
void copyinto(std::vector<T>& to, const std::vector<T>& from, int n) {
  const std::size_t m = std::min(from.size(), sz(std::max(n, 1)));
  if (to.size() < m) to.resize(m);
  std::copy(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(m), to.begin());
}

}  // namespace

zansparse* zansparsedeliver(zansparse&& t, zansparse* target) {
  if (target == nullptr) return new zansparse(std::move(t));
  if (target == &t) return target;
  target->major = t.major;
  target->rows = t.rows;
  target->columns = t.columns;
  target->nnz = t.nnz;
  copyinto(target->values, t.values, t.nnz);
  copyinto(zanminor(*target), zanminor(t), t.nnz);
  copyinto(zanstarts(*target), zanstarts(t), zanmajorcount(t) + 1);
  return target;
}

zansparse* zanallocatesparse(zansparse* a, int major, int rows, int columns, int capacity) {
  if (a == nullptr) a = new zansparse;
  a->major = major != 0 ? 1 : 0;
  a->rows = rows;
  a->columns = columns;
  zansparsereserve(*a, capacity, zanmajorcount(*a));
  resetcounts(*a);
  return a;
}

void zanerasesparse(zansparse* a) {
  if (a == nullptr) return;
  growto(zanstarts(*a), 1);
  resetcounts(*a);
}

zansparse* zansparsestruct(zansparse* a, int major, int rows, int columns,
                           std::vector<double> values, std::vector<int> starts,
                           std::vector<int> indices) {
  const int count = major == 0 ? rows : columns;
  const int minorcount = major == 0 ? columns : rows;
  if (count < 0 || starts.size() < sz(count + 1) || starts[0] != 1) return nullptr;
  for (int i = 0; i < count; ++i)
    if (starts[sz(i + 1)] < starts[sz(i)]) return nullptr;
  const int nnz = starts[sz(count)] - 1;
  if (values.size() < sz(nnz) || indices.size() < sz(nnz)) return nullptr;
  for (int k = 0; k < nnz; ++k)
    if (indices[sz(k)] < 1 || indices[sz(k)] > minorcount) return nullptr;
  if (a == nullptr) a = new zansparse;
  a->major = major != 0 ? 1 : 0;
  a->rows = rows;
  a->columns = columns;
  a->nnz = nnz;
  a->values = std::move(values);
  zanstarts(*a) = std::move(starts);
  zanminor(*a) = std::move(indices);
  zansparsereserve(*a, nnz, count);
  return a;
}

void zangetsparsedata(const zansparse* a, int& majorcount, int& minorcount, int& nnz) {
  majorcount = zanmajorcount(*a);
  minorcount = zanminorcount(*a);
  nnz = a->nnz;
}

zansparse* zanfreesparse(zansparse* a) {
  delete a;
  return nullptr;
}

zansparse* zancopysparse(const zansparse* a, zansparse* target) {
  if (target == a) return target;
  return zansparsedeliver(zansparse(*a), target);
}

// Counting conversion: entries per minor index, starts by prefix sums from 1, then the major
// vectors scattered from the last to the first, each target vector filled from its end, so
// that every target vector comes out in increasing order of the source vectors.
zansparse* zangettranspose(const zansparse* a, zansparse* target) {
  const int count = zanmajorcount(*a);
  const int minorcount = zanminorcount(*a);
  zansparse t;
  t.major = 1 - a->major;
  t.rows = a->rows;
  t.columns = a->columns;
  zanmajorcount(t) = minorcount;
  zansparsereserve(t, a->nnz, minorcount);
  std::vector<int>& ts = zanstarts(t);
  std::fill(ts.begin(), ts.end(), 0);
  const std::vector<int>& as = zanstarts(*a);
  const std::vector<int>& am = zanminor(*a);
  for (int k = 0; k < a->nnz; ++k) ++ts[sz(am[sz(k)])];
  ts[0] = 1;
  for (int j = 1; j <= minorcount; ++j) ts[sz(j)] += ts[sz(j - 1)];
  // ts[j] is now the end (exclusive, from 1) of target vector j, i.e. the start of j + 1.
  std::vector<int>& tm = zanminor(t);
  for (int i = count - 1; i >= 0; --i) {
    for (int k = as[sz(i + 1)] - 2; k >= as[sz(i)] - 1; --k) {
      const int pos = --ts[sz(am[sz(k)])];
      t.values[sz(pos - 1)] = a->values[sz(k)];
      tm[sz(pos - 1)] = i + 1;
    }
  }
  // After the scatter ts[j] is the start of vector j; shift to the 0-based start array.
  for (int j = 0; j < minorcount; ++j) ts[sz(j)] = ts[sz(j + 1)];
  ts[sz(minorcount)] = a->nnz + 1;
  t.nnz = a->nnz;
  return zansparsedeliver(std::move(t), target);
}

void zansortsparse(zansparse* a) {
  zansparse t;
  zangettranspose(a, &t);
  zangettranspose(&t, a);
}

// Sorts each vector of the range by its minor indices, keeping equal indices in their order:
// an O(k log k) sort per vector, since a vector can hold every variable of the model.
void sortsparse(zansparse* a, int first, int last) {
  std::vector<int>& s = zanstarts(*a);
  std::vector<int>& m = zanminor(*a);
  std::vector<std::pair<int, double>> entries;
  for (int i = std::max(first, 1); i <= std::min(last, zanmajorcount(*a)); ++i) {
    const int lo = s[sz(i - 1)] - 1, hi = s[sz(i)] - 1;
    if (std::is_sorted(m.begin() + lo, m.begin() + hi)) continue;
    entries.clear();
    for (int k = lo; k < hi; ++k) entries.emplace_back(m[sz(k)], a->values[sz(k)]);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (int k = lo; k < hi; ++k) {
      m[sz(k)] = entries[sz(k - lo)].first;
      a->values[sz(k)] = entries[sz(k - lo)].second;
    }
  }
}

// Sub-matrix: count the kept entries, size the result, renumber the kept minor indices by a
// running count, then copy the entries of the kept vectors.
zansparse* zansubmatrix(const zansparse* a, zansparse* target, std::span<const int> rowmask,
                        std::span<const int> colmask) {
  const std::span<const int> majormask = a->major == 0 ? rowmask : colmask;
  const std::span<const int> minormask = a->major == 0 ? colmask : rowmask;
  const int count = zanmajorcount(*a), minorcount = zanminorcount(*a);
  std::vector<int> renumber(sz(minorcount + 1), 0);
  int keptminor = 0;
  for (int j = 1; j <= minorcount; ++j)
    if (kept(minormask, j)) renumber[sz(j)] = ++keptminor;
  int keptmajor = 0, entries = 0;
  const std::vector<int>& s = zanstarts(*a);
  const std::vector<int>& m = zanminor(*a);
  for (int i = 1; i <= count; ++i) {
    if (!kept(majormask, i)) continue;
    ++keptmajor;
    for (int k = s[sz(i - 1)] - 1; k < s[sz(i)] - 1; ++k)
      if (renumber[sz(m[sz(k)])] > 0) ++entries;
  }
  zansparse t;
  t.major = a->major;
  t.rows = a->major == 0 ? keptmajor : keptminor;
  t.columns = a->major == 0 ? keptminor : keptmajor;
  zansparsereserve(t, entries, keptmajor);
  std::vector<int>& ts = zanstarts(t);
  std::vector<int>& tm = zanminor(t);
  ts[0] = 1;
  int v = 0, e = 0;
  for (int i = 1; i <= count; ++i) {
    if (!kept(majormask, i)) continue;
    for (int k = s[sz(i - 1)] - 1; k < s[sz(i)] - 1; ++k) {
      const int j = renumber[sz(m[sz(k)])];
      if (j == 0) continue;
      t.values[sz(e)] = a->values[sz(k)];
      tm[sz(e)] = j;
      ++e;
    }
    ts[sz(++v)] = e + 1;
  }
  t.nnz = e;
  return zansparsedeliver(std::move(t), target);
}

zansparse* zansubmatrixtranspose(const zansparse* a, zansparse* target,
                                 std::span<const int> rowmask, std::span<const int> colmask) {
  zansparse t;
  zansubmatrix(a, &t, rowmask, colmask);
  return zangettranspose(&t, target);
}

zansparse* zanprincipalsubmatrix(const zansparse* a, zansparse* target, int nrows, int ncols) {
  std::vector<int> rowmask(sz(std::max(a->rows, 1)), 0);
  std::vector<int> colmask(sz(std::max(a->columns, 1)), 0);
  std::fill_n(rowmask.begin(), std::min(sz(nrows), sz(a->rows)), 1);
  std::fill_n(colmask.begin(), std::min(sz(ncols), sz(a->columns)), 1);
  return zansubmatrix(a, target, rowmask, colmask);
}
