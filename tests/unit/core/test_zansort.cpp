/*
 * Sorts index arrays by separate key arrays and checks the resulting order, the status and the
 * growth of the scratch arrays. The keys stay in place: after a sort, key(idx(1)), key(idx(2)) and
 * so on are in order. The sorts that report a status take their scratch from the global zanspace,
 * so the fixtures reset it before each test; the plain sorts get their stacks from the caller.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "core_test_util.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanutil.h"

namespace {

// Has no general body: int and double need different sizing calls, so each has its own
// specialisation, and another element type would fail to link.
template <class T>
Array1<T> array(const std::vector<T>& v);

template <>
Array1<int> array(const std::vector<int>& v) {
  Array1<int> a;
  EXPECT_EQ(zanmem::zanchksizeint(a, static_cast<int>(v.size())), 0);
  for (int i = 1; i <= static_cast<int>(v.size()); ++i) a(i) = v[static_cast<std::size_t>(i - 1)];
  return a;
}

template <>
Array1<double> array(const std::vector<double>& v) {
  Array1<double> a;
  EXPECT_EQ(zanmem::zanchksizereal(a, static_cast<int>(v.size())), 0);
  for (int i = 1; i <= static_cast<int>(v.size()); ++i) a(i) = v[static_cast<std::size_t>(i - 1)];
  return a;
}

Array1<int> identity(int n) {
  std::vector<int> v;
  for (int i = 1; i <= n; ++i) v.push_back(i);
  return array(v);
}

std::vector<int> contents(const Array1<int>& a, int n) {
  std::vector<int> v;
  for (int i = 1; i <= n; ++i) v.push_back(a(i));
  return v;
}

enum class Sort { kDecInt, kIncInt, kDecReal, kIncReal };

// expected lists positions in keys, not key values: for {3, 1, 2} in increasing order it is {2, 3,
// 1}, since the smallest key is at position 2.
struct SortCase {
  const char* name;
  Sort sort;
  std::vector<double> keys;  // integral values for the integer sorts
  std::vector<int> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

// Four equal keys come out as 1, 3, 2, 4, so the sort is not stable, and these cases pin that
// order of ties. INT_MAX beside INT_MIN would expose a comparison by subtraction, which overflows.
const SortCase kSorts[] = {
    {"decreasing_int_3_1_2", Sort::kDecInt, {3, 1, 2}, {1, 3, 2}},
    {"increasing_int_3_1_2", Sort::kIncInt, {3, 1, 2}, {2, 3, 1}},
    {"decreasing_real_3_1_2", Sort::kDecReal, {3, 1, 2}, {1, 3, 2}},
    {"increasing_real_3_1_2", Sort::kIncReal, {3, 1, 2}, {2, 3, 1}},
    {"four_equal_keys_decreasing", Sort::kDecInt, {4, 4, 4, 4}, {1, 3, 2, 4}},
    {"four_equal_real_keys_decreasing", Sort::kDecReal, {4, 4, 4, 4}, {1, 3, 2, 4}},
    {"four_equal_keys_increasing", Sort::kIncInt, {4, 4, 4, 4}, {1, 3, 2, 4}},
    {"one_key_unchanged", Sort::kIncInt, {5}, {1}},
    {"extreme_integers_increasing", Sort::kIncInt, {INT_MAX, INT_MIN, 0}, {2, 3, 1}},
    {"negative_reals_increasing", Sort::kIncReal, {-0.5, -2.25, 7.0, -2.0}, {2, 4, 1, 3}},
};

// Starts status at -1, so that a returned 0 must have been written by the sort. The integer sorts
// get their keys converted from double, which holds every 32-bit int exactly.
int runSort(const SortCase& c, Array1<int>& idx, int n) {
  int status = -1;
  if (c.sort == Sort::kDecInt || c.sort == Sort::kIncInt) {
    const Array1<int> key = array(std::vector<int>(c.keys.begin(), c.keys.end()));
    if (c.sort == Sort::kDecInt) zansortdecint_(key, idx, n, status);
    else zansortincint_(key, idx, n, status);
  } else {
    const Array1<double> key = array(c.keys);
    if (c.sort == Sort::kDecReal) zansortdecreal_(key, idx, n, status);
    else zansortincreal_(key, idx, n, status);
  }
  return status;
}

class IndexSort : public ::testing::TestWithParam<SortCase> {
 protected:
  void SetUp() override { zantest::resetState(); }
};

TEST_P(IndexSort, PermutesTheIndexArray) {
  const SortCase& c = GetParam();
  const int n = static_cast<int>(c.keys.size());
  // Starting from 1..n makes the result readable as positions in keys.
  Array1<int> idx = identity(n);
  EXPECT_EQ(runSort(c, idx, n), 0);
  EXPECT_EQ(contents(idx, n), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Zansort, IndexSort, ::testing::ValuesIn(kSorts),
                         [](const auto& i) { return std::string(i.param.name); });

class ZansortTest : public ::testing::Test {
 protected:
  void SetUp() override { zantest::resetState(); }
};

TEST_F(ZansortTest, ZeroElementsChangeNothing) {
  Array1<int> idx = array(std::vector<int>{9});
  const Array1<int> key = array(std::vector<int>{1});
  int status = -1;
  zansortdecint_(key, idx, 0, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(idx(1), 9);
  EXPECT_EQ(zanspace.intwork.size(), 0);  // nothing to sort: no scratch array either
}

TEST_F(ZansortTest, LongerSortsOrderTheKeysAndPermuteTheIndices) {
  std::vector<double> keys;
  // Gives whole keys from -50 to 50. As 101 is prime, the first 101 keys are distinct and the
  // other 99 repeat some of them, so ties occur in a longer sort too.
  for (int i = 0; i < 200; ++i) keys.push_back(std::fmod(i * 7919.0, 101.0) - 50.0);
  const Array1<double> key = array(keys);
  Array1<int> idx = identity(200);
  int status = -1;
  zansortincreal_(key, idx, 200, status);
  ASSERT_EQ(status, 0);
  std::vector<int> seen(201, 0);
  // Counts each index once; without this an idx filled with a single value would pass the order
  // check.
  for (int i = 1; i <= 200; ++i) ++seen[static_cast<std::size_t>(idx(i))];
  for (int i = 1; i <= 200; ++i) ASSERT_EQ(seen[static_cast<std::size_t>(i)], 1);
  for (int i = 2; i <= 200; ++i) ASSERT_LE(key(idx(i - 1)), key(idx(i)));
  // Starts from the increasing order left by the first sort, not from the identity.
  zansortdecreal_(key, idx, 200, status);
  for (int i = 2; i <= 200; ++i) ASSERT_GE(key(idx(i - 1)), key(idx(i)));
}

TEST_F(ZansortTest, ScratchArraysGrowByDoubling) {
  ASSERT_EQ(zanmem::zanchksizeint(zanspace.intwork, 10), 0);
  ASSERT_EQ(zanmem::zanchksizeint(zanspace.intwork2, 10), 0);
  std::vector<int> keys(25, 1);
  const Array1<int> key = array(keys);
  Array1<int> idx = identity(25);
  int status = -1;
  // 15 elements do not fit in 10, so the size doubles to 20.
  zansortdecint_(key, idx, 15, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(zanspace.intwork.size(), 20);
  EXPECT_EQ(zanspace.intwork2.size(), 20);
  zansortdecint_(key, idx, 25, status);
  EXPECT_EQ(zanspace.intwork.size(), 40);  // 2 x 20 is more than 25
  zantest::resetState();
  ASSERT_EQ(zanmem::zanchksizeint(zanspace.intwork, 10), 0);
  ASSERT_EQ(zanmem::zanchksizeint(zanspace.intwork2, 10), 0);
  zansortdecint_(key, idx, 25, status);
  // Doubling 10 gives 20, which is too short for 25, so the size needed is taken instead.
  EXPECT_EQ(zanspace.intwork.size(), 25);
}

TEST_F(ZansortTest, ScratchThatCannotGrowSortsNothing) {
  const Array1<int> key = array(std::vector<int>{1, 2, 3});
  Array1<int> idx = identity(3);
  // Set after key and idx are built, because they get their room through zanchksizeint as well.
  zanspace.intlengthlimit = 0;
  int status = -1;
  zansortincint_(key, idx, 3, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(contents(idx, 3), (std::vector<int>{1, 2, 3}));
}

TEST_F(ZansortTest, PlainSortsUseTheCallersStacks) {
  const Array1<int> key = array(std::vector<int>{1, 5, 3, 5, 2});
  Array1<int> idx = identity(5);
  Array1<int> right = identity(5);
  Array1<int> left = identity(5);
  zansorti_(key, idx, right, left, 5);
  // Key 5 occurs twice, so the order of the keys is checked rather than one exact permutation.
  for (int i = 2; i <= 5; ++i) EXPECT_GE(key(idx(i - 1)), key(idx(i)));
  EXPECT_EQ(zanspace.intwork.size(), 0);
  const Array1<double> rkey = array(std::vector<double>{0.5, -1.0, 2.0});
  Array1<int> ridx = identity(3);
  // The stacks are passed on with whatever the first sort left in them. The result is decreasing:
  // 2.0, 0.5, -1.0.
  zansortr_(rkey, ridx, right, left, 3);
  EXPECT_EQ(contents(ridx, 3), (std::vector<int>{3, 1, 2}));
}

}  // namespace
