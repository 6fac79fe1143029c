// The multivariate recognisers of the convex assembly on hand-built term tables: log-sum-exp
// sums, norms, products and ratios of factors, affine products and ratios, perspectives, and
// the factor classifier that the envelopes and the convexity proofs share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "newsolver/core/zanspace.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxstruct.h"
#include "relax_model.h"
#include "relax_test_util.h"

namespace {

using relaxtest::TermModel;
using zancvxstruct::ZanCvxItem;

// The same double serves as the base passed to m.pow and as the expected value, so the exact
// comparisons of stored powers compare like with like. A literal rounded differently would make
// them fail.
const double kE = std::exp(1.0);

// Copies the 1-based array into a 0-based vector, so that a whole index list is compared at once,
// length and order included. An entry read as a(3) in one test is therefore element [2] of the
// vector in another.
std::vector<int> ints(const Array1<int>& a) {
  std::vector<int> v;
  for (int i = 1; i <= a.size(); ++i) v.push_back(a(i));
  return v;
}
std::vector<double> reals(const Array1<double>& a) {
  std::vector<double> v;
  for (int i = 1; i <= a.size(); ++i) v.push_back(a(i));
  return v;
}

// The recognisers leave their results in the namespace state cx and cvx, which outlives a test.
// The fixture therefore clears it before each test and frees it after, and a test builds terms in
// m, calls m.assemble() and then reads the items back through group().
class CvxRecognise : public ::testing::Test {
 protected:
  void SetUp() override {
    relaxtest::resetState();
    relaxtest::resetCvxRecords();
  }
  void TearDown() override { zancvxfree_(); }
  // A new model in place of m, the records of the last assembly released.
  TermModel& fresh() {
    // The result refers to the member m itself, so a second name such as c or r in a test is the
    // same object as m. Column numbers taken from the earlier model mean nothing after this call.
    relaxtest::resetCvxRecords();
    m = TermModel{};
    return m;
  }
  // The items of one group.
  static std::vector<const ZanCvxItem*> group(int g) {
    // The pointers lead into the shared cx and keep its order, which is what lets the tests below
    // tell g[0] from g[1]. Read them before the records are reset or another model is assembled.
    std::vector<const ZanCvxItem*> out;
    for (const ZanCvxItem& it : zancvxstruct::cx)
      if (it.group == g) out.push_back(&it);
    return out;
  }
  TermModel m;
};

// ---- log-sum-exp ---------------------------------------------------------------------------

TEST_F(CvxRecognise, LogSumExpOfTwoExponentials) {
  // y = log(e^x1 + 2*e^x2). The item lists the exponents first and the result last; the
  // coefficients follow the same slots, with the constant of the sum (0 here) in the last one, and
  // the powers hold one base per exponential. As y is used in a row, the cut type is 2.
  const int x1 = m.var(-5, 5), x2 = m.var(-5, 5);
  const int t1 = m.pow(kE, x1), t2 = m.pow(kE, x2);
  const int y = m.log(m.lin({{t1, 1}, {t2, 2}}, 0));
  m.use({y});
  m.assemble();
  const auto g = group(3);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(ints(g[0]->indices), (std::vector<int>{x1, x2, y}));
  EXPECT_EQ(reals(g[0]->coefficients), (std::vector<double>{1, 2, 0}));
  EXPECT_EQ(reals(g[0]->powers), (std::vector<double>{kE, kE}));
  EXPECT_EQ(ints(g[0]->repeats), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(g[0]->cuttype, 2);
}

struct LseCase {
  const char* name;
  double rowside;     // the defining row's side: j = t1 + t2 - rowside
  double fixedshift;  // 0, or a fixed term's contribution expected in c0
  int fixedkind;      // 0 none, 1 a fixed original in the row, 2 a power of a fixed exponent
  int objective;      // 0 y in a row, -1 only in the objective with a negative coefficient
  // Whether a group 3 item is expected; c0 is compared only when it is.
  bool item;
  double c0;
};

// The row subtracts its side, so a side of -3 gives t1 + t2 + 3 and c0 = 3, while a side of 3
// leaves a negative constant in the logarithm and no item. The fixed original contributes 2*1 = 2.
// In the last case y is wanted only from above, the side on which the convex log-sum-exp gives no
// convex constraint.
const LseCase kLse[] = {
    {"constant_moves_into_c0", -3, 0, 0, 0, true, 3},
    {"negative_constant_gives_no_item", 3, 0, 0, 0, false, 0},
    {"fixed_original_is_folded", 0, 2, 1, 0, true, 2},
    {"power_of_fixed_exponent_is_folded", 0, 6, 2, 0, true, 6},
    {"bounded_from_above_only_gives_no_item", 0, 0, 0, -1, false, 0},
};

class LogSumExpRows : public CvxRecognise, public ::testing::WithParamInterface<LseCase> {};

TEST_P(LogSumExpRows, ConstantAndFoldedTerms) {
  const LseCase& c = GetParam();
  // z and h are made in every case, used or not, so the column numbers of the originals do not
  // depend on the case.
  const int x1 = m.var(-5, 5), x2 = m.var(-5, 5), z = m.var(1, 1), h = m.var(0.5, 0.5);
  const int t1 = m.pow(kE, x1), t2 = m.pow(kE, x2);
  std::vector<std::pair<int, double>> terms{{t1, 1}, {t2, 1}};
  if (c.fixedkind == 1) terms.insert(terms.begin(), {z, 2});
  if (c.fixedkind == 2) terms.emplace_back(m.pow(4, h), 3);   // 3*4^0.5 = 6
  // Orders the row's terms by column number, whichever folded term was added above.
  std::sort(terms.begin(), terms.end());
  const int y = m.log(m.lin(terms, c.rowside));
  if (c.objective == -1) m.objective = {{1, 0.0}, {y, -1.0}};
  else m.use({y});
  m.assemble();
  const auto g = group(3);
  if (!c.item) {
    EXPECT_TRUE(g.empty());
    return;
  }
  ASSERT_EQ(g.size(), 1u);
  // A folded term leaves no index of its own: the list stays x1, x2, y, and the term's value shows
  // up only in the constant in slot 3.
  EXPECT_EQ(ints(g[0]->indices), (std::vector<int>{x1, x2, y}));
  EXPECT_NEAR(g[0]->coefficients(3), c.c0, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Cvx, LogSumExpRows, ::testing::ValuesIn(kLse),
                         [](const auto& i) { return std::string(i.param.name); });

// 2^x + 3^x has two exponentials but one variable. The item keeps a slot for each, so x is listed
// twice and the second slot is flagged in repeats; nfree counts the distinct columns x and y,
// hence 2.
TEST_F(CvxRecognise, LogSumExpOfOneVariableTwiceMarksTheRepeat) {
  const int x = m.var(-1, 1);
  const int y = m.log(m.lin({{m.pow(2, x), 1}, {m.pow(3, x), 1}}, 0));
  m.use({y});
  m.assemble();
  const auto g = group(3);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(ints(g[0]->indices), (std::vector<int>{x, x, y}));
  EXPECT_EQ(ints(g[0]->repeats), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(g[0]->nfree, 2);
  EXPECT_EQ(m.out[1], 9 - 1);   // index entries of all items minus the repeat
}

// ---- norms ----------------------------------------------------------------------------------

TEST_F(CvxRecognise, EuclideanNorm) {
  // z = (x^2 + y^2)^0.5. The powers hold the inner exponent 2 and then the outer 0.5, and the last
  // coefficient is the constant under the root. Squares need no sign of x or y, so the item is
  // made on these huge two-sided boxes.
  const int x = m.var(-1e30, 1e30), y = m.var(-1e30, 1e30);
  const int z = m.mono(m.lin({{m.mono(x, 2), 1}, {m.mono(y, 2), 1}}, 0), 0.5);
  m.use({z});
  m.assemble();
  const auto g = group(2);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(ints(g[0]->indices), (std::vector<int>{x, y, z}));
  EXPECT_EQ(reals(g[0]->powers), (std::vector<double>{2, 0.5}));
  EXPECT_EQ(reals(g[0]->coefficients), (std::vector<double>{1, 1, 0}));
  EXPECT_EQ(g[0]->cuttype, 2);
}

struct NormCase {
  const char* name;
  double p, F, a2;    // z = (x^p + a2*y^p + Q)^F, a2 = 0 for one term
  double Q;
  int cuttype;        // of z: 0 objective with a positive, 1 with a negative coefficient, 2 row
  // True when exactly one group 2 item is expected, false when none is.
  bool item;
};

// Cut type 0 asks for bounds on z from below, 1 from above. With one term, both sides are
// recorded. (x^0.5 + y^0.5)^2 = x + 2*(x*y)^0.5 + y is concave and serves from above; (1/x +
// 1/y)^0.5 is convex and serves from below. A root of x^2 - y^2 is neither, so even use in a row
// gives no item.
const NormCase kNorms[] = {
    {"difference_of_squares", 2, 0.5, -1, 0, 2, false},
    {"one_term_plus_one_any_side", 2, 0.5, 0, 1, 0, true},
    {"one_term_plus_one_from_above", 2, 0.5, 0, 1, 1, true},
    {"square_of_roots_from_above", 0.5, 2, 1, 0, 1, true},
    {"square_of_roots_from_below", 0.5, 2, 1, 0, 0, false},
    {"root_of_reciprocals_from_below", -1, 0.5, 1, 0, 0, true},
    {"root_of_reciprocals_from_above", -1, 0.5, 1, 0, 1, false},
};

class NormShapes : public CvxRecognise, public ::testing::WithParamInterface<NormCase> {};

TEST_P(NormShapes, RecordedWhenTheCurvatureServesTheSide) {
  const NormCase& c = GetParam();
  // Both variables stay positive, so that the exponents 0.5 and -1 are defined on the whole box.
  const int x = m.var(0.1, 4), y = m.var(0.1, 4);
  std::vector<std::pair<int, double>> terms{{m.mono(x, c.p), 1}};
  if (c.a2 != 0) terms.emplace_back(m.mono(y, c.p), c.a2);
  // The side is subtracted by the row, so -Q puts +Q under the outer power.
  const int z = m.mono(m.lin(terms, -c.Q), c.F);
  if (c.cuttype == 2) m.use({z});
  else m.objective = {{1, 0.0}, {z, c.cuttype == 0 ? 1.0 : -1.0}};
  m.assemble();
  EXPECT_EQ(group(2).size(), c.item ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cvx, NormShapes, ::testing::ValuesIn(kNorms),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(CvxRecognise, NormFoldsFixedTermsAndStopsAtAnEvenPower) {
  const int x = m.var(-2, 2), y = m.var(-2, 2), w = m.var(2, 2);
  const int u = m.mono(x, 2);
  // (u^0.5 ... ): the root of x^2 is |x|, so the term stays on u with exponent 0.5.
  const int j = m.lin({{w, 3}, {m.mono(y, 2), 1}, {u, 1}}, 0);
  m.use({m.mono(j, 0.5)});
  m.assemble();
  const auto g = group(2);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_NEAR(g[0]->coefficients(g[0]->nvars), 6, 1e-12);   // 3*w folded
  TermModel& r = fresh();
  // The result is (|a| + b^0.5)^2 wanted from above, the concave shape. Replacing (a^2)^0.5 by a
  // would be wrong for a < 0, so the item takes the column sq as its variable, next to b.
  const int a = r.var(-2, 2), b = r.var(0, 2);
  const int sq = r.mono(a, 2);
  const int jr = r.lin({{r.mono(sq, 0.5), 1}, {r.mono(b, 0.5), 1}}, 0);
  r.objective = {{1, 0.0}, {r.mono(jr, 2), -1.0}};
  r.assemble();
  const auto h = group(2);
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(ints(h[0]->indices)[0], b);
  EXPECT_EQ(ints(h[0]->indices)[1], sq);
  EXPECT_EQ(h[0]->powers(1), 0.5);
}

TEST_F(CvxRecognise, PowersOfASumThroughMonomialChains) {
  // j = x^2 + y^2 used as itself only: no norm.
  const int x = m.var(-1, 1), y = m.var(-1, 1);
  const int j = m.lin({{m.mono(x, 2), 1}, {m.mono(y, 2), 1}}, 0);
  m.use({j});
  m.assemble();
  EXPECT_TRUE(group(2).empty());
  // s^3 and (s^3)^(1/6) used: F = 3 is no norm exponent, F = 0.5 through the chain is.
  TermModel& c = fresh();
  const int a = c.var(-1, 1), b = c.var(-1, 1);
  const int s = c.lin({{c.mono(a, 2), 1}, {c.mono(b, 2), 1}}, 0);
  const int s3 = c.mono(s, 3);
  // The exponents multiply along the chain, 3 * 1/6 = 0.5. An odd power keeps the sign of s, so
  // following it is exact; the item's result column is root and not s3.
  const int root = c.mono(s3, 1.0 / 6);
  c.use({s3, root});
  c.assemble();
  const auto g = group(2);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0]->indices(g[0]->nvars), root);
  EXPECT_NEAR(g[0]->powers(2), 0.5, 1e-12);
  // (s^2)^0.25 is |s|^0.5: the chain is not followed through the even power.
  TermModel& e = fresh();
  const int p = e.var(-1, 1), q = e.var(-1, 1);
  const int t = e.lin({{e.mono(p, 2), 1}, {e.mono(q, 2), 1}}, 0);
  const int t2 = e.mono(t, 2);
  e.use({t2, e.mono(t2, 0.25)});
  e.assemble();
  EXPECT_TRUE(group(2).empty());
}

// ---- products ------------------------------------------------------------------------------

TEST_F(CvxRecognise, FactorClassifierFollowsLogarithmsOfMonomials) {
  // w = x/log(t) with t = y^2: x * (log y)^-1 / 2.
  const int x = m.var(1, 2), y = m.var(2, 3);
  const int L = m.log(m.mono(y, 2));
  m.div(x, L);
  int r = 0, s = 0, kr = 0, ks = 0;
  double pr = 0, ps = 0, cst = 0;
  zancvxfcntype_(1, m.nlinvar.data(), m.bilx.data(), m.bily.data(), m.bilw.data(),
                 m.monox.data(), m.monoy.data(), m.monop.data(), m.powx.data(), m.powy.data(),
                 m.powp.data(), m.logx.data(), m.logy.data(), r, s, pr, ps, kr, ks, cst, 1e51);
  EXPECT_EQ(r, x);
  EXPECT_EQ(kr, 1);
  EXPECT_EQ(pr, 1);
  EXPECT_EQ(s, y);
  EXPECT_EQ(ks, 3);
  EXPECT_EQ(ps, -1);
  EXPECT_NEAR(cst, 0.5, 1e-15);
}

TEST_F(CvxRecognise, EntropyOfProportionalRows) {
  // x = 2a and y = a: x*log(y) = 2*y*log(y).
  const int a = m.var(0.5, 3);
  // Both x and y are auxiliaries defined by rows over a, so the proportion x = 2*y has to be found
  // from those rows. The item is then written in y alone, with y in both factor slots, the second
  // marked as a repeat, and the ratio 2 as coefficient.
  const int x = m.lin({{a, 2}}, 0), y = m.lin({{a, 1}}, 0);
  const int w = m.bil(x, m.log(y));
  m.use({w});
  m.assemble();
  const auto g = group(1);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(ints(g[0]->indices), (std::vector<int>{y, y, w}));
  EXPECT_EQ(ints(g[0]->repeats), (std::vector<int>{0, 1, 0}));
  EXPECT_NEAR(g[0]->coefficients(1), 2, 1e-12);
  EXPECT_EQ(zancvxstruct::cvx.dobtt, 1);
}

TEST_F(CvxRecognise, ProductsOfOriginalsNeedAPowerOfTheirOwn) {
  // A bare product gives neither a group 1 nor a group 5 item. Its square does, as a^2 * b^2 with
  // the outer exponent passed to each factor.
  const int x = m.var(1, 2), y = m.var(1, 2);
  const int w = m.bil(x, y);
  m.use({w});
  m.assemble();
  EXPECT_TRUE(group(1).empty());
  EXPECT_TRUE(group(5).empty());
  TermModel& c = fresh();
  const int a = c.var(1, 2), b = c.var(1, 2);
  const int sq = c.mono(c.bil(a, b), 2);
  c.use({sq});
  c.assemble();
  const auto g5 = group(5);
  ASSERT_EQ(g5.size(), 1u);
  EXPECT_EQ(ints(g5[0]->indices), (std::vector<int>{a, b}));
  EXPECT_EQ(reals(g5[0]->powers), (std::vector<double>{2, 2}));
  // In a group 5 item cuttype holds the column of the result, not the side codes 0 to 2 of the
  // norms, and the indices list the factors alone.
  EXPECT_EQ(g5[0]->cuttype, sq);
  EXPECT_TRUE(group(1).empty());
  TermModel& o = fresh();   // only bounded from below: no power product
  const int p = o.var(1, 2), q = o.var(1, 2);
  o.objective = {{1, 0.0}, {o.mono(o.bil(p, q), 2), 1.0}};
  o.assemble();
  EXPECT_TRUE(group(5).empty());
}

TEST_F(CvxRecognise, SquareOfAProductOfOneVariableMerges) {
  // (x*x)^3: the two equal factors merge into one slot, whose exponent is (1 + 1)*3 = 6.
  const int x = m.var(1, 2);
  const int c = m.mono(m.bil(x, x), 3);
  m.use({c});
  m.assemble();
  const auto g = group(1);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(ints(g[0]->indices), (std::vector<int>{x, c}));
  EXPECT_EQ(g[0]->powers(1), 6);
}

TEST_F(CvxRecognise, FractionalPowerOfAProductNeedsNonnegativeFactors) {
  // sqrt(x*y) is not sqrt(x)*sqrt(y) where both factors are negative.
  const int x = m.var(-2, 3), y = m.var(-2, 3);
  const int r = m.mono(m.bil(x, y), 0.5);
  m.use({r});
  m.assemble();
  EXPECT_TRUE(group(1).empty());
  EXPECT_TRUE(group(5).empty());
  TermModel& c = fresh();
  const int a = c.var(0, 3), b = c.var(0, 3);
  c.use({c.mono(c.bil(a, b), 0.5)});
  c.assemble();
  EXPECT_EQ(group(1).size(), 1u);
}

TEST_F(CvxRecognise, AffineProductAndRatioOfOneVariable) {
  // The rows of u1 and u2 are substituted, so both items are in z and not in the auxiliaries. The
  // coefficients are slope and constant of each factor in turn, 2, 1 and 3, -4; function 1 marks
  // the product and 2 the ratio.
  const int z = m.var(-1, 2);
  const int u1 = m.lin({{z, 2}}, -1), u2 = m.lin({{z, 3}}, 4);   // 2z + 1, 3z - 4
  const int w = m.bil(u1, u2);
  const int q = m.div(u1, u2);
  m.use({w, q});
  m.assemble();
  const auto g = group(6);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(ints(g[0]->indices), (std::vector<int>{z, w}));
  EXPECT_EQ(g[0]->functions(1), 1);
  EXPECT_EQ(reals(g[0]->coefficients), (std::vector<double>{2, 1, 3, -4}));
  EXPECT_EQ(ints(g[1]->indices), (std::vector<int>{z, q}));
  EXPECT_EQ(g[1]->functions(1), 2);
  EXPECT_EQ(zancvxstruct::cvx.dobtt, 1);
  TermModel& o = fresh();   // both factors original: not an affine item
  const int a = o.var(-1, 2);
  o.use({o.bil(a, a)});
  o.assemble();
  EXPECT_TRUE(group(6).empty());
}

// ---- perspectives --------------------------------------------------------------------------

TEST_F(CvxRecognise, PerspectiveShortFormOfALogarithmOfItsOwnVariable) {
  // t = 2*log(y) + 3: w = y*t = 2*y*log(y) + 3*y.
  const int y = m.var(0.5, 3);
  const int t = m.lin({{m.log(y), 2}}, -3);
  const int w = m.bil(y, t);
  m.use({w});
  m.assemble();
  const auto g = group(4);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(ints(g[0]->indices), (std::vector<int>{y, w}));
  EXPECT_EQ(reals(g[0]->coefficients), (std::vector<double>{2, 3}));
  EXPECT_EQ(g[0]->functions(1), 3);
}

TEST_F(CvxRecognise, PerspectiveOfARelativeEntropy) {
  // w = v*(log x - log v) = -v*log(v/x).
  const int x = m.var(0.5, 3), v = m.var(0.5, 3);
  const int t = m.lin({{m.log(x), 1}, {m.log(v), -1}}, 0);
  const int w = m.bil(v, t);
  m.use({w});
  m.assemble();
  const auto g = group(4);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(ints(g[0]->indices), (std::vector<int>{x, v, w}));
  EXPECT_EQ(g[0]->loc, 2);
  EXPECT_EQ(reals(g[0]->coefficients), (std::vector<double>{-1, 0}));
}

TEST_F(CvxRecognise, PerspectiveOfAnExponentialAndOfALogRatio) {
  // w = v*e^(x/v) and w2 = x*log(x/y).
  const int v = m.var(0.5, 3), x = m.var(0.5, 3);
  const int w = m.bil(v, m.pow(kE, m.div(x, v)));
  const int w2 = m.bil(x, m.log(m.div(x, v)));
  m.use({w, w2});
  m.assemble();
  const auto g = group(4);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(ints(g[0]->indices), (std::vector<int>{v, x, w}));
  EXPECT_EQ(g[0]->functions(1), 2);
  EXPECT_EQ(reals(g[0]->powers), (std::vector<double>{0, kE}));
  EXPECT_EQ(reals(g[0]->coefficients), (std::vector<double>{0, 1}));
  EXPECT_EQ(g[0]->loc, 1);
  EXPECT_EQ(ints(g[1]->indices), (std::vector<int>{v, x, w2}));
  EXPECT_EQ(g[1]->loc, 2);
  EXPECT_EQ(g[1]->functions(1), 3);
}

TEST_F(CvxRecognise, PerspectiveNeedsOneSignAndAFreeVariable) {
  // Two refusals share one assembly. The terms 2*v*log(v/x1) and -3*v*log(v/x2) curve in opposite
  // directions, so their sum has no single curvature; f*log(f) has a suitable form, but f is fixed
  // at 1.
  const int x1 = m.var(0.5, 3), x2 = m.var(0.5, 3), v = m.var(0.5, 3), f = m.var(1, 1);
  const int t = m.lin({{m.log(m.div(v, x1)), 2}, {m.log(m.div(v, x2)), -3}}, 0);
  m.use({m.bil(v, t), m.bil(f, m.log(f))});
  m.assemble();
  EXPECT_TRUE(group(4).empty());
}

}  // namespace
