// Clique cuts: the cliques a round finds on small graphs (pairs, triangles, complemented
// literals, lifting, GUB rows, the threshold, the limit of ten), that only the root's edges are
// used and the node's graph is left as it was, a graph that repeats an edge, and the validity
// of every cut at every feasible 0-1 point of random rows with conflict graphs derived from
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mip_cut_util.h"
#include "mip_test_util.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/mip/zanmip.h"
#include "newsolver/mip/zanmipcg.h"
#include "newsolver/mip/zanmipclq.h"
#include "newsolver/mip/zanmiplayer.h"
#include "newsolver/mip/zanmipstruct.h"

namespace {

using miptest::Cut;
using miptest::kInf;
using miptest::Model;
using miptest::Row;
using Terms = std::vector<std::pair<int, double>>;

// Literal of binary k as the tests write it: k for x = 1, -k for x = 0.
int lit(int k) { return k > 0 ? k : zanmipstruct.numbins - k; }

// Binaries 1..nb and the rows; the layer assembled with its default switches.
void assemblebinaries(int nb, const std::vector<Row>& rows) {
  miptest::assemble(Model(std::vector<int>(static_cast<std::size_t>(nb), 1), rows));
  ASSERT_EQ(zanmipstruct.numbins, nb);
  ASSERT_EQ(zanmipstruct.ready.clq, 1);
}

Terms sorted(Terms t) {
  std::sort(t.begin(), t.end());
  return t;
}

// The graph's heads and slot count, to see that a round leaves them as it found them.
struct GraphState {
  std::vector<int> heads;
  int slots = 0;
  static GraphState now() {
    GraphState s;
    for (int q = 1; q <= zanmipcgstruct.cglast.size(); ++q) s.heads.push_back(zanmipcgstruct.cglast(q));
    s.slots = zanmipcgstruct.numcgelem;
    return s;
  }
  bool operator==(const GraphState&) const = default;
};

std::vector<Cut> separate(const std::vector<double>& x) {
  miptest::clearpool();
  zanmipgencliquecuts_(miptest::array1(x));
  return miptest::poolcuts();
}

struct CliqueCase {
  const char* name;
  int nb;
  std::vector<Row> rows;
  std::vector<std::pair<int, int>> edges;  // root edges, literals as lit() reads them
  std::vector<double> x;
  std::vector<Terms> cuts;                 // the cuts in pool order, terms sorted
  std::vector<double> ups;
};

// A row without GUB structure, so the graph alone gives the conflicts.
const Row kLoose{{{1, 1}, {2, 2}}, -kInf, 3};

const CliqueCase kCliques[] = {
    // No pair passes 1.01; the search from the first literal builds the triangle, the other
    // searches find it again and drop it. The x = 0 literals weigh 0.5 without edges: pruned.
    {"triangle_at_one_half", 3, {kLoose}, {{1, 2}, {1, 3}, {2, 3}}, {0.5, 0.5, 0.5},
     {{{1, 1}, {2, 1}, {3, 1}}}, {1}},
    // The pair is recorded from both ends; the second search finds a duplicate.
    {"pair_at_point_six", 2, {kLoose}, {{1, 2}}, {0.6, 0.6}, {{{1, 1}, {2, 1}}}, {1}},
    {"weight_just_under_the_bar", 2, {kLoose}, {{1, 2}}, {0.505, 0.5}, {}, {}},
    // {x4 = 0, x1 = 1, x2 = 1}: x1 + x2 + (1 - x4) <= 1.
    {"complemented_literal", 4, {kLoose}, {{1, 2}, {1, -4}, {2, -4}}, {0.5, 0.5, 0, 0.2},
     {{{1, 1}, {2, 1}, {4, -1}}}, {0}},
    // x4 at 0 takes no part in the search but conflicts with every member: lifted in.
    {"lifting_a_literal_at_zero", 4, {kLoose},
     {{1, 2}, {1, 3}, {2, 3}, {4, 1}, {4, 2}, {4, 3}}, {0.5, 0.5, 0.5, 0},
     {{{1, 1}, {2, 1}, {3, 1}, {4, 1}}}, {1}},
    // A violated GUB row, but the graph holds no edge: no clique cuts.
    {"gub_row_without_edges", 3, {{{{1, 1}, {2, 1}, {3, 1}}, -kInf, 1}}, {}, {0.5, 0.5, 0.5},
     {}, {}},
    // With some edge in the graph the GUB row's pairs join for the round.
    {"gub_row_with_an_edge_elsewhere", 5, {{{{1, 1}, {2, 1}, {3, 1}}, -kInf, 1}}, {{4, 5}},
     {0.5, 0.5, 0.5, 0, 0}, {{{1, 1}, {2, 1}, {3, 1}}}, {1}},
    // x1 + x2 >= 1 says at most one of x1 = 0, x2 = 0: -x1 - x2 <= -1.
    {"covering_row_as_complements", 4, {{{{1, 1}, {2, 1}}, 1, kInf}}, {{3, 4}},
     {0.4, 0.4, 0, 0}, {{{1, -1}, {2, -1}}}, {-1}},
    // The graph repeats {x1, x3}: counted twice, x3 would look adjacent to x1 and x2 once x2
    // joined, and the invalid x1 + x2 + x3 <= 1 (x2 = x3 = 1 is allowed) would follow.
    {"repeated_edge_counts_once", 3, {kLoose}, {{1, 3}, {1, 3}, {1, 2}}, {0.5, 0.5, 0.5}, {},
     {}},
};

class Cliques : public miptest::FreshWith<CliqueCase> {};

TEST_P(Cliques, CutsInThePool) {
  const CliqueCase& c = GetParam();
  assemblebinaries(c.nb, c.rows);
  for (const auto& [u, v] : c.edges) storecgconflict_(lit(u), lit(v));
  storerootcg_();
  const GraphState before = GraphState::now();
  const std::vector<Cut> cuts = separate(c.x);
  EXPECT_EQ(GraphState::now(), before);
  ASSERT_EQ(cuts.size(), c.cuts.size());
  for (std::size_t k = 0; k < cuts.size(); ++k) {
    EXPECT_EQ(sorted(cuts[k].terms), c.cuts[k]) << "cut " << k;
    EXPECT_DOUBLE_EQ(cuts[k].up, c.ups[k]);
    EXPECT_EQ(cuts[k].lo, -zanspace.infinity);
    EXPECT_TRUE(cuts[k].global);
  }
  EXPECT_EQ(zanmipclqstruct.nclqcutsgen, static_cast<int>(c.cuts.size()));
}

INSTANTIATE_TEST_SUITE_P(Mip, Cliques, ::testing::ValuesIn(kCliques),
                         [](const auto& i) { return std::string(i.param.name); });

class CliqueRound : public miptest::Fresh {};

TEST_F(CliqueRound, StoresAtMostTenCliques) {
  constexpr int kPairs = 11;
  assemblebinaries(2 * kPairs, {kLoose});
  for (int i = 1; i <= kPairs; ++i) storecgconflict_(2 * i - 1, 2 * i);
  storerootcg_();
  const std::vector<Cut> cuts = separate(std::vector<double>(2 * kPairs, 0.6));
  ASSERT_EQ(cuts.size(), 10u);
  std::set<Terms> distinct;
  for (const Cut& c : cuts) {
    ASSERT_EQ(c.terms.size(), 2u);
    EXPECT_EQ(c.terms[0].first % 2 == 1 ? c.terms[0].first + 1 : c.terms[0].first - 1,
              c.terms[1].first);  // each cut is one of the edges
    distinct.insert(sorted(c.terms));
  }
  EXPECT_EQ(distinct.size(), 10u);
}

// Edges learned below the root hold only in that node's box: the round does not use them, and
// afterwards the node's graph, with those edges, is back.
TEST_F(CliqueRound, UsesOnlyTheRootEdgesAndLeavesTheNodeGraph) {
  assemblebinaries(3, {kLoose});
  storecgconflict_(1, 2);
  storerootcg_();
  storecgconflict_(1, 3);  // known at a node only
  storecgconflict_(2, 3);
  const GraphState before = GraphState::now();
  EXPECT_TRUE(separate({0.5, 0.5, 0.5}).empty());
  EXPECT_EQ(GraphState::now(), before);
  EXPECT_EQ(cgadjcheck2_(1, 3), 1);
  EXPECT_EQ(cgadjcheck2_(3, 2), 1);
  // Before the root saved anything there are no root edges at all.
  miptest::reset();
  assemblebinaries(3, {kLoose});
  for (auto [u, v] : {std::pair{1, 2}, {1, 3}, {2, 3}}) storecgconflict_(u, v);
  EXPECT_TRUE(separate({0.5, 0.5, 0.5}).empty());
}

// The cuts of one round, handed over at a node below the root, arrive as global rows.
TEST_F(CliqueRound, HandedOverAsGlobalRowsBelowTheRoot) {
  const Model m({1, 1, 1}, {kLoose});
  miptest::assemble(m);
  for (auto [u, v] : {std::pair{1, 2}, {1, 3}, {2, 3}}) storecgconflict_(u, v);
  storerootcg_();
  zanmipstruct.ready.impl = zanmipstruct.ready.knap = zanmipstruct.ready.gubcov = 0;
  zanmipstruct.ready.flow = 0;
  const std::vector<double> x{0.5, 0.5, 0.5};
  const Array1<double> lo = miptest::array1({0, 0, 0}), up = miptest::array1({1, 1, 1});
  const Array1<double> a = miptest::array1(m.a), lr = miptest::array1(m.lr);
  const Array1<double> ur = miptest::array1(m.ur);
  Array1<int> ia, ja;
  ASSERT_EQ(zanmem::zanchksizeint(ia, static_cast<int>(m.ia.size())), 0);
  ASSERT_EQ(zanmem::zanchksizeint(ja, static_cast<int>(m.ja.size())), 0);
  for (std::size_t i = 0; i < m.ia.size(); ++i) ia(static_cast<int>(i) + 1) = m.ia[i];
  for (std::size_t i = 0; i < m.ja.size(); ++i) ja(static_cast<int>(i) + 1) = m.ja[i];
  miptest::Buffer b(4, 16);
  zanmipgencuts_(3, b.a, b.ia, b.ja, b.rows, b.nnz, b.lr, b.ur, lo, up, miptest::array1(x), a,
                 ia, ja, lr, ur, b.glob, b.cntmax, b.nnzmax, 5, 1);
  ASSERT_EQ(b.rows, 1);
  EXPECT_EQ(sorted(b.row(1)), (Terms{{1, 1}, {2, 1}, {3, 1}}));
  EXPECT_EQ(b.glob(1), 1);
  EXPECT_DOUBLE_EQ(b.ur(1), 1);
}

// ---- Validity over random rows -----------------------------------------------------------

// Every 0-1 point of nb binaries that satisfies the rows.
std::vector<std::vector<int>> feasiblepoints(int nb, const std::vector<Row>& rows) {
  std::vector<std::vector<int>> out;
  for (int bits = 0; bits < (1 << nb); ++bits) {
    std::vector<int> x;
    for (int j = 0; j < nb; ++j) x.push_back((bits >> j) & 1);
    bool all = true;
    for (const Row& r : rows) {
      double s = 0;
      for (const auto& [j, v] : r.terms) s += v * x[static_cast<std::size_t>(j - 1)];
      all = all && s >= r.lo - 1e-9 && s <= r.up + 1e-9;
    }
    if (all) out.push_back(x);
  }
  return out;
}

// A row over some of the binaries: a packing or covering row of +-1 (a GUB row for the
// layer) or a row of small integers with sides from the activities of random points.
Row randomrow(std::mt19937& g, int nb) {
  std::uniform_int_distribution<int> coin(0, 1), pick(0, 99), coef(1, 6);
  Row r;
  const bool unit = pick(g) < 40;
  int pos = 0, neg = 0;
  for (int j = 1; j <= nb; ++j) {
    if (pick(g) < 40) continue;
    const double v = (coin(g) != 0 ? 1.0 : -1.0) * (unit ? 1 : coef(g));
    r.terms.emplace_back(j, v);
    (v < 0 ? neg : pos) += 1;
  }
  if (r.terms.empty()) r.terms.emplace_back(1, 1.0);
  if (unit) {
    if (coin(g) != 0) r.up = 1 - neg;
    else r.lo = pos - 1;
    return r;
  }
  auto activity = [&] {
    double s = 0;
    for (const auto& t : r.terms) s += t.second * coin(g);
    return s;
  };
  const double a1 = activity(), a2 = activity();
  if (coin(g) != 0) r.up = std::max(a1, a2);
  else r.lo = std::min(a1, a2);
  return r;
}

bool bothtrue(int a, int b, const std::vector<int>& x) {
  return miptest::literalvalue(a, x) == 1 && miptest::literalvalue(b, x) == 1;
}

// The root graph: pairs of literals that no feasible point makes both true (some left out,
// some stored twice, with the complements of a binary and self-edges of literals that are
// never true); then edges that do not hold, as if learned at a node.
void buildgraph(std::mt19937& g, int nb, const std::vector<std::vector<int>>& points) {
  std::uniform_int_distribution<int> pick(0, 99);
  const int nl = 2 * nb;
  for (int a = 1; a <= nl; ++a) {
    for (int b = a; b <= nl; ++b) {
      bool conflict = true;
      for (const auto& x : points) conflict = conflict && !bothtrue(a, b, x);
      if (!conflict) continue;
      const bool complements = b == a + nb, self = a == b;
      const int p = pick(g);
      if ((self && p >= 30) || (complements && p >= 20) || (!self && !complements && p >= 75))
        continue;
      storecgconflict_(a, b);
      if (pick(g) < 15) storecgconflict_(b, a);
    }
  }
  storerootcg_();
  std::uniform_int_distribution<int> any(1, nl);
  for (int k = 0; k < 6; ++k) {
    const int a = any(g), b = any(g);
    if (a != b) storecgconflict_(a, b);
  }
}

double randomvalue(std::mt19937& g) {
  std::uniform_int_distribution<int> kind(0, 5);
  std::uniform_real_distribution<double> u(0, 1);
  switch (kind(g)) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 0.3 + 0.4 * u(g);
    default: return u(g);
  }
}

