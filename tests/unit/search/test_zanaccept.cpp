// Point acceptance on a real model (min x - y, x * y >= 4, optimum -3 at x = 1, y = 4): an
// accepted point must be feasible, the known optimum is accepted, and the cutoff and the
// required improvement are applied exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model_harness.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/search/zanhooks.h"

namespace {

using searchmodel::kBilinear;
using searchmodel::point;
using searchmodel::Problem;
using searchmodel::runinside;
using searchmodel::settle;
using searchmodel::zeros;

// Incumbent records of the acceptance routines, sized for the model.
struct Incumbent {
  // The row arrays have length 1 because the model has a single constraint. The value 1e51 stands
  // for no incumbent yet, and isfeas starts at -1, which is neither of the results 0 and 1 that
  // the tests expect.
  explicit Incumbent(int n) : xbest(zeros(n)), vardual(zeros(n)), rowdual(zeros(1)),
                              marg(zeros(n)), pi(zeros(1)) {}
  Array1<double> xbest, vardual, rowdual, marg, pi;
  double zbest = 1e51, threshold = 1e51;
  int isfeas = -1;
};

// Runs the routine with the records in b, which it updates in place, so successive calls on one
// Incumbent act as a sequence of candidates. The pool and its counters live in zanspace and carry
// over as well. The closing 7 is the node number that an accepted point leaves in nodeopt.
int accept37(const Problem& p, Array1<double> x, Incumbent& b, int gotdual = 0) {
  ZanSpace& s = zanspace;
  zanuser37up_(p.xlo, p.xup, x, p.n, 2, b.isfeas, b.xbest, -1e51, b.zbest, b.threshold,
               b.vardual, b.rowdual, 1, b.marg, b.pi, gotdual, s.numsolfound, s.solutions,
               s.solpoolheap, s.solindex, 0, 0, s.nodeopt, 7);
  return b.isfeas;
}

// Takes the same arguments as accept37, so the tests can compare how the two routines treat the
// same records.
int accept73(const Problem& p, Array1<double> x, Incumbent& b, int gotdual = 0) {
  ZanSpace& s = zanspace;
  zanuser73up_(p.xlo, p.xup, x, p.n, 2, b.isfeas, b.xbest, -1e51, b.zbest, b.threshold,
               b.vardual, b.rowdual, 1, b.marg, b.pi, gotdual, s.numsolfound, s.solutions,
               s.solpoolheap, s.solindex, 0, 0, s.nodeopt, 7);
  return b.isfeas;
}

// The search loop's acceptance with the node values it keeps.
struct Node {
  // These start as an open search would have them: no lower bound (-1e51), no upper bounds (1e51)
  // and the flags for a known or new incumbent at 0, so a test can tell that a call has set them.
  double zlbest = -1e51, zubreduce = 1e51, zubnode = 1e51, zubreducenode = 1e51;
  double delmin = 1e51;
  int opennodes = 0, nodealive = 1, feasknown = 0, newincumbent = 0, headerdone = 0;
  int headslot = 0, headblk = 0;
};

// Here the incumbent value is s.zub in zanspace, passed next to b.zbest, and delta is the
// improvement a candidate must bring. The 5 after opennodes is the node number later found in
// nodeopt.
int acceptupdate(const Problem& p, Array1<double> x, Incumbent& b, Node& nd, double delta,
                 int gotdual = 0) {
  ZanSpace& s = zanspace;
  zanuser73update_(p.xlo, p.xup, x, p.n, 2, b.vardual, b.rowdual, 1, b.marg, b.pi, gotdual,
                   b.isfeas, b.xbest, nd.zlbest, s.zub, nd.zubreduce, b.zbest, nd.zubnode,
                   nd.zubreducenode, nd.opennodes, 0, 5, delta, nd.delmin, nd.nodealive,
                   nd.feasknown, nd.newincumbent, nd.headslot, nd.headblk, 0, 0, 0,
                   nd.headerdone, s.nodeopt, s.numsolfound, s.solutions, s.solpoolheap,
                   s.solindex, 0);
  return b.isfeas;
}

// The index of x is asked from the problem, so the checks do not depend on where the model places
// x.
double xof(const Problem& p, const Array1<double>& a) { return a(searchmodel::xindex(p)); }

TEST(Accept37, KnownOptimumAcceptedAndViolatingPointsRefused) {
  ASSERT_TRUE(runinside(kBilinear, [](Problem& p) {
    settle();
    Incumbent b(p.n);
    EXPECT_EQ(accept37(p, point(p, 0.9, 4), b), 0);  // x y = 3.6: better value, infeasible
    EXPECT_EQ(b.zbest, 1e51);
    EXPECT_EQ(zanspace.numsolfound, 0);
    EXPECT_EQ(accept37(p, point(p, 1, 4), b), 1);
    EXPECT_DOUBLE_EQ(b.zbest, -3);
    EXPECT_DOUBLE_EQ(xof(p, b.xbest), 1);
    EXPECT_NEAR(b.xbest(3), 4, 1e-12);  // the auxiliary is recomputed from x and y
    EXPECT_EQ(zanspace.numsolfound, 1);
    EXPECT_EQ(zanspace.nodeopt, 7);
    // Within the constraint tolerance (x y = 4 - 8e-6) and better: accepted.
    EXPECT_EQ(accept37(p, point(p, 1 - 2e-6, 4), b), 1);
    // The value is 1 - 2e-6 - 4 = -3.000002, so the incumbent is now slightly better than the true
    // optimum, thanks to the tolerance.
    EXPECT_NEAR(b.zbest, -3 - 2e-6, 1e-12);
    // Beyond it (x y = 4 - 4e-4): refused although better.
    EXPECT_EQ(accept37(p, point(p, 1 - 1e-4, 4), b), 0);
    // The refused point has the value -3.0001, below the incumbent's -3.000002, so only the
    // constraint can have turned it down.
    EXPECT_NEAR(b.zbest, -3 - 2e-6, 1e-12);
  }));
}

struct CutoffCase {
  const char* name;
  // The cutoff is set to -3 - above, so a positive number puts the candidate (1, 4) on the wrong
  // side of it.
  double above;  // candidate value minus cutoff
  int isfeas;
  bool message;
};

const std::vector<CutoffCase> kCutoff = {
    {"at_cutoff_passes", 0, 1, false},
    {"one_tenth_nano_above_passes", 1e-10, 1, false},
    {"two_tenths_nano_above_fails", 2e-10, 0, true},
};

class Cutoff37 : public ::testing::TestWithParam<CutoffCase> {};

TEST_P(Cutoff37, CandidateAboveCutoffByMoreThanTheSlackFails) {
  const CutoffCase& c = GetParam();
  ASSERT_TRUE(runinside(kBilinear, [&c](Problem& p) {
    settle();
    zanspace.cutoff = -3 - c.above;
    // Guards against rounding: the cutoff is a rounded difference, and the case means what it says
    // only if adding the distance back gives exactly -3.
    ASSERT_EQ(zanspace.cutoff + c.above, -3.0);  // the candidate's value is exactly that
    // The trace must be on for the refusal message to be written; the capture of unit 90 below
    // then collects it.
    zanspace.debug = 100;
    Incumbent b(p.n);
    zanio::startcapture(90);
    const int got = accept37(p, point(p, 1, 4), b);
    const std::string trace = zanio::endcapture(90);
    EXPECT_EQ(got, c.isfeas);
    EXPECT_EQ(trace.find(" >>> point failed cutoff test\n") != std::string::npos, c.message);
    EXPECT_EQ(b.zbest, c.isfeas == 1 ? -3.0 : 1e51);
  }));
}

INSTANTIATE_TEST_SUITE_P(Accept, Cutoff37, ::testing::ValuesIn(kCutoff),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Accept73, ObjectiveFirstThenFeasibility) {
  ASSERT_TRUE(runinside(kBilinear, [](Problem& p) {
    settle();
    Incumbent b(p.n);
    // The ray flag is set by hand to show that the call clears it even though the candidate is
    // refused.
    zanspace.gotray = 1;
    zanspace.vertex = point(p, 0.9, 4);  // a ray whose vertex is infeasible
    EXPECT_EQ(accept73(p, point(p, 0.9, 4), b), 0);
    EXPECT_EQ(zanspace.gotray, 0);
    EXPECT_EQ(b.zbest, 1e51);
    EXPECT_EQ(accept73(p, point(p, 1, 4), b), 1);
    EXPECT_DOUBLE_EQ(b.zbest, -3);
    EXPECT_DOUBLE_EQ(b.threshold, -3);  // the one-point pool's threshold follows it
    EXPECT_EQ(zanspace.numsolfound, 1);
    // The value 1.5 - 4 = -2.5 is worse than the threshold of -3 left by the previous call, so the
    // point fails on its objective although 1.5 * 4 = 6 meets the row.
    EXPECT_EQ(accept73(p, point(p, 1.5, 4), b), 0);  // feasible but not below the threshold
    EXPECT_DOUBLE_EQ(xof(p, b.xbest), 1);
  }));
}

TEST(Accept73, PoolPointWorseThanTheBestLeavesTheBestPoint) {
  ASSERT_TRUE(runinside(kBilinear, [](Problem& p) {
    settle();
    ZanSpace& s = zanspace;
    // With room for two points, one accepted point does not fill the pool, so -2.5 is still taken
    // although zbest is -3. The solutions array has to be enlarged along with numsol, since it
    // must hold both points.
    s.numsol = 2;
    ASSERT_EQ(zanmem::zanchksizereal(s.solutions, 2 * 2), 0);  // room for two points
    Incumbent b(p.n);
    ASSERT_EQ(accept73(p, point(p, 1, 4), b), 1);
    ASSERT_EQ(accept73(p, point(p, 1.5, 4), b), 1);  // second pool point, value -2.5
    EXPECT_EQ(zanspace.numsolfound, 2);
    EXPECT_DOUBLE_EQ(b.zbest, -3);
    EXPECT_DOUBLE_EQ(xof(p, b.xbest), 1);  // still the point of the best value
  }));
}

TEST(Accept73, TieWithinOneHundredMillionthBringingDualsFilesThem) {
  ASSERT_TRUE(runinside(kBilinear, [](Problem& p) {
    settle();
    Incumbent b(p.n);
    ASSERT_EQ(accept73(p, point(p, 1, 4), b), 1);
    // The first point came without duals. These marks are put where the routine reads the
    // candidate's duals, so finding them in vardual and rowdual shows that they were copied.
    b.marg(1) = 0.75;
    b.pi(1) = -0.5;
    // The value is -3 + 5e-9, slightly worse than the incumbent; the last argument says that duals
    // come with it, which is what gets the tie accepted.
    EXPECT_EQ(accept73(p, point(p, 1 + 5e-9, 4), b, 1), 1);
    EXPECT_DOUBLE_EQ(b.rowdual(1), -0.5);
    EXPECT_DOUBLE_EQ(b.vardual(1), 0.75);
    EXPECT_EQ(zanspace.gotdualbest, 1);
    // EXPECT_DOUBLE_EQ would notice a change of 5e-9, so this shows that the tie did not worsen
    // the best value.
    EXPECT_DOUBLE_EQ(b.zbest, -3);
  }));
}

struct DeltaCase {
  const char* name;
  // The incumbent value before the call. As the candidate's value is 0, this number is also the
  // improvement it brings: 2^-54 exceeds the required 2^-55, 2^-56 does not, and a negative one
  // makes the candidate worse.
  double zub;
  int gotdualbest, gotdual;
  int isfeas;
};

// The candidate (2, 2) has the value 0; the required improvement is 2^-55.
const std::vector<DeltaCase> kDelta = {
    {"improvement_below_delta_refused", std::ldexp(1.0, -56), 0, 0, 0},
    {"improvement_above_delta_accepted", std::ldexp(1.0, -54), 0, 0, 1},
    {"tie_bringing_missing_duals_accepted", std::ldexp(1.0, -56), 0, 1, 1},
    {"tie_with_duals_already_known_refused", 0.0, 1, 1, 0},
    {"worse_point_with_duals_refused", -std::ldexp(1.0, -56), 0, 1, 0},
};

// The candidate's value is 0 so that steps as small as 2^-56 are exact. Near -3 the doubles lie
// 2^-51 apart, and such differences would be lost in rounding.
class AcceptUpdate : public ::testing::TestWithParam<DeltaCase> {};

TEST_P(AcceptUpdate, RequiredImprovementUnlessDualsAreMissing) {
  const DeltaCase& c = GetParam();
  ASSERT_TRUE(runinside(kBilinear, [&c](Problem& p) {
    settle();
    ZanSpace& s = zanspace;
    s.zub = c.zub;
    s.nodeopt = 3;  // an incumbent is known
    s.gotdualbest = c.gotdualbest;
    // Its zbest stays at 1e51, so a refusal here comes from s.zub and the required improvement.
    Incumbent b(p.n);
    Node nd;
    EXPECT_EQ(acceptupdate(p, point(p, 2, 2), b, nd, std::ldexp(1.0, -55), c.gotdual),
              c.isfeas);
    EXPECT_EQ(nd.feasknown, c.isfeas);
    // Both accepted cases start above 0 and end at 0; a refused candidate must leave the bound
    // untouched.
    EXPECT_EQ(s.zub, c.isfeas == 1 ? std::min(c.zub, 0.0) : c.zub);
  }));
}

INSTANTIATE_TEST_SUITE_P(Accept, AcceptUpdate, ::testing::ValuesIn(kDelta),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(AcceptUpdate, KnownOptimumBecomesTheIncumbentAndSetsTheNodeBounds) {
  ASSERT_TRUE(runinside(kBilinear, [](Problem& p) {
    settle();
    ZanSpace& s = zanspace;
    Incumbent b(p.n);
    Node nd;
    const double delta = std::ldexp(1.0, -55);
    // The value -3.1 would beat any bound set so far, but x * y = 3.6 breaks the row, so neither
    // the bound nor the incumbent flag may change.
    EXPECT_EQ(acceptupdate(p, point(p, 0.9, 4), b, nd, delta), 0);
    EXPECT_EQ(s.zub, 1e51);
    EXPECT_EQ(nd.newincumbent, 0);
    EXPECT_EQ(acceptupdate(p, point(p, 1, 4), b, nd, delta), 1);
    EXPECT_DOUBLE_EQ(s.zub, -3);
    EXPECT_DOUBLE_EQ(b.zbest, -3);
    EXPECT_DOUBLE_EQ(xof(p, b.xbest), 1);
    EXPECT_DOUBLE_EQ(nd.zlbest, -1e51);  // a lower bound below the incumbent stays
    EXPECT_DOUBLE_EQ(nd.zubnode, -3);
    EXPECT_LE(nd.zubreducenode, nd.zubnode);
    // The expected value comes from zanzubreduce_ with the tolerances in force, so the check holds
    // for whatever settings the run uses.
    EXPECT_DOUBLE_EQ(nd.zubreduce, zanzubreduce_(-3, s.cutoff, s.epsr, s.epsa, s.epsred));
    // All three flags started at 0, so a sum of 3 checks together that each was raised to 1.
    EXPECT_EQ(nd.feasknown + nd.newincumbent + nd.headerdone, 3);
    EXPECT_EQ(s.numsolfound, 1);
    EXPECT_EQ(s.nodeopt, 5);
  }));
}

}  // namespace
