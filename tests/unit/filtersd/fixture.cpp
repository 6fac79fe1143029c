/*
 * Implements a dense linear solver that serves as an oracle, and a small driver around the sparse
 * factor package. A FactorProblem packs constraint columns and workspaces, startup factorizes for
 * a chosen active set, exchange updates that factorization, and basis rebuilds the current basis
 * as a dense matrix that Dense can solve or invert for comparison.
 */
#include "fixture.h"

#include <algorithm>

namespace fsdtest {

bool Dense::solve(std::vector<double>& b, bool transpose) const {
  std::vector<double> m(v);
  // Columns are stored one after another, so swapping the roles of i and j reads the transpose
  // without moving data. With n = 3, A(1,2) is m[3], or m[1] when transposed.
  auto A = [&](int i, int j) -> double& {
    return transpose ? m[static_cast<std::size_t>((i - 1) * n + (j - 1))]
                     : m[static_cast<std::size_t>((j - 1) * n + (i - 1))];
  };
  for (int k = 1; k <= n; ++k) {
    int piv = k;
    for (int i = k + 1; i <= n; ++i)
      if (std::fabs(A(i, k)) > std::fabs(A(piv, k))) piv = i;
    // The threshold is absolute, so a matrix with tiny entries counts as singular. b may already
    // be partly reduced when false is returned.
    if (std::fabs(A(piv, k)) < 1e-13) return false;
    if (piv != k) {
      for (int j = 1; j <= n; ++j) std::swap(A(k, j), A(piv, j));
      std::swap(b[static_cast<std::size_t>(k - 1)], b[static_cast<std::size_t>(piv - 1)]);
    }
    for (int i = k + 1; i <= n; ++i) {
      const double l = A(i, k) / A(k, k);
      if (l == 0.0) continue;
      for (int j = k; j <= n; ++j) A(i, j) -= l * A(k, j);
      b[static_cast<std::size_t>(i - 1)] -= l * b[static_cast<std::size_t>(k - 1)];
    }
  }
  for (int i = n; i >= 1; --i) {
    double s = b[static_cast<std::size_t>(i - 1)];
    for (int j = i + 1; j <= n; ++j) s -= A(i, j) * b[static_cast<std::size_t>(j - 1)];
    b[static_cast<std::size_t>(i - 1)] = s / A(i, i);
  }
  return true;
}

bool Dense::inverse(Dense& inv) const {
  // inv is replaced before the solves read this matrix, so it must be a different object.
  inv = Dense(n);
  for (int j = 1; j <= n; ++j) {
    std::vector<double> b(static_cast<std::size_t>(n), 0.0);
    b[static_cast<std::size_t>(j - 1)] = 1.0;
    if (!solve(b, false)) return false;
    for (int i = 1; i <= n; ++i) inv.at(i, j) = b[static_cast<std::size_t>(i - 1)];
  }
  return true;
}

namespace {
std::vector<std::vector<Entry>> with_objective(const std::vector<std::vector<Entry>>& cons) {
  std::vector<std::vector<Entry>> v;
  v.emplace_back();
  v.insert(v.end(), cons.begin(), cons.end());
  return v;
}
int default_mxws(int n) { return 5 * n + 25 * 25 + 26 * 25 / 2 + 52 + 4000; }
}  // namespace

FactorProblem::FactorProblem(int n_, const std::vector<std::vector<Entry>>& cons, int mxws,
                             int mxlws)
    : n(n_),
      m(static_cast<int>(cons.size())),
      nm(n_ + static_cast<int>(cons.size())),
      vecs(with_objective(cons)),
      lay(vecs),
      ws(mxws > 0 ? mxws : default_mxws(n_)),
      e(n_ + static_cast<int>(cons.size())),
      lws(mxlws > 0 ? mxlws : 9 * n_ + static_cast<int>(cons.size()) + 60),
      ilist(n_ + static_cast<int>(cons.size())) {
  // The workspace limits in filtersd::wsc are shared, so they describe the problem that was built
  // last.
  filtersd::wsc.mxws = mxws > 0 ? mxws : default_mxws(n_);
  filtersd::wsc.mxlws = mxlws > 0 ? mxlws : 9 * n_ + m + 60;
}

int FactorProblem::startup(int mode, const std::vector<int>& active) {
  int nk = static_cast<int>(active.size());
  for (int j = 1; j <= nk; ++j) ilist(j) = active[static_cast<std::size_t>(j - 1)];
  int ifail = -1;
  filtersd::start_up_(n, nm, nm, lay.av(), lay.lav(), nk, e.v(), ilist.v(), ws.v(), lws.v(), mode,
                      ifail);
  return ifail;
}

int FactorProblem::exchange(int p, int q, int& npv) {
  int ifail = -1;
  filtersd::pivot_(p, q, n, nm, lay.av(), lay.lav(), e.v(), ws.v(), lws.v(), ifail, npv);
  return ifail;
}

std::vector<double> FactorProblem::column(int i) const {
  std::vector<double> c(static_cast<std::size_t>(n), 0.0);
  // Indices up to n are the unit columns of the variables; above that, i - n picks a constraint,
  // so with n = 3 index 5 is vecs[2]. Repeated entries of a variable add up.
  if (i <= n) {
    c[static_cast<std::size_t>(i - 1)] = 1.0;
  } else {
    for (const Entry& en : vecs[static_cast<std::size_t>(i - n)])
      c[static_cast<std::size_t>(en.var - 1)] += en.val;
  }
  return c;
}

// Needs an earlier startup, since the order of the columns is read from the workspaces.
Dense FactorProblem::basis() {
  Dense b(n);
  filtersd::FactorArrays f = arrays();
  for (int k = 1; k <= n; ++k) {
    const std::vector<double> c = column(f.lbas(k));
    for (int i = 1; i <= n; ++i) b.at(i, k) = c[static_cast<std::size_t>(i - 1)];
  }
  return b;
}

}  // namespace fsdtest
