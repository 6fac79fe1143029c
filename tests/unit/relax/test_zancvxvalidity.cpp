// Every row of the initial outer approximation and of a cut round must hold at every point
// of the node's box that satisfies the relation it relaxes: sampled points (x, a*f(x)),
// (x, |x|), (x, y, x*y) and (x, w/x, w) over random boxes, negative coefficients and infinite
// bounds included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxstruct.h"
#include "relax_test_util.h"

namespace {

constexpr double kBig = 1e51;
constexpr double kTol = 1e-7;

struct Fn {
  int group;    // 0 univariate, -1 absolute value
  int code;     // 1 x^p, 2 p^x, 3 log x
  double p;
};
const Fn kFns[] = {{0, 1, 2},   {0, 1, 3},  {0, 1, 4},  {0, 1, 5},    {0, 1, 0.5}, {0, 1, 1.5},
                   {0, 1, -1},  {0, 1, -2}, {0, 1, 1},  {0, 1, 2.5},  {0, 1, 0.3}, {0, 1, -3},
                   {0, 2, 2},   {0, 2, std::exp(1.0)}, {0, 2, 0.5}, {0, 2, 10}, {0, 3, 1},
                   {-1, 0, 0}};
const double kCoefs[] = {1, 2.5, -1, -3, 0.2, -0.05};

// f(x), or NaN outside its domain.
double value(const Fn& f, double x) {
  if (f.group == -1) return std::fabs(x);
  if (f.code == 2) return std::pow(f.p, x);
  if (f.code == 3) return x > 0 ? std::log(x) : NAN;
  const double r = std::round(f.p);
  if (std::fabs(f.p - r) > 1e-12 && x < 0) return NAN;
  if (f.p < 0 && x == 0) return NAN;
  return std::pow(x, f.p);
}

class Validity : public ::testing::Test {
 protected:
  void SetUp() override { relaxtest::resetState(); }
  void TearDown() override { zancvxfree_(); }
  std::mt19937 rng{20261216u};
  double uniform(double lo, double up) { return std::uniform_real_distribution<>(lo, up)(rng); }
  int pick(int n) { return std::uniform_int_distribution<>(0, n - 1)(rng); }

  // A random box: finite, half-infinite or with one huge bound, in several scales.
  void box(double& l, double& u) {
    const double scale = std::pow(10.0, pick(4) - 1);   // 0.1 .. 100
    l = uniform(-5, 5) * scale;
    u = l + uniform(1e-3, 10) * scale;
    switch (pick(6)) {
      case 0: l = -kBig; break;
      case 1: u = kBig; break;
      case 2: l = -1e30; break;
      case 3: u = 1e30; break;
      default: break;
    }
    if (pick(5) == 0 && u > 0) l = 0;
  }
  // A sample of x over the box, huge bounds clamped to a large but finite range.
  double sample(double l, double u) {
    const double lo = std::max(l, -1e4), up = std::min(u, 1e4);
    if (lo > up) return lo;
    switch (pick(5)) {
      case 0: return lo;
      case 1: return up;
      default: return uniform(lo, up);
    }
  }
};

TEST_F(Validity, UnivariateRowsKeepEveryPointOfTheRelation) {
  int rowsSeen = 0, cutsSeen = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    const Fn f = kFns[pick(static_cast<int>(std::size(kFns)))];
    const double a = f.group == -1 ? 1 : kCoefs[pick(static_cast<int>(std::size(kCoefs)))];
    const int side = pick(3);
    double l = 0, u = 0;
    box(l, u);
    relaxtest::resetCvx(pick(7));
    relaxtest::addCvxItem(f.group, side, 1, 2, f.code, f.p, a);
    relaxtest::RowBuffer b;
    std::vector<std::pair<double, double>> cutPoints;
    const Array1<double> xl = relaxtest::reals({l, -kBig}), xu = relaxtest::reals({u, kBig});
    const Array1<int> none = relaxtest::ints({0});
    int unused = 0, mbil = 0;
    zancvxgeninit_(b.a, b.ia, b.ja, b.nnz, b.nrow, b.lr, b.ur, xl, xu, unused, kBig, mbil, none,
                   none, none, unused);
    const int initial = b.nrow;
    // Cut rounds at points on, above and below the relation.
    for (int k = 0; k < 4; ++k) {
      const double x0 = sample(l, u);
      const double fx = value(f, x0);
      if (std::isnan(fx) || std::fabs(a * fx) > 1e12) continue;
      const double w0 = a * fx + uniform(-2, 2) * std::pow(10.0, pick(8) - 6);
      const Array1<double> point = relaxtest::reals({x0, w0});
      cutPoints.push_back({x0, w0});
      const Array1<int> ialin = relaxtest::ints({1, 1});
      const Array1<double> alin = relaxtest::reals({0});
      int obj = 1, round = k + 1, rel = 4;
      zancvxgencuts_(ialin, ialin, alin, obj, round, rel, b.a, b.ia, b.ja, b.nrow, b.nnz,
                     unused, b.lr, b.ur, xl, xu, point, unused, unused, kBig);
    }
    rowsSeen += b.nrow;
    cutsSeen += b.nrow - initial;
    for (int s = 0; s < 30; ++s) {
      const double x = sample(l, u);
      const double fx = value(f, x);
      if (std::isnan(fx) || std::isinf(fx) || std::fabs(fx) > 1e15) continue;
      const double viol = b.worstViolation({x, a * fx});
      if (viol > kTol) {
        std::ostringstream why;
        why << "group " << f.group << " code " << f.code << " p " << f.p << " a " << a
            << " side " << side << " box [" << l << ", " << u << "] x " << x << " points";
        for (const auto& [px, pw] : cutPoints) why << " (" << px << ", " << pw << ")";
        for (int r = 1; r <= b.nrow; ++r) {
          why << "\n  row " << r << ":";
          for (const auto& [col, coef] : b.row(r)) why << " " << coef << "*x" << col;
          why << " <= " << b.ur(r) << " (" << b.activity(r, {x, a * fx}) - b.ur(r) << ")";
        }
        ADD_FAILURE() << why.str() << "\nviolation " << viol;
        return;
      }
    }
  }
  EXPECT_GT(rowsSeen, 5000);
  EXPECT_GT(cutsSeen, 1000);
}

