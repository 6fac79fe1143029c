// The probe on small models: the records the rewriting leaves behind (relations, linear
// records, objective), checked line by line.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One model text with the records expected of it; name also becomes the suffix of the generated
// test's name.
struct ProbeCase {
  const char* name;
  const char* model;
  std::vector<std::string> lines;   ///< each must appear in the probe's output
};

const std::vector<ProbeCase>& cases() {
  static const std::vector<ProbeCase> v = {
      {"products_and_linear_reuse",
       "VARIABLES x, y;\nEQUATIONS e1;\ne1: x*y + y*x + (x + y)*(x + y) <= 4;\n",
       {"columns 5", "aux zan_var1", "aux zan_var3", "bilinear x y zan_var1",
        "monomial zan_var2 zan_var3 2",
        "linear add kind 4 lo 0 hi 0 defvar zan_var2 constant 0 : 1 x 1 y -1 zan_var2",
        "linear add kind 0 lo -1e+51 hi 4 defvar - constant 0 : 2 zan_var1 1 zan_var3"}},
      {"repeated_column_merged",
       "VARIABLES x, y;\nEQUATIONS r;\nr: x + y + x == 1;\nOBJ: minimize x;\n",
       {"linear ori kind 0 lo 1 hi 1 defvar - constant 0 : 2 x 1 y"}},
      {"maximisation_negates",
       "VARIABLES x;\nEQUATIONS r;\nr: x <= 1;\nOBJ: maximize 2*x + 3;\n",
       {"objective constant -3 : -2 x", "objvar x", "option maximize 1"}},
      {"negative_base_power",
       "VARIABLES x;\nEQUATIONS r;\nr: (-2*x)^0.5 <= 1;\n",
       {"linear add kind 4 lo 0 hi 0 defvar zan_var1 constant 0 : -1 x -1 zan_var1",
        "monomial zan_var1 zan_var2 0.5",
        "linear add kind 0 lo -1e+51 hi 1 defvar - constant 0 : 1.4142135623730951 zan_var2"}},
      {"square_stored_as_row",
       "VARIABLES x;\nEQUATIONS r;\nr: x*x <= 4;\n",
       {"monomial x zan_var1 2",
        "linear add kind 0 lo -1e+51 hi 4 defvar zan_var1 constant 0 : 1 zan_var1"}},
      {"exp_overflow_uses_linear_auxiliary",
       "VARIABLES x;\nEQUATIONS r;\nr: exp(x) + exp(2*x) + exp(100*x) <= 4;\n",
       {"power 2.7182818284590451 x zan_var1", "power 7.3890560989306495 x zan_var2",
        "linear add kind 4 lo 0 hi 0 defvar zan_var3 constant 0 : 100 x -1 zan_var3",
        "power 2.7182818284590451 zan_var3 zan_var4"}},
      {"log_of_square_of_free_variable_keeps_negative_points",
       "VARIABLES x;\nEQUATIONS r;\nr: log(x*x) <= 1;\n",
       {"monomial x zan_var1 2", "log zan_var1 zan_var2"}},
      {"ratio_reused_with_factor",
       "VARIABLES x, y;\nEQUATIONS r;\nr: x/y + 2*x/(3*y) <= 1;\n",
       {"columns 3", "bilinear zan_var1 y x",
        "linear add kind 0 lo -1e+51 hi 1 defvar - constant 0 : 1.6666666666666665 zan_var1"}},
  };
  return v;
}

// Returns the probe's standard output for the model, or an empty string if the scratch directory
// or the pipe can't be had; the caller's line checks then fail.
std::string run_probe(const std::string& model) {
  // A writable array, since mkdtemp replaces the X's in place.
  char pattern[] = "/tmp/zanprobe-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return "";
  fs::path dir = pattern;
  // The temporary stream closes at the end of this statement, so the model is fully on disk before
  // the probe starts.
  std::ofstream(dir / "m.zan") << model;
  // After the cd, a relative ZANPROBE_BIN would be looked up from the scratch directory.
  std::string cmd = "cd " + dir.string() + " && " + ZANPROBE_BIN + " m.zan 2>/dev/null";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    pclose(p);
  }
  fs::remove_all(dir);
  return out;
}

class Probe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(Probe, PrintsRecords) {
  std::string out = run_probe(GetParam().model);
  for (const std::string& want : GetParam().lines) {
    // The added newline anchors the end of the line, so "columns 5" does not match "columns 50";
    // the start is not anchored, and the order of the records is not checked.
    EXPECT_NE(out.find(want + "\n"), std::string::npos) << want << "\n--- probe:\n" << out;
  }
}

// GoogleTest needs these names unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rewriting, Probe, ::testing::ValuesIn(cases()),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
