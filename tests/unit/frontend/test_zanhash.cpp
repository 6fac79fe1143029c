// Hash tables and their record store.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fe_harness.h"
#include "frontend/zansymtab.h"

// Under the address sanitizer an allocation the allocator cannot meet returns null, as it does
// without it, so that the out-of-memory stop below can be tested there too.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test has its own nested condition, because a preprocessor without __has_feature
// could not parse the call on the line of the defined check.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif
#endif

namespace {

std::size_t len(const std::string& s) { return s.size(); }

TEST(HashTable, AddFindAndDuplicate) {
  htab* t = hcreate(4);
  std::string a = "alpha", b = "beta";
  int da = 1, db = 2;
  EXPECT_EQ(hadd(t, a.c_str(), len(a), &da), 1);
  EXPECT_EQ(hstuff(t), &da);   // position on the new item
  EXPECT_EQ(hadd(t, b.c_str(), len(b), &db), 1);
  EXPECT_EQ(hadd(t, a.c_str(), len(a), &db), 0);   // key exists: position moves to it
  // The second hadd of alpha passed &db, yet the item still holds &da: a duplicate add does not
  // replace the data.
  EXPECT_EQ(hstuff(t), &da);
  EXPECT_EQ(hfind(t, "beta", 4), 1);
  EXPECT_EQ(hstuff(t), &db);
  EXPECT_EQ(hfind(t, "bet", 3), 0);
  EXPECT_EQ(t->count, 2U);
  hdestroy(t);
}

TEST(HashTable, GrowsPast65537NamesAndFindsEveryOne) {
  htab* t = hcreate(16);
  std::vector<std::string> names;
  // The vector is complete before the loop below stores pointers to its strings; a later push_back
  // could move them and leave dangling addresses in the table.
  for (int i = 0; i < 65537; ++i) names.push_back("x" + std::to_string(i));
  for (auto& n : names) hadd(t, n.c_str(), len(n), &n);
  // hcreate(16) gives 65536 buckets, so only the last name, number 65537, exceeds them and doubles
  // the table to 2^17 = 131072 buckets with mask 131071.
  EXPECT_EQ(t->logsize, 17);
  EXPECT_EQ(t->mask, (std::uint64_t{1} << 17) - 1);
  for (auto& n : names) {
    ASSERT_EQ(hfind(t, n.c_str(), len(n)), 1) << n;
    ASSERT_EQ(hstuff(t), &n);
  }
  hdestroy(t);
}

TEST(HashTable, ClearEmptiesAndKeepsTheBuckets) {
  htab* t = hcreate(3);
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) names.push_back("n" + std::to_string(i));
  for (auto& n : names) hadd(t, n.c_str(), len(n), &n);
  // From 8 buckets the 9th name doubles the table to 16 and the 17th to 32, which is 2^5; 20 names
  // then fit.
  ASSERT_EQ(t->logsize, 5);
  hclear(t);
  EXPECT_EQ(t->count, 0U);
  EXPECT_EQ(t->logsize, 5);
  EXPECT_EQ(hfirst(t), 0);   // every bucket is empty again
  for (auto& n : names) EXPECT_EQ(hfind(t, n.c_str(), len(n)), 0) << n;
  int d = 7;
  EXPECT_EQ(hadd(t, names[3].c_str(), len(names[3]), &d), 1);
  EXPECT_EQ(hfind(t, names[3].c_str(), len(names[3])), 1);
  EXPECT_EQ(hstuff(t), &d);
  hdestroy(t);
}

