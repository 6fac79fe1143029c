// The filter SQP method: the NLP suite with its solutions and multiplier signs, the entry and
// limit codes, what a failed solve hands back, the filter rule and the radius doubling.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "filtersd/filterSD.h"
#include "newsolver/core/zanunits.h"
#include "sqp_fixture.h"

namespace fsdtest {
namespace {

using namespace filtersd;

class FilterSqp : public ::testing::Test {
 protected:
  void SetUp() override { reset_with_wrapper_parameters(); }
};

Nlp suite_case(const std::string& prefix) {
  for (Nlp& p : nlp_suite())
    if (p.name.rfind(prefix, 0) == 0) return p;
  ADD_FAILURE() << "no case " << prefix;
  return {};
}

// ---- The suite -------------------------------------------------------------------------------

struct SuiteCase {
  const char* name;
  double f;
  Vec x, lam;    // lam: n + m multipliers; empty when not checked
};
// The subproblems stop at a reduced gradient of rgtol = 1e-4, which bounds how close the point
// and the multipliers come; the objective value is closer (second order).
constexpr double kPointTol = 1e-4;
const SuiteCase kSuite[] = {
    {"N1", 0.0, {1, 1}, {0, 0}},
    {"N2", 2.0, {2, 0}, {-2, 2}},
    {"N3", -2.0, {-1, -1}, {0, 0, -0.5}},
    {"N4", 1.0, {1, 1}, {0, 0, -2.0 / 3, -2.0 / 3}},
    {"N5", 17.0140173, {1, 4.74299963, 3.82114998, 1.37940829}, {}},
    {"N6", -1.25, {1, 0.5}, {}},
    {"N7", -2.8, {1.6, 1.2}, {0, 0, -0.4, -0.2}},
};

class Suite : public FilterSqp, public ::testing::WithParamInterface<SuiteCase> {};

TEST_P(Suite, ReachesTheKnownLocalSolution) {
  const SuiteCase& sc = GetParam();
  const Nlp p = suite_case(sc.name);
  SqpRun run(p);
  ASSERT_EQ(run.solve(), 0);
  EXPECT_NEAR(run.f, sc.f, 1e-7 * std::max(1.0, std::fabs(sc.f)));
  const Vec x = run.point();
  for (std::size_t i = 0; i < sc.x.size(); ++i) EXPECT_NEAR(x[i], sc.x[i], kPointTol) << "x" << i + 1;
  const Vec lam = run.multipliers();
  for (std::size_t i = 0; i < sc.lam.size(); ++i)
    EXPECT_NEAR(lam[i], sc.lam[i], kPointTol) << "lam" << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Nlps, Suite, ::testing::ValuesIn(kSuite),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(FilterSqp, Hs071MultipliersHaveTheSignsOfTheirActiveSides) {
  const Nlp p = suite_case("N5");
  SqpRun run(p);
  ASSERT_EQ(run.solve(), 0);
  const Vec lam = run.multipliers();
  EXPECT_GT(lam[0], 0.0);   // x1 at its lower bound 1
  EXPECT_GT(lam[4], 0.0);   // product at its lower side 25
  EXPECT_LT(lam[5], 0.0);   // sum of squares: equality, pulled from above
  // Stationarity of f - y'c - lam'x at the solution.
  const Vec x = run.point();
  const Vec g = p.df(x);
  const auto gc = p.dc(x);
  for (int j = 0; j < 4; ++j) {
    const auto ju = static_cast<std::size_t>(j);
    EXPECT_NEAR(g[ju] - lam[4] * gc[0][ju] - lam[5] * gc[1][ju] - lam[ju], 0.0, 2 * kPointTol);
  }
}

TEST_F(FilterSqp, InfeasibleProblemNeverReportsSolved) {
  const Nlp p = suite_case("N8");
  SqpRun run(p);
  EXPECT_EQ(run.solve(), 3);
}

TEST_F(FilterSqp, SecondSolveInTheSameProcessRepeatsTheSolution) {
  const Nlp p = suite_case("N5");
  SqpRun first(p);
  ASSERT_EQ(first.solve(), 0);
  SqpRun second(p);
  ASSERT_EQ(second.solve(), 0);
  EXPECT_EQ(repc.maxref, 0);
  EXPECT_LE(refactorc.mxmc, 4);
  EXPECT_NEAR(second.f, first.f, 1e-9);
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(second.point()[static_cast<std::size_t>(i)], first.point()[static_cast<std::size_t>(i)],
                1e-9);
}

// ---- Entry and limit codes -------------------------------------------------------------------

TEST_F(FilterSqp, CrossedVariableBoundsEndBeforeAnyEvaluation) {
  Nlp p = suite_case("N2");
  p.bl[1] = 3;
  SqpRun run(p);
  EXPECT_EQ(run.solve(), 2);
  EXPECT_EQ(run.log.functions, 0);
  EXPECT_EQ(run.log.gradients, 0);
}

TEST_F(FilterSqp, StartPointOutsideItsBoundsIsMovedOntoThem) {
  Nlp p = suite_case("N2");
  p.x0 = {7, -3};
  SqpRun run(p);
  run.maxit = 0;
  EXPECT_EQ(run.solve(), 5);
  EXPECT_EQ(run.point(), (Vec{2, 0}));
  EXPECT_DOUBLE_EQ(run.f, 2.0);
}

TEST_F(FilterSqp, StartViolationAboveUbdEndsAfterOneEvaluation) {
  defaultc.ubd = 1.0;
  const Nlp p = suite_case("N8");   // h = 3 at (1, 1)
  SqpRun run(p);
  EXPECT_EQ(run.solve(), 4);
  EXPECT_EQ(run.log.functions, 1);
  EXPECT_EQ(run.log.gradients, 1);
}

TEST_F(FilterSqp, RadiusBelowHtolEndsAfterTheStartEvaluation) {
  const Nlp p = suite_case("N4");
  SqpRun run(p);
  run.rho = 1e-7;
  run.iprint = 2;
  zanio::startcapture(6);
  EXPECT_EQ(run.solve(), 6);
  const std::string said = zanio::endcapture(6);
  EXPECT_EQ(run.log.functions, 1);
  EXPECT_NE(said.find(" itn     h/hJt          f/hJ                 rgnorm       dnorm        rho\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find(" rho less than htol: rho =  0.1000000E-06\n"), std::string::npos) << said;
}

TEST_F(FilterSqp, IterationLimitZeroEndsAfterTheFirstLinearSubproblem) {
  const Nlp p = suite_case("N7");
  SqpRun run(p);
  run.maxit = 0;
  run.iprint = 1;
  zanio::startcapture(6);
  EXPECT_EQ(run.solve(), 5);
  const std::string said = zanio::endcapture(6);
  const std::string lp_line = "   0  0.000000E+00  0.00000000E+00  << feasible LP    " +
                              std::string(13, ' ') + "  0.1000E+02\n";
  EXPECT_NE(said.find(lp_line), std::string::npos)
      << said;
  EXPECT_EQ(said.find("LCP"), std::string::npos);
}

TEST_F(FilterSqp, NoTimeLeftEndsWithCode19AtTheStartPoint) {
  const Nlp p = suite_case("N5");
  SqpRun run(p);
  run.log.polls_with_time = 0;
  EXPECT_EQ(run.solve(), 19);
  EXPECT_EQ(run.point(), p.x0);
  for (double l : run.multipliers()) EXPECT_EQ(l, 0.0);
}

TEST_F(FilterSqp, TimeOutInTheMiddleHandsBackAnAcceptedPointWithoutMultipliers) {
  const Nlp p = suite_case("N1");
  SqpRun full(p);
  ASSERT_EQ(full.solve(), 0);
  const int polls = full.log.polls;
  reset_with_wrapper_parameters();
  SqpRun run(p);
  run.log.polls_with_time = polls - 1;
  EXPECT_EQ(run.solve(), 19);
  const Vec x = run.point();
  EXPECT_DOUBLE_EQ(run.f, p.f(x));   // the point and its value belong together
  EXPECT_LT(run.f, p.f(p.x0));
  for (double l : run.multipliers()) EXPECT_EQ(l, 0.0);
}

TEST_F(FilterSqp, CallbackFailureCodeIsPassedThrough) {
  const Nlp p = suite_case("N4");
  SqpRun run(p);
  run.log.fail_functions_at = 3;
  run.log.fail_code = 21;
  EXPECT_EQ(run.solve(), 21);
  EXPECT_EQ(run.point(), p.x0);   // nothing accepted before the failing evaluation
}

TEST_F(FilterSqp, WorkspaceShorterThanTheMapIsRefusedBeforeAnyWrite) {
  const Nlp p = suite_case("N4");
  SqpRun run(p, 40, 20000);
  EXPECT_EQ(run.solve(), 7);
  EXPECT_EQ(run.log.functions, 0);
  EXPECT_EQ(run.point(), p.x0);
}

TEST_F(FilterSqp, StepsReachingTheBoxDoubleTheRadius) {
  Nlp p{"linear", 1, 0, {-5}, {5}, {0}, {}, {}, {}, {}};
  p.f = [](const Vec& x) { return x[0]; };
  p.df = [](const Vec&) { return Vec{1}; };
  SqpRun run(p);
  run.rho = 0.1;
  ASSERT_EQ(run.solve(), 0);
  EXPECT_DOUBLE_EQ(run.point()[0], -5.0);
  EXPECT_DOUBLE_EQ(run.rho, 3.2);   // 0.1 doubled by each of the five steps that reached it
  EXPECT_GT(run.multipliers()[0], 0.0);
}

TEST_F(FilterSqp, FullFilterEndsTheSolveWithCode8) {
  defaultc.maxfil = 0;
  const Nlp p = suite_case("N4");
  SqpRun run(p);
  EXPECT_EQ(run.solve(), 8);
  const Vec x = run.point();
  EXPECT_DOUBLE_EQ(run.f, p.f(x));
  for (double l : run.multipliers()) EXPECT_EQ(l, 0.0);
}

// From (-0.2, 3) the first LCP step on the circle is rejected with a violation left, and a
// projection sequence brings the trial point back before the solve goes on to the optimum.
TEST_F(FilterSqp, ProjectionSequenceLeadsBackToTheSolution) {
  Nlp p = suite_case("N3");
  p.x0 = {-0.2, 3};
  SqpRun run(p);
  run.iprint = 1;
  zanio::startcapture(6);
  ASSERT_EQ(run.solve(), 0);
  const std::string said = zanio::endcapture(6);
  EXPECT_NE(said.find("  << project\n"), std::string::npos) << said;
  EXPECT_NEAR(run.f, -2.0, 1e-7);
  EXPECT_NEAR(run.multipliers()[2], -0.5, kPointTol);
}

// From (0.1, 0.1) the projection steps fail, the radius shrinks until the linearised circle
// has no point in the box: the solve ends with code 3 at the last accepted point, the start.
TEST_F(FilterSqp, FailedProjectionsReturnToTheLastAcceptedPoint) {
  Nlp p = suite_case("N3");
  p.x0 = {0.1, 0.1};
  SqpRun run(p);
  run.iprint = 2;
  zanio::startcapture(6);
  EXPECT_EQ(run.solve(), 3);
  const std::string said = zanio::endcapture(6);
  EXPECT_NE(said.find("  << project\n"), std::string::npos) << said;
  EXPECT_NE(said.find(" phase 2 projection step fails\n"), std::string::npos) << said;
  EXPECT_EQ(run.point(), p.x0);
  EXPECT_DOUBLE_EQ(run.f, 0.2);
  EXPECT_DOUBLE_EQ(run.rho, 2.5);   // half the LCP step of the last sequence
}

// ---- The filter rule --------------------------------------------------------------------------

struct FilterCase {
  const char* name;
  double h, f;
  int blocked;
};
// Entry (H, F) = (1, 10).
const FilterCase kFilter[] = {
    {"same_violation_same_objective", 1.0, 10.0, 1},
    {"same_violation_just_not_enough_lower", 1.0, 10.0 - 0.9e-5, 1},
    {"same_violation_enough_lower", 1.0, 10.0 - 1e-5, 0},
    {"violation_below_the_margin", 0.99998, 20.0, 0},
    {"violation_inside_the_margin", 0.999995, 20.0, 1},
    {"larger_violation_lower_objective", 2.0, 5.0, 0},
};

class FilterRule : public FilterSqp, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterRule, BlocksDominatedPairsWithMargins) {
  const FilterCase& fc = GetParam();
  RBuf filh{1.0}, filf{10.0};
  int code = -1;
  testfil_(fc.h, fc.f, filh.v(), filf.v(), 1, 1, code);
  EXPECT_EQ(code, fc.blocked);
}

INSTANTIATE_TEST_SUITE_P(Filter, FilterRule, ::testing::ValuesIn(kFilter),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(FilterSqp, AddingRemovesDominatedEntriesAndMovesTheLastIntoTheirPlace) {
  RBuf filh{5.0, 1.0, 3.0, 4.0}, filf{5.0, 9.0, 6.0, 1.0};
  int nfil = 4, code = -1;
  addfil_(2.0, 5.0, filh.v(), filf.v(), 1, nfil, 50, code);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(nfil, 3);   // (5, 5) and (3, 6) removed, (2, 5) appended
  EXPECT_EQ((Vec{filh(1), filh(2), filh(3)}), (Vec{4, 1, 2}));
  EXPECT_EQ((Vec{filf(1), filf(2), filf(3)}), (Vec{1, 9, 5}));
}

TEST_F(FilterSqp, AddingToAFullFilterGivesCode8) {
  RBuf filh{1.0, 2.0}, filf{2.0, 1.0};
  int nfil = 2, code = -1;
  addfil_(3.0, 3.0, filh.v(), filf.v(), 1, nfil, 2, code);
  EXPECT_EQ(code, 8);
  EXPECT_EQ(nfil, 2);
  addfil_(0.5, 0.5, filh.v(), filf.v(), 1, nfil, 2, code);   // dominates both
  EXPECT_EQ(code, 0);
  EXPECT_EQ(nfil, 1);
}


// ---- The first linear subproblem ---------------------------------------------------------------
// A model of the shape that loses its local searches: min objvar subject to sum x <= 300,
// x1 + x3 >= 30 and sum_i 50*0.9^x(2i-1)*0.95^x(2i) - objvar == 1755 over 22 variables x >= 0.
// In a box of half-width 10 the linearised equality reaches only the values g'd between lo and hi
// below; the first linear subproblem must be feasible exactly when 1755 - c(x) lies in [lo, hi]
// (the two linear rows are kept slack by the start points), and maxit = 0 stops the solve right
// after it: code 5 when it was feasible, code 3 when not.
constexpr int kPairs = 11;
constexpr int kX = 2 * kPairs;

double term(const Vec& x, int i) { return 50.0 * std::pow(0.9, x[2 * i]) * std::pow(0.95, x[2 * i + 1]); }

Nlp exponential_sum(const Vec& x0) {
  Nlp p;
  p.name = "expsum";
  p.n = kX + 1;
  p.m = 3;
  p.bl.assign(p.n + p.m, 0.0);
  p.bu.assign(p.n + p.m, 300.0);
  p.bl[kX] = -kBig;
  p.bu[kX] = kBig;
  p.bl[p.n] = -kBig;        // sum x <= 300
  p.bl[p.n + 1] = 30.0;     // x1 + x3 >= 30
  p.bu[p.n + 1] = kBig;
  p.bl[p.n + 2] = p.bu[p.n + 2] = 1755.0;
  p.x0 = x0;
  p.f = [](const Vec& x) { return x[kX]; };
  p.df = [](const Vec&) {
    Vec g(kX + 1, 0.0);
    g[kX] = 1.0;
    return g;
  };
  p.c = [](const Vec& x) {
    double sx = 0.0, st = 0.0;
    for (int j = 0; j < kX; ++j) sx += x[j];
    for (int i = 0; i < kPairs; ++i) st += term(x, i);
    return Vec{sx, x[0] + x[2], st - x[kX]};
  };
  p.dc = [](const Vec& x) {
    Vec g1(kX + 1, 1.0), g2(kX + 1, 0.0), g3(kX + 1, 0.0);
    g1[kX] = 0.0;
    g2[0] = g2[2] = 1.0;
    for (int i = 0; i < kPairs; ++i) {
      g3[2 * i] = term(x, i) * std::log(0.9);
      g3[2 * i + 1] = term(x, i) * std::log(0.95);
    }
    g3[kX] = -1.0;
    return std::vector<Vec>{g1, g2, g3};
  };
  return p;
}

TEST_F(FilterSqp, FirstLinearSubproblemIsInfeasibleExactlyWhenTheBoxCannotReachTheEquality) {
  std::mt19937 gen(4711);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int feasible = 0, infeasible = 0;
  for (int trial = 0; trial < 40; ++trial) {
    Vec x0(kX + 1, 0.0);
    for (int j = 0; j < kX; ++j) x0[j] = (j == 0 || j == 2) ? 25.0 + 5.0 * unit(gen) : 0.5 * unit(gen);
    double st = 0.0, lo = -10.0, hi = 10.0;   // objvar moves by at most 10 either way
    for (int i = 0; i < kPairs; ++i) {
      st += term(x0, i);
      for (int k = 0; k < 2; ++k) {
        const int j = 2 * i + k;
        const double g = term(x0, i) * std::log(k == 0 ? 0.9 : 0.95);
        lo += 10.0 * g;                         // every x up by 10 (sum x stays below 300)
        hi -= std::min(10.0, x0[j]) * g;        // every x down to max(0, x - 10)
      }
    }
    const bool inside = trial % 2 == 0;
    const double u = 0.05 + 0.9 * unit(gen);
    const double r = inside ? lo + u * (hi - lo) : (trial % 4 == 1 ? hi + 1.0 + 100.0 * u : lo - 1.0 - 100.0 * u);
    x0[kX] = st - 1755.0 + r;   // 1755 - c(x0) = r
    const Nlp p = exponential_sum(x0);
    SqpRun run(p);
    run.maxit = 0;
    const int code = run.solve();
    EXPECT_EQ(code, inside ? 5 : 3) << "trial " << trial << " r " << r << " in [" << lo << ", " << hi << "]";
    if (code == 3) {
      const Vec x = run.point();
      for (int j = 0; j <= kX; ++j) EXPECT_EQ(x[j], x0[j]) << "trial " << trial << " x" << j + 1;
    }
    (inside ? feasible : infeasible) += 1;
  }
  EXPECT_EQ(feasible, 20);
  EXPECT_EQ(infeasible, 20);
}


// The same model from points that satisfy the nonlinear equality, the other x at 10 so that they
// can make up in it for a move of x1 and x3: the linear row x1 + x3 >= 30 decides, and it is out
// of reach of the box when x1 + x3 < 10 (at x = 0, as a start at the origin has it).
TEST_F(FilterSqp, FirstLinearSubproblemFailsWhenALinearRowIsOutOfReachOfTheBox) {
  struct Start { double x13; int code; };
  for (const Start& st : {Start{0.0, 3}, Start{4.9, 3}, Start{5.1, 5}, Start{20.0, 5}}) {
    Vec x0(kX + 1, 10.0);
    x0[0] = x0[2] = st.x13;
    double sum = 0.0;
    for (int i = 0; i < kPairs; ++i) sum += term(x0, i);
    x0[kX] = sum - 1755.0;
    const Nlp p = exponential_sum(x0);
    SqpRun run(p);
    run.maxit = 0;
    EXPECT_EQ(run.solve(), st.code) << "x1 = x3 = " << st.x13;
  }
}

}  // namespace
}  // namespace fsdtest
