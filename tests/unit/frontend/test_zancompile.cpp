// Row compiler: programs compiled from expression trees give the row's value and gradient,
// keep constant subexpressions out of the value program and shrink through the passes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fop_fixture.h"
#include "frontend/zancompile.h"
#include "frontend/zanprogram.h"
#include "frontend/zantree.h"
#include "newsolver/core/zanunits.h"

namespace {

using namespace zanopcode;

// Builds small expression trees with four one-line helpers, compiles them and compares values,
// derivatives and operation counts with results worked out by hand. The Compiler fixture works on
// the global program storage, which must be allocated before a tree is compiled as program 1 and
// is freed after each test; its run method compiles and then evaluates. The pass tests instead
// feed hand-written operation lists to single passes. The DirectCompiler tests skip the passes and
// the global storage: they compile value and gradient programs into local vectors that share one
// array of slots.
exprnode* X(int column) { return make_var_node(column); }
exprnode* C(double v) { return make_const_node(v); }
exprnode* B(const char* op, exprnode* l, exprnode* r) { return make_binary_node(op, l, r); }
exprnode* U(const char* op, exprnode* r) { return make_unary_node(op, r); }

int count(int n, const zanop* ops, int opcode) {
  int c = 0;
  for (int k = 0; k < n; ++k) c += ops[k].opcode == opcode ? 1 : 0;
  return c;
}

class Compiler : public ::testing::Test {
 protected:
  void SetUp() override {
    zanprogramsallocate(1);
    foptest::accumulator(4);
  }
  void TearDown() override {
    zanprogramsfree();
    zantreefreeadjoints();
  }
  /// Compiles the tree as program 1; value and gradient by variables 1..2 at x.
  double run(exprnode* tree, std::vector<double> x, std::vector<double>& g) {
    EXPECT_TRUE(zancompiletree(1, tree, 2));
    // Programs are compiled for two columns, so a shorter point is padded with zeros: {1.5}
    // becomes {1.5, 0.0}.
    x.resize(2, 0.0);
    return foptest::valuegrad(1, 2, x, g);
  }
  const zanop* fop() const { return zanprograms.NCfop[1]; }
  int nf() const { return zanprograms.NCfnops[1]; }
  const zanop* gop() const { return zanprograms.NCgop[1]; }
  int ng() const { return zanprograms.NCgnops[1]; }
};

TEST_F(Compiler, ProductGivesValueGradientAndOnlyTwoGradientAdditions) {
  std::vector<double> g;
  EXPECT_EQ(run(B("*", X(1), X(2)), {2, 3}, g), 6.0);
  EXPECT_EQ(g, (std::vector<double>{3.0, 2.0}));
  // Two loads, one product and one store.
  EXPECT_EQ(nf(), 4);
  EXPECT_EQ(count(nf(), fop(), kLoad), 2);
  EXPECT_EQ(count(nf(), fop(), kMul), 1);
  EXPECT_EQ(count(nf(), fop(), kStore), 1);
  // The derivatives of x1 * x2 are x2 and x1, values the value program has already loaded, so no
  // multiplication is left: only 3 is added for column 1 and 2 for column 2.
  EXPECT_EQ(ng(), 2);
  EXPECT_EQ(count(ng(), gop(), kAddGrad), 2);
}

TEST_F(Compiler, ConstantSubexpressionIsEvaluatedOnceOutsideTheValueProgram) {
  std::vector<double> g;
  EXPECT_DOUBLE_EQ(run(B("+", X(1), U("exp", C(2.0))), {1.5}, g), 1.5 + std::exp(2.0));
  EXPECT_EQ(g[0], 1.0);
  // exp(2) is held as a ready constant, so the value program just adds it to x1.
  EXPECT_EQ(count(nf(), fop(), kExp), 0);
  EXPECT_EQ(count(nf(), fop(), kAdd), 1);
}

struct PowerCase {
  const char* name;
  // A function rather than a finished tree, so the nodes are made inside the running test and not
  // while the static table is initialised.
  exprnode* (*tree)();
  double x, value, derivative;
};
// Derivatives by hand: 2^x at 1 gives 2 * ln 2 = 1.3862943611198906, x^0.5 at 4 gives 0.5 / 2 =
// 0.25, and 3 / x at 2 gives -3 / 4 = -0.75.
const PowerCase kPowers[] = {
    {"cube_at_two", [] { return B("^", X(1), C(3.0)); }, 2.0, 8.0, 12.0},
    {"two_to_the_x", [] { return B("^", C(2.0), X(1)); }, 1.0, 2.0, 1.3862943611198906},
    {"square_root", [] { return B("^", X(1), C(0.5)); }, 4.0, 2.0, 0.25},
    {"x_to_the_zero", [] { return B("^", X(1), C(0.0)); }, 3.0, 1.0, 0.0},
    {"log", [] { return U("log", X(1)); }, 2.0, std::log(2.0), 0.5},
    {"quotient_by_x", [] { return B("/", C(3.0), X(1)); }, 2.0, 1.5, -0.75},
    {"minus_x_squared", [] { return U("-", B("*", X(1), X(1))); }, 3.0, -9.0, -6.0},
};
class CompilerPowers : public Compiler, public ::testing::WithParamInterface<PowerCase> {};
TEST_P(CompilerPowers, ValueAndDerivative) {
  std::vector<double> g;
  EXPECT_NEAR(run(GetParam().tree(), {GetParam().x}, g), GetParam().value, 1e-15);
  EXPECT_NEAR(g[0], GetParam().derivative, 1e-15);
}
INSTANTIATE_TEST_SUITE_P(Trees, CompilerPowers, ::testing::ValuesIn(kPowers),
                         [](const auto& i) { return std::string(i.param.name); });

// Rows whose variables drop out in the simplification (0*x, x*0, 0/x): the copies of the
// constants left behind feed later operations, which must see the constants' values, not
// the still empty slots of the copies.
struct ConstantRowCase {
  const char* name;
  exprnode* (*tree)();
  double constant, slope;   ///< the row is constant + slope * x1
};
// The first row is ((0 - 0 * x1) + 2)^2 = 4. The last is (0 * x2 + 3)^2 * x1 = 9 * x1, so at x1 =
// -1.5 its value is -13.5 and its slope stays 9.
const ConstantRowCase kConstantRows[] = {
    {"square_of_two_left_by_zero_times_x",
     [] { return B("^", B("+", B("-", C(0.0), B("*", C(0.0), X(1))), C(2.0)), C(2.0)); }, 4.0, 0},
    {"product_of_two_such_constants",
     [] {
       // (x1 * 0 + 3) * (0 * x2 + 2) = 3 * 2 = 6, with both factors losing their variable.
       return B("*", B("+", B("*", X(1), C(0.0)), C(3.0)), B("+", B("*", C(0.0), X(2)), C(2.0)));
     },
     6.0, 0},
    {"quotient_of_two_such_constants",
     [] {
       // (0 / x1 + 2) / (0 * x2 + 4) = 2 / 4 = 0.5.
       return B("/", B("+", B("/", C(0.0), X(1)), C(2.0)), B("+", B("*", C(0.0), X(2)), C(4.0)));
     },
     0.5, 0},
    {"power_of_two_to_such_a_constant",
     [] { return B("^", C(2.0), B("-", C(3.0), B("*", C(0.0), X(1)))); }, 8.0, 0},
    {"constant_times_x_after_it",
     [] { return B("*", B("^", B("+", B("*", C(0.0), X(2)), C(3.0)), C(2.0)), X(1)); }, 0, 9.0},
};
class CompilerConstantRows : public Compiler,
                             public ::testing::WithParamInterface<ConstantRowCase> {};
TEST_P(CompilerConstantRows, KeepTheirValueAtEveryPoint) {
  const ConstantRowCase& c = GetParam();
  ASSERT_TRUE(zancompiletree(1, c.tree(), 2));
  // The row is compiled once and evaluated twice, so a constant that is overwritten during the
  // first evaluation would show at the second point.
  for (const std::vector<double>& x : {std::vector<double>{2.0, 5.0}, {-1.5, 0.25}}) {
    std::vector<double> g;
    const double v = foptest::valuegrad(1, 2, x, g);
    EXPECT_DOUBLE_EQ(v, c.constant + c.slope * x[0]) << "at x1 = " << x[0];
    EXPECT_DOUBLE_EQ(g[0], c.slope);
    EXPECT_DOUBLE_EQ(g[1], 0.0);
  }
}
INSTANTIATE_TEST_SUITE_P(Trees, CompilerConstantRows, ::testing::ValuesIn(kConstantRows),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Compiler, LogOfZeroGivesMinusInfinityAndAnInfiniteGradient) {
  std::vector<double> g;
  // log(0) is -HUGE_VAL and its derivative 1 / 0 is infinite; the evaluation must hand both on
  // rather than turn them into NaN.
  EXPECT_EQ(run(U("log", X(1)), {0.0}, g), -HUGE_VAL);
  EXPECT_TRUE(std::isinf(g[0]));
}

TEST_F(Compiler, VariableUsedThreeTimesIsLoadedOnce) {
  std::vector<double> g;
  exprnode* t = B("+", B("*", X(1), X(1)), U("exp", X(1)));
  EXPECT_DOUBLE_EQ(run(t, {0.5}, g), 0.25 + std::exp(0.5));
  // The derivative 2 * x1 + exp(x1) at 0.5 is 1 + exp(0.5), so the contributions of all three uses
  // are summed although the load is shared.
  EXPECT_DOUBLE_EQ(g[0], 1.0 + std::exp(0.5));
  EXPECT_EQ(count(nf(), fop(), kLoad), 1);
}

TEST_F(Compiler, CompressedProgramUsesFewerSlotsThanOperations) {
  std::vector<double> g;
  EXPECT_EQ(run(B("*", B("+", X(1), X(2)), B("-", X(1), X(2))), {3, 1}, g), 8.0);
  // The row equals x1^2 - x2^2, so at (3, 1) the gradient is (2 * 3, -2 * 1).
  EXPECT_EQ(g, (std::vector<double>{6.0, -2.0}));
  // With one slot per operation the count could not be lower than the number of operations; a
  // smaller one shows that slots are reused once their value is no longer needed.
  EXPECT_LT(zanprograms.NCne[1], nf() + ng());
}

TEST_F(Compiler, TwoRunsAtDifferentPointsAreIndependent) {
  std::vector<double> g1, g2;
  ASSERT_TRUE(zancompiletree(1, B("/", U("exp", X(1)), X(2)), 2));
  const double v1 = foptest::valuegrad(1, 2, {1.0, 2.0}, g1);
  foptest::valuegrad(1, 2, {0.3, 5.0}, g2);
  // g2 is overwritten on purpose: the exact comparisons below are between the first and third
  // runs, and the second run only leaves other values in the slots.
  const double v3 = foptest::valuegrad(1, 2, {1.0, 2.0}, g2);
  EXPECT_EQ(v1, v3);
  EXPECT_EQ(g1, g2);
}

TEST_F(Compiler, EmptyTreeLeavesTheProgramRowEmpty) {
  EXPECT_FALSE(zancompiletree(1, nullptr, 2));
  EXPECT_EQ(zanprograms.NCne[1], 0);
}

TEST(CompilerPasses, SplitMovesConstantOperationsFirstAndRenumbersDefinitions) {
  // e2 = x; e3 = e0 * e1 (constant); e4 = e2 + e3
  std::vector<zanop> ops = {{kLoad, 1, 2, -1, 0}, {kMul, 2, 3, 0, 1}, {kAdd, 2, 4, 2, 3}};
  // Two entries per operation, left operand first: operation k uses def[2k] and def[2k + 1], so
  // three operations need six.
  std::vector<int> def(6);
  int n = 3;
  const zanfoppart part[] = {{ops.data(), &n}};
  zanfopdefines(5, 1, def, part);
  // Just the product depends on constants alone, so one operation moves to the front and the load
  // slips from position 0 to 1.
  EXPECT_EQ(zanfopsplitconsts(3, ops.data(), def.data(), 0), 1);
  EXPECT_EQ(ops[0].opcode, kMul);
  EXPECT_EQ(ops[1].opcode, kLoad);
  EXPECT_EQ(def[4], 1);   // the addition reads the load, now at position 1
  // The right operand of the addition is the product, which now belongs to the constant part and
  // no longer counts as defined by an operation of the value program.
  EXPECT_EQ(def[5], zandefcode::kConstant);
}

TEST(CompilerPasses, UnrollWritesEverySlotOnceAndShuffleMovesValues) {
  // slot 0 constant, slot 1 written twice
  std::vector<zanop> ops = {{kLoad, 1, 1, -1, 0}, {kMul, 2, 1, 0, 1}, {kStore, 1, 0, -1, 1}};
  int n = 3;
  const zanfoppart part[] = {{ops.data(), &n}};
  std::vector<int> map;
  // The two writes to slot 1 get slots of their own, 0 for the load and 2 for the product, and the
  // constant moves from slot 0 to 1. Later reads have to follow the newest write, so the store
  // reads slot 2.
  EXPECT_EQ(zanfopunroll(3, map, part), 3);
  EXPECT_EQ(ops[0].target, 0);
  EXPECT_EQ(ops[1].left, 1);
  EXPECT_EQ(ops[1].right, 0);
  EXPECT_EQ(ops[1].target, 2);
  EXPECT_EQ(ops[2].right, 2);
  // Indexed by old slot: 0 went to 1, 1 ended in 2, its last write, and the unused slot 2 has no
  // new place.
  EXPECT_EQ(map, (std::vector<int>{1, 2, -1}));
  std::vector<double> e = {7.0, 0.0, 0.0};
  const zanshufflearray arrays[] = {{e.data(), zanfopswapdoubles}};
  // The stored values must follow the same map, or the constant 7 would stay in slot 0, which the
  // load now overwrites.
  zanfopshuffledatainplace(3, map, arrays);
  EXPECT_EQ(e[1], 7.0);
}

}  // namespace

