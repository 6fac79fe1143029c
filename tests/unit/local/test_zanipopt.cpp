/*
 * Calls the interior-point callbacks directly at chosen points and checks the values, error codes,
 * evaluation counts and stop flag they leave behind. One real solve comes first and fills the
 * records the callbacks read; the counters, the flag and the time budget are then reset, so a test
 * sees the effects of its own calls. State in zanspace and zanipoptstruct carries over between
 * calls, so the order of requests within a test matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/local/zanipopt.h"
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

// Runs one solve so that the exchange records hold the model, then leaves the callbacks to
// the test at points of its own.
class Callbacks : public ::testing::Test {
 protected:
  // Must run before the first callback. x and pi are written out with four and two entries, so the
  // model has to fit those sizes.
  void prepare(const Model& model) {
    zanlocaltest::install(model);
    Array1<double> lo = arr(model.lo), up = arr(model.up), x = arr({1, 5, 5, 1}), rc = arr(Vec(4, 0.0));
    Array1<double> pi = arr({0, 0});
    const zannlpcore::ZanDimensions& d = zannlpcore::s;
    const int zero = 0, mode = 3, marker = 1000;
    double f = 0, dualbound = 0;
    int status = 0;
    zannlps_(1e51, mode, d.mb, d.nb, d.neb, lo, up, zero, zero, x, rc, f, dualbound, status,
             zero, zero, zero, 0.0, zero, d.nnobj, d.nnconjac, d.nnjac, d.nenl, marker, pi);
    zanlocaltest::evals() = {};
    zanipoptstruct.stopipopt = 0;
    zanspace.nlperrcount = 0;
    // The callbacks poll the CPU budget of the solve above, which may be used up by now on a
    // slow machine: they get an open budget of their own, so that only what a test sets stops.
    zanspace.nlpstarttime = zantime_();
    zanspace.nlpmaxtime = kOpenBudget;
  }
  static constexpr double kOpenBudget = 1e6;  // seconds
  double f(std::vector<double> x, int newx, int& ierr) {
    double v = 0;
    zanipoptf_(&n, x.data(), &newx, &v, idat, dat, &ierr);
    return v;
  }
  std::vector<double> g(std::vector<double> x, int newx, int& ierr) {
    std::vector<double> r(3);
    zanipoptg_(&n, x.data(), &newx, &nrows, r.data(), idat, dat, &ierr);
    return r;
  }
  int n = 4, nrows = 3;
  int idat[1] = {0};
  double dat[1] = {0};
  // At this point the nonlinear objective x1 x4 (x1 + x2 + x3) is 9, the product of all four
  // variables is 16 and the sum of their squares is 1 + 16 + 16 + 1 = 34.
  std::vector<double> p = {1, 4, 4, 1};
};

TEST_F(Callbacks, RepeatedRequestsAtOnePointEvaluateOnce) {
  prepare(zanlocaltest::hs071());
  int ierr = -1;
  EXPECT_DOUBLE_EQ(f(p, 1, ierr), 1 * 1 * 9 + 4);  // linear term x3 added
  EXPECT_EQ(ierr, 0);
  // newx 0 says the point is unchanged, so this request and the gradient below reuse the first
  // evaluation.
  f(p, 0, ierr);
  std::vector<double> grad(4);
  int newx = 0;
  zanipoptgradf_(&n, p.data(), &newx, grad.data(), idat, dat, &ierr);
  EXPECT_EQ(zanlocaltest::evals().objective, 1);
  EXPECT_DOUBLE_EQ(grad[2], 1 + 1);  // x1 x4 plus the linear coefficient
}

TEST_F(Callbacks, ObjectiveBetweenTwoRowRequestsForcesTheRowsAgain) {
  prepare(zanlocaltest::hs071());
  int ierr = 0;
  const std::vector<double> rows = g(p, 1, ierr);
  EXPECT_DOUBLE_EQ(rows[0], 16);
  EXPECT_DOUBLE_EQ(rows[1], 34);
  EXPECT_DOUBLE_EQ(rows[2], 4);  // the free objective row: its linear part x3
  g(p, 0, ierr);
  EXPECT_EQ(zanlocaltest::evals().rows, 1);
  // Still the same point with newx 0, yet the objective request ends the reuse of the rows, so the
  // next row request raises their count from 1 to 2.
  f(p, 0, ierr);
  g(p, 0, ierr);
  EXPECT_EQ(zanlocaltest::evals().rows, 2);
}

TEST_F(Callbacks, NotANumberPointStopsAtTheNextIteration) {
  prepare(zanlocaltest::hs071());
  int ierr = 0, istop = 0;
  f({1, std::numeric_limits<double>::quiet_NaN(), 1, 1}, 1, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(zanipoptstruct.stopipopt, 1);
  // The bad point only raised the flag; this callback hands it on through istop and clears it.
  zanipoptcb_(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
              nullptr, nullptr, idat, dat, &istop);
  EXPECT_EQ(istop, 1);
  EXPECT_EQ(zanipoptstruct.stopipopt, 0);
}

TEST_F(Callbacks, NotANumberValueFailsWithoutStopping) {
  Model m = zanlocaltest::hs071();
  // The solve inside prepare needs the working objective; the NaN one replaces it only afterwards.
  prepare(m);
  m.nlobj = [](const Vec&) { return std::nan(""); };
  zanlocaltest::answerFor(m);
  int ierr = 0;
  f(p, 1, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(zanipoptstruct.stopipopt, 0);
}

TEST_F(Callbacks, ErrorsBeyondTheCapStopTheSolve) {
  prepare(zanlocaltest::hs071());
  zanspace.nlperrmax = 3;
  zanspace.nlperrcount = 3;
  int ierr = 0;
  f(p, 1, ierr);
  EXPECT_EQ(ierr, 0);  // at the cap: still evaluating
  EXPECT_EQ(zanipoptstruct.stopipopt, 0);
  // The limit itself is still allowed: 3 errors with a cap of 3 evaluate, 4 are refused, here
  // through the row callback.
  zanspace.nlperrcount = 4;
  g(p, 1, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(zanipoptstruct.stopipopt, 1);
}

TEST_F(Callbacks, UsedUpBudgetStopsTheSolveButStillEvaluates) {
  prepare(zanlocaltest::hs071());
  int ierr = -1;
  f(p, 1, ierr);
  EXPECT_EQ(zanipoptstruct.stopipopt, 0);  // the open budget
  // A zero budget is used up at once. The value still comes back with ierr 0, and only the flag
  // asks for the end.
  zanspace.nlpmaxtime = 0;
  EXPECT_DOUBLE_EQ(f(p, 1, ierr), 1 * 1 * 9 + 4);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(zanipoptstruct.stopipopt, 1);
}

TEST_F(Callbacks, JacobianStructureAndNoHessian) {
  prepare(zanlocaltest::hs071());
  // With task 0 the call returns only row and column indices. The same variable is passed for
  // newx, which is 0 here too.
  int task = 0, nz = zannlpcore::s.neb, ierr = -1;
  std::vector<int> rows(static_cast<std::size_t>(nz)), cols(rows.size());
  zanipoptjacg_(&task, &n, p.data(), &task, &nrows, &nz, rows.data(), cols.data(), nullptr, idat,
                dat, &ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(rows, (std::vector<int>{1, 2, 1, 2, 1, 2, 3, 1, 2}));
  EXPECT_EQ(cols, (std::vector<int>{1, 1, 2, 2, 3, 3, 3, 4, 4}));
  task = 1;
  int newx = 1;
  std::vector<double> values(rows.size());
  // With task 1 the index arrays are null and the values follow the order of the structure: entry
  // 7 is row 1, column 4, so it holds x1 x2 x3 = 16.
  zanipoptjacg_(&task, &n, p.data(), &newx, &nrows, &nz, nullptr, nullptr, values.data(), idat,
                dat, &ierr);
  EXPECT_DOUBLE_EQ(values[0], 16);   // d(x1 x2 x3 x4)/dx1
  EXPECT_DOUBLE_EQ(values[6], 1);    // the objective's linear coefficient of x3
  EXPECT_DOUBLE_EQ(values[7], 16);
  zanipopthess_(&task, &n, nullptr, &newx, nullptr, &nrows, nullptr, &newx, &nz, nullptr, nullptr,
                nullptr, idat, dat, &ierr);
  EXPECT_EQ(ierr, 1);
}

}  // namespace
