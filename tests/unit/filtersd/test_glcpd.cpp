// The LCP/QP solver on small problems with known solutions: argument and bound checks, an LP
// and a QP with their multipliers, the limits, infeasible and degenerate problems, warm starts.
#include <cmath>
#include <cstdlib>
#include <string>

#include "filtersd/glcpd.h"
#include "filtersd/schurQR.h"
#include "lcp_fixture.h"

namespace fsdtest {
namespace {

using namespace filtersd;

class Glcpd : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_records_for_tests();
    reset_lcp_for_tests();
    repc.maxref = 0;
  }
};

// Multiplier of index i in the returned list (sign by the entry), or NaN when i is not active.
double multiplier(LcpProblem& pb, int i) {
  for (int j = 1; j <= pb.n - pb.k; ++j)
    if (std::abs(pb.ilist(j)) == i) return pb.r(i);
  return std::nan("");
}

void expect_check_silent(LcpProblem& pb) {
  std::string said;
  EXPECT_EQ(pb.check(said), 0);
  EXPECT_EQ(said, "");
}

// max -x1 - x2 over x1 + 2 x2 <= 4, 3 x1 + x2 <= 6, 0 <= x <= 10.
LcpProblem lp_two_rows() {
  return LcpProblem(2, {{{1, 1.0}, {2, 2.0}}, {{1, 3.0}, {2, 1.0}}}, {0, 0, -kInf, -kInf},
                    {10, 10, 4, 6}, Quadratic{{-1, -1}, {}});
}

// 0.5((x1 - 2)^2 + (x2 - 2)^2) - 4 written as c'x + 0.5 x'x, over x1 + x2 <= 2, 0 <= x <= 3.
LcpProblem qp_one_row() {
  return LcpProblem(2, {{{1, 1.0}, {2, 1.0}}}, {0, 0, -kInf}, {3, 3, 2},
                    Quadratic{{-2, -2}, {1, 0, 0, 1}});
}

struct BadArgs {
  const char* name;
  int n, m, mode, maxlev, kmax, maxg;
  double tol;
};
constexpr BadArgs kBadArgs[] = {
    {"no_variables", 0, 0, 0, 50, 2, 4, 1e-12},
    {"negative_m", 2, -1, 0, 50, 2, 4, 1e-12},
    {"mode_5", 2, 1, 5, 50, 2, 4, 1e-12},
    {"mode_negative", 2, 1, -1, 50, 2, 4, 1e-12},
    {"maxlev_1", 2, 1, 0, 1, 2, 4, 1e-12},
    {"kmax_negative", 2, 1, 0, 50, -1, 4, 1e-12},
    {"kmax_with_maxg_1", 2, 1, 0, 50, 2, 1, 1e-12},
    {"tol_zero", 2, 1, 0, 50, 2, 4, 0.0},
};
class GlcpdArgs : public ::testing::TestWithParam<BadArgs> {};

TEST_P(GlcpdArgs, InvalidArgumentsGiveSix) {
  reset_records_for_tests();
  reset_lcp_for_tests();
  const BadArgs& c = GetParam();
  LcpProblem pb = qp_one_row();
  use_objective(pb.phi);
  epsc.tol = c.tol;
  int k = 0, neq = 0, nv = 0, ifail = -1;
  double f = 0.0, rgtol = 1e-10;
  glcpd_(c.n, c.m, k, c.kmax, c.maxg, pb.lay.av(), pb.lay.lav(), pb.x.v(), pb.bl.v(), pb.bu.v(), f,
         -kInf, pb.g.v(), pb.r.v(), pb.w.v(), pb.e.v(), pb.ilist.v(), pb.flev.v(), pb.lend.v(),
         c.maxlev, neq, pb.ws.v(), pb.lws.v(), CV(pb.cstype.data()), pb.v.v(), nv, rgtol, c.mode,
         ifail, 100, 0, 6);
  EXPECT_EQ(ifail, 6);
}
INSTANTIATE_TEST_SUITE_P(Glcpd, GlcpdArgs, ::testing::ValuesIn(kBadArgs),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Glcpd, CrossedBoundsGiveTwoWithTheScreenLine) {
  LcpProblem pb = qp_one_row();
  pb.bl(2) = 2.0;
  pb.bu(2) = 1.0;
  use_objective(pb.phi);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(pb.solve(0, 1), 2);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind(" i,bl(i),bu(i)", 0), 0u) << out;
}

