/*
 * Exercises a binary min-heap of (identifier, key) entries together with the array that maps an
 * identifier to its position. The fixture sizes one heap of 8 entries and its position array
 * before a test runs; the tests then insert, rekey and delete, by position or by identifier, and
 * compare the minimum, the second smallest and the recorded positions. Heap and position array
 * have to be passed as a pair to the calls that move entries, or the recorded positions go stale.
 * Later tests drive several heaps through one grouped call and check the storage layout and the
 * printed form.
 */
#include "newsolver/core/zanheap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core_test_util.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanunits.h"

namespace {

class ZanheapTest : public ::testing::Test {
 protected:
  // zanchksizeheap tests its request against the limit held in the global zanspace, so the state
  // is reset before the heap is sized.
  void SetUp() override {
    zantest::resetState();
    ASSERT_EQ(zanmem::zanchksizeheap(h, pos, 8), 0);
  }

  // Inserts (id, key) pairs in order.
  void fill(std::initializer_list<std::pair<int, double>> items) {
    // A refused insert returns -1. ASSERT_GE then leaves this helper, not the calling test, which
    // goes on with a shorter heap.
    for (const auto& [id, key] : items) ASSERT_GE(zanheapinsert_(h, id, key, &pos), 0);
  }

  // Every parent's key is not above its children's, and every position is recorded.
  void expectConsistent() const {
    // Position 0 is the root and has no parent; position 5, for example, hangs under (5 - 1) / 2 =
    // 2. The test is written as "not greater" rather than "less or equal" because a comparison
    // with NaN is false, so a NaN key passes.
    for (int p = 1; p < h.size; ++p) {
      EXPECT_FALSE(h.entries((p - 1) / 2).key > h.entries(p).key) << "order at " << p;
    }
    for (int p = 0; p < h.size; ++p) EXPECT_EQ(pos(h.entries(p).id), p) << "position of " << p;
  }

  // Identifiers in storage order, which is not the order of the keys.
  std::vector<int> ids() const {
    std::vector<int> out;
    for (int p = 0; p < h.size; ++p) out.push_back(h.entries(p).id);
    return out;
  }

