// Exchanges of basis columns against a dense oracle: after every start-up, exchange and
// refactorisation, the solves with the factors and their transposes and the steepest-edge
// coefficients must agree with the dense basis.
#include <algorithm>
#include <random>
#include <set>

#include "filtersd/schurQR.h"
#include "filtersd/shared.h"
#include "fixture.h"

namespace fsdtest {
namespace {

using filtersd::factorc;
using filtersd::refactorc;

// Drives the factorisation through random exchanges of basis columns and compares it with a dense
// copy of the same basis. Checker borrows the problem and the random generator: pick proposes an
// exchange the dense basis can bear, the test carries it out through pb.exchange, and check then
// compares solves, rows of the inverse and steepest-edge coefficients. The property test also
// restarts now and then from the stored coefficients. A second group of tests follows the order of
// S (mc), the exchange count and the error codes on problems with two variables.
struct Checker {
  FactorProblem& pb;
  std::mt19937& rng;
  double worst_solve = 0.0;
  double worst_e = 0.0;

  // Index of the basis column at each position k, in the order in which pb.basis() must hold its
  // columns. It links the two sides: component k of a dense solution belongs to index bas[k-1].
  std::vector<int> basic() {
    filtersd::FactorArrays f = pb.arrays();
    std::vector<int> b;
    for (int k = 1; k <= pb.n; ++k) b.push_back(f.lbas(k));
    return b;
  }

  // Largest deviation divided by the largest |y|, but by at least 1. For y = 100 and x = 101 it
  // gives 0.01; for y = 0.5 and x = 0.6 it gives 0.1, an absolute error, so tiny solutions do not
  // blow up the measure.
  static double rel(const std::vector<double>& x, const std::vector<double>& y) {
    double num = 0.0, den = 1.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      num = std::max(num, std::fabs(x[i] - y[i]));
      den = std::max(den, std::fabs(y[i]));
    }
    return num / den;
  }

