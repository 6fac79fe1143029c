/*
 * Runs the solver's entry point on a small linear model and checks what a caller sees: the status,
 * the bounds, the screen lines and the time, results and summary files. EntryRunner takes the
 * model with the text of an options file and returns all of this in an EntryRun. The expected
 * lines are searched for in order after trailing blanks are stripped, so other output may lie
 * between them. Some tests install a hook that runs at a safe point inside the solve, to read or
 * set global state there. The last test skips the entry and calls the pool report directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "entry_test_util.h"
#include "newsolver/core/zanentry.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/mip/zanmipclq.h"
#include "newsolver/mip/zanmipflow.h"
#include "newsolver/mip/zanmipgubcov.h"
#include "newsolver/mip/zanmipimpl.h"
#include "newsolver/mip/zanmipknap.h"

namespace {

using zantest::EntryRun;
using zantest::EntryRunner;
using zantest::linearModel;
using zantest::splitLines;
using zantest::tokens;

const std::string kRule(75, '=');

std::string rstrip(std::string s) {
  // For a line of blanks only, the search returns npos. Adding 1 wraps that to 0, so the whole
  // line is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::vector<std::string> rstripped(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) out.push_back(rstrip(l));
  return out;
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Each expected line appears, in the given order (other lines may come between).
void expectInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& want) {
  auto at = lines.begin();
  for (const std::string& w : want) {
    at = std::find(at, lines.end(), w);
    ASSERT_NE(at, lines.end()) << "missing or out of order: [" << w << "]";
    // Moving past the match makes a line that is wanted twice, such as the rule, appear twice in
    // the output.
    ++at;
  }
}

// ---- The iteration limit 0 run --------------------------------------------------------

class IterationLimitZero : public ::testing::Test {
 protected:
  void SetUp() override {
    // No iterations are allowed, so the run passes through setup, cleaning up and the reports
    // without finding a point.
    run_ = runner_.run(linearModel(), "maxiter          0\nlpsol            8\n");
  }
  EntryRunner runner_;
  EntryRun run_;
};

TEST_F(IterationLimitZero, ScreenLinesInOrder) {
  EXPECT_EQ(run_.status, 3);
  const std::vector<std::string> screen = rstripped(run_.screen);
  expectInOrder(screen, {" This ZANTRO run may utilize the following subsolver(s)",
                         " For LP/MIP: CLP/CBC", kRule});
  // The value of the bound is not checked, so this line is found by its prefix. The search for the
  // closing lines starts here, which keeps equal lines further up, such as the rule, from
  // matching.
  auto lower = std::find_if(screen.begin(), screen.end(), [](const std::string& l) {
    return l.rfind(" Lower bound is ", 0) == 0;
  });
  ASSERT_NE(lower, screen.end());
  const std::vector<std::string> tail(lower, screen.end());
  expectInOrder(tail, {"", " Cleaning up",
                       "               *** Max. allowable ZaN iterations reached ***",
                       "                   *** No feasible solution was found ***",
                       "  LP  subsolver time:        000:00:00,    in seconds:          0.00",
                       "  Total no. of ZaN iterations:      -1",
                       "  Best solution found at node:      -3",
                       " Cut generation statistics (number of cuts / CPU sec)",
                       "    Bilinear                         0         0.00", " All done", kRule});
  // The ordered search allows gaps, so the blank line directly before this heading needs its own
  // check.
  EXPECT_EQ(*(std::find(tail.begin(), tail.end(), " Cleaning up") - 1), "");
  // Calling rfind with position 0 tests for a prefix. The model is linear, so no nonlinear
  // subsolver may be announced.
  for (const std::string& l : screen) EXPECT_NE(l.rfind(" For NLP:", 0), 0u) << l;
  EXPECT_FALSE(has(screen, " Unable to find/open CPLEX."));
}

TEST_F(IterationLimitZero, TimeFileRecord) {
  const std::vector<std::string> lines = splitLines(run_.timefile);
  ASSERT_EQ(lines.size(), 1u);
  const std::vector<std::string> t = tokens(lines[0]);
  ASSERT_GE(t.size(), 11u);
  EXPECT_EQ(t[0], "it0");
  // The three counts are joined as text, so "222" means that each of them is 2.
  EXPECT_EQ(t[1] + t[2] + t[4], "222");  // n, original variables, constraints
  EXPECT_EQ(t[7], "3");                  // termination status
  EXPECT_EQ(t[8], "5");                  // no feasible point
  EXPECT_EQ(t[10], "-1");                // iterations
}

TEST_F(IterationLimitZero, ResultsFileStructure) {
  const std::vector<std::string> res = rstripped(splitLines(run_.results));
  expectInOrder(res, {kRule, " ZANTRO version 15.2.0. Built: OSX-64 Tue Feb 24 21:46:27 EST 2015",
                      " This ZANTRO run may utilize the following subsolver(s)",
                      " For LP/MIP: CLP/CBC", kRule,
                      "    The options used in solving the problem are as follows:",
                      "       maxtime        =  0.5000E+03", "       maxiter        =       0",
                      "       numsol         =       1", "       lpsol          =       8", kRule});
  auto msg = std::find(res.begin(), res.end(),
                       "               *** Max. allowable ZaN iterations reached ***");
  ASSERT_NE(msg, res.end());
  // These two checks make the neighbours used below valid: two lines before the message and two
  // after it.
  ASSERT_GE(msg - res.begin(), 2);
  ASSERT_GE(res.end() - msg, 3);
  // The four lines are joined, and the result is empty only when each of them is blank.
  EXPECT_EQ(*(msg - 1) + *(msg - 2) + *(msg + 1) + *(msg + 2), "");
  EXPECT_FALSE(has(res, "The best solution found is:"));
}

TEST_F(IterationLimitZero, SummaryEchoesTheOptions) {
  const std::vector<std::string> sum = rstripped(splitLines(run_.summary));
  const auto at = std::find(sum.begin(), sum.end(),
                            "    The options used in solving the problem are as follows:");
  ASSERT_NE(at, sum.end());
  // At least 49 lines from the heading on are needed for the index 48 below to exist.
  ASSERT_GE(sum.end() - at, 49);
  EXPECT_EQ(*(at + 48), kRule);  // 47 option lines, then the rule
}

// ---- Back-end choice, option rules and early stops -------------------------------------

TEST(Entry, MissingCplexFallsBackToClp) {
  EntryRunner runner;
  // Leaving out lpsol keeps the default back end, which is looked for and not found. The run then
  // goes on with option 8, and the summary shows the changed value, not the default.
  const EntryRun r = runner.run(linearModel(), "maxiter          0\n");
  const std::vector<std::string> screen = rstripped(r.screen);
  expectInOrder(screen, {" Unable to find/open CPLEX.",
                         " Changing option LPSol to 8 (CLP) and continuing.",
                         " For LP/MIP: CLP/CBC"});
  EXPECT_TRUE(has(rstripped(splitLines(r.summary)), "       lpsol          =       8"));
  EXPECT_EQ(r.status, 3);
}

TEST(Entry, ParsingTimeOverBudgetStopsBeforeTheFiles) {
  EntryRunner runner;
  // With a budget of zero the time spent on parsing is already too much. The run ends with status
  // 4 before the summary and results files are opened.
  const EntryRun r = runner.run(linearModel(), "maxtime          0\nlpsol            8\n");
  EXPECT_EQ(r.status, 4);
  EXPECT_FALSE(runner.exists("sum.lst"));
  EXPECT_FALSE(runner.exists("res.lst"));
}

TEST(Entry, CutoffSetsTheIncumbentBound) {
  EntryRunner runner;
  const EntryRun r = runner.run(linearModel(),
                                "cutoff           10\nepsa             1e-9\nepsr             1e-4\n"
                                "maxiter          0\nlpsol            8\n");
  // The relative tolerance wins here: 1e-4 times 10 is 0.001, well above 1e-9. With the last term
  // of 1e-5 the bound becomes 10.00101.
  EXPECT_NEAR(r.zub, 10 + 0.001 + 1e-5, 1e-12);  // cutoff + max(epsa, epsr |cutoff|) + contol
}

TEST(Entry, SkippedSearchForTheAnalysisEndsAsStopped) {
  // compiis with iisorig 0 and no feasible point skips the search; the status must be one
  // of the table's (the analysis then runs for status 9).
  EntryRunner runner;
  const EntryRun r = runner.run(linearModel(), "compiis          1\niisorig          0\nlpsol            8\n");
  EXPECT_EQ(r.status, 9);
  EXPECT_TRUE(has(rstripped(r.screen), "                     *** Search terminated by ZANTRO ***"));
}

TEST(Entry, SearchWithoutAPointEndsAsStoppedWithTheUserBounds) {
  EntryRunner runner;
  const EntryRun r = runner.run(linearModel(), "lpsol            8\nmaximize         1\n");
  EXPECT_EQ(r.status, 9);
  EXPECT_EQ(r.ubound, -1e51);  // no point: the best value in the sense of a maximisation
  // Without a point both variables hold the filler -111111, so the values mean nothing unless the
  // bound shows that a point exists.
  EXPECT_EQ(r.xbest, std::vector<double>({-111111, -111111}));
  EXPECT_EQ(r.rayflag, 0);
}

// What the interrupt path sees at the safe point after the presolve: the cutoff has lowered
// the incumbent bound, but no point exists; once the entry returns, no solve is running.
TEST(Entry, CutoffBoundIsNoPointForTheInterruptPath) {
  struct Seen {
    int known = -1;
    // The -7 values are markers that the solve would not produce, so they show whether the query
    // wrote to its outputs.
    double zub = 0, z = -7;
    double x[2] = {-7, -7};
  };
  // A static variable can be used in the lambda without a capture.
  static Seen seen;
  // The static outlives the test, so it is cleared in case the test is repeated in one process.
  seen = Seen{};
  zantest::safepointhook = [] {
    seen.zub = zanspace.zub;
    seen.known = zanincumbent_(seen.x, 2, seen.z);
  };
  EntryRunner runner;
  const EntryRun r = runner.run(linearModel(), "cutoff           10\nmaxiter          0\n"
                                               "lpsol            8\n");
  // The hook is global and is removed before the first assertion. A failing ASSERT returns at once
  // and would otherwise leave it active for later tests.
  zantest::safepointhook = nullptr;
  // This confirms the premise of the test: the final bound is the 1e51 of a run without a point,
  // so the 10.001 seen at the safe point came from the cutoff alone.
  ASSERT_EQ(r.ubound, 1e51);                   // the run found no point
  EXPECT_NEAR(seen.zub, 10.001, 1e-4);         // while the cutoff bound was in force
  EXPECT_EQ(seen.known, 0);
  EXPECT_EQ(seen.z, -7);                       // left unchanged
  EXPECT_EQ(seen.x[0], -7);
  double x[2] = {0, 0}, z = 0;
  // The same answer is expected after the entry has returned, when no solve is running.
  EXPECT_EQ(zanincumbent_(x, 2, z), 0);
}

// The footer's integrality line counts the cuts of every separator of the MIP layer that the
// search ran, the implication cuts among them.
TEST(Entry, FooterCountsTheCutsOfEveryIntegralitySeparator) {
  zantest::safepointhook = [] {
    // The counts are powers of two, so their sum of 31 is reached only if each separator is
    // counted once. Without the implication cuts, for example, the line would show 29.
    zanmipclqstruct.nclqcutsgen = 1;
    zanmipimplstruct.nimplcutsgen = 2;
    zanmipknapstruct.nknapcutsgen = 4;
    zanmipgubcovstruct.ngubcovcutsgen = 8;
    zanmipflowstruct.nflowcutsgen = 16;
  };
  EntryRunner runner;
  const EntryRun r = runner.run(linearModel(), "lpsol            8\n");
  zantest::safepointhook = nullptr;
  // These counters are global, so they are put back to zero for the tests that follow.
  zanmipclqstruct.nclqcutsgen = zanmipimplstruct.nimplcutsgen = 0;
  zanmipknapstruct.nknapcutsgen = zanmipgubcovstruct.ngubcovcutsgen = 0;
  zanmipflowstruct.nflowcutsgen = 0;
  const auto line = std::find_if(r.screen.begin(), r.screen.end(), [](const std::string& l) {
    return l.rfind("    Integrality ", 0) == 0;
  });
  ASSERT_NE(line, r.screen.end());
  EXPECT_EQ(tokens(*line).at(1), "31") << *line;
}

TEST(Entry, FailedHandOverOpensNoFile) {
  EntryRunner runner;
  zantest::MixedModel m = linearModel();
  const EntryRun r = runner.runFailed(m);
  // The failure is reported through status 7 and on the screen only, because the run ends before
  // it opens the summary or time file.
  EXPECT_EQ(r.status, 7);
  EXPECT_FALSE(runner.exists("sum.lst"));
  EXPECT_FALSE(runner.exists("tim.lst"));
  expectInOrder(rstripped(r.screen), {"              *** Insufficient memory for data structures ***"});
}

}  // namespace

namespace {

// The pool report writes to the results file only with the option results 1.
class SolutionPool : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes before the option is set, or it could undo the setting.
    zantest::resetProblemState();
    zanspace.results = 1;
  }
  void TearDown() override { zantest::resetProblemState(); }
};

TEST_F(SolutionPool, BestPointFollowsWhenAllPointsAreAsked) {
  zantest::TempDir dir;
  // The report writes to the results unit, so that unit has to be open before the calls below.
  ASSERT_EQ(zanio::open(zanio::kResults, dir.file("res.lst"), zanio::OpenStatus::kUnknown), 0);
  Array1<double> x;
  ASSERT_EQ(zanmem::zanchksizereal(x, 2), 0);
  // The array is indexed from 1 and must have been sized first.
  x(1) = 1.5, x(2) = 0.5;
  // The fourth argument of -1 asks for all points, so the best point is written. The value -4.5 is
  // held in minimisation form and printed as 4.5.
  zanwritesolutions_(2, -1, 1, -1, x, -4.5, 0);  // maximisation: the value changes sign
  zanwritesolutions_(2, -1, 0, 1, x, 4.5, 0);    // numsol 1: nothing beyond the pool
  // The file is closed before it is read, so buffered output has reached the disk.
  zanio::close(zanio::kResults);
  const std::vector<std::string> lines = splitLines(zantest::readFile(dir.file("res.lst")));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], " >>> Objective value is:           4.5000000000000000000000     ");
  // The second call would print the same value 4.5, so the first line cannot reveal it. Counting
  // the objective lines does.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("Objective value") != std::string::npos; }),
            1);  // the second call wrote nothing
}

}  // namespace
