// The decision whether a node's next pass solves its relaxation as a MIP: the requests at the
// first call at a node, the recordings after a MIP pass and the growth of the period.
#include <gtest/gtest.h>

#include <vector>

#include "newsolver/core/zanspace.h"
#include "newsolver/mip/zanmipstruct.h"
#include "newsolver/search/zanloop.h"
#include "search_test_util.h"

namespace {

class MipDecision : public ::testing::Test {
 protected:
  void SetUp() override {
    searchtest::freshState();
    zanmipdecisionstate = {};
    zanmipstruct.nodeid = -5;
    zanmipstruct.nodecnt = 0;
  }
  // The first decision at node id with the LP value lp.
  int decideat(int id, double lp, int skip = 0) {
    zanmipstruct.nodeid = id;
    mipsolved = 0;
    return zanmipdecision_(lp, lp, mipsolved, skip, 0);
  }
  // The recording after a MIP pass at the node in process.
  void recordat(int nodes, double zl, double lpfirst, int lbstatus) {
    zanmipstruct.nodecnt = nodes;
    int solved = 1;
    EXPECT_EQ(zanmipdecision_(zl, lpfirst, solved, 0, lbstatus), 0);
    EXPECT_EQ(solved, 1);
  }
  int mipsolved = 0;
};

TEST_F(MipDecision, WithoutAFeasiblePointEveryNewNodeAsksForAMip) {
  zanspace.numsolfound = 0;
  zanmipdecisionstate.mipcnt = 3;  // the other tests would say no
  zanmipdecisionstate.mipfreq = 50;
  for (int id = 2; id <= 6; ++id) {
    EXPECT_EQ(decideat(id, 1.0), 1) << id;
    EXPECT_EQ(mipsolved, 1);
  }
  // Only a request by the period or the gains resets the count of decisions.
  EXPECT_EQ(zanmipdecisionstate.mipcalls, 5);
}

TEST_F(MipDecision, SecondCallAtTheSameNodeAsksNothing) {
  zanspace.numsolfound = 1;
  zanspace.zub = 10;
  EXPECT_EQ(decideat(2, 1.0), 1);  // no outcome recorded yet
  const double calls = zanmipdecisionstate.mipcalls;
  EXPECT_EQ(decideat(2, 1.0), 0);
  EXPECT_EQ(mipsolved, 0);
  EXPECT_EQ(zanmipdecisionstate.mipcalls, calls);
}

TEST_F(MipDecision, PeriodAndGainDecideOnceAnOutcomeIsKnown) {
  zanspace.numsolfound = 1;
  zanspace.zub = 10;
  zanmipdecisionstate.mipcnt = 1;
  zanmipdecisionstate.mipdiff = 2;  // 1 + 0.8 * 2 is below the incumbent
  std::vector<int> asked;
  for (int id = 2; id <= 11; ++id) asked.push_back(decideat(id, 1.0));
  EXPECT_EQ(asked, (std::vector<int>{0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  // A gain that reaches the incumbent asks at once.
  zanmipdecisionstate.mipdiff = 12;
  EXPECT_EQ(decideat(12, 1.0), 1);
  EXPECT_EQ(zanmipdecisionstate.mipcalls, 0);
}

TEST_F(MipDecision, SkipAsksNothingButRemembersTheNode) {
  zanspace.numsolfound = 0;
  EXPECT_EQ(decideat(4, 1.0, 1), 0);
  EXPECT_EQ(mipsolved, 0);
  EXPECT_EQ(zanmipdecisionstate.prevnodeid, 4);
  EXPECT_EQ(decideat(4, 1.0), 0);  // the node counts as seen
  EXPECT_EQ(decideat(5, 1.0), 1);
}

TEST_F(MipDecision, RecordingsAddTheGainOfSolvedAndInfeasibleMips) {
  zanspace.zub = 20;
  recordat(1, 7.0, 4.0, 0);    // solved: its bound
  recordat(1, 0.0, 5.0, 1);    // infeasible: the incumbent
  recordat(1, 9.0, -2e10, 0);  // no usable LP value
  recordat(1, 9.0, 1.0, 19);   // a failed MIP pass says nothing about the gain
  EXPECT_EQ(zanmipdecisionstate.mipcnt, 2);
  EXPECT_DOUBLE_EQ(zanmipdecisionstate.mipdiff, 3.0 + 15.0);
}

TEST_F(MipDecision, PeriodDoublesWithTheNodesUpToItsLimit) {
  zanspace.mipmaxfreq = 50;
  std::vector<int> periods;
  for (int nodes : {24, 25, 50, 100, 200, 400, 400, 4000}) {
    recordat(nodes, 1.0, 0.0, 0);
    periods.push_back(zanmipdecisionstate.mipfreq);
  }
  EXPECT_EQ(periods, (std::vector<int>{5, 10, 20, 40, 50, 50, 50, 50}));
}

TEST_F(MipDecision, APeriodLimitOfZeroKeepsThePeriodPositive) {
  zanspace.mipmaxfreq = 0;
  recordat(100, 1.0, 0.0, 0);
  EXPECT_EQ(zanmipdecisionstate.mipfreq, 1);
  recordat(100, 1.0, 0.0, 0);  // and the next recording divides by it safely
  EXPECT_EQ(zanmipdecisionstate.mipfreq, 1);
}

}  // namespace
