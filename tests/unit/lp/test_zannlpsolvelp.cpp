#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "lp_test_util.h"
#include "newsolver/core/zanhandover.h"

namespace {

using lptest::ints;
using lptest::LpTest;
using lptest::reals;
using lptest::zeros;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

TEST_F(LpTest, OptimalLpIsVerified) {
  const lptest::Form f = lptest::smallform();
  lptest::load(f);
  const lptest::Solved s = lptest::solve(f);
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.quality, 0);
  EXPECT_NEAR(s.value, -2.8, 1e-9);
  EXPECT_NEAR(s.x(1), 1.6, 1e-9);
  EXPECT_NEAR(s.x(2), 1.2, 1e-9);
  EXPECT_EQ(zanspace.gotdual, 1);
  EXPECT_EQ(zanspace.thislpisunsafe, 0);
  EXPECT_EQ(zanspace.numlpslvd, 1);
  // the known optimum satisfies every loaded row
  EXPECT_EQ(zanlpcheckprimfeas_(reals({1.6, 1.2}), f.lb, f.ub), 1);
}

TEST_F(LpTest, InfeasibleLpIsCertifiedByItsRay) {
  const lptest::Form f = lptest::infeasibleform();
  lptest::load(f);
  const lptest::Solved s = lptest::solve(f);
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.quality, 3);
  EXPECT_EQ(zanspace.numinflp, 1);
  EXPECT_EQ(zanspace.numinflpwithpi, 1);  // the Farkas test ran on the ray
  EXPECT_EQ(zanspace.numrepinflp, 0);     // and passed
}

TEST_F(LpTest, UnboundedLpGivesMinusInfinity) {
  lptest::Form f = lptest::smallform();
  f.ur = reals({1e51, 1e51, 1e51});  // no row limits the objective
  f.ub = reals({1e51, 1e51});
  lptest::load(f);
  zanspace.vertex = zeros(2);
  zanspace.direction = zeros(2);
  const lptest::Solved s = lptest::solve(f);
  EXPECT_EQ(s.value, -1e51);
  EXPECT_EQ(s.dualvalue, -1e51);
  EXPECT_TRUE((s.status == 0 && s.quality == 5) || (s.status == 19 && s.quality == 6))
      << s.status << " " << s.quality;
}

TEST_F(LpTest, NoTimeLeftMeansNoSolve) {
  const lptest::Form f = lptest::smallform();
  lptest::load(f);
  zanspace.maxtime = -9999;
  const lptest::Solved s = lptest::solve(f);
  EXPECT_EQ(s.status, 19);
  EXPECT_EQ(s.quality, 9);
  EXPECT_EQ(s.value, 1e51);
  EXPECT_EQ(s.dualvalue, -1e51);
}

TEST_F(LpTest, ProbeRestoresTheChangedBound) {
  const lptest::Form f = lptest::smallform();
  lptest::load(f);
  Array1<double> lb = f.lb, ub = f.ub, x = zeros(2), marg = zeros(2);
  int status = -1;
  double v = 0, dv = 0;
  zannlpsolvelp_(status, 2, f.obj, lb, ub, x, marg, v, dv, -1, 1, 1.0, f.obj, 1e51);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(v, -2.5, 1e-9);  // x <= 1
  EXPECT_EQ(ub(1), 10);
  zannlpsolvelp_(status, 2, f.obj, lb, ub, x, marg, v, dv, 1, 1, 11.0, f.obj, 1e51);
  EXPECT_EQ(status, 1);  // empty box, no solve
  EXPECT_EQ(lb(1), 0);
  zannlpsolvelp_(status, 2, f.obj, lb, ub, x, marg, v, dv, 0, 0, 0, f.obj, 1e51);
  EXPECT_NEAR(v, -2.8, 1e-9);  // the restored bound reached the LP
}

// A probe without a variable is a caller error: the run ends with a non-zero status and the
// time file's intermediate-result record, never as a normal end.
TEST_F(LpTest, ProbeWithoutAVariableStopsTheRunWithAnError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const lptest::Form f = lptest::smallform();
  lptest::load(f);
  Array1<double> lb = f.lb, ub = f.ub, x = zeros(2), marg = zeros(2);
  int status = -1;
  double v = 0, dv = 0;
  EXPECT_EXIT(zannlpsolvelp_(status, 2, f.obj, lb, ub, x, marg, v, dv, 1, 0, 1.0, f.obj, 1e51),
              ::testing::ExitedWithCode(9), "");
}

