#include "newsolver/core/zanpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core_test_util.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanunits.h"

namespace {

constexpr int kDebugUnit = 90;

// One item as offered or handed out.
struct Item {
  double value = 0;
  int id = 0;
  std::vector<double> reals;
  std::vector<int> ints;
  std::vector<int> logicals;
};

class Pool : public ::testing::Test {
 protected:
  void SetUp() override {
    zantest::resetState();
    ASSERT_EQ(zanmem::zanchksizereal(r, 8), 0);
    ASSERT_EQ(zanmem::zanchksizeint(i, 8), 0);
    ASSERT_EQ(zanmem::zanchksizelogical(l, 8), 0);
  }
  void TearDown() override {
    zanpoolfree_();
    zantest::resetState();
  }

  // Offers value with data derived from it: reals {value, -value}, ints {round(value)},
  // logicals {1, 0} (counts 2, 1, 2).
  int offer(double value) {
    r(1) = value;
    r(2) = -value;
    i(1) = static_cast<int>(value * 10);
    l(1) = 1;
    l(2) = 0;
    return zanpooladd_(value, 2, 1, 2, r, i, l);
  }

  // Takes every remaining item out.
  std::vector<Item> drain() {
    std::vector<Item> out;
    Item it;
    int nr = 0, ni = 0, nl = 0;
    Array1<double> ro;
    Array1<int> io, lo;
    EXPECT_EQ(zanmem::zanchksizereal(ro, 8), 0);
    EXPECT_EQ(zanmem::zanchksizeint(io, 8), 0);
    EXPECT_EQ(zanmem::zanchksizelogical(lo, 8), 0);
    while (zanpoolget_(it.value, it.id, nr, ni, nl, ro, io, lo) == 0) {
      it.reals.assign(ro.data(), ro.data() + nr);
      it.ints.assign(io.data(), io.data() + ni);
      it.logicals.assign(lo.data(), lo.data() + nl);
      out.push_back(it);
    }
    return out;
  }

  static std::vector<double> values(const std::vector<Item>& items) {
    std::vector<double> v;
    for (const auto& it : items) v.push_back(it.value);
    return v;
  }
  static std::vector<int> ids(const std::vector<Item>& items) {
    std::vector<int> v;
    for (const auto& it : items) v.push_back(it.id);
    return v;
  }

  Array1<double> r;
  Array1<int> i;
  Array1<int> l;
};

TEST_F(Pool, KeepsTheLargestValuesAndHandsThemOutBestFirst) {
  ASSERT_EQ(zanpoolinit_(3), 0);
  for (double v : {5.0, 1.0, 4.0, 2.0, 6.0}) EXPECT_EQ(offer(v), 0);
  EXPECT_EQ(zanpoolnumitems_(), 3);
  const auto out = drain();
  EXPECT_EQ(values(out), (std::vector<double>{6, 5, 4}));
  EXPECT_EQ(ids(out), (std::vector<int>{5, 1, 3}));
  // The data handed out with a value are the data offered with it.
  for (const auto& it : out) {
    EXPECT_EQ(it.reals, (std::vector<double>{it.value, -it.value}));
    EXPECT_EQ(it.ints, (std::vector<int>{static_cast<int>(it.value * 10)}));
    EXPECT_EQ(it.logicals, (std::vector<int>{1, 0}));
  }
  EXPECT_EQ(zanpoolnumitems_(), 0);
}

TEST_F(Pool, EqualValueIsTurnedAwayButCountsAsOffered) {
  ASSERT_EQ(zanpoolinit_(2), 0);
  EXPECT_EQ(offer(2), 0);
  EXPECT_EQ(offer(3), 0);
  EXPECT_EQ(offer(2), 0);  // equal to the smallest kept: turned away, id 3 used up
  EXPECT_EQ(offer(4), 0);  // replaces the 2 with id 4
  EXPECT_EQ(zanspace.cutid, 4);
  const auto out = drain();
  EXPECT_EQ(values(out), (std::vector<double>{4, 3}));
  EXPECT_EQ(ids(out), (std::vector<int>{4, 2}));
}

TEST_F(Pool, FullPoolReplacesItsWorstItemWithTheNewData) {
  ASSERT_EQ(zanpoolinit_(2), 0);
  EXPECT_EQ(offer(1), 0);
  EXPECT_EQ(offer(3), 0);
  r(1) = 7;
  i(1) = 99;
  l(1) = 0;
  EXPECT_EQ(zanpooladd_(2.5, 1, 1, 1, r, i, l), 0);
  const auto out = drain();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].value, 2.5);
  EXPECT_EQ(out[1].id, 3);
  EXPECT_EQ(out[1].reals, (std::vector<double>{7}));
  EXPECT_EQ(out[1].ints, (std::vector<int>{99}));
  EXPECT_EQ(out[1].logicals, (std::vector<int>{0}));
}

