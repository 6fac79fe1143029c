// Multilinear partitioning: the biconnected components of a row's variable graph, the groups
// kept whole, and the components the graph partitioner cuts into parts (or keeps as one).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "mult_test_util.h"
#include "newsolver/relax/mult/zanmultparts.h"
#include "newsolver/relax/mult/zanmultwork.h"
#include "relax_test_util.h"

namespace {

using Products = std::vector<std::vector<int>>;
using Groups = std::set<std::set<int>>;

int largest(const Products& p) {
  int n = 0;
  for (const auto& f : p)
    for (int v : f) n = std::max(n, v);
  return n;
}

// The products as the assembly hands them over: starts and factors in zanmultwork.
void handOver(const Products& p) {
  std::vector<int> starts{1}, factors;
  for (const auto& f : p) {
    factors.insert(factors.end(), f.begin(), f.end());
    starts.push_back(static_cast<int>(factors.size()) + 1);
  }
  zanmultwork.startindices = relaxtest::ints(starts);
  zanmultwork.indices = relaxtest::ints(factors);
}

Groups groupsOf(int ngroups) {
  const ZanMultWork& w = zanmultwork;
  Groups out;
  for (int g = 1; g <= ngroups; ++g) {
    std::set<int> terms;
    for (int k = w.startcover(g); k < w.startcover(g + 1); ++k) terms.insert(w.multcover(k));
    out.insert(terms);
  }
  return out;
}

// Every pair of the given variables as one bilinear product each.
void clique(Products& p, const std::vector<int>& vars) {
  for (std::size_t i = 0; i < vars.size(); ++i)
    for (std::size_t j = i + 1; j < vars.size(); ++j) p.push_back({vars[i], vars[j]});
}

std::set<int> range(int from, int to) {
  std::set<int> s;
  for (int k = from; k <= to; ++k) s.insert(k);
  return s;
}

struct PartitionCase {
  const char* name;
  Products (*products)();
  int dense, msize;
  Groups (*groups)();
};

const PartitionCase kPartitions[] = {
    {"path_of_bilinear_products_needs_no_group", [] { return Products{{1, 2}, {2, 3}}; }, 1, 2,
     [] { return Groups{}; }},
    {"triangle_is_one_group", [] { return Products{{1, 2}, {2, 3}, {1, 3}}; }, 1, 2,
     [] { return Groups{{1, 2, 3}}; }},
    {"single_product_is_one_group_whatever_the_size",
     [] { return Products{{1, 2, 3, 4, 5}}; }, 0, 3, [] { return Groups{{1}}; }},
    {"four_cycle_is_one_group_above_the_size", [] { return Products{{1, 2}, {2, 3}, {3, 4}, {4, 1}}; },
     0, 3, [] { return Groups{{1, 2, 3, 4}}; }},
    {"bowtie_gives_its_two_triangles",
     [] { return Products{{1, 2}, {2, 3}, {1, 3}, {3, 4}, {4, 5}, {3, 5}}; }, 1, 2,
     [] { return Groups{{1, 2, 3}, {4, 5, 6}}; }},
    {"two_cliques_are_cut_into_two_parts",
     [] {
       Products p;
       clique(p, {1, 2, 3, 4, 5});
       clique(p, {6, 7, 8, 9, 10});
       p.push_back({5, 6});
       p.push_back({1, 10});
       return p;
     },
     0, 5, [] { return Groups{range(1, 10), range(11, 20)}; }},
    {"complete_graph_of_six_is_kept_as_one_part",
     [] {
       Products p;
       clique(p, {1, 2, 3, 4, 5, 6});
       return p;
     },
     1, 2, [] { return Groups{range(1, 15)}; }},
};

class Partition : public multtest::Fixture, public ::testing::WithParamInterface<PartitionCase> {};

TEST_P(Partition, CoversTheProductsByGroups) {
  const PartitionCase& c = GetParam();
  const Products p = c.products();
  handOver(p);
  int nind = 0;
  for (const auto& f : p) nind += static_cast<int>(f.size());
  const int n = largest(p);
  int ngroups = -1;
  ASSERT_EQ(zanmultpartition_(n, n, static_cast<int>(p.size()), nind, ngroups, c.dense, c.msize),
            0);
  EXPECT_EQ(groupsOf(ngroups), c.groups());
  // Every group is a set of products of the row, none empty.
  for (const std::set<int>& g : groupsOf(ngroups)) {
    EXPECT_FALSE(g.empty());
    EXPECT_GE(*g.begin(), 1);
    EXPECT_LE(*g.rbegin(), static_cast<int>(p.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Mult, Partition, ::testing::ValuesIn(kPartitions),
                         [](const auto& i) { return std::string(i.param.name); });

// A ring of 250 variables with chords: one biconnected component far larger than a group,
// cut with a single part count; every group lists products of the row.
TEST_F(Partition, LargeComponentIsCutIntoGroups) {
  Products p;
  for (int v = 1; v <= 250; ++v) p.push_back({v, v % 250 + 1});
  for (int v = 1; v <= 250; v += 3) p.push_back({v, (v + 7) % 250 + 1});
  for (int v = 2; v <= 250; v += 5) p.push_back({v, (v + 1) % 250 + 1, (v + 2) % 250 + 1});
  handOver(p);
  int nind = 0;
  for (const auto& f : p) nind += static_cast<int>(f.size());
  const int u = static_cast<int>(p.size());
  for (int dense : {0, 1}) {
    int ngroups = -1;
    ASSERT_EQ(zanmultpartition_(250, 250, u, nind, ngroups, dense, 5), 0);
    EXPECT_GT(ngroups, 1);
    for (const std::set<int>& g : groupsOf(ngroups)) {
      ASSERT_FALSE(g.empty());
      EXPECT_GE(*g.begin(), 1);
      EXPECT_LE(*g.rbegin(), u);
      std::set<int> vars;
      for (int t : g) vars.insert(p[static_cast<std::size_t>(t - 1)].begin(),
                                  p[static_cast<std::size_t>(t - 1)].end());
      EXPECT_GE(vars.size(), 3u);
    }
  }
}

class Decomposition : public multtest::Fixture {};

// Term t over the factors f[t - 1]; the components as sets of variables, and each term's.
void decompose(const Products& p, std::vector<std::set<int>>& comps, std::vector<int>& termcomp) {
  std::vector<int> starts{1}, factors;
  for (const auto& f : p) {
    factors.insert(factors.end(), f.begin(), f.end());
    starts.push_back(static_cast<int>(factors.size()) + 1);
  }
  const Array1<int> s = relaxtest::ints(starts), v = relaxtest::ints(factors);
  Array1<int> size, term;
  int ncomp = -1, ok = 0;
  zanmultdecompose_(largest(p), static_cast<int>(p.size()), s, v, size, term, ncomp, ok);
  ASSERT_EQ(ok, 1);
  const ZanMultDecompWork& dw = zanmultdecompwork;
  comps.clear();
  for (int c = 1; c <= ncomp; ++c) {
    std::set<int> vars;
    for (int k = dw.bistart(c); k < dw.bistart(c + 1); ++k) vars.insert(dw.bivarlist(k));
    EXPECT_EQ(static_cast<int>(vars.size()), size(c));
    comps.push_back(vars);
  }
  termcomp.clear();
  for (int t = 1; t <= static_cast<int>(p.size()); ++t) termcomp.push_back(term(t));
}

TEST_F(Decomposition, SplitsAtCutVertices) {
  std::vector<std::set<int>> comps;
  std::vector<int> termcomp;
  // Two triangles at vertex 3, a pendant product and a trilinear product hung on vertex 9.
  decompose({{1, 2}, {2, 3}, {1, 3}, {3, 4}, {4, 5}, {3, 5}, {5, 9}, {9, 11, 12}}, comps,
            termcomp);
  ASSERT_EQ(comps.size(), 4u);
  std::set<std::set<int>> all(comps.begin(), comps.end());
  EXPECT_EQ(all, (std::set<std::set<int>>{{1, 2, 3}, {3, 4, 5}, {5, 9}, {9, 11, 12}}));
  // Each term lies in the component of its factors.
  const std::vector<std::vector<int>> factors{{1, 2}, {2, 3}, {1, 3}, {3, 4},
                                              {4, 5}, {3, 5}, {5, 9}, {9, 11, 12}};
  for (std::size_t t = 0; t < factors.size(); ++t) {
    ASSERT_GE(termcomp[t], 1);
    const std::set<int>& c = comps[static_cast<std::size_t>(termcomp[t] - 1)];
    for (int v : factors[t]) EXPECT_TRUE(c.count(v)) << "term " << t + 1;
  }
}

TEST_F(Decomposition, SeparateGraphsAndCyclesStayWhole) {
  std::vector<std::set<int>> comps;
  std::vector<int> termcomp;
  decompose({{1, 2}, {2, 3}, {3, 4}, {4, 1}, {7, 8}}, comps, termcomp);
  std::set<std::set<int>> all(comps.begin(), comps.end());
  EXPECT_EQ(all, (std::set<std::set<int>>{{1, 2, 3, 4}, {7, 8}}));
  EXPECT_EQ(termcomp[0], termcomp[3]);
  EXPECT_NE(termcomp[0], termcomp[4]);
}

// A component no larger than its target size would be one part: the partitioner, whose
// k-way method fails on a single part, is not asked at all.
TEST_F(Decomposition, OnePartIsNeverAskedOfThePartitioner) {
  int minpart = 0, nparts = -1, ok = 0;
  zanmultadaptivepartition_(5, 0, 0, 0, 10, minpart, nparts, ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(nparts, 0);
}

}  // namespace
