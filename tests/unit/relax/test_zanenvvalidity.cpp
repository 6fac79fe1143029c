// Every envelope cut the generator files holds on the whole box with w equal to the function
// it relaxes: random boxes (across zero where the kind allows it), random points above and
// below the function, all sides, checked on an 11 x 11 grid of the box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "env_test_util.h"
#include "newsolver/relax/env/zanenvstruct.h"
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

}  // namespace