// Items of different lengths share the slots' storage: a longer item than any before makes
// every slot's stretch longer, and the items already kept (and those later stored in a
// replaced slot) keep exactly their own entries, in one round and in the next.
TEST_F(Pool, ItemsOfEveryLengthKeepTheirData) {
  struct Offer {
    double value;
    std::vector<double> reals;
    std::vector<int> ints;
    std::vector<int> logicals;
  };
  const std::vector<Offer> offers = {
      {1, {1.5}, {11}, {1}},
      {2, {}, {}, {}},
      {3, {3.5, -3.5, 33}, {31, 32}, {0, 1, 1}},
      {4, {4.25, 44}, {41, 42, 43, 44}, {}},
      {0.5, {9}, {9}, {1}},  // turned away: below every kept value
      {5, {5}, {}, {0, 0, 0, 0, 1}},  // replaces the item of value 1
  };
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(zanpoolinit_(4), 0);
    for (const Offer& o : offers) {
      for (std::size_t k = 0; k < o.reals.size(); ++k) r(static_cast<int>(k) + 1) = o.reals[k];
      for (std::size_t k = 0; k < o.ints.size(); ++k) i(static_cast<int>(k) + 1) = o.ints[k];
      for (std::size_t k = 0; k < o.logicals.size(); ++k)
        l(static_cast<int>(k) + 1) = o.logicals[k];
      EXPECT_EQ(zanpooladd_(o.value, static_cast<int>(o.reals.size()),
                            static_cast<int>(o.ints.size()),
                            static_cast<int>(o.logicals.size()), r, i, l),
                0);
    }
    const auto out = drain();
    ASSERT_EQ(values(out), (std::vector<double>{5, 4, 3, 2}));
    for (const Item& it : out) {
      const Offer& o = *std::find_if(offers.begin(), offers.end(),
                                     [&](const Offer& f) { return f.value == it.value; });
      EXPECT_EQ(it.reals, o.reals) << it.value;
      EXPECT_EQ(it.ints, o.ints) << it.value;
      EXPECT_EQ(it.logicals, o.logicals) << it.value;
    }
  }
}

TEST_F(Pool, RefusalsAndEmptyTakes) {
  EXPECT_EQ(offer(1), 1);  // never initialised: capacity 0
  EXPECT_EQ(zanpoolinit_(0), 1);
  EXPECT_EQ(zanpoolinit_(-2), 1);
  ASSERT_EQ(zanpoolinit_(3), 0);
  EXPECT_TRUE(drain().empty());  // empty take: result 1
  EXPECT_EQ(offer(1), 0);
  EXPECT_EQ(offer(2), 0);
  double v = -5;
  int id = -5, nr = -5, ni = -5, nl = -5;
  Array1<double> ro;
  Array1<int> io, lo;
  ASSERT_EQ(zanmem::zanchksizereal(ro, 2), 0);
  ASSERT_EQ(zanmem::zanchksizeint(io, 1), 0);
  ASSERT_EQ(zanmem::zanchksizelogical(lo, 2), 0);
  ASSERT_EQ(zanpoolget_(v, id, nr, ni, nl, ro, io, lo), 0);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(offer(9), 1);  // handing out: refused, id counter unchanged
  EXPECT_EQ(zanspace.cutid, 2);
  ASSERT_EQ(zanpoolget_(v, id, nr, ni, nl, ro, io, lo), 0);
  EXPECT_EQ(v, 1);
  v = -5;
  id = -5;
  EXPECT_EQ(zanpoolget_(v, id, nr, ni, nl, ro, io, lo), 1);
  EXPECT_EQ(v, -5);  // outputs untouched
  EXPECT_EQ(id, -5);
}

