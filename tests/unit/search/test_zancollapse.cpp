// Collapsed boxes: the midpoint and its auxiliaries, the feasibility allowance of an
// auxiliary's range, NaN auxiliaries, and the contraction of continuous ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "newsolver/core/zanmem.h"
#include "search_test_util.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/search/zancollapse.h"

namespace {

using searchtest::ints;
using searchtest::reals;

/// x (variable 1) and y = x^2 (variable 2, monomial term 1), or y = log(x) (log term 1).
void oneterm(bool logarithm) {
  // Both term lists are filled in either mode, so the code in nlinvar(2) alone decides which one
  // defines y: 11 for the log, 13 for the monomial.
  zanspace = zaninitialspace_();
  zanspace.n = 2, zanspace.norig = 1;
  zanspace.nlinvar = ints({-19, logarithm ? 11 : 13});
  zanspace.monox = ints({1}), zanspace.monoy = ints({2}), zanspace.monop = reals({2});
  zanspace.logx = ints({1}), zanspace.logy = ints({2});
  // Original ranges are measured against this width: 5e-9 collapses, 0.1 does not.
  zanspace.nodeboxtol = 1e-8;
  zanspace.absconfeastol = 1e-5, zanspace.relconfeastol = 0;
}

struct Outcome {
  int collapsed = -1, infeasible = -1;
  Array1<double> x;
};

Outcome collapse(double xlo, double xup, double ylo, double yup) {
  Outcome o;
  // The 7s lie outside every box used here, so a coordinate that still reads 7 was not written.
  o.x = reals({7, 7});
  zancollapsed_(reals({xlo, ylo}), reals({xup, yup}), o.x, 1, 2, o.collapsed, o.infeasible);
  return o;
}

TEST(Collapsed, MidpointAndItsAuxiliaryInsideTheRange) {
  oneterm(false);
  Outcome o = collapse(2, 2 + 5e-9, 3, 5);
  EXPECT_EQ(o.collapsed, 1);
  EXPECT_EQ(o.infeasible, 0);
  EXPECT_DOUBLE_EQ(o.x(1), 2 + 2.5e-9);
  EXPECT_NEAR(o.x(2), 4, 1e-7);
}

TEST(Collapsed, AuxiliaryOutsideItsRangeByMoreThanTheTolerance) {
  struct Case {
    const char* name;
    double x, ylo, rel;
    int infeasible;
  };
  // y = x^2 at the midpoint x; its range starts at ylo.
  const Case cases[] = {
      {"outside_range", 2, 5, 0, 1},
      {"within_absolute_allowance", 2, 4 + 0.5e-5, 0, 0},
      {"beyond_absolute_allowance", 2, 4 + 2e-5, 0, 1},
      {"within_relative_allowance", 10, 100.09, 1e-3, 0},
      {"beyond_relative_allowance", 10, 100.11, 1e-3, 1},
  };
  // The relative cases have y = 100 and a factor of 1e-3, an allowance of about 0.1: a range
  // starting 0.09 above y passes, one starting 0.11 above it fails.
  for (const Case& c : cases) {
    oneterm(false);
    zanspace.relconfeastol = c.rel;
    // Equal bounds on x make the midpoint exact, and the range of y reaches up from ylo, so only
    // its lower end can be missed.
    Outcome o = collapse(c.x, c.x, c.ylo, c.ylo + 1);
    EXPECT_EQ(o.collapsed, 1) << c.name;
    EXPECT_EQ(o.infeasible, c.infeasible) << c.name;
  }
}

TEST(Collapsed, AuxiliaryThatCannotBeEvaluatedTakesItsRangeMidpoint) {
  oneterm(true);
  // The NaN cannot be placed inside [2, 6], so the box counts as infeasible, yet y still gets a
  // defined value, (2 + 6) / 2 = 4.
  Outcome o = collapse(-1, -1, 2, 6);   // log(-1)
  EXPECT_EQ(o.collapsed, 1);
  EXPECT_EQ(o.infeasible, 1);
  EXPECT_EQ(o.x(2), 4.0);
}

TEST(Collapsed, WideOriginalRangeLeavesThePointAlone) {
  oneterm(false);
  Outcome o = collapse(2, 2.1, 3, 5);
  EXPECT_EQ(o.collapsed, 0);
  EXPECT_EQ(o.infeasible, 0);
  EXPECT_EQ(o.x(1), 7.0);
  EXPECT_EQ(o.x(2), 7.0);
}

TEST(ContractPoint, ContinuousOriginalsBecomeTheirMidpoints) {
  zanspace = zaninitialspace_();
  zanspace.numint = 2;
  Array1<double> lo = reals({0, 0, 0, 2, -4, 0}), up = reals({1, 3, 1e-9, 2, -2, 8});
  zancontractpoint_(lo, up, 6, 5);
  // Entries 1, 2 and 6 are placeholders that the loop below does not read.
  const std::vector<double> mid{0, 0, 5e-10, 2, -3, 0};
  EXPECT_EQ(lo(1), 0.0);
  EXPECT_EQ(up(2), 3.0);   // integers keep their ranges
  for (int j = 3; j <= 5; ++j) {
    EXPECT_DOUBLE_EQ(lo(j), mid[static_cast<std::size_t>(j - 1)]) << j;
    EXPECT_EQ(lo(j), up(j)) << j;
  }
  EXPECT_EQ(up(6), 8.0);   // the auxiliary keeps its range
}

}  // namespace