TEST_F(LpTest, AlternativeObjective) {
  const lptest::Form f = lptest::smallform();
  lptest::load(f);
  Array1<double> lb = f.lb, ub = f.ub, x = zeros(2), marg = zeros(2);
  int status = -1;
  double v = 0, dv = 0;
  zannlpsolvelp_(status, 2, f.obj, lb, ub, x, marg, v, dv, 2, 0, 0, reals({-1, 0}), 1e51);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(v, -2, 1e-9);
}

// ---- Certificates on crafted prices -----------------------------------------------------

struct DualCase {
  const char* name;
  double y1, y2;       // prices of the two root rows
  double m1, m2;       // reduced costs
  int ok;
  double dualobj;
};

// At x = (1.6, 1.2) with c = (-1, -1): y = (-0.4, -0.2) is the optimal dual.
const DualCase kDual[] = {
    {"optimal_prices", -0.4, -0.2, 0, 0, 1, -2.8},
    {"inconsistent_prices", -0.5, -0.2, 0, 0, 0, 0},
    {"wrong_sign_at_bound", -0.4, -0.2, 0, -0.5, 0, 0},
};

class DualCheck : public LpTest, public ::testing::WithParamInterface<DualCase> {};

TEST_P(DualCheck, TestsSignsAndConsistency) {
  const DualCase& c = GetParam();
  const lptest::Form f = lptest::smallform();
  lptest::load(f);
  zanrowmngtstruct.duals = reals({c.y1, c.y2});
  double dualobj = 0;
  const Array1<double> x = reals({1.6, c.m2 != 0 ? 0.0 : 1.2});
  const int ok = zanlpcheckdualfeas_(x, f.lb, f.ub, f.obj, reals({c.m1, c.m2}), dualobj);
  EXPECT_EQ(ok, c.ok);
  if (ok == 1) {
    EXPECT_NEAR(dualobj, c.dualobj, 1e-12);
  }
}

INSTANTIATE_TEST_SUITE_P(LpCheck, DualCheck, ::testing::ValuesIn(kDual),
                         [](const auto& i) { return std::string(i.param.name); });

// Reduced costs that leave a residual within tolerance: min -x - y with its rows slack and
// y = 0 as prices. The verified bound must stay at or below the optimum over the box, however
// wide the box: 5e-9 of residual on each of two columns up to 1e8 is worth 1.
struct ResidualCase {
  const char* name;
  double ub;      // upper bound of both columns
  double m;       // reduced cost of both columns, -1 + the residual's negative
  int ok;
  double optimum; // least value of -x - y over the box
};

const ResidualCase kResidual[] = {
    {"exact_prices_on_a_wide_box", 1e8, -1.0, 1, -2e8},
    {"residual_times_a_wide_box", 1e8, -1.0 + 5e-9, 1, -2e8},
    {"residual_at_the_tolerance", 1e5, -1.0 + 9e-6, 1, -2e5},
    {"residual_meets_a_missing_bound", 1e51, -1.0 + 5e-9, 0, -1e51},
    {"noise_on_a_missing_bound", 1e51, -1.0 + 1e-16, 1, -2e51},
};

class ResidualBound : public LpTest, public ::testing::WithParamInterface<ResidualCase> {};

TEST_P(ResidualBound, CountsTheResidualOverTheBox) {
  const ResidualCase& c = GetParam();
  lptest::Form f = lptest::smallform();
  f.ur = reals({1e51, 1e51, 1e51});
  f.ub = reals({c.ub, c.ub});
  lptest::load(f);
  zanrowmngtstruct.duals = reals({0, 0});
  double dualobj = 0;
  const Array1<double> x = reals({c.ub, c.ub});
  EXPECT_EQ(zanlpcheckdualfeas_(x, f.lb, f.ub, f.obj, reals({c.m, c.m}), dualobj), c.ok);
  if (c.ok == 1) {
    EXPECT_LE(dualobj, c.optimum * (1 - 1e-15));
    EXPECT_GE(dualobj, c.optimum * (1 + 1e-12));  // and gives nothing away
  }
}

INSTANTIATE_TEST_SUITE_P(LpCheck, ResidualBound, ::testing::ValuesIn(kResidual),
                         [](const auto& i) { return std::string(i.param.name); });

struct PrimalCase {
  const char* name;
  double x1, x2, relconfeastol;
  int ok;
};

const PrimalCase kPrimal[] = {
    {"optimum", 1.6, 1.2, 0, 1},
    {"row_within_absolute_tolerance", 1.6, 1.2 + 4e-6, 0, 1},
    {"row_violated", 1.6, 1.3, 0, 0},
    {"below_column_bound", -1e-4, 0, 0, 0},
    {"nan_relative_tolerance_acts_as_its_floor", 1.6, 1.2, kNan, 1},
};