  // Entries are indexed from 0 to size - 1, while the position array is indexed by identifier,
  // from 1.
  zanheap h;
  ZanHeapPos pos;
};

TEST_F(ZanheapTest, EmptyHeapHasNoMinimumNorSecond) {
  EXPECT_EQ(zanheapfindmin_(h), -1);
  EXPECT_EQ(zanheapfindsecond_(h), -1);
  EXPECT_EQ(zanheapsize_(h), 0);
}

TEST_F(ZanheapTest, InsertKeepsTheSmallestKeyAtTheRootWithPositions) {
  // The return value is the slot where the entry is appended, that is the old size, not the slot
  // where it ends up. Identifier 4 returns 3, then passes 5.0 and 3.0 on its way to the root.
  EXPECT_EQ(zanheapinsert_(h, 1, 5.0, &pos), 0);
  EXPECT_EQ(zanheapinsert_(h, 2, 3.0, &pos), 1);
  EXPECT_EQ(zanheapinsert_(h, 3, 4.0, &pos), 2);
  EXPECT_EQ(zanheapinsert_(h, 4, 1.0, &pos), 3);
  EXPECT_EQ(zanheapfindmin_(h), 4);
  // zanheapvalue2_ looks a key up by identifier through the position array; zanheapvalue_ takes a
  // position.
  EXPECT_EQ(zanheapvalue2_(h, pos, 1), 5.0);
  EXPECT_EQ(zanheapvalue_(h, 0), 1.0);
  expectConsistent();
}

TEST_F(ZanheapTest, FullHeapRefusesAnInsertAndStaysAsItWas) {
  zanheap small;
  ZanHeapPos smallpos;
  ASSERT_EQ(zanmem::zanchksizeheap(small, smallpos, 2), 0);
  ASSERT_EQ(zanheapinsert_(small, 1, 2.0, &smallpos), 0);
  ASSERT_EQ(zanheapinsert_(small, 2, 1.0, &smallpos), 1);
  // Key 0.0 would be the new minimum, but the capacity is tested before the order is touched.
  EXPECT_EQ(zanheapinsert_(small, 3, 0.0, &smallpos), -1);
  EXPECT_EQ(small.size, 2);
  EXPECT_EQ(zanheapfindmin_(small), 2);
}

TEST_F(ZanheapTest, OneEntryDeletedLeavesAnEmptyHeap) {
  fill({{3, 7.0}});
  EXPECT_EQ(zanheapfindsecond_(h), -1);
  EXPECT_EQ(zanheapdelete_(h, 0, &pos), 0);
  EXPECT_EQ(h.size, 0);
  // A deleted identifier gets position -1, which later calls recognise as outside the heap.
  EXPECT_EQ(pos(3), -1);
  EXPECT_EQ(zanheapfindmin_(h), -1);
}

// The second smallest entry has to be a child of the root, so comparing positions 1 and 2 is
// enough. Identifier 2 stays at position 1 and identifier 3 at position 2 throughout, and a tie
// goes to position 2.
TEST_F(ZanheapTest, SecondSmallest) {
  fill({{1, 1.0}, {2, 9.0}});
  EXPECT_EQ(zanheapfindsecond_(h), 2);  // two entries: position 1 whatever the keys
  fill({{3, 4.0}});
  EXPECT_EQ(zanheapfindsecond_(h), 3);  // key(2) = 4 is not above key(1) = 9
  ASSERT_EQ(zanheapupdate2_(h, pos, 3, 9.0), 0);
  EXPECT_EQ(zanheapfindsecond_(h), 3);  // equal keys give position 2
  ASSERT_EQ(zanheapupdate2_(h, pos, 3, 10.0), 0);
  EXPECT_EQ(zanheapfindsecond_(h), 2);
}

TEST_F(ZanheapTest, DeleteOutsideTheHeapPrintsAndChangesNothing) {
  fill({{1, 1.0}, {2, 2.0}, {3, 3.0}});
  zanio::startcapture(zanio::kStderr);
  EXPECT_EQ(zanheapdelete_(h, 5, &pos), -1);
  // With three entries the valid positions are 0 to 2, so 3 is the first one refused.
  EXPECT_EQ(zanheapupdate_(h, 3, 0.0, &pos), -1);
  ASSERT_EQ(zanheapdelete_(h, pos(2), &pos), 0);
  EXPECT_EQ(zanheapdelete_(h, pos(2), &pos), -1);  // already deleted: position -1
  EXPECT_EQ(zanio::endcapture(zanio::kStderr),
            "Error: Node 5 beyond heap[3] limits\n"
            "Error: Node 3 beyond heap[3] limits\n"
            "Error: Node -1 beyond heap[2] limits\n");
  EXPECT_EQ(h.size, 2);
  expectConsistent();
}

// The new key lies below 1.0 and would make identifier 2 the minimum. Because the change is
// dropped, neither the key nor the order moves.
TEST_F(ZanheapTest, TinyKeyChangesAreIgnored) {
  fill({{1, 1.0}, {2, 1.0 + 4.4e-16}});
  ASSERT_EQ(zanheapupdate2_(h, pos, 2, 1.0 - 4.4e-16), 0);  // a change of 8.9e-16
  EXPECT_EQ(zanheapvalue2_(h, pos, 2), 1.0 + 4.4e-16);      // the old key stays
  EXPECT_EQ(zanheapfindmin_(h), 1);
  ASSERT_EQ(zanheapupdate2_(h, pos, 2, 0.5), 0);
  EXPECT_EQ(zanheapfindmin_(h), 2);
  ASSERT_EQ(zanheapupdate2_(h, pos, 2, 3.0), 0);  // and down again
  EXPECT_EQ(zanheapfindmin_(h), 1);
  expectConsistent();
}

TEST_F(ZanheapTest, EqualKeysAreNotExchanged) {
  fill({{1, 2.0}, {2, 2.0}});
  EXPECT_EQ(ids(), (std::vector<int>{1, 2}));  // the new entry does not pass an equal parent
}

// Deleting the root puts the last entry, 9.0, in its place. Its children are identifiers 2 and 3,
// both with key 5.0, and the right one, 3, moves up.
TEST_F(ZanheapTest, DownwardPassPrefersTheRightChildAmongEquals) {
  fill({{1, 0.0}, {2, 5.0}, {3, 5.0}, {4, 9.0}});
  ASSERT_EQ(zanheapdelete_(h, 0, &pos), 0);
  EXPECT_EQ(zanheapfindmin_(h), 3);
  expectConsistent();
}

// The entry that fills the hole comes from another branch, so a deletion has to be able to move it
// up as well as down. Here 6 (3.0) takes position 3 under 2 (10.0) and the two change places.
TEST_F(ZanheapTest, DeleteMovesTheLastEntryUpWhenItIsSmaller) {
  fill({{1, 1.0}, {2, 10.0}, {3, 2.0}, {4, 11.0}, {5, 12.0}, {6, 3.0}});
  ASSERT_EQ(zanheapdelete_(h, pos(4), &pos), 0);  // the last entry (3.0) lands under 10.0
  EXPECT_EQ(pos(4), -1);
  expectConsistent();
  EXPECT_LT(pos(6), pos(2));
}

TEST_F(ZanheapTest, RepeatedMinimumRemovalGivesTheKeysInOrder) {
  zanheap big;
  ZanHeapPos bigpos;
  ASSERT_EQ(zanmem::zanchksizeheap(big, bigpos, 50), 0);
  std::vector<double> keys;
  for (int id = 1; id <= 50; ++id) {
    // The remainders repeat after 23 identifiers: 1 and 24 both get 14. Duplicate keys leave the
    // removal order of identifiers open, so the loop below compares keys.
    keys.push_back(std::fmod(id * 37.0, 23.0));
    ASSERT_EQ(zanheapinsert_(big, id, keys.back(), &bigpos), id - 1);
  }
  std::sort(keys.begin(), keys.end());
  for (double k : keys) {
    const int id = zanheapfindmin_(big);
    ASSERT_EQ(zanheapvalue2_(big, bigpos, id), k);
    ASSERT_EQ(zanheapdelete_(big, bigpos(id), &bigpos), 0);
    for (int p = 0; p < big.size; ++p) ASSERT_EQ(bigpos(big.entries(p).id), p);
  }
  EXPECT_EQ(big.size, 0);
}

TEST_F(ZanheapTest, WorksWithoutAPositionArray) {
  ASSERT_EQ(zanheapinsert_(h, 1, 3.0, nullptr), 0);
  ASSERT_EQ(zanheapinsert_(h, 2, 1.0, nullptr), 1);
  EXPECT_EQ(zanheapfindmin_(h), 2);
  ASSERT_EQ(zanheapdelete_(h, 0, nullptr), 0);
  EXPECT_EQ(zanheapfindmin_(h), 1);
}

// Comparisons with NaN are false, so identifier 2 stays at position 1, where it was appended,
// while 0.5 still rises past 1.0 to the root.
TEST_F(ZanheapTest, NanKeyIsNeverExchanged) {
  fill({{1, 1.0}, {2, std::numeric_limits<double>::quiet_NaN()}, {3, 0.5}});
  EXPECT_EQ(zanheapfindmin_(h), 3);
  EXPECT_EQ(pos(2), 1);
}

// A group holds a flag, a heap, its position array and a key. Negated keys turn the min-heap
// round: upper puts the largest bound first (-20 before -10) and lifo the latest identifier (-2
// before -1).
TEST_F(ZanheapTest, GroupsInsertRemoveAndRekeyOneIdentifierInSeveralHeaps) {
  zanheap upper, viola, lifo;
  ZanHeapPos upos, vpos, lpos;
  ASSERT_EQ(zanmem::zanchksizeheap(upper, upos, 4), 0);
  ASSERT_EQ(zanmem::zanchksizeheap(viola, vpos, 4), 0);
  ASSERT_EQ(zanmem::zanchksizeheap(lifo, lpos, 4), 0);
  for (int id = 1; id <= 2; ++id) {
    const double bound = 10.0 * id;
    zancreateheapnode_(id, {1, &h, &pos, bound}, {1, &upper, &upos, -bound},
                       {0, &viola, &vpos, 1.0}, {1, &lifo, &lpos, -static_cast<double>(id)});
  }
  EXPECT_EQ(zanheapfindmin_(h), 1);
  EXPECT_EQ(zanheapfindmin_(upper), 2);
  EXPECT_EQ(viola.size, 0);  // its flag is 0
  EXPECT_EQ(zanheapfindmin_(lifo), 2);
  // Rekeying 2 to 5 puts it ahead of 10 in h, while -5 in upper falls behind the -10 of identifier
  // 1.
  zanupdateheapnode_(2, {1, &h, &pos, 5.0}, {1, &upper, &upos, -5.0}, {0, &viola, &vpos, 0},
                     {0, &lifo, &lpos, 0});
  EXPECT_EQ(zanheapfindmin_(h), 2);
  EXPECT_EQ(zanheapfindmin_(upper), 1);
  zanremoveheapnode_(2, {1, &h, &pos, 0}, {1, &upper, &upos, 0}, {0, &viola, &vpos, 0},
                     {1, &lifo, &lpos, 0});
  EXPECT_EQ(h.size, 1);
  EXPECT_EQ(upper.size, 1);
  EXPECT_EQ(lifo.size, 1);
  EXPECT_EQ(zanheapfindmin_(lifo), 1);
}

// Both calls return the start of their block and advance offset past it. Two positions share a
// word, hence the rounding up for an odd count.
TEST(ZanheapLayout, WordOffsetsOfHeapsAndPositionArrays) {
  int offset = 1;
  EXPECT_EQ(zanheaponarray_(offset, 5), 1);
  EXPECT_EQ(offset, 13);  // 2 * 5 + 2 words
  EXPECT_EQ(zanheapindexonarray_(offset, 5), 13);
  EXPECT_EQ(offset, 16);  // ceil(5 / 2) words
}

// The heap has room for two entries but holds one, so the listing runs to the size and not to the
// capacity.
TEST(ZanheapPrint, ListsEveryPosition) {
  zanheap h;
  ZanHeapPos p;
  ASSERT_EQ(zanmem::zanchksizeheap(h, p, 2), 0);
  ASSERT_EQ(zanheapinsert_(h, 7, 0.25, nullptr), 0);
  zanio::startcapture(zanio::kScreen);
  zanprintheap(h);
  EXPECT_EQ(zanio::endcapture(zanio::kScreen),
            "Printing heap\n[   0]: n =     7, c =              0.25\n");
}

}  // namespace
