// Row classification: the type and class of one row over binaries x1, x2, x3 (columns 1-3),
// a general integer z (column 4) and a continuous x (column 5), with the GUB and knapsack
// flags and the counts that size their stores.
#include <gtest/gtest.h>

#include <string>

#include "mip_test_util.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/mip/zanmipgub.h"
#include "newsolver/mip/zanmipknap.h"
#include "newsolver/mip/zanmipstruct.h"

namespace {

using miptest::kInf;
using miptest::Row;

// Expected result for one row. Since each case builds a model with that one row, the totals of the
// pass are the row's own contribution.
struct ClassCase {
  const char* name;
  Row row;
  char type, cls;
  // Sizes the row asks of each store. A ranged knapsack is counted once per side, so its two terms
  // give 2 rows and 4 entries, while the empty row still takes one knapsack row with 0 entries.
  int gubrows, gubentries, knaprows, knapentries;
};

// The two numbers after the terms are the lower and the upper side. A unit row packs when its
// upper side is 1 minus the number of negative coefficients: x1 - x2 <= 0 is x1 + (1 - x2) <= 1,
// whereas x1 + x2 - x3 <= 1 would need 0 and gets class E. Likewise x1 + x2 + x3 = 2 means exactly
// one of the three is 0. Sides of 1e40 in size count as infinite, and coefficients 5e-9 away from
// 1 still count as units.
const ClassCase kClasses[] = {
    {"packing_of_three", {{{1, 1}, {2, 1}, {3, 1}}, -kInf, 1}, 'L', 'B', 1, 3, 0, 0},
    {"packing_with_a_complement", {{{1, 1}, {2, -1}}, -kInf, 0}, 'L', 'B', 1, 2, 0, 0},
    {"cover_of_two", {{{1, 1}, {2, 1}}, 1, kInf}, 'G', 'D', 1, 2, 0, 0},
    {"partition", {{{1, 1}, {2, 1}, {3, 1}}, 1, 1}, 'E', 'A', 1, 3, 0, 0},
    {"partition_of_complements", {{{1, 1}, {2, 1}, {3, 1}}, 2, 2}, 'E', 'C', 1, 3, 0, 0},
    {"ranged_packing", {{{1, 1}, {2, 1}}, 0, 1}, 'R', 'B', 1, 2, 0, 0},
    {"ranged_cover", {{{1, 1}, {2, 1}}, 1, 3}, 'R', 'D', 1, 2, 0, 0},
    {"unit_row_that_packs_nothing", {{{1, 1}, {2, 1}, {3, -1}}, -kInf, 1}, 'L', 'E', 0, 0, 0, 0},
    {"knapsack_upper", {{{1, 3}, {2, 2}}, -kInf, 4}, 'L', 'G', 0, 0, 1, 2},
    {"knapsack_lower", {{{1, 3}, {2, 2}}, 4, kInf}, 'G', 'H', 0, 0, 1, 2},
    {"knapsack_equality", {{{1, 3}, {2, 2}}, 3, 3}, 'E', 'F', 0, 0, 1, 2},
    {"single_binary", {{{1, 1}}, -kInf, 0}, 'L', 'G', 0, 0, 1, 1},
    {"ranged_knapsack_counts_twice", {{{1, 3}, {2, 2}}, 2, 4}, 'R', 'I', 0, 0, 2, 4},
    {"empty_row", {{}, -kInf, 5}, 'L', 'G', 0, 0, 1, 0},
    {"variable_upper_bound", {{{1, -10}, {5, 1}}, -kInf, 0}, 'L', 'J', 0, 0, 0, 0},
    {"integer_and_binary", {{{1, 1}, {4, 1}}, -kInf, 2}, 'L', 'J', 0, 0, 0, 0},
    {"two_without_a_binary", {{{4, 1}, {5, 1}}, -kInf, 2}, 'L', 'Z', 0, 0, 0, 0},
    {"three_with_a_continuous", {{{1, 1}, {2, 1}, {5, 1}}, -kInf, 1}, 'L', 'Z', 0, 0, 0, 0},
    {"free_row", {{{1, 3}, {2, 2}}, -1e40, 1e40}, 'D', 'Y', 0, 0, 0, 0},
    {"crossing_sides_still_pack", {{{1, 1}, {2, 1}}, 1, 0.5}, 'I', 'Z', 1, 2, 0, 0},
    {"crossing_sides_knapsack", {{{1, 3}, {2, 2}}, 5, 1}, 'I', 'Z', 0, 0, 1, 2},
    {"near_unit_coefficients", {{{1, 1 + 5e-9}, {2, 1 - 5e-9}}, -kInf, 1}, 'L', 'B', 1, 2, 0, 0},
};

class Classification : public miptest::FreshWith<ClassCase> {};

TEST_P(Classification, TypesClassesAndCountsOneRow) {
  const ClassCase& c = GetParam();
  // Column kinds are 1 for binary, 2 for general integer and 0 for continuous; all cases share
  // these five columns, so the column numbers in the table fit.
  const miptest::Model m({1, 1, 1, 2, 0}, {c.row});
  miptest::classify(m);
  EXPECT_EQ(zanmipstruct.rowtype(1), c.type);
  EXPECT_EQ(zanmipstruct.rowclass(1), c.cls);
  // The flags are 0 or 1 per row, even where the count is 2, and follow the row count rather than
  // the entries, so the empty row is flagged too.
  EXPECT_EQ(zanmipgubstruct.gubrow(1), c.gubrows > 0 ? 1 : 0);
  EXPECT_EQ(zanmipknapstruct.knaprow(1), c.knaprows > 0 ? 1 : 0);
  EXPECT_EQ(zanmipgubstruct.gubrowcounts, c.gubrows);
  EXPECT_EQ(zanmipgubstruct.gubelemcounts, c.gubentries);
  EXPECT_EQ(zanmipknapstruct.knaprowcounts, c.knaprows);
  EXPECT_EQ(zanmipknapstruct.knapelemcounts, c.knapentries);
}

INSTANTIATE_TEST_SUITE_P(Mip, Classification, ::testing::ValuesIn(kClasses),
                         [](const auto& i) { return std::string(i.param.name); });

class ClassificationPass : public miptest::Fresh {};

TEST_F(ClassificationPass, LeavesTheObjectiveRowAsItWas) {
  const miptest::Model m({1, 1}, {{{{1, 1}, {2, 1}}, -kInf, 1}});
  // The marks go in before the pass runs, so both arrays need room up to index m.m first.
  ASSERT_EQ(zanmem::zanchksizechar1(zanmipstruct.rowtype, m.m), 0);
  ASSERT_EQ(zanmem::zanchksizechar1(zanmipstruct.rowclass, m.m), 0);
  // No case in the table expects '?', so a write by the pass to this position would show.
  zanmipstruct.rowtype(m.m) = '?';
  zanmipstruct.rowclass(m.m) = '?';
  miptest::classify(m);
  EXPECT_EQ(zanmipstruct.rowtype(m.m), '?');
  EXPECT_EQ(zanmipstruct.rowclass(m.m), '?');
  // Proves that the pass did run; otherwise the marks would survive for no reason.
  EXPECT_EQ(zanmipstruct.rowclass(1), 'B');
}

TEST_F(ClassificationPass, NumbersTheBinariesInColumnOrder) {
  // Columns: binary, general integer, binary, continuous, binary.
  const miptest::Model m({1, 2, 1, 0, 1}, {{{{1, 1}, {3, 1}}, -kInf, 1}});
  miptest::classify(m);
  const ZanMipStruct& p = zanmipstruct;
  ASSERT_EQ(p.numbins, 3);
  // imap leads from binary number to column and revmap back, with -1 for a column that is not
  // binary: binary 2 is column 3, and revmap(3) is 2. The entry after the last binary reads 0.
  EXPECT_EQ(p.imap(1), 1);
  EXPECT_EQ(p.imap(2), 3);
  EXPECT_EQ(p.imap(3), 5);
  EXPECT_EQ(p.imap(4), 0);
  const int revmap[] = {1, -1, 2, -1, 3};
  for (int j = 1; j <= 5; ++j) EXPECT_EQ(p.revmap(j), revmap[j - 1]) << j;
}

TEST_F(ClassificationPass, CountsEveryRowOfTheForm) {
  const miptest::Model m({1, 1, 1},
                         {{{{1, 1}, {2, 1}}, -kInf, 1},
                          {{{1, 3}, {2, 2}, {3, 1}}, 1, 4},
                          {{{2, 1}, {3, 1}}, 1, 1}});
  miptest::classify(m);
  // Rows 1 and 3 have GUB form with two entries each, giving 2 and 4. Row 2 is a ranged knapsack
  // of three entries, counted for both sides, giving 2 and 6.
  EXPECT_EQ(zanmipgubstruct.gubrowcounts, 2);
  EXPECT_EQ(zanmipgubstruct.gubelemcounts, 4);
  EXPECT_EQ(zanmipknapstruct.knaprowcounts, 2);
  EXPECT_EQ(zanmipknapstruct.knapelemcounts, 6);
}

}  // namespace
