// Multilinear expansion: a product auxiliary back into its factors (fixed factors folded into
// the constant, no factor twice, the list cut at its limit), the intermediate auxiliaries met
// on the way, and the density test of a row's products.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mult_test_util.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/relax/mult/zanmultparts.h"
#include "newsolver/relax/mult/zanmultwork.h"

namespace {

using multtest::Problem;

struct ExpansionCase {
  const char* name;
  Problem (*build)(int& term);   // the problem and the bilinear term to expand
  int limit;
  std::vector<int> factors;
  double coef;
  std::vector<int> appended;     // the intermediate list afterwards
};

// x, y, z = 1, 2, 3 in [0, 1] unless a case fixes one.
Problem xyz(double xlo = 0, double xup = 1, double ylo = 0, double yup = 1) {
  Problem p;
  p.var(xlo, xup), p.var(ylo, yup), p.var(0, 1);
  return p;
}

const ExpansionCase kExpansions[] = {
    {"chain_of_three_replaces_in_place",
     [](int& t) {
       Problem p = xyz();
       p.prod(p.prod(1, 2), 3);   // w1 = x*y (4), w2 = w1*z (5)
       t = 2;
       return p;
     },
     12, {1, 3, 2}, 1.0, {}},
    {"fixed_factor_folds_into_the_constant",
     [](int& t) {
       Problem p = xyz(2, 2);
       p.prod(p.prod(1, 2), 3);
       t = 2;
       return p;
     },
     12, {2, 3}, 2.0, {}},
    {"two_fixed_factors_leave_one",
     [](int& t) {
       Problem p = xyz(2, 2, 3, 3);
       p.prod(p.prod(1, 2), 3);
       t = 2;
       return p;
     },
     12, {3}, 6.0, {}},
    {"repeated_factor_keeps_the_product_whole",
     [](int& t) {
       Problem p = xyz();
       p.prod(p.prod(1, 2), 1);   // w2 = w1*x
       t = 2;
       return p;
     },
     12, {4, 1}, 1.0, {}},
    {"square_is_a_single_factor",
     [](int& t) {
       Problem p = xyz();
       p.prod(1, 1);
       t = 1;
       return p;
     },
     12, {1}, 1.0, {}},
    {"fixed_square_is_a_constant",
     [](int& t) {
       Problem p = xyz(3, 3);
       p.prod(1, 1);
       t = 1;
       return p;
     },
     12, {}, 9.0, {}},
    {"square_inside_a_product_stays_whole",
     [](int& t) {
       Problem p = xyz();
       p.prod(p.prod(1, 1), 2);   // s = x*x (4), w = s*y (5)
       t = 2;
       return p;
     },
     12, {4, 2}, 1.0, {}},
    {"limit_stops_the_list_with_an_auxiliary_left",
     [](int& t) {
       Problem p = xyz();
       const int u = p.var(0, 1);   // declared before the auxiliaries: column 4
       p.prod(p.prod(p.prod(1, 2), 3), u);   // ((x*y)*z)*u: 5, 6, 7
       t = 3;
       return p;
     },
     3, {5, 4, 3}, 1.0, {}},
    {"nonlinear_factor_stays_and_is_not_a_product",
     [](int& t) {
       Problem p = xyz();
       const int l = p.log(1);                 // 4
       p.prod(p.prod(l, 2), 3);                // (log x * y) * z: 5, 6
       t = 2;
       return p;
     },
     12, {4, 3, 2}, 1.0, {}},
    {"product_inside_a_function_is_an_intermediate",
     [](int& t) {
       Problem p = xyz();
       const int q = p.log(p.prod(p.log(1), 2));   // log(log x * y): 4, 5, 6
       p.prod(q, 3);                               // 7
       t = 2;
       return p;
     },
     12, {6, 3}, 1.0, {5}},
};

class Expansion : public multtest::Fixture,
                  public ::testing::WithParamInterface<ExpansionCase> {};

TEST_P(Expansion, ListsEachFactorOnce) {
  const ExpansionCase& c = GetParam();
  int term = 0;
  const Problem p = c.build(term);
  ZanMultWork& w = zanmultwork;
  ASSERT_EQ(zanmem::zanchksizeint(w.indlist, p.n()), 0);
  ASSERT_EQ(zanmem::zanchksizeint(w.append, static_cast<int>(p.bilx.size())), 0);
  w.nappend = 0;
  int nf = -1;
  double coef = 0;
  zanmultexpansion_(nf, coef, term, p.tables(), c.limit);
  std::vector<int> got;
  for (int i = 1; i <= nf; ++i) got.push_back(w.indlist(i));
  EXPECT_EQ(got, c.factors);
  EXPECT_DOUBLE_EQ(coef, c.coef);
  std::vector<int> appended;
  for (int i = 1; i <= w.nappend; ++i) appended.push_back(w.append(i));
  EXPECT_EQ(appended, c.appended);
}

INSTANTIATE_TEST_SUITE_P(Mult, Expansion, ::testing::ValuesIn(kExpansions),
                         [](const auto& i) { return std::string(i.param.name); });

class Intermediate : public multtest::Fixture {};

// A ratio v = w/y (w = v*y with v the largest index) hands on the product behind w.
TEST_F(Intermediate, RatioHandsOnTheProductOfItsNumerator) {
  Problem p = xyz();
  const int l = p.log(1);             // 4
  const int w = p.prod(l, 2);         // 5 = log x * y
  const int v = p.n() + 1;            // 6: v = w / z, recorded as w = v * z
  p.xl.push_back(0), p.xu.push_back(1);
  p.bilx.push_back(v), p.bily.push_back(3), p.bilw.push_back(w);
  p.nlinvar.push_back(10 * static_cast<int>(p.bilx.size()) + 4);
  ZanMultWork& wk = zanmultwork;
  ASSERT_EQ(zanmem::zanchksizeint(wk.append, 4), 0);
  wk.nappend = 0;
  int aux = v;
  zanmultintermediate_(aux, p.tables());
  ASSERT_EQ(wk.nappend, 1);
  EXPECT_EQ(wk.append(1), w);
}

// ---- Density ----------------------------------------------------------------------------

struct DenseCase {
  int x, u, D;
  bool dense;
};

// Products of 2..D of x variables: binom(4,2) + binom(4,3) = 10 need 10 products (9.52 up).
const DenseCase kDense[] = {{4, 10, 3, true}, {4, 9, 3, false}, {3, 3, 2, true},
                            {3, 2, 2, false}, {6, 15, 2, true}, {6, 14, 2, false},
                            {5, 0, 1, true}};

TEST(MultDensity, CountsTheProductsOfTheRowsShape) {
  for (const DenseCase& c : kDense)
    EXPECT_EQ(zanmultdense_(c.x, c.u, c.D), c.dense) << c.x << " " << c.u << " " << c.D;
}

}  // namespace
