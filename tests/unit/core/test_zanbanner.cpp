/*
 * Checks the start banner, the version record and the parser's progress notices by capturing the
 * screen and debug unit 90 as text. The fixture resets the shared state and opens both captures;
 * zanwriteheader1parser_ then leaves the print level and the notice period in zanspace, where
 * zanparseralive_ finds them together with the stopwatch alivetime. Reading a unit ends its
 * capture, so a test that reads twice starts a new capture in between.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_test_util.h"
#include "newsolver/core/zancore.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"

namespace {

using zantest::splitLines;

constexpr int kDebugUnit = 90;
const std::string kRule(75, '=');

class Banner : public ::testing::Test {
 protected:
  void SetUp() override {
    zantest::resetState();
    zanio::startcapture(zanio::kScreen);
    zanio::startcapture(kDebugUnit);
  }
  void TearDown() override {
    zanio::endcapture(kDebugUnit);
    zanio::endcapture(zanio::kScreen);
    zantest::resetState();
  }
  static std::string screen() { return zanio::endcapture(zanio::kScreen); }
};

TEST_F(Banner, Layout) {
  zanwriteheader1_(zanio::kScreen, 0, kDebugUnit);
  const auto l = splitLines(screen());
  ASSERT_EQ(l.size(), 12u);
  EXPECT_EQ(l[0], kRule);
  EXPECT_EQ(l[1], " ZANTRO version 15.2.0. Built: OSX-64 Tue Feb 24 21:46:27 EST 2015");
  EXPECT_EQ(l[2], "");
  // These lines are checked for shape only: not empty, a leading blank, and no wider than the
  // 75-column rule.
  for (int i : {3, 4, 5, 6, 8, 9, 10}) {
    SCOPED_TRACE(i);
    ASSERT_FALSE(l[static_cast<std::size_t>(i)].empty());
    EXPECT_EQ(l[static_cast<std::size_t>(i)][0], ' ');
    EXPECT_LE(l[static_cast<std::size_t>(i)].size(), 75u);
  }
  EXPECT_EQ(l[7], "");
  EXPECT_EQ(l[11], kRule);
  EXPECT_EQ(zanio::endcapture(kDebugUnit), "");
}

TEST_F(Banner, TraceLinesAboveNine) {
  zanwriteheader1_(zanio::kScreen, 10, kDebugUnit);
  EXPECT_EQ(zanio::endcapture(kDebugUnit),
            " >>> entered zanwriteheader1\n >>> exiting zanwriteheader1\n");
  zanio::startcapture(kDebugUnit);
  zanwriteheader1_(zanio::kScreen, 9, kDebugUnit);
  EXPECT_EQ(zanio::endcapture(kDebugUnit), "");
}

TEST_F(Banner, VersionRecord) {
  int y = 0, m = 0, d = 0, major = 0, minor = 0, patch = 0;
  zanversion_(y, m, d, major, minor, patch);
  EXPECT_EQ(std::vector<int>({y, m, d, major, minor, patch}),
            std::vector<int>({2015, 2, 24, 15, 2, 0}));
}

struct ParserBannerCase {
  const char* name;
  int prlevel;
  bool banner;
};

constexpr ParserBannerCase kParserBanner[] = {
    {"silent_level", 0, false}, {"normal_level", 1, true}, {"negative_counts_as_on", -1, true}};

class ParserBanner : public Banner, public ::testing::WithParamInterface<ParserBannerCase> {};

TEST_P(ParserBanner, FollowsTheFrontEndLevel) {
  const ParserBannerCase& c = GetParam();
  zanwriteheader1parser_(12.5, c.prlevel);
  EXPECT_EQ(zanspace.prlevel, c.prlevel);
  EXPECT_EQ(zanspace.prtimefreq, 12.5);
  EXPECT_LE(zanspace.alivetime, 0.0);  // the stopwatch runs from now
  const auto l = splitLines(screen());
  EXPECT_EQ(l.size(), c.banner ? 12u : 0u);
  EXPECT_EQ(zanio::endcapture(kDebugUnit), "");
}

INSTANTIATE_TEST_SUITE_P(Zanbanner, ParserBanner, ::testing::ValuesIn(kParserBanner),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Banner, NoNoticeBeforeTheHandOver) {
  zanspace.prlevel = 0;
  zanspace.prtimefreq = 0;
  zanspace.alivetime = 123.0;
  // A period of 0 makes a notice due at once, as the next test shows, so the silence here comes
  // from prlevel 0. The untouched 123 shows that a suppressed notice does not restart the
  // stopwatch.
  zanparseralive_(50.0);
  EXPECT_EQ(screen(), "");
  EXPECT_EQ(zanspace.alivetime, 123.0);
}

TEST_F(Banner, NoticeShowsWholeSecondsOfTheCaller) {
  zanwriteheader1parser_(0.0, 1);
  // Drops the banner text, so that the next capture holds only notices.
  screen();
  zanio::startcapture(zanio::kScreen);
  // Fractions are cut, not rounded: 12.9 prints 12 and 0.4 prints 0. With period 0 both calls
  // print.
  zanparseralive_(12.9);
  zanparseralive_(0.4);
  EXPECT_EQ(screen(),
            " Parsing and reformulating has thus far taken 12 secs\n"
            " Parsing and reformulating has thus far taken 0 secs\n");
}

TEST_F(Banner, NoticeAtMostOncePerPeriod) {
  zanwriteheader1parser_(30.0, -1);
  screen();
  zanio::startcapture(zanio::kScreen);
  zanspace.alivetime = zanstarttime_(29.5);  // 29.5 s accumulated so far
  // 29.5 s is short of the 30 s period, so nothing is printed although the argument is 100: the
  // stopwatch decides when a notice is due, the argument only what it shows.
  zanparseralive_(100.0);
  EXPECT_EQ(screen(), "");
  zanio::startcapture(zanio::kScreen);
  zanspace.alivetime += 0.5;  // half a second more accumulated while nothing was printed
  zanparseralive_(101.0);
  EXPECT_EQ(screen(), " Parsing and reformulating has thus far taken 101 secs\n");
  zanio::startcapture(zanio::kScreen);
  zanparseralive_(102.0);  // the period starts again after a notice
  EXPECT_EQ(screen(), "");
}

}  // namespace
