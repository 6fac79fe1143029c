// Exit routines and the numbered messages of the front end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fe_harness.h"
#include "frontend/zanoptions.h"

namespace {

class ExitRoutines : public ::testing::Test {
 protected:
  void SetUp() override {
    fetest::enter_scratch_directory();
    zanfrontendreset();
    global_zanexitcb = fetest::throwing_exit;
    progname = "zantro";
    zanlineno = 7;
  }
  void TearDown() override { zanfrontendreset(); }
};

struct MessageCase { const char* name; int severity, code; const char* err; int status; };
constexpr char kStop[] = "ZANTRO: Syntax error.  Execution will stop \n";
const MessageCase kMessages[] = {
    {"error_missing_colon", 1, 1, "ERROR: Possibly missing `:' in line 7\n", 3},
    {"warning_missing_semicolon", 0, 2, "WARNING: Possibly missing `;' in line 7\n", 0},
    {"error_missing_comma", 1, 3, "ERROR: Possibly missing `,' in line 7\n", 3},
    {"error_illegal_equation", 1, 5, "ERROR: Illegal equation in line 7\n", 3},
    {"error_illegal_variable", 1, 6, "ERROR: Illegal variable in line 7\n", 3},
    {"error_two_operators", 1, 7, "ERROR: Two consecutive operators found in line 7\n", 3},
    {"error_log", 1, 9, "ERROR: Logarithm of a non-positive number in line 7\n", 3},
    {"error_division", 1, 10, "ERROR: Division by zero in a constant expression in line 7\n", 3},
    {"error_not_finite", 1, 11, "ERROR: Constant expression is not a finite number in line 7\n", 3},
    {"error_long_identifier", 1, 12, "ERROR: Identifier longer than 255 characters in line 7\n", 3},
    {"error_unknown_code_stops_silently", 1, 4, "", 3},
    {"warning_unknown_code_prints_nothing", 0, 4, "", 0},
    {"other_severity_is_a_warning", 2, 6, "WARNING: Illegal variable in line 7\n", 0},
};

class ExecError : public ::testing::TestWithParam<MessageCase> {
 protected:
  void SetUp() override {
    fetest::enter_scratch_directory();
    zanfrontendreset();
    global_zanexitcb = fetest::throwing_exit;
    zanlineno = 7;
  }
};

TEST_P(ExecError, LineAndStop) {
  const MessageCase& c = GetParam();
  zanio::startcapture(zanio::kStderr);
  int status = 0;
  try {
    exec_error(c.severity, c.code);
  } catch (const fetest::Stop& s) {
    status = s.status;
  }
  std::string err = zanio::endcapture(zanio::kStderr);
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(err, std::string(c.err) + (c.status == 3 ? kStop : ""));
}

INSTANTIATE_TEST_SUITE_P(Frontend, ExecError, ::testing::ValuesIn(kMessages),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ExitRoutines, ParserMessages) {
  zanio::startcapture(zanio::kStderr);
  yyerror("syntax error");
  warning("odd", "thing");
  warning("odd", nullptr);
  EXPECT_EQ(zanio::endcapture(zanio::kStderr),
            "zantro: syntax error on line 7\nzantro: odd thing on line 7\nzantro: odd on line 7\n");
}

TEST_F(ExitRoutines, SkipReturnsAtOnceAndStatusZeroReturns) {
  zanio::startcapture(zanio::kStderr);
  parserexitroutine(3, 2, "not shown", 1);
  parserexitroutine(0, 0, "shown", 0);
  EXPECT_EQ(zanio::endcapture(zanio::kStderr), "ZANTRO: shown\n");
}

TEST_F(ExitRoutines, TimeFileRecordOnlyWhenEnabledAndNamed) {
  parserexitroutine(0, 2, nullptr, 0);   // no string defaults yet: no file name, no record
  EXPECT_FALSE(std::filesystem::exists("tim.lst"));
  setdefaultstringoptions();
  createtimefile = 0;
  parserexitroutine(0, 2, nullptr, 0);
  zantimfileopen();
  EXPECT_FALSE(std::filesystem::exists("tim.lst"));
  createtimefile = 1;
  zantimfileopen();
  EXPECT_TRUE(std::filesystem::exists("tim.lst"));
}

TEST_F(ExitRoutines, StopRemovesOnlyTheRunsOptionsFile) {
  fetest::write_file("options", "x\n");
  char name[] = "numsol";
  set_options(make_r_opt(name, 3));
  setdefaultstringoptions();
  ASSERT_EQ(write_options(1), 0);
  std::string created = zanoptionsfile;
  ASSERT_TRUE(std::filesystem::exists(created));
  int status = 0;
  try {
    parserexitroutine(9, 3, "internal", 0);
  } catch (const fetest::Stop& s) {
    status = s.status;
  }
  EXPECT_EQ(status, 9);
  EXPECT_FALSE(std::filesystem::exists(created));
  EXPECT_TRUE(std::filesystem::exists("options"));
}

}  // namespace