TEST_F(Validity, BilinearRowsKeepEveryProduct) {
  int rowsSeen = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    double xl = 0, xu = 0, yl = 0, yu = 0;
    box(xl, xu);
    box(yl, yu);
    relaxtest::RowBuffer b;
    const Array1<double> lo = relaxtest::reals({xl, yl, -kBig}),
                         up = relaxtest::reals({xu, yu, kBig});
    const Array1<int> bx = relaxtest::ints({1}), by = relaxtest::ints({2}),
                      bw = relaxtest::ints({3});
    int unused = 0, mbil = 1;
    zancvxgeninit_(b.a, b.ia, b.ja, b.nnz, b.nrow, b.lr, b.ur, lo, up, unused, kBig, mbil, bx,
                   by, bw, unused);
    rowsSeen += b.nrow;
    for (int s = 0; s < 30; ++s) {
      const double x = sample(xl, xu), y = sample(yl, yu);
      const double viol = b.worstViolation({x, y, x * y});
      ASSERT_LE(viol, kTol) << "x in [" << xl << ", " << xu << "], y in [" << yl << ", " << yu
                            << "] at (" << x << ", " << y << ")";
    }
  }
  EXPECT_GT(rowsSeen, 3000);
}

TEST_F(Validity, QuotientRowsKeepEveryRatio) {
  // v = w/u read from the product w = u*v, the quotient v numbered last.
  int rowsSeen = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    const double scale = std::pow(10.0, pick(3) - 1);
    const double ul = uniform(1e-3, 3) * scale;
    const double uu = pick(4) == 0 ? 1e30 : ul + uniform(1e-3, 5) * scale;
    const double wl = uniform(1e-3, 3) * scale, wu = wl + uniform(1e-3, 5) * scale;
    double vl = wl / uu, vu = wu / ul;
    if (pick(3) == 0) vl = -kBig;
    if (pick(3) == 0) vu = 1e30;
    relaxtest::RowBuffer b;
    const Array1<double> lo = relaxtest::reals({ul, wl, vl}),
                         up = relaxtest::reals({uu, wu, vu});
    const Array1<int> bx = relaxtest::ints({1}), by = relaxtest::ints({3}),
                      bw = relaxtest::ints({2});
    int unused = 0, mbil = 1;
    zancvxgeninit_(b.a, b.ia, b.ja, b.nnz, b.nrow, b.lr, b.ur, lo, up, unused, kBig, mbil, bx,
                   by, bw, unused);
    rowsSeen += b.nrow;
    for (int s = 0; s < 30; ++s) {
      const double u = sample(lo(1), up(1)), w = sample(wl, wu);
      const double viol = b.worstViolation({u, w, w / u});
      ASSERT_LE(viol, kTol) << "u in [" << lo(1) << ", " << up(1) << "], w in [" << wl << ", "
                            << wu << "] at (" << u << ", " << w << ")";
    }
  }
  EXPECT_GT(rowsSeen, 3000);
}

}  // namespace
