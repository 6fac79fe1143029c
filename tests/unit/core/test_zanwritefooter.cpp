/*
 * Checks the closing block of the solver log by capturing the summary unit and comparing it line
 * by line. The expected text is joined from three pieces in log order: the message block,
 * seventeen time lines and a fourteen-line tail with counters and cut statistics. Tests set fields
 * of the global zanspace, which the fixture resets around them, and then call its helper to write
 * and collect the block. The indices in the assertions rest on these block lengths, so a line
 * added to the log shifts them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_test_util.h"
#include "newsolver/core/zancore.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "report_test_util.h"

namespace {

using zantest::CapturedUnits;
using zantest::kRule;

// "(t3, a, t30, a, a, f14.2)": label from column 3, hhh:mm:ss from column 30.
std::string summaryTime(const std::string& label, const char* hms, const char* secs) {
  // The label must not exceed 27 characters, since the unsigned subtraction would wrap to a huge
  // count. After 29 columns of label, nine of time and sixteen of fixed text, secs begins at
  // offset 54, which later tests use to cut the number out.
  return "  " + label + std::string(27 - label.size(), ' ') + hms + ",    in seconds:" + secs;
}
// "(t8, a, t30, a, a, f14.2)": label from column 8.
std::string phaseTime(const std::string& label, const char* hms, const char* secs) {
  // Seven blanks plus 22 columns again end at column 29, so both kinds of line align; labels may
  // have at most 22 characters.
  return "       " + label + std::string(22 - label.size(), ' ') + hms + ",    in seconds:" + secs;
}

constexpr const char* kZero = "000:00:00";
constexpr const char* kZeroSecs = "          0.00";
const std::string kMessage = " *** Max. allowable ZaN iterations reached ***  ";

// Yields five subsolver and remainder times, a blank, two totals and nine phases. After a
// three-line message block they take indices 3 to 19.
std::vector<std::string> zeroTimes() {
  std::vector<std::string> l;
  for (const char* label : {"LP  subsolver time:", "MIP subsolver time:", "NLP subsolver time:",
                            "Cutting time:", "All other time:"})
    l.push_back(summaryTime(label, kZero, kZeroSecs));
  l.push_back("");
  l.push_back(summaryTime("Wall clock time:", kZero, kZeroSecs));
  l.push_back(summaryTime("Total CPU time used:", kZero, kZeroSecs));
  for (const char* label : {"on parsing:", "on preprocessing:", "on navigating:", "on relaxed:",
                            "on local:", "on tightening:", "on marginals:", "on probing:",
                            "on IIS detection:"})
    l.push_back(phaseTime(label, kZero, kZeroSecs));
  return l;
}

// The counters must come in as eight-character fields, already padded, because they are joined to
// the labels without a separator. After the time lines the tail begins at index 20.
std::vector<std::string> tail(const char* itera, const char* nodeopt, const char* mem) {
  return {"",
          std::string("  Total no. of ZaN iterations:") + itera,
          std::string("  Best solution found at node:") + nodeopt,
          std::string("  Max. no. of nodes in memory:") + mem,
          "",
          " Cut generation statistics (number of cuts / CPU sec)",
          "    Bilinear                         0         0.00",
          "    LD-Envelopes                     0         0.00",
          "    Multilinears                     0         0.00",
          "    Convexity                        0         0.00",
          "    Integrality                      0         0.00",
          "",
          " All done",
          kRule};
}

std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class Footer : public ::testing::Test {
 protected:
  void SetUp() override {
    zantest::resetReportState();
    // Elapsed CPU and wall times come out negative and are shown as zero.
    zanspace.starttime = 1e9;
    zanspace.startwctime = 1e15;
    zanspace.missingbounds = 0;
  }
  void TearDown() override { zantest::resetReportState(); }
  // Returns only the lines of this call, since take empties the capture; that lets one test call
  // it twice. The tests pair nodeopt -3 with zub 1e51 for a run that has no feasible point.
  std::vector<std::string> footer(int itera, int nodeopt, int mem, double zub, int status) {
    zanwritefooter_(zanio::kSummary, kMessage, itera, nodeopt, mem, 0, zub, -1e51, status);
    return CapturedUnits::take(zanio::kSummary);
  }
  CapturedUnits units;
};

TEST_F(Footer, RunStoppedBeforeTheSearch) {
  const auto expected =
      join(join({"", "              " + kMessage, "",
                 "                   *** No feasible solution was found ***", ""},
                zeroTimes()),
           tail("      -1", "      -3", "       0"));
  EXPECT_EQ(footer(-1, -3, 0, 1e51, 3), expected);
}

TEST_F(Footer, NoteOnProvenInfeasibility) {
  const auto lines = footer(7, -3, 2, 1e51, 1);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[3], "                       *** Problem is infeasible ***");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], summaryTime("LP  subsolver time:", kZero, kZeroSecs));
}

TEST_F(Footer, FeasiblePointNoNote) {
  const auto expected = join(join({"", "              " + kMessage, ""}, zeroTimes()),
                             tail("      12", "       4", "       3"));
  EXPECT_EQ(footer(12, 4, 3, 5, 1), expected);
}

// Solves that an abort inside the LP library failed are counted after the node counters;
// without any, the line is left out.
TEST_F(Footer, CountsSolvesTheLpLibraryAborted) {
  zanspace.numlpaborted = 2;
  std::vector<std::string> end = tail("      12", "       4", "       3");
  // Offset 4 lies behind the blank line and the three counters, so the new line comes directly
  // after the memory counter.
  end.insert(end.begin() + 4, "  LP/MIP solves aborted:             2");
  const auto expected = join(join({"", "              " + kMessage, ""}, zeroTimes()), end);
  EXPECT_EQ(footer(12, 4, 3, 5, 1), expected);
  zanspace.numlpaborted = 0;
}

// The notes are the lines expected between the message block and the first time line, closing
// blank included; the list is empty when nothing may be printed.
struct MissingCase {
  const char* name;
  int nodeopt, status;
  double alowerbound;
  std::vector<std::string> notes;
};

// The notes follow the time file's verdict: with bounds missing, the run has no proof unless
// the bound found before the search closes the gap.
const MissingCase kMissing[] = {
    {"infeasibility_not_guaranteed", -3, 1, -1e51,
     {"                   *** No feasible solution was found ***", "",
      "         *** User did not provide appropriate variable bounds ***",
      "             *** Infeasibility is therefore not guaranteed ***", ""}},
    {"globality_not_guaranteed", 4, 1, 1,
     {"         *** User did not provide appropriate variable bounds ***",
      "               *** Globality is therefore not guaranteed ***", ""}},
    {"gap_closed_before_search_no_note", 4, 1, 5, {}},
    {"infeasible_before_search_no_note", -3, 1, 1e51,
     {"                   *** No feasible solution was found ***", ""}},
};

class FooterMissingBounds : public Footer, public ::testing::WithParamInterface<MissingCase> {};

// All rows use status 1, so the bounds decide the note. An alowerbound of 5 meets zub 5 and leaves
// no note, while 1 against 5 leaves a gap and globality is not claimed. With nothing found, zub is
// 1e51 and an alowerbound of 1e51 closes the gap.
TEST_P(FooterMissingBounds, NotesFollowTheGapTest) {
  const MissingCase& c = GetParam();
  zanspace.missingbounds = 2;
  zanspace.alowerbound = c.alowerbound;
  const double zub = c.nodeopt == -3 ? 1e51 : 5;
  const auto lines = footer(9, c.nodeopt, 1, zub, c.status);
  ASSERT_GE(lines.size(), 3 + c.notes.size() + 1);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.begin() + 3 +
                                         static_cast<std::ptrdiff_t>(c.notes.size())),
            c.notes);
  // The first time line must follow at once, which also proves that a row with empty notes printed
  // none.
  EXPECT_EQ(lines[3 + c.notes.size()], summaryTime("LP  subsolver time:", kZero, kZeroSecs));
}

INSTANTIATE_TEST_SUITE_P(Report, FooterMissingBounds, ::testing::ValuesIn(kMissing),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Footer, StepTimesOnlyWithDebug) {
  zanspace.step3time = 62.5;
  zanspace.debug = 1;
  const auto lines = footer(12, 4, 3, 5, 1);
  const std::size_t at = 3 + 17;  // after the message block and the seventeen time lines
  ASSERT_GE(lines.size(), at + 10);
  EXPECT_EQ(lines[at], "");
  EXPECT_EQ(lines[at + 1], phaseTime("on step1:", kZero, kZeroSecs));
  // The clock form is rounded to whole seconds, so 62.5 shows as 63, while the seconds field keeps
  // the fraction. Only step3 was set, so the sum has the same value.
  EXPECT_EQ(lines[at + 3], phaseTime("on step3:", "000:01:03", "         62.50"));
  EXPECT_EQ(lines[at + 8], phaseTime("on step8:", kZero, kZeroSecs));
  EXPECT_EQ(lines[at + 9], phaseTime("on all steps:", "000:01:03", "         62.50"));
  zanspace.debug = 0;
  // Without debug, exactly the blank line, the eight steps and their sum disappear.
  EXPECT_EQ(footer(12, 4, 3, 5, 1).size(), lines.size() - 10);
}

TEST_F(Footer, DerivedTimesAndCutStatistics) {
  ZanSpace& s = zanspace;
  s.lpsoltime = 3725.5;
  s.mipsoltime = 1.5;
  s.biltime = 2;
  s.abiltime = 0.5;
  s.cvxtime = 1;
  s.acvxtime = 0.25;
  s.timeassemble = 0.5;
  s.timesep = 0.25;
  s.preprobetime = 0.75;
  s.tighttime = 1;
  s.bilcuts = 12;
  s.envcuts = 3;
  s.envtime = 0.25;
  s.aenvtime = 0.25;
  s.cvxcuts = 7;
  s.nclqcutsgen = 1;
  s.nknapcutsgen = 2;
  s.nflowcutsgen = 3;
  s.numcrreds = 4;
  const auto lines = footer(12, 4, 3, 5, 1);
  ASSERT_EQ(lines.size(), 3u + 17 + 14);
  // 3725.5 rounds to 3726 seconds, which is 1 h, 2 min and 6 s.
  EXPECT_EQ(lines[3], summaryTime("LP  subsolver time:", "001:02:06", "       3725.50"));
  EXPECT_EQ(lines[4], summaryTime("MIP subsolver time:", "000:00:02", "          1.50"));
  // cutting = 2 + 0.25 + 1 + 0.5 + 0.25 - (0.5 + 0.25 + 0.25) = 3
  EXPECT_EQ(lines[6], summaryTime("Cutting time:", "000:00:03", "          3.00"));
  // the CPU time is negative here: the remainder is negative too and shown as zero
  EXPECT_EQ(lines[7], summaryTime("All other time:", kZero, kZeroSecs));
  // Tightening adds tighttime 1 and preprobetime 0.75.
  EXPECT_EQ(lines[16], phaseTime("on tightening:", "000:00:02", "          1.75"));
  EXPECT_EQ(lines[26], "    Bilinear                        12         2.00");
  EXPECT_EQ(lines[27], "    LD-Envelopes                     3         0.25");
  EXPECT_EQ(lines[29], "    Convexity                        7         1.00");
  // The count sums four fields: 1 + 2 + 3 + 4 = 10.
  EXPECT_EQ(lines[30], "    Integrality                     10         1.50");
}

TEST_F(Footer, RemainderOfTheCpuTime) {
  ZanSpace& s = zanspace;
  s.starttime = zantime_() - 100;
  s.lpsoltime = 10;
  s.nlpsoltime = 2;
  s.biltime = 4;  // cutting 4
  const auto lines = footer(12, 4, 3, 5, 1);
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[7].substr(0, 29), "  All other time:            ");
  // The remainder is 100 - 10 - 2 - 4 = 84. The tolerance covers the CPU time spent between the
  // two clock reads.
  EXPECT_NEAR(std::stod(lines[7].substr(54)), 84.0, 0.05);
}

TEST_F(Footer, NegativeCuttingCountsAsZero) {
  zanspace.starttime = zantime_() - 100;
  zanspace.amulttime = 5;  // more assembly time than generation time
  const auto lines = footer(12, 4, 3, 5, 1);
  EXPECT_EQ(lines[6], summaryTime("Cutting time:", kZero, kZeroSecs));
  // The remainder is 100 and not 105, so the negative cutting time is raised to zero before it is
  // subtracted.
  EXPECT_NEAR(std::stod(lines[7].substr(54)), 100.0, 0.05);
}

TEST_F(Footer, CounterOverflowFillsStars) {
  const auto lines = footer(123456789, 4, 3, 5, 1);
  // Nine digits do not fit the eight-character field, which is then filled with stars as in
  // Fortran output.
  EXPECT_EQ(lines[21], "  Total no. of ZaN iterations:********");
}

}  // namespace
