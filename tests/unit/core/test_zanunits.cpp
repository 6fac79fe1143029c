/*
 * Exercises the layer that ties numbered units to files and lets the screen and error units be
 * captured as text. A typical test prepares a file in a temporary directory, opens the unit,
 * writes or reads by format, closes it and only then compares the file or the values. Calls return
 * 0 for success and 1 for failure or end of file. Connections, claimed result files and the record
 * of failed creations belong to the process, so a test has to close or release what it used.
 */
#include "newsolver/core/zanunits.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <iterator>
#include <string>

#include "core_test_util.h"

namespace {

using zantest::readFile;
using zantest::TempDir;
using zantest::writeFile;

// Shared by all the file tests, so whoever connects it must close it again; the test of writes to
// an unconnected unit relies on finding it free.
constexpr int kUnit = 42;

TEST(ZanunitsFiles, UnknownCreatesAndRewritesFromStart) {
  TempDir dir;
  const std::string path = dir.file("out.lst");
  writeFile(path, "an older and much longer content\nsecond line\n");
  ASSERT_EQ(zanio::open(kUnit, path, zanio::OpenStatus::kUnknown), 0);
  // The i3 field sets 5 right-aligned in three columns, which puts two blanks after the equals
  // sign. The old content is longer than this record, so any part left over would show.
  zanio::write(kUnit, "(a, i3)", {"n =", 5});
  zanio::close(kUnit);
  EXPECT_EQ(readFile(path), "n =  5\n");
}

TEST(ZanunitsFiles, OldRequiresAnExistingFile) {
  TempDir dir;
  EXPECT_EQ(zanio::open(kUnit, dir.file("missing.lst"), zanio::OpenStatus::kOld), 1);
  EXPECT_FALSE(zanio::isopen(kUnit));
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing.lst")));
}

TEST(ZanunitsFiles, BlankNameIsRefused) {
  EXPECT_EQ(zanio::open(kUnit, "", zanio::OpenStatus::kUnknown), 1);
  EXPECT_EQ(zanio::open(kUnit, "     ", zanio::OpenStatus::kOld), 1);
}

// A result file that cannot be created is named once, however often the run retries it (the
// time file is rewritten with every progress line), and the run's output counts as
// incomplete; a blank name asks for no file and is not reported.
TEST(ZanunitsFiles, ResultFileThatCannotBeCreatedIsNamedOnce) {
  TempDir dir;
  const std::string path = dir.file("no-such-directory/tim.lst");
  zanio::startcapture(zanio::kStderr);
  EXPECT_EQ(zanio::openresult(kUnit, "   "), 1);
  EXPECT_FALSE(zanio::createfailed());
  EXPECT_EQ(zanio::openresult(kUnit, path), 1);
  // Trailing blanks are not part of a file name, so this is the same file again and must not add a
  // second message to the capture.
  EXPECT_EQ(zanio::openresult(kUnit, path + "  "), 1);
  EXPECT_FALSE(zanio::isopen(kUnit));
  EXPECT_EQ(zanio::endcapture(zanio::kStderr),
            "ZANTRO: Cannot create file " + path + ": No such file or directory\n");
  EXPECT_TRUE(zanio::createfailed());
  EXPECT_EQ(zanio::openresult(kUnit, dir.file("ok.lst")), 0);
  zanio::close(kUnit);
}

// A process that runs model after model lets go of each run's result files: without it every
// distinct file name an input chose kept a descriptor, and after about a thousand of them no
// file could be opened at all (the fuzz target aborted on its own model file).
TEST(ZanunitsFiles, ReleasedResultFilesKeepNoDescriptorAndNoFailure) {
  TempDir dir;
  // Counts the entries of Linux's /proc/self/fd. Listing the directory takes a descriptor of its
  // own, but it is included in both counts and cancels out.
  const auto descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator{});
  };
  // Lets go of files claimed by earlier tests in this process; released inside the loop instead,
  // they would make the final count smaller than the first.
  zanio::releaseresults();
  const auto before = descriptors();
  // Each run uses a new name, so one descriptor kept per run would raise the count by 50.
  for (int run = 0; run < 50; ++run) {
    const std::string path = dir.file("sum" + std::to_string(run) + ".lst");
    ASSERT_EQ(zanio::claimresult(path), 0);
    EXPECT_TRUE(zanio::ownsresult(path));
    zanio::releaseresults();
    EXPECT_FALSE(zanio::ownsresult(path));
  }
  EXPECT_EQ(descriptors(), before);

  // The capture keeps the expected message out of the test's own output; what matters here is that
  // releasing also clears the failure flag.
  zanio::startcapture(zanio::kStderr);
  EXPECT_EQ(zanio::openresult(kUnit, dir.file("no-such-directory/res.lst")), 1);
  (void)zanio::endcapture(zanio::kStderr);
  EXPECT_TRUE(zanio::createfailed());
  zanio::releaseresults();
  EXPECT_FALSE(zanio::createfailed());
}