  // fbsub_ for q = 0, a random q, tfbsub_ for p = 0 and every basic p; e against B^-1 rows.
  void check(const char* where) {
    SCOPED_TRACE(where);
    const int n = pb.n, nm = pb.nm;
    Dense B = pb.basis();
    Dense Binv(n);
    ASSERT_TRUE(B.inverse(Binv)) << "dense basis singular";
    const std::vector<int> bas = basic();
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    // column solve with a right-hand side
    RBuf b(n), x(nm, 7.0);
    std::vector<double> bd(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) bd[static_cast<std::size_t>(i - 1)] = b(i) = u(rng);
    ASSERT_EQ(filtersd::fbsub_(n, 1, n, pb.lay.av(), pb.lay.lav(), 0, b.v(), x.v(), pb.ilist.v(),
                               pb.ws.v(), pb.lws.v(), 1), 0);
    // The dense solve works in place: bd goes in as the right-hand side and comes out as the
    // solution.
    ASSERT_TRUE(B.solve(bd, false));
    std::vector<double> got(static_cast<std::size_t>(n));
    for (int k = 1; k <= n; ++k) got[static_cast<std::size_t>(k - 1)] = x(bas[static_cast<std::size_t>(k - 1)]);
    worst_solve = std::max(worst_solve, rel(got, bd));
    EXPECT_LT(rel(got, bd), 1e-9) << "fbsub_ q=0";
    std::set<int> inb(bas.begin(), bas.end());
    for (int i = 1; i <= nm; ++i) {
      if (!inb.count(i)) {
        ASSERT_EQ(x(i), 7.0) << "nonbasic entry written";
      }
    }
    // column solve for a nonbasic q
    std::vector<int> nonb;
    for (int i = 1; i <= nm; ++i)
      if (!inb.count(i)) nonb.push_back(i);
    // The basis takes n of the n + m indices, so without constraints there is no nonbasic q to
    // try.
    if (!nonb.empty()) {
      const int q = nonb[std::uniform_int_distribution<std::size_t>(0, nonb.size() - 1)(rng)];
      ASSERT_EQ(filtersd::fbsub_(n, 1, n, pb.lay.av(), pb.lay.lav(), q, b.v(), x.v(), pb.ilist.v(),
                                 pb.ws.v(), pb.lws.v(), 0), 0);
      std::vector<double> c = pb.column(q);
      ASSERT_TRUE(B.solve(c, false));
      for (int k = 1; k <= n; ++k) got[static_cast<std::size_t>(k - 1)] = x(bas[static_cast<std::size_t>(k - 1)]);
      worst_solve = std::max(worst_solve, rel(got, c));
      EXPECT_LT(rel(got, c), 1e-9) << "fbsub_ q=" << q;
    }
    // transposed solve with a right-hand side given by index
    RBuf bi(nm), tb(n);
    for (int i = 1; i <= nm; ++i) bi(i) = u(rng);
    std::vector<double> saved(bi.w);
    std::vector<double> rhs(static_cast<std::size_t>(n));
    // tfbsub_ takes its right-hand side by index, the dense solve by position, so the basic
    // entries are gathered in basis order.
    for (int k = 1; k <= n; ++k) rhs[static_cast<std::size_t>(k - 1)] = bi(bas[static_cast<std::size_t>(k - 1)]);
    double en = 0.0;
    ASSERT_EQ(filtersd::tfbsub_(n, pb.lay.av(), pb.lay.lav(), 0, bi.v(), tb.v(), pb.ws.v(),
                                pb.lws.v(), en, 0), 0);
    EXPECT_EQ(bi.w, saved) << "b changed by tfbsub_";
    ASSERT_TRUE(B.solve(rhs, true));
    for (int i = 1; i <= n; ++i) got[static_cast<std::size_t>(i - 1)] = tb(i);
    worst_solve = std::max(worst_solve, rel(got, rhs));
    EXPECT_LT(rel(got, rhs), 1e-9) << "tfbsub_ p=0";
    // rows of B^-1 and the steepest-edge coefficients
    for (int k = 1; k <= n; ++k) {
      // With p given, the solution is the row of B^-1 that belongs to p, here row k of Binv, and
      // en returns its length.
      const int p = bas[static_cast<std::size_t>(k - 1)];
      ASSERT_EQ(filtersd::tfbsub_(n, pb.lay.av(), pb.lay.lav(), p, bi.v(), tb.v(), pb.ws.v(),
                                  pb.lws.v(), en, 0), 0);
      std::vector<double> row(static_cast<std::size_t>(n));
      double len = 0.0;
      for (int i = 1; i <= n; ++i) {
        row[static_cast<std::size_t>(i - 1)] = Binv.at(k, i);
        got[static_cast<std::size_t>(i - 1)] = tb(i);
        len += Binv.at(k, i) * Binv.at(k, i);
      }
      len = std::sqrt(len);
      worst_solve = std::max(worst_solve, rel(got, row));
      EXPECT_LT(rel(got, row), 1e-9) << "tfbsub_ p=" << p;
      EXPECT_NEAR(en, len, 1e-9 * std::max(1.0, len));
      // Coefficients at emin or below it are not compared with the true length; the factor 1 +
      // 1e-12 absorbs rounding.
      if (pb.e(p) > filtersd::epsc.emin * (1 + 1e-12)) {
        worst_e = std::max(worst_e, std::fabs(pb.e(p) - len) / len);
        EXPECT_NEAR(pb.e(p), len, 1e-8 * len) << "e(" << p << ")";
      }
    }
    for (int i : nonb) EXPECT_EQ(pb.e(i), 0.0) << "nonbasic e(" << i << ")";
  }

