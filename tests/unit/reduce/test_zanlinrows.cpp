#include <gtest/gtest.h>

#include <cmath>
#include <random>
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
    // A bound at 0 takes the sign of an implied bound far below the gain threshold when that
    // bound lies beyond the rounding of the terms it was summed from (1e-12 of their
    // magnitudes); a gain that ends within that rounding beyond 0 ends at 0.
    {"tiny_implied_lower_takes_its_sign", 1, -1, 1e-9, 1e51, 0, 1, 0, 0.5, 1e-9, 1, 0, 0.5, 1, 0,
     0},
    {"tiny_implied_upper_takes_its_sign", 1, 1, -1e51, -1e-9, -1, 0, 0, 1, -1, -1e-9, 0, 1, 1, 0,
     0},
    {"implied_sign_within_the_rounding_stays", 1, -1, 1e-13, 1e51, 0, 1, 0, 1e3, 0, 1, 0,
     1 - 1e-13, 1, 0, 0},
    {"gain_into_the_rounding_ends_at_zero", 1, -1, 1e-13, 1e51, -1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 0},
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

// Random rows and points at scales from 2^-70 to 2^20, sides on the point (8 ulp of the row's
// terms outside the computed activity, so the point holds them exactly) or off it, boxes with
// a bound at the point: every coordinate of the point at 0 keeps a lower bound at or below 0
// and an upper bound at or above it, exactly, through repeated sweeps; no box with the point
// is declared infeasible; and tiny implied bounds do take their signs.
TEST_F(LinearRows, PointAtZeroSurvivesRandomRowsAtEveryScale) {
  std::mt19937 rng(20261218);
  const auto pick = [&](int from, int to) {
    return std::uniform_int_distribution<int>(from, to)(rng);
  };
  const auto real = [&](double from, double to) {
    return std::uniform_real_distribution<double>(from, to)(rng);
  };
  constexpr int kN = 5;
  int signs = 0, checked = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    const int scale = pick(-70, 10);
    std::vector<double> x(kN + 1, 0.0);
    for (int j = 1; j <= kN; ++j)
      if (pick(0, 1) == 1) x[j] = std::ldexp(real(-64, 64), scale + pick(-10, 0));
    std::vector<Row> rows;
    for (int r = 0; r < 3; ++r) {
      Row row;
      const int e = pick(-10, 10);
      for (int k = pick(2, 4); k > 0; --k) {
        const int c = pick(-12, 12);
        if (c != 0) row.e.emplace_back(pick(1, kN), std::ldexp(c * real(0.5, 1), e - 2));
      }
      double act = 0, mag = 0;
      for (const auto& [col, coef] : row.e) act += coef * x[col], mag += std::fabs(coef * x[col]);
      const double margin = 8 * 2.220446049250313e-16 * mag;
      const auto slack = [&] {
        return margin + (pick(0, 2) == 0 ? 0.0 : std::ldexp(real(0, 64), scale));
      };
      const int kind = pick(0, 2);
      row.lr = kind == 1 ? -1e51 : act - slack();
      row.ur = kind == 0 ? 1e51 : act + slack();
      rows.push_back(row);
    }
    reducemodel::setModel(kN, kN, {});
    reducemodel::setRows(rows, a, ia, ja, lr, ur);
    Array1<double> lo, up;
    std::vector<double> l(kN), u(kN);
    for (int j = 1; j <= kN; ++j) {
      const auto width = [&] {
        const int w = pick(0, 4);
        if (w == 0) return 0.0;
        if (w == 4) return 1e51;
        return std::ldexp(1.0, scale + pick(-20, 30));
      };
      l[j - 1] = x[j] - width();
      u[j - 1] = x[j] + width();
    }
    reducemodel::reals(lo, l);
    reducemodel::reals(up, u);
    const std::vector<double> l0 = l, u0 = u;
    int success = 0, infrow = 0, infcol = 0;
    for (int sweep = 0; sweep < 3 && infrow + infcol == 0; ++sweep)
      zanlbtt_(lo, up, a, lr, ur, 3, kN, ia, ja, success, 0, 90, infrow, infcol, 0);
    ASSERT_EQ(infrow + infcol, 0) << "trial " << trial << ": a box holding the point is empty";
    for (int j = 1; j <= kN; ++j) {
      if ((l0[j - 1] <= 0 && lo(j) > 0) || (u0[j - 1] >= 0 && up(j) < 0)) ++signs;
      if (x[j] != 0) continue;
      ++checked;
      ASSERT_LE(lo(j), 0.0) << "trial " << trial << " variable " << j;
      ASSERT_GE(up(j), 0.0) << "trial " << trial << " variable " << j;
    }
  }
  EXPECT_GT(checked, 3000);
  EXPECT_GT(signs, 100);
}

}  // namespace
