/*
 * Exercises the writing and rewriting of the one-record time file by calling the solver's entry
 * points and reading the result back from disk. The fixture resets the global zanspace, points it
 * at a file in a temporary directory and fixes the two times, so a record can be compared field by
 * field. An init or update call writes the record from its arguments and from zanspace. The exit
 * call and the kept text of a forced end then replace that record with one of status 6. The
 * front-end stop takes its own names and writes the record with no earlier call.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core_test_util.h"
#include "newsolver/core/zancore.h"
#include "newsolver/core/zaninterrupt.h"
#include "newsolver/core/zanspace.h"

namespace {

using zantest::readFile;
using zantest::splitLines;
using zantest::tokens;

// The leading blanks are part of the text, because the tests compare this line whole.
constexpr const char* kIntermediateLine =
    "         Intermediate result: solution may not be optimal.";

class TimeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset has to come first, since the assignments below fill the same global state that it
    // restores.
    zantest::resetState();
    path_ = dir_.file("tim.lst");
    zanspace.timefile.assign(path_);
    zanspace.problemname.assign("problem");
    // The double nearest to 1.255 lies just below it, so the record shows 1.25, while 2.0 appears
    // as a bare 2. Different values for the two clocks also reveal a swap of the last two fields.
    zanspace.cputime = 1.255;
    zanspace.wctime = 2.0;
  }
  void TearDown() override { zantest::resetState(); }

  std::vector<std::string> lines() const { return splitLines(readFile(path_)); }
  // Splits the first line into its blank-separated fields, 15 in a full record. A missing or empty
  // file gives an empty vector, so callers check the size before they index where the record is in
  // doubt.
  std::vector<std::string> fields() const {
    auto l = lines();
    return l.empty() ? std::vector<std::string>{} : tokens(l[0]);
  }

  zantest::TempDir dir_;
  std::string path_;
};

TEST_F(TimeFile, RecordLayout) {
  // With zero missing bounds the record prints the lower bound that was passed. A nonzero count
  // makes it print zanspace.alowerbound instead, as the stop_with_uncounted_bounds case below
  // shows.
  zanspace.missingbounds = 0;
  // The sizes are not printed in argument order: 12, 10, 30, 8 come out as 8 10 30 12. All four
  // differ, as do 17, 3 and 6, so a swapped pair cannot go unnoticed.
  zantimefileupdate_(1, 12, 10, 30, 8, 4.5, 4.5, 17, 3, 6);
  const auto l = lines();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0], "problem    8 10 30 12 " " 4.50000000000     " " 4.50000000000     "
                  "1 1 0 17 3 6 1.25 2   ");
}

TEST_F(TimeFile, FirstRecordOfTheSolveIsAStop) {
  zantimefileinit_(12, 10, 30, 8, 9);
  const auto l = lines();
  ASSERT_EQ(l.size(), 2u);
  // Before any search there are no bounds, so the record holds the extremes -1e51 and 1e51. Status
  // 9 comes from the last argument, model status 5 means no feasible point, and -1 stands for
  // missing bounds not counted yet.
  EXPECT_EQ(l[0], "problem    8 10 30 12 -.100000000000E+52 0.100000000000E+52 "
                  "9 5 -1 -3 -3 0 1.25 2   ");
  EXPECT_EQ(l[1], kIntermediateLine);
}

TEST_F(TimeFile, EveryWriteRewritesTheWholeFile) {
  zantimefileinit_(12, 10, 30, 8, 9);
  zanspace.missingbounds = 0;
  // Status 1 writes no second line, so a file of one line proves that both lines of the init
  // record are gone. Appending would have left three.
  zantimefileupdate_(1, 12, 10, 30, 8, 1.0, 1.0, 5, 2, 3);
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(fields()[7], "1");
}

struct NameCase {
  const char* name;
  const char* problem;
  const char* field;
};

// Each expected text is 11 characters long: the name cut or padded to ten, then the blank that
// separates it from the next field. A blank name therefore still fills its columns.
constexpr NameCase kNames[] = {
    {"cut_to_ten", "averyverylongname", "averyveryl "},
    {"padded_to_ten", "ab", "ab         "},
    {"blank_name", "", "           "},
};

class TimeFileName : public TimeFile, public ::testing::WithParamInterface<NameCase> {};

TEST_P(TimeFileName, TakesTenCharacters) {
  zanspace.problemname.assign(GetParam().problem);
  zantimefileinit_(1, 1, 1, 1, 9);
  EXPECT_EQ(lines()[0].substr(0, 11), GetParam().field);
}

INSTANTIATE_TEST_SUITE_P(Zantimefile, TimeFileName, ::testing::ValuesIn(kNames),
                         [](const auto& i) { return std::string(i.param.name); });

// Model status, bad missing bounds and printed bounds from the run's outcome.
struct StatusCase {
  const char* name;
  int status, missingbounds;
  double alowerbound;
  // A nodeopt of -3 means that no feasible point exists, and gotraybest 1 makes the model
  // unbounded whatever the bounds say.
  int nodeopt, gotraybest, maximize;
  double lb, ub;
  const char* modelstatus;
  const char* badmissing;
  const char* printlb;
  const char* printub;
};

const StatusCase kStatus[] = {
    {"optimal", 1, 0, -1e51, 4, 0, 0, 2.0, 2.0, "1", "0", "2.00000000000", "2.00000000000"},
    {"infeasible", 1, 0, -1e51, -3, 0, 0, 1e51, 1e51, "2", "0", "0.100000000000E+52",
     "0.100000000000E+52"},
    {"unbounded_ray", 1, 0, -1e51, 4, 1, 0, -5.0, -5.0, "3", "0", "-5.00000000000",
     "-5.00000000000"},
    {"unbounded_value", 1, 0, -1e51, 4, 0, 0, -1e51, -1e51, "3", "0", "-.100000000000E+52",
     "-.100000000000E+52"},
    {"missing_bounds_gap_closed", 1, 2, 2.0, 4, 0, 0, 2.0, 2.0, "1", "0", "2.00000000000",
     "2.00000000000"},
    {"missing_bounds_gap_open", 1, 2, -7.0, 4, 0, 0, 2.0, 2.0, "4", "2", "-7.00000000000",
     "2.00000000000"},
    {"time_limit_with_point", 4, 0, -1e51, 4, 0, 0, 1.5, 2.0, "4", "0", "1.50000000000",
     "2.00000000000"},
    {"time_limit_without_point", 4, 0, -1e51, -3, 0, 0, 1.5, 1e51, "5", "0", "1.50000000000",
     "0.100000000000E+52"},
    {"stop_with_uncounted_bounds", 9, -1, -1e51, 4, 0, 0, 1.0, 2.0, "4", "-1",
     "-.100000000000E+52", "2.00000000000"},
    {"maximise_equal_bounds", 1, 0, -1e51, 4, 0, 1, -10.5, -10.5, "1", "0", "10.5000000000",
     "10.5000000000"},
    {"maximise_swaps_bounds", 1, 0, -1e51, 4, 0, 1, -11.0, -10.5, "1", "0", "10.5000000000",
     "11.0000000000"},
};

class TimeFileStatus : public TimeFile, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(TimeFileStatus, SettlesModelStatusAndBounds) {
  const StatusCase& c = GetParam();
  zanspace.missingbounds = c.missingbounds;
  zanspace.alowerbound = c.alowerbound;
  zanspace.gotraybest = c.gotraybest;
  zanspace.maximize = c.maximize;
  zantimefileupdate_(c.status, 3, 3, 4, 2, c.lb, c.ub, 9, c.nodeopt, 1);
  const auto f = fields();
  ASSERT_EQ(f.size(), 15u);
  EXPECT_EQ(f[5], c.printlb);
  EXPECT_EQ(f[6], c.printub);
  EXPECT_EQ(f[7], std::to_string(c.status));
  EXPECT_EQ(f[8], c.modelstatus);
  EXPECT_EQ(f[9], c.badmissing);
  // The settled model status is also left in zanspace, not just printed.
  EXPECT_EQ(std::to_string(zanspace.modelstatus), c.modelstatus);
  // Among these cases only status 9 adds the intermediate-result line. A time limit, status 4,
  // ends with the record alone even when its bounds are still apart.
  EXPECT_EQ(lines().size(), c.status == 9 ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Zantimefile, TimeFileStatus, ::testing::ValuesIn(kStatus),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(TimeFile, UnusableNameCostsOnlyTheRecord) {
  // The parent directories do not exist, so the file cannot be opened. The call must still return,
  // and it must not create the directories.
  zanspace.timefile.assign(dir_.file("no/such/dir/tim.lst"));
  zantimefileinit_(1, 1, 1, 1, 9);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("no")));
}

// ---- Interrupt rewrite ------------------------------------------------------------------

TEST_F(TimeFile, InterruptKeepsTheLastRecordWithStatusSix) {
  zanspace.missingbounds = 0;
  zantimefileupdate_(9, 12, 10, 30, 8, -3.25, 7.5, 40, 12, 9);
  const auto before = fields();
  zanspace.cputime = 99.0;  // the rewrite keeps the times of the record
  zansolverexit_();
  const auto l = lines();
  ASSERT_EQ(l.size(), 2u);
  auto after = tokens(l[0]);
  ASSERT_EQ(after.size(), 15u);
  EXPECT_EQ(after[7], "6");
  // Putting the old status back lets one comparison cover the other 14 fields, the times included.
  after[7] = before[7];
  EXPECT_EQ(after, before);
  EXPECT_EQ(l[1], kIntermediateLine);
}

TEST_F(TimeFile, InterruptReadsTheRecordOnFile) {
  zantimefileinit_(1, 1, 1, 1, 9);
  // The name, the sizes and the times on file all differ from what zanspace holds, so the
  // rewritten line shows which source was used.
  zantest::writeFile(path_, "othermodel 5 6 7 8 -.100000000000E+52 0.100000000000E+52 "
                            "4 4 0 123 77 15 3.5 4.25   \n");
  zansolverexit_();
  const auto l = lines();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0], "othermodel 5 6 7 8 -.100000000000E+52 0.100000000000E+52 "
                  "6 4 0 123 77 15 3.5 4.25   ");
  // The times of the record are read back into zanspace, replacing the 1.255 and 2.0 set by the
  // fixture.
  EXPECT_EQ(zanspace.cputime, 3.5);
  EXPECT_EQ(zanspace.wctime, 4.25);
}

TEST_F(TimeFile, InterruptRewritesAnUnreadableRecordFromHeldValues) {
  zanspace.missingbounds = 0;
  zantimefileupdate_(9, 12, 10, 30, 8, 4.5, 4.5, 17, 3, 6);
  // The second field is no number, so the record cannot be read back. The rewrite then uses the
  // values of the last update, with the times held in zanspace.
  zantest::writeFile(path_, "problem    garbage\n");
  zansolverexit_();
  const auto l = lines();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0], "problem    8 10 30 12 " " 4.50000000000     " " 4.50000000000     "
                  "6 4 0 17 3 6 1.25 2   ");
  EXPECT_EQ(l[1], kIntermediateLine);
}

// An interrupt after the record of the run's end keeps the answer that record proved (model
// status 1, 2 or 3 after status 1): status 6 for the interrupt, and no intermediate-result
// line. A record that proves nothing (a search still running, missing bounds that keep the
// bound from being global, a run that ended without proof) gets that line.
struct SettledCase {
  const char* name;
  int status;
  int missingbounds;
  int nodeopt;              ///< -3: no feasible point
  double lb, ub;
  const char* modelstatus;  ///< of the rewritten record
  bool intermediate;
};

// Status 1 alone does not make an answer proven: with two missing bounds and a lower bound of
// -1e51 the model status is 4 and the line is added. In the numerically sensitive case the bounds
// have crossed, 4.6 above 4.5, and status 5 proves nothing either.
constexpr SettledCase kSettled[] = {
    {"proven_optimal", 1, 0, 3, 4.5, 4.5, "1", false},
    {"proven_infeasible", 1, 0, -3, 1e51, 1e51, "2", false},
    {"proven_unbounded", 1, 0, 3, -1e51, -1e51, "3", false},
    {"search_running", 9, 0, 3, 4.0, 4.5, "4", true},
    {"missing_bounds_open", 1, 2, 3, -1e51, 4.5, "4", true},
    {"numerically_sensitive", 5, 0, 3, 4.6, 4.5, "4", true},
};

class TimeFileSettled : public TimeFile, public ::testing::WithParamInterface<SettledCase> {};

TEST_P(TimeFileSettled, InterruptKeepsAProvenAnswer) {
  const SettledCase& c = GetParam();
  zanspace.missingbounds = c.missingbounds;
  // Only the case with missing bounds prints this value. It keeps the gap open there, so the
  // record cannot count as optimal.
  zanspace.alowerbound = -1e51;
  zantimefileupdate_(c.status, 12, 10, 30, 8, c.lb, c.ub, 17, c.nodeopt, 6);
  const auto before = fields();
  zansolverexit_();
  const auto l = lines();
  ASSERT_EQ(l.size(), c.intermediate ? 2u : 1u);
  auto after = tokens(l[0]);
  ASSERT_EQ(after.size(), 15u);
  EXPECT_EQ(after[7], "6");
  EXPECT_EQ(after[8], c.modelstatus);
  after[7] = before[7];
  EXPECT_EQ(after, before);   // bounds, model status and counters as the record had them
  if (c.intermediate) {
    EXPECT_EQ(l[1], kIntermediateLine);
  }
}

INSTANTIATE_TEST_SUITE_P(Zantimefile, TimeFileSettled, ::testing::ValuesIn(kSettled),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(TimeFile, InterruptWithoutATimeFileWritesNothing) {
  // The name is set but no record has been written, and the exit call rewrites an existing file
  // without creating one.
  zansolverexit_();
  EXPECT_FALSE(std::filesystem::exists(path_));
  zanspace.timefile = {};  // blank until the problem build sets it
  zansolverexit_();
}

// ---- Texts kept for a forced end ----------------------------------------------------------

// A forced end (no safe point in time) writes the record that the interrupt rewrite would
// write at that moment, with the raw calls a signal handler may make.
TEST_F(TimeFile, KeptRecordIsWhatTheInterruptRewriteWrites) {
  zaninterrupt::reset();
  zanspace.missingbounds = 0;
  // The two statuses differ in whether the intermediate-result line can follow, so the kept text
  // has to match in length as well as in its fields.
  for (int status : {9, 1}) {
    zantimefileupdate_(status, 12, 10, 30, 8, -3.25, 7.5, 40, 12, 9);
    zansolverexit_();
    const std::string rewrite = readFile(path_);
    // The same update is repeated to put back the original record and to renew the kept text.
    // Without it the forced end would start from a file that already has status 6.
    zantimefileupdate_(status, 12, 10, 30, 8, -3.25, 7.5, 40, 12, 9);
    zaninterrupt::writekept();
    EXPECT_EQ(readFile(path_), rewrite) << "status " << status;
  }
  // A later record replaces the kept one.
  zantimefileupdate_(9, 12, 10, 30, 8, -1.0, 2.0, 41, 12, 9);
  // The iteration count of 41 tells this record from the earlier one with 40.
  zaninterrupt::writekept();
  const auto after = fields();
  ASSERT_EQ(after.size(), 15u);
  EXPECT_EQ(after[7], "6");
  EXPECT_EQ(after[10], "41");
  EXPECT_EQ(lines().at(1), kIntermediateLine);
  // As the rewrite, it creates no time file that is not there.
  std::filesystem::remove(path_);
  zaninterrupt::writekept();
  EXPECT_FALSE(std::filesystem::exists(path_));
  zaninterrupt::reset();
}

TEST_F(TimeFile, KeptTableIsAppendedOnceAndOnlyTheLatest) {
  zaninterrupt::reset();
  const std::string res = dir_.file("res.lst");
  zantest::writeFile(res, "solver part\n");
  zaninterrupt::keeptable(res + "   ", "table 1\n");   // trailing blanks of a name option
  zaninterrupt::keeptable(res, "table 2\n");
  // Both calls name the same file once the trailing blanks are dropped. The second table replaces
  // the first, so only that one is appended after the solver part.
  zaninterrupt::writekept();
  EXPECT_EQ(readFile(res), "solver part\ntable 2\n");
  // Empty arguments clear the kept table. Otherwise the next write would append table 2 a second
  // time.
  zaninterrupt::keeptable("", "");   // no point any more: no table
  zaninterrupt::writekept();
  EXPECT_EQ(readFile(res), "solver part\ntable 2\n");
  std::filesystem::remove(res);
  zaninterrupt::keeptable(res, "table 3\n");   // a results file not written yet is created
  zaninterrupt::writekept();
  EXPECT_EQ(readFile(res), "table 3\n");
  zaninterrupt::reset();
}

// ---- Front-end stop ---------------------------------------------------------------------

struct StopCase {
  const char* name;
  int kind;
  const char* status;
  std::size_t lines;
};

// The kind of stop selects the termination status: 1 gives 4, 2 gives 10 and 3 gives 9. Only the
// last of these adds the intermediate-result line.
constexpr StopCase kStops[] = {
    {"parse_time_limit", 1, "4", 1},
    {"syntax_errors", 2, "10", 1},
    {"other_stop", 3, "9", 2},
};

class ParserStop : public TimeFile, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ParserStop, WritesTheFrontEndRecord) {
  const StopCase& c = GetParam();
  // This clears the names that the fixture has set, so the ones found later must have come through
  // the arguments.
  zantest::resetState();
  // A nonzero start value makes the later check for 0 meaningful.
  zanspace.objadd = 4.0;
  const std::string name = "problem";
  // The zero fill ends the copied path, because copy() adds no terminator. The path has to be
  // shorter than the buffer.
  char buffer[260] = {};
  path_.copy(buffer, path_.size());
  zanparsertimefile_(7, zantime_(), c.kind, name.c_str(), buffer, 260, 260);
  const auto l = lines();
  ASSERT_EQ(l.size(), c.lines);
  const auto f = tokens(l[0]);
  ASSERT_EQ(f.size(), 15u);
  const std::vector<std::string> expected = {"problem", "-1", "-1", "-1", "7",
      "-.100000000000E+52", "0.100000000000E+52", c.status, "5", "-1", "-3", "-3", "0"};
  // The two times vary from run to run, so they are left out of the exact comparison.
  EXPECT_EQ(std::vector<std::string>(f.begin(), f.begin() + 13), expected);
  EXPECT_EQ(zanspace.objadd, 0.0);
  EXPECT_EQ(zanspace.parsertime, zanspace.cputime);
  EXPECT_GE(std::atof(f[13].c_str()), 0.0);
  EXPECT_EQ(zanspace.timefile.view(), path_);
}

INSTANTIATE_TEST_SUITE_P(Zantimefile, ParserStop, ::testing::ValuesIn(kStops),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(TimeFile, ParserStopCopiesAtMostTheBufferLength) {
  const char name[4] = {'a', 'b', 'c', 'd'};  // not terminated within its buffer
  // The length of 3 stops the copy before the fourth character, and no terminator is needed. The
  // length for the path counts its terminator, hence the added 1.
  zanparsertimefile_(1, zantime_(), 2, name, path_.c_str(), 3,
                     static_cast<int>(path_.size()) + 1);
  EXPECT_EQ(zanspace.problemname.view(), "abc");
  EXPECT_EQ(lines()[0].substr(0, 11), "abc        ");
}

}  // namespace
