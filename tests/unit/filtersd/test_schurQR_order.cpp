// Orderings of the basis: transversal and diagonal blocks of the refactorisation ordering,
// the start-up's minimum-count rule, and the failures that send a restart back to a fresh start.
#include <algorithm>
#include <set>

#include "filtersd/schurQR.h"
#include "fixture.h"

namespace fsdtest {
namespace {

using namespace filtersd;

class Ordering : public ::testing::Test {
 protected:
  void SetUp() override { reset_records_for_tests(); }

  // Lays out pb, puts the constraint indices cons at positions n - |cons| + 1..n with the unit
  // columns first, and runs the refactorisation ordering.
  int reorder(FactorProblem& pb, const std::vector<int>& cons) {
    EXPECT_EQ(pb.startup(0, {}), 0);
    FactorArrays f = pb.arrays();
    const int n = pb.n;
    factorc.m2 = n - static_cast<int>(cons.size());
    factorc.m1 = static_cast<int>(cons.size());
    for (int i = pb.n + 1; i <= pb.nm; ++i) f.li(i) = 0;
    for (std::size_t t = 0; t < cons.size(); ++t) {
      const int k = factorc.m2 + 1 + static_cast<int>(t);
      f.lc(k) = cons[t];
      f.li(cons[t]) = k;
    }
    int ifail = -1;
    re_order_(n, pb.nm, pb.lay.av(), IV(pb.lay.la.data() + 1), IV(pb.lay.la.data() + pb.lay.la[0]),
              f.lr, f.lc, f.li, f.lbas, f.plen, f.pstart, f.pprev, f.pnext, f.cext, f.prof,
              schurc.pfspace, ifail);
    return ifail;
  }

