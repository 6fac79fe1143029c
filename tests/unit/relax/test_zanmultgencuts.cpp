// The multilinear cut rounds on assembled problems. Over random products of mixed-sign boxes,
// sub-boxes with fixed variables and random LP points, every row appended holds at every
// vertex of the node box and at random points of it with the products' exact values. Then the
// limits: two free variables, huge bounds, points on the function, a rescaled small violation,
// a badly scaled row withdrawn, and the family switching itself off for the node.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "mult_test_util.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/relax/mult/zanmult.h"
#include "newsolver/relax/mult/zanmultstruct.h"
#include "relax_test_util.h"

namespace {

using multtest::kInf;
using multtest::Problem;
using zanmultstruct::mult;

// A row buffer with the room the assembly reported for one round.
struct Buffer : relaxtest::RowBuffer {
  explicit Buffer(const multtest::Counts& c)
      : relaxtest::RowBuffer(std::max(c.nrowcut, 1) + 1, std::max(c.nnzcut, 1)) {}
};

using relaxtest::reals;

class MultGenCuts : public multtest::Fixture {
 protected:
  // One cut round at the point x over the node box [lo, up].
  void round(Buffer& b, const std::vector<double>& lo, const std::vector<double>& up,
             const std::vector<double>& x, int r = 1) {
    const Array1<double> l = reals(lo), u = reals(up), p = reals(x);
    const int unused = 0;
    zanmultgencuts_(unused, b.a, b.ia, b.ja, b.nrow, b.nnz, b.lr, b.ur, l, u, p, 1e51, r);
  }
};

// Every row of the buffer at the feasible point v (auxiliaries exact).
void expectholds(const Buffer& b, const std::vector<double>& v, const char* what) {
  for (int k = 1; k <= b.nrow; ++k) {
    const double s = b.activity(k, v), tol = 1e-7 * (1.0 + std::fabs(s));
    EXPECT_GE(s, b.lr(k) - tol) << what << " row " << k;
    EXPECT_LE(s, b.ur(k) + tol) << what << " row " << k;
  }
}

// A random problem: 4..6 originals of mixed-sign bounds, rows of products of three or four
// of them (bounded above, below or both), and a trilinear objective.
Problem randomproblem(std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-3.0, 3.0), w(0.5, 3.0), c(-2.0, 2.0);
  Problem p;
  const int n = 4 + static_cast<int>(rng() % 3);
  for (int i = 0; i < n; ++i) {
    const double lo = u(rng);
    p.var(lo, lo + w(rng));
  }
  auto pick = [&](int k) {
    std::vector<int> v;
    while (static_cast<int>(v.size()) < k) {
      const int x = 1 + static_cast<int>(rng() % static_cast<unsigned>(n));
      if (std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
    }
    return v;
  };
  auto product = [&](const std::vector<int>& f) {
    int w1 = p.prod(f[0], f[1]);
    for (std::size_t i = 2; i < f.size(); ++i) w1 = p.prod(w1, f[i]);
    return w1;
  };
  const int nrows = 1 + static_cast<int>(rng() % 2);
  for (int r = 0; r < nrows; ++r) {
    multtest::Terms terms;
    const int m = 2 + static_cast<int>(rng() % 2);
    for (int t = 0; t < m; ++t) terms.push_back({product(pick(3 + static_cast<int>(rng() % 2))), c(rng)});
    const int side = static_cast<int>(rng() % 3);
    p.row(terms, side == 1 ? -kInf : -5.0, side == 2 ? kInf : 5.0);
  }
  p.objective = {{product(pick(3)), 1.0}};
  return p;
}

TEST_F(MultGenCuts, RandomRowsHoldAtEveryVertexAndPointOfTheNodeBox) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> s(0.0, 1.0), big(-30.0, 30.0);
  int appended = 0, counted = 0;
  for (int trial = 0; trial < 60; ++trial) {
    counted += mult.ncuts;
    zanmultfree_();
    mult = {};
    Problem p = randomproblem(rng);
    p.assemble();
    ASSERT_GT(mult.nelem, 0) << "trial " << trial;
    const int n = p.n(), norig = p.norig;
    for (int node = 0; node < 4; ++node) {
      // A sub-box of the build box, one variable fixed now and then.
      std::vector<double> lo(p.xl), up(p.xu);
      for (int i = 0; i < norig; ++i) {
        const double a = p.xl[i] + s(rng) * (p.xu[i] - p.xl[i]);
        const double b = p.xl[i] + s(rng) * (p.xu[i] - p.xl[i]);
        lo[i] = std::min(a, b), up[i] = std::max(a, b);
        if (rng() % 6 == 0) up[i] = lo[i];
      }
      std::vector<double> x(static_cast<std::size_t>(n));
      for (int i = 0; i < norig; ++i) x[i] = lo[i] + s(rng) * (up[i] - lo[i]);
      for (int j = norig; j < n; ++j) x[j] = big(rng);
      Buffer b(p.counts);
      round(b, lo, up, x);
      ASSERT_LE(b.nrow, p.counts.nrowcut);
      ASSERT_LE(b.nnz, p.counts.nnzcut);
      EXPECT_EQ(b.ia(b.nrow + 1), b.nnz + 1);
      appended += b.nrow;
      for (int code = 0; code < (1 << norig); ++code) {
        std::vector<double> v(static_cast<std::size_t>(norig));
        for (int i = 0; i < norig; ++i) v[i] = (code >> i) & 1 ? up[i] : lo[i];
        expectholds(b, p.evaluate(v), "vertex");
      }
      for (int k = 0; k < 30; ++k) {
        std::vector<double> v(static_cast<std::size_t>(norig));
        for (int i = 0; i < norig; ++i) v[i] = lo[i] + s(rng) * (up[i] - lo[i]);
        expectholds(b, p.evaluate(v), "interior point");
      }
    }
  }
  EXPECT_GT(appended, 100);
  EXPECT_EQ(counted + mult.ncuts, appended);
}

