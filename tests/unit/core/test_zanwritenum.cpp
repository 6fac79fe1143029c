/*
 * Checks how single integers and reals are written without padding, each followed by one blank.
 * Two helpers capture the screen unit around one call and return the raw text, which is compared
 * with two tables of cases. The last test mixes both writers with a free-format write to show that
 * they leave the line open.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanunits.h"

namespace {

std::string writtenInt(int v) {
  zanio::startcapture(zanio::kScreen);
  zanwriteint_(zanio::kScreen, v);
  return zanio::endcapture(zanio::kScreen);
}

std::string writtenReal(double x, int k) {
  zanio::startcapture(zanio::kScreen);
  zanwritereal_(zanio::kScreen, x, k);
  return zanio::endcapture(zanio::kScreen);
}

struct IntCase {
  const char* name;
  int v;
  const char* text;
};

// The most negative int has no positive counterpart, so it would break a routine that negates
// first and takes the digits afterwards.
constexpr IntCase kInts[] = {
    {"zero", 0, "0 "},
    {"negative", -7, "-7 "},
    {"seven_digits", 1234567, "1234567 "},
    {"ten_digits", 2147483647, "2147483647 "},
    {"most_negative", std::numeric_limits<int>::min(), "-2147483648 "},
};

class WriteInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(WriteInt, NoLeadingBlanksThenOneBlank) {
  EXPECT_EQ(writtenInt(GetParam().v), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Zanwritenum, WriteInt, ::testing::ValuesIn(kInts),
                         [](const auto& i) { return std::string(i.param.name); });

struct RealCase {
  const char* name;
  double x;
  int k;
  const char* text;
};

// Decimals are cut and trailing zeros dropped: ten decimals of 0.123456789012345 give
// 0.1234567890, printed without the last zero. 0.37 has no exact binary form, yet must not be cut
// to 0.36. The exponent form takes over somewhere between 3000000000.25 and 2e10.
constexpr RealCase kReals[] = {
    {"one_decimal", 12.5, 2, "12.5 "},
    {"leading_zero_decimal", 12.05, 2, "12.05 "},
    {"decimals_cut_not_rounded", 12.999, 2, "12.99 "},
    {"whole_number", 3.0, 2, "3 "},
    {"negative_fraction", -0.5, 2, "-0.5 "},
    {"all_decimals_zero", 0.004, 2, "0 "},
    {"large_uses_exponent_form", 2.5e10, 2, "0.250000000000E+11 "},
    {"large_negative_sign_in_field", -2e10, 2, "-.200000000000E+11 "},
    {"just_below_exponent_form", 3000000000.25, 2, "3000000000.25 "},
    {"no_decimals", 3.99, 0, "3 "},
    {"negative_no_decimals", -3.99, -1, "-3 "},
    {"precision_capped_at_ten", 0.123456789012345, 15, "0.123456789 "},
    {"ten_is_the_cap", 0.123456789012345, 10, "0.123456789 "},
    {"cpu_time", 0.37, 2, "0.37 "},
    {"small_fraction_three_places", 1.0625, 3, "1.062 "},
    {"zero", 0.0, 2, "0 "},
    {"not_a_number", std::numeric_limits<double>::quiet_NaN(), 2, "NaN "},
};

class WriteReal : public ::testing::TestWithParam<RealCase> {};

TEST_P(WriteReal, ShortestFormThenOneBlank) {
  const RealCase& c = GetParam();
  EXPECT_EQ(writtenReal(c.x, c.k), c.text);
}

INSTANTIATE_TEST_SUITE_P(Zanwritenum, WriteReal, ::testing::ValuesIn(kReals),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Zanwritenum, LineStaysOpenForTheCaller) {
  zanio::startcapture(zanio::kScreen);
  zanwriteint_(zanio::kScreen, 4);
  zanwritereal_(zanio::kScreen, 1.5, 2);
  zanio::writefree(zanio::kScreen, {" "});
  // The free-format write adds two blanks, one more than the item it was given, and ends the line.
  EXPECT_EQ(zanio::endcapture(zanio::kScreen), "4 1.5   \n");
}

}  // namespace
