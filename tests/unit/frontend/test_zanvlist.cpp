// Growable chunk lists.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/zansymtab.h"
#include "newsolver/core/zanunits.h"

namespace {

// Exercises a list stored as a ring of chunks, each twice the size of the one before, with small
// integers cast to pointers as items. The head is the newest chunk and its successor the oldest,
// so vlappend and vlclear can change the head and their result must be assigned back. This helper
// reads a list in order through vlmap; its callback captures nothing, so it reaches the vector
// through a static pointer, and it returns 0 to keep the walk going.
std::vector<long> items(vlist* l) {
  static std::vector<long>* out;
  std::vector<long> v;
  out = &v;
  vlmap(l, [](void* p) {
    out->push_back(reinterpret_cast<long>(p));
    return 0;
  });
  return v;
}

TEST(GrowableList, IndexAcrossChunks) {
  vlist* l = vlcreate(2);   // chunks of 4, 8, 16 ... slots
  for (long i = 1; i <= 30; ++i) l = vlappend(l, reinterpret_cast<void*>(i));
  EXPECT_EQ(l->logsize, 5);   // 4 + 8 + 16 = 28 < 30: a fourth chunk of 32
  for (int i = 0; i < 30; ++i) {
    void** slot = vlindex(l, i);
    ASSERT_NE(slot, nullptr) << i;
    EXPECT_EQ(reinterpret_cast<long>(*slot), i + 1);
  }
  // The four chunks have 60 slots for 30 items, so index 30 hits an unfilled slot and 1000 lies
  // past every chunk; both must give null.
  EXPECT_EQ(vlindex(l, 30), nullptr);
  EXPECT_EQ(vlindex(l, 1000), nullptr);
  EXPECT_EQ(vlnum(l), 30);
  vlfree(l);
}

TEST(GrowableList, SeventyThousandItemsSpanTwoChunks) {
  vlist* l = vlcreate(16);
  for (long i = 1; i <= 70000; ++i) l = vlappend(l, reinterpret_cast<void*>(i));
  EXPECT_EQ(l->logsize, 17);            // the newest chunk holds 131072 slots
  EXPECT_EQ(l->next->logsize, 16);      // its successor is the oldest, 65536 slots
  EXPECT_EQ(l->next->next, l);
  EXPECT_EQ(reinterpret_cast<long>(*vlindex(l, 69999)), 70000);
  // Indices 65535 and 65536 are the last slot of the old chunk and the first of the new one.
  EXPECT_EQ(reinterpret_cast<long>(*vlindex(l, 65536)), 65537);
  EXPECT_EQ(reinterpret_cast<long>(*vlindex(l, 65535)), 65536);
  vlfree(l);
}

TEST(GrowableList, ClearKeepsOnlyTheFirstChunk) {
  vlist* l = vlcreate(2);
  for (long i = 1; i <= 30; ++i) l = vlappend(l, reinterpret_cast<void*>(i));
  l = vlclear(l);
  EXPECT_EQ(l->logsize, 2);
  EXPECT_EQ(l->next, l);
  EXPECT_EQ(vlnum(l), 0);
  EXPECT_EQ(vlindex(l, 0), nullptr);
  for (long i = 1; i <= 5; ++i) l = vlappend(l, reinterpret_cast<void*>(i));
  EXPECT_EQ(items(l), (std::vector<long>{1, 2, 3, 4, 5}));
  EXPECT_EQ(l->logsize, 3);   // the fifth item opened a second chunk, as in a new list
  vlfree(l);
}

TEST(GrowableList, DeleteCompressKeepsOrder) {
  vlist* l = vlcreate(1);
  for (long i = 1; i <= 10; ++i) l = vlappend(l, reinterpret_cast<void*>(i));
  // Returning 1 deletes the item: 3, 6 and 9 go, leaving seven. The count drops at once, but
  // vlcompress is what closes the gaps, so that indices 0 to 6 are filled without holes.
  vldel(l, [](void* p) { return reinterpret_cast<long>(p) % 3 == 0 ? 1 : 0; });
  EXPECT_EQ(vlnum(l), 7);
  vlcompress(l);
  EXPECT_EQ(items(l), (std::vector<long>{1, 2, 4, 5, 7, 8, 10}));
  for (int i = 0; i < 7; ++i) ASSERT_NE(vlindex(l, i), nullptr);
  EXPECT_EQ(vlindex(l, 7), nullptr);
  l = vlappend(l, reinterpret_cast<void*>(11L));   // appended right after the last item
  EXPECT_EQ(reinterpret_cast<long>(*vlindex(l, 7)), 11);
  vlfree(l);
}

TEST(GrowableList, MapStopsWhenFunctionReturnsOne) {
  vlist* l = vlcreate(2);
  for (long i = 1; i <= 6; ++i) l = vlappend(l, reinterpret_cast<void*>(i));
  static int calls;
  // The counter is static because the callback cannot capture, so it is reset in case the test is
  // repeated in one process.
  calls = 0;
  // Positions count from 1, so the callback returns 1 on its third call and items 4 to 6 are not
  // visited.
  vlmapind(l, [](void*, int position) {
    ++calls;
    return position == 3 ? 1 : 0;
  });
  EXPECT_EQ(calls, 3);
  vlfree(l);
}

TEST(GrowableList, MergeAndDetachExchangeSuccessors) {
  vlist* a = vlcreate(1);
  vlist* b = vlcreate(1);
  a = vlappend(a, reinterpret_cast<void*>(1L));
  b = vlappend(b, reinterpret_cast<void*>(2L));
  // Each single chunk starts as its own successor. Swapping the two successors joins the rings,
  // and the same swap in vldetach parts them, so each vlfree below gets a separate list.
  vlmerge(a, b);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->next, a);
  vldetach(a, b);
  EXPECT_EQ(a->next, a);
  EXPECT_EQ(b->next, b);
  vlfree(a);
  vlfree(b);
}

TEST(GrowableList, PrintLayout) {
  vlist* l = vlcreate(3);
  for (long i = 1; i <= 7; ++i) l = vlappend(l, reinterpret_cast<void*>(i));
  zanio::startcapture(zanio::kScreen);
  vlprint(l, [](void* p) { zanio::cprintf(zanio::kScreen, "%ld", reinterpret_cast<long>(p)); }, ',');
  // A line breaks after five items, and the separator follows every item, including the last.
  EXPECT_EQ(zanio::endcapture(zanio::kScreen), "\nNext List\n1,2,3,4,5,\n6,7,\n");
  vlfree(l);
}

}  // namespace
