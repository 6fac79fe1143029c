// Test helpers of the filter-SQP package: 1-based buffers, sparse layouts built from dense
// columns, workspaces sized for the factor package, and a dense oracle for the basis.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "filtersd/schurQR.h"
#include "filtersd/shared.h"

namespace fsdtest {

using filtersd::IV;
using filtersd::LaV;
using filtersd::RV;

/// A 1-based real buffer of n elements (one spare word in front for shifts from 0).
struct RBuf {
  explicit RBuf(int n, double v = 0.0) : w(static_cast<std::size_t>(n) + 2, v) {}
  RBuf(std::initializer_list<double> l) : w(l.size() + 2, 0.0) {
    std::size_t i = 2;
    for (double x : l) w[i++] = x;
  }
  RV v() { return RV(w.data() + 2); }
  double& operator()(int i) { return w[static_cast<std::size_t>(i) + 1]; }
  std::vector<double> w;
};
struct IBuf {
  explicit IBuf(int n, int v = 0) : w(static_cast<std::size_t>(n) + 2, v) {}
  IBuf(std::initializer_list<int> l) : w(l.size() + 2, 0) {
    std::size_t i = 2;
    for (int x : l) w[i++] = x;
  }
  IV v() { return IV(w.data() + 2); }
  int& operator()(int i) { return w[static_cast<std::size_t>(i) + 1]; }
  std::vector<int> w;
};

/// One sparse entry of a vector: variable and value.
struct Entry {
  int var;
  double val;
};

/// Sparse layout of m + 1 vectors, packed as the local-solve wrapper packs it.
struct Layout {
  explicit Layout(const std::vector<std::vector<Entry>>& vecs) {
    int nnz = 0;
    for (const auto& v : vecs) nnz += static_cast<int>(v.size());
    const int m = static_cast<int>(vecs.size()) - 1;
    a.assign(static_cast<std::size_t>(nnz) + 2, 0.0);
    la.assign(static_cast<std::size_t>(nnz + m + 3), 0);
    const int p = nnz + 1;
    la[0] = p;
    int k = 1;
    for (int i = 0; i <= m; ++i) {
      la[static_cast<std::size_t>(p + i)] = k;
      for (const Entry& e : vecs[static_cast<std::size_t>(i)]) {
        la[static_cast<std::size_t>(k)] = e.var;
        a[static_cast<std::size_t>(k)] = e.val;
        ++k;
      }
    }
    la[static_cast<std::size_t>(p + m + 1)] = k;
  }
  RV av() { return RV(a.data() + 1); }
  LaV lav() { return LaV(la.data()); }
  std::vector<double> a;   // a[k] is a(k)
  std::vector<int> la;     // la[k] is la(k)
};

/// Dense n x n matrix by columns, with a partial-pivoting LU solve.
struct Dense {
  explicit Dense(int order) : n(order), v(static_cast<std::size_t>(order * order), 0.0) {}
  double& at(int i, int j) { return v[static_cast<std::size_t>((j - 1) * n + (i - 1))]; }
  /// Solves M x = b (transpose: M' x = b); false when a pivot is negligible.
  bool solve(std::vector<double>& b, bool transpose) const;
  /// Inverse by columns; false when singular.
  bool inverse(Dense& inv) const;
  int n;
  std::vector<double> v;
};

/// Problem for the factor package: n variables, constraint columns, workspaces and e.
struct FactorProblem {
  FactorProblem(int n_, const std::vector<std::vector<Entry>>& cons, int mxws = 0,
                int mxlws = 0);
  int n, m, nm;
  std::vector<std::vector<Entry>> vecs;   // vector 0 (empty objective) and the constraints
  Layout lay;
  RBuf ws, e;
  IBuf lws, ilist;
  int startup(int mode, const std::vector<int>& active);   ///< returns ifail
  int exchange(int p, int q, int& npv);                     ///< returns ifail
  filtersd::FactorArrays arrays() { return filtersd::FactorArrays(ws.v(), lws.v()); }
  /// The current basis as a dense matrix, columns by basis position (from lbas).
  Dense basis();
  /// Column of index i as a dense vector over the variables.
  std::vector<double> column(int i) const;
};

}  // namespace fsdtest
