// Soundness of the MIP layer's rows on random small models: every GUB row (at most one of its
// literals true, exactly one for a partition) and every knapsack row holds at every 0-1 point
// that satisfies the linear rows, and so does every row a separation round hands over.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "mip_test_util.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/mip/zanmip.h"
#include "newsolver/mip/zanmipgub.h"
#include "newsolver/mip/zanmipknap.h"
#include "newsolver/mip/zanmipstruct.h"

namespace {

using miptest::kInf;
using miptest::Model;
using miptest::Row;

// Coefficients that stress the integer scaling: integers, quarters, thirds, values just off
// an integer (inside and outside the rounding tolerance), tiny and large ones.
double coefficient(std::mt19937& g) {
  std::uniform_int_distribution<int> kind(0, 9), k(1, 9), sign(0, 1);
  const double s = sign(g) != 0 ? -1.0 : 1.0;
  switch (kind(g)) {
    case 0: return s * k(g) / 4.0;
    case 1: return s * k(g) / 3.0;
    case 2: return s * (k(g) - 4e-7);
    case 3: return s * (k(g) + 4e-7);
    case 4: return s * (k(g) - 3e-6);
    case 5: return s * 1e-7;
    case 6: return s * 5e8 * k(g);
    case 7: return s * (k(g) + 0.1);
    default: return s * k(g);
  }
}

// One row over binaries 1..nb (and, sometimes, the continuous column nb + 1).
Row randomrow(std::mt19937& g, int nb, std::vector<std::vector<int>>& points) {
  std::uniform_int_distribution<int> coin(0, 1), shape(0, 5), pick(0, 99);
  std::uniform_int_distribution<int> k(1, 9);
  Row r;
  const int form = shape(g);
  const bool unit = form < 3, nearint = form == 5;
  int pos = 0, neg = 0;
  for (int j = 1; j <= nb; ++j) {
    if (pick(g) < 35) continue;
    // Integers, some just below: a tight point then needs every rounded coefficient's slack.
    double v = unit      ? (coin(g) != 0 ? 1.0 : -1.0)
               : nearint ? (coin(g) != 0 ? 1.0 : -1.0) * (k(g) - 4e-7 * coin(g))
                         : coefficient(g);
    if (unit && pick(g) < 10) v *= 1 + 5e-9;
    r.terms.emplace_back(j, v);
    (v < 0 ? neg : pos) += 1;
  }
  if (pick(g) < 10) r.terms.emplace_back(nb + 1, 2.0);
  // Sides: the packing sides of a unit row, or activities of random points of the row.
  auto activity = [&r](const std::vector<int>& x) {
    double s = 0;
    for (const auto& [j, v] : r.terms) s += j <= static_cast<int>(x.size()) ? v * x[j - 1] : 0;
    return s;
  };
  std::uniform_int_distribution<std::size_t> any(0, points.size() - 1);
  const double a1 = activity(points[any(g)]), a2 = activity(points[any(g)]);
  const double lo = std::min(a1, a2), hi = std::max(a1, a2);
  switch (pick(g) % 6) {
    case 0: r.lo = -kInf, r.up = unit ? 1 - neg : hi; break;
    case 1: r.lo = unit ? pos - 1 : lo, r.up = kInf; break;
    case 2: r.lo = r.up = unit ? (coin(g) != 0 ? 1 - neg : pos - 1) : a1; break;
    case 3: r.lo = lo, r.up = hi; break;
    case 4: r.lo = -kInf, r.up = hi + 0.5 * coin(g); break;
    default: r.lo = lo - 0.5 * coin(g), r.up = kInf; break;
  }
  return r;
}

bool satisfies(const Row& r, const std::vector<int>& x, double cont) {
  double s = 0;
  for (const auto& [j, v] : r.terms) s += j <= static_cast<int>(x.size()) ? v * x[j - 1] : v * cont;
  return s >= r.lo - 1e-12 * (1 + std::fabs(r.lo)) && s <= r.up + 1e-12 * (1 + std::fabs(r.up));
}

// Every 0-1 point of nb binaries.
std::vector<std::vector<int>> allpoints(int nb) {
  std::vector<std::vector<int>> out;
  for (int bits = 0; bits < (1 << nb); ++bits) {
    std::vector<int> x;
    for (int j = 0; j < nb; ++j) x.push_back((bits >> j) & 1);
    out.push_back(x);
  }
  return out;
}

struct Tally {
  std::map<char, int> classes;
  int gubchecks = 0, knapchecks = 0, activeknap = 0;
};

// Checks the layer's rows against every point that satisfies all rows of the model, the
// continuous column anywhere in [0, 3] (its rows give no GUB or knapsack row).
void checkmodel(const Model& m, int nb, Tally& t) {
  const ZanMipStruct& p = zanmipstruct;
  ASSERT_EQ(p.numbins, nb);
  for (int i = 1; i <= m.m - 1; ++i) t.classes[p.rowclass(i)] += 1;
  const ZanMipKnapStruct& k = zanmipknapstruct;
  for (int i = 1; i <= k.knaprowcounts; ++i) t.activeknap += k.knaprowtype(i);
  for (const std::vector<int>& x : allpoints(nb)) {
    bool feasible = false;
    for (double cont : {0.0, 1.5, 3.0}) {
      bool all = true;
      for (const Row& r : m.rows) all = all && satisfies(r, x, cont);
      feasible = feasible || all;
    }
    if (!feasible) continue;
    for (int g = 1; g <= zanmipgubstruct.gubrowcounts; ++g) {
      int sum = 0;
      for (int l : miptest::gubliterals(g)) sum += miptest::literalvalue(l, x);
      EXPECT_LE(sum, 1) << "GUB row " << g;
      t.gubchecks += 1;
    }
    for (int i = 1; i <= k.knaprowcounts; ++i) {
      const miptest::KnapRow r = miptest::knaprow(i);
      long long lhs = 0;
      for (std::size_t e = 0; e < r.literals.size(); ++e)
        lhs += static_cast<long long>(r.coefs[e]) * miptest::literalvalue(r.literals[e], x);
      EXPECT_LE(lhs, r.rhs) << "knapsack row " << i;
      t.knapchecks += 1;
    }
    // A partition row: its literals sum to exactly one.
    if (m.rows.size() == 1 && (p.rowclass(1) == 'A' || p.rowclass(1) == 'C') &&
        zanmipgubstruct.gubrowcounts == 1) {
      int sum = 0;
      for (int l : miptest::gubliterals(1)) sum += miptest::literalvalue(l, x);
      EXPECT_EQ(sum, 1);
    }
  }
}

// The rows of a separation round at a random point of the box, at the root and below it.
void checkround(const Model& m, int nb, std::mt19937& g, int node) {
  auto array = [](const auto& v) {
    using T = typename std::decay_t<decltype(v)>::value_type;
    Array1<T> out;
    if constexpr (std::is_same_v<T, int>) {
      EXPECT_EQ(zanmem::zanchksizeint(out, static_cast<int>(v.size())), 0);
    } else {
      EXPECT_EQ(zanmem::zanchksizereal(out, static_cast<int>(v.size())), 0);
    }
    for (std::size_t i = 0; i < v.size(); ++i) out(static_cast<int>(i) + 1) = v[i];
    return out;
  };
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<double> x;
  for (int j = 1; j <= m.n(); ++j) x.push_back(j <= nb ? u(g) : 3 * u(g));
  const Array1<double> a = array(m.a), lr = array(m.lr), ur = array(m.ur), xs = array(x);
  const Array1<double> lo = array(m.xlo), up = array(m.xup);
  const Array1<int> ia = array(m.ia), ja = array(m.ja);
  miptest::Buffer b(4, 16);
  zanmipgencuts_(m.n(), b.a, b.ia, b.ja, b.rows, b.nnz, b.lr, b.ur, lo, up, xs, a, ia, ja, lr, ur,
                 b.glob, b.cntmax, b.nnzmax, node, 1);
  for (const std::vector<int>& p : allpoints(nb)) {
    bool all = true;
    for (const Row& r : m.rows) all = all && satisfies(r, p, 0);
    if (!all) continue;
    for (int r = 1; r <= b.rows; ++r) {
      double s = 0;
      for (const auto& [j, v] : b.row(r)) s += j <= nb ? v * p[j - 1] : 0;
      EXPECT_GE(s, b.lr(r) - 1e-9);
      EXPECT_LE(s, b.ur(r) + 1e-9);
    }
  }
}

class Validity : public miptest::FreshWith<int> {};

TEST_P(Validity, EveryRowHoldsAtEveryFeasiblePoint) {
  std::mt19937 g(static_cast<unsigned>(GetParam()));
  std::uniform_int_distribution<int> bins(2, 6), rows(1, 3);
  Tally t;
  for (int model = 0; model < 1500; ++model) {
    miptest::reset();
    const int nb = bins(g);
    std::vector<std::vector<int>> points = allpoints(nb);
    std::vector<Row> linear;
    const int count = model % 2 == 0 ? 1 : rows(g);
    for (int r = 0; r < count; ++r) linear.push_back(randomrow(g, nb, points));
    std::vector<int> types(static_cast<std::size_t>(nb), 1);
    types.push_back(0);  // the continuous column
    const Model m(types, linear);
    miptest::assemble(m);
    checkmodel(m, nb, t);
    checkround(m, nb, g, model % 3 == 0 ? 2 : 1);
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "seed " << GetParam() << ", model " << model;
      return;
    }
  }
  // The random rows reach every class that gives GUB or knapsack rows.
  for (char c : {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'Z'})
    EXPECT_GT(t.classes[c], 0) << c;
  EXPECT_GT(t.gubchecks, 1000);
  EXPECT_GT(t.knapchecks, 1000);
  EXPECT_GT(t.activeknap, 100);
}

INSTANTIATE_TEST_SUITE_P(Mip, Validity, ::testing::Values(1, 2, 3, 4));

}  // namespace
