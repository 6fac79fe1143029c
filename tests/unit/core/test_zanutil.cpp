/*
 * Covers small helpers: the random generator, the NaN and zero-vector tests, bounded conversion
 * between C strings and character buffers, and the printing of one matrix row. Only the generator
 * carries state from call to call, so its opening values are checked in child processes, while the
 * long-run test accepts whatever state it finds. The buffer tests fill the target with a marker
 * character first, which shows exactly how far a call writes.
 */
#include "newsolver/core/zanutil.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>

#include "core_test_util.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanunits.h"

namespace {

// Scaling an integer below 2^31 by a power of two is exact in a double, so the tests can compare
// with == and recover the integer state by division.
constexpr double kTwoToMinus31 = 1.0 / 2147483648.0;

// The generator keeps its state for the whole process, so the fresh-state sequences run in a
// process of their own (the threadsafe style starts the test binary again for them).
class ZanrandomFresh : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// From seed 1 the state becomes 65539. The next is 65539 * 65539 = 4295360521, which leaves 393225
// after taking off 2 * 2^31, and the third is 1769499. The seeds 5 and 0 have no effect, and &&
// keeps the three calls in order.
TEST_F(ZanrandomFresh, SeedOneGivesTheKnownSequenceAndLaterSeedsAreIgnored) {
  EXPECT_EXIT(
      {
        const bool ok = zanrandom_(1) == 65539 * kTwoToMinus31 &&
                        zanrandom_(5) == 393225 * kTwoToMinus31 &&
                        zanrandom_(0) == 1769499 * kTwoToMinus31;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Zero times 65539 stays zero, and a zero state still accepts a seed: the later 3 gives 3 * 65539
// = 196617.
TEST_F(ZanrandomFresh, SeedZeroKeepsReturningZero) {
  EXPECT_EXIT(
      {
        const bool ok = zanrandom_(0) == 0.0 && zanrandom_(0) == 0.0 &&
                        zanrandom_(3) == 196617 * kTwoToMinus31;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Zanrandom, EachValueIsTheLastTimes65539ModuloTwoToThe31) {
  // The seed counts only if no earlier call in this process has set the state, so the loop checks
  // the step from one value to the next and no fixed numbers.
  double x = zanrandom_(12345);
  for (int k = 0; k < 1000; ++k) {
    const auto state = static_cast<long long>(x / kTwoToMinus31);
    const double next = zanrandom_(777);
    ASSERT_GE(next, 0.0);
    ASSERT_LT(next, 1.0);
    // The product can come close to 2^47, which is why the state is held as long long.
    ASSERT_EQ(static_cast<long long>(next / kTwoToMinus31), (state * 65539) % 2147483648LL);
    x = next;
  }
}

TEST(Zanisnan, OnlyNotANumber) {
  EXPECT_EQ(zanisnan_(std::numeric_limits<double>::quiet_NaN()), 1);
  EXPECT_EQ(zanisnan_(std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(zanisnan_(-std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(zanisnan_(0.0), 0);
}

struct NonzeroCase {
  const char* name;
  std::array<double, 3> v;
  int n, expected;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NonzeroCase; a failure then shows the case name instead of raw bytes.
void PrintTo(const NonzeroCase& c, std::ostream* os) { *os << c.name; }

// An entry counts when its absolute value is above 1e-9, so exactly 1e-9 is still zero while
// -1.1e-9 is not.
constexpr NonzeroCase kNonzero[] = {
    {"entries_at_the_threshold", {1e-9, -1e-9, 1e-9}, 3, 0},
    {"one_entry_above", {1e-9, -1.1e-9, 0}, 3, 1},
    {"only_the_first_n_count", {0, 0, 5}, 2, 0},
    {"empty_vector", {5, 5, 5}, 0, 0},
};

class Zannonzero : public ::testing::TestWithParam<NonzeroCase> {};

TEST_P(Zannonzero, TellsAnAllZeroVector) {
  const NonzeroCase& c = GetParam();
  Array1<double> v;
  ASSERT_EQ(zanmem::zanchksizereal(v, 3), 0);
  for (int i = 1; i <= 3; ++i) v(i) = c.v[static_cast<std::size_t>(i - 1)];
  EXPECT_EQ(zannonzero_(v, c.n), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Zanutil, Zannonzero, ::testing::ValuesIn(kNonzero),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Zanstrings, LengthStopsAtTheNulOrAtN) {
  int len = -1;
  EXPECT_EQ(zanstringlength_("abc\0def", 7, len), 3);
  EXPECT_EQ(len, 3);
  EXPECT_EQ(zanstringlength_("abcdef", 4, len), 4);  // no NUL within the first n
  EXPECT_EQ(zanstringlength_("abc", 0, len), 0);
  EXPECT_EQ(len, 0);
}

TEST(Zanstrings, DecodeFillsTheBufferAndKeepsItsRest) {
  std::array<char, 8> buf;
  buf.fill('#');
  int len = -1;
  // The count of 20 is only an upper limit: copying stops at the NUL after 7 characters, and the
  // eighth place keeps its marker.
  zandecodestring_("res.lst", 20, buf, len);
  EXPECT_EQ(len, 7);
  EXPECT_EQ(std::string(buf.data(), 8), "res.lst#");
  buf.fill('#');
  zandecodestring_("res.lst", 3, buf, len);
  EXPECT_EQ(len, 3);
  EXPECT_EQ(std::string(buf.data(), 8), "res#####");
  zandecodestring_("longer than the buffer", 50, buf, len);
  EXPECT_EQ(len, 8);  // never beyond the buffer
  zandecodestring_("x", 0, buf, len);
  EXPECT_EQ(len, 0);
}

TEST(Zanstrings, EncodeEndsWithANul) {
  std::array<char, 6> s;
  s.fill('#');
  EXPECT_EQ(zanencodestring_("abcdef", 3, s), 4);
  EXPECT_EQ(std::string(s.data(), 4), std::string("abc\0", 4));
  EXPECT_EQ(zanencodestring_("abc", 0, s), 1);
  EXPECT_EQ(s[0], '\0');
  // Six places hold five characters and the NUL, and the returned length includes the NUL, as in
  // the 4 returned for "abc".
  EXPECT_EQ(zanencodestring_("abcdefgh", 8, s), 6);  // cut to the room left for the NUL
  EXPECT_EQ(std::string(s.data(), 6), std::string("abcde\0", 6));
}

TEST(Zanprintrow, WritesTheRowWithItsSidesAndValue) {
  zantest::resetState();
  Array1<double> a, lr, ur;
  Array1<int> ia, ja;
  ASSERT_EQ(zanmem::zanchksizereal(a, 4), 0);
  ASSERT_EQ(zanmem::zanchksizeint(ja, 4), 0);
  ASSERT_EQ(zanmem::zanchksizeint(ia, 3), 0);
  ASSERT_EQ(zanmem::zanchksizereal(lr, 2), 0);
  ASSERT_EQ(zanmem::zanchksizereal(ur, 2), 0);
  const double av[] = {9, 2.5, -1, 0.125};
  const int jv[] = {5, 1, 4, 7};
  for (int k = 1; k <= 4; ++k) {
    a(k) = av[k - 1];
    ja(k) = jv[k - 1];
  }
  // Row 1 is entry 1 alone and row 2 is entries 2 to 4. The sides of row 1 are not assigned, and
  // the expected text shows them as zero.
  ia(1) = 1;
  ia(2) = 2;
  ia(3) = 5;
  lr(2) = -1.5;
  ur(2) = 10;
  zanio::startcapture(zanio::kScreen);
  zanutil::zanprintrow(a, ia, ja, lr, ur, 2, zanio::kScreen, 3.14159);
  // Without the last argument the line with the value is left out. Numbers are cut to two decimals
  // without trailing zeros: 0.125 prints as +0.12 and 2.5 as +2.5.
  zanutil::zanprintrow(a, ia, ja, lr, ur, 1, zanio::kScreen);
  EXPECT_EQ(zanio::endcapture(zanio::kScreen),
            "row 2 of the form\n"
            "-.150000000000D+01 <= +2.5  x1 -1  x4 +0.12  x7  <= 10 \n"
            "with a value of 3.14 \n"
            "row 1 of the form\n"
            "0.000000000000D+00 <= +9  x5  <= 0 \n");
}

}  // namespace
