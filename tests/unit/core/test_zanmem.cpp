/*
 * Tests the helpers that allocate and resize the program's arrays. A check call grows an array
 * that is too small and may drop its contents; a resize call sets the requested size and keeps the
 * common part. Both return 0 on success and 1 on refusal. They share limits and high-water marks
 * in the global zanspace, counted in units of storage, which is why the fixture resets that state
 * before a test. The parameterised suites take their cases from the tables above them; the
 * remaining tests cover two-dimensional arrays, size queries and heap sizing.
 */
#include "newsolver/core/zanmem.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

#include "core_test_util.h"
#include "newsolver/core/zanspace.h"

namespace {

class ZanmemTest : public ::testing::Test {
 protected:
  // Limits and marks are global, so without the reset a limit of 1 set by one test would make
  // allocations fail in the next.
  void SetUp() override { zantest::resetState(); }
};

// Allocates x with `have` elements 1..have holding 10, 20, 30, ... (nothing for have 0).
void arrange(Array1<double>& x, int have) {
  // An unallocated array has size 0. Asking the check for 0 elements would give an array of one
  // element instead, which is a different starting state.
  if (have == 0) return;
  ASSERT_EQ(zanmem::zanchksizereal(x, have), 0);
  for (int i = 1; i <= have; ++i) x(i) = 10.0 * i;
}

// In this table type, have 0 means unallocated, and limit counts units of 131072 reals, with -1
// for no limit. size_after and kept describe the array after a refusal too.
struct GrowCase {
  const char* name;
  int have, want, limit, rc, size_after, kept;  // kept: leading elements that must survive
};

// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the raw bytes of the struct.
void PrintTo(const GrowCase& c, std::ostream* os) { *os << c.name; }

// Sizes are rounded up to whole units: 131073 reals need two and fail under a limit of 1, unless
// the array already has that size, as then nothing is allocated. A successful growth has kept 0,
// because the check does not promise to carry the old contents over.
constexpr GrowCase kChkReal[] = {
    {"zero_on_empty_gives_one", 0, 0, -1, 0, 1, 0},
    {"never_shrinks_and_keeps_contents", 8, 3, -1, 0, 8, 8},
    {"same_size_keeps_contents", 8, 8, -1, 0, 8, 8},
    {"grows_to_exactly_the_request", 3, 8, -1, 0, 8, 0},
    {"negative_refused", 4, -1, -1, 1, 4, 4},
    {"limit_one_unit_accepts_131072", 0, 131072, 1, 0, 131072, 0},
    {"limit_one_unit_refuses_131073", 0, 131073, 1, 1, 0, 0},
    {"refused_growth_leaves_the_array", 5, 131073, 1, 1, 5, 5},
    {"limit_not_consulted_when_large_enough", 131073, 131073, 1, 0, 131073, 131073},
    {"no_limit_accepts_any_size", 0, 1 << 21, -1, 0, 1 << 21, 0},
};

class ChkSizeReal : public ZanmemTest, public ::testing::WithParamInterface<GrowCase> {};

TEST_P(ChkSizeReal, FollowsGrowthRule) {
  const GrowCase& c = GetParam();
  Array1<double> x;
  arrange(x, c.have);
  // The limit is set after arrange, so that a starting array of 131073 elements can exist under a
  // limit of one unit.
  zanspace.reallengthlimit = c.limit;
  EXPECT_EQ(zanmem::zanchksizereal(x, c.want), c.rc);
  EXPECT_EQ(zanmem::zangetsizereal(x), c.size_after);
  for (int i = 1; i <= c.kept; ++i) ASSERT_EQ(x(i), 10.0 * i) << "element " << i;
}

// The case name becomes part of the test name, so names must be unique within a table and consist
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Zanmem, ChkSizeReal, ::testing::ValuesIn(kChkReal),
                         [](const auto& i) { return std::string(i.param.name); });

