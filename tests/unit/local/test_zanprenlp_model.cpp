// The root preprocessing driver on a real model: a run without an LP solver, and the
// known-point watch.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "newsolver/core/zanspace.h"
#include "pre_harness.h"

namespace {

// min x + y s.t. x*y == 4 on [0.5, 4] x [0, 4]: optimum 4 at (2, 2); preprocessing does not
// settle it without local searches.
std::string model(const std::string& options) {
  return "OPTIONS { prlevel: 1; summary: 0; results: 0; times: 0; maxtime: 60; " + options +
         " }\n" + pretest::kProductEq;
}

TEST(PreNoLpSolver, NoLpIsSolvedAndTheRunStops) {
  // Preprocessing LPs asked for; the option adjustment switches them off for lpsol 0, and
  // the LP layer itself refuses the selection and stops the run.
  pretest::beforePreprocessing([] { zanspace.prelpdo = 1; });
  const fetest::RunResult r = pretest::run(model("lpsol: 0;"));
  EXPECT_EQ(r.status, 0) << r.err;
  const pretest::Record& rec = pretest::record();
  EXPECT_FALSE(rec.afterlps.taken);
  EXPECT_EQ(pretest::countLines(r.out, " Solving bounding LP"), 0);
  EXPECT_EQ(pretest::countLines(r.out, " Doing local search"), 0);
  EXPECT_EQ(rec.numprelocal, 0);
  EXPECT_EQ(rec.outcome, 0);
  EXPECT_GE(pretest::countLines(r.out, " this LP solver selection is not available"), 1) << r.out;
  EXPECT_GE(pretest::countLines(r.out, " change lpsol option and resubmit"), 1);
  EXPECT_NE(r.out.find("*** Search terminated by ZANTRO ***"), std::string::npos);
  EXPECT_EQ(pretest::countLines(r.out, " Problem solved during preprocessing"), 0);
}

struct WatchCase {
  const char* name;
  int kerberos, watchdog;  // set when preprocessing starts
  int wantwatchdog, wantoutcome;
};
const WatchCase kWatch[] = {
    {"watch_off_clears_the_flag", 0, 1, 0, 0},
    {"watch_off_clears_a_stop", 0, 2, 0, 0},
    {"watch_on_keeps_the_flag", 1, 1, 1, 0},
    {"watch_stop_is_reported", 1, 2, 2, -1},
};

void PrintTo(const WatchCase& c, std::ostream* os) { *os << c.name; }

class PreWatch : public ::testing::TestWithParam<WatchCase> {};

TEST_P(PreWatch, KeepsOrClearsTheFlag) {
  const WatchCase& c = GetParam();
  pretest::beforePreprocessing([&c] {
    zanspace.kerberos = c.kerberos;
    zanspace.watchdog = c.watchdog;
  });
  const fetest::RunResult r = pretest::run(model("lpsol: 8; numloc: 0;"));
  ASSERT_EQ(r.status, 0) << r.err;
  const pretest::Record& rec = pretest::record();
  EXPECT_EQ(rec.watchdog, c.wantwatchdog);
  EXPECT_EQ(rec.outcome, c.wantoutcome);
  const bool stopped = c.wantoutcome == -1;
  EXPECT_EQ(pretest::countLines(r.out, " Search terminated by kerberos during preprocessing"),
            stopped ? 1 : 0)
      << r.out;
  if (stopped) {
    EXPECT_EQ(rec.missingbounds, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Pre, PreWatch, ::testing::ValuesIn(kWatch),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
