/*
 * Checks how a run ends: the fixed text for a status code, the final pair of bounds with its
 * status, and where the closing report is written. Most tests set fields of the shared zanspace,
 * call the fixture's run and then read validlb, validub, the status member or captured output; the
 * point-box cases call the settling routine directly. Two tests write real files in a temporary
 * directory and read them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core_test_util.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "report_test_util.h"

namespace {

using zantest::CapturedUnits;
using zantest::kRule;

// ---- Message table ---------------------------------------------------------------------

struct MessageCase {
  const char* name;
  int status;
  const char* message;  // 48 characters
};

// Codes 1 to 10 and 12 have a text; 11 and values outside the range, such as 0 and -100, give 48
// blanks rather than an empty string.
constexpr MessageCase kMessages[] = {
    {"normal", 1, "           *** Normal completion ***            "},
    {"node_store_full", 2, " *** Max. allowable nodes in memory reached *** "},
    {"iteration_limit", 3, " *** Max. allowable ZaN iterations reached ***  "},
    {"time_limit", 4, "    *** Max. allowable CPU time exceeded ***    "},
    {"sensitive", 5, "    *** Problem is numerically sensitive ***    "},
    {"interrupted", 6, "       *** Search interrupted by user ***       "},
    {"no_memory", 7, "*** Insufficient memory for data structures *** "},
    {"kerberos", 8, "     *** Search terminated by kerberos ***      "},
    {"stopped", 9, "       *** Search terminated by ZANTRO ***      "},
    {"syntax_errors", 10, "         *** Too many syntax errors ***         "},
    {"unused_code", 11, "                                                "},
    {"heuristic", 12, "         *** Heuristic termination ***          "},
    {"below_range", 0, "                                                "},
    {"unset_status", -100, "                                                "},
};

class Message : public ::testing::TestWithParam<MessageCase> {};

TEST_P(Message, IsTheFixedTextOf48Characters) {
  EXPECT_EQ(std::string(zanterminationmessage_(GetParam().status)), GetParam().message);
  EXPECT_EQ(zanterminationmessage_(GetParam().status).size(), 48u);
}

INSTANTIATE_TEST_SUITE_P(Report, Message, ::testing::ValuesIn(kMessages),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- Termination report ----------------------------------------------------------------

class Termination : public ::testing::Test {
 protected:
  // missingbounds has to be 0 here, as a nonzero count keeps an infeasible run from being settled
  // as proven and would change the nodeopt -3 rows.
  void SetUp() override {
    zantest::resetReportState();
    zanspace.starttime = 1e9;
    zanspace.startwctime = 1e15;
    zanspace.missingbounds = 0;
  }
  // Closing is done here as well as in the tests, because a fatal assertion can leave a test while
  // a file it opened is still connected.
  void TearDown() override {
    zanio::close(zanio::kSummary);
    zanio::close(zanio::kResults);
    zantest::resetReportState();
  }
  // Passes the same value as ubound and zub, and hands over the members status and numsolfound, so
  // a test presets them before the call and reads the settled status after it. The arrays stay
  // default-constructed.
  void run(double zlbest, double zub, double zubreduce, int nodeopt, int itera = 10) {
    double ubound = zub;
    zantermination_(xlo, xup, xlopres, xuppres, xlevel, xbest, zlbest, ubound, zub, zubreduce,
                    status, itera, nodeopt, 2, 0, vardual, rowdual, violas, 2, numsolfound,
                    solutions, solheap, solindex);
  }
  Array1<double> xlo, xup, xlopres, xuppres, xlevel, xbest, vardual, rowdual, violas;
  Array1<double> solutions, solheap;
  Array1<int> solindex;
  int status = 1;
  int numsolfound = 1;
  CapturedUnits units;
};

struct SettleCase {
  const char* name;
  double validlb, zlbest, zub;
  int nodeopt, objisint, maximize, gotraybest, status;
  double maxtime, objadd;
  int status_after;
  double lb_after, ub_after;
  int cleanups;
};

// With a lower bound of 10, an incumbent of 9.99999 is within tolerance, but 9.9 is too far below
// and turns status 1 into 5. An integral objective lifts 3.2 to 4, though not past an upper bound
// of 3.5, and leaves 4.000000001 alone instead of lifting it to 5. A nodeopt of -3 gives 1e51 for
// both bounds, or -1e51 when maximising. A maxtime of -9999 turns the status into 9, and objadd
// 100 moves 5 and 12 to 105 and 112.
const SettleCase kSettle[] = {
    {"within_tolerance_no_change", 10, 10, 9.99999, 4, 0, 0, 0, 1, 500, 0, 1, 10, 9.99999, 1},
    {"incumbent_below_bound", 10, 10, 9.9, 4, 0, 0, 0, 1, 500, 0, 5, 10, 9.9, 0},
    {"unbounded_lower_follows", 0, 0, -1e51, 4, 0, 0, 1, 1, 500, 0, 1, -1e51, -1e51, 0},
    {"integral_objective_rounds_up", -1e51, 3.2, 5, 4, 1, 0, 0, 1, 500, 0, 1, 4, 5, 1},
    {"integral_objective_capped_by_upper", -1e51, 3.2, 3.5, 4, 1, 0, 0, 1, 500, 0, 1, 3.5, 3.5, 1},
    {"integral_objective_slack", -1e51, 4.000000001, 5, 4, 1, 0, 0, 1, 500, 0, 1, 4.000000001, 5, 1},
    {"proven_infeasible", -1e51, 1e51, 1e51, -3, 0, 0, 0, 1, 500, 0, 1, 1e51, 1e51, 1},
    {"proven_infeasible_maximisation", -1e51, 1e51, 1e51, -3, 0, 1, 0, 1, 500, 0, 1, -1e51, -1e51, 1},
    {"stop_sentinel", -1e51, 5, 12, 4, 0, 0, 0, 1, -9999, 0, 9, 5, 12, 0},
    {"objective_constant_added", -1e51, 5, 12, 4, 0, 0, 0, 4, 500, 100, 4, 105, 112, 0},
};

class Settle : public Termination, public ::testing::WithParamInterface<SettleCase> {};

TEST_P(Settle, FinalPairAndStatus) {
  const SettleCase& c = GetParam();
  zanspace.validlb = c.validlb;
  zanspace.objisint = c.objisint;
  zanspace.maximize = c.maximize;
  zanspace.gotraybest = c.gotraybest;
  zanspace.maxtime = c.maxtime;
  zanspace.objadd = c.objadd;
  status = c.status;
  zanspace.prlevel = 1;  // the clean-up announces itself on the screen
  run(c.zlbest, c.zub, 1e51, c.nodeopt);
  const std::vector<std::string> screen = CapturedUnits::take(zanio::kScreen);
  EXPECT_EQ(std::count(screen.begin(), screen.end(), " Cleaning up"), c.cleanups);
  EXPECT_EQ(status, c.status_after);
  EXPECT_DOUBLE_EQ(zanspace.validlb, c.lb_after);
  EXPECT_DOUBLE_EQ(zanspace.validub, c.ub_after);
}

INSTANTIATE_TEST_SUITE_P(Report, Settle, ::testing::ValuesIn(kSettle),
                         [](const auto& i) { return std::string(i.param.name); });

// A point-sized box that the search dropped with only its relaxation's bound: the run proves
// its incumbent only when that bound meets it within the tolerances, and only a search that
// ran out of open nodes is judged by it.
struct PointBoxCase {
  const char* name;
  double pointlb, zub;
  int opennodes, status_after;
};

// zub is 10 throughout. A pointlb of 9.9995 leaves a gap of 0.0005, which the tolerances accept; 9
// leaves a gap of 1 and gives status 5, unless 3 nodes are still open, when status 1 stays. The
// 1e51 of the first row means that no box was dropped.
constexpr PointBoxCase kPointBoxes[] = {
    {"none_dropped", 1e51, 10, 0, 1},
    {"dropped_within_the_gap", 9.9995, 10, 0, 1},
    {"dropped_below_the_incumbent", 9, 10, 0, 5},
    {"stopped_with_open_nodes", 9, 10, 3, 1},
};

class PointBox : public Termination, public ::testing::WithParamInterface<PointBoxCase> {};

TEST_P(PointBox, UnsettledBoundKeepsTheProofOpen) {
  const PointBoxCase& c = GetParam();
  zanspace.pointlb = c.pointlb;
  zanspace.opennodes = c.opennodes;
  zanspace.maxtime = 500;
  int st = 1;
  const double zlbest = std::min(c.pointlb, c.zub);
  EXPECT_EQ(zansettlefinalbounds_(zlbest, c.zub, 1e51, st, 4, 1), 0);
  EXPECT_EQ(st, c.status_after);
  EXPECT_LE(zanspace.validlb, zlbest);
}

INSTANTIATE_TEST_SUITE_P(Report, PointBox, ::testing::ValuesIn(kPointBoxes),
                         [](const auto& i) { return std::string(i.param.name); });

// With the pool full, 3 solutions found for a numsol of 3, the smaller of zub and hizub becomes
// the upper bound: 12 against 15 stays 12, and 12 against 8 gives 8.
TEST_F(Termination, PoolThresholdLowersTheUpperBound) {
  zanspace.numsol = 3;
  zanspace.hizub = 15;
  numsolfound = 3;
  run(5, 12, 1e51, 4);
  EXPECT_DOUBLE_EQ(zanspace.validub, 12);
  zantest::resetReportState();
  zanspace.numsol = 3;
  zanspace.hizub = 8;
  numsolfound = 3;
  run(5, 12, 1e51, 4);
  EXPECT_DOUBLE_EQ(zanspace.validub, 8);
}

// The same bounds and nodeopt -3 give -1e51 in the settle table when maximising. With
// missingbounds 2 the pair stays at 1e51, which shows that infeasibility was not taken as proven.
TEST_F(Termination, MissingBoundsKeepInfeasibilityOpen) {
  zanspace.maximize = 1;  // a proven infeasibility would show as -infinity
  zanspace.missingbounds = 2;
  run(1e51, 1e51, 1e51, -3);
  EXPECT_DOUBLE_EQ(zanspace.validlb, 1e51);
  EXPECT_DOUBLE_EQ(zanspace.validub, 1e51);
}

TEST_F(Termination, MessageInTheResultsFileAndFooterInTheSummary) {
  zantest::TempDir dir;
  ASSERT_EQ(zanio::open(zanio::kSummary, dir.file("sum.lst"), zanio::OpenStatus::kUnknown), 0);
  ASSERT_EQ(zanio::open(zanio::kResults, dir.file("res.lst"), zanio::OpenStatus::kUnknown), 0);
  // Capture ends here so that the text reaches the files, and starts again at the end of the test,
  // before the fixture is torn down.
  zanio::endcapture(zanio::kSummary);
  zanio::endcapture(zanio::kResults);
  zanspace.summary = 1;
  zanspace.results = 1;
  status = 4;
  run(5, 12, 1e51, 4);
  EXPECT_FALSE(zanio::isopen(zanio::kSummary));  // closed after its footer
  EXPECT_TRUE(zanio::isopen(zanio::kResults));   // kept for the pool and the duals
  // Closed before it is read, so that buffered text is in the file.
  zanio::close(zanio::kResults);
  const auto res = zantest::splitLines(zantest::readFile(dir.file("res.lst")));
  EXPECT_EQ(res, (std::vector<std::string>{
                     "", "", "              " + std::string(zanterminationmessage_(4)), "", ""}));
  const auto sum = zantest::splitLines(zantest::readFile(dir.file("sum.lst")));
  ASSERT_GE(sum.size(), 3u);
  EXPECT_EQ(sum[1], "              " + std::string(zanterminationmessage_(4)));
  EXPECT_EQ(sum.back(), kRule);
  EXPECT_TRUE(zanio::isopen(zanio::kScreen));
  zanio::startcapture(zanio::kSummary);
  zanio::startcapture(zanio::kResults);
}

TEST_F(Termination, UnitsNotYetOpenedGetNothing) {
  zanspace.summary = 1;
  zanspace.results = 1;
  zanspace.prlevel = 1;
  run(5, 12, 1e51, 4);
  EXPECT_EQ(CapturedUnits::takeText(zanio::kSummary).find("All done"), std::string::npos);
  EXPECT_EQ(CapturedUnits::takeText(zanio::kResults), "");
  const auto screen = CapturedUnits::take(zanio::kScreen);
  ASSERT_GE(screen.size(), 4u);
  EXPECT_EQ(screen[0], "");
  EXPECT_EQ(screen[1], " Cleaning up");
  EXPECT_EQ(screen[3], "              " + std::string(zanterminationmessage_(1)));
  EXPECT_EQ(screen.back(), kRule);
}

// Status 4 triggers no clean-up, so the message stands at index 1 here, against index 3 on the
// screen in the test above, where status 1 prints Cleaning up first.
TEST_F(Termination, FooterOnTheDebugUnit) {
  zanspace.debug = 1;
  status = 4;
  run(5, 12, 1e51, 4);
  const auto lines = CapturedUnits::take(zantest::kDebugUnit);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "              " + std::string(zanterminationmessage_(4)));
  EXPECT_EQ(CapturedUnits::takeText(zanio::kScreen), "");
}

TEST_F(Termination, TimeFileRecordsTheFinalPair) {
  zantest::TempDir dir;
  zanspace.timefile.assign(dir.file("tim.lst"));
  zanspace.problemname.assign("it0");
  zanspace.times = 1;
  zanspace.objadd = 1;
  // objadd 1 shifts the pair 5 and 12 to 6 and 13 in the file. The iteration count 30 differs from
  // run's default of 10, so the last check proves that the argument arrives.
  run(5, 12, 1e51, 4, 30);
  const auto lines = zantest::splitLines(zantest::readFile(dir.file("tim.lst")));
  ASSERT_EQ(lines.size(), 1u);
  const auto t = zantest::tokens(lines[0]);
  ASSERT_GE(t.size(), 13u);
  EXPECT_EQ(t[5], "6.00000000000");
  EXPECT_EQ(t[6], "13.0000000000");
  EXPECT_EQ(t[7], "1");   // status
  EXPECT_EQ(t[10], "30");  // iterations
}

}  // namespace
