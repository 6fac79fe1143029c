#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/local/zanlocal.h"
#include "nlp_fixture.h"

namespace {

using zanlocaltest::Vec;

template <class T>
Array1<T> arr(const std::vector<T>& v) {
  Array1<T> a;
  if constexpr (std::is_same_v<T, int>) {
    EXPECT_EQ(zanmem::zanchksizeint(a, static_cast<int>(v.size())), 0);
  } else {
    EXPECT_EQ(zanmem::zanchksizereal(a, static_cast<int>(v.size())), 0);
  }
  for (std::size_t k = 0; k < v.size(); ++k) a(static_cast<int>(k) + 1) = v[k];
  return a;
}

// ---- Hook 4: random windows -----------------------------------------------------------------

struct WindowCase {
  const char* name;
  double l, u, lo, hi;
};
constexpr WindowCase kWindows[] = {
    {"wide_box_centred", 0, 100, 45, 55},
    {"only_upper_finite", -1e30, 3, -7, 3},
    {"below_minus_1e30", -1e40, 3, -7, 3},
    {"only_lower_finite", -2, 1e30, -2, 8},
    {"both_infinite", -1e51, 1e51, -5, 5},
    {"narrow_box_whole", 1, 4, 1, 4},
    {"fixed", 2, 2, 2, 2},
};

class RandomPoint : public ::testing::TestWithParam<WindowCase> {};

TEST_P(RandomPoint, DrawsInsideItsWindow) {
  const WindowCase& c = GetParam();
  Array1<double> l = arr(Vec(20, c.l)), u = arr(Vec(20, c.u)), x = arr(Vec(20, 0.0));
  user4_(l, u, x, 20, 0, 10);
  for (int j = 1; j <= 20; ++j) {
    EXPECT_GE(x(j), c.lo) << j;
    EXPECT_LE(x(j), c.hi) << j;
  }
}

INSTANTIATE_TEST_SUITE_P(Hook4, RandomPoint, ::testing::ValuesIn(kWindows),
                         [](const auto& i) { return std::string(i.param.name); });

// The generator keeps its state for the whole process, so the first draw is made in a process
// of its own (the threadsafe style starts the test binary again for it).
class Hook4Fresh : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The first two draws of a run, as hook 4 makes them on the box [0, 100] x [2, 2].
bool firstDrawsOfTheRun() {
  Array1<double> l = arr(Vec{0, 2}), u = arr(Vec{100, 2}), x = arr(Vec{0, 0});
  user4_(l, u, x, 2, 0, 10);
  bool ok = std::fabs(x(1) - 46.4739013509824872) <= 1e-12 && x(2) == 2;
  user4_(l, u, x, 1, 0, 10);  // the fixed variable consumed the second number
  return ok && std::fabs(x(1) - 49.858740088529885) <= 1e-12;
}

TEST_F(Hook4Fresh, FirstDrawOfTheRunUsesItsSeedAndEveryVariableDrawsOnce) {
  EXPECT_EXIT(std::exit(firstDrawsOfTheRun() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(Hook4, NoVariablesNoDraw) {
  // The generator is shared by the whole process, so the test compares two draws around the
  // empty call: the second must be the generator's next number after the first.
  Array1<double> l = arr(Vec{0}), u = arr(Vec{1}), x = arr(Vec{0});
  user4_(l, u, x, 1, 0, 10);  // the window is the whole box [0, 1]: x is the number itself
  const double first = x(1);
  Array1<double> none;
  user4_(none, none, none, 0, 0, 10);
  user4_(l, u, x, 1, 0, 10);
  const auto state = static_cast<std::uint64_t>(std::llround(first * 2147483648.0));
  const double next = static_cast<double>((state * 65539U) & 0x7fffffffU) / 2147483648.0;
  EXPECT_EQ(x(1), next);
}

// ---- Hooks 3 and 7 --------------------------------------------------------------------------

class PointTests : public ::testing::Test {
 protected:
  void SetUp() override {
    zanlocaltest::install(zanlocaltest::hs071());
    zanspace.absconfeastol = 1e-4;
    zanspace.relconfeastol = 0;
  }
  int feasible(const Vec& x, int nint = 0) {
    Array1<double> l = arr(lo), u = arr(up), p = arr(x);
    int f = -1;
    zannlpuser3_(l, u, p, static_cast<int>(x.size()), nint, f, 0, 0);
    return f;
  }
  Vec lo = Vec(4, 1.0), up = Vec(4, 5.0);
  // A point that satisfies both rows of the model: the known local optimum.
  Vec opt = {1.0, 4.74299963, 3.82114998, 1.37940829};
};

struct BoundCase {
  const char* name;
  double shift;  // multiple of absconfeastol below the lower bound of x1
  int feasible;
};
constexpr BoundCase kBounds[] = {{"within", 0.9, 1}, {"outside", 1.1, 0}, {"at_tolerance", 1.0, 1}};

TEST_F(PointTests, BoundToleranceIsStrict) {
  for (const BoundCase& c : kBounds) {
    lo[0] = opt[0] + c.shift * 1e-4;  // moves the bound instead of the point: rows still hold
    EXPECT_EQ(feasible(opt), c.feasible) << c.name;
  }
}

TEST_F(PointTests, InfiniteBoundsAndConvexRowsAreNotTested) {
  lo[0] = -1e51, up[0] = 1e51;
  Vec x = opt;
  EXPECT_EQ(feasible(x), 1);
  x[1] = 4.9;  // breaks the sum-of-squares row
  EXPECT_EQ(feasible(x), 0);
  zannlpcore::s.nconvreq = 1;
  zanspace.convreq(1) = 2;  // the row, in solver order, is relaxation-only
  EXPECT_EQ(feasible(x), 1);
}

TEST_F(PointTests, IntegralityOnlyForTheLeadingCount) {
  Vec x = opt;  // x2 = 4.74 is not integral
  EXPECT_EQ(feasible(x, 0), 1);
  EXPECT_EQ(feasible(x, 2), 0);
  EXPECT_EQ(feasible(x, 1), 1);
}

TEST_F(PointTests, ObjectiveWithoutItsConstantOrTheMarker) {
  zanspace.objadd = 2.5;
  Array1<double> x = arr(opt);
  double f = 0;
  zannlpuser7_(x, f);
  EXPECT_NEAR(f, 17.0140173 - 2.5, 1e-6);
  x(1) = std::numeric_limits<double>::quiet_NaN();
  zannlpuser7_(x, f);
  EXPECT_EQ(f, 1e51);
}

}  // namespace
