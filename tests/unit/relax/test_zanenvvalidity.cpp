// Every envelope cut the generator files holds on the whole box with w equal to the function
// it relaxes: random boxes (across zero where the kind allows it), random points above and
// below the function, all sides, checked on an 11 x 11 grid of the box. Then the groups the
// assembly builds from term tables, powers of one product included, each row checked at the
// feasible points of random boxes: every variable equal to its term.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "env_test_util.h"
#include "newsolver/relax/env/zanenvstruct.h"
#include "relax_model.h"
#include "relax_test_util.h"

namespace {

using zanenvstruct::ZanEnvGroup;

// A family of groups and the boxes to draw for it.
struct Family {
  const char* name;
  int kind, f1, f2;
  std::vector<double> params;   // p1 candidates (p2 = p1 for kind 1 unless fixed below)
  double lo, width;             // lower bounds drawn in [lo, lo + width], ranges up to 3
  bool fixedx;                  // kind 1: x fixed, the univariate path
  double p2;                    // kind 1 with fixedx: the varying factor's parameter
};

const Family kFamilies[] = {
    {"product", 0, 0, 0, {1}, -3, 4, false, 0},
    {"exp_of_product", 3, 0, 0, {1.5, 2.718281828459045, 3}, -0.2, 1.2, false, 0},
    {"power_of_form", 2, 1, 0, {2, 4, 3, -1, 0.5, 1.5}, -2, 4, false, 0},
    {"exponential_of_form", 2, 2, 0, {2, 0.5}, -1, 2, false, 0},
    {"log_power_of_form", 2, 3, 0, {0.5, -1}, 1, 2, false, 0},
    {"common_exponent", 1, 1, 1, {2, 1.5, 3}, 0, 1.5, false, 0},
    {"fixed_x_square", 1, 1, 1, {2, 3, -1}, -2, 4, true, 2},
    {"fixed_x_cube", 1, 1, 1, {2, 3}, -2, 3, true, 3},
    {"fixed_x_root", 1, 1, 1, {2, -1}, 0, 2, true, 0.5},
    {"fixed_x_exponential", 1, 1, 2, {3}, -2, 4, true, 2},
    {"fixed_x_log_root", 1, 1, 3, {2}, 1, 2, true, 0.5},
};

class EnvValidity : public ::testing::TestWithParam<Family> {
 protected:
  void SetUp() override { relaxtest::resetState(); }
};

ZanEnvGroup draw(const Family& f, std::mt19937& rng, envtest::Box& box) {
  std::uniform_real_distribution<double> u(0, 1);
  const auto pick = [&](const std::vector<double>& v) {
    return v[static_cast<std::size_t>(u(rng) * 0.999 * static_cast<double>(v.size()))];
  };
  ZanEnvGroup g;
  g.kind = f.kind, g.x = 1, g.y = 2, g.w = 3;
  g.side = static_cast<int>(u(rng) * 2.999);
  g.f1 = f.f1, g.f2 = f.f2, g.p1 = pick(f.params), g.p2 = f.fixedx ? f.p2 : g.p1;
  box.xl = f.lo + f.width * u(rng), box.xu = box.xl + 0.05 + 3 * u(rng);
  box.yl = f.lo + f.width * u(rng), box.yu = box.yl + 0.05 + 3 * u(rng);
  if (f.kind == 2) {
    g.A = 4 * u(rng) - 2, g.B = 4 * u(rng) - 2;
    // The form's range starts at f.lo or above: x and y are drawn in [0, 1].
    box = {0, 0.2 + u(rng), 0, 0.2 + u(rng)};
    const double least = std::min(0.0, g.A * box.xu) + std::min(0.0, g.B * box.yu);
    g.c0 = f.lo - least + f.width * u(rng);
    if (f.f1 == 1 && u(rng) < 0.3) g.c0 -= 3;   // forms across zero or below it
  }
  if (f.fixedx) box.xu = box.xl;
  return g;
}

TEST_P(EnvValidity, EveryFiledCutHoldsOnTheGrid) {
  const Family& fam = GetParam();
  std::mt19937 rng(20261216);
  std::uniform_real_distribution<double> u(0, 1);
  int filed = 0;
  for (int trial = 0; trial < 60; ++trial) {
    envtest::resetEnv();
    envtest::Box box{};
    const ZanEnvGroup g = draw(fam, rng, box);
    envtest::onlyGroup(g);
    const double x = box.xl + (box.xu - box.xl) * u(rng), y = box.yl + (box.yu - box.yl) * u(rng);
    const double f = envtest::phi(g, x, y);
    if (!std::isfinite(f)) continue;
    const double delta = (0.05 + 2 * u(rng)) * std::max(1.0, std::fabs(f));
    const double w = u(rng) < 0.5 ? f - delta : f + delta;
    const relaxtest::RowBuffer rb = envtest::generate(box, x, y, w);
    for (int r = 1; r <= rb.nrow; ++r) {
      ++filed;
      const double up = rb.ur(r);
      for (int i = 0; i <= 10; ++i) {
        for (int j = 0; j <= 10; ++j) {
          const double gx = box.xl + (box.xu - box.xl) * i / 10.0;
          const double gy = box.yl + (box.yu - box.yl) * j / 10.0;
          const double gw = envtest::phi(g, gx, gy);
          if (!std::isfinite(gw)) continue;
          const std::vector<double> pt{gx, gy, gw};
          double scale = std::max(1.0, std::fabs(up));
          for (const auto& [col, c] : rb.row(r))
            scale = std::max(scale, std::fabs(c * pt[static_cast<std::size_t>(col - 1)]));
          ASSERT_LE(rb.activity(r, pt), up + 1e-7 * scale)
              << fam.name << " trial " << trial << " p1 " << g.p1 << " side " << g.side
              << " box [" << box.xl << ", " << box.xu << "] x [" << box.yl << ", " << box.yu
              << "] point (" << x << ", " << y << ", " << w << ") grid (" << gx << ", " << gy
              << ")";
        }
      }
      // The point that asked for the cut violates it.
      EXPECT_GT(rb.activity(r, {x, y, w}), up - 1e-9 * std::max(1.0, std::fabs(up)))
          << fam.name << " trial " << trial;
    }
  }
  EXPECT_GT(filed, 0) << "the family filed no cut at all";
}

INSTANTIATE_TEST_SUITE_P(Env, EnvValidity, ::testing::ValuesIn(kFamilies),
                         [](const auto& i) { return std::string(i.param.name); });

// b^t with t a variable's value: an exponent a hair from an integer is not that integer. The
// envelope through the corner values of b^(A*x + c0) holds at the corners themselves when they
// sit 5e-7 above an integer, where a value read at the integer is lower by b^t * log(b) * 5e-7.
TEST(EnvVariableExponent, CornerValuesAreTakenAtTheCornersThemselves) {
  relaxtest::resetState();
  struct Case { int kind; double xl, xu, yl, yu; };
  const Case cases[] = {{2, 1.0000005, 2.0000005, 0, 1}, {2, -0.9999995, 1.0000005, 0, 1}};
  for (const Case& c : cases) {
    for (const double base : {3.0, 2.0}) {
      envtest::resetEnv();
      ZanEnvGroup g;
      g.kind = c.kind, g.x = 1, g.y = 2, g.w = 3, g.side = 2;
      g.f1 = c.kind == 2 ? 2 : 0, g.f2 = 0, g.p1 = base, g.p2 = base;
      if (c.kind == 2) g.A = 1, g.B = 0, g.c0 = 0;
      envtest::onlyGroup(g);
      const envtest::Box box{c.xl, c.xu, c.yl, c.yu};
      const double x = 0.5 * (c.xl + c.xu), y = 0.5 * (c.yl + c.yu);
      const double w = envtest::phi(g, x, y) + 1;   // above the convex function
      const relaxtest::RowBuffer rb = envtest::generate(box, x, y, w);
      ASSERT_GT(rb.nrow, 0) << "kind " << c.kind << " base " << base;
      for (int r = 1; r <= rb.nrow; ++r) {
        for (const double gx : {c.xl, c.xu}) {
          for (const double gy : {c.yl, c.yu}) {
            const std::vector<double> pt{gx, gy, envtest::phi(g, gx, gy)};
            EXPECT_LE(rb.activity(r, pt), rb.ur(r) + 1e-10 * std::max(1.0, std::fabs(pt[2])))
                << "kind " << c.kind << " base " << base << " corner (" << gx << ", " << gy
                << ")";
          }
        }
      }
    }
  }
}

// ---- Groups of an assembled model ---------------------------------------------------------

using Model = relaxtest::TermModel;

// A model of two original variables (1 and 2) built from terms.
struct TermCase {
  const char* name;
  std::function<void(Model&)> build;
};

// L = log a and v = L*s^-1 with u = v^-3: the second expansion result of v is
// (log a)^-3 * s^3, whose factor (log a)^-3 is not L.
void logTimesInverse(Model& m, bool uInARow, bool logPower) {
  const int a = m.var(3, 20), s = m.var(-2, -0.5);
  const int L = m.log(a), S = m.mono(s, -1);
  const int v = m.bil(L, S);
  const int u = m.mono(v, -3);
  const int s3 = m.mono(s, 3);
  if (logPower) (void)m.mono(L, -3);
  m.use({v, s3});
  if (uInARow) m.use({u});
  m.objective = {{a, 1.0}, {u, -2.91}};
}

const TermCase kTermCases[] = {
    {"log_times_inverse_cubed", [](Model& m) { logTimesInverse(m, false, false); }},
    {"log_times_inverse_cubed_in_a_row", [](Model& m) { logTimesInverse(m, true, false); }},
    {"log_times_inverse_with_the_log_power", [](Model& m) { logTimesInverse(m, true, true); }},
    {"log_times_y_squared_and_cubed",
     [](Model& m) {
       const int a = m.var(2, 10), y = m.var(0.5, 3);
       const int L = m.log(a);
       const int v = m.bil(L, y);
       const int u2 = m.mono(v, 2), u3 = m.mono(v, 3);
       const int y2 = m.mono(y, 2), y3 = m.mono(y, 3);
       m.use({v, u2, y2});
       m.use({u3, y3});
     }},
    {"powers_of_a_product",
     [](Model& m) {
       const int x = m.var(0.5, 2), y = m.var(-3, -1);
       const int v = m.bil(x, y);
       const int u = m.mono(v, 3), r = m.mono(v, 2);
       const int x3 = m.mono(x, 3), y3 = m.mono(y, 3), x2 = m.mono(x, 2);
       m.use({u, x3, y3});
       m.use({r, x2});
     }},
};

class EnvAssembledValidity : public ::testing::TestWithParam<TermCase> {
 protected:
  void SetUp() override {
    relaxtest::resetState();
    envtest::resetEnv();
  }
};

TEST_P(EnvAssembledValidity, EveryRowHoldsAtFeasiblePointsOfTheBox) {
  const TermCase& tc = GetParam();
  Model m;
  tc.build(m);
  const envtest::Counts c = envtest::assemble(m);
  int later = 0;   // kind-1 groups of a power of a product
  for (const ZanEnvGroup& g : zanenvstruct::ldenv)
    if (g.kind == 1 && m.nlinvar[static_cast<std::size_t>(g.w - 1)] % 10 == 3) ++later;
  ASSERT_GT(c.ngroups, 0);
  const std::size_t nvar = m.xl.size();
  std::mt19937 rng(20261217);
  std::uniform_real_distribution<double> u(0, 1);
  constexpr int kGrid = 21;
  int filed = 0;
  for (int trial = 0; trial < 150; ++trial) {
    // A random box of the originals; the auxiliaries' bounds are their ranges over it.
    std::vector<double> lo(nvar), up(nvar);
    for (std::size_t j = 0; j < 2; ++j) {
      const double w = m.xu[j] - m.xl[j];
      lo[j] = m.xl[j] + w * 0.8 * u(rng);
      up[j] = lo[j] + (m.xu[j] - lo[j]) * (0.05 + 0.95 * u(rng));
    }
    std::vector<std::vector<double>> points;
    for (int i = 0; i < kGrid; ++i)
      for (int k = 0; k < kGrid; ++k) {
        std::vector<double> x{lo[0] + (up[0] - lo[0]) * i / (kGrid - 1),
                              lo[1] + (up[1] - lo[1]) * k / (kGrid - 1)};
        m.evaluate(x);
        points.push_back(x);
      }
    for (std::size_t j = 2; j < nvar; ++j) {
      lo[j] = up[j] = points[0][j];
      for (const auto& x : points) lo[j] = std::min(lo[j], x[j]), up[j] = std::max(up[j], x[j]);
      const double slack = 1e-9 * (1 + std::max(std::fabs(lo[j]), std::fabs(up[j])));
      lo[j] -= slack, up[j] += slack;
    }
    // An LP point anywhere in the box.
    std::vector<double> pt(nvar);
    for (std::size_t j = 0; j < nvar; ++j) pt[j] = lo[j] + (up[j] - lo[j]) * u(rng);
    relaxtest::RowBuffer rb(c.ngroups + 1, 3 * c.ngroups + 3);
    const Array1<double> L = relaxtest::reals(lo), U = relaxtest::reals(up),
                         X = relaxtest::reals(pt);
    const int unused = 0;
    zanenvgencuts_(unused, rb.a, rb.ia, rb.ja, rb.nrow, rb.nnz, unused, rb.lr, rb.ur, L, U, X,
                   unused, envtest::kBig);
    for (int r = 1; r <= rb.nrow; ++r) {
      ++filed;
      for (const auto& x : points) {
        double scale = std::max(1.0, std::fabs(rb.ur(r)));
        for (const auto& [col, coef] : rb.row(r))
          scale = std::max(scale, std::fabs(coef * x[static_cast<std::size_t>(col - 1)]));
        ASSERT_LE(rb.activity(r, x), rb.ur(r) + 1e-7 * scale)
            << tc.name << " trial " << trial << " row " << r << " box [" << lo[0] << ", "
            << up[0] << "] x [" << lo[1] << ", " << up[1] << "] at (" << x[0] << ", " << x[1]
            << ")";
      }
    }
  }
  EXPECT_GT(later, 0) << "the model has no power of a product";
  EXPECT_GT(filed, 0) << "no row filed at all";
}

INSTANTIATE_TEST_SUITE_P(Env, EnvAssembledValidity, ::testing::ValuesIn(kTermCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
