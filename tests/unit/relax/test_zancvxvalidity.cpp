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
 public:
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

// Rows of the initial outer approximation and of four cut rounds for random items over boxes
// drawn by `draw`, checked at 30 points of each box drawn by `at`; the counts of rows and cuts.
template <class Draw, class At>
std::pair<int, int> checkUnivariate(Validity& t, const std::vector<Fn>& fns, int trials,
                                    Draw draw, At at) {
  int rowsSeen = 0, cutsSeen = 0;
  for (int trial = 0; trial < trials; ++trial) {
    const Fn f = fns[static_cast<std::size_t>(t.pick(static_cast<int>(fns.size())))];
    const double a = f.group == -1 ? 1 : kCoefs[t.pick(static_cast<int>(std::size(kCoefs)))];
    const int side = t.pick(3);
    double l = 0, u = 0;
    draw(l, u);
    relaxtest::resetCvx(t.pick(7));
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
      const double x0 = at(l, u);
      const double fx = value(f, x0);
      if (std::isnan(fx) || std::fabs(a * fx) > 1e12) continue;
      const double w0 = a * fx + t.uniform(-2, 2) * std::pow(10.0, t.pick(8) - 6);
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
      const double x = at(l, u);
      const double fx = value(f, x);
      if (std::isnan(fx) || std::isinf(fx) || std::fabs(fx) > 1e15) continue;
      const double viol = b.worstViolation({x, a * fx});
      if (viol > kTol) {
        std::ostringstream why;
        why.precision(12);
        why << "group " << f.group << " code " << f.code << " p " << f.p << " a " << a
            << " side " << side << " box [" << l << ", " << u << "] x " << x << " points";
        for (const auto& [px, pw] : cutPoints) why << " (" << px << ", " << pw << ")";
        for (int r = 1; r <= b.nrow; ++r) {
          why << "\n  row " << r << ":";
          for (const auto& [col, coef] : b.row(r)) why << " " << coef << "*x" << col;
          why << " <= " << b.ur(r) << " (" << b.activity(r, {x, a * fx}) - b.ur(r) << ")";
        }
        ADD_FAILURE() << why.str() << "\nviolation " << viol;
        return {rowsSeen, cutsSeen};
      }
    }
  }
  return {rowsSeen, cutsSeen};
}

TEST_F(Validity, UnivariateRowsKeepEveryPointOfTheRelation) {
  const auto [rows, cuts] = checkUnivariate(
      *this, {std::begin(kFns), std::end(kFns)}, 4000, [this](double& l, double& u) { box(l, u); },
      [this](double l, double u) { return sample(l, u); });
  EXPECT_GT(rows, 5000);
  EXPECT_GT(cuts, 1000);
}

// Far from 0 the slopes of x^-1, x^-0.5 or x^-2 drop below the coefficients a row keeps
// (1e-13 for x^-1 at x = 3e6), while the term they multiply is as large as the power itself
// (x*d(x^p)/dx = p*x^p): a row that drops its x-term must keep that term's range over the box.
TEST_F(Validity, UnivariateRowsKeepEveryPointOverHugeRanges) {
  const auto draw = [this](double& l, double& u) {
    l = uniform(1, 10) * std::pow(10.0, 4 + pick(5));   // 1e4 .. 1e9
    switch (pick(4)) {
      case 0: u = kBig; break;
      case 1: u = 1e30; break;
      default: u = l * (1 + uniform(1e-4, 1) * std::pow(10.0, pick(3) - 2)); break;
    }
  };
  const auto at = [this](double l, double u) {
    const double up = std::min(u, 100 * l);
    switch (pick(4)) {
      case 0: return l;
      case 1: return up;
      default: return l + (up - l) * std::pow(uniform(0, 1), 3);
    }
  };
  const std::vector<Fn> fns = {{0, 1, -1}, {0, 1, -0.5}, {0, 1, -2}, {0, 1, 0.5},
                               {0, 1, 0.3}, {0, 1, 2},    {0, 3, 1},  {0, 2, 0.5}};
  const auto [rows, cuts] = checkUnivariate(*this, fns, 4000, draw, at);
  EXPECT_GT(rows, 3000);
  EXPECT_GT(cuts, 500);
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

// A bound within 1e-12 of 0 is a coefficient too small to keep, while the factor it
// multiplies may reach 1e7: a McCormick row that drops it must keep that term's range.
TEST_F(Validity, BilinearRowsKeepEveryProductWithBoundsNearZero) {
  const auto tiny = [this] { return (pick(2) == 0 ? -1 : 1) * uniform(1e-14, 1e-12); };
  const auto huge = [this] { return uniform(1, 10) * std::pow(10.0, 1 + pick(6)); };
  const auto at = [this](double l, double u) {
    switch (pick(4)) {
      case 0: return l;
      case 1: return u;
      default: return l + (u - l) * std::pow(uniform(0, 1), 3);
    }
  };
  int rowsSeen = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    double xl = tiny(), xu = huge(), yl = tiny(), yu = huge();
    if (pick(2) == 0) std::swap(xl, xu), xl = -xl, xu = -xu;   // [-huge, tiny]
    if (pick(3) == 0) box(yl, yu);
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
      const double x = at(xl, xu), y = at(std::max(yl, -1e7), std::min(yu, 1e7));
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
