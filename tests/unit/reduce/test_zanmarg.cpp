#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "newsolver/reduce/zanreduce.h"
#include "reduce_model.h"

namespace {

/// One variable with its relaxation value and marginal.
struct MargCase {
  const char* name;
  double lo, up, x, marg, relvalue, upper;
  double elo, eup;
  int status;
};

const MargCase kMarg[] = {
    {"at_upper_raises_lower", 0, 10, 10, -2, 5, 9, 8, 10, 1},
    {"at_lower_lowers_upper", 0, 10, 0, 2, 5, 9, 0, 2, 1},
    {"interior_untouched", 0, 10, 5, 2, 5, 9, 0, 10, 0},
    {"small_marginal_untouched", 0, 10, 0, 1e-7, 5, 9, 0, 10, 0},
    {"narrow_range_untouched", 3, 3.0000005, 3, 2, 5, 9, 3, 3.0000005, 0},
    {"within_both_bounds_counts_as_upper", 0, 1.5e-6, 0.75e-6, 1, 0, 1e-6, 0, 1.5e-6, 0},
    {"target_equal_to_relaxation_fixes", 0, 10, 0, 2, 5, 5, 0, 0, 1},
    {"target_below_relaxation_empties", 0, 10, 0, 2, 5, 3, 0, -1, 1},
    {"integer_not_rounded", 0, 10, 10, -2, 5, 10, 7.5, 10, 1},
};

class MarginalReduction : public ::testing::TestWithParam<MargCase> {
 protected:
  void SetUp() override { reducemodel::setModel(1, 1, {}); }
};

TEST_P(MarginalReduction, KeepsVariablesWithinReach) {
  const MargCase& c = GetParam();
  zanspace.numint = 1;
  Array1<double> lo = reducetest::vec({c.lo}), up = reducetest::vec({c.up});
  const Array1<double> x = reducetest::vec({c.x}), m = reducetest::vec({c.marg});
  int status = 0;
  zanreduce_(lo, x, up, m, 1e-6, 1e-6, c.relvalue, c.upper, status, 1);
  EXPECT_DOUBLE_EQ(lo(1), c.elo);
  EXPECT_DOUBLE_EQ(up(1), c.eup);
  EXPECT_EQ(status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Zanreduce, MarginalReduction, ::testing::ValuesIn(kMarg),
                         [](const auto& i) { return std::string(i.param.name); });

// The marginals are reduced costs of a minimisation: positive at a lower bound,
// negative at an upper bound. One of the other sign, as a dual tolerance lets
// through at a degenerate optimum, gives no bound and must move nothing; one of
// the right sign moves exactly as the reach rule says.
const MargCase kSigns[] = {
    {"lower_right_sign_small", 0, 10, 0, 1e-5, 0, 1e-5, 0, 1, 1},
    {"lower_right_sign_large", 0, 10, 0, 1e6, 5, 9, 0, 4e-6, 1},
    {"lower_wrong_sign_small", 0, 10, 0, -1e-5, 0, 1e-5, 0, 10, 0},
    {"lower_wrong_sign_large", 0, 10, 0, -1e6, 5, 9, 0, 10, 0},
    {"upper_right_sign_small", 0, 10, 10, -1e-5, 0, 1e-5, 9, 10, 1},
    {"upper_right_sign_large", -4, 6, 6, -1e6, 5, 9, 6 - 4e-6, 6, 1},
    {"upper_wrong_sign_small", 0, 10, 10, 1e-5, 0, 1e-5, 0, 10, 0},
    {"upper_wrong_sign_large", -4, 6, 6, 1e6, 5, 9, -4, 6, 0},
    {"lower_wrong_sign_target_below_keeps_box", 0, 10, 0, -2, 5, 3, 0, 10, 0},
    {"upper_wrong_sign_target_equal_keeps_box", 0, 10, 10, 2, 5, 5, 0, 10, 0},
    // Within bndtol of both bounds: the marginal's sign picks the side.
    {"narrow_negative_takes_upper", 0, 1.5e-6, 0.75e-6, -1, 5, 3, 2.0000015, 1.5e-6, 1},
    {"narrow_positive_takes_lower", 0, 1.5e-6, 0.75e-6, 1, 5, 3, 0, -2, 1},
    {"narrow_range_wrong_sign_untouched", 3, 3.0000005, 3, -2, 5, 9, 3, 3.0000005, 0},
};

INSTANTIATE_TEST_SUITE_P(ZanreduceSigns, MarginalReduction, ::testing::ValuesIn(kSigns),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(RootMarginalSigns, WrongSignedMarginalsAreNotStored) {
  reducemodel::setModel(4, 4, {});
  const Array1<double> lo = reducetest::vec({0, 0, 0, 0}), up = reducetest::vec({10, 10, 10, 10});
  const Array1<double> x = reducetest::vec({0, 10, 0, 10});
  const Array1<double> m = reducetest::vec({-3, 3, 3, -3});
  zansetrtmarg_(lo, up, x, m, 4, zanspace.numrtmarg, 1e-6, 1e-6);
  ASSERT_EQ(zanspace.numrtmarg, 2);
  EXPECT_EQ(zanspace.rtind(1), 3);
  EXPECT_EQ(zanspace.rtupper(1), 0);
  EXPECT_EQ(zanspace.rtind(2), 4);
  EXPECT_EQ(zanspace.rtupper(2), 1);
  Array1<double> xl = reducetest::vec({0, 0, 0, 0}), xu = reducetest::vec({10, 10, 10, 10});
  int improved = 0;
  zanreducert_(1e-6, 5, 8, improved, xl, xu);  // d = 1
  EXPECT_EQ(improved, 1);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_DOUBLE_EQ(xl(i), 0);
    EXPECT_DOUBLE_EQ(xu(i), 10);
  }
  EXPECT_DOUBLE_EQ(xu(3), 1);
  EXPECT_DOUBLE_EQ(xl(4), 9);
}

// Random LPs min c'x over a box and rows A x >= b, built around a known optimum
// x* with a dual certificate: prices pi >= 0 on the rows active at x*, reduced
// costs d of the sign of x*'s bound (0 inside), c = A'pi + d. Variables with
// d = 0 that sit at a bound and appear in no row are degenerate: moving them to
// their other bound gives a second optimum x'. The marginals handed to the
// reduction are d with small noise, and wrong-signed values below a dual
// tolerance of 1e-5 for the degenerate variables, as an LP solver may report
// them. Every reduced box must keep both optima.
struct RandomLp {
  int n = 0;
  std::vector<double> lo, up, xstar, xalt, marg;
  double value = 0;
};

RandomLp randomLp(std::mt19937& g) {
  std::uniform_real_distribution<double> u(0, 1);
  RandomLp p;
  p.n = 2 + static_cast<int>(g() % 5);
  const int rows = 1 + static_cast<int>(g() % 3);
  std::vector<double> d(static_cast<std::size_t>(p.n), 0.0), c(d);
  std::vector<bool> degenerate(d.size(), false);
  for (int i = 0; i < p.n; ++i) {
    const double lo = std::floor(-5 + 10 * u(g));
    const double w = u(g) < 0.2 ? 2e-6 + 1e-5 * u(g) : 0.5 + 9 * u(g);  // some narrow ranges
    p.lo.push_back(lo);
    p.up.push_back(lo + w);
    const double r = u(g);
    const double x = r < 0.4 ? lo : r < 0.8 ? lo + w : lo + w * u(g);
    p.xstar.push_back(x);
    const auto k = static_cast<std::size_t>(i);
    const double mag = std::pow(10.0, -5 + 8 * u(g));
    if (x == lo) d[k] = u(g) < 0.4 ? 0 : mag;
    else if (x == lo + w) d[k] = u(g) < 0.4 ? 0 : -mag;
    degenerate[k] = d[k] == 0 && (x == lo || x == lo + w);
  }
  // Row r: A_r x >= b_r, active at x* (b_r = A_r x*) with a positive price or inactive with
  // none; only A'pi enters c. Degenerate variables appear in no row.
  for (int r = 0; r < rows; ++r) {
    const double pi = u(g) < 0.6 ? 0.1 + 3 * u(g) : 0;
    for (std::size_t i = 0; i < c.size(); ++i)
      if (!degenerate[i]) c[i] += pi * std::round(-3 + 6 * u(g));
  }
  p.xalt = p.xstar;
  for (std::size_t i = 0; i < d.size(); ++i) {
    c[i] += d[i];
    p.value += c[i] * p.xstar[i];
    double m = d[i] * (1 + 1e-3 * (u(g) - 0.5));
    if (degenerate[i]) {
      const bool atlo = p.xstar[i] == p.lo[i];
      p.xalt[i] = atlo ? p.up[i] : p.lo[i];
      m = (atlo ? -1 : 1) * (2e-6 + 8e-6 * u(g));  // wrong sign, within the dual tolerance
    }
    p.marg.push_back(m);
  }
  return p;
}

Array1<double> toArray(const std::vector<double>& v) {
  Array1<double> a;
  EXPECT_EQ(zanmem::zanchksizereal(a, static_cast<int>(v.size())), 0);
  for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<int>(i) + 1) = v[i];
  return a;
}

void expectInside(const Array1<double>& lo, const Array1<double>& up,
                  const std::vector<double>& x, const char* what, int trial) {
  for (std::size_t i = 0; i < x.size(); ++i) {
    const int k = static_cast<int>(i) + 1;
    EXPECT_GE(x[i], lo(k) - 1e-9) << what << " trial " << trial << " variable " << k;
    EXPECT_LE(x[i], up(k) + 1e-9) << what << " trial " << trial << " variable " << k;
  }
}

TEST(MarginalSignProperty, OptimaOfRandomLpsSurviveNoisyMarginals) {
  std::mt19937 g(20261216);
  std::uniform_real_distribution<double> u(0, 1);
  int moved = 0;
  for (int trial = 0; trial < 300; ++trial) {
    reducemodel::setModel(6, 6, {});
    const RandomLp p = randomLp(g);
    const double target = p.value + (u(g) < 0.3 ? 0 : 1e-4 * u(g));
    Array1<double> lo = toArray(p.lo), up = toArray(p.up);
    const Array1<double> x = toArray(p.xstar), m = toArray(p.marg);
    int status = 0;
    zanreduce_(lo, x, up, m, 1e-6, 1e-6, p.value, target, status, p.n);
    moved += status;
    expectInside(lo, up, p.xstar, "node x*", trial);
    expectInside(lo, up, p.xalt, "node x'", trial);
    // The same marginals stored at the root and reused with the target.
    Array1<double> rlo = toArray(p.lo), rup = toArray(p.up);
    zansetrtmarg_(rlo, rup, x, m, p.n, zanspace.numrtmarg, 1e-6, 1e-6);
    int improved = 0;
    zanreducert_(1e-6, p.value, target, improved, rlo, rup);
    expectInside(rlo, rup, p.xstar, "root x*", trial);
    expectInside(rlo, rup, p.xalt, "root x'", trial);
  }
  EXPECT_GT(moved, 50);  // the right-signed marginals still tighten boxes
}

class RootMarginals : public ::testing::Test {
 protected:
  void SetUp() override { reducemodel::setModel(3, 3, {}); }
};

TEST_F(RootMarginals, StoredAndReusedWithABetterTarget) {
  const Array1<double> lo = reducetest::vec({0, 0, 0}), up = reducetest::vec({10, 10, 1});
  const Array1<double> x = reducetest::vec({10, 5, 0}), m = reducetest::vec({-2, 3, 4});
  zansetrtmarg_(lo, up, x, m, 3, zanspace.numrtmarg, 1e-6, 1e-6);
  ASSERT_EQ(zanspace.numrtmarg, 2);
  EXPECT_EQ(zanspace.rtind(1), 1);
  EXPECT_EQ(zanspace.rtupper(1), 1);
  EXPECT_DOUBLE_EQ(zanspace.rtbnd(1), 10);
  EXPECT_EQ(zanspace.rtind(2), 3);
  EXPECT_DOUBLE_EQ(zanspace.rtmarg(2), 4);
  Array1<double> xl = reducetest::vec({0, 0, 0}), xu = reducetest::vec({10, 10, 1});
  int improved = 0;
  zanreducert_(1e-6, 5, 9, improved, xl, xu);  // d = 2 for x1, 1 for x3
  EXPECT_EQ(improved, 1);
  EXPECT_DOUBLE_EQ(xl(1), 8);
  EXPECT_DOUBLE_EQ(xu(3), 1);  // lo + d = 1 gains nothing
  // The store is unchanged: a call with the target at the relaxation value
  // fixes them.
  zanreducert_(1e-6, 5, 5, improved, xl, xu);
  EXPECT_DOUBLE_EQ(xl(1), 10);
  EXPECT_DOUBLE_EQ(xu(3), 0);
}

TEST_F(RootMarginals, NothingQualifyingLeavesTheStoreEmpty) {
  const Array1<double> lo = reducetest::vec({0, 0, 0}), up = reducetest::vec({10, 10, 1});
  const Array1<double> x = reducetest::vec({5, 5, 0.5}), m = reducetest::vec({-2, 3, 4});
  zanspace.numrtmarg = 7;
  zansetrtmarg_(lo, up, x, m, 3, zanspace.numrtmarg, 1e-6, 1e-6);
  EXPECT_EQ(zanspace.numrtmarg, 0);
  EXPECT_EQ(zanspace.rtind.size(), 0);
}

TEST_F(RootMarginals, CarriedIntoANodeWithIntegerRounding) {
  zanspace.typeofvar(1) = 1;
  const Array1<double> lo = reducetest::vec({0, 0, 0}), up = reducetest::vec({1, 10, 1});
  const Array1<double> x = reducetest::vec({1, 5, 0}), m = reducetest::vec({-2, 3, 4});
  zansetrtmarg_(lo, up, x, m, 3, zanspace.numrtmarg, 1e-6, 1e-6);
  const Array1<double> xl = reducetest::vec({0.4, 0, 0}), xu = reducetest::vec({1, 10, 1});
  Array1<double> nlo = reducetest::vec({0, 2, 0}), nup = reducetest::vec({1, 3, 1});
  int success = 5;
  zanreducefromrt_(nlo, nup, xl, xu, success);
  EXPECT_EQ(success, 1);
  EXPECT_DOUBLE_EQ(nlo(1), 1);
  EXPECT_DOUBLE_EQ(nlo(2), 2);
}

struct SquareCase {
  const char* name;
  double xlo, xup, ylo, yup, exlo, exup, eylo, eyup;
};

const SquareCase kSquares[] = {
    {"y_from_straddling_x", -2, 3, -1e51, 1e51, -2, 3, 0, 9},
    {"positive_branch", 1, 3, 4, 9, 2, 3, 4, 9},
    {"negative_branch", -3, 1, 4, 9, -3, -2, 4, 9},
    {"both_directions", -5, 5, -1, 4, -2, 2, 0, 4},
};

class SquareTerm : public ::testing::TestWithParam<SquareCase> {
 protected:
  void SetUp() override { reducetest::freshState(); }
};

TEST_P(SquareTerm, Propagates) {
  const SquareCase& c = GetParam();
  double xlo = c.xlo, xup = c.xup, ylo = c.ylo, yup = c.yup;
  int changed = 0;
  zanreducesquare_(xlo, xup, ylo, yup, changed);
  EXPECT_DOUBLE_EQ(xlo, c.exlo);
  EXPECT_DOUBLE_EQ(xup, c.exup);
  EXPECT_DOUBLE_EQ(ylo, c.eylo);
  EXPECT_DOUBLE_EQ(yup, c.eyup);
}

INSTANTIATE_TEST_SUITE_P(Zanreducesquare, SquareTerm, ::testing::ValuesIn(kSquares),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
