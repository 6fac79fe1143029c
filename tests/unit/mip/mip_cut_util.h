// Helpers of the separators' tests: the cuts of the local pool, a point as a 1-based array,
// and the evaluation of a cut or a linear row at a point.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "newsolver/core/zanarray.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/mip/zanmippool.h"

namespace miptest {

/// One cut of the local pool.
struct Cut {
  std::vector<std::pair<int, double>> terms;  ///< (column, coefficient)
  double lo = 0, up = 0;
  bool global = false;

  /// The left-hand side at x (x[j - 1] the value of column j).
  double at(const std::vector<double>& x) const {
    double s = 0;
    for (const auto& [j, v] : terms) s += v * x[static_cast<std::size_t>(j - 1)];
    return s;
  }
};

/// The cuts now in the local pool, in pool order.
inline std::vector<Cut> poolcuts() {
  const ZanMipLocalCutPool& q = zanmiplocalcutpoolstruct;
  std::vector<Cut> out;
  for (int k = 1; k <= q.lpoolnumcuts; ++k) {
    Cut c;
    for (int e = q.lpoolbeg(k); e < q.lpoolbeg(k) + q.lpoolcnt(k); ++e)
      c.terms.emplace_back(q.lpoolind(e), q.lpoolval(e));
    c.lo = q.lpoollr(k), c.up = q.lpoolur(k), c.global = q.lpoolglobal(k) != 0;
    out.push_back(c);
  }
  return out;
}

/// Empties the local pool (as a hand-over would).
inline void clearpool() {
  zanmiplocalcutpoolstruct.lpoolnumcuts = zanmiplocalcutpoolstruct.lpoolnumnnz = 0;
}

/// v as a 1-based array.
inline Array1<double> array1(const std::vector<double>& v) {
  Array1<double> out;
  EXPECT_EQ(zanmem::zanchksizereal(out, static_cast<int>(v.size())), 0);
  for (std::size_t i = 0; i < v.size(); ++i) out(static_cast<int>(i) + 1) = v[i];
  return out;
}

/// Every 0-1 vector of length n.
inline std::vector<std::vector<double>> binarypoints(int n) {
  std::vector<std::vector<double>> out;
  for (int bits = 0; bits < (1 << n); ++bits) {
    std::vector<double> x;
    for (int j = 0; j < n; ++j) x.push_back((bits >> j) & 1);
    out.push_back(x);
  }
  return out;
}

}  // namespace miptest
