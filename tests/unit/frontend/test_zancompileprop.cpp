// Property test of the row compiler: random expression trees over + - * / ^ exp log are
// compiled, and the compiled value and gradient agree at random points with the tree's own
// evaluators, with the programs before the simplification passes and with finite differences;
// split into constant, linear and nonlinear parts they still add up to the row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fop_fixture.h"
#include "frontend/zancompile.h"
#include "frontend/zannonlinear.h"
#include "frontend/zanprogram.h"
#include "frontend/zantree.h"

namespace {

using namespace foptest;

// Draws random expressions, keeps those that are finite and moderate at all their sample points,
// and computes each row in several independent ways. The first test holds the compiled row in
// program 1 and the unsimplified one in program 2, and sets both against sweeps over the parser
// nodes made by tonode. The second takes program 1 apart with split and checks the sum of the
// parts against treevalue, which works on the original Expr. Program storage is global, so the
// fixture allocates it for each test and frees it afterwards.
constexpr int kVars = 3;
constexpr double kTol = 1e-9;

bool close(double a, double b, double scale) {
  // Relative for large numbers and absolute below 1: values near 1e6 may differ by 1e-3, values
  // near 0 by 1e-9. A NaN on either side fails, since the comparison is then false.
  return std::fabs(a - b) <= kTol * std::max({1.0, std::fabs(a), std::fabs(b), scale});
}

/// The same expression as a tree of the parser's node records.
exprnode* tonode(const Expr& t) {
  switch (t.op) {
    case 'c': return make_const_node(t.value);
    case 'x': return make_var_node(t.column);
    case 'e': return make_unary_node("exp", tonode(*t.b));
    case 'l': return make_unary_node("log", tonode(*t.b));
    case 'n': return make_unary_node("-", tonode(*t.b));
    default: break;
  }
  // Must come before the binary case, which dereferences t.a; a minus without a left operand is a
  // negation.
  if (t.op == '-' && !t.a) return make_unary_node("-", tonode(*t.b));
  const char name[2] = {t.op, '\0'};
  return make_binary_node(name, tonode(*t.a), tonode(*t.b));
}

/// Value and gradient by the tree's stored-value and adjoint sweeps.
double treesweep(exprnode* root, const std::vector<double>& x, std::vector<double>& g) {
  // The tree evaluators count columns from 1, so an unused entry goes in front: {0.7, 1.2, 0.9}
  // becomes {0, 0.7, 1.2, 0.9}.
  std::vector<double> x1(1, 0.0);
  x1.insert(x1.end(), x.begin(), x.end());
  // Has to run before the adjoint sweep, which uses the node values stored here.
  const double v = zantreeevalfunc(root, x1.data());
  std::vector<int> idx(kVars + 1);
  std::vector<double> g1(kVars + 1, 0.0);
  for (int j = 1; j <= kVars; ++j) idx[static_cast<std::size_t>(j)] = j;
  zantreeevaladj(root, kVars, g1.data(), idx.data(), -111111.0);
  g.assign(g1.begin() + 1, g1.end());
  // The plain recursive evaluator must give the same bits as the storing one, not just a close
  // value.
  EXPECT_EQ(eval_bin(root, x1.data()), v);
  return v;
}

double difference(exprnode* root, const std::vector<double>& x, std::size_t j) {
  const auto at = [&](double h) {
    std::vector<double> p(1, 0.0);
    p.insert(p.end(), x.begin(), x.end());
    // j counts from 0 while p has the extra front entry, hence j + 1.
    p[j + 1] += h;
    return eval_bin(root, p.data());
  };
  const auto central = [&](double h) { return (at(h) - at(-h)) / (2 * h); };
  // Two Richardson steps: the truncation error falls as h^6.
  const auto once = [&](double h) { return (4 * central(h / 2) - central(h)) / 3; };
  const double h = 2e-3;
  // Halving h divides the h^2 error by 4 and the h^4 error by 16, so the weights 4 and 16 cancel
  // these terms in turn. The steps used are 2e-3, 1e-3 and 5e-4.
  return (16 * once(h / 2) - once(h)) / 15;
}

bool usable(const Expr& t, const std::vector<double>& x) {
  std::vector<double> g;
  const double v = treevalue(t, x, &g);
  // Very large values would drown the finite differences in rounding error, and infinite or NaN
  // ones cannot be compared at all.
  if (!std::isfinite(v) || std::fabs(v) > 1e6) return false;
  return std::all_of(g.begin(), g.end(),
                     [](double d) { return std::isfinite(d) && std::fabs(d) <= 1e6; });
}

class CompilerProperty : public ::testing::Test {
 protected:
  void SetUp() override {
    zanprogramsallocate(2);
    accumulator(kVars);
  }
  void TearDown() override {
    zanprogramsfree();
    zantreefreeadjoints();
  }
};

TEST_F(CompilerProperty, CompiledRowsAgreeWithTreeUnsimplifiedProgramsAndDifferences) {
  std::mt19937 rng(151226);
  // Positive points away from zero keep log and division defined for a bare variable;
  // subexpressions can still fail, which usable filters out.
  std::uniform_real_distribution<double> u(0.6, 1.9);
  int trees = 0, points = 0;
  while (trees < 400) {
    ExprP t = randomtree(rng, kVars, 4);
    std::vector<std::vector<double>> xs(5, std::vector<double>(kVars));
    for (auto& x : xs) for (double& v : x) v = u(rng);
    // A rejected tree is not counted, so the loop goes on until 400 trees have passed at all five
    // points.
    if (!std::all_of(xs.begin(), xs.end(), [&](const auto& x) { return usable(*t, x); }))
      continue;
    ++trees;
    exprnode* root = tonode(*t);
    ASSERT_TRUE(zancompiletree(1, root, kVars));
    install(2, build(*t));   // the programs before simplification
    for (const auto& x : xs) {
      ++points;
      std::vector<double> gt, gc, gr;
      const double vt = treesweep(root, x, gt);
      const double vc = valuegrad(1, kVars, x, gc);
      const double vr = valuegrad(2, kVars, x, gr);
      ASSERT_TRUE(close(vc, vt, 0)) << "tree " << trees << ": " << vc << " vs " << vt;
      ASSERT_TRUE(close(vc, vr, 0)) << "tree " << trees << ": " << vc << " vs " << vr;
      // Value-only evaluation runs the same compiled program, so exact equality is expected here.
      EXPECT_EQ(zanevaluatef(1, x.data()), vc);
      // The largest gradient entry in size. A small entry can be the difference of terms as large
      // as this one, so its tolerance grows with it: next to an entry of 1e4, an entry of 1e-3 may
      // be off by 1e-5.
      const double scale = std::fabs(*std::max_element(
          gt.begin(), gt.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); }));
      for (std::size_t j = 0; j < gt.size(); ++j) {
        ASSERT_TRUE(close(gc[j], gt[j], scale))
            << "tree " << trees << " d" << j << ": " << gc[j] << " vs " << gt[j];
        ASSERT_TRUE(close(gc[j], gr[j], scale))
            << "tree " << trees << " d" << j << ": " << gc[j] << " vs " << gr[j];
        const double fd = difference(root, x, j);
        EXPECT_NEAR(gc[j], fd, kTol * std::max(1.0, std::fabs(fd))) << "tree " << trees;
      }
    }
  }
  // 400 accepted trees with 5 points each.
  EXPECT_EQ(points, 2000);
}

