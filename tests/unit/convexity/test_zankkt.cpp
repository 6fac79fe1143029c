// KKT gap test on small models laid out by the local tests' fixture: the tolerances of the gap
// test, the per-term average of the stationarity test, the terms the Lagrangian leaves out, a
// nonlinear objective at its known optimum, and work arrays that follow a larger problem.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "../local/nlp_fixture.h"
#include "newsolver/convexity/zanconvexity.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/local/zanlocal.h"

namespace {

using zanlocaltest::Model;
using zanlocaltest::Vec;

constexpr double kInf = 1e51;

Array1<double> arr(const Vec& v) {
  Array1<double> a;
  EXPECT_EQ(zanmem::zanchksizereal(a, static_cast<int>(v.size())), 0);
  for (std::size_t k = 0; k < v.size(); ++k) a(static_cast<int>(k) + 1) = v[k];
  return a;
}

// min c1 x1 s.t. x1 - x2 >= side, -10 <= x1 <= 2e6, 0 <= x2 <= 10: all linear, so the
// objective's only gradient is its entries in the Jacobian's objective row.
Model linearModel(double c1, double side) {
  Model md;
  md.n = 2, md.m = 1;
  md.a = {Vec{1, -1}};
  md.c = {c1, 0};
  md.rowconst = {0};
  md.lr = {side}, md.ur = {kInf};
  md.lo = {-10, 0}, md.up = {2e6, 10};
  return md;
}

struct Outcome {
  double bound = 0;
  int status = -1;
};

Outcome runTest(const Model& md, const Vec& x, const Vec& marg, const Vec& pi, double epsa,
                double epsr, int feasible) {
  Outcome o;
  zannlpisconvexkkt_(arr(md.lo), arr(md.up), arr(x), arr(marg), arr(pi), md.n, md.n, epsa,
                     epsr, 1e-6, 0, 0, o.bound, kInf, feasible, o.status);
  return o;
}

class KktTest : public ::testing::Test {
 protected:
  void SetUp() override { zannlpisconvexkktfree_(); }
};

// At x = (x1, 0) with pi = 1 on the row and marginal 1 at x2's lower bound the multipliers
// are stationary, and the Lagrangian bound is the row's side: the gap is x1 - side.
struct GapCase {
  const char* name;
  double side, x1, epsa, epsr;
  int feasible, status;
  double bound;
};

const GapCase kGapCases[] = {
    {"within_absolute_floor", 0.5, 0.50004, 1e-9, 0, 1, 0, 0.5},
    {"beyond_absolute_floor", 0.5, 0.50006, 1e-9, 0, 1, 4, 0.5},
    {"floor_grows_with_the_bound", 1e6, 1e6 + 49, 1e-9, 0, 1, 0, 1e6},
    {"floor_at_1e6_is_50", 1e6, 1e6 + 51, 1e-9, 0, 1, 4, 1e6},
    {"larger_epsa_wins", 1e6, 1e6 + 51, 60, 0, 1, 0, 1e6},
    {"relative_gap_within_epsr", 100, 100.5, 1e-9, 1e-2, 1, 0, 100},
    {"relative_gap_beyond_epsr", 100, 102, 1e-9, 1e-2, 1, 4, 100},
    {"relative_gap_of_a_negative_bound", -100, -99.5, 1e-9, 1e-2, 1, 0, -100},
    {"zero_bound_skips_the_relative_test", 0, 1e-3, 1e-9, 1, 1, 4, 0},
    {"infeasible_point_fails_but_keeps_the_bound", 0.5, 0.5, 1e-9, 0, 0, 4, 0.5},
    // A multiplier of the sign of an infinite side has no term in the bound, yet it makes
    // the point stationary: the Lagrangian value is no bound, so the test fails.
    {"multiplier_on_an_infinite_side_fails", -1e51, 3, 1e-9, 0, 1, 3, -kInf},
};

class GapTest : public ::testing::TestWithParam<GapCase> {
 protected:
  void SetUp() override { zannlpisconvexkktfree_(); }
};

TEST_P(GapTest, BoundAndStatusFollowTheTolerances) {
  const GapCase& c = GetParam();
  const Model md = linearModel(1, c.side);
  zanlocaltest::install(md);
  const Outcome o = runTest(md, {c.x1, 0}, {0, 1}, {1}, c.epsa, c.epsr, c.feasible);
  EXPECT_EQ(o.status, c.status);
  EXPECT_NEAR(o.bound, c.bound, 1e-9 * std::max(1.0, std::fabs(c.bound)));
}

INSTANTIATE_TEST_SUITE_P(Kkt, GapTest, ::testing::ValuesIn(kGapCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Stationarity residuals on the linear model with pi = 1: column 2 has two terms (its
// marginal and the row), column 1 three (marginal, row and the objective entry).
struct StationCase {
  const char* name;
  double x1, marg1, marg2;
  int status;
};

const StationCase kStationCases[] = {
    {"two_terms_residual_3em4_passes", 0.5, 0, 1 - 3e-4, 0},
    {"two_terms_residual_5em4_fails", 0.5, 0, 1 - 5e-4, 3},
    {"three_terms_residual_5p7em4_passes", 2e6, -5.7e-4, 1, 0},
    {"three_terms_residual_6p3em4_fails", 2e6, -6.3e-4, 1, 3},
};

class StationarityTest : public ::testing::TestWithParam<StationCase> {
 protected:
  void SetUp() override { zannlpisconvexkktfree_(); }
};

TEST_P(StationarityTest, AveragePerTermDecides) {
  const StationCase& c = GetParam();
  const Model md = linearModel(1, c.x1);  // the row is active at x
  zanlocaltest::install(md);
  const Outcome o = runTest(md, {c.x1, 0}, {c.marg1, c.marg2}, {1}, 1e-6, 1e-4, 1);
  EXPECT_EQ(o.status, c.status);
  if (c.status == 3) EXPECT_EQ(o.bound, -kInf);
  else EXPECT_NEAR(o.bound, c.x1, 1e-9 * c.x1);
}

INSTANTIATE_TEST_SUITE_P(Kkt, StationarityTest, ::testing::ValuesIn(kStationCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The marginal of x2 at a lower bound that is infinite: the same fault on a variable.
TEST_F(KktTest, MarginalOnAnInfiniteBoundFails) {
  Model md = linearModel(1, 0.5);
  md.lo = {-10, -kInf};
  zanlocaltest::install(md);
  const Outcome o = runTest(md, {0.5, 0}, {0, 1}, {1}, 1e-6, 1e-4, 1);
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.bound, -kInf);
}

TEST_F(KktTest, MultipliersBelowTheThresholdLeaveTheBoundAtTheObjective) {
  const Model md = linearModel(5e-7, -100);
  zanlocaltest::install(md);
  const Outcome o = runTest(md, {5, 0}, {0, 5e-7}, {5e-7}, 1e-6, 1e-4, 1);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.bound, 5e-7 * 5);
}

// min (x1-1)^2 + (x2-2)^2 - x3 s.t. x1 + x2 + x3 <= 2, 0 <= x <= 10: optimum 0.5 at
// (0.5, 1.5, 0) with the row's multiplier -1 (upper side) and no active bound marginal. The
// two nonlinear columns have no entry in the objective row: their gradient stands alone.
struct NonlinearCase {
  const char* name;
  Vec x, marg;
  double pi;
  int status;
  double bound;
};

const NonlinearCase kNonlinearCases[] = {
    {"optimum_with_its_multipliers_passes", {0.5, 1.5, 0}, {0, 0, 0}, -1, 0, 0.5},
    {"wrong_row_multiplier_fails", {0.5, 1.5, 0}, {0, 0, 0}, -0.5, 3, -kInf},
    {"non_stationary_point_fails", {0.6, 1.4, 0}, {0, 0, 0}, -1, 3, -kInf},
    {"missing_row_multiplier_fails", {0.5, 1.5, 0}, {0, 0, 0}, 0, 3, -kInf},
};

class NonlinearTest : public ::testing::TestWithParam<NonlinearCase> {
 protected:
  void SetUp() override { zannlpisconvexkktfree_(); }
};

TEST_P(NonlinearTest, KnownOptimumOfAConvexModel) {
  const NonlinearCase& c = GetParam();
  const Model md = zanlocaltest::linearRow();
  zanlocaltest::install(md);
  const Outcome o = runTest(md, c.x, c.marg, {c.pi}, 1e-6, 1e-4, 1);
  EXPECT_EQ(o.status, c.status);
  EXPECT_NEAR(o.bound, c.bound, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Kkt, NonlinearTest, ::testing::ValuesIn(kNonlinearCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The work arrays are sized on the first call; a later, larger problem in the same process
// must find them grown, not overrun them.
TEST_F(KktTest, WorkArraysFollowALargerSecondProblem) {
  const Model small = linearModel(1, 0.5);
  zanlocaltest::install(small);
  EXPECT_EQ(runTest(small, {0.5, 0}, {0, 1}, {1}, 1e-6, 1e-4, 1).status, 0);
  EXPECT_EQ(zannlpisconvexstruct.firstcheckkkt, 0);
  const Model large = zanlocaltest::hs071();
  zanlocaltest::install(large);
  (void)runTest(large, {1, 4.743, 3.821, 1.379}, {1, 0, 0, 0}, {1, -1}, 1e-6, 1e-4, 1);
  const ZanNlpIsConvex& k = zannlpisconvexstruct;
  EXPECT_GE(k.xs.size(), 4);
  EXPECT_GE(k.marg2.size(), 4);
  EXPECT_GE(k.pi2.size(), 2);
  EXPECT_GE(k.gradf.size(), 4);
  EXPECT_GE(k.jacob.size(), zannlpcore::s.neb);
  EXPECT_GE(k.rows.size(), 3);
}

TEST_F(KktTest, ReleaseReArmsTheSizing) {
  const Model md = linearModel(1, 0.5);
  zanlocaltest::install(md);
  (void)runTest(md, {0.5, 0}, {0, 1}, {1}, 1e-6, 1e-4, 1);
  zannlpisconvexkktfree_();
  EXPECT_EQ(zannlpisconvexstruct.firstcheckkkt, 1);
  EXPECT_EQ(zannlpisconvexstruct.jacob.size(), 0);
}

// The local solve driver on hs071 (a nonlinear row active at the optimum): the Jacobian the
// driver evaluated at the start (1, 5, 5, 1) is not the one at the solution, and the test must
// use the latter to certify the solver's KKT point.
TEST_F(KktTest, DriverCertifiesTheSolversKktPoint) {
  const Model md = zanlocaltest::hs071();
  zanlocaltest::install(md);
  Array1<double> lo = arr(md.lo), up = arr(md.up), x = arr({1, 5, 5, 1}), rc = arr({0, 0, 0, 0});
  Array1<double> pi = arr({0, 0});
  const zannlpcore::ZanDimensions& d = zannlpcore::s;
  const int zero = 0, mode = 3, marker = 1000;
  double f = 0, dualbound = 0;
  int status = -1;
  zannlps_(1e51, mode, d.mb, d.nb, d.neb, lo, up, zero, zero, x, rc, f, dualbound, status,
           zero, zero, zero, 0.0, zero, d.nnobj, d.nnconjac, d.nnjac, d.nenl, marker, pi);
  EXPECT_NEAR(f, 17.0140173, 1e-6);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(dualbound, f);
  EXPECT_EQ(zanspace.gotdual, 1);
}

// Complementary slackness: a marginal needs x at the bound its sign selects, a multiplier on
// a one-sided row needs the row at that side.
struct CompCase {
  const char* name;
  Vec x, marg;
  double pi;
  int ok;
};

const CompCase kCompCases[] = {
    {"lower_marginal_at_lower_bound", {0.5, 0}, {0, 1}, 1, 1},
    {"lower_marginal_off_its_bound", {0.5, 0.2}, {0, 1}, 0, 0},
    {"upper_marginal_at_upper_bound", {2e6, 10}, {-1, 0}, 0, 1},
    {"row_multiplier_with_the_row_inactive", {0.7, 0}, {0, 0}, 1, 0},
    {"row_multiplier_toward_the_infinite_side", {0.5, 0}, {0, 0}, -1, 0},
};

class CompTest : public ::testing::TestWithParam<CompCase> {};

TEST_P(CompTest, SignsSelectTheActiveSide) {
  const CompCase& c = GetParam();
  const Model md = linearModel(1, 0.5);
  zanlocaltest::install(md);
  int ok = -1;
  zannlpisconvexcomp_(arr(c.x), arr(md.lo), arr(md.up), md.n, arr(c.marg), arr({c.pi}),
                      arr(md.lr), arr(md.ur), md.m, 1e-6, ok);
  EXPECT_EQ(ok, c.ok);
}

INSTANTIATE_TEST_SUITE_P(Kkt, CompTest, ::testing::ValuesIn(kCompCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
