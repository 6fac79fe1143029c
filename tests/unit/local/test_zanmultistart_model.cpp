// The local searches of root preprocessing on a real model: how many searches run under each
// setting of numloc, when the loop stops without improvement, and the report lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanspace.h"
#include "pre_harness.h"

namespace {

// x^4 - 3x^2 + x on [-2, 2]: global minimum -3.513905 at x = -1.300840, a local one at
// x = 1.130901. Both corners are feasible (values 2 and 6); a search from the projected
// origin 0 descends to the global minimum, after which no search can improve.
std::string model(const std::string& options, const std::string& start = "") {
  return "OPTIONS { lpsol: 8; prlevel: 1; summary: 0; results: 0; times: 0; maxtime: 60; " +
         options + " }\n" +
         "VARIABLES x;\n"
         "LOWER_BOUNDS { x: -2; }\n"
         "UPPER_BOUNDS { x: 2; }\n"
         "OBJ: minimize x^4 - 3*x^2 + x;\n" +
         start;
}
constexpr double kGlobal = -3.513905;

struct CountCase {
  const char* name;
  std::string text;
  int numloc, manyprelocal;  // after the option adjustment
  int searches;              // local searches of preprocessing
  bool first, multistart, done;  // "Doing local search", "Starting ...", "Done with ..."
};

const CountCase kCounts[] = {
    {"numloc_0_no_search", model("numloc: 0;"), 0, 0, 0, false, false, false},
    {"numloc_1_first_search_only", model("numloc: 1;"), 1, 1, 1, true, false, false},
    // Searches 2 and 3 do not improve; the third also reaches numloc.
    {"numloc_3_runs_three", model("numloc: 3;"), 3, 3, 3, true, true, true},
    // The first search improves on the corners; four more without improvement end the loop.
    {"default_stops_after_four_without_improvement", model(""), 20, 4, 5, true, true, true},
    // The start point is the optimum already: the first search does not improve either.
    {"optimal_start_point_counts_the_first_search", model("", "STARTING_POINT { x: -1.30084; }\n"),
     20, 4, 4, true, true, true},
    {"interior_point_solver_has_its_own_limits", model("nlpsol: 9; allowipopt: 1;"), 5, 2, 3,
     true, true, true},
    {"limit_reached_before_the_no_improvement_count", model("numloc: 2;"), 2, 2, 2, true, true,
     true},
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class MultistartCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(MultistartCounts, SearchesAndMessages) {
  const CountCase& c = GetParam();
  const fetest::RunResult r = pretest::run(c.text);
  ASSERT_EQ(r.status, 0) << r.err;
  const pretest::Record& rec = pretest::record();
  EXPECT_EQ(rec.numloc, c.numloc);
  EXPECT_EQ(rec.manyprelocal, c.manyprelocal);
  EXPECT_EQ(rec.numprelocal, c.searches) << r.out;
  EXPECT_EQ(pretest::countLines(r.out, " Doing local search"), c.first ? 1 : 0) << r.out;
  EXPECT_EQ(pretest::countLines(r.out, " Starting multi-start local search"), c.multistart ? 1 : 0)
      << r.out;
  EXPECT_EQ(pretest::countLines(r.out, " Done with local search"), c.done ? 1 : 0) << r.out;
  EXPECT_TRUE(pretest::linesStartingWith(r.out, " Number of local searches completed").empty());
  if (c.searches > 0) {
    EXPECT_NEAR(rec.after.zub, kGlobal, 1e-5);
  }
}

INSTANTIATE_TEST_SUITE_P(Pre, MultistartCounts, ::testing::ValuesIn(kCounts),
                         [](const auto& i) { return std::string(i.param.name); });

// The numbers of the " Heuristic iteration" lines, in order.
std::vector<int> iterationNumbers(const std::string& out) {
  std::vector<int> k;
  for (const std::string& l : pretest::linesStartingWith(out, " Heuristic iteration ")) {
    int v = 0;
    if (std::sscanf(l.c_str(), " Heuristic iteration %d", &v) == 1) k.push_back(v);
  }
  return k;
}

// The total of the counts of the distinct-value lines ("<value>     <count>  times").
int distinctTotal(const std::string& out) {
  const std::regex line(R"(^ *[-+0-9.eE]+ +([0-9]+)  times$)");
  int total = 0;
  std::smatch m;
  for (const std::string& l : pretest::linesStartingWith(out, ""))
    if (std::regex_match(l, m, line)) total += std::stoi(m[1].str());
  return total;
}

struct StartCase {
  const char* name;
  std::string text;
  int fromxbest, frombounding, fromrandom;  // multistart searches by start point
};
const StartCase kStartCases[] = {
    // The first search improves on the corners: the bounding LP's point once, then random.
    {"after_an_improving_first_search", model(""), 0, 1, 3},
    // The start point needs a correction onto the global minimum at the lower bound: it is
    // found before the first search, which cannot improve on it, so the loop starts from it.
    {"after_a_first_search_without_improvement",
     "OPTIONS { lpsol: 8; prlevel: 1; summary: 0; results: 0; times: 0; maxtime: 60; }\n"
     "VARIABLES x;\n"
     "LOWER_BOUNDS { x: -1.3008395656; }\n"
     "UPPER_BOUNDS { x: 2; }\n"
     "OBJ: minimize x^4 - 3*x^2 + x;\n"
     "STARTING_POINT { x: -5; }\n",
     1, 1, 1},
    // The user's start point is the optimum: no search from it.
    {"after_the_users_optimal_start_point", model("", "STARTING_POINT { x: -1.30084; }\n"), 0,
     1, 2},
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class MultistartStarts : public ::testing::TestWithParam<StartCase> {};

TEST_P(MultistartStarts, BestPointThenBoundingPointThenRandomPoints) {
  const StartCase& c = GetParam();
  pretest::beforePreprocessing([] { zanspace.debug = 10; });
  const fetest::RunResult r = pretest::run(c.text);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string& d = pretest::record().debugtext;
  EXPECT_EQ(pretest::countLines(d, " >>> local search from xbest"), c.fromxbest) << d;
  EXPECT_EQ(pretest::countLines(d, " >>> local search from xboundinglp"), c.frombounding);
  EXPECT_EQ(pretest::countLines(d, " >>> local search from random starting point"),
            c.fromrandom);
  EXPECT_EQ(pretest::record().numprelocal, 1 + c.fromxbest + c.frombounding + c.fromrandom);
  EXPECT_EQ(pretest::countLines(d, " >>> entering zannlpprelocal"), pretest::record().numprelocal);
}

INSTANTIATE_TEST_SUITE_P(Pre, MultistartStarts, ::testing::ValuesIn(kStartCases),
                         [](const auto& i) { return std::string(i.param.name); });

// min x s.t. x^2 >= 0.01 on [0, 1], without range reduction: only the upper corner (value 1)
// is feasible before the local searches, and no LP point is; the searches return the
// scripted values.
const std::string kScripted =
    "OPTIONS { lpsol: 8; prlevel: 1; summary: 0; results: 0; times: 0; tdo: 0; }\n"
    "VARIABLES x;\n"
    "LOWER_BOUNDS { x: 0; }\n"
    "UPPER_BOUNDS { x: 1; }\n"
    "EQUATIONS e1;\n"
    "e1: x^2 >= 0.01;\n"
    "OBJ: minimize x;\n";

struct ImproveCase {
  const char* name;
  std::vector<double> values;  // the objective value of each search in turn
  int searches;
};
const ImproveCase kImprovements[] = {
    // 0.9 -> 0.89 improves by 0.01 and resets the count; then four searches without.
    {"improvement_by_001_resets", {0.9, 0.89, 0.8801, 0.8801, 0.8801, 0.8801, 0.8801}, 6},
    // 0.9 -> 0.8901 is 0.0099: counted as none; 0.8901 -> 0.8801 resets.
    {"improvement_by_00099_counts_as_none",
     {0.9, 0.8901, 0.8801, 0.8801, 0.8801, 0.8801, 0.8801, 0.8801}, 7},
    // The incumbent keeps getting better, but never by 0.01.
    {"small_steps_end_the_loop", {0.9, 0.8901, 0.8802, 0.8703, 0.8604, 0.8505, 0.8406}, 5},
    // Every search improves: the loop runs until numloc (20).
    {"steady_improvement_reaches_numloc",
     {0.99, 0.97, 0.95, 0.93, 0.91, 0.89, 0.87, 0.85, 0.83, 0.81, 0.79, 0.77, 0.75, 0.73,
      0.71, 0.69, 0.67, 0.65, 0.63, 0.61, 0.59, 0.57},
     20},
};

void PrintTo(const ImproveCase& c, std::ostream* os) { *os << c.name; }

class MultistartImprovement : public ::testing::TestWithParam<ImproveCase> {};

TEST_P(MultistartImprovement, SearchesWithoutImprovementEndTheLoop) {
  const ImproveCase& c = GetParam();
  pretest::scriptLocalSearches(c.values);
  const fetest::RunResult r = pretest::run(kScripted);
  ASSERT_EQ(r.status, 0) << r.err;
  const pretest::Record& rec = pretest::record();
  EXPECT_EQ(rec.numprelocal, c.searches) << r.out;
  EXPECT_EQ(rec.after.zub, *std::min_element(c.values.begin(), c.values.begin() + c.searches));
  EXPECT_EQ(pretest::countLines(r.out, " Done with local search"), 1);
}

INSTANTIATE_TEST_SUITE_P(Pre, MultistartImprovement, ::testing::ValuesIn(kImprovements),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(MultistartReports, EverySearchIsReportedAndSummarised) {
  const fetest::RunResult r = pretest::run(model("numloc: 3; locres: 1;"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(iterationNumbers(r.out), (std::vector<int>{1, 2, 3})) << r.out;
  const auto first = pretest::linesStartingWith(r.out, " Heuristic iteration     1  terminated");
  ASSERT_EQ(first.size(), 1u) << r.out;
  EXPECT_NE(first[0].find("terminated with value -3.51390503893"), std::string::npos)
      << first[0];
  const auto head = pretest::linesStartingWith(r.out, " Local search found the following ");
  ASSERT_EQ(head.size(), 1u) << r.out;
  const std::regex summary(
      R"( Local search found the following +[1-3]  distinct solution value\(s\):)");
  EXPECT_TRUE(std::regex_match(head[0], summary)) << head[0];
  EXPECT_EQ(distinctTotal(r.out), 3) << r.out;
}

TEST(MultistartReports, SingleSearchIsSummarisedWithoutTheDoneLine) {
  const fetest::RunResult r = pretest::run(model("numloc: 1; locres: 1;"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(iterationNumbers(r.out), (std::vector<int>{1})) << r.out;
  const std::string summary =
      " Local search found the following     1  distinct solution value(s):";
  EXPECT_EQ(pretest::countLines(r.out, summary), 1) << r.out;
  EXPECT_EQ(distinctTotal(r.out), 1) << r.out;
  EXPECT_EQ(pretest::countLines(r.out, " Done with local search"), 0);
}

TEST(MultistartReports, NoReportsWithoutLocres) {
  const fetest::RunResult r = pretest::run(model("numloc: 3;"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(iterationNumbers(r.out).empty()) << r.out;
  EXPECT_TRUE(pretest::linesStartingWith(r.out, " Local search found the following ").empty());
}

TEST(MultistartReports, EstimateLinesBeforeSearches) {
  // With prtimefreq 0 every multistart search after some measured time gets an estimate.
  const fetest::RunResult r = pretest::run(model("numloc: 6; prtimefreq: 0;"));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = pretest::linesStartingWith(r.out, " Estimated remaining time for");
  EXPECT_FALSE(lines.empty()) << r.out;
  EXPECT_LE(lines.size(), 5u);
  const std::regex estimate(R"( Estimated remaining time for local search is [0-9]+ secs)");
  for (const std::string& l : lines) EXPECT_TRUE(std::regex_match(l, estimate)) << l;
}

TEST(MultistartReports, SearchingUntilTheTimeRunsOutCountsTheCompletedSearches) {
  // Preprocessing gets half a second more from the moment it starts.
  pretest::beforePreprocessing([] { zanspace.maxtime += 0.5 - zantimeleft_(); });
  const fetest::RunResult r = pretest::run(model("numloc: -1;"));
  ASSERT_EQ(r.status, 0) << r.err;
  const pretest::Record& rec = pretest::record();
  EXPECT_EQ(rec.numloc, -1);
  ASSERT_GT(rec.numprelocal, 2);
  // The search after which the time ran out is not counted.
  EXPECT_EQ(pretest::countLines(r.out, " Number of local searches completed " +
                                           std::to_string(rec.numprelocal - 1)),
            1)
      << r.out;
  EXPECT_EQ(pretest::countLines(r.out, " Done with local search"), 0);
  EXPECT_NEAR(rec.after.zub, kGlobal, 1e-5);
}

}  // namespace
