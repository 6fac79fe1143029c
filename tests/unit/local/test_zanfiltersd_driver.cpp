// The filter-SQP solver as the local solve driver uses it: the driver's models solved with the
// filter-SQP slot as the only local solver.
#include <gtest/gtest.h>

#include "filtersd/filterSD.h"
#include "filtersd/glcpd.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/local/zanfiltersd.h"
#include "newsolver/local/zanlocal.h"
#include "nlp_fixture.h"

namespace {

using zanlocaltest::Model;
using zanlocaltest::Vec;

Array1<double> arr(const Vec& v) {
  Array1<double> a;
  EXPECT_EQ(zanmem::zanchksizereal(a, static_cast<int>(v.size())), 0);
  for (std::size_t k = 0; k < v.size(); ++k) a(static_cast<int>(k) + 1) = v[k];
  return a;
}

// Installs the model with the filter-SQP slot as the only available local solver.
void install_for_filter(const Model& md) {
  filtersd::reset_records_for_tests();
  filtersd::reset_lcp_for_tests();
  filtersd::reset_sqp_for_tests();
  zanfiltersdfree_();
  zanlocaltest::install(md);
  zanspace.localok = {0, 0, 0, 1, 0};
}

struct DriverSolve {
  DriverSolve(const Model& m, const Vec& start)
      : lo(arr(m.lo)), up(arr(m.up)), x(arr(start)), rc(arr(Vec(start.size(), 0.0))),
        pi(arr(Vec(static_cast<std::size_t>(m.m > 0 ? m.m : 1), 0.0))) {}
  void run() {
    const zannlpcore::ZanDimensions& d = zannlpcore::s;
    const int zero = 0, mode = 3, marker = 1000;
    const double zub = 1e51;
    zannlps_(zub, mode, d.mb, d.nb, d.neb, lo, up, zero, zero, x, rc, f, dualbound, status, zero,
             zero, zero, 0.0, zero, d.nnobj, d.nnconjac, d.nnjac, d.nenl, marker, pi);
  }
  Array1<double> lo, up, x, rc, pi;
  double f = 0, dualbound = 0;
  int status = -1;
};

struct DriverCase {
  const char* name;
  Model (*model)();
  Vec start, x;
  double f;
};
const DriverCase kCases[] = {
    {"hs071", zanlocaltest::hs071, {1, 5, 5, 1}, {1, 4.74299963, 3.82114998, 1.37940829},
     17.0140173},
    {"linear_row", zanlocaltest::linearRow, {0, 0, 0}, {0.5, 1.5, 0}, 0.5},
    {"row_constant", zanlocaltest::rowConstant, {1, 1}, {2, 1}, 4.0},
};

class FilterThroughDriver : public ::testing::TestWithParam<DriverCase> {};

TEST_P(FilterThroughDriver, SolvesTheModelWithTheFilterSlot) {
  const DriverCase& dc = GetParam();
  const Model md = dc.model();
  install_for_filter(md);
  DriverSolve s(md, dc.start);
  s.run();
  EXPECT_NE(s.status, 19);
  EXPECT_EQ(zanspace.nlpsol, 10);
  EXPECT_EQ(zanspace.localok[3], 1);   // a successful solve keeps the slot
  EXPECT_NEAR(s.f, dc.f, 1e-6);
  for (std::size_t j = 0; j < dc.x.size(); ++j)
    EXPECT_NEAR(s.x(static_cast<int>(j) + 1), dc.x[j], 1e-4) << j + 1;
}

INSTANTIATE_TEST_SUITE_P(Models, FilterThroughDriver, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// A filter-SQP solve stopped by the local budget hands back its last accepted point without
// multipliers: the driver counts the solve as failed and offers no point.
TEST(FilterThroughDriverStops, BudgetStopIsAFailedSolve) {
  // The start (0, 0, 0) is feasible, so a stop that handed it back as a solution would be
  // accepted; the first evaluation already uses up the budget.
  const Model md = zanlocaltest::linearRow();
  install_for_filter(md);
  zanspace.maxlptime = 2e-5;  // a cap of 0.02 s
  zanlocaltest::evals().burn = 0.03;
  DriverSolve s(md, {0, 0, 0});
  s.run();
  zanlocaltest::evals().burn = 0;
  EXPECT_EQ(s.status, 19);
  EXPECT_EQ(s.f, zanspace.infinity);
  EXPECT_EQ(s.dualbound, -zanspace.infinity);
}

}  // namespace
