// The range-reduction pass and the hook around it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "newsolver/reduce/zanbound.h"
#include "newsolver/reduce/zanreduce.h"
#include "reduce_model.h"

namespace {

using reducemodel::Row;

void allSwitches(int v) {
  ZanSpace& z = zanspace;
  z.logbt = z.powbt = z.monobt = z.bbt = z.lbttdo = z.cvxbt = z.arootlbttdo = v;
  z.obttdo = z.gclbttdo = z.lclbttdo = z.agglbttdo = z.cvxequad = z.intromultdo = v;
}

/// x1, x2 model variables, x3 = x1 + x2 through its defining row 1; objective
/// x1 + x2 (row 2).
class Pass : public ::testing::Test {
 protected:
  void SetUp() override {
    reducemodel::setModel(3, 2,
                          {Row{{{1, 1}, {2, 1}, {3, -1}}, 0, 0}, Row{{{1, 1}, {2, 1}}, 0, 0}});
    zanspace.introrow(3) = 1;
    lo = reducetest::vec({0, 0, -100});
    up = reducetest::vec({10, 10, 100});
  }
  int run(double target) {
    status = 0;
    zannlpuser1_(lo, up, target, 3, status, 0, 1, lo, up, infrow, infcol);
    return status;
  }
  Array1<double> lo, up;
  int status = 0, infrow = 0, infcol = 0;
};

TEST_F(Pass, EverySwitchOffChangesOnlyTheObjectiveSides) {
  allSwitches(0);
  zanspace.citdo = false;
  EXPECT_EQ(run(4), 0);
  EXPECT_DOUBLE_EQ(up(3), 100);
  EXPECT_DOUBLE_EQ(zanspace.lrlin(2), -1e51);
  EXPECT_DOUBLE_EQ(zanspace.urlin(2), 1e51);
}

TEST_F(Pass, ObjectiveTargetBecomesTheRowsUpperSide) {
  EXPECT_EQ(run(4), 1);
  EXPECT_DOUBLE_EQ(zanspace.lrlin(2), -1e51);
  EXPECT_DOUBLE_EQ(zanspace.urlin(2), 4);
  EXPECT_DOUBLE_EQ(up(1), 4);
  EXPECT_DOUBLE_EQ(up(2), 4);
  EXPECT_DOUBLE_EQ(lo(3), 0);   // from its defining row
  EXPECT_DOUBLE_EQ(up(3), 20);  // the row is visited before the objective cut
}

TEST_F(Pass, SwitchValueTwoCountsAsOff) {
  zanspace.obttdo = 2;  // the row keeps its target side but is not tightened
  zanspace.lbttdo = 2;
  EXPECT_EQ(run(4), 0);
  EXPECT_DOUBLE_EQ(zanspace.urlin(2), 4);
  EXPECT_DOUBLE_EQ(up(1), 10);
}

TEST_F(Pass, WithoutObjectiveSwitchTheTargetIsNotUsed) {
  zanspace.obttdo = 0;
  EXPECT_EQ(run(4), 1);
  EXPECT_DOUBLE_EQ(zanspace.urlin(2), 1e51);
  EXPECT_DOUBLE_EQ(up(1), 10);
  EXPECT_DOUBLE_EQ(up(3), 20);
}

TEST_F(Pass, InfeasibleRootRowStopsBeforeTheObjectiveCut) {
  ZanRowMngt& rm = zanrowmngtstruct;
  reducemodel::setRows({Row{{{1, 1}}, 20, 1e51}}, rm.aroot, rm.iaroot, rm.jaroot, rm.rootlr,
                       rm.rootur);
  rm.rootsizerow = 1;
  EXPECT_EQ(run(4), 2);
  EXPECT_EQ(infrow, 1);
  EXPECT_DOUBLE_EQ(up(1), 10);  // the objective cut did not run
  EXPECT_DOUBLE_EQ(up(3), 20);  // the defining row before it did
}

TEST_F(Pass, CutsWithNegativeLpRowAreSkipped) {
  ZanRowMngt& rm = zanrowmngtstruct;
  reducemodel::setRows({Row{{{1, 1}}, -1e51, 1}, Row{{{2, 1}}, -1e51, 2}}, rm.gacut, rm.giacut,
                       rm.gjacut, rm.glr, rm.gur);
  reducemodel::ints(rm.glpind, {-1, 0});
  rm.gcutsizerow = 2;
  zanspace.obttdo = 0;
  run(100);
  EXPECT_DOUBLE_EQ(up(1), 10);
  EXPECT_DOUBLE_EQ(up(2), 2);
}

TEST_F(Pass, IdentifiedRelationsInBothDirections) {
  ZanSpace& z = zanspace;
  z.multnr = 2;
  reducemodel::ints(z.multi, {3, 1});
  reducemodel::ints(z.multj, {2, 2});
  reducemodel::reals(z.multc1, {-2, 5e-9});
  reducemodel::reals(z.multc2, {1, 0});
  allSwitches(0);
  z.intromultdo = 1;
  lo = reducetest::vec({0, 0, 0});
  up = reducetest::vec({10, 1, 0.5});
  run(100);
  EXPECT_DOUBLE_EQ(lo(3), 0);
  EXPECT_DOUBLE_EQ(up(3), 0.5);
  EXPECT_DOUBLE_EQ(lo(2), 0.25);  // x3 = -2 x2 + 1 in [0, 0.5]
  EXPECT_DOUBLE_EQ(up(2), 0.5);
  EXPECT_NEAR(up(1), 2.5e-9, 1e-15);  // forward only: c1 = 5e-9 gives no inverse
}

// A relation gives a bound its sign beyond the floor of the rule (it holds only as exactly as
// it was identified) and beyond the rounding of its own sum where that is larger.
TEST_F(Pass, IdentifiedRelationSignsBeyondTheirRounding) {
  struct Case {
    const char* name;
    double c1, c2, loj, upj, loi;
  };
  const Case cases[] = {
      {"beyond_the_floor_taken", 1, 0, 2e-7, 1, 2e-7},
      {"within_the_floor_stays", 1, 0, 5e-8, 1, 0},
      {"within_the_sum_of_1e6_stays", 1, -1e6, 1e6 + 5e-7, 1e6 + 1, 0},
      {"beyond_the_sum_of_1e6_taken", 1, -1e6, 1e6 + 1e-5, 1e6 + 1, 1e6 + 1e-5 - 1e6},
  };
  ZanSpace& z = zanspace;
  allSwitches(0);
  z.intromultdo = 1;
  z.multnr = 1;
  reducemodel::ints(z.multi, {1});
  reducemodel::ints(z.multj, {2});
  for (const Case& c : cases) {
    reducemodel::reals(z.multc1, {c.c1});
    reducemodel::reals(z.multc2, {c.c2});
    lo = reducetest::vec({0, c.loj, 0});
    up = reducetest::vec({2e6, c.upj, 1});
    run(100);
    EXPECT_EQ(lo(1), c.loi) << c.name;
    EXPECT_LE(lo(2), c.loj) << c.name;
  }
  // x1 = 1e3 x2 with x1 in [1e-3, 1]: x2 >= 1e-6, a preimage of an exact bound.
  reducemodel::reals(z.multc1, {1e3});
  reducemodel::reals(z.multc2, {0});
  lo = reducetest::vec({1e-3, 0, 0});
  up = reducetest::vec({1, 1, 1});
  run(100);
  EXPECT_DOUBLE_EQ(lo(2), 1e-6);
}

/// Aggregated form: row 1 (x3 = x1 + x2), aggregated row 2 (a constraint copy)
/// and aggregated row 3 (the objective copy x1 + x2 with stored upper side 1),
/// then the objective row.
TEST_F(Pass, OnlyTheObjectiveCopyOfTheAggregatedRowsTakesTheTarget) {
  ZanSpace& z = zanspace;
  allSwitches(0);
  z.agglbttdo = 1;
  z.obttdo = 1;
  reducemodel::setRows({Row{{{1, 1}, {2, 1}, {3, -1}}, 0, 0}, Row{{{1, 1}}, -1e51, 8},
                        Row{{{1, 1}, {2, 1}}, -1e51, 1}, Row{{{1, 1}, {2, 1}}, 0, 0}},
                       z.alinplusagg, z.ialinplusagg, z.jalinplusagg, z.lrlinplusagg,
                       z.urlinplusagg);
  z.mlinplusagg = 4;
  z.mlinagg = 2;
  reducemodel::ints(z.rowagg, {0, 2});  // m0 = 2: the objective row of the build's form
  run(-6);  // objective copy: x1 + x2 <= 1 + (-6) cannot hold on [0, 10]^2
  EXPECT_EQ(status, 2);
  EXPECT_DOUBLE_EQ(up(1), 8);  // the constraint copy kept its own sides
  EXPECT_DOUBLE_EQ(z.lrlinplusagg(3), -1e51);
  EXPECT_DOUBLE_EQ(z.urlinplusagg(3), 1);  // put back after the row
  run(3);
  EXPECT_EQ(status, 1);
  EXPECT_DOUBLE_EQ(up(2), 4);
}

// ---- The hook
// ---------------------------------------------------------------------------

/// x1 <= 0.9 x2 and x2 <= 0.9 x1 on [0, 100]^2: each pass shrinks both uppers
/// by 0.81.
class Hook : public ::testing::Test {
 protected:
  void SetUp() override {
    reducemodel::setModel(2, 2, {Row{{{1, 1}, {2, 1}}, 0, 0}});
    ZanRowMngt& rm = zanrowmngtstruct;
    reducemodel::setRows({Row{{{1, 1}, {2, -0.9}}, -1e51, 0}, Row{{{2, 1}, {1, -0.9}}, -1e51, 0}},
                         rm.aroot, rm.iaroot, rm.jaroot, rm.rootlr, rm.rootur);
    rm.rootsizerow = 2;
    zanspace.obttdo = 0;
    xlo = reducetest::vec({0, 0});
    xup = reducetest::vec({100, 100});
  }
  int call(std::vector<double> l, std::vector<double> u) {
    Array1<double> ylo = reducetest::vec({l[0], l[1]}), yup = reducetest::vec({u[0], u[1]});
    int r = 0;
    infeasible = 0;
    zanuser1_(ylo, yup, 0, nullptr, 2, r, 0, 3, xlo, xup, infeasible);
    lastup = yup(1);
    return r;
  }
  Array1<double> xlo, xup;
  int infeasible = 0;
  double lastup = 0;
};

TEST_F(Hook, PassLimitAdaptsAtTheStartOfEachRun) {
  EXPECT_EQ(call({0, 0}, {100, 100}), 1);
  EXPECT_EQ(zanspace.maxredpass, 20);
  EXPECT_EQ(zanspace.fbbt(3), 1);
  for (int i = 0; i < 10; ++i) call({0, 0}, {100, 100});
  EXPECT_EQ(zanspace.maxredpass, 20);
  EXPECT_EQ(call({0, 0}, {0, 0}), 0);  // converges at once
  EXPECT_EQ(zanspace.maxredpass, 10);
  for (int i = 0; i < 5; ++i) call({0, 0}, {0, 0});
  EXPECT_EQ(zanspace.maxredpass, 10);
}

TEST_F(Hook, WithoutAdaptationTheLimitStaysAndIsCounted) {
  zanspace.many1 = 0;
  call({0, 0}, {100, 100});
  EXPECT_EQ(zanspace.maxredpass, 10);
  EXPECT_EQ(zanspace.fbbt(3), 1);
  EXPECT_NEAR(lastup, 100 * std::pow(0.81, 10) / 0.9, 1e-9);  // ten passes ran
}

TEST_F(Hook, BlatantlyEmptyBoxRunsNoPass) {
  zanspace.urlin(1) = 123;
  EXPECT_EQ(call({0, 5.000002}, {100, 5}), 0);
  EXPECT_EQ(infeasible, 2);
  EXPECT_DOUBLE_EQ(zanspace.urlin(1), 123);  // no pass set the objective sides
  call({0, 5.0000005}, {100, 5});
  EXPECT_EQ(infeasible, 0);
  EXPECT_DOUBLE_EQ(zanspace.urlin(1), 1e51);
}

TEST_F(Hook, InfeasiblePassReportsTheColumn) {
  ZanRowMngt& rm = zanrowmngtstruct;
  reducemodel::setRows({Row{{{1, 1}, {2, 1}}, 2.000005, 1e51}}, rm.aroot, rm.iaroot, rm.jaroot,
                       rm.rootlr, rm.rootur);
  rm.rootsizerow = 1;
  EXPECT_EQ(call({0, 0}, {1, 1}), 2);
  EXPECT_EQ(infeasible, 1);
}

TEST_F(Hook, ExtremePointFixing) {
  zanrowmngtstruct.rootsizerow = 0;
  reducemodel::ints(zanspace.xtrm, {1, 0});
  zanspace.numextreme = 1;
  xup = reducetest::vec({5, 5});
  Array1<double> ylo = reducetest::vec({1, 1}), yup = reducetest::vec({5, 5});
  int r = 0;
  zanuser1_(ylo, yup, 0, nullptr, 2, r, 0, 3, xlo, xup, infeasible);
  EXPECT_DOUBLE_EQ(ylo(1), 5);
  EXPECT_DOUBLE_EQ(ylo(2), 1);
  ylo = reducetest::vec({0, 0});
  yup = reducetest::vec({4, 4});
  zanuser1_(ylo, yup, 0, nullptr, 2, r, 0, 3, xlo, xup, infeasible);
  EXPECT_DOUBLE_EQ(yup(1), 0);
  EXPECT_DOUBLE_EQ(yup(2), 4);
}

}  // namespace

namespace {

TEST(PassTraces, DebugOutputLeavesTheOutcome) {
  reducemodel::setModel(3, 2, {Row{{{1, 1}, {2, 1}, {3, -1}}, 0, 0}, Row{{{1, 1}, {2, 1}}, 0, 0}});
  zanspace.introrow(3) = 1;
  zanspace.debug = 100;
  Array1<double> lo = reducetest::vec({0, 0, -100}), up = reducetest::vec({10, 10, 100});
  int r = 0, infeasible = 0;
  zanuser1_(lo, up, 4, nullptr, 3, r, 0, 1, lo, up, infeasible);
  EXPECT_EQ(r, 1);
  EXPECT_DOUBLE_EQ(up(1), 4);
  EXPECT_DOUBLE_EQ(up(3), 8);
}

}  // namespace