TEST_F(Glcpd, BoundsWithinTolMeetAtTheirMidpoint) {
  LcpProblem pb = qp_one_row();
  pb.bl(1) = 0.5;
  pb.bu(1) = 0.5 + 0.5 * epsc.tol;
  use_objective(pb.phi);
  ASSERT_EQ(pb.solve(0), 0);
  EXPECT_EQ(pb.bl(1), pb.bu(1));
  EXPECT_DOUBLE_EQ(pb.x(1), 0.5 + 0.25 * epsc.tol);
  EXPECT_NEAR(pb.x(2), 1.5, 1e-9);   // x1 + x2 <= 2 with x1 fixed
}

TEST_F(Glcpd, LpReachesTheVertexWithItsMultipliers) {
  LcpProblem pb = lp_two_rows();
  use_objective(pb.phi);
  ASSERT_EQ(pb.solve(0), 0);
  EXPECT_NEAR(pb.x(1), 1.6, 1e-12);
  EXPECT_NEAR(pb.x(2), 1.2, 1e-12);
  EXPECT_NEAR(pb.f, -2.8, 1e-12);
  EXPECT_NEAR(multiplier(pb, 3), 0.4, 1e-12);
  EXPECT_NEAR(multiplier(pb, 4), 0.2, 1e-12);
  EXPECT_EQ(pb.k, 0);
  expect_check_silent(pb);
}

TEST_F(Glcpd, WithoutConstraintsPhaseTwoIsAnnouncedFirst) {
  LcpProblem pb(2, {}, {0, 0}, {1, 1}, Quadratic{{-1, 1}, {}});
  use_objective(pb.phi);
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(pb.solve(0, 1), 0);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind(" FEASIBILITY OBTAINED at level 1\n", 0), 0u) << out;
  EXPECT_NE(out.find("pivots =    0  level = 1    f =  0.00000000E+00\n"), std::string::npos)
      << out;
  EXPECT_EQ(pb.x(1), 1.0);
  EXPECT_EQ(pb.x(2), 0.0);
  EXPECT_EQ(pb.f, -1.0);
}

TEST_F(Glcpd, QpReachesTheProjectionWithItsMultiplier) {
  LcpProblem pb = qp_one_row();
  use_objective(pb.phi);
  ASSERT_EQ(pb.solve(0), 0);
  EXPECT_NEAR(pb.x(1), 1.0, 1e-10);
  EXPECT_NEAR(pb.x(2), 1.0, 1e-10);
  EXPECT_NEAR(pb.f + 4.0, 1.0, 1e-10);   // 0.5((1-2)^2 + (1-2)^2)
  EXPECT_NEAR(multiplier(pb, 3), 1.0, 1e-10);
  expect_check_silent(pb);
}

TEST_F(Glcpd, NoStoredGradientSpaceGivesNine) {
  LcpProblem pb = qp_one_row();
  pb.kmax = 0;
  pb.x(1) = 0.5;   // both variables free: the first step is a free-variable step
  pb.x(2) = 0.5;
  use_objective(pb.phi);
  EXPECT_EQ(pb.solve(0), 9);
}

TEST_F(Glcpd, GradientLimitGivesFiveWithTheBoundsSnapped) {
  LcpProblem pb = qp_one_row();
  pb.maxgrad = 0;
  pb.x(1) = -1.0;   // clamped to 0, where it stays active
  pb.x(2) = 0.0;
  use_objective(pb.phi);
  EXPECT_EQ(pb.solve(0), 5);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_GE(pb.x(i), 0.0);
    EXPECT_LE(pb.x(i), 3.0);
  }
  EXPECT_EQ(pb.x(1), 0.0);
}

TEST_F(Glcpd, NoTimeLeftGivesNineteenAfterTheStartUp) {
  LcpProblem pb = qp_one_row();
  pb.x(1) = 7.0;
  use_objective(pb.phi, 0.0);
  EXPECT_EQ(pb.solve(0), 19);
  EXPECT_EQ(pb.x(1), 3.0);   // clamped at entry
  EXPECT_EQ(infoc.npivots, 0);
}

