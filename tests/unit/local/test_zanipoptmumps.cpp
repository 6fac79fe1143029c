// The local time budget inside the interior-point library's factorisation: the program's
// definition of the MUMPS driver refuses a numerical factorisation once the budget of the
// current local solve is used up, passes every other call on to MUMPS, and the library's calls
// come through it.
#include <gtest/gtest.h>

#include <dmumps_c.h>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/local/zanipopt.h"
#include "newsolver/local/zanlocal.h"
#include "newsolver/local/zannlpform.h"
#include "nlp_fixture.h"

namespace {

constexpr int kUseCommWorld = -987654;

// The symmetric matrix [[4, 1], [1, 3]] factorised with the budget as the test sets it.
struct Factorisation {
  Factorisation() {
    id.par = 1;
    id.sym = 2;
    id.comm_fortran = kUseCommWorld;
    id.job = -1;
    dmumps_c(&id);
    id.icntl[0] = id.icntl[1] = id.icntl[2] = -1;
    id.icntl[3] = 0;
    id.n = 2;
    id.nnz = 3;
    id.irn = irn;
    id.jcn = jcn;
    id.a = a;
  }
  ~Factorisation() {
    id.job = -2;
    dmumps_c(&id);
  }
  int run(int job) {
    id.job = job;
    dmumps_c(&id);
    return id.info[0];
  }
  DMUMPS_STRUC_C id{};
  MUMPS_INT irn[3] = {1, 1, 2}, jcn[3] = {1, 2, 2};
  double a[3] = {4, 1, 3};
};

void budget(double seconds) {
  zanspace.nlpstarttime = zantime_();
  zanspace.nlpmaxtime = seconds;
}

TEST(MumpsBudget, FactorisationRunsOnlyWhileTheBudgetLasts) {
  Factorisation f;
  budget(100);
  const ZanMumpsCounts before = zanmumpscounts();
  EXPECT_EQ(f.run(4), 0);  // analysis and factorisation
  EXPECT_EQ(zanmumpscounts().factorisations, before.factorisations + 1);
  budget(0);  // used up at once
  EXPECT_EQ(f.run(2), -99);
  EXPECT_EQ(f.id.infog[0], -99);
  EXPECT_EQ(zanmumpscounts().refused, before.refused + 1);
  budget(100);
  EXPECT_EQ(f.run(2), 0);  // MUMPS's state was left intact
  EXPECT_EQ(f.run(1), 0);  // an analysis alone is never refused
  budget(0);
  EXPECT_EQ(f.run(1), 0);
}

class IpoptBudget : public ::testing::Test {
 protected:
  void SetUp() override { zanlocaltest::install(zanlocaltest::hs071()); }

  // One interior-point solve of hs071 from (1, 5, 5, 1) through the local solve driver.
  void solve() {
    const zannlpcore::ZanDimensions& d = zannlpcore::s;
    const zanlocaltest::Model m = zanlocaltest::hs071();
    fill(lo, m.lo);
    fill(up, m.up);
    fill(x, {1, 5, 5, 1});
    fill(rc, {0, 0, 0, 0});
    fill(pi, std::vector<double>(static_cast<std::size_t>(m.m), 0.0));
    double dualbound = 0, zub = 1e51, pvalue = 0;
    const int zero = 0, marker = 1000, mode = 3;
    zannlps_(zub, mode, d.mb, d.nb, d.neb, lo, up, zero, zero, x, rc, f, dualbound, status,
             zero, zero, zero, pvalue, zero, d.nnobj, d.nnconjac, d.nnjac, d.nenl, marker, pi);
  }
  static void fill(Array1<double>& a, const std::vector<double>& v) {
    ASSERT_EQ(zanmem::zanchksizereal(a, static_cast<int>(v.size())), 0);
    for (std::size_t k = 0; k < v.size(); ++k) a(static_cast<int>(k) + 1) = v[k];
  }
  Array1<double> lo, up, x, rc, pi;
  double f = 0;
  int status = -1;
};

// The interior-point solves of the program reach MUMPS through the budget test.
TEST_F(IpoptBudget, LibraryFactorisesThroughTheBudgetTest) {
  const zanlocaltest::CapWithoutLimit nocap;
  solve();
  EXPECT_NEAR(f, 17.0140173, 1e-6);
  EXPECT_GT(zanmumpscounts().factorisations, 0);
  EXPECT_EQ(zanmumpscounts().refused, 0);
}

// A budget used up by the evaluations at the start point: the library's first factorisation
// is refused, and the solve ends as a failed one without switching the library off.
TEST_F(IpoptBudget, UsedUpBudgetRefusesTheFactorisation) {
  zanspace.maxlptime = 2e-5;  // a cap of 0.02 s
  zanlocaltest::evals().burn = 0.03;
  solve();
  EXPECT_GE(zanmumpscounts().refused, 1);
  EXPECT_EQ(status, 19);
  EXPECT_EQ(f, 1e51);
  EXPECT_LE(zanlocaltest::evals().objective, 3);
  EXPECT_EQ(zanspace.nlpsol, 9);
}

}  // namespace
