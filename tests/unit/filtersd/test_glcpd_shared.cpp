// Shared routines of the LCP/QP solver: workspace map, pricing, denominators, residuals, the
// warm-start correction and the step-length memory (Gram factor, tridiagonal matrix, its
// eigenvalues, sorting).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "filtersd/glcpd.h"
#include "filtersd/schurQR.h"
#include "lcp_fixture.h"

namespace fsdtest {
namespace {

using namespace filtersd;

class LcpShared : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_records_for_tests();
    reset_lcp_for_tests();
  }
};

TEST_F(LcpShared, MapPlacesTheSegmentsAfterTheWordsInUse) {
  wsc.wsused = 10;
  wsc.lwsused = 5;
  stmap_(3, 5, 3, 4);   // s 5, xt 3, G 12, R 10, then five of 4
  const Lcpdc& c = lcpdc;
  EXPECT_EQ(c.sbase, 10);
  EXPECT_EQ(c.sfirst, 11);
  EXPECT_EQ(c.xtbase, 15);
  EXPECT_EQ(c.gsbase, 18);
  EXPECT_EQ(c.rbase, 30);
  EXPECT_EQ(c.ainvbase, 40);
  EXPECT_EQ(c.ggbase, 44);
  EXPECT_EQ(c.gpgbase, 48);
  EXPECT_EQ(c.wkbase, 52);
  EXPECT_EQ(c.tobase, 56);
  EXPECT_EQ(c.tofirst, 57);
  EXPECT_EQ(c.fwsfirst, 61);
  EXPECT_EQ(c.flwsfirst, 6);
  EXPECT_EQ(wsc.wssub, 50);
  EXPECT_EQ(wsc.lwssub, 0);
}

struct PriceCase {
  const char* name;
  std::vector<double> r, e;
  int j1, j2;
  double slope;
  int ppos;
};
const PriceCase kPrice[] = {
    {"scaled_value_decides", {-1, -4}, {1, 2}, 1, 2, -2.0, 2},
    {"empty_range_leaves_ppos", {-1, -4}, {1, 2}, 2, 1, 0.0, 99},
    {"no_negative_leaves_ppos", {1, 0}, {1, 1}, 1, 2, 0.0, 99},
    {"ties_keep_the_first", {-2, -2}, {1, 1}, 1, 2, -2.0, 1},
};
class Pricing : public ::testing::TestWithParam<PriceCase> {};

TEST_P(Pricing, MostNegativeScaledMultiplier) {
  const PriceCase& c = GetParam();
  RBuf r(2), e(2);
  IBuf il{1, -2};
  for (int i = 1; i <= 2; ++i) {
    r(i) = c.r[static_cast<std::size_t>(i - 1)];
    e(i) = c.e[static_cast<std::size_t>(i - 1)];
  }
  double slope = 7.0;
  int ppos = 99;
  ASSERT_EQ(optest_(c.j1, c.j2, r.v(), e.v(), il.v(), slope, ppos), 0);
  EXPECT_EQ(slope, c.slope);
  EXPECT_EQ(ppos, c.ppos);
}
INSTANTIATE_TEST_SUITE_P(LcpShared, Pricing, ::testing::ValuesIn(kPrice),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(LcpShared, ZeroPricingScaleGivesEighteenOnTheScreen) {
  RBuf r{-1, -1}, e{1, 0};
  IBuf il{1, 2};
  double slope = 0.0;
  int ppos = 0;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(optest_(1, 2, r.v(), e.v(), il.v(), slope, ppos), 18);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " e(i).eq.0.D0: i =           2\n");
  EXPECT_EQ(slope, -1.0);
  EXPECT_EQ(ppos, 1);
}

TEST_F(LcpShared, DenominatorsAreTheRatesOfFallOfTheResiduals) {
  // Index 1 (lower side) and 3 = row x1 + x2 (upper side), s = (1, 2).
  Layout lay({{}, {{1, 1.0}, {2, 1.0}}});
  RBuf s{1, 2}, w(3);
  IBuf il{1, 2, -3};
  form_ats_(1, 3, 2, true, lay.av(), lay.lav(), s.v(), w.v(), il.v(), 0.0);
  EXPECT_EQ(w(1), -1.0);   // x1 rises away from its lower bound
  EXPECT_EQ(w(3), 3.0);    // the row rises towards its upper bound
  form_ats_(1, 3, 2, false, lay.av(), lay.lav(), s.v(), w.v(), il.v(), 0.0);
  EXPECT_EQ(w(1), 1.0);
  EXPECT_EQ(w(3), -3.0);
  form_ats_(1, 3, 2, true, lay.av(), lay.lav(), s.v(), w.v(), il.v(), 1.5);
  EXPECT_EQ(w(1), 0.0);    // below the threshold
  EXPECT_EQ(w(3), 3.0);
}