// An item whose data the memory limits refuse is turned away whole: it is not counted and
// not handed out (it held no data: a take read past an empty store), and smaller items of
// the same round are still kept. 20,000 slots of 7 reals exceed a real-length limit of 1
// (2^17 reals); of 2 reals they do not.
TEST_F(Pool, ItemWhoseDataIsRefusedNeverEntersThePool) {
  ASSERT_EQ(zanpoolinit_(20000), 0);
  zanspace.reallengthlimit = 1;
  for (int k = 1; k <= 7; ++k) r(k) = k;
  EXPECT_EQ(zanpooladd_(5.0, 7, 1, 2, r, i, l), 1);
  EXPECT_TRUE(drain().empty());
  ASSERT_EQ(zanpoolinit_(20000), 0);
  EXPECT_EQ(zanpooladd_(5.0, 7, 1, 2, r, i, l), 1);
  EXPECT_EQ(offer(3), 0);
  const std::vector<Item> got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].value, 3);
  EXPECT_EQ(got[0].reals, (std::vector<double>{3, -3}));
}

TEST_F(Pool, CapacityGrowsAndShrinksBetweenRounds) {
  struct Case {
    const char* name;
    int capacity;
    std::vector<double> offered;
    std::vector<double> expected;
  };
  const std::vector<Case> cases = {
      {"first round", 2, {1, 2, 3}, {3, 2}},
      {"grown", 5, {4, 1, 5, 2, 3, 6}, {6, 5, 4, 3, 2}},
      {"smaller", 1, {2, 7, 3}, {7}},
      {"grown again", 4, {1, 2, 3, 4, 5}, {5, 4, 3, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(zanpoolinit_(c.capacity), 0);
    for (double v : c.offered) EXPECT_EQ(offer(v), 0);
    const auto out = drain();
    EXPECT_EQ(values(out), c.expected);
    for (const auto& it : out) EXPECT_EQ(it.reals, (std::vector<double>{it.value, -it.value}));
  }
}

TEST_F(Pool, InitialisationDiscardsAnUnfinishedRound) {
  ASSERT_EQ(zanpoolinit_(3), 0);
  for (double v : {5.0, 6.0, 7.0}) EXPECT_EQ(offer(v), 0);  // never taken out
  ASSERT_EQ(zanpoolinit_(3), 0);
  for (double v : {1.0, 3.0, 2.0, 0.5}) EXPECT_EQ(offer(v), 0);
  const auto out = drain();
  EXPECT_EQ(values(out), (std::vector<double>{3, 2, 1}));
  EXPECT_EQ(ids(out), (std::vector<int>{2, 3, 1}));
  for (const auto& it : out) EXPECT_EQ(it.reals, (std::vector<double>{it.value, -it.value}));
}

TEST_F(Pool, ReleaseThenInitialiseAgain) {
  ASSERT_EQ(zanpoolinit_(2), 0);
  EXPECT_EQ(offer(1), 0);
  zanpoolfree_();
  EXPECT_EQ(zanspace.poolsize, 0);
  EXPECT_EQ(offer(1), 1);
  ASSERT_EQ(zanpoolinit_(2), 0);
  EXPECT_EQ(offer(4), 0);
  EXPECT_EQ(values(drain()), (std::vector<double>{4}));
}

TEST_F(Pool, ListingOnTheDebugUnit) {
  ASSERT_EQ(zanpoolinit_(3), 0);
  EXPECT_EQ(offer(1.5), 0);
  r(1) = 0.123456;
  i(1) = -7;
  l(1) = 0;
  EXPECT_EQ(zanpooladd_(2, 1, 1, 1, r, i, l), 0);
  EXPECT_EQ(zanpooladd_(3, 0, 0, 0, r, i, l), 0);
  zanio::startcapture(kDebugUnit);
  zanpoolprint_();
  const std::string first = zanio::endcapture(kDebugUnit);
  EXPECT_EQ(first,
            " Number of items in the pool=           3\n"
            " item, id, nr, ni, nl, coeficients\n"
            "1 1 2 1 2 1.5 -1.5 15  T F\n"
            "2 2 1 1 1 0.1234 -7  F\n"
            "3 3 0 0 0 \n");
  zanio::startcapture(kDebugUnit);
  zanpoolprint2_();
  EXPECT_EQ(zanio::endcapture(kDebugUnit), first);
}

}  // namespace
