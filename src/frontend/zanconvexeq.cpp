// Outer-approximation cuts of the convex rows. The tangent plane of a convex row bounds it
// from below, so a cut only carries the row's upper side; its lower side is -infinity, which
// keeps every feasible point of the row on the right side of the cut.
#include "frontend/zanconvexeq.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "frontend/zancallbacks.h"
#include "frontend/zanjacobian.h"
#include "frontend/zanoptions.h"

namespace {

using std::size_t;
inline size_t sz(int i) { return static_cast<size_t>(i); }

/// Builds the cut of solver row k at x into the buffer's next row (entries from position nnz);
/// returns its entry count, 0 when the linearisation failed or the row has no entries.
int buildcut(int k, const double* x, zanconveqbuffer& b, const zanconveqrows& rows) {
  int n = 0;
  int* cols = b.cols + b.nnz;
  double* g = b.values + b.nnz;
  zanqueryrow_(k, n, cols);
  if (n == 0) return 0;
  int mode = 1;
  double v = 0.0;
  zanconslinearestimate_(mode, x, v, g, k);
  if (mode == -1) return 0;
  const int orig = rows.rowmap[k - 1];
  double c0 = rows.constants[orig] + v;
  for (int t = 0; t < n; ++t) c0 -= g[t] * x[cols[t] - 1];
  std::vector<std::pair<int, double>> entries;
  for (int t = 0; t < n; ++t) entries.emplace_back(mapn[sz(cols[t] - 1)], g[t]);
  std::sort(entries.begin(), entries.end());
  for (int t = 0; t < n; ++t) cols[t] = entries[sz(t)].first, g[t] = entries[sz(t)].second;
  b.cutlo[b.rows] = -infinity;
  b.cutup[b.rows] = rows.up[orig - 1] < infinity ? rows.up[orig - 1] - c0 : infinity;
  return n;
}

int nonlinearcount(int k) {
  int count = 0;
  if (k <= nncon) zanrowvar(k, count, 1);
  return count;
}

}  // namespace

void zanconveqsubgradientsinit_(int count, const int* list, zanconveqbuffer& b, double* x,
                                const double* xlo, const double* xup, const int* varmap,
                                const zanconveqrows& rows) {
  b.starts[b.rows] = b.nnz + 1;
  for (int i = 0; i < count; ++i) {
    const int k = list[i];
    int nl = 0, nv = 0;
    const int* nonlinear = k <= nncon ? zanrowvar(k, nl, 1) : nullptr;
    if (nl == 0) continue;
    const int* all = zanrowvar(k, nv, 0);
    for (int rep = 0; rep < noutpervar * nl; ++rep) {
      for (int t = 0; t < nv; ++t) x[all[t] - 1] = 0.0;
      for (int t = 0; t < nl; ++t) {
        const int j = nonlinear[t];
        const double lo = xlo[varmap[j - 1] - 1], up = xup[varmap[j - 1] - 1];
        const double r = static_cast<double>(std::rand() % (outgrid + 1)) / outgrid;
        x[j - 1] = lo + 0.05 * (up - lo) + r * 0.9 * (up - lo);
      }
      const int n = buildcut(k, x, b, rows);
      if (n == 0) continue;
      ++b.rows;
      b.nnz += n;
      b.starts[b.rows] = b.nnz + 1;
    }
  }
}

void zanconveqsubgradients_(double tol, int count, const int* list, zanconveqbuffer& b,
                            const double* x, const double* z, const zanconveqrows& rows) {
  b.starts[b.rows] = b.nnz + 1;
  for (int i = 0; i < count; ++i) {
    const int k = list[i];
    if (nonlinearcount(k) == 0) continue;
    const int n = buildcut(k, x, b, rows);
    if (n == 0) continue;
    b.starts[b.rows + 1] = b.nnz + n + 1;
    double s = 0.0;
    for (int t = b.nnz; t < b.nnz + n; ++t) s += b.values[t] * z[b.cols[t] - 1];
    if (s < b.cutlo[b.rows] - tol || s > b.cutup[b.rows] + tol) {
      ++b.rows;
      b.nnz += n;
    }
  }
}
