// Library aborts inside the Clp back end's LP solves, and the layer's own copy of each slot's
// LP that a slot is rebuilt from after one. The aborts are real: a test hook calls abort()
// from inside Clp's simplex, at one of its events, as a failed assertion of Clp's does.
#include <gtest/gtest.h>

#include <coin/CoinPackedMatrix.hpp>
#include <coin/OsiClpSolverInterface.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "lp_test_util.h"
#include "newsolver/lp/zanosi.h"
#include "newsolver/lp/zanosistate.h"

namespace {

using lptest::LpTest;

// The hook aborts at the event it is armed for (1: the next one), once.
int abortat = 0;
int events = 0;
void abortwhenarmed() {
  ++events;
  if (abortat > 0 && --abortat == 0) std::abort();
}

// A recognisable SIGABRT disposition outside the guards, which must be in place again after
// each guarded call.
extern "C" void outsidehandler(int) {}

class GuardTest : public LpTest {
 protected:
  void SetUp() override {
    LpTest::SetUp();
    struct sigaction act {};
    act.sa_handler = outsidehandler;
    sigemptyset(&act.sa_mask);
    sigaction(SIGABRT, &act, &kept_);
    abortat = 0;
    events = 0;
    zanosi::state().lphook = abortwhenarmed;
  }
  void TearDown() override {
    zanosi::state().lphook = nullptr;
    sigaction(SIGABRT, &kept_, nullptr);
    LpTest::TearDown();
  }
  static bool outsidestill() {
    struct sigaction now {};
    sigaction(SIGABRT, nullptr, &now);
    return now.sa_handler == outsidehandler;
  }