std::string show(const Expr& t) {
  if (t.op == 'c') return std::to_string(t.value);
  if (t.op == 'x') return "x" + std::to_string(t.column);
  if (!t.a) return std::string(1, t.op) + "(" + show(*t.b) + ")";
  return "(" + show(*t.a) + t.op + show(*t.b) + ")";
}

/// Splits program 1 into constant b, linear coefficients a and nonlinear rest g.
void split(double& b, std::vector<double>& a) {
  // The copy must be taken while program 1 is still whole, because the steps below strip it;
  // zanevaluatefcopy later evaluates the full row from it.
  zanmakecopyoffunctions(1);
  double constants[2] = {0.0, 0.0};   // indexed by program number
  zanconstanteval(1, 1, 0, constants);
  b = constants[1];
  const int cols[] = {1, 2, 3}, pos[] = {0, 1, 2}, map[] = {1, 2, 3};
  a.assign(kVars, 0.0);
  // The linear coefficients are read before the next call removes the linear terms from the
  // program.
  zanevaluateconsacc(1, kVars, a.data(), cols, pos, map);
  zanweedoutlinear(1, 1, 1);
  zanonlynonlinearfunctions(1);
}

TEST_F(CompilerProperty, RowsSplitIntoConstantLinearAndNonlinearParts) {
  std::mt19937 rng(20261216);
  std::uniform_real_distribution<double> u(0.6, 1.9);
  nneq = 1;
  int trees = 0;
  while (trees < 300) {
    ExprP t = randomtree(rng, kVars, 4);
    std::vector<std::vector<double>> xs(3, std::vector<double>(kVars));
    for (auto& x : xs) for (double& v : x) v = u(rng);
    if (!std::all_of(xs.begin(), xs.end(), [&](const auto& x) { return usable(*t, x); }))
      continue;
    ++trees;
    ASSERT_TRUE(zancompiletree(1, tonode(*t), kVars));
    double b = 0;
    std::vector<double> a;
    split(b, a);
    for (const auto& x : xs) {
      std::vector<double> exact, g;
      const double v = treevalue(*t, x, &exact);
      // Program 1 now yields just the nonlinear rest, so b and the linear terms are added back.
      // For 3 + 2 * x1 + exp(x2) the parts would be 3, {2, 0, 0} and exp(x2). Checking the sum
      // leaves open which part a term is filed under.
      double whole = b + valuegrad(1, kVars, x, g);
      for (std::size_t j = 0; j < a.size(); ++j) whole += a[j] * x[j];
      ASSERT_TRUE(close(zanevaluatefcopy(1, x.data()), v, 0)) << "tree " << trees;
      ASSERT_TRUE(close(whole, v, 0)) << "tree " << trees << ": " << whole << " vs " << v << " " << show(*t) << " b " << b;
      for (std::size_t j = 0; j < a.size(); ++j)
        ASSERT_TRUE(close(a[j] + g[j], exact[j], 0)) << "tree " << trees << " d" << j << " " << show(*t) << " a " << a[j] << " g " << g[j];
    }
  }
  nneq = 0;
}

}  // namespace
