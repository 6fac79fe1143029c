#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "lp_test_util.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/search/zanpack.h"

namespace {

using lptest::ints;
using lptest::LpTest;
using lptest::reals;
using lptest::zeros;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// One buffer row: coefficients on columns 1 and 2, sides, global flag.
struct Row {
  double c1, c2, lo, up;
  int global;
};

// Fills the row buffer by the row-buffer protocol.
void fill(const std::vector<Row>& rows) {
  ZanRowMngt& s = zanrowmngtstruct;
  s.rowcnt = s.rownnz = 0;
  s.rowia(1) = 1;
  for (const Row& r : rows) {
    const double v[2] = {r.c1, r.c2};
    const int c[2] = {1, 2};
    ASSERT_EQ(zanappendrow_(s.rowa, s.rowia, s.rowja, s.rowlr, s.rowur, s.rowglob, s.rowcnt,
                            s.rownnz, s.rowcntmax, s.rownnzmax, 2, v, c, r.lo, r.up, r.global),
              0);
  }
}

void file() {
  ZanRowMngt& s = zanrowmngtstruct;
  zanaddrows_(s.rowa, s.rowia, s.rowja, s.rowlr, s.rowur, s.rowglob, s.rowcnt, s.rownnz);
}

int lprows() {
  int m = 0;
  zanlpnumrows_(0, m);
  return m;
}

TEST_F(LpTest, InitialisationLoadsTheRootRows) {
  lptest::load(lptest::smallform());
  const ZanRowMngt& s = zanrowmngtstruct;
  EXPECT_EQ(s.rootsizerow, 2);
  EXPECT_EQ(s.rootsizennz, 4);
  EXPECT_EQ(s.lpnumrows, 2);
  EXPECT_EQ(s.globalblock, 2);
  EXPECT_EQ(s.lpobjrow, 3);
  EXPECT_EQ(s.initlpsolver, 1);
  EXPECT_EQ(lprows(), 2);
}

struct FilingCase {
  const char* name;
  std::vector<Row> rows;
  int added;       // rows reaching the LP
  int global;      // of which global cuts
};

const FilingCase kFiling[] = {
    {"coefficient_1e10_drops", {{1e10, 1, -1e51, 1, 0}}, 0, 0},
    {"coefficient_9p99e9_stays", {{9.99e9, 1, -1e51, 1e12, 0}}, 1, 0},
    {"nan_coefficient_drops", {{kNan, 1, -1e51, 1, 0}}, 0, 0},
    {"nan_side_drops", {{1, 1, kNan, 1, 0}}, 0, 0},
    {"infinite_sides_stay", {{1, 1, -1e51, 1e51, 1}}, 1, 1},
    {"global_and_local", {{1, 0, -1e51, 9, 1}, {0, 1, -1e51, 9, 0}}, 2, 1},
};

class Filing : public LpTest, public ::testing::WithParamInterface<FilingCase> {};

TEST_P(Filing, DropsImproperRowsOnly) {
  const FilingCase& c = GetParam();
  const lptest::Form f = lptest::smallform();
  lptest::load(f);
  fill(c.rows);
  file();
  const ZanRowMngt& s = zanrowmngtstruct;
  EXPECT_EQ(s.lpnumrows, 2 + c.added);
  EXPECT_EQ(lprows(), 2 + c.added);
  EXPECT_EQ(s.gcutsizerow, c.global);
  EXPECT_EQ(s.lcutsizerow, c.added - c.global);
  // The optimum (1.6, 1.2) satisfies every filed row here, so it survives the filing.
  const lptest::Solved r = lptest::solve(f);
  EXPECT_NEAR(r.value, -2.8, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(CutMngt, Filing, ::testing::ValuesIn(kFiling),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(LpTest, DroppedRowsAreCompactedAway) {
  lptest::load(lptest::smallform());
  fill({{1, 0, -1e51, 11, 0}, {1e10, 0, 0, 1, 0}, {0, 1, -1e51, 13, 1},
        {1, 1, kNan, 1, 0}, {1, 1, -1e51, 15, 0}});
  file();
  const ZanRowMngt& s = zanrowmngtstruct;
  EXPECT_EQ(lprows(), 5);
  EXPECT_EQ(s.llpind(1), 3);
  EXPECT_EQ(s.glpind(1), 4);
  EXPECT_EQ(s.llpind(2), 5);
  EXPECT_EQ(s.rowur(1), 11);  // the buffer holds the accepted rows in order
  EXPECT_EQ(s.rowur(2), 13);
  EXPECT_EQ(s.rowur(3), 15);
  EXPECT_EQ(s.rowcnt, 5);     // the counts are left as they were
}

TEST_F(LpTest, FirstGlobalCutSizesTheStore) {
  lptest::load(lptest::smallform());
  fill({{1, 1, -1e51, 20, 1}});
  file();
  EXPECT_EQ(zanrowmngtstruct.gcutmaxsizerow, 2000);
  EXPECT_EQ(zanrowmngtstruct.gcutmaxsizennz, 10 * 2 + 20000);
}

TEST_F(LpTest, BufferGrowsInsteadOfOverflowing) {
  zanspace.maxrows = 2;
  zanspace.maxnes = 3;
  lptest::load(lptest::smallform());
  std::vector<Row> many(30, Row{1, 1, -1e51, 100, 0});
  fill(many);
  EXPECT_EQ(zanrowmngtstruct.rowcnt, 30);
  EXPECT_GE(zanrowmngtstruct.rowcntmax, 30);
  file();
  EXPECT_EQ(lprows(), 32);
}

// The relaxation may hold millions of rows (maxrows counts every round's cuts), but the
// buffer and the initial-row store start small and grow to the batches they are given.
TEST_F(LpTest, BuffersAreNotReservedForTheWholeRelaxation) {
  zanspace.maxrows = 4000000;
  zanspace.maxnes = 40000000;
  lptest::load(lptest::smallform());
  const ZanRowMngt& s = zanrowmngtstruct;
  EXPECT_LE(s.rowcntmax, 1000);
  EXPECT_LE(s.rownnzmax, 10000);
  EXPECT_LE(s.initcntmax, 1000);
  EXPECT_LE(s.rowlr.size(), 1000);
  EXPECT_LE(s.inita.size(), 10000);
  std::vector<Row> many(2500, Row{1, 1, -1e51, 100, 0});
  fill(many);
  EXPECT_EQ(s.rowcnt, 2500);
  EXPECT_LT(s.rowcntmax, 4000);  // grown by proportion, not doubled
  file();
  EXPECT_EQ(lprows(), 2502);
}

TEST_F(LpTest, HotStartWithoutAMarkDoesNothing) {
  lptest::load(lptest::smallform());
  fill({{1, 1, -1e51, 20, 0}});
  file();
  zanloadhotstart_();
  EXPECT_EQ(lprows(), 3);
}

TEST_F(LpTest, HotStartReturnsToTheMark) {
  const lptest::Form f = lptest::smallform();
  lptest::load(f);
  (void)lptest::solve(f);
  zanmarkhotstart_();
  EXPECT_EQ(zanrowmngtstruct.hotstartbase, 1);
  fill({{1, 0, -1e51, 1, 1}, {0, 1, -1e51, 1, 0}});  // cuts off the optimum
  file();
  EXPECT_NEAR(lptest::solve(f).value, -2, 1e-9);
  zanloadhotstart_();
  EXPECT_EQ(lprows(), 2);
  EXPECT_EQ(zanrowmngtstruct.gcutsizerow, 0);
  EXPECT_EQ(zanrowmngtstruct.lcutsizerow, 0);
  EXPECT_NEAR(lptest::solve(f).value, -2.8, 1e-9);
}

struct InitCase {
  const char* name;
  double activity_below_lower;  // lower side minus the activity
  int readded;
};

const InitCase kInit[] = {
    {"exactly_a_millionth_below_is_readded", 1e-6, 1},
    {"half_of_it_is_not", 0.5e-6, 0},
    {"inside_is_not", -0.5, 0},
};

class InitRows : public LpTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(InitRows, ReaddsViolatedRowsOnly) {
  const InitCase& c = GetParam();
  lptest::load(lptest::smallform());
  ZanRowMngt& s = zanrowmngtstruct;
  const double v[2] = {1, 0};
  const int cols[2] = {1, 2};
  ASSERT_EQ(zanappendrow_(s.inita, s.initia, s.initja, s.initlr, s.initur, s.initglob, s.initcnt,
                          s.initnnz, s.initcntmax, s.initnnzmax, 2, v, cols, 1.0, 5.0, 0),
            0);
  s.rowcnt = s.rownnz = 0;
  zanaddinitcuts_(s.rowa, s.rowia, s.rowja, s.rowlr, s.rowur, s.rowglob, s.rowcnt, s.rownnz,
                  reals({1.0 - c.activity_below_lower, 0}));
  EXPECT_EQ(s.rowcnt, c.readded);
}

INSTANTIATE_TEST_SUITE_P(CutMngt, InitRows, ::testing::ValuesIn(kInit),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(LpTest, NodePreparationKeepsTheGlobalBlock) {
  const lptest::Form f = lptest::smallform();
  lptest::load(f);
  fill({{1, 0, -1e51, 1.5, 1}, {0, 1, -1e51, 1, 0}});
  file();
  zanpreparelp_();
  const ZanRowMngt& s = zanrowmngtstruct;
  EXPECT_EQ(lprows(), 3);  // root rows and the global cut; the local cut is gone
  EXPECT_EQ(s.globalblock, 3);
  EXPECT_EQ(s.glpind(1), 3);
  EXPECT_EQ(s.lcutsizerow, 0);
  EXPECT_NEAR(lptest::solve(f).value, -2.75, 1e-9);  // x <= 1.5: y = 1.25
  zanpreparelp_();  // nothing filed since: nothing added
  EXPECT_EQ(lprows(), 3);
}

// A record stored before two further global cuts were filed: the root statuses come back,
// the two new rows start with status 0, and the LP solves from it.
TEST_F(LpTest, ExpandedBasisGivesNewCutsStatusZero) {
  const lptest::Form f = lptest::smallform();
  lptest::load(f);
  zanspace.numint = 0;
  zanspace.baslen = zanlpbaslen_(2, 2, 1);
  (void)lptest::solve(f);
  std::vector<double> rec(static_cast<std::size_t>(zanspace.baslen), 0.0);
  zanstorebase_(rec.data(), zanspace.baslen);
  const Array1<int> rootstat = zanrowmngtstruct.rstat;
  fill({{1, 0, -1e51, 9, 1}, {0, 1, -1e51, 9, 1}});
  file();
  zanpreparelp_();
  zanexpandbase_(rec.data());
  const ZanRowMngt& s = zanrowmngtstruct;
  EXPECT_EQ(s.rstat(1), rootstat(1));
  EXPECT_EQ(s.rstat(2), rootstat(2));
  EXPECT_EQ(s.rstat(3), 0);
  EXPECT_EQ(s.rstat(4), 0);
  EXPECT_NEAR(lptest::solve(f).value, -2.8, 1e-9);
}

TEST_F(LpTest, BasisThatDoesNotFitIsNotStored) {
  const lptest::Form f = lptest::smallform();
  lptest::load(f);
  (void)lptest::solve(f);
  zanrowmngtstruct.maxrowbase = 1000;
  double rec[1] = {0};
  zanstorebase_(rec, 1);  // 1 + 8 + 8 words do not fit in 2
  std::int32_t word = 0;
  std::memcpy(&word, rec, sizeof word);
  EXPECT_LT(word, 0);
  Array1<int> before = zanrowmngtstruct.rstat;
  zanexpandbase_(rec);  // marked absent: nothing is loaded
  EXPECT_EQ(zanrowmngtstruct.rstat(1), before(1));
}

TEST_F(LpTest, ResetTakesALargerRoot) {
  lptest::load(lptest::infeasibleform());  // one root row
  const lptest::Form f = lptest::smallform();  // two root rows
  ASSERT_EQ(zanresetlpsolver_(f.n, f.a, f.ia, f.ja, f.r, f.lr, f.ur, f.lb, f.ub), 0);
  EXPECT_EQ(zanrowmngtstruct.rootsizerow, 2);
  EXPECT_EQ(zanrowmngtstruct.rootur(2), 6);
  EXPECT_NEAR(lptest::solve(f).value, -2.8, 1e-9);
}

TEST_F(LpTest, NodeStartOfAChildKeepsItsParentsLp) {
  const lptest::Form f = lptest::smallform();
  lptest::load(f);
  zanspace.numint = 0;
  zanspace.miprel = 0;
  zanspace.baskp = 1;
  zanspace.baslen = zanlpbaslen_(2, 2, 1);
  std::vector<double> rec(static_cast<std::size_t>(zanspace.baslen), 0.0);
  zannodestart_(1, -1, rec.data());
  EXPECT_EQ(zanmipstruct.nodeid, 1);
  EXPECT_EQ(zanlastnodestarted_(), 1);
  fill({{0, 1, -1e51, 1, 0}});  // a local cut of node 1
  file();
  (void)lptest::solve(f);
  zannodeend_(rec.data());
  zannodestart_(2, 1, rec.data());  // right after its parent: the LP stays
  EXPECT_EQ(lprows(), 3);
  zannodestart_(3, 1, rec.data());  // not after its parent: rebuilt with the basis
  EXPECT_EQ(lprows(), 2);
  EXPECT_NEAR(lptest::solve(f).value, -2.8, 1e-9);
}

TEST_F(LpTest, NoBasisIsKeptWithoutARecord) {
  const lptest::Form f = lptest::smallform();
  lptest::load(f);
  zanspace.numint = 2;
  zanspace.miprel = 4;
  zanspace.baskp = 1;
  zanspace.baslen = 0;  // as with nlpdolin 0
  double guard[2] = {7, 7};
  zannodeend_(guard);
  EXPECT_EQ(guard[0], 7);  // nothing written
  zannodestart_(5, 9, guard);
  EXPECT_EQ(guard[1], 7);
}

}  // namespace

namespace {

// A linear form holding only the objective row: the node LP has columns and no row.
TEST_F(LpTest, RootWithoutRowsLoads) {
  lptest::Form f;
  f.n = 2;
  f.r = 1;
  f.a = reals({-1, -1});
  f.ia = ints({1, 3});
  f.ja = ints({1, 2});
  f.lr = reals({-1e51});
  f.ur = reals({1e51});
  f.lb = reals({0, 0});
  f.ub = reals({2, 3});
  f.obj = reals({-1, -1});
  lptest::load(f);
  EXPECT_EQ(zanrowmngtstruct.rootsizerow, 0);
  EXPECT_EQ(lprows(), 0);
  const lptest::Solved s = lptest::solve(f);
  EXPECT_EQ(s.status, 0);
  EXPECT_NEAR(s.value, -5, 1e-9);
}

}  // namespace

namespace {

// A linear form without even its objective row cannot be loaded: refused, nothing read.
TEST_F(LpTest, FormWithoutItsObjectiveRowIsRefused) {
  Array1<double> a, lr, ur, lb = reals({0, 0}), ub = reals({1, 1});
  Array1<int> ia, ja;
  EXPECT_EQ(zaninitlpsolver_(2, a, ia, ja, 0, lr, ur, lb, ub), 1);
}

}  // namespace
