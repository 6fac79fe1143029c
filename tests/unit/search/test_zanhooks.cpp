// Hook 6: whatever the local search leaves undefined comes back as a defined coordinate.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "newsolver/core/zanspace.h"
#include "newsolver/search/zanhooks.h"
#include "search_test_util.h"

namespace {

using searchtest::freshState;
using searchtest::kNaN;
using searchtest::reals;

struct GuardCase {
  const char* name;
  double lo, up, x, want;
};

const std::vector<GuardCase> kGuard = {
    {"range_holding_zero_gives_zero", -3, 2, kNaN, 0},
    {"positive_range_gives_its_lower_bound", 2, 5, kNaN, 2},
    {"negative_range_gives_its_upper_bound", -5, -3, kNaN, -3},
    {"fixed_range_gives_the_fixed_value", 4, 4, kNaN, 4},
    {"zero_at_a_bound_gives_zero", 0, 7, kNaN, 0},
    {"defined_coordinate_kept", 2, 5, 3.5, 3.5},
};

class Hook6Guard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(Hook6Guard, ReplacesUndefinedCoordinatesByTheOuterBounds) {
  const GuardCase& c = GetParam();
  freshState();
  ZanSpace& s = zanspace;
  // A problem without nonlinear terms and without integers: the heuristics have nothing to
  // do, so the point comes back as the local search left it.
  s.n = s.norig = 1;
  s.ismilp = 1;
  s.numint = 0;
  Array1<double> outerlo = reals({c.lo}), outerup = reals({c.up});
  Array1<double> ylo = reals({c.lo}), yup = reals({c.up}), x = reals({c.x});
  Array1<double> ycopy = reals({0}), margloc = reals({0}), piloc = reals({0});
  zanuser6_(outerlo, outerup, ylo, yup, x, ycopy, margloc, piloc, 0, 1e51, 1, nullptr, 1, 0, 0,
            0, 0, 90, 0, 0, 0, 0, 0, 1e51);
  EXPECT_FALSE(std::isnan(x(1)));
  EXPECT_EQ(x(1), c.want);
}

INSTANTIATE_TEST_SUITE_P(Hooks, Hook6Guard, ::testing::ValuesIn(kGuard),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
