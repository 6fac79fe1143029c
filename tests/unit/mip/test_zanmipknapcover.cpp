// Knapsack cover cuts: the cover, its minimal form, the lifting of fractional literals, of
// literals at one and at zero, complemented literals in the pool, and the validity of every
// cut at every 0-1 point of random rows.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mip_cut_util.h"
#include "mip_test_util.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/mip/zanmipknap.h"
#include "newsolver/mip/zanmipknapcover.h"
#include "newsolver/mip/zanmipstruct.h"

namespace {

using miptest::Cut;
using miptest::kInf;
using miptest::Model;
using miptest::Row;

struct CoverCase {
  const char* name;
  Row row;                          // over binaries 1..n
  std::vector<double> x;            // the LP point
  std::vector<std::pair<int, double>> terms;  // the cut in the pool; none when empty
  double up;
};

const CoverCase kCovers[] = {
    // Stored as 3y1 + 4y2 + 4y3 <= 7: the greedy leaves y1 out, {y2, y3} is the cover and
    // lifting y1 gives it nothing.
    {"cover_of_the_two_heavy_items", {{{1, 3}, {2, 4}, {3, 5}}, -kInf, 8}, {0.6, 0.6, 0.6},
     {{2, 1}, {3, 1}}, 1},
    // y1 counts as one: out of the capacity for the cover {y2, y3}, lifted back with
    // coefficient 1; y4 at zero is then lifted in too.
    {"literal_at_one_lifted_back", {{{1, 3}, {2, 3}, {3, 3}, {4, 2}}, -kInf, 7},
     {0.9999995, 0.6, 0.6, 0}, {{2, 1}, {3, 1}, {1, 1}, {4, 1}}, 2},
    // 3y1 + 4(1 - y2) + 4y3 <= 7: the cover (1 - y2) + y3 <= 1 reads -y2 + y3 <= 0.
    {"complement_on_its_binary", {{{1, 3}, {2, -4}, {3, 4}}, -kInf, 3}, {0.6, 0.4, 0.6},
     {{2, -1}, {3, 1}}, 0},
    // Violated by 0.0: not kept.
    {"too_little_violation", {{{1, 3}, {2, 4}, {3, 5}}, -kInf, 8}, {0.5, 0.5, 0.5}, {}, 0},
    // With y4 at one the candidates y2, y3 weigh 4 = b + 1: no cover, and the heavier y1
    // alone forms y1 <= 0; y4 lifted back gives y1 + y4 <= 1.
    {"heavy_fraction_without_cover", {{{1, 4}, {2, 2}, {3, 2}, {4, 3}}, -kInf, 6},
     {0.5, 0.3, 0.3, 1}, {{1, 1}, {4, 1}}, 1},
};

class KnapCover : public miptest::FreshWith<CoverCase> {};

TEST_P(KnapCover, CutInThePool) {
  const CoverCase& c = GetParam();
  const Model m(std::vector<int>(c.x.size(), 1), {c.row});
  miptest::assemble(m);
  miptest::clearpool();
  zanmipgenknapcuts_(miptest::array1(c.x));
  const std::vector<Cut> cuts = miptest::poolcuts();
  if (c.terms.empty()) {
    EXPECT_TRUE(cuts.empty());
    return;
  }
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_EQ(cuts[0].terms, c.terms);
  EXPECT_DOUBLE_EQ(cuts[0].up, c.up);
  EXPECT_EQ(cuts[0].lo, -zanspace.infinity);
  EXPECT_TRUE(cuts[0].global);
  EXPECT_EQ(zanmipknapstruct.nknapcutsgen, 1);
}

INSTANTIATE_TEST_SUITE_P(Mip, KnapCover, ::testing::ValuesIn(kCovers),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(KnapGreedy, TakesBestRatioFirstAndSkipsWhatDoesNotFit) {
  miptest::reset();
  zanmipstruct.numbins = 4;
  ZanMipKnapStruct& k = zanmipknapstruct;
  for (Array1<int>* a : {&k.knapix, &k.knapcoef, &k.knapsol}) ASSERT_EQ(zanmem::zanchksizeint(*a, 4), 0);
  ASSERT_EQ(zanmem::zanchksizereal(k.knapratio, 4), 0);
  const Array1<double> profit = miptest::array1({0.4, 0.9, 0.3, 0.3});
  Array1<int> weight;
  ASSERT_EQ(zanmem::zanchksizeint(weight, 4), 0);
  const int w[] = {3, 2, 1, 3};
  for (int j = 1; j <= 4; ++j) weight(j) = w[j - 1];
  Array1<int> choice;
  ASSERT_EQ(zanmem::zanchksizeint(choice, 4), 0);
  // Ratios 0.133, 0.45, 0.3, 0.1: item 2 (2), item 3 (3), item 1 refused, item 4 refused.
  knapsack_subproblem_greedy_(4, profit, weight, 4, choice);
  EXPECT_EQ(choice(1), 0);
  EXPECT_EQ(choice(2), 1);
  EXPECT_EQ(choice(3), 1);
  EXPECT_EQ(choice(4), 0);
  miptest::reset();
}

// Random knapsack rows over up to 8 binaries at random LP points: every cut holds at every
// 0-1 point of the row and is violated at the point it was separated from by at least 0.01.
TEST(KnapCoverValidity, EveryCutHoldsAtEveryFeasiblePoint) {
  std::mt19937 g(36);
  std::uniform_int_distribution<int> bins(2, 8), coef(1, 12), sign(0, 5), pick(0, 9);
  std::uniform_real_distribution<double> u(0, 1);
  int cuts = 0;
  for (int model = 0; model < 300; ++model) {
    miptest::reset();
    const int nb = bins(g);
    Row r;
    double total = 0;
    for (int j = 1; j <= nb; ++j) {
      const double v = (sign(g) == 0 ? -1 : 1) * coef(g);
      r.terms.emplace_back(j, v);
      total += v > 0 ? v : 0;
    }
    const double side = std::floor(total * (0.3 + 0.5 * u(g)));
    if (model % 4 == 3) r.lo = side - total / 2, r.up = kInf;
    else r.up = side;
    const Model m(std::vector<int>(static_cast<std::size_t>(nb), 1), {r});
    miptest::assemble(m);
    for (int round = 0; round < 4; ++round) {
      std::vector<double> x;
      for (int j = 0; j < nb; ++j) {
        const int k = pick(g);
        x.push_back(k == 0 ? 0.0 : k == 1 ? 1.0 : k == 2 ? 0.9999995 : u(g));
      }
      miptest::clearpool();
      zanmipgenknapcuts_(miptest::array1(x));
      for (const Cut& c : miptest::poolcuts()) {
        ++cuts;
        EXPECT_GE(c.at(x) - c.up, 0.01 - 1e-9) << "model " << model;
        for (const std::vector<double>& p : miptest::binarypoints(nb)) {
          double s = 0;
          for (const auto& [j, v] : r.terms) s += v * p[static_cast<std::size_t>(j - 1)];
          if (s > r.up + 1e-9 || s < r.lo - 1e-9) continue;
          ASSERT_LE(c.at(p), c.up + 1e-6) << "model " << model << " round " << round;
        }
      }
    }
  }
  EXPECT_GT(cuts, 100);
}

}  // namespace
