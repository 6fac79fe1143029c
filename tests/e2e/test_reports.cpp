// The results file of a finished run names each value by the variable or constraint it
// belongs to: the prices follow the constraints however the rows were defined, and every
// table of variables lists them in the model's declaration order, whatever order the solver
// keeps them in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_files.h"

namespace fs = std::filesystem;

namespace {

class ReportRun : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = e2e::test_scratch_dir("zan-report-"); }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the model text; the results file's lines.
  std::vector<std::string> run(const std::string& text) {
    std::ofstream(dir_ / "m.zan", std::ios::binary) << text;
    const e2e::Outcome r = e2e::run_binary(dir_, {"m.zan"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return e2e::lines_of(e2e::slurp(dir_ / "res.lst"));
  }

  fs::path dir_;
};

// The values of the last table with the given title in the results file (the final one, at
// the best point): the second number of each " >>> " line after the title.
std::vector<double> lastTable(const std::vector<std::string>& lines, const std::string& title) {
  std::size_t at = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(title) != std::string::npos) at = i;
  std::vector<double> values;
  for (std::size_t i = at + 1; i < lines.size(); ++i) {
    std::stringstream s(lines[i]);
    std::string lead;
    int number = 0;
    double value = 0;
    if (!(s >> lead >> number >> value) || lead != ">>>") break;
    values.push_back(value);
  }
  return values;
}

void expectValues(const std::vector<double>& got, const std::vector<double>& want,
                  const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-9) << what << " " << k + 1;
}

// x, y, z on [0, 10], minimize 2x + 3y + 5z: at the optimum (1.5, 0.5, 3) the row x + y >= 2
// has the price 2.5, x - y <= 1 the price -0.5 and z >= 3 the price 5.
struct PriceCase {
  const char* name;
  const char* rows;              // declarations and definitions of the rows
  std::vector<double> prices;    // by constraint number
};

const PriceCase kPriceCases[] = {
    // The price of the relaxation-only row was reported for constraint 2, and constraint 2's
    // price for constraint 1.
    {"relaxation_only_row",
     "EQUATIONS e1, e2;\nRELAXATION_ONLY_EQUATIONS r;\n"
     "e1: x + y >= 2;\ne2: x - y <= 1;\nr: z >= 3;\n",
     {2.5, -0.5}},
    // Rows defined in the reverse of their declared order.
    {"rows_defined_in_another_order",
     "EQUATIONS e1, e2, e3;\ne3: z >= 3;\ne2: x - y <= 1;\ne1: x + y >= 2;\n",
     {2.5, -0.5, 5.0}},
    {"rows_defined_as_declared",
     "EQUATIONS e1, e2, e3;\ne1: x + y >= 2;\ne2: x - y <= 1;\ne3: z >= 3;\n",
     {2.5, -0.5, 5.0}},
};

class Prices : public ReportRun, public ::testing::WithParamInterface<PriceCase> {};

TEST_P(Prices, BelongToTheirConstraints) {
  const PriceCase& c = GetParam();
  const std::vector<std::string> res = run(
      std::string("OPTIONS { prlevel: 0; }\nVARIABLES x, y, z;\n"
                  "LOWER_BOUNDS { x: 0; y: 0; z: 0; }\nUPPER_BOUNDS { x: 10; y: 10; z: 10; }\n") +
      c.rows + "OBJ: minimize 2*x + 3*y + 5*z;\n");
  expectValues(lastTable(res, "Constraint no."), c.prices, "price of constraint");
}

INSTANTIATE_TEST_SUITE_P(Rows, Prices, ::testing::ValuesIn(kPriceCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Continuous variables declared before an integer one, which the solver keeps first: the
// solution vector, the marginals and the best-solution table list a, b, k as declared.
TEST_F(ReportRun, VariableTablesFollowTheModelsOrder) {
  const std::vector<std::string> res = run(
      "OPTIONS { prlevel: 0; }\nVARIABLES a, b;\nINTEGER_VARIABLES k;\n"
      "LOWER_BOUNDS { a: 0.5; b: 0; k: 1; }\nUPPER_BOUNDS { a: 10; b: 10; k: 5; }\n"
      "EQUATIONS e1;\ne1: a + b + k <= 20;\nOBJ: minimize a + 3*b + 2*k;\n");
  expectValues(lastTable(res, "  Value"), {0.5, 0.0, 1.0}, "value of variable");
  expectValues(lastTable(res, "  Marginal"), {1.0, 3.0, 2.0}, "marginal of variable");
  std::vector<std::string> table;
  bool in = false;
  for (const std::string& l : res) {
    if (l.rfind("  variable\t", 0) == 0) in = true;
    else if (in && l.empty()) break;
    else if (in) table.push_back(l);
  }
  EXPECT_EQ(table, (std::vector<std::string>{"  a\t\t\t0.5\t\t\t0.5\t\t\t10",
                                             "  b\t\t\t0\t\t\t0\t\t\t10",
                                             "  k\t\t\t1\t\t\t1\t\t\t5"}));
}

}  // namespace
