// Flow cover and flow pack cuts: the rounding function, the filing of a cut (tiny and large
// coefficients), the variable bounds from the implication store, the rows that give no cut,
// and the validity of every cut at every feasible point of random mixed sets with variable
// bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "mip_cut_util.h"
#include "mip_test_util.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/mip/zanmipflow.h"
#include "newsolver/mip/zanmipimpl.h"
#include "newsolver/mip/zanmiplayer.h"
#include "newsolver/mip/zanmipstruct.h"

namespace {

using miptest::Cut;
using miptest::kInf;
using miptest::Model;
using miptest::Row;

struct MirCase {
  double z, f, value;
};

TEST(FlowMir, RoundsDownAndKeepsTheFractionPastF) {
  const MirCase cases[] = {{3, 0.5, 3}, {-2, 0.3, -2}, {2.5, 0.75, 2}, {2.9, 0.5, 2.8},
                           {-0.5, 0.25, -1 + 0.25 / 0.75}, {0.1, 0.9, 0}};
  for (const MirCase& c : cases) EXPECT_NEAR(zanmipflowmir_(c.z, c.f), c.value, 1e-12) << c.z;
}

// A cut over columns 1 and 2 filed with the given coefficients; col 2 has the given bounds.
struct FileCase {
  const char* name;
  double a1, a2, lo2, up2;
  std::vector<std::pair<int, double>> terms;  // empty: dropped
  double up;
};

const FileCase kFiles[] = {
    {"kept_as_it_is", 3, -2, 0, 5, {{1, 3}, {2, -2}}, 4 + 1e-8},
    {"large_range_scaled_to_1e7", 1e9, 20, 0, 5, {{1, 1e7}, {2, 0.2}}, 4 / 100.0 + 1e-8},
    {"range_past_1e8_dropped", 1e9, 5, 0, 5, {}, 0},
    {"negligible_left_out", 3, 1e-16, -1e40, 5, {{1, 3}}, 4 + 1e-8},
    {"tiny_with_infinite_bound_drops_the_cut", 3, 1e-9, -1e40, 5, {}, 0},
    // The bound term of the tiny coefficient moves to the side and the coefficient goes.
    {"tiny_gives_its_bound_term", 3, 1e-9, 2, 5, {{1, 3}}, 4 - 2e-9 + 1e-8},
    {"tiny_negative_takes_the_upper_bound", 3, -1e-9, 2, 5, {{1, 3}}, 4 + 5e-9 + 1e-8},
};

class FlowFiling : public miptest::FreshWith<FileCase> {};

TEST_P(FlowFiling, CutInThePool) {
  const FileCase& c = GetParam();
  const Model m({1, 0}, {{{{1, 1}, {2, 1}}, -kInf, 4}});
  miptest::assemble(m);
  ZanMipFlowStruct& s = zanmipflowstruct;
  ASSERT_GT(s.flowcuta.size(), 3);
  s.flowcutnnz = 3;
  s.flowcuta(1) = c.a1, s.flowcutj(1) = 1;
  s.flowcuta(2) = 7, s.flowcutj(2) = -1;  // an arc without a literal: no entry
  s.flowcuta(3) = c.a2, s.flowcutj(3) = 2;
  s.flowcutrhs = 4;
  miptest::clearpool();
  zanmipflowcutaddtopool_(miptest::array1({0, c.lo2}), miptest::array1({1, c.up2}));
  const std::vector<Cut> cuts = miptest::poolcuts();
  if (c.terms.empty()) {
    EXPECT_TRUE(cuts.empty());
    return;
  }
  ASSERT_EQ(cuts.size(), 1u);
  ASSERT_EQ(cuts[0].terms.size(), c.terms.size());
  for (std::size_t e = 0; e < c.terms.size(); ++e) {
    EXPECT_EQ(cuts[0].terms[e].first, c.terms[e].first);
    EXPECT_NEAR(cuts[0].terms[e].second, c.terms[e].second, 1e-12 * std::fabs(c.terms[e].second));
  }
  EXPECT_NEAR(cuts[0].up, c.up, 1e-15);
  EXPECT_FALSE(cuts[0].global);
  EXPECT_EQ(cuts[0].lo, -zanspace.infinity);
}

INSTANTIATE_TEST_SUITE_P(Mip, FlowFiling, ::testing::ValuesIn(kFiles),
                         [](const auto& i) { return std::string(i.param.name); });

// x1 + x2 <= 4 with x_j <= 3 y_j (rows x_j - 3 y_j <= 0, which the implication store reads as
// y_j = 0 implies x_j <= 0): at y = (2/3, 2/3), x = (2, 2) the cover {x1, x2} with excess 2
// gives x1 + x2 - y1 - y2 <= 2; with the binaries integral there is no cut.
class FlowRows : public miptest::Fresh {
 protected:
  std::vector<Cut> separate(const std::vector<double>& x) {
    Model m({1, 1, 0, 0}, {{{{3, 1}, {4, 1}}, -kInf, 4}, {{{3, 1}, {1, -3}}, -kInf, 0},
                           {{{4, 1}, {2, -3}}, -kInf, 0}});
    m.xup[2] = m.xup[3] = 3;
    miptest::assemble(m);
    miptest::clearpool();
    zanmipgenflowcuts_(m.form(), miptest::array1(m.xlo), miptest::array1(m.xup),
                       miptest::array1(x));
    return miptest::poolcuts();
  }
};

TEST_F(FlowRows, VariableBoundsComeFromTheImplicationStore) {
  Model m({1, 1, 0, 0}, {{{{3, 1}, {4, 1}}, -kInf, 4}, {{{3, 1}, {1, -3}}, -kInf, 0},
                         {{{4, 1}, {2, -3}}, -kInf, 0}});
  m.xup[2] = m.xup[3] = 3;
  miptest::assemble(m);
  std::vector<ZanMipVarBound> vb;
  zanmipflowvarbounds(3, vb);
  ASSERT_EQ(vb.size(), 1u);
  EXPECT_EQ(vb[0].binary, 1);
  EXPECT_FALSE(vb[0].one);
  EXPECT_FALSE(vb[0].lower);
  EXPECT_EQ(vb[0].value, 0);
  zanmipflowvarbounds(1, vb);  // a binary column triggers implications, it has no bounds
  EXPECT_TRUE(vb.empty());
  // Implications a probe stores join the newest first; the root heads hide them again.
  storerootimpl2_();
  storeimplication2_(2, 3, 1.5, true, true);
  zanmipflowvarbounds(3, vb);
  ASSERT_EQ(vb.size(), 2u);
  EXPECT_EQ(vb[0].binary, 2);
  EXPECT_TRUE(vb[0].one && vb[0].lower);
  EXPECT_EQ(vb[0].value, 1.5);
  loadrootimpl2_();
  zanmipflowvarbounds(3, vb);
  EXPECT_EQ(vb.size(), 1u);
}

TEST_F(FlowRows, FractionalBinariesGiveTheFlowCoverIntegralOnesNone) {
  const std::vector<Cut> cuts = separate({2.0 / 3, 2.0 / 3, 2, 2});
  ASSERT_FALSE(cuts.empty());
  std::vector<std::pair<int, double>> terms = cuts[0].terms;
  std::sort(terms.begin(), terms.end());
  ASSERT_EQ(terms.size(), 4u);
  const double want[] = {-1, -1, 1, 1};
  for (int e = 0; e < 4; ++e) {
    EXPECT_EQ(terms[static_cast<std::size_t>(e)].first, e + 1);
    EXPECT_NEAR(terms[static_cast<std::size_t>(e)].second, want[e], 1e-12);
  }
  EXPECT_NEAR(cuts[0].up, 2, 1e-7);
  EXPECT_TRUE(separate({0.99995, 0.00005, 3, 0}).empty());
}

// The same row with an outflow x5 without upper bound, x1 + x2 - x5 <= 4: the outflow joins
// the cut as -x5, and its infinite capacity does not widen the cut's side.
TEST_F(FlowRows, OutflowWithoutUpperBoundKeepsTheCutTight) {
  Model m({1, 1, 0, 0, 0}, {{{{3, 1}, {4, 1}, {5, -1}}, -kInf, 4}, {{{3, 1}, {1, -3}}, -kInf, 0},
                            {{{4, 1}, {2, -3}}, -kInf, 0}});
  m.xup[2] = m.xup[3] = 3;
  miptest::assemble(m);
  miptest::clearpool();
  const std::vector<double> x = {2.0 / 3, 2.0 / 3, 2, 2, 0};
  zanmipgenflowcuts_(m.form(), miptest::array1(m.xlo), miptest::array1(m.xup),
                     miptest::array1(x));
  const std::vector<Cut> cuts = miptest::poolcuts();
  ASSERT_FALSE(cuts.empty());
  EXPECT_NEAR(cuts[0].up, 2, 1e-7);
  bool outflow = false;
  for (const auto& [j, v] : cuts[0].terms) outflow = outflow || (j == 5 && v == -1);
  EXPECT_TRUE(outflow);
}

// A row whose coefficients lie 1e9 apart (-8, 5.1, 5.0000004, 1e-7, -4.5e9 on binaries, 2 on a
// continuous column in [0, 3]): the divisor of the rounding is near 4.5e9 and the excess near 3,
// and a cut built without room for the round-off cut off the feasible point y = (1, 1, 0, 0, 0),
// x = 0 by 2.3e-7.
TEST_F(FlowRows, WideCoefficientRangeKeepsEveryFeasiblePoint) {
  const Row wide{{{1, -7.9999969999999996}, {2, 5.0999999999999996}, {3, 5.0000004000000002},
                  {4, 9.9999999999999995e-08}, {5, -4500000000}, {6, 2}},
                 -4500000002.9999962, -2.8999969999999999};
  const Row other{{{2, 5}, {3, 7}, {4, -0.99999959999999999}, {5, -7}, {6, 2}},
                  4.0000004000000002, 7};
  Model m({1, 1, 1, 1, 1, 0}, {wide, other});
  m.xup[5] = 3;
  miptest::assemble(m);
  const std::vector<double> x = {0.33767156614753147, 0.26953612781734537, 0.27436635719748576,
                                 0.26912458595992694, 0.63722612154819069, 0.88959053094101204};
  miptest::clearpool();
  zanmipgenflowcuts_(m.form(), miptest::array1(m.xlo), miptest::array1(m.xup),
                     miptest::array1(x));
  const std::vector<Cut> cuts = miptest::poolcuts();
  ASSERT_FALSE(cuts.empty());
  int checked = 0;
  for (std::vector<double> p : miptest::binarypoints(5)) {
    p.push_back(0);
    for (int step = 0; step <= 12; ++step) {
      p[5] = 0.25 * step;
      bool feasible = true;
      for (const Row& r : {wide, other}) {
        double act = 0;
        for (const auto& [j, v] : r.terms) act += v * p[static_cast<std::size_t>(j - 1)];
        feasible = feasible && act >= r.lo - 1e-9 && act <= r.up + 1e-9;
      }
      if (!feasible) continue;
      ++checked;
      for (const Cut& c : cuts) EXPECT_LE(c.at(p), c.up + 1e-9);
    }
  }
  EXPECT_GT(checked, 0);
}

// Random rows over up to 8 binaries and 2 bounded continuous columns, each continuous column
// tied to one or two binaries by variable-bound rows (x <= 10 y and the like, read by the
// implication store); at random LP points and node boxes every flow cut holds at every
// feasible point of the node box: every 0-1 point with the continuous columns on a grid of
// their intervals (bounds included) and at the vertices of the row.
class FlowValidity : public miptest::Fresh {};

struct VarBoundRow {
  int cont, bin;
  bool lower;   // bin at its trigger value implies cont >= v (else cont <= v)
  bool onzero;  // the trigger value is 0 (else 1)
  double v;
};

// The two-entry row that says it, with cont in [L, U].
Row vbrow(const VarBoundRow& r, double L, double U) {
  Row row;
  if (!r.lower && !r.onzero) row.terms = {{r.cont, 1}, {r.bin, U - r.v}}, row.up = U;
  if (!r.lower && r.onzero) row.terms = {{r.cont, 1}, {r.bin, -(U - r.v)}}, row.up = r.v;
  if (r.lower && !r.onzero) row.terms = {{r.cont, 1}, {r.bin, -(r.v - L)}}, row.lo = L;
  if (r.lower && r.onzero) row.terms = {{r.cont, 1}, {r.bin, r.v - L}}, row.lo = r.v;
  return row;
}

// The interval of continuous column j at the 0-1 point y within [lo, hi].
void interval(const std::vector<VarBoundRow>& vbs, int j, const std::vector<double>& y,
              double& lo, double& hi) {
  for (const VarBoundRow& r : vbs) {
    if (r.cont != j) continue;
    const double b = y[static_cast<std::size_t>(r.bin - 1)];
    if (!(r.onzero ? b == 0 : b == 1)) continue;
    if (r.lower) lo = std::max(lo, r.v);
    else hi = std::min(hi, r.v);
  }
}

// Every checked point of the node box [blo, bup] that satisfies the main row.
std::vector<std::vector<double>> feasiblepoints(const Row& main, const std::vector<VarBoundRow>& vbs,
                                                int nb, const std::vector<double>& blo,
                                                const std::vector<double>& bup) {
  const int c1 = nb + 1, c2 = nb + 2;
  std::vector<std::vector<double>> out;
  for (std::vector<double> y : miptest::binarypoints(nb)) {
    bool inbox = true;
    for (int j = 0; j < nb; ++j)
      inbox = inbox && y[static_cast<std::size_t>(j)] >= blo[static_cast<std::size_t>(j)] &&
              y[static_cast<std::size_t>(j)] <= bup[static_cast<std::size_t>(j)];
    if (!inbox) continue;
    double l1 = blo[static_cast<std::size_t>(c1 - 1)], h1 = bup[static_cast<std::size_t>(c1 - 1)];
    double l2 = blo[static_cast<std::size_t>(c2 - 1)], h2 = bup[static_cast<std::size_t>(c2 - 1)];
    interval(vbs, c1, y, l1, h1);
    interval(vbs, c2, y, l2, h2);
    if (l1 > h1 || l2 > h2) continue;
    double rest = 0, g1 = 0, g2 = 0;
    for (const auto& [j, v] : main.terms) {
      if (j == c1) g1 = v;
      else if (j == c2) g2 = v;
      else rest += v * y[static_cast<std::size_t>(j - 1)];
    }
    std::vector<std::pair<double, double>> cand;
    constexpr int kGrid = 6;
    for (int a = 0; a <= kGrid; ++a)
      for (int b = 0; b <= kGrid; ++b)
        cand.emplace_back(l1 + (h1 - l1) * a / kGrid, l2 + (h2 - l2) * b / kGrid);
    for (double side : {main.lo, main.up}) {
      if (std::fabs(side) >= kInf) continue;
      for (double a : {l1, h1}) cand.emplace_back(a, (side - rest - g1 * a) / g2);
      for (double b : {l2, h2}) cand.emplace_back((side - rest - g2 * b) / g1, b);
    }
    for (const auto& [a, b] : cand) {
      if (a < l1 - 1e-9 || a > h1 + 1e-9 || b < l2 - 1e-9 || b > h2 + 1e-9) continue;
      const double act = rest + g1 * a + g2 * b;
      if (act > main.up + 1e-9 || act < main.lo - 1e-9) continue;
      std::vector<double> p = y;
      p.push_back(a), p.push_back(b);
      out.push_back(p);
    }
  }
  return out;
}

TEST_F(FlowValidity, EveryCutHoldsAtEveryFeasiblePoint) {
  std::mt19937 g(3610);
  std::uniform_int_distribution<int> bins(1, 8), coef(1, 9), sign(0, 2), coin(0, 1), pick(0, 9);
  std::uniform_real_distribution<double> u(0, 1);
  const double lows[] = {0, -3, 2}, ups[] = {10, 6};
  int cuts = 0, forms = 0, bounded = 0;
  for (int model = 0; model < 300; ++model) {
    miptest::reset();
    const int nb = bins(g), c1 = nb + 1, c2 = nb + 2;
    const double L = lows[model % 3], U = ups[(model / 3) % 2];
    // Variable bounds: each continuous column tied to one or two binaries; values on a
    // quarter grid of [L, U], the bounds themselves included.
    std::vector<VarBoundRow> vbs;
    for (int j : {c1, c2}) {
      const int k = 1 + static_cast<int>(u(g) * nb) % nb;
      const double v = L + std::round((U - L) * u(g) * 4) / 4;
      vbs.push_back({j, k, coin(g) != 0, coin(g) != 0, v});
      if (coin(g) != 0)
        vbs.push_back({j, 1 + (k % nb), !vbs.back().lower, coin(g) != 0,
                       L + std::round((U - L) * u(g))});
    }
    // The main row first: both continuous columns and some binaries, <=, >= or both.
    Row main;
    for (int j = 1; j <= nb; ++j)
      if (coin(g) != 0) main.terms.emplace_back(j, (sign(g) == 0 ? -1 : 1) * coef(g) * 0.5);
    main.terms.emplace_back(c1, sign(g) == 0 ? -1.0 : 1.0);
    main.terms.emplace_back(c2, (sign(g) == 0 ? -1.0 : 1.0) * (0.5 + coin(g)));
    const double side = std::round(20 * u(g) - 5);
    const int form = static_cast<int>(u(g) * 3);
    if (form == 0) main.up = side;
    else if (form == 1) main.lo = side;
    else main.lo = side - 6, main.up = side;
    std::vector<Row> rows{main};
    for (const VarBoundRow& r : vbs) rows.push_back(vbrow(r, L, U));
    std::vector<int> types(static_cast<std::size_t>(nb), 1);
    types.push_back(0), types.push_back(0);
    Model m(types, rows);
    m.xlo[static_cast<std::size_t>(c1 - 1)] = m.xlo[static_cast<std::size_t>(c2 - 1)] = L;
    m.xup[static_cast<std::size_t>(c1 - 1)] = m.xup[static_cast<std::size_t>(c2 - 1)] = U;
    miptest::assemble(m);
    ASSERT_EQ(zanmipstruct.rowclass(1), 'Z');
    if (zanmipimplstruct.numimpls > 0) ++bounded;
    for (int round = 0; round < 4; ++round) {
      // Rounds 2 and 3 work in a node box: a binary fixed, a continuous range cut down.
      std::vector<double> blo = m.xlo, bup = m.xup;
      if (round >= 2) {
        const int k = 1 + static_cast<int>(u(g) * nb) % nb;
        blo[static_cast<std::size_t>(k - 1)] = bup[static_cast<std::size_t>(k - 1)] = coin(g);
        const std::size_t c = static_cast<std::size_t>(c1 - 1 + coin(g));
        if (coin(g) != 0) blo[c] = L + 0.25 * (U - L);
        else bup[c] = U - 0.25 * (U - L);
      }
      std::vector<double> x;
      for (int j = 0; j < nb; ++j) {
        const int k = pick(g);
        const double v = k == 0 ? 0.0 : k == 1 ? 1.0 : u(g);
        x.push_back(std::clamp(v, blo[static_cast<std::size_t>(j)], bup[static_cast<std::size_t>(j)]));
      }
      for (int j : {c1, c2}) {
        const std::size_t c = static_cast<std::size_t>(j - 1);
        x.push_back(blo[c] + (bup[c] - blo[c]) * u(g));
      }
      const std::vector<std::vector<double>> points = feasiblepoints(main, vbs, nb, blo, bup);
      miptest::clearpool();
      zanmipgenflowcuts_(m.form(), miptest::array1(blo), miptest::array1(bup), miptest::array1(x));
      ++forms;
      for (const Cut& c : miptest::poolcuts()) {
        ++cuts;
        EXPECT_FALSE(c.global);
        EXPECT_GT(c.at(x) - c.up, 0.01 - 1e-6) << "model " << model;
        for (const std::vector<double>& p : points)
          ASSERT_LE(c.at(p), c.up + 1e-6) << "model " << model << " round " << round;
      }
    }
  }
  EXPECT_GT(cuts, 100) << forms;
  EXPECT_GT(bounded, 250);  // the rows gave the implication store its variable bounds
}

}  // namespace
