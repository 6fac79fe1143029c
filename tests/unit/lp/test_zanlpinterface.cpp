/*
 * Tests the LP interface at two levels. The plain and parameterized tests call conversion and
 * sizing routines directly: row sides to sense form, node record length, time limit, rows to
 * columns, and the unbounded ray. The LpTest cases go through a loaded back end and check
 * refusals, row edits and one solve. Inputs and results pass largely through the globals zanspace,
 * zanrowmngtstruct and zanlpinterfacestruct, so a test sets the fields it depends on before the
 * call and reads them after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lp_test_util.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/search/zanpack.h"

namespace {

using lptest::ints;
using lptest::LpTest;
using lptest::reals;

// One pair of row sides with the sense, rhs and range expected for it. The last two kSenses rows
// share the sides -2e50 and 3: against the load threshold 0.5 * 1e51 = 5e50 the lower side is
// finite and gives 'R', while against 1e50 it counts as infinite and leaves 'L' with rhs 3.
struct SenseCase {
  const char* name;
  double lo, up, g;  // g: 0 for a load (0.5 * infinity), else the single-row change
  char sense;
  double rhs, range;
};

constexpr double kInf = 1e51;
constexpr double kLpInf = 1e20;  // what the CPLEX back end reports
const SenseCase kSenses[] = {
    {"free_row_is_L_at_backend_infinity", -1e51, 1e51, 0, 'L', kLpInf, 0},
    {"upper_only", -1e51, 7, 0, 'L', 7, 0},
    {"lower_only", 2, 1e51, 0, 'G', 2, 0},
    {"near_equal_is_E", 5, 5 + 1e-9, 0, 'E', 5, 0},
    {"wider_is_ranged", 5, 5 + 2e-8, 0, 'R', 5, 2e-8},
    {"lower_minus_2e50_in_a_load_counts", -2e50, 3, 0, 'R', -2e50, 3 + 2e50},
    {"lower_minus_2e50_in_a_row_change_is_infinite", -2e50, 3, kInf / 10, 'L', 3, 0},
};

class Sense : public ::testing::TestWithParam<SenseCase> {};

TEST_P(Sense, ConvertsSidesToSenseForm) {
  const SenseCase& c = GetParam();
  zanspace = zaninitialspace_();
  // Set by hand because no back end is loaded here; the free row expects this 1e20 as its rhs, not
  // 1e51.
  zanlpinterfacestruct.lpinfinity = kLpInf;
  // The starting values match no expected result, so an output the call leaves unwritten fails the
  // test.
  char sense = '?';
  double rhs = 0, range = -1;
  zanlpsense_(c.lo, c.up, c.g == 0 ? 0.5 * kInf : c.g, sense, rhs, range);
  EXPECT_EQ(sense, c.sense);
  EXPECT_DOUBLE_EQ(rhs, c.rhs);
  // The tolerance grows with the range: about 1e-12 for 2e-8, where 5 + 2e-8 is already rounded,
  // and about 2e38 for 3 + 2e50.
  EXPECT_NEAR(range, c.range, 1e-12 * (1 + c.range));
}

INSTANTIATE_TEST_SUITE_P(LpInterface, Sense, ::testing::ValuesIn(kSenses),
                         [](const auto& i) { return std::string(i.param.name); });

struct BasLenCase {
  const char* name;
  int m, n, numint, flag;
  // maxrowbase is the row allowance the call leaves in zanrowmngtstruct. The cases fit 50 * m held
  // within 1000 and 50000: m = 10 gives 500 and rises to 1000, m = 100 gives 5000, m = 6000 gives
  // 300000 and is capped.
  int maxrowbase, length;
};

// length = ceil(numint/2) + ceil((1 + W(n) + W(maxrowbase) + 8) / 2) in 8-byte words.
const BasLenCase kBasLen[] = {
    {"small_rises_to_1000", 10, 40, 0, 1, 1000, 41},
    {"exactly_1000_stays", 20, 40, 0, 1, 1000, 41},
    {"large_caps_at_50000", 6000, 0, 0, 1, 50000, 1569},
    {"n200_m100_numint3", 100, 200, 3, 1, 5000, 175},
};

class BasLen : public ::testing::TestWithParam<BasLenCase> {};

TEST_P(BasLen, SizesTheNodeRecord) {
  const BasLenCase& c = GetParam();
  zanspace = zaninitialspace_();
  zanspace.numint = c.numint;
  EXPECT_EQ(zanlpbaslen_(c.m, c.n, c.flag), c.length);
  EXPECT_EQ(zanrowmngtstruct.maxrowbase, c.maxrowbase);
}

INSTANTIATE_TEST_SUITE_P(LpInterface, BasLen, ::testing::ValuesIn(kBasLen),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(LpInterface, BasLenFlagZeroReturnsZeroAndKeepsTheAllowance) {
  // A marker value: with m = 100 a sizing call would store 5000, so an overwrite would show.
  zanrowmngtstruct.maxrowbase = 4321;
  EXPECT_EQ(zanlpbaslen_(100, 100, 0), 0);
  EXPECT_EQ(zanrowmngtstruct.maxrowbase, 4321);
}

// The record must hold the worst split of the row allowance between root rows and cuts,
// each section rounded up on its own (3 columns, 5 root rows, 995 cuts).
TEST(LpInterface, BasLenCoversSeparatelyRoundedSections) {
  zanspace = zaninitialspace_();
  zanspace.numint = 0;
  const int len = zanlpbaslen_(0, 3, 1);
  const int words32 = 1 + zanspaceboundedintegers_(3, 2) + zanspaceboundedintegers_(5, 2) +
                      zanspaceboundedintegers_(995, 2);
  // len counts 8-byte words and the sections count 32-bit words, hence the factor 2. The 5 root
  // rows and 995 cuts add up to the minimum allowance of 1000.
  EXPECT_GE(2 * len, words32);
}

TEST(LpInterface, MaxTimeTakesHalfTheLimit) {
  zanspace = zaninitialspace_();
  zanspace.maxtime = 1e6;
  // 50 is half of the first argument, 100; the 3 below is half of 8 - 2.
  EXPECT_DOUBLE_EQ(zanlpmaxtime_(100, 8, 2, 2000, 1000, 0), 50);
  EXPECT_DOUBLE_EQ(zanlpmaxtime_(1e6, 8, 2, 20, 100, 0), 3);
}

TEST(LpInterface, RowToColumnKeepsRowOrderWithinAColumn) {
  // rows: [1 0 2], [0 3 4], [5 0 0]
  const Array1<double> a = reals({1, 2, 3, 4, 5});
  // The input indices start at 1 and the outputs at 0. Column 1 holds the value 1 from row 0 and
  // then 5 from row 2, so cs begins 0, 2 and cr begins 0, 2.
  const Array1<int> ia = ints({1, 3, 5, 6}), ja = ints({1, 3, 2, 3, 1});
  std::vector<double> ca;
  std::vector<int> cs, cc, cr;
  zanlprowtocol_(3, 3, 5, a, ia, ja, ca, cs, cc, cr);
  EXPECT_EQ(cs, (std::vector<int>{0, 2, 3, 5}));
  EXPECT_EQ(cc, (std::vector<int>{2, 1, 2}));
  EXPECT_EQ(cr, (std::vector<int>{0, 2, 1, 0, 1}));
  EXPECT_EQ(ca, (std::vector<double>{1, 5, 3, 2, 4}));
}

TEST(LpInterface, UnboundedWithoutARayKeepsNoRay) {
  zanspace = zaninitialspace_();
  zanspace.vertex = lptest::zeros(2);
  zanspace.direction = lptest::zeros(2);
  // The only nonzero ray entry is 1e-10, too small to be kept as a ray, yet the objective is still
  // reported as -1e51 and the status becomes 0.
  Array1<double> cost = reals({1, 1}), x = reals({1, 2}), d = reals({1e-10, 0});
  double obj = 0;
  int status = 7;
  zanlpunbounded_(cost, 2, x, d, obj, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(obj, -1e51);
  EXPECT_EQ(zanspace.gotray, 0);
  EXPECT_EQ(d(1), 0);
}

TEST(LpInterface, UnboundedMovesAlongTheRay) {
  zanspace = zaninitialspace_();
  zanspace.vertex = lptest::zeros(2);
  zanspace.direction = lptest::zeros(2);
  Array1<double> cost = reals({-1, 0}), x = reals({0, 1}), d = reals({1, 0});
  double obj = 0;
  int status = 2;
  zanlpunbounded_(cost, 2, x, d, obj, status);
  EXPECT_EQ(zanspace.gotray, 1);
  // The ray survives in zanspace.direction although d itself is cleared, so a caller must read it
  // from there.
  EXPECT_EQ(zanspace.direction(1), 1);
  EXPECT_GT(x(1), 1e40);  // far out along the ray, within the infinity
  EXPECT_LE(x(1), 1e51);
  EXPECT_EQ(x(2), 1);
  EXPECT_EQ(d(1), 0);
}

TEST_F(LpTest, UnusableSelectionStopsEveryOperation) {
  zanspace.lpsol = 5;
  auto one = [](auto&& op) {
    // Each refused operation leaves -9999 behind, so the time is set again to show that this very
    // call stopped the run.
    zanspace.maxtime = 500;
    zanio::startcapture(zanio::kScreen);
    op();
    const std::string out = zanio::endcapture(zanio::kScreen);
    EXPECT_EQ(out, " this LP solver selection is not available\n"
                   " change lpsol option and resubmit\n");
    EXPECT_EQ(zanspace.maxtime, -9999);
  };
  Array1<double> v = reals({1, 2});
  Array1<int> cols = ints({1});
  Array1<int> st = ints({0, 0});
  int flag = 0, cnt = 0;
  one([] { zanlpinit_(2, 1); });
  one([] { zanlpinitlp_(0); });
  one([] { zanlpfree_(0); });
  one([&] { zanlpchgobj_(0, 2, v); });
  one([&] { zanlpchgbds_(0, 2, v, v); });
  one([] { zanlpchgbd_(0, 1, 0, 1); });
  one([] { zanlpchgrowbd_(0, 1, 0, 1); });
  one([] { zanlpdelrows_(0, 1, 2); });
  one([&] { zanlpgetbase_(0, st, st, flag); });
  one([&] { zanlpnumnz_(0, cnt); });
  double rec[8] = {};
  one([&] { zanlpcompressbase_(rec, st, st, st, 1, 1, 0); });
  // The services without dispatch stay silent.
  zanspace.maxtime = 500;
  // One capture spans all three calls, so a message from whichever of them would fail the
  // comparison.
  zanio::startcapture(zanio::kScreen);
  zanlpfreemem_();
  (void)zanlpbaslen_(1, 1, 1);
  (void)zanlpmaxtime_(10, 5, 2, 1, 1, 1);
  EXPECT_EQ(zanio::endcapture(zanio::kScreen), "");
  EXPECT_EQ(zanspace.maxtime, 500);
  // The selection is global state, so a usable value goes back before the test ends.
  zanspace.lpsol = 8;
}

TEST_F(LpTest, InvalidSlotIsRefused) {
  zanlpinit_(2, 1);
  zanio::startcapture(zanio::kScreen);
  zanlpinitlp_(2);
  EXPECT_EQ(zanio::endcapture(zanio::kScreen), " Invalid lp index in zanlpinitlp.\n");
  EXPECT_EQ(zanspace.maxtime, -9999);
}

TEST_F(LpTest, UnknownColumnTypeStops) {
  lptest::load(lptest::smallform());
  zanio::startcapture(zanio::kScreen);
  zanlpcopycoltype_(0, 2, ints({0, 3}));
  EXPECT_EQ(zanio::endcapture(zanio::kScreen), " Unknown column type\n");
  EXPECT_EQ(zanspace.maxtime, -9999);
}

TEST_F(LpTest, DeleteWithLastBeforeFirstDeletesNothing) {
  lptest::load(lptest::smallform());
  // First and last are inclusive and count from 1: 2 to 1 is an empty range, while 1 to 1 removes
  // one row.
  zanlpdelrows_(0, 2, 1);
  int rows = 0;
  zanlpnumrows_(0, rows);
  EXPECT_EQ(rows, 2);
  zanlpdelrows_(0, 1, 1);
  zanlpnumrows_(0, rows);
  EXPECT_EQ(rows, 1);
}

TEST_F(LpTest, AddRowsLeavesTheCallersArraysUnchanged) {
  lptest::load(lptest::smallform());
  // Row starts and columns count from 1. Shifting them in place to count from 0 would turn ia(1)
  // into 0, which the checks below would catch.
  Array1<int> ia = ints({1, 2, 4}), ja = ints({1, 1, 2});
  zanlpaddrows_(0, 2, 3, reals({-1e51, 0}), reals({1, 1e51}), reals({1, 1, -1}), ia, ja);
  EXPECT_EQ(ia(1), 1);
  EXPECT_EQ(ia(3), 4);
  EXPECT_EQ(ja(3), 2);
  int rows = 0, nz = 0;
  zanlpnumrows_(0, rows);
  zanlpnumnz_(0, nz);
  EXPECT_EQ(rows, 4);
  // The form's 4 entries plus the 3 added ones.
  EXPECT_EQ(nz, 7);
}

TEST_F(LpTest, NoCutoffReachesClpAsItsInfinityAndSolves) {
  const lptest::Form f = lptest::smallform();
  lptest::load(f);
  // A cutoff of 1e51 means none. The solve must still reach the optimum -1.6 - 1.2 = -2.8 rather
  // than stop at a limit.
  const lptest::Solved s = lptest::solve(f, 1e51);
  EXPECT_EQ(s.status, 0);
  EXPECT_NEAR(s.value, -2.8, 1e-9);
}

}  // namespace