// min x*y*z over a box: one row element, bounded below.
struct Trilinear {
  Problem p;
  int x, y, z, w;
  Trilinear(double xl, double xu, double yl, double yu, double zl, double zu) {
    x = p.var(xl, xu), y = p.var(yl, yu), z = p.var(zl, zu);
    w = p.prod(p.prod(x, y), z);
    p.objective = {{w, 1.0}};
  }
  std::vector<double> point(double a, double b, double c, double wv) const {
    std::vector<double> v = p.evaluate({a, b, c});
    v[static_cast<std::size_t>(w - 1)] = wv;
    return v;
  }
};

TEST_F(MultGenCuts, FacetAtTheUpperCornerAndItsLimits) {
  struct Case {
    const char* name;
    double xu, wpoint;
    int rows;
    double scale;  // the row's coefficients relative to the facet x + y + z - w <= 2
  };
  const Case cases[] = {
      {"violated_facet", 1.0, 0.5, 1, 1.0},
      {"small_violation_rescaled", 1.0, 0.7 - 1e-7, 1, 10.0},
      {"tiny_violation_dropped", 1.0, 0.7 - 1e-9, 0, 0.0},
      {"point_on_the_function", 1.0, 0.729, 0, 0.0},
      {"point_above_a_lower_sum", 1.0, 0.9, 0, 0.0},
      {"huge_bound_skips_the_element", 2e8, 0.5, 0, 0.0},
  };
  for (const Case& c : cases) {
    zanmultfree_();
    mult = {};
    Trilinear t(0, c.xu, 0, 1, 0, 1);
    t.p.assemble();
    ASSERT_EQ(mult.nelem, 1) << c.name;
    ASSERT_EQ(zanmultstruct::elem(1).sense, 1) << c.name;
    Buffer b(t.p.counts);
    std::vector<double> lo(t.p.xl), up(t.p.xu);
    round(b, lo, up, t.point(0.9, 0.9, 0.9, c.wpoint));
    ASSERT_EQ(b.nrow, c.rows) << c.name;
    if (c.rows == 0) {
      EXPECT_EQ(b.nnz, 0) << c.name;
      continue;
    }
    EXPECT_EQ(b.ia(2) - b.ia(1), 4) << c.name;
    for (int e = 1; e <= 4; ++e) {
      const double want = b.ja(e) == t.w ? -c.scale : c.scale;
      EXPECT_NEAR(b.a(e), want, 1e-6 * c.scale) << c.name << " entry " << e;
    }
    EXPECT_NEAR(b.ur(1), 2.0 * c.scale, 1e-6 * c.scale) << c.name;
    EXPECT_LE(b.lr(1), -1e50) << c.name;
    EXPECT_EQ(mult.ncuts, 1) << c.name;
    EXPECT_EQ(mult.ncutsunder, 1) << c.name;
  }
}

TEST_F(MultGenCuts, TwoFreeVariablesGiveNoCut) {
  Trilinear t(0, 1, 0, 1, 0, 1);
  t.p.assemble();
  Buffer b(t.p.counts);
  std::vector<double> lo(t.p.xl), up(t.p.xu);
  lo[2] = up[2] = 0.5;  // z fixed within 1e-8
  round(b, lo, up, t.point(0.9, 0.9, 0.5, 0.1));
  EXPECT_EQ(b.nrow, 0);
  EXPECT_EQ(mult.nsep, 0);
}

TEST_F(MultGenCuts, BadlyScaledRowIsWithdrawnAndNotCounted) {
  // Coefficients 1e4 against 1e-8 in the facet at the upper corner.
  Trilinear t(0, 1e-4, 0, 1e-4, 0, 1e8);
  t.p.assemble();
  Buffer b(t.p.counts);
  std::vector<double> lo(t.p.xl), up(t.p.xu);
  round(b, lo, up, t.point(0.9e-4, 0.9e-4, 0.9e8, 0.0));
  EXPECT_EQ(mult.nsep, 1);
  EXPECT_EQ(b.nrow, 0);
  EXPECT_EQ(b.nnz, 0);
  EXPECT_EQ(b.ia(1), 1);
  EXPECT_EQ(mult.ncuts, 0);
}

TEST_F(MultGenCuts, FewPayingCutsSwitchTheFamilyOffForTheNodesRounds) {
  Trilinear t(0, 1, 0, 1, 0, 1);
  t.p.assemble();
  Buffer b(t.p.counts);
  std::vector<double> lo(t.p.xl), up(t.p.xu);
  const std::vector<double> exact = t.point(0.9, 0.9, 0.9, 0.729);
  round(b, lo, up, exact, 1);
  EXPECT_EQ(mult.active, 0);
  // Round 2 returns at once: the row starts are not touched.
  b.ia(1) = -7;
  round(b, lo, up, t.point(0.9, 0.9, 0.9, 0.5), 2);
  EXPECT_EQ(b.ia(1), -7);
  EXPECT_EQ(b.nrow, 0);
  // Round 1 of the next node starts again.
  b.ia(1) = 1;
  round(b, lo, up, t.point(0.9, 0.9, 0.9, 0.5), 1);
  EXPECT_EQ(mult.active, 1);
  EXPECT_EQ(b.nrow, 1);
}

}  // namespace