namespace {

struct DirectCase {
  const char* name;
  exprnode* (*tree)();
  double x1, x2, value, d1, d2;
};
// For the quotient at (3, 2) the derivatives are 1 / 2 = 0.5 and -3 / 4 = -0.75. For the powers at
// (2, 1) the value is 8 - 2 = 6, with derivatives 3 * 4 = 12 and -2 * ln 2.
const DirectCase kDirect[] = {
    {"product_plus_constant", [] { return B("+", B("*", X(1), X(2)), U("exp", C(2.0))); }, 2, 3,
     6 + std::exp(2.0), 3, 2},
    {"quotient", [] { return B("/", X(1), X(2)); }, 3, 2, 1.5, 0.5, -0.75},
    {"constant_factor_folded", [] { return B("*", B("+", C(1.0), C(2.0)), U("log", X(1))); }, 2,
     1, 3 * std::log(2.0), 1.5, 0},
    {"powers", [] { return B("-", B("^", X(1), C(3.0)), B("^", C(2.0), X(2))); }, 2, 1, 6, 12,
     -2 * std::log(2.0)},
};
class DirectCompiler : public ::testing::TestWithParam<DirectCase> {};
TEST_P(DirectCompiler, ProgramsFromTheTreeGiveValueAndGradient) {
  const DirectCase& c = GetParam();
  exprnode* t = c.tree();
  std::vector<zanop> fop, gop;
  std::vector<double> e;
  int nodes = 0;
  const int nf = zantreecompilefunc(t, fop, nodes, e);
  // Takes the same node count and slot array as the value compilation, so it must come second.
  const int ng = zantreecompilegrad(t, gop, nodes, e);
  const double x[] = {c.x1, c.x2};
  // Gradient operations add to these entries, so they have to start at zero.
  double a[2] = {0, 0};
  zanevaluateops(nf, fop.data(), e.data(), x, a, nullptr);
  // Reads node values that the value program has just left in e, so the order of the two
  // evaluations matters.
  zanevaluateops(ng, gop.data(), e.data(), x, a, nullptr);
  // The slot of a node's value is its postorder number, and the root's slot holds the value of the
  // row.
  EXPECT_NEAR(e[std::size_t(t->postorder)], c.value, 1e-14);
  EXPECT_NEAR(a[0], c.d1, 1e-14);
  EXPECT_NEAR(a[1], c.d2, 1e-14);
}
INSTANTIATE_TEST_SUITE_P(Trees, DirectCompiler, ::testing::ValuesIn(kDirect),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(DirectCompiler, ConstantSubtreeEmitsNoOperation) {
  exprnode* t = B("+", X(1), U("exp", C(2.0)));
  std::vector<zanop> fop;
  std::vector<double> e;
  int nodes = 0;
  EXPECT_EQ(zantreecompilefunc(t, fop, nodes, e), 2);   // the load and the addition
  // The addition, x1, exp and its constant are all numbered, though only two of them emit an
  // operation.
  EXPECT_EQ(nodes, 4);
  EXPECT_EQ(e.size(), 13u);
}

}  // namespace