// On success the kept count is the smaller of the old size and the new one, where a request for 0
// counts as 1: 8 to 3 keeps three, 5 to 0 keeps one. On refusal all the old elements stay. An
// equal size returns before the limit is looked at, and going from 131073 down to 131072 passes a
// limit of 1 because the new size is what counts.
constexpr GrowCase kResizeReal[] = {
    {"grow_5_to_8_keeps_1_to_5", 5, 8, -1, 0, 8, 5},
    {"shrink_8_to_3_keeps_1_to_3", 8, 3, -1, 0, 3, 3},
    {"zero_gives_one_keeping_the_first", 5, 0, -1, 0, 1, 1},
    {"from_unallocated", 0, 4, -1, 0, 4, 0},
    {"negative_refused", 5, -2, -1, 1, 5, 5},
    {"same_size_skips_the_limit", 131073, 131073, 1, 0, 131073, 131073},
    {"over_limit_refused_untouched", 5, 131073, 1, 1, 5, 5},
    {"limit_tested_on_the_new_size", 131073, 131072, 1, 0, 131072, 131072},
};

class ResizeReal : public ZanmemTest, public ::testing::WithParamInterface<GrowCase> {};

TEST_P(ResizeReal, KeepsTheCommonPart) {
  const GrowCase& c = GetParam();
  Array1<double> x;
  arrange(x, c.have);
  zanspace.reallengthlimit = c.limit;
  EXPECT_EQ(zanmem::zanresizereal(x, c.want), c.rc);
  EXPECT_EQ(zanmem::zangetsizereal(x), c.size_after);
  for (int i = 1; i <= c.kept; ++i) ASSERT_EQ(x(i), 10.0 * i) << "element " << i;
}

INSTANTIATE_TEST_SUITE_P(Zanmem, ResizeReal, ::testing::ValuesIn(kResizeReal),
                         [](const auto& i) { return std::string(i.param.name); });

// An unchanged data pointer shows that the smaller request neither shrank nor reallocated the
// block.
TEST_F(ZanmemTest, NeverShrinkingCheckKeepsTheStorage) {
  Array1<double> x;
  ASSERT_EQ(zanmem::zanchksizereal(x, 8), 0);
  const double* before = x.data();
  EXPECT_EQ(zanmem::zanchksizereal(x, 2), 0);
  EXPECT_EQ(x.data(), before);
}

// An array grown a thousand times by a fixed step (as the cut stores grow) keeps its
// elements and its exact size, and moves only a few dozen times: a move per step copied the
// whole array each time, which made the stores' filing quadratic in their size.
TEST_F(ZanmemTest, RepeatedFixedGrowthMovesRarelyAndKeepsTheElements) {
  Array1<double> x;
  ASSERT_EQ(zanmem::zanresizereal(x, 1000), 0);
  for (int i = 1; i <= 1000; ++i) x(i) = i;
  int moves = 0;
  for (int step = 2; step <= 1000; ++step) {
    // The address is taken before the resize, since a move is recognised by the pointer changing.
    const double* before = x.data();
    ASSERT_EQ(zanmem::zanresizereal(x, 1000 * step), 0);
    // Room held in reserve for later growth must not show in the reported size.
    ASSERT_EQ(x.size(), 1000 * step);
    if (x.data() != before) ++moves;
    // Marks the new last element, so that the final loop can tell whether later moves carried
    // along what was added after the first fill.
    x(1000 * step) = 1000 * step;
  }
  // Moving at every step would give 999 moves. Growing a thousandfold in 80 moves takes about 9
  // percent of spare room per move, so the bound leaves the growth factor open but rules out
  // fixed-size reserves of a few steps.
  EXPECT_LE(moves, 80);
  for (int i = 1; i <= 1000; ++i) ASSERT_EQ(x(i), i);
  for (int step = 2; step <= 1000; ++step) ASSERT_EQ(x(1000 * step), 1000 * step);
}

// Lower index: n elements indexed lo..lo+n-1 for every lower index (0 included).
struct LowerCase {
  // For a refused case first and last have no meaning and are not looked at.
  const char* name;
  int n, lo, rc, size_after, first, last;
};

void PrintTo(const LowerCase& c, std::ostream* os) { *os << c.name; }

// The last index is lo + n - 1, so 10 elements from 3 end at 12. A count of 0 still gives one
// element, here index 0. A refusal leaves the fresh array unallocated, with size 0.
constexpr LowerCase kLower[] = {
    {"lo_1_gives_1_to_n", 10, 1, 0, 10, 1, 10},
    {"lo_0_gives_n_elements_0_to_n_minus_1", 10, 0, 0, 10, 0, 9},
    {"lo_3_gives_3_to_n_plus_2", 10, 3, 0, 10, 3, 12},
    {"lo_0_zero_count_gives_element_0", 0, 0, 0, 1, 0, 0},
    {"negative_lo_refused", 10, -1, 1, 0, 0, 0},
    {"negative_count_refused", -1, 0, 1, 0, 0, 0},
};

