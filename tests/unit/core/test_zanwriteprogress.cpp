/*
 * Checks the progress log of the search: title lines, the line for an iteration, the final bounds
 * and a few small helpers. Expected lines are built from fixed-width pieces, because column
 * positions are part of the result. The fixture resets the global zanspace, switches screen lines
 * on and makes the elapsed time print as zero. The writers keep state there too: validlb remembers
 * the best lower bound reported, so the order of calls within a test matters. Reading a unit
 * empties its capture, which lets a test look at one call at a time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_test_util.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "report_test_util.h"

namespace {

using zantest::CapturedUnits;
using zantest::kDebugUnit;
using zantest::kRule;

// Pieces of a progress line by columns: 1 star, 2-11 iteration, 12 marker, 13-18, 19-25 open
// nodes, 26-33, 34-42 time, then the two bound fields.
std::string lead(const char* itera, const char* marker, const char* open) {
  // Callers pad itera to ten characters and open to seven; the piece is then 42 characters long
  // and ends with the time.
  return std::string(" ") + itera + marker + "      " + open + "        " + "000:00:00";
}

class Progress : public ::testing::Test {
 protected:
  void SetUp() override {
    zantest::resetReportState();
    // With prlevel 0 the progress line stays off the screen, which the debug test relies on.
    zanspace.prlevel = 1;
    zanspace.starttime = 1e9;  // CPU time since the start is negative: shown as 000:00:00
  }
  void TearDown() override { zantest::resetReportState(); }
  CapturedUnits units;
};

TEST_F(Progress, TitleLinesGoWhereAsked) {
  zanwriteheader2_(3, 0, 10, 1, 1, 1, 0, kDebugUnit);
  const std::string title = std::string("  Iteration") + "    " + "Open nodes" + "       " +
                            "Total time" + "    " + "Lower bound" + "      " + "Upper bound";
  EXPECT_EQ(CapturedUnits::take(zanio::kScreen), (std::vector<std::string>{kRule, title}));
  EXPECT_EQ(CapturedUnits::take(zanio::kSummary), (std::vector<std::string>{kRule, title}));
  EXPECT_EQ(CapturedUnits::take(zanio::kResults), (std::vector<std::string>{kRule}));
  zanwriteheader2_(3, 0, 10, 0, 0, 0, 0, kDebugUnit);
  EXPECT_EQ(CapturedUnits::takeText(zanio::kScreen), "");
  EXPECT_EQ(CapturedUnits::takeText(zanio::kSummary), "");
}

// One call of zanwrite_ together with the zanspace fields that affect it. Bounds are given in the
// stored sign, and expected holds the whole line with its trailing blanks.
struct LineCase {
  const char* name;
  int nodeopt, maximize, objisint, numsol, flag;
  double zlbest, zub, zubreduce, objadd, hizub;
  std::string expected;
};

// A lower bound below one starts one column further right and the gap after it shrinks, so the
// upper bound stays in place. Without an incumbent, zubreduce 20 limits the printed lower bound:
// 30 becomes 19.9980, while 3 stays. Under maximisation -12 and -10 change places and sign and
// print as 10 and 12. With numsol 5, hizub 9 replaces the upper bound 12.
const LineCase kLines[] = {
    {"minimisation", 4, 0, 0, 1, 1, 5, 12, 1e51, 0, -1e51,
     lead("        12", " ", "      5") + "  " + "   5.00000    " + "   " + "   12.0000    "},
    {"keepalive_marker", 4, 0, 0, 1, 0, 5, 12, 1e51, 0, -1e51,
     lead("        12", "+", "      5") + "  " + "   5.00000    " + "   " + "   12.0000    "},
    {"lower_below_one_moves_right", 4, 0, 0, 1, 1, 0.5, 12, 1e51, 0, -1e51,
     lead("        12", " ", "      5") + "   " + "  0.500000    " + "  " + "   12.0000    "},
    {"upper_below_one_moves_right", 4, 0, 0, 1, 1, -3, 0.25, 1e51, 0, -1e51,
     lead("        12", " ", "      5") + "  " + "  -3.00000    " + "    " + "  0.250000    "},
    {"no_incumbent_shows_infinity", -3, 0, 0, 1, 1, 3, 1e51, 20, 0, -1e51,
     lead("        12", " ", "      5") + "  " + "   3.00000    " + "   " + "  0.100000E+52"},
    {"no_incumbent_lower_capped_by_threshold", -3, 0, 0, 1, 1, 30, 1e51, 20, 0, -1e51,
     lead("        12", " ", "      5") + "  " + "   19.9980    " + "   " + "  0.100000E+52"},
    {"maximisation_swaps_and_negates", 2, 1, 0, 1, 1, -12, -10, 1e51, 0, -1e51,
     lead("        12", " ", "      5") + "  " + "   10.0000    " + "   " + "   12.0000    "},
    {"integral_objective_rounds_lower_up", 4, 0, 1, 1, 1, 3.2, 5, 1e51, 0, -1e51,
     lead("        12", " ", "      5") + "  " + "   4.00000    " + "   " + "   5.00000    "},
    {"objective_constant_added", 4, 0, 0, 1, 1, 5, 12, 1e51, 100, -1e51,
     lead("        12", " ", "      5") + "  " + "   105.000    " + "   " + "   112.000    "},
    {"pool_threshold_lowers_upper", 4, 0, 0, 5, 1, 5, 12, 1e51, 0, 9,
     lead("        12", " ", "      5") + "  " + "   5.00000    " + "   " + "   9.00000    "},
};

class ProgressLine : public Progress, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ProgressLine, HasTheLogColumns) {
  const LineCase& c = GetParam();
  zanspace.maximize = c.maximize;
  zanspace.objisint = c.objisint;
  zanspace.numsol = c.numsol;
  zanspace.objadd = c.objadd;
  zanspace.hizub = c.hizub;
  zanspace.summary = 1;
  // The constants 12 and 5 come back in the line as the iteration and the open nodes.
  zanwrite_(3, 7, c.zlbest, c.zub, c.zubreduce, c.nodeopt, 12, 5, c.flag);
  EXPECT_EQ(CapturedUnits::take(zanio::kScreen), std::vector<std::string>{c.expected});
  EXPECT_EQ(CapturedUnits::take(zanio::kSummary), std::vector<std::string>{c.expected});
  EXPECT_EQ(CapturedUnits::takeText(kDebugUnit), "");
}

INSTANTIATE_TEST_SUITE_P(Report, ProgressLine, ::testing::ValuesIn(kLines),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Progress, IntegralObjectiveKeepsTheStoredBound) {
  zanspace.objisint = 1;
  zanwrite_(3, 7, 3.2, 5, 1e51, 4, 12, 5, 1);
  // Rounding 3.2 up to 4 is done for print only; the stored bound stays as passed.
  EXPECT_DOUBLE_EQ(zanspace.validlb, 3.2);
  EXPECT_DOUBLE_EQ(zanspace.validub, 1e51);  // only read by the progress line
}

TEST_F(Progress, ReportedLowerBoundNeverFalls) {
  zanwrite_(3, 7, 7, 12, 1e51, 4, 12, 5, 1);
  // Drops the first line so that only the second call is compared.
  CapturedUnits::take(zanio::kScreen);
  zanwrite_(3, 7, 6, 12, 1e51, 4, 13, 5, 1);
  // The second call brings 6, but the larger 7 from the first is printed again.
  EXPECT_EQ(CapturedUnits::take(zanio::kScreen),
            std::vector<std::string>{lead("        13", " ", "      5") + "  " +
                                     "   7.00000    " + "   " + "   12.0000    "});
  EXPECT_DOUBLE_EQ(zanspace.validlb, 7);
}

TEST_F(Progress, DebugUnitAboveNineteenWithTraceAboveNine) {
  zanspace.prlevel = 0;
  zanspace.debug = 20;
  zanwrite_(3, 7, 5, 12, 1e51, 4, 12, 5, 1);
  const auto lines = CapturedUnits::take(kDebugUnit);
  // Nine trace lines come first, then the progress line itself.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], " >>> entered zanwrite with");
  EXPECT_EQ(lines[1], " >>> nodeopt     =            4");
  EXPECT_EQ(lines[8].substr(0, 19), " >>> objadd      = ");
  EXPECT_EQ(lines[9], lead("        12", " ", "      5") + "  " + "   5.00000    " + "   " +
                          "   12.0000    ");
  EXPECT_EQ(CapturedUnits::takeText(zanio::kScreen), "");
}

TEST_F(Progress, InsideTheInfeasibilityAnalysisOnlyANotice) {
  zantest::TempDir dir;
  zanspace.timefile.assign(dir.file("tim.lst"));
  zanspace.times = 1;
  zanspace.summary = 1;
  // With iiscall set, the notice replaces the progress line; the time file gets no text although
  // times is on, and validlb does not take up the 5 that is passed.
  zanspace.iiscall = 1;
  zanwrite_(3, 7, 5, 12, 1e51, 4, 12, 5, 1);
  EXPECT_EQ(CapturedUnits::take(zanio::kScreen),
            std::vector<std::string>{" Still searching for an IIS"});
  EXPECT_EQ(CapturedUnits::take(zanio::kSummary),
            std::vector<std::string>{" Still searching for an IIS"});
  EXPECT_EQ(zantest::readFile(dir.file("tim.lst")), "");
  EXPECT_DOUBLE_EQ(zanspace.validlb, -1e51);
}

TEST_F(Progress, RefreshesTheTimeFileWithStatusNine) {
  zantest::TempDir dir;
  zanspace.timefile.assign(dir.file("tim.lst"));
  zanspace.problemname.assign("it0");
  zanspace.times = 1;
  zanspace.norig = 2;
  zanspace.morig = 2;
  zanspace.mref = 3;
  zanspace.missingbounds = 0;
  zanwrite_(3, 7, 5, 12, 1e51, 4, 12, 5, 1);
  const auto lines = zantest::splitLines(zantest::readFile(dir.file("tim.lst")));
  ASSERT_EQ(lines.size(), 2u);
  const auto t = zantest::tokens(lines[0]);
  ASSERT_GE(t.size(), 13u);
  // The first thirteen fields are compared and later ones left open. Status 9 goes with the note
  // about an intermediate result; 12 is the iteration and 7 the second argument of the call.
  EXPECT_EQ(std::vector<std::string>(t.begin(), t.begin() + 13),
            (std::vector<std::string>{"it0", "2", "2", "3", "3", "5.00000000000", "12.0000000000",
                                      "9", "4", "0", "12", "4", "7"}));
  EXPECT_EQ(lines[1], "         Intermediate result: solution may not be optimal.");
}

// ---- Final gaps ------------------------------------------------------------------------

class FinalGaps : public Progress {};

TEST_F(FinalGaps, AfterASettledPresolveOneBoundLine) {
  zanspace.summary = 1;
  zanspace.results = 1;
  int status = 1;
  // The iteration count -1 selects the short form: one bound line on each unit and no progress
  // line.
  zanwritefinalgaps_(4, 5, 1e51, status, -1, 0, 1);
  const std::vector<std::string> bound{" Lower bound is  4.00000000000     "};
  EXPECT_EQ(CapturedUnits::take(zanio::kScreen), bound);
  EXPECT_EQ(CapturedUnits::take(zanio::kSummary), bound);
  EXPECT_EQ(CapturedUnits::take(zanio::kResults), bound);
  EXPECT_EQ(status, 1);
}

TEST_F(FinalGaps, MaximisationPrintsTheUpperBound) {
  zanspace.maximize = 1;
  int status = 1;
  // The stored lower bound -8 becomes the upper bound 8 once the sign is turned.
  zanwritefinalgaps_(-8, -7.5, 1e51, status, -1, 0, 1);
  EXPECT_EQ(CapturedUnits::take(zanio::kScreen),
            std::vector<std::string>{" Upper bound is  8.00000000000     "});
}

TEST_F(FinalGaps, AfterTheSearchAProgressLineAndThePairPutBack) {
  zanspace.validlb = 2;
  int status = 1;
  zanwritefinalgaps_(5, 12, 1e51, status, 40, 9, 1);
  EXPECT_EQ(CapturedUnits::take(zanio::kScreen),
            std::vector<std::string>{lead("        40", " ", "      0") + "  " + "   5.00000    " +
                                     "   " + "   12.0000    "});
  // The 2 set before the call must be back afterwards, although the line shows 5: the final report
  // borrows the pair of bounds and must not alter it.
  EXPECT_DOUBLE_EQ(zanspace.validlb, 2);
  EXPECT_DOUBLE_EQ(zanspace.validub, 1e51);
}

struct SilentCase {
  const char* name;
  int itera, prfreq;
};
// A prfreq of 1000000 leaves progress lines on, so the first two rows are silent because of itera
// alone; the third has an ordinary count but prfreq 0.
constexpr SilentCase kSilent[] = {
    {"zero_iterations", 0, 1000000}, {"early_stop", -2, 1000000}, {"no_progress_lines", 40, 0}};

class FinalGapsSilent : public FinalGaps, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(FinalGapsSilent, WritesNoLine) {
  zanspace.prfreq = GetParam().prfreq;
  int status = 3;
  zanwritefinalgaps_(5, 12, 1e51, status, GetParam().itera, 9, 1);
  EXPECT_EQ(CapturedUnits::takeText(zanio::kScreen), "");
}

INSTANTIATE_TEST_SUITE_P(Report, FinalGapsSilent, ::testing::ValuesIn(kSilent),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(FinalGaps, ProvenInfeasibleSaysSo) {
  zanspace.missingbounds = 0;
  zanspace.results = 1;
  int status = 1;
  // Both bounds at 1e51 with nodeopt -3 and status 1 count as proof here, with missingbounds at 0.
  // The results file gets the verdict but no progress line.
  zanwritefinalgaps_(1e51, 1e51, 1e51, status, 30, -3, 0);
  EXPECT_EQ(CapturedUnits::take(zanio::kScreen),
            (std::vector<std::string>{
                lead("        30", " ", "      0") + "  " + "  0.100000E+52" + "   " +
                    "  0.100000E+52",
                " Problem is infeasible"}));
  EXPECT_EQ(CapturedUnits::take(zanio::kResults),
            std::vector<std::string>{" Problem is infeasible"});
}

TEST_F(FinalGaps, StatusChangesRemain) {
  zanspace.validlb = 10;
  int status = 1;
  // The lower bound 10 lies above the upper bound 9.9, and status changes from 1 to 5.
  zanwritefinalgaps_(10, 9.9, 1e51, status, 30, 4, 1);
  EXPECT_EQ(status, 5);
  zanspace.maxtime = -9999;
  // The first call wrote 5 into status through the reference, so it is set back before the second.
  status = 1;
  zanwritefinalgaps_(10, 12, 1e51, status, 30, 4, 1);
  EXPECT_EQ(status, 9);
}

TEST_F(FinalGaps, NegligibleBoundPrintedAsZero) {
  int status = 1;
  zanwritefinalgaps_(1e-11, 1, 1e51, status, -1, 0, 1);
  EXPECT_EQ(CapturedUnits::take(zanio::kScreen),
            std::vector<std::string>{" Lower bound is  0.00000000000     "});
}

// ---- Small helpers ---------------------------------------------------------------------

struct ReasonableCase {
  const char* name;
  double x, epsa, expected;
};
// The limit for zero follows epsa: at 1e-6 it lies between 1e-11 and 2e-10, at 1e-11 between 9e-13
// and 5e-12. Values above it come back unchanged, which is why the test can compare exactly.
constexpr ReasonableCase kReasonable[] = {
    {"tiny_is_zero", 1e-11, 1e-6, 0},       {"above_cap", 2e-10, 1e-6, 2e-10},
    {"small_epsa_lowers_cap", 5e-12, 1e-11, 5e-12}, {"below_small_cap", 9e-13, 1e-11, 0},
    {"negative_tiny", -1e-11, 1e-6, 0},     {"ordinary", 3.5, 1e-6, 3.5}};

class Reasonable : public ::testing::TestWithParam<ReasonableCase> {};

TEST_P(Reasonable, ZeroesNegligibleValues) {
  EXPECT_EQ(zanprintreasonable_(GetParam().x, GetParam().epsa), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Report, Reasonable, ::testing::ValuesIn(kReasonable),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ReportHelpers, HourDigitsAndRule) {
  EXPECT_EQ(zanintochar_(0), "000");
  EXPECT_EQ(zanintochar_(7), "007");
  EXPECT_EQ(zanintochar_(999), "999");
  // Above 999 three digits no longer suffice and stars take their place.
  EXPECT_EQ(zanintochar_(1000), "***");
  // There is no fixture here to capture output, so the test opens and closes the capture itself.
  zanio::startcapture(zanio::kResults);
  zanwritesubmem_(1, 2, 3, zanio::kResults);
  EXPECT_EQ(zanio::endcapture(zanio::kResults), kRule + "\n");
}

}  // namespace
