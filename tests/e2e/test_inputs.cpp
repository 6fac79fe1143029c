// Inputs that must not fool the proof: integer variables bounded on one side only in
// nonlinear models (the problem is unbounded, never proven at a value), the option
// `infinity`, which decides what counts as a missing bound, and the two settings that the
// program reads as options nowhere (`autobounds`, `mipignoreinfeas`).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_files.h"

namespace fs = std::filesystem;

namespace {

using e2e::slurp;
using e2e::words_of;

constexpr char kNormal[] = "*** Normal completion ***";
constexpr char kNoLocal[] = "numloc: 0; dolocal: 0;";
constexpr char kIgnored[] = " not recognized. Option will be ignored.";

class InputRun : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = e2e::test_scratch_dir("zan-inputs-"); }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs a fixture with an options block in front of it (none when options is empty).
  e2e::Outcome run(const std::string& model, const std::string& options) {
    std::string text = slurp(fs::path(ZANTRO_MODELS) / (model + ".zan"));
    if (!options.empty()) text = "OPTIONS { " + options + " }\n" + text;
    std::ofstream(dir_ / "m.zan", std::ios::binary) << text;
    return e2e::run_binary(dir_, {"m.zan"});
  }

  // The tokens of the time file's record: 8 is the termination status, 9 the model status.
  std::vector<std::string> record() const { return words_of(slurp(dir_ / "tim.lst")); }

  fs::path dir_;
};

// ---- One-sided integer variables ----------------------------------------------------------

struct UnboundedCase {
  const char* name;
  const char* model;
  const char* options;
};

// Each model has an integer variable that its objective drives to the side without a bound,
// and whose rows do not stop it: the answer is unbounded (model status 3), with and without
// local searches. Before, the node MIP's verdict "infeasible" closed the root and the run
// proved -1.0002e20, 20.1, 120.3 or 5378.
const UnboundedCase kUnbounded[] = {
    {"min_default", "onesided_int_min", ""},
    {"min_without_local_search", "onesided_int_min", kNoLocal},
    {"max_default", "onesided_int_max", ""},
    {"max_without_local_search", "onesided_int_max", kNoLocal},
    {"three_default", "onesided_int_three", ""},
    {"three_without_local_search", "onesided_int_three", kNoLocal},
    {"twenty_default", "onesided_int_many", "maxtime: 60;"},
    {"twenty_without_local_search", "onesided_int_many", "maxtime: 60; numloc: 0; dolocal: 0;"},
};

class OneSidedInteger : public InputRun, public ::testing::WithParamInterface<UnboundedCase> {};

TEST_P(OneSidedInteger, IsUnboundedNeverProvenAtAValue) {
  const UnboundedCase& c = GetParam();
  const e2e::Outcome r = run(c.model, c.options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(kNormal), std::string::npos) << r.out;
  const std::vector<std::string> t = record();
  ASSERT_GE(t.size(), 9u);
  EXPECT_EQ(t[7], "1");
  EXPECT_EQ(t[8], "3") << slurp(dir_ / "tim.lst");
}

INSTANTIATE_TEST_SUITE_P(E2E, OneSidedInteger, ::testing::ValuesIn(kUnbounded),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- The option infinity ------------------------------------------------------------------

// A value below the largest finite bound the program takes (1e20) would move a bound the
// model wrote (x, y in [-5, 5] solved over [-1, 1] proved -2); one above the value of a
// missing bound (1e51) would make a missing bound finite. Both are refused before the solve,
// with exit status 1 and the stop record of a refused model (status 9) in the time file.
struct RefusedCase {
  const char* name;
  const char* value;
  const char* shown;
};

const RefusedCase kRefused[] = {
    {"one", "1", "1"},
    {"just_below_the_limit", "1e19", "1e+19"},
    {"above_a_missing_bound", "1e52", "1e+52"},
};

class InfinityRefused : public InputRun, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(InfinityRefused, EndsBeforeTheSolve) {
  const RefusedCase& c = GetParam();
  const e2e::Outcome r = run("infinity_box", std::string("infinity: ") + c.value + ";");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::string("ZANTRO: Option infinity ") + c.shown +
                       " is out of range (1e+20 to 1e+51); leave the option out\n");
  EXPECT_EQ(r.out.find("Iteration"), std::string::npos) << r.out;
  const std::vector<std::string> t = record();
  ASSERT_GE(t.size(), 9u);
  EXPECT_EQ(t[7], "9");
  EXPECT_FALSE(fs::exists(dir_ / "options"));
}

INSTANTIATE_TEST_SUITE_P(E2E, InfinityRefused, ::testing::ValuesIn(kRefused),
                         [](const auto& i) { return std::string(i.param.name); });

// Within the range, a bound at or beyond the value is no bound and every other bound stays
// as written; the option's own name is still reported as one the solver core does not read.
struct AcceptedCase {
  const char* name;
  const char* model;
  const char* options;
  const char* modelstatus;
  double optimum;   ///< when the model status is 1
};

