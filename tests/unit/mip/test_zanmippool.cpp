// The local cut pool and its hand-over to the row buffer: the node's cut and nonzero limits,
// the global flags, the growth of the pool and of the buffer, and a buffer that cannot grow.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "mip_test_util.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/mip/zanmippool.h"
#include "newsolver/mip/zanmipstruct.h"

namespace {

using miptest::kInf;

// Pools a cut of len entries x1 + 2 x2 + ... <= len, marked global when asked.
int pool(int len, bool global = false, double up = 0) {
  std::vector<int> cols;
  std::vector<double> vals;
  for (int e = 1; e <= len; ++e) cols.push_back(e), vals.push_back(e);
  // An up of 0 stands for the default side len, so this helper cannot pool a cut whose right side
  // is 0.
  return localpooladdcut_(len, cols.data(), vals.data(), -kInf, up == 0 ? len : up, global);
}

// Gives each test a pool with room for 1000 cuts and 20000 entries, and node limits of the same
// size, so that a test meets a limit only where it lowers one itself. The node is 2 because cuts
// of node 1, the root, come out global whatever their flag says.
class Pool : public miptest::Fresh {
 protected:
  void SetUp() override {
    miptest::Fresh::SetUp();
    ASSERT_EQ(zanmiplocalcutpoolinit_(1000, 20000), 0);
    zanmipstruct.nmipcuts = 1000;
    zanmipstruct.nemipcuts = 20000;
    zanmipstruct.nodeid = 2;
  }
  void handover(miptest::Buffer& b) {
    const Array1<double> none;
    zanmipaddcuts_(0, none, b.a, b.ia, b.ja, b.glob, b.lr, b.ur, b.rows, b.nnz, b.cntmax,
                   b.nnzmax, necuts, ncuts);
  }
  // Running totals of entries and cuts handed over. Presetting them before handover() stands in
  // for earlier rounds at the same node.
  int necuts = 0, ncuts = 0;
};

struct HandoverCase {
  const char* name;
  // The node's limits on cuts and entries, then the cuts and entries already counted against them
  // before the handover.
  int nmipcuts, nemipcuts, ncuts, necuts;
  std::vector<int> lengths;
  int handed;
};

// The handover takes a prefix of the pool and does not look for shorter cuts further on. With 6
// entries used of 10, the cut of 5 would make 11, so the cut of 2 behind it is left out too. With
// lengths 4, 5, 2, 1 the first two make 9, the third would make 11, and the last is dropped
// although it would fit exactly.
const HandoverCase kHandovers[] = {
    {"empty_pool", 1000, 20000, 0, 0, {}, 0},
    {"all_within_the_limits", 1000, 20000, 0, 0, {3, 1, 2}, 3},
    {"nonzero_limit_stops_at_the_first_cut_that_does_not_fit", 1000, 10, 0, 6, {5, 2}, 0},
    {"nonzero_limit_after_some_cuts", 1000, 10, 0, 0, {4, 5, 2, 1}, 2},
    {"cut_limit_counts_the_earlier_rounds", 3, 20000, 2, 0, {1, 1, 1}, 1},
    {"cut_limit_already_reached", 3, 20000, 3, 0, {1}, 0},
};

class Handover : public Pool, public ::testing::WithParamInterface<HandoverCase> {};

TEST_P(Handover, CopiesPooledCutsWithinTheNodesLimitsAndEmptiesThePool) {
  const HandoverCase& c = GetParam();
  zanmipstruct.nmipcuts = c.nmipcuts;
  zanmipstruct.nemipcuts = c.nemipcuts;
  ncuts = c.ncuts, necuts = c.necuts;
  for (int len : c.lengths) ASSERT_EQ(pool(len), 0);
  miptest::Buffer b(10, 100);
  handover(b);
  EXPECT_EQ(b.rows, c.handed);
  EXPECT_EQ(ncuts, c.ncuts + c.handed);
  int entries = 0;
  // Row r must be the r-th pooled cut, which checks the order as well as the number.
  for (int r = 1; r <= c.handed; ++r) {
    const int len = c.lengths[static_cast<std::size_t>(r - 1)];
    std::vector<std::pair<int, double>> want;
    for (int e = 1; e <= len; ++e) want.emplace_back(e, e);
    EXPECT_EQ(b.row(r), want) << r;
    EXPECT_EQ(b.lr(r), -kInf);
    EXPECT_EQ(b.ur(r), len);
    entries += len;
  }
  EXPECT_EQ(b.nnz, entries);
  EXPECT_EQ(necuts, c.necuts + entries);
  EXPECT_EQ(b.ia(b.rows + 1), b.nnz + 1);
  // The pool is empty even when a limit stopped the handover: cuts left out are dropped, not kept
  // for the next round.
  EXPECT_EQ(zanmiplocalcutpoolstruct.lpoolnumcuts, 0);
  EXPECT_EQ(zanmiplocalcutpoolstruct.lpoolnumnnz, 0);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Mip, Handover, ::testing::ValuesIn(kHandovers),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Pool, RootCutsAreGlobalAndOtherNodesKeepTheCutsFlag) {
  miptest::Buffer b(10, 100);
  // The node is set before both the pooling and the handover, so the test holds whichever of the
  // two steps raises the flag.
  zanmipstruct.nodeid = 1;
  ASSERT_EQ(pool(2, false), 0);
  handover(b);
  zanmipstruct.nodeid = 2;
  ASSERT_EQ(pool(2, false), 0);
  ASSERT_EQ(pool(2, true), 0);
  handover(b);
  ASSERT_EQ(b.rows, 3);
  EXPECT_EQ(b.glob(1), 1);
  EXPECT_EQ(b.glob(2), 0);
  EXPECT_EQ(b.glob(3), 1);
}

TEST_F(Pool, HandoverAppendsAfterTheRowsAlreadyInTheBuffer) {
  miptest::Buffer b(10, 100);
  // A row with two entries is already there, so the new row must begin at entry 3 and leave the
  // old columns alone.
  b.rows = 1, b.nnz = 2;
  b.ia(2) = 3;
  b.ja(1) = 7, b.ja(2) = 8;
  ASSERT_EQ(pool(1), 0);
  handover(b);
  ASSERT_EQ(b.rows, 2);
  EXPECT_EQ(b.ia(2), 3);
  EXPECT_EQ(b.row(2), (std::vector<std::pair<int, double>>{{1, 1}}));
  EXPECT_EQ(b.ja(1), 7);
}

TEST_F(Pool, GrowsByDoublingAndKeepsItsCuts) {
  // The lengths cycle through 2, 3, 1 and add up to 2000 entries, far below 20000, so only the cut
  // capacity has to grow.
  for (int k = 1; k <= 1000; ++k) ASSERT_EQ(pool(1 + k % 3), 0);
  const ZanMipLocalCutPool& q = zanmiplocalcutpoolstruct;
  EXPECT_EQ(q.lpoolmaxcuts, 1000);
  ASSERT_EQ(pool(2), 0);
  EXPECT_EQ(q.lpoolmaxcuts, 2000);
  EXPECT_EQ(q.lpoolnumcuts, 1001);
  int at = 1;
  for (int k = 1; k <= 1000; ++k) {
    ASSERT_EQ(q.lpoolbeg(k), at) << k;
    ASSERT_EQ(q.lpoolcnt(k), 1 + k % 3);
    ASSERT_EQ(q.lpoolur(k), 1 + k % 3);
    at += 1 + k % 3;
  }
  // The start after the last cut is kept too, one past the last entry.
  EXPECT_EQ(q.lpoolbeg(q.lpoolnumcuts + 1), q.lpoolnumnnz + 1);
}

TEST_F(Pool, OneDoublingOfTheEntriesPerCut) {
  ASSERT_EQ(zanmiplocalcutpoolinit_(10, 4), 0);
  EXPECT_EQ(pool(9), 1);  // twice 4 entries are still too few: the cut is not added
  EXPECT_EQ(zanmiplocalcutpoolstruct.lpoolnumcuts, 0);
  EXPECT_EQ(pool(6), 0);
  // The capacity is 8 whether the refused cut had already doubled it or the cut of 6 did.
  EXPECT_EQ(zanmiplocalcutpoolstruct.lpoolmaxnnz, 8);
}

TEST_F(Pool, TheBufferGrowsForTheCutsOfARound) {
  // Room for one row and two entries: even the first cut of 3 does not fit, and the round needs 5
  // rows and 15 entries.
  miptest::Buffer b(1, 2);
  for (int k = 0; k < 5; ++k) ASSERT_EQ(pool(3), 0);
  handover(b);
  ASSERT_EQ(b.rows, 5);
  EXPECT_GE(b.cntmax, 5);
  EXPECT_GE(b.nnzmax, 15);
  for (int r = 1; r <= 5; ++r)
    EXPECT_EQ(b.row(r), (std::vector<std::pair<int, double>>{{1, 1}, {2, 2}, {3, 3}}));
}

TEST_F(Pool, ABufferThatCannotGrowRefusesTheRestOfTheRound) {
  // The real limit allows 2^17 values: the second long cut cannot get room (two need
  // 140,000).
  ASSERT_EQ(zanmiplocalcutpoolinit_(10, 200000), 0);
  // Raised above the 140,001 pooled entries, so that the buffer and not the node's limit ends the
  // round.
  zanmipstruct.nemipcuts = 400000;
  miptest::Buffer b(1, 70000);
  ASSERT_EQ(pool(70000), 0);
  ASSERT_EQ(pool(70000), 0);
  ASSERT_EQ(pool(1), 0);
  // Set only after the pool and the buffer have their storage, so that it affects the handover
  // alone.
  zanspace.reallengthlimit = 1;
  handover(b);
  zanspace.reallengthlimit = -1;
  // The last cut is refused as well, though 70,001 entries would be below 2^17: nothing is taken
  // after the first failure.
  EXPECT_EQ(b.rows, 1);
  EXPECT_EQ(b.nnz, 70000);
  EXPECT_EQ(ncuts, 1);
  EXPECT_EQ(necuts, 70000);
  EXPECT_LE(b.nnz, b.nnzmax);
  EXPECT_EQ(zanmiplocalcutpoolstruct.lpoolnumcuts, 0);
}

TEST_F(Pool, ReleaseEmptiesThePools) {
  ASSERT_EQ(pool(2), 0);
  zanmiplocalcutpoolfree_();
  zanmipglobalcutpoolfree_();
  const ZanMipLocalCutPool& q = zanmiplocalcutpoolstruct;
  EXPECT_EQ(q.lpoolnumcuts, 0);
  EXPECT_EQ(q.lpoolmaxcuts, 0);
  // Size 0 shows that the arrays themselves are given back, not just the counters cleared.
  EXPECT_EQ(q.lpoolbeg.size(), 0);
  EXPECT_EQ(q.lpoolval.size(), 0);
  EXPECT_EQ(zanmipglobalcutpoolstruct.gpoolbeg.size(), 0);
}

}  // namespace
