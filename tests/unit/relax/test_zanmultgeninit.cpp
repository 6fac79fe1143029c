// Root rows of hand-built root elements (the assembly builds none): the vertex range of
// x*y + x over the node box as a row when the columns' own bounds are looser, and no row when
// they are as tight, when a variable's box is huge or when a product column is unbounded.
#include <gtest/gtest.h>

#include <vector>

#include "mult_test_util.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/relax/mult/zanmult.h"
#include "newsolver/relax/mult/zanmultstruct.h"
#include "relax_test_util.h"

namespace {

using multtest::kInf;
using zanmultstruct::mult;

using relaxtest::ints;
using relaxtest::reals;

class MultGenInit : public multtest::Fixture {
 protected:
  // Row 1: x + w with w = x*y; the root element holds the product and the linear entry x.
  void SetUp() override {
    multtest::Fixture::SetUp();
    x = p.var(0, 1), y = p.var(0, 1), w = p.prod(x, y);
    p.row({{x, 1.0}, {w, 1.0}}, -kInf, 10.0);
    p.install();
    zanmultstruct::multeleminit.resize(2);
    for (auto& e : zanmultstruct::multeleminit) {
      e.nvars = 2, e.nterms = 1, e.nind = 2, e.nlin = 1;
      e.vars = ints({x, y}), e.termpos = ints({2, 1}), e.termstart = ints({1, 3});
      e.termvars = ints({1, 2}), e.linvars = ints({1});
    }
    mult.ninit = 1;
  }

  int run(std::vector<double> lo, std::vector<double> up) {
    b = relaxtest::RowBuffer(3, 6);
    const Array1<double> l = reals(lo), u = reals(up);
    zanmultgeninit_(b.a, b.ia, b.ja, b.nnz, b.nrow, b.lr, b.ur, l, u, 1e-6, 1e51);
    return b.nrow;
  }

  multtest::Problem p;
  int x = 0, y = 0, w = 0;
  relaxtest::RowBuffer b{3, 6};
};

TEST_F(MultGenInit, VertexRangeTighterThanTheColumnsGivesOneRowLinearEntriesFirst) {
  ASSERT_EQ(run({0, 0, -5}, {1, 1, 5}), 1);
  EXPECT_DOUBLE_EQ(b.lr(1), 0.0);
  EXPECT_DOUBLE_EQ(b.ur(1), 2.0);
  EXPECT_EQ(b.nnz, 2);
  EXPECT_EQ(b.ia(2), 3);
  EXPECT_EQ(b.ja(1), x);
  EXPECT_EQ(b.ja(2), w);
}

TEST_F(MultGenInit, NoRowWhenNothingImprovesOrTheBoxIsUnusable) {
  struct Case {
    const char* name;
    std::vector<double> lo, up;
  };
  const Case cases[] = {
      {"columns_as_tight_as_the_vertices", {0, 0, 0}, {1, 1, 1}},
      {"variable_bound_2e10", {0, 0, -5}, {1, 2e10, 5}},
      {"product_column_unbounded_below", {0, 0, -1e51}, {1, 1, 5}},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.lo, c.up), 0) << c.name;
}

TEST_F(MultGenInit, TwoElementsCloseTheBufferAndAnEmptyListAppendsNothing) {
  mult.ninit = 2;
  ASSERT_EQ(run({0, 0, -5}, {1, 1, 5}), 2);
  EXPECT_EQ(b.ia(3), b.nnz + 1);
  EXPECT_EQ(b.nnz, 4);
  mult.ninit = 0;
  const double before = mult.time;
  EXPECT_EQ(run({0, 0, -5}, {1, 1, 5}), 0);
  EXPECT_EQ(b.ia(1), 1);
  EXPECT_GE(mult.time, before);
}

TEST(MultVertexValues, BinaryDigitsAndTheElementsValueAtAVertex) {
  Array1<int> flags = ints({9, 9, 9, 9, 9});
  zandec2bin_(5, 6, flags);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(flags(i), i == 2 || i == 3 ? 1 : 0) << i;
  // 2*x*y - z + 3*x at x = up, y = lo, z = up.
  const Array1<int> start = ints({1, 3}), vars = ints({1, 2}), lin = ints({3, 1});
  const Array1<double> coef = reals({2, -1, 3}), lo = reals({-1, 4, 0}), up = reals({2, 5, 7});
  const Array1<int> at = ints({1, 0, 1});
  double value = 0.0;
  zancomputemult_(1, start, vars, coef, lo, up, at, value);
  EXPECT_DOUBLE_EQ(value, 16.0);
  zancomputemultext_(2, 1, start, vars, lin, coef, lo, up, at, value);
  EXPECT_DOUBLE_EQ(value, 16.0 - 7.0 + 6.0);
}

}  // namespace