class CliqueValidity : public miptest::FreshWith<int> {};

TEST_P(CliqueValidity, EveryCutHoldsAtEveryFeasiblePointAndIsViolated) {
  std::mt19937 g(static_cast<unsigned>(GetParam()));
  std::uniform_int_distribution<int> bins(2, 8), nrows(1, 3);
  int cuts = 0, complemented = 0, wide = 0;  // wide: more than two literals
  for (int model = 0; model < 300; ++model) {
    miptest::reset();
    const int nb = bins(g);
    std::vector<Row> rows;
    for (int r = nrows(g); r > 0; --r) rows.push_back(randomrow(g, nb));
    const std::vector<std::vector<int>> points = feasiblepoints(nb, rows);
    if (points.empty()) continue;
    assemblebinaries(nb, rows);
    buildgraph(g, nb, points);
    for (int round = 0; round < 4; ++round) {
      std::vector<double> x;
      for (int j = 0; j < nb; ++j) x.push_back(randomvalue(g));
      const GraphState before = GraphState::now();
      for (const Cut& c : separate(x)) {
        ++cuts;
        std::set<int> cols;
        for (const auto& [j, v] : c.terms) {
          cols.insert(j);
          complemented += v < 0 ? 1 : 0;
        }
        wide += c.terms.size() > 2 ? 1 : 0;
        EXPECT_EQ(cols.size(), c.terms.size()) << "a column twice, model " << model;
        EXPECT_TRUE(c.global);
        // The pool receives violated cuts only.
        EXPECT_GT(c.at(x) - c.up, 0.01 - 1e-9) << "model " << model << " round " << round;
        for (const std::vector<int>& p : points) {
          const std::vector<double> pd(p.begin(), p.end());
          ASSERT_LE(c.at(pd), c.up + 1e-6) << "seed " << GetParam() << " model " << model
                                           << " round " << round;
        }
      }
      EXPECT_EQ(GraphState::now(), before);
    }
  }
  RecordProperty("cuts", cuts);
  RecordProperty("complemented", complemented);
  RecordProperty("wide", wide);
  EXPECT_GT(cuts, 1000);
  EXPECT_GT(complemented, 500);
  EXPECT_GT(wide, 300);
}

INSTANTIATE_TEST_SUITE_P(Mip, CliqueValidity, ::testing::Values(11, 12, 13));

}  // namespace
