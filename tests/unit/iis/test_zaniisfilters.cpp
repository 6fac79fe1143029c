// The filters of the infeasibility analysis against an oracle that answers each feasibility
// test from the flags alone: a flagged set is infeasible when it holds one of a few known
// minimal infeasible sets. Every filter must end with a set the oracle calls infeasible and
// from which no member can be dropped; the binary search must test the halves in order; the
// counts line must read as the report's format says.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/iis/zaniis.h"
#include "newsolver/iis/zaniiswork.h"

namespace {

// Members as numbers: lower side i -> i, upper side i -> m + i, lower bound j -> 2m + j,
// upper bound j -> 2m + norig + j.
struct Layout {
  int m = 0, nv = 0;
  int lo(int i) const { return i; }
  int up(int i) const { return m + i; }
  int lb(int j) const { return 2 * m + j; }
  int ub(int j) const { return 2 * m + nv + j; }
};

using Members = std::set<int>;

Layout layout;
std::function<int(const Members&)> oracle;   // class of a flagged set
std::vector<Members> tested;                 // every tested set, in order
int failAt = 0;                              // the test that ends with a time-out (0 never)

Members flagged() {
  const ZanIisWork& w = zaniiswork;
  Members s;
  for (int i = 1; i <= layout.m; ++i) {
    if (w.locon(i) != 0) s.insert(layout.lo(i));
    if (w.upcon(i) != 0) s.insert(layout.up(i));
  }
  for (int j = 1; j <= layout.nv; ++j) {
    if (w.lovar(j) != 0) s.insert(layout.lb(j));
    if (w.upvar(j) != 0) s.insert(layout.ub(j));
  }
  return s;
}

Members inI() {
  const ZanIisWork& w = zaniiswork;
  Members s;
  for (int k = 1; k <= w.mlocon; ++k) s.insert(layout.lo(w.iisloconlist(k)));
  for (int k = 1; k <= w.mupcon; ++k) s.insert(layout.up(w.iisupconlist(k)));
  for (int k = 1; k <= w.mlo; ++k) s.insert(layout.lb(w.iislovarlist(k)));
  for (int k = 1; k <= w.mup; ++k) s.insert(layout.ub(w.iisupvarlist(k)));
  return s;
}

// Infeasible when the set holds one of the minimal sets.
std::function<int(const Members&)> holdsOneOf(std::vector<Members> minimal) {
  return [minimal](const Members& s) {
    for (const Members& k : minimal) {
      bool all = true;
      for (int e : k) all = all && s.count(e) > 0;
      if (all) return 2;
    }
    return 1;
  };
}

void sized(Array1<int>& a, int n) { ASSERT_EQ(zanmem::zanchksizeint(a, std::max(n, 1)), 0); }

// The working record as the driver leaves it before a filter: every side and bound a
// candidate, in index order, its flag set.
void candidates(int m, int nv, bool withLower = true, bool withUpper = true) {
  layout = {m, nv};
  zanspace.norig = nv;
  zanspace.numint = 0;
  zanspace.iisint = 1;
  zanspace.debug = 0;
  ZanIisWork& w = zaniiswork;
  w = ZanIisWork{};
  for (Array1<int>* a : {&w.iisloconlist, &w.iisupconlist, &w.iissetloconlist,
                         &w.iissetupconlist, &w.iistestloconlist, &w.iistestupconlist,
                         &w.locon, &w.upcon})
    sized(*a, m);
  for (Array1<int>* a : {&w.iislovarlist, &w.iisupvarlist, &w.iissetlolist, &w.iissetuplist,
                         &w.iistestlolist, &w.iistestuplist, &w.lovar, &w.upvar})
    sized(*a, nv);
  for (int i = 1; i <= m; ++i) {
    w.locon(i) = withLower ? 1 : 0, w.upcon(i) = withUpper ? 1 : 0;
    if (withLower) w.iissetloconlist(++w.msetlocon) = i;
    if (withUpper) w.iissetupconlist(++w.msetupcon) = i;
  }
  for (int j = 1; j <= nv; ++j) {
    w.lovar(j) = w.upvar(j) = 1;
    w.iissetlolist(++w.msetlo) = j;
    w.iissetuplist(++w.msetup) = j;
  }
  const int n = w.msetlocon + w.msetupcon + w.msetlo + w.msetup;
  w.maxloops = n * (n - 1);
  w.zanstatusin = 1;
  tested.clear();
  failAt = 0;
}

using Filter = void (*)(Array1<double>&, Array1<double>&, int, int, zanmainargs&, int&, int&,
                        int&);

int runFilter(Filter f, int loopRows) {
  Array1<double> xlo, xup, xbest, vardual, rowdual;
  zanmainargs args{0, 0, 0, 0, 0, 0, 0, xbest, vardual, rowdual};
  int status = 1, emptyvar = 0, found = 0;
  zaniiswork.loop_rows = loopRows;
  f(xlo, xup, layout.nv, layout.m, args, status, emptyvar, found);
  return found;
}

std::string text(const Members& s) {
  std::string t;
  for (int e : s) t += std::to_string(e) + " ";
  return t;
}

}  // namespace

