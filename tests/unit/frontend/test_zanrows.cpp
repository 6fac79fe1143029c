// Rows and the objective as the builders store them: sides, trees, linear records, the
// registration of linear equations, constant rows, repeated rows, the objective vector.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fe_harness.h"
#include "frontend/zanoptions.h"
#include "frontend/zanrelations.h"
#include "frontend/zanrows.h"
#include "frontend/zansymtab.h"
#include "frontend/zanterm.h"
#include "frontend/zantree.h"
#include "newsolver/core/zanspace.h"

namespace {

std::string model_of(const std::string& options, const std::string& body,
                     const std::string& objective = "OBJ: minimize x;\n") {
  return "OPTIONS { prlevel: 0; times: 0; " + options + " }\nVARIABLES x, y;\n" + body +
         objective;
}

std::vector<std::pair<long, double>> entries(const lin_con* r) {
  std::vector<std::pair<long, double>> v;
  for (int i = 0; i < r->count; ++i) v.emplace_back(static_cast<long>(r->cols[i]), r->coefs[i]);
  return v;
}

using Entries = std::vector<std::pair<long, double>>;

class Rows : public ::testing::Test {
 protected:
  void SetUp() override { fetest::enter_scratch_directory(); }
};

TEST_F(Rows, RepeatedColumnsMergeInOrderOfFirstAppearance) {
  auto r = fetest::run_model(model_of("", "EQUATIONS r;\nr: y + x + y - y == 1;\n"));
  ASSERT_EQ(r.status, 0) << r.err;
  const zanrow* row = get_old_row("r");
  ASSERT_NE(row->linear, nullptr);
  EXPECT_EQ(entries(row->linear), (Entries{{2, 1.0}, {1, 1.0}}));
  EXPECT_EQ(row->linear->constant, 0.0);
  EXPECT_EQ(row->lin_class, 1);
  EXPECT_EQ(ori_lin_con_first, row->linear);
  EXPECT_EQ(row->lower, 1.0);
  EXPECT_EQ(row->upper, 1.0);
}

struct EquationCase { const char* name; const char* options; const char* row; int forms; };
const EquationCase kEquations[] = {
    {"equation_registered", "", "x + y - 1 == 0", 1},
    {"registration_off", "dolid: 1;", "x + y - 1 == 0", 0},
    {"inequality_not_registered", "", "x + y - 1 <= 0", 0},
    {"single_variable_not_registered", "", "x - 1 == 0", 0},
};
class EquationRegistration : public ::testing::TestWithParam<EquationCase> {
 protected:
  void SetUp() override { fetest::enter_scratch_directory(); }
};
TEST_P(EquationRegistration, FollowsOptionAndSides) {
  const EquationCase& c = GetParam();
  // Without an objective the run stops after the parse, before the problem build and the
  // release of the shared arrays, so the registry is read as the rows left it.
  auto r = fetest::run_model(
      model_of(c.options, std::string("EQUATIONS r;\nr: ") + c.row + ";\n", ""));
  ASSERT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(get_old_row("r")->linear->constant, -1.0);
  EXPECT_EQ(zanspace.mlid, c.forms);
  if (c.forms == 1) {
    ASSERT_GE(zanspace.conslid.size(), 1);
    EXPECT_EQ(zanspace.conslid(1), 1.0);   // x + y = 1
  }
  EXPECT_EQ(zanspace.klid, 0);
}
INSTANTIATE_TEST_SUITE_P(Frontend, EquationRegistration, ::testing::ValuesIn(kEquations),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Rows, RegisteredEquationGivesTheAuxiliaryOfItsRemainder) {
  // x + y + u == 5 makes x + y - 5 equal to -u: the product uses u itself.
  auto r = fetest::run_model(
      "OPTIONS { prlevel: 0; times: 0; }\nVARIABLES x, y, u;\nEQUATIONS a, b;\n"
      "a: x + y + u == 5;\nb: (x + y - 5)*x <= 1;\nOBJ: minimize x;\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(new_var, 1);   // only the product
  ASSERT_NE(bil_con_first, nullptr);
  EXPECT_EQ(bil_con_first->x, 3);
  EXPECT_EQ(bil_con_first->y, 1);
  EXPECT_EQ(entries(get_old_row("b")->linear), (Entries{{4, -1.0}}));
}

TEST_F(Rows, SquareRowDefinesItsMonomial) {
  auto r = fetest::run_model(model_of("", "EQUATIONS r, s;\nr: x*x <= 4;\ns: y^2 <= 4;\n"));
  ASSERT_EQ(r.status, 0) << r.err;
  const lin_con* rr = get_old_row("r")->linear;
  EXPECT_EQ(rr->defvar, 3);
  EXPECT_EQ(entries(rr), (Entries{{3, 1.0}}));
  EXPECT_EQ(get_old_row("s")->linear->defvar, 0);
  EXPECT_EQ(add_lin_con_first, get_old_row("s")->linear);
}

TEST_F(Rows, MultiplyDefinedRowWarnsOnceAndKeepsBothRecords) {
  auto r = fetest::run_model(model_of("", "EQUATIONS e;\ne: x <= 1;\ne: x + y <= 2;\n"));
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "warning: row e is multiply defined;\n\t last definition will be used for "
            "feasibility\n\t but all definitions used in constructing relaxation\n");
  const zanrow* row = get_old_row("e");
  EXPECT_EQ(row->upper, 2.0);
  double point[] = {0.0, 0.5, 0.25};
  EXPECT_EQ(eval_bin(static_cast<const exprnode*>(row->definition), point), 0.75);
  ASSERT_NE(ori_lin_con_first, nullptr);
  ASSERT_NE(ori_lin_con_first->next, nullptr);
  EXPECT_EQ(ori_lin_con_first->hi, 2.0);
  EXPECT_EQ(ori_lin_con_first->next->hi, 1.0);
  EXPECT_EQ(linindex, 2);
}

TEST_F(Rows, SatisfiedConstantRowIsDroppedWithWarning) {
  auto r = fetest::run_model(model_of("", "EQUATIONS e, f;\ne: (x + y)^0 <= 2;\nf: x <= 1;\n"));
  ASSERT_EQ(r.status, 0);
  // The dropped row is left without a definition, so the problem build removes it with the
  // warning for a declared row without definition.
  EXPECT_EQ(r.err,
            "warning: row e is the constant 1 within its sides;\n\t it is dropped\n"
            "warning: constraint e not defined, declaration ignored\n");
  EXPECT_EQ(get_old_row("e"), nullptr);
  EXPECT_EQ(linindex, 1);
}

TEST_F(Rows, ViolatedConstantRowIsKeptWithoutVariables) {
  auto r = fetest::run_model(model_of("", "EQUATIONS e;\ne: 3 + 0*(x + y)^0 >= 2 + 2;\n"));
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "warning: row e is the constant 3 outside its sides;\n\t the model is infeasible\n");
  const lin_con* rec = get_old_row("e")->linear;
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->count, 0);
  EXPECT_EQ(rec->constant, 3.0);
  EXPECT_EQ(rec->lo, 4.0);
  EXPECT_EQ(rec->hi, 1e51);
  EXPECT_EQ(ori_lin_con_first, rec);
}

