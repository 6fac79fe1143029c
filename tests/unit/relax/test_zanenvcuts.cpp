// Envelope cut filing, the univariate cut of a group with a fixed variable, the factor
// helpers, the corner envelope and the generator's kind-0 rows and side decisions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "env_test_util.h"
#include "newsolver/relax/env/zanenv.h"
#include "newsolver/relax/env/zanenvstruct.h"
#include "relax_test_util.h"

namespace {

using Terms = std::vector<std::pair<int, double>>;
using zanenvstruct::ZanEnvGroup;

// The envelope code keeps its groups, threshold and cut counter in global state that outlives a
// call, and the tests below read env.ncuts and env.threshold directly. Both resets therefore run
// before each test, or the counts would depend on test order.
class EnvCuts : public ::testing::Test {
 protected:
  void SetUp() override {
    relaxtest::resetState();
    envtest::resetEnv();
  }
};

// ---- Filing -------------------------------------------------------------------------------

struct FileCase {
  // Also the suffix of the generated test's name, so it may hold only letters, digits and
  // underscores. Its first letter matters too: the test body picks the threshold from it.
  const char* name;
  double cx, cy, rhs, viol;
  bool filed;
  Terms row;     // the filed row when filed
  double up;     // its upper side
};
// The scaling cases share one factor: a violation of 1e-7 is lifted to 1e-5 by multiplying the row
// by 100. So 5e5 becomes 5e7 and is filed, while 2e6 becomes 2e8, past the 1e8 limit, and the row
// is lost. A coefficient of 5e-13 is dropped and the row kept, but 5e-9 rejects the whole row. The
// ratio case has 1e4 / 1e-5 = 1e9.
const FileCase kFile[] = {
    {"violation_at_threshold_plus_1e8_rejected", 1, 1, 1, 1e-8, false, {}, 0},
    {"small_violation_scaled_to_1e5", 5e5, 1, 1, 1e-7, true, {{1, 5e7}, {2, 100}, {3, -100}},
     100},
    {"scaled_coefficient_past_1e8_rejected", 2e6, 1, 1, 1e-7, false, {}, 0},
    {"coefficient_5e9_rejects", 5e-9, 1, 1, 1, false, {}, 0},
    {"coefficient_5e13_dropped", 5e-13, 2, 1, 1, true, {{2, 2}, {3, -1}}, 1},
    {"no_x_or_y_coefficient_rejected", 0, 1e-13, 1, 1, false, {}, 0},
    {"right_hand_side_past_1e8_rejected", 1, 1, 2e8, 1, false, {}, 0},
    {"tiny_right_hand_side_zeroed", 1, 1, 1e-13, 1, true, {{1, 1}, {2, 1}, {3, -1}}, 0},
    {"ratio_1e9_rejected", 1e4, 1e-5, 1, 1, false, {}, 0},
    {"negative_violation_never_scaled_into_a_reversed_row", 1, 1, 1, -0.5, false, {}, 0},
};
class EnvFile : public EnvCuts, public ::testing::WithParamInterface<FileCase> {};
TEST_P(EnvFile, AppliesThresholdScalingAndCoefficientTests) {
  const FileCase& c = GetParam();
  // A name starting with n runs with threshold -1. The violation of -0.5 then lies above the
  // threshold, so its rejection must come from another test than the threshold one. A new case
  // whose name starts with n gets this threshold as well.
  zanenvstruct::env.threshold = c.name[0] == 'n' ? -1.0 : 0.0;
  relaxtest::RowBuffer rb(4, 12);
  double cx = c.cx, cy = c.cy, rhs = c.rhs;
  zanenvaddcut_(rb.nrow, rb.nnz, rb.ia, rb.lr, rb.ur, rb.ja, rb.a, 1, 2, 3, cx, cy, -1.0, rhs,
                c.viol, envtest::kBig);
  ASSERT_EQ(rb.nrow, c.filed ? 1 : 0);
  EXPECT_EQ(zanenvstruct::env.ncuts, c.filed ? 1 : 0);
  if (!c.filed) return;
  // Row 1 ends where row 2 starts, and that start is entered here by hand so that rb.row(1) can
  // find the end of its entries.
  rb.ia(2) = rb.nnz + 1;
  const Terms got = rb.row(1);
  ASSERT_EQ(got.size(), c.row.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].first, c.row[i].first);
    // The tolerance is relative because the expected coefficients reach 5e7; an expected
    // coefficient of 0 would demand an exact match.
    EXPECT_NEAR(got[i].second, c.row[i].second, 1e-9 * std::fabs(c.row[i].second));
  }
  EXPECT_NEAR(rb.ur(1), c.up, 1e-9);
  EXPECT_EQ(rb.lr(1), -envtest::kBig);
}
INSTANTIATE_TEST_SUITE_P(Env, EnvFile, ::testing::ValuesIn(kFile),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- Univariate cut of a group with one fixed variable -------------------------------------

struct UniCase {
  const char* name;
  double x, F1, xl, xu, p1;    // factor 1: x^p1 (fixed when xl = xu)
  double y, yl, yu, p2;        // factor 2: y^p2
  double w;
  int side;
  Terms row;                   // empty: no row
  double up;
  int sideafter;
};
// With x fixed at 2 the constant factor is 4, and a cut on y^2 is multiplied by it. From below,
// the tangent at 2 is 4y - 4 <= w/4, hence 16y - w <= 16. From above, the secant on [1, 3] is 4y -
// 3 >= w/4, hence w - 16y <= -12, and the row expected is twice that. For y^3 on [-1, 2] the line
// from (-1, -1) touches the curve at 0.5 with slope 0.75, so 0.75y - 0.25 <= w/4 gives 3y - w <=
// 1.
const UniCase kUni[] = {
    {"tangent_from_below", 2, 4, 2, 2, 2, 2, 1, 3, 2, 10, 0, {{2, 16}, {3, -1}}, 16, 0},
    {"secant_from_above", 2, 4, 2, 2, 2, 2, 1, 3, 2, 30, 1, {{2, -32}, {3, 2}}, -24, 1},
    {"negative_constant_flips_side", -2, -8, -2, -2, 3, 2, 1, 3, 2, -10, 0, {}, 0, 1},
    {"odd_power_envelope", 2, 4, 2, 2, 2, 0.5, -1, 2, 3, -10, 0, {{2, 3}, {3, -1}}, 1, 0},
    {"both_sides_give_no_row", 2, 4, 2, 2, 2, 2, 1, 3, 2, 10, 2, {}, 0, 2},
    {"linear_factor_gives_no_row", 2, 4, 2, 2, 2, 2, 1, 3, 1, 10, 0, {}, 0, 0},
};
class EnvUnivar : public EnvCuts, public ::testing::WithParamInterface<UniCase> {};
TEST_P(EnvUnivar, FilesTheScaledCutOfTheVaryingFactor) {
  const UniCase& c = GetParam();
  relaxtest::RowBuffer rb(4, 12);
  const double F2 = std::pow(c.y, c.p2);
  // Both w and side are changed by the call: w is divided by the constant factor, and a negative
  // factor swaps the side. With F1 = -8 and w = -10 the scaled w is 1.25, which is under the
  // secant value 5, so the swapped side finds nothing to cut.
  double w = c.w, rhs = 0;
  int side = c.side;
  zanenvunivarcut_(c.x, c.F1, c.xl, c.xu, c.p1, 1, c.y, F2, c.yl, c.yu, c.p2, 1, w, rhs, side, 1,
                   2, 3, rb.nrow, rb.nnz, rb.ia, rb.ja, rb.a, rb.lr, rb.ur, envtest::kBig);
  EXPECT_EQ(side, c.sideafter);
  // A linear varying factor ends the routine before w is scaled.
  EXPECT_DOUBLE_EQ(w, c.p2 == 1 ? c.w : c.w / c.F1);
  ASSERT_EQ(rb.nrow, c.row.empty() ? 0 : 1);
  if (c.row.empty()) return;
  rb.ia(2) = rb.nnz + 1;
  const Terms got = rb.row(1);
  ASSERT_EQ(got.size(), c.row.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].first, c.row[i].first);
    EXPECT_NEAR(got[i].second, c.row[i].second, 1e-9);
  }
  EXPECT_NEAR(rb.ur(1), c.up, 1e-9);
  EXPECT_EQ(zanenvstruct::env.ncuts, 1);
}
INSTANTIATE_TEST_SUITE_P(Env, EnvUnivar, ::testing::ValuesIn(kUni),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- Factor helpers ------------------------------------------------------------------------

TEST_F(EnvCuts, MonotonicityOfPowersLeavesTheCellWhereNoCodeApplies) {
  struct Case { int kind; double p, l, u; int want; };
  const Case cases[] = {{1, 2, 0.5, 2, 1},  {1, 2, -2, -1, -1}, {1, 2, -1, 2, 0},
                        {1, -2, 1, 3, -1},  {1, -2, -1, 2, 7},  {1, 3, -1, 2, 1},
                        {1, 0.5, 0, 4, 1},  {1, -0.5, 1, 4, -1}, {2, 3, -1, 1, 1},
                        {2, 0.5, -1, 1, -1}, {1, 1e-11, 1, 2, -2}, {3, 2, 2, 3, 1}};
  for (const Case& c : cases) {
    // 7 is none of the codes the routine is expected to return, so it shows when mono is left
    // unwritten, as for x^-2 on an interval across zero.
    int mono = 7;
    zanenvismonotone_(c.kind, c.p, c.l, c.u, mono);
    EXPECT_EQ(mono, c.want) << c.kind << " " << c.p << " [" << c.l << ", " << c.u << "]";
  }
}

TEST_F(EnvCuts, StandardRelaxationCutoffOfTwoIncreasingSquares) {
  double cutoff = 99;
  zanenvstdfacrelcutoff_(2, 1, 3, 2, 1, 4, 1, 9, 2, 1, 3, 2, 1, 4, 1, 9, 1, 1, 1, 1, 0, 10,
                         cutoff, envtest::kBig);
  // Both squares are 4 with range [1, 9]. The McCormick underestimators of their product are 4 + 4
  // - 1 = 7 and 36 + 36 - 81 = -9; the larger one less w = 10 gives -3.
  EXPECT_DOUBLE_EQ(cutoff, -3);
  zanenvstdfacrelcutoff_(2, 1, 3, 2, 1, 4, 1, 9, 2, 1, 3, 2, 1, 4, 1, 9, 1, 1, -2, 1, 0, 10,
                         cutoff, envtest::kBig);
  // The cutoff still holds -3 from the first call, so a 0 here proves that giving up writes the
  // result.
  EXPECT_EQ(cutoff, 0) << "an undefined curvature gives up";
}

TEST_F(EnvCuts, UnderAndOverEstimatorsOfOneFactor) {
  double v = 0;
  int ok = 0;
  // x^2 on [1, 3] at 2: the function from below, the secant 5 from above.
  zanenvunivarundovr_(2, 1, 3, 2, 1, 4, 1, 9, 1, 9, 1, 0, v, ok, envtest::kBig);
  EXPECT_EQ(ok, 1);
  EXPECT_DOUBLE_EQ(v, 4);
  zanenvunivarundovr_(2, 1, 3, 2, 1, 4, 1, 9, 1, 9, 1, 1, v, ok, envtest::kBig);
  EXPECT_DOUBLE_EQ(v, 5);
  // x^0.5 on [1, 9] at 4: the secant 5/3 from below.
  zanenvunivarundovr_(4, 1, 9, 0.5, 1, 2, 1, 3, 1, 3, 2, 0, v, ok, envtest::kBig);
  // The slope is (3 - 1) / (9 - 1) = 1/4, so the secant at 4 is 1 + 3/4 = 1.75, below the function
  // value 2.
  EXPECT_NEAR(v, 1 + 2.0 * 3 / 8, 1e-12);
}

TEST_F(EnvCuts, CornerEnvelopeOfTheProductOnTheUnitSquare) {
  double rhs = 0, cx = 0, cy = 0, viol = 0;
  int ok = 0;
  // The corner values 0, 0, 0, 1 give two lower planes, 0 and x + y - 1, which tie at the centre.
  // The coefficients checked below fix the second as the one returned.
  zanenvpcv2d_(0.5, 0, 1, 0.5, 0, 1, -1, 0, 0, 0, 1, rhs, cx, cy, viol, ok);
  EXPECT_EQ(ok, 1);
  EXPECT_DOUBLE_EQ(viol, 1);   // value 0 at the point, w = -1
  EXPECT_DOUBLE_EQ(cx, 1);
  EXPECT_DOUBLE_EQ(cy, 1);
  EXPECT_DOUBLE_EQ(rhs, 1);
  zanenvpcv2d_(0.5, 0, 1, 0.5, 0, 1, 0, 0, 0, 0, 1, rhs, cx, cy, viol, ok);
  EXPECT_EQ(ok, -1) << "a point on the envelope is not cut off";
}

// ---- Generator: kind 0 and the side decisions ----------------------------------------------

ZanEnvGroup group(int kind, int side) {
  ZanEnvGroup g;
  g.kind = kind, g.side = side, g.x = 1, g.y = 2, g.w = 3;
  return g;
}

// The point (1, 2) is a tie on both sides. From below, x and 3x + 2y - 6 are both 1, and the
// second is filed; from above, 3x and x + 2y - 2 are both 3, and the first is filed, without an
// entry for y. A change in how ties are broken fails this test although the cuts stay valid.
TEST_F(EnvCuts, McCormickRowsOfAPlainProduct) {
  envtest::onlyGroup(group(0, 2));
  relaxtest::RowBuffer under = envtest::generate({0, 2, 1, 3}, 1, 2, 0);
  ASSERT_EQ(under.nrow, 1);
  EXPECT_EQ(under.row(1), (Terms{{1, 3}, {2, 2}, {3, -1}}));
  EXPECT_DOUBLE_EQ(under.ur(1), 6);
  relaxtest::RowBuffer over = envtest::generate({0, 2, 1, 3}, 1, 2, 5);
  ASSERT_EQ(over.nrow, 1);
  EXPECT_EQ(over.row(1), (Terms{{1, -3}, {3, 1}}));
  EXPECT_DOUBLE_EQ(over.ur(1), 0);
  EXPECT_EQ(zanenvstruct::env.ncuts, 2);
}

TEST_F(EnvCuts, SideDecisionsAndSkips) {
  struct Case {
    const char* name;
    int kind, side;
    envtest::Box box;
    double x, y, w;
    int rows;
    double wcoef;   // coefficient of w in the row filed
  };
  const Case cases[] = {
      {"w_on_the_product_gives_nothing", 0, 2, {0, 2, 1, 3}, 1, 2, 2 + 5e-9, 0, 0},
      {"both_sides_above_gives_over", 0, 2, {0, 2, 1, 3}, 1, 2, 5, 1, 1},
      {"both_sides_below_gives_under", 0, 2, {0, 2, 1, 3}, 1, 2, 0, 1, -1},
      {"under_only_ignores_a_point_above", 0, 0, {0, 2, 1, 3}, 1, 2, 5, 0, 0},
      {"over_only_ignores_a_point_below", 0, 1, {0, 2, 1, 3}, 1, 2, 0, 0, 0},
      {"kind3_with_narrow_x_skipped", 3, 2, {1, 1 + 5e-9, 1, 2}, 1, 1.5, 0, 0, 0},
      {"kind3_negative_lower_bound_no_cut", 3, 2, {-1, 1, 1, 2}, 0.5, 1.5, 0, 0, 0},
      {"kind3_point_on_a_bound_skipped", 3, 2, {0, 1, 1, 2}, 1, 1.5, 0, 0, 0},
      {"kind3_interior_point_below_gets_under", 3, 2, {0, 1, 1, 2}, 0.5, 1.5, 0, 1, -1},
      {"infinite_bound_skipped", 0, 2, {-1e21, 2, 1, 3}, 1, 2, 0, 0, 0},
  };
  for (const Case& c : cases) {
    envtest::resetEnv();
    ZanEnvGroup g = group(c.kind, c.side);
    g.p1 = 2;
    envtest::onlyGroup(g);
    relaxtest::RowBuffer rb = envtest::generate(c.box, c.x, c.y, c.w);
    ASSERT_EQ(rb.nrow, c.rows) << c.name;
    // The start of the next row must be set even when no row is filed; with nrow = 0 this means
    // ia(1) = 1.
    EXPECT_EQ(rb.ia(rb.nrow + 1), rb.nnz + 1) << c.name;
    if (c.rows == 1) {
      // The w entry comes last in the row, and its sign tells the side: -1 for an under-estimating
      // row, +1 for an over-estimating one.
      EXPECT_EQ(rb.row(1).back(), (std::pair<int, double>{3, c.wcoef})) << c.name;
    }
  }
}

TEST_F(EnvCuts, KindOneWithAFixedVariableTakesTheUnivariatePath) {
  ZanEnvGroup g = group(1, 0);
  g.f1 = 1, g.p1 = 2, g.f2 = 1, g.p2 = 2;
  envtest::onlyGroup(g);
  relaxtest::RowBuffer rb = envtest::generate({2, 2, 1, 3}, 2, 2, 10);
  ASSERT_EQ(rb.nrow, 1);
  // The fixed x gives the factor 4, and the tangent of y^2 at 2 is 4y - 4, so the row is 16y - w
  // <= 16.
  EXPECT_EQ(rb.row(1), (Terms{{2, 16}, {3, -1}}));
  EXPECT_DOUBLE_EQ(rb.ur(1), 16);
}

TEST_F(EnvCuts, KindOnePointOnABoundMovesInwardOrIsSkipped) {
  ZanEnvGroup g = group(1, 0);
  g.f1 = 1, g.p1 = 2, g.f2 = 1, g.p2 = 2;
  envtest::onlyGroup(g);
  // On the bound x = 1 of [1, 2]: moved inward, the group reaches the standard relaxation's
  // cutoff, 2.25 at w = 0 (the envelope does not beat it on the bound, so no row).
  envtest::generate({1, 2, 1, 2}, 1, 1.5, 0);
  // With x^2 near 1 and y^2 = 2.25, both in [1, 4], the larger McCormick value is 2.25 + 1 - 1.
  // The tolerance leaves room for the small inward shift of x.
  EXPECT_NEAR(zanenvstruct::env.threshold, 2.25, 1e-6);
  // A range below 2e-8 but above 1e-8 leaves no room to move: skipped before the cutoff.
  zanenvstruct::env.threshold = 0;
  relaxtest::RowBuffer narrow = envtest::generate({1, 1 + 1.5e-8, 1, 2}, 1, 1.5, 0);
  EXPECT_EQ(narrow.nrow, 0);
  EXPECT_EQ(zanenvstruct::env.threshold, 0);
}

TEST_F(EnvCuts, NoGroupsLeavesTheRowStartUntouched) {
  relaxtest::RowBuffer rb(4, 12);
  // A marker value: without groups the generator must return before it writes even the first row
  // start, unlike a run whose groups yield no row.
  rb.ia(1) = 77;
  const Array1<double> v = relaxtest::reals({0, 0, 0});
  const int unused = 0;
  zanenvgencuts_(unused, rb.a, rb.ia, rb.ja, rb.nrow, rb.nnz, unused, rb.lr, rb.ur, v, v, v,
                 unused, envtest::kBig);
  EXPECT_EQ(rb.ia(1), 77);
  EXPECT_EQ(rb.nrow, 0);
}

}  // namespace
