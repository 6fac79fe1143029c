// The search reset on the model min x - y, x * y >= 4: the incumbent starts at the cutoff
// widened by the gap tolerances, the search state is that of a fresh search, the new box is
// reduced at the root and handed back, and an empty range is reported with its variable.
#include <gtest/gtest.h>

#include <string>

#include "model_harness.h"
#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/search/zansearch.h"

namespace {

using searchmodel::kBilinear;
using searchmodel::Problem;

struct CutoffCase {
  const char* name;
  double cutoff, epsa, epsr;
  double zub;
};

const CutoffCase kCutoffs[] = {
    {"no_cutoff_leaves_no_incumbent", 1e51, 1e-6, 1e-9, 1e51},
    {"absolute_tolerance_widens_the_cutoff", 10, 1e-6, 1e-9, 10 + 1e-6 + 1e-5},
    {"relative_tolerance_widens_the_cutoff", 10, 1e-6, 1e-4, 10 + 1e-3 + 1e-5},
};

class ResetCutoff : public ::testing::TestWithParam<CutoffCase> {};

TEST_P(ResetCutoff, IncumbentStartsAtTheWidenedCutoff) {
  const CutoffCase& c = GetParam();
  ASSERT_TRUE(searchmodel::runinside(kBilinear, [&c](Problem& p) {
    searchmodel::settle();
    ZanSpace& s = zanspace;
    s.cutoff = c.cutoff, s.epsa = c.epsa, s.epsr = c.epsr, s.objadd = 0, s.contol = 1e-5;
    s.zub = -5;
    int result = -1, infvar = -1;
    ASSERT_EQ(zanreset_(p.xlo, p.xup, result, infvar), 0);
    EXPECT_DOUBLE_EQ(s.zub, c.zub);
    EXPECT_EQ(s.zlbest, -1e51);
    EXPECT_EQ(s.zubreduce, 1e51);
  }));
}

INSTANTIATE_TEST_SUITE_P(Zanreset, ResetCutoff, ::testing::ValuesIn(kCutoffs),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Zanreset, FreshSearchStateAndTheReducedBoxHandedBack) {
  ASSERT_TRUE(searchmodel::runinside(kBilinear, [](Problem& p) {
    searchmodel::settle();
    ZanSpace& s = zanspace;
    s.numsolfound = 3, s.nodeopt = 7, s.gotray = s.gotraybest = s.gotdual = 1, s.killall = 1;
    s.agglbttdo = 1, s.calls6 = 4, s.callspro = 2, s.numrtmarg = 5, s.missingbounds = 0;
    int result = -1, infvar = -1;
    ASSERT_EQ(zanreset_(p.xlo, p.xup, result, infvar), 0);
    EXPECT_EQ(s.lpinit, 1);
    EXPECT_EQ(s.numsolfound, 0);
    EXPECT_EQ(s.nodeopt, -3);
    EXPECT_EQ(s.gotray + s.gotraybest + s.gotdual + s.killall, 0);
    EXPECT_EQ(s.agglbttdo, 0);
    EXPECT_EQ(s.calls6 + s.callspro + s.numrtmarg, 0);
    EXPECT_EQ(s.missingbounds, -1);
    // x * y >= 4 with x, y <= 4 needs x >= 1 and y >= 1; the optimum (1, 4) stays inside.
    const int x = searchmodel::xindex(p), y = 3 - x;
    EXPECT_EQ(result, 1);
    EXPECT_EQ(infvar, 0);
    EXPECT_NEAR(p.xlo(x), 1, 1e-6);
    EXPECT_NEAR(p.xlo(y), 1, 1e-6);
    EXPECT_EQ(p.xup(y), 4);
    EXPECT_EQ(s.xlopres(x), p.xlo(x));
  }));
}

TEST(Zanreset, EmptyRangeIsReportedWithItsVariable) {
  ASSERT_TRUE(searchmodel::runinside(kBilinear, [](Problem& p) {
    searchmodel::settle();
    const int y = 3 - searchmodel::xindex(p);
    p.xlo(y) = 3, p.xup(y) = 3 - 2e-6;
    int result = -1, infvar = -1;
    ASSERT_EQ(zanreset_(p.xlo, p.xup, result, infvar), 0);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(infvar, y);
  }));
}

// Open nodes of an earlier search are fathomed; block 1 stays for the next search, with the
// block-level heaps empty.
TEST(Zanreset, OpenNodesOfTheLastSearchAreGone) {
  ASSERT_TRUE(searchmodel::runinside(kBilinear, [](Problem& p) {
    searchmodel::settle();
    ZanSpace& s = zanspace;
    s.numstore = p.n, s.baskp = 0, s.baslen = 0, s.usave = 0, s.doviola = 1, s.dolifo = 1;
    int status = 0, nbin = 0, ndisc = 0, ncont = 0, maxsub = 0, wl = 0, wr = 0, wb = 0;
    zanclassifyvars_(status, p.xlo, p.xup, p.n, s.numint, s.numstore, nbin, ndisc, ncont);
    zansettree_(p.n, maxsub, status, wl, wr, wb, nbin, ndisc, ncont);
    ASSERT_EQ(status, 0);
    ASSERT_GE(maxsub, 2);
    zanblock& b = zanbbb.bbb[0];
    for (int slot = 1; slot <= 2; ++slot)
      zancreateheapnode_(slot, {1, &b.lowerheap, &b.lowerindex, -1.0 * slot},
                         {1, &b.upperheap, &b.upperindex, 1.0 * slot},
                         {1, &b.violaheap, &b.violaindex, 1.0},
                         {1, &b.lifoheap, &b.lifoindex, -1.0 * slot});
    ASSERT_EQ(zanheapinsert_(zanbbb.bbtlowerheap, 1, -2.0, &zanbbb.bbtlowerindex), 0);
    s.opennodes = 2;
    int result = -1, infvar = -1;
    ASSERT_EQ(zanreset_(p.xlo, p.xup, result, infvar), 0);
    EXPECT_EQ(s.opennodes, 0);
    EXPECT_EQ(s.numblks, 1);
    for (const zanheap* h : {&b.lowerheap, &b.upperheap, &b.violaheap, &b.lifoheap,
                             &zanbbb.bbtlowerheap, &zanbbb.bbtviolaheap, &zanbbb.bbtlifoheap})
      EXPECT_EQ(zanheapsize_(*h), 0);
  }));
}

}  // namespace