TEST_F(Rows, VariableNamedConstIsAnOrdinaryVariable) {
  auto r = fetest::run_model(
      "OPTIONS { prlevel: 0; times: 0; }\nVARIABLES x, const;\nEQUATIONS e;\n"
      "e: x + const*x + (x + const)^0 <= 2;\nOBJ: minimize x;\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(get_old_row("e")->linear->constant, 1.0);
  EXPECT_EQ(bilindex, 1);
}

TEST_F(Rows, MaximisationStoresNegatedObjective) {
  auto r = fetest::run_model(model_of("", "EQUATIONS e;\ne: x <= 1;\n", "OBJ: maximize 2*x + 3;\n"));
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_NE(coeff, nullptr);
  EXPECT_EQ(coeff[0], -3.0);
  EXPECT_EQ(coeff[1], -2.0);
  EXPECT_EQ(coeff[2], 0.0);
  EXPECT_EQ(nobjvar, 1);
  EXPECT_EQ(objvar[0], 1);
  EXPECT_EQ(linearobj, 1);
  ASSERT_NE(obj_tree, nullptr);
  EXPECT_EQ(obj_tree->arity, 1);
  double point[] = {0.0, 1.5, 0.0};
  EXPECT_EQ(eval_bin(obj_tree, point), -6.0);
  bool found = false;
  for (const zanoption* o = opt_main; o != nullptr; o = o->next) {
    if (std::string(o->name) == "maximize" && o->kind == 1 && o->value.i == 1) found = true;
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(algo, 100);
}

TEST_F(Rows, ConstantObjectiveStoresOnlyItsConstant) {
  auto r = fetest::run_model(model_of("", "EQUATIONS e;\ne: x <= 1;\n", "OBJ: minimize 7;\n"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(coeff[0], 7.0);
  EXPECT_EQ(coeff[1], 0.0);
  EXPECT_EQ(nobjvar, 0);
}

TEST_F(Rows, NonlinearObjectiveListsOriginalVariablesOfItsTree) {
  auto r = fetest::run_model(model_of("", "EQUATIONS e;\ne: x <= 1;\n",
                                      "OBJ: minimize y*y + 0*x;\n"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(linearobj, 0);
  ASSERT_EQ(nobjvar, 2);   // the tree holds both
  EXPECT_EQ(objvar[0], 1);
  EXPECT_EQ(objvar[1], 2);
  EXPECT_EQ(coeff[3], 1.0);   // the monomial y^2, made plain for the objective
}

}  // namespace

namespace {

// The definition record of an auxiliary column, or nullptr.
const lin_con* definition_of(int column) {
  for (const lin_con* r = add_lin_con_first; r != nullptr; r = r->next)
    if (r->defvar == column) return r;
  return nullptr;
}

// A sum inside a quotient, power, product or logarithm gets an auxiliary of the variables'
// own size: a form whose largest variable coefficient exceeds 1e2, or whose coefficients and
// constant all lie below 1e-2, is divided by the power of two nearest the largest of them,
// exactly, and the term carries that factor; other forms stay.
struct ScaleCase {
  const char* name;
  const char* row;       ///< of x and y
  Entries definition;    ///< the first auxiliary's record: x, y, then the auxiliary itself
  double constant;       ///< of that record
  int auxiliaries;
};

const ScaleCase kScales[] = {
    {"large_denominator", "1e7/(1440*x - 288000) <= 8", {{1, 1.40625}, {3, -1.0}}, -281.25, 2},
    {"multiple_reuses_the_auxiliary",
     "1e7/(1440*x - 288000) + 2e7/(2880*x - 576000) <= 8", {{1, 1.40625}, {3, -1.0}}, -281.25,
     2},
    {"small_coefficients", "log(0.001*x + 0.003*y) <= 1",
     {{1, 0.001 * 256}, {2, 0.003 * 256}, {3, -1.0}}, 0.0, 2},
    {"square_of_large_form", "(300*x - 40*y)^2 <= 4", {{1, 300.0 / 256}, {2, -40.0 / 256},
                                                       {3, -1.0}}, 0.0, 2},
    {"unit_form_unchanged", "3/(2*x + 1) <= 8", {{1, 2.0}, {3, -1.0}}, 1.0, 2},
    {"small_coefficients_with_unit_constant_unchanged", "1/(1e-6*x + 1) <= 8",
     {{1, 1e-6}, {3, -1.0}}, 1.0, 2},
    {"small_constant_and_coefficients", "1/(0.004*x - 0.001) <= 8",
     {{1, 0.004 * 256}, {3, -1.0}}, -0.001 * 256, 2},
    {"edge_of_the_window_unchanged", "(100*x + y)*y <= 8", {{1, 100.0}, {2, 1.0}, {3, -1.0}},
     0.0, 2},
};

class LinearAuxiliaryScale : public ::testing::TestWithParam<ScaleCase> {
 protected:
  void SetUp() override { fetest::enter_scratch_directory(); }
};

TEST_P(LinearAuxiliaryScale, DefinitionIsOfUnitSize) {
  const ScaleCase& c = GetParam();
  auto r = fetest::run_model(model_of("", std::string("EQUATIONS e;\ne: ") + c.row + ";\n"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(new_var, c.auxiliaries);
  const lin_con* d = definition_of(3);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(entries(d), c.definition);
  EXPECT_EQ(d->constant, c.constant);
}

INSTANTIATE_TEST_SUITE_P(Frontend, LinearAuxiliaryScale, ::testing::ValuesIn(kScales),
                         [](const auto& i) { return std::string(i.param.name); });

// The row's own coefficient carries the factor: the quotient keeps its value.
TEST_F(Rows, ScaledDenominatorKeepsTheQuotientsCoefficient) {
  auto r = fetest::run_model(
      model_of("", "EQUATIONS e;\ne: 1e7/(1440*x - 288000) + 2e7/(2880*x - 576000) <= 8;\n"));
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_NE(poly_con_first, nullptr);
  EXPECT_EQ(poly_con_first->x, 3);
  EXPECT_EQ(poly_con_first->p, -1.0);
  // 1e7/1024 + 2e7/2048 on the reciprocal of the unit-sized auxiliary.
  EXPECT_EQ(entries(get_old_row("e")->linear), (Entries{{4, 1e7 / 1024 + 2e7 / 2048}}));
}

}  // namespace