TEST(HashTable, ItemsListsEveryItemOnce) {
  htab* t = hcreate(0);   // one bucket: emptied and filled again
  std::string a = "a", b = "b", c = "c";
  int da = 1, db = 2, dc = 3;
  hadd(t, a.c_str(), 1, &da);
  hfind(t, "a", 1);
  hdel(t);
  hadd(t, b.c_str(), 1, &db);
  EXPECT_EQ(hitems(t), std::vector<void*>{&db});
  hadd(t, c.c_str(), 1, &dc);   // grows to two buckets
  // The order of the list is left open, so the comparison uses a multiset, which also catches an
  // item that is listed twice.
  std::vector<void*> items = hitems(t);
  std::multiset<void*> got(items.begin(), items.end());
  EXPECT_EQ(got, (std::multiset<void*>{&db, &dc}));
  hdestroy(t);
}

TEST(HashTable, DoublesOnlyWhenCountExceedsBuckets) {
  htab* t = hcreate(2);
  std::vector<std::string> names{"a", "b", "c", "d", "e"};
  for (int i = 0; i < 4; ++i) hadd(t, names[static_cast<std::size_t>(i)].c_str(), 1, nullptr);
  EXPECT_EQ(t->logsize, 2);
  hadd(t, names[4].c_str(), 1, nullptr);
  EXPECT_EQ(t->logsize, 3);
  hdestroy(t);
}

TEST(HashTable, DeletePositionRules) {
  htab* t = hcreate(0);   // one bucket: a single chain, newest first
  std::string k1 = "k1", k2 = "k2", k3 = "k3";
  int d1 = 1, d2 = 2, d3 = 3;
  haddnofind(t, k1.c_str(), 2, &d1);
  haddnofind(t, k2.c_str(), 2, &d2);   // grows to 2 buckets
  haddnofind(t, k3.c_str(), 2, &d3);   // grows to 4 buckets
  // Delete in position order until empty: every item is visited once.
  std::set<int*> seen;
  ASSERT_EQ(hfirst(t), 1);
  while (t->ipos != nullptr) {
    // The data is read before hdel, which moves the position on to the following item or, after
    // the last one, sets it to null.
    seen.insert(static_cast<int*>(hstuff(t)));
    ASSERT_EQ(hdel(t), 1);
  }
  EXPECT_EQ(seen.size(), 3U);
  EXPECT_EQ(t->count, 0U);
  EXPECT_EQ(hdel(t), 0);   // no position
  EXPECT_EQ(hfirst(t), 0);
  hdestroy(t);
}

TEST(HashTable, DeleteMovesToNextInChainThenNextBucket) {
  htab* t = hcreate(3);
  std::vector<std::string> names;
  for (int i = 0; i < 6; ++i) names.push_back("n" + std::to_string(i));
  for (auto& n : names) hadd(t, n.c_str(), len(n), &n);
  ASSERT_EQ(hfirst(t), 1);
  hitem* first = t->ipos;
  std::uint64_t bucket = t->apos;
  hitem* expected = first->next;
  if (expected == nullptr) {
    // With no next item in the chain, the scan goes on to later buckets, wrapping by the mask and
    // skipping the starting one. It ends when hfirst stands at the head of its chain: that chain
    // then holds one of the six items, so another bucket is occupied.
    std::uint64_t b = bucket + 1;
    while (t->table[b & t->mask] == nullptr || (b & t->mask) == bucket) ++b;
    expected = t->table[b & t->mask];
  }
  void* expected_data = expected->data;
  ASSERT_EQ(hdel(t), 1);
  EXPECT_EQ(hstuff(t), expected_data);
  hdestroy(t);
}

TEST(HashTable, DeleteOfLastItemWrapsToFirstBucket) {
  htab* t = hcreate(3);
  std::vector<std::string> names;
  for (int i = 0; i < 6; ++i) names.push_back("w" + std::to_string(i));
  for (auto& n : names) hadd(t, n.c_str(), len(n), &n);
  std::uint64_t first = 0, last = 0;
  while (t->table[first] == nullptr) ++first;
  for (std::uint64_t b = 0; b <= t->mask; ++b) last = t->table[b] != nullptr ? b : last;
  ASSERT_NE(first, last);
  hitem* tail = t->table[last];
  while (tail->next != nullptr) tail = tail->next;
  // The tail of the last occupied chain has neither a next item nor an occupied bucket after it,
  // so the deletion has to wrap.
  ASSERT_EQ(hfind(t, tail->key, tail->keyl), 1);
  void* head_data = t->table[first]->data;
  ASSERT_EQ(hdel(t), 1);
  EXPECT_EQ(t->apos, first);
  EXPECT_EQ(hstuff(t), head_data);
  EXPECT_EQ(t->count, 5U);
  hdestroy(t);
}

