#include <gtest/gtest.h>

#include <string>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanunits.h"
#include "search_test_util.h"

namespace {

using searchtest::reals;

class NodePass : public ::testing::Test {
 protected:
  void SetUp() override { searchtest::freshState(); }
};

// k variables of width 1, the first `shrunk` of them narrowed to 0.9, all branching ones.
int repeatFor(int k, int shrunk) {
  Array1<double> w, lo, up;
  EXPECT_EQ(zanmem::zanchksizereal(w, k), 0);
  EXPECT_EQ(zanmem::zanchksizereal(lo, k), 0);
  EXPECT_EQ(zanmem::zanchksizereal(up, k), 0);
  EXPECT_EQ(zanmem::zanchksizeint(zanspace.branchit, k), 0);
  for (int j = 1; j <= k; ++j) {
    w(j) = 1;
    lo(j) = 0;
    up(j) = j <= shrunk ? 0.9 : 0.95;
    zanspace.branchit(j) = 1;
  }
  return zanrepeatnode_(w, lo, up, k);
}

TEST_F(NodePass, RepeatNeedsATenthOfTheVariablesShrunk) {
  EXPECT_EQ(repeatFor(25, 1), 0);
  EXPECT_NE(repeatFor(25, 2), 0);
  EXPECT_NE(repeatFor(19, 1), 0);
  EXPECT_EQ(repeatFor(19, 0), 0);
  // Variables not eligible for branching do not count.
  Array1<double> w = reals({1}), lo = reals({0}), up = reals({0.1});
  zanspace.branchit(1) = 0;
  EXPECT_EQ(zanrepeatnode_(w, lo, up, 1), 0);
  EXPECT_EQ(zannz_(-3), 1);
  EXPECT_EQ(zannz_(0), 0);
}

TEST_F(NodePass, DeltaTermWaitsForAPointAndAWindow) {
  ZanSpace& s = zanspace;
  s.deltaterm = 1;
  s.deltat = 0;  // a window of no length: every later test looks at the improvement
  EXPECT_EQ(zandeltaterm_(-3, 10), 0);  // no feasible point yet
  EXPECT_EQ(s.deltafirst, 1);
  EXPECT_EQ(zandeltaterm_(1, 10), 0);   // first test: starts the window
  EXPECT_EQ(zandeltaterm_(1, -5), 0);   // improved by 15 > |zub| = 5: new window
  EXPECT_DOUBLE_EQ(s.deltaref, -5);
  EXPECT_EQ(zandeltaterm_(1, -6), 1);   // improved by 1 < 6: stop
  EXPECT_EQ(s.deltaterm, 2);
  EXPECT_EQ(zandeltaterm_(1, -100), 0);
}

TEST_F(NodePass, DeltaTermWindowKeepsRunning) {
  ZanSpace& s = zanspace;
  s.deltaterm = 1;
  s.deltat = 1e6;
  EXPECT_EQ(zandeltaterm_(1, 10), 0);
  EXPECT_EQ(zandeltaterm_(1, 10), 0);  // window not over: no stop without improvement
  EXPECT_EQ(s.deltaterm, 1);
}

TEST_F(NodePass, DeltaTermDefaultWindowScalesWithTimeUsed) {
  ZanSpace& s = zanspace;
  s.deltaterm = 1;
  s.starttime = zantime_() - 2;  // two CPU seconds (as if) used so far
  EXPECT_EQ(zandeltaterm_(1, 10), 0);
  EXPECT_GE(s.deltat, 200 - 1e-6);
}

TEST_F(NodePass, KeepAliveWritesAtMostOneLinePerPeriod) {
  ZanSpace& s = zanspace;
  s.prlevel = 1;
  s.prtimefreq = 1000;
  s.alivetime = zanstarttime_(0);
  zanio::startcapture(zanio::kScreen);
  zanisalive_(1);
  zanisalive_(1);
  EXPECT_EQ(zanio::endcapture(zanio::kScreen), "");
  s.prtimefreq = 0;
  s.iiscall = 1;
  zanio::startcapture(zanio::kScreen);
  zanisalive_(3);
  zanisalive_(7);  // an unknown mode writes nothing
  EXPECT_EQ(zanio::endcapture(zanio::kScreen), " Still searching for an IIS\n");
}

TEST_F(NodePass, MessageGoesToEverySwitchedOnUnit) {
  ZanSpace& s = zanspace;
  s.prlevel = 1;
  s.debug = 1;
  s.summary = 0;
  zanio::startcapture(zanio::kScreen);
  zanio::startcapture(s.dout);
  zanio::startcapture(zanio::kSummary);
  s.alivetime = 12345;
  zanmessage_("Problem is infeasible and more", 21);
  EXPECT_EQ(zanio::endcapture(zanio::kScreen), " Problem is infeasible\n");
  EXPECT_EQ(zanio::endcapture(s.dout), " Problem is infeasible\n");
  EXPECT_EQ(zanio::endcapture(zanio::kSummary), "");
  EXPECT_NE(s.alivetime, 12345);  // the keep-alive stopwatch restarted
}

}  // namespace