class PrimalCheck : public LpTest, public ::testing::WithParamInterface<PrimalCase> {};

TEST_P(PrimalCheck, TestsBoundsAndRows) {
  const PrimalCase& c = GetParam();
  const lptest::Form f = lptest::smallform();
  lptest::load(f);
  zanspace.relconfeastol = c.relconfeastol;
  EXPECT_EQ(zanlpcheckprimfeas_(reals({c.x1, c.x2}), f.lb, f.ub), c.ok);
}

INSTANTIATE_TEST_SUITE_P(LpCheck, PrimalCheck, ::testing::ValuesIn(kPrimal),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(LpTest, FarkasCheckNeedsAMargin) {
  const lptest::Form f = lptest::infeasibleform();
  lptest::load(f);
  const Array1<double> x = zeros(2);
  zanrowmngtstruct.duals = reals({1});
  EXPECT_EQ(zanlpcheckinfeas_(x, f.lb, f.ub), 1);  // 3 > 2 over the box
  zanrowmngtstruct.duals = reals({-1});
  EXPECT_EQ(zanlpcheckinfeas_(x, f.lb, f.ub), 0);  // wrong sign proves nothing
  const Array1<double> wide = reals({3, 3});
  zanrowmngtstruct.duals = reals({1});
  EXPECT_EQ(zanlpcheckinfeas_(x, f.lb, wide), 0);  // a feasible box
  // Far out the margin is relative: a side of 3.4e9 missed by 7e-6 is rounding, and by 1e-2
  // it is still within the 34 by which the primal check lets a point miss it; by 1e3 it is
  // out of reach.
  for (const auto& [room, proven] :
       {std::pair{7e-6, 0}, std::pair{1e-2, 0}, std::pair{1e3, 1}}) {
    const Array1<double> far = reals({1.7e9, 1.7e9 - room});
    zanrowmngtstruct.rootlr(1) = 3.4e9;
    EXPECT_EQ(zanlpcheckinfeas_(x, f.lb, far), proven) << room;
  }
}

// x + y >= 3 over [0, u] x [0, u]: the box misses the row by 3 - 2u. A box that a point of
// the primal check's tolerance still reaches is never proven empty, whatever the prices'
// scale; one missed by more is. Two rows z = 0 and z >= 1.09e-8 were fathomed this way over
// the box of a model's optimum, which meets them within 1e-8.
struct FarkasCase {
  const char* name;
  double u;        // upper bound of both columns
  double price;    // price of the row (the proof's scale)
  int proven;
};

const FarkasCase kFarkas[] = {
    {"missed_by_1e8th_scaled_up", 1.5 - 0.5e-8, 1e6, 0},
    {"missed_by_2e5th_within_three_tolerances", 1.5 - 1e-5, 1, 0},
    {"missed_by_1e4th", 1.5 - 0.5e-4, 1, 1},
    {"missed_by_1e4th_too_small_a_proof_for_the_floor", 1.5 - 0.5e-4, 1e-6, 0},
    {"missed_by_1", 1, 1, 1},
};

class FarkasMargin : public LpTest, public ::testing::WithParamInterface<FarkasCase> {};

TEST_P(FarkasMargin, ProvesOnlyWhatNoAcceptedPointReaches) {
  const FarkasCase& c = GetParam();
  const lptest::Form f = lptest::infeasibleform();
  lptest::load(f);
  const Array1<double> ub = reals({c.u, c.u});
  zanrowmngtstruct.duals = reals({c.price});
  EXPECT_EQ(zanlpcheckinfeas_(zeros(2), f.lb, ub), c.proven);
  // The box's best point for the row, moved out by the tolerance: when it passes the primal
  // check the proof must fail.
  const double t = zanlpchecktol_(c.u);
  const Array1<double> best = reals({c.u + t, c.u + t});
  if (zanlpcheckprimfeas_(best, f.lb, ub) == 1) {
    EXPECT_EQ(c.proven, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(LpCheck, FarkasMargin, ::testing::ValuesIn(kFarkas),
                         [](const auto& i) { return std::string(i.param.name); });

// min -x - y subject to x + 2y <= 4 and 3x + y <= 6 over [0, 10]^2 has the value -2.8 at
// (1.6, 1.2), with prices (-0.4, -0.2). Any prices give a bound by weak duality, never above
// it: exact prices give -2.8, others a weaker bound; a price whose side is absent counts as
// 0, and a residual meeting a missing bound gives no bound.
struct LagrangeCase {
  const char* name;
  double y1, y2, ub;
  int ok;
  double bound;
};

const LagrangeCase kLagrange[] = {
    {"exact_prices", -0.4, -0.2, 10, 1, -2.8},
    {"no_prices_bound_by_the_box", 0, 0, 10, 1, -20},
    {"prices_off_their_tests", -0.5, -0.2, 10, 1, -3.2},
    {"price_of_an_absent_side_counts_as_zero", 0.3, 0, 10, 1, -20},
    {"residual_meets_a_missing_bound", -0.4, 0, 1e51, 0, 0},
};

class LagrangeBound : public LpTest, public ::testing::WithParamInterface<LagrangeCase> {};

TEST_P(LagrangeBound, NeverExceedsTheOptimum) {
  const LagrangeCase& c = GetParam();
  lptest::Form f = lptest::smallform();
  f.ub = reals({c.ub, c.ub});
  lptest::load(f);
  zanrowmngtstruct.duals = reals({c.y1, c.y2, 0});
  Array1<double> marg = zeros(2);
  double bound = 7;
  ASSERT_EQ(zanlplagrangebound_(f.lb, f.ub, f.obj, marg, bound), c.ok);
  if (c.ok == 0) return;
  EXPECT_NEAR(bound, c.bound, 1e-12);
  EXPECT_LE(bound, -2.8 + 1e-12);
  // marg is the residual obj - prices * rows: nothing is left of it at the exact prices.
  if (c.y1 == -0.4 && c.y2 == -0.2) {
    EXPECT_NEAR(marg(1), 0, 1e-12);
    EXPECT_NEAR(marg(2), 0, 1e-12);
  }
}

INSTANTIATE_TEST_SUITE_P(LpCheck, LagrangeBound, ::testing::ValuesIn(kLagrange),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- Smoothing ----------------------------------------------------------------------------

struct SmoothCase {
  const char* name;
  double x, marg, lb, ub;
  int status;
  double xafter, margafter;
  int statusafter;
};

const SmoothCase kSmooth[] = {
    {"tiny_value_snaps_then_clips", 5e-11, 0, 1e-10, 1, 0, 1e-10, 0, 0},
    {"interior_loses_reduced_cost", 0.5, 2, 0, 1, 0, 0.5, 0, 0},
    {"at_1e5th_from_bound_keeps_it", 1e-5, 2, 0, 1, 0, 1e-5, 2, 0},
    {"unbounded_keeps_the_ray", 0.5, 2, 0, 1, 2, 0.5, 2, 2},
    {"nan_point_is_trouble", kNan, 0, 0.25, 1, 0, 0.25, 0, 19},
    {"above_the_box_is_clipped", 2, -3, 0, 1, 0, 1, -3, 0},
};

class Smooth : public ::testing::TestWithParam<SmoothCase> {};

TEST_P(Smooth, RepairsTheSolution) {
  const SmoothCase& c = GetParam();
  zanspace = zaninitialspace_();
  zanrowmngtstruct = ZanRowMngt{};
  Array1<double> x = reals({c.x}), marg = reals({c.marg}), prices = reals({0});
  double value = 1;
  int status = c.status;
  zansmoothsolution_(1, x, marg, value, reals({c.lb}), reals({c.ub}), status, prices, 0);
  EXPECT_DOUBLE_EQ(x(1), c.xafter);
  EXPECT_DOUBLE_EQ(marg(1), c.margafter);
  EXPECT_EQ(status, c.statusafter);
}

INSTANTIATE_TEST_SUITE_P(LpSmooth, Smooth, ::testing::ValuesIn(kSmooth),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(LpSmooth, ValueAndPriceSigns) {
  zanspace = zaninitialspace_();
  zanrowmngtstruct = ZanRowMngt{};
  zanrowmngtstruct.rootsizerow = 2;
  zanrowmngtstruct.rootlr = reals({-1e51, 0});
  zanrowmngtstruct.rootur = reals({4, 1e51});
  zanrowmngtstruct.duals = reals({0.5, -0.5});  // both of the infeasible sign
  Array1<double> none = reals({0});
  double value = 5e-11;
  int status = 0;
  zansmoothsolution_(0, none, none, value, none, none, status, zanrowmngtstruct.duals, 2);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(zanrowmngtstruct.duals(1), 0);
  EXPECT_EQ(zanrowmngtstruct.duals(2), 0);
  value = kNan;
  zansmoothsolution_(0, none, none, value, none, none, status, zanrowmngtstruct.duals, 0);
  EXPECT_EQ(value, 1e51);
  EXPECT_EQ(status, 19);
}

}  // namespace

namespace {

using lptest::Form;

// min a x + y subject to a x + y >= 2 on [0, 10]^2; the optimum is 2.
Form largecoefficientform(double a) {
  Form f = lptest::infeasibleform();
  f.a(1) = a;
  f.lr(1) = 2;
  f.ub = reals({10, 10});
  f.obj = reals({a, 1});
  return f;
}

// With a = 9.9e9 the LP solver, at the tolerance of 1e-6, calls x = y = 0 optimal: the row
// is missed by all of its side, while the prices still verify the bound 0. That point fails
// the primal check; the LP is solved again at the tightest tolerance, which stays, and its
// point meets the row at the optimum.
TEST_F(LpTest, PointThatMissesItsRowsIsSolvedAgainAtTheTightestTolerance) {
  const Form f = largecoefficientform(9.9e9);
  lptest::load(f);
  zanspace.subfeastol = 1e-6;
  const lptest::Solved s = lptest::solve(f);
  ASSERT_EQ(s.status, 0);
  EXPECT_NEAR(s.value, 2, 1e-9);
  EXPECT_LE(s.value, 2 + 1e-9);  // a valid bound
  EXPECT_EQ(zanlpcheckprimfeas_(s.x, f.lb, f.ub), 1);
  EXPECT_NEAR(9.9e9 * s.x(1) + s.x(2), 2, 1e-6);
  EXPECT_EQ(zanspace.subfeastol, 1e-10);
  EXPECT_EQ(zanspace.numlpslvd, 1);  // one solve of the node LP, whatever it took
  // The next LP starts at the tightest tolerance and needs no second solve.
  const lptest::Solved again = lptest::solve(f);
  EXPECT_NEAR(again.value, 2, 1e-9);
  EXPECT_EQ(zanspace.subfeastol, 1e-10);
}

TEST_F(LpTest, PointThatMeetsItsRowsKeepsTheTolerance) {
  const Form f = lptest::smallform();
  lptest::load(f);
  zanspace.subfeastol = 1e-6;
  const lptest::Solved s = lptest::solve(f);
  ASSERT_EQ(s.status, 0);
  EXPECT_NEAR(s.value, -2.8, 1e-9);
  EXPECT_EQ(zanspace.subfeastol, 1e-6);
}

// Without the certificate checks nothing is tested, so nothing is solved again.
TEST_F(LpTest, UncheckedSolvesKeepTheTolerance) {
  const Form f = largecoefficientform(9.9e9);
  lptest::load(f);
  zanspace.subfeastol = 1e-6;
  zanspace.safelp = false;
  (void)lptest::solve(f);
  EXPECT_EQ(zanspace.subfeastol, 1e-6);
}

// The relaxation of 1e5 w >= 1, w = x y, on the box [0.0031, 0.0032]^2: the root row and the
// two McCormick rows that bound w from above. Its optimum lies at x = y = t with
// t (xu + yl) - xu yl = 1e-5.
Form productbox() {
  const double l = 0.0031, u = 0.0032;
  Form f;
  f.n = 3;  // x, y, w
  f.r = 4;
  f.a = reals({1e5, 1, -u, -l, 1, -l, -u, 1, 1});
  f.ia = ints({1, 2, 5, 8, 10});
  f.ja = ints({3, 3, 2, 1, 3, 2, 1, 1, 2});
  f.lr = reals({1, -1e51, -1e51, -1e51});
  f.ur = reals({1e51, -u * l, -l * u, 1e51});
  f.lb = reals({l, l, l * l});
  f.ub = reals({u, u, u * u});
  f.obj = reals({1, 1, 0});
  return f;
}

// At the feasibility tolerance the problem build sets for the default gap tolerance, the LP
// bound of the box lies within that gap tolerance of the LP's optimum, at the first solve,
// and never above it. (At 1e-6 the solver met the rows only to a tenth of their size and the
// bound fell short by 1e-4; at deeper nodes the miss stayed within the checks' tolerance.)
TEST_F(LpTest, ProductRowsOfSmallFactorsGiveTheirOptimumAtTheBuildTolerance) {
  const Form f = productbox();
  const double u = 0.0032, l = 0.0031;
  const double optimum = 2 * (1e-5 + u * l) / (u + l);
  lptest::load(f);
  const double tol = zanlpfeastol_(1e-6);
  zanspace.subfeastol = tol;
  const lptest::Solved s = lptest::solve(f);
  ASSERT_EQ(s.status, 0);
  EXPECT_LE(s.value, optimum + 1e-9);
  EXPECT_GE(s.value, optimum - 1e-7);
  EXPECT_EQ(zanspace.subfeastol, tol);  // no second solve was needed
}

}  // namespace
