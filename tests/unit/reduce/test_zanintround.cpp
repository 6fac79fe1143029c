/*
 * Checks the integer side of bound reduction: zanibtt_ rounds the bounds of integer variables
 * inward, and zancitinit_ and zancitred_ keep the status of each binary in zanspace.binstat. The
 * binary fixing routine is replaced by one that reads the implications table and logs its calls in
 * fixings, so a test can prescribe consequences and then inspect the order of calls. Both vectors
 * are shared globals, cleared before each BinaryStatus test, and zancitinit_ has to run before
 * zancitred_ so that there is a status to compare with.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "newsolver/reduce/zanreduce.h"
#include "reduce_model.h"

namespace {

/// Implications of the test: fixing `var` at `value` lowers the upper bound of
/// `implied` to 0.
struct Implication {
  int var, value, implied;
};
std::vector<Implication> implications;
std::vector<std::pair<int, int>> fixings;

}  // namespace

// The binary fixing of the MIP cut machinery, replaced for these tests by a
// small table.
void zanmipbinaryfix_(int var, int value, int, Array1<double>&, Array1<double>& upper,
                      int& result) {
  result = 0;
  fixings.emplace_back(var, value);
  for (const Implication& i : implications) {
    // An upper bound already at 0 is skipped, so result is 1 only when a bound really moves and a
    // repeated call reports nothing new.
    if (i.var != var || i.value != value || upper(i.implied) <= 0) continue;
    upper(i.implied) = 0;
    result = 1;
  }
}

namespace {

struct RoundCase {
  const char* name;
  int typeofvar;  // of variable 2, beyond numint = 1
  double lo1, up1, lo2, up2, elo1, eup1, elo2, eup2;
  int success;
};

// Bounds 0.3 and 4.7 become 1 and 4. In the last case both bounds lie 5e-7 from an integer, inside
// the 1e-6 passed to zanibtt_, so they stay as they are and success remains 0.
const RoundCase kRound[] = {
    {"integer_bounds_rounded_inward", 0, 0.3, 4.7, 0.3, 4.7, 1, 4, 0.3, 4.7, 1},
    {"outside_band_kept", 0, -40000.5, 2.2, 0, 1, -40000.5, 2, 0, 1, 1},
    {"integer_auxiliary_rounded", 2, 0, 1, 0.3, 4.7, 0, 1, 1, 4, 1},
    {"within_tolerance_kept", 0, 0.0000005, 3.9999995, 0, 1, 0.0000005, 3.9999995, 0, 1, 0},
};

class IntegerRounding : public ::testing::TestWithParam<RoundCase> {};

TEST_P(IntegerRounding, RoundsIntegerVariablesOnly) {
  const RoundCase& c = GetParam();
  reducemodel::setModel(2, 2, {});
  zanspace.numint = 1;
  zanspace.typeofvar(1) = 2;
  zanspace.typeofvar(2) = c.typeofvar;
  Array1<double> lo = reducetest::vec({c.lo1, c.lo2}), up = reducetest::vec({c.up1, c.up2});
  int success = 0;
  zanibtt_(lo, up, 1e-6, 1, success, 0, 90, 2);
  EXPECT_DOUBLE_EQ(lo(1), c.elo1);
  EXPECT_DOUBLE_EQ(up(1), c.eup1);
  EXPECT_DOUBLE_EQ(lo(2), c.elo2);
  EXPECT_DOUBLE_EQ(up(2), c.eup2);
  EXPECT_EQ(success, c.success);
}

INSTANTIATE_TEST_SUITE_P(Zanibtt, IntegerRounding, ::testing::ValuesIn(kRound),
                         [](const auto& i) { return std::string(i.param.name); });

class BinaryStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    reducemodel::setModel(4, 4, {});
    zanspace.numint = 3;
    for (int i = 1; i <= 3; ++i) zanspace.typeofvar(i) = 1;
    // 9 is none of the statuses 0, 1 and 2, so an entry that zancitinit_ fails to write shows up.
    reducemodel::ints(zanspace.binstat, {9, 9, 9});
    implications.clear();
    fixings.clear();
  }
};

// Status 0 or 1 means fixed at that value and 2 means still free. Bounds need not be exact: an
// upper of 0.000001 counts as 0 and a lower of 0.99999 as 1.
TEST_F(BinaryStatus, InitialisedFromTheBox) {
  const Array1<double> lo = reducetest::vec({0, 0.99999, 0, 0}),
                       up = reducetest::vec({0.000001, 1, 1, 1});
  zancitinit_(lo, up);
  EXPECT_EQ(zanspace.binstat(1), 0);
  EXPECT_EQ(zanspace.binstat(2), 1);
  EXPECT_EQ(zanspace.binstat(3), 2);
}

TEST_F(BinaryStatus, FixingPropagatesThroughImplicationsInAnotherSweep) {
  Array1<double> lo = reducetest::vec({0, 0, 0, 0}), up = reducetest::vec({1, 1, 1, 1});
  zancitinit_(lo, up);
  implications = {{3, 0, 1}};  // x3 = 0 implies x1 = 0, recorded in the next sweep
  up(3) = 0;                   // the pass fixed x3 at 0
  int changed = 0;
  zancitred_(lo, up, changed);
  EXPECT_EQ(changed, 1);
  EXPECT_DOUBLE_EQ(up(1), 0);
  EXPECT_EQ(zanspace.binstat(3), 0);
  EXPECT_EQ(zanspace.binstat(1), 0);
  EXPECT_EQ(zanspace.binstat(2), 2);
  // One call for each newly fixed binary: x3 first, then x1, whose upper bound fell only through
  // the call for x3.
  ASSERT_EQ(fixings.size(), 2u);
  EXPECT_EQ(fixings[0], std::make_pair(3, 0));
  EXPECT_EQ(fixings[1], std::make_pair(1, 0));
}

// The status of x2 is still recorded, but changed reports only bounds moved by implications, and
// the table is empty here.
TEST_F(BinaryStatus, FixingWithoutConsequencesKeepsTheFlag) {
  Array1<double> lo = reducetest::vec({0, 0, 0, 0}), up = reducetest::vec({1, 1, 1, 1});
  zancitinit_(lo, up);
  lo(2) = 1;
  int changed = 0;
  zancitred_(lo, up, changed);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(zanspace.binstat(2), 1);
}

}  // namespace
