// The convex family's cut round at an LP point: which items get a row, and the buffer left
// well formed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxstruct.h"
#include "relax_test_util.h"

namespace {

constexpr double kBig = 1e51;

class CvxRound : public ::testing::Test {
 protected:
  void SetUp() override {
    relaxtest::resetState();
    relaxtest::resetCvx(4);
  }
  void TearDown() override { zancvxfree_(); }
  void run(const std::vector<double>& l, const std::vector<double>& u,
           const std::vector<double>& point) {
    const Array1<double> xl = relaxtest::reals(l), xu = relaxtest::reals(u),
                         x = relaxtest::reals(point);
    const Array1<int> ialin = relaxtest::ints({1, 3, 5});
    const Array1<int> jalin = relaxtest::ints({1, 2, 1, 2});
    const Array1<double> alin = relaxtest::reals({1, 1, 1, 1});
    int objrow = 2, round = 1, cvxrel = 4, unused = 0;
    zancvxgencuts_(ialin, jalin, alin, objrow, round, cvxrel, b.a, b.ia, b.ja, b.nrow, b.nnz,
                   unused, b.lr, b.ur, xl, xu, x, unused, unused, kBig);
  }
  relaxtest::RowBuffer b;
};

TEST_F(CvxRound, OneRowPerViolatedItem) {
  relaxtest::addCvxItem(0, 2, 1, 2, 1, 2, 1);    // w2 = x1^2
  relaxtest::addCvxItem(-1, 2, 1, 3);            // w3 = |x1|
  relaxtest::addCvxItem(0, 0, 4, 5, 3, 1, 2);    // w5 = 2 log x4
  run({-1, 0, 0, 1, -10}, {2, 4, 2, 3, 10}, {0.5, 0, 0, 2, 0});
  ASSERT_EQ(b.nrow, 3);
  EXPECT_EQ(zancvxstruct::cvx.ncuts, 3);
  EXPECT_EQ(zancvxstruct::cvx.objstart, 2);
  EXPECT_EQ(b.ia(4), b.nnz + 1);
  for (int r = 1; r <= 3; ++r) EXPECT_GT(b.activity(r, {0.5, 0, 0, 2, 0}), b.ur(r));
  // The point on every function satisfies every row.
  for (double x : {-1.0, 0.0, 0.5, 2.0})
    for (double z : {1.0, 2.0, 3.0})
      EXPECT_LE(b.worstViolation({x, x * x, std::fabs(x), z, 2 * std::log(z)}), 1e-12);
}

TEST_F(CvxRound, SkippedFixedAndUnusableItemsGetNoRow) {
  relaxtest::addCvxItem(0, 2, 1, 2, 1, 2, 1);
  zancvxstruct::cx[0].skip = 1;
  relaxtest::addCvxItem(0, 2, 3, 4, 1, 2, 1);   // x3 fixed
  relaxtest::addCvxItem(0, 2, 5, 6, 1, 2, 1);   // x5 at a value beyond big
  relaxtest::addCvxItem(-1, 2, 3, 7);           // |x3| with x3 fixed
  run({0, 0, 1, 0, 0, 0, 0}, {2, 4, 1 + 1e-9, 4, 2, 4, 4}, {1, 0, 1, 0, 2e51, 0, 0});
  EXPECT_EQ(b.nrow, 0);
  EXPECT_EQ(b.ia(1), 1);
}

TEST_F(CvxRound, SingleFactorProductIsCutLikeAUnivariateItem) {
  zancvxstruct::ZanCvxItem it;
  it.group = 1;
  it.cuttype = 0;
  it.nvars = it.nfree = 2;
  it.indices = relaxtest::ints({1, 2});
  it.functions = relaxtest::ints({3});
  it.powers = relaxtest::reals({-1});          // (log x)^-1, convex for x > 1
  it.coefficients = relaxtest::reals({3});
  it.repeats = relaxtest::ints({0, 0});
  zancvxstruct::cx.push_back(std::move(it));
  zancvxstruct::cvx.ncx = 1;
  run({2, -10}, {5, 10}, {3, 0});
  ASSERT_EQ(b.nrow, 1);
  for (double x : {2.0, 3.0, 4.0, 5.0})
    EXPECT_LE(b.activity(1, {x, 3 / std::log(x)}), b.ur(1) + 1e-12);
  EXPECT_GT(b.activity(1, {3, 0}), b.ur(1));
}

TEST_F(CvxRound, EndMarkerAfterRowsAlreadyInTheBuffer) {
  b.nrow = 1;
  b.nnz = 2;
  b.ia(2) = 3;
  run({0}, {1}, {0.5});
  EXPECT_EQ(b.nrow, 1);
  EXPECT_EQ(b.ia(2), 3);
}


// ---- multivariate items -------------------------------------------------------------------

using relaxtest::ints;
using relaxtest::reals;

zancvxstruct::ZanCvxItem record(int group, int cuttype, std::vector<int> idx,
                                std::vector<int> fns, std::vector<double> pw,
                                std::vector<double> cf, std::vector<int> rep = {}) {
  zancvxstruct::ZanCvxItem it;
  it.group = group;
  it.cuttype = cuttype;
  it.nvars = static_cast<int>(idx.size());
  it.indices = ints(idx);
  if (!fns.empty()) it.functions = ints(fns);
  if (!pw.empty()) it.powers = reals(pw);
  if (!cf.empty()) it.coefficients = reals(cf);
  if (!rep.empty()) it.repeats = ints(rep);
  return it;
}

TEST_F(CvxRound, AffineRatioAcrossItsPoleAndNearlyConstantRatios) {
  relaxtest::addCvxRecord(record(6, 2, {1, 2}, {2}, {}, {1, 1, 1, -1}));   // pole at 1
  run({0, -10}, {2, 10}, {0.5, 5});
  EXPECT_EQ(b.nrow, 0);
  zancvxstruct::cx[0].coefficients = reals({2, 4, 1, 2});   // 2(z + 2)/(z + 2) = 2
  run({0, -10}, {2, 10}, {0.5, 5});
  ASSERT_EQ(b.nrow, 1);
  EXPECT_EQ(b.row(1)[0], std::make_pair(1, 0.0));
  EXPECT_EQ(b.row(1)[1], std::make_pair(2, 1.0));
  EXPECT_NEAR(b.ur(1), 2, 1e-15);
  // A small determinant with a small c is no constant: 0.9/(1e-8 z + 1) stays near 0.9.
  zancvxstruct::cx[0].coefficients = reals({0, 0.9, 1e-8, 1});
  run({0, -10}, {2, 10}, {1, 5});
  ASSERT_EQ(b.nrow, 2);
  for (double z : {0.0, 1.0, 2.0}) EXPECT_LE(b.activity(2, {z, 0.9 / (1e-8 * z + 1)}), b.ur(2));
}

TEST_F(CvxRound, NormsThatChangeCurvatureGetNoRow) {
  // (x1^2 + x2^2 - 1)^0.5 with three entries: a negative constant.
  relaxtest::addCvxRecord(record(2, 2, {1, 2, 3}, {}, {2, 0.5}, {1, 1, -1}));
  run({0.5, 0.5, -10}, {2, 2, 10}, {1, 1, 0});
  EXPECT_EQ(b.nrow, 0);
  // (x^2 - 1)^-0.5 across 0: two separate branches.
  zancvxfree_();
  relaxtest::resetCvx(4);
  relaxtest::addCvxRecord(record(2, 0, {1, 2}, {}, {2, -0.5}, {1, -1}));
  run({-3, -10}, {3, 10}, {2, 0});
  EXPECT_EQ(b.nrow, 0);
  run({1.5, -10}, {3, 10}, {2, 0});   // on one branch it is convex
  ASSERT_EQ(b.nrow, 1);
  for (double x : {1.5, 2.0, 3.0}) EXPECT_LE(b.activity(1, {x, std::pow(x * x - 1, -0.5)}), b.ur(1) + 1e-12);
  // (x1^-2 + x2^-2)^0.5 with x1 across its pole.
  zancvxfree_();
  relaxtest::resetCvx(4);
  relaxtest::addCvxRecord(record(2, 0, {1, 2, 3}, {}, {-2, 0.5}, {1, 1, 0}));
  run({-1, 1, -10}, {2, 2, 10}, {1, 1, 0});
  EXPECT_EQ(b.nrow, 1);
}

TEST_F(CvxRound, PowerProductsNeedNonnegativeFactorsAndTwoFree) {
  // w3 = x1^2 * x2^2 bounded from below by w3 >= 1: x1*x2 >= 1.
  relaxtest::addCvxRecord(record(5, 3, {1, 2}, {}, {2, 2}, {1}));
  run({-1, 0.5, 1}, {2, 2, 16}, {0.5, 0.5, 1});
  EXPECT_EQ(b.nrow, 0);
  run({0.5, 1, 1}, {2, 1, 16}, {0.5, 1, 1});   // x2 fixed
  EXPECT_EQ(b.nrow, 0);
  run({0.5, 0.5, 1}, {2, 2, 16}, {0.5, 0.5, 1});
  ASSERT_EQ(b.nrow, 1);
  for (double x1 : {0.5, 0.8, 1.0, 2.0})
    for (double x2 : {0.5, 0.9, 1.5, 2.0})
      if (x1 * x2 >= 1) {
        EXPECT_LE(b.activity(1, {x1, x2, x1 * x1 * x2 * x2}), b.ur(1) + 1e-12);
      }
  EXPECT_GT(b.activity(1, {0.5, 0.5, 1}), b.ur(1));
  // Bounded from above, the product's level set is not convex: no cut.
  b = relaxtest::RowBuffer{};
  run({0.5, 0.5, 0}, {2, 2, 1}, {1, 1.5, 0.5});
  EXPECT_EQ(b.nrow, 0);
}

TEST_F(CvxRound, NegativeFixedFactorTurnsTheSide) {
  // w4 = x1^2 * x2 * 1 with x2 fixed at -2: w = -2*x1^2, bounded from below (side 0), which
  // is the secant of the convex x1^2 from above.
  relaxtest::addCvxRecord(record(1, 0, {1, 2, 4}, {1, 1}, {2, 1}, {1}));
  run({0, -2, 0, -100}, {2, -2, 0, 100}, {1, -2, 0, -5});
  ASSERT_EQ(b.nrow, 1);
  EXPECT_GT(b.activity(1, {1, -2, 0, -5}), b.ur(1));
  for (double x : {0.0, 0.5, 1.0, 2.0}) EXPECT_LE(b.activity(1, {x, -2, 0, -2 * x * x}), b.ur(1) + 1e-12);
}

TEST_F(CvxRound, LogarithmFactorsBelowZeroAndEntropyAtZero) {
  // w3 = x1^0.5 * (log x2)^0.5 is concave for x2 >= 1, but x2 in [-2, 3] stands for log|x2|.
  relaxtest::addCvxRecord(record(1, 1, {1, 2, 3}, {1, 3}, {0.5, 0.5}, {1}));
  run({0, -2, -10}, {4, 3, 10}, {1, 2, 5});
  EXPECT_EQ(b.nrow, 0);
  run({0, 1, -10}, {4, 3, 10}, {1, 2, 5});
  EXPECT_EQ(b.nrow, 1);
  // x*log x bounded from below only: no tangent at x0 = 0.
  zancvxfree_();
  relaxtest::resetCvx(4);
  relaxtest::addCvxRecord(record(1, 0, {1, 1, 2}, {1, 3}, {1, 1}, {1}, {0, 1, 0}));
  b = relaxtest::RowBuffer{};
  run({0, -10}, {2, 10}, {0, -1});
  EXPECT_EQ(b.nrow, 0);
  run({0, -10}, {2, 10}, {0.5, -1});
  EXPECT_EQ(b.nrow, 1);
}

TEST_F(CvxRound, AnItemNeverYieldsTwoRows) {
  // w = x*e^x on [0, 1], both sides: the tangent from below at a point below the curve.
  relaxtest::addCvxRecord(
      record(1, 2, {1, 1, 2}, {1, 2}, {1, std::exp(1.0)}, {1}, {0, 1, 0}));
  run({0, -10}, {1, 10}, {0.5, -1});
  EXPECT_EQ(b.nrow, 1);
  for (double x : {0.0, 0.5, 1.0}) EXPECT_LE(b.activity(1, {x, x * std::exp(x)}), b.ur(1) + 1e-12);
}

}  // namespace
