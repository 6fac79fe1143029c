// Term-list algebra and auxiliary relations through whole models: how many auxiliaries each
// rewriting creates and reuses, the relations recorded, and the stops of the operators.
#include <gtest/gtest.h>

#include <string>

#include "fe_harness.h"
#include "frontend/zanrelations.h"
#include "frontend/zanrows.h"
#include "frontend/zansymtab.h"

namespace {

// Second line of the error text for the stops with status 3; the nonlinearity stops with status 9
// do not have it.
constexpr char kStop[] = "ZANTRO: Syntax error.  Execution will stop \n";

std::string model_of(const std::string& options, const std::string& vars,
                     const std::string& rows) {
  return "OPTIONS { prlevel: 0; times: 0; " + options + " }\nVARIABLES " + vars + ";\n" + rows +
         "OBJ: minimize x;\n";
}

// A quotient of powers of one variable is linear only when it leaves the first power: every
// other power is a monomial auxiliary of a nonlinear row, which the build compiles.
struct ClassCase {
  const char* name;
  const char* row;
  // In this table 1 is a linear row and 3 a nonlinear one.
  int lin_class;
};

// Division by a constant merely scales a coefficient: 2*x/4 is 0.5*x and the row stays in class 1.
const ClassCase kClasses[] = {
    {"quotient_to_power_zero", "x/x >= 0.5", 3},
    {"reciprocal_of_a_quotient", "(x/x)/x <= 0.7", 3},
    {"reciprocal_square", "x/(x*x) <= 3", 3},
    {"square_over_variable", "x*x/x <= 3", 3},
    {"scaled_variable", "2*x/4 <= 3", 1},
};

class QuotientClass : public ::testing::TestWithParam<ClassCase> {
 protected:
  void SetUp() override { fetest::enter_scratch_directory(); }
};

TEST_P(QuotientClass, RowIsNonlinearUnlessLinear) {
  const ClassCase& c = GetParam();
  // The bounds 1 and 2 keep the divisor x away from zero. The model is written out here because
  // model_of would minimize x alone, while this objective also uses y.
  fetest::RunResult r = fetest::run_model(
      "OPTIONS { prlevel: 0; times: 0; }\nVARIABLES x, y;\nLOWER_BOUNDS { x: 1; }\n"
      "UPPER_BOUNDS { x: 2; }\nEQUATIONS e;\ne: " + std::string(c.row) +
      ";\nOBJ: minimize x + y;\n");
  // Without a successful run the row lookup below would mean nothing, so the test ends here and
  // prints the captured error text.
  ASSERT_EQ(r.status, 0) << r.err;
  const zanrow* row = get_old_row("e");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->lin_class, c.lin_class);
}

INSTANTIATE_TEST_SUITE_P(Frontend, QuotientClass, ::testing::ValuesIn(kClasses),
                         [](const auto& i) { return std::string(i.param.name); });

struct CountCase {
  const char* name;
  const char* options;
  const char* rows;   ///< after the variables x, y, u
  // Total of new columns. It can exceed the sum of the four counts after it, because an auxiliary
  // may also stand for a linear form.
  int auxiliaries;
  int products, monomials, powers, logs;
};

