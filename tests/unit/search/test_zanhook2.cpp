// Hook 2 on boxes that collapsed to a point, on the model min x - y, x * y >= 4: the bound is
// the objective at the midpoint, or at a corner, when that point is feasible; a box that none
// of them settles is bounded by the relaxation and never declared infeasible on their word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model_harness.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/search/zanhooks.h"

namespace {

using searchmodel::kBilinear;
using searchmodel::Problem;

struct CollapsedCase {
  const char* name;
  double x, y;           // the lower corner of the box; both ranges have width 1e-9
  double wlo, wup;       // range of the product's auxiliary
  double tol;            // absolute constraint tolerance of the run
  bool settled;          // a point of the box settled it
  double settledx;       // ... with this value of x (the midpoint or a corner)
};

constexpr double kInf = 1e51;
constexpr double kWidth = 1e-9;

const std::vector<CollapsedCase> kCollapsed = {
    {"feasible_midpoint_is_the_bound", 1, 4, -kInf, kInf, 1e-5, true, 1 + kWidth / 2},
    // At a tolerance of 1e-12 the midpoint (1 - 5e-10) * (4 - 5e-10) misses x * y >= 4, and so
    // does the lower corner; the upper corner (1, 4) meets it exactly.
    {"feasible_upper_corner_settles", 1 - kWidth, 4 - kWidth, -kInf, kInf, 1e-12, true, 1},
    // Boxes that no point of theirs settles go to the relaxation, which alone may prove them
    // empty: a failed midpoint says nothing about the other points of the box.
    {"auxiliary_value_outside_its_range", 1, 4, 5, 6, 1e-5, false, 0},
    {"midpoint_violating_the_row", 0.5, 4, -kInf, kInf, 1e-5, false, 0},
};

class CollapsedBox : public ::testing::TestWithParam<CollapsedCase> {};

TEST_P(CollapsedBox, SettledByAPointOrLeftToTheRelaxation) {
  const CollapsedCase& c = GetParam();
  ASSERT_TRUE(searchmodel::runinside(kBilinear, [&c](Problem& p) {
    searchmodel::settle();
    zanspace.absconfeastol = c.tol;
    const int n = p.n;
    Array1<double> ylo = searchmodel::point(p, c.x, c.y), yup = ylo;
    for (int i = 1; i <= 2; ++i) yup(i) += kWidth;
    ylo(3) = c.wlo, yup(3) = c.wup;
    Array1<double> ylevel = searchmodel::zeros(n), xlevel = searchmodel::zeros(n);
    Array1<double> marg = searchmodel::zeros(n), margloc = searchmodel::zeros(n);
    Array1<double> piloc = searchmodel::zeros(1), pobj = searchmodel::zeros(n);
    const Array1<double> xbest = searchmodel::zeros(n);
    for (int i = 1; i <= n; ++i) marg(i) = 5;
    int lbpoint = -1, mipsolved = 0, lbstatus = -1, tightened = 0;
    double zlbrelax = 0, lpobj = 0, ubnode = 0, firstlp = 0, bestlp = 0;
    zanuser2_(ylo, yup, ylevel, xlevel, xbest, lbpoint, nullptr, zlbrelax, lpobj, p.xlo,
              p.xup, 0, kInf, ubnode, 0, mipsolved, marg, n, 0, 2, margloc, piloc, lbstatus,
              0, 0, 0.0, pobj, 0, 90, tightened, 1, firstlp, bestlp, 0, 0, 0, -kInf, 0, 0,
              0, 0, 0, 3, 9, 4, kInf, kInf, 0, 9);
    const int xi = searchmodel::xindex(p), yi = 3 - xi;
    if (c.settled) {
      EXPECT_EQ(lbstatus, 0);
      EXPECT_EQ(lbpoint, 1);
      EXPECT_NEAR(ylevel(xi), c.settledx, 1e-15);
      EXPECT_NEAR(zlbrelax, ylevel(xi) - ylevel(yi), 1e-15);  // the objective there
      EXPECT_EQ(ubnode, zlbrelax);
      EXPECT_EQ(lpobj, -kInf);
      for (int i = 1; i <= n; ++i) EXPECT_EQ(marg(i), 0) << i;
    } else {
      // Without a node LP in this harness the relaxation's answer is the objective row's
      // interval bound: a bound of the whole box, never a verdict of infeasibility.
      EXPECT_NE(lbstatus, 1);
      EXPECT_EQ(lbpoint, 0);
      EXPECT_EQ(ubnode, kInf);
      EXPECT_LE(zlbrelax, ylo(xi) - yup(yi) + 1e-12);
    }
  }));
}

INSTANTIATE_TEST_SUITE_P(Hook2, CollapsedBox, ::testing::ValuesIn(kCollapsed),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