class ChkSizeIntLower : public ZanmemTest, public ::testing::WithParamInterface<LowerCase> {};

TEST_P(ChkSizeIntLower, IndexesFromTheLowerIndex) {
  const LowerCase& c = GetParam();
  // Starting from an unallocated array, check and resize have to agree, so one table serves both.
  for (bool resize : {false, true}) {
    Array1<int> x;
    const int rc =
        resize ? zanmem::zanresizeint(x, c.n, c.lo) : zanmem::zanchksizeint(x, c.n, c.lo);
    EXPECT_EQ(rc, c.rc) << (resize ? "resize" : "check");
    EXPECT_EQ(zanmem::zangetsizeint(x), c.size_after);
    // After a refusal there is no element to address, so the writes below must be skipped.
    if (c.rc != 0) continue;
    EXPECT_EQ(x.lo(), c.first);
    x(c.first) = 7;  // both ends are addressable
    x(c.last) = 8;
    EXPECT_EQ(x.lo() + x.size() - 1, c.last);
  }
}

INSTANTIATE_TEST_SUITE_P(Zanmem, ChkSizeIntLower, ::testing::ValuesIn(kLower),
                         [](const auto& i) { return std::string(i.param.name); });

// The size already suffices, so just the index range changes, from 1..10 to 0..9. A check that
// returned early on size alone would leave the old lower index in force.
TEST_F(ZanmemTest, LargeEnoughIntegerArrayTakesTheRequestedLowerIndex) {
  Array1<int> x;
  ASSERT_EQ(zanmem::zanchksizeint(x, 10), 0);
  ASSERT_EQ(zanmem::zanchksizeint(x, 10, 0), 0);
  EXPECT_EQ(x.lo(), 0);
  EXPECT_EQ(x.size(), 10);
}

// Elements keep their index, not merely their order: what was x(0) before the growth is x(0) after
// it.
TEST_F(ZanmemTest, IntegerResizeFromLowerIndexZeroKeepsItsElements) {
  Array1<int> x;
  ASSERT_EQ(zanmem::zanchksizeint(x, 3, 0), 0);
  x(0) = 5;
  x(1) = 6;
  x(2) = 7;
  ASSERT_EQ(zanmem::zanresizeint(x, 6, 0), 0);
  EXPECT_EQ(x.size(), 6);
  EXPECT_EQ(x(0), 5);
  EXPECT_EQ(x(1), 6);
  EXPECT_EQ(x(2), 7);
}

// Limits in their units: the largest request that one unit (or four) admits, and one more.
enum class Op { kInt, kReal, kLogical, kLogical2d, kReal4, kChar1, kChar8 };

