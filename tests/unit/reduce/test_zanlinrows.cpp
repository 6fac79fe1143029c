#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "newsolver/reduce/zanreduce.h"
#include "reduce_model.h"

namespace {

using reducemodel::Row;

/// One row over x1, x2 with their bounds and what the row tightening leaves.
struct RowCase {
  const char* name;
  double a1, a2, lr, ur;
  double lo1, up1, lo2, up2;
  double elo1, eup1, elo2, eup2;
  int success, infrow, infcol;
};

const RowCase kRows[] = {
    {"sum_at_most_one_cuts_both_uppers", 1, 1, -1e51, 1, 0, 10, 0, 10, 0, 1, 0, 1, 1, 0, 0},
    {"unreachable_lower_side_infeasible", 1, 1, 3, 1e51, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0},
    {"tiny_excess_snaps_onto_upper", 1, 1, 2.0000005, 1e51, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 0},
    {"crossing_bound_reports_column", 1, 1, 2.000005, 1e51, 0, 1, 0, 1, 1.000005, 1, 0, 1, 1, 1, 1},
    {"min_activity_equal_to_upper_fixes", 1, 1, -1e51, 0, 0, 5, 0, 5, 0, 0, 0, 0, 1, 0, 0},
    {"difference_raises_lower", 1, -1, 0, 1e51, 0, 5, 3, 4, 3, 5, 3, 4, 1, 0, 0},
    {"one_infinite_contribution", 1, 1, -1e51, 5, 0, 1e9, -1e9, 10, 0, 1e9, -1e9, 5, 1, 0, 0},
    {"free_row_skipped", 1, 1, -1e8, 1e8, 0, 1e12, 0, 1e12, 0, 1e12, 0, 1e12, 0, 0, 0},
    {"row_that_cannot_bind", 1, 1, -10, 10, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0},
    {"negative_coefficient_upper_from_lower_side", -2, 1, -1e51, -4, 0, 10, 0, 2, 2, 10, 0, 2, 1, 0,
     0},
};

class LinearRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(LinearRow, TightensAsTheRowAllows) {
  const RowCase& c = GetParam();
  reducemodel::setModel(2, 2, {});
  Array1<double> a, lr, ur, lo = reducetest::vec({c.lo1, c.lo2}),
                            up = reducetest::vec({c.up1, c.up2});
  Array1<int> ia, ja;
  reducemodel::setRows({Row{{{1, c.a1}, {2, c.a2}}, c.lr, c.ur}}, a, ia, ja, lr, ur);
  int success = 0, infrow = -5, infcol = -5;
  zanlbtt_(lo, up, a, lr, ur, 1, 2, ia, ja, success, 0, 90, infrow, infcol, 0);
  EXPECT_DOUBLE_EQ(lo(1), c.elo1);
  EXPECT_DOUBLE_EQ(up(1), c.eup1);
  EXPECT_DOUBLE_EQ(lo(2), c.elo2);
  EXPECT_DOUBLE_EQ(up(2), c.eup2);
  EXPECT_EQ(success, c.success);
  EXPECT_EQ(infrow, c.infrow);
  EXPECT_EQ(infcol, c.infcol);
}

INSTANTIATE_TEST_SUITE_P(Zanlbtt, LinearRow, ::testing::ValuesIn(kRows),
                         [](const auto& i) { return std::string(i.param.name); });

class LinearRows : public ::testing::Test {
 protected:
  void SetUp() override { reducemodel::setModel(2, 2, {}); }
  Array1<double> a, lr, ur;
  Array1<int> ia, ja;
};

TEST_F(LinearRows, RowsOnlyReportsInfeasibilityWithoutChanges) {
  reducemodel::setRows({Row{{{1, 1}, {2, 1}}, -1e51, 1}, Row{{{1, 1}, {2, 1}}, 12, 1e51}}, a, ia,
                       ja, lr, ur);
  Array1<double> lo = reducetest::vec({0, 0}), up = reducetest::vec({10, 1});
  int success = 0, infrow = 0, infcol = 0;
  zanlbtt_(lo, up, a, lr, ur, 1, 2, ia, ja, success, 0, 90, infrow, infcol, 1);
  EXPECT_EQ(success, 0);
  EXPECT_DOUBLE_EQ(up(1), 10);
  zanlbtt_(lo, up, a, lr, ur, 2, 2, ia, ja, success, 0, 90, infrow, infcol, 1);
  EXPECT_EQ(success, 1);
  EXPECT_EQ(infrow, 2);
  EXPECT_EQ(infcol, 0);
}

TEST_F(LinearRows, LaterRowsSeeEarlierTighteningsAndStopAtInfeasibility) {
  reducemodel::setRows(
      {Row{{{1, 1}}, -1e51, 2}, Row{{{1, 1}, {2, 1}}, 5, 1e51}, Row{{{2, 1}}, -1e51, 1}}, a, ia, ja,
      lr, ur);
  Array1<double> lo = reducetest::vec({0, 0}), up = reducetest::vec({10, 10});
  int success = 0, infrow = 0, infcol = 0;
  zanlbtt_(lo, up, a, lr, ur, 3, 2, ia, ja, success, 0, 90, infrow, infcol, 0);
  EXPECT_DOUBLE_EQ(up(1), 2);
  EXPECT_DOUBLE_EQ(lo(2), 3);  // from row 2 with x1 <= 2
  EXPECT_EQ(infrow, 3);        // row 3 cannot hold x2 >= 3
  EXPECT_EQ(success, 1);
}

TEST_F(LinearRows, OneRowOfAStore) {
  reducemodel::setRows({Row{{{1, 1}}, -1e51, 2}, Row{{{1, 1}, {2, 1}}, 3, 1e51}}, a, ia, ja, lr,
                       ur);
  Array1<double> lo = reducetest::vec({0, 0}), up = reducetest::vec({1, 1});
  int success = 0, infrow = 7, infcol = 7;
  for (int row : {0, 3}) {
    zanlbttone_(lo, up, a, lr, ur, row, 2, 2, ia, ja, success, 0, 90, infrow, infcol, 0);
    EXPECT_EQ(success, 0);
    EXPECT_EQ(infrow + infcol, 14) << "row " << row << " is outside the store";
  }
  zanlbttone_(lo, up, a, lr, ur, 2, 2, 2, ia, ja, success, 0, 90, infrow, infcol, 0);
  EXPECT_EQ(infrow, 1);
  EXPECT_EQ(success, 1);
}

}  // namespace
