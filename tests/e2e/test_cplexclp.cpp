// End-to-end runs with the CPLEX back end (lpsol 3) on the library that answers its calls with
// Clp and Cbc: LP, MILP and MINLP models reach the optima they reach on the Clp back end, with
// no fall-back, and an interrupt during a MIP solve of that library stops the solve through
// its callback and ends the run by the interrupt path.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_files.h"
#include "expected_table.h"

namespace fs = std::filesystem;

namespace {

using e2e::reportedValue;
using e2e::words_of;

using e2e::lines_of;
using e2e::slurp;

constexpr char kIntermediate[] = "         Intermediate result: solution may not be optimal.";
constexpr char kAbort[] = "ZANTRO: Cntrl-C Abort\n";

bool hasline(const std::string& text, const std::string& line) {
  for (const std::string& l : lines_of(text))
    if (l == line) return true;
  return false;
}

class CplexLibraryRun : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = e2e::test_scratch_dir("zan-cplexclp-"); }
  void TearDown() override { fs::remove_all(dir_); }

  // The fixture with the CPLEX back end on the library; the library's call log goes to
  // cplex.log, and its script is the given one.
  e2e::Outcome run(const std::string& model, const std::string& script = "") {
    std::string text = slurp(fs::path(ZANTRO_MODELS) / (model + ".zan"));
    const std::size_t at = text.find("lpsol: 8;");
    EXPECT_NE(at, std::string::npos) << model;
    if (at == std::string::npos) return {};
    text.replace(at, 9, std::string("lpsol: 3; cplexlibname: \"") + ZAN_CPLEX_CLP + "\";");
    std::ofstream(dir_ / (model + ".zan"), std::ios::binary) << text;
    const std::string log = (dir_ / "cplex.log").string();
    return e2e::run_binary(dir_, {model}, [log, script] {
      if (setenv("ZANCPLEXCLP_LOG", log.c_str(), 1) != 0) return 126;
      if (!script.empty() && setenv("ZANCPLEXCLP_SCRIPT", script.c_str(), 1) != 0) return 126;
      return 0;
    });
  }

  std::string calllog() const { return slurp(dir_ / "cplex.log"); }
  fs::path dir_;
};

struct LibraryCase {
  const char* model;
  bool mip;   ///< the search solves MIP relaxations
};

const LibraryCase kModels[] = {
    {"lp", false},          {"milp", false},          {"mip_knapsack", false},
    {"mip_learn", true},    {"mip_ratio", true},      {"minlp_qp", true},
    {"minlp_disc", false},  {"minlp_log", false},     {"minlp_doublewell", true},
    {"search_bilinear3", false}, {"cvx_m1", false},
};

class CplexLibraryModels : public CplexLibraryRun,
                           public ::testing::WithParamInterface<LibraryCase> {};

TEST_P(CplexLibraryModels, ReachTheKnownOptimum) {
  const LibraryCase& c = GetParam();
  const e2e::Outcome r = run(c.model);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.find("Unable to find/open CPLEX."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n For LP/MIP: ILOG CPLEX"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("*** Normal completion ***"), std::string::npos) << r.out;
  const std::vector<std::string> t = words_of(lines_of(slurp(dir_ / "tim.lst")).at(0));
  ASSERT_GE(t.size(), 9U);
  EXPECT_EQ(t[7], "1");
  EXPECT_EQ(t[8], "1");
  for (const e2e::Expected& e : e2e::expectedRows(ZANTRO_MODELS)) {
    if (e.model != c.model) continue;
    double value = 0;
    ASSERT_TRUE(reportedValue(dir_, value)) << slurp(dir_ / "res.lst");
    EXPECT_NEAR(value, e.objective, e.abstol);
    const double lo = std::stod(t[5]);
    EXPECT_LE(lo, e.objective + 1e-4 * std::max(1.0, std::fabs(e.objective)));
  }
  // The LPs and MIPs went to the library, which was opened once and closed at the end.
  const std::string log = calllog();
  EXPECT_TRUE(hasline(log, "CPXdualopt")) << log;
  EXPECT_EQ(hasline(log, "CPXmipopt"), c.mip) << log;
  EXPECT_TRUE(hasline(log, "CPXcloseCPLEX")) << log;
  EXPECT_FALSE(fs::exists(dir_ / "options"));
}

INSTANTIATE_TEST_SUITE_P(E2E, CplexLibraryModels, ::testing::ValuesIn(kModels),
                         [](const auto& i) { return std::string(i.param.model); });

// SIGINT during a MIP solve of the library: its callback stops the solve, and once the library
// has returned the run ends by the interrupt path, with no further solve.
TEST_F(CplexLibraryRun, InterruptDuringAMipSolveEndsTheRun) {
  const e2e::Outcome r = run("mip_learn", "mipsigint=1");
  EXPECT_EQ(r.status, 130);
  ASSERT_GE(r.err.size(), sizeof kAbort - 1) << r.err;
  EXPECT_EQ(r.err.substr(r.err.size() - (sizeof kAbort - 1)), kAbort);
  EXPECT_EQ(r.out.find(" All done"), std::string::npos) << r.out;
  const std::vector<std::string> tim = lines_of(slurp(dir_ / "tim.lst"));
  ASSERT_EQ(tim.size(), 2U);
  const std::vector<std::string> t = words_of(tim[0]);
  ASSERT_GE(t.size(), 9U);
  EXPECT_EQ(t[7], "6");
  EXPECT_EQ(tim[1], kIntermediate);
  EXPECT_FALSE(fs::exists(dir_ / "options"));

  const std::vector<std::string> log = lines_of(calllog());
  std::size_t raised = log.size(), stopped = log.size();
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i] == "raise SIGINT") raised = i;
    if (raised < log.size() && stopped == log.size() && log[i].rfind("callback stop", 0) == 0)
      stopped = i;
  }
  ASSERT_LT(raised, log.size()) << calllog();
  ASSERT_LT(stopped, log.size()) << calllog();
  for (std::size_t i = stopped; i < log.size(); ++i) {
    EXPECT_NE(log[i], "CPXmipopt") << calllog();
    EXPECT_NE(log[i], "CPXdualopt") << calllog();
  }
}

}  // namespace
