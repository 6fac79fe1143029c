/*
 * Tables of inputs and expected results drive numeric helpers that find an empty variable range,
 * turn an upper bound into a fathoming threshold and raise numbers to powers. Each loop names the
 * failing case through the streamed text. The threshold also depends on the global
 * zanspace.objadd, so the test that varies it puts it back to 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core_test_util.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Array1 counts from 1, hence i starts at 1. The size check is an EXPECT because ASSERT macros
// need a function that returns void.
Array1<double> vec(std::initializer_list<double> v) {
  Array1<double> a;
  EXPECT_EQ(zanmem::zanchksizereal(a, static_cast<int>(v.size())), 0);
  int i = 1;
  for (double x : v) a(i++) = x;
  return a;
}

// first is the 1-based position of the first variable whose lower bound exceeds its upper one by
// more than the tolerance, 0 if there is none.
struct InfCase {
  const char* name;
  std::initializer_list<double> lo, up;
  int first;
};

TEST(EmptyBox, FirstVariableBeyondTheTolerance) {
  const InfCase cases[] = {
      {"not_empty", {0, 1}, {1, 1}, 0},
      {"within_tolerance", {1 + 5e-7, 0}, {1, 0}, 0},
      {"second_empty", {0, 2}, {1, 1}, 2},
      {"first_of_two", {3, 2}, {1, 1}, 1},
  };
  for (const InfCase& c : cases) {
    EXPECT_EQ(zaninf_(vec(c.lo), vec(c.up), static_cast<int>(c.lo.size())), c.first) << c.name;
  }
}

struct ZubCase {
  const char* name;
  double z, cutoff, epsr, epsa;
  int epsred;
  double objadd, expect;
};

TEST(FathomingThreshold, FollowsTheTolerances) {
  // The lower of the relative and absolute reductions is expected: z = 100 gives 100 / 1.01 =
  // 99.01, below 100 - 1e-6, while z = 0.001 gives 0.001 - 0.5. The relative one works on z +
  // objadd: (0 + 100) / 1.01 - 100 = -0.99. With z = -1 and epsr = 2 the divisor 1 - epsr is
  // negative, so the absolute one applies.
  const ZubCase cases[] = {
      {"off_gives_infinity", 5, 1e51, 1e-4, 1e-6, 0, 0, 1e51},
      {"at_cutoff", 12, 10, 1e-4, 1e-6, 1, 0, 10},
      {"positive_relative", 100, 1e51, 0.01, 1e-6, 1, 0, 100 / 1.01},
      {"negative_relative", -100, 1e51, 0.01, 1e-6, 1, 0, -100 / 0.99},
      {"absolute_dominates", 1e-3, 1e51, 1e-4, 0.5, 1, 0, 1e-3 - 0.5},
      {"constant_shifts_relative", 0, 1e51, 0.01, 1e-9, 1, 100, 100 / 1.01 - 100},
      {"epsr_one_or_more_on_nonpositive", -1, 1e51, 2, 0.1, 1, 0, -1.1},
  };
  for (const ZubCase& c : cases) {
    zanspace.objadd = c.objadd;
    EXPECT_DOUBLE_EQ(zanzubreduce_(c.z, c.cutoff, c.epsr, c.epsa, c.epsred), c.expect) << c.name;
  }
  zanspace.objadd = 0;
}

TEST(FathomingThreshold, NotANumberFallsBackToTheAbsoluteTolerance) {
  EXPECT_DOUBLE_EQ(zanzubreduce_(4, 1e51, kNaN, 0.5, 1), 3.5);
}

struct PowerCase {
  const char* name;
  double base, exponent, expect;
};

TEST(Power, Cases) {
  // An exponent 1e-7 away from 3 counts as 3 and gives 8, but one 1e-6 away from 2 is used as it
  // is.
  const PowerCase cases[] = {
      {"integer_square", 3, 2, 9},
      {"near_integer_exponent", 2, 3 + 1e-7, 8},
      {"negative_base_integer", -2, 3, -8},
      {"negative_integer_exponent", 2, -2, 0.25},
      {"e_base", 2.718281828, 2, std::exp(2.0)},
      {"general", 2, 0.5, std::sqrt(2.0)},
      {"zero_power_zero", 0, 0, 1},
      {"exponent_just_outside_integer_window", 4, 2 + 1e-6, std::pow(4.0, 2 + 1e-6)},
      {"base_just_outside_e_window", 2.718281828 + 1e-6, 2, std::pow(2.718281828 + 1e-6, 2.0)},
      {"negative_base_large_even_exponent", -1.0001, 2000 + 1e-7, std::pow(1.0001, 2000.0)},
      {"negative_base_large_odd_exponent", -1.0001, 2001, -std::pow(1.0001, 2001.0)},
  };
  for (const PowerCase& c : cases) EXPECT_DOUBLE_EQ(zanpower_(c.base, c.exponent), c.expect) << c.name;
  // NaN differs from itself, so EXPECT_DOUBLE_EQ could not check these.
  EXPECT_TRUE(std::isnan(zanpower_(kNaN, 2)));
  EXPECT_TRUE(std::isnan(zanpower_(2, kNaN)));
  EXPECT_TRUE(std::isnan(zanpower_(-2, 0.5)));
}

// b^x of a variable x is taken at x itself, next to an integer too; a base that is not
// positive has values at integers only, as in zanpower_.
TEST(Power, VariableExponent) {
  const PowerCase cases[] = {
      {"near_integer", 2, 3 + 1e-7, std::pow(2.0, 3 + 1e-7)},
      {"e_near_integer", 2.718281828, 2 - 8e-7, std::exp(2 - 8e-7)},
      {"steep_near_integer", std::exp(4.0), 1 + 8e-7, std::pow(std::exp(4.0), 1 + 8e-7)},
      {"negative_base_integer", -2, 3, -8},
      {"negative_base_near_integer", -2, 3 + 1e-7, -8},
  };
  for (const PowerCase& c : cases)
    EXPECT_DOUBLE_EQ(zanbasepower_(c.base, c.exponent), c.expect) << c.name;
  // The true value lies about 5.5e-7 above 8, so rounding the exponent would show here.
  EXPECT_NE(zanbasepower_(2, 3 + 1e-7), 8.0);
  EXPECT_TRUE(std::isnan(zanbasepower_(2, kNaN)));
}

}  // namespace
