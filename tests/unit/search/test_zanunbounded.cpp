// The ray search on the model min x - y, x * y >= 4: the farthest point along the recorded
// ray that stays feasible, found by bisection on the exponent of the step; and the end of the
// run as unbounded.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model_harness.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/search/zanhooks.h"
#include "newsolver/search/zanloop.h"
#include "search_test_util.h"

namespace {

using searchmodel::kBilinear;
using searchmodel::point;
using searchmodel::Problem;
using searchmodel::runinside;
using searchmodel::settle;

// 99 and 7 are marker values: a test that still finds them knows the search did not write its
// result.
struct RayRun {
  Array1<double> x;
  double f = 99;
  int feasible = 7;
};

// Ray from vertex (vx, vy) along (0, dy), tested within lo/up (the problem's bounds, or with y
// unbounded above).
RayRun search(Problem& p, double vx, double vy, double dy, bool yunbounded, int gotray = 1) {
  ZanSpace& s = zanspace;
  s.gotray = gotray;
  // Set so that a test can see whether the search clears it.
  s.gotdual = 1;
  s.vertex = point(p, vx, vy);
  s.direction = point(p, 0, dy);
  s.trialpoint = searchmodel::zeros(p.n);
  Array1<double> up = p.xup;
  // The two variables have indices 1 and 2 in either order, so 3 minus the index of x is the index
  // of y.
  if (yunbounded) up(3 - searchmodel::xindex(p)) = s.infinity;
  RayRun r;
  r.x = point(p, 2, 2);
  zanunbounded_(p.xlo, up, r.x, r.f, r.feasible, p.n, 0);
  return r;
}

double yof(const Problem& p, const Array1<double>& a) { return a(3 - searchmodel::xindex(p)); }

TEST(Unbounded, WithoutARayNothingChanges) {
  ASSERT_TRUE(runinside(kBilinear, [](Problem& p) {
    settle();
    const RayRun r = search(p, 1, 4, 1, true, 0);
    EXPECT_EQ(r.feasible, 7);
    EXPECT_EQ(r.f, 99);
    EXPECT_EQ(yof(p, r.x), 2);
    EXPECT_EQ(zanspace.gotdual, 1);
  }));
}

TEST(Unbounded, InfeasibleVertexDropsTheRay) {
  ASSERT_TRUE(runinside(kBilinear, [](Problem& p) {
    settle();
    // The vertex breaks the constraint: 0.9 * 4 = 3.6 is below 4.
    const RayRun r = search(p, 0.9, 4, 1, true);
    EXPECT_EQ(zanspace.gotray, 0);
    EXPECT_EQ(r.feasible, 7);
    EXPECT_EQ(yof(p, r.x), 2);
  }));
}

TEST(Unbounded, EveryTrialPointInfeasibleKeepsTheVertex) {
  ASSERT_TRUE(runinside(kBilinear, [](Problem& p) {
    settle();
    // The vertex (1, 4) meets x * y >= 4 exactly and has the value 1 - 4 = -3. The smallest step
    // still adds 1e60 * 1e-50 = 1e10 to y.
    const RayRun r = search(p, 1, 4, 1e60, false);  // even 10^-50 steps leave y <= 4
    EXPECT_EQ(r.feasible, 1);
    EXPECT_EQ(yof(p, r.x), 4);
    EXPECT_DOUBLE_EQ(r.f, -3);
    EXPECT_EQ(zanspace.gotdual, 0);
  }));
}

TEST(Unbounded, StepLimitedByTheBoundStaysWithinItsTolerance) {
  ASSERT_TRUE(runinside(kBilinear, [](Problem& p) {
    settle();
    const RayRun r = search(p, 1, 4, 1, false);
    EXPECT_EQ(r.feasible, 1);
    EXPECT_GT(yof(p, r.x), 4);
    EXPECT_LE(yof(p, r.x), 4 + 1e-5);     // the bound's tolerance
    // With y = 4 + 10^e the point passes up to e = -5. The bisection ends less than 0.1 below
    // that, and 10^-5.1 is about 7.9e-6, still more than half the tolerance.
    EXPECT_GT(yof(p, r.x), 4 + 1e-5 / 2); // bisection to 0.1 in the exponent
    EXPECT_DOUBLE_EQ(r.f, 1 - yof(p, r.x));
  }));
}

TEST(Unbounded, RayFeasibleForAllStepsGoesToTheLastExponent) {
  ASSERT_TRUE(runinside(kBilinear, [](Problem& p) {
    settle();
    const RayRun r = search(p, 1, 4, 1, true);
    EXPECT_EQ(r.feasible, 1);
    // The exponent is searched between -50 and 50. When each trial passes, the midpoints run 0,
    // 25, 37.5 and so on; ten halvings leave a gap of 100 / 1024, about 0.098, below 50.
    EXPECT_NEAR(std::log10(yof(p, r.x) - 4), 50 - 100.0 / 1024, 1e-9);
    EXPECT_DOUBLE_EQ(r.f, 1 - yof(p, r.x));
  }));
}

// ---- The unbounded end of the run --------------------------------------------------------

struct EndOutput {
  std::string screen, summary, results, debug;
  int status = 0;
};

EndOutput endrun(int itera, int iiscall, int prlevel, int debug) {
  ZanSpace& s = zanspace;
  s.itera = itera, s.iiscall = iiscall;
  s.prlevel = prlevel, s.summary = 1, s.results = 1, s.times = 0, s.debug = debug;
  // The ray flags and zub start at values other than those expectunbounded requires, so each
  // assignment made by the routine becomes visible. The 3 open nodes reappear in the progress
  // line.
  s.opennodes = 3, s.gotray = 1, s.gotraybest = 0, s.zub = 5;
  EndOutput o;
  o.status = 9;
  // All four units are captured during the same call, so a test can also tell that a line went to
  // one unit and not to another.
  for (int u : {zanio::kScreen, zanio::kSummary, zanio::kResults, 90}) zanio::startcapture(u);
  zanunboundedterminate_(o.status, 1);
  o.debug = zanio::endcapture(90);
  o.results = zanio::endcapture(zanio::kResults);
  o.summary = zanio::endcapture(zanio::kSummary);
  o.screen = zanio::endcapture(zanio::kScreen);
  return o;
}

void expectunbounded(const EndOutput& o) {
  const ZanSpace& s = zanspace;
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(s.gotray, 0);
  EXPECT_EQ(s.gotraybest, 1);
  // The model minimizes, so an unbounded run ends with the incumbent value and both valid bounds
  // at minus infinity.
  EXPECT_EQ(s.zub, -s.infinity);
  EXPECT_EQ(s.validlb, -s.infinity);
  EXPECT_EQ(s.validub, -s.infinity);
}

TEST(UnboundedEnd, ReportsTheRayWithAFinalProgressLine) {
  searchtest::freshState();
  const EndOutput o = endrun(12, 0, 1, 0);
  expectunbounded(o);
  EXPECT_EQ(o.results, "\n >>> Unbounded direction found at iteration     12\n");
  const std::string progress = o.screen.substr(0, o.screen.find('\n'));
  EXPECT_EQ(progress.substr(0, 12), "*        12 ");
  EXPECT_EQ(progress.substr(18, 7), "      3");
  // Minus infinity, -1e51, is printed with a leading zero in the mantissa, which raises the
  // exponent to 52.
  EXPECT_NE(progress.find("-0.100000E+52"), std::string::npos);
  EXPECT_NE(o.screen.find(" Problem is unbounded.  Terminating.\n"), std::string::npos);
  EXPECT_EQ(o.summary, o.screen);
  EXPECT_EQ(o.debug, "");
}

TEST(UnboundedEnd, DuringRootPreprocessingNoProgressLine) {
  searchtest::freshState();
  // Iteration -1 stands for root preprocessing here: the progress line is left out, but the
  // results unit still reports the iteration number.
  const EndOutput o = endrun(-1, 0, 1, 0);
  expectunbounded(o);
  EXPECT_EQ(o.screen, " Problem is unbounded.  Terminating.\n");
  EXPECT_EQ(o.results, "\n >>> Unbounded direction found at iteration     -1\n");
}

TEST(UnboundedEnd, InsideTheInfeasibilityAnalysisWritesNothing) {
  searchtest::freshState();
  // With iiscall at 1 the units stay silent, yet status, bounds and ray flags change as in a
  // normal run.
  const EndOutput o = endrun(12, 1, 1, 0);
  expectunbounded(o);
  EXPECT_EQ(o.screen + o.summary + o.results + o.debug, "");
}

TEST(UnboundedEnd, QuietScreenSendsTheLinesToTheDebugUnit) {
  searchtest::freshState();
  // With prlevel 0 and debug level 20 the messages move to unit 90, enclosed by the entry and exit
  // lines, each 31 characters long including its newline.
  const EndOutput o = endrun(12, 0, 0, 20);
  EXPECT_EQ(o.screen, "");
  EXPECT_EQ(o.debug.substr(0, 31), " >>> entered zanwriteunbounded\n");
  EXPECT_NE(o.debug.find("\n >>> Unbounded direction found at iteration     12\n"),
            std::string::npos);
  EXPECT_EQ(o.debug.substr(o.debug.size() - 31), " >>> exiting zanwriteunbounded\n");
}

}  // namespace
