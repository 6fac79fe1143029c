/*
 * Checks how bounds that are too wide, or outside the domain of a term, are found, replaced,
 * counted and reported. A test puts one term into zanspace with installTerm and passes bounds for
 * three variables to zannlpmissingbnds_, which changes them in place and returns a code. Screen
 * output is captured, and entries for the summary are read from the writer log of the fixture
 * header. The fixture resets zanspace and that log before each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "heur_fixture.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/local/zanheur.h"

namespace {

using zanheurtest::vec;
using zanheurtest::ivec;

enum class Term { kNone, kInteger, kLog, kPower, kMonomial, kBilinear };

// One term on variable 1 (the product: variables 1 and 2); variable 3 is its auxiliary.
void installTerm(Term t, double p) {
  ZanSpace& s = zanspace;
  // All index arrays are filled whatever the term; only the count set in the switch makes one
  // active. Zeroing the counts first lets a test call this twice and keep just the last term.
  s.numint = 0, s.mlog = s.mpow = s.mmono = s.mbil = 0;
  s.logx = s.logy = s.powx = s.powy = s.monox = s.monoy = ivec({1});
  s.bilx = ivec({1}), s.bily = ivec({2}), s.bilw = ivec({3});
  s.powp = s.monop = vec({p});
  switch (t) {
    case Term::kNone: break;
    case Term::kInteger: s.numint = 1; break;
    case Term::kLog: s.mlog = 1; break;
    case Term::kPower: s.mpow = 1; break;
    case Term::kMonomial: s.mmono = 1; break;
    case Term::kBilinear: s.mbil = 1; break;
  }
}

class MissingBounds : public ::testing::Test {
 protected:
  void SetUp() override {
    zanspace = zaninitialspace_();
    zanspace.prlevel = 0, zanspace.summary = 0, zanspace.results = 0;
    zanspace.autobounds = 1;
    zanheurtest::writerlog().clear();
  }
};

struct BoundCase {
  const char* name;
  Term term;
  double p, lo, up;        // the term's parameter and the bounds of variable 1
  double wantlo, wantup;   // bounds of variable 1 afterwards
  // 0 when nothing is found, 1 when findings leave the bounds as they were, 2 when a bound was
  // set.
  int code;
};

// Exponentials and powers are held to e^20 in size: base 2 gives x <= 20 / ln 2, about 28.85, and
// a square gives x <= e^(20/2), about 22026.
const double kLn2 = std::log(2.0);
// Bounds stay, with code 1, where no usable range would remain: [-40000, -35000] lies wholly below
// -32000, [0, 1e-6] lies below the floor 1e-5, and a pole inside [-5, 5] cannot be cut off by
// moving one end a little.
const BoundCase kCases[] = {
    {"no_terms", Term::kNone, 0, -1e30, 1e30, -1e30, 1e30, 0},
    {"integer_beyond_limit_kept", Term::kInteger, 0, -40000, -35000, -40000, -35000, 1},
    {"integer_wide_both_sides", Term::kInteger, 0, -1e6, 1e6, -32000, 32000, 2},
    {"log_argument_below_floor_kept", Term::kLog, 0, 0, 1e-6, 0, 1e-6, 1},
    {"log_argument_from_zero", Term::kLog, 0, -1, 5, 1e-5, 5, 2},
    {"power_base_2", Term::kPower, 2, 0, 100, 0, 20 / kLn2, 2},
    {"power_base_half", Term::kPower, 0.5, -100, 0, 20 / std::log(0.5), 0, 2},
    {"power_base_one_never", Term::kPower, 1, -1e9, 1e9, -1e9, 1e9, 0},
    {"power_negative_base", Term::kPower, -2, -1e5, 1e5, -32000, 32000, 2},
    {"root_of_negative_range", Term::kMonomial, 0.5, -1, 4, 0, 4, 2},
    {"reciprocal_from_zero", Term::kMonomial, -1, 0, 5, 1e-5, 5, 2},
    {"reciprocal_to_zero", Term::kMonomial, -1, -5, 0, -5, -1e-5, 2},
    {"reciprocal_pole_inside", Term::kMonomial, -1, -5, 5, -5, 5, 1},
    {"square_overflow", Term::kMonomial, 2, 0, 1e12, 0, std::exp(10.0), 2},
    {"cube_overflow_below", Term::kMonomial, 3, -1e9, 1, -std::exp(20.0 / 3), 1, 2},
    // Later tests of a term see its earlier settings: no negative base of a fractional
    // power, and no bound left at the pole of a negative power.
    {"fractional_power_stays_nonnegative", Term::kMonomial, 1.5, -1e9, 10, 0, 10, 2},
    {"negative_fractional_power_off_pole", Term::kMonomial, -0.5, -1, 4, 1e-5, 4, 2},
    {"product_factor_wide", Term::kBilinear, 0, -1e9, 1e9, -1e8, 1e8, 2},
};

// WithParamInterface instead of TestWithParam, because the fixture already derives from
// ::testing::Test.
class MissingBoundCases : public MissingBounds,
                          public ::testing::WithParamInterface<BoundCase> {};

TEST_P(MissingBoundCases, SetsSafeBoundsAndReturnsCode) {
  const BoundCase& c = GetParam();
  installTerm(c.term, c.p);
  Array1<double> lo = vec({c.lo, -1e9, -1e30}), up = vec({c.up, 1e9, 1e30});
  zanio::startcapture(zanio::kScreen);
  const int code = zannlpmissingbnds_(lo, up, 3, 2, 0, 0);
  (void)zanio::endcapture(zanio::kScreen);
  EXPECT_EQ(code, c.code);
  // The tolerance is relative above 1 and absolute below, so a bound of 1e-5 is still told apart
  // from 0.
  EXPECT_NEAR(lo(1), c.wantlo, 1e-9 * std::max(1.0, std::fabs(c.wantlo)));
  EXPECT_NEAR(up(1), c.wantup, 1e-9 * std::max(1.0, std::fabs(c.wantup)));
}

INSTANTIATE_TEST_SUITE_P(Terms, MissingBoundCases, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(MissingBounds, ProductCountsFourFindingsAndSetsBothFactors) {
  installTerm(Term::kBilinear, 0);
  zanspace.summary = 1;
  Array1<double> lo = vec({-1e9, -1e9, -1e30}), up = vec({1e9, 1e9, 1e30});
  zanio::startcapture(zanio::kScreen);
  zanio::startcapture(zanio::kSummary);
  // Each factor is too wide on both sides, which makes four findings, and all four bounds go from
  // 1e9 to 1e8 in size.
  EXPECT_EQ(zannlpmissingbnds_(lo, up, 3, 2, 1, 0), 2);
  const std::string screen = zanio::endcapture(zanio::kScreen);
  (void)zanio::endcapture(zanio::kSummary);
  EXPECT_EQ(lo(2), -1e8);
  EXPECT_EQ(up(2), 1e8);
  const auto& log = zanheurtest::writerlog();
  // One entry for each side, so each text appears twice; the middle number is the variable.
  EXPECT_EQ(log.relations, (std::vector<std::string>{"4 1 1", "4 1 1", "4 2 1", "4 2 1"}));
  EXPECT_EQ(log.opens, 1);
  EXPECT_EQ(log.closes, 1);
  EXPECT_NE(screen.find(" Number of missing variable or expression bounds =      4\n"),
            std::string::npos);
  EXPECT_NE(screen.find(" Number of variable or expression bounds autoset =      4\n"),
            std::string::npos);
}

TEST_F(MissingBounds, DefinitionOfIntermediateExpressionAfterItsFindings) {
  installTerm(Term::kLog, 0);
  // Index 3 lies beyond the two original variables (the fourth argument), so its definition is
  // written as well. Only the lower bound -1 is a finding; the upper bound 1 is fine.
  zanspace.logx = ivec({3});  // the argument is an intermediate expression
  zanspace.summary = 1;
  Array1<double> lo = vec({0, 0, -1}), up = vec({1, 1, 1});
  zanio::startcapture(zanio::kScreen);
  zanio::startcapture(zanio::kSummary);
  EXPECT_EQ(zannlpmissingbnds_(lo, up, 3, 2, 1, 0), 2);
  (void)zanio::endcapture(zanio::kScreen);
  (void)zanio::endcapture(zanio::kSummary);
  EXPECT_EQ(zanheurtest::writerlog().relations, (std::vector<std::string>{"1 3 1"}));
  EXPECT_EQ(zanheurtest::writerlog().definitions, (std::vector<int>{3}));
  EXPECT_EQ(lo(3), 1e-5);
}

TEST_F(MissingBounds, WarningTextOnTheScreenWhateverThePrintLevel) {
  installTerm(Term::kInteger, 0);
  Array1<double> lo = vec({-40000, 0, 0}), up = vec({-35000, 0, 0});
  zanio::startcapture(zanio::kScreen);
  // The kept range counts as missing but not as set, so the expected text has no autoset line.
  EXPECT_EQ(zannlpmissingbnds_(lo, up, 3, 2, 0, 0), 1);
  const std::string rule(75, '=');
  const std::string want = rule + "\n" +
                           " User did not provide appropriate variable bounds. \n"
                           " Some model expressions are unbounded.             \n"
                           " We may not be able to guarantee globality.        \n"
                           " Number of missing variable or expression bounds =      1\n" +
                           rule + "\n";
  EXPECT_EQ(zanio::endcapture(zanio::kScreen), want);
}

TEST_F(MissingBounds, DebugLineEvenWhenTheBoundIsKept) {
  installTerm(Term::kInteger, 0);
  zanspace.debug = 10;
  Array1<double> lo = vec({-40000, 0, 0}), up = vec({-35000, 0, 0});
  zanio::startcapture(zanspace.dout);
  zanio::startcapture(zanio::kScreen);
  EXPECT_EQ(zannlpmissingbnds_(lo, up, 3, 2, 0, 0), 1);
  (void)zanio::endcapture(zanio::kScreen);
  const std::string debug = zanio::endcapture(zanspace.dout);
  // The text names the value that was tried; the range [-40000, -35000] has no room for it, so lo
  // stays.
  EXPECT_NE(debug.find(" Setting missing lower bound to -32000.0000000    \n"), std::string::npos)
      << debug;
  EXPECT_EQ(lo(1), -40000);
}

TEST_F(MissingBounds, DryRunSkipsIntegersAndChangesAndPrintsNothing) {
  installTerm(Term::kInteger, 0);
  Array1<double> lo = vec({-1e6, 0, 0}), up = vec({1e6, 0, 0});
  zanio::startcapture(zanio::kScreen);
  // With a last argument of 0 these bounds give code 2; the dry run leaves integers out and
  // returns 0.
  EXPECT_EQ(zannlpmissingbnds_(lo, up, 3, 2, 0, 1), 0);
  // The first call changed nothing, so lo(1) is still -1e6. As a log argument that is a finding,
  // reported by the code alone.
  installTerm(Term::kLog, 0);
  EXPECT_EQ(zannlpmissingbnds_(lo, up, 3, 2, 1, 1), 1);
  EXPECT_EQ(zanio::endcapture(zanio::kScreen), "");
  EXPECT_EQ(lo(1), -1e6);
  EXPECT_EQ(zanheurtest::writerlog().opens, 0);
}

TEST_F(MissingBounds, InsideInfeasibilityAnalysisSetsButPrintsNothing) {
  installTerm(Term::kLog, 0);
  // With iiscall set, the bound still moves from -1 to 1e-5 and the code is 2, but the screen
  // warning and the summary entries are left out.
  zanspace.iiscall = 1;
  zanspace.summary = 1;
  Array1<double> lo = vec({-1, 0, 0}), up = vec({1, 0, 0});
  zanio::startcapture(zanio::kScreen);
  EXPECT_EQ(zannlpmissingbnds_(lo, up, 3, 2, 1, 0), 2);
  EXPECT_EQ(zanio::endcapture(zanio::kScreen), "");
  EXPECT_EQ(lo(1), 1e-5);
  EXPECT_TRUE(zanheurtest::writerlog().relations.empty());
}

TEST_F(MissingBounds, WithoutAutoboundsCountsOnly) {
  installTerm(Term::kMonomial, -0.5);
  // One lower bound now counts twice: -1 is negative under a fractional power and also on the
  // wrong side of the pole at 0. With autobounds on, the same bounds end at 1e-5.
  zanspace.autobounds = 0;
  Array1<double> lo = vec({-1, 0, 0}), up = vec({4, 0, 0});
  zanio::startcapture(zanio::kScreen);
  EXPECT_EQ(zannlpmissingbnds_(lo, up, 3, 2, 0, 0), 1);
  const std::string screen = zanio::endcapture(zanio::kScreen);
  EXPECT_NE(screen.find("bounds =      2\n"), std::string::npos);  // fractional and pole
  EXPECT_EQ(screen.find("autoset"), std::string::npos);
  EXPECT_EQ(lo(1), -1);
}

}  // namespace
