/*
 * Pins the values of a newly made solver state and of its option part after a reset. The two
 * differ: printing is off at first, with prlevel 0, and the reset turns it on with 1. The tests
 * work on local copies, so the global state is not touched.
 */
#include "newsolver/core/zanspace.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Zanspace, FreshProcessIsSilentUntilTheFrontEndHandsOver) {
  const ZanSpace s = zaninitialspace_();
  EXPECT_EQ(s.prlevel, 0);
  EXPECT_EQ(s.prtimefreq, 0.0);
  EXPECT_EQ(s.missingbounds, -1);
  EXPECT_EQ(s.alowerbound, -1e51);
  EXPECT_EQ(s.nodeopt, -3);
  EXPECT_TRUE(s.problemname.blank());
  EXPECT_TRUE(s.timefile.blank());
}

TEST(Zanspace, OptionResetGivesTheDefaults) {
  ZanSpace s = zaninitialspace_();
  s.maxtime = -9999;
  // Assigns through the base class, so the options alone are replaced and the other members of s
  // keep their values.
  static_cast<ZanOptions&>(s) = {};
  EXPECT_EQ(s.maxtime, 500.0);
  EXPECT_EQ(s.maxpretime, -1.0);
  EXPECT_EQ(s.prlevel, 1);
  EXPECT_EQ(s.prtimefreq, 30.0);
  EXPECT_EQ(s.times, 1);
  EXPECT_EQ(s.summary, 1);
  EXPECT_EQ(s.results, 1);
  EXPECT_EQ(s.debug, 0);
  EXPECT_EQ(s.dout, 90);
  EXPECT_EQ(s.epsa, 1e-6);
  EXPECT_EQ(s.epsr, 1e-4);
  EXPECT_EQ(s.contol, 1e-5);
  EXPECT_EQ(s.cutoff, 1e51);
  EXPECT_EQ(s.infinity, 1e51);
  EXPECT_EQ(s.maximize, 0);
  EXPECT_EQ(s.intlengthlimit, -1);
  EXPECT_EQ(s.reallengthlimit, -1);
  EXPECT_EQ(s.logiclengthlimit, -1);
}

TEST(Zanspace, ArraysAndMarksOfAFreshProcessAreEmpty) {
  const ZanSpace s = zaninitialspace_();
  EXPECT_EQ(s.maxintlength + s.maxreallength + s.maxlogiclength, 0);
  // Sizes are not negative, so a sum of 0 means that every array is empty.
  EXPECT_EQ(s.intwork.size() + s.intwork2.size() + s.intwork3.size() + s.realwork.size(), 0);
  EXPECT_EQ(s.klid + s.nelid + s.mlid + s.mlogid + s.mpid + s.mmid, 0);
  EXPECT_EQ(s.alid.size() + s.ialid.size() + s.logxid.size() + s.monopid.size(), 0);
}

TEST(Zanspace, TextsAreCutAtTheirCapacity) {
  // With room for 4 characters, "abcdef" keeps "abcd"; a text of spaces counts as blank.
  ZanText<4> t;
  t.assign("abcdef");
  EXPECT_EQ(t.view(), "abcd");
  t.assign("  ");
  EXPECT_TRUE(t.blank());
}

}  // namespace