TEST_F(Glcpd, InfeasibleRowGivesThreeWithTheViolationSum) {
  LcpProblem pb(2, {{{1, 1.0}, {2, 1.0}}}, {0, 0, 3}, {1, 1, kInf}, Quadratic{{0, 0}, {}});
  use_objective(pb.phi);
  ASSERT_EQ(pb.solve(0), 3);
  EXPECT_NEAR(pb.f, 1.0, 1e-12);
  EXPECT_EQ(pb.x(1), 1.0);
  EXPECT_EQ(pb.x(2), 1.0);
  expect_check_silent(pb);
}

TEST_F(Glcpd, VertexWithRedundantRowsIsFound) {
  LcpProblem pb(2, {{{1, 1.0}, {2, 1.0}}, {{1, 1.0}, {2, 2.0}}, {{1, 2.0}, {2, 1.0}}},
                {0, 0, -kInf, -kInf, -kInf}, {1, 1, 2, 3, 3}, Quadratic{{-1, -1}, {}});
  use_objective(pb.phi);
  ASSERT_EQ(pb.solve(0), 0);
  EXPECT_NEAR(pb.x(1), 1.0, 1e-12);
  EXPECT_NEAR(pb.x(2), 1.0, 1e-12);
  EXPECT_NEAR(pb.f, -2.0, 1e-12);
  expect_check_silent(pb);
}

// Three rows through the origin where the start is: the first release is blocked at once by
// two of them, which opens degeneracy level 2.
LcpProblem degenerate_origin() {
  return LcpProblem(2, {{{1, -1.0}, {2, 1.0}}, {{1, 1.0}, {2, -2.0}}, {{1, 1.0}, {2, 1.0}}},
                    {0, 0, -kInf, -kInf, -kInf}, {10, 10, 0, 0, 2}, Quadratic{{-2, -1}, {}});
}

TEST_F(Glcpd, DegenerateStartOpensLevelTwoAndFindsTheOptimum) {
  LcpProblem pb = degenerate_origin();
  use_objective(pb.phi);
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(pb.solve(0, 1), 0);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("     level = 2    f ="), std::string::npos) << out;
  EXPECT_NEAR(pb.x(1), 4.0 / 3.0, 1e-12);
  EXPECT_NEAR(pb.x(2), 2.0 / 3.0, 1e-12);
  EXPECT_NEAR(pb.f, -10.0 / 3.0, 1e-12);
  expect_check_silent(pb);
}

// Rows x2 <= x1, x1 <= 2 x2 and x1 <= 1.5 x2 through the origin: the exchange at level 2 leaves
// the third with a zero residual, which blocks the next direction at once.
LcpProblem degenerate_twice() {
  return LcpProblem(2,
                    {{{1, -1.0}, {2, 1.0}}, {{1, 1.0}, {2, -2.0}}, {{1, 1.0}, {2, -1.5}},
                     {{1, 1.0}, {2, 1.0}}},
                    {0, 0, -kInf, -kInf, -kInf, -kInf}, {10, 10, 0, 0, 0, 2},
                    Quadratic{{-2, -1}, {}});
}

TEST_F(Glcpd, ZeroStepAtLevelTwoIsExchangedThere) {
  LcpProblem pb = degenerate_twice();
  use_objective(pb.phi);
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(pb.solve(0, 2), 0);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" UNBOUNDED:   p =           4    return to level           1\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("level = 3"), std::string::npos) << out;
  EXPECT_NEAR(pb.x(1), 1.2, 1e-12);
  EXPECT_NEAR(pb.x(2), 0.8, 1e-12);
  EXPECT_NEAR(pb.f, -3.2, 1e-12);
  expect_check_silent(pb);
}

TEST_F(Glcpd, ZeroStepAtTheHighestLevelGivesEight) {
  LcpProblem pb = degenerate_twice();
  pb.maxlev = 3;
  use_objective(pb.phi);
  EXPECT_EQ(pb.solve(0), 8);
}

