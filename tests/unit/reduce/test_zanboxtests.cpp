/*
 * Checks the routines that judge a box of variable ranges: which range is empty, how tiny
 * crossings are closed, whether a point is integral, whether the box has shrunk to a point, and
 * how wide it is. Two tables of named cases feed the loops, and the name is printed when a case
 * fails. Tolerances and the debug level are read from the shared zanspace, so the fixture resets
 * it before each test. NaN bounds have cases of their own, since they count neither as empty nor
 * as wide.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "newsolver/core/zanunits.h"
#include "newsolver/reduce/zanbound.h"
#include "reduce_test_util.h"

namespace {

using reducetest::kNaN;
using reducetest::vec;

class BoxTests : public ::testing::Test {
 protected:
  void SetUp() override { reducetest::freshState(); }
};

struct CrossCase {
  const char* name;
  std::vector<double> lo, up;
  // The 1-based index of the first empty range, or 0 when there is none.
  int first;               // zaninf_
  std::vector<double> expandedLo;  // lower bounds after zaninfexpand_
};

// The tolerance lies between the two crossings of 5e-7 and 2e-6. The smaller one is not reported,
// and expanding pulls the lower bound down to 1; the larger one is reported and its bounds stay as
// they are.
const CrossCase kCrossings[] = {
    {"not_empty", {0, 1}, {1, 1}, 0, {0, 1}},
    {"tiny_crossing_is_closed", {1 + 5e-7}, {1}, 0, {1}},
    {"crossing_beyond_tolerance_reported", {1 + 2e-6}, {1}, 1, {1 + 2e-6}},
    {"smallest_index_of_several", {0, 3, 5}, {1, 2, 4}, 2, {0, 3, 5}},
    {"nan_bound_never_empty", {kNaN, 0}, {0, 1}, 0, {kNaN, 0}},
};

Array1<double> fromVector(const std::vector<double>& v) {
  Array1<double> a;
  EXPECT_EQ(zanmem::zanchksizereal(a, static_cast<int>(v.size())), 0);
  for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<int>(i) + 1) = v[i];
  return a;
}

TEST_F(BoxTests, EmptyRangesAndTinyCrossings) {
  for (const CrossCase& c : kCrossings) {
    Array1<double> lo = fromVector(c.lo), up = fromVector(c.up);
    const int k = static_cast<int>(c.lo.size());
    EXPECT_EQ(zaninf_(lo, up, k), c.first) << c.name;
    zaninfexpand_(lo, up, k);
    for (int i = 1; i <= k; ++i) {
      const double want = c.expandedLo[static_cast<std::size_t>(i - 1)];
      // NaN never equals itself, so it needs its own check.
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(lo(i))) << c.name;
      } else {
        EXPECT_DOUBLE_EQ(lo(i), want) << c.name << " variable " << i;
      }
    }
    // Expanding must not change the verdict, neither hiding a real crossing nor creating one.
    EXPECT_EQ(zaninf_(lo, up, k), c.first) << c.name << " after expanding";
  }
}

TEST_F(BoxTests, EmptyRangeTraceOnTheDebugUnit) {
  zanspace.debug = 10;
  zanio::startcapture(zanspace.dout);
  EXPECT_EQ(zaninf_(vec({0, 3}), vec({1, 2}), 2), 2);
  const std::string out = zanio::endcapture(zanspace.dout);
  EXPECT_EQ(out,
            " >>> entered zaninf\n"
            " >>> zaninf =                              2\n"
            " >>> exiting zaninf\n");
}

struct IntCase {
  const char* name;
  double abstol, reltol, x;
  int integral;
};

// A value passes if either tolerance accepts it: 100000.05 is 0.05 from an integer, far beyond
// 1e-5, but relative to its size that is about 5e-7, below 1e-6.
const IntCase kIntegral[] = {
    {"within_absolute", 1e-5, 0, 3.000005, 1},
    {"beyond_absolute", 1e-5, 0, 3.0001, 0},
    {"relative_tolerance_of_large_value", 1e-5, 1e-6, 100000.05, 1},
    {"half_rounds_away_from_zero", 1e-5, 0, 2.5, 0},
    {"negative_near_integer", 1e-5, 0, -4.000001, 1},
};

TEST_F(BoxTests, IntegralityNeedsBothTolerancesExceeded) {
  for (const IntCase& c : kIntegral) {
    zanspace.absintfeastol = c.abstol;
    zanspace.relintfeastol = c.reltol;
    // The value stands second, behind an integral 1, so the check must go past the first element.
    EXPECT_EQ(zanintfeas_(vec({1, c.x}), 2), c.integral) << c.name;
  }
  // With a count of 0 nothing is examined, so 0.5 does no harm.
  EXPECT_EQ(zanintfeas_(vec({0.5}), 0), 1);
}

TEST_F(BoxTests, CollapsedBoxAndWidths) {
  EXPECT_EQ(zanisapoint_(vec({0}), vec({5}), 0, 1e-8), 1);
  EXPECT_EQ(zanisapoint_(vec({0, 1}), vec({0.25, 1}), 2, 0.25), 1);  // width equal to tol
  EXPECT_EQ(zanisapoint_(vec({0, 1}), vec({0.5, 1}), 2, 0.25), 0);
  EXPECT_EQ(zanisapoint_(vec({kNaN}), vec({3}), 1, 0.25), 1);
  Array1<double> w = vec({-1, -1, -1});
  zanlength_(vec({0, 2, -1}), vec({1, 2, 3}), w, 2);
  EXPECT_DOUBLE_EQ(w(1), 1);
  EXPECT_DOUBLE_EQ(w(2), 0);
  EXPECT_DOUBLE_EQ(w(3), -1);  // beyond k: untouched
}

}  // namespace
