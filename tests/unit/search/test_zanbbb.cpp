/*
 * Checks how the branch-and-bound node store is sized, created, enlarged and released. A memory
 * budget and the space one node needs give the number of slots in a block; creation makes the
 * first block, and further blocks are added one at a time up to a limit. The store and its
 * settings are global, so each test starts from a fresh state, changes the settings before
 * creating the store, and releases it at the end. Creating it again without a release is an error,
 * as is an allocation that fails.
 */
#include "newsolver/search/zanbbb.h"

#include <gtest/gtest.h>

#include <string>

#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanunits.h"
#include "search_test_util.h"

namespace {

// The three spaces start at -1, which no size can be, so an expected 0 is met only if the call
// wrote it.
struct Sizes {
  int maxsub = 0, status = 0, lop = -1, rop = -1, bs = -1;
};

Sizes settree(int nbin, int ndisc, int ncont) {
  Sizes z;
  zansettree_(0, z.maxsub, z.status, z.lop, z.rop, z.bs, nbin, ndisc, ncont);
  return z;
}

class NodeStore : public ::testing::Test {
 protected:
  void SetUp() override {
    searchtest::freshState();
    // Set after freshState, which resets it; the basis length is the largest part of a slot in
    // most of these tests.
    zanspace.baslen = 38;
  }
  void TearDown() override { zanbbbfree_(); }
};

struct SizeCase {
  const char* name;
  double blksize;
  int baslen, usave, doviola, dolifo, numleftopen, numrightopen, nbin, ndisc, ncont;
  int maxsub, boundsspace, leftopenspace, rightopenspace;
};

// W = 2 bs + lop + rop + baslen + usave + 2 + 1 + 2.5 (2 + viola + lifo) + (4 or 3.5).
const SizeCase kSizes[] = {
    {"defaults_three_continuous", 10, 38, 0, 1, 1, 0, 0, 0, 0, 3, 21664, 3, 0, 0},
    {"mixed_kinds_and_flags", 1, 10, 2, 0, 0, 300, 1, 65, 3, 2, 2730, 6, 8, 4},
    {"tiny_block_gives_one_slot", 1e-9, 38, 0, 1, 1, 0, 0, 0, 0, 3, 1, 3, 0, 0},
    {"huge_slot_gives_one_slot", 0.0001, 10000, 0, 1, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0},
};

// The budget is blksize * 131072 words. In the first case W = 6 + 38 + 2 + 1 + 10 + 3.5 = 60.5,
// and 1310720 / 60.5 gives 21664 whole slots; in the second W = 48, and 131072 / 48 gives 2730.
// The last two budgets hold less than one slot and are raised to one.
TEST_F(NodeStore, SizesFollowTheMemoryBudget) {
  for (const SizeCase& c : kSizes) {
    // Releases the store of the previous case, without which the next creation would return status
    // 7; it also resets the settings, so all of them are assigned again below.
    searchtest::freshState();
    ZanSpace& s = zanspace;
    s.blksize = c.blksize;
    s.baslen = c.baslen;
    s.usave = c.usave;
    s.doviola = c.doviola;
    s.dolifo = c.dolifo;
    s.numleftopen = c.numleftopen;
    s.numrightopen = c.numrightopen;
    const Sizes z = settree(c.nbin, c.ndisc, c.ncont);
    EXPECT_EQ(z.status, 0) << c.name;
    EXPECT_EQ(z.maxsub, c.maxsub) << c.name;
    EXPECT_EQ(s.maxsub, c.maxsub) << c.name;
    EXPECT_EQ(z.bs, c.boundsspace) << c.name;
    EXPECT_EQ(z.lop, c.leftopenspace) << c.name;
    EXPECT_EQ(z.rop, c.rightopenspace) << c.name;
    EXPECT_EQ(s.numblks, 1) << c.name;
  }
}

TEST_F(NodeStore, TraceShowsTheSizes) {
  zanspace.debug = 20;
  zanio::startcapture(zanspace.dout);
  const Sizes z = settree(0, 0, 3);
  const std::string out = zanio::endcapture(zanspace.dout);
  EXPECT_EQ(z.maxsub, 21664);
  EXPECT_NE(out.find(" >>> In zansettree\n"), std::string::npos) << out;
  // Values are right-justified in a fixed width, so the blanks are part of what is compared.
  EXPECT_NE(out.find(" >>> baslen =                             38\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" >>> maxsub =                          21664\n"), std::string::npos) << out;
}

TEST_F(NodeStore, FirstBlockArrays) {
  zanspace.blksize = 0.01;  // 1310 words: 21 slots
  const Sizes z = settree(0, 0, 3);
  ASSERT_EQ(z.maxsub, 21);
  const zanblock& k = zanbbb.bbb.front();
  // Block arrays hold all slots end to end: three bounds for each of the 21 slots here, and 38
  // basis entries for each below.
  EXPECT_EQ(k.zl.size(), 3 * 21);
  EXPECT_EQ(k.bases.size(), 38 * 21);
  EXPECT_EQ(k.lowerheap.capacity, 21);
  EXPECT_EQ(k.violaheap.capacity, 21);
  EXPECT_EQ(k.lifoheap.capacity, 21);
  for (int i = 1; i <= 38; ++i) EXPECT_EQ(k.bases(i), 0.0);
  // The heap over the blocks is not sized by slots: it has room for 10000 entries here, while a
  // block holds 21.
  EXPECT_EQ(zanbbb.bbtlowerheap.capacity, 10000);
}

TEST_F(NodeStore, WithoutViolationOrAgeHeaps) {
  zanspace.blksize = 0.01;
  zanspace.doviola = 0;
  zanspace.dolifo = 0;
  ASSERT_EQ(settree(0, 0, 3).status, 0);
  const zanblock& k = zanbbb.bbb.front();
  EXPECT_EQ(k.violaheap.capacity, 0);
  // Switched off, the age heap in a block keeps one entry, unlike the violation heap and the two
  // heaps over the blocks, which have none.
  EXPECT_EQ(k.lifoheap.capacity, 1);
  EXPECT_EQ(k.bropen.size(), 1);  // no open flags: the smallest array the growth gives
  EXPECT_EQ(zanbbb.bbtviolaheap.capacity, 0);
  EXPECT_EQ(zanbbb.bbtlifoheap.capacity, 0);
}

TEST_F(NodeStore, SecondCreationWithoutReleaseFails) {
  ASSERT_EQ(settree(0, 0, 3).status, 0);
  EXPECT_EQ(settree(0, 0, 3).status, 7);
  zanbbbfree_();
  EXPECT_EQ(zanspace.numblks, 0);
  EXPECT_EQ(settree(0, 0, 3).status, 0);
}

TEST_F(NodeStore, GrowsBlockByBlockUpToTheLimit) {
  // 131 words at 60.5 per slot leave two slots, so the blocks stay tiny.
  zanspace.blksize = 0.001;
  zanspace.maxnumblks = 3;
  const Sizes z = settree(0, 0, 3);
  ASSERT_EQ(z.status, 0);
  // settree has already made the first block, so these two calls reach the limit of three; the
  // next one must fail and leave the count as it was.
  EXPECT_EQ(zanchksizebbb_(z.bs, z.lop, z.rop), 0);
  EXPECT_EQ(zanchksizebbb_(z.bs, z.lop, z.rop), 0);
  EXPECT_EQ(zanspace.numblks, 3);
  EXPECT_NE(zanchksizebbb_(z.bs, z.lop, z.rop), 0);
  EXPECT_EQ(zanspace.numblks, 3);
  EXPECT_EQ(zanbbb.bbb.back().zl.size(), 3 * z.maxsub);
}

TEST_F(NodeStore, ZeroBlockLimitStillHoldsOneBlock) {
  zanspace.blksize = 0.001;
  zanspace.maxnumblks = 0;
  const Sizes z = settree(0, 0, 3);
  ASSERT_EQ(z.status, 0);
  EXPECT_EQ(zanspace.numblks, 1);
  EXPECT_EQ(zanbbb.bbb.size(), 1u);
  // The limit of 0 is treated as 1 here too, so the heap over the blocks can hold the one block.
  EXPECT_EQ(zanbbb.bbtlowerheap.capacity, 1);
  EXPECT_NE(zanchksizebbb_(z.bs, z.lop, z.rop), 0);
  EXPECT_EQ(zanspace.numblks, 1);
}

TEST_F(NodeStore, FailedAllocationGivesStatusSeven) {
  zanspace.reallengthlimit = 0;
  EXPECT_EQ(settree(0, 0, 3).status, 7);
}

TEST_F(NodeStore, BlockTraceListsTheArrays) {
  zanspace.blksize = 0.001;
  // The listing of arrays needs a higher trace level than the sizes, which the test above gets
  // with 20.
  zanspace.debug = 30;
  zanio::startcapture(zanspace.dout);
  settree(0, 0, 3);
  const std::string out = zanio::endcapture(zanspace.dout);
  EXPECT_NE(out.find(" >>> Allocated block                       1\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" >>> Lengths of block arrays are as follows\n"), std::string::npos);
  EXPECT_NE(out.find(" >>> lifoindex"), std::string::npos);
}

TEST_F(NodeStore, ReleaseIsSafeTwice) {
  ASSERT_EQ(settree(0, 0, 3).status, 0);
  zanbbbfree_();
  zanbbbfree_();
  EXPECT_TRUE(zanbbb.bbb.empty());
  EXPECT_FALSE(zanbbb.created);
}

}  // namespace
