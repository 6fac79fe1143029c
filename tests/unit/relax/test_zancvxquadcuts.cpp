// Cuts of a round through quadratic blocks, second-order cones, simultaneous squares and
// triplets: the builders' special cases, and every row checked at random feasible points of
// random boxes after a round at a random point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "newsolver/core/zanspace.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxquad.h"
#include "newsolver/relax/cvx/zancvxstruct.h"
#include "relax_model.h"
#include "relax_test_util.h"

namespace {

using Model = relaxtest::TermModel;
using relaxtest::addRow;
using relaxtest::formOf;
using relaxtest::kInf;
using zancvxstruct::cvx;

std::size_t sz(int i) { return static_cast<std::size_t>(i); }

// One cut round of the convex family at the point x in the box [lo, up].
relaxtest::RowBuffer round(const Model& m, const std::vector<double>& lo,
                           const std::vector<double>& up, const std::vector<double>& x,
                           int number = 1) {
  const relaxtest::Form f = formOf(m);
  const Array1<double> a = relaxtest::reals(f.a), xl = relaxtest::reals(lo),
                       xu = relaxtest::reals(up), pt = relaxtest::reals(x);
  const Array1<int> ia = relaxtest::ints(f.ia), ja = relaxtest::ints(f.ja);
  relaxtest::RowBuffer b(400, 4000);
  const int zero = 0;
  zancvxgencuts_(ia, ja, a, f.mlin, number, zero, b.a, b.ia, b.ja, b.nrow, b.nnz, zero, b.lr,
                 b.ur, xl, xu, pt, zero, zero, zanspace.infinity);
  return b;
}

class CvxQuadCuts : public ::testing::Test {
 protected:
  void SetUp() override {
    relaxtest::resetState();
    relaxtest::resetCvxRecords();
    zancvxreset_();
  }
  void TearDown() override { relaxtest::resetCvxRecords(); }
};

// A random box inside [lo, up] and a random point of its originals; the auxiliaries at
// the products (feasible) or anywhere (an LP point).
struct Sampler {
  std::mt19937 gen;
  explicit Sampler(unsigned seed) : gen(seed) {}
  double u() { return std::uniform_real_distribution<double>(0, 1)(gen); }
  void box(const Model& m, std::vector<double>& lo, std::vector<double>& up) {
    lo = m.xl, up = m.xu;
    for (int j = 0; j < m.n; ++j) {
      const double a = m.xl[sz(j)] + (m.xu[sz(j)] - m.xl[sz(j)]) * u();
      const double b = m.xl[sz(j)] + (m.xu[sz(j)] - m.xl[sz(j)]) * u();
      lo[sz(j)] = std::min(a, b), up[sz(j)] = std::max(a, b);
    }
  }
  std::vector<double> feasible(const Model& m, const std::vector<double>& lo,
                               const std::vector<double>& up) {
    std::vector<double> x(sz(m.n));
    for (int j = 0; j < m.n; ++j) x[sz(j)] = lo[sz(j)] + (up[sz(j)] - lo[sz(j)]) * u();
    m.evaluate(x);
    return x;
  }
  std::vector<double> anywhere(const Model& m, const std::vector<double>& lo,
                               const std::vector<double>& up) {
    std::vector<double> x = feasible(m, lo, up);
    for (std::size_t j = sz(m.n); j < x.size(); ++j) x[j] += 8 * (u() - 0.5);
    return x;
  }
};

// Every row of many rounds at random points holds at random feasible points of the box.
void expectValidRounds(const std::function<void(Model&)>& build, unsigned seed, int& rows,
                       const std::function<bool(const std::vector<double>&)>& feasible =
                           [](const std::vector<double>&) { return true; }) {
  Sampler s(seed);
  for (int trial = 0; trial < 40; ++trial) {
    relaxtest::resetCvxRecords();
    Model m;
    build(m);
    m.assemble();
    std::vector<double> lo, up;
    s.box(m, lo, up);
    const relaxtest::RowBuffer b = round(m, lo, up, s.anywhere(m, lo, up), 1 + trial % 4);
    rows += b.nrow;
    for (int p = 0; p < 100; ++p) {
      const std::vector<double> x = s.feasible(m, lo, up);
      if (!feasible(x)) continue;
      EXPECT_LE(b.worstViolation(x), 1e-9) << "trial " << trial;
    }
  }
}

// ---- Quadratic blocks ----------------------------------------------------------------------

TEST_F(CvxQuadCuts, SmallViolationIsLiftedWithItsScale) {
  Array1<double> point = relaxtest::reals({0});
  double v = 5e-6, scale = 0;
  zancvxquadcutoff_(point, 0, 0, 0, v, 2, scale);
  EXPECT_EQ(v, 1.1 * 1e-5);
  EXPECT_DOUBLE_EQ(scale, 5e-6 / (1.1 * 1e-5));
  v = 2e-5;
  zancvxquadcutoff_(point, 0, 0, 0, v, 2, scale);
  EXPECT_EQ(v, 2e-5);
  EXPECT_EQ(scale, 1);
}

TEST_F(CvxQuadCuts, ConvexBlockCutLiftsTheTermsAtThePoint) {
  // x^2 + xy + y^2 <= 3 with the auxiliaries at 0 while (x, y) = (1, 1): the form is 3.
  Model m;
  const int x = m.var(-2, 2), y = m.var(-2, 2);
  const int w = m.bil(x, y), xx = m.mono(x, 2), yy = m.mono(y, 2);
  addRow(m, {{w, 1}, {xx, 1}, {yy, 1}}, -kInf, 3);
  m.assemble();
  std::vector<double> pt(m.xl.size(), 0.0);
  pt[sz(x - 1)] = pt[sz(y - 1)] = 1;
  const relaxtest::RowBuffer b = round(m, m.xl, m.xu, pt);
  // The block's cut: its row holds x, y and the three auxiliaries.
  bool found = false;
  for (int r = 1; r <= b.nrow; ++r) {
    if (b.row(r).size() != 5) continue;
    found = true;
    EXPECT_GT(b.activity(r, pt) - b.ur(r), 1e-6);   // violated at the point
  }
  EXPECT_TRUE(found);
}

TEST_F(CvxQuadCuts, BlockCutsHoldAtFeasiblePoints) {
  int rows = 0;
  std::mt19937 gen(3);
  expectValidRounds(
      [&](Model& m) {
        std::uniform_real_distribution<double> c(-3, 3);
        const int nv = 2 + static_cast<int>(gen() % 3);
        std::vector<int> v;
        for (int i = 0; i < nv; ++i) v.push_back(m.var(-3, 3));
        std::vector<std::pair<int, double>> t;
        for (int i = 0; i + 1 < nv; ++i) t.emplace_back(m.bil(v[sz(i)], v[sz(i + 1)]), c(gen));
        for (int i = 0; i < nv; ++i) t.emplace_back(m.mono(v[sz(i)], 2), i == 0 ? 1 : c(gen));
        const int kind = static_cast<int>(gen() % 3);
        addRow(m, t, kind == 0 ? -kInf : -4, kind == 1 ? kInf : 4);
      },
      21, rows);
  EXPECT_GT(rows, 40);
}

// ---- Nearly singular blocks on large boxes ---------------------------------------------------

// A block s*(c*(u'x)^2 + mu*(w'x)^2) with w orthogonal to u and |mu| below the decomposition's
// zeroing threshold, on x, y in [-box, box]: the eigenvalue s*mu is stored as 0, while on the
// box the dropped part reaches s*|mu| times the squared reach. Rows bounded above, below or
// both; the cuts of rounds at random points of random boxes must hold at the box's feasible
// points, its corners and the points along w above all.
struct NearSingularCut {
  const char* name;
  double s, c, mu, box, angle;
  int kind;   // 0 upper side, 1 lower side, 2 both
};

const NearSingularCut kNearSingularCuts[] = {
    // 1e-8*(x^2 + 2.01*x*y + y^2) <= 4: eigenvalue -5e-11, the form -1 at (1e5, -1e5).
    {"slightly_indefinite_upper_row", 1e-8, 2.005, -0.005, 1e5, 0.7853981633974483, 0},
    {"slightly_indefinite_unit_scale", 1, 1, -9e-11, 1e5, 0.3, 0},
    {"slightly_indefinite_both_sides", 1, 1e3, -5e-11, 1e5, 1.1, 2},
    {"slightly_definite_lower_row", -1, 1, -8e-11, 1e5, 0.7853981633974483, 1},
    {"slightly_definite_both_sides", 1e-8, 2.005, 0.004, 1e5, 2.0, 2},
    {"nearly_singular_convex", 1, 1, 5e-11, 1e5, 0.5, 0},
};

class CvxQuadNearSingularCuts : public CvxQuadCuts,
                                public ::testing::WithParamInterface<NearSingularCut> {};

TEST_P(CvxQuadNearSingularCuts, EveryCutHoldsOnTheBox) {
  const NearSingularCut& p = GetParam();
  const double u1 = std::cos(p.angle), u2 = std::sin(p.angle);
  const double q11 = p.s * (p.c * u1 * u1 + p.mu * u2 * u2);
  const double q22 = p.s * (p.c * u2 * u2 + p.mu * u1 * u1);
  const double q12 = p.s * (p.c - p.mu) * u1 * u2;
  Model m;
  const int x = m.var(-p.box, p.box), y = m.var(-p.box, p.box);
  constexpr double side = 4;
  addRow(m, {{m.mono(x, 2), q11}, {m.bil(x, y), 2 * q12}, {m.mono(y, 2), q22}},
         p.kind == 0 ? -kInf : -side, p.kind == 1 ? kInf : side);
  m.assemble();
  ASSERT_EQ(cvx.nquad, 1);
  Sampler smp(11);
  int rows = 0;
  for (int trial = 0; trial < 60; ++trial) {
    std::vector<double> lo = m.xl, up = m.xu;
    if (trial % 3 != 0) smp.box(m, lo, up);
    // Feasible points on the line along w, where the stored form is 0 and the true one is
    // not, ask for the cuts that the dropped part spoils; others lie anywhere in the box.
    std::vector<double> pt = smp.feasible(m, lo, up);
    if (trial % 2 == 0) {
      const double r = p.box * (2 * smp.u() - 1);
      pt.resize(sz(m.n));
      pt[0] = std::clamp(r * u2, lo[0], up[0]), pt[1] = std::clamp(-r * u1, lo[1], up[1]);
      m.evaluate(pt);
    } else {
      for (std::size_t j = sz(m.n); j < pt.size(); ++j) pt[j] *= 1.5;
    }
    const relaxtest::RowBuffer b = round(m, lo, up, pt, 1 + trial % 4);
    rows += b.nrow;
    std::vector<std::vector<double>> check;
    for (double a : {lo[0], up[0]})
      for (double c : {lo[1], up[1]}) check.push_back({a, c});
    for (double t : {-1.0, -0.5, 0.5, 1.0}) {
      const double r = p.box * t;
      check.push_back({std::clamp(r * u2, lo[0], up[0]), std::clamp(-r * u1, lo[1], up[1])});
    }
    for (int k = 0; k < 20; ++k) {
      const std::vector<double> f = smp.feasible(m, lo, up);
      check.push_back({f[0], f[1]});
    }
    const relaxtest::Form f = formOf(m);
    for (std::vector<double> c : check) {
      m.evaluate(c);
      const double act = relaxtest::activity(f, 1, c);
      if ((p.kind != 1 && act > side) || (p.kind != 0 && act < -side)) continue;
      // Relative to the row's largest term: the dropped part is small against the terms
      // (2e-10 of them in the unit-scale cases) yet far above the rounding of the cut.
      EXPECT_LE(b.worstViolation(c), 1e-12)
          << "trial " << trial << " box [" << lo[0] << ", " << up[0] << "] x [" << lo[1]
          << ", " << up[1] << "] at (" << c[0] << ", " << c[1] << ")";
    }
  }
  EXPECT_GT(rows, 0);
}

INSTANTIATE_TEST_SUITE_P(Blocks, CvxQuadNearSingularCuts, ::testing::ValuesIn(kNearSingularCuts),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- Cones ---------------------------------------------------------------------------------

// x^2 + y^2 - z^2 <= 0, x + y >= 2, z in [zl, 10].
void cone(Model& m, double zl) {
  const int x = m.var(-5, 5), y = m.var(-5, 5), z = m.var(zl, 10);
  const int xx = m.mono(x, 2), yy = m.mono(y, 2), zz = m.mono(z, 2);
  addRow(m, {{xx, 1}, {yy, 1}, {zz, -1}}, -kInf, 0);
  addRow(m, {{x, 1}, {y, 1}}, 2, kInf);
}

// The rows of the round that hold x, y and z together.
std::vector<int> coneRows(const relaxtest::RowBuffer& b) {
  std::vector<int> out;
  for (int r = 1; r <= b.nrow; ++r) {
    const auto row = b.row(r);
    const bool cols = row.size() == 3 && row[0].first == 1 && row[1].first == 2 && row[2].first == 3;
    if (cols) out.push_back(r);
  }
  return out;
}

TEST_F(CvxQuadCuts, ConeCutFollowsTheSignOfTheConeVariable) {
  struct Case {
    double zl, z0;
    std::size_t rows;
  };
  // z >= 0: the tangent z >= (x + y)/sqrt(2) at (1, 1, 0); z of either sign: no cut, since
  // z = -10 is feasible there.
  const Case cases[] = {{0, 0, 1}, {-10, 0, 0}};
  for (const Case& c : cases) {
    relaxtest::resetCvxRecords();
    Model m;
    cone(m, c.zl);
    m.assemble();
    ASSERT_EQ(cvx.nsoc, 1);
    std::vector<double> pt(m.xl.size(), 0.0);
    pt[0] = pt[1] = 1, pt[2] = c.z0;
    const relaxtest::RowBuffer b = round(m, m.xl, m.xu, pt);
    const std::vector<int> rows = coneRows(b);
    ASSERT_EQ(rows.size(), c.rows) << c.zl;
    if (c.rows == 1) {
      const auto row = b.row(rows[0]);
      EXPECT_NEAR(row[0].second, 1 / std::sqrt(2.0), 1e-12);
      EXPECT_NEAR(row[2].second, -1, 1e-12);
      EXPECT_EQ(b.ur(rows[0]), 0);
    }
  }
}

TEST_F(CvxQuadCuts, ConeCutWithAllOtherValuesZeroIsNone) {
  Model m;
  cone(m, 0);
  m.assemble();
  relaxtest::RowBuffer b;
  const Array1<double> c = relaxtest::reals({1, 1, -1}), x0 = relaxtest::reals({0, 0, 1});
  const Array1<int> vars = relaxtest::ints({1, 2, 3});
  ZanCvxRows rows{b.a, b.ia, b.ja, b.nnz, b.nrow, b.lr, b.ur};
  EXPECT_FALSE(zancvxsoccut_(3, 3, c, vars, x0, 0, 10, rows, 1e51));
  EXPECT_EQ(b.nrow, 0);
}

TEST_F(CvxQuadCuts, ConeCutsHoldAtFeasiblePoints) {
  int rows = 0;
  for (double zl : {0.0, -10.0}) {
    expectValidRounds([&](Model& m) { cone(m, zl); }, 9, rows, [](const std::vector<double>& x) {
      return x[0] * x[0] + x[1] * x[1] <= x[2] * x[2];
    });
  }
  EXPECT_GT(rows, 10);
}

// ---- Simultaneous squares --------------------------------------------------------------

void squares(Model& m) {
  const int x = m.var(-3, 2), y = m.var(-1, 4);
  const int xx = m.mono(x, 2), yy = m.mono(y, 2), w = m.bil(x, y);
  m.use({xx, yy, w});
}

TEST_F(CvxQuadCuts, SquareProductCutsNeedRoomAboveTheSquares) {
  Model m;
  squares(m);
  m.assemble();
  ASSERT_EQ(cvx.nmultq, 1);
  relaxtest::RowBuffer b;
  ZanCvxRows rows{b.a, b.ia, b.ja, b.nnz, b.nrow, b.lr, b.ur};
  EXPECT_FALSE(zancvxsiqcut1_(1, 0, 2, 3, rows, 1e51));            // X0 = 0
  EXPECT_FALSE(zancvxsiqcut2_(1, 1, 1, 1, 5, 3, 0, rows, 1e51));   // X0 = x0^2
  EXPECT_EQ(b.nrow, 0);
  EXPECT_TRUE(zancvxsiqcut1_(1, 1, 2, 1, rows, 1e51));   // W^2 = 4 > X*Y = 1
  EXPECT_EQ(b.nrow, 1);
}

TEST_F(CvxQuadCuts, SquareProductCutsHoldAtFeasiblePoints) {
  int rows = 0;
  expectValidRounds(squares, 17, rows);
  EXPECT_GT(rows, 10);
}

TEST_F(CvxQuadCuts, ProductOfAVariableWithItselfGetsNoSquareRecord) {
  Model m;
  const int x = m.var(-3, 2);
  const int xx = m.mono(x, 2), w = m.bil(x, x);
  m.use({xx, w});
  m.assemble();
  EXPECT_EQ(cvx.nmultq, 0);
}

// ---- Triplets ------------------------------------------------------------------------------

void triangle(Model& m, double lo, double up) {
  const int x = m.var(lo, up), y = m.var(lo, up), z = m.var(lo, up);
  m.objective = {{m.bil(x, y), 1}, {m.bil(y, z), 1}, {m.bil(x, z), 1}};
}

TEST_F(CvxQuadCuts, TripletCutLimits) {
  const std::pair<int, int> cases[] = {{1, 1}, {100, 100}, {101, 10}, {150, 15}, {250, 25},
                                       {1234, 123}};
  for (const auto& [n, k] : cases) EXPECT_EQ(zancvxtripcutlimit_(n), k) << n;
}

// Every triangle of random product graphs (pairs with several products, squares and
// repeated terms among them) is met once per choice of its three products, by increasing
// first factor, then by the first product, then by increasing third factor, with the right factors and auxiliaries: no triplet is lost by
// enumerating them at the rounds instead of storing them.
TEST_F(CvxQuadCuts, TripletEnumerationMeetsEveryTriangleInOrder) {
  std::mt19937 gen(4711);
  for (int trial = 0; trial < 40; ++trial) {
    const int nvars = 3 + trial % 9;
    const double density = 0.3 + 0.7 * std::uniform_real_distribution<double>(0, 1)(gen);
    std::vector<int> bx, by, bw;
    int next = 100;   // auxiliaries above every factor, in the order the products are made
    for (int a = 1; a <= nvars; ++a)
      for (int b = a; b <= nvars; ++b) {
        const int copies = std::uniform_real_distribution<double>(0, 1)(gen) < density
                               ? 1 + static_cast<int>(gen() % 4 == 0) : 0;
        for (int c = 0; c < copies; ++c) {
          // Either factor order; the smaller of factor and auxiliary comes first.
          const bool swap = gen() % 2 == 0;
          bx.push_back(swap ? b : a), by.push_back(swap ? a : b), bw.push_back(next++);
        }
      }
    const int mbil = static_cast<int>(bx.size());
    // Reference: the products of each pair, then the triangles by increasing factors.
    std::vector<std::vector<std::vector<int>>> edge(sz(nvars + 1),
                                                   std::vector<std::vector<int>>(sz(nvars + 1)));
    for (int k = 0; k < mbil; ++k) {
      const int a = std::min(bx[sz(k)], by[sz(k)]), b = std::max(bx[sz(k)], by[sz(k)]);
      if (a != b) edge[sz(a)][sz(b)].push_back(bw[sz(k)]);
    }
    std::vector<std::vector<int>> want;
    for (int a = 1; a <= nvars; ++a)
      for (int b = a + 1; b <= nvars; ++b)
        for (int w12 : edge[sz(a)][sz(b)])
          for (int c = b + 1; c <= nvars; ++c)
            for (int w23 : edge[sz(b)][sz(c)])
              for (int w31 : edge[sz(a)][sz(c)])
                want.push_back({static_cast<int>(want.size()) + 1, a, b, c, w12, w23, w31});
    zancvxtriplets_(mbil, bx.data(), by.data(), bw.data());
    std::vector<std::vector<int>> got;
    const int count = zancvxfortriplets(zancvxstruct::tripgraph, [&got](const ZanCvxTriplet& t) {
      got.push_back({t.t, t.x[0], t.x[1], t.x[2], t.w[0], t.w[1], t.w[2]});
      return true;
    });
    EXPECT_EQ(got, want) << "trial " << trial;
    EXPECT_EQ(count, cvx.ntrip);
    EXPECT_EQ(cvx.ntrip, static_cast<int>(want.size()));
    EXPECT_EQ(zancvxstruct::tripgraph.vert.empty(), want.empty());
    // The graph holds two entries per product of distinct factors, whatever the triangles.
    EXPECT_LE(zancvxstruct::tripgraph.to.size(), 2 * bx.size());
    if (!want.empty()) {   // a visitor that stops is not called again
      int calls = 0;
      zancvxfortriplets(zancvxstruct::tripgraph, [&calls](const ZanCvxTriplet&) {
        return ++calls < 1;
      });
      EXPECT_EQ(calls, 1);
    }
  }
}

TEST_F(CvxQuadCuts, TripletsOfTheProducts) {
  Model m;
  const int u = m.var(0, 1), x = m.var(0, 1), y = m.var(0, 1), z = m.var(0, 1);
  m.objective = {{m.bil(x, y), 1}, {m.bil(y, z), 1}, {m.bil(z, x), 1}};
  m.assemble();
  EXPECT_EQ(cvx.ntrip, 1);
  relaxtest::resetCvxRecords();
  m.objective.push_back({m.bil(u, x), 1});
  m.objective.push_back({m.bil(u, y), 1});
  m.assemble();
  ASSERT_EQ(cvx.ntrip, 2);
  std::vector<std::vector<int>> found;
  zancvxfortriplets(zancvxstruct::tripgraph, [&found](const ZanCvxTriplet& tr) {
    found.push_back({tr.t, tr.x[0], tr.x[1], tr.x[2]});
    return true;
  });
  EXPECT_EQ(found, (std::vector<std::vector<int>>{{1, u, x, y}, {2, x, y, z}}));
}

TEST_F(CvxQuadCuts, MostViolatedTripletRow) {
  Model m;
  triangle(m, 0, 1);
  m.assemble();
  ASSERT_EQ(cvx.ntrip, 1);
  std::vector<double> pt(m.xl.size(), 0.5);
  pt[0] = pt[1] = pt[2] = 1;
  const relaxtest::RowBuffer b = round(m, m.xl, m.xu, pt);
  ASSERT_GE(b.nrow, 1);
  const auto row = b.row(b.nrow);   // triplet cuts come last
  ASSERT_EQ(row.size(), 6u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(row[sz(k)].second, 1);
  for (int k = 3; k < 6; ++k) EXPECT_EQ(row[sz(k)].second, -1);
  EXPECT_EQ(b.ur(b.nrow), 1);
  EXPECT_NEAR(b.activity(b.nrow, pt) - b.ur(b.nrow), 0.5, 1e-12);
}

TEST_F(CvxQuadCuts, TwoExactProductsGiveNoTripletCut) {
  Model m;
  triangle(m, 0, 1);
  m.assemble();
  std::vector<double> pt(m.xl.size(), 0.0);
  pt[0] = pt[1] = pt[2] = 1;
  pt[3] = pt[4] = 1;   // x*y and y*z exact, z*x at 0
  const int before = round(m, m.xl, m.xu, pt).nrow;
  const relaxtest::RowBuffer b = round(m, m.xl, m.xu, pt);
  EXPECT_EQ(b.nrow, before);
  for (int r = 1; r <= b.nrow; ++r) EXPECT_NE(b.row(r).size(), 6u);
}

// Four variables in [0, 1] with all six products (four triplets), and a point with the
// variables at 1 and the products at 0.5 but v1*v2 at 0.4: the triplets through v1*v2 are
// violated most.
std::vector<double> allPairsOfFour(Model& m) {
  std::vector<int> v;
  for (int i = 0; i < 4; ++i) v.push_back(m.var(0, 1));
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) m.objective.push_back({m.bil(v[sz(i)], v[sz(j)]), 1});
  m.assemble();
  std::vector<double> pt(m.xl.size(), 0.5);
  for (int i = 0; i < 4; ++i) pt[sz(i)] = 1;
  pt[4] = 0.4;
  return pt;
}

TEST_F(CvxQuadCuts, PoolKeepsTheBestTripletCuts) {
  Model m;
  const std::vector<double> pt = allPairsOfFour(m);
  ASSERT_EQ(cvx.ntrip, 4);
  cvx.ntripcut = 2;
  const relaxtest::RowBuffer b = round(m, m.xl, m.xu, pt);
  int six = 0;
  for (int r = 1; r <= b.nrow; ++r) {
    if (b.row(r).size() != 6) continue;
    ++six;
    EXPECT_NEAR(b.activity(r, pt) - b.ur(r), 0.6, 1e-12);
  }
  EXPECT_EQ(six, 2);
}

// A round whose pool may hold many cuts gives the pool's memory back after its flush; the
// next round builds it again and makes the same rows. A small pool stays allocated.
TEST_F(CvxQuadCuts, LargeTripletPoolIsReleasedAfterItsRound) {
  Model m;
  const std::vector<double> pt = allPairsOfFour(m);
  ASSERT_EQ(cvx.ntrip, 4);
  struct Case {
    int limit, poolsize;
  };
  for (const Case c : {Case{2, 2}, Case{20000, 0}}) {
    SCOPED_TRACE(c.limit);
    cvx.ntripcut = c.limit;
    const relaxtest::RowBuffer first = round(m, m.xl, m.xu, pt);
    EXPECT_EQ(zanspace.poolsize, c.poolsize);
    const relaxtest::RowBuffer again = round(m, m.xl, m.xu, pt);
    ASSERT_EQ(again.nrow, first.nrow);
    for (int r = 1; r <= first.nrow; ++r) EXPECT_EQ(again.row(r), first.row(r));
  }
}

TEST_F(CvxQuadCuts, TripletCutsHoldAtFeasiblePoints) {
  int rows = 0;
  expectValidRounds([](Model& m) { triangle(m, -2, 3); }, 13, rows);
  EXPECT_GT(rows, 10);
}

}  // namespace
