// Gray-code walks over box vertices: the walks of one and two bits, the rank of every vertex
// along longer walks, and the linear function kept up to date step by step.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "newsolver/relax/mult/zangray.h"
#include "relax_test_util.h"

namespace {

// Checks a closed walk over the 2^n vertices of a box, in which neighbouring vertices differ in
// one bit. zangraycode_ writes the walk as signed bit numbers and has to run first; zannextgray_
// then applies step s to the bits, and zangrayrank_ turns the bits back into a step number.
// zanlineargray_ carries a running value along the same steps, so both loops go through s in order
// from 0.
Array1<int> ints(int n) { return relaxtest::ints(std::vector<int>(static_cast<std::size_t>(n))); }

using relaxtest::reals;

struct WalkCase {
  const char* name;
  int n;
  // Entry s is the bit flipped at step s: positive sets it, negative clears it. {1, 2, -1, -2}
  // goes 00, 10, 11, 01 and back to 00, bit 1 written first.
  std::vector<int> walk;
};

class GrayWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(GrayWalk, FlipsAsListed) {
  const WalkCase& c = GetParam();
  Array1<int> seq = ints(1 << c.n), bits = ints(c.n);
  zangraycode_(c.n, seq, bits);
  for (int s = 1; s <= (1 << c.n); ++s) EXPECT_EQ(seq(s), c.walk[static_cast<std::size_t>(s - 1)]);
  for (int i = 1; i <= c.n; ++i) EXPECT_EQ(bits(i), 0);
}

INSTANTIATE_TEST_SUITE_P(Zangray, GrayWalk,
                         ::testing::Values(WalkCase{"one_bit", 1, {1, -1}},
                                           WalkCase{"two_bits", 2, {1, 2, -1, -2}},
                                           WalkCase{"three_bits", 3, {1, 2, -1, 3, 1, -2, -1, -3}}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Zangray, RanksOfTheTwoBitVertices) {
  struct Case { int b1, b2, rank; };
  const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {1, 1, 2}, {0, 1, 3}};
  Array1<int> bits = ints(2);
  for (const Case& c : cases) {
    bits(1) = c.b1, bits(2) = c.b2;
    int rank = -1;
    zangrayrank_(2, rank, bits);
    EXPECT_EQ(rank, c.rank) << c.b1 << c.b2;
  }
}

TEST(Zangray, WalkVisitsEveryVertexOnceAndRankCountsTheSteps) {
  for (int n = 3; n <= 10; ++n) {
    Array1<int> seq = ints(1 << n), bits = ints(n);
    zangraycode_(n, seq, bits);
    std::set<int> seen;
    for (int s = 0; s < (1 << n); ++s) {
      zannextgray_(n, seq, s, bits);
      int code = 0, rank = -1;
      // Bit i goes to binary place i - 1, so distinct vertices give distinct integers: bits (0, 1,
      // 1) give 6.
      for (int i = 1; i <= n; ++i) code |= bits(i) << (i - 1);
      EXPECT_TRUE(seen.insert(code).second) << "n " << n << " step " << s;
      zangrayrank_(n, rank, bits);
      EXPECT_EQ(rank, s) << "n " << n;
    }
    EXPECT_EQ(static_cast<int>(seen.size()), 1 << n);
    // The last step closes the walk at the all-zero vertex.
    zannextgray_(n, seq, 1 << n, bits);
    for (int i = 1; i <= n; ++i) EXPECT_EQ(bits(i), 0);
    // Bit n is the last one still set, so the closing step has to clear it.
    EXPECT_EQ(seq(1 << n), -n);
  }
}

TEST(Zangray, LinearValueFollowsTheWalk) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-3.0, 3.0);
  const int n = 6;
  std::vector<double> c(n), l(n), h(n);
  // Each upper bound lies at least 1 above its lower bound, so no variable is fixed.
  for (int i = 0; i < n; ++i) c[i] = u(rng), l[i] = u(rng), h[i] = l[i] + 1 + std::fabs(u(rng));
  Array1<double> coef = reals(c), lo = reals(l), up = reals(h);
  Array1<int> seq = ints(1 << n), bits = ints(n);
  zangraycode_(n, seq, bits);
  // The second pass starts with the bits at the last vertex of the first, so step 0 has to return
  // them to zero.
  for (int sign : {1, -1}) {
    double value = 0.0;
    for (int s = 0; s < (1 << n); ++s) {
      zannextgray_(n, seq, s, bits);
      zanlineargray_(n, seq, s, value, sign, coef, lo, up);
      double direct = 0.0;
      for (int i = 1; i <= n; ++i) direct += sign * coef(i) * (bits(i) ? up(i) : lo(i));
      // The running value gathers rounding from step to step, hence a tolerance.
      EXPECT_NEAR(value, direct, 1e-9) << "step " << s;
    }
  }
}

}  // namespace
