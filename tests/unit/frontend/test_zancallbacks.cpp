// The evaluation callbacks against the model's own expressions: every row and the objective
// of each fixture model, evaluated through the callbacks at random points of its box, equals
// the expression tree of the parsed model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fe_harness.h"
#include "frontend/zancallbacks.h"
#include "frontend/zanjacobian.h"
#include "frontend/zanpipeline.h"
#include "frontend/zanprogram.h"
#include "frontend/zanrelations.h"
#include "frontend/zanrows.h"
#include "frontend/zansparse.h"
#include "frontend/zansymtab.h"
#include "frontend/zantree.h"

namespace {

std::string fixture(const std::string& name) {
  std::ifstream in(std::filesystem::path(ZAN_TEST_MODELS) / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// A point of the original variables inside their bounds (a missing bound is taken as 2).
std::vector<double> randompoint(std::mt19937& gen, int n) {
  std::vector<double> x(static_cast<size_t>(n));
  for (int j = 1; j <= n; ++j) {
    const zancolumn* c = get_ind_col(j);
    const double lo = c->lower > -1e30 ? c->lower : -2.0;
    const double up = c->upper < 1e30 ? c->upper : 2.0;
    x[static_cast<size_t>(j - 1)] = std::uniform_real_distribution<double>(lo, up)(gen);
  }
  return x;
}

std::vector<double> solverorder(const std::vector<double>& x) {
  std::vector<double> s(x.size());
  for (size_t i = 0; i < x.size(); ++i) s[i] = x[static_cast<size_t>(mapn[i] - 1)];
  return s;
}

/// Value of a tree at x (the tree reads column j at entry j).
double treevalue(exprnode* tree, const std::vector<double>& x) {
  std::vector<double> shifted(x.size() + 1, 0.0);
  std::copy(x.begin(), x.end(), shifted.begin() + 1);
  return zantreeevalfunc(tree, shifted.data());
}

/// Expression of original row r (aorigrow order) at x.
double rowexpression(int r, const std::vector<double>& x) {
  zanrow* row = get_ind_row(mapmorig[static_cast<size_t>(r - 1)]);
  return treevalue(static_cast<exprnode*>(row->definition), x);
}

/// What the callbacks leave out of a row's value: its constant.
double rowconstant(int r) {
  if (r <= nneq) return rowconstants[static_cast<size_t>(r)];
  const zanrow* row = get_ind_row(mapmorig[static_cast<size_t>(r - 1)]);
  return row->linear != nullptr ? row->linear->constant : 0.0;
}

void near(double expected, double actual, const std::string& what) {
  EXPECT_NEAR(actual, expected, 1e-9 * (1.0 + std::fabs(expected))) << what;
}

class Callbacks : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { fetest::enter_scratch_directory(); }
};

TEST_P(Callbacks, RowsAndObjectiveEqualTheModelAtRandomPoints) {
  auto r = fetest::run_model(fixture(GetParam()));
  ASSERT_EQ(r.status, 0) << r.err;
  const int n = colindex - new_var;
  const int m = static_cast<int>(mapmorig.size());
  std::mt19937 gen(12345);
  for (int trial = 0; trial < 5; ++trial) {
    const std::vector<double> x = randompoint(gen, n);
    const std::vector<double> xs = solverorder(x);
    const double objective = treevalue(obj_tree, x);
    double f = 0.0;
    int error = 0;
    zannlpevalobj_(x.data(), f, error);
    EXPECT_EQ(error, 0);
    near(objective, f, "objective copy");

    // All rows and the objective row in solver order, with the nonlinear objective part.
    std::vector<double> y(static_cast<size_t>(m + 1), 0.0);
    std::vector<double> jac(static_cast<size_t>(std::max(1, borig->nnz)));
    int mode = 1;
    zanconsupdatejac_(mode, xs.data(), y.data(), jac.data(), 1e20);
    EXPECT_EQ(mode, 1);
    for (int i = 1; i <= m; ++i) {
      const int orig = mapm[static_cast<size_t>(i - 1)];
      near(rowexpression(orig, x), y[static_cast<size_t>(i - 1)] + rowconstant(orig),
           "row " + std::to_string(orig));
      // The copies of the nonlinear rows hold their constant; a linear row leaves it out.
      const double left = orig > nneq ? rowconstant(orig) : 0.0;
      near(rowexpression(orig, x), zanevaluatefcopy(orig, x.data()) + left, "copy of row");
    }
    int errors = 0;
    double fn = 0.0;
    std::vector<double> g(static_cast<size_t>(std::max(1, nnobj)));
    mode = 1;
    zannlpobjpermute_(mode, errors, xs.data(), fn, g.data(), nullptr, 1e20);
    near(objective, fn + y[static_cast<size_t>(m)] + rowconstants[0], "objective");

    // The nonlinear block alone plus the linear entries beyond it.
    std::vector<double> yn(static_cast<size_t>(std::max(1, nncon)));
    std::vector<double> jn(static_cast<size_t>(std::max(1, bnonlin->nnz)));
    mode = 0;
    zanevalconspermute_(mode, errors, xs.data(), yn.data(), jn.data(), 1e20);
    for (int i = 1; i <= nncon; ++i) {
      const int orig = mapm[static_cast<size_t>(i - 1)];
      const std::vector<int>& s = zanstarts(*borigrow);
      double beyond = 0.0;
      for (int e = s[static_cast<size_t>(i - 1)] - 1; e < s[static_cast<size_t>(i)] - 1; ++e) {
        const int c = zanminor(*borigrow)[static_cast<size_t>(e)];
        if (c > nnjac) beyond += borigrow->values[static_cast<size_t>(e)] * xs[static_cast<size_t>(c - 1)];
      }
      near(rowexpression(orig, x), yn[static_cast<size_t>(i - 1)] + beyond + rowconstant(orig),
           "nonlinear row " + std::to_string(orig));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Models, Callbacks,
                         ::testing::Values("lp.zan", "milp.zan", "nl_mixed.zan",
                                           "nl_objective_only.zan", "linear_row_constant.zan"),
                         [](const auto& i) {
                           std::string s = i.param;
                           return s.substr(0, s.find('.'));
                         });

class Feasibility : public ::testing::Test {
 protected:
  void SetUp() override {
    fetest::enter_scratch_directory();
    auto r = fetest::run_model(
        "OPTIONS { prlevel: 0; }\nVARIABLES x, y;\nEQUATIONS a, b;\n"
        "a: x*y <= 2;\nb: x + y >= 1;\nOBJ: minimize x;\n");
    ASSERT_EQ(r.status, 0) << r.err;
  }
  int feasible(double x, double y, double abstol = 1e-6) {
    const double point[] = {x, y};
    int flag = -1;
    zannlpfeas_(point, abstol, 0.0, flag, 0, nullptr);
    return flag;
  }
};

TEST_F(Feasibility, EachSideWithItsTolerance) {
  EXPECT_EQ(feasible(1.0, 1.0), 1);
  EXPECT_EQ(feasible(2.0, 1.5), 0);           // x*y = 3 > 2
  EXPECT_EQ(feasible(0.2, 0.2), 0);           // x + y < 1
  EXPECT_EQ(feasible(0.5, 0.4999), 0);
  EXPECT_EQ(feasible(0.5, 0.4999, 1e-3), 1);  // within the absolute tolerance
  EXPECT_EQ(feasible(std::nan(""), 1.0), 0);
}

TEST_F(Feasibility, SideSettersUseTheRowOfEitherSign) {
  // Row k of the original order is the product row a; its lower side through k < 0.
  zannlpsetsidec_(1.5, -1);
  EXPECT_EQ(lrorig[0], 1.5);
  EXPECT_EQ(get_ind_row(mapmorig[0])->lower, 1.5);
  EXPECT_EQ(feasible(1.0, 1.0), 0);           // x*y = 1 below the new lower side
  zannlpsetsidec_(3.5, 1);
  EXPECT_EQ(urorig[0], 3.5);
  const std::vector<double> lo(lrorig.size(), -1e51), up(urorig.size(), 1e51);
  zannlpresetsidec_(lo.data(), up.data());
  EXPECT_EQ(feasible(0.0, 0.0), 1);
}

// A linear row's constant stays out of its value, so its sides carry it: x - 10 <= 0 holds
// up to x = 10 and 1 <= y + 2 <= 5 for y in [-1, 3], also for the local solver's sides.
TEST(FeasibilityLinearConstant, SidesTakeTheRowsConstant) {
  fetest::enter_scratch_directory();
  auto r = fetest::run_model(
      "OPTIONS { prlevel: 0; }\nVARIABLES x, y;\nEQUATIONS a, b, c;\n"
      "a: x - 10 <= 0;\nb: 1 <= y + 2 <= 5;\nc: x*y <= 100;\nOBJ: minimize x;\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto feasible = [](double x, double y) {
    const double point[] = {x, y};
    int flag = -1;
    zannlpfeas_(point, 1e-6, 0.0, flag, 0, nullptr);
    return flag;
  };
  EXPECT_EQ(feasible(10.0, 3.0), 1);
  EXPECT_EQ(feasible(5.0, -1.0), 1);
  EXPECT_EQ(feasible(10.1, 0.0), 0);
  EXPECT_EQ(feasible(0.0, -1.1), 0);
  EXPECT_EQ(feasible(0.0, 3.1), 0);
  for (int k = 1; k <= static_cast<int>(mapmorig.size()); ++k) {
    const zanrow* row = get_ind_row(mapmorig[static_cast<size_t>(k - 1)]);
    if (row->lin_class != 1) continue;
    const double c = row->linear->constant;
    EXPECT_EQ(urorig[static_cast<size_t>(k - 1)], row->upper - c) << row->name;
    if (row->lower > -1e51) {
      EXPECT_EQ(lrorig[static_cast<size_t>(k - 1)], row->lower - c);
    }
  }
}

TEST_F(Feasibility, HugeDerivativesOfEitherSignAreCapped) {
  // d(x*y)/dx = y: a point with |y| beyond 1e30 gives capped Jacobian entries.
  const int m = static_cast<int>(mapmorig.size());
  std::vector<double> xs(2, 0.0);
  xs[static_cast<size_t>(mapnto[0] - 1)] = 1.0;   // x
  xs[static_cast<size_t>(mapnto[1] - 1)] = -1e40; // y
  std::vector<double> y(static_cast<size_t>(m + 1), 0.0), j(static_cast<size_t>(borig->nnz));
  int mode = 1;
  zanconsupdatejac_(mode, xs.data(), y.data(), j.data(), 7.0);
  int capped = 0;
  for (double v : j) {
    EXPECT_LT(std::fabs(v), 1e30);
    if (v == 7.0) ++capped;
  }
  EXPECT_GE(capped, 1);
}

}  // namespace
