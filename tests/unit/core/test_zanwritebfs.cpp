/*
 * Checks what happens when a better solution is reported: a short line goes to the screen and the
 * summary, the full point with its dual values goes to the results file, and the bounds are stored
 * in zanspace. The fixture resets that shared state around each test and supplies a fixed
 * two-variable point, and report() fills in the arguments a test does not vary. Tests that report
 * more than once take the captured text in between, so that each check sees only the latest
 * output. The last part calls the table writers directly, without the fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_test_util.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "report_test_util.h"

namespace {

using zantest::CapturedUnits;
using zantest::kDebugUnit;

Array1<double> reals(const std::vector<double>& v) {
  Array1<double> a;
  EXPECT_EQ(zanmem::zanresizereal(a, static_cast<int>(v.size())), 0);
  for (int i = 1; i <= a.size(); ++i) a(i) = v[static_cast<std::size_t>(i - 1)];
  return a;
}

// Columns of the starred line: star, iteration, marker, open nodes, time, two bounds.
std::string star(const char* itera, const char* marker, const char* l, const char* lgap,
                 const char* u) {
  // The 3 is the number of open nodes that report() passes. The gap before the lower bound is a
  // parameter because it is two blanks for 5.00000 but three for 0.00000.
  return std::string("*") + itera + marker + "      " + "      3" + "        " + "000:00:00" +
         lgap + l + "   " + u;
}

// The listing for x = {1.5, -2}, including the closing record of one blank.
const std::vector<std::string> kVector = {
    " >>> Corresponding solution vector is:", " >>> Variable no.              Value",
    " >>>       1             1.5000000000000000000000     ",
    " >>>       2            -2.0000000000000000000000     ", " "};

std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class Bfs : public ::testing::Test {
 protected:
  void SetUp() override {
    zantest::resetReportState();
    ZanSpace& s = zanspace;
    s.prlevel = 1;
    s.summary = 1;
    s.results = 1;
    s.norig = 2;
    s.morig = 1;
    s.numprint = 2;
    s.starttime = 1e9;  // elapsed CPU time negative: shown as 000:00:00
  }
  void TearDown() override { zantest::resetReportState(); }
  // zub is passed twice, as the upper bound and as the value of the point itself; the pool test
  // calls the routine directly to make them differ. A flag of 0 puts a + into the starred line,
  // and the default 1 leaves that column blank.
  void report(int itera, double zlbest, double zub, int dual = 1, int flag = 1) {
    zanwritebfs_(2, itera, 3, 4, zlbest, zub, zub, x, marg, price, 0, dual, flag);
  }
  Array1<double> x = reals({1.5, -2});
  Array1<double> marg = reals({0.5, -1});
  Array1<double> price = reals({2});
  CapturedUnits units;
};

TEST_F(Bfs, SearchIncumbentEverywhere) {
  report(7, 5, 12, 1, 0);
  const std::string line = star("         7", "+", "   5.00000    ", "  ", "   12.0000    ");
  EXPECT_EQ(CapturedUnits::take(zanio::kScreen), std::vector<std::string>{line});
  EXPECT_EQ(CapturedUnits::take(zanio::kSummary), std::vector<std::string>{line});
  // With summary, results and screen output all switched on, one report has to reach every
  // destination; the dual table follows directly after the blank record that ends the solution
  // vector.
  const auto expected = join(
      join({"", " >>> Better Solution Found at Iteration           7",
            " >>> Objective value is:           12.000000000000000000000     "},
           kVector),
      {" >>> Corresponding dual solution vector is:", " >>> Variable no.              Marginal",
       " >>>       1            0.50000000000000000000000     ",
       " >>>       2            -1.0000000000000000000000     ",
       " >>> Constraint no.            Price",
       " >>>       1             2.0000000000000000000000     ", " "});
  EXPECT_EQ(CapturedUnits::take(zanio::kResults), expected);
  EXPECT_DOUBLE_EQ(zanspace.validlb, 5);
  EXPECT_DOUBLE_EQ(zanspace.validub, 12);
}

TEST_F(Bfs, SmallImprovementNotAnnouncedButRecorded) {
  report(7, 5, 10);
  // Both takes discard the output of the first report, so the checks below see only the second
  // one.
  CapturedUnits::take(zanio::kScreen);
  CapturedUnits::take(zanio::kResults);
  // A gain of 5e-6 on a value of 10 is too small for a screen line, yet the results file must
  // still get the point. The gain of about 0.01 further down is announced again.
  report(8, 5, 9.999995);
  EXPECT_EQ(CapturedUnits::takeText(zanio::kScreen), "");
  const auto res = CapturedUnits::take(zanio::kResults);
  ASSERT_GE(res.size(), 3u);
  EXPECT_EQ(res[1], " >>> Better Solution Found at Iteration           8");
  report(9, 5, 9.99);
  EXPECT_EQ(CapturedUnits::take(zanio::kScreen).size(), 1u);
}

TEST_F(Bfs, InfiniteValueNeverAnnounced) {
  // 1e51 stands for infinity here, so there is no value to show.
  report(7, -1e51, 1e51);
  EXPECT_EQ(CapturedUnits::takeText(zanio::kScreen), "");
}

TEST_F(Bfs, StartingPoint) {
  zanspace.debug = 1;
  // The iteration number selects the wording: -2 means the starting point and -1 a point from
  // preprocessing. The debug unit gets the same sentence behind the >>> prefix.
  report(-2, -1e51, 12);
  const std::vector<std::string> line{" Starting solution is feasible with a value of     12.0000000000     "};
  EXPECT_EQ(CapturedUnits::take(zanio::kScreen), line);
  EXPECT_EQ(CapturedUnits::take(zanio::kSummary), line);
  EXPECT_EQ(CapturedUnits::take(kDebugUnit),
            std::vector<std::string>{" >>> Starting solution is feasible with a value of     12.0000000000     "});
  const auto res = CapturedUnits::take(zanio::kResults);
  ASSERT_GE(res.size(), 2u);
  EXPECT_EQ(res[0], " >>> Starting solution is feasible");
  EXPECT_EQ(res[1], " >>> Objective value is:           12.000000000000000000000     ");
}

TEST_F(Bfs, PreprocessingPointOnlyWhenAnnounced) {
  report(-1, -1e51, 12);
  EXPECT_EQ(CapturedUnits::take(zanio::kScreen),
            std::vector<std::string>{" Preprocessing found feasible solution with value  12.0000000000     "});
  EXPECT_EQ(CapturedUnits::take(zanio::kResults)[0], " >>> Preprocessing found feasible solution");
  // Repeating the same value brings no improvement, so the screen stays empty while the results
  // file receives the point once more.
  report(-1, -1e51, 12);
  EXPECT_EQ(CapturedUnits::takeText(zanio::kScreen), "");
  EXPECT_EQ(CapturedUnits::take(zanio::kResults)[0], " >>> Preprocessing found feasible solution");
}

TEST_F(Bfs, MaximisationUserSigns) {
  // Inside, the objective is minimised with its sign reversed, so signs are turned back for
  // output. The marginals 0.5 and -1 print as -0.5 and 1, and the price 2 prints as -2.
  zanspace.maximize = 1;
  zanspace.numprintdual = -1;
  report(7, -12, -10);
  // internal bounds (-12, -10 -> threshold) become lower 10, upper 12
  EXPECT_EQ(CapturedUnits::take(zanio::kScreen),
            std::vector<std::string>{star("         7", " ", "   10.0000    ", "  ", "   12.0000    ")});
  const auto res = CapturedUnits::take(zanio::kResults);
  // Three opening lines, five for the vector and seven for the dual table make 15. That puts the
  // marginals at 10 and 11 and the price at 13, after its heading at 12.
  ASSERT_EQ(res.size(), 15u);
  EXPECT_EQ(res[2], " >>> Objective value is:           10.000000000000000000000     ");
  EXPECT_EQ(res[10], " >>>       1            -.50000000000000000000000     ");
  EXPECT_EQ(res[11], " >>>       2             1.0000000000000000000000     ");
  EXPECT_EQ(res[13], " >>>       1            -2.0000000000000000000000     ");
}

TEST_F(Bfs, PoolShowsThePointJustFound) {
  zanspace.numsol = 5;
  // The bound is 12 but this point has the value 14, and it is 14 that must appear in the line.
  zanwritebfs_(2, 7, 3, 4, 5, 12, 14, x, marg, price, 0, 1, 1);
  EXPECT_EQ(CapturedUnits::take(zanio::kScreen),
            std::vector<std::string>{star("         7", " ", "   5.00000    ", "  ", "   14.0000    ")});
}

TEST_F(Bfs, BoundsBelowOneAndNegligible) {
  report(7, 1e-12, 0.5);
  EXPECT_EQ(CapturedUnits::take(zanio::kScreen),
            std::vector<std::string>{star("         7", " ", "   0.00000    ", "   ", "  0.500000    ")});
  // The lower bound is shown as 0.00000, but the stored one must keep its exact value.
  EXPECT_DOUBLE_EQ(zanspace.validlb, 1e-12);
}

struct IntCase {
  const char* name;
  double zlbest, zub, lb, ub;
};
// With an integral objective a lower bound of 3.2 rises to 4 and an upper bound of 7.5 falls to 7.
// The value 7.9999999999 is 8 up to rounding error, so going down to 7 would cut off a real
// solution and it is kept. In the last case 6.2 would rise to 7, beyond the upper bound, so the
// given 6.2 is expected to stay.
constexpr IntCase kInt[] = {
    {"just_below_integer_kept", 3.2, 7.9999999999, 4, 7.9999999999},
    {"fraction_rounded_down", 3.2, 7.5, 4, 7},
    {"lower_capped_by_upper", 6.2, 6.5, 6.2, 6},
};

class BfsIntegral : public Bfs, public ::testing::WithParamInterface<IntCase> {};

TEST_P(BfsIntegral, BoundsFollowTheIntegralObjective) {
  zanspace.objisint = 1;
  // Only the stored bounds matter here, so all output is switched off.
  zanspace.prlevel = zanspace.summary = zanspace.results = 0;
  report(7, GetParam().zlbest, GetParam().zub);
  EXPECT_DOUBLE_EQ(zanspace.validlb, GetParam().lb);
  EXPECT_DOUBLE_EQ(zanspace.validub, GetParam().ub);
}

INSTANTIATE_TEST_SUITE_P(Report, BfsIntegral, ::testing::ValuesIn(kInt),
                         [](const auto& i) { return std::string(i.param.name); });

// An incumbent whose integers hold only to the tolerance: the objective x1 + 3 x2 on integer
// columns, the point's x2 a few millionths off 0. Its upper bound goes down to the integer
// below it only where that integer is not below the objective at the point's integers rounded.
struct PointCase {
  const char* name;
  double x1, x2, zlbest, lb, ub;
};
constexpr PointCase kPoint[] = {
    // -9.0000125: the integer below, -10, is no value of any point; -9.0000125 stays.
    {"below_its_integral_value_kept", -9, -4.16e-6, -9.99991, -9.0000124800000004,
     -9.0000124800000004},
    // -8.9999875 lies above its integral value -9: rounded down to it.
    {"above_its_integral_value_rounded", -9, 4.16e-6, -9.99991, -9, -9},
    {"integral_point_kept", -9, 0, -9.99991, -9, -9},
};

class BfsIntegralPoint : public Bfs, public ::testing::WithParamInterface<PointCase> {};

TEST_P(BfsIntegralPoint, UpperBoundNotBelowThePointsIntegralValue) {
  ZanSpace& s = zanspace;
  s.objisint = 1;
  s.prlevel = s.summary = s.results = 0;
  // This s is a different global from the local reference to zanspace. One linear row is enough,
  // as it holds the objective x1 + 3 x2 from which the value at the rounded point is worked out.
  zannlpcore::s.mlin = 1;
  s.alin = reals({1, 3});
  (void)zanmem::zanresizeint(s.jalin, 2);
  (void)zanmem::zanresizeint(s.ialin, 2);
  // Columns and row starts are 1-based: the only row covers entries 1 and 2, so the closing start
  // is 3.
  s.jalin(1) = 1, s.jalin(2) = 2, s.ialin(1) = 1, s.ialin(2) = 3;
  const PointCase& c = GetParam();
  x(1) = c.x1, x(2) = c.x2;
  // The value passed in has to be the objective at x, computed with the same coefficients as the
  // row above.
  report(7, c.zlbest, c.x1 + 3 * c.x2);
  EXPECT_DOUBLE_EQ(s.validlb, c.lb);
  EXPECT_DOUBLE_EQ(s.validub, c.ub);
  // Puts the global back to its defaults so that the row does not reach later tests. The checks
  // above are not fatal, so this runs even when one of them fails.
  zannlpcore::s = {};
}

INSTANTIATE_TEST_SUITE_P(Report, BfsIntegralPoint, ::testing::ValuesIn(kPoint),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Bfs, InsideTheInfeasibilityAnalysisNothingWritten) {
  // This flag silences the output only: the bounds are still updated, and the vector writer obeys
  // it as well when called directly.
  zanspace.iiscall = 1;
  report(7, 5, 12);
  EXPECT_EQ(CapturedUnits::takeText(zanio::kScreen), "");
  EXPECT_EQ(CapturedUnits::takeText(zanio::kResults), "");
  EXPECT_DOUBLE_EQ(zanspace.validub, 12);
  zanwritebfsvec_(x, 2, zanio::kResults);
  EXPECT_EQ(CapturedUnits::takeText(zanio::kResults), "");
}

TEST_F(Bfs, TimeFileRecordsTheIterationAsBestNode) {
  zantest::TempDir dir;
  zanspace.timefile.assign(dir.file("tim.lst"));
  zanspace.problemname.assign("p");
  zanspace.times = 1;
  zanspace.missingbounds = 0;
  report(7, 5, 12);
  const auto t = zantest::tokens(zantest::splitLines(zantest::readFile(dir.file("tim.lst")))[0]);
  // Guards the indexing below. Tokens 10 and 11 both carry the iteration 7, and token 12 is the 4
  // that report() passes after the open nodes.
  ASSERT_GE(t.size(), 13u);
  EXPECT_EQ(t[7], "9");
  EXPECT_EQ(t[10], "7");
  EXPECT_EQ(t[11], "7");
  EXPECT_EQ(t[12], "4");
}

// ---- Tables ----------------------------------------------------------------------------

TEST(BfsTables, VectorWithoutEntries) {
  zantest::resetReportState();
  zanio::startcapture(zanio::kResults);
  // With a count of 0 the headings still appear, and a bare >>> line takes the place of the
  // entries.
  zanwritebfsvec_(Array1<double>{}, 0, zanio::kResults);
  EXPECT_EQ(zantest::splitLines(zanio::endcapture(zanio::kResults)),
            (std::vector<std::string>{" >>> Corresponding solution vector is:",
                                      " >>> Variable no.              Value", " >>> ", " "}));
}

struct DualCase {
  const char* name;
  // nd limits how many marginals and prices are listed, with -1 for all of them and 0 for no
  // table; m is the number of constraints.
  int nd, m, flag, nodeopt;
  std::vector<std::string> lines;
};

// With nd = 2 only the prices 3 and 4 of three are listed, but still the single marginal, since
// there is one variable. A flag of 0 changes the heading and prints zeros in place of the values
// passed in, a nodeopt of -3 suppresses the table even with nd = -1, and m = 0 drops the price
// section together with its heading.
const DualCase kDual[] = {
    {"no_point_no_table", -1, 3, 1, -3, {}},
    {"none_asked", 0, 3, 1, 4, {}},
    {"prices_limited", 2, 3, 1, 4,
     {" >>> Corresponding dual solution vector is:", " >>> Variable no.              Marginal",
      " >>>       1             1.0000000000000000000000     ",
      " >>> Constraint no.            Price",
      " >>>       1             3.0000000000000000000000     ",
      " >>>       2             4.0000000000000000000000     ", " "}},
    {"no_duals_zeros", -1, 3, 0, 4,
     {" >>> No dual information is available", " >>> Variable no.              Marginal",
      " >>>       1             0.0000000000000000000000     ",
      " >>> Constraint no.            Price",
      " >>>       1             0.0000000000000000000000     ",
      " >>>       2             0.0000000000000000000000     ",
      " >>>       3             0.0000000000000000000000     ", " "}},
    {"no_constraints", -1, 0, 1, 4,
     {" >>> Corresponding dual solution vector is:", " >>> Variable no.              Marginal",
      " >>>       1             1.0000000000000000000000     ", " "}},
};

class DualTable : public ::testing::TestWithParam<DualCase> {};

TEST_P(DualTable, ListsMarginalsAndPrices) {
  const DualCase& c = GetParam();
  zanio::startcapture(zanio::kResults);
  // The same arrays serve every case, so zeros or shorter lists in the output come from the
  // arguments and not from the data.
  zanwritedual_(reals({1}), reals({3, 4, 5}), 1, c.nd, c.m, zanio::kResults, c.flag, 0, c.nodeopt);
  EXPECT_EQ(zantest::splitLines(zanio::endcapture(zanio::kResults)), c.lines);
}

INSTANTIATE_TEST_SUITE_P(Report, DualTable, ::testing::ValuesIn(kDual),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(BfsTables, ObjectiveLineAppendedToTheFile) {
  zantest::resetReportState();
  zantest::TempDir dir;
  const std::string file = dir.file("res.lst");
  zantest::writeFile(file, "The best solution found is:\n  x 1\n");
  // 260 is a limit on the length of the name, which itself ends at its NUL. The existing text must
  // survive, with a blank line before the new one.
  zanprintobj_(file.c_str(), 260, 12.5);
  EXPECT_EQ(zantest::readFile(file),
            "The best solution found is:\n  x 1\n\n"
            "The above solution has an objective value of:  12.500000000000000000000     \n");
}

}  // namespace