TEST(RecordStore, FreedItemsAreReusedClearedOnceTheBlockIsUsed) {
  reroot* r = remkroot(24);
  EXPECT_EQ(r->size, 24U);
  void* a = renewx(r);   // first block holds exactly one item
  // The nonzero pattern makes the clearing visible: without it the zero bytes checked below could
  // be left from a fresh block.
  std::memset(a, 0x5a, 24);
  redel(r, a);
  void* b = renewx(r);   // block used up: the freed item comes back zeroed
  EXPECT_EQ(b, a);
  EXPECT_EQ(static_cast<unsigned char*>(b)[0], 0);
  EXPECT_EQ(static_cast<unsigned char*>(b)[23], 0);
  void* c = renewx(r);   // new block of two items
  EXPECT_NE(c, a);
  // The block of two items has 48 bytes; one item is handed out, so 24 remain.
  EXPECT_EQ(r->numleft, 24U);
  refree(r);
}

TEST(RecordStore, SizeRoundedToEight) {
  reroot* r = remkroot(13);
  EXPECT_EQ(r->size, 16U);
  refree(r);
}

TEST(RecordStore, AllocationFailureEndsWithOutOfMemory) {
  fetest::enter_scratch_directory();
  zanfrontendreset();
  // The exit callback throws, so the stop inside remalloc comes back here as an exception instead
  // of ending the test process.
  global_zanexitcb = fetest::throwing_exit;
  zanio::startcapture(zanio::kStderr);
  int status = -1;
  try {
    remalloc(SIZE_MAX / 2, "recycle, data");
  } catch (const fetest::Stop& s) {
    status = s.status;
  }
  std::string err = zanio::endcapture(zanio::kStderr);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err, "malloc of " + std::to_string(SIZE_MAX / 2) +
                     " failed for recycle, data\nZANTRO: Out of Memory\n");
}

TEST(HashFunction, Lookup2Values) {
  // The 64-bit evaluation keeps the high bits that 32-bit arithmetic would drop.
  const auto* k = reinterpret_cast<const unsigned char*>("abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(lookup(k, 0, 0), lookup(k, 0, 0));
  EXPECT_NE(lookup(k, 26, 0), lookup(k, 25, 0));
  EXPECT_NE(lookup(k, 12, 0), lookup(k, 12, 1));
  std::set<std::uint64_t> buckets;
  for (int i = 0; i < 1000; ++i) {
    std::string s = "x" + std::to_string(i);
    buckets.insert(lookup(reinterpret_cast<const unsigned char*>(s.c_str()), s.size(), 0) & 1023);
  }
  // Random placement of 1000 names in 1024 buckets would fill about 1024 * (1 - e^(-1000/1024)) =
  // 638 of them, so the limit leaves room for a somewhat uneven spread.
  EXPECT_GT(buckets.size(), 550U);   // names spread over the buckets
}

TEST(HashTable, StatisticsText) {
  htab* t = hcreate(1);
  std::string a = "a";
  hadd(t, a.c_str(), 1, nullptr);
  zanio::startcapture(zanio::kScreen);
  hstat(t);
  std::string out = zanio::endcapture(zanio::kScreen);
  // One item in two buckets leaves one chain of length 0 and one of length 1; each of the first
  // lines counts the buckets with that chain length.
  EXPECT_EQ(out, "\nitems 0:  1 buckets\nitems 1:  1 buckets\n\nbuckets: 2  items: 1  existing: 1\n\n");
  hdestroy(t);
}

}  // namespace
