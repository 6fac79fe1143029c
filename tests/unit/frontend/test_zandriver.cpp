// Run driver: command line, file names and the in-process re-run.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "fe_harness.h"
#include "frontend/zanoptions.h"
#include "frontend/zansymtab.h"

namespace {

// Tests the program's entry from outside: a command line goes in, and the exit status, output
// streams and files left in the working directory are checked. The fixtures first enter a scratch
// directory, so the file checks see just what the run made. Two tables cover argument errors and
// the naming done by setfilnams, while the Driver tests run small models to completion or into a
// stop. The last test repeats runs in one process, which works only if the front end's global
// state is cleared between them.
constexpr char kUsage[] =
    " Usage : zantro [-f] input(.zan)\n Usage Contd. : The -f option prints the files\n";
constexpr char kModel[] = "OPTIONS { prlevel: 0; times: 0; }\nVARIABLES x;\nOBJ: minimize x;\n";

class Driver : public ::testing::Test {
 protected:
  void SetUp() override { fetest::enter_scratch_directory(); }
};

struct ArgsCase { const char* name; std::vector<std::string> args; int status; const char* out; };
const ArgsCase kArgs[] = {
    {"no_arguments", {}, 1, kUsage},
    {"three_words_without_f", {"-g", "m.zan"}, 1, kUsage},
    {"f_with_suffix_is_not_f", {"-fx", "m.zan"}, 1, kUsage},
    {"too_many", {"-f", "m.zan", "x"}, 1, kUsage},
    {"single_f_is_the_model_name", {"-f"}, 1, "File not found : -f.zan\n"},
    {"missing_file_gets_suffix", {"nosuch"}, 1, "File not found : nosuch.zan\n"},
};
class DriverArgs : public ::testing::TestWithParam<ArgsCase> {
 protected:
  void SetUp() override { fetest::enter_scratch_directory(); }
};
TEST_P(DriverArgs, UsageAndMissingFile) {
  fetest::RunResult r = fetest::run_args(GetParam().args);
  EXPECT_EQ(r.status, GetParam().status);
  EXPECT_EQ(r.out, GetParam().out);
  EXPECT_EQ(r.err, "");
  // Bad arguments must be rejected before any output file is created; a run that opened its .prob
  // file first would leave the directory non-empty.
  EXPECT_TRUE(std::filesystem::is_empty("."));
}
INSTANTIATE_TEST_SUITE_P(Frontend, DriverArgs, ::testing::ValuesIn(kArgs),
                         [](const auto& i) { return std::string(i.param.name); });

struct NameCase { const char* name; const char* given; bool file_exists; const char* path; const char* base; };
// The base takes .prob in place of the last extension, or gets it appended: a.zan.bak gives
// a.zan.prob, model gives model.prob. The bare name model gains .zan only while no file called
// model exists.
const NameCase kNames[] = {
    {"with_suffix", "model.zan", false, "model.zan", "model.prob"},
    {"without_suffix_missing", "model", false, "model.zan", "model.prob"},
    {"without_suffix_existing", "model", true, "model", "model.prob"},
    {"suffix_inside", "a.zan.bak", false, "a.zan.bak", "a.zan.prob"},
};
class FileNames : public ::testing::TestWithParam<NameCase> {
 protected:
  void SetUp() override { fetest::enter_scratch_directory(); }
};
TEST_P(FileNames, PathAndBase) {
  if (GetParam().file_exists) fetest::write_file(GetParam().given, "");
  // setfilnams rewrites path in place, so the buffer needs room for the added suffix.
  char path[300], base[300];
  std::strcpy(path, GetParam().given);
  setfilnams(path, base);
  EXPECT_STREQ(path, GetParam().path);
  EXPECT_STREQ(base, GetParam().base);
}
INSTANTIATE_TEST_SUITE_P(Frontend, FileNames, ::testing::ValuesIn(kNames),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Driver, ModelNameLengthLimit) {
  std::filesystem::create_directory("sub");
  // 4 + 248 + 4 characters. The directory is needed because the file name alone, 252 here, must
  // stay within the 255 bytes that common file systems allow.
  std::string ok = "sub/" + std::string(248, 'm') + ".zan";   // 256 characters pass
  ASSERT_EQ(ok.size(), 256U);
  fetest::write_file(ok, kModel);
  EXPECT_EQ(fetest::run_args({ok}).status, 0);
  std::string longer = "sub/" + std::string(249, 'm') + ".zan";
  fetest::RunResult r = fetest::run_args({longer});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ZANTRO: Input filename too long\n");
}

TEST_F(Driver, CompleteRunRemovesItsOptionsFile) {
  fetest::RunResult r = fetest::run_model(kModel);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(zanoptionsfile.empty());
  for (auto& e : std::filesystem::directory_iterator(".")) {
    EXPECT_EQ(e.path().filename().string().rfind("zantro-options", 0), std::string::npos);
  }
}

TEST_F(Driver, FModeWithoutObjectiveReportsOptionsFile) {
  fetest::write_file("m.zan", "OPTIONS { prlevel: 0; times: 0; }\nVARIABLES x;\n");
  fetest::RunResult r = fetest::run_args({"-f", "m.zan"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out.rfind("\n Options in file m.zan ", 0), 0U) << r.out;   // not the private file
  EXPECT_EQ(r.err, "zantro: syntax error on line 3\nZANTRO: Syntax error\n");
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(".")) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2);   // the model and m.prob: the options file was removed again
  EXPECT_TRUE(std::filesystem::exists("m.prob"));
}

TEST_F(Driver, RerunInProcessAfterThrowingStop) {
  for (int i = 0; i < 3; ++i) {
    fetest::RunResult r = fetest::run_model("OPTIONS { times: 0; }\nVARIABLES x, x y;\n");
    ASSERT_EQ(r.status, 3);
    r = fetest::run_model(kModel);
    ASSERT_EQ(r.status, 0) << r.err;
    // The stopped run had already declared x; a count of 1 after the next run shows that its
    // column was not carried over.
    EXPECT_EQ(colindex, 1);
    EXPECT_EQ(prlevel, 0);
  }
}

}  // namespace