TEST_F(Glcpd, WarmStartRepeatsTheSolutionWithoutMorePivots) {
  LcpProblem pb = qp_one_row();
  use_objective(pb.phi);
  ASSERT_EQ(pb.solve(0), 0);
  const int cold = infoc.npivots;
  const double x1 = pb.x(1), x2 = pb.x(2);
  pb.x(1) = 0.3;
  pb.x(2) = 2.5;
  ASSERT_EQ(pb.solve(2), 0);
  EXPECT_LE(infoc.npivots, cold);
  EXPECT_NEAR(pb.x(1), x1, 1e-10);
  EXPECT_NEAR(pb.x(2), x2, 1e-10);
  expect_check_silent(pb);
}

TEST_F(Glcpd, FarWarmStartRestartsColdWithoutAMessage) {
  // The active row x1 + x2 <= 100 would move x far outside the box: the solve starts cold.
  LcpProblem pb(2, {{{1, 1.0}, {2, 1.0}}, {{1, 1.0}, {2, 1.0}}}, {0, 0, -kInf, -kInf},
                {3, 3, 2, 100}, Quadratic{{-2, -2}, {1, 0, 0, 1}});
  use_objective(pb.phi);
  pb.ilist(1) = -4;
  pb.ilist(2) = 1;
  pb.ilist(3) = 2;
  pb.ilist(4) = 3;
  pb.k = 1;
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(pb.solve(2, 1), 0);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("restart"), std::string::npos) << out;
  EXPECT_NEAR(pb.x(1), 1.0, 1e-10);
  EXPECT_NEAR(pb.x(2), 1.0, 1e-10);
}

// Trial lengths from the memory v: phi = -x1 on [0, 10]. The first trial is 1/v(nv) when v
// holds a positive value, else the whole step; the 5-times longer trial reaches the bound.
struct Memory {
  const char* name;
  int nv;
  double v1;
  int nfcalls;
};
constexpr Memory kMemory[] = {
    {"empty_memory_tries_the_whole_step", 0, 0.0, 2},
    {"positive_value_gives_the_first_trial", 1, 0.5, 3},
    {"non_positive_value_is_dropped", 1, -1.0, 2},
};
class GlcpdMemory : public ::testing::TestWithParam<Memory> {};

TEST_P(GlcpdMemory, FirstTrialLength) {
  reset_records_for_tests();
  reset_lcp_for_tests();
  repc.maxref = 0;
  const Memory& c = GetParam();
  LcpProblem pb(1, {}, {0}, {10}, Quadratic{{-1}, {}});
  use_objective(pb.phi);
  pb.nv = c.nv;
  pb.v(1) = c.v1;
  ASSERT_EQ(pb.solve(0), 0);
  EXPECT_EQ(pb.x(1), 10.0);
  EXPECT_EQ(infoc.nfcalls, c.nfcalls);
  EXPECT_EQ(pb.nv, c.nv);   // set back on the optimal return
}
INSTANTIATE_TEST_SUITE_P(Glcpd, GlcpdMemory, ::testing::ValuesIn(kMemory),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Glcpd, SearchWithoutDecreaseGivesFour) {
  // The gradient promises descent along +x1, the values rise: no trial is ever accepted.
  LcpProblem pb(1, {}, {0}, {10}, Quadratic{{-1}, {}});
  use_objective(pb.phi);
  lcphooks.funct = [](int, RV y, double& f, RV, IV, CV, int& iflag) {
    f = std::fabs(y(1));
    iflag = 0;
  };
  EXPECT_EQ(pb.solve(0), 4);
  EXPECT_EQ(pb.x(1), 0.0);
}

TEST_F(Glcpd, ShrunkSearchKeepsThePointItEvaluated) {
  // phi = -x1 up to x1 = 1 and 1 beyond, with the gradient -1 everywhere: the trials close in
  // on the jump from both sides until the interval is below 1e-10. The search then keeps the
  // last length that lowered phi, and f and g belong to the point returned.
  LcpProblem pb(1, {}, {0}, {10}, Quadratic{{-1}, {}});
  use_objective(pb.phi);
  lcphooks.funct = [](int, RV y, double& f, RV, IV, CV, int& iflag) {
    f = y(1) <= 1.0 ? -y(1) : 1.0;
    iflag = 0;
  };
  pb.maxgrad = 50;
  const int rc = pb.solve(0);
  EXPECT_TRUE(rc == 4 || rc == 5) << rc;
  EXPECT_LE(pb.x(1), 1.0);
  EXPECT_GT(pb.x(1), 1.0 - 1e-6);
  EXPECT_EQ(pb.f, -pb.x(1));
}

