/*
 * Exercises three small parts of the local-solve layer through the global records they share. The
 * time check works on a start and a cap written straight into zanspace, the column scan on an
 * installed model, and the release on arrays allocated just before it.
 */
#include <gtest/gtest.h>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/local/zanipopt.h"
#include "newsolver/local/zanlocal.h"
#include "newsolver/local/zannlpform.h"
#include "nlp_fixture.h"

namespace {

TEST(TimeBudget, ReportsAgainstTheStartAndCapOfTheLastSolve) {
  zanspace.nlpstarttime = zantime_();
  zanspace.nlpmaxtime = 0;
  EXPECT_LE(zannlptimeleft_(), 0);  // a cap of 0: the first poll finds no time left
  zanspace.nlpmaxtime = 1000;
  EXPECT_GT(zannlptimeleft_(), 999);
  zanspace.nlpstarttime = zantime_() - 5;  // five CPU seconds into a two-second cap
  zanspace.nlpmaxtime = 2;
  // 2 - 5 = -3, and CPU time spent between the two clock reads only lowers it.
  EXPECT_LT(zannlptimeleft_(), -2.9);
  EXPECT_LT(zannlptimeleft_(), 0);  // polling changes nothing
}

TEST(LinearObjective, ListsTheColumnsWhoseLastEntryIsTheObjectiveRow) {
  zanlocaltest::install(zanlocaltest::hs071());
  ASSERT_EQ(zanmem::zanchksizeint(zannlpsstruct.xind, 4), 0);
  ASSERT_EQ(zanmem::zanchksizereal(zannlpsstruct.cobj, 4), 0);
  const ZanSpace& s = zanspace;
  // Row 3 is the objective, after the two constraint rows.
  EXPECT_EQ(zannlplinobj_(3, 4, s.b, s.ib, s.jb), 1);
  EXPECT_EQ(zannlpsstruct.xind(1), 3);
  EXPECT_EQ(zannlpsstruct.cobj(1), 1.0);
}

TEST(Release, TheCoreReleaseEmptiesBothExchangeRecords) {
  ASSERT_EQ(zanmem::zanchksizereal(zannlpsstruct.xs, 10), 0);
  ASSERT_EQ(zanmem::zanchksizereal(zanipoptstruct.zl, 10), 0);
  // Set nonzero so that the check for 0 below shows the release resets it.
  zanipoptstruct.stopipopt = 1;
  zanfreemem_();
  EXPECT_EQ(zannlpsstruct.xs.size(), 0);
  EXPECT_EQ(zanipoptstruct.zl.size(), 0);
  EXPECT_EQ(zanipoptstruct.stopipopt, 0);
  zannlpsfree_();  // a second release is harmless
  zanipoptfree_();
}

}  // namespace