// The feasibility test, answered by the oracle.
extern "C" void ZAN_WRAP_TEST(Array1<double>&, Array1<double>&, int, int, zanmainargs&,
                              int& status, int&, int& testclass) {
  tested.push_back(flagged());
  status = 1;
  testclass = oracle(tested.back());
  if (failAt > 0 && static_cast<int>(tested.size()) == failAt) status = 4, testclass = 3;
}

struct FilterCase {
  const char* name;
  Filter filter;
  int loopRows;
};

const FilterCase kFilters[] = {{"deletion", zaniisdeletionfilter_, 1},
                               {"addition", zaniisadditionfilter_, 0},
                               {"adddel", zaniisadddelfilter_, 1},
                               {"dfbs", zaniisdfbsfilter_, 0}};

class EveryFilter : public ::testing::TestWithParam<FilterCase> {};

// Random monotone infeasibility over 4 constraints and 3 variables: the set found is
// infeasible, and dropping any one member makes it feasible. Every minimal set holds a
// constraint side: bounds alone are infeasible only for an empty box, which the driver
// settles before any filter runs.
TEST_P(EveryFilter, EndsWithAnIrreducibleInfeasibleSet) {
  std::mt19937 g(97);
  std::uniform_int_distribution<int> member(1, 14), side(1, 8), size(0, 3), count(1, 3);
  for (int c = 0; c < 150; ++c) {
    std::vector<Members> minimal;
    for (int k = count(g); k > 0; --k) {
      Members s{side(g)};
      for (int e = size(g); e > 0; --e) s.insert(member(g));
      minimal.push_back(s);
    }
    oracle = holdsOneOf(minimal);
    candidates(4, 3);
    ASSERT_EQ(runFilter(GetParam().filter, GetParam().loopRows), 1) << "case " << c;
    const Members iis = inI();
    EXPECT_EQ(oracle(iis), 2) << "case " << c << ": " << text(iis);
    for (int e : iis) {
      Members rest = iis;
      rest.erase(e);
      EXPECT_EQ(oracle(rest), 1) << "case " << c << ": " << e << " not needed in " << text(iis);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Iis, EveryFilter, ::testing::ValuesIn(kFilters),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(BinarySearch, HalvesTowardsTheLastOfEightLowerSides) {
  oracle = holdsOneOf({{8}});
  candidates(8, 0, true, false);
  ASSERT_EQ(runFilter(zaniisdfbsfilter_, 0), 1);
  const std::vector<Members> expected = {{1, 2, 3, 4}, {1, 2, 3, 4, 5, 6},
                                         {1, 2, 3, 4, 5, 6, 7}, {8}};
  EXPECT_EQ(tested, expected);
  EXPECT_EQ(inI(), Members({8}));
}

TEST(BinarySearch, OneLowerAndOneUpperSideSplitIntoTheLowerFirst) {
  candidates(2, 0, false, false);
  ZanIisWork& w = zaniiswork;
  w.iissetloconlist(1) = 1, w.msetlocon = 1, w.locon(1) = 1;
  w.iissetupconlist(1) = 2, w.msetupcon = 1, w.upcon(2) = 1;
  w.maxloops = 10;
  oracle = holdsOneOf({{layout.lo(1), layout.up(2)}});
  ASSERT_EQ(runFilter(zaniisdfbsfilter_, 0), 1);
  ASSERT_FALSE(tested.empty());
  EXPECT_EQ(tested.front(), Members({layout.lo(1)}));
  EXPECT_EQ(inI(), Members({layout.lo(1), layout.up(2)}));
}

TEST(Addition, SingleCandidateEndsAtOnceWithoutASet) {
  oracle = holdsOneOf({{1}});
  candidates(1, 0, true, false);
  EXPECT_EQ(zaniiswork.maxloops, 0);
  EXPECT_EQ(runFilter(zaniisadditionfilter_, 0), 0);
  EXPECT_TRUE(tested.empty());
}

TEST(Deletion, InconclusiveTestKeepsTheMember) {
  // Dropping side 2 cannot be decided: the member stays in the set.
  oracle = [](const Members& s) {
    if (s.count(2) == 0 && s.count(1) > 0) return 3;
    return s.count(1) > 0 ? 2 : 1;
  };
  candidates(3, 0, true, false);
  ASSERT_EQ(runFilter(zaniisdeletionfilter_, 1), 1);
  EXPECT_EQ(inI(), Members({1, 2}));
}

TEST(Deletion, TimeOutLeavesTheFlagsOnAnInfeasibleSet) {
  oracle = holdsOneOf({{1, 3}});
  for (int fail = 1; fail <= 3; ++fail) {
    candidates(3, 0, true, false);
    failAt = fail;
    EXPECT_EQ(runFilter(zaniisdeletionfilter_, 1), 0);
    // The kept set is rebuilt from the flags: it must still be infeasible.
    EXPECT_EQ(oracle(flagged()), 2) << "time-out at test " << fail;
  }
}

TEST(SetOperations, CompactAndRebuildFollowTheFlags) {
  candidates(3, 2);
  ZanIisWork& w = zaniiswork;
  w.locon(2) = 0, w.upcon(1) = 0, w.lovar(2) = 0;
  ASSERT_EQ(zaniiscopytopreproc_(3), 0);
  EXPECT_EQ(w.mprelocon, 2);
  EXPECT_EQ(w.iispreloconlist(2), 3);
  EXPECT_EQ(w.mpreupcon, 2);
  EXPECT_EQ(w.iispreupconlist(1), 2);
  EXPECT_EQ(w.mprelo, 1);
  zaniisupdatestruct_();
  EXPECT_EQ(w.msetlocon, 2);
  EXPECT_EQ(w.msetupcon, 2);
  EXPECT_EQ(w.msetlo, 1);
  EXPECT_EQ(w.msetup, 2);
  ASSERT_EQ(zaniiscopyset_(1), 0);
  EXPECT_EQ(inI(), Members({1, 3, 3 + 2, 3 + 3, 2 * 3 + 1, 2 * 3 + 2 + 1, 2 * 3 + 2 + 2}));
}

TEST(RandomOrder, SameSeedSameOrder) {
  Array1<int> a, b;
  sized(a, 20);
  sized(b, 20);
  for (int i = 1; i <= 20; ++i) a(i) = b(i) = i;
  zaniisconstantseed_(7);
  zaniisrandomizelist_(a, 20);
  zaniisconstantseed_(7);
  zaniisrandomizelist_(b, 20);
  bool moved = false;
  std::set<int> seen;
  for (int i = 1; i <= 20; ++i) {
    EXPECT_EQ(a(i), b(i));
    moved = moved || a(i) != i;
    seen.insert(a(i));
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(seen.size(), 20u);
}

struct CountsCase {
  const char* name;
  int unit, rows, cols;
  const char* line;
};

const CountsCase kCounts[] = {
    {"singular_words", zanio::kScreen, 1, 1, " IIS contains 1 row and 1 column \n"},
    {"plural_words", zanio::kScreen, 1, 2, " IIS contains 1 row and 2 columns \n"},
    {"results_line_asks_for_the_listing", zanio::kResults, 3, 0,
     " IIS contains 3 rows and 0 columns as follows:\n"},
    {"empty_set", zanio::kSummary, 0, 0, " IIS contains 0 rows and 0 columns \n"}};

class CountsLine : public ::testing::TestWithParam<CountsCase> {};

TEST_P(CountsLine, ReadsAsTheFormatSays) {
  const CountsCase& c = GetParam();
  zanio::startcapture(c.unit);
  zaniiswritecounts_(c.unit, c.rows, c.cols);
  EXPECT_EQ(zanio::endcapture(c.unit), c.line);
}

INSTANTIATE_TEST_SUITE_P(Iis, CountsLine, ::testing::ValuesIn(kCounts),
                         [](const auto& i) { return std::string(i.param.name); });
