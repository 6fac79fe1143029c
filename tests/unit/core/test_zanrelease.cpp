/*
 * Fills the global problem state, releases it and checks that the arrays are empty while the
 * scalars hold what the release promises. Some tests release the problem data alone through
 * zannlpfree_, others the whole state with pool, MIP and convex parts through zanfreemem_. As that
 * state outlives a test, the fixture resets it on both sides.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "handover_test_util.h"
#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanpool.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/mip/zanmipstruct.h"
#include "newsolver/relax/cvx/zancvxstruct.h"

namespace {

class Release : public ::testing::Test {
 protected:
  void SetUp() override {
    zantest::resetProblemState();
  }
  void TearDown() override { zantest::resetProblemState(); }
  zantest::MixedModel m_;
};

TEST_F(Release, FreesEveryArrayAndKeepsTheScalars) {
  ASSERT_EQ(m_.store(), -100);
  // Sized by hand, so that the sizes of 0 below are the work of the release.
  ASSERT_EQ(zanmem::zanchksizeint(zanspace.indbin, 3), 0);
  ASSERT_EQ(zanmem::zanchksizereal(zanspace.alinagg, 3), 0);
  ASSERT_EQ(zanmem::zanchksizeint(zanspace.intwork, 3), 0);
  ASSERT_EQ(zanmem::zanchksizereal(zanspace.alid, 3), 0);
  // This count stays at 3 although alid is emptied, unlike numrtmarg and numextreme, which drop to
  // 0 with their arrays.
  zanspace.nelid = 3;
  zannlpfree_();
  EXPECT_EQ(zanspace.alin.size(), 0);
  EXPECT_EQ(zanspace.xlevel.size(), 0);
  EXPECT_EQ(zanspace.solutions.size(), 0);
  EXPECT_EQ(zanspace.indbin.size(), 0);
  EXPECT_EQ(zanspace.alinagg.size(), 0);
  EXPECT_EQ(zanspace.intwork.size(), 0);
  EXPECT_EQ(zanspace.alid.size(), 0);
  EXPECT_EQ(zanspace.nelid, 3);
  EXPECT_EQ(zannlpcore::s.n, 4);
  EXPECT_EQ(zanspace.numint, 1);
  EXPECT_EQ(zanspace.mmono, 1);
}

// A second solve in the same process must not read root marginals or extreme marks of the
// first: their counts go with their arrays.
TEST_F(Release, CountsOfReleasedRootMarginalsAndMarksGoToZero) {
  ASSERT_EQ(m_.store(), -100);
  ASSERT_EQ(zanmem::zanchksizeint(zanspace.rtind, 2), 0);
  zanspace.numrtmarg = 2;
  zanspace.numextreme = 1;
  // A finite value, so that the return to 1e51 can be seen.
  zanspace.rtzub = 3;
  zannlpfree_();
  EXPECT_EQ(zanspace.rtind.size(), 0);
  EXPECT_EQ(zanspace.numrtmarg, 0);
  EXPECT_EQ(zanspace.numextreme, 0);
  EXPECT_EQ(zanspace.rtzub, 1e51);
}

TEST_F(Release, RunsTwiceInARow) {
  ASSERT_EQ(m_.store(), -100);
  zannlpfree_();
  // The second call meets arrays that are already empty and must leave sizes and counts at 0.
  zannlpfree_();
  EXPECT_EQ(zanspace.alin.size(), 0);
  EXPECT_EQ(zanspace.poolsize, 0);
  EXPECT_EQ(zanspace.numblks, 0);
}

TEST_F(Release, OnANeverBuiltStateDoesNothingHarmful) {
  zanfreemem_();
  EXPECT_EQ(zanspace.branchit.size(), 0);
}

TEST_F(Release, WholeStateReleasesEveryFamilyInOrder) {
  // Each family gets some content first; on an empty state the checks below would pass without any
  // release.
  ASSERT_EQ(zanpoolinit_(4), 0);
  ASSERT_EQ(zanmem::zanchksizeint(zanmipstruct.imap, 4), 0);
  zancvxstruct::tripgraph.vert = {1, 2, 3};
  zancvxstruct::cx.resize(2);
  zancvxstruct::cvx.ncx = 2;
  zanfreemem_();
  EXPECT_EQ(zanspace.poolsize, 0);   // the cut-item pool is released for real
  EXPECT_EQ(zanspace.pooldata.size(), 0U);
  EXPECT_EQ(zanmipstruct.imap.size(), 0);  // and so is the MIP layer
  EXPECT_TRUE(zancvxstruct::cx.empty());   // and the convex family's records with their count
  EXPECT_TRUE(zancvxstruct::tripgraph.vert.empty());
  EXPECT_EQ(zancvxstruct::cvx.ncx, 0);
}

TEST_F(Release, AfterAFailedSetUpNothingIsLeftToRelease) {
  // A limit of 0 makes the first real array fail, so store() ends with status 7 after part of the
  // set-up. The screen is captured because that failure prints a message.
  zanspace.reallengthlimit = 0;
  zanio::startcapture(zanio::kScreen);
  const int status = m_.store();
  zanio::endcapture(zanio::kScreen);
  ASSERT_EQ(status, 7);
  // Back to the default of -1 before the release, which then runs on a state the failed set-up has
  // already emptied.
  zanspace.reallengthlimit = -1;
  zanfreemem_();
  EXPECT_EQ(zanspace.branchit.size(), 0);
  EXPECT_EQ(zanspace.alin.size(), 0);
}

}  // namespace
