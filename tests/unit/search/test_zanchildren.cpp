// The branching point corrections of a node's decision, and the lazy creation of the two
// children when the branched node is selected again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/search/zanloop.h"
#include "search_test_util.h"

namespace {

using searchtest::freshState;

struct PointCase {
  const char* name;
  int v;                 // 1 is the integer variable, 2 continuous
  double p, lo, up;
  bool incumbent;        // the incumbent lies inside the box
  double x;              // its coordinate
  double want;
};

constexpr double kInf = 1e51;

const PointCase kPoints[] = {
    {"integer_just_above_moves_to_half", 1, 3.05, 0, 10, false, 0, 3.5},
    {"integer_just_below_moves_to_half", 1, 2.95, 0, 10, false, 0, 2.5},
    {"integral_point_moves_up_half", 1, 4, 0, 10, false, 0, 4.5},
    {"integer_inside_kept", 1, 3.4, 0, 10, false, 0, 3.4},
    {"outside_finite_box_bisected", 2, 7, 0, 4, false, 0, 2},
    {"outside_with_infinite_bound_moved_inside", 2, -3, 0, kInf, false, 0, 10},
    {"integer_outside_with_infinite_bound_moved_inside", 1, -3.5, 0, kInf, false, 0, 10},
    {"near_lower_bound_pulled_inwards", 2, 0.005, 0, 1, false, 0, 0.98 * 0.005 + 0.02 * 0.5},
    {"near_upper_bound_pulled_inwards", 2, 0.999, 0, 1, false, 0, 0.98 * 0.999 + 0.02 * 0.5},
    {"interior_point_kept", 2, 0.3, 0, 1, false, 0, 0.3},
    {"incumbent_well_inside_used", 2, 0.3, 0, 1, true, 0.6, 0.6},
    {"incumbent_near_bound_ignored", 2, 0.3, 0, 1, true, 0.05, 0.3},
    // A range of 1e10 or more is not pulled inwards; a point on its bound would leave one
    // child as large as the parent, so a point strictly inside replaces it.
    {"wide_range_point_on_lower_bound", 2, 0, 0, 1e12, false, 0, 10},
    {"wide_range_point_on_upper_bound", 2, 0, -1e12, 0, false, 0, -10},
    {"wide_range_around_zero_at_bound", 2, -1e11, -1e11, 1e11, false, 0, 0},
    {"wide_range_positive_lower_bound", 2, 5e9, 5e9, 1e20, false, 0, 5e10},
};

class BranchPoint : public ::testing::TestWithParam<PointCase> {
 protected:
  void SetUp() override {
    freshState();
    zanspace.numint = 1;
  }
};

TEST_P(BranchPoint, Corrected) {
  const PointCase& c = GetParam();
  const double p = zanloopbranchpoint(c.v, c.p, c.lo, c.up, c.incumbent, c.x, 0, 90);
  EXPECT_NEAR(p, c.want, 1e-12 * std::max(1.0, std::fabs(c.want)));
}

INSTANTIATE_TEST_SUITE_P(Step7, BranchPoint, ::testing::ValuesIn(kPoints),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(BranchPointChildren, BothChildrenStrictlySmallerOnWideRanges) {
  freshState();
  const double ranges[][2] = {{0, 1e12}, {0, 1e51}, {-1e51, 1e51}, {-1e51, -3}, {1e9, 1e30}};
  for (const auto& r : ranges) {
    // At a bound, next to one by a rounding-sized step, and in the middle.
    const double nudge = 1e-12 * std::max(1.0, std::fabs(r[0]));
    for (const double p : {r[0], r[0] + nudge, r[1], r[1] - 1e-12 * std::fabs(r[1]),
                           (r[0] + r[1]) / 2}) {
      const double q = zanloopbranchpoint(2, p, r[0], r[1], false, 0, 0, 90);
      EXPECT_GT(q, r[0]) << r[0] << " " << r[1] << " p " << p;
      EXPECT_LT(q, r[1]) << r[0] << " " << r[1] << " p " << p;
    }
  }
}

// A node store for two continuous variables with two slots per block.
class Children : public ::testing::Test {
 protected:
  void SetUp() override {
    freshState();
    ZanSpace& s = zanspace;
    s.n = s.norig = 2;
    s.numint = 0;
    s.numbranch = s.numstore = 2;
    s.baslen = 0;
    s.usave = 0;
    s.blksize = 3.2e-4;
    s.storeit = searchtest::ints({1, 1});
    s.indcont = searchtest::ints({1, 2});
    s.indbin = searchtest::ints({0});
    s.inddisc = searchtest::ints({0});
    for (Array1<double>* a : {&s.ylo, &s.yup, &s.xlopres, &s.xuppres})
      *a = searchtest::reals({0, 0});
    s.xuppres(1) = s.xuppres(2) = 1;
    s.zlbest = -2;
    s.zub = 1e51;
    int status = 0;
    zansettree_(2, L.maxsub, status, L.wlop, L.wrop, L.wbnd, 0, 0, 2);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(L.maxsub, 2);
    L.n = 2;
    L.ncont = 2;
    L.status = &status_;
    zanlooproot(L);
  }
  void TearDown() override { zanbbbfree_(); }

  // Marks the node (slot, blk) as branched on variable v at p and selects it.
  void branched(int slot, int blk, int v, double p) {
    zanblock& b = zanloopblock(blk);
    b.brvar(slot) = v;
    b.brvarcomp(slot) = 0;
    b.brpoint(slot) = p;
    L.node = slot, L.blk = blk;
    L.zlbnode = zanheapvalue2_(b.lowerheap, b.lowerindex, slot);
    L.nodelevel = b.level(slot);
    L.nodeid = -static_cast<int>(zanheapvalue2_(b.lifoheap, b.lifoindex, slot));
    zanloopunpack(L, slot, blk);
  }

  void box(int slot, int blk, double* lo, double* up) {
    zanloopunpack(L, slot, blk);
    for (int i = 0; i < 2; ++i) lo[i] = zanspace.ylo(i + 1), up[i] = zanspace.yup(i + 1);
  }

  ZanLoop L;
  int status_ = 9;
};

TEST_F(Children, FirstSplitGivesIdentifiersTwoAndThree) {
  branched(1, 1, 1, 0.3);
  ASSERT_EQ(zanloopchildren(L), ZanNext::kGrab);
  EXPECT_EQ(L.nodeid, 2);
  EXPECT_EQ(L.idcounter, 3);
  EXPECT_EQ(L.node, 1);
  EXPECT_EQ(zanspace.opennodes, 2);
  const zanblock& b = zanloopblock(1);
  EXPECT_DOUBLE_EQ(zanheapvalue2_(b.lifoheap, b.lifoindex, 1), -2);
  EXPECT_DOUBLE_EQ(zanheapvalue2_(b.lifoheap, b.lifoindex, 2), -3);
  for (int slot : {1, 2}) {
    EXPECT_EQ(b.brvar(slot), -1) << slot;
    EXPECT_EQ(b.level(slot), 1) << slot;
    EXPECT_EQ(b.parentid(slot), 1) << slot;
    EXPECT_DOUBLE_EQ(zanheapvalue2_(b.lowerheap, b.lowerindex, slot), -2) << slot;
  }
  double lo[2], up[2];
  box(1, 1, lo, up);
  EXPECT_DOUBLE_EQ(lo[0], 0);
  EXPECT_DOUBLE_EQ(up[0], 0.3);
  EXPECT_DOUBLE_EQ(up[1], 1);
  box(2, 1, lo, up);
  EXPECT_DOUBLE_EQ(lo[0], 0.3);
  EXPECT_DOUBLE_EQ(up[0], 1);
  EXPECT_DOUBLE_EQ(up[1], 1);
}

TEST_F(Children, SecondChildTakesTheLastFathomedSlot) {
  branched(1, 1, 1, 0.5);
  ASSERT_EQ(zanloopchildren(L), ZanNext::kGrab);
  L.node = 2;  // fathom the waiting second child
  zanloopfathom(L);
  branched(1, 1, 2, 0.25);
  ASSERT_EQ(zanloopchildren(L), ZanNext::kGrab);
  EXPECT_EQ(L.freenode, 0);
  EXPECT_EQ(zanspace.numblks, 1);
  const zanblock& b = zanloopblock(1);
  EXPECT_DOUBLE_EQ(zanheapvalue2_(b.lifoheap, b.lifoindex, 2), -5);
  double lo[2], up[2];
  box(2, 1, lo, up);
  EXPECT_DOUBLE_EQ(lo[1], 0.25);
  EXPECT_DOUBLE_EQ(up[0], 0.5);
}

TEST_F(Children, FullStoreEndsWithStatusTwoAndKeepsTheBound) {
  zanspace.maxnumblks = 1;
  branched(1, 1, 1, 0.5);
  ASSERT_EQ(zanloopchildren(L), ZanNext::kGrab);
  branched(1, 1, 2, 0.5);
  EXPECT_EQ(zanloopchildren(L), ZanNext::kReturn);
  EXPECT_EQ(status_, 2);
  // The first child holds the parent's slot and key, so the open nodes still cover the box
  // under the parent's bound.
  const zanblock& b = zanloopblock(1);
  EXPECT_DOUBLE_EQ(zanheapvalue2_(b.lowerheap, b.lowerindex, 1), -2);
  EXPECT_EQ(zanspace.opennodes, 2);
}

TEST_F(Children, NewBlockWhenTheFirstIsFull) {
  zanspace.maxnumblks = 3;
  branched(1, 1, 1, 0.5);
  ASSERT_EQ(zanloopchildren(L), ZanNext::kGrab);
  branched(1, 1, 2, 0.5);
  ASSERT_EQ(zanloopchildren(L), ZanNext::kGrab);
  EXPECT_EQ(zanspace.numblks, 2);
  EXPECT_EQ(L.nextslot, 2);
  const zanblock& b = zanloopblock(2);
  EXPECT_DOUBLE_EQ(zanheapvalue2_(b.lifoheap, b.lifoindex, 1), -5);
  EXPECT_DOUBLE_EQ(zanheapvalue2_(zanbbb.bbtlowerheap, zanbbb.bbtlowerindex, 2), -2);
}

}  // namespace