TEST(ZanunitsFiles, TrailingBlanksOfTheNameAreIgnored) {
  TempDir dir;
  const std::string path = dir.file("t.lst");
  ASSERT_EQ(zanio::open(kUnit, path + "    ", zanio::OpenStatus::kUnknown), 0);
  zanio::write(kUnit, "(a)", {"x"});
  zanio::close(kUnit);
  EXPECT_EQ(readFile(path), "x\n");
}

TEST(ZanunitsFiles, RewriteAfterRewindDropsTheOldTail) {
  TempDir dir;
  const std::string path = dir.file("t.lst");
  writeFile(path, "a long first record\nand a second one\n");
  ASSERT_EQ(zanio::open(kUnit, path, zanio::OpenStatus::kOld), 0);
  std::string text;
  // Stops in the middle of the first record, so the write below starts at the top of the file only
  // because of the rewind.
  ASSERT_EQ(zanio::readchars(kUnit, 6, 1, text), 0);
  EXPECT_EQ(text, "a long");
  zanio::rewind(kUnit);
  zanio::write(kUnit, "(a)", {"short"});
  zanio::close(kUnit);
  EXPECT_EQ(readFile(path), "short\n");
}

TEST(ZanunitsFiles, OpenLineIsContinuedByTheNextWrite) {
  TempDir dir;
  const std::string path = dir.file("t.lst");
  ASSERT_EQ(zanio::open(kUnit, path, zanio::OpenStatus::kUnknown), 0);
  // writeno leaves the record open. The a10 field and x fill 11 columns and i2 adds " 7", which
  // makes eight blanks between the name and the digit; the free write then adds a blank of its own
  // before its item and ends the record.
  zanio::writeno(kUnit, "(a10, x)", {"name      "});
  zanio::writeno(kUnit, "(i2)", {7});
  zanio::writefree(kUnit, {" "});
  zanio::close(kUnit);
  EXPECT_EQ(readFile(path), "name        7  \n");
}

TEST(ZanunitsFiles, WritesToAnUnconnectedUnitAreDropped) {
  TempDir dir;
  zanio::write(kUnit, "(a)", {"lost"});
  EXPECT_FALSE(zanio::isopen(kUnit));
  zanio::close(kUnit);  // closing it again is harmless
}

TEST(ZanunitsCapture, ScreenAndErrorUnitsCanBeCaptured) {
  zanio::startcapture(zanio::kScreen);
  zanio::startcapture(zanio::kStderr);
  // t2 moves to column 2 before the text, hence the leading blank in the captured line.
  zanio::write(zanio::kScreen, "(t2, a)", {"hello"});
  zanio::cprintf(zanio::kStderr, "ZANTRO: %s\n", "Syntax error");
  EXPECT_EQ(zanio::endcapture(zanio::kStderr), "ZANTRO: Syntax error\n");
  EXPECT_EQ(zanio::endcapture(zanio::kScreen), " hello\n");
}

