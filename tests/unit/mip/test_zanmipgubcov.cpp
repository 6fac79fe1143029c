// GUB cover cuts and their lifting tables: merges of independent item sets, group tables,
// the tables prepared for one group and for an ungrouped item, the slack substitution of a
// complemented group, and the validity of every cut at every 0-1 point of random rows.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mip_cut_util.h"
#include "mip_test_util.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/mip/zanmipgub.h"
#include "newsolver/mip/zanmipgubcov.h"
#include "newsolver/mip/zanmipknap.h"
#include "newsolver/mip/zanmiplayer.h"
#include "newsolver/mip/zanmipstruct.h"

namespace {

using miptest::Cut;
using miptest::kInf;
using miptest::Model;
using miptest::Row;

constexpr int kSentinel = 1000000000;

std::vector<int> merged(const std::vector<int>& a, const std::vector<int>& b, int cap) {
  std::vector<int> out(static_cast<std::size_t>(cap), -1);
  const int na = static_cast<int>(a.size()), nb = static_cast<int>(b.size());
  if (!zanmipgubdp_(out.data(), a.data(), b.data(), na + nb, na, nb, cap)) return {};
  out.resize(static_cast<std::size_t>(na + nb + 1));
  return out;
}

TEST(GubCovTables, MergeOfIndependentItems) {
  // One item of size 2 and weight 3, one of size 1 and weight 4.
  EXPECT_EQ(merged({3, 3}, {4}, 10), (std::vector<int>{3, 3, 7, kSentinel}));
  EXPECT_EQ(merged({}, {4}, 10), (std::vector<int>{4, kSentinel}));
  EXPECT_EQ(merged({2, 5}, {1, 6}, 10), (std::vector<int>{1, 3, 6, 11, kSentinel}));
  // The result with its sentinel must fit: 3 entries + 1 do not fit in 3.
  EXPECT_TRUE(merged({3, 3}, {4}, 3).empty());
}

// Group tables, and the tables prepared from them with the knapsack table of the ungrouped.
class GubCovPrepared : public miptest::Fresh {
 protected:
  void SetUp() override {
    miptest::Fresh::SetUp();
    zanmipstruct.numbins = 4;
    zanmipknapstruct.knaprowcounts = 1;
    zanmipgubstruct.gubrowcounts = 1;
    ASSERT_EQ(zanmem::zanchksizeint(zanmipgubstruct.gubcbeg, 9), 0);
    ASSERT_EQ(zanmem::zanchksizeint(zanmipknapstruct.knapdpval, 10000), 0);
    ASSERT_EQ(zanmem::zanchksizeint(zanmipknapstruct.knapdpvaltemp, 10000), 0);
    zanmipknapstruct.knapdpmaxsize = 10000;
    ASSERT_TRUE(zanmipgubcovinit_(ZanMipSetup{}));
  }
  static std::vector<int> group(int g) {
    const ZanMipGubCovStruct& s = zanmipgubcovstruct;
    std::vector<int> t;
    for (int k = 1; k <= s.gubcovwgsize(g); ++k) t.push_back(s.gubcovwg(k, g));
    return t;
  }
  static std::vector<int> prepared() {
    const ZanMipGubCovStruct& s = zanmipgubcovstruct;
    std::vector<int> t;
    for (int k = 1; k <= s.gubcovwsize + 1; ++k) t.push_back(s.gubcovw(k));
    return t;
  }
  static void emptygroups(int g) {
    ZanMipGubCovStruct& s = zanmipgubcovstruct;
    s.gubgubcnt = g;
    for (int t = 1; t <= g; ++t) s.gubcovwgsize(t) = 0, s.gubcovwg(1, t) = kSentinel;
    zanmipknapstruct.knapdpsum = 0;
  }
};

TEST_F(GubCovPrepared, GroupTableKeepsTheCheapestItemPerSize) {
  emptygroups(1);
  ASSERT_TRUE(zanmipgubgroupadd(1, 1, 5));
  ASSERT_TRUE(zanmipgubgroupadd(1, 2, 4));
  EXPECT_EQ(group(1), (std::vector<int>{4, 4}));
  // Sizes of 2000 or more do not fit a group table.
  EXPECT_FALSE(zanmipgubgroupadd(1, 2000, 1));
  EXPECT_TRUE(zanmipgubgroupadd(1, 1999, 1));
}

TEST_F(GubCovPrepared, OneGroupWithTheUngrouped) {
  emptygroups(1);
  ASSERT_TRUE(zanmipgubgroupadd(1, 1, 5));
  ASSERT_EQ(knapsackdp_(2, 3), 0);  // an ungrouped item
  int cursor = 0;
  ASSERT_TRUE(zanmipgubprepdp_(cursor, 1));
  EXPECT_EQ(prepared(), (std::vector<int>{3, 3, kSentinel}));  // the knapsack table alone
  EXPECT_EQ(cursor, 1);
  ASSERT_TRUE(zanmipgubprepdpnongub_(cursor, 2));
  EXPECT_EQ(prepared(), (std::vector<int>{3, 3, 8, kSentinel}));
  EXPECT_EQ(cursor, 2);
}

TEST_F(GubCovPrepared, TableOfAllButOneGroup) {
  emptygroups(3);
  ASSERT_TRUE(zanmipgubgroupadd(1, 1, 5));
  ASSERT_TRUE(zanmipgubgroupadd(1, 1, 2));  // exclusive with the first: only 2 counts
  ASSERT_TRUE(zanmipgubgroupadd(2, 1, 7));
  ASSERT_TRUE(zanmipgubgroupadd(3, 2, 4));
  int cursor = 0;
  ASSERT_TRUE(zanmipgubprepdp_(cursor, 2));  // groups 1 and 3: {2} and {4, 4}
  EXPECT_EQ(prepared(), (std::vector<int>{2, 4, 6, kSentinel}));
  // An item added to group 2 leaves the table as it was.
  ASSERT_TRUE(zanmipgubgroupadd(2, 1, 1));
  ASSERT_TRUE(zanmipgubprepdp_(cursor, 2));
  EXPECT_EQ(prepared(), (std::vector<int>{2, 4, 6, kSentinel}));
  ASSERT_TRUE(zanmipgubprepdp_(cursor, 3));  // groups 1 and 2: {2} and {1}
  EXPECT_EQ(prepared(), (std::vector<int>{1, 3, kSentinel}));
}

// y1 + (1 - y2) <= 1 with 3 y1 + 4 y2 <= 5 (stored tightened): the group is written with the
// GUB row's slack, and at y = (0.5, 0.9) the cut says y1 = 0 (y1 = 1 forces y2 = 1).
class GubCover : public miptest::Fresh {};

TEST_F(GubCover, SlackOfAComplementedGroup) {
  const Model m({1, 1}, {{{{1, 1}, {2, -1}}, -kInf, 0}, {{{1, 3}, {2, 4}}, -kInf, 5}});
  miptest::assemble(m);
  ASSERT_EQ(zanmipgubstruct.gubrowcounts, 1);
  ASSERT_EQ(zanmipknapstruct.knaprowcounts, 1);
  ASSERT_EQ(zanmipgubcovstruct.gubcovrow(1), 1);
  miptest::clearpool();
  const int before = zanmipgubcovstruct.ngubcovcutsgen;
  zanmipgengubcovcuts_(miptest::array1({0.5, 0.9}));
  const std::vector<Cut> cuts = miptest::poolcuts();
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_EQ(cuts[0].terms, (std::vector<std::pair<int, double>>{{1, 1}}));
  EXPECT_EQ(cuts[0].up, 0);
  EXPECT_TRUE(cuts[0].global);
  EXPECT_EQ(zanmipgubcovstruct.ngubcovcutsgen, before + 1);
}

TEST_F(GubCover, RowsMarkedWhenTwoPositionsShareAGubRow) {
  const Model m({1, 1, 1}, {{{{1, 1}, {3, 1}}, -kInf, 1}, {{{1, 3}, {2, 4}, {3, 5}}, -kInf, 8}});
  miptest::assemble(m);
  // The GUB row y1 + y3 <= 1 holds two positions of the knapsack row: marked; y1 + y2 <= 1
  // holds only one of 3 y1 + 5 y3 <= 7.
  ASSERT_EQ(zanmipgubcovstruct.gubcovrow(1), 1);
  const Model m2({1, 1, 1}, {{{{1, 1}, {2, 1}}, -kInf, 1}, {{{1, 3}, {3, 5}}, -kInf, 7}});
  miptest::reset();
  miptest::assemble(m2);
  ASSERT_EQ(zanmipknapstruct.knaprowcounts, 1);
  EXPECT_EQ(zanmipgubcovstruct.gubcovrow(1), 0);
}

// A random GUB row over at least two of the binaries 1..nb.
Row gubrow(std::mt19937& g, int nb) {
  std::uniform_int_distribution<int> coin(0, 1), form(0, 3);
  Row r;
  int pos = 0, neg = 0;
  while (r.terms.size() < 2) {
    r.terms.clear(), pos = neg = 0;
    for (int j = 1; j <= nb; ++j) {
      if (coin(g) == 0) continue;
      const double v = coin(g) != 0 || form(g) == 0 ? 1.0 : -1.0;
      r.terms.emplace_back(j, v);
      (v < 0 ? neg : pos) += 1;
    }
  }
  switch (form(g)) {
    case 0: r.up = 1 - neg; break;
    case 1: r.lo = pos - 1; break;
    case 2: r.lo = r.up = 1 - neg; break;
    default: r.up = 1 - neg, r.lo = -kInf; break;
  }
  return r;
}

bool holds(const Row& r, const std::vector<double>& p) {
  double s = 0;
  for (const auto& [j, v] : r.terms) s += v * p[static_cast<std::size_t>(j - 1)];
  return s <= r.up + 1e-7 && s >= r.lo - 1e-7;
}

// Random knapsack rows over up to 8 binaries with one to three GUB rows: every cut holds at
// every 0-1 point of all rows, and it is violated at its LP point.
TEST(GubCoverValidity, EveryCutHoldsAtEveryFeasiblePoint) {
  std::mt19937 g(3614);
  std::uniform_int_distribution<int> bins(3, 8), gubs(1, 3), coef(1, 15), sign(0, 4), pick(0, 9);
  std::uniform_real_distribution<double> u(0, 1);
  int cuts = 0, violated = 0;
  for (int model = 0; model < 300; ++model) {
    miptest::reset();
    const int nb = bins(g);
    std::vector<Row> rows;
    for (int k = gubs(g); k > 0; --k) rows.push_back(gubrow(g, nb));
    Row knap;
    double total = 0;
    for (int j = 1; j <= nb; ++j) {
      if (pick(g) < 2) continue;
      const double v = (sign(g) == 0 ? -1 : 1) * coef(g);
      knap.terms.emplace_back(j, v);
      total += v > 0 ? v : 0;
    }
    if (knap.terms.size() < 2) continue;
    const double side = std::floor(total * (0.2 + 0.6 * u(g)));
    if (model % 3 == 2) knap.lo = side - total / 2;
    else knap.up = side;
    rows.push_back(knap);
    const Model m(std::vector<int>(static_cast<std::size_t>(nb), 1), rows);
    miptest::assemble(m);
    std::vector<std::vector<double>> feasible;
    for (const std::vector<double>& p : miptest::binarypoints(nb)) {
      bool all = true;
      for (const Row& r : rows) all = all && holds(r, p);
      if (all) feasible.push_back(p);
    }
    for (int round = 0; round < 4; ++round) {
      // An LP point satisfies the GUB rows: only such a point is surely cut off by the cut.
      std::vector<double> x;
      bool lpfeasible = false;
      for (int tries = 0; tries < 100 && !lpfeasible; ++tries) {
        x.clear();
        for (int j = 0; j < nb; ++j) {
          const int k = pick(g);
          x.push_back(k == 0 ? 0.0 : k == 1 ? 1.0 : k == 2 ? 0.9999995 : u(g));
        }
        lpfeasible = true;
        for (std::size_t r = 0; r + 1 < rows.size(); ++r)
          lpfeasible = lpfeasible && holds(rows[r], x);
      }
      miptest::clearpool();
      zanmipgengubcovcuts_(miptest::array1(x));
      for (const Cut& c : miptest::poolcuts()) {
        ++cuts;
        if (lpfeasible) {
          EXPECT_GE(c.at(x) - c.up, 0.01 - 1e-3) << "model " << model;
          ++violated;
        }
        for (const std::vector<double>& p : feasible)
          ASSERT_LE(c.at(p), c.up + 1e-6) << "model " << model << " round " << round;
      }
    }
  }
  EXPECT_GT(cuts, 50);
  EXPECT_GT(violated, 20);
}

}  // namespace
