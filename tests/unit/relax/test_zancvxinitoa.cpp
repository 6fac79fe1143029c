// Initial outer approximation at a node's bounds: the exact rows of univariate items,
// absolute values and bilinear terms, and the buffer they go to.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "newsolver/core/zanmem.h"
#include "newsolver/lp/zanrowmngt.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxparts.h"
#include "newsolver/relax/cvx/zancvxstruct.h"
#include "relax_test_util.h"

namespace {

// Calls zancvxgeninit_ on hand-made records or bilinear triples and checks the rows it appends, by
// exact coefficients or by testing that points on the graph satisfy them. run() converts plain
// vectors to 1-based arrays and appends to the fixture's buffer b, so a second run in one test
// adds to the first unless b is replaced. Rows read as a*x <= ur, with a finite lr as well when an
// item is an equality. The last two tests cover a buffer of fixed capacity and the row management
// arrays, which may grow.
constexpr double kBig = 1e51;
using Terms = std::vector<std::pair<int, double>>;

class InitOa : public ::testing::Test {
 protected:
  void SetUp() override {
    relaxtest::resetState();
    // Four tangent points per item unless a test resets the count.
    relaxtest::resetCvx(4);
  }
  void TearDown() override { zancvxfree_(); }
  // Runs the initial outer approximation over the bounds xl, xu (variables from 1).
  void run(const std::vector<double>& l, const std::vector<double>& u, int mbil = 0,
           const std::vector<int>& bx = {0}, const std::vector<int>& by = {0},
           const std::vector<int>& bw = {0}) {
    const Array1<double> xl = relaxtest::reals(l), xu = relaxtest::reals(u);
    const Array1<int> bilx = relaxtest::ints(bx), bily = relaxtest::ints(by),
                      bilw = relaxtest::ints(bw);
    int unused = 0;
    zancvxgeninit_(b.a, b.ia, b.ja, b.nnz, b.nrow, b.lr, b.ur, xl, xu, unused, kBig, mbil, bilx,
                   bily, bilw, unused);
  }
  // Row r divided by the magnitude of its coefficient on column col.
  Terms normalised(int r, int col, double& rhs) const {
    // Dividing by the magnitude keeps the sign, so the row remains a <= row. Column col must occur
    // in row r with a nonzero coefficient, or the scale stays 0.
    Terms t = b.row(r);
    double scale = 0;
    for (const auto& [c, v] : t)
      if (c == col) scale = std::fabs(v);
    for (auto& [c, v] : t) v /= scale;
    rhs = b.ur(r) / scale;
    return t;
  }
  relaxtest::RowBuffer b;
};

TEST_F(InitOa, SquareOfBothSidesGetsSecantAndFourTangents) {
  relaxtest::addCvxItem(0, 2, 1, 2, 1, 2, 1);
  run({1, -kBig}, {3, kBig});
  ASSERT_EQ(b.nrow, 5);
  // The chord through (1, 1) and (3, 9) is w <= 4x - 3. The row carries it multiplied by the width
  // 2 of the interval: -8x + 2w <= -6.
  EXPECT_EQ(b.row(1), (Terms{{1, -8}, {2, 2}}));
  EXPECT_EQ(b.ur(1), -6);
  // Tangent slopes are spaced evenly in angle, not in x. The end slopes of x^2 are 2 and 6, and
  // the two inner ones lie at thirds of the angle between them.
  const double a1 = std::atan(2.0), a2 = std::atan(6.0);
  const double slopes[4] = {2, std::tan(a1 + (a2 - a1) / 3), std::tan(a1 + 2 * (a2 - a1) / 3),
                            6};
  for (int k = 0; k < 4; ++k) {
    const Terms t = b.row(k + 2);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NEAR(t[0].second, slopes[k], 1e-12);
    EXPECT_EQ(t[1], (std::pair<int, double>{2, -1}));
    // The tangent of slope s touches x^2 at s/2, which gives s*x - w <= s^2/4; for s = 6 the right
    // side is 9.
    EXPECT_NEAR(b.ur(k + 2), slopes[k] * slopes[k] / 4, 1e-12);
    EXPECT_EQ(b.lr(k + 2), -kBig);
  }
  EXPECT_NEAR(slopes[1], 2.623667, 1e-6);
  EXPECT_NEAR(b.ur(4), 3.403967, 1e-6);
  EXPECT_EQ(zancvxstruct::cvx.ncuts, 5);
  // Row starts are 1-based with an end marker: five rows of two entries put it at 11.
  EXPECT_EQ(b.ia(6), 11);
}

TEST_F(InitOa, OnePointUsesTheDampedAngle) {
  relaxtest::resetCvx(1);
  relaxtest::addCvxItem(0, 0, 1, 2, 1, 2, 1);
  run({1, -kBig}, {3, kBig});
  ASSERT_EQ(b.nrow, 1);
  // The angle is 0.05 * (1.10715 + 1.40565), about 0.12564, so the slope is 0.126305. It lies
  // below the slopes 2 to 6 found on [1, 3], yet a tangent of a convex function is valid wherever
  // it touches.
  EXPECT_NEAR(b.a(1), std::tan(0.05 * (std::atan(2.0) + std::atan(6.0))), 1e-12);
  EXPECT_NEAR(b.a(1), 0.126305, 1e-6);
}

TEST_F(InitOa, NoPointsLeaveOnlyTheSecant) {
  relaxtest::resetCvx(0);
  relaxtest::addCvxItem(0, 2, 1, 2, 1, 2, 1);
  run({1, -kBig}, {3, kBig});
  ASSERT_EQ(b.nrow, 1);
  EXPECT_EQ(b.row(1), (Terms{{1, -8}, {2, 2}}));
}

// For power 1 the function is its own chord and tangent, so one row 3x - w = 0 replaces them,
// although the item asks for one side.
TEST_F(InitOa, LinearItemIsOneEquality) {
  relaxtest::addCvxItem(0, 0, 1, 2, 1, 1, 3);
  run({-1, -kBig}, {4, kBig});
  ASSERT_EQ(b.nrow, 1);
  EXPECT_EQ(b.row(1), (Terms{{1, 3}, {2, -1}}));
  EXPECT_EQ(b.lr(1), 0);
  EXPECT_EQ(b.ur(1), 0);
}

TEST_F(InitOa, NegativeCoefficientExchangesTheSides) {
  // w = -x^2 on [0, 2], rows only from below: the chord w >= -2x, which (1, -1) satisfies.
  relaxtest::addCvxItem(0, 0, 1, 2, 1, 2, -1);
  run({0, -kBig}, {2, kBig});
  ASSERT_EQ(b.nrow, 1);
  for (double x : {0.0, 0.5, 1.0, 2.0}) EXPECT_LE(b.activity(1, {x, -x * x}), b.ur(1) + 1e-12);
  // At x = 1 the chord has the value -2, so w = -2.5 must be cut off.
  EXPECT_GT(b.activity(1, {1, -2.5}), b.ur(1));
}

TEST_F(InitOa, AbsoluteValueRows) {
  relaxtest::addCvxItem(-1, 2, 1, 2);
  run({-1, 0}, {1, 1});
  ASSERT_EQ(b.nrow, 2);   // the chord through (-1, 1) and (1, 1) is flat: no secant
  EXPECT_EQ(b.row(1), (Terms{{1, 1}, {2, -1}}));
  EXPECT_EQ(b.row(2), (Terms{{1, -1}, {2, -1}}));
  EXPECT_EQ(zancvxstruct::cvx.ncuts, 2);
  relaxtest::RowBuffer fresh;
  // Rows are appended, so a fresh buffer is needed for the count to start at 0.
  b = fresh;
  run({2, 0}, {5, 5});
  // On [2, 5] the sign of x is settled and |x| = x, so a single equality is enough.
  ASSERT_EQ(b.nrow, 1);
  EXPECT_EQ(b.row(1), (Terms{{1, 1}, {2, -1}}));
  EXPECT_EQ(b.lr(1), 0);
  EXPECT_EQ(b.ur(1), 0);
}

// The helper pulls the bounds into [1e-8, 1e8]. An item whose argument starts at 0, where the
// logarithm has no finite value, gets no rows.
TEST_F(InitOa, LogarithmRangeAndDomain) {
  double lo = 0, up = 0;
  int ok = 0;
  zancvxlogbounds_(1e-9, 1, lo, up, ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(lo, 1e-8);
  EXPECT_EQ(up, 1);
  zancvxlogbounds_(1, 1e9, lo, up, ok);
  EXPECT_EQ(up, 1e8);
  relaxtest::addCvxItem(0, 2, 1, 2, 3, 1, 1);
  run({0, -kBig}, {1, kBig});
  EXPECT_EQ(b.nrow, 0);
  run({1, -kBig}, {4, kBig});
  ASSERT_EQ(b.nrow, 5);   // the chord from below, four tangents from above
  for (int r = 1; r <= 5; ++r)
    for (double x : {1.0, 1.5, 2.0, 3.0, 4.0})
      EXPECT_LE(b.activity(r, {x, std::log(x)}), b.ur(r) + 1e-12) << r;
}

TEST_F(InitOa, McCormickRowsAndTheirCoefficientTest) {
  run({0, 2, -kBig}, {1, 3, kBig}, 1, {1}, {2}, {3});
  ASSERT_EQ(b.nrow, 4);
  // An exact 0 coefficient passes the test and stays in the row as an entry; the tiny nonzero
  // 1e-10 below does not.
  EXPECT_EQ(b.row(1), (Terms{{1, 2}, {2, 0}, {3, -1}}));   // R1: 2x - w <= 0
  EXPECT_EQ(b.ur(1), 0);
  relaxtest::RowBuffer fresh;
  b = fresh;
  run({1e-10, 2, -kBig}, {1, 3, kBig}, 1, {1}, {2}, {3});
  ASSERT_EQ(b.nrow, 2);   // R1 and R3 use the bound 1e-10 as a coefficient: both absent
  // With both upper bounds, w >= 3x + y - 3; the next row is w <= 2x + y - 2. Neither has the
  // bound 1e-10 as a coefficient.
  EXPECT_EQ(b.row(1), (Terms{{1, 3}, {2, 1}, {3, -1}}));
  EXPECT_EQ(b.row(2), (Terms{{1, -2}, {2, -1}, {3, 1}}));
  // Bilinear rows do not enter the count of convex cuts.
  EXPECT_EQ(zancvxstruct::cvx.ncuts, 0);
}

TEST_F(InitOa, QuotientRowsOfARatio) {
  // y = w/x: x = 1, w = 2, y = 3 with x in [1, 2], y in [0.5, 3], w in [1, 4].
  run({1, 1, 0.5}, {2, 4, 3}, 1, {1}, {3}, {2});
  // Four McCormick rows for w = x*y, then two that bound the quotient y from above over the box of
  // x and w.
  ASSERT_EQ(b.nrow, 6);
  double rhs = 0;
  const Terms ra = normalised(5, 3, rhs);
  // Here u is x and v is y. The plane equals w/u at (u, w) = (1, 1), (2, 1) and (1, 4) and gives
  // 3.5 against 2 at (2, 4).
  EXPECT_EQ(ra, (Terms{{2, -1}, {1, 0.5}, {3, 1}}));   // v <= w - 0.5u + 0.5
  EXPECT_EQ(rhs, 0.5);
  const Terms rb = normalised(6, 3, rhs);
  // The other plane meets w/u at (1, 4), (2, 4) and (2, 1) and gives 2.5 against 1 at (1, 1).
  EXPECT_EQ(rb, (Terms{{2, -0.5}, {1, 2}, {3, 1}}));   // v <= w/2 - 2u + 4
  EXPECT_EQ(rhs, 4);
}

TEST_F(InitOa, ForeignBufferRefusesRowsItCannotHold) {
  relaxtest::addCvxItem(0, 2, 1, 2, 1, 2, 1);
  // Room for two rows and four nonzeros, while the item yields five rows. The first two are kept
  // and the end marker still matches them.
  relaxtest::RowBuffer small(2, 4);
  b = small;
  run({1, -kBig}, {3, kBig});
  EXPECT_EQ(b.nrow, 2);
  EXPECT_EQ(b.nnz, 4);
  EXPECT_EQ(b.ia(3), 5);
}

TEST_F(InitOa, RowManagementBufferGrows) {
  relaxtest::addCvxItem(0, 2, 1, 2, 1, 2, 1);
  ZanRowMngt& s = zanrowmngtstruct;
  ASSERT_EQ(zanmem::zanresizereal(s.rowa, 2), 0);
  ASSERT_EQ(zanmem::zanresizeint(s.rowja, 2), 0);
  // One more than the row capacity, for the end marker.
  ASSERT_EQ(zanmem::zanresizeint(s.rowia, 2), 0);
  ASSERT_EQ(zanmem::zanresizereal(s.rowlr, 1), 0);
  ASSERT_EQ(zanmem::zanresizereal(s.rowur, 1), 0);
  ASSERT_EQ(zanmem::zanresizeint(s.rowglob, 1), 0);
  // The recorded capacities must agree with the array sizes above: one row of two entries, so the
  // second row already forces growth.
  s.rowcntmax = 1, s.rownnzmax = 2, s.rowcnt = s.rownnz = 0;
  s.rowia(1) = 1;
  const Array1<double> xl = relaxtest::reals({1, -kBig}), xu = relaxtest::reals({3, kBig});
  const Array1<int> none = relaxtest::ints({0});
  int unused = 0, mbil = 0;
  // Passing the global arrays themselves is what lets the routine enlarge them, in contrast to the
  // test's own buffer above.
  zancvxgeninit_(s.rowa, s.rowia, s.rowja, s.rownnz, s.rowcnt, s.rowlr, s.rowur, xl, xu, unused,
                 kBig, mbil, none, none, none, unused);
  EXPECT_EQ(s.rowcnt, 5);
  EXPECT_EQ(s.rownnz, 10);
  EXPECT_GE(s.rowcntmax, 5);
  EXPECT_EQ(s.rowia(6), 11);
  zanrowmngtfree_();
}

}  // namespace
