/*
 * Checks the helpers that tighten intervals: zanreduceit_ takes proposed bounds into a box,
 * zanreduceint_ rounds its ends to integers, and zanzubreduce_ turns an objective value into a
 * fathoming target. Tables pin the borderline cases, while seeded random loops check that a point
 * the proposals allow stays in the box. The bound helpers work in place and report a move through
 * the changed argument, so the loops load fresh bounds and a fresh flag for every case. The last
 * test also writes the shared zanspace.objadd, after the fixture has called freshState.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "newsolver/reduce/zanbound.h"
#include "reduce_test_util.h"

namespace {

using reducetest::kInf;
using reducetest::kNaN;

class BoundRule : public ::testing::Test {
 protected:
  void SetUp() override { reducetest::freshState(); }
};

// A row that proposes one end passes -1e51 or 1e51 for the other, which is looser than a finite
// bound and so leaves it alone.
struct MoveCase {
  const char* name;
  double lo, up, newlo, newup;
  int changedIn;
  double loAfter, upAfter;
  int changedAfter;
};

// A gain of 1e-5 on a bound of 1 is dropped, yet 0 to 2.44e-6 is taken because it makes the bound
// positive. A lower bound that passes the upper by 1e-5 snaps onto it, while one that passes it by
// 0.1 stays crossed, so the box is visibly empty. The last row depends on order: the lower bound
// moves to 6 first, and the upper proposal 5.99999 then snaps to 6.
const MoveCase kMoves[] = {
    {"lower_gain_taken", 0, 10, 1.00001, 1e51, 0, 1.00001, 10, 1},
    {"lower_gain_below_threshold", 1, 10, 1.00001, 1e51, 0, 1, 10, 0},
    {"upper_gain_below_threshold", 1, 10, -1e51, 9.99999, 0, 1, 10, 0},
    // A small move that gives a bound its sign: a quotient 4/1.6e6 to 14/1.3e6.
    {"lower_to_positive_taken", 0, 1.0769e-5, 2.44e-6, 1e51, 0, 2.44e-6, 1.0769e-5, 1},
    {"negative_lower_to_positive_taken", -1e-6, 10, 2e-6, 1e51, 0, 2e-6, 10, 1},
    {"upper_to_negative_taken", -1e-5, 0, -1e51, -3e-6, 0, -1e-5, -3e-6, 1},
    {"lower_sign_by_rounding_noise_not_taken", 0, 10, 1e-12, 1e51, 0, 0, 10, 0},
    {"lower_sign_below_margin_not_taken", 0, 10, 5e-8, 1e51, 0, 0, 10, 0},
    {"upper_sign_by_rounding_noise_not_taken", -10, 0, -1e51, -1e-12, 0, -10, 0, 0},
    {"positive_lower_small_gain_not_taken", 1e-6, 10, 2e-6, 1e51, 0, 1e-6, 10, 0},
    {"lower_just_above_upper_snaps", 0, 5, 5.00001, 1e51, 0, 5, 5, 1},
    {"lower_far_above_upper_left_crossed", 0, 5, 5.1, 1e51, 0, 5.1, 5, 1},
    {"upper_just_below_lower_snaps", 4, 5, -1e51, 3.99999, 0, 4, 4, 1},
    {"upper_far_below_lower_left_crossed", 4, 5, -1e51, 3.9, 0, 4, 3.9, 1},
    {"both_sides_move", 0, 10, 2, 8, 0, 2, 8, 1},
    {"infinite_proposals_change_nothing", 0, 10, -1e51, 1e51, 0, 0, 10, 0},
    {"nan_proposals_change_nothing", 0, 10, kNaN, kNaN, 0, 0, 10, 0},
    {"never_loosens", 2, 3, 1, 4, 0, 2, 3, 0},
    {"earlier_change_keeps_flag", 0, 10, 0, 10, 1, 0, 10, 1},
    {"infinite_gain_is_taken", -kInf, kInf, -1e51, 1e51, 0, -1e51, 1e51, 1},
    {"upper_checked_against_new_lower", 0, 10, 6, 5.99999, 0, 6, 6, 1},
};

TEST_F(BoundRule, MovesBoundsByTheSharedRule) {
  for (const MoveCase& c : kMoves) {
    double lo = c.lo, up = c.up;
    int changed = c.changedIn;
    zanreduceit_(lo, up, c.newlo, c.newup, changed);
    EXPECT_DOUBLE_EQ(lo, c.loAfter) << c.name;
    EXPECT_DOUBLE_EQ(up, c.upAfter) << c.name;
    EXPECT_EQ(changed, c.changedAfter) << c.name;
  }
}

// The sign rule with the rounding its caller states: a product or quotient of interval ends
// has its sign exactly, at any size; a row's implied bound only beyond 1e-12 of the sum of its
// terms' magnitudes; a caller that states nothing, beyond 1e-7.
struct SignCase {
  const char* name;
  double lo, up, newlo, newup;
  ZanRounding round;
  double loAfter, upAfter;
};

// With zansumrounding(1e3) the noise is 1e-12 * 1e3 = 1e-9, so 2e-9 makes the bound positive and
// 5e-10 does not. What a proposal inside the noise does depends on the start: from 0 the bound
// stays, but from -1 the gain is large enough to take and the bound stops at 0. A NaN rounding
// acts like unlimited noise, so it gives no sign either.
const SignCase kSigns[] = {
    {"quotient_of_5e-8_taken", 0, 2.2e-7, 4.88e-8, 1e51, kZanProductRounding, 4.88e-8, 2.2e-7},
    {"quotient_of_5e-10_taken", 0, 2.2e-9, 4.88e-10, 1e51, kZanProductRounding, 4.88e-10, 2.2e-9},
    {"product_of_1e-30_taken", 0, 1, 1e-30, 1e51, kZanProductRounding, 1e-30, 1},
    {"negative_product_taken", -1, 0, -1e51, -3e-20, kZanProductRounding, -1, -3e-20},
    {"product_zero_not_taken", 0, 1, 0, 1e51, kZanProductRounding, 0, 1},
    {"row_beyond_its_noise_taken", 0, 1, 2e-9, 1e51, zansumrounding(1e3), 2e-9, 1},
    {"row_within_its_noise_not_taken", 0, 1, 5e-10, 1e51, zansumrounding(1e3), 0, 1},
    {"row_upper_within_its_noise_not_taken", -1, 0, -1e51, -5e-10, zansumrounding(1e3), -1, 0},
    {"unstated_rounding_keeps_the_floor", 0, 1, 5e-8, 1e51, kZanUnknownRounding, 0, 1},
    {"exact_bound_of_1e-300_taken", 0, 1, 1e-300, 1e51, kZanExactRounding, 1e-300, 1},
    {"library_value_of_1e-14_taken", 0, 1, 1e-14, 1e51, zanevalrounding(30), 1e-14, 1},
    {"gain_into_the_noise_lands_at_zero", -1, 1, 5e-10, 1e51, zansumrounding(1e3), 0, 1},
    {"upper_gain_into_the_noise_lands_at_zero", -1, 1, -1e51, -5e-10, zansumrounding(1e3), -1, 0},
    {"gain_beyond_the_noise_keeps_its_sign", -1, 1, 2e-9, 1e51, zansumrounding(1e3), 2e-9, 1},
    {"gain_of_the_floor_lands_at_zero", -1, 1, 5e-8, 1e51, kZanUnknownRounding, 0, 1},
    {"nan_rounding_gives_no_sign", 0, 1, 1e-6, 1e51, {kNaN, 0}, 0, 1},
    {"gain_within_nan_rounding_lands_at_zero", -1, 1, 1e-3, 1e51, {kNaN, 0}, 0, 1},
    {"noise_gain_from_zero_moves_nothing", 0, 1, 1e-3, 1e51, zansumrounding(1e9), 0, 1},
    {"long_sum_rounding_grows_with_its_terms", 0, 1, 2e-9, 1e51, zansumrounding(1e3, 10000), 0,
     1},
};

TEST_F(BoundRule, SignMovesBeyondTheStatedRounding) {
  for (const SignCase& c : kSigns) {
    double lo = c.lo, up = c.up;
    int changed = 0;
    zanreduceit_(lo, up, c.newlo, c.newup, changed, c.round);
    EXPECT_DOUBLE_EQ(lo, c.loAfter) << c.name;
    EXPECT_DOUBLE_EQ(up, c.upAfter) << c.name;
    // The flag must agree with the bounds themselves, so a proposal that was cut back to the old
    // value may not report a change.
    EXPECT_EQ(changed, lo != c.lo || up != c.up ? 1 : 0) << c.name;
  }
}

TEST_F(BoundRule, EachEndTakesItsOwnRounding) {
  double lo = 0, up = 1;
  int changed = 0;
  // The sum of 1e6 carries noise of 1e-6. Were it applied to the lower end too, the proposal 1e-12
  // would be lost in it and lo would stay 0.
  zanreduceit_(lo, up, 1e-12, 0.5, changed, kZanExactRounding, zansumrounding(1e6));
  EXPECT_EQ(lo, 1e-12);
  EXPECT_EQ(up, 0.5);
  lo = -1, up = 1;
  // The roles are swapped here: -1e-9 keeps its sign as a product, whereas the sum's noise of 1e-6
  // would have stopped the upper bound at 0.
  zanreduceit_(lo, up, -0.5, -1e-9, changed, zansumrounding(1e6), kZanProductRounding);
  EXPECT_EQ(lo, -0.5);
  EXPECT_EQ(up, -1e-9);
}

// Proposals off from valid ones by at most their stated rounding (rel |p| + abs), at every
// magnitude from 1e-300 to 1e3: a point at 0 inside the box is never cut off, however the move
// is taken (a gain that ends in the noise band ends at 0), and a point elsewhere is cut off by
// no more than that rounding.
TEST_F(BoundRule, PointAtZeroSurvivesProposalsWithinTheirRounding) {
  std::mt19937 rng(20261218);
  // The exponent is drawn evenly, not the value, so tiny magnitudes come up as often as large
  // ones.
  std::uniform_real_distribution<double> share(0, 1), expo(-300, 3), sign(-1, 1);
  const auto magnitude = [&] { return std::pow(10.0, expo(rng)); };
  int signs = 0;
  for (int t = 0; t < 20000; ++t) {
    const ZanRounding round{share(rng) < 0.3 ? 0.0 : 1e-15 * magnitude() / 1e3,
                            share(rng) < 0.3 ? 0.0 : magnitude()};
    const double x = share(rng) < 0.5 ? 0.0 : sign(rng) * magnitude();
    // The box contains both x and 0, and about half of the draws put an end exactly on the smaller
    // or larger of the two, where a sign move can occur.
    double lo = std::fmin(x, 0.0) - (share(rng) < 0.5 ? 0.0 : magnitude());
    double up = std::fmax(x, 0.0) + (share(rng) < 0.5 ? 0.0 : magnitude());
    const double wantlo = lo + share(rng) * (x - lo), wantup = x + share(rng) * (up - x);
    // The stated rounding is measured at the proposal p, not at the exact v, so the error is
    // divided by 1 + rel. With rel = 1, abs = 0 and v = 1 the largest error is 0.5, and the lowest
    // p = 0.5 still covers it, as rel * |p| = 0.5.
    const auto noisy = [&](double v) {
      const double e = round.rel * std::fabs(v) + round.abs;
      return v + sign(rng) * e / (1 + round.rel);
    };
    const double newlo = noisy(wantlo), newup = noisy(wantup);
    const double lo0 = lo, up0 = up;
    int changed = 0;
    zanreduceit_(lo, up, newlo, newup, changed, round);
    // Counts the moves that give a bound a strict sign, for the check after the loop.
    if ((lo0 <= 0 && lo > 0) || (up0 >= 0 && up < 0)) ++signs;
    if (x == 0 && lo0 <= 0 && up0 >= 0) {
      ASSERT_LE(lo, 0.0) << t << " proposal " << newlo << " rounding " << round.rel << " "
                         << round.abs;
      ASSERT_GE(up, 0.0) << t << " proposal " << newup;
    }
    const double slack = 2 * (round.rel * std::fabs(x) + round.abs);
    ASSERT_LE(lo, x + slack) << t;
    ASSERT_GE(up, x - slack) << t;
  }
  // Without this count the loop would also pass for a rule that gave no bound a sign.
  EXPECT_GT(signs, 1000);
}

TEST_F(BoundRule, NanBoundIsNeverMoved) {
  double lo = kNaN, up = 5;
  int changed = 0;
  zanreduceit_(lo, up, 1, 1e51, changed);
  // NaN compares unequal even to itself, so the bound has to be tested with isnan.
  EXPECT_TRUE(std::isnan(lo));
  EXPECT_EQ(changed, 0);
}

// Proposals valid for a point (newlo <= x <= newup) never cut that point off.
TEST_F(BoundRule, FeasiblePointSurvivesValidProposals) {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> u(-100, 100), share(0, 1);
  for (int t = 0; t < 5000; ++t) {
    double a = u(rng), b = u(rng);
    if (a > b) std::swap(a, b);
    const double x = a + share(rng) * (b - a);
    double lo = a, up = b;
    // Both proposals are drawn on their own side of x, between the old bound and the point.
    const double newlo = lo + share(rng) * (x - lo), newup = x + share(rng) * (up - x);
    int changed = 0;
    zanreduceit_(lo, up, newlo, newup, changed);
    // No slack is needed: a dropped gain, or a bound stopped at 0, leaves the box wider than the
    // proposal asked for.
    ASSERT_LE(lo, x) << t;
    ASSERT_GE(up, x) << t;
  }
}

struct RoundCase {
  const char* name;
  double lo, up, loAfter, upAfter;
  int changed;
};

// Rounding goes inward, so 0.3 becomes 1 and an upper bound of -2.5 becomes -3. A lower bound of
// 1.0000005 lies within the tolerance 1e-6 of 1, so it must not go up to 2, which would cut off 1,
// and it is not snapped down to 1 either. At -32000 and at 40000.5 the ends are left as they are.
const RoundCase kRounds[] = {
    {"inward_to_integers", 0.3, 4.7, 1, 4, 1},
    {"within_tol_of_integers_stays", 0.0000005, 3.9999995, 0.0000005, 3.9999995, 0},
    {"not_snapped_near_integer", 1.0000005, 3, 1.0000005, 3, 0},
    {"negative_lower_up", -2.5, 0, -2, 0, 1},
    {"negative_upper_down", -5, -2.5, -5, -3, 1},
    {"band_edge_not_rounded", -32000, 10, -32000, 10, 0},
    {"outside_band_not_rounded", 40000.5, 50000, 40000.5, 50000, 0},
    {"unbounded_stays", -1e51, 1e51, -1e51, 1e51, 0},
};

TEST_F(BoundRule, IntegerRoundingMovesInward) {
  for (const RoundCase& c : kRounds) {
    double lo = c.lo, up = c.up;
    int changed = 0;
    zanreduceint_(lo, up, 1e-6, changed);
    EXPECT_DOUBLE_EQ(lo, c.loAfter) << c.name;
    EXPECT_DOUBLE_EQ(up, c.upAfter) << c.name;
    EXPECT_EQ(changed, c.changed) << c.name;
  }
}

// Every integer point inside the box stays inside after rounding.
TEST_F(BoundRule, IntegerPointSurvivesRounding) {
  std::mt19937 rng(777);
  std::uniform_real_distribution<double> u(-1000, 1000), share(0, 1);
  for (int t = 0; t < 5000; ++t) {
    // Values up to 1000 in size stay well inside the band where rounding applies, so the helper
    // does act on these boxes.
    const double x = std::round(u(rng));
    double lo = x - share(rng) * 3, up = x + share(rng) * 3;
    int changed = 0;
    zanreduceint_(lo, up, 1e-6, changed);
    ASSERT_LE(lo, x) << t;
    ASSERT_GE(up, x) << t;
  }
}

struct TargetCase {
  const char* name;
  double z, cutoff, epsr, epsa;
  int epsred;
  double expect;
};

// The relative target is z / (1 + epsr) for positive z and z / (1 - epsr) for negative z, the
// absolute one is z - epsa, and the lower of the two is expected. For 0.001 the relative cut is
// about 1e-7, so the absolute cut of 1e-6 wins. With epsr = 1 and a negative z the divisor would
// be 0, which leaves the absolute target.
const TargetCase kTargets[] = {
    {"switched_off", 100, 1e51, 1e-4, 1e-6, 0, 1e51},
    {"at_cutoff", 7, 7, 1e-4, 1e-6, 1, 7},
    {"no_incumbent_gives_cutoff", 1e51, 1e51, 1e-4, 1e-6, 1, 1e51},
    {"relative_positive", 100, 1e51, 1e-4, 1e-6, 1, 100 / 1.0001},
    {"absolute_near_zero", 0.001, 1e51, 1e-4, 1e-6, 1, 0.001 - 1e-6},
    {"relative_negative", -50, 1e51, 1e-4, 1e-6, 1, -50 / 0.9999},
    {"epsr_one_negative_gives_absolute", -50, 1e51, 1, 1e-6, 1, -50 - 1e-6},
    {"nan_relative_gives_absolute", 4, 1e51, kNaN, 0.5, 1, 3.5},
};

TEST_F(BoundRule, FathomingTarget) {
  for (const TargetCase& c : kTargets) {
    EXPECT_DOUBLE_EQ(zanzubreduce_(c.z, c.cutoff, c.epsr, c.epsa, c.epsred), c.expect) << c.name;
  }
}

TEST_F(BoundRule, FathomingTargetTakesRelativePartOnReportedScale) {
  zanspace.objadd = -150;  // reported value 100 - 150 = -50
  // The cut is made on the reported value -50 and then shifted back by 150, giving about 99.995.
  // Cutting 100 directly would give about 99.990.
  EXPECT_DOUBLE_EQ(zanzubreduce_(100, 1e51, 1e-4, 1e-6, 1), -50 / 0.9999 + 150);
}

}  // namespace
