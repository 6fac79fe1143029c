/*
 * Exercises two routines that work on a finished point: one recomputes auxiliary variables from
 * the original ones, the other is the clean-up solve around the best point. The tests put small
 * models straight into the shared zanspace arrays, with 1-based indices, and read results from the
 * arguments and from zanspace. That state outlives a test, so both fixtures reset it before and
 * after.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core_test_util.h"
#include "handover_test_util.h"
#include "newsolver/core/zanentry.h"
#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"

namespace {

// Sizes an array and copies v into it from index lo. Only the int branch passes lo to the sizing
// call, so a start other than 1 is for int arrays. A failed ASSERT leaves fill, not the calling
// test.
template <class T>
void fill(Array1<T>& a, const std::vector<T>& v, int lo = 1) {
  if constexpr (std::is_same_v<T, int>) {
    ASSERT_EQ(zanmem::zanchksizeint(a, static_cast<int>(v.size()), lo), 0);
  } else {
    ASSERT_EQ(zanmem::zanchksizereal(a, static_cast<int>(v.size())), 0);
  }
  for (std::size_t k = 0; k < v.size(); ++k) a(lo + static_cast<int>(k)) = v[k];
}

class Completion : public ::testing::Test {
 protected:
  void SetUp() override { zantest::resetProblemState(); }
  void TearDown() override { zantest::resetProblemState(); }
  // Variables 1..norig original, the rest auxiliaries with the given kind codes.
  void shape(int norig, const std::vector<int>& codes) {
    zanspace.norig = norig;
    zanspace.n = static_cast<int>(codes.size());
    fill(zanspace.nlinvar, codes);
  }
};

TEST_F(Completion, TermResultsFromTheirArguments) {
  // x1 = 3, x2 = 0.5; a3 = x1^2 (monomial 1), a4 = log(a3) (log 1), a5 = 2^x2 (power 1),
  // w6 = x1 * a3 (bilinear 1, the product), q7 with a3 = x1 * q7 (bilinear 2, the factor).
  shape(2, {0, 0, 13, 11, 12, 14, 24});
  fill(zanspace.monox, {1}), fill(zanspace.monoy, {3}), fill(zanspace.monop, {2.0});
  fill(zanspace.logx, {3}), fill(zanspace.logy, {4});
  fill(zanspace.powx, {2}), fill(zanspace.powy, {5}), fill(zanspace.powp, {2.0});
  fill(zanspace.bilx, {1, 1}), fill(zanspace.bily, {3, 7}), fill(zanspace.bilw, {6, 3});
  Array1<double> x;
  fill(x, {3.0, 0.5, 0.0, 0.0, 0.0, 0.0, 0.0});
  // Later terms read earlier results: x(3) = 3^2 = 9 must be in place before log(9), 3 * 9 = 27
  // and 9 / 3 = 3 can come out, so the order of evaluation matters.
  zanconintro_(x, 7);
  EXPECT_DOUBLE_EQ(x(3), 9);
  EXPECT_DOUBLE_EQ(x(4), std::log(9.0));
  EXPECT_DOUBLE_EQ(x(5), std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(x(6), 27);
  EXPECT_DOUBLE_EQ(x(7), 3);  // the quotient a3 / x1
}

TEST_F(Completion, LinearDefinitionSolvesItsRow) {
  // Row 1: 2 x1 + 4 z = 10 defines z (variable 2); x1 = 1 gives z = 2.
  shape(1, {0, 10});
  fill(zanspace.alin, {2.0, 4.0}), fill(zanspace.jalin, {1, 2}), fill(zanspace.ialin, {1, 3});
  fill(zanspace.urlin, {10.0});
  // introrow starts at index 2, the first auxiliary, while introcoeff starts at 1 and so carries a
  // 0 for x1.
  fill(zanspace.introrow, {1}, 2);
  fill(zanspace.introcoeff, {0.0, 4.0});
  Array1<double> x;
  fill(x, {1.0, 123.0});
  zannlpconintro_(x);
  EXPECT_DOUBLE_EQ(x(2), 2);
}

TEST_F(Completion, BadArgumentsLeaveNotANumberOrInfinity) {
  shape(1, {0, 11});
  fill(zanspace.logx, {1}), fill(zanspace.logy, {2});
  Array1<double> x;
  fill(x, {-1.0, 0.0});
  zannlpconintro_(x);
  EXPECT_TRUE(std::isnan(x(2)));
}

// ---- Clean-up solve ---------------------------------------------------------------------

class Cleanup : public ::testing::Test {
 protected:
  void SetUp() override {
    zantest::resetProblemState();
    static_cast<ZanSearchState&>(zanspace) = {};
    zannlpcore::s.nb = 2;
    zanspace.norig = zanspace.n = 2;
    zanspace.numsolfound = 1;
    zanspace.mmono = 1;  // nonlinear: the local-solve variant
    zanspace.numloc = 1;
    fill(xlo, {0.0, 3.0}), fill(xup, {10.0, 10.0}), fill(xbest, {3.0, 3.0});
    fill(xlevel, {0.0, 0.0}), fill(vardual, {0.0, 0.0}), fill(rowdual, {0.0});
  }
  void TearDown() override {
    zantest::resetProblemState();
    static_cast<ZanSearchState&>(zanspace) = {};
  }
  void run() { zannlpcleanup_(xlo, xup, xbest, xlevel, vardual, rowdual, zub, ubound, status, 4); }
  Array1<double> xlo, xup, xbest, xlevel, vardual, rowdual;
  double zub = 5, ubound = 5;
  int status = 1;
};

TEST_F(Cleanup, LocalBoxAroundTheIncumbent) {
  run();
  // The half-width is the float 0.1, about 0.1000000015 as a double; comparing with the double 0.1
  // would be off by 1.5e-9, far more than EXPECT_DOUBLE_EQ allows. Variable 1 gets about [2.9,
  // 3.1]; for variable 2 the lower end 2.9 is raised to 3.
  const double w = static_cast<double>(0.1f);
  EXPECT_DOUBLE_EQ(zanspace.lc6(1), 3 - w);
  EXPECT_DOUBLE_EQ(zanspace.uc6(1), 3 + w);
  EXPECT_DOUBLE_EQ(zanspace.lc6(2), 3);  // clipped at the variable's own bound
  EXPECT_DOUBLE_EQ(zanspace.uc6(2), 3 + w);
  EXPECT_DOUBLE_EQ(xlevel(1), 3);
  EXPECT_EQ(zanspace.cleanupcalling, 1);
  EXPECT_EQ(zanspace.miprel, 0);
  EXPECT_EQ(status, 1);
}

TEST_F(Cleanup, IntegersFixedInTheLinearVariant) {
  zanspace.mmono = 0;
  zanspace.numint = 1;
  // The linear form: one row x1 + x2 >= 1 and the objective row x1 + x2.
  zannlpcore::s.mlin = 2;
  fill(zanspace.alin, {1.0, 1.0, 1.0, 1.0}), fill(zanspace.jalin, {1, 2, 1, 2});
  fill(zanspace.ialin, {1, 3, 5});
  fill(zanspace.lrlin, {1.0, -1e51}), fill(zanspace.urlin, {1e51, 1e51});
  // Differs from the 3 of variable 2, so the checks can tell them apart: integer variable 1 is
  // fixed at 4, while continuous variable 2 keeps its whole range [3, 10].
  xbest(1) = 4;
  run();
  EXPECT_EQ(zanspace.lc6(1), 4);
  EXPECT_EQ(zanspace.uc6(1), 4);
  EXPECT_EQ(zanspace.lc6(2), 3);
  EXPECT_EQ(zanspace.uc6(2), 10);
  EXPECT_EQ(xlevel(2), 3);
  EXPECT_TRUE(zanspace.mipcall == false);
  EXPECT_EQ(zanspace.tdo, 1);  // restored after the solve
}

struct SkipCase {
  const char* name;
  int gotdualbest, gotraybest, numsolfound, numloc, dolocal;
  int cleanupcalling;  // 1 when the clean-up went past its early returns
};

TEST_F(Cleanup, EarlyReturns) {
  const SkipCase cases[] = {
      {"duals_known", 1, 0, 1, 1, 1, 0},
      {"ray_found", 0, 1, 1, 1, 1, 0},
      {"no_point", 0, 0, 0, 1, 1, 0},
      {"local_search_off", 0, 0, 1, 0, 0, 1},
  };
  for (const SkipCase& c : cases) {
    zanspace.gotdualbest = c.gotdualbest, zanspace.gotraybest = c.gotraybest;
    zanspace.numsolfound = c.numsolfound, zanspace.numloc = c.numloc, zanspace.dolocal = c.dolocal;
    // run() can leave both the flag and the box behind, and the next case would read them as its
    // own result.
    zanspace.cleanupcalling = 0;
    zanspace.lc6 = {};
    run();
    EXPECT_EQ(zanspace.cleanupcalling, c.cleanupcalling) << c.name;
    // With local search off the call passes the early returns and sets cleanupcalling, yet builds
    // no box. An unallocated lc6 and one still at 0 both count as no box.
    if (zanspace.lc6.size() > 0) {
      EXPECT_EQ(zanspace.lc6(1), 0) << c.name;  // no box built
    }
  }
}

TEST_F(Cleanup, CoefficientReductionForcesTheSolve) {
  zanspace.gotdualbest = 1;
  // A known dual alone ends the clean-up early, as in the duals_known case. A nonzero reduction
  // count overrides that: gotdualbest is cleared and the solve runs with crdo at 0.
  zanspace.numcrreds = 2;
  run();
  EXPECT_EQ(zanspace.crdo, 0);
  EXPECT_EQ(zanspace.gotdualbest, 0);
  EXPECT_EQ(zanspace.cleanupcalling, 1);
}

TEST_F(Cleanup, BoundAboveTheIncumbentMarksSensitive) {
  // A lower bound of 10 contradicts the best value 5, so status moves from 1 to 5.
  zanspace.validlb = 10;
  run();
  EXPECT_EQ(status, 5);
}

TEST_F(Cleanup, InfiniteIncumbentMovesTheBoundInstead) {
  // The bounds cross here too, but ubound stands at infinity and gives no finite value to
  // contradict: validlb comes down from 1e52 to ubound and status stays 1.
  zanspace.validlb = 1e52;
  ubound = 1e51;
  run();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(zanspace.validlb, 1e51);
}

TEST_F(Cleanup, AnnouncedOnScreenAndSummary) {
  zanspace.prlevel = 1;
  zanspace.numsolfound = 0;
  Array1<double> none;
  Array1<int> noneInt;
  int n = 0, nodememmax = 0, nodeopt = -3, itera = 0, opennodes = 0;
  double zlbest = 0;
  zanio::startcapture(zanio::kScreen);
  zancleanup_(xlo, xup, none, none, xbest, xlevel, vardual, rowdual, none, zub, zlbest, ubound,
              n, status, zanspace.numsolfound, none, none, noneInt, nodememmax, nodeopt, itera,
              opennodes);
  EXPECT_EQ(zanio::endcapture(zanio::kScreen), "\n Cleaning up\n");
}

}  // namespace