// In the first row x*y and y*x share a product, x + y gets one auxiliary and its square is a
// monomial: 3 in all. Without the linear registry x + y is created twice and the two are
// multiplied, which gives 2 linear forms and 2 products, so 4. Exact comparison of monomials
// likewise adds one, as x^2.0000001 no longer shares the auxiliary of x^2. For log(x*x) a free x
// needs the square and its logarithm, whereas x >= 0 allows 2*log(x) with one auxiliary.
const CountCase kCounts[] = {
    {"product_reused_and_square_of_linear_form", "",
     "EQUATIONS e1;\ne1: x*y + y*x + (x + y)*(x + y) <= 4;\n", 3, 1, 1, 0, 0},
    {"without_linear_registry", "dolid: 0;",
     "EQUATIONS e1;\ne1: x*y + y*x + (x + y)*(x + y) <= 4;\n", 4, 2, 0, 0, 0},
    {"product_reused_without_hash", "dobid: 0;",
     "EQUATIONS e1;\ne1: x*y + y*x <= 4;\n", 1, 1, 0, 0, 0},
    {"monomials_with_tolerance", "",
     "EQUATIONS e1, e2, e3;\ne1: (x*x)^0.5 <= 4;\ne2: (x*x*x)^3 <= 4;\n"
     "e3: x^2 + x^2.0000001 <= 4;\n", 3, 0, 3, 0, 0},
    {"monomials_compared_exactly", "domid: 0;",
     "EQUATIONS e1, e2, e3;\ne1: (x*x)^0.5 <= 4;\ne2: (x*x*x)^3 <= 4;\n"
     "e3: x^2 + x^2.0000001 <= 4;\n", 4, 0, 4, 0, 0},
    {"powers_overflow_and_logs", "",
     "EQUATIONS e1;\ne1: exp(x) + exp(x) + exp(2*x) + exp(100*x) + log(3*u) + log(u) <= 10;\n",
     5, 0, 0, 3, 1},
    {"powers_compared_exactly", "dopid: 0; dologid: 0;",
     "EQUATIONS e1;\ne1: exp(x) + exp(x) + log(u) + log(u) <= 10;\n", 2, 0, 0, 1, 1},
    {"ratio_reused_with_factor", "",
     "EQUATIONS e1;\ne1: x/y + 2*x/(3*y) <= 1;\n", 1, 1, 0, 0, 0},
    {"ratio_of_a_product_is_its_factor", "",
     "EQUATIONS e1;\ne1: x*y + (x*y)/x <= 1;\n", 1, 1, 0, 0, 0},
    {"square_row_made_plain", "",
     "EQUATIONS e1;\ne1: x*x <= 4;\n", 1, 0, 1, 0, 0},
    {"exp_of_constant_folds", "", "EQUATIONS e1;\ne1: x + exp(2) <= 4;\n", 0, 0, 0, 0, 0},
    {"power_zero_folds", "", "EQUATIONS e1;\ne1: x + y^0 <= 4;\n", 0, 0, 0, 0, 0},
    {"log_of_square_of_free_variable_squares_first", "",
     "EQUATIONS e1;\ne1: log(x*x) <= 4;\n", 2, 0, 1, 0, 1},
    {"log_of_square_of_nonnegative_variable_splits", "",
     "LOWER_BOUNDS { x: 0; }\nEQUATIONS e1;\ne1: log(x*x) <= 4;\n", 1, 0, 0, 0, 1},
    {"exp_overflow_reused_with_factor_gets_own_exponent", "",
     "EQUATIONS e1;\ne1: exp(100*x) + exp(200*x) <= 4;\n", 4, 0, 0, 2, 0},
};

class AuxiliaryCount : public ::testing::TestWithParam<CountCase> {
 protected:
  void SetUp() override { fetest::enter_scratch_directory(); }
};

TEST_P(AuxiliaryCount, CreatesAndReuses) {
  const CountCase& c = GetParam();
  fetest::RunResult r = fetest::run_model(model_of(c.options, "x, y, u", c.rows));
  ASSERT_EQ(r.status, 0) << r.err;
  // The counters are globals that still hold the state of the finished run, so they have to be
  // read before another model is run.
  EXPECT_EQ(new_var, c.auxiliaries);
  // The model declares x, y and u in all cases, even where a row does not use them, hence the
  // constant 3.
  EXPECT_EQ(colindex, 3 + c.auxiliaries);
  EXPECT_EQ(bilindex, c.products);
  EXPECT_EQ(polyindex, c.monomials);
  EXPECT_EQ(powindex, c.powers);
  EXPECT_EQ(logindex, c.logs);
}

INSTANTIATE_TEST_SUITE_P(Frontend, AuxiliaryCount, ::testing::ValuesIn(kCounts),
                         [](const auto& i) { return std::string(i.param.name); });

struct StopCase {
  const char* name;
  const char* row;
  int status;
  // The complete error text, compared character for character, including the line number and the
  // final line break.
  std::string err;
};

// Zero divisors are caught in several forms: as a literal, as y^0 - 1 that folds to 1 - 1 = 0, and
// as 0*y, which is zero for any y. The last row raises zero to -0.5, which has no finite value,
// and therefore reports a constant expression instead of a division.
const StopCase kStops[] = {
    {"variable_exponent", "x^y <= 2", 9, "ZANTRO: NonLinearity Error in POW expression\n"},
    {"sum_to_variable_power", "(x + y)^x <= 2", 9,
     "ZANTRO: NonLinearity Error in POW expression\n"},
    {"division_by_constant_zero", "x/0 <= 2", 3,
     std::string("ERROR: Division by zero in line 4\n") + kStop},
    {"division_of_sum_by_folded_zero", "(x + y)/(y^0 - 1) <= 2", 3,
     std::string("ERROR: Division by zero in line 4\n") + kStop},
    {"ratio_with_zero_divisor", "x/(0*y) <= 2", 3,
     std::string("ERROR: Division by zero in line 4\n") + kStop},
    {"constant_over_zero_multiple", "3/(0*y) + x <= 2", 3,
     std::string("ERROR: Division by zero in line 4\n") + kStop},
    {"log_of_zero_multiple", "log(0*x) <= 2", 3,
     std::string("ERROR: Logarithm of a non-positive number in line 4\n") + kStop},
    {"log_of_folded_nonpositive_constant", "x + log(y^0 - 1) <= 2", 3,
     std::string("ERROR: Logarithm of a non-positive number in line 4\n") + kStop},
    {"zero_multiple_to_negative_power", "(0*x)^(-0.5) <= 2", 3,
     std::string("ERROR: Constant expression is not a finite number in line 4\n") + kStop},
};

