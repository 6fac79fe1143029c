// Coefficient reduction: which rows enter the store, the binary and general-integer rules on
// worked rows, the exchange with the node relaxation, and the property that a reduced row keeps
// every integer point of the box that the original row admits.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "mip_test_util.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/mip/zanmipcr.h"
#include "newsolver/mip/zanmipstruct.h"

namespace {

using miptest::kInf;
using miptest::Model;
using miptest::Row;

constexpr int kNode = 2;  // a node below the root: the LP is not touched

Array1<double> vec(const std::vector<double>& v) {
  Array1<double> a;
  EXPECT_EQ(zanmem::zanchksizereal(a, int(v.size())), 0);
  for (int i = 1; i <= int(v.size()); ++i) a(i) = v[std::size_t(i - 1)];
  return a;
}

// The coefficients of reduced row i in store order, with its sides.
struct Stored {
  std::vector<double> a;
  double lr, ur;
};
Stored stored(int i) {
  const ZanSpace& z = zanspace;
  Stored s{{}, z.lrred(i), z.urred(i)};
  for (int p = z.iared(i); p < z.iared(i + 1); ++p) s.a.push_back(z.ared(p));
  return s;
}

// The store position of column j in reduced row i.
int position(int i, int j) {
  const ZanSpace& z = zanspace;
  for (int p = z.iared(i); p < z.iared(i + 1); ++p)
    if (z.jared(p) == j) return p;
  return 0;
}

// The options file is named after the test, so only plain tests may pick crdo 1.
void assemblecr(const Model& m, int crdo) {
  if (crdo != 2) miptest::writeoptions("crdo            " + std::to_string(crdo) + "\n");
  miptest::assemble(m);
}

struct EligibleCase {
  const char* name;
  std::vector<int> types;
  Row row;
  int crdo;
  int rows, elems;
};

const EligibleCase kEligible[] = {
    {"knapsack_row", {1, 1}, {{{1, 3}, {2, 2}}, -kInf, 4}, 2, 1, 2},
    {"equality", {1, 1}, {{{1, 3}, {2, 2}}, 2, 2}, 2, 0, 0},
    {"free_row", {1, 1}, {{{1, 3}, {2, 2}}, -kInf, kInf}, 2, 0, 0},
    {"redundant_over_box", {1, 1}, {{{1, 3}, {2, 2}}, -kInf, 5}, 2, 0, 0},
    {"unit_integers_only", {1, 1, 1}, {{{1, 1}, {2, 1}, {3, 1}}, -kInf, 1}, 2, 0, 0},
    {"general_integers", {2, 2}, {{{1, 3}, {2, 2}}, -kInf, 4}, 2, 1, 2},
    {"continuous_entry_is_no_element", {1, 0}, {{{1, 5}, {2, 1}}, -kInf, 6}, 2, 1, 1},
};

class Eligibility : public miptest::FreshWith<EligibleCase> {};

TEST_P(Eligibility, StoreHoldsTheEligibleRowsAndElements) {
  const EligibleCase& c = GetParam();
  assemblecr(Model(c.types, {c.row}), c.crdo);
  EXPECT_EQ(zanmipcrstate.numredrows, c.rows);
  EXPECT_EQ(zanspace.numredelems, c.elems);
}

INSTANTIATE_TEST_SUITE_P(Mip, Eligibility, ::testing::ValuesIn(kEligible),
                         [](const auto& i) { return std::string(i.param.name); });

class CoefficientReduction : public miptest::Fresh {};

TEST_F(CoefficientReduction, BinariesOnlyLeaveGeneralIntegerRowsOut) {
  assemblecr(Model({2, 2}, {{{{1, 3}, {2, 2}}, -kInf, 4}}), 1);
  EXPECT_EQ(zanmipcrstate.numredrows, 0);
  EXPECT_EQ(zanspace.numredelems, 0);
  miptest::reset();
  assemblecr(Model({2, 1}, {{{{1, 3}, {2, 2}}, -kInf, 4}}), 1);
  EXPECT_EQ(zanmipcrstate.numredrows, 1);
  EXPECT_EQ(zanspace.numredelems, 1);  // the binary's entry only
}

// x1 + 5 x2 <= 6, x2 binary, x1 continuous in [0, 3]: x2 = 1 leaves x1 <= 1.
TEST_F(CoefficientReduction, BinaryRuleTightensTheRow) {
  Model m({1, 0}, {{{{2, 1}, {1, 5}}, -kInf, 6}});
  assemblecr(m, 2);
  ASSERT_EQ(zanmipcrstate.numredrows, 1);
  const Array1<double> lc0 = vec({0, 0}), uc0 = vec({0, 3}), lc1 = vec({1, 0}), uc1 = vec({1, 1});
  EXPECT_TRUE(zancrbin_(1, position(1, 1), 1, lc0, uc0, lc1, uc1, kNode));
  const Stored s = stored(1);
  EXPECT_EQ(s.a, (std::vector<double>{1, 2}));
  EXPECT_EQ(s.ur, 3);
  EXPECT_EQ(zanspace.reducedrow(1), 1);
  // Both slacks now 0: nothing more to gain.
  EXPECT_FALSE(zancrbin_(1, position(1, 1), 1, lc0, uc0, lc1, uc1, kNode));
}

// x1 + 5 x2 <= 12, x1 continuous in [0, 3], x2 general integer in [0, 2].
TEST_F(CoefficientReduction, IntegerRuleTightensTheRow) {
  Model m({2, 0}, {{{{2, 1}, {1, 5}}, -kInf, 12}});
  assemblecr(m, 2);
  ASSERT_EQ(zanmipcrstate.numredrows, 1);
  const Array1<double> lo = vec({0, 0}), up = vec({2, 3}), lc1 = vec({1, 0}), uc1 = vec({2, 3});
  EXPECT_TRUE(zancrint_(1, position(1, 1), 1, lo, up, lc1, uc1, kNode));
  const Stored s = stored(1);
  EXPECT_EQ(s.a, (std::vector<double>{1, 1}));
  EXPECT_EQ(s.ur, 4);
}

TEST_F(CoefficientReduction, ReducedRowReachesTheNodeOnceThenTheRootRowIsBack) {
  Model m({1, 0}, {{{{2, 1}, {1, 5}}, -kInf, 6}});
  assemblecr(m, 2);
  const Array1<double> lc0 = vec({0, 0}), uc0 = vec({0, 3}), lc1 = vec({1, 0}), uc1 = vec({1, 1});
  ASSERT_TRUE(zancrbin_(1, position(1, 1), 1, lc0, uc0, lc1, uc1, kNode));
  int rows = 0, nnz = 0;
  zancrreducedsize(rows, nnz);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(nnz, 2);
  miptest::Buffer b(4, 8);
  zancrreducecuts_(b.a, b.ia, b.ja, b.nnz, b.rows, b.lr, b.ur);
  ASSERT_EQ(b.rows, 1);
  EXPECT_EQ(b.row(1), (std::vector<std::pair<int, double>>{{2, 1}, {1, 2}}));
  EXPECT_EQ(b.ur(1), 3);
  EXPECT_EQ(stored(1).a, (std::vector<double>{1, 5}));
  EXPECT_EQ(stored(1).ur, 6);
  zancrreducedsize(rows, nnz);
  EXPECT_EQ(rows, 0);
}

TEST_F(CoefficientReduction, FoldedReductionIsTheNewRootState) {
  Model m({1, 0}, {{{{2, 1}, {1, 5}}, -kInf, 6}});
  assemblecr(m, 2);
  const Array1<double> lc0 = vec({0, 0}), uc0 = vec({0, 3}), lc1 = vec({1, 0}), uc1 = vec({1, 1});
  ASSERT_TRUE(zancrbin_(1, position(1, 1), 1, lc0, uc0, lc1, uc1, kNode));
  zancrreducearoot_();
  zanmipcrresetared_();
  EXPECT_EQ(stored(1).a, (std::vector<double>{1, 2}));
  EXPECT_EQ(stored(1).ur, 3);
}

// Random rows of two or three integer variables (binaries and general integers) with random
// sides and boxes. Each element is reduced in turn from the tightest boxes of its two sides;
// every integer point of the box that satisfies the original row must satisfy the result.
class ReductionSoundness : public miptest::Fresh {};

TEST_F(ReductionSoundness, EveryFeasibleIntegerPointSurvives) {
  std::mt19937 rng(107);
  std::uniform_int_distribution<int> coef(-7, 7), len(2, 3), type(1, 2), lower(-2, 1),
      width(0, 3), kind(0, 2), side(-10, 14);
  int reductions = 0;
  for (int trial = 0; trial < 200; ++trial) {
    miptest::reset();
    const int n = len(rng);
    std::vector<int> types;
    Row row;
    for (int j = 1; j <= n; ++j) {
      types.push_back(type(rng));
      int a = coef(rng);
      if (a == 0) a = 3;
      row.terms.push_back({j, double(a)});
    }
    const int k = kind(rng);
    double lo = k == 1 ? -kInf : side(rng), up = k == 0 ? kInf : side(rng);
    if (lo > up) std::swap(lo, up);
    Model m(types, {{row.terms, lo, up}});
    for (int j = 0; j < n; ++j) {
      if (types[std::size_t(j)] == 1) continue;
      m.xlo[std::size_t(j)] = lower(rng);
      m.xup[std::size_t(j)] = m.xlo[std::size_t(j)] + width(rng);
    }
    assemblecr(m, 2);
    if (zanmipcrstate.numredrows == 0) continue;
    // Integer points of the box and the feasible ones.
    std::vector<std::vector<int>> points(1);
    for (int j = 0; j < n; ++j) {
      std::vector<std::vector<int>> next;
      for (const auto& p : points)
        for (int v = int(m.xlo[std::size_t(j)]); v <= int(m.xup[std::size_t(j)]); ++v) {
          next.push_back(p);
          next.back().push_back(v);
        }
      points.swap(next);
    }
    auto act = [&](const std::vector<int>& p, const std::vector<double>& a) {
      double s = 0;
      for (int j = 0; j < n; ++j) s += a[std::size_t(j)] * p[std::size_t(j)];
      return s;
    };
    std::vector<double> a0;
    for (const auto& t : row.terms) a0.push_back(t.second);
    std::vector<std::vector<int>> feasible;
    for (const auto& p : points)
      if (act(p, a0) >= lo - 1e-9 && act(p, a0) <= up + 1e-9) feasible.push_back(p);
    const Array1<double> ylo = vec(m.xlo), yup = vec(m.xup);
    for (int j = 1; j <= n; ++j) {
      // Tightest boxes of side 0 (x_j at its lower bound) and side 1 (x_j above it).
      const int l = int(m.xlo[std::size_t(j - 1)]);
      Array1<double> lc0 = vec(std::vector<double>(std::size_t(n), 1e9)),
                     uc0 = vec(std::vector<double>(std::size_t(n), -1e9)), lc1 = lc0, uc1 = uc0;
      bool side0 = false, side1 = false;
      for (const auto& p : feasible) {
        const bool one = p[std::size_t(j - 1)] > l;
        (one ? side1 : side0) = true;
        for (int k2 = 1; k2 <= n; ++k2) {
          Array1<double>& L = one ? lc1 : lc0;
          Array1<double>& U = one ? uc1 : uc0;
          L(k2) = std::min(L(k2), double(p[std::size_t(k2 - 1)]));
          U(k2) = std::max(U(k2), double(p[std::size_t(k2 - 1)]));
        }
      }
      if (!side0 || !side1) continue;  // probing fixes such a variable instead
      const int pos = position(1, j);
      const bool binary = types[std::size_t(j - 1)] == 1 || (l == 0 && yup(j) == 1);
      const bool done = binary ? zancrbin_(1, pos, j, lc0, uc0, lc1, uc1, kNode)
                               : zancrint_(1, pos, j, ylo, yup, lc1, uc1, kNode);
      reductions += done ? 1 : 0;
      const Stored s = stored(1);
      for (const auto& p : feasible) {
        ASSERT_GE(act(p, s.a), s.lr - 1e-9) << "trial " << trial << " element " << j;
        ASSERT_LE(act(p, s.a), s.ur + 1e-9) << "trial " << trial << " element " << j;
      }
    }
  }
  EXPECT_GT(reductions, 20);
}

}  // namespace