TEST_F(Glcpd, CodeOfTheHooksEndsTheSolve) {
  LcpProblem pb = qp_one_row();
  use_objective(pb.phi);
  lcphooks.grad = [](int, RV, RV, RV, IV, CV, int& iflag) { iflag = 23; };
  EXPECT_EQ(pb.solve(0), 23);
}

TEST_F(Glcpd, WarmStartBeyondABoundRunsPhaseZero) {
  // Solve, then tighten the bounds of the variable outside the basis: the correction that
  // makes the active row hold again moves it out of its new range.
  LcpProblem pb = qp_one_row();
  use_objective(pb.phi);
  ASSERT_EQ(pb.solve(0), 0);
  int out = 0;
  for (int j = pb.n + 1; j <= pb.nm; ++j)
    if (std::abs(pb.ilist(j)) <= pb.n) out = std::abs(pb.ilist(j));
  ASSERT_GT(out, 0);
  pb.bu(out) = 0.5;
  pb.x(1) = 0.0;
  pb.x(2) = 0.0;
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(pb.solve(2, 1), 0);
  const std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("   ninfb =   1"), std::string::npos) << said;
  EXPECT_NEAR(pb.x(out), 0.5, 1e-10);
  EXPECT_NEAR(pb.x(3 - out), 1.5, 1e-10);
  EXPECT_NEAR(pb.f + 4.0, 1.25, 1e-10);
  expect_check_silent(pb);
}

TEST_F(Glcpd, ManyMovesAreRefinedFromTheFinalActiveSet) {
  // Five variables each move to their upper bound: more moves than minmove, so with maxref 2
  // one refinement pass repeats the solve from the final factors and confirms it.
  repc.maxref = 2;
  LcpProblem pb(5, {}, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, Quadratic{{-1, -2, -3, -4, -5}, {}});
  use_objective(pb.phi);
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(pb.solve(0, 2), 0);
  const std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find(" refinement step #           1\n"), std::string::npos) << said;
  EXPECT_EQ(said.find("refinement step #           2"), std::string::npos) << said;
  EXPECT_NE(said.find(" total number of restarts =           0\n"), std::string::npos) << said;
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(pb.x(i), 1.0);
  EXPECT_EQ(pb.f, -15.0);
}

TEST_F(Glcpd, FactorMalfunctionLeadsToAMajorRestart) {
  // Solve the LP, then spoil the list of columns added to the factors and ask for the other
  // vertex from the kept factors: the row solve for the released row reports a malfunction,
  // and the solve starts again from a fresh factorisation of the active rows.
  LcpProblem pb = lp_two_rows();
  use_objective(pb.phi);
  ASSERT_EQ(pb.solve(0), 0);
  ASSERT_EQ(refactorc.mc, 2);
  FactorArrays fa(pb.ws.v().sub(lcpdc.fwsfirst), pb.lws.v().sub(lcpdc.flwsfirst));
  fa.lv(1) = 0;
  fa.lv(2) = 0;
  pb.phi.c = {1, 1};
  use_objective(pb.phi);
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(pb.solve(4, 1), 0);
  const std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find(" major restart #           1\n"), std::string::npos) << said;
  EXPECT_EQ(pb.x(1), 0.0);
  EXPECT_EQ(pb.x(2), 0.0);
  EXPECT_EQ(pb.f, 0.0);
  expect_check_silent(pb);
}

TEST_F(Glcpd, UnboundedBelowFminGivesOne) {
  LcpProblem pb(2, {}, {0, 0}, {kInf, 1}, Quadratic{{-1, 0}, {}});
  pb.fmin = -1e6;
  use_objective(pb.phi);
  EXPECT_EQ(pb.solve(0), 1);
}

}  // namespace
}  // namespace fsdtest
