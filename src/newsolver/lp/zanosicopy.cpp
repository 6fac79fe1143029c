// The Clp/Cbc back end's own copy of each slot's LP: every change the layer makes to a slot
// goes to its copy too, in the layer's units, so that a slot whose solver a library abort left
// unusable can be built again exactly as the layer had it.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "newsolver/core/zanmem.h"
#include "newsolver/lp/zanosistate.h"

namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Room in v for `more` entries: a vector that must grow grows by an eighth of what it holds
// (or to what it needs), not to twice its length, as the copy of a node LP with a round of
// cuts can hold millions of entries.
template <class T>
void roomfor(std::vector<T>& v, std::size_t more) {
  v.reserve(zanmem::grownsize(v.capacity(), v.size() + more));
}

}  // namespace

zanosi::LpCopy& zanosi::lpcopy(int k) {
  OsiState& s = state();
  if (s.lpcopy.size() < s.osilp.size()) s.lpcopy.resize(s.osilp.size());
  static LpCopy none;
  if (k < 0 || at(k) >= s.lpcopy.size()) return none = LpCopy{};
  return s.lpcopy[at(k)];
}

void zanosi::copyload(LpCopy& c, int ncols, int nrows, const int* colstarts, const int* rows,
                      const double* vals, const double* collo, const double* colup,
                      const double* obj, const double* rowlo, const double* rowup) {
  const std::size_t n = at(ncols), m = at(nrows);
  c.collo.assign(collo, collo + n);
  c.colup.assign(colup, colup + n);
  c.obj.assign(obj, obj + n);
  c.integer.assign(n, 0);
  c.rowlo.assign(rowlo, rowlo + m);
  c.rowup.assign(rowup, rowup + m);
  // Compressed columns to compressed rows, the entries of a row in column order.
  const int nnz = colstarts[ncols];
  c.start.assign(m + 1, 0);
  for (int p = 0; p < nnz; ++p) ++c.start[at(rows[p]) + 1];
  for (std::size_t i = 0; i < m; ++i) c.start[i + 1] += c.start[i];
  c.col.assign(at(nnz), 0);
  c.val.assign(at(nnz), 0.0);
  std::vector<int> next(c.start.begin(), c.start.end() - 1);
  for (int j = 0; j < ncols; ++j)
    for (int p = colstarts[j]; p < colstarts[j + 1]; ++p) {
      const std::size_t q = at(next[at(rows[p])]++);
      c.col[q] = j;
      c.val[q] = vals[p];
    }
}

void zanosi::copyaddrows(LpCopy& c, int n, const int* starts, const int* cols,
                         const double* vals, const double* lo, const double* up) {
  if (n <= 0) return;
  const std::size_t entries = at(starts[n] - starts[0]);
  roomfor(c.col, entries);
  roomfor(c.val, entries);
  roomfor(c.start, at(n));
  roomfor(c.rowlo, at(n));
  roomfor(c.rowup, at(n));
  for (int r = 0; r < n; ++r) {
    for (int p = starts[r]; p < starts[r + 1]; ++p) {
      c.col.push_back(cols[p]);
      c.val.push_back(vals[p]);
    }
    c.start.push_back(static_cast<int>(c.col.size()));
    c.rowlo.push_back(lo[r]);
    c.rowup.push_back(up[r]);
  }
}

// Rows before the first deleted one stay where they are: the callers delete the cut rows at
// the end, which then costs no copy of the rows before them.
void zanosi::copydelrows(LpCopy& c, int n, const int* rows) {
  const std::size_t m = c.rowlo.size();
  std::vector<char> gone(m, 0);
  std::size_t first = m;
  for (int r = 0; r < n; ++r) {
    if (rows[r] < 0 || at(rows[r]) >= m) continue;
    gone[at(rows[r])] = 1;
    first = std::min(first, at(rows[r]));
  }
  if (first == m) return;
  std::size_t kept = first, nnz = at(c.start[first]);
  for (std::size_t i = first; i < m; ++i) {
    if (gone[i] != 0) continue;
    const std::size_t from = at(c.start[i]), to = at(c.start[i + 1]);
    std::copy(c.col.begin() + static_cast<std::ptrdiff_t>(from),
              c.col.begin() + static_cast<std::ptrdiff_t>(to),
              c.col.begin() + static_cast<std::ptrdiff_t>(nnz));
    std::copy(c.val.begin() + static_cast<std::ptrdiff_t>(from),
              c.val.begin() + static_cast<std::ptrdiff_t>(to),
              c.val.begin() + static_cast<std::ptrdiff_t>(nnz));
    c.rowlo[kept] = c.rowlo[i];
    c.rowup[kept] = c.rowup[i];
    nnz += to - from;
    c.start[++kept] = static_cast<int>(nnz);
  }
  c.rowlo.resize(kept);
  c.rowup.resize(kept);
  c.start.resize(kept + 1);
  c.col.resize(nnz);
  c.val.resize(nnz);
}

void zanosi::copycoef(LpCopy& c, int i, int j, double v) {
  if (i < 0 || at(i) >= c.rowlo.size()) return;
  const auto first = c.col.begin() + c.start[at(i)], last = c.col.begin() + c.start[at(i) + 1];
  const auto hit = std::find(first, last, j);
  const bool found = hit != last;
  const std::ptrdiff_t p = hit - c.col.begin();
  if (found && v != 0) {
    c.val[static_cast<std::size_t>(p)] = v;
    return;
  }
  if (!found && v == 0) return;
  if (found) {
    c.col.erase(hit);
    c.val.erase(c.val.begin() + p);
  } else {
    c.col.insert(last, j);
    c.val.insert(c.val.begin() + p, v);
  }
  for (std::size_t r = at(i) + 1; r < c.start.size(); ++r) c.start[r] += found ? -1 : 1;
}