 private:
  struct sigaction kept_ {};
};

// An abort inside an LP solve, in the first solve of a slot or in a resolve, by either
// method, fails that solve only: status 19 and no result, the abort counted, the slot rebuilt
// with a new solver, the disposition of SIGABRT as before. The next solve of the rebuilt slot
// reaches the optimum of the same LP, and a second abort is caught as the first was.
TEST_F(GuardTest, AbortInAnLpSolveFailsThatSolveOnly) {
  const lptest::Form f = lptest::denseform(40);
  lptest::load(f);
  const lptest::Solved reference = lptest::solve(f);
  ASSERT_EQ(reference.status, 0);
  for (int method : {1, 2}) {
    for (bool resolve : {false, true}) {
      const std::string what = "method " + std::to_string(method) + (resolve ? " resolve" : "");
      zanspace.lpalg = method;
      zanspace.numlpaborted = 0;
      zanlpexit_();
      lptest::load(f);
      if (resolve) (void)lptest::solve(f);
      for (int round = 1; round <= 2; ++round) {
        const OsiClpSolverInterface* before = zanosi::slot(0);
        abortat = 1;
        events = 0;
        const lptest::Solved s = lptest::solve(f);
        EXPECT_GT(events, 0) << what;
        EXPECT_EQ(s.status, 19) << what;
        EXPECT_EQ(zanspace.numlpaborted, round) << what;
        EXPECT_NE(zanosi::slot(0), before) << what;
        EXPECT_TRUE(outsidestill()) << what;
        const lptest::Solved again = lptest::solve(f);
        ASSERT_EQ(again.status, 0) << what;
        EXPECT_NEAR(again.value, reference.value, 1e-7 * std::fabs(reference.value)) << what;
      }
    }
  }
}

// The slot's LP in the layer's units: row entries, sides, column bounds, costs and integer
// marks, read off the solver through the column factors (the solver holds x_j / f_j, so its
// bounds are the layer's divided by f_j, its entries and costs the layer's times f_j).
struct SlotLp {
  std::vector<std::vector<std::pair<int, double>>> rows;
  std::vector<double> rowlo, rowup, collo, colup, obj;
  std::vector<int> integer;
};

SlotLp readslot(int k) {
  const OsiClpSolverInterface* si = zanosi::slot(k);
  SlotLp l;
  const int n = si->getNumCols(), m = si->getNumRows();
  // The column copy is the solver's own matrix (its row copy is not kept up to date by every
  // change).
  CoinPackedMatrix byrow(*si->getMatrixByCol());
  byrow.reverseOrdering();
  for (int i = 0; i < m; ++i) {
    const CoinShallowPackedVector r = byrow.getVector(i);
    std::vector<std::pair<int, double>> row;
    for (int p = 0; p < r.getNumElements(); ++p)
      row.emplace_back(r.getIndices()[p],
                       r.getElements()[p] / zanosi::colscale(k, r.getIndices()[p]));
    std::sort(row.begin(), row.end());
    l.rows.push_back(row);
    l.rowlo.push_back(si->getRowLower()[i]);
    l.rowup.push_back(si->getRowUpper()[i]);
  }
  for (int j = 0; j < n; ++j) {
    const double f = zanosi::colscale(k, j);
    l.collo.push_back(si->getColLower()[j] * f);
    l.colup.push_back(si->getColUpper()[j] * f);
    l.obj.push_back(si->getObjCoefficients()[j] / f);  // f is a power of two: exact
    l.integer.push_back(si->isInteger(j) ? 1 : 0);
  }
  return l;
}

void expectsame(const SlotLp& a, const SlotLp& b, const std::string& what) {
  ASSERT_EQ(a.rows.size(), b.rows.size()) << what;
  for (std::size_t i = 0; i < a.rows.size(); ++i) {
    EXPECT_EQ(a.rows[i], b.rows[i]) << what << ", row " << i;
    EXPECT_EQ(a.rowlo[i], b.rowlo[i]) << what << ", row " << i;
    EXPECT_EQ(a.rowup[i], b.rowup[i]) << what << ", row " << i;
  }
  EXPECT_EQ(a.collo, b.collo) << what;
  EXPECT_EQ(a.colup, b.colup) << what;
  EXPECT_EQ(a.obj, b.obj) << what;
  EXPECT_EQ(a.integer, b.integer) << what;
}

// After each kind of change the layer makes to a slot (rows added, entries changed, added and
// removed, sides and bounds changed, rows deleted in the middle and at the end, integer marks,
// costs, a column scaled for its tiny bounds, a clone), a slot rebuilt from the layer's copy
// holds the very LP the solver held.
TEST_F(GuardTest, RebuiltSlotHoldsTheLayersLp) {
  lptest::Form f = lptest::smallform();
  lptest::load(f);
  const auto check = [](int k, const std::string& what) {
    const SlotLp before = readslot(k);
    zanosi::rebuildslot(k);
    expectsame(readslot(k), before, what);
  };
  check(0, "loaded");
  const int starts[] = {0, 2, 3, 5};
  const int cols[] = {0, 1, 1, 0, 1};
  const double vals[] = {1.5, -2, 4, 3, 0.25}, lo[] = {-1, -1e51, 0}, up[] = {7, 2, 1e51};
  zanosiaddrows_(0, 3, starts, cols, vals, lo, up);
  check(0, "rows added");
  zanosichgcoef_(0, 2, 1, 9.0);   // changed
  zanosichgcoef_(0, 3, 0, 5.0);   // added to row 3 (y only)
  zanosichgcoef_(0, 4, 1, 0.0);   // removed
  check(0, "entries changed");
  zanosichgrowbound_(0, 1, -3, 4);
  zanosichgcolbound_(0, 1, -2, 8);
  zanosisetint_(0, 1);
  const double cost[] = {2, -3};
  zanosichgobj_(0, cost);
  check(0, "sides, bounds, marks and costs");
  const int middle[] = {1, 3};
  zanosidelrows_(0, 2, middle);
  check(0, "rows deleted in the middle");
  const int last[] = {2};
  zanosidelrows_(0, 1, last);
  check(0, "last row deleted");
  zanosichgcolbound_(0, 0, 0, 1e-8);  // scaled by a power of two at the next solve
  zanosi::fitscales(0);
  ASSERT_NE(zanosi::colscale(0, 0), 1.0);
  check(0, "a column scaled");
  zanosicloneprob_(0, 1);
  zanosisetcont_(1, 1);
  check(1, "clone with a mark changed");
  EXPECT_TRUE(readslot(0).integer[1] == 1);
}

// An abort inside strong branching ends it: the slot is rebuilt, the candidates solved before
// it keep their values, and those after it get the value of the LP before branching, which
// gains nothing (no side looks infeasible or cut off). The rebuilt slot solves to the same
// optimum.
TEST_F(GuardTest, AbortInStrongBranchingGainsNothing) {
  const lptest::Form f = lptest::denseform(30);
  lptest::load(f);
  const lptest::Solved s = lptest::solve(f);
  ASSERT_EQ(s.status, 0);
  constexpr int n = 6;
  Array1<int> cols = lptest::ints({1, 2, 3, 4, 5, 6});
  Array1<double> down0 = lptest::zeros(n), up0 = lptest::zeros(n);
  const Array1<double> at = lptest::reals({0.5, 0.5, 0.5, 0.5, 0.5, 0.5});
  events = 0;
  zanlpstrongbranch_(0, n, 100, cols, down0, up0, at);
  ASSERT_GT(events, 0);
  Array1<double> down = lptest::zeros(n), up = lptest::zeros(n);
  abortat = events;  // the last event of the solves
  zanlpstrongbranch_(0, n, 100, cols, down, up, at);
  EXPECT_EQ(zanspace.numlpaborted, 1);
  int solved = 0;
  while (solved < n && down(solved + 1) == down0(solved + 1) && up(solved + 1) == up0(solved + 1))
    ++solved;
  EXPECT_LT(solved, n);
  for (int i = solved + 1; i <= n; ++i) {
    EXPECT_EQ(down(i), s.value) << i;
    EXPECT_EQ(up(i), s.value) << i;
  }
  EXPECT_EQ(cols(1), 1);
  EXPECT_TRUE(outsidestill());
  const lptest::Solved again = lptest::solve(f);
  ASSERT_EQ(again.status, 0);
  EXPECT_NEAR(again.value, s.value, 1e-7 * std::fabs(s.value));
}

// A SIGABRT that another process sends during a guarded call is no abort of the library's:
// it takes its course (here the default, which ends the process).
TEST(GuardSignals, AbortSentByAnotherProcessIsNotCaught) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        signal(SIGABRT, SIG_DFL);
        auto sendandwait = [] {
          const pid_t self = getpid();
          if (fork() == 0) {
            kill(self, SIGABRT);
            _exit(0);
          }
          for (;;) pause();
        };
        (void)zanosi::guarded(sendandwait);
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGABRT), "");
}

// Guards nest: an abort in the inner call returns to the inner guard, and the outer call goes
// on; outside both, the disposition of before is back.
TEST(GuardSignals, InnerAbortReturnsToTheInnerGuard) {
  struct sigaction act {}, kept {};
  act.sa_handler = outsidehandler;
  sigemptyset(&act.sa_mask);
  sigaction(SIGABRT, &act, &kept);
  bool inner = true, after = false;
  auto outer = [&] {
    auto aborting = [] { std::abort(); };
    inner = zanosi::guarded(aborting);
    after = true;
  };
  EXPECT_TRUE(zanosi::guarded(outer));
  EXPECT_FALSE(inner);
  EXPECT_TRUE(after);
  struct sigaction now {};
  sigaction(SIGABRT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, outsidehandler);
  sigaction(SIGABRT, &kept, nullptr);
}

}  // namespace
