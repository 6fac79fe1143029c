/*
 * Checks how zannlpchkdomains_ cuts the boxes of a logarithm, power or monomial term down to where
 * the term is defined. Each table row becomes a named test that sets up a two-variable model,
 * writes one term into the global zanspace, calls the function and compares both boxes and the
 * change flag. The term has to be in zanspace before the call, because only the bounds are passed
 * as arguments.
 */
#include <gtest/gtest.h>

#include <string>

#include "newsolver/reduce/zanreduce.h"
#include "reduce_model.h"

namespace {

/// A term kind on variables 1 (argument or exponent) and 2 (result) with their
/// boxes.
struct DomainCase {
  const char* name;
  int kind;      // 1 logarithm, 2 power, 3 monomial
  double param;  // base or exponent
  int integerArg;
  double lo1, up1, lo2, up2;
  // Expected bounds after the call. A lower bound above its upper bound is a valid expectation and
  // stands for an empty domain.
  double elo1, eup1, elo2, eup2;
  int changed;
};

// An exponent close to an integer counts as integral, so 3.000000001 keeps negative arguments,
// while 0.5 raises the lower bound from -4 to 0. Of the fractions, 1/3 keeps the box and 2/3 is
// clamped.
const DomainCase kDomains[] = {
    {"log_argument_clamped", 1, 0, 0, -5, 3, -9, 9, 0, 3, -9, 9, 1},
    {"log_argument_below_zero_empties", 1, 0, 0, -5, -1, -9, 9, 0, -1, -9, 9, 1},
    // 0^x is 1 at x = 0: y keeps [0, 1] while x may be 0.
    {"zero_base_exponent_may_be_zero", 2, 0, 0, -2, 4, -1, 7, 0, 4, 0, 1, 1},
    {"zero_base_positive_exponent_fixes_y", 2, 0, 0, 1, 4, -1, 7, 1, 4, 0, 0, 1},
    {"tiny_base_counts_as_zero", 2, 1e-16, 0, -2, 4, -1, 7, 0, 4, 0, 1, 1},
    {"small_positive_base_untouched", 2, 2e-15, 0, -2, 4, -1, 7, -2, 4, -1, 7, 0},
    {"negative_base_continuous_exponent", 2, -2, 0, 0, 5, -9, 9, 1, -1, -9, 9, 1},
    {"negative_base_integer_exponent", 2, -2, 1, 0, 5, -9, 9, 0, 5, -9, 9, 0},
    {"integral_exponent", 3, 2, 0, -4, 9, -9, 99, -4, 9, -9, 99, 0},
    {"nearly_integral_exponent", 3, 3.000000001, 0, -4, 9, -9, 99, -4, 9, -9, 99, 0},
    {"square_root_clamped", 3, 0.5, 0, -4, 9, -9, 99, 0, 9, -9, 99, 1},
    {"two_and_a_half_clamped", 3, 2.5, 0, -4, 9, -9, 99, 0, 9, -9, 99, 1},
    {"odd_denominator_kept", 3, 1.0 / 3, 0, -4, 9, -9, 99, -4, 9, -9, 99, 0},
    {"two_thirds_reads_even", 3, 2.0 / 3, 0, -4, 9, -9, 99, 0, 9, -9, 99, 1},
};

class DomainClamp : public ::testing::TestWithParam<DomainCase> {};

TEST_P(DomainClamp, ClampsToTheTermDomain) {
  const DomainCase& c = GetParam();
  reducemodel::setModel(2, 1, {});
  ZanSpace& z = zanspace;
  z.typeofvar(1) = c.integerArg ? 2 : 0;
  if (c.kind == 1) {
    z.mlog = 1;
    reducemodel::ints(z.logx, {1});
    reducemodel::ints(z.logy, {2});
  } else if (c.kind == 2) {
    z.mpow = 1;
    reducemodel::ints(z.powx, {1});
    reducemodel::ints(z.powy, {2});
    reducemodel::reals(z.powp, {c.param});
  } else {
    z.mmono = 1;
    reducemodel::ints(z.monox, {1});
    reducemodel::ints(z.monoy, {2});
    reducemodel::reals(z.monop, {c.param});
  }
  Array1<double> lo = reducetest::vec({c.lo1, c.lo2}), up = reducetest::vec({c.up1, c.up2});
  // Neither 0 nor 1, so a call that leaves the flag unwritten fails even where no change is
  // expected.
  int changed = 7;
  zannlpchkdomains_(lo, up, 2, changed);
  EXPECT_DOUBLE_EQ(lo(1), c.elo1);
  EXPECT_DOUBLE_EQ(up(1), c.eup1);
  EXPECT_DOUBLE_EQ(lo(2), c.elo2);
  EXPECT_DOUBLE_EQ(up(2), c.eup2);
  EXPECT_EQ(changed, c.changed);
}

INSTANTIATE_TEST_SUITE_P(Zannlpchkdomains, DomainClamp, ::testing::ValuesIn(kDomains),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(DomainClampNoTerms, ChangesNothing) {
  reducemodel::setModel(2, 2, {});
  Array1<double> lo = reducetest::vec({-1, -2}), up = reducetest::vec({1, 2});
  // Starts at 1 to show that the flag is cleared when there is no term.
  int changed = 1;
  zannlpchkdomains_(lo, up, 2, changed);
  EXPECT_EQ(changed, 0);
  EXPECT_DOUBLE_EQ(lo(1), -1);
}

}  // namespace
