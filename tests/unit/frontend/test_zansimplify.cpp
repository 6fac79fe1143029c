// Simplification passes: the peephole table, zero additions, load merging, copy propagation,
// dead operations and slot compression.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fop_fixture.h"
#include "frontend/zansimplify.h"
#include "frontend/zantree.h"

namespace {

using namespace zanopcode;
using namespace zanfopclass;

// Work array of the table cases: slot 0 holds x's value (written by operation 0), slots 1..3
// the canonical 1, 0, -1, slots 4.. the case's constants, slot 9 the result.
constexpr int kX = 0, kOneSlot = 1, kZeroSlot = 2, kMinusOneSlot = 3, kA = 4, kB = 5, kT = 9;

// Each row describes operation 1, which writes slot 9 from the slots left and right; left -1 marks
// an operation with one operand. Slots 4 and 5 are written by no operation, so their values count
// as constants, while slot 0 is written by the load and depends on x.
struct PeepholeCase {
  const char* name;
  int opcode;
  int left, right;       ///< slots
  double a, b;           ///< values of slots 4 and 5
  int wantopcode;        ///< after the pass
  int wantright;
  int wantclass;         ///< class of the target as seen by a later reader (-99: position)
};
// Must differ from the class codes in the switch of the test, so that a target depending on x
// reaches the default branch, where the reader is expected unchanged.
constexpr int kPos = -99;
// The limit around one lies between 5e-12 and 2e-11, but zero is exact, so 1e-300 remains a
// factor. Folding a value and rewriting an opcode are separate results: 3 - 2 stays kSub, yet its
// target counts as one for the reader. Where slot 5 is not an operand, b is just a filler 0.
constexpr PeepholeCase kPeephole[] = {
    {"x_times_one", kMul, kX, kA, 1.0, 0, kCopy, kX, kPos},
    {"one_times_x", kMul, kA, kX, 1.0, 0, kCopy, kX, kPos},
    {"x_times_zero", kMul, kX, kA, 0.0, 0, kCopy, kZeroSlot, kZero},
    {"zero_times_x", kMul, kA, kX, 0.0, 0, kCopy, kZeroSlot, kZero},
    {"x_to_the_zero", kPow, kX, kA, 0.0, 0, kCopy, kOneSlot, kOne},
    {"x_to_the_one", kPow, kX, kA, 1.0, 0, kCopy, kX, kPos},
    {"x_over_minus_one", kDiv, kX, kA, -1.0, 0, kNeg, kX, kPos},
    {"minus_one_times_x", kMul, kA, kX, -1.0, 0, kNeg, kX, kPos},
    {"zero_minus_x", kSub, kA, kX, 0.0, 0, kNeg, kX, kPos},
    {"x_minus_zero", kSub, kX, kA, 0.0, 0, kCopy, kX, kPos},
    {"zero_plus_x", kAdd, kA, kX, 0.0, 0, kCopy, kX, kPos},
    {"zero_over_x", kDiv, kA, kX, 0.0, 0, kCopy, kZeroSlot, kZero},
    {"x_over_one", kDiv, kX, kA, 1.0, 0, kCopy, kX, kPos},
    {"negate_minus_one", kNeg, -1, kA, -1.0, 0, kCopy, kOneSlot, kOne},
    {"negate_one", kNeg, -1, kA, 1.0, 0, kCopy, kMinusOneSlot, kMinusOne},
    {"one_within_5e-12_is_one", kMul, kX, kA, 1.0 + 5e-12, 0, kCopy, kX, kPos},
    {"one_plus_2e-11_is_not", kMul, kX, kA, 1.0 + 2e-11, 0, kMul, kA, kPos},
    {"tiny_is_not_zero", kMul, kX, kA, 1e-300, 0, kMul, kA, kPos},
    {"two_times_three_stays", kMul, kA, kB, 2.0, 3.0, kMul, kB, kOtherConstant},
    {"three_minus_two_stays_classed_one", kSub, kA, kB, 3.0, 2.0, kSub, kB, kOne},
    {"two_minus_one_copies_one", kSub, kA, kOneSlot, 2.0, 0, kCopy, kOneSlot, kOne},
    {"one_minus_one_copies_zero", kSub, kOneSlot, kA, 1.0, 0, kCopy, kZeroSlot, kZero},
    {"exp_of_x_kept", kExp, -1, kX, 0, 0, kExp, kX, kPos},
};

class Peephole : public ::testing::TestWithParam<PeepholeCase> {};
TEST_P(Peephole, RewritesAndClassesTheTarget) {
  const PeepholeCase& c = GetParam();
  // Slot 0 starts with the same number as the zero slot, yet x * 1 must become a copy of slot 0. A
  // slot written by an operation is not a constant, whatever the array holds beforehand.
  std::vector<double> e = {0.0, 1.0, 0.0, -1.0, c.a, c.b, 0, 0, 0, 0, 7.0};
  // Operation 2 multiplies the result by slot 10 (7): a later reader of the class.
  std::vector<zanop> ops = {{kLoad, 1, kX, -1, 0},
                            {c.opcode, c.left == -1 ? 1 : 2, kT, c.left, c.right},
                            {kMul, 2, 8, 10, kT}};
  int n = 3;
  const zanfoppart parts[] = {{ops.data(), &n}};
  // The pass changes both arguments in place: operations are rewritten in ops and folded values
  // are stored in e, whose length is the 11 passed first. The checks below therefore read the same
  // two vectors again.
  zanfopsimplifyop(11, kOneSlot, kZeroSlot, kMinusOneSlot, e.data(), parts);
  EXPECT_EQ(ops[1].opcode, c.wantopcode);
  EXPECT_EQ(ops[1].right, c.wantright);
  EXPECT_EQ(ops[1].target, kT);
  // Copy and negation take their operand from right. A product turned into one of them has to
  // reset left to -1, or it would still name an operand that it no longer has.
  if (c.wantopcode == kCopy || c.wantopcode == kNeg) {
    EXPECT_EQ(ops[1].left, -1);
  }
  // The reader sees the class: 0 absorbs, 1 becomes a copy, -1 a negation, others stay.
  const zanop& r = ops[2];
  // The reader computes 7 * target into slot 8. With target 1 it becomes a copy of slot 10, with
  // -1 a negation of slot 10, and with 0 a copy of the zero slot. With 2 * 3 = 6 it stays a
  // product, but e[8] already holds 7 * 6 = 42.
  switch (c.wantclass) {
    case kZero: EXPECT_EQ(r.opcode, kCopy); EXPECT_EQ(r.right, kZeroSlot); break;
    case kOne: EXPECT_EQ(r.opcode, kCopy); EXPECT_EQ(r.right, 10); break;
    case kMinusOne: EXPECT_EQ(r.opcode, kNeg); EXPECT_EQ(r.right, 10); break;
    case kOtherConstant: EXPECT_EQ(r.opcode, kMul); EXPECT_DOUBLE_EQ(e[8], 42.0); break;
    default: EXPECT_EQ(r.opcode, kMul); EXPECT_EQ(r.right, kT); break;
  }
}
INSTANTIATE_TEST_SUITE_P(Simplify, Peephole, ::testing::ValuesIn(kPeephole),
                         [](const auto& i) {
                           std::string s = i.param.name;
                           // Test names may hold just letters, digits and underscores, so a name
                           // such as one_within_5e-12_is_one needs its minus sign replaced.
                           for (char& ch : s)
                             if (ch == '-') ch = '_';
                           return s;
                         });

// Negative zero compares equal to zero and shares its class. Near 1 and -1 a deviation of 9e-12 or
// 5e-12 is tolerated, whereas zero has no tolerance.
TEST(SimplifyClasses, ClassOfValues) {
  EXPECT_EQ(zanfopclassof(0.0), kZero);
  EXPECT_EQ(zanfopclassof(-0.0), kZero);
  EXPECT_EQ(zanfopclassof(1.0 - 9e-12), kOne);
  EXPECT_EQ(zanfopclassof(-1.0 + 5e-12), kMinusOne);
  EXPECT_EQ(zanfopclassof(1e-300), kOtherConstant);
  EXPECT_EQ(zanfopclassof(2.0), kOtherConstant);
}

// The first addition reads the zero slot 2, the second reads slot 3. The target of an addition to
// the gradient is a variable, that of a copy is a slot, so the target has to change from 0 to 2 as
// well; otherwise the copy would overwrite slot 0. The next pass deletes the self copy and moves
// the second operation to the front.
TEST(SimplifyPasses, ZeroAdditionBecomesASelfCopyThatIsRemoved) {
  std::vector<zanop> gop = {{kAddGrad, 1, 0, -1, 2}, {kAddGrad, 1, 1, -1, 3}};
  zanfopremovezeroa(2, gop.data(), 2);
  EXPECT_EQ(gop[0].opcode, kCopy);
  EXPECT_EQ(gop[0].target, 2);
  EXPECT_EQ(gop[0].right, 2);
  EXPECT_EQ(gop[1].opcode, kAddGrad);
  int n = 2;
  const zanfoppart parts[] = {{gop.data(), &n}};
  zanfopremoveextraneous(4, parts);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(gop[0].right, 3);
}

TEST(SimplifyPasses, RowUsingXThreeTimesLoadsItOnce) {
  // x*x + exp(x): three loads of x before the passes.
  foptest::Built b = foptest::build(
      *foptest::bin('+', foptest::bin('*', foptest::var(1), foptest::var(1)),
                    foptest::un('e', foptest::var(1))));
  // Each var(1) leaf brings its own load, so merging has something to do.
  EXPECT_EQ(foptest::countop(b.fop, kLoad), 3);
  foptest::simplify(b, 1);
  EXPECT_EQ(foptest::countop(b.fop, kLoad), 1);
  EXPECT_EQ(foptest::countop(b.fop, kCopy), 0);
  EXPECT_EQ(foptest::countop(b.gop, kCopy), 0);
  zanprogramsallocate(1);
  foptest::accumulator(1);
  foptest::install(1, b);
  std::vector<double> g;
  // At x = 2 the value x*x + exp(x) and the derivative 2*x + exp(x) are equal, which is why both
  // checks expect the same number.
  EXPECT_DOUBLE_EQ(foptest::valuegrad(1, 1, {2.0}, g), 4.0 + std::exp(2.0));
  EXPECT_DOUBLE_EQ(g[0], 4.0 + std::exp(2.0));
  zanprogramsfree();
  zantreefreeadjoints();
}

TEST(SimplifyPasses, LoadMergingLeavesOtherVariablesAndOpcodes) {
  std::vector<zanop> ops = {{kLoad, 1, 0, -1, 1}, {kLoad, 1, 1, -1, 0}, {kLoad, 1, 2, -1, 1},
                            {kLoad, 1, 3, -1, 5}};
  // Variables 0 and 1 lie below the count 2. Operation 2 loads variable 1 again and becomes a copy
  // of slot 0, the target of the first load of that variable.
  zanfopinptoeq(4, ops.data(), kLoad, 2);
  EXPECT_EQ(ops[1].opcode, kLoad);
  EXPECT_EQ(ops[2].opcode, kCopy);
  EXPECT_EQ(ops[2].right, 0);
  EXPECT_EQ(ops[3].opcode, kLoad);   // variable beyond the count
}

TEST(SimplifyPasses, CopyChainsPropagateToTheirSource) {
  std::vector<zanop> ops = {{kLoad, 1, 0, -1, 0}, {kCopy, 1, 1, -1, 0}, {kCopy, 1, 2, -1, 1},
                            {kMul, 2, 3, 2, 1}, {kStore, 1, 0, -1, 3}};
  int n = 5;
  const zanfoppart parts[] = {{ops.data(), &n}};
  // Slot 2 copies slot 1, which copies slot 0, so readers of either are redirected to slot 0. The
  // copies remain in the list until the removal pass finds that nothing reads them.
  zanfopdangleequalities(4, parts);
  EXPECT_EQ(ops[2].right, 0);
  EXPECT_EQ(ops[3].left, 0);
  EXPECT_EQ(ops[3].right, 0);
  zanfopremoveextraneous(4, parts);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(ops[0].opcode, kLoad);
  EXPECT_EQ(ops[1].opcode, kMul);
  EXPECT_EQ(ops[2].opcode, kStore);
}

// The reads cross from one part to the other: slot 1 is loaded in a and read in b by the
// exponential, whose target nobody reads. Dropping the exponential therefore makes the load dead
// too, and both counts fall to 1. The store stays because it delivers a result.
TEST(SimplifyPasses, DeadRemovalUpdatesEveryProgramCount) {
  std::vector<zanop> a = {{kLoad, 1, 0, -1, 0}, {kLoad, 1, 1, -1, 1}};
  std::vector<zanop> b = {{kExp, 1, 2, -1, 1}, {kStore, 1, 0, -1, 0}};
  int na = 2, nb = 2;
  const zanfoppart parts[] = {{a.data(), &na}, {b.data(), &nb}};
  zanfopremoveextraneous(3, parts);
  EXPECT_EQ(na, 1);
  EXPECT_EQ(a[0].right, 0);
  EXPECT_EQ(nb, 1);
  EXPECT_EQ(b[0].opcode, kStore);
}

TEST(SimplifyPasses, CompressionReusesSlotsOnlyAfterTheirLastRead) {
  // (x + y)·(x − y)
  foptest::Built b = foptest::build(
      *foptest::bin('*', foptest::bin('+', foptest::var(1), foptest::var(2)),
                    foptest::bin('-', foptest::var(1), foptest::var(2))));
  // Taken before the call, since simplify shrinks b.e.
  const int before = static_cast<int>(b.e.size());
  foptest::simplify(b, 2);
  const int slots = static_cast<int>(b.e.size());
  EXPECT_LT(slots, static_cast<int>(b.fop.size()));
  EXPECT_LT(slots, before);
  // Reusing a slot before its last read would spoil the value or the gradient.
  zanprogramsallocate(1);
  foptest::accumulator(2);
  foptest::install(1, b);
  std::vector<double> g;
  // The value is 4 * 2 = 8 and the gradient (2x, -2y) = (6, -2). Small whole numbers are exact in
  // double, so plain equality is enough.
  EXPECT_EQ(foptest::valuegrad(1, 2, {3.0, 1.0}, g), 8.0);
  EXPECT_EQ(g, (std::vector<double>{6.0, -2.0}));
  zanprogramsfree();
  zantreefreeadjoints();
}

TEST(SimplifyPasses, CompressionNumbersReadOnlySlotsFirstAndReusesFreedOnes) {
  // e[5] = e[7] * x; f = e[5]: slot 7 is read only, it becomes slot 0.
  std::vector<zanop> ops = {{kLoad, 1, 3, -1, 0}, {kMul, 2, 5, 7, 3}, {kStore, 1, 0, -1, 5}};
  int n = 3;
  const zanfoppart parts[] = {{ops.data(), &n}};
  // Filled with -9 to tell an entry the pass never set from the -1 it gives to unused slots such
  // as slot 0.
  std::vector<int> map(8, -9);
  const int len = zanfopcompress(8, map, parts);
  EXPECT_EQ(len, 2);
  EXPECT_EQ(map[7], 0);
  EXPECT_EQ(ops[1].left, 0);
  EXPECT_EQ(ops[1].target, 1);   // takes the slot the load freed at once
  EXPECT_EQ(ops[2].right, 1);
  EXPECT_EQ(map[0], -1);
}

// Head -1 means an empty list, and link[i] names the entry below i. Pushing 2 and then 0 makes 0
// come out first; popping also resets its link to -1, and popping the empty list returns -1.
TEST(SimplifyPasses, FreeListIsLastInFirstOut) {
  int head = -1;
  std::vector<int> link(4, -1);
  zanfoppushstack(head, link.data(), 2);
  zanfoppushstack(head, link.data(), 0);
  EXPECT_EQ(zanfoppopstack(head, link.data()), 0);
  EXPECT_EQ(link[0], -1);
  EXPECT_EQ(zanfoppopstack(head, link.data()), 2);
  EXPECT_EQ(zanfoppopstack(head, link.data()), -1);
  std::vector<zanop> ops = {{kLoad, 1, 0, -1, 0}, {kLoad, 1, 1, -1, 1}, {kLoad, 1, 2, -1, 2}};
  // Flag 1 deletes the operation. The survivors move up and their number is returned, so the load
  // of variable 1 ends at index 0.
  const int flags[] = {1, 0, 1};
  EXPECT_EQ(zanremoveops(3, ops.data(), flags), 1);
  EXPECT_EQ(ops[0].right, 1);
}

}  // namespace
