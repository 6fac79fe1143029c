// Branching selection: the violation measure through integers and terms, its damping and
// weighting, the variable strategies with their fallbacks, the split point corrections and
// the wrapper's refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "newsolver/core/zanmem.h"
#include "search_test_util.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/search/zanbranch.h"

namespace {

constexpr double kTenth = 0.100000001490116119384765625;

using searchtest::ints;
using searchtest::reals;

/// A problem of n variables (numint integers, norig originals) with unit weights, all
/// branchable and stored, no terms; tests add terms and change entries.
struct Problem {
  Problem(int n, int norig, int numint) : n_(n) {
    zanspace = zaninitialspace_();
    zannlpcore::s = {};
    zannlpcore::s.n = n, zannlpcore::s.norig = norig;
    auto& s = zanspace;
    s.numint = numint;
    s.numbranch = s.numstore = n;
    s.pscdo = true;
    s.violas = reals(std::vector<double>(static_cast<std::size_t>(n), 0.0));
    s.arefpr = reals(std::vector<double>(static_cast<std::size_t>(n), 1.0));
    s.bpref = reals(std::vector<double>(static_cast<std::size_t>(n), 1.0));
    s.branchit = ints(std::vector<int>(static_cast<std::size_t>(n), 1));
    s.storeit = ints(std::vector<int>(static_cast<std::size_t>(n), 1));
    s.nlinvar = ints(std::vector<int>(static_cast<std::size_t>(n), 0));
    s.compstart = ints(std::vector<int>(static_cast<std::size_t>(n + 1), 1));
  }
  /// w = x * y as term 1, w an auxiliary.
  void bilinear(int x, int y, int w) {
    zanspace.mbil = 1;
    zanspace.bilx = ints({x}), zanspace.bily = ints({y}), zanspace.bilw = ints({w});
    zanspace.nlinvar(w) = 14;
  }
  /// Measure only (largest-violation mode) at the point x in the box.
  const Array1<double>& measure(const std::vector<double>& lo, const std::vector<double>& x,
                                const std::vector<double>& up, int nodelevel = 1) {
    lo_ = reals(lo), x_ = reals(x), up_ = reals(up);
    int brvar = 0, comp = 0;
    double point = 0;
    zannlpuser5_(lo_, up_, x_, 1, 1, marg_, point, n_, brvar, comp, 1, nodelevel);
    return zanspace.violas;
  }
  /// Full selection through hook 5.
  ZanBranchChoice choose(const std::vector<double>& lo, const std::vector<double>& x,
                         const std::vector<double>& up, int brptstra = 3, int nodelevel = 1) {
    lo_ = reals(lo), x_ = reals(x), up_ = reals(up);
    ZanBranchChoice c;
    int fixedcharge = 7, bropen = 7;
    zanuser5_(lo_, up_, x_, nodelevel, nullptr, marg_, c.brpoint, n_, zanspace.numint,
              zanspace.numbranch, c.brvar, c.brvarcomp, fixedcharge, bropen, 1, brptstra, 0.7,
              0, 0, 0, 0, 0, 0, 90, 0);
    EXPECT_EQ(fixedcharge, 0);
    EXPECT_EQ(bropen, 0);
    return c;
  }
  int n_;
  Array1<double> lo_, x_, up_, marg_;
};

TEST(BranchMeasure, IntegerFractionalityIsTheDistanceToTheNearestInteger) {
  Problem p(2, 2, 2);
  const auto& v = p.measure({0, -10}, {2.5, -2.5}, {10, 0});
  EXPECT_DOUBLE_EQ(v(1), 0.5);
  EXPECT_DOUBLE_EQ(v(2), 0.5);
}

TEST(BranchMeasure, ProductResidualMovesBothFactorsEquallyOrApart) {
  struct Case {
    double w, factor;
  };
  // w = 6 > x*y = 2: (1 + d)(2 + d) = 6 at d = 1; w = -2: (1 - d)(2 + d) = -2 at
  // d = 1.5615528128088303. Both divided by sqrt(2).
  for (Case c : {Case{6, 1.0 / 1.4142135623730951},
                 Case{-2, 1.5615528128088303 / 1.4142135623730951}}) {
    Problem p(3, 2, 0);
    p.bilinear(1, 2, 3);
    const auto& v = p.measure({-100, -100, -100}, {1, 2, c.w}, {100, 100, 100});
    EXPECT_DOUBLE_EQ(v(3), 4.0) << c.w;
    EXPECT_NEAR(v(1), c.factor, 1e-12) << c.w;
    EXPECT_NEAR(v(2), c.factor, 1e-12) << c.w;
  }
}

TEST(BranchMeasure, FactorMeasureIsCappedByItsWidth) {
  Problem p(3, 2, 0);
  p.bilinear(1, 2, 3);
  // The factor's move 0.7071 exceeds its width 0.7: the width is its measure.
  const auto& v = p.measure({0.5, -100, -100}, {1, 2, 6}, {1.2, 100, 100});
  EXPECT_DOUBLE_EQ(v(1), 1.2 - 0.5);
}

TEST(BranchMeasure, VariableAtABoundHasNoMeasure) {
  Problem p(3, 2, 0);
  p.bilinear(1, 2, 3);
  const auto& v = p.measure({1, -100, -100}, {1, 2, 6}, {5, 100, 100});
  EXPECT_EQ(v(1), 0.0);
  EXPECT_GT(v(2), 0.0);
}

TEST(BranchMeasure, NarrowRangesAreScaledDownOrDropped) {
  struct Case {
    double width, factor;
  };
  // The product w (well inside its range) has residual 0.001 and weight 3.
  for (Case c : {Case{0.005, kTenth}, Case{0.0005, kTenth * kTenth}, Case{5e-5, 0.0}}) {
    Problem p(3, 2, 0);
    p.bilinear(1, 2, 3);
    zanspace.arefpr(3) = 3;
    const double w = 2.0 + 0.001;
    const auto& v =
        p.measure({-100, -100, w - c.width / 2}, {1, 2, w}, {100, 100, w + c.width / 2});
    EXPECT_NEAR(v(3), 0.001 * 3 * c.factor, 1e-12) << c.width;
  }
}

TEST(BranchMeasure, MostlyFractionalIntegersSilenceTheContinuousVariables) {
  // Ten integers, eight branchable and fractional, and a product of two continuous ones.
  Problem p(13, 12, 10);
  p.bilinear(11, 12, 13);
  zanspace.branchit(9) = zanspace.branchit(10) = 0;
  std::vector<double> lo(13, -100), up(13, 100), x(13, 0.5);
  x[10] = 1, x[11] = 2, x[12] = 6;
  const auto& v = p.measure(lo, x, up);
  for (int j = 1; j <= 8; ++j) EXPECT_DOUBLE_EQ(v(j), 0.5) << j;
  for (int j = 11; j <= 13; ++j) EXPECT_EQ(v(j), 0.0) << j;
}

TEST(BranchMeasure, LargestViolationModeAnswersOneWhenAllAreZero) {
  Problem p(3, 3, 0);
  int brvar = -1, comp = 0;
  double point = 0;
  Array1<double> lo = reals({0, 0, 0}), up = reals({1, 1, 1}), x = reals({0.5, 0.5, 0.5});
  Array1<double> marg;
  zannlpuser5_(lo, up, x, 1, 1, marg, point, 3, brvar, comp, 2, 1);
  EXPECT_EQ(brvar, 1);
}

TEST(BranchChoice, WithoutViolationTheWidestOfTheCandidatesIsTaken) {
  Problem p(3, 3, 0);
  const ZanBranchChoice c = p.choose({0, 0, 0}, {1, 1, 1}, {4, 6, 6});
  EXPECT_EQ(c.brvar, 2);   // widths 4, 6, 6: the first of the widest
  EXPECT_EQ(zanspace.violas(2), 6.0);
}

TEST(BranchChoice, EvenDepthsBranchOnOriginalVariablesOnly) {
  Problem p(3, 2, 0);
  p.bilinear(1, 2, 3);
  zanspace.branchit(1) = zanspace.branchit(2) = 0;   // only w itself is branchable
  const std::vector<double> lo{-100, -100, -100}, x{1, 2, 6}, up{100, 100, 100};
  EXPECT_EQ(p.choose(lo, x, up, 3, 1).brvar, 3);
  const ZanBranchChoice even = p.choose(lo, x, up, 3, 2);
  EXPECT_NE(even.brvar, 3);
  EXPECT_LE(even.brvar, 2);
}

TEST(BranchChoice, SplitPointsByStrategyAndCorrection) {
  struct Case {
    const char* name;
    int numint;
    double lo, x, up;
    int strategy;
    double point;
  };
  const Case cases[] = {
      {"convex_combination", 0, 0, 2, 10, 3, 2.9},
      {"relaxation_point", 0, 0, 2, 10, 1, 2},
      {"midpoint", 0, 0, 2, 10, 2, 5},
      {"huge_range_across_zero", 0, -1e12, 3, 1e12, 3, 0},
      {"huge_range_from_zero", 0, 0, 3, 1e12, 3, 3},
      {"huge_range_far_point", 0, 0, 5e11, 1e12, 3, 10},
      {"integer_at_integral_point", 1, 2, 3, 1e11, 1, 2.9},
      {"integer_across_zero_at_bound", 1, -5, -5, 5, 1, 0.5},
  };
  for (const Case& c : cases) {
    Problem p(1, 1, c.numint);
    zanspace.violas(1) = 0;
    // A fractional integer or a wide continuous variable: give it a violation through the
    // fallback (no terms), which measures widths.
    const ZanBranchChoice got = p.choose({c.lo}, {c.x}, {c.up}, c.strategy);
    EXPECT_EQ(got.brvar, 1) << c.name;
    EXPECT_NEAR(got.brpoint, c.point, 1e-12) << c.name;
  }
}

TEST(BranchWrapper, RefusesAFixedVariableAndKeysTheHeapOtherwise) {
  Problem p(2, 2, 0);
  zanheap heap;
  ZanHeapPos pos;
  ASSERT_EQ(zanmem::zanchksizeheap(heap, pos, 4), 0);
  ASSERT_EQ(zanheapinsert_(heap, 3, 0.0, &pos), 0);
  Array1<double> marg;
  auto run = [&](std::vector<double> lo, std::vector<double> x, std::vector<double> up,
                 double& viola) {
    Array1<double> l = reals(lo), xx = reals(x), u = reals(up);
    double point = 0;
    int brvar = 0, comp = 0, fc = 0, open = 0;
    zanviola_(l, xx, u, nullptr, marg, 1, point, 2, 0, 2, brvar, comp, fc, open, 1, 3, 0.7, 0,
              0, 0, 0, 0, 0, 90, -1e51, viola, 1, heap, pos, 3);
    return std::pair{brvar, point};
  };
  double viola = 0;
  auto [brvar, point] = run({0, 0}, {1, 1}, {4, 2}, viola);
  EXPECT_EQ(brvar, 1);
  EXPECT_DOUBLE_EQ(viola, 4 + 2);   // the widths stand in for the measure
  EXPECT_DOUBLE_EQ(zanheapvalue2_(heap, pos, 3), 6.0);
  double before = 5;
  auto [none, fallback] = run({1, 2}, {1, 2}, {1, 2}, before);
  EXPECT_EQ(none, 0);
  EXPECT_EQ(fallback, -1e51);
  EXPECT_DOUBLE_EQ(before, 5.0);   // unchanged, then written to the heap
  EXPECT_DOUBLE_EQ(zanheapvalue2_(heap, pos, 3), 5.0);
}

TEST(BranchWeights, RowsAddTheirCoefficientsPricedByTheirLpRow) {
  Problem p(3, 3, 0);
  // Two rows: 2 x1 - x2 (LP row 2) and 3 x3 (no LP row: skipped).
  Array1<double> a = reals({2, -1, 3}), duals = reals({0.5, 4});
  Array1<int> ia = ints({1, 3, 4}), ja = ints({1, 2, 3}), lpindex = ints({2, 0});
  Array1<double> w = reals({1, 1, 1});
  zanspace.gotdual = 0;
  zanarefpr1_(w, a, ia, ja, 2, duals, lpindex, 0);
  EXPECT_EQ(w(1), 3.0);
  EXPECT_EQ(w(2), 2.0);
  EXPECT_EQ(w(3), 1.0);
  zanspace.gotdual = 1;
  w = reals({1, 1, 1});
  zanarefpr1_(w, a, ia, ja, 2, duals, lpindex, 0);
  EXPECT_EQ(w(1), 1 + 2 * 4.0);
  EXPECT_EQ(w(2), 1 + 1 * 4.0);
  // Every row counts as its own LP row when all rows are given.
  w = reals({1, 1, 1});
  zanarefpr1_(w, a, ia, ja, 2, duals, lpindex, 1);
  EXPECT_EQ(w(1), 1 + 2 * 0.5);
  EXPECT_EQ(w(3), 1 + 3 * 4.0);
}

}  // namespace
