#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "option_test_util.h"

namespace {

using zantest::OptionTest;
using Lines = std::vector<std::string>;

// A line message: the text, then the line number right-aligned in 11 columns after a blank.
std::string atLine(const std::string& text, int line) {
  std::string number = std::to_string(line);
  return " " + text + " " + std::string(11 - number.size(), ' ') + number;
}

std::string notRecognized(const std::string& name) {
  return "  >>> ZANTRO option " + name + " not recognized. Option will be ignored.";
}

class OptionsReader : public OptionTest {
 protected:
  Lines read(const std::string& text) {
    const std::string path = optionsFile(text);
    return zantest::screenOf([&] { zanoptions_(path); });
  }
};

TEST_F(OptionsReader, NoFileGivesDefaultsAndPostProcessing) {
  zanspace.maxtime = 7;
  zanspace.qpsol = 2;
  for (const std::string& path : {std::string(), dir_.file("missing")}) {
    Lines out = zantest::screenOf([&] { zanoptions_(path); });
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(zanspace.maxtime, 500.0);
    EXPECT_EQ(zanspace.lpsol, 3);
    EXPECT_EQ(zanspace.nlpsol, -1);
    EXPECT_EQ(zanspace.qpsol, 0);
    EXPECT_EQ(zanspace.douprel, -9);
    EXPECT_EQ(zanspace.usave, 0);
    EXPECT_EQ(zanspace.cutoff, 1e51);
  }
}

TEST_F(OptionsReader, CommentLinesOnlyAreNoFile) {
  EXPECT_TRUE(read("! one\n# two\n*maxtime 10\n\n   \t\n").empty());
  EXPECT_EQ(zanspace.maxtime, 500.0);
}

struct LineCase {
  const char* name;
  const char* file;
  double maxtime;  // maxtime after reading
  Lines screen;
};

const LineCase kLines[] = {
    {"plain", "maxtime         100\n", 100, {}},
    {"equals_and_colon_separate", "maxtime=100\n", 100, {}},
    {"colon", "maxtime:100\n", 100, {}},
    {"case_and_trailing_word", "MaxTime 100 seconds\n", 100, {}},
    {"leading_blanks_and_tab", "  \tmaxtime 100\n", 100, {}},
    {"fortran_exponent", "maxtime 1d2\n", 100, {}},
    {"last_line_wins", "maxtime 10\nmaxtime 20\n", 20, {}},
    {"last_line_without_newline", "maxtime 100", 100, {}},
    {"value_on_next_line", "maxtime:    \n  100\n", 100, {}},
    {"hash_first_is_comment", "#maxtime 10\n", 500, {}},
    {"hash_after_blanks_is_a_name", "  #maxtime 10\n", 500, {notRecognized("#maxtime")}},
    {"blank_equals_is_no_number", "maxtime = 100\n", 500,
     {atLine("option value in error at line ", 1)}},
    {"equals_at_line_start", "maxtime 5\n\n=5\n", 5, {atLine("option not recognized at line ", 3)}},
    {"name_alone", "maxtime 5\nmaxtime\nmaxtime 6\n", 6, {atLine("no option value at line ", 2)}},
    {"name_alone_at_end_of_file", "maxtime", 500, {atLine("no option value at line ", 1)}},
    {"too_long_name", "! c\n\nmaxtime 5\nabcdefghijklmnopq 1\n", 5,
     {atLine("option too long at line ", 4)}},
    {"sixteen_characters_accepted", "abcdefghijklmnop 1\n", 500,
     {notRecognized("abcdefghijklmnop")}},
    {"value_runs_into_end_of_file", "maxtime:  ", 500,
     {atLine("option value in error at line ", 1)}},
    {"empty_value_comma", "maxtime ,5\nmaxtime 9\n", 9,
     {atLine("option value in error at line ", 1)}},
    {"number_glued_to_text", "maxtime 100abc\n", 500,
     {atLine("option value in error at line ", 1)}},
    {"bad_line_keeps_earlier_value", "maxtime 10\nmaxtime x\n", 10,
     {atLine("option value in error at line ", 2)}},
    {"counter_after_next_line_value", "maxtime:\n7\nmaxtime\n", 7,
     {atLine("no option value at line ", 3)}},
    {"internal_setting_ignored", "debug 5\nmaxtime 8\n", 8, {notRecognized("debug")}},
    {"out_of_range_takes_default", "maxtime -3\n", 500,
     {" Supplied value of maxtime is below allowable minimum",
      " Setting maxtime to    500.00000000000000      and continuing."}},
};

class ReaderLines : public OptionsReader, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ReaderLines, ReadsAndReports) {
  const LineCase& c = GetParam();
  EXPECT_EQ(read(c.file), c.screen);
  EXPECT_EQ(zanspace.maxtime, c.maxtime);
  EXPECT_EQ(zanspace.debug, 0);
}

