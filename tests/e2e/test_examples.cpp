// The bundled example models (examples/*.zan), each run end to end against the known answer
// that its own comment states: a line "// Known optimum: <value>" or "// Known answer:
// infeasible". Every example is run, so one without a stated answer fails, and a changed
// answer fails until the comment says the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e_files.h"

namespace fs = std::filesystem;

namespace {

struct Example {
  std::string file;          ///< name in examples/
  bool infeasible = false;   ///< "Known answer: infeasible"
  double optimum = NAN;      ///< "Known optimum: <value>", in the model's own sense
};

/// The known answer that the example's comment states (file left empty when none is found).
Example knownAnswer(const fs::path& path) {
  Example e;
  for (const std::string& line : e2e::lines_of(e2e::slurp(path))) {
    static const std::string kOptimum = "// Known optimum: ";
    static const std::string kAnswer = "// Known answer: infeasible";
    if (line.rfind(kOptimum, 0) == 0) {
      e.optimum = std::stod(line.substr(kOptimum.size()));
      e.file = path.filename().string();
    } else if (line.rfind(kAnswer, 0) == 0) {
      e.infeasible = true;
      e.file = path.filename().string();
    }
  }
  return e;
}

std::vector<fs::path> exampleFiles() {
  std::vector<fs::path> v;
  for (const auto& entry : fs::directory_iterator(ZANTRO_EXAMPLES))
    if (entry.path().extension() == ".zan") v.push_back(entry.path());
  std::sort(v.begin(), v.end());
  return v;
}

/// Lines that the screen log (out) and the results file (res) of an example must hold, in
/// this order, beyond its answer: what the user guide's walk-through of it shows.
struct Walkthrough {
  std::vector<std::string> out;
  std::vector<std::string> res;
};

const std::map<std::string, Walkthrough>& walkthroughs() {
  static const std::map<std::string, Walkthrough> w = {
      {"lp.zan", {{" Problem solved during preprocessing"}, {}}},
      {"start_priorities.zan",
       {{" Starting solution is feasible with a value of    -4.23230000000     ",
         " Starting multi-start local search"},
        {" >>> Starting solution is feasible"}}},
      {"minlp.zan", {{}, {"  n\t\t\t-0\t\t\t2\t\t\t4", "  z\t\t\t0\t\t\t2.5\t\t\t10"}}},
      {"pooling.zan", {{}, {"  q\t\t\t1\t\t\t2.5\t\t\t3"}}},
      {"infeasible_iis.zan",
       {{" Problem is infeasible", " Calculating an IIS", " IIS contains 3 rows and 0 columns ",
         "                       *** Problem is infeasible ***"},
        {" IIS contains 3 rows and 0 columns as follows:", "  area   Upper", "  need   Lower",
         "  same   Both"}}},
  };
  return w;
}

/// Whether the lines of text hold the wanted lines in this order (others may come between).
::testing::AssertionResult holdsInOrder(const std::string& text,
                                        const std::vector<std::string>& wanted) {
  const std::vector<std::string> lines = e2e::lines_of(text);
  auto at = lines.begin();
  for (const std::string& w : wanted) {
    at = std::find(at, lines.end(), w);
    if (at == lines.end()) return ::testing::AssertionFailure() << "missing line: [" << w << "]";
    ++at;
  }
  return ::testing::AssertionSuccess();
}

class Examples : public ::testing::TestWithParam<fs::path> {
 protected:
  void SetUp() override { dir_ = e2e::test_scratch_dir("zan-example-"); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(Examples, ReachesTheKnownAnswer) {
  const Example e = knownAnswer(GetParam());
  ASSERT_FALSE(e.file.empty()) << GetParam() << " states no known optimum or answer";
  const e2e::Outcome r = e2e::run_binary(dir_, {GetParam().string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("*** Normal completion ***"), std::string::npos) << r.out;

  // The time file: termination status 1 and the model status of the answer; its bounds
  // enclose the known optimum (the lower one never above it, the upper one never below).
  const std::vector<std::string> tim = e2e::words_of(e2e::slurp(dir_ / "tim.lst"));
  ASSERT_GE(tim.size(), 15U);
  EXPECT_EQ(tim[7], "1");
  if (e.infeasible) {
    EXPECT_EQ(tim[8], "2");
    EXPECT_NE(r.out.find("*** Problem is infeasible ***"), std::string::npos);
  } else {
    EXPECT_EQ(tim[8], "1");
    const double tol = std::max(1e-6, 1e-4 * std::fabs(e.optimum));
    EXPECT_LE(std::stod(tim[5]), e.optimum + 1e-6 * std::max(1.0, std::fabs(e.optimum)));
    EXPECT_GE(std::stod(tim[6]), e.optimum - 1e-6 * std::max(1.0, std::fabs(e.optimum)));
    double value = 0;
    ASSERT_TRUE(e2e::reportedValue(dir_, value));
    EXPECT_NEAR(value, e.optimum, tol);
  }
  const auto w = walkthroughs().find(e.file);
  if (w != walkthroughs().end()) {
    EXPECT_TRUE(holdsInOrder(r.out, w->second.out));
    EXPECT_TRUE(holdsInOrder(e2e::slurp(dir_ / "res.lst"), w->second.res));
  }
}

INSTANTIATE_TEST_SUITE_P(Bundled, Examples, ::testing::ValuesIn(exampleFiles()),
                         [](const auto& i) {
                           std::string n = i.param.stem().string();
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

// The suite runs at least the examples that the user guide walks through.
TEST(Examples, TheGuidesExamplesAreAllThere) {
  for (const char* name : {"lp.zan", "nonconvex_qp.zan", "pooling.zan", "minlp.zan",
                           "start_priorities.zan", "infeasible_iis.zan"})
    EXPECT_TRUE(fs::exists(fs::path(ZANTRO_EXAMPLES) / name)) << name;
}

}  // namespace