// e2 is the second extent and is used by the two-dimensional operation; the other rows leave it 0.
struct LimitCase {
  const char* name;
  Op op;
  int e1, e2, limit, rc;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

// A unit works out to 2^20 bytes: 262144 integers of 4 bytes or 131072 reals of 8. One-dimensional
// logicals are counted as one byte per element although they are stored as int, whereas the
// two-dimensional check counts 1024 x 1024 elements as four units. Part of a unit counts as a
// whole one, so a limit of 0 refuses a single integer.
constexpr LimitCase kLimits[] = {
    {"int_262144_is_one_unit", Op::kInt, 262144, 0, 1, 0},
    {"int_262145_is_two_units", Op::kInt, 262145, 0, 1, 1},
    {"real_131072_is_one_unit", Op::kReal, 131072, 0, 1, 0},
    {"real_131073_is_two_units", Op::kReal, 131073, 0, 1, 1},
    {"logical_2_pow_20_is_one_unit", Op::kLogical, 1 << 20, 0, 1, 0},
    {"logical_2_pow_20_plus_1_is_two", Op::kLogical, (1 << 20) + 1, 0, 1, 1},
    {"logical_2d_1024_square_is_four_units", Op::kLogical2d, 1024, 1024, 4, 0},
    {"logical_2d_1024_square_over_three", Op::kLogical2d, 1024, 1024, 3, 1},
    {"limit_zero_refuses_one_int", Op::kInt, 1, 0, 0, 1},
    {"real4_has_no_limit", Op::kReal4, 1000, 0, 0, 0},
    {"char1_has_no_limit", Op::kChar1, 1000, 0, 0, 0},
    {"char8_has_no_limit", Op::kChar8, 1000, 0, 0, 0},
};

// The arrays are fresh at each call, so the operation has to allocate and cannot pass by finding
// enough room.
int runCheck(Op op, int e1, int e2) {
  Array1<int> i;
  Array1<double> r;
  Array1<float> f;
  Array1<char> c;
  Array1<ZanChar8> s;
  Array2<int> l2;
  switch (op) {
    case Op::kInt: return zanmem::zanchksizeint(i, e1);
    case Op::kReal: return zanmem::zanchksizereal(r, e1);
    case Op::kLogical: return zanmem::zanchksizelogical(i, e1);
    case Op::kLogical2d: return zanmem::zanchksize2dlogical(l2, e1, e2);
    case Op::kReal4: return zanmem::zanchksizereal4(f, e1);
    case Op::kChar1: return zanmem::zanchksizechar1(c, e1);
    case Op::kChar8: return zanmem::zanchksizechar8(s, e1);
  }
  // Reached when op matches no case; no row expects -1, so the test would fail.
  return -1;
}

class SizeLimits : public ZanmemTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(SizeLimits, CountInTheirUnits) {
  const LimitCase& c = GetParam();
  // Setting all three limits to the same value saves the table from naming the one that an
  // operation obeys.
  zanspace.intlengthlimit = c.limit;
  zanspace.reallengthlimit = c.limit;
  zanspace.logiclengthlimit = c.limit;
  EXPECT_EQ(runCheck(c.op, c.e1, c.e2), c.rc);
}

INSTANTIATE_TEST_SUITE_P(Zanmem, SizeLimits, ::testing::ValuesIn(kLimits),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ZanmemTest, HighWaterMarksFollowSuccessfulOperations) {
  Array1<double> r;
  Array1<int> i;
  Array1<int> l;
  ASSERT_EQ(zanmem::zanchksizereal(r, 3 * 131072), 0);
  EXPECT_EQ(zanspace.maxreallength, 3);
  ASSERT_EQ(zanmem::zanchksizereal(r, 5), 0);  // a smaller request never lowers the mark
  EXPECT_EQ(zanspace.maxreallength, 3);
  zanspace.reallengthlimit = 1;
  Array1<double> other;
  ASSERT_EQ(zanmem::zanchksizereal(other, 5 * 131072), 1);  // a failure leaves it
  EXPECT_EQ(zanspace.maxreallength, 3);
  zanspace.reallengthlimit = -1;
  // One element more than four full units is rounded up, so the mark goes to 5.
  ASSERT_EQ(zanmem::zanresizereal(other, 4 * 131072 + 1), 0);
  EXPECT_EQ(zanspace.maxreallength, 5);
  ASSERT_EQ(zanmem::zanresizeint(i, 262145), 0);
  EXPECT_EQ(zanspace.maxintlength, 2);
  ASSERT_EQ(zanmem::zanchksizelogical(l, 1), 0);
  EXPECT_EQ(zanspace.maxlogiclength, 1);
}

TEST_F(ZanmemTest, ResizeToTheSameSizeAndTwoDimensionalResizesLeaveTheMark) {
  Array1<double> r;
  ASSERT_EQ(zanmem::zanchksizereal(r, 131073), 0);
  // Clearing the mark by hand makes any update visible: this array would put it back at 2.
  zanspace.maxreallength = 0;
  ASSERT_EQ(zanmem::zanresizereal(r, 131073), 0);
  EXPECT_EQ(zanspace.maxreallength, 0);
  Array2<double> a;
  // 160000 reals would fill two units if this resize were recorded.
  ASSERT_EQ(zanmem::zanresize2dreal(a, 400, 400), 0);
  EXPECT_EQ(zanspace.maxreallength, 0);
}

TEST_F(ZanmemTest, TwoDimensionalCheckTakesTheRequestedExtents) {
  Array2<double> a;
  ASSERT_EQ(zanmem::zanchksize2dreal(a, 10, 5), 0);
  // One extent that is too small replaces both: 12 exceeds 10, so the second extent also follows
  // the request and drops from 5 to 3.
  ASSERT_EQ(zanmem::zanchksize2dreal(a, 12, 3), 0);
  int e1 = 0;
  int e2 = 0;
  zanmem::zangetsize2dreal(a, e1, e2);
  EXPECT_EQ(e1, 12);
  EXPECT_EQ(e2, 3);
  ASSERT_EQ(zanmem::zanchksize2dreal(a, 4, 2), 0);  // large enough in both: kept
  zanmem::zangetsize2dreal(a, e1, e2);
  EXPECT_EQ(e1, 12);
  EXPECT_EQ(e2, 3);
  EXPECT_EQ(zanmem::zanchksize2dreal(a, -1, 2), 1);
  Array2<int> b;
  EXPECT_EQ(zanmem::zanchksize2dint(b, 2, -1), 1);
}

TEST_F(ZanmemTest, TwoDimensionalResizeKeepsTheCommonBlockInPlace) {
  Array2<double> a;
  ASSERT_EQ(zanmem::zanchksize2dreal(a, 10, 5), 0);
  // The value encodes both indices, a(7, 2) being 702, so an element that lands in the wrong row
  // or column is noticed.
  for (int j = 1; j <= 5; ++j)
    for (int i = 1; i <= 10; ++i) a(i, j) = 100.0 * i + j;
  ASSERT_EQ(zanmem::zanresize2dreal(a, 12, 3), 0);
  ASSERT_EQ(a.extent1(), 12);
  ASSERT_EQ(a.extent2(), 3);
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 10; ++i) ASSERT_EQ(a(i, j), 100.0 * i + j) << i << "," << j;
  Array2<int> b;
  ASSERT_EQ(zanmem::zanchksize2dint(b, 2, 2), 0);
  b(2, 2) = 9;
  ASSERT_EQ(zanmem::zanresize2dint(b, 3, 4), 0);
  EXPECT_EQ(b(2, 2), 9);
}

