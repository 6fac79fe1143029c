#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/local/zanlocal.h"
#include "nlp_fixture.h"

namespace {

using zanlocaltest::Model;
using zanlocaltest::Vec;

Array1<double> arr(const Vec& v) {
  Array1<double> a;
  EXPECT_EQ(zanmem::zanchksizereal(a, static_cast<int>(v.size())), 0);
  for (std::size_t k = 0; k < v.size(); ++k) a(static_cast<int>(k) + 1) = v[k];
  return a;
}

// One call of the driver on the installed model.
struct Solve {
  explicit Solve(const Model& m, Vec start) : md(m) {
    lo = arr(m.lo), up = arr(m.up), x = arr(start), rc = arr(Vec(start.size(), 0.0));
    pi = arr(Vec(static_cast<std::size_t>(m.m > 0 ? m.m : 1), 0.0));
  }
  void run(int mode = 3, double zub = 1e51, int pside = 0, int pvar = 0, double pvalue = 0) {
    const zannlpcore::ZanDimensions& d = zannlpcore::s;
    const int zero = 0, marker = 1000;
    zannlps_(zub, mode, d.mb, d.nb, d.neb, lo, up, zero, zero, x, rc, f, dualbound, status,
             zero, pside, pvar, pvalue, zero, d.nnobj, d.nnconjac, d.nnjac, d.nenl, marker, pi);
  }
  Model md;
  Array1<double> lo, up, x, rc, pi;
  double f = 0, dualbound = 0;
  int status = -1;
};

class Driver : public ::testing::Test {
 protected:
  void SetUp() override { zanlocaltest::install(zanlocaltest::hs071()); }
};

TEST_F(Driver, HS071SolvedByTheInteriorPointSolverWithoutAnyOutput) {
  Solve s(zanlocaltest::hs071(), {1, 5, 5, 1});
  testing::internal::CaptureStdout();
  s.run();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_NEAR(s.f, 17.0140173, 1e-6);
  EXPECT_NEAR(s.x(2), 4.74299963, 1e-5);
  EXPECT_NEAR(s.x(3), 3.82114998, 1e-5);
  EXPECT_NEAR(s.x(4), 1.37940829, 1e-5);
  EXPECT_EQ(s.status, 0);  // accepted, and the KKT gap test certifies the solver's point
  EXPECT_EQ(s.dualbound, s.f);
  EXPECT_EQ(zanspace.gotdual, 1);
  EXPECT_EQ(zanspace.nlpsol, 9);  // the only available slot, fixed for the run
  // One convention for both solvers: the product row is active at its lower side (> 0).
  EXPECT_GT(s.pi(1), 0);
  EXPECT_GT(s.rc(1), 0);  // x1 at its lower bound
  EXPECT_GT(zanspace.nlpsoltime, 0);
}

TEST_F(Driver, AnOptionsFileOfTheLibraryInTheWorkingDirectoryIsIgnored) {
  const std::filesystem::path here = std::filesystem::current_path();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zanlocal_optfile";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "ipopt.opt") << "print_level 5\nmax_iter 1\n";
  std::filesystem::current_path(dir);
  Solve s(zanlocaltest::hs071(), {1, 5, 5, 1});
  testing::internal::CaptureStdout();
  s.run();
  const std::string out = testing::internal::GetCapturedStdout();
  std::filesystem::current_path(here);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(out, "");
  EXPECT_NEAR(s.f, 17.0140173, 1e-6);  // one iteration would not have got there
}

TEST_F(Driver, PermutedOrderMapsBackToTheProblem) {
  Model m = zanlocaltest::hs071();
  m.mapn = {4, 3, 2, 1};
  m.mapm = {2, 1};
  zanlocaltest::install(m);
  Solve s(m, {1, 5, 5, 1});
  s.run();
  EXPECT_NEAR(s.f, 17.0140173, 1e-6);
  EXPECT_NEAR(s.x(1), 1, 1e-6);
  EXPECT_NEAR(s.x(4), 1.37940829, 1e-5);
  EXPECT_GT(s.pi(1), 0);  // still the product row's multiplier
}

TEST_F(Driver, LinearRowAndUpperSideMultiplier) {
  const Model m = zanlocaltest::linearRow();
  zanlocaltest::install(m);
  const zanlocaltest::CapWithoutLimit lifted;  // the point is checked, not the machine's speed
  Solve s(m, {0, 0, 0});
  s.run();
  EXPECT_EQ(s.status, 0);  // accepted, and certified by the KKT gap test
  // At the optimum (0.5, 1.5, 0) x3 sits at its bound with a zero multiplier, a vertex that an
  // interior-point method approaches only to about the square root of its tolerance. What the
  // solve guarantees is the objective: on the feasible set f - 0.5 = (x1 - 0.5)^2 +
  // (x2 - 1.5)^2 + (2 - x1 - x2 - x3), so f within kObjTol puts x1, x2 within its square root.
  constexpr double kObjTol = 1e-6;
  const double kPointTol = std::sqrt(kObjTol);
  EXPECT_NEAR(s.f, 0.5, kObjTol);
  EXPECT_NEAR(s.x(1), 0.5, kPointTol);
  EXPECT_NEAR(s.x(2), 1.5, kPointTol);
  EXPECT_LE(s.x(1) + s.x(2) + s.x(3), 2 + 1e-8);
  // The row multiplier meets the stationarity of x1 and x2, 2 (x1 - 1) = 2 (x2 - 2) = pi, to
  // the solver's dual tolerance; active upper side: negative, -1 at the optimum.
  EXPECT_NEAR(s.pi(1), 2 * (s.x(1) - 1), 1e-6);
  EXPECT_NEAR(s.pi(1), 2 * (s.x(2) - 2), 1e-6);
  EXPECT_NEAR(s.pi(1), -1, 2 * kPointTol);
}

TEST_F(Driver, RowConstantMovesIntoTheSides) {
  const Model m = zanlocaltest::rowConstant();
  zanlocaltest::install(m);
  Solve s(m, {5, 5});
  s.run();
  EXPECT_NEAR(s.f, 4, 1e-6);
  EXPECT_NEAR(s.x(1), 2, 1e-5);
  EXPECT_NEAR(s.pi(1), 1, 1e-5);  // active lower side: positive
  EXPECT_EQ(zanspace.nlpslr(1), 2);
}

struct BoxCase {
  const char* name;
  double overlap;
  bool empty;
};
constexpr BoxCase kBoxes[] = {{"empty", 2e-6, true}, {"within_tolerance", 5e-7, false}};

TEST_F(Driver, EmptyBoxEndsAtOnce) {
  for (const BoxCase& c : kBoxes) {
    Solve s(zanlocaltest::hs071(), {1, 5, 5, 1});
    s.lo(1) = 1 + c.overlap;
    s.up(1) = 1;
    s.run();
    EXPECT_EQ(s.status == 1, c.empty) << c.name;
  }
}

TEST_F(Driver, NotANumberStartEntersAtItsLowerBound) {
  Solve s(zanlocaltest::hs071(), {std::numeric_limits<double>::quiet_NaN(), 9, 5, 1});
  s.run();
  EXPECT_EQ(zanspace.nlpsxin(1), 1);
  EXPECT_EQ(zanspace.nlpsxin(2), 5);  // clipped to the upper bound
  EXPECT_NEAR(s.f, 17.0140173, 1e-6);
}

TEST_F(Driver, NoTimeLeftNoSolve) {
  zanspace.maxtime = 0;
  Solve s(zanlocaltest::hs071(), {1, 5, 5, 1});
  s.run();
  EXPECT_EQ(s.status, 19);
  EXPECT_EQ(s.f, 1e51);
  EXPECT_EQ(zanlocaltest::evals().objective, 0);
  EXPECT_EQ(s.x(2), 5);  // the start is left as it was
}

TEST_F(Driver, BudgetUsedUpStopsTheSolveEarly) {
  zanspace.maxlptime = 2e-5;  // a cap of 0.02 s
  zanlocaltest::evals().burn = 0.002;
  Solve s(zanlocaltest::hs071(), {1, 5, 5, 1});
  const double t = zantime_();
  s.run();
  EXPECT_LT(zantime_() - t, 0.5);
  EXPECT_LT(zanlocaltest::evals().objective, 40);
  EXPECT_LE(zannlptimeleft_(), 0);
}

TEST_F(Driver, StartThatCannotBeEvaluatedFailsAndSwitchesIpoptOff) {
  Model m = zanlocaltest::hs071();
  m.nlobj = [](const Vec& x) {
    return x[0] > 1.5 ? std::nan("") : x[0] * x[3] * (x[0] + x[1] + x[2]);
  };
  zanlocaltest::install(m);
  Solve s(m, {2, 5, 5, 1});
  s.run();
  EXPECT_EQ(s.status, 19);
  EXPECT_EQ(s.f, 1e51);
  EXPECT_EQ(zanspace.nlpsol, 0);  // an error status of the library switches it off
}

TEST_F(Driver, FixedIpoptCodeWithItsSlotOffSwitchesLocalSolvesOff) {
  zanspace.nlpsol = 9;
  zanspace.localok = {0, 0, 0, 1, 0};
  Solve s(zanlocaltest::hs071(), {1, 5, 5, 1});
  s.run();
  EXPECT_EQ(zanspace.nlpsol, 0);
  EXPECT_EQ(s.status, 19);
  s.run();  // off for good
  EXPECT_EQ(zanlocaltest::evals().objective, 0);
}

TEST_F(Driver, IpoptCallCapEndsIpoptSolves) {
  zanspace.maxipoptcalls = 1;
  Solve s(zanlocaltest::hs071(), {1, 5, 5, 1});
  s.run(3, 17.0);  // no improvement on the incumbent: a failure, so the cap stays
  EXPECT_NEAR(s.f, 17.0140173, 1e-6);
  s.run();
  EXPECT_EQ(s.status, 19);
  EXPECT_EQ(zanspace.nlpsol, 0);
}

TEST_F(Driver, CertifiedIpoptSolutionRaisesTheCallCap) {
  zanspace.maxipoptcalls = 1;
  Solve s(zanlocaltest::hs071(), {1, 5, 5, 1});
  s.run();
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(zanspace.maxipoptcalls, 2);
  s.run();
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(zanspace.nlpsol, 9);
}

TEST_F(Driver, AutomaticChoiceTakesTheSmallerPeriodAndCountsItsSuccess) {
  zanspace.localok = {0, 0, 0, 1, 1};  // filter-SQP period 1, Ipopt period 100
  zanspace.debug = 10;
  Solve s(zanlocaltest::hs071(), {1, 5, 5, 1});
  zanio::startcapture(zanspace.dout);
  s.run(3);
  const std::string trace = zanio::endcapture(zanspace.dout);
  EXPECT_NE(trace.find(" >>> Calling FILTERSD\n"), std::string::npos);
  EXPECT_EQ(trace.find("IPOPT"), std::string::npos);
  EXPECT_NEAR(s.f, 17.0140173, 1e-6);
  EXPECT_EQ(zanspace.localhits[3], 1);
  EXPECT_EQ(zanspace.nlpsol, -1);  // two slots left: the choice stays automatic
}

struct RetryCase {
  const char* name;
  int mode;
  bool retried;
};
constexpr RetryCase kRetries[] = {{"low_mode_retries_with_the_other_solver", 2, true},
                                  {"mode_3_does_not", 3, false}};

TEST_F(Driver, FirstFailureOfTheRunIsRetriedAtOnceOnlyForLowModes) {
  for (const RetryCase& c : kRetries) {
    zanlocaltest::install(zanlocaltest::hs071());
    zanspace.localok = {0, 0, 0, 1, 1};
    zanspace.debug = 10;
    Solve s(zanlocaltest::hs071(), {1, 5, 5, 1});
    zanio::startcapture(zanspace.dout);
    s.run(c.mode, 17.0);  // no improvement on the incumbent: a failure
    const std::string trace = zanio::endcapture(zanspace.dout);
    EXPECT_NE(trace.find(" >>> Calling FILTERSD\n"), std::string::npos) << c.name;
    EXPECT_EQ(trace.find(" >>> Calling IPOPT\n") != std::string::npos, c.retried) << c.name;
    EXPECT_EQ(s.status, 19) << c.name;
  }
}

TEST_F(Driver, CleanUpMayUseIpoptWhereTheChoiceExcludedIt) {
  zanspace.localok = {0, 0, 0, 0, 0};
  zanspace.allowipopt = 1;
  zanspace.cleanupcalling = 1;
  Solve s(zanlocaltest::hs071(), {1, 4.7, 3.8, 1.4});
  s.run(-1);
  EXPECT_NEAR(s.f, 17.0140173, 1e-6);
  // A certified interior-point solution makes the slot available for the rest of the run.
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(zanspace.localok[4], 1);
}

TEST_F(Driver, CleanUpUsesIpoptForThatCallOnlyWithoutACertificate) {
  zanspace.localok = {0, 0, 0, 0, 0};
  zanspace.allowipopt = 1;
  zanspace.cleanupcalling = 1;
  zanspace.maxlptime = 1e-12;  // the solve stops at once, far from a KKT point
  Solve s(zanlocaltest::hs071(), {1, 4.7, 3.8, 1.4});
  s.run(-1);
  EXPECT_NE(s.status, 0);
  EXPECT_EQ(zanspace.localok[4], 0);  // for that call only
}

TEST_F(Driver, BadProbeVariableStopsTheRunInOrder) {
  Solve s(zanlocaltest::hs071(), {1, 5, 5, 1});
  zanio::startcapture(zanio::kScreen);
  s.run(3, 1e51, 1, 0, 2.0);
  EXPECT_EQ(zanio::endcapture(zanio::kScreen), " zannlps: change pvar and retry\n");
  EXPECT_EQ(zanspace.maxtime, -9999);
  EXPECT_EQ(s.status, 19);
}

TEST_F(Driver, ProbeBoundHoldsForTheCallOnly) {
  Solve s(zanlocaltest::hs071(), {1, 5, 5, 1});
  s.run(3, 1e51, -1, 2, 4.0);  // x2 <= 4 for this call
  EXPECT_LE(s.x(2), 4 + 1e-9);
  EXPECT_GT(s.f, 17.0140173);
  EXPECT_EQ(s.up(2), 5);
  EXPECT_EQ(zanspace.baskp, 1);  // held at 0 during the call, restored after
}

TEST_F(Driver, NoImprovementOnTheIncumbentIsAFailure) {
  Solve s(zanlocaltest::hs071(), {1, 5, 5, 1});
  s.run(3, 17.0);  // the incumbent is better than the local optimum
  EXPECT_EQ(s.status, 19);
  EXPECT_NEAR(s.f, 17.0140173, 1e-6);  // the value still comes back
}

TEST_F(Driver, DebugUnitNamesTheSolver) {
  zanspace.debug = 10;
  Solve s(zanlocaltest::hs071(), {1, 5, 5, 1});
  zanio::startcapture(zanspace.dout);
  s.run();
  EXPECT_NE(zanio::endcapture(zanspace.dout).find(" >>> Calling IPOPT"), std::string::npos);
}

}  // namespace