TEST_F(LcpShared, ResidualsChooseTheNearerSideAndSumTheViolations) {
  // Variables x = (0.5, 3); x1 in [0, 1] midway, x2 in [0, 2] violated by 1; row 3 = x1 + x2
  // in [4, 10] violated by 0.5 at its lower side; row 4 = x1 in [0.5 + tol/2, 9] within tol.
  Layout lay({{}, {{1, 1.0}, {2, 1.0}}, {{1, 1.0}}});
  RBuf x{0.5, 3}, bl{0, 0, 4, 0.5 + 0.5 * epsc.tol}, bu{1, 2, 10, 9}, r(4), g(2);
  IBuf il{1, 2, 3, 4};
  double f = 0.0;
  int ninf = 0;
  residuals_(2, 1, 4, lay.av(), lay.lav(), x.v(), bl.v(), bu.v(), r.v(), il.v(), f, g.v(), ninf);
  EXPECT_EQ(il(1), 1);
  EXPECT_EQ(r(1), 0.5);
  EXPECT_EQ(il(2), -2);
  EXPECT_EQ(r(2), -1.0);
  EXPECT_EQ(il(3), 3);
  EXPECT_EQ(r(3), -0.5);
  EXPECT_EQ(r(4), 0.0);
  EXPECT_EQ(ninf, 2);
  EXPECT_EQ(f, 1.5);
  EXPECT_EQ(g(1), -1.0);        // -a of row 3
  EXPECT_EQ(g(2), -1.0 + 1.0);  // -a of row 3, +1 for x2 above its upper bound
}

TEST_F(LcpShared, WarmStartWithoutActiveRowsOnlySnaps) {
  FactorProblem pb(2, {{{1, 1.0}, {2, 1.0}}});
  ASSERT_EQ(pb.startup(0, {}), 0);
  RBuf x{1.0 - 0.5 * epsc.tol, 0.5}, bl{0, 0, -kInf}, bu{1, 1, kInf}, r(3), s(3);
  pb.ilist(1) = 1;
  pb.ilist(2) = 2;
  double vs = -1.0;
  ASSERT_EQ(warm_start_(2, 3, pb.lay.av(), pb.lay.lav(), x.v(), bl.v(), bu.v(), r.v(),
                        pb.ilist.v(), pb.ws.v(), pb.lws.v(), s.v(), vs),
            0);
  EXPECT_EQ(vs, 0.0);
  EXPECT_EQ(x(1), 1.0);
  EXPECT_EQ(pb.ilist(1), -1);
  EXPECT_EQ(x(2), 0.5);
  EXPECT_EQ(pb.ilist(2), 2);
}

TEST_F(LcpShared, WarmStartMakesAnActiveRowHoldExactly) {
  // Basis: row 3 = x1 + x2 at its upper bound 2, and variable 2 fixed.
  FactorProblem pb(2, {{{1, 1.0}, {2, 1.0}}});
  ASSERT_EQ(pb.startup(1, {-3}), 0);
  RBuf x{1.5, 1.0}, bl{0, 0, -kInf}, bu{3, 3, 2}, r(3), s(3);
  double vs = 0.0;
  ASSERT_EQ(warm_start_(2, 3, pb.lay.av(), pb.lay.lav(), x.v(), bl.v(), bu.v(), r.v(),
                        pb.ilist.v(), pb.ws.v(), pb.lws.v(), s.v(), vs),
            0);
  EXPECT_DOUBLE_EQ(vs, 0.5);
  EXPECT_DOUBLE_EQ(x(1) + x(2), 2.0);
  const int j = std::abs(pb.ilist(2));   // the basic variable keeps its value
  EXPECT_DOUBLE_EQ(x(j), j == 1 ? 1.5 : 1.0);
}

TEST_F(LcpShared, StoredGradientsAreColumnsOfLengthK) {
  RBuf G(6), r{9, 7, 5, 3};
  IBuf lfree{4, 2};
  store_rg_(2, 2, G.v(), r.v(), lfree.v());
  EXPECT_EQ(G(3), 3.0);
  EXPECT_EQ(G(4), 7.0);
  EXPECT_EQ(G(1), 0.0);
  store_rg_(0, 1, G.v(), r.v(), lfree.v());   // nothing for k < 1
}

TEST_F(LcpShared, TridiagonalEigenvaluesAndSorting) {
  RBuf d{2, 2}, u{1, 0};
  trid_(d.v(), u.v(), 2);
  insort_(2, d.v());
  EXPECT_NEAR(d(1), 1.0, 1e-14);
  EXPECT_NEAR(d(2), 3.0, 1e-14);
  RBuf one{5}, du{7};
  trid_(one.v(), du.v(), 1);
  EXPECT_EQ(one(1), 5.0);
  RBuf v{3, 1, 2, 1};
  insort_(4, v.v());
  EXPECT_EQ(v.w, (RBuf{1, 1, 2, 3}).w);
}

