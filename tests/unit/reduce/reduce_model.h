// Small models for the range-reduction tests: sparse rows, term tables and
// dimensions put straight into the shared state, as the hand-over leaves them.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/lp/zanrowmngt.h"
#include "reduce_test_util.h"

namespace reducemodel {

/// One sparse row lr <= sum coef * x(col) <= ur.
struct Row {
  std::vector<std::pair<int, double>> e;  // (column, coefficient)
  double lr = -1e51;
  double ur = 1e51;
};

inline void ints(Array1<int>& a, const std::vector<int>& v) {
  ASSERT_EQ(zanmem::zanresizeint(a, static_cast<int>(v.size() > 0 ? v.size() : 1)), 0);
  for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<int>(i) + 1) = v[i];
}

inline void reals(Array1<double>& a, const std::vector<double>& v) {
  ASSERT_EQ(zanmem::zanresizereal(a, static_cast<int>(v.size() > 0 ? v.size() : 1)), 0);
  for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<int>(i) + 1) = v[i];
}

/// Rows in compressed form; the side arrays get one spare element (as the
/// linear form has).
inline void setRows(const std::vector<Row>& rows, Array1<double>& a, Array1<int>& ia,
                    Array1<int>& ja, Array1<double>& lr, Array1<double>& ur) {
  std::vector<double> av, lv, uv;
  std::vector<int> iv{1}, jv;
  for (const Row& r : rows) {
    for (const auto& [col, coef] : r.e) {
      jv.push_back(col);
      av.push_back(coef);
    }
    iv.push_back(static_cast<int>(jv.size()) + 1);
    lv.push_back(r.lr);
    uv.push_back(r.ur);
  }
  lv.push_back(0);
  uv.push_back(0);
  reals(a, av);
  ints(ja, jv);
  ints(ia, iv);
  reals(lr, lv);
  reals(ur, uv);
}

/// A fresh state with n variables (norig of the model) and all range-reduction
/// switches on; the linear form gets the given rows, the objective row last.
inline void setModel(int n, int norig, const std::vector<Row>& linearForm) {
  reducetest::freshState();
  zannlpcore::s = {};
  zanrowmngtstruct = ZanRowMngt{};
  zannlpcore::s.n = n;
  zannlpcore::s.norig = norig;
  zannlpcore::s.mlin = static_cast<int>(linearForm.size());
  zannlpcore::s.mlinbase = zannlpcore::s.mlin;
  ZanSpace& z = zanspace;
  z.n = n;
  z.norig = norig;
  setRows(linearForm, z.alin, z.ialin, z.jalin, z.lrlin, z.urlin);
  ints(z.nlinvar, std::vector<int>(static_cast<std::size_t>(n), 0));
  ints(z.introrow, std::vector<int>(static_cast<std::size_t>(n), 0));
  ints(z.typeofvar, std::vector<int>(static_cast<std::size_t>(n), 0));
  ints(z.fbbt, std::vector<int>(10, 0));
}

}  // namespace reducemodel