  // A legal exchange: q nonbasic, p basic with a pivot element not far below the largest.
  bool pick(int& p, int& q) {
    const int n = pb.n;
    Dense B = pb.basis();
    const std::vector<int> bas = basic();
    std::set<int> inb(bas.begin(), bas.end());
    std::vector<int> nonb;
    for (int i = 1; i <= pb.nm; ++i)
      if (!inb.count(i)) nonb.push_back(i);
    std::shuffle(nonb.begin(), nonb.end(), rng);
    for (int cand : nonb) {
      // w = B^-1 times the candidate column. Replacing basis column k gives a nonsingular basis
      // exactly when w_k is not zero, so w_k is the pivot of the exchange.
      std::vector<double> w = pb.column(cand);
      if (!B.solve(w, false)) return false;
      double big = 0.0;
      for (double t : w) big = std::max(big, std::fabs(t));
      // Such a column is practically zero in terms of the basis and offers no usable pivot.
      if (big < 1e-3) continue;
      std::vector<int> ps;
      for (int k = 1; k <= n; ++k)
        if (std::fabs(w[static_cast<std::size_t>(k - 1)]) >= 0.5 * big) ps.push_back(k);
      const int k = ps[std::uniform_int_distribution<std::size_t>(0, ps.size() - 1)(rng)];
      p = bas[static_cast<std::size_t>(k - 1)];
      q = cand;
      return true;
    }
    // No candidate was usable, or there was none; p and q are unchanged and the caller must end
    // its exchanges.
    return false;
  }
};

// Random sparse columns, density about 30%, values away from 0.
std::vector<std::vector<Entry>> random_columns(std::mt19937& rng, int n, int m) {
  std::uniform_real_distribution<double> u(0.2, 1.0);
  std::bernoulli_distribution hit(0.3), neg(0.5);
  std::vector<std::vector<Entry>> cols(static_cast<std::size_t>(m));
  for (auto& c : cols) {
    for (int i = 1; i <= n; ++i)
      if (hit(rng)) c.push_back({i, neg(rng) ? -u(rng) : u(rng)});
    // A column without entries could never enter the basis, so it gets one in a random row.
    if (c.empty()) c.push_back({std::uniform_int_distribution<int>(1, n)(rng), u(rng)});
    // Shuffling makes the row indices of a column unsorted, so the factorisation may not rely on
    // their order.
    std::shuffle(c.begin(), c.end(), rng);
  }
  return cols;
}

std::vector<int> random_active(std::mt19937& rng, int n, int nm) {
  std::vector<int> idx;
  for (int i = 1; i <= nm; ++i) idx.push_back(i);
  std::shuffle(idx.begin(), idx.end(), rng);
  // From 0 to n distinct indices are made active, which covers both an empty list and a full one.
  const int nk = std::uniform_int_distribution<int>(0, n)(rng);
  std::vector<int> act(idx.begin(), idx.begin() + nk);
  std::bernoulli_distribution neg(0.3);
  for (int& i : act)
    if (neg(rng)) i = -i;
  return act;
}

class FactorProperty : public ::testing::Test {
 protected:
  void SetUp() override { filtersd::reset_records_for_tests(); }
};

TEST_F(FactorProperty, SolvesAndSteepestEdgeMatchDenseBasisThroughExchanges) {
  // The seed fixes the output of mt19937, but the standard leaves the distributions to the
  // library, so another library may draw other problems.
  std::mt19937 rng(20261215u);
  int refactorisations = 0, restarts = 0, exchanges = 0;
  for (int prob = 0; prob < 200; ++prob) {
    SCOPED_TRACE("problem " + std::to_string(prob));
    // The records outlive a problem: without the reset, emin and an mxmc lowered by a small n
    // would carry over to the next one.
    filtersd::reset_records_for_tests();
    // A small limit fills S after a few exchanges and so forces frequent refactorisations. It has
    // to be set after the reset and before start-up.
    filtersd::refactorc.mxmc = 3;
    const int n = std::uniform_int_distribution<int>(1, 12)(rng);
    const int m = std::uniform_int_distribution<int>(0, 15)(rng);
    FactorProblem pb(n, random_columns(rng, n, m));
    const int mode = prob % 3;
    ASSERT_EQ(pb.startup(mode, mode == 0 ? std::vector<int>{} : random_active(rng, n, pb.nm)), 0);
    Checker ck{pb, rng};
    ck.check("start-up");
    if (HasFatalFailure()) return;
    const int steps = std::uniform_int_distribution<int>(0, 100)(rng);
    int npv = 0;
    for (int s = 0; s < steps; ++s) {
      int p = 0, q = 0;
      if (!ck.pick(p, q)) break;
      const int before = refactorc.mc;
      ASSERT_EQ(pb.exchange(p, q, npv), 0) << "exchange " << s << " p=" << p << " q=" << q;
      ++exchanges;
      ASSERT_EQ(npv, s + 1);
      // S was full before the exchange and is empty after it; this drop is counted as a
      // refactorisation.
      if (before == refactorc.mxmc && refactorc.mc == 0) ++refactorisations;
      ck.check("exchange");
      if (HasFatalFailure()) return;
      // Reached at s = 36 and s = 73, so at most twice per problem. nk = 0 makes start_up_ collect
      // the basis from the nonzero entries of e.
      if (s % 37 == 36) {
        int nk = 0, md = 3, ifail = -1;
        filtersd::start_up_(n, pb.nm, pb.nm, pb.lay.av(), pb.lay.lav(), nk, pb.e.v(),
                            pb.ilist.v(), pb.ws.v(), pb.lws.v(), md, ifail);
        ASSERT_EQ(ifail, 0);
        ASSERT_EQ(nk, n);
        // mode stays 3 if the old basis was kept and changes after a fall-back to a fresh start.
        // check reads the basis anew, so it is valid in both cases.
        if (md == 3) ++restarts;
        ck.check("restart");
        if (HasFatalFailure()) return;
      }
    }
  }
  // Lower limits on the counts, so the test fails if the random problems hardly reach these paths.
  EXPECT_GT(refactorisations, 50);
  EXPECT_GT(restarts, 10);
  EXPECT_GT(exchanges, 2000);
}

}  // namespace
}  // namespace fsdtest

