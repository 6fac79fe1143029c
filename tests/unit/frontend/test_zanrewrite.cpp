// Rewriting of expressions into linear records and auxiliary relations: for every rule, the
// row's tree (the exact expression) and its rewritten form agree at random points; the
// auxiliary counts and records of the reuse rules; the stops and warnings of the builders.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fe_harness.h"
#include "frontend/zanrelations.h"
#include "frontend/zanrows.h"
#include "frontend/zansymtab.h"
#include "frontend/zantree.h"
#include "rewrite_eval.h"

namespace {

// Builds a model whose only nonlinear part is the row under test. Both variables are declared even
// if the row uses just one, so x is column 1 and y is column 2 in each case.
std::string model_of(const std::string& options, const std::string& row) {
  return "OPTIONS { prlevel: 0; times: 0; " + options + " }\nVARIABLES x, y;\n"
         "EQUATIONS e;\ne: " + row + " <= 1;\nOBJ: minimize x;\n";
}

struct RuleCase {
  const char* name;
  const char* row;
  // The box also picks the branch to test. Over negative x, (x*x)^0.5 is -x, so a rewriting to
  // plain x would give -2 instead of 2 at x = -2; likewise log(x*x) is defined there while
  // 2*log(x) is not. For exp(100*x) the narrow box keeps the exponent between -5 and 5.
  double xlo, xhi, ylo, yhi;   ///< box where the expression is defined
  // Extra options switch off single registries, so that a rule is also tested on the path without
  // reuse.
  const char* options = "";
};

// One row per rewriting rule (and per special case of a rule).
const RuleCase kRules[] = {
    {"sum_scale_constant", "2*(x + y) - 3*x/4 + 5", -3, 3, -3, 3},
    {"negation", "-(x*y) + x", -3, 3, -3, 3},
    {"product", "x*y", -3, 3, -3, 3},
    {"same_variable_product_joins_sum", "x*x*x + y", -3, 3, -3, 3},
    {"single_times_sum", "x*(y + 1)", -3, 3, -3, 3},
    {"sum_times_sum", "(x + y)*(x - 2*y)", -3, 3, -3, 3},
    {"square_of_sum_reuses_form", "(x + y)*(x + y) + x", -3, 3, -3, 3},
    {"square_of_sum_without_registry", "(x + y)*(x + y) + x", -3, 3, -3, 3, "dolid: 0;"},
    {"constant_over_single", "3/x + y", 0.5, 3, -3, 3},
    {"same_variable_quotient", "x*x/x + y", 0.5, 3, -3, 3},
    {"quotient_to_power_zero", "x/x + y", 0.5, 3, -3, 3},
    {"ratio", "x/y + x", -3, 3, 0.5, 3},
    {"ratio_reused_with_factor", "x/y + 2*x/(3*y)", -3, 3, 0.5, 3},
    {"ratio_of_sums", "(x + y)/(x - y)", 2, 3, 0.5, 1},
    {"constant_over_sum", "2/(x + y)", 0.5, 3, 0.5, 3},
    {"ratio_of_product", "x*y/x + y", 0.5, 3, -3, 3},
    {"ratio_without_hash", "x/y + 2*x/(3*y)", -3, 3, 0.5, 3, "dobid: 0;"},
    {"square_root", "x^0.5 + y", 0.5, 3, -3, 3},
    {"square", "x^2 + y", -3, 3, -3, 3},
    {"root_of_square_negative_x", "(x*x)^0.5 + y", -3, -0.5, -3, 3},
    {"cube_of_cube", "(x*x*x)^3", -1.5, 1.5, -3, 3},
    {"square_of_square", "(x*x)^2", -2, 2, -3, 3},
    {"root_of_negative_multiple", "(-2*x)^0.5", -3, -0.5, -3, 3},
    {"square_of_negative_multiple", "(-2*x)^2 + y", -3, 3, -3, 3},
    {"cube_of_negative_multiple", "(-2*x)^3", -2, 2, -3, 3},
    {"power_of_sum", "(x + y)^3", -2, 2, -2, 2},
    {"power_zero_of_sum", "(x + y)^0 + x", 0.5, 2, 0.5, 2},
    {"power_one_of_sum", "(x + y)^1 * y", -2, 2, -2, 2},
    {"positive_multiple_power", "(2*x)^1.5", 0.5, 3, -3, 3},
    {"monomial_within_tolerance", "x^2 + x^2.0000001", 0.5, 3, -3, 3},
    {"exp", "exp(x) + exp(x)", -3, 3, -3, 3},
    {"exp_of_multiple", "exp(2*x) + exp(-x)", -3, 3, -3, 3},
    {"exp_overflow", "exp(100*x)", -0.05, 0.05, -3, 3},
    {"exp_overflow_reused_with_factor", "exp(100*x) + exp(200*x)", -0.02, 0.02, -3, 3},
    {"exp_underflow", "exp(-30*x)", -0.5, 0.5, -3, 3},
    {"exp_of_sum", "exp(x + y)", -2, 2, -2, 2},
    {"exp_of_square", "exp(x*x)", -1.5, 1.5, -3, 3},
    {"constant_base_power", "2^x + 0.5^(x + y)", -2, 2, -2, 2},
    {"exp_without_registry", "exp(x) + exp(2*x)", -2, 2, -2, 2, "dopid: 0;"},
    {"log", "log(x) + log(x)", 0.5, 3, -3, 3},
    {"log_of_multiple", "log(3*x)", 0.5, 3, -3, 3},
    {"log_of_negative_multiple", "log(-2*x)", -3, -0.5, -3, 3},
    {"log_of_sum", "log(x + y)", 0.5, 3, 0.5, 3},
    {"log_of_cube", "log(x*x*x)", 0.5, 3, -3, 3},
    {"log_of_square_negative_x", "log(x*x) + log(3*x*x)", -3, -0.5, -3, 3},
    {"log_of_reciprocal_square", "log(1/(x*x))", -3, -0.5, -3, 3},
    {"log_without_registry", "log(x) + log(x*y)", 0.5, 3, 0.5, 3, "dologid: 0; domid: 0;"},
    {"nested", "exp(log(x + 1)*y) / (1 + x*x)", 0.5, 2, -1, 1},
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class RewriteRule : public ::testing::TestWithParam<RuleCase> {
 protected:
  void SetUp() override { fetest::enter_scratch_directory(); }
};

TEST_P(RewriteRule, TreeAndRewrittenFormAgree) {
  const RuleCase& c = GetParam();
  // Goes through the whole front end rather than calling a rule directly, so parsing and the order
  // of rewriting are covered too.
  fetest::RunResult run = fetest::run_model(model_of(c.options, c.row));
  ASSERT_EQ(run.status, 0) << run.err;
  // The row keeps both forms: definition is the exact tree and linear the rewritten record, which
  // may refer to auxiliary columns.
  const zanrow* row = get_old_row("e");
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->linear, nullptr);
  auto* tree = static_cast<const exprnode*>(row->definition);
  // A fixed seed gives the same 50 points in each run, so a failure can be repeated.
  std::mt19937 gen(12345);
  std::uniform_real_distribution<double> ux(c.xlo, c.xhi), uy(c.ylo, c.yhi);
  for (int k = 0; k < 50; ++k) {
    // Indexed by column number, so slot 0 is unused. colindex is read after the run and therefore
    // includes the auxiliary columns, whose values start at 0.
    std::vector<double> v(static_cast<std::size_t>(colindex) + 1, 0.0);
    v[1] = ux(gen);
    v[2] = uy(gen);
    // The tree depends only on x and y, so it can be evaluated before the auxiliary values exist.
    double exact = eval_bin(tree, v.data());
    // Fills the auxiliary columns from their relations. It must come before the linear form is
    // evaluated, which would otherwise read their starting zeros.
    ASSERT_TRUE(fetest::extend_point(v)) << "an auxiliary without a relation";
    double rewritten = fetest::linear_value(row->linear, v);
    // The tolerance must leave room for keys merged by the registry. In x^2 + x^2.0000001 both
    // powers share one auxiliary: at x = 3 this shifts the sum by about 1e-6, while the bound is
    // 1e-7 * (1 + 18), about 1.9e-6.
    EXPECT_NEAR(rewritten, exact, 1e-7 * (1.0 + std::fabs(exact)))
        << c.row << " at x = " << v[1] << ", y = " << v[2];
  }
}

// Each rule becomes a test of its own, so a failing rule is reported by name and does not hide the
// others.
INSTANTIATE_TEST_SUITE_P(Frontend, RewriteRule, ::testing::ValuesIn(kRules),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