// The families treat negative extents differently. The real resize refuses either one, the integer
// resize refuses a negative second extent but takes the first as 1, and the logical check takes
// both as 1. A shared implementation would have to keep these differences.
TEST_F(ZanmemTest, TwoDimensionalNegativeExtents) {
  Array2<double> r;
  Array2<int> i;
  Array2<int> l;
  EXPECT_EQ(zanmem::zanresize2dreal(r, -1, 3), 1);
  EXPECT_EQ(zanmem::zanresize2dreal(r, 3, -1), 1);
  EXPECT_EQ(zanmem::zanresize2dint(i, 3, -1), 1);
  ASSERT_EQ(zanmem::zanresize2dint(i, -4, 3), 0);  // a negative first extent counts as 1
  EXPECT_EQ(i.extent1(), 1);
  EXPECT_EQ(i.extent2(), 3);
  ASSERT_EQ(zanmem::zanchksize2dlogical(l, -2, -3), 0);  // negative extents count as 1
  EXPECT_EQ(l.extent1(), 1);
  EXPECT_EQ(l.extent2(), 1);
}

// The limit applies to the block carried over, not to the new array. Going from 10 x 5 to 12 x 3
// carries over 10 x 3 = 30 reals, which round up to one unit and exceed 0.
TEST_F(ZanmemTest, TwoDimensionalResizeLimitsTheCommonBlock) {
  Array2<double> a;
  zanspace.reallengthlimit = 0;
  EXPECT_EQ(zanmem::zanresize2dreal(a, 10, 5), 0);  // nothing in common yet: 0 units
  EXPECT_EQ(zanmem::zanresize2dreal(a, 12, 3), 1);  // a block of 30 to keep: one unit
  EXPECT_EQ(a.extent1(), 10);
  EXPECT_EQ(a.extent2(), 5);
}

// INT_MAX squared is about 4.6e18 elements, more than can be allocated. The resize must therefore
// obtain the new block before it gives up the old one, whereas the check releases first and ends
// with no array.
TEST_F(ZanmemTest, FailedAllocationsReturnOne) {
  Array2<double> a;
  ASSERT_EQ(zanmem::zanchksize2dreal(a, 3, 3), 0);
  a(3, 3) = 1.5;
  EXPECT_EQ(zanmem::zanresize2dreal(a, INT_MAX, INT_MAX), 1);  // resize: kept as it was
  EXPECT_EQ(a.extent1(), 3);
  EXPECT_EQ(a(3, 3), 1.5);
  EXPECT_EQ(zanmem::zanchksize2dreal(a, INT_MAX, INT_MAX), 1);  // check: left unallocated
  EXPECT_EQ(a.extent1(), 0);
  EXPECT_EQ(a.extent2(), 0);
}