  // Every column has an entry in its own row, and none below its block.
  static void expect_block_triangular(FactorProblem& pb) {
    FactorArrays f = pb.arrays();
    for (int k = factorc.m2 + 1; k <= pb.n; ++k) {
      const std::vector<double> c = pb.column(f.lc(k));
      EXPECT_EQ(f.li(f.lc(k)), k);
      for (int i = 1; i <= pb.n; ++i) {
        if (c[static_cast<std::size_t>(i - 1)] == 0.0 || f.li(i) <= factorc.m2) continue;
        EXPECT_LE(f.li(i), f.lbas(k)) << "column at " << k << " reaches below its block";
      }
    }
  }
};

TEST_F(Ordering, TriangularBasisGivesOneColumnBlocks) {
  FactorProblem pb(3, {{{1, 1.0}}, {{1, 1.0}, {2, 1.0}}, {{1, 1.0}, {2, 1.0}, {3, 1.0}}});
  ASSERT_EQ(reorder(pb, {6, 4, 5}), 0);
  FactorArrays f = pb.arrays();
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(f.lbas(k), k);
    EXPECT_EQ(f.cext(k), k);
    EXPECT_NE(pb.column(f.lc(k))[static_cast<std::size_t>(f.lr(k) - 1)], 0.0) << "transversal";
  }
  expect_block_triangular(pb);
}

TEST_F(Ordering, DenseBlockKeepsItsOrderWithFullReach) {
  // variable 1 keeps its unit column; the three columns fill rows 2..4
  std::vector<std::vector<Entry>> cols = {{{2, 1.0}, {3, 2.0}, {4, 3.0}, {1, 1.0}},
                                          {{2, 4.0}, {3, 5.0}, {4, 6.0}},
                                          {{2, 7.0}, {3, 8.0}, {4, 10.0}}};
  FactorProblem pb(4, cols);
  ASSERT_EQ(reorder(pb, {5, 6, 7}), 0);
  FactorArrays f = pb.arrays();
  for (int k = 2; k <= 4; ++k) {
    EXPECT_EQ(f.lbas(k), 4);
    EXPECT_EQ(f.cext(k), 4);
  }
  expect_block_triangular(pb);
}

TEST_F(Ordering, MixedBlocksAreBlockUpperTriangular) {
  // columns 5, 6 couple rows 1 and 2; column 7 adds row 3; column 8 rows 3 and 4 with 7.
  FactorProblem pb(4, {{{1, 1.0}, {2, 1.0}},
                       {{1, 1.0}, {2, -1.0}},
                       {{1, 2.0}, {3, 1.0}, {4, 1.0}},
                       {{3, 1.0}, {4, -1.0}, {2, 3.0}}});
  ASSERT_EQ(reorder(pb, {7, 5, 8, 6}), 0);
  FactorArrays f = pb.arrays();
  std::set<int> ends;
  for (int k = 1; k <= 4; ++k) ends.insert(f.lbas(k));
  EXPECT_EQ(ends, (std::set<int>{2, 4}));
  expect_block_triangular(pb);
}

TEST_F(Ordering, TwoColumnsOnOneRowHaveNoTransversal) {
  FactorProblem pb(2, {{{1, 1.0}}, {{1, 2.0}}});
  EXPECT_EQ(reorder(pb, {3, 4}), 1);
}

TEST_F(Ordering, RestartWithSingularBasisFallsBackToFreshStart) {
  FactorProblem pb(2, {{{1, 1.0}}, {{1, 2.0}}});
  ASSERT_EQ(pb.startup(0, {}), 0);
  pb.ilist(1) = 3;
  pb.ilist(2) = 4;
  int nk = 2, mode = 3, ifail = -1;
  start_up_(2, 4, 4, pb.lay.av(), pb.lay.lav(), nk, pb.e.v(), pb.ilist.v(), pb.ws.v(), pb.lws.v(),
            mode, ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(factorc.m1, 1);   // the second column depends on the first and is dropped
  EXPECT_EQ(pb.ilist(1), 3);
  EXPECT_EQ(pb.e(4), 0.0);
}

TEST_F(Ordering, ExactlyZeroPivotBecomesEps) {
  FactorProblem pb(2, {{{1, 0.0}}});
  ASSERT_EQ(pb.startup(0, {}), 0);
  pb.ilist(1) = 2;
  pb.ilist(2) = 3;
  int nk = 2, mode = 3, ifail = -1;
  start_up_(2, 3, 3, pb.lay.av(), pb.lay.lav(), nk, pb.e.v(), pb.ilist.v(), pb.ws.v(), pb.lws.v(),
            mode, ifail);
  ASSERT_EQ(ifail, 0);
  EXPECT_EQ(mode, 3);
  EXPECT_EQ(pb.arrays().d(2), 1.111e-16);
}

TEST_F(Ordering, RefactorisationRowListsWithoutRoom) {
  std::vector<std::vector<Entry>> cols = {{{1, 1.0}, {2, 2.0}, {3, 3.0}},
                                          {{1, 4.0}, {2, 5.0}, {3, 6.0}},
                                          {{1, 7.0}, {2, 8.0}, {3, 10.0}}};
  FactorProblem pb(3, cols, 38 + 9, 0);   // profile area of 9 words: 9 list entries do not fit
  ASSERT_EQ(pb.startup(0, {}), 0);
  for (int j = 1; j <= 3; ++j) pb.ilist(j) = 3 + j;
  int nk = 3, mode = 3, ifail = -1;
  ::testing::internal::CaptureStdout();
  start_up_(3, 6, 6, pb.lay.av(), pb.lay.lav(), nk, pb.e.v(), pb.ilist.v(), pb.ws.v(), pb.lws.v(),
            mode, ifail);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " not enough space for ws in re_order\n");
  EXPECT_EQ(ifail, 7);
}

TEST_F(Ordering, StartUpOrderingWithAllBoundsDoesNothing) {
  FactorProblem pb(2, {{{1, 1.0}}});
  ASSERT_EQ(pb.startup(0, {}), 0);
  FactorArrays f = pb.arrays();
  IBuf il{1, 2, 3};
  const std::vector<int> lr0 = {f.lr(1), f.lr(2)};
  int ifail = -1;
  order_(2, 2, 3, pb.lay.lav(), f.lr, il.v(), f.li, f.plen, f.pstart, f.pprev, f.prof,
         schurc.pfspace, ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(f.lr(1), lr0[0]);
  EXPECT_EQ(f.li(3), 0);
}

TEST_F(Ordering, StartUpOrderingMinimumCountAndReach) {
  // c4 covers rows 1, 2, 3; c5 row 2 only; c6 no free row (row 3 is a bound row).
  FactorProblem pb(3, {{{1, 1.0}, {2, 1.0}, {3, 1.0}}, {{2, 1.0}}, {{3, 1.0}}});
  ASSERT_EQ(pb.startup(0, {}), 0);
  FactorArrays f = pb.arrays();
  f.lr(1) = 1;
  f.lr(2) = 2;
  f.lr(3) = 3;
  for (int i = 1; i <= 3; ++i) f.li(i) = i;
  IBuf il{3, 4, 5, 6};   // nu = 1: variable 3 is an active bound at position 3
  int ifail = -1;
  order_(3, 1, 4, pb.lay.lav(), f.lr, il.v(), f.li, f.plen, f.pstart, f.pprev, f.prof,
         schurc.pfspace, ifail);
  ASSERT_EQ(ifail, 0);
  EXPECT_EQ(il(2), 6);      // no free-row entry: placed first with reach 0
  EXPECT_EQ(f.li(6), 0);
  EXPECT_EQ(il(3), 5);      // count 1 before count 2
  EXPECT_EQ(f.lr(1), 2);    // its row comes first
  EXPECT_EQ(f.li(5), 1);
  EXPECT_EQ(il(4), 4);
  EXPECT_EQ(f.li(4), 2);
}

TEST_F(Ordering, EqualCountsAndTiesKeepTheEarlierColumn) {
  FactorProblem pb(2, {{{2, 1.0}}, {{1, 1.0}}});
  ASSERT_EQ(pb.startup(0, {}), 0);
  FactorArrays f = pb.arrays();
  IBuf il{4, 3};
  int ifail = -1;
  order_(2, 0, 2, pb.lay.lav(), f.lr, il.v(), f.li, f.plen, f.pstart, f.pprev, f.prof,
         schurc.pfspace, ifail);
  ASSERT_EQ(ifail, 0);
  EXPECT_EQ(il(1), 4);
  EXPECT_EQ(il(2), 3);
  EXPECT_EQ(f.lr(1), 1);   // column 4's row first
  EXPECT_EQ(f.li(4), 1);
  EXPECT_EQ(f.li(3), 2);
}

}  // namespace
}  // namespace fsdtest
