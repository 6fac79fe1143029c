/*
 * Checks the helpers around a local solve: its time and error caps, the clean-up of a returned
 * point with its multipliers, and the choice of a solver slot. The cap tests write the run's
 * limits into zanspace before each call, and the clean-up tests take the row sides from the model
 * installed there. The slot tests keep their state in a local struct instead. Choice and learning
 * meet in that state: the periods and hits that learning updates decide the next choice.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "newsolver/core/zanoptioninputs.h"
#include "newsolver/core/zansearchstate.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/local/zanlocal.h"
#include "nlp_fixture.h"

namespace {

using zanlocaltest::Vec;
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Copies a zero-based list into a one-based array, so v[0] lands in a(1).
Array1<double> arr(const Vec& v) {
  Array1<double> a;
  EXPECT_EQ(zanmem::zanchksizereal(a, static_cast<int>(v.size())), 0);
  for (std::size_t k = 0; k < v.size(); ++k) a(static_cast<int>(k) + 1) = v[k];
  return a;
}

// ---- Caps -----------------------------------------------------------------------------------

struct CapCase {
  const char* name;
  int user2calling;
  double maxlptime, expected;
};
// The LP limit counts a thousandfold: 0.0005 * 1000 = 0.5, below the 1 that the size alone gives.
// A maxlptime of 0 sets no limit.
constexpr CapCase kCaps[] = {{"size_rounded_up", 0, 0, 1},
                             {"ten_times_in_lower_bounding", 1, 0, 10},
                             {"limited_by_lp_time", 0, 0.0005, 0.5}};

TEST(Caps, TimeCapFollowsTheProblemSize) {
  for (const CapCase& c : kCaps) {
    zanspace.maxtime = 500;
    zanspace.user2calling = c.user2calling;
    zanspace.maxlptime = c.maxlptime;
    EXPECT_DOUBLE_EQ(zannlpmaxtime_(9, 10, 20, 50, 3, 5, 15), c.expected) << c.name;
  }
  // The last case leaves maxlptime at 0.0005, which would hold the next result at 0.5.
  zanspace.user2calling = 0, zanspace.maxlptime = 0;
  EXPECT_DOUBLE_EQ(zannlpmaxtime_(9, 10, 20, 50, 3, 5, 16), 2);  // 101 / 100 rounds up
  zanspace.maxtime = 0.25;  // never beyond the time left of the run
  EXPECT_LE(zannlpmaxtime_(9, 10, 20, 50, 3, 5, 15), 0.25);
}

TEST(Caps, ErrorCapPerNonlinearVariable) {
  EXPECT_EQ(zannlpmaxerr_(9, 1, 2, 3, 4, 5, 6), 10000);
  // With the fifth and seventh arguments at 0 the cap is 0, though the other sizes stay positive.
  EXPECT_EQ(zannlpmaxerr_(10, 1, 2, 3, 0, 5, 0), 0);
}

// ---- Solution clean-up ----------------------------------------------------------------------

class Smooth : public ::testing::Test {
 protected:
  void SetUp() override { zanlocaltest::install(zanlocaltest::rowConstant()); }
  // One variable in [lo, up] (the second fixed at 1), row x1 x2 + 1 in [3, 1e51].
  void run(double x1, double lo, double up, double rc1, double pi1) {
    // With x2 = 1 the row value is x1 + 1, so x1 alone steers the row.
    x = arr({x1, 1}), rc = arr({rc1, 0}), pi = arr({pi1});
    Array1<double> l = arr({lo, 1}), u = arr({up, 1});
    zannlpsmoothsolution_(x, l, u, f, 2, rc, zanspace.lr, zanspace.ur, pi, 1, 1e51, status);
  }
  // Refilled by each run, whereas f and status carry over from one run to the next.
  Array1<double> x, rc, pi;
  double f = 0;
  int status = 0;
};

struct NanCase {
  const char* name;
  double lo, up, replaced;
};
// Where the box contains zero, the replacement is 0 itself; otherwise it is the bound of smaller
// magnitude, 3 for [3, 5] and -3 for [-5, -3].
constexpr NanCase kNans[] = {{"zero_inside", -1, 2, 0}, {"lower_nearer", 3, 5, 3},
                             {"upper_nearer", -5, -3, -3}, {"tie_takes_lower", -2, 2, 0}};

TEST_F(Smooth, NotANumberCoordinateTakesTheBoundNearestZero) {
  for (const NanCase& c : kNans) {
    // Without the reset, the 19 from the previous case could satisfy the check below.
    status = 0;
    run(kNan, c.lo, c.up, 0, 0);
    EXPECT_EQ(x(1), c.replaced) << c.name;
    EXPECT_EQ(status, 19) << c.name;
  }
}

TEST_F(Smooth, NotANumberValuesAndMultipliers) {
  f = kNan;
  // The point itself is valid, so the status 19 comes from the objective value and multipliers.
  run(2, 0, 10, kNan, kNan);
  EXPECT_EQ(f, 1e51);
  EXPECT_EQ(rc(1), 0);
  EXPECT_EQ(pi(1), 0);
  EXPECT_EQ(status, 19);
}

TEST_F(Smooth, RoundsClipsAndDropsInactiveMultipliers) {
  run(5e-9, -1, 1, 0.5, 0.5);
  EXPECT_EQ(x(1), 0);          // below 1e-8
  EXPECT_EQ(rc(1), 0);         // interior: no bound multiplier
  EXPECT_EQ(pi(1), 0.5);       // row value 1 violates its side 3: not inactive, kept
  run(7, 0, 6, 0.5, 0.5);
  EXPECT_EQ(x(1), 6);          // clipped
  EXPECT_EQ(rc(1), 0.5);       // at its bound: kept
  run(2, 0, 6, 5e-7, 1);       // row value 2 + 1 = 3: active at its lower side
  EXPECT_EQ(rc(1), 0);         // tiny
  EXPECT_EQ(pi(1), 1);
  run(4, 0, 6, 0, 1);          // row value 5: strictly inside [3, 1e51]
  EXPECT_EQ(pi(1), 0);
  // Rounding, clipping and dropped multipliers do not count as failures.
  EXPECT_EQ(status, 0);
}

// ---- Slot choice and learning ---------------------------------------------------------------

struct Slots {
  // Entry k - 1 belongs to slot k. Only slots 4 and 5 are switched on, so they alone compete.
  std::array<int, 5> ok{0, 0, 0, 1, 1}, freqs{1, 1, 1, 50, 100}, hits{}, gains{};
  int choose(int counter) const {
    return zannlpchooseslot_(ok.data(), freqs.data(), hits.data(), counter);
  }
  void learn(int code, bool success) {
    // Takes a solver code, not a slot: code 10 updates slot 4 and code 9 slot 5.
    zannlpslearn_(code, zans2i_, gains.data(), freqs.data(), hits.data(), success);
  }
};

TEST(SlotChoice, MultiplesOfThePeriodElseTheSmallestPeriod) {
  Slots s;
  EXPECT_EQ(s.choose(50), 4);
  EXPECT_EQ(s.choose(100), 4);  // both divide: slot order decides
  EXPECT_EQ(s.choose(7), 4);    // none divides: the smallest period
  // Three failures in a row double the period, 50 to 100, which ties with slot 5; the lower slot
  // still wins. Three more make it 200.
  for (int k = 0; k < 3; ++k) s.learn(10, false);
  EXPECT_EQ(s.freqs[3], 100);
  EXPECT_EQ(s.choose(7), 4);
  for (int k = 0; k < 3; ++k) s.learn(10, false);
  EXPECT_EQ(s.freqs[3], 200);
  EXPECT_EQ(s.choose(7), 5);    // slot 5 now has the smallest period
  // 100 is a multiple of slot 5's period 100 but not of slot 4's 200.
  EXPECT_EQ(s.choose(100), 5);
  EXPECT_EQ(s.choose(200), 4);
}

TEST(SlotChoice, AtTheLargestPeriodTheMostSuccessfulSlot) {
  Slots s;
  s.freqs = {1, 1, 1, 1000, 1000};
  s.hits = {0, 0, 0, 2, 3};
  // Both periods divide 1000, yet 3 hits beat 2, so here hits outrank slot order. Equal hits fall
  // back to the lower slot.
  EXPECT_EQ(s.choose(1000), 5);
  s.hits = {0, 0, 0, 3, 3};
  EXPECT_EQ(s.choose(7), 4);
  s.ok = {0, 0, 0, 0, 0};
  EXPECT_EQ(s.choose(7), 0);
}

TEST(SlotLearning, StreaksHalveOrDoubleThePeriodWithinLimits) {
  Slots s;
  s.learn(9, true), s.learn(9, true);
  EXPECT_EQ(s.freqs[4], 100);
  s.learn(9, true);
  EXPECT_EQ(s.freqs[4], 50);
  EXPECT_EQ(s.hits[4], 3);
  s.learn(9, false);   // a failure ends the streak of successes
  s.learn(9, true);    // and a success the streak of failures
  // The streak restarts at 1 instead of continuing from the earlier successes.
  EXPECT_EQ(s.gains[4], 1);
  s.freqs[4] = 1;
  for (int k = 0; k < 3; ++k) s.learn(9, true);
  EXPECT_EQ(s.freqs[4], 1);  // never below 1
  s.freqs[4] = 800;
  // The third failure would double 800 to 1600, which is cut to 1000.
  for (int k = 0; k < 4; ++k) s.learn(9, false);
  EXPECT_EQ(s.freqs[4], 1000);  // never above 1000
}

}  // namespace
