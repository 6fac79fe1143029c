// Bounds tightening through one bilinear or square term.
#include <gtest/gtest.h>

#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/relax/bil/zanbil.h"
#include "relax_test_util.h"

namespace {

// A box with lo above up is empty; one case uses such a box for x and expects it to come back
// unchanged.
struct Box {
  double lo, up;
};

// In square cases y takes no part. Its box is still stored and compared, which shows that the call
// leaves an unrelated variable alone.
struct BbttCase {
  std::string name;
  bool square;          ///< w = x^2 (variables 1 and 3) instead of w = x*y (1, 2, 3)
  Box x, y, w;          ///< before
  Box wantx, wanty, wantw;
  int success;
};

void PrintTo(const BbttCase& c, std::ostream* os) { *os << c.name; }

// In positive_x_bounds_y, w / x ranges from 0.5 / 2 to 1 / 1, so y becomes [0.25, 1]. In
// square_excludes_negative_branch, w >= 4 needs x >= 2 or x <= -2, and the latter lies outside
// [-1, 3]. In change_below_gain_not_applied, the product range [3, 8] would trim w by only 1e-6 at
// each end, so nothing changes and success stays 0.
const std::vector<BbttCase> kCases = {
    {"product_bounds_w_only", false, {1, 2}, {3, 4}, {-100, 100}, {1, 2}, {3, 4}, {3, 8}, 1},
    {"positive_x_bounds_y", false, {1, 2}, {-1, 1}, {0.5, 1}, {1, 2}, {0.25, 1}, {0.5, 1}, 1},
    {"quotient_bounds_x", false, {-10, 10}, {2, 4}, {2, 4}, {0.5, 2}, {2, 4}, {2, 4}, 1},
    {"square_bounds_w", true, {-2, 3}, {0, 0}, {-5, 20}, {-2, 3}, {0, 0}, {0, 9}, 1},
    {"square_excludes_negative_branch", true, {-1, 3}, {0, 0}, {4, 9}, {2, 3}, {0, 0}, {4, 9},
     1},
    {"change_below_gain_not_applied", false, {1, 2}, {3, 4}, {3 - 1e-6, 8 + 1e-6}, {1, 2},
     {3, 4}, {3 - 1e-6, 8 + 1e-6}, 0},
    {"empty_factor_left_alone", false, {2, 1}, {3, 4}, {-100, 100}, {2, 1}, {3, 4},
     {-100, 100}, 0},
    {"both_factors_straddle_zero", false, {-1, 2}, {-3, 1}, {-1, 1}, {-1, 2}, {-3, 1},
     {-1, 1}, 0},
    // y's range reaches just below 0: x = -50, y = -2e-11, w = 1e-9 is a point of the box, so
    // w / y leaves x free (taking y's end for 0 made x >= 1e-9 and y >= 1e-11).
    {"factor_just_across_zero_bounds_nothing", false, {-100, 100}, {-5e-11, 1}, {1e-9, 1},
     {-100, 100}, {-5e-11, 1}, {1e-9, 1}, 0},
};

class Bbtt : public ::testing::TestWithParam<BbttCase> {
 protected:
  void SetUp() override {
    relaxtest::resetState();
    // A fatal failure during set-up keeps GoogleTest from running the test body, so no test
    // touches arrays that were not allocated.
    ASSERT_EQ(zanmem::zanchksizereal(lo, 3), 0);
    ASSERT_EQ(zanmem::zanchksizereal(up, 3), 0);
    ASSERT_EQ(zanmem::zanchksizeint(bx, 1), 0);
    ASSERT_EQ(zanmem::zanchksizeint(by, 1), 0);
    ASSERT_EQ(zanmem::zanchksizeint(bw, 1), 0);
  }
  void set(bool square, Box x, Box y, Box w) {
    lo(1) = x.lo, up(1) = x.up, lo(2) = y.lo, up(2) = y.up, lo(3) = w.lo, up(3) = w.up;
    // The index arrays describe one term, and a square is expressed by letting both factors point
    // at variable 1.
    bx(1) = 1, by(1) = square ? 1 : 2, bw(1) = 3;
  }
  // success goes in with the caller's value and is returned as the call leaves it. Unit 90 is the
  // one the trace tests capture.
  int run(int success = 0, int debug = 0) {
    zanbbttone_(lo, up, bx, by, bw, 1, success, debug, 90);
    return success;
  }
  Array1<double> lo, up;
  Array1<int> bx, by, bw;
};

TEST_P(Bbtt, TightensAsStated) {
  const BbttCase& c = GetParam();
  set(c.square, c.x, c.y, c.w);
  // The call tightens lo and up in place, so it has to come before the bounds are compared.
  EXPECT_EQ(run(), c.success);
  EXPECT_DOUBLE_EQ(lo(1), c.wantx.lo);
  EXPECT_DOUBLE_EQ(up(1), c.wantx.up);
  EXPECT_DOUBLE_EQ(lo(2), c.wanty.lo);
  EXPECT_DOUBLE_EQ(up(2), c.wanty.up);
  EXPECT_DOUBLE_EQ(lo(3), c.wantw.lo);
  EXPECT_DOUBLE_EQ(up(3), c.wantw.up);
}

INSTANTIATE_TEST_SUITE_P(Zanbbttone, Bbtt, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return i.param.name; });