struct ReadCase {
  const char* name;
  const char* record;
  int rc;
  // Rows expecting 11, 22 and 33.0 show targets left at the values they had before the read.
  int i1, i2;
  double r1;
};

// An empty record is skipped, and values may be spread over several records. An exponent may lack
// its letter: 0.1500-199 is 0.15e-199, or 1.5e-200. A slash ends the read successfully and leaves
// the remaining targets alone, whereas a bad or missing value fails the whole read: in "1 x 3" the
// 1 is valid, yet i1 keeps 11. 3000000000 fails because it exceeds the largest 32-bit integer,
// 2147483647.
constexpr ReadCase kReads[] = {
    {"blank_separated", "3 -4 2.5\n", 0, 3, -4, 2.5},
    {"comma_separated", "3,-4,2.5\n", 0, 3, -4, 2.5},
    {"across_records", "3\n\n-4\n 2.5\n", 0, 3, -4, 2.5},
    {"exponent_without_leading_zero", "1 2 -.100000000000E+52\n", 0, 1, 2, -1e51},
    {"three_digit_exponent_without_letter", "1 2 0.1500-199\n", 0, 1, 2, 1.5e-200},
    {"real_for_integer_fails", "1.5 2 3\n", 1, 11, 22, 33.0},
    {"garbage_fails", "1 x 3\n", 1, 11, 22, 33.0},
    {"too_few_values_fail", "1 2\n", 1, 11, 22, 33.0},
    {"integer_overflow_fails", "3000000000 2 3\n", 1, 11, 22, 33.0},
    {"slash_keeps_the_rest", "1 / 5 6\n", 0, 1, 22, 33.0},
};

class FreeRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FreeRead, ReadsAllOrNothing) {
  const ReadCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.file("r.lst");
  writeFile(path, c.record);
  ASSERT_EQ(zanio::open(kUnit, path, zanio::OpenStatus::kOld), 0);
  int i1 = 11, i2 = 22;
  double r1 = 33.0;
  // The pointer type of each target selects the conversion, which is why 1.5 is refused for i1
  // while the double takes 2.5.
  const std::array<zanio::FreeTarget, 3> targets = {&i1, &i2, &r1};
  EXPECT_EQ(zanio::readfree(kUnit, targets), c.rc);
  zanio::close(kUnit);
  EXPECT_EQ(i1, c.i1);
  EXPECT_EQ(i2, c.i2);
  EXPECT_DOUBLE_EQ(r1, c.r1);
}

INSTANTIATE_TEST_SUITE_P(Zanunits, FreeRead, ::testing::ValuesIn(kReads),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ZanunitsRead, CharactersArePaddedAtTheEndOfARecord) {
  TempDir dir;
  const std::string path = dir.file("r.lst");
  writeFile(path, "abc\n");
  ASSERT_EQ(zanio::open(kUnit, path, zanio::OpenStatus::kOld), 0);
  std::string text;
  // A record shorter than the request is not an error: the missing seven characters come back as
  // blanks with code 0.
  EXPECT_EQ(zanio::readchars(kUnit, 10, 1, text), 0);
  EXPECT_EQ(text, "abc       ");
  zanio::close(kUnit);
}

TEST(ZanunitsRead, EmptyFileGivesEndOfFile) {
  TempDir dir;
  const std::string path = dir.file("r.lst");
  writeFile(path, "");
  ASSERT_EQ(zanio::open(kUnit, path, zanio::OpenStatus::kOld), 0);
  std::string text = "kept";
  // With no record at all the call reports 1 and must leave the caller's text as it was, unlike
  // the short record above.
  EXPECT_EQ(zanio::readchars(kUnit, 10, 1, text), 1);
  EXPECT_EQ(text, "kept");
  zanio::close(kUnit);
}

}  // namespace