class OperatorStop : public ::testing::TestWithParam<StopCase> {
 protected:
  void SetUp() override { fetest::enter_scratch_directory(); }
};

TEST_P(OperatorStop, EndsTheRun) {
  const StopCase& c = GetParam();
  fetest::RunResult r =
      fetest::run_model(model_of("", "x, y", std::string("EQUATIONS e;\ne: ") + c.row + ";\n"));
  // Both checks are EXPECT, so a wrong status still lets the error text be compared and shown.
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(Frontend, OperatorStop, ::testing::ValuesIn(kStops),
                         [](const auto& i) { return std::string(i.param.name); });

class Relations : public ::testing::Test {
 protected:
  void SetUp() override { fetest::enter_scratch_directory(); }
};

// A logarithm needs a nonnegative argument, so the bound of y rises from -5 to 0 and x, given
// without a bound, also gets 0. The second log(x) reuses the first relation, which leaves two.
TEST_F(Relations, LogRaisesNegativeLowerBoundOnce) {
  fetest::RunResult r = fetest::run_model(
      model_of("", "x, y", "LOWER_BOUNDS { y: -5; }\nEQUATIONS e;\ne: log(x) + log(y) + log(x) <= 2;\n"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(get_old_col("x")->lower, 0.0);
  EXPECT_EQ(get_old_col("y")->lower, 0.0);
  EXPECT_EQ(logindex, 2);
}

TEST_F(Relations, LogOfSquareLeavesFreeVariableUnbounded) {
  fetest::RunResult r = fetest::run_model(model_of("", "x", "EQUATIONS e;\ne: log(x*x) <= 2;\n"));
  ASSERT_EQ(r.status, 0) << r.err;
  // -1e51 is the lower bound of a variable without one. It must survive here because x*x is
  // nonnegative for negative x too; raising it to 0 would cut off half of the solutions.
  EXPECT_EQ(get_old_col("x")->lower, -1e51);
  ASSERT_NE(log_con_first, nullptr);
  EXPECT_EQ(log_con_first->x, poly_con_first->y);   // log of the square, not of x
}

TEST_F(Relations, AuxiliariesNamedByNumber) {
  fetest::RunResult r =
      fetest::run_model(model_of("", "x, y", "EQUATIONS e;\ne: x*y + exp(x) + log(y) <= 2;\n"));
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_NE(get_old_col("zan_var3"), nullptr);
  // The name counts auxiliaries and the index counts all columns: after x = 1 and y = 2 the third
  // auxiliary is column 5.
  EXPECT_EQ(get_old_col("zan_var3")->index, 5);
  EXPECT_EQ(get_old_col("zan_var3")->lower, -1e51);
  EXPECT_EQ(get_old_col("zan_var3")->start, -111111.0);
}

TEST_F(Relations, ProductAndRatioKeysFindTheTerms) {
  fetest::RunResult r =
      fetest::run_model(model_of("", "x, y", "EQUATIONS e;\ne: x*y + x/y <= 2;\n"));
  ASSERT_EQ(r.status, 0) << r.err;
  int x = 1, y = 2;
  // The model has x*y as its first auxiliary, column 3, and x/y as its second, column 4. The
  // product is found with its factors exchanged as well.
  EXPECT_EQ(zanfindbilinearterm_(y, x), 3);
  int w = 3;
  // A recorded product also answers quotients: since w = x*y, dividing w by x gives column 2,
  // which is y, without a new auxiliary.
  EXPECT_EQ(zanfindratioterm_(w, x), 2);        // w / x = y
  EXPECT_EQ(zanfindratioterm_(x, y), 4);        // x / y = r
  // No square was recorded, and -1 reports that nothing was found.
  EXPECT_EQ(zanfindbilinearterm_(x, x), -1);
}

}  // namespace
