/*
 * Checks how the search keeps its best points: offering a point to the pool, reporting the pool,
 * deleting nodes by bound or by a pool point, and recording an accepted point against the open
 * nodes. Storage, heap, counters and zub live in the shared zanspace, so each offer depends on the
 * ones before it. The fixture resets that state first and sizes the pool afterwards, and frees the
 * node store at the end. The recording tests build on the same fixture with a one-point pool and a
 * small tree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanunits.h"
#include "search_test_util.h"
#include "tree_harness.h"

namespace {

using searchtest::reals;

// The pool of the shared state for points of two variables.
class Pool : public ::testing::Test {
 protected:
  void SetUp() override {
    searchtest::freshState();
    setPool(2, 2);
  }
  void TearDown() override { zanbbbfree_(); }

  // Gives the pool an empty heap and at least one row of storage, even for numsol -1. The values
  // zub, hizub and numsolfound are left alone, so a test that calls this midway must set zub
  // itself.
  void setPool(int numsol, int norig) {
    ZanSpace& s = zanspace;
    s.numsol = numsol;
    s.norig = norig;
    s.numbranch = norig;
    s.solpoolheap = zanheap{};
    ASSERT_EQ(zanmem::zanchksizereal(s.solutions, std::max(1, numsol) * norig), 0);
    ASSERT_EQ(zanmem::zanchksizeint(s.solindex, std::max(1, numsol)), 0);
  }

  // Offers (x1, x2) with value f; returns stored.
  int offer(double f, double x1, double x2) {
    ZanSpace& s = zanspace;
    // Starting at -1 tells a call that never sets the flag from a refusal, which is 0.
    int stored = -1;
    zannewsolution_(s.zub, s.hizub, s.numsol, s.numsolfound, s.norig, s.numbranch, s.solutions,
                    s.solpoolheap, s.solindex, reals({x1, x2}), stored, f, s.isoltol, nodeopt);
    if (stored == 1) nodeopt = 5;
    return stored;
  }

  // -3 is also what zanreset_ leaves at the start of a search; offer changes it once a point is
  // stored.
  int nodeopt = -3;
};

TEST_F(Pool, CountOnlyWithNumsolMinusOne) {
  setPool(-1, 2);
  ZanSpace& s = zanspace;
  EXPECT_EQ(offer(10, 0, 0), 1);  // the first point counts whatever zub is
  s.zub = 10;
  EXPECT_EQ(offer(12, 0, 0), 0);
  EXPECT_EQ(offer(10, 1, 1), 1);
  // The same point as in the offer before counts again, so no duplicate test applies in this mode.
  // Of the four offers only the 12 is refused, being above zub, which gives the count of 3.
  EXPECT_EQ(offer(3, 1, 1), 1);
  EXPECT_EQ(s.numsolfound, 3);
  // hizub keeps the highest accepted value, not the latest, which was 3.
  EXPECT_DOUBLE_EQ(s.hizub, 10);
  EXPECT_DOUBLE_EQ(s.zub, 10);  // the pool never sets zub here
  EXPECT_EQ(s.solpoolheap.size, 0);
}

TEST_F(Pool, OneBestPoint) {
  setPool(1, 2);
  ZanSpace& s = zanspace;
  EXPECT_EQ(offer(10, 1, 2), 1);
  EXPECT_DOUBLE_EQ(s.zub, 10);
  EXPECT_EQ(offer(10 - 1e-13, 1, 2), 0);            // the same point, no real gain
  EXPECT_EQ(offer(10 - 1e-13, 1.5, 2), 1);          // distinct: stored
  EXPECT_EQ(offer(11, 0, 0), 0);                     // worse
  EXPECT_EQ(offer(4, 1, 2), 1);                      // better by more than 1e-12: at once
  EXPECT_DOUBLE_EQ(s.zub, 4);
  EXPECT_EQ(s.solpoolheap.size, 1);
  EXPECT_DOUBLE_EQ(s.solutions(1), 1);
  // The accepted values are 10, 10 - 1e-13 and 4; the count goes on rising although the pool holds
  // one point.
  EXPECT_EQ(s.numsolfound, 3);
}

TEST_F(Pool, TwoBestDistinctPoints) {
  ZanSpace& s = zanspace;
  EXPECT_EQ(offer(10, 1, 1), 1);
  EXPECT_DOUBLE_EQ(s.zub, 1e51);   // pool not full: zub unchanged
  EXPECT_DOUBLE_EQ(s.hizub, 10);
  // zub is still 1e51, so the value alone would not turn this point away; its closeness to (1, 1)
  // does.
  EXPECT_EQ(offer(10.00001, 1.00001, 1), 0);  // duplicate within isoltol
  EXPECT_EQ(offer(7, 2, 2), 1);
  EXPECT_DOUBLE_EQ(s.zub, 10);     // full: the worst stored value
  EXPECT_DOUBLE_EQ(s.hizub, 10);
  EXPECT_EQ(offer(12, 3, 3), 0);   // not better than zub
  // The pool goes from {10, 7} to {7, 5}, so zub drops to the new worst value, 7.
  EXPECT_EQ(offer(5, 3, 3), 1);    // replaces the worst point
  EXPECT_DOUBLE_EQ(s.zub, 7);
  EXPECT_EQ(s.solpoolheap.size, 2);
  EXPECT_DOUBLE_EQ(s.solutions(1), 3);  // row 1 (the 10) was given up
}

TEST_F(Pool, LoweredNumsolNeverWritesPastTheStorage) {
  ZanSpace& s = zanspace;
  ASSERT_EQ(offer(10, 1, 1), 1);
  ASSERT_EQ(offer(8, 2, 2), 1);
  s.numsol = 1;  // as a later search with fewer points asked does, the heap kept
  s.zub = 9;
  // The 6 replaces the 10 and leaves {8, 6}: the heap keeps its two entries although numsol is now
  // 1, and zub becomes 8.
  EXPECT_EQ(offer(6, 3, 3), 1);
  EXPECT_EQ(s.solpoolheap.size, 2);
  EXPECT_DOUBLE_EQ(s.zub, 8);
  // More points than rows of storage can never be asked for either.
  setPool(2, 2);
  s.numsol = 5;
  nodeopt = -3;
  // zub is still 8 from the first half, while the values offered next run from 20 down to 15.
  s.zub = 1e51;
  // Falling values at distinct points make every offer acceptable; from the third on, each must
  // replace the worst point because storage has two rows.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(offer(20.0 - i, i, i), 1);
  EXPECT_EQ(s.solpoolheap.capacity, 2);
  EXPECT_EQ(s.solpoolheap.size, 2);
}

TEST_F(Pool, ReportWritesWorstToBestAndEmptiesThePool) {
  setPool(3, 2);
  ZanSpace& s = zanspace;
  ASSERT_EQ(offer(5, 1, 1), 1);
  ASSERT_EQ(offer(3, 2, 2), 1);
  ASSERT_EQ(offer(4, 3, 3), 1);
  s.results = 1;
  s.numprint = 2;
  zanio::startcapture(zanio::kResults);
  // The last argument is added to the stored values, so 5, 4 and 3 are printed as 105, 104 and
  // 103, whatever order they were offered in.
  zanwritesolutions_(2, 2, 0, 3, reals({0, 0}), 3, 100);
  const std::string out = zanio::endcapture(zanio::kResults);
  const std::string first = " >>> Objective value is:";
  std::vector<std::size_t> at;
  for (std::size_t p = out.find(first); p != std::string::npos; p = out.find(first, p + 1))
    at.push_back(p);
  ASSERT_EQ(at.size(), 3u) << out;
  const auto valueAt = [&](std::size_t p) { return std::stod(out.substr(p + first.size())); };
  EXPECT_DOUBLE_EQ(valueAt(at[0]), 105);
  EXPECT_DOUBLE_EQ(valueAt(at[1]), 104);
  EXPECT_DOUBLE_EQ(valueAt(at[2]), 103);
  EXPECT_EQ(s.solpoolheap.size, 0);
}

struct DelCase {
  const char* name;
  double lb, zub, cutoff, objadd;
  int deleted;
};

// The tolerances are 1e-6 absolute and 1e-4 relative. With zub at the cutoff there is no incumbent
// and they do not apply: a gap of 1e-7 is kept. With an incumbent of 10 the relative test allows
// 1e-3, so a gap of 5e-4 deletes and 0.01 does not. An objadd of -9.9995 shrinks the reported
// incumbent to 0.0005, and the same 5e-4 is then too large.
const DelCase kDeletes[] = {
    {"no_incumbent_below_cutoff_needs_lb_at_zub", 9.9999999, 10, 10, 0, 0},
    {"no_incumbent_lb_at_zub", 10, 10, 10, 0, 1},
    {"incumbent_absolute_gap", 10 - 5e-7, 10, 1e51, 0, 1},
    {"incumbent_relative_gap", 9.9995, 10, 1e51, 0, 1},
    {"incumbent_gap_too_large", 9.99, 10, 1e51, 0, 0},
    {"relative_gap_on_reported_scale", 9.9995, 10, 1e51, -9.9995, 0},
    {"nan_bound_deletes_nothing", searchtest::kNaN, 10, 1e51, 0, 0},
};

TEST_F(Pool, DeletionTest) {
  for (const DelCase& c : kDeletes) {
    zanspace.objadd = c.objadd;
    EXPECT_EQ(zandel_(c.lb, c.zub, c.cutoff, 1e-6, 1e-4), c.deleted) << c.name;
  }
}

TEST_F(Pool, DeletionByPoolPoint) {
  ZanSpace& s = zanspace;
  ASSERT_EQ(offer(5, 1, 2), 1);
  ASSERT_EQ(offer(6, 3, 4), 1);
  // This box hugs the pool point (3, 4), so nothing distinct is left in it. The wider box below
  // holds the same point but reaches 1 to each side and must be kept.
  const Array1<double> lo = reals({3 - 5e-5, 4}), up = reals({3 + 5e-5, 4});
  EXPECT_EQ(zandelbyisol_(lo, up, 6, 5, s.solutions, s.solpoolheap, s.solindex), 1);
  EXPECT_EQ(zandelbyisol_(lo, up, 4, 5, s.solutions, s.solpoolheap, s.solindex), 0);  // lb < best
  const Array1<double> wide = reals({2, 4}), wideup = reals({4, 4});
  EXPECT_EQ(zandelbyisol_(wide, wideup, 6, 5, s.solutions, s.solpoolheap, s.solindex), 0);
  // With a single point asked for, the box deleted by the first call is kept.
  s.numsol = 1;
  EXPECT_EQ(zandelbyisol_(lo, up, 6, 5, s.solutions, s.solpoolheap, s.solindex), 0);
}

// ---- Recording an accepted point --------------------------------------------------------

class Update : public Pool {
 protected:
  void SetUp() override {
    Pool::SetUp();
    // With one point in the pool, zub follows each stored point at once, which the fathoming tests
    // rely on.
    setPool(1, 2);
    zanspace.n = 2;
    zanspace.blksize = 0.001;
    zanspace.baslen = 2;
    ASSERT_TRUE(t.start(2));
  }

  // Records point (x1, x2) with value f against the store.
  void record(double f, double x1, double x2, int node = 0, int blk = 0) {
    ZanSpace& s = zanspace;
    Array1<double> none;
    int stored = 0;
    zanupdate_(s.cutoff, s.zub, zbest, s.hizub, f, xbest, reals({x1, x2}), stored, none, none,
               0, none, none, 0, s.epsa, s.epsr, 1e-9, s.isoltol, zlfathomed, nodealive,
               t.opennodes, 2, 2, 2, t.headslot, t.headblk, node, blk, s.numblks, 0, s.dout,
               s.numsol, s.numsolfound, s.solutions, s.solpoolheap, s.solindex, nodeopt, 17);
  }

  searchtest::TreeHarness t;
  Array1<double> xbest = reals({0, 0});
  double zbest = 1e51, zlfathomed = 1e51;
  int nodealive = 1;
};

TEST_F(Update, FathomsDominatedNodesAndKeepsTheOthers) {
  int s1 = 0, b1 = 0;
  ASSERT_TRUE(t.create(1, 0));
  ASSERT_TRUE(t.create(4, 0, &s1, &b1));
  ASSERT_TRUE(t.create(6, 0));
  ASSERT_TRUE(t.create(8, 0));  // fills block 1 (four slots), next ones go to block 2
  ASSERT_TRUE(t.create(9, 0));
  ASSERT_TRUE(t.create(2, 0));
  ASSERT_EQ(zanspace.numblks, 2);
  // Value 5 removes the bounds 6, 8 and 9 and leaves 1, 4 and 2; zlfathomed takes the lowest one
  // removed, 6.
  record(5, 0.5, 0.5, s1, b1);
  EXPECT_DOUBLE_EQ(zbest, 5);
  EXPECT_DOUBLE_EQ(zanspace.zub, 5);
  EXPECT_EQ(nodeopt, 17);
  EXPECT_DOUBLE_EQ(xbest(1), 0.5);
  std::vector<double> left;
  for (const auto& [key, node] : t.open()) left.push_back(node.lb);
  // The store's open nodes: only those below the incumbent remain.
  EXPECT_EQ(t.opennodes, 3);
  EXPECT_EQ(zanbbb.bbb[0].lowerheap.size + zanbbb.bbb[1].lowerheap.size, 3);
  EXPECT_DOUBLE_EQ(zlfathomed, 6);
  EXPECT_EQ(nodealive, 1);  // the node in process (bound 4) stays open
  // Block 2 lost its 9 but keeps the 2, so its entry in the block-level heap must still read 2.
  EXPECT_DOUBLE_EQ(zanheapvalue2_(zanbbb.bbtlowerheap, zanbbb.bbtlowerindex, 2), 2);
  // Now the node in process, with bound 4, is dominated too: it is closed, leaving 1 and 2 open.
  record(3.5, 0.2, 0.2, s1, b1);
  EXPECT_EQ(nodealive, 0);
  EXPECT_EQ(t.opennodes, 2);
  EXPECT_DOUBLE_EQ(zlfathomed, 4);
}

TEST_F(Update, WorsePointKeepsTheBestButCountsInThePool) {
  record(5, 1, 1);
  record(7, 2, 2);
  EXPECT_DOUBLE_EQ(zbest, 5);
  EXPECT_DOUBLE_EQ(xbest(1), 1);
  // The 7 is above zub = 5, so the pool refuses it and the count stays at 1.
  EXPECT_EQ(zanspace.numsolfound, 1);
}

}  // namespace
