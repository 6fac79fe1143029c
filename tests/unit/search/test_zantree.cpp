/*
 * Exercises the node store by creating and fathoming nodes through a harness, then comparing
 * heaps, free list and selection queries with the harness's own list of open nodes. Small cases
 * with known bounds come first; a long random run then repeats the comparisons while the store
 * grows. The store and its settings are global, so a test changes the block size before start(),
 * and the fixture frees the store afterwards. Slots and blocks count from 1, while the vector of
 * blocks counts from 0. Queries take the current block's best or newest slot as input, so the
 * harness must have refreshed that block.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "search_test_util.h"
#include "tree_harness.h"

namespace {

using searchtest::TreeHarness;

class TreeOps : public ::testing::Test {
 protected:
  void SetUp() override {
    searchtest::freshState();
    zanspace.baslen = 4;
  }
  // The blocks live in a global that outlives the harness; googletest runs this even after a
  // failed ASSERT in the test body.
  void TearDown() override { zanbbbfree_(); }
  TreeHarness t;
};

TEST_F(TreeOps, FathomedSlotsStackOnTheFreeList) {
  ASSERT_TRUE(t.start(2));
  int s[3], b[3];
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(t.create(10.0 + i, 1, &s[i], &b[i]));
  for (int i = 0; i < 3; ++i) t.fathom(s[i], b[i]);
  EXPECT_EQ(t.opennodes, 0);
  const zanblock& k = zanbbb.bbb.front();
  // Last fathomed first: 3 -> 2 -> 1 -> end.
  EXPECT_EQ(t.headslot, s[2]);
  // Each freed slot links to the slot that was the head before it, and 0 ends the list.
  EXPECT_EQ(k.nextnode(s[2]), s[1]);
  EXPECT_EQ(k.nextnode(s[1]), s[0]);
  EXPECT_EQ(k.nextnode(s[0]), 0);
}

TEST_F(TreeOps, EmptiedBlockHasTheEmptyKeys) {
  ASSERT_TRUE(t.start(2));
  int s = 0, b = 0;
  ASSERT_TRUE(t.create(5, 0.5, &s, &b));
  EXPECT_EQ(t.bestslot, s);
  EXPECT_DOUBLE_EQ(t.bestkey, 5);
  EXPECT_DOUBLE_EQ(t.violkey, 0.5);
  // The newest-node heap is keyed by the negated id, so the smallest key belongs to the latest
  // node; the first id is 1, hence -1.
  EXPECT_DOUBLE_EQ(t.newkey, -1);
  t.fathom(s, b);
  EXPECT_EQ(t.bestslot, -1);
  EXPECT_EQ(t.violslot, -1);
  EXPECT_EQ(t.newslot, -1);
  // An empty block takes keys that lose in every min-heap: infinity for bound and violation, and 0
  // for the newest node, which is above any negated id.
  EXPECT_DOUBLE_EQ(t.bestkey, 1e51);
  EXPECT_DOUBLE_EQ(t.violkey, 1e51);
  EXPECT_DOUBLE_EQ(t.newkey, 0);
  EXPECT_DOUBLE_EQ(zanheapvalue2_(zanbbb.bbtlowerheap, zanbbb.bbtlowerindex, 1), 1e51);
  EXPECT_DOUBLE_EQ(zanheapvalue2_(zanbbb.bbtviolaheap, zanbbb.bbtviolaindex, 1), 1e51);
  EXPECT_DOUBLE_EQ(zanheapvalue2_(zanbbb.bbtlifoheap, zanbbb.bbtlifoindex, 1), 0);
}

TEST_F(TreeOps, OneBlockQueriesStayInTheCurrentBlock) {
  ASSERT_TRUE(t.start(2));
  ASSERT_TRUE(t.create(7, 0));
  ASSERT_TRUE(t.create(3, 0));
  ASSERT_TRUE(t.create(9, 0));
  // With one block the block-level heaps are not consulted: empty them to show it.
  zanbbb.bbtlowerheap.size = 0;
  zanbbb.bbtlifoheap.size = 0;
  int bestslot = t.bestslot, bestblk = 0;
  double best = t.bestkey, second = 0;
  // Bounds 7, 3 and 9 sit in slots 1 to 3, so the best is 3 in slot 2 and the runner-up is 7.
  zanbesttwo_(1, 1, bestslot, bestblk, best, second, 1e51);
  EXPECT_EQ(bestblk, 1);
  EXPECT_EQ(bestslot, 2);
  EXPECT_DOUBLE_EQ(best, 3);
  EXPECT_DOUBLE_EQ(second, 7);
  int slot = t.newslot, blk = 0;
  zannewest_(1, 1, slot, blk);
  EXPECT_EQ(slot, 3);
  EXPECT_EQ(blk, 1);
  // A slot of -1 marks the current block as empty; both bounds then take the infinity passed in,
  // here 42 to tell it from 1e51.
  bestslot = -1;
  zanbesttwo_(1, 1, bestslot, bestblk, best, second, 42);
  EXPECT_DOUBLE_EQ(best, 42);
  EXPECT_DOUBLE_EQ(second, 42);
}

TEST_F(TreeOps, SecondBoundComesFromAnotherBlock) {
  zanspace.blksize = 0.0002;  // 26 words: one slot per block
  ASSERT_TRUE(t.start(2));
  ASSERT_EQ(t.maxsub(), 1);
  ASSERT_TRUE(t.create(8, 0));
  ASSERT_TRUE(t.create(2, 0));
  ASSERT_TRUE(t.create(5, 0));
  ASSERT_EQ(zanspace.numblks, 3);
  int bestslot = 1, bestblk = 0;
  double best = 0, second = 0;
  // Bounds 8, 2 and 5 lie in blocks 1, 2 and 3. Starting from block 3, the query must move to
  // block 2 for the best and find the second, 5, in block 3.
  zanbesttwo_(3, 3, bestslot, bestblk, best, second, 1e51);
  EXPECT_EQ(bestblk, 2);
  EXPECT_EQ(bestslot, 1);
  EXPECT_DOUBLE_EQ(best, 2);
  EXPECT_DOUBLE_EQ(second, 5);
  int slot = 0, blk = 0;
  zannewest_(1, 3, slot, blk);
  EXPECT_EQ(blk, 3);
  EXPECT_EQ(slot, 1);
}

// ---- Randomized: insert, select and fathom thousands of nodes ---------------------------

void expectHeapOrdered(const zanheap& h, const ZanHeapPos& pos, const char* what) {
  // The parent of entry p is (p - 1) / 2, so entries 3 and 4 both compare with entry 1. Equal keys
  // are allowed.
  for (int p = 1; p < h.size; ++p)
    ASSERT_FALSE(h.entries((p - 1) / 2).key > h.entries(p).key) << what << " order at " << p;
  for (int p = 0; p < h.size; ++p) ASSERT_EQ(pos(h.entries(p).id), p) << what << " position";
}

// A multiset keeps repeated ids, so a slot entered twice in a heap shows up as a difference.
std::multiset<int> heapIds(const zanheap& h) {
  std::multiset<int> ids;
  for (int p = 0; p < h.size; ++p) ids.insert(h.entries(p).id);
  return ids;
}

// Every heap ordered, every block's heaps hold exactly its open slots once, block keys current.
void checkStore(const TreeHarness& t) {
  const ZanSpace& s = zanspace;
  ASSERT_EQ(t.opennodes, static_cast<int>(t.open().size()));
  expectHeapOrdered(zanbbb.bbtlowerheap, zanbbb.bbtlowerindex, "bbtlower");
  expectHeapOrdered(zanbbb.bbtviolaheap, zanbbb.bbtviolaindex, "bbtviola");
  expectHeapOrdered(zanbbb.bbtlifoheap, zanbbb.bbtlifoindex, "bbtlifo");
  for (int b = 1; b <= s.numblks; ++b) {
    const zanblock& k = zanbbb.bbb[static_cast<std::size_t>(b - 1)];
    std::multiset<int> want;
    // Starting at infinity gives the expected key of a block without open nodes.
    double best = s.infinity;
    for (const auto& [key, node] : t.open())
      if (key.second == b) want.insert(key.first), best = std::min(best, node.lb);
    expectHeapOrdered(k.lowerheap, k.lowerindex, "lower");
    expectHeapOrdered(k.upperheap, k.upperindex, "upper");
    expectHeapOrdered(k.violaheap, k.violaindex, "viola");
    expectHeapOrdered(k.lifoheap, k.lifoindex, "lifo");
    ASSERT_EQ(heapIds(k.lowerheap), want) << "block " << b;
    ASSERT_EQ(heapIds(k.upperheap), want) << "block " << b;
    ASSERT_EQ(heapIds(k.violaheap), want) << "block " << b;
    ASSERT_EQ(heapIds(k.lifoheap), want) << "block " << b;
    ASSERT_DOUBLE_EQ(zanheapvalue2_(zanbbb.bbtlowerheap, zanbbb.bbtlowerindex, b), best);
  }
}

// The free list holds distinct slots that are not open, and with the open ones accounts for
// every slot handed out.
void checkFreeList(const TreeHarness& t, int handedOut) {
  std::set<std::pair<int, int>> seen;
  int slot = t.headslot, blk = t.headblk;
  while (slot != 0) {
    // Besides finding duplicates, this ends the walk if the links form a cycle.
    ASSERT_TRUE(seen.insert({slot, blk}).second) << "slot on the free list twice";
    ASSERT_EQ(t.open().count({slot, blk}), 0u) << "open slot on the free list";
    const zanblock& k = zanbbb.bbb[static_cast<std::size_t>(blk - 1)];
    // Both links are stored under the old slot, so slot may change only after the next block has
    // been read.
    const int next = k.nextnode(slot);
    blk = k.nextblk(slot);
    slot = next;
  }
  ASSERT_EQ(static_cast<int>(seen.size() + t.open().size()), handedOut);
}

// The best and second-best bounds and the newest node agree with the reference list.
void checkQueries(const TreeHarness& t, int cb) {
  std::vector<double> lbs;
  int newestId = 0;
  std::pair<int, int> newest{0, 0};
  for (const auto& [key, node] : t.open()) {
    lbs.push_back(node.lb);
    if (node.id > newestId) newestId = node.id, newest = key;
  }
  std::sort(lbs.begin(), lbs.end());
  int bestslot = t.bestslot, bestblk = 0;
  double best = t.bestkey, second = 0;
  zanbesttwo_(cb, zanspace.numblks, bestslot, bestblk, best, second, 1e51);
  if (lbs.empty()) {
    ASSERT_EQ(bestslot, -1);
    return;
  }
  ASSERT_DOUBLE_EQ(best, lbs[0]);
  // Nodes may tie on the bound, so the chosen node is checked by its bound and not by its slot.
  ASSERT_DOUBLE_EQ(t.open().at({bestslot, bestblk}).lb, lbs[0]);
  ASSERT_DOUBLE_EQ(second, lbs.size() > 1 ? lbs[1] : 1e51);
  int slot = t.newslot, blk = 0;
  zannewest_(cb, zanspace.numblks, slot, blk);
  ASSERT_EQ(std::make_pair(slot, blk), newest);
}

TEST_F(TreeOps, RandomizedInsertSelectFathomKeepsEveryInvariant) {
  zanspace.blksize = 0.002;  // 262 words: a few slots per block, so the store grows
  zanspace.maxnumblks = 400;
  ASSERT_TRUE(t.start(3));
  std::mt19937 rng(20261216);
  std::uniform_real_distribution<double> bound(-50, 50), viola(0, 1);
  int cb = 1;
  for (int step = 0; step < 6000; ++step) {
    const bool grow = t.open().empty() || rng() % 100 < 55;
    if (grow) {
      int slot = 0, blk = 0;
      // Rounding to whole numbers between -50 and 50 makes equal bounds frequent among the open
      // nodes.
      ASSERT_TRUE(t.create(std::round(bound(rng)), viola(rng), &slot, &blk)) << step;
      cb = blk;
    } else {
      // Select the best node (as the loop does) or a random one, and fathom it.
      auto it = t.open().begin();
      if (rng() % 2 == 0) {
        int bestslot = 0, bestblk = 0;
        double best = 0, second = 0;
        t.refresh(cb);
        bestslot = t.bestslot;
        zanbesttwo_(cb, zanspace.numblks, bestslot, bestblk, best, second, 1e51);
        it = t.open().find({bestslot, bestblk});
        ASSERT_NE(it, t.open().end()) << step;
      } else {
        std::advance(it, static_cast<long>(rng() % t.open().size()));
      }
      // Copies the key out of the map, because fathom erases the entry that the iterator points
      // to.
      const auto [slot, blk] = it->first;
      t.fathom(slot, blk);
      cb = blk;
    }
    t.refresh(cb);
    // Full checks run at every 50th step and at each of the last 49, 5951 to 5999.
    if (step % 50 == 0 || step > 5950) {
      checkStore(t);
      checkFreeList(t, t.handedOut());
      checkQueries(t, cb);
    }
  }
  EXPECT_GT(zanspace.numblks, 3);
  checkStore(t);
  checkFreeList(t, t.handedOut());
}

}  // namespace
