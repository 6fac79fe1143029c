// Hook 2 on boxes that collapsed to a point, on the model min x - y, x * y >= 4: the bound is
// the objective at the midpoint when the midpoint is feasible, and the box is infeasible when
// the midpoint or its auxiliary's value leaves the model or the box.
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
  double x, y;           // the point both original ranges collapsed to (width 1e-9)
  double wlo, wup;       // range of the product's auxiliary
  int lbstatus, lbpoint;
  double zlbrelax;       // also ubnode
};

constexpr double kInf = 1e51;

const std::vector<CollapsedCase> kCollapsed = {
    {"feasible_midpoint_is_the_bound", 1, 4, -kInf, kInf, 0, 1, -3},
    {"auxiliary_value_outside_its_range", 1, 4, 5, 6, 1, 0, kInf},
    {"midpoint_violating_the_row", 0.5, 4, -kInf, kInf, 1, 0, kInf},
};

class CollapsedBox : public ::testing::TestWithParam<CollapsedCase> {};

TEST_P(CollapsedBox, SettledAtTheMidpointWithoutARelaxation) {
  const CollapsedCase& c = GetParam();
  ASSERT_TRUE(searchmodel::runinside(kBilinear, [&c](Problem& p) {
    searchmodel::settle();
    const int n = p.n;
    Array1<double> ylo = searchmodel::point(p, c.x, c.y), yup = ylo;
    for (int i = 1; i <= 2; ++i) yup(i) += 1e-9;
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
    EXPECT_EQ(lbstatus, c.lbstatus);
    EXPECT_EQ(lbpoint, c.lbpoint);
    EXPECT_NEAR(zlbrelax, c.zlbrelax, 1e-8);
    EXPECT_EQ(ubnode, zlbrelax);
    EXPECT_EQ(lpobj, -kInf);
    for (int i = 1; i <= n; ++i) EXPECT_EQ(marg(i), 0) << i;
    EXPECT_NEAR(ylevel(searchmodel::xindex(p)), c.x + 5e-10, 1e-15);  // the midpoint
  }));
}

INSTANTIATE_TEST_SUITE_P(Hook2, CollapsedBox, ::testing::ValuesIn(kCollapsed),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
