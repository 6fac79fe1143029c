/*
 * Tests three small preprocessing helpers by direct calls, without running a solve: the smallest
 * value of one row over a box, the remaining-time line, and the choice of variables whose bounds
 * are to be tightened. The first and third run from case tables whose names become the test names.
 * The time line is compared both as a returned string and as captured screen output.
 */
#include <gtest/gtest.h>

#include <string>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "heur_fixture.h"
#include "newsolver/local/zanheur.h"

namespace {

using zanheurtest::vec;
using zanheurtest::ivec;

// Row 1: 2x - 3y; row 2: empty.
struct BndCase {
  const char* name;
  int row;
  // x stays in [1, 4], so 2x - 3y is least at x = 1 and y = yup: 2 - 15 = -13 for yup = 5. With
  // yup = 1e21 the result is -1e51 instead, while ylo = -1e21 changes nothing because that side is
  // not used.
  double ylo, yup, want;
};
const BndCase kBnd[] = {
    {"finite_box", 1, 0, 5, -13},
    {"needed_bound_too_large", 1, 0, 1e21, -1e51},
    {"unneeded_bound_too_large", 1, -1e21, 5, -13},
    {"empty_row", 2, 0, 5, 0},
};
class ObjectiveBound : public ::testing::TestWithParam<BndCase> {};
TEST_P(ObjectiveBound, SmallestValueOverTheBox) {
  const BndCase& c = GetParam();
  zanspace = zaninitialspace_();
  const Array1<double> a = vec({2, -3});
  // One-based row starts: row 1 owns entries 1 to 2, and row 2 runs from 3 to 2, so it is empty.
  const Array1<int> ia = ivec({1, 3, 3}), ja = ivec({1, 2});
  const Array1<double> lo = vec({1, c.ylo}), up = vec({4, c.yup});
  EXPECT_EQ(zannlpbndobj_(a, ia, ja, c.row, lo, up), c.want);
}
INSTANTIATE_TEST_SUITE_P(Pre, ObjectiveBound, ::testing::ValuesIn(kBnd),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(PreEstimate, LineHasTheDigitsWithoutBlanks) {
  EXPECT_EQ(zannlpisaliveline_(1, 42),
            " Estimated remaining time for preprocessing LPs is 42 secs");
  EXPECT_EQ(zannlpisaliveline_(1, 0), " Estimated remaining time for preprocessing LPs is 0 secs");
  EXPECT_EQ(zannlpisaliveline_(2, 7), " Estimated remaining time for local search is 7 secs");
  zanio::startcapture(zanio::kScreen);
  zannlpisalive_(zanio::kScreen, 0, 42, 1);
  EXPECT_EQ(zanio::endcapture(zanio::kScreen),
            " Estimated remaining time for preprocessing LPs is 42 secs\n");
}

struct ObbtCase {
  const char* name;
  // A kind of 0 marks a linear variable, which is skipped among the originals (i = 3) but worked
  // on among the auxiliaries (i = 6).
  int i, kind;
  double lo, up;
  bool want;
};
// norig 4, numint 2: variables 1, 2 integer, 3, 4 continuous, 5.. auxiliary.
constexpr ObbtCase kObbt[] = {
    {"binary_skipped", 1, 1, 0, 1, false},
    {"integer_range_1_5_skipped", 2, 1, 0, 1.5, false},
    {"integer_wide_worked_on", 2, 1, 0, 10, true},
    {"huge_magnitude_worked_on", 3, 1, 1e12, 1e12 + 1, true},
    {"narrow_relative_range_skipped", 3, 1, 1000, 1005, false},
    {"linear_original_skipped", 3, 0, 0, 10, false},
    {"auxiliary_of_function_worked_on", 5, 20, 0, 10, true},
    {"auxiliary_negative_code_skipped", 5, -19, 0, 10, false},
    {"auxiliary_of_product_skipped", 6, 14, 0, 10, false},
    {"linear_auxiliary_worked_on", 6, 0, 0, 10, true},
    {"tiny_range_skipped", 4, 1, 0, 0.005, false},
};
class ObbtSelection : public ::testing::TestWithParam<ObbtCase> {};
TEST_P(ObbtSelection, WorksOnQualifyingVariables) {
  const ObbtCase& c = GetParam();
  EXPECT_EQ(zanpreobbtvar_(c.i, 4, 2, c.kind, c.lo, c.up), c.want);
}
INSTANTIATE_TEST_SUITE_P(Pre, ObbtSelection, ::testing::ValuesIn(kObbt),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
