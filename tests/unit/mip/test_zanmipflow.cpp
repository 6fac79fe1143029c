// Flow cover and flow pack cuts: the rounding function, the filing of a cut (tiny and large
// coefficients), the rows that give no cut, and the validity of every cut at every vertex of
// random mixed sets with variable bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "mip_cut_util.h"
#include "mip_test_util.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/mip/zanmipflow.h"
#include "newsolver/mip/zanmiplayer.h"
#include "newsolver/mip/zanmipstruct.h"

// The tests' implication store: the variable bounds of each column.
std::map<int, std::vector<ZanMipVarBound>> flowtestbounds;

void zanmipflowvarbounds(int j, std::vector<ZanMipVarBound>& out) {
  out.clear();
  const auto it = flowtestbounds.find(j);
  if (it != flowtestbounds.end()) out.assign(it->second.rbegin(), it->second.rend());
}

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

// x1 + x2 <= 4 with x_j <= 3 y_j: at y = (2/3, 2/3), x = (2, 2) the cover {x1, x2} with excess
// 2 gives x1 + x2 - y1 - y2 <= 2; with the binaries integral there is no cut.
class FlowRows : public miptest::Fresh {
 protected:
  void SetUp() override {
    miptest::Fresh::SetUp();
    flowtestbounds.clear();
    flowtestbounds[3] = {{1, false, false, 0}};
    flowtestbounds[4] = {{2, false, false, 0}};
  }
  void TearDown() override {
    flowtestbounds.clear();
    miptest::Fresh::TearDown();
  }
  std::vector<Cut> separate(const std::vector<double>& x) {
    Model m({1, 1, 0, 0}, {{{{3, 1}, {4, 1}}, -kInf, 4}});
    m.xup[2] = m.xup[3] = 3;
    miptest::assemble(m);
    miptest::clearpool();
    zanmipgenflowcuts_(m.form(), miptest::array1(m.xlo), miptest::array1(m.xup),
                       miptest::array1(x));
    return miptest::poolcuts();
  }
};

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

// Random rows over up to 5 binaries and 2 continuous variables in [0, 10] whose variable
// bounds tie each to a binary; every flow cut holds at every vertex of the mixed set.
class FlowValidity : public miptest::Fresh {
 protected:
  void TearDown() override {
    flowtestbounds.clear();
    miptest::Fresh::TearDown();
  }
};

struct VarBoundRow {
  int cont, bin;
  bool lower;   // bin at its trigger value implies cont >= v (else cont <= v)
  bool onzero;  // the trigger value is 0 (else 1)
  double v;
};

// The interval of continuous column j at the 0-1 point y (binaries by column), box [0, 10].
void interval(const std::vector<VarBoundRow>& vbs, int j, const std::vector<double>& y,
              double& lo, double& hi) {
  lo = 0, hi = 10;
  for (const VarBoundRow& r : vbs) {
    if (r.cont != j) continue;
    const double b = y[static_cast<std::size_t>(r.bin - 1)];
    const bool on = r.onzero ? b == 0 : b == 1;
    if (!on) continue;
    if (r.lower) lo = std::max(lo, r.v);
    else hi = std::min(hi, r.v);
  }
}

TEST_F(FlowValidity, EveryCutHoldsAtEveryVertex) {
  std::mt19937 g(3610);
  std::uniform_int_distribution<int> bins(1, 5), coef(1, 9), sign(0, 2), coin(0, 1), pick(0, 9);
  std::uniform_real_distribution<double> u(0, 1);
  int cuts = 0, forms = 0;
  for (int model = 0; model < 300; ++model) {
    miptest::reset();
    flowtestbounds.clear();
    const int nb = bins(g), c1 = nb + 1, c2 = nb + 2;
    // Variable bounds: each continuous column tied to one or two binaries.
    std::vector<VarBoundRow> vbs;
    for (int j : {c1, c2}) {
      const int k = 1 + static_cast<int>(u(g) * nb) % nb;
      const double v = std::round(10 * u(g) * 4) / 4;
      vbs.push_back({j, k, coin(g) != 0, coin(g) != 0, v});
      if (coin(g) != 0) vbs.push_back({j, 1 + (k % nb), !vbs.back().lower, false, std::round(8 * u(g))});
    }
    for (const VarBoundRow& r : vbs)
      flowtestbounds[r.cont].push_back({r.bin, !r.onzero, r.lower, r.v});
    // The main row: both continuous columns and some binaries, <=, >= or both.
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
    std::vector<int> types(static_cast<std::size_t>(nb), 1);
    types.push_back(0), types.push_back(0);
    Model m(types, {main});
    m.xup[static_cast<std::size_t>(c1 - 1)] = m.xup[static_cast<std::size_t>(c2 - 1)] = 10;
    miptest::assemble(m);
    ASSERT_EQ(zanmipstruct.rowclass(1), 'Z');
    // The vertices of the mixed set, binary point by binary point.
    std::vector<std::vector<double>> vertices;
    for (std::vector<double> y : miptest::binarypoints(nb)) {
      double l1, h1, l2, h2;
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
      for (double a : {l1, h1})
        for (double b : {l2, h2}) cand.emplace_back(a, b);
      for (double s : {main.lo, main.up}) {
        if (std::fabs(s) >= kInf) continue;
        for (double a : {l1, h1}) cand.emplace_back(a, (s - rest - g1 * a) / g2);
        for (double b : {l2, h2}) cand.emplace_back((s - rest - g2 * b) / g1, b);
      }
      for (const auto& [a, b] : cand) {
        if (a < l1 - 1e-9 || a > h1 + 1e-9 || b < l2 - 1e-9 || b > h2 + 1e-9) continue;
        const double act = rest + g1 * a + g2 * b;
        if (act > main.up + 1e-9 || act < main.lo - 1e-9) continue;
        std::vector<double> p = y;
        p.push_back(a), p.push_back(b);
        vertices.push_back(p);
      }
    }
    for (int round = 0; round < 4; ++round) {
      std::vector<double> x;
      for (int j = 0; j < nb; ++j) {
        const int k = pick(g);
        x.push_back(k == 0 ? 0.0 : k == 1 ? 1.0 : u(g));
      }
      x.push_back(10 * u(g)), x.push_back(10 * u(g));
      miptest::clearpool();
      zanmipgenflowcuts_(m.form(), miptest::array1(m.xlo), miptest::array1(m.xup),
                         miptest::array1(x));
      ++forms;
      for (const Cut& c : miptest::poolcuts()) {
        ++cuts;
        EXPECT_GT(c.at(x) - c.up, 0.01 - 1e-6) << "model " << model;
        for (const std::vector<double>& p : vertices)
          ASSERT_LE(c.at(p), c.up + 1e-6) << "model " << model << " round " << round;
      }
    }
  }
  EXPECT_GT(cuts, 50) << forms;
}

}  // namespace