const AcceptedCase kAccepted[] = {
    // The bounds [-5, 5] stay: the optimum -10 at x = y = -5.
    {"box_at_the_limit", "infinity_box", "infinity: 1e20;", "1", -10},
    {"box_at_a_missing_bound", "infinity_box", "infinity: 1e51;", "1", -10},
    // x >= -1e30 is no bound with the value 1e30: x*x <= 1e6 bounds x by -1000.
    {"bound_at_the_value_is_none", "infinity_bound", "infinity: 1e30;", "1", -1000},
    // ... and without a row that bounds x the model is unbounded (before, it was proven at
    // the clamped bound -1e30).
    {"unbounded_below_the_value", "infinity_unbounded", "infinity: 1e30;", "3", 0},
    {"one_sided_integer_at_the_limit", "onesided_int_min", "infinity: 1e20;", "3", 0},
};

class InfinityAccepted : public InputRun, public ::testing::WithParamInterface<AcceptedCase> {};

TEST_P(InfinityAccepted, KeepsTheBoundsTheModelWrote) {
  const AcceptedCase& c = GetParam();
  const e2e::Outcome r = run(c.model, c.options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(std::string(" >>> ZANTRO option infinity") + kIgnored),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find(kNormal), std::string::npos) << r.out;
  const std::vector<std::string> t = record();
  ASSERT_GE(t.size(), 9u);
  EXPECT_EQ(t[7], "1");
  EXPECT_EQ(t[8], c.modelstatus);
  if (std::string(c.modelstatus) != "1") return;
  double value = 0;
  ASSERT_TRUE(e2e::reportedValue(dir_, value)) << slurp(dir_ / "res.lst");
  EXPECT_NEAR(value, c.optimum, 1e-5 * (1 + std::fabs(c.optimum)));
}

INSTANTIATE_TEST_SUITE_P(E2E, InfinityAccepted, ::testing::ValuesIn(kAccepted),
                         [](const auto& i) { return std::string(i.param.name); });

// A bound of 1e30 without the option is refused as too large: only the option makes it none.
TEST_F(InputRun, BoundBeyondTheLimitIsRefusedWithoutTheOption) {
  const e2e::Outcome r = run("infinity_bound", "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ZANTRO: Lower bound -1e+30 of variable x is too large (limit 1e+20); "
                   "rescale the model or leave the bound out\n");
}

// ---- Settings the program does not take as options ----------------------------------------

// `autobounds` and `mipignoreinfeas` are reported as unknown and change nothing: the missing
// bounds of the fifteen one-sided integer variables are set all the same, and the run ends
// as without the line.
std::string missingBoundLines(const std::string& out) {
  std::string lines;
  std::stringstream s(out);
  for (std::string l; std::getline(s, l);)
    if (l.find("variable or expression bounds") != std::string::npos) lines += l + "\n";
  return lines;
}

TEST_F(InputRun, AutoboundsAndMipignoreinfeasChangeNothing) {
  constexpr char kOptions[] = "maxtime: 60; numloc: 0; dolocal: 0;";
  const e2e::Outcome plain = run("onesided_int_autoset", kOptions);
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::string lines = missingBoundLines(plain.out);
  EXPECT_EQ(lines,
            " Number of missing variable or expression bounds =     15\n"
            " Number of variable or expression bounds autoset =     15\n");
  const std::vector<std::string> want = record();
  ASSERT_GE(want.size(), 9u);
  for (const char* setting : {"autobounds: 0;", "mipignoreinfeas: 1;"}) {
    SCOPED_TRACE(setting);
    const std::string name = std::string(setting).substr(0, std::string(setting).find(':'));
    const e2e::Outcome r = run("onesided_int_autoset", std::string(kOptions) + " " + setting);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(" >>> ZANTRO option " + name + kIgnored), std::string::npos) << r.out;
    EXPECT_EQ(missingBoundLines(r.out), lines);
    const std::vector<std::string> t = record();
    ASSERT_GE(t.size(), 9u);
    EXPECT_EQ(t[7], want[7]);
    EXPECT_EQ(t[8], want[8]);
  }
}

// ---- The problem name in the time file ----------------------------------------------------

// The time file is one record on one line for the scripts that read it: a line end (or any
// other control character) in the problem name is written as a blank.
TEST_F(InputRun, ProblemNameWithALineEndKeepsTheRecordOnOneLine) {
  std::ofstream(dir_ / "m.zan", std::ios::binary)
      << "OPTIONS { proname: \"ab\ncd\tef\"; }\n"
      << slurp(fs::path(ZANTRO_MODELS) / "infinity_box.zan");
  const e2e::Outcome r = e2e::run_binary(dir_, {"m.zan"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string tim = slurp(dir_ / "tim.lst");
  ASSERT_EQ(e2e::lines_of(tim).size(), 1u) << tim;
  EXPECT_EQ(tim.rfind("ab cd ef   ", 0), 0u) << tim;
  const std::vector<std::string> t = record();
  ASSERT_EQ(t.size(), 17u) << tim;   // three words of the name, then the 14 numbers
  EXPECT_EQ(t[9], "1");
  EXPECT_EQ(t[10], "1");
}

}  // namespace