namespace fsdtest {
namespace {

class Exchange : public ::testing::Test {
 protected:
  void SetUp() override { filtersd::reset_records_for_tests(); }
};

// Variable 1 leaves and comes back, so the second exchange restores the starting basis: S goes
// from order 1 to 0, and e(1) is again the length of a unit row.
TEST_F(Exchange, ReturningColumnShrinksSToZero) {
  FactorProblem pb(2, {{{1, 1.0}, {2, 1.0}}, {{1, 1.0}, {2, -1.0}}});
  ASSERT_EQ(pb.startup(0, {}), 0);
  int npv = 0;
  ASSERT_EQ(pb.exchange(1, 3, npv), 0);
  EXPECT_EQ(refactorc.mc, 1);
  EXPECT_EQ(factorc.lastp, -1);
  EXPECT_EQ(factorc.lastq, -1);
  ASSERT_EQ(pb.exchange(3, 1, npv), 0);   // pc != 0, qc != 0
  EXPECT_EQ(refactorc.mc, 0);
  EXPECT_EQ(npv, 2);
  EXPECT_EQ(pb.e(1), 1.0);
  EXPECT_EQ(pb.e(3), 0.0);
}

// With mxmc = 1, S is full after one exchange. Swapping 3 for 4 replaces a column that entered
// later, so the order stays 1. Swapping 2 for 3 would need order 2, so the basis is factorised
// afresh, now with both constraint columns in it (m1 = 2).
TEST_F(Exchange, FullSchurComplementRefactorisesOnlyWhenGrowing) {
  refactorc.mxmc = 1;
  FactorProblem pb(2, {{{1, 1.0}, {2, 1.0}}, {{1, 1.0}, {2, -1.0}}});
  ASSERT_EQ(pb.startup(0, {}), 0);
  int npv = 0;
  ASSERT_EQ(pb.exchange(1, 3, npv), 0);
  ASSERT_EQ(refactorc.mc, 1);
  ASSERT_EQ(pb.exchange(3, 4, npv), 0);   // p in V: S keeps its order, no refactorisation
  EXPECT_EQ(refactorc.mc, 1);
  EXPECT_EQ(factorc.m1, 0);
  ASSERT_EQ(pb.exchange(2, 3, npv), 0);   // p a column of B0, q new: S would grow
  EXPECT_EQ(refactorc.mc, 0);
  EXPECT_EQ(factorc.m1, 2);
  EXPECT_EQ(npv, 3);
}

TEST_F(Exchange, FailedExchangeDoesNotCount) {
  FactorProblem pb(2, {{{1, 1.0}, {2, 1.0}}});
  ASSERT_EQ(pb.startup(0, {}), 0);
  int npv = 5;
  EXPECT_EQ(pb.exchange(3, 1, npv), 12);   // p not basic
  // The count is raised for completed exchanges, so the caller's 5 must survive the error.
  EXPECT_EQ(npv, 5);
}

// A zero coefficient marks an index as nonbasic. Variable 2 is still basic here, so the
// contradiction must stop the exchange with code 15, and npv stays 0.
TEST_F(Exchange, BasicIndexWithoutCoefficientIsAMalfunction) {
  FactorProblem pb(2, {{{1, 1.0}, {2, 1.0}}});
  ASSERT_EQ(pb.startup(0, {}), 0);
  pb.e(2) = 0.0;
  filtersd::iprintc.iprint = 1;
  int npv = 0;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(pb.exchange(1, 3, npv), 15);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), " malfunction: e(i)=0.D0, i =           2\n");
  EXPECT_EQ(npv, 0);
}

}  // namespace
}  // namespace fsdtest
