// Knapsack rows: complemented literals, integer scaling, common divisors and coefficient
// tightening, the upper side before the lower one, rows left inactive; and the knapsack table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mip_test_util.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/mip/zanmipknap.h"
#include "newsolver/mip/zanmipstruct.h"

namespace {

using miptest::kInf;
using miptest::KnapRow;
using miptest::Model;
using miptest::Row;

// Checks how linear rows over binaries are turned into integer knapsack rows, and how the table of
// least weights grows item by item. The conversion tests assemble a model and read
// zanmipknapstruct back through miptest::knaprow; the table tests allocate with zanmipknapinit_,
// add items with knapsackdp_ and query with knapsackdpval_. The table accumulates in knapdpsum and
// knapdpval, so each table test starts with the sum at zero and depends on the order of its own
// calls.
constexpr int kBins = 3;

// The expected rows are listed in stored order. A literal up to kBins is the binary itself, and
// kBins + j is the complement of binary j.
struct KnapCase {
  const char* name;
  Row row;
  std::vector<KnapRow> rows;
};

// A lower side is turned round by complements: 3 y1 + 2 y2 >= 4 becomes 3 (1 - y1) + 2 (1 - y2) <=
// 1. Tightening acts where the other items cannot fill the row: in 2, 3, 8 <= 10 the others weigh
// 5, leaving 5 spare, so 8 and 10 both drop by 5. Division comes first: 4, 6, 10 <= 13 becomes 2,
// 3, 5 <= 6, then 2, 3, 4 <= 5. The quarters become 25, 75, 125 <= 150, then 1, 3, 5 <= 6, then 1,
// 3, 3 <= 4. Rows whose numbers are out of range stay as inactive zero rows.
const KnapCase kKnaps[] = {
    {"lower_side_in_complements", {{{1, 3}, {2, 2}}, 4, kInf},
     {{{kBins + 1, kBins + 2}, {3, 2}, 1, true}}},
    {"tightened_and_active", {{{1, 2}, {2, 3}, {3, 8}}, -kInf, 10}, {{{1, 2, 3}, {2, 3, 3}, 5, true}}},
    {"tightened_to_unit_coefficients_inactive", {{{1, 1}, {2, 1}, {3, 5}}, -kInf, 6},
     {{{1, 2, 3}, {1, 1, 1}, 2, false}}},
    {"divided_then_tightened", {{{1, 4}, {2, 6}, {3, 10}}, -kInf, 13},
     {{{1, 2, 3}, {2, 3, 4}, 5, true}}},
    {"negative_coefficient_complemented", {{{1, 3}, {2, -2}, {3, 4}}, -kInf, 3},
     {{{1, kBins + 2, 3}, {3, 2, 4}, 5, true}}},
    {"quarters_scale_by_a_hundred", {{{1, 0.25}, {2, 0.75}, {3, 1.25}}, -kInf, 1.5},
     {{{1, 2, 3}, {1, 3, 3}, 4, true}}},
    {"equality_gives_its_upper_side", {{{1, 3}, {2, 2}, {3, 2}}, 4, 4},
     {{{1, 2, 3}, {3, 2, 2}, 4, true}}},
    {"ranged_gives_both_sides_upper_first", {{{1, 3}, {2, 2}, {3, 2}}, 3, 4},
     {{{1, 2, 3}, {3, 2, 2}, 4, true}, {{kBins + 1, kBins + 2, kBins + 3}, {3, 2, 2}, 4, true}}},
    {"redundant", {{{1, 1}, {2, 2}}, -kInf, 3}, {{{1, 2}, {1, 2}, 3, false}}},
    {"tiny_coefficients_become_zero", {{{1, 1e-7}, {2, 1e-7}}, -kInf, 1e-7},
     {{{1, 2}, {0, 0}, 0, false}}},
    {"empty_row", {{}, -kInf, 2}, {{{}, {}, 2, false}}},
    {"coefficients_past_the_integer_range", {{{1, 3e9}, {2, 2}}, -kInf, 4e9},
     {{{1, 2}, {0, 0}, 0, false}}},
    {"coefficient_sum_past_the_integer_range", {{{1, 6e8}, {2, 6e8}}, -kInf, 1e9},
     {{{1, 2}, {0, 0}, 0, false}}},
    {"scaling_past_the_integer_range", {{{1, 0.5}, {2, 20000000.25}}, -kInf, 20000000.5},
     {{{1, 2}, {0, 0}, 0, false}}},
};

class Knapsack : public miptest::FreshWith<KnapCase> {};

TEST_P(Knapsack, RowsOfOneLinearRow) {
  const KnapCase& c = GetParam();
  miptest::assemble(Model({1, 1, 1}, {c.row}));
  // Must be fatal: the loop reads as many stored rows as the case expects.
  ASSERT_EQ(zanmipknapstruct.knaprowcounts, static_cast<int>(c.rows.size()));
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    const KnapRow got = miptest::knaprow(static_cast<int>(i) + 1);
    const KnapRow& want = c.rows[i];
    EXPECT_EQ(got.literals, want.literals) << i;
    EXPECT_EQ(got.coefs, want.coefs) << i;
    EXPECT_EQ(got.rhs, want.rhs) << i;
    EXPECT_EQ(got.active, want.active) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Mip, Knapsack, ::testing::ValuesIn(kKnaps),
                         [](const auto& i) { return std::string(i.param.name); });

class KnapsackRows : public miptest::Fresh {};

// Coefficients just below an integer round up to it; the side rises with them, so the point
// where the real row is tight stays feasible.
TEST_F(KnapsackRows, RoundingUpACoefficientRaisesTheSide) {
  miptest::assemble(Model({1, 1, 1}, {{{{1, 1.9999996}, {2, 1.9999996}, {3, 1.9999996}}, -kInf,
                                       5.9999989}}));
  // With coefficients of 2 the point weighs 6, so a side cut down from 5.9999989 to 5 would
  // exclude it.
  const KnapRow r = miptest::knaprow(1);
  int lhs = 0;
  for (int c : r.coefs) lhs += c;  // the point x = (1, 1, 1) meets the real row
  EXPECT_LE(lhs, r.rhs);
}

TEST_F(KnapsackRows, RowsOnlyOverBinariesFromEveryRowOfTheForm) {
  const Model m({1, 1, 1, 0},
                {{{{1, 2}, {2, 3}, {3, 4}}, -kInf, 6},   // knapsack
                 {{{1, 1}, {2, 1}}, -kInf, 1},           // GUB row
                 {{{1, 2}, {4, 1}}, -kInf, 2},           // class J
                 {{{2, 4}, {3, 3}}, 2, kInf}});          // knapsack, lower side
  miptest::assemble(m);
  // The GUB row and the row with the continuous column 4 are skipped and take no number, so the
  // fourth linear row is knapsack row 2.
  ASSERT_EQ(zanmipknapstruct.knaprowcounts, 2);
  EXPECT_EQ(miptest::knaprow(1).literals, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(miptest::knaprow(2).literals, (std::vector<int>{kBins + 2, kBins + 3}));
}

TEST_F(KnapsackRows, AFailedAllocationLeavesNoKnapsackRows) {
  // A limit of 0 makes the integer allocation fail. The counts set below are nonzero so that
  // finding zero afterwards shows the failure path cleared them.
  zanspace.intlengthlimit = 0;
  zanmipstruct.numbins = 3;
  zanmipknapstruct.knaprowcounts = 2;
  zanmipknapstruct.knapelemcounts = 6;
  zanio::startcapture(zanio::kScreen);
  EXPECT_FALSE(zanmipknapinit_());
  const std::string out = zanio::endcapture(zanio::kScreen);
  // Lifts the limit again. The check on the return value is non-fatal, so this line is reached
  // even when it fails.
  zanspace.intlengthlimit = -1;
  EXPECT_NE(out.find("Not enough memory to allocate miprel structures"), std::string::npos);
  EXPECT_EQ(zanmipknapstruct.knaprowcounts, 0);
  EXPECT_EQ(zanmipknapstruct.knaprbeg.size(), 0);
}

// ---- knapsack table -------------------------------------------------------------------------

class KnapsackTable : public miptest::Fresh {
 protected:
  void SetUp() override {
    miptest::Fresh::SetUp();
    zanmipstruct.numbins = 1;
    zanmipknapstruct.knaprowcounts = 1;
    zanmipknapstruct.knapelemcounts = 1;
    ASSERT_TRUE(zanmipknapinit_());
    zanmipknapstruct.knapdpsum = 0;
  }
  static int dp(int k) { return zanmipknapstruct.knapdpval(k); }
};

// Entry k is the least weight that reaches a size of at least k: the item of size 3 and weight 4
// covers sizes 1 to 3, and sizes 4 and 5 need both items, 5 + 4 = 9. The query runs the other way
// and gives the largest size within a weight.
TEST_F(KnapsackTable, LeastWeightOfEverySize) {
  ASSERT_EQ(knapsackdp_(2, 5), 0);
  ASSERT_EQ(knapsackdp_(3, 4), 0);
  ASSERT_EQ(zanmipknapstruct.knapdpsum, 5);
  const int want[] = {4, 4, 4, 9, 9, 1000000000};
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(dp(k), want[k - 1]) << k;
  EXPECT_EQ(knapsackdpval_(3), 0);
  EXPECT_EQ(knapsackdpval_(4), 3);
  EXPECT_EQ(knapsackdpval_(8), 3);
  EXPECT_EQ(knapsackdpval_(9), 5);
  // A weight above the sentinel must still stop at the true total size 5, not count the sentinel
  // entry as reachable.
  EXPECT_EQ(knapsackdpval_(2000000000), 5);
}

TEST_F(KnapsackTable, AnEmptyTableReachesNoSize) { EXPECT_EQ(knapsackdpval_(100), 0); }

// The largest total size accepted is 9998, with the sentinel in entry 9999. A refused item returns
// 1, prints a message and leaves the sum as it was.
TEST_F(KnapsackTable, CapacityIsTenThousandEntries) {
  zanio::startcapture(zanio::kScreen);
  EXPECT_EQ(knapsackdp_(9999, 1), 1);
  const std::string out = zanio::endcapture(zanio::kScreen);
  EXPECT_NE(out.find("max dp size attained"), std::string::npos);
  EXPECT_EQ(zanmipknapstruct.knapdpsum, 0);
  ASSERT_EQ(knapsackdp_(9998, 7), 0);
  EXPECT_EQ(dp(1), 7);
  EXPECT_EQ(dp(9998), 7);
  EXPECT_EQ(dp(9999), 1000000000);
  zanio::startcapture(zanio::kScreen);
  EXPECT_EQ(knapsackdp_(1, 1), 1);  // full: the table is unchanged
  zanio::endcapture(zanio::kScreen);
  EXPECT_EQ(zanmipknapstruct.knapdpsum, 9998);
}

// The two weights add up to 1.8e9, which is capped at 1e9. The cap keeps a further sum such as 1e9
// + 9e8 within a 32-bit integer.
TEST_F(KnapsackTable, HeavyItemsSaturateAtTheSentinel) {
  ASSERT_EQ(knapsackdp_(1, 900000000), 0);
  ASSERT_EQ(knapsackdp_(1, 900000000), 0);
  EXPECT_EQ(dp(1), 900000000);
  EXPECT_EQ(dp(2), 1000000000);
}

}  // namespace
