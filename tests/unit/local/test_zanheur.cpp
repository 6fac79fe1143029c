#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "heur_fixture.h"
#include "newsolver/local/zanheur.h"
#include "../lp/lp_test_util.h"
#include "newsolver/core/zanproblem.h"
#include "nlp_fixture.h"

namespace {

using zanheurtest::vec;

// ---- Random rounding ------------------------------------------------------------------------

struct RoundCase {
  const char* name;
  double v, r, lo, up, want;
};
constexpr RoundCase kRounds[] = {
    {"fraction_above_threshold_rounds_up", 2.4, 0.3, -100, 100, 3},
    {"fraction_below_threshold_rounds_down", 2.2, 0.3, -100, 100, 2},
    {"negative_half_rounds_up", -1.5, 0.3, -100, 100, -1},
    {"beyond_limit_takes_nearer_bound", 40000, 0.3, 35000, 50000, 35000},
    {"beyond_limit_takes_zero_inside", 40000, 0.3, -5, 50000, 0},
    {"beyond_limit_tie_takes_lower", -40000.2, 0.9, -40000, 40000, 0},
    {"beyond_limit_negative_range", -40000.5, 0.9, -50000, -35000, -35000},
};

class Rounding : public ::testing::TestWithParam<RoundCase> {};
TEST_P(Rounding, FollowsThresholdAndLimit) {
  const RoundCase& c = GetParam();
  EXPECT_EQ(zannlpuser6round_(c.v, c.r, c.lo, c.up), c.want);
}
INSTANTIATE_TEST_SUITE_P(Heur, Rounding, ::testing::ValuesIn(kRounds),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- Dive stage sizes -----------------------------------------------------------------------

struct StageCase {
  const char* name;
  int count, t, nint, maxdives, want;
};
constexpr StageCase kStages[] = {
    {"first_of_seven", 1, 100, 100, 7, 1},   {"second_of_seven", 2, 100, 100, 7, 2},
    {"third_of_seven", 3, 100, 100, 7, 4},   {"fourth_of_seven", 4, 100, 100, 7, 7},
    {"fifth_of_seven", 5, 100, 100, 7, 15},  {"sixth_of_seven", 6, 100, 100, 7, 34},
    {"last_takes_all", 7, 100, 100, 7, 100}, {"past_the_last_fixes_one", 8, 100, 100, 7, 1},
    {"far_past_the_last", 40, 100, 100, 7, 1}, {"many_dives_one_each", 3, 5, 5, 7, 1},
    {"many_dives_last_all", 7, 5, 5, 7, 5},  {"huge_dive_count", 1, 100, 1000, 500, 1},
};

class StageSize : public ::testing::TestWithParam<StageCase> {};
TEST_P(StageSize, GrowsTowardsTheLastDive) {
  const StageCase& c = GetParam();
  EXPECT_EQ(zannlpuser6stage_(c.count, c.t, c.nint, c.maxdives), c.want);
}
INSTANTIATE_TEST_SUITE_P(Heur, StageSize, ::testing::ValuesIn(kStages),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- Hook 6 on whole problems --------------------------------------------------------------

class Hook6 : public ::testing::Test {
 protected:
  void SetUp() override {
    zanspace = zaninitialspace_();
    zanspace.prlevel = 0, zanspace.summary = 0, zanspace.results = 0;
  }
  void call(int mode, Array1<double>& lo, Array1<double>& up, Array1<double>& x) {
    marg = vec({0, 0, 0}), pi = vec({0, 0});
    zannlpuser6_(lo, up, lo, up, x, marg, pi, zub, zanspace.n, zanspace.norig, mode, status, f,
                 dualbound, 0, 0, 0.0, refvalue, 0, 0);
  }
  Array1<double> marg, pi;
  double zub = 1e51, refvalue = 1e51, f = 0, dualbound = 0;
  int status = -7;
};

TEST_F(Hook6, IntegralMilpPointEndsTheDiveBeforeAnyLp) {
  ZanSpace& s = zanspace;
  s.ismilp = 1, s.n = 3, s.norig = 3, s.numint = 2;
  s.watchdog = 1;
  s.numredelems = 4;
  Array1<double> lo = vec({0, 0, 0}), up = vec({5, 5, 5}), x = vec({2, 3, 0.5});
  call(1, lo, up, x);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(f, -s.infinity);
  EXPECT_EQ(dualbound, -s.infinity);
  EXPECT_EQ(x(1), 2);
  EXPECT_EQ(x(3), 0.5);
  // The call's own settings are restored on return.
  EXPECT_EQ(s.watchdog, 1);
  EXPECT_EQ(s.numredelems, 4);
  EXPECT_TRUE(s.safelp);
}

TEST_F(Hook6, NlpModeZeroReachesTheLocalOptimum) {
  zanlocaltest::install(zanlocaltest::linearRow());
  ZanSpace& s = zanspace;
  s.ismilp = 0, s.numint = 0;
  // The filter-SQP solver, the system's default, whose active-set steps end on the vertex
  // (0.5, 1.5, 0) itself; the interior-point library comes only to about the square root of
  // its tolerance there (x3 at its bound with a zero multiplier). The CPU cap is lifted: the
  // test checks the point, not the machine's speed.
  s.localok = {0, 0, 0, 1, 0};
  const zanlocaltest::CapWithoutLimit lifted;
  Array1<double> lo = vec({0, 0, 0}), up = vec({10, 10, 10}), x = vec({5, 5, 0});
  zanlocaltest::evals() = {};
  call(0, lo, up, x);
  EXPECT_NE(status, 19);  // an accepted local solution
  EXPECT_NEAR(f, 0.5, 1e-9);
  EXPECT_NEAR(x(1), 0.5, 1e-9);
  EXPECT_NEAR(x(2), 1.5, 1e-9);
  EXPECT_NEAR(x(3), 0, 1e-9);
  EXPECT_GT(zanlocaltest::evals().objective, 0);
  // The box handed in is not changed by the heuristic.
  EXPECT_EQ(lo(1), 0);
  EXPECT_EQ(up(1), 10);
}

TEST_F(Hook6, NlpDiveRoundsTheIntegerAndSolvesWithItFixed) {
  zanlocaltest::install(zanlocaltest::linearRow());
  ZanSpace& s = zanspace;
  s.ismilp = 0, s.numint = 1, s.tdo = 0;
  s.thisnlpisconvex = 2;  // proven convex: every accepted local solution has status 0
  // The relaxation point, as the node hands it in.
  Array1<double> lo = vec({0, 0, 0}), up = vec({10, 10, 10}), x = vec({0.5, 1.5, 0});
  call(1, lo, up, x);
  // The relaxed solution has x1 = 0.5; the dive fixes it at 1, where the optimum is
  // (1, 1, 0) with value 1: integral and feasible.
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(x(1), 1, 1e-9);
  EXPECT_NEAR(f, 1, 1e-6);
  EXPECT_NEAR(x(1) + x(2) + x(3), 2, 1e-6);
}

// ---- Hook 6 on a problem without nonlinear terms -------------------------------------------

// x1 integer in [0, 5], x2 continuous in [0, 10]; x1 + x2 >= 3.5; min 3 x1 + 2 x2.
class MilpHook6 : public lptest::LpTest {
 protected:
  void SetUp() override {
    lptest::LpTest::SetUp();
    ZanSpace& s = zanspace;
    f.n = 2, f.r = 2;
    f.a = lptest::reals({1, 1, 3, 2});
    f.ia = lptest::ints({1, 3, 5});
    f.ja = lptest::ints({1, 2, 1, 2});
    f.lr = lptest::reals({3.5, -1e51});
    f.ur = lptest::reals({1e51, 1e51});
    f.lb = lptest::reals({0, 0});
    f.ub = lptest::reals({5, 10});
    f.obj = lptest::reals({3, 2});
    lptest::load(f);
    s.lpinit = 1;
    s.n = s.norig = 2, s.numint = 1, s.ismilp = 1, s.tdo = 0;
    s.c = f.obj;
    s.typeofvar = lptest::ints({2, 0});
    s.mapmtoalin = lptest::ints({1});
    s.pi6 = lptest::zeros(3);
    zannlpcore::s.mlin = 2, zannlpcore::s.morig = 1;
  }
  void call(int mode) {
    Array1<double> marg = lptest::zeros(2), pi = lptest::zeros(1);
    zannlpuser6_(f.lb, f.ub, f.lb, f.ub, x, marg, pi, zub, 2, 2, mode, status, value, dualbound,
                 0, 0, 0.0, 1e51, 0, 0);
  }
  lptest::Form f;
  Array1<double> x;
  double zub = 1e51, value = 0, dualbound = 0;
  int status = -7;
};

TEST_F(MilpHook6, RoundingGivesTheContinuousVariablesTheGivenBox) {
  ZanSpace& s = zanspace;
  // What an earlier call left in the working box must not restrict this one.
  s.lc6 = lptest::reals({0, 0}), s.uc6 = lptest::reals({0, 0});
  x = lptest::reals({1, 0.2});
  call(2);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(x(1), 1);
  EXPECT_NEAR(x(2), 2.5, 1e-9);
  EXPECT_NEAR(value, 8, 1e-9);
}

TEST_F(MilpHook6, DiveFixesTheIntegerAndSolvesTheLp) {
  x = lptest::reals({1.6, 1.9});
  call(1);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(x(1), 2);
  EXPECT_NEAR(x(2), 1.5, 1e-9);
  EXPECT_NEAR(value, 9, 1e-9);
  EXPECT_GE(x(1) + x(2), 3.5 - 1e-9);  // a feasible candidate
}

}  // namespace
