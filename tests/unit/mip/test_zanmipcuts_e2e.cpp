// The real binary on models with binaries: the search ends at the known optimum, and the
// footer's integrality line counts the cuts the separators filed. Without local searches the
// root is searched rather than settled in preprocessing, so the cut rounds run.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "../../e2e/e2e_files.h"

namespace fs = std::filesystem;

namespace {

struct CutsCase {
  const char* name;
  const char* model;
  const char* options;
  double optimum;
  int cuts;  // 1: the integrality count is positive, 0: it is 0, -1: any count
};

constexpr char kSearchRoot[] = "numloc: 0; dolocal: 0; dorip: 0;";

const CutsCase kCases[] = {
    {"knapsack_cover_cuts", "mip_knapsack", kSearchRoot, -12.25, 1},
    {"gub_cover_cuts", "mip_gubcover", kSearchRoot, -10, 1},
    {"packing_rows_with_a_flow_row", "mip_gub", kSearchRoot, 3, -1},
    // Root probing learns that y2 and y3 do not fit together; the clique y2 + y3 <= 1 cuts
    // off the root LP point.
    {"clique_cuts_alone", "mip_knapsack",
     "numloc: 0; dolocal: 0; dorip: 0; knapdo: 0; gubcovdo: 0; flowdo: 0; implsdo: 0; crdo: 0;",
     -12.25, 1},
    {"knapsack_without_separators", "mip_knapsack",
     "numloc: 0; dolocal: 0; dorip: 0; knapdo: 0; gubcovdo: 0; flowdo: 0; implsdo: 0; crdo: 0; "
     "clqdo: 0;",
     -12.25, 0},
};

// The count of the footer line that starts with label; -1 when there is none.
int footercount(const std::string& out, const char* label) {
  int count = -1;
  for (const std::string& l : e2e::lines_of(out))
    if (l.rfind(label, 0) == 0) count = std::stoi(l.substr(16, 22));
  return count;
}

double objective(const std::string& res) {
  const std::string key = "The above solution has an objective value of:";
  const std::size_t at = res.find(key);
  return at == std::string::npos ? 1e300 : std::stod(res.substr(at + key.size()));
}

class MipCuts : public ::testing::TestWithParam<CutsCase> {
 protected:
  void SetUp() override { dir_ = e2e::test_scratch_dir("zan-mipcuts-"); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(MipCuts, OptimumAndIntegralityCount) {
  const CutsCase& c = GetParam();
  std::string text = e2e::slurp(fs::path(ZANTRO_MODELS) / (std::string(c.model) + ".zan"));
  const std::size_t at = text.find("OPTIONS {");
  ASSERT_NE(at, std::string::npos);
  text.insert(at + 9, std::string(" ") + c.options);
  std::ofstream(dir_ / (std::string(c.model) + ".zan"), std::ios::binary) << text;
  const e2e::Outcome r = e2e::run_binary(dir_, {c.model});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("*** Normal completion ***"), std::string::npos) << r.out;
  // Without local searches the search may stop within its relative gap above the optimum.
  EXPECT_NEAR(objective(e2e::slurp(dir_ / "res.lst")), c.optimum, 1e-4 * std::fabs(c.optimum) + 1e-6)
      << r.out;
  const int count = footercount(r.out, "    Integrality ");
  if (c.cuts == 1) EXPECT_GT(count, 0) << r.out;
  else if (c.cuts == 0) EXPECT_EQ(count, 0) << r.out;
  else EXPECT_GE(count, 0) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Mip, MipCuts, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