TEST_F(LcpShared, SingularGramMatrixShortensTheMemory) {
  // Gradients of slots 1..4 with the fourth a combination of the first three: rows 1 and 2
  // factorise, row 3 meets a zero pivot.
  const int k = 2, maxg = 5;
  RBuf G(k * maxg), ainv(maxg, 1.0), ggs(maxg), gpgs(maxg), wk(maxg + 1), u(maxg), R(15);
  const double gr[4][2] = {{1, 0}, {0, 1}, {1, 1}, {2, 1}};
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < k; ++i) G(j * k + i + 1) = gr[j][i];
  for (int j = 1; j <= 4; ++j) {
    ggs(j) = gr[j - 1][0] * gr[j - 1][0] + gr[j - 1][1] * gr[j - 1][1];
    if (j < 4) gpgs(j) = gr[j - 1][0] * gr[j][0] + gr[j - 1][1] * gr[j][1];
  }
  int nv = 3;
  formr_(nv, k, 3, maxg, ainv.v(), ggs.v(), gpgs.v(), wk.v(), u.v(), G.v(), R.v());
  EXPECT_EQ(nv, 2);
}

// Ritz values of a symmetric 3 x 3 matrix A on the span of g1, g2 where g(j+1) = g(j) -
// alpha(j) A g(j), from the memory's factor, tridiagonal matrix and eigenvalues.
TEST_F(LcpShared, MemoryGivesTheRitzValuesOfAQuadratic) {
  const double A[3][3] = {{4, 1, 0}, {1, 3, 1}, {0, 1, 2}};
  const double alpha[2] = {0.2, 0.35};
  std::vector<std::vector<double>> gs{{1.0, -2.0, 0.5}};
  for (int j = 0; j < 2; ++j) {
    std::vector<double> nx(3);
    for (int i = 0; i < 3; ++i) {
      double ag = 0.0;
      for (int l = 0; l < 3; ++l) ag += A[i][l] * gs[static_cast<std::size_t>(j)][static_cast<std::size_t>(l)];
      nx[static_cast<std::size_t>(i)] = gs[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] - alpha[j] * ag;
    }
    gs.push_back(nx);
  }
  const int k = 3, maxg = 4;
  RBuf G(k * maxg), ainv(maxg), ggs(maxg), gpgs(maxg), wk(maxg + 1), u(maxg), R(10), v(maxg);
  auto dot = [&](int a, int b) {
    double s = 0.0;
    for (int i = 0; i < 3; ++i) s += gs[static_cast<std::size_t>(a)][static_cast<std::size_t>(i)] * gs[static_cast<std::size_t>(b)][static_cast<std::size_t>(i)];
    return s;
  };
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < k; ++i) G(j * k + i + 1) = gs[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
    ggs(j + 1) = dot(j, j);
    if (j < 2) {
      gpgs(j + 1) = dot(j, j + 1);
      ainv(j + 1) = 1.0 / alpha[j];
    }
  }
  int nv = 2;
  formr_(nv, k, 2, maxg, ainv.v(), ggs.v(), gpgs.v(), wk.v(), u.v(), G.v(), R.v());
  ASSERT_EQ(nv, 2);
  formt_(nv, maxg, R.v(), v.v(), u.v());
  trid_(v.v(), u.v(), nv);
  insort_(nv, v.v());
  // Reference: Q'AQ for an orthonormal basis Q of span(g1, g2), eigenvalues in closed form.
  std::vector<double> q1 = gs[0], q2 = gs[1];
  const double n1 = std::sqrt(dot(0, 0));
  for (double& t : q1) t /= n1;
  double p = 0.0;
  for (int i = 0; i < 3; ++i) p += q1[static_cast<std::size_t>(i)] * q2[static_cast<std::size_t>(i)];
  for (int i = 0; i < 3; ++i) q2[static_cast<std::size_t>(i)] -= p * q1[static_cast<std::size_t>(i)];
  double n2 = 0.0;
  for (double t : q2) n2 += t * t;
  for (double& t : q2) t /= std::sqrt(n2);
  auto quad = [&](const std::vector<double>& a, const std::vector<double>& b) {
    double s = 0.0;
    for (int i = 0; i < 3; ++i)
      for (int l = 0; l < 3; ++l) s += a[static_cast<std::size_t>(i)] * A[i][l] * b[static_cast<std::size_t>(l)];
    return s;
  };
  const double a11 = quad(q1, q1), a12 = quad(q1, q2), a22 = quad(q2, q2);
  const double mid = 0.5 * (a11 + a22);
  const double rad = std::sqrt(0.25 * (a11 - a22) * (a11 - a22) + a12 * a12);
  EXPECT_NEAR(v(1), mid - rad, 1e-12);
  EXPECT_NEAR(v(2), mid + rad, 1e-12);
}

}  // namespace
}  // namespace fsdtest
