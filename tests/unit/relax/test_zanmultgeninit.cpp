// Root rows of hand-built root elements (the assembly builds none): the vertex range of
// x*y + x over the node box as a row when the columns' own bounds are looser, and no row when
// they are as tight, when a variable's box is huge or when a product column is unbounded.
#include <gtest/gtest.h>

#include <vector>

#include "mult_test_util.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/relax/mult/zanmult.h"
#include "newsolver/relax/mult/zanmultstruct.h"

namespace {

using multtest::kInf;
using zanmultstruct::mult;

Array1<double> array(const std::vector<double>& v) {
  Array1<double> a;
  EXPECT_EQ(zanmem::zanchksizereal(a, static_cast<int>(v.size())), 0);
  for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<int>(i) + 1) = v[i];
  return a;
}

template <class... T>
Array1<int> ints(T... v) {
  const std::vector<int> list{v...};
  Array1<int> a;
  EXPECT_EQ(zanmem::zanchksizeint(a, static_cast<int>(list.size())), 0);
  for (std::size_t i = 0; i < list.size(); ++i) a(static_cast<int>(i) + 1) = list[i];
  return a;
}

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
      e.vars = ints(x, y), e.termpos = ints(2, 1), e.termstart = ints(1, 3);
      e.termvars = ints(1, 2), e.linvars = ints(1);
    }
    mult.ninit = 1;
  }

  int run(std::vector<double> lo, std::vector<double> up) {
    b.ia = ints(1, 0, 0, 0), b.a = array({0, 0, 0, 0, 0, 0});
    b.ja = ints(0, 0, 0, 0, 0, 0), b.lr = array({0, 0, 0}), b.ur = array({0, 0, 0});
    b.rows = 0, b.nnz = 0;
    const Array1<double> l = array(lo), u = array(up);
    zanmultgeninit_(b.a, b.ia, b.ja, b.nnz, b.rows, b.lr, b.ur, l, u, 1e-6, 1e51);
    return b.rows;
  }

  multtest::Problem p;
  int x = 0, y = 0, w = 0;
  struct {
    Array1<double> a, lr, ur;
    Array1<int> ia, ja;
    int rows, nnz;
  } b;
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

}  // namespace
