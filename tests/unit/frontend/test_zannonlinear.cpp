// Nonlinear parts of compiled rows: row constants, linear coefficients, the weeded value and
// gradient programs, the nonlinear variables and rows, and the move to the solver's order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fe_harness.h"
#include "fop_fixture.h"
#include "frontend/zancompile.h"
#include "frontend/zanjacobian.h"
#include "frontend/zannonlinear.h"
#include "frontend/zanprogram.h"
#include "frontend/zanrows.h"
#include "frontend/zansparse.h"
#include "frontend/zansymtab.h"
#include "frontend/zantree.h"
#include "newsolver/core/zanunits.h"

namespace {

using namespace zanopcode;

// Splits compiled expression rows into a constant, a linear coefficient and a nonlinear rest, and
// checks that the three add up to the full row. One fixture compiles a small hand-built tree of
// one variable into program 1; the other builds the rows of a whole model and also checks row
// order, matrix structure and permutations. The saved copies are made before the linear terms are
// weeded out, because the full value is read from the copies and the rest from the weeded
// programs. Programs, row matrix and nneq are globals shared by the tests, so each fixture
// releases them again.
exprnode* X() { return make_var_node(1); }
exprnode* C(double v) { return make_const_node(v); }
exprnode* B(const char* op, exprnode* l, exprnode* r) { return make_binary_node(op, l, r); }

// One tree in x and the split expected at the given point. The tree is held as a function, so its
// nodes are built inside the test that compiles them and not while the table is initialized.
struct SplitCase {
  const char* name;
  exprnode* (*tree)();
  double x;
  double constant, coefficient, rest, restderivative;
  int nonlinear;
};
// For constant_linear_square at x = 2 the row is 5 + 3*2 + 4 = 15, with constant 5, coefficient 3,
// rest 4 and derivative 2*2 = 4. A factor or a minus sign is carried into the constant: 2*(x*x +
// 3) gives 6 and rest 8. The 1 inside exp(x + 1) stays in the rest, so that row has constant 0.
const SplitCase kSplits[] = {
    {"constant_linear_square",
     [] { return B("+", B("+", C(5), B("*", C(3), X())), B("*", X(), X())); }, 2, 5, 3, 4, 4, 1},
    {"twice_square_plus_three", [] { return B("*", C(2), B("+", B("*", X(), X()), C(3))); }, 2,
     6, 0, 8, 8, 1},
    {"exp_of_affine", [] { return make_unary_node("exp", B("+", X(), C(1))); }, 1, 0, 0,
     std::exp(2.0), std::exp(2.0), 1},
    {"affine_quotient", [] { return B("/", B("+", X(), C(2)), C(3)); }, 2, 2.0 / 3, 1.0 / 3, 0,
     0, 0},
    {"x_to_the_one", [] { return B("^", X(), C(1)); }, 2, 0, 1, 0, 0, 0},
    {"negated_affine_keeps_its_constant", [] { return make_unary_node("-", B("+", X(), C(2))); },
     2, -2, -1, 0, 0, 0},
    {"negated_square_plus_three",
     [] { return make_unary_node("-", B("+", B("*", X(), X()), C(3))); }, 2, -3, 0, -4, -4, 1},
    {"constant_only", [] { return C(5); }, 2, 5, 0, 0, 0, 0},
    {"x_to_the_zero_counts_its_constant_once", [] { return B("^", X(), C(0)); }, 2, 1, 0, 0, 0,
     0},
};

class NonlinearParts : public ::testing::TestWithParam<SplitCase> {
 protected:
  // No model is read here, so the program storage and nneq are set by hand for a single row.
  void SetUp() override {
    zanprogramsallocate(1);
    foptest::accumulator(2);
    nneq = 1;
  }
  void TearDown() override {
    zanprogramsfree();
    zantreefreeadjoints();
    nneq = 0;
  }
};

TEST_P(NonlinearParts, SplitsConstantLinearAndNonlinearPart) {
  const SplitCase& c = GetParam();
  ASSERT_TRUE(zancompiletree(1, c.tree(), 1));
  // The copy must be taken now: full is evaluated from it, and the later steps cut the linear
  // terms out of the program.
  zanmakecopyoffunctions(1);
  const double x[] = {c.x};
  const double full = zanevaluatefcopy(1, x);
  std::vector<int> obj, con, flags(2, 0);
  zannlpnonlinearvarandeq(1, obj, con, flags);
  // No case expects a constant of -1, so a constant that is never written shows up as a mismatch.
  double constants[2] = {-1, -1};
  zanconstanteval(1, 1, 0, constants);
  double coef = -1;
  // Variables count from 1 and places in the output from 0: the coefficient of variable 1 goes to
  // the first place.
  const int cols[] = {1}, pos[] = {0}, map[] = {1};
  zanevaluateconsacc(1, 1, &coef, cols, pos, map);
  zanweedoutlinear(1, 1, 1);
  zanonlynonlinearfunctions(1);
  std::vector<double> g;
  const double rest = foptest::valuegrad(1, 1, {c.x}, g);
  EXPECT_NEAR(constants[1], c.constant, 1e-15);
  EXPECT_NEAR(coef, c.coefficient, 1e-15);
  EXPECT_NEAR(rest, c.rest, 1e-13);
  EXPECT_NEAR(g[0], c.restderivative, 1e-13);
  // Nothing may be lost or counted twice in the split, for example 5 + 3*2 + 4 = 15 in the first
  // case.
  EXPECT_NEAR(full, c.constant + c.coefficient * c.x + c.rest, 1e-13);
  EXPECT_EQ(flags[1], c.nonlinear);
  EXPECT_EQ(con[0], c.nonlinear);
  // A constant or affine row has nothing left after weeding, so both its value and its gradient
  // program must be empty.
  if (c.nonlinear == 0) {
    EXPECT_EQ(zanprograms.NCfnops[1], 0);
    EXPECT_EQ(zanprograms.NCgnops[1], 0);
  }
}
INSTANTIATE_TEST_SUITE_P(Rows, NonlinearParts, ::testing::ValuesIn(kSplits),
                         [](const auto& i) { return std::string(i.param.name); });

/// The model cmp.zan run through the build steps of the compiled rows.
class CompiledModel : public ::testing::Test {
 protected:
  // The front end runs first to fill the symbol tables; the rows are then built again step by
  // step, which leaves the programs unweeded for the tests.
  void SetUp() override {
    fetest::enter_scratch_directory();
    const fetest::RunResult r = fetest::run_args({ZAN_TEST_MODELS "/cmp.zan"});
    ASSERT_EQ(r.status, 0) << r.err;
    zantreefreeadjoints();
    foptest::accumulator(2);
    // The row matrix of an earlier build in this process would be filled in place, keeping
    // that build's longer row starts.
    aorigrow = zanfreesparse(aorigrow);
    int nnz = 0;
    // The size pass comes first because the matrix build takes its count nnz. The build returns
    // the number of nonlinear rows, which tells the compile step how many rows of mapmorig get a
    // program.
    zannonconvexsize(rowindex, 2, nnz, mapmorig);
    nneq = zannonconvexjac(aorigrow, lrorig, urorig, zero, mapmorig, 2, nnz);
    zancompilefunctions(nneq, mapmorig.data());
    zanmakecopyoffunctions(nneq);
  }
  void TearDown() override {
    zanprogramsfree();
    zantreefreeadjoints();
    aorigrow = zanfreesparse(aorigrow);
    nneq = 0;
  }
  std::vector<int> zero;
};

// Position k of the order holds row mapmorig[k-1], so rows 2 and 5 take programs 1 and 2. The
// starts count from 1, and their differences 1, 2, 2, 1, 2 are the row lengths, 8 entries in all.
TEST_F(CompiledModel, NonlinearRowsComeFirst) {
  EXPECT_EQ(mapmorig, (std::vector<int>{2, 5, 1, 3, 4}));
  EXPECT_EQ(nneq, 2);
  EXPECT_EQ(aorigrow->rows, 5);
  EXPECT_EQ(zanstarts(*aorigrow), (std::vector<int>{1, 2, 4, 6, 7, 9}));
  EXPECT_EQ(urorig[0], 10.0);
}

TEST_F(CompiledModel, FullRowsConstantsCoefficientsAndNonlinearParts) {
  const double x[] = {2.0, 3.0};
  // Program 1 is row r2: 5 + 3*2 + 2*2 = 15 at x = 2.
  EXPECT_EQ(zanevaluatefcopy(1, x), 15.0);
  EXPECT_DOUBLE_EQ(zanevaluatefcopy(2, x), 6.0 + std::exp(2.0));
  EXPECT_EQ(zanevaluatefcopy(3, x), 5.0);   // r1, through the pattern
  std::vector<int> obj, con, flags;
  zannlpnonlinearvarandeq(nneq, obj, con, flags);
  EXPECT_EQ(obj, (std::vector<int>{1, 1}));
  EXPECT_EQ(con, (std::vector<int>{1, 1}));
  EXPECT_EQ(flags[0] + flags[1] + flags[2], 3);
  // Entry 0 belongs to the objective and entries 1 to nneq to the nonlinear rows, hence one more
  // entry than there are rows.
  std::vector<double> constants(3);
  zanconstanteval(0, nneq, 0, constants.data());
  EXPECT_EQ(constants[0], 0.0);
  EXPECT_EQ(constants[1], 5.0);
  EXPECT_DOUBLE_EQ(constants[2], 7.38905609893065);
  double coef = 0;
  const int cols[] = {1}, pos[] = {0}, map[] = {1, 2};
  zanevaluateconsacc(1, 1, &coef, cols, pos, map);
  EXPECT_EQ(coef, 3.0);
  zanweedoutlinear(0, nneq, 1);
  zanonlynonlinearfunctions(nneq);
  std::vector<double> g;
  EXPECT_EQ(foptest::valuegrad(1, 2, {2, 3}, g), 4.0);
  // Only x*x is left of r2, so the derivative is 2*2 = 4; the 3 of its linear term is gone.
  EXPECT_EQ(g, (std::vector<double>{4.0, 0.0}));
  EXPECT_EQ(foptest::valuegrad(2, 2, {2, 3}, g), 6.0);
  EXPECT_EQ(g, (std::vector<double>{3.0, 2.0}));
  EXPECT_EQ(foptest::valuegrad(0, 2, {2, 3}, g), 6.0);
  EXPECT_EQ(g, (std::vector<double>{3.0, 2.0}));
  // The objective's rest is x*y, and its gradient needs just two additions: y into the entry of x
  // and x into the entry of y.
  EXPECT_EQ(zanprograms.NCgnops[0], 2);
  EXPECT_EQ(foptest::countop(zanprograms.gopstore[0], kAddGrad), 2);
}

TEST_F(CompiledModel, JacobianStructureAndSolverOrder) {
  std::vector<int> obj, con, flags;
  zannlpnonlinearvarandeq(nneq, obj, con, flags);
  zanweedoutlinear(0, nneq, 1);
  zanonlynonlinearfunctions(nneq);
  // Without output arrays the call only counts the entries, which gives the size of outcols.
  EXPECT_EQ(zanmatstructcount(nullptr, nullptr, 1, nneq, 2), 3);
  std::vector<int> outcols(3), outstarts(3);
  const std::vector<int>& s = zanstarts(*aorigrow);
  EXPECT_EQ(zanconsmatstruct(outcols.data(), outstarts.data(), zanminor(*aorigrow).data(),
                             s.data(), 1, nneq, 2),
            3);
  EXPECT_EQ(outcols, (std::vector<int>{1, 1, 2}));   // r2: x; r5: x, y in pattern order
  EXPECT_EQ(outstarts, (std::vector<int>{1, 2, 4}));
  // The reordering gets the matrix by columns. Its result is a matrix of its own, so both are
  // freed here, while aorigrow is left to TearDown.
  zansparse* bycols = zangettranspose(aorigrow, nullptr);
  std::vector<int> order, roworder;
  int objn = -1, jac = -1, ncon = -1;
  zansparse* b = zanmovenonlinearities(bycols, con.data(), obj.data(), flags.data(), 2, 5, order,
                                       roworder, objn, jac, ncon);
  EXPECT_EQ(objn, 2);
  EXPECT_EQ(jac, 2);
  EXPECT_EQ(ncon, 2);
  // The nonlinear rows already come first and both variables are nonlinear, so neither order
  // changes.
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(roworder, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(b->nnz, aorigrow->nnz);
  zanfreesparse(b);
  zanfreesparse(bycols);
}

TEST_F(CompiledModel, PermutingEquationsAndVariablesMovesProgramsAndIndices) {
  const std::vector<double> x = {2.0, 3.0};
  std::vector<double> g;
  const double r2 = foptest::valuegrad(1, 2, x, g);
  const int identity[] = {1, 2};
  // The identity must leave every program in its place.
  zanpermuteequations(identity, identity, nneq);
  EXPECT_EQ(foptest::valuegrad(1, 2, x, g), r2);
  // This permutation is its own inverse, so the same array fits every argument.
  const int swap[] = {2, 1};
  zanpermuteequations(swap, swap, nneq);
  EXPECT_EQ(foptest::valuegrad(2, 2, x, g), r2);
  EXPECT_EQ(zanevaluatefcopy(1, x.data()), r2);   // the copies stay in compile-time order
  zanpermutevariables(swap, swap, swap, nneq);
  // Variable 1 is now the former y, so the point is given in swapped order.
  const std::vector<double> swapped = {3.0, 2.0};
  EXPECT_EQ(foptest::valuegrad(2, 2, swapped, g), r2);
  EXPECT_EQ(g, (std::vector<double>{0.0, 7.0}));   // 3 + 2x at x = 2, now variable 2
}

}  // namespace

namespace {

TEST_F(CompiledModel, MissingTreesWarnAndLeaveTheProgramRowEmpty) {
  // The trees of r2 and of the objective are taken away for one compile and put back before the
  // checks, so the tables are whole again for what follows.
  zanrow* r2 = get_ind_row(2);
  void* tree = r2->definition;
  r2->definition = nullptr;
  exprnode* objective = obj_tree;
  obj_tree = nullptr;
  zanio::startcapture(zanio::kScreen);
  zancompilefunctions(nneq, mapmorig.data());
  EXPECT_EQ(zanio::endcapture(zanio::kScreen),
            "warning: compiler could not detect objective\n"
            "warning: row r2 is missing, rowindex 1\n");
  obj_tree = objective;
  r2->definition = tree;
  EXPECT_EQ(zanprograms.NCne[0], 0);
  EXPECT_EQ(zanprograms.NCne[1], 0);
  EXPECT_GT(zanprograms.NCne[2], 0);
  const double x[] = {2.0, 3.0};
  // An empty program evaluates to 0; row 2 of the programs is still compiled.
  EXPECT_EQ(zanevaluatef(1, x), 0.0);
}

}  // namespace