TEST_F(Bbtt, SuccessIsNeverCleared) {
  set(false, {1, 2}, {3, 4}, {3, 8});
  // w already has the exact product range [3, 8], so nothing can be tightened and the 1 returned
  // is the one passed in.
  EXPECT_EQ(run(1), 1);
}

// Every point with w = x*y inside the box stays inside the tightened box.
TEST_F(Bbtt, FeasiblePointsSurvive) {
  // The fixed seed repeats the same trials on each run, so a reported trial number can be
  // reproduced.
  std::mt19937 gen(12345);
  std::uniform_real_distribution<double> u(-5.0, 5.0), width(0.0, 4.0), t(0.0, 1.0);
  for (int trial = 0; trial < 2000; ++trial) {
    const bool square = trial % 4 == 0;
    const Box x{u(gen), 0}, y{u(gen), 0};
    const Box xb{x.lo, x.lo + width(gen)}, yb{y.lo, y.lo + width(gen)};
    // The point is drawn first and w's box is then built around its product, which guarantees that
    // each trial starts with a feasible point inside the box.
    const double px = xb.lo + t(gen) * (xb.up - xb.lo);
    const double py = square ? px : yb.lo + t(gen) * (yb.up - yb.lo);
    const double pw = px * py;
    const Box wb{pw - width(gen), pw + width(gen)};
    set(square, xb, square ? Box{0, 0} : yb, wb);
    run();
    // Allows for rounding in the products, quotients and roots behind the new bounds.
    const double tol = 1e-9;
    ASSERT_LE(lo(1), px + tol) << trial;
    ASSERT_GE(up(1), px - tol) << trial;
    // In square trials variable 2 holds the placeholder box [0, 0], which has nothing to do with
    // py = px.
    if (!square) {
      ASSERT_LE(lo(2), py + tol) << trial;
      ASSERT_GE(up(2), py - tol) << trial;
    }
    ASSERT_LE(lo(3), pw + tol) << trial;
    ASSERT_GE(up(3), pw - tol) << trial;
  }
}

TEST_F(Bbtt, DebugTraceShowsBoundsBeforeAndAfter) {
  set(false, {1, 2}, {3, 4}, {-100, 100});
  // Capture has to start before the call and end after it, or the trace would not reach the
  // string.
  zanio::startcapture(90);
  run(0, 80);
  const std::string trace = zanio::endcapture(90);
  const std::vector<std::string> lines = {
      ">>> entered zanbbttone", ">>> input to bbtt", " >>>    index        lo             up",
      ">>> exiting zanbbttone", ">>> output from bbtt"};
  for (const std::string& l : lines) EXPECT_NE(trace.find(l), std::string::npos) << l;
  EXPECT_NE(trace.find(" >>> with success = "), std::string::npos);
  EXPECT_NE(trace.find(" >>> with bbttsuccess = "), std::string::npos);
  EXPECT_NE(trace.find(" >>> and with success = "), std::string::npos);
  // If -100 were absent, find would return npos, the largest value, and the comparison would fail.
  EXPECT_LT(trace.find("-100"), trace.find("exiting"));   // the old bound, before the exit
  EXPECT_NE(trace.find(" w:    3"), std::string::npos);
}

TEST_F(Bbtt, QuietBelowTheDebugThreshold) {
  set(false, {1, 2}, {3, 4}, {-100, 100});
  zanio::startcapture(90);
  // Level 79 prints nothing while 80 in the test above prints the trace, which pins the threshold
  // from both sides.
  run(0, 79);
  EXPECT_EQ(zanio::endcapture(90), "");
}

}  // namespace
