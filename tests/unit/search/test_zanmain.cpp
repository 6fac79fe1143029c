// The search loop's own rules: the root node it creates and the adaptive period of the
// local search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/search/zanloop.h"
#include "search_test_util.h"

namespace {

using searchtest::freshState;

struct PeriodCase {
  const char* name;
  int every6, numsolfound;
  std::vector<double> drops;  // zub decrease of each local search in a row
  int want;
};

// The period doubles or halves when a run of four completes and is then clamped: 80 would become
// 160 but stops at 100, and with no solution found 8 becomes 9 instead of 16.
const std::vector<PeriodCase> kPeriod = {
    {"four_wins_halve", 8, 1, {1, 1, 1, 1}, 4},
    {"three_wins_keep", 8, 1, {1, 1, 1}, 8},
    {"four_misses_double", 8, 1, {0, 0, 0, 0}, 16},
    {"doubling_stops_at_100", 80, 1, {0, 0, 0, 0}, 100},
    {"halving_stops_at_1", 1, 1, {1, 1, 1, 1}, 1},
    {"a_miss_breaks_the_run_of_wins", 8, 1, {1, 1, 1, 0, 1, 1, 1}, 8},
    {"drop_of_a_hundredth_is_a_miss", 8, 1, {0.01, 0.01, 0.01, 0.01}, 16},
    {"capped_at_nine_without_a_point", 8, 0, {0, 0, 0, 0}, 9},
};

class Period : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(Period, AdaptsAfterRunsOfFour) {
  const PeriodCase& c = GetParam();
  freshState();
  ZanSpace& s = zanspace;
  s.every6 = c.every6;
  s.many6 = 4;
  s.numsolfound = c.numsolfound;
  // Each call gets only the drop, so the length of the current run has to survive in state between
  // calls; freshState above keeps one case from continuing the run of another.
  for (double d : c.drops) zanloopadapt6(d);
  EXPECT_EQ(s.every6, c.want);
}

INSTANTIATE_TEST_SUITE_P(Step5, Period, ::testing::ValuesIn(kPeriod),
                         [](const auto& i) { return std::string(i.param.name); });

class Root : public ::testing::Test {
 protected:
  void SetUp() override {
    freshState();
    ZanSpace& s = zanspace;
    s.n = s.norig = 2;
    s.blksize = 3.2e-4;
    s.storeit = searchtest::ints({1, 1});
    s.indcont = searchtest::ints({1, 2});
    s.indbin = searchtest::ints({0});
    s.inddisc = searchtest::ints({0});
    s.xlopres = searchtest::reals({-1, 0.5});
    s.xuppres = searchtest::reals({1, 3});
    s.ylo = searchtest::reals({0, 0});
    s.yup = searchtest::reals({0, 0});
    s.zlbest = -7;
    // Negative on entry; zanlooproot is expected to leave it positive.
    s.habstol = -0.25;
    int status = 0;
    // The node store must exist before zanlooproot writes the root into it, and TearDown releases
    // it again.
    zansettree_(2, L.maxsub, status, L.wlop, L.wrop, L.wbnd, 0, 0, 2);
    ASSERT_EQ(status, 0);
    L.n = 2;
    L.ncont = 2;
    L.zbest = &zbest_;
  }
  void TearDown() override { zanbbbfree_(); }
  ZanLoop L;
  double zbest_ = 1e51;
};

TEST_F(Root, HoldsThePresolvedBoxUnderTheBestBound) {
  zanlooproot(L);
  const ZanSpace& s = zanspace;
  EXPECT_EQ(s.opennodes, 1);
  EXPECT_EQ(s.nodememmax, 1);
  EXPECT_DOUBLE_EQ(s.habstol, 0.25);
  const zanblock& b = zanloopblock(1);
  EXPECT_EQ(zanheapfindmin_(b.lowerheap), 1);
  EXPECT_DOUBLE_EQ(zanheapvalue2_(b.lowerheap, b.lowerindex, 1), -7);
  // The bound is negated here, so the minimum of this heap belongs to the node with the largest
  // bound.
  EXPECT_DOUBLE_EQ(zanheapvalue2_(b.upperheap, b.upperindex, 1), 7);
  // The key is the negated identifier, 1 for the root, so the newest node has the smallest key.
  EXPECT_DOUBLE_EQ(zanheapvalue2_(b.lifoheap, b.lifoindex, 1), -1);
  EXPECT_DOUBLE_EQ(zanheapvalue2_(zanbbb.bbtlowerheap, zanbbb.bbtlowerindex, 1), -7);
  EXPECT_EQ(b.brvar(1), 0);
  EXPECT_EQ(b.parentid(1), -1);
  // SetUp left ylo and yup at zero, so the values checked below must come from unpacking.
  zanloopunpack(L, 1, 1);
  EXPECT_DOUBLE_EQ(s.ylo(1), -1);
  EXPECT_DOUBLE_EQ(s.yup(1), 1);
  EXPECT_DOUBLE_EQ(s.ylo(2), 0.5);
  EXPECT_DOUBLE_EQ(s.yup(2), 3);
}

TEST_F(Root, UnstoredVariablesComeFromThePresolvedBox) {
  zanlooproot(L);
  ZanSpace& s = zanspace;
  // Cleared after the root was stored with 0.5, so the test can tell the stored bound from the
  // presolved one; variable 1 stays stored and keeps -1.
  s.storeit(2) = 0;
  s.xlopres(2) = 1.5;  // a root reduction tightened the presolved box
  zanloopunpack(L, 1, 1);
  EXPECT_DOUBLE_EQ(s.ylo(2), 1.5);
  EXPECT_DOUBLE_EQ(s.ylo(1), -1);
}

}  // namespace

namespace {

// A negative debug level switches the full trace on exactly at iteration -debug.
TEST_F(Root, NegativeDebugSwitchesTheTraceOnAtThatIteration) {
  zanlooproot(L);
  ZanSpace& s = zanspace;
  s.debug = -3;
  s.dout = 77;  // a unit that is not connected: the trace itself is not checked here
  s.itera = 0;
  for (int it = 1; it <= 3; ++it) {
    // The root is selected again before each grab, so three iterations run on one node; the debug
    // level stays at -3 for two of them and becomes 100 at the third.
    L.node = L.blk = 1;
    ASSERT_EQ(zanloopgrab(L), ZanNext::kPass);
    EXPECT_EQ(s.itera, it);
    EXPECT_EQ(s.debug, it < 3 ? -3 : 100) << "iteration " << it;
  }
}

// The node box tolerance never exceeds 1e-8 down to level 10; from level 11 it is boxtol.
TEST_F(Root, NodeBoxToleranceByLevel) {
  zanlooproot(L);
  ZanSpace& s = zanspace;
  // Larger than 1e-8, so the cap shows at levels 0 and 10.
  s.boxtol = 1e-3;
  for (const int level : {0, 10, 11}) {
    zanloopblock(1).level(1) = level;
    L.node = L.blk = 1;
    ASSERT_EQ(zanloopgrab(L), ZanNext::kPass);
    EXPECT_DOUBLE_EQ(s.nodeboxtol, level >= 11 ? 1e-3 : 1e-8) << level;
  }
}

}  // namespace
