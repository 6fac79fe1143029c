// The real binary on the detector's models: a proven convex model ends in preprocessing at
// its optimum; a nonconvex one reaches its true optimum, not a local solution that the KKT
// test would pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../e2e/e2e_files.h"

namespace fs = std::filesystem;

namespace {

constexpr char kSolvedEarly[] = "Problem solved during preprocessing";

struct RunCase {
  const char* model;
  bool convex;       // proven convex: settled by one local solve, no search
  double objective;  // known optimum
};

const RunCase kRuns[] = {
    {"cvxdet_g", true, 3.2974425414002564},  {"cvxdet_h", true, 1.054030372398945},
    {"cvxdet_k", true, 0.7071067811865476},  {"cvxdet_l", false, -2},
    {"cvxdet_m", false, 1.0},                {"cvxdet_n", false, 0.5358983848622456},
    {"cvxdet_well", false, -3.5139050389},   {"qcp_i", true, 0.5},
    {"qcp_i_product", true, 0.75},           {"qcp_i_indefinite", false, -25},
    {"qcp_cone", false, -2.99},              {"cvxdet_j", true, -2.135335283236613},
    {"cvxdet_jneg", false, -1.943948298140119}, {"cvxdet_prod3", true, 4.0},
    {"cvxdet_prod3neg", false, -6.5},         {"cvxdet_expand", true, 9.94356948888915},
};

// The final lower and upper bounds of the time record (tokens 6 and 7).
std::vector<double> finalBounds(const fs::path& dir) {
  std::stringstream s(e2e::slurp(dir / "tim.lst"));
  std::vector<std::string> t;
  for (std::string w; s >> w;) t.push_back(w);
  EXPECT_GE(t.size(), 9U);
  if (t.size() < 9) return {-1e99, 1e99};
  return {std::stod(t[5]), std::stod(t[6])};
}

class DetectorRun : public ::testing::TestWithParam<RunCase> {
 protected:
  void SetUp() override { dir_ = e2e::test_scratch_dir("zan-cvxdet-"); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(DetectorRun, EndsAtTheKnownOptimum) {
  const RunCase& c = GetParam();
  fs::copy_file(fs::path(ZANTRO_MODELS) / (std::string(c.model) + ".zan"),
                dir_ / (std::string(c.model) + ".zan"));
  const e2e::Outcome r = e2e::run_binary(dir_, {c.model});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("*** Normal completion ***"), std::string::npos) << r.out;
  // A nonconvex model may still be settled early by its bounding LP; only a convex one must be.
  if (c.convex) {
    EXPECT_NE(r.out.find(kSolvedEarly), std::string::npos) << r.out;
  }
  const std::vector<double> b = finalBounds(dir_);
  const double tol = 2e-4 * std::max(1.0, std::fabs(c.objective));
  EXPECT_NEAR(b[1], c.objective, 1e-5) << r.out;
  EXPECT_LE(b[0], c.objective + 1e-6) << r.out;  // the proven bound is no more than the optimum
  EXPECT_GE(b[0], c.objective - tol) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Models, DetectorRun, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<RunCase>& i) {
                           return std::string(i.param.model);
                         });

}  // namespace