INSTANTIATE_TEST_SUITE_P(Options, ReaderLines, ::testing::ValuesIn(kLines),
                         [](const auto& i) { return std::string(i.param.name); });

struct CutoffCase {
  const char* name;
  const char* file;
  double objadd, cutoff;
};

const CutoffCase kCutoffs[] = {
    {"maximise_negates_then_subtracts", "cutoff 10\nmaximize 1\n", 2, -12},
    {"minimise_subtracts", "cutoff 10\n", 2, 8},
    {"maximize_after_cutoff_counts", "maximize 1\ncutoff 10\nmaximize 0\n", 0, 10},
    {"out_of_range_default_not_converted", "maximize 1\ncutoff 1e100\n", 0, 1e51},
    {"out_of_range_overrides_earlier_value", "cutoff 10\ncutoff 1e100\nmaximize 1\n", 2, 1e51},
    {"no_cutoff_no_conversion", "maximize 1\n", 5, 1e51},
};

class ReaderCutoff : public OptionsReader, public ::testing::WithParamInterface<CutoffCase> {};

TEST_P(ReaderCutoff, ConvertsOnlyAGivenValue) {
  const CutoffCase& c = GetParam();
  zanspace.objadd = c.objadd;
  read(c.file);
  EXPECT_EQ(zanspace.cutoff, c.cutoff);
}

INSTANTIATE_TEST_SUITE_P(Options, ReaderCutoff, ::testing::ValuesIn(kCutoffs),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(OptionsReader, PostProcessingOfRefusedAndReservedValues) {
  read("lpsol 7.5\nlpalg 5\nqpsol 3\nnlpsol 9\nusave 4\nmaxiter 2.7\n");
  EXPECT_EQ(zanspace.lpsol, 8);     // passes the check, truncates to 7, becomes 8
  EXPECT_EQ(zanspace.lpalg, 0);
  EXPECT_EQ(zanspace.qpsol, 0);
  EXPECT_EQ(zanspace.nlpsol, 9);
  EXPECT_EQ(zanspace.usave, 0);     // not a user option: ignored, then 0
  EXPECT_EQ(zanspace.maxiter, 2);
  read("lpsol 0\nnlpsol 3.5\n");
  EXPECT_EQ(zanspace.lpsol, 0);
  EXPECT_EQ(zanspace.nlpsol, -1);   // 3.5 passes the check, truncates to 3
}

TEST_F(OptionsReader, ReaderResetsEverySettingButTheKeptOnes) {
  zanspace.noutiter = 0;
  zanspace.numbranch = 12;
  zanspace.citdo = false;
  read("maxtime 100\n");
  EXPECT_EQ(zanspace.noutiter, 4);
  EXPECT_EQ(zanspace.numbranch, -1);
  EXPECT_FALSE(zanspace.citdo);
}

TEST_F(OptionsReader, FrontEndFormatRoundTrips) {
  read("maxiter         0\nlpsol         8\nepsa         1e-07\nprtimefreq         12.5\n");
  EXPECT_EQ(zanspace.maxiter, 0);
  EXPECT_EQ(zanspace.lpsol, 8);
  EXPECT_EQ(zanspace.epsa, 1e-7);
  EXPECT_EQ(zanspace.prtimefreq, 12.5);
}

// Hand-written garbage: every file ends cleanly, and a user option only ever gets a value
// from a line that names it (here no line names one).
TEST_F(OptionsReader, ArbitraryBytesNeverSetAnUnnamedOption) {
  std::mt19937 gen(12345);
  const std::string alphabet = "ab:=!#* \t\n,/.-+e5d\r";
  for (int round = 0; round < 100; ++round) {
    std::string text;
    const int length = static_cast<int>(gen() % 80);
    for (int i = 0; i < length; ++i) text += alphabet[gen() % alphabet.size()];
    read(text);
    EXPECT_EQ(zanspace.maxtime, 500.0) << text;
    EXPECT_EQ(zanspace.cutoff, 1e51) << text;
  }
}

}  // namespace
