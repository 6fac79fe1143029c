/*
 * Checks the report lines of the local searches: the line for one finished search and the table
 * that groups the values found. Each test sets switches in the global zanspace or passes them
 * along, calls the writer and then reads the output units separately, so that text on a wrong unit
 * shows up as well. The fixture resets zanspace before and after, since the switches would
 * otherwise leak into the next test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "report_test_util.h"

namespace {

using zantest::CapturedUnits;
using zantest::kDebugUnit;

// Copies a zero-based vector into a one-based Array1. EXPECT is used because ASSERT cannot leave a
// function that returns a value.
Array1<double> reals(const std::vector<double>& v) {
  Array1<double> a;
  EXPECT_EQ(zanmem::zanresizereal(a, static_cast<int>(v.size())), 0);
  for (int i = 1; i <= a.size(); ++i) a(i) = v[static_cast<std::size_t>(i - 1)];
  return a;
}

// Assigns no entry, so tests may read only positions that the tested call has written.
Array1<int> ints(int n) {
  Array1<int> a;
  EXPECT_EQ(zanmem::zanresizeint(a, n), 0);
  return a;
}

class Local : public ::testing::Test {
 protected:
  void SetUp() override {
    zantest::resetReportState();
    // The point has two variables, which fixes the number of rows in its listing.
    zanspace.norig = 2;
  }
  void TearDown() override { zantest::resetReportState(); }
  CapturedUnits units;
};

// The trailing blanks belong to the expected text: they keep the room that an exponent takes, as
// in 0.100000000000E+52.
const std::string kScreen12 =
    " Heuristic iteration     3  terminated with value  12.5000000000    ";
const std::string kFile12 =
    " >>> Heuristic iteration     3  terminated with value 12.500000000000000000000     ";

TEST_F(Local, ScreenLineWhateverTheLogLevel) {
  zanwritelocal_(3, reals({1.5, -2}), 12.5);
  EXPECT_EQ(CapturedUnits::take(zanio::kScreen), std::vector<std::string>{kScreen12});
  EXPECT_EQ(CapturedUnits::takeText(zanio::kSummary), "");
  EXPECT_EQ(CapturedUnits::takeText(zanio::kResults), "");
  EXPECT_EQ(CapturedUnits::takeText(kDebugUnit), "");
}

TEST_F(Local, ResultsFileGetsThePoint) {
  zanspace.results = 1;
  zanspace.summary = 1;
  zanwritelocal_(3, reals({1.5, -2}), 12.5);
  EXPECT_EQ(CapturedUnits::take(zanio::kSummary), std::vector<std::string>{kFile12});
  EXPECT_EQ(CapturedUnits::take(zanio::kResults),
            (std::vector<std::string>{
                kFile12,
                " >>> Corresponding solution vector is:",
                " >>> Variable no.              Value",
                " >>>       1             1.5000000000000000000000     ",
                " >>>       2            -2.0000000000000000000000     ",
                " "}));
}

TEST_F(Local, MaximisationAndFailedSearch) {
  zanspace.maximize = 1;
  // With maximize set the stored value is negated for print, so -12.5 appears as 12.5.
  zanwritelocal_(4, reals({0, 0}), -12.5);
  zanspace.maximize = 0;
  zanwritelocal_(5, reals({0, 0}), 1e51);
  EXPECT_EQ(CapturedUnits::take(zanio::kScreen),
            (std::vector<std::string>{
                " Heuristic iteration     4  terminated with value  12.5000000000    ",
                " Heuristic iteration     5  terminated with value 0.100000000000E+52"}));
}

TEST_F(Local, DebugUnitGetsLineAndFromFortyThePoint) {
  zanspace.debug = 1;
  zanwritelocal_(3, reals({1.5, -2}), 12.5);
  EXPECT_EQ(CapturedUnits::take(kDebugUnit), std::vector<std::string>{kFile12});
  zanspace.debug = 40;
  zanwritelocal_(3, reals({1.5, -2}), 12.5);
  // Six lines are the result line, two headings, two variables and the closing blank.
  EXPECT_EQ(CapturedUnits::take(kDebugUnit).size(), 6u);
}

struct SumCase {
  const char* name;
  int maximize;
  std::vector<double> values;
  std::vector<std::string> lines;
};

const SumCase kSums[] = {
    {"tolerance_measured_from_group_start", 0, {5.0, 5.000004, 5.000012},
     {"", " Local search found the following     2  distinct solution value(s):",
      " 5.00001200000             2  times", " 5.00000000000             1  times"}},
    {"failed_search_own_group", 0, {3, 1e51, 3},
     {"", " Local search found the following     2  distinct solution value(s):",
      "0.100000000000E+52         1  times", " 3.00000000000             2  times"}},
    {"maximisation_smallest_first", 1, {-5, -7, -6, -5},
     {"", " Local search found the following     3  distinct solution value(s):",
      " 5.00000000000             2  times", " 6.00000000000             1  times",
      " 7.00000000000             1  times"}},
};

class LocalSummary : public Local, public ::testing::WithParamInterface<SumCase> {};

TEST_P(LocalSummary, GroupsDistinctValues) {
  const SumCase& c = GetParam();
  zanspace.maximize = c.maximize;
  const int n = static_cast<int>(c.values.size());
  // Each value may form a group of its own, so the result arrays need n entries.
  Array1<int> idx = ints(n), counts = ints(n);
  Array1<double> distinct = reals(std::vector<double>(c.values.size(), 0.0));
  zanwritelocalsum_(1, 1, 0, kDebugUnit, reals(c.values), n, idx, distinct, counts);
  const auto screen = CapturedUnits::take(zanio::kScreen);
  EXPECT_EQ(screen, c.lines);
  EXPECT_EQ(CapturedUnits::take(zanio::kSummary), screen);
  EXPECT_EQ(CapturedUnits::take(zanio::kResults), screen);
  EXPECT_EQ(CapturedUnits::takeText(kDebugUnit), "");
}

INSTANTIATE_TEST_SUITE_P(Report, LocalSummary, ::testing::ValuesIn(kSums),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Local, SummaryGroupsReturned) {
  Array1<int> idx = ints(3), counts = ints(3);
  Array1<double> distinct = reals({0, 0, 0});
  zanwritelocalsum_(0, 0, 10, kDebugUnit, reals({5.0, 5.000004, 5.000012}), 3, idx, distinct,
                    counts);
  // A group is represented by its largest member, not by a mean, and counts uses the same
  // position.
  EXPECT_DOUBLE_EQ(distinct(1), 5.000012);
  EXPECT_EQ(counts(1), 2);
  EXPECT_DOUBLE_EQ(distinct(2), 5.0);
  EXPECT_EQ(counts(2), 1);
  EXPECT_EQ(CapturedUnits::take(kDebugUnit).size(), 4u);  // debug above 9 gets a copy
}

TEST_F(Local, CountsOverflowFillStars) {
  const int n = 100000;
  Array1<int> idx = ints(n), counts = ints(n);
  Array1<double> distinct = reals(std::vector<double>(n, 0.0));
  zanwritelocalsum_(0, 0, 0, kDebugUnit, reals(std::vector<double>(n, 2.0)), n, idx, distinct,
                    counts);
  const auto screen = CapturedUnits::take(zanio::kScreen);
  ASSERT_EQ(screen.size(), 3u);
  // 100000 has six digits, one more than the field holds.
  EXPECT_EQ(screen[2], " 2.00000000000         *****  times");
}

}  // namespace
