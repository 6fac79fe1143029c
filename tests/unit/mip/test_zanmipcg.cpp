// Conflict graph: edges, the consequences of a true literal with and without the second-degree
// pass, binary fixing, probing's store, the root copy, and soundness over random 0-1 rows.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "mip_test_util.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/mip/zanmip.h"
#include "newsolver/mip/zanmipcg.h"
#include "newsolver/mip/zanmipstruct.h"

namespace {

using miptest::kInf;
using miptest::Model;
using miptest::Row;

// Binaries a = 1, b = 2, d = 3, e = 4 (columns 1..4); literal numbins + k is x_k = 0.
constexpr int kBins = 4;
constexpr int kA = 1, kB = 2, kD = 3;
int zero(int k) { return kBins + k; }

struct Box {
  Array1<double> lo, up;
  explicit Box(int n) {
    EXPECT_EQ(zanmem::zanchksizereal(lo, n), 0);
    EXPECT_EQ(zanmem::zanchksizereal(up, n), 0);
    for (int j = 1; j <= n; ++j) lo(j) = 0, up(j) = 1;
  }
};

// Four binaries, no rows with GUB structure: the graph holds only the edges a test adds.
class ConflictGraph : public miptest::Fresh {
 protected:
  void SetUp() override {
    miptest::Fresh::SetUp();
    miptest::assemble(Model({1, 1, 1, 1}, {{{{1, 2}, {2, 3}, {3, 5}}, -kInf, 9}}));
    ASSERT_EQ(zanmipstruct.numbins, kBins);
    ASSERT_EQ(zanmipcgstruct.maxcgelem, 1000);
    zanspace.typeofvar = {};
    ASSERT_EQ(zanmem::zanchksizeint(zanspace.typeofvar, kBins), 0);
    for (int j = 1; j <= kBins; ++j) zanspace.typeofvar(j) = 1;
  }
};

TEST_F(ConflictGraph, EmptyGraphChangesNothing) {
  Box b0(kBins), b1(kBins);
  loadconflictgraph_(kA, kBins, b0.lo, b0.up, b1.lo, b1.up);
  int result = -1;
  zanmipbinaryfix_(kA, 1, 0, b1.lo, b1.up, result);
  EXPECT_EQ(result, 0);
  for (int j = 1; j <= kBins; ++j) {
    EXPECT_EQ(b0.lo(j), 0);
    EXPECT_EQ(b0.up(j), 1);
    EXPECT_EQ(b1.lo(j), 0);
    EXPECT_EQ(b1.up(j), 1);
  }
}

TEST_F(ConflictGraph, OneEdgeFixesTheOtherSideOnly) {
  storecgconflict_(kA, kB);  // not both a = 1 and b = 1
  EXPECT_EQ(cgadjcheck2_(kA, kB), 1);
  EXPECT_EQ(cgadjcheck2_(kB, kA), 1);
  EXPECT_EQ(cgadjcheck2_(kA, kD), 0);
  Box one(kBins), none(kBins);
  int result = -1;
  zanmipbinaryfix_(kA, 1, 0, one.lo, one.up, result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(one.up(kB), 0);
  EXPECT_EQ(one.up(kA), 1);  // the fixed column itself is the caller's
  zanmipbinaryfix_(kA, 0, 0, none.lo, none.up, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(none.up(kB), 1);
}

TEST_F(ConflictGraph, SecondDegreePassDerivesAnEdge) {
  storecgconflict_(kA, zero(kB));  // a = 1 forces b = 1
  storecgconflict_(kB, kD);        // b = 1 forces d = 0
  Box off(kBins);
  int result = 0;
  zanmipbinaryfix_(kA, 1, 0, off.lo, off.up, result);
  EXPECT_EQ(off.lo(kB), 1);
  EXPECT_EQ(off.up(kD), 1);
  EXPECT_EQ(cgadjcheck2_(kA, kD), 0);

  Box on(kBins);
  zanmipbinaryfix_(kA, 1, 1, on.lo, on.up, result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(on.lo(kB), 1);
  EXPECT_EQ(on.up(kD), 0);
  EXPECT_EQ(cgadjcheck2_(kA, kD), 1);
  EXPECT_EQ(zanmipcgstruct.totalnumcgs, 1);
}

TEST_F(ConflictGraph, AlreadyFixedLiteralIsNoChangeAndNoEdge) {
  storecgconflict_(kA, zero(kB));
  storecgconflict_(kB, kD);
  Box box(kBins);
  box.lo(kB) = 1;
  box.up(kD) = 0;
  int result = -1;
  zanmipbinaryfix_(kA, 1, 1, box.lo, box.up, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(cgadjcheck2_(kA, kD), 0);
}

TEST_F(ConflictGraph, RootCopyHidesNodeEdges) {
  for (int k = 0; k < 20; ++k) storecgconflict_(kA, kB);  // 40 slots
  storerootcg_();
  for (int k = 0; k < 5; ++k) storecgconflict_(kD, kB);  // 10 more at a node
  EXPECT_EQ(zanmipcgstruct.numcgelem, 50);
  loadrootcg_();
  EXPECT_EQ(zanmipcgstruct.numcgelem, 40);
  EXPECT_EQ(cgadjcheck2_(kD, kB), 0);
  EXPECT_EQ(cgadjcheck2_(kA, kB), 1);
  loadrootcg_();
  EXPECT_EQ(zanmipcgstruct.numcgelem, 40);
}

TEST_F(ConflictGraph, GrowsByDoublingKeepingEdges) {
  for (int k = 0; k < 600; ++k) storecgconflict_(kA, kB);
  storecgconflict_(kA, kD);
  EXPECT_EQ(zanmipcgstruct.numcgelem, 1202);
  EXPECT_EQ(zanmipcgstruct.maxcgelem, 2000);
  EXPECT_EQ(cgadjcheck2_(kD, kA), 1);
}

struct ProbeCase {
  const char* name;
  double ub1;  // upper bound of binary b in probe box 1 after the probe
  bool edge;   // {b = 1, a = 1} learned
};

const ProbeCase kProbe[] = {{"drop_to_zero_is_a_conflict", 0.0, true},
                            {"small_drop_is_not", 0.995, false}};

class ProbeStore : public ConflictGraph, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbeStore, LearnsOnlyWhatTheProbeShowed) {
  Box node(kBins), b0(kBins), b1(kBins);
  b1.up(kB) = GetParam().ub1;
  zanmipstorecg_(kA, kBins, node.lo, node.up, b0.lo, b0.up, b1.lo, b1.up);
  EXPECT_EQ(cgadjcheck2_(kB, kA), GetParam().edge ? 1 : 0);
  EXPECT_EQ(zanmipcgstruct.numcgelem, GetParam().edge ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(Mip, ProbeStore, ::testing::ValuesIn(kProbe),
                         [](const auto& i) { return std::string(i.param.name); });

// Random rows over five binaries. The valid conflicts are those no feasible 0-1 point
// violates; a graph of some of them, with the GUB rows of the model, must keep every feasible
// point inside the box a fixing leaves, and every edge the second-degree pass derives must be
// a valid conflict.
class ConflictSoundness : public miptest::Fresh {};

TEST_F(ConflictSoundness, FixingsKeepEveryFeasiblePoint) {
  constexpr int nb = 5;
  std::mt19937 rng(35);
  std::uniform_int_distribution<int> coef(-3, 4), pick(1, 2 * nb), coin(0, 2);
  int checked = 0;
  for (int trial = 0; trial < 60; ++trial) {
    miptest::reset();
    std::vector<Row> rows;
    for (int r = 0; r < 2; ++r) {
      Row row;
      for (int j = 1; j <= nb; ++j)
        if (coin(rng) != 0) row.terms.push_back({j, double(coef(rng))});
      if (row.terms.empty()) row.terms.push_back({1, 1.0});
      row.up = double(coef(rng) + 2);
      rows.push_back(row);
    }
    rows.push_back({{{1, 1}, {2, 1}}, -kInf, 1});  // a GUB row
    Model model(std::vector<int>(nb, 1), rows);
    miptest::assemble(model);
    ASSERT_EQ(zanmipstruct.numbins, nb);
    std::vector<std::vector<int>> feasible;
    for (int mask = 0; mask < (1 << nb); ++mask) {
      std::vector<int> x(nb);
      for (int j = 0; j < nb; ++j) x[std::size_t(j)] = (mask >> j) & 1;
      bool ok = true;
      for (const Row& r : rows) {
        double act = 0;
        for (const auto& [j, v] : r.terms) act += v * x[std::size_t(j - 1)];
        ok = ok && act <= r.up + 1e-9 && act >= r.lo - 1e-9;
      }
      if (ok) feasible.push_back(x);
    }
    auto valid = [&](int u, int v) {
      for (const auto& x : feasible)
        if (miptest::literalvalue(u, x) == 1 && miptest::literalvalue(v, x) == 1) return false;
      return true;
    };
    for (int k = 0; k < 8; ++k) {
      const int u = pick(rng), v = pick(rng);
      if (u != v && valid(u, v)) storecgconflict_(u, v);
    }
    const int before = zanmipcgstruct.numcgelem;
    for (const auto& x : feasible) {
      for (int col = 1; col <= nb; ++col) {
        Box box(nb);
        int result = 0;
        zanmipbinaryfix_(col, x[std::size_t(col - 1)], 1, box.lo, box.up, result);
        for (int j = 1; j <= nb; ++j) {
          ASSERT_LE(box.lo(j), x[std::size_t(j - 1)]) << trial;
          ASSERT_GE(box.up(j), x[std::size_t(j - 1)]) << trial;
        }
        ++checked;
      }
    }
    const ZanMipCgStruct& g = zanmipcgstruct;
    for (int s = before + 1; s <= g.numcgelem; s += 2)
      EXPECT_TRUE(valid(g.cgadj(s), g.cgadj(s + 1))) << trial;
  }
  EXPECT_GT(checked, 300);
}

}  // namespace
