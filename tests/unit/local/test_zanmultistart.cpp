/*
 * Checks the estimate of the seconds still needed by the multi-start local searches, including the
 * -1 returned when no estimate can be made.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "newsolver/local/zanheur.h"

namespace {

struct EstimateCase {
  const char* name;
  double spent;
  int done, numloc, many, noimprove;
  double timeleft;
  int want;
};
// The time per search is multiplied by the smaller number left: 10 s for 2 searches is 5 s each,
// with 18 left by count but 4 - 1 = 3 by no improvement, giving 15. With numloc -1 the time left
// is returned in whole seconds.
const EstimateCase kEstimates[] = {
    {"searches_left_by_count", 10, 2, 20, 4, 1, 100, 15},
    {"searches_left_by_no_improvement", 10, 2, 20, 4, 3, 100, 5},
    {"no_searches_left", 3, 3, 3, 3, 1, 100, 0},
    {"time_mode_reports_time_left", 3, 3, -1, -1, 0, 42.7, 42},
    // No time measured yet: no estimate instead of a division by zero.
    {"no_time_spent", 0, 3, -1, -1, 0, 42, -1},
    {"nan_time_spent", std::numeric_limits<double>::quiet_NaN(), 3, 20, 4, 0, 42, -1},
    {"unlimited_time_left_is_capped", 1, 1, -1, -1, 0, 1e300, 2000000000},
};
class MultistartEstimate : public ::testing::TestWithParam<EstimateCase> {};
TEST_P(MultistartEstimate, SecondsLeft) {
  const EstimateCase& c = GetParam();
  EXPECT_EQ(zanpremultiestimate_(c.spent, c.done, c.numloc, c.many, c.noimprove, c.timeleft),
            c.want);
}
INSTANTIATE_TEST_SUITE_P(Pre, MultistartEstimate, ::testing::ValuesIn(kEstimates),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
