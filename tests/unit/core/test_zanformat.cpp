/*
 * Pins the text layout of two writers, one driven by a Fortran-style format string and one
 * free-form, down to each blank and newline. Two tables hold the items and the exact expected
 * output; each row becomes a parameterized test that makes one call and compares the whole string.
 * A last loop joins the formatter to zanfmtint_, which builds a format from an integer.
 */
#include "newsolver/core/zanformat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "newsolver/core/zancore.h"

namespace {

using zanio::Item;

// advance says whether the last record is ended: true appends a newline, false leaves the line
// open with its trailing blanks kept. name becomes part of the test name, so it must be unique in
// its table and hold only letters, digits and underscores.
struct FormatCase {
  const char* name;
  const char* format;
  std::vector<Item> items;
  bool advance;
  std::string expected;
};

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Numeric fields give up optional parts before they overflow: 0.5 is 0.50 in F4.2 but .50 in F3.2,
// and a three-digit exponent drops its E, as in 0.1500-199. What still does not fit becomes stars
// across the full width. G picks its form after rounding: with 6 digits 999999.4 stays fixed as
// 999999., while 999999.7 rounds to 1000000 and prints as 0.100000E+07. The fixed form ends in
// four blanks where the exponent would stand, five with E3.
const std::vector<FormatCase>& formatCases() {
  // When items run out, output stops at the next data descriptor, so a literal before it is still
  // written; a colon stops it earlier. When items are left over, the format resumes on a new
  // record from its last group: (a, 2(1x, i2)) with v and 1 to 5 gives v 1 2, then 3 4, then 5. A
  // group repeated 0 times uses up no item, so resuming has to end after one empty record or it
  // would loop forever.
  static const std::vector<FormatCase> cases = {
      // I
      {"int_right_justified", "(I5)", {42}, true, "   42\n"},
      {"int_negative_fits", "(I3)", {-42}, true, "-42\n"},
      {"int_too_narrow_stars", "(I2)", {-42}, true, "**\n"},
      {"int_min_digits", "(I5.3)", {7}, true, "  007\n"},
      {"int_one_column_zero", "(I1)", {0}, true, "0\n"},
      {"int_minimal_width", "(I0)", {-1234}, true, "-1234\n"},
      {"int_ten_digits", "(I10)", {2147483647}, true, "2147483647\n"},
      // F
      {"fixed_rounds", "(F8.3)", {3.14159}, true, "   3.142\n"},
      {"fixed_keeps_leading_zero", "(F4.2)", {0.5}, true, "0.50\n"},
      {"fixed_drops_leading_zero", "(F3.2)", {0.5}, true, ".50\n"},
      {"fixed_negative_drops_zero", "(F4.2)", {-0.5}, true, "-.50\n"},
      {"fixed_overflow", "(F3.1)", {123.4}, true, "***\n"},
      {"fixed_no_decimals_has_point", "(F5.0)", {3.0}, true, "   3.\n"},
      {"fixed_infinity", "(F9.2)", {kInf}, true, " Infinity\n"},
      {"fixed_short_infinity", "(F4.2)", {-kInf}, true, "-Inf\n"},
      {"fixed_nan", "(F6.2)", {kNaN}, true, "   NaN\n"},
      // E
      {"exp_full_width", "(E18.12)", {2.5e10}, true, "0.250000000000E+11\n"},
      {"exp_sign_replaces_zero", "(E18.12)", {-2e10}, true, "-.200000000000E+11\n"},
      {"exp_zero", "(E12.4)", {0.0}, true, "  0.0000E+00\n"},
      {"exp_small_magnitude", "(E12.4)", {0.000123456}, true, "  0.1235E-03\n"},
      {"exp_three_digit_exponent_e3", "(E12.4E3)", {1.5e-200}, true, " 0.1500E-199\n"},
      {"exp_three_digit_exponent_no_letter", "(E10.4)", {1.5e-200}, true, "0.1500-199\n"},
      {"exp_exponent_too_wide", "(E9.2E1)", {1e10}, true, "*********\n"},
      {"exp_field_too_narrow", "(E7.2)", {-1.5e5}, true, "*******\n"},
      {"exp_rounding_carries", "(E10.3)", {9.9996}, true, " 0.100E+02\n"},
      {"exp_d_letter", "(d18.12)", {2.5e10}, true, "0.250000000000D+11\n"},
      // G
      {"general_fixed_range", "(G18.12)", {4.5}, true, " 4.50000000000    \n"},
      {"general_lower_edge", "(G14.6)", {0.1}, true, "  0.100000    \n"},
      {"general_below_lower_edge", "(G14.6)", {0.09999}, true, "  0.999900E-01\n"},
      {"general_upper_edge_fixed", "(G14.6)", {999999.4}, true, "   999999.    \n"},
      {"general_rounds_to_exponent", "(G14.6)", {999999.7}, true, "  0.100000E+07\n"},
      {"general_zero_fixed", "(G14.6)", {0.0}, true, "   0.00000    \n"},
      {"general_negative", "(G14.6)", {-2.25}, true, "  -2.25000    \n"},
      {"general_e3_fixed_five_blanks", "(G30.23E3)", {4.5}, true,
       " 4.5000000000000000000000     \n"},
      {"general_e3_exponent_form", "(G30.23E3)", {1e51}, true,
       "0.99999999999999999322095E+051\n"},
      {"general_big_bound", "(G18.12)", {1e51}, true, "0.100000000000E+52\n"},
      {"general_minus_big_bound", "(G18.12)", {-1e51}, true, "-.100000000000E+52\n"},
      {"general_integer_item", "(G5.2)", {12}, true, "   12\n"},
      // A, L, literals, positioning
      {"text_full_length", "(a)", {"abc"}, true, "abc\n"},
      {"text_right_justified", "(a5)", {"ab"}, true, "   ab\n"},
      {"text_cut_to_width", "(a2)", {"abc"}, true, "ab\n"},
      {"logical", "(L2)", {true}, true, " T\n"},
      {"literal_and_tab", "(' >>> ', a, t35, i3)", {"Objective value is:", 7}, true,
       " >>> Objective value is:            7\n"},
      {"repeat_group_literal", "(5('='))", {}, true, "=====\n"},
      {"blanks_before_text", "(3x, a55)", {"Intermediate result: solution may not be optimal."},
       true, "         Intermediate result: solution may not be optimal.\n"},
      {"tab_left_overwrites", "(a, t2, a)", {"abc", "X"}, true, "aXc\n"},
      {"tab_left_relative", "(a, tl1, a)", {"abc", "X"}, true, "abX\n"},
      {"tab_right", "(a, tr2, a)", {"a", "b"}, true, "a  b\n"},
      {"slash_ends_record", "(a, /, a)", {"x", "y"}, true, "x\ny\n"},
      {"empty_format_empty_line", "()", {}, true, "\n"},
      {"text_then_blanks_mixed", "(a, x, a, a, x, a)", {". Built:", "OSX", "-64", "stamp"}, true,
       ". Built: OSX-64 stamp\n"},
      {"repeated_data_descriptor", "(3i2)", {1, 2, 3}, true, " 1 2 3\n"},
      {"double_slashes", "(//, t15, a, //)", {"x"}, true, "\n\n              x\n\n\n"},
      {"nested_groups", "(' >>>',i5, 2(i5,2(1x,i2)))", {1, 2, 3, 4, 5, 6, 7}, true,
       " >>>    1    2  3  4    5  6  7\n"},
      {"logical_without_width", "(a, x, l)", {"flag", false}, true, "flag F\n"},
      {"progress_line", "(a, t2, i10, a, t19, i7, t34, a, t45, g14.6, t62, g14.6)",
       {"*", 5, "+", 3, "000:00:01", 1.5, 2.5}, true,
       std::string("*         5+") + std::string(6, ' ') + "      3" + std::string(8, ' ') +
           "000:00:01" + "  " + "   1.50000    " + "   " + "   2.50000    \n"},
      // items running out, reversion
      {"stops_before_item_descriptor", "(i3, ' and ', i3)", {1}, true, "  1 and \n"},
      {"colon_stops_at_once", "(i3, :, ' and ', i3)", {1}, true, "  1\n"},
      {"no_items_stops_at_first_data", "(/, ' >>> Better', a)", {}, false, "\n >>> Better"},
      {"reversion_whole_format", "(i3)", {1, 2, 3}, true, "  1\n  2\n  3\n"},
      {"reversion_last_group", "(a, 2(1x, i2))", {"v", 1, 2, 3, 4, 5}, true, "v  1  2\n  3  4\n  5\n"},
      {"group_inside_record", "(' >>>', i5, 4(1x, g18.12))", {3, 1.0, 2.0, 3.0, 4.0}, true,
       " >>>    3  1.00000000000      2.00000000000      3.00000000000      4.00000000000    \n"},
      {"empty_repeat_never_loops", "(a, 0(i3))", {"x", 1}, true, "x\n\n"},
      // advance = no
      {"open_line_keeps_trailing_blank", "(a10, x)", {"problem   "}, false, "problem    "},
      {"open_line_general_and_blank", "(g18.12, x)", {-1e51}, false, "-.100000000000E+52 "},
      {"computed_int_format", "(I3) ", {123}, false, "123"},
  };
  return cases;
}

class Formatter : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Formatter, WritesExpectedText) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(zanio::zanformat(c.format, zanio::Items(c.items), c.advance), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Zanformat, Formatter, ::testing::ValuesIn(formatCases()),
                         [](const auto& i) { return std::string(i.param.name); });