TEST_F(ZanmemTest, SizeQueriesOfUnallocatedArraysAreZero) {
  int e1 = -1;
  int e2 = -1;
  EXPECT_EQ(zanmem::zangetsizeint(Array1<int>{}), 0);
  EXPECT_EQ(zanmem::zangetsizereal(Array1<double>{}), 0);
  EXPECT_EQ(zanmem::zangetsizereal4(Array1<float>{}), 0);
  EXPECT_EQ(zanmem::zangetsizelogical(Array1<int>{}), 0);
  EXPECT_EQ(zanmem::zangetsizechar1(Array1<char>{}), 0);
  EXPECT_EQ(zanmem::zangetsizechar8(Array1<ZanChar8>{}), 0);
  zanmem::zangetsize2dint(Array2<int>{}, e1, e2);
  EXPECT_EQ(e1 + e2, 0);
  // The extents are set back to -1 before the next query; a query that left them alone would give
  // a sum of -2 instead of 0.
  e1 = e2 = -1;
  zanmem::zangetsize2dlogical(Array2<int>{}, e1, e2);
  EXPECT_EQ(e1 + e2, 0);
  e1 = e2 = -1;
  zanmem::zangetsize2dreal4(Array2<float>{}, e1, e2);
  EXPECT_EQ(e1 + e2, 0);
}

TEST_F(ZanmemTest, ResizesOfTheOtherFamiliesKeepTheirContents) {
  Array1<int> l;
  Array1<float> f;
  ASSERT_EQ(zanmem::zanresizelogical(l, 2), 0);
  l(2) = 1;
  ASSERT_EQ(zanmem::zanresizelogical(l, 5), 0);
  EXPECT_EQ(l(2), 1);
  ASSERT_EQ(zanmem::zanresizereal4(f, 2), 0);
  f(1) = 0.5f;
  // Shrinking has to carry the leading element over just as growing does.
  ASSERT_EQ(zanmem::zanresizereal4(f, 1), 0);
  EXPECT_EQ(f(1), 0.5f);
}

// Heaps: 2n + 2 words and ceil(n/2) words, each counted as a real request.
TEST_F(ZanmemTest, HeapSizingSetsUpAnEmptyHeap) {
  zanheap h;
  ZanHeapPos p;
  ASSERT_EQ(zanmem::zanchksizeheap(h, p, 5), 0);
  EXPECT_EQ(h.size, 0);
  EXPECT_EQ(h.capacity, 5);
  // The array may be larger than asked for, as the check keeps a bigger one; capacity is what
  // bounds the heap.
  EXPECT_GE(h.entries.size(), 5);
  EXPECT_EQ(h.entries.lo(), 0);
  EXPECT_GE(p.size(), 5);
  EXPECT_EQ(p.lo(), 1);
  // The 12 words of the heap and the 3 of the position array are two requests of one unit each,
  // and the mark holds the larger, not the sum.
  EXPECT_EQ(zanspace.maxreallength, 1);
  EXPECT_EQ(zanmem::zanchksizeheap(h, p, -1), 1);
}

// Sizing empties the heap even when the storage already suffices, so it must not be called while
// the entries are still needed. The capacity follows the request down from 4 to 3.
TEST_F(ZanmemTest, HeapSizingResetsAHeapInUse) {
  zanheap h;
  ZanHeapPos p;
  ASSERT_EQ(zanmem::zanchksizeheap(h, p, 4), 0);
  ASSERT_EQ(zanheapinsert_(h, 1, 2.0, &p), 0);
  ASSERT_EQ(zanmem::zanchksizeheap(h, p, 3), 0);
  EXPECT_EQ(h.size, 0);
  EXPECT_EQ(h.capacity, 3);
}

TEST_F(ZanmemTest, HeapSizingCountsWordsAgainstTheRealLimit) {
  zanheap h;
  ZanHeapPos p;
  zanspace.reallengthlimit = 1;
  // The position array needs another 32768 words. Added together the two would exceed one unit,
  // but they are tested separately and both pass.
  EXPECT_EQ(zanmem::zanchksizeheap(h, p, 65535), 0);  // 131072 words: one unit
  zanheap big;
  ZanHeapPos bigpos;
  EXPECT_EQ(zanmem::zanchksizeheap(big, bigpos, 65536), 1);  // 131074 words: two
}

}  // namespace
