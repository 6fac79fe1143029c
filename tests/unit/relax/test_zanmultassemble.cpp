// Multilinear assembly: the elements built from the products of the aggregated rows and from
// intermediate product auxiliaries, their duplicates, dense patterns, the relations of
// products defined twice, the settings read by name, the failure path and the dump; and, over
// random problems, that every element is an identity of distinct factors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "mult_test_util.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/relax/mult/zanmult.h"
#include "newsolver/relax/mult/zanmultstruct.h"
#include "relax_test_util.h"

namespace {

using multtest::kInf;
using multtest::Problem;
using zanmultstruct::elem;
using zanmultstruct::mult;

struct Shape {
  int nvars, nterms, nind, sense, maxdeg;
  bool operator==(const Shape&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Shape& s) {
  return o << "{" << s.nvars << "," << s.nterms << "," << s.nind << "," << s.sense << ","
           << s.maxdeg << "}";
}

std::vector<Shape> shapes() {
  std::vector<Shape> out;
  for (int k = 1; k <= mult.nelem; ++k) {
    const zanmultstruct::ZanMultElem& e = elem(k);
    out.push_back({e.nvars, e.nterms, e.nind, e.sense, e.maxdeg});
  }
  return out;
}

// x, y, z = 1, 2, 3 and the product xyz = (x*y)*z (column 5); n original variables.
struct Three {
  Problem p;
  int xyz = 0;
  explicit Three(int n = 3, double lo = 0, double up = 1) {
    for (int i = 0; i < n; ++i) p.var(lo, up);
    p.objective = {{1, 1.0}};
    xyz = p.prod(p.prod(1, 2), 3);
  }
};

struct ElementCase {
  const char* name;
  Problem (*build)();
  std::vector<Shape> elements;
  int firstprod, nsplit, nnzcut;
};

const ElementCase kElements[] = {
    {"trilinear_row_bounded_above",
     [] {
       Three t;
       t.p.row({{t.xyz, 2}}, -kInf, 5);
       return t.p;
     },
     {{3, 1, 3, 1, 3}}, 2, 0, 4},
    {"quadrilinear_row",
     [] {
       Three t(4);
       t.p.row({{t.p.prod(t.xyz, 4), 1}}, -kInf, 1);
       return t.p;
     },
     {{4, 1, 4, 1, 4}}, 2, 0, 5},
    {"bilinear_path_is_skipped",
     [] {
       Problem p;
       p.var(), p.var(), p.var();
       p.objective = {{1, 1.0}};
       p.row({{p.prod(1, 2), 1}, {p.prod(2, 3), 1}}, -kInf, 1);
       return p;
     },
     {}, 1, 0, 0},
    {"bilinear_triangle_is_one_element",
     [] {
       Problem p;
       p.var(), p.var(), p.var();
       p.objective = {{1, 1.0}};
       p.row({{p.prod(1, 2), 1}, {p.prod(2, 3), 1}, {p.prod(1, 3), -1}}, -kInf, 1);
       return p;
     },
     {{3, 3, 6, 1, 2}}, 2, 0, 6},
    {"two_disjoint_trilinears_split_the_row",
     [] {
       Problem p;
       for (int i = 0; i < 6; ++i) p.var();
       p.objective = {{1, 1.0}};
       const int a = p.prod(p.prod(1, 2), 3), b = p.prod(p.prod(4, 5), 6);
       p.row({{a, 1}, {b, 1}}, -kInf, 1);
       return p;
     },
     {{3, 1, 3, 1, 3}, {3, 1, 3, 1, 3}}, 3, 1, 8},
    {"trilinear_beside_a_bilinear_product",
     [] {
       Three t(5);
       t.p.row({{t.xyz, 1}, {t.p.prod(4, 5), 1}}, -1, kInf);
       return t.p;
     },
     {{3, 1, 3, 2, 3}}, 2, 0, 4},
    {"equality_row_needs_both_sides",
     [] {
       Three t;
       t.p.row({{t.xyz, 1}}, 1, 1);
       return t.p;
     },
     {{3, 1, 3, 3, 3}}, 2, 0, 4},
    {"objective_needs_a_lower_bound",
     [] {
       Three t;
       t.p.objective = {{t.xyz, -1}};
       return t.p;
     },
     {{3, 1, 3, 1, 3}}, 2, 0, 4},
    {"product_of_fixed_factors_is_ignored",
     [] {
       Problem p;
       p.var(2, 2), p.var(3, 3), p.var();
       p.objective = {{1, 1.0}};
       p.row({{p.prod(p.prod(1, 2), 3), 1}}, -kInf, 1);
       return p;
     },
     {}, 1, 0, 0},
    {"same_product_with_opposite_signs_is_one_element",
     [] {
       Three t;
       t.p.row({{t.xyz, 1}}, -kInf, 1);
       t.p.row({{t.xyz, -1}}, -kInf, 1);
       return t.p;
     },
     {{3, 1, 3, 3, 3}}, 2, 0, 4},
    {"proportional_rows_on_one_side_need_both",
     [] {
       Three t;
       t.p.row({{t.xyz, 2}}, -kInf, 5);
       t.p.row({{t.xyz, -4}}, -kInf, 5);
       return t.p;
     },
     {{3, 1, 3, 3, 3}}, 2, 0, 4},
    {"proportional_sums_are_one_element",
     [] {
       Three t(4);
       const int xyu = t.p.prod(t.p.prod(1, 2), 4);
       t.p.row({{t.xyz, 1}, {xyu, 1}}, -kInf, 1);
       t.p.row({{t.xyz, 2}, {xyu, 2}}, -kInf, 3);
       return t.p;
     },
     {{4, 2, 6, 1, 3}}, 2, 0, 6},
    {"coefficient_ratios_2_and_2_5_are_two_elements",
     [] {
       Three t(4);
       const int xyu = t.p.prod(t.p.prod(1, 2), 4);
       t.p.row({{t.xyz, 1}, {xyu, 1}}, -kInf, 1);
       t.p.row({{t.xyz, 2}, {xyu, 2.5}}, -kInf, 3);
       return t.p;
     },
     {{4, 2, 6, 1, 3}, {4, 2, 6, 1, 3}}, 3, 0, 12},
    {"square_factor_stays_whole",
     [] {
       Problem p;
       p.var(), p.var(), p.var();
       p.objective = {{1, 1.0}};
       p.row({{p.prod(p.prod(p.prod(1, 1), 2), 3), 1}}, -kInf, 1);   // (x*x)*y*z
       return p;
     },
     {{3, 1, 3, 1, 3}}, 2, 0, 4},
    {"log_of_a_trilinear_is_a_product_element",
     [] {
       Three t(3, 0.5, 2);
       t.p.row({{t.p.log(t.xyz), 1}}, -kInf, 1);
       return t.p;
     },
     {{4, 0, 0, 0, 3}}, 1, 0, 4},
    {"intermediate_standing_for_a_row_element_widens_it",
     [] {
       Three t(6, 0.5, 2);
       const int uvw = t.p.prod(t.p.prod(4, 5), 6);
       t.p.row({{t.xyz, 1}}, -kInf, 1);
       t.p.row({{t.p.log(t.xyz), 1}, {t.p.log(uvw), 1}}, -kInf, 1);
       return t.p;
     },
     {{3, 1, 3, 3, 3}, {4, 0, 0, 0, 3}}, 2, 0, 8},
    {"ratio_output_gets_no_product_element",
     [] {
       Problem p;
       for (int i = 0; i < 4; ++i) p.var(0.5, 2);
       p.objective = {{1, 1.0}};
       const int d = p.prod(2, 3);                 // a product denominator
       const int v1 = p.ratio(p.prod(1, 4), d);    // v1 = x1*x4 / (x2*x3)
       p.row({{p.log(p.ratio(v1, 4)), 1}}, -kInf, 1);   // log(v1 / x4)
       return p;
     },
     {}, 1, 0, 0},
};

class Elements : public multtest::Fixture, public ::testing::WithParamInterface<ElementCase> {};

TEST_P(Elements, FollowTheRowsProducts) {
  const ElementCase& c = GetParam();
  Problem p = c.build();
  p.assemble();
  EXPECT_EQ(shapes(), c.elements);
  EXPECT_EQ(mult.firstprod, c.firstprod);
  EXPECT_EQ(mult.nsplit, c.nsplit);
  EXPECT_EQ(mult.nnzcut, c.nnzcut);
  EXPECT_EQ(p.counts.nrowcut, static_cast<int>(c.elements.size()));
  EXPECT_EQ(p.counts.nnzcut, c.nnzcut);
  EXPECT_EQ(p.counts.nrowinit, 0);
  EXPECT_EQ(p.counts.nnzinit, 0);
  EXPECT_EQ(static_cast<int>(zanmultstruct::multelem.size()), mult.nelem);
  EXPECT_TRUE(zanmultstruct::multeleminit.empty());
  multtest::checkElements(mult.nelem, mult.firstprod, p.norig, p.xl, p.xu,
                          [&p](const std::vector<double>& x) { return p.evaluate(x); });
}

INSTANTIATE_TEST_SUITE_P(Mult, Elements, ::testing::ValuesIn(kElements),
                         [](const auto& i) { return std::string(i.param.name); });

class Assembly : public multtest::Fixture {};

TEST_F(Assembly, TrilinearElementRecordsItsTerm) {
  Three t;
  t.p.row({{t.xyz, 2}}, -kInf, 5);
  t.p.assemble();
  ASSERT_EQ(mult.nelem, 1);
  const zanmultstruct::ZanMultElem& e = elem(1);
  EXPECT_EQ(multtest::varsOf(1), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(multtest::columnsOf(1), (std::vector<int>{t.xyz}));
  EXPECT_EQ(e.fixc(1), 1.0);
  EXPECT_EQ(e.rptterm(1), 0);
  EXPECT_EQ(e.inactive, 0);
  EXPECT_EQ(e.densepos.size(), 0);
  EXPECT_EQ(mult.minvars, 3);
  EXPECT_EQ(mult.maxvars, 3);
  EXPECT_EQ(mult.minterms, 1);
  EXPECT_EQ(mult.maxterms, 1);
  EXPECT_DOUBLE_EQ(mult.avgvars, 3.0);
  EXPECT_DOUBLE_EQ(mult.avgterms, 1.0);
  EXPECT_EQ(mult.active, 1);
  EXPECT_EQ(mult.miniter, 1000000000);
  EXPECT_GE(mult.time, mult.asmtime);
}

// A term whose column is one of the group's variables: w1 = x*y stands whole in w1*x and
// w1*y, and the three products form a triangle over x, y and w1.
TEST_F(Assembly, TermOnAGroupVariableIsMarked) {
  Problem p;
  p.var(), p.var(), p.var();
  p.objective = {{1, 1.0}};
  const int w1 = p.prod(1, 2), w2 = p.prod(w1, 1), w3 = p.prod(w1, 2);
  p.row({{w1, 1}, {w2, 1}, {w3, 1}}, -kInf, 1);
  p.assemble();
  ASSERT_EQ(mult.nelem, 1);
  const zanmultstruct::ZanMultElem& e = elem(1);
  ASSERT_EQ(multtest::varsOf(1), (std::vector<int>{1, 2, w1}));
  ASSERT_EQ(multtest::columnsOf(1), (std::vector<int>{w1, w2, w3}));
  // Term 1's column is variable 3: 3 + 1 - 3 - 0; the others have no such column.
  EXPECT_EQ(e.rptterm(1), 1);
  EXPECT_EQ(e.rptterm(2), 0);
  EXPECT_EQ(e.rptterm(3), 0);
  EXPECT_EQ(mult.nnzcut, 3 + 3 - 1);
}

TEST_F(Assembly, SwitchedOffOrWithoutProductsTheRecordIsOnlyReset) {
  for (const char* text : {"multrel         0\n", ""}) {
    mult.ncuts = 5, mult.active = 0, mult.miniter = 3;
    Three t;
    t.p.row({{t.xyz, 1}}, -kInf, 1);
    if (*text != '\0') {
      options(text);
    } else {
      t.p.bilx.resize(1), t.p.bily.resize(1), t.p.bilw.resize(1);   // one bilinear term left
    }
    t.p.assemble();
    EXPECT_EQ(t.p.counts.nrowcut, 0);
    EXPECT_EQ(t.p.counts.nnzcut, 0);
    EXPECT_EQ(t.p.counts.nrowinit, 0);
    EXPECT_EQ(t.p.counts.nnzinit, 0);
    EXPECT_EQ(mult.nelem, 0);
    EXPECT_EQ(mult.ncuts, 0);
    EXPECT_EQ(mult.active, 1);
    EXPECT_EQ(mult.miniter, 1000000000);
    EXPECT_EQ(mult.minvars, 0);
    EXPECT_EQ(mult.time, 0.0);
    EXPECT_FALSE(zanmultstruct::elementsexist);
  }
}

TEST_F(Assembly, NoElementLeavesTheSmallestCountsUnset) {
  Problem p;
  p.var(), p.var(), p.var();
  p.objective = {{1, 1.0}};
  p.row({{p.prod(1, 2), 1}, {p.prod(2, 3), 1}}, -kInf, 1);
  p.assemble();
  EXPECT_EQ(mult.nelem, 0);
  EXPECT_EQ(mult.minvars, 1000000000);
  EXPECT_EQ(mult.minterms, 1000000000);
  EXPECT_EQ(p.counts.nrowcut, 0);
  EXPECT_EQ(p.counts.nnzcut, 0);
}

// ((x*y)*z)*u with three factors at most: the product of x and y stays one factor.
TEST_F(Assembly, SizeThreeCutsTheExpansion) {
  options("multmsize         3\n");
  Three t(4);
  const int w1 = t.xyz - 1;
  t.p.row({{t.p.prod(t.xyz, 4), 1}}, -kInf, 1);
  t.p.assemble();
  ASSERT_EQ(mult.nelem, 1);
  EXPECT_EQ(multtest::varsOf(1), (std::vector<int>{3, 4, w1}));
  EXPECT_EQ(elem(1).maxdeg, 3);
}

// Sizes below 3 make no group; they select the automatic sizing, which expands in full.
TEST_F(Assembly, SizesBelowThreeAreAutomatic) {
  for (const char* text : {"multmsize         0\n", "multmsize         1\n", "multmsize         -4\n"}) {
    zanmultfree_();
    options(text);
    Problem p;
    for (int i = 0; i < 10; ++i) p.var();
    p.objective = {{1, 1.0}};
    // Two cliques of five variables joined by two products: the partitioner splits them.
    multtest::Terms row;
    for (int base : {0, 5})
      for (int i = 1; i <= 5; ++i)
        for (int j = i + 1; j <= 5; ++j) row.emplace_back(p.prod(base + i, base + j), 1.0);
    row.emplace_back(p.prod(5, 6), 1.0);
    row.emplace_back(p.prod(1, 10), 1.0);
    row.emplace_back(p.prod(p.prod(p.prod(1, 2), 3), 4), 1.0);
    p.row(row, -kInf, 1);
    p.assemble();
    EXPECT_GT(mult.nelem, 0) << text;
    int four = 0;
    for (int k = 1; k <= mult.nelem; ++k) four = std::max(four, elem(k).maxdeg);
    EXPECT_EQ(four, 4) << text;
  }
}

// (x*y)*z and x*(y*z): one product through two auxiliaries.
TEST_F(Assembly, ProductDefinedTwiceBecomesARelation) {
  Three t;
  const int other = t.p.prod(1, t.p.prod(2, 3));
  t.p.row({{t.xyz, 1}}, -kInf, 1);
  t.p.row({{other, 1}}, -kInf, 1);
  zanspace.multnr = 0;
  t.p.assemble();
  ASSERT_EQ(mult.nelem, 2);
  ASSERT_EQ(zanspace.multnr, 1);
  EXPECT_EQ(zanspace.multi(1), t.xyz);
  EXPECT_EQ(zanspace.multj(1), other);
  EXPECT_EQ(zanspace.multc1(1), 1.0);
  EXPECT_EQ(zanspace.multc2(1), 0.0);
}

// 2*x*y*z and 3*x*y*z through fixed factors a = 2 and b = 3: the auxiliaries are in the
// ratio 2/3, not equal. Earlier relations stay.
TEST_F(Assembly, ProductsDifferingByFixedFactorsKeepTheirRatio) {
  Problem p;
  p.var(), p.var(), p.var(), p.var(2, 2), p.var(3, 3);
  p.objective = {{1, 1.0}};
  const int A = p.prod(p.prod(p.prod(4, 1), 2), 3);
  const int B = p.prod(p.prod(p.prod(5, 1), 2), 3);
  p.row({{A, 1}}, -kInf, 1);
  p.row({{B, 1}}, -kInf, 1);
  zanspace.multnr = 1;
  zanspace.multi = relaxtest::ints({7});
  zanspace.multj = relaxtest::ints({8});
  zanspace.multc1 = relaxtest::reals({0.5});
  zanspace.multc2 = relaxtest::reals({1.5});
  p.assemble();
  ASSERT_EQ(zanspace.multnr, 2);
  EXPECT_EQ(zanspace.multi(1), 7);
  EXPECT_EQ(zanspace.multc2(1), 1.5);
  EXPECT_EQ(zanspace.multi(2), A);
  EXPECT_EQ(zanspace.multj(2), B);
  EXPECT_DOUBLE_EQ(zanspace.multc1(2), 2.0 / 3.0);
  EXPECT_EQ(zanspace.multc2(2), 0.0);
  // The relation holds at any point: A = 2xyz, B = 3xyz.
  const std::vector<double> v = p.evaluate({0.3, 0.7, 0.9, 2, 3});
  EXPECT_NEAR(v[static_cast<std::size_t>(A - 1)],
              zanspace.multc1(2) * v[static_cast<std::size_t>(B - 1)], 1e-12);
}

// Two rows that each hold x*y, y*z and z*x of their own variables: the first is partitioned
// and recorded as a dense pattern (its element carries positions), the second reuses the
// pattern and so is not recorded again.
TEST_F(Assembly, DenseRowReusesTheGroupingOfAnEarlierRow) {
  Problem p;
  for (int i = 0; i < 6; ++i) p.var();
  p.objective = {{1, 1.0}};
  p.row({{p.prod(1, 2), 1}, {p.prod(2, 3), 1}, {p.prod(1, 3), 1}}, -kInf, 1);
  p.row({{p.prod(4, 5), 1}, {p.prod(5, 6), 1}, {p.prod(4, 6), 1}}, -kInf, 1);
  p.assemble();
  ASSERT_EQ(mult.nelem, 2);
  ASSERT_EQ(elem(1).densepos.size(), 3);
  EXPECT_EQ(elem(1).densepos(1), 1);
  EXPECT_EQ(elem(1).densepos(3), 3);
  EXPECT_EQ(elem(2).densepos.size(), 0);
  EXPECT_EQ(multtest::varsOf(2), (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(elem(2).nterms, 3);
}

// A row that is not dense (a second, separate product) makes the element of x*y, y*z, z*x
// and x*y*z; a later dense row of those four products is partitioned into the same group and
// recorded as a pattern: its copy of the element completes the pattern but is inactive.
TEST_F(Assembly, DuplicateInANewDensePatternIsInactive) {
  Problem p;
  for (int i = 0; i < 6; ++i) p.var();
  p.objective = {{1, 1.0}};
  const int a = p.prod(1, 2), b = p.prod(2, 3), c = p.prod(1, 3), d = p.prod(a, 3);
  const int e = p.prod(p.prod(4, 5), 6);
  p.row({{a, 1}, {b, 1}, {c, 1}, {d, 1}, {e, 1}}, -kInf, 1);
  p.row({{a, 2}, {b, 2}, {c, 2}, {d, 2}}, -kInf, 1);
  p.assemble();
  ASSERT_EQ(shapes(), (std::vector<Shape>{{3, 4, 9, 1, 3}, {3, 1, 3, 1, 3}, {3, 4, 9, 1, 3}}));
  EXPECT_EQ(elem(1).inactive, 0);
  EXPECT_EQ(elem(1).densepos.size(), 0);
  EXPECT_EQ(elem(3).inactive, 1);
  ASSERT_EQ(elem(3).densepos.size(), 3);
  EXPECT_EQ(elem(3).densepos(2), 2);
  EXPECT_EQ(mult.nsplit, 1);
}

TEST_F(Assembly, ElementArraysLeftFromAnEarlierRunFailTheAssembly) {
  Three t;
  t.p.row({{t.xyz, 1}}, -kInf, 1);
  t.p.assemble();
  ASSERT_EQ(mult.nelem, 1);
  zanio::startcapture(zanio::kScreen);
  t.p.assemble();
  const std::string out = zanio::endcapture(zanio::kScreen);
  EXPECT_EQ(out, " Not enough memory to allocate multilinear structures\n");
  EXPECT_EQ(mult.nelem, 0);
  EXPECT_FALSE(zanmultstruct::elementsexist);
  zanmultfree_();
  zanmultfree_();
}

TEST_F(Assembly, DumpListsEveryElement) {
  Three t(3, 0.5, 2);
  t.p.row({{t.xyz, 2}}, -kInf, 5);
  t.p.row({{t.p.log(t.p.prod(t.p.prod(2, 3), 1)), 1}}, -kInf, 1);
  t.p.assemble();
  zanio::startcapture(zanio::kScreen);
  zanmultprintdata_(0);
  EXPECT_EQ(zanio::endcapture(zanio::kScreen), "");
  zanio::startcapture(zanio::kScreen);
  zanmultprintdata_(1);
  const std::string out = zanio::endcapture(zanio::kScreen);
  EXPECT_NE(out.find(" Multilinear elements:       2  row elements:       1  product elements:"
                     "       1\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" element     1: nvars   3 nterms   1 nind    3 sense 1 maxdeg  3 "
                     "inactive 0\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" element     2: nvars   4"), std::string::npos) << out;
}

// ---- Random problems ----------------------------------------------------------------------

// Rows of random sums of products of random factors (squares and repeated factors among
// them), built as chains of bilinear auxiliaries that reuse one another, and logarithms of
// some; some factors fixed. Every element the assembly makes is an identity of distinct
// factors.
TEST_F(Assembly, EveryElementOfRandomProblemsIsAnIdentityOfDistinctFactors) {
  std::mt19937 gen(7);
  const auto rnd = [&gen](int k) { return static_cast<int>(gen() % static_cast<unsigned>(k)); };
  for (int trial = 0; trial < 60; ++trial) {
    zanmultfree_();
    zanspace.multnr = 0;
    Problem p;
    const int norig = 4 + rnd(6);
    for (int i = 0; i < norig; ++i) {
      if (rnd(7) == 0) {
        const double v = 0.5 + rnd(5);
        p.var(v, v);
      } else {
        p.var(-1.0 - rnd(3), 1.0 + rnd(3));
      }
    }
    p.objective = {{1, 1.0}};
    std::vector<int> pool;
    for (int i = 1; i <= norig; ++i) pool.push_back(i);
    const auto pick = [&]() { return pool[static_cast<std::size_t>(rnd(static_cast<int>(pool.size())))]; };
    const int nrows = 1 + rnd(4);
    for (int r = 0; r < nrows; ++r) {
      multtest::Terms terms;
      const int nterms = 1 + rnd(5);
      for (int k = 0; k < nterms; ++k) {
        int w = p.prod(pick(), pick());
        const int degree = rnd(4);
        for (int d = 0; d < degree; ++d) w = p.prod(w, pick());
        pool.push_back(w);
        if (rnd(6) == 0) w = p.log(w);
        terms.emplace_back(w, rnd(2) == 1 ? 1.0 : -2.0);
      }
      std::sort(terms.begin(), terms.end());
      terms.erase(std::unique(terms.begin(), terms.end(),
                              [](const auto& a, const auto& b) { return a.first == b.first; }),
                  terms.end());
      const int side = rnd(3);
      p.row(terms, side == 1 ? -kInf : -3.0, side == 2 ? kInf : 3.0);
    }
    p.assemble();
    ASSERT_EQ(p.counts.nrowcut, mult.nelem) << "trial " << trial;
    multtest::checkElements(mult.nelem, mult.firstprod, p.norig, p.xl, p.xu,
                            [&p](const std::vector<double>& x) { return p.evaluate(x); });
    if (::testing::Test::HasFailure()) return;
    // Every relation the unification adds is an identity too.
    std::vector<double> x;
    for (int i = 0; i < norig; ++i) {
      const std::size_t j = static_cast<std::size_t>(i);
      x.push_back(p.xl[j] == p.xu[j] ? p.xl[j] : 0.1 + 0.2 * i);
    }
    const std::vector<double> v = p.evaluate(x);
    for (int k = 1; k <= zanspace.multnr; ++k) {
      const double a = v[static_cast<std::size_t>(zanspace.multi(k) - 1)];
      const double b = v[static_cast<std::size_t>(zanspace.multj(k) - 1)];
      EXPECT_NEAR(a, zanspace.multc1(k) * b + zanspace.multc2(k), 1e-9 * (1 + std::fabs(a)))
          << "trial " << trial << ", relation " << k;
    }
  }
}

}  // namespace