struct FreeCase {
  const char* name;
  std::vector<Item> items;
  std::string expected;
};

// A record that starts with text opens with one blank, and texts follow each other with nothing
// between. Each integer takes 12 columns, so 1 and 2 fill 24. A real takes 26, the last four blank
// in fixed form.
const std::vector<FreeCase>& freeCases() {
  // The double nearest to 1e51 lies just below it, so 17 digits show 0.99999999999999999E+51,
  // where the 12 digits of G18.12 round up to 0.100000000000E+52.
  static const std::vector<FreeCase> cases = {
      {"text_has_leading_blank", {">>> entered zanwriteheader1"}, " >>> entered zanwriteheader1\n"},
      {"texts_without_separator", {"ab", "cd"}, " abcd\n"},
      {"integer_in_eleven_columns", {5}, "           5\n"},
      {"text_then_integer", {"n =", -12}, " n =         -12\n"},
      {"two_integers", {1, 2}, "           1           2\n"},
      {"real_free_form", {1.5}, "    1.5000000000000000    \n"},
      {"real_exponent_form", {-1e51}, "  -0.99999999999999999E+51\n"},
      {"single_blank", {" "}, "  \n"},
  };
  return cases;
}

class FreeForm : public ::testing::TestWithParam<FreeCase> {};

TEST_P(FreeForm, WritesOneRecord) {
  const FreeCase& c = GetParam();
  EXPECT_EQ(zanio::zanfreeform(zanio::Items(c.items)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Zanformat, FreeForm, ::testing::ValuesIn(freeCases()),
                         [](const auto& i) { return std::string(i.param.name); });

// The compact writers build their integer formats from the digit count: every digit count
// must give a format that prints the number exactly, without blanks or stars.
TEST(ZanformatComputed, DigitCountFormatsPrintExactly) {
  // Most values sit beside a change in digit count, such as 9 and 10 or 999999999 and 1000000000,
  // where a width that is one off would show; 2147483647 is the largest 32-bit int.
  for (int v : {0, 9, 10, 99, 100, 12345, 999999999, 1000000000, 2147483647}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(zanio::zanformat(zanfmtint_(v), {v}, false), std::to_string(v));
  }
}

}  // namespace
