#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "option_test_util.h"

namespace {

using zantest::OptionTest;

struct CheckCase {
  const char* name;    // test name
  const char* option;  // option name as the caller passes it
  double in, out;
  std::vector<std::string> screen;
};

const std::string kSet = " and continuing.";

const CheckCase kChecks[] = {
    {"in_range_kept", "maxtime", 100, 100, {}},
    {"bound_itself_kept", "absintfeastol", 0.5, 0.5, {}},
    {"above_max_takes_default", "absintfeastol", 0.6, 1e-5,
     {" Supplied value of absintfeastol is above allowable maximum",
      " Setting absintfeastol to   0.10000000000000001E-04 " + kSet}},
    {"below_min_takes_default_not_clamped", "numloc", -2.5, -2,
     {" Supplied value of numloc is below allowable minimum",
      " Setting numloc to   -2.0000000000000000     " + kSet}},
    {"integer_checked_before_truncation", "results", 2.5, 1,
     {" Supplied value of results is above allowable maximum",
      " Setting results to    1.0000000000000000     " + kSet}},
    {"integer_fraction_inside_passes", "results", 0.5, 0.5, {}},
    {"maxiter_above_1e9", "maxiter", 1e10, -1,
     {" Supplied value of maxiter is above allowable maximum",
      " Setting maxiter to   -1.0000000000000000     " + kSet}},
    {"sdpsol_only_six", "sdpsol", 5, 6,
     {" Supplied value of sdpsol is below allowable minimum",
      " Setting sdpsol to    6.0000000000000000     " + kSet}},
    {"lpsol_refused_value", "lpsol", 2, 8,
     {" Supplied value of lpsol is unacceptable", " Setting lpsol to           8 " + kSet}},
    {"lpsol_six_and_zero_pass", "lpsol", 6, 6, {}},
    {"lpsol_fraction_passes", "lpsol", 7.5, 7.5, {}},
    {"nlpsol_refused_value", "nlpsol", 3, -1,
     {" Supplied value of nlpsol is unacceptable", " Setting nlpsol to          -1 " + kSet}},
    {"nlpsol_ipopt_kept", "nlpsol", 9, 9, {}},
    {"cutoff_above_1e99", "cutoff", 1e100, 1e51,
     {" Supplied value of cutoff is above allowable maximum",
      " Setting cutoff to   0.99999999999999999E+51 " + kSet}},
    {"internal_name_untouched", "debug", 5, 5, {}},
    {"unknown_name_untouched", "douprel", 77, 77, {}},
    {"padded_name_matches", "maxiter         ", 1e10, -1,
     {" Supplied value of maxiter is above allowable maximum",
      " Setting maxiter to   -1.0000000000000000     " + kSet}},
};

class RangeCheck : public OptionTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(RangeCheck, ReplacesWithMessages) {
  const CheckCase& c = GetParam();
  const std::string name = c.option;
  double v = c.in;
  auto lines = zantest::screenOf([&] { zanoptcheck_(int(name.size()), name, v, 1); });
  EXPECT_EQ(v, c.out);
  EXPECT_EQ(lines, c.screen);
}

TEST_P(RangeCheck, SilentWithoutPrintFlag) {
  const CheckCase& c = GetParam();
  const std::string name = c.option;
  double v = c.in;
  auto lines = zantest::screenOf([&] { zanoptcheck_(int(name.size()), name, v, 0); });
  EXPECT_EQ(v, c.out);
  EXPECT_TRUE(lines.empty());
}

INSTANTIATE_TEST_SUITE_P(Options, RangeCheck, ::testing::ValuesIn(kChecks),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(OptionTest, RangeCheckUsesOnlyTheFirstKCharacters) {
  double v = 1e10;
  zanoptcheck_(7, "maxiterXYZ", v, 0);
  EXPECT_EQ(v, -1);
}

}  // namespace
