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

}  // namespace
