/*
 * Checks the clock and formatting helpers of the solver core. The formatting tests pass fixed
 * values and compare the returned text or position. The budget tests share zanspace: their fixture
 * resets it, fixes the wall-clock origin and sets the CPU start. A test then moves the start back
 * to simulate time already spent, and calls such as zantimeleft_ and zangettimes_ store the
 * elapsed times that it compares.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core_test_util.h"
#include "newsolver/core/zancore.h"
#include "newsolver/core/zanspace.h"

namespace {

struct ConvCase {
  const char* name;
  double t;
  const char* text;
  double t_after;
};

// The seconds are rounded before they are split, so 59.5 becomes 60 and shows as one minute, while
// 3599.4 stays at 59:59. For 3723 the split is 3600 + 120 + 3. The value 4.0e6 is over 1111 hours,
// more than three digits hold, so the text is capped but the argument keeps its value.
constexpr ConvCase kConv[] = {
    {"negative_shown_and_set_zero", -5.0, "000:00:00", 0.0},
    {"zero", 0.0, "000:00:00", 0.0},
    {"below_a_minute", 42.4, "000:00:42", 42.4},
    {"half_rounds_up", 59.5, "000:01:00", 59.5},
    {"minutes_and_seconds", 61.0, "000:01:01", 61.0},
    {"just_below_an_hour", 3599.4, "000:59:59", 3599.4},
    {"one_hour", 3600.0, "001:00:00", 3600.0},
    {"ninety_nine_hours", 356400.0, "099:00:00", 356400.0},
    {"mixed", 3723.0, "001:02:03", 3723.0},
    {"beyond_the_hour_digits_capped", 4.0e6, "999:59:59", 4.0e6},
};

class ConvSeconds : public ::testing::TestWithParam<ConvCase> {};

TEST_P(ConvSeconds, GivesNineCharacters) {
  const ConvCase& c = GetParam();
  // The argument is taken by reference and a negative value is set to zero, so the call needs a
  // copy of the constant case.
  double t = c.t;
  EXPECT_EQ(zanconvseconds_(t), c.text);
  EXPECT_EQ(t, c.t_after);
}

INSTANTIATE_TEST_SUITE_P(Zantimers, ConvSeconds, ::testing::ValuesIn(kConv),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Zantimers, NotANumberIsShownAsZero) {
  // Comparisons with NaN are false, so a plain test for a negative value would let it through.
  double t = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(zanconvseconds_(t), "000:00:00");
  EXPECT_EQ(t, 0.0);
}

struct FmtCase {
  int n;
  const char* format;
};

// The format is padded to five characters, so one-digit widths end in a blank. Negative numbers
// get width 1 whatever their length, as -123456 shows. The last entry is the largest 32-bit int,
// beyond which the next power of ten does not fit.
constexpr FmtCase kFmt[] = {{0, "(I1) "},          {9, "(I1) "},          {-7, "(I1) "},
                            {-123456, "(I1) "},    {10, "(I2) "},         {99, "(I2) "},
                            {100, "(I3) "},        {123456789, "(I9) "},  {999999999, "(I9) "},
                            {1000000000, "(I10)"}, {2147483647, "(I10)"}};

TEST(Zantimers, FmtIntCountsDigits) {
  for (const FmtCase& c : kFmt) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(zanfmtint_(c.n), c.format);
  }
}

TEST(Zantimers, TimeCharHasTwoDigits) {
  EXPECT_EQ(zantimechar_(0), ":00");
  EXPECT_EQ(zantimechar_(7), ":07");
  EXPECT_EQ(zantimechar_(59), ":59");
}

// Positions count from 1. Without a blank the result is the length plus one: 8 for the seven
// letters of "noblank" and 1 for an empty text.
TEST(Zantimers, FirstBlank) {
  EXPECT_EQ(zanfirstblank_("maxtime 10"), 8);
  EXPECT_EQ(zanfirstblank_(" lead"), 1);
  EXPECT_EQ(zanfirstblank_("noblank"), 8);
  EXPECT_EQ(zanfirstblank_(""), 1);
}

class TimeBudget : public ::testing::Test {
 protected:
  void SetUp() override {
    zantest::resetState();
    zanwctime_();  // fixes the process's wall-clock origin
    zanspace.starttime = zantime_();
  }
  void TearDown() override { zantest::resetState(); }
};

TEST_F(TimeBudget, NoLimitStaysPositive) {
  // The value 1e51 stands for no limit.
  zanspace.maxtime = 1e51;
  EXPECT_GT(zantimeleft_(), 0.0);
}

TEST_F(TimeBudget, StopSentinelEndsAtOnce) {
  zanspace.maxtime = 500;
  zannotimeleft_();
  EXPECT_EQ(zanspace.maxtime, -9999.0);
  EXPECT_LT(zantimeleft_(), 0.0);
}

TEST_F(TimeBudget, ChargesTheSmallerElapsedTime) {
  // CPU time far ahead of the wall time (threads inside a back end): the wall time counts.
  zanspace.starttime = zantime_() - 1000.0;
  zanspace.maxtime = 100.0;
  // Read before the call, so the wall time stored by the call cannot be smaller.
  const double wall = zanwctime_() - zanspace.startwctime;
  const double left = zantimeleft_();
  EXPECT_NEAR(zanspace.cputime, 1000.0, 1.0);
  EXPECT_GE(zanspace.wctime, wall);
  // Charging the CPU time would give about 100 - 1000 = -900. The tight tolerance works because
  // the comparison uses the very wall time that the call stored.
  EXPECT_NEAR(left, 100.0 - zanspace.wctime, 1e-9);
}

TEST_F(TimeBudget, StopwatchPairAddsElapsedSeconds) {
  double acc = 2.0;
  acc = zanstarttime_(acc);
  EXPECT_LT(acc, 2.0);  // inside a phase the accumulator is not a duration
  // Volatile keeps the compiler from removing the loop, so some work really lies between the two
  // calls.
  volatile double sink = 0;
  for (int i = 0; i < 200000; ++i) sink = sink + std::sqrt(static_cast<double>(i));
  acc = zanendtime_(acc);
  EXPECT_GE(acc, 2.0);
  EXPECT_LT(acc, 60.0);
}

TEST_F(TimeBudget, PresolveBooksUnaccountedTimeThenKeepsIt) {
  zanspace.starttime = zantime_() - 10.0;
  zanspace.parsertime = 1.0;
  zanspace.reltime = 2.0;
  zanspace.step1time = 0.25;
  zanspace.step8time = 0.5;
  // Of the 10 seconds elapsed, 1 went to parsing and 2 to reltime, so the remaining 7 are booked
  // as pretime. The step times 0.25 and 0.5 are summed separately.
  zangettimes_(-1);
  EXPECT_EQ(zanspace.navitime, 0.0);
  EXPECT_NEAR(zanspace.pretime, zanspace.cputime - 3.0, 1e-9);
  EXPECT_NEAR(zanspace.pretime, 7.0, 0.5);
  EXPECT_EQ(zanspace.allsteptime, 0.75);
  const double pretime = zanspace.pretime;
  zanspace.loctime = 1.0;
  // A later call leaves pretime alone and books the remainder as navitime. It comes out near 10 -
  // 3 - 7 - 1 = -1, because loctime was set by hand and not really spent.
  zangettimes_(5);
  EXPECT_EQ(zanspace.pretime, pretime);
  EXPECT_NEAR(zanspace.navitime, zanspace.cputime - 3.0 - pretime - 1.0, 1e-9);
}

TEST_F(TimeBudget, WallClockOriginIsFixedOnce) {
  const double origin = zanspace.startwctime;
  zanwctime_();
  EXPECT_EQ(zanspace.startwctime, origin);
}

}  // namespace