// Probing calls that end before any probe: the store still returns to the root rows below the
// root, the settings probing changes are back, and nothing is folded into the root rows.
class ProbingGates : public miptest::Fresh {
 protected:
  void SetUp() override {
    miptest::Fresh::SetUp();
    Model m({1, 0}, {{{{2, 1}, {1, 5}}, -kInf, 6}});
    assemblecr(m, 2);
    ZanSpace& z = zanspace;
    z.typeofvar = {};
    ASSERT_EQ(zanmem::zanchksizeint(z.typeofvar, 2), 0);
    z.typeofvar(1) = 1, z.typeofvar(2) = 0;
    const Array1<double> lc0 = vec({0, 0}), uc0 = vec({0, 3}), lc1 = vec({1, 0}),
                         uc1 = vec({1, 1});
    ASSERT_TRUE(zancrbin_(1, position(1, 1), 1, lc0, uc0, lc1, uc1, kNode));
    z.maxredpass = 10;
  }
  int probe(int level) {
    Array1<double> lo = vec({0, 0}), up = vec({1, 3});
    int success = -1;
    zanpcr_(lo, up, 2, 5, success, lo, up, level, 0, kInf);
    EXPECT_EQ(lo(1), 0);
    EXPECT_EQ(up(1), 1);
    EXPECT_EQ(zanspace.maxredpass, 10);
    return success;
  }
};

TEST_F(ProbingGates, LevelNotAMultipleOfPpdoOnlyResetsTheStore) {
  zanspace.ppdo = 19;
  EXPECT_EQ(probe(5), 0);
  EXPECT_EQ(zanspace.reducedrow(1), 0);
  EXPECT_EQ(stored(1).a, (std::vector<double>{1, 5}));
}

TEST_F(ProbingGates, ProbingOffStillResetsTheStoreBelowTheRoot) {
  zanspace.ppdo = 0;
  EXPECT_EQ(probe(3), 0);
  EXPECT_EQ(zanspace.reducedrow(1), 0);
}

TEST_F(ProbingGates, TimeLimitRestoresTheSettingsAndFoldsNothing) {
  zanspace.ppdo = 19;
  zanspace.maxtime = 0;
  EXPECT_EQ(probe(0), 0);
  EXPECT_EQ(zanspace.reducedrow(1), 1);  // still the node's reduction, not the root's
  EXPECT_EQ(zanmipcrstate.firstpcrcall, 1);
}
