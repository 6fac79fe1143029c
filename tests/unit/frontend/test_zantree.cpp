// Expression trees: node kinds, the recursive evaluators with their guards, and the stored-
// value and adjoint sweeps checked against the recursive derivative.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "frontend/zansymtab.h"
#include "frontend/zantree.h"

namespace {

// Builds small expression trees with the node constructors and checks their node kinds, values,
// derivatives and numbering. The recursive evaluators take the point on each call, while the
// sweeps work as a pair: zantreeevalfunc stores values in the tree, then zantreeevaladj, which is
// given no point, turns them into derivatives. Points and gradients are indexed from 1, with slot
// 0 as filler, but the global adjoints array is indexed from 0.
constexpr double kUndefined = -111111.0;

exprnode* c(double v) { return make_const_node(v); }
exprnode* v(int j) { return make_var_node(j); }
exprnode* bin(const char* op, exprnode* l, exprnode* r) { return make_binary_node(op, l, r); }
exprnode* un(const char* op, exprnode* a) { return make_unary_node(op, a); }

class Tree : public ::testing::Test {
 protected:
  // The adjoints are global and can outlive a test: UnlistedColumnsKeepTheirAdjoints ends with 2.0
  // in adjoints[1]. Freeing them on both sides keeps such leftovers out of the next sweep. The
  // column count of 3 covers x1 to x3, the highest variable used here.
  void SetUp() override {
    zantreefreeadjoints();
    colindex = 3;
  }
  void TearDown() override {
    zantreefreeadjoints();
    colindex = 0;
  }
};

TEST_F(Tree, KindsFollowTheChildren) {
  EXPECT_EQ(bin("+", c(1), c(2))->kind, 0);
  EXPECT_EQ(bin("+", c(1), v(1))->kind, 2);
  exprnode* e = un("exp", c(2));
  EXPECT_EQ(e->kind, 0);
  EXPECT_EQ(e->arity, 1);
  double x[] = {0, 0, 0, 0};
  EXPECT_DOUBLE_EQ(eval_bin(e, x), std::exp(2.0));
  EXPECT_EQ(eval_bin_grad(e, x, 1), 0.0);
}

// Trees are built through a function pointer, so nodes are made when the case runs and not while
// the static table is initialised.
struct ValueCase { const char* name; exprnode* (*build)(); double x1, x2, want; };
// Division by zero gives 1e51 with the numerator's sign, not an IEEE infinity. A negative base
// with a fractional exponent gives 0, so (-8)^(1/3) is not -2, whereas the integer exponent in
// (-2)^3 gives -8.
const ValueCase kValues[] = {
    {"positive_over_zero", [] { return bin("/", c(3), c(0)); }, 0, 0, 1e51},
    {"negative_over_zero", [] { return bin("/", c(-3), c(0)); }, 0, 0, -1e51},
    {"negative_base_fraction", [] { return bin("^", c(-8), bin("/", c(1), c(3))); }, 0, 0, 0},
    {"negative_base_integer", [] { return bin("^", v(1), c(3)); }, -2, 0, -8},
    {"quotient_of_variables", [] { return bin("/", v(1), v(2)); }, 3, 4, 0.75},
    {"negated_variable", [] { return un("-", v(1)); }, 2.5, 0, -2.5},
    {"log_exp", [] { return un("log", un("exp", v(2))); }, 0, 1.25, 1.25},
};
void PrintTo(const ValueCase& k, std::ostream* os) { *os << k.name; }
class TreeValue : public ::testing::TestWithParam<ValueCase> {};
TEST_P(TreeValue, EvalBin) {
  const ValueCase& k = GetParam();
  double x[] = {0, k.x1, k.x2, 0};
  EXPECT_DOUBLE_EQ(eval_bin(k.build(), x), k.want);
}
INSTANTIATE_TEST_SUITE_P(Frontend, TreeValue, ::testing::ValuesIn(kValues),
                         [](const auto& i) { return std::string(i.param.name); });

struct GradCase { const char* name; exprnode* (*build)(); double x1, x2; int j; double want; };
// The slope of x1^0.5 is infinite at 0, so the marker is expected, and it must survive the sum
// with x2, whose own derivative by x1 is 0. For the constant base, 2^x1 at 3 has slope 2^3 *
// log(2).
const GradCase kGrads[] = {
    {"root_at_zero_undefined", [] { return bin("^", v(1), c(0.5)); }, 0, 0, 1, kUndefined},
    {"quotient_at_zero_divisor_undefined", [] { return bin("/", v(1), v(2)); }, 1, 0, 1,
     kUndefined},
    {"square_other_variable", [] { return bin("^", v(1), c(2)); }, 3, 1, 2, 0},
    {"square", [] { return bin("^", v(1), c(2)); }, 3, 1, 1, 6},
    {"constant_base", [] { return bin("^", c(2), v(1)); }, 3, 0, 1, 8 * std::log(2.0)},
    {"undefined_propagates", [] { return bin("+", v(2), bin("^", v(1), c(0.5))); }, 0, 1, 1,
     kUndefined},
};
void PrintTo(const GradCase& k, std::ostream* os) { *os << k.name; }
class TreeGradient : public ::testing::TestWithParam<GradCase> {};
TEST_P(TreeGradient, EvalBinGrad) {
  const GradCase& k = GetParam();
  double x[] = {0, k.x1, k.x2, 0};
  EXPECT_DOUBLE_EQ(eval_bin_grad(k.build(), x, k.j), k.want);
}
INSTANTIATE_TEST_SUITE_P(Frontend, TreeGradient, ::testing::ValuesIn(kGrads),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Tree, SweepsAgreeWithRecursiveEvaluators) {
  // (x1*x2 + exp(x1)/x2 - log(x1))^2 + 3^x2 - (-x3)
  exprnode* t = bin("-",
                    bin("+",
                        bin("^",
                            bin("-", bin("+", bin("*", v(1), v(2)), bin("/", un("exp", v(1)), v(2))),
                                un("log", v(1))),
                            c(2)),
                        bin("^", c(3), v(2))),
                    un("-", v(3)));
  std::mt19937 gen(7);
  // Staying at 0.5 or above keeps the logarithm and the division by x2 well defined.
  std::uniform_real_distribution<double> u(0.5, 2.0);
  int idx[] = {0, 1, 2, 3};
  for (int k = 0; k < 20; ++k) {
    double x[] = {0, u(gen), u(gen), u(gen)};
    // This call also stores the node values at the new point; without it the adjoint sweep below
    // would use those of the previous point.
    EXPECT_NEAR(zantreeevalfunc(t, x), eval_bin(t, x), 1e-12 * std::fabs(eval_bin(t, x)));
    double g[4] = {};
    zantreeevaladj(t, 3, g, idx, 0.0);
    for (int j = 1; j <= 3; ++j) {
      double want = eval_bin_grad(t, x, j);
      // Adding 1 makes the tolerance absolute for derivatives near zero and relative for large
      // ones.
      EXPECT_NEAR(g[j], want, 1e-10 * (1 + std::fabs(want))) << "column " << j;
      // Collecting a listed column resets its adjoint, so the next round accumulates from zero.
      EXPECT_EQ(adjoints[j - 1], 0.0);
    }
  }
}

TEST_F(Tree, UnlistedColumnsKeepTheirAdjoints) {
  exprnode* t = bin("*", v(1), v(2));
  double x[] = {0, 2, 5, 0};
  zantreeevalfunc(t, x);
  // Only column 1 is listed. For x1*x2 at (2, 5) its derivative 5 moves to g[1] and its slot is
  // cleared, while the 2 of column 2 stays behind.
  int idx[] = {0, 1};
  double g[2] = {};
  zantreeevaladj(t, 1, g, idx, 0.0);
  EXPECT_EQ(g[1], 5.0);
  EXPECT_EQ(adjoints[0], 0.0);
  EXPECT_EQ(adjoints[1], 2.0);   // column 2 was not asked for
}

TEST_F(Tree, PostOrderNumbersChildrenFirst) {
  exprnode* t = bin("+", bin("*", v(1), v(2)), un("-", v(3)));
  int n = 0;
  zantreepostorder(t, [&n](exprnode* node) { node->postorder = n++; });
  EXPECT_EQ(t->postorder, 5);
  EXPECT_EQ(t->left->postorder, 2);
  EXPECT_EQ(t->left->left->postorder, 0);
  // A unary node keeps its operand on the right, so x3 gets 3 before its minus gets 4.
  EXPECT_EQ(t->right->right->postorder, 3);
  EXPECT_EQ(t->right->postorder, 4);
}

}  // namespace
