/*
 * Checks when zandel_ reports the gap between a lower bound l and an upper bound u as closed. Each
 * row runs on fresh shared state, since contol and objadd reach the function through zanspace and
 * not as arguments.
 */
#include "newsolver/core/zandel.h"

#include <gtest/gtest.h>

#include <string>

#include "core_test_util.h"
#include "newsolver/core/zanspace.h"

namespace {

struct DelCase {
  const char* name;
  double l, u, cutoff, epsa, epsr, contol, objadd;
  int closed;
};

// A gap of 0.05 at 1000 is 5e-5 in relative terms, under epsr 1e-4; the same gap at 0 closes only
// when objadd lifts the value to 1000. Once u equals the cutoff, the absolute tolerance no longer
// helps: l = 10 - 1e-7 stays open and l = 10 closes.
constexpr DelCase kDel[] = {
    {"equal_bounds_close", 5.0, 5.0, 1e51, 1e-6, 1e-4, 1e-5, 0.0, 1},
    {"within_absolute_tolerance", 5.0 - 5e-7, 5.0, 1e51, 1e-6, 0.0, 1e-5, 0.0, 1},
    {"outside_both_tolerances", 4.0, 5.0, 1e51, 1e-6, 1e-4, 1e-5, 0.0, 0},
    {"within_relative_tolerance", 999.95, 1000.0, 1e51, 1e-6, 1e-4, 1e-5, 0.0, 1},
    {"relative_uses_objective_constant", -0.05, 0.0, 1e51, 1e-6, 1e-4, 1e-5, 1000.0, 1},
    {"relative_without_constant_open", -0.05, 0.0, 1e51, 1e-6, 1e-4, 1e-5, 0.0, 0},
    {"cutoff_reached_needs_crossing", 10.0 - 1e-7, 10.0, 10.0, 1e-6, 1e-4, 1e-5, 0.0, 0},
    {"cutoff_reached_crossed", 10.0, 10.0, 10.0, 1e-6, 1e-4, 1e-5, 0.0, 1},
    {"no_point_proves_infeasible", 1e51, 1e51, 1e51, 1e-6, 1e-4, 1e-5, 0.0, 1},
    {"no_point_open_gap", -1e51, 1e51, 1e51, 1e-6, 1e-4, 1e-5, 0.0, 0},
};

class Del : public ::testing::TestWithParam<DelCase> {};

TEST_P(Del, ClosesGapAsTolerancesSay) {
  const DelCase& c = GetParam();
  zantest::resetState();
  zanspace.contol = c.contol;
  zanspace.objadd = c.objadd;
  EXPECT_EQ(zandel_(c.l, c.u, c.cutoff, c.epsa, c.epsr), c.closed);
  EXPECT_EQ(zanspace.objadd, c.objadd);
}

INSTANTIATE_TEST_SUITE_P(Zandel, Del, ::testing::ValuesIn(kDel),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
