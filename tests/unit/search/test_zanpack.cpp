/*
 * Checks the routines that pack values into buffers of doubles: mixed vectors of bits, 32-bit
 * integers and doubles, fields of one or two bits, and a basis record that may follow an integer
 * solution. The tests store known data and compare what is read back, and some copy out raw words
 * with memcpy to pin the layout itself. The mixed vectors carry no counts, so store and retrieve
 * must get the same counts and index lists, whereas the basis record holds its own number of cuts.
 * Array1 and the index lists count from 1, the raw buffers from 0.
 */
#include "newsolver/search/zanpack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "search_test_util.h"

namespace {

using searchtest::ints;
using searchtest::kNaN;
using searchtest::reals;

class Packing : public ::testing::Test {
 protected:
  // The read-back of capped integers uses zanspace.infinity, which one test below lowers to 1e20,
  // so every test begins with a fresh state.
  void SetUp() override { searchtest::freshState(); }
};

// Stores one value of one kind at variable 1 and reads it back.
double roundTrip(int kind, double v, int mode, std::vector<double>* words = nullptr) {
  std::vector<double> vec(4, 0.0);
  const Array1<double> x = reals({v});
  const Array1<int> one = ints({1});
  const Array1<int> none;
  // Exactly one of the three counts is 1, chosen by kind, so the same one-entry list can be passed
  // for all three sections.
  zanstorevalues_(vec.data(), x, 1e-5, kind == 0 ? 1 : 0, one, kind == 1 ? 1 : 0, one,
                  kind == 2 ? 1 : 0, one, mode);
  // No case expects -7, so an entry that the retrieval failed to write would show up.
  Array1<double> back = reals({-7});
  zanretrievevalues_(vec.data(), back, kind == 0 ? 1 : 0, one, kind == 1 ? 1 : 0, one,
                     kind == 2 ? 1 : 0, one);
  if (words) *words = vec;
  return back(1);
}

// One value to pack and the value expected back, with the tolerance 1e-5 that roundTrip passes.
struct StoreCase {
  const char* name;
  int kind;  // 0 binary, 1 general integer, 2 continuous
  double v;
  // 1 treats v as a lower bound and rounds up, 0 treats it as an upper bound and rounds down;
  // other modes do not round as bounds.
  int mode;
  double back;
};

const StoreCase kStores[] = {
    {"binary_lower_rounds_up", 0, 0.3, 1, 1},
    {"binary_upper_rounds_down", 0, 0.7, 0, 0},
    {"binary_lower_within_tol_stays", 0, 0.000004, 1, 0},
    {"integer_lower_within_tol", 1, 2.000004, 1, 2},
    {"integer_lower_up", 1, 2.3, 1, 3},
    {"integer_upper_down", 1, 2.7, 0, 2},
    {"integer_upper_within_tol", 1, 2.999995, 0, 3},
    {"integer_other_mode_truncates", 1, -2.7, 5, -2},
    {"integer_negative_lower", 1, -2.5, 1, -2},
    {"integer_cap_reads_as_infinity", 1, 1e51, 0, 1e51},
    {"integer_negative_cap_reads_as_infinity", 1, -1e51, 1, -1e51},
    {"integer_nan_reads_as_infinity", 1, kNaN, 1, 1e51},
    {"integer_large_finite_kept", 1, 2147483646, 1, 2147483646},
    {"continuous_unchanged", 2, 2.3, 1, 2.3},
};

TEST_F(Packing, StoresAndRetrievesEachKind) {
  for (const StoreCase& c : kStores) EXPECT_DOUBLE_EQ(roundTrip(c.kind, c.v, c.mode), c.back) << c.name;
}

TEST_F(Packing, CapsAreStoredAsLargestInt32) {
  // The caps are symmetric, plus and minus 2147483647, and NaN takes the positive one. The largest
  // finite integer that survives is therefore 2147483646, as in the table above.
  const double cases[][2] = {{1e51, 2147483647.0}, {-1e51, -2147483647.0}, {kNaN, 2147483647.0}};
  for (const auto& c : cases) {
    std::vector<double> words;
    roundTrip(1, c[0], 2, &words);
    std::int32_t k;
    // Without binaries the integer section starts at byte 0, so the first four bytes are the
    // stored integer.
    std::memcpy(&k, words.data(), sizeof k);
    EXPECT_EQ(static_cast<double>(k), c[1]);
  }
  zanspace.infinity = 1e20;  // the read-back follows the infinity option
  EXPECT_DOUBLE_EQ(roundTrip(1, 1e51, 0), 1e20);
}

TEST_F(Packing, SpaceAndSectionOffsets) {
  EXPECT_EQ(zanstorespace_(0, 0, 0), 0);
  EXPECT_EQ(zanstorespace_(1, 0, 0), 1);
  // 65 bits need two 8-byte words, three 4-byte integers round up to two, and two doubles take
  // two.
  EXPECT_EQ(zanstorespace_(65, 3, 2), 2 + 2 + 2);
  // nbin = 0: the integers start at byte 0; ndisc odd: the doubles at the next 8-byte word.
  std::vector<double> vec(3, 0.0);
  const Array1<double> x = reals({5, 6, 7, 1.5});
  const Array1<int> none;
  zanstorevalues_(vec.data(), x, 1e-5, 0, none, 3, ints({1, 2, 3}), 1, ints({4}), 2);
  std::int32_t first;
  std::memcpy(&first, vec.data(), sizeof first);
  EXPECT_EQ(first, 5);
  // Three integers fill bytes 0 to 11, so the double starts at byte 16, which is vec[2].
  EXPECT_DOUBLE_EQ(vec[2], 1.5);
  // nbin = 1 still takes one 8-byte word before the integers.
  std::vector<double> v2(2, 0.0);
  zanstorevalues_(v2.data(), reals({1, 9}), 1e-5, 1, ints({1}), 1, ints({2}), 0, none, 2);
  std::int32_t k;
  std::memcpy(&k, reinterpret_cast<const unsigned char*>(v2.data()) + 8, sizeof k);
  EXPECT_EQ(k, 9);
}

TEST_F(Packing, RetrieveWritesOnlyListedEntries) {
  std::vector<double> vec(10, 0.0);
  Array1<double> x = reals({1, 0, 4, 2.5, 0, 1, 7});
  const Array1<int> bins = ints({2, 6}), discs = ints({3, 7}), conts = ints({4});
  zanstorevalues_(vec.data(), x, 1e-5, 2, bins, 2, discs, 1, conts, 2);
  // Variables 1 and 5 are in no list, so they must keep this -1 although x holds 1 and 0 there.
  Array1<double> back = reals({-1, -1, -1, -1, -1, -1, -1});
  zanretrievevalues_(vec.data(), back, 2, bins, 2, discs, 1, conts);
  const double want[] = {-1, 0, 4, 2.5, -1, 1, 7};
  for (int i = 1; i <= 7; ++i) EXPECT_DOUBLE_EQ(back(i), want[i - 1]) << i;
}

TEST_F(Packing, ManyBinariesAcrossBytesAndReuse) {
  std::mt19937 rng(5);
  const int nb = 130;
  std::vector<int> idx(nb);
  for (int i = 0; i < nb; ++i) idx[static_cast<std::size_t>(i)] = i + 1;
  const Array1<int> bins = ints(idx), none;
  // The buffer is not cleared between rounds, so a store that only set bits would leave ones from
  // the round before.
  std::vector<double> vec(static_cast<std::size_t>(zanstorespace_(nb, 0, 0)), 0.0);
  for (int round = 0; round < 3; ++round) {  // a reused slot holds only the new bits
    Array1<double> x;
    ASSERT_EQ(zanmem::zanchksizereal(x, nb), 0);
    for (int i = 1; i <= nb; ++i) x(i) = static_cast<double>(rng() % 2);
    zanstorevalues_(vec.data(), x, 1e-5, nb, bins, 0, none, 0, none, 2);
    Array1<double> back;
    ASSERT_EQ(zanmem::zanchksizereal(back, nb), 0);
    zanretrievevalues_(vec.data(), back, nb, bins, 0, none, 0, none);
    for (int i = 1; i <= nb; ++i) ASSERT_DOUBLE_EQ(back(i), x(i)) << round << " " << i;
  }
}

struct FieldSpaceCase {
  int n, b, words;
};

TEST_F(Packing, FieldSpace) {
  // The space is counted in 32-bit words and grows in blocks of eight, that is 256 bits: 129
  // fields of two bits need 258 bits and so take 16 words.
  const FieldSpaceCase cases[] = {{0, 1, 0}, {0, 2, 0}, {1, 2, 8},  {16, 2, 8},
                                  {129, 2, 16}, {256, 1, 8}, {257, 1, 16}};
  for (const auto& c : cases) EXPECT_EQ(zanspaceboundedintegers_(c.n, c.b), c.words) << c.n << "," << c.b;
}

TEST_F(Packing, FieldsRoundTripAndOverwrite) {
  std::mt19937 rng(11);
  for (int b : {1, 2}) {
    const int n = 300;
    std::vector<double> words(static_cast<std::size_t>(zanspaceboundedintegers_(n, b)), 0.0);
    for (int round = 0; round < 2; ++round) {
      Array1<int> v, back;
      ASSERT_EQ(zanmem::zanchksizeint(v, n), 0);
      ASSERT_EQ(zanmem::zanchksizeint(back, n), 0);
      // Draws from the full range of the field, 0 to 1 for one bit and 0 to 3 for two.
      for (int i = 1; i <= n; ++i) v(i) = static_cast<int>(rng() % (1u << b));
      zanstoreboundedintegers_(words.data(), v, n, b);
      zanretrieveboundedintegers_(words.data(), back, n, b);
      for (int i = 1; i <= n; ++i) ASSERT_EQ(back(i), v(i)) << b << " " << i;
    }
  }
  // Value i of two bits sits at bits 2i .. 2i + 1 of the 32-bit words.
  std::vector<double> w(4, 0.0);
  // Positions in the packed words count from 0, so v(1) takes the lowest two bits: 3 + 0 * 4 + 1 *
  // 16 + 2 * 64 = 147 = 0x93.
  Array1<int> v = ints({3, 0, 1, 2});
  zanstoreboundedintegers_(w.data(), v, 4, 2);
  std::uint32_t first;
  std::memcpy(&first, w.data(), sizeof first);
  EXPECT_EQ(first, 0x93u);  // 10 01 00 11
}

TEST_F(Packing, CompressedBasisRoundTrip) {
  const int ncols = 5, nroot = 3, ncuts = 17;
  // The leading 1 is the word for the number of cuts. Each of the three sections fits in one block
  // of 8 words, which gives 25 words, rounded up to 13 doubles.
  const int len = 1 + zanspaceboundedintegers_(ncols, 2) + zanspaceboundedintegers_(nroot, 2) +
                  zanspaceboundedintegers_(ncuts, 2);
  std::vector<double> rec(static_cast<std::size_t>((len + 1) / 2), 0.0);
  const Array1<int> cs = ints({0, 1, 2, 3, 1}), rs = ints({3, 2, 1});
  Array1<int> cuts;
  ASSERT_EQ(zanmem::zanchksizeint(cuts, ncuts), 0);
  for (int i = 1; i <= ncuts; ++i) cuts(i) = i % 4;
  zancompressbase_(rec.data(), cs, rs, cuts, ncols, nroot, ncuts);
  std::int32_t word0;
  std::memcpy(&word0, rec.data(), sizeof word0);
  EXPECT_EQ(word0, ncuts);
  Array1<int> cb, rb, kb;
  ASSERT_EQ(zanmem::zanchksizeint(cb, ncols), 0);
  ASSERT_EQ(zanmem::zanchksizeint(rb, nroot), 0);
  ASSERT_EQ(zanmem::zanchksizeint(kb, ncuts), 0);
  int got = 0;
  // The caller supplies the numbers of columns and root rows, but the number of cuts comes back in
  // got from word 0. The arrays must already be large enough, kb for all the cuts.
  zanuncompressbase_(rec.data(), cb, rb, kb, ncols, nroot, got);
  EXPECT_EQ(got, ncuts);
  for (int i = 1; i <= ncols; ++i) EXPECT_EQ(cb(i), cs(i));
  for (int i = 1; i <= nroot; ++i) EXPECT_EQ(rb(i), rs(i));
  for (int i = 1; i <= ncuts; ++i) EXPECT_EQ(kb(i), cuts(i));
}

TEST_F(Packing, IntegerSolutionBeforeTheBasis) {
  const int numint = 3;
  // The offset is in doubles: three integers take 12 bytes, which round up to two 8-byte words.
  EXPECT_EQ(8 * zanbasisoffset(numint), 16);  // bytes 0 .. 11 hold the integer solution
  std::vector<double> rec(12, 0.0);
  const Array1<int> sol = ints({4, -1, 7});
  double* basis = rec.data() + zanbasisoffset(numint);
  zancompressbase_(basis, ints({2}), ints({1}), Array1<int>{}, 1, 1, 0);
  // The solution is written after the basis on purpose of the check below: if it ran past its 16
  // bytes, it would overwrite the cut count in the basis's first word.
  zansaveintsol_(rec.data(), sol, numint);
  Array1<int> back = ints({0, 0, 0});
  zangetintsol_(rec.data(), back, numint);
  for (int i = 1; i <= numint; ++i) EXPECT_EQ(back(i), sol(i));
  Array1<int> cb = ints({0}), rb = ints({0}), kb;
  int ncuts = -1;
  zanuncompressbase_(basis, cb, rb, kb, 1, 1, ncuts);  // the solution did not touch the basis
  EXPECT_EQ(ncuts, 0);
  EXPECT_EQ(cb(1), 2);
  EXPECT_EQ(rb(1), 1);
}

// Packing a node's box rounds integer bounds inward only as far as integers allow: every
// integer point of the box stays inside the box read back.
TEST_F(Packing, IntegerPointsOfTheBoxSurvive) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> u(-1000, 1000), share(0, 1);
  std::vector<double> lov(1, 0.0), upv(1, 0.0);
  const Array1<int> one = ints({1}), none;
  for (int t = 0; t < 3000; ++t) {
    const double x = std::round(u(rng));
    // The bounds lie up to 2.5 outside x on either side. For x = 7, a box from 5.2 to 8.4 should
    // be read back as 6 to 8, which still holds 7.
    Array1<double> lo = reals({x - share(rng) * 2.5}), up = reals({x + share(rng) * 2.5});
    // Lower bounds need mode 1 and upper bounds mode 0; swapped, the rounding would go outward and
    // widen the box.
    zanstorevalues_(lov.data(), lo, 1e-5, 0, none, 1, one, 0, none, 1);
    zanstorevalues_(upv.data(), up, 1e-5, 0, none, 1, one, 0, none, 0);
    zanretrievevalues_(lov.data(), lo, 0, none, 1, one, 0, none);
    zanretrievevalues_(upv.data(), up, 0, none, 1, one, 0, none);
    ASSERT_LE(lo(1), x) << t;
    ASSERT_GE(up(1), x) << t;
  }
}

}  // namespace
