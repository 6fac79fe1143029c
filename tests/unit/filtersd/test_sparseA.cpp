// Sparse gradient layout: walks of one vector, zero multipliers, duplicates, and the
// whole-layout transformations.
#include <cmath>
#include <limits>

#include "filtersd/sparseA.h"
#include "fixture.h"

namespace fsdtest {
namespace {

using namespace filtersd;
// Checks the sparse gradient routines on tiny layouts whose results can be worked out by hand. A
// layout keeps its entries from position 1 of a and la, and la[0] tells where the pointers to the
// vectors begin. The first tests run updates, products and lookups on one vector; the later ones
// scale, modify, restore and extend a layout and read the raw arrays to see where entries and
// pointers land. Each test builds its own layout, because several routines change it in place.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Vector 0: (1: 2), vector 1 empty, vector 2: (2: 3, 1: 4, 2: 5) lists variable 2 twice.
Layout sample() { return Layout({{{1, 2.0}}, {}, {{2, 3.0}, {1, 4.0}, {2, 5.0}}}); }

TEST(SparseA, EmptyVectorLeavesEverythingAlone) {
  Layout L = sample();
  RBuf y{1, 1}, x{1, 1};
  IBuf li{1, 2};
  // With no entries to walk, updates must keep y at 1 and the products must hand back their start
  // value 7; aiscpri2_ takes no start value and gives 0.
  saipy_(2.0, L.av(), L.lav(), 1, y.v(), 2);
  isaipy_(2.0, L.av(), L.lav(), 1, y.v(), 2, li.v(), li.v());
  msaipy_(2.0, L.av(), L.lav(), 1, y.v(), 2);
  EXPECT_EQ(y(1), 1.0);
  EXPECT_EQ(aiscpr_(2, L.av(), L.lav(), 1, x.v(), 7.0), 7.0);
  EXPECT_EQ(daiscpr_(2, L.av(), L.lav(), 1, x.v(), 7.0), 7.0);
  EXPECT_EQ(aiscpri_(2, L.av(), L.lav(), 1, x.v(), 7.0, li.v(), li.v()), 7.0);
  EXPECT_EQ(daiscpri_(2, L.av(), L.lav(), 1, x.v(), 7.0, li.v(), li.v()), 7.0);
  EXPECT_EQ(aiscpri1_(2, L.av(), L.lav(), 1, x.v(), 7.0, li.v(), li.v(), 2), 7.0);
  EXPECT_EQ(aiscpri2_(2, L.av(), L.lav(), 1, 1, x.v(), 3.0, 0, 1, li.v()), 0.0);
  EXPECT_EQ(ailen_(2, L.av(), L.lav(), 1), 0.0);
  EXPECT_EQ(aij_(1, 1, L.av(), L.lav()), 0.0);
  RBuf an{9, 9};
  iscatter_(L.av(), L.lav(), 1, li.v(), an.v(), 2);
  EXPECT_EQ(an(1), 9.0);
}

TEST(SparseA, ZeroMultiplierSkipsInfinitiesNaNIsApplied) {
  Layout L({{{1, kInf}, {2, -kInf}}});
  RBuf y{1, 2};
  // Infinity times zero is NaN, so y stays finite only if a zero multiplier, negative zero
  // included, skips the whole update.
  saipy_(-0.0, L.av(), L.lav(), 0, y.v(), 2);
  EXPECT_EQ(y(1), 1.0);
  EXPECT_EQ(y(2), 2.0);
  Layout M({{{1, 1.0}, {2, 1.0}}});
  // NaN compares unequal to zero, so the skip must not swallow it.
  saipy_(kNaN, M.av(), M.lav(), 0, y.v(), 2);
  EXPECT_TRUE(std::isnan(y(1)));
  EXPECT_TRUE(std::isnan(y(2)));
}

TEST(SparseA, DuplicatedVariable) {
  Layout L = sample();
  EXPECT_EQ(aij_(2, 2, L.av(), L.lav()), 3.0);   // first
  int ifail = -1;
  setaij_(9.0, 2, 2, L.av(), L.lav(), ifail);      // last
  EXPECT_EQ(ifail, 0);
  // Vector 2 starts at a[2], behind the single entry of vector 0, so a[4] is its last entry and
  // a[2] its first.
  EXPECT_EQ(L.a[1 + 3], 9.0);
  EXPECT_EQ(L.a[1 + 1], 3.0);
  RBuf y{0, 0};
  saipy_(1.0, L.av(), L.lav(), 2, y.v(), 2);   // both added
  // 3 from the first entry plus the 9 just written: a walk does not merge duplicates.
  EXPECT_EQ(y(2), 12.0);
  EXPECT_EQ(y(1), 4.0);
}

TEST(SparseA, SetaijWithoutSlot) {
  Layout L = sample();
  // Starting from -1 shows that the routine itself sets ifail to 0.
  int ifail = -1;
  setaij_(0.0, 1, 1, L.av(), L.lav(), ifail);   // absent element, value 0: silent
  EXPECT_EQ(ifail, 0);
  ::testing::internal::CaptureStdout();
  // A nonzero value would be lost without a slot, so this case has to report on standard output
  // and set ifail.
  setaij_(1.0, 1, 1, L.av(), L.lav(), ifail);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " malfunction: no slot for A(i,j)\n");
  EXPECT_EQ(ifail, 1);
}

TEST(SparseA, IndirectOperationsGoThroughTheMap) {
  Layout L({{{1, 1.0}, {2, 2.0}, {3, 3.0}}});
  IBuf li{3, 1, 2};
  RBuf y{0, 0, 0}, x{10, 20, 30};
  // The map sends variables 1, 2, 3 to positions 3, 1, 2, so y(3) gains 1, y(1) gains 2 and y(2)
  // gains 3.
  isaipy_(1.0, L.av(), L.lav(), 0, y.v(), 3, li.v(), li.v());
  EXPECT_EQ(y(3), 1.0);
  EXPECT_EQ(y(1), 2.0);
  isaipy1_(1.0, L.av(), L.lav(), 0, y.v(), 3, li.v(), li.v(), 2);
  EXPECT_EQ(y(3), 1.0);   // li(1) = 3 > mr skipped
  // 1*x(3) + 2*x(1) + 3*x(2) = 30 + 20 + 60.
  EXPECT_EQ(aiscpri_(3, L.av(), L.lav(), 0, x.v(), 0.0, li.v(), li.v()), 110.0);
  // With the limit 1 only variable 2 counts, as it alone is mapped to position 1.
  EXPECT_EQ(aiscpri1_(3, L.av(), L.lav(), 0, x.v(), 0.0, li.v(), li.v(), 1), 2.0 * 10);
  // aiscpri2_: r = 1 adds ar*a; others t = li - p, used when t <= 0 and t + q > 0
  EXPECT_EQ(aiscpri2_(3, L.av(), L.lav(), 1, 0, x.v(), 5.0, 2, 1, li.v()), 35.0);  // var 2: t = -1, t + q = 0 skipped; var 3: t = 0
  RBuf an{0, 0, 0};
  iscatter_(L.av(), L.lav(), 0, li.v(), an.v(), 3);
  EXPECT_EQ(an(3), 1.0);
  // Clearing just the mapped positions leaves the work vector zero for another scatter.
  iunscatter_(L.av(), L.lav(), 0, li.v(), an.v(), 3);
  EXPECT_EQ(an(3), 0.0);
  EXPECT_EQ(an(1), 0.0);
  EXPECT_DOUBLE_EQ(ailen_(3, L.av(), L.lav(), 0), std::sqrt(14.0));
}

TEST(SparseA, CscaleMenus) {
  Layout L({{{1, 1.0}, {3, 1.0}}, {{1, 3.0}, {2, 4.0}}, {{3, 0.0}}});
  RBuf x{2, 2, 2}, bl(5, -4.0), bu(5, 8.0), s{1, 2, 0, 0, 0};
  int ifail = -1;
  // s(3) = 0 cannot serve as a scale, so menu 2 stops with 1 while x and the entries still have
  // their old values.
  cscale_(3, 2, L.av(), L.lav(), x.v(), bl.v(), bu.v(), s.v(), 2, ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(x(2), 2.0);
  EXPECT_EQ(L.a[1], 1.0);
  // 3 is not an accepted menu and has its own code.
  cscale_(3, 2, L.av(), L.lav(), x.v(), bl.v(), bu.v(), s.v(), 3, ifail);
  EXPECT_EQ(ifail, 2);
  s(3) = 1.0;
  cscale_(3, 2, L.av(), L.lav(), x.v(), bl.v(), bu.v(), s.v(), 2, ifail);
  EXPECT_EQ(ifail, 0);
  // A variable and its bounds are divided by its scale: 2 / 2 = 1 here and -4 / 2 = -2 below.
  EXPECT_EQ(x(2), 1.0);
  EXPECT_EQ(bl(2), -2.0);
  // vector 1 scaled by s = (3, 8) -> length sqrt(73); its bounds divided by it
  EXPECT_DOUBLE_EQ(s(4), std::sqrt(73.0));
  EXPECT_DOUBLE_EQ(bu(4), 8.0 / std::sqrt(73.0));
  EXPECT_EQ(s(5), 1.0);   // all-zero vector keeps scale 1 and its bounds
  EXPECT_EQ(bu(5), 8.0);
  // Menu 1 puts 1 in place of the variable scales; s(2) was 2 until this call.
  cscale_(3, 2, L.av(), L.lav(), x.v(), bl.v(), bu.v(), s.v(), 1, ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(s(2), 1.0);
}

TEST(SparseA, RestoreUndoesModify) {
  Layout L({{{1, 1.0}}, {{1, 2.0}, {2, 3.0}}, {{2, 4.0}}});
  const int maxa = 40;
  // The vectors grow and two are added, so the arrays need room beyond the four present entries.
  // Resizing comes before any view is taken because it may move the storage.
  L.a.resize(64, 0.0);
  L.la.resize(64, 0);
  const std::vector<double> a0(L.a.begin() + 1, L.a.begin() + 5);
  const int p0 = L.la[0];
  const std::vector<int> ptr0 = {L.la[static_cast<std::size_t>(p0)], L.la[static_cast<std::size_t>(p0 + 1)],
                                 L.la[static_cast<std::size_t>(p0 + 2)], L.la[static_cast<std::size_t>(p0 + 3)]};
  RBuf r{7, 8};
  IBuf ls(3);
  int ifail = -1;
  modify_(2, 2, 5.0, r.v(), L.av(), L.lav(), maxa, ls.v(), ifail);
  // The checks below index la through pointers written by modify_, so a failure has to end the
  // test here.
  ASSERT_EQ(ifail, 0);
  const int p = L.la[0];
  // vector 0 gains (3, f); vector 3 is minus vector 1 with (3, -r(1))
  EXPECT_EQ(aij_(3, 0, L.av(), L.lav()), 5.0);
  EXPECT_EQ(aij_(3, 1, L.av(), L.lav()), -7.0);
  EXPECT_EQ(aij_(2, 3, L.av(), L.lav()), -3.0);
  EXPECT_EQ(aij_(3, 4, L.av(), L.lav()), -8.0);
  // Vectors 0 to 4 exist now, and the pointer after the last one marks the end of the entries,
  // which is where the pointer part begins.
  EXPECT_EQ(L.la[static_cast<std::size_t>(p + 5)], p);
  restore_(2, 2, L.av(), L.lav());
  EXPECT_EQ(std::vector<double>(L.a.begin() + 1, L.a.begin() + 5), a0);
  // The pointer part does not go back to p0, so the four old pointers are looked up at p.
  EXPECT_NE(L.la[0], p0);
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(L.la[static_cast<std::size_t>(p + i)], ptr0[static_cast<std::size_t>(i)]);
}

TEST(SparseA, ModifyWithoutRoomChangesNothing) {
  Layout L({{{1, 1.0}}, {{1, 2.0}, {2, 3.0}}});
  const std::vector<int> la0 = L.la;
  RBuf r{7};
  IBuf ls(2);
  int ifail = -1;
  ::testing::internal::CaptureStdout();
  // Vector 0 needs 2 entries, vector 1 needs 3 and its negative 3, which makes 8 against a maxa of
  // 5.
  modify_(2, 1, 5.0, r.v(), L.av(), L.lav(), 5, ls.v(), ifail);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            " not enough space:  reset maxa to at least            8\n");
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(L.la, la0);
}

TEST(SparseA, ExtendedLayout) {
  Layout L0({{{1, 1.0}}});
  std::vector<int> lax(8, -1);
  // Without constraint vectors the one entry is variable n + 1 = 5, so the pointer part starts at
  // 2 and holds 1 and 2.
  extend_la_(4, 0, L0.lav(), LaV(lax.data()));
  EXPECT_EQ((std::vector<int>(lax.begin(), lax.begin() + 4)), (std::vector<int>{2, 5, 1, 2}));
  Layout L({{{1, 1.0}}, {{1, 2.0}, {2, 3.0}}});
  std::vector<int> lx(16, -1);
  std::vector<double> ax(16, 0.0);
  extend_la_(2, 1, L.lav(), LaV(lx.data()));
  RBuf r{7};
  IBuf dummy(1);
  // The view starts at ax[1] so that the value at ax[k] belongs to the index at lx[k]. The old
  // entry of vector 0 is not carried over.
  extend_a_(2, 1, L.av(), L.lav(), RV(ax.data() + 1), dummy.v(), r.v(), 5.0);
  // entries: (3,5) | (1,-2) (2,-3) (3,-7) | (1,2) (2,3) (3,-7); pointer part at 8
  EXPECT_EQ(lx[0], 8);
  EXPECT_EQ((std::vector<int>(lx.begin() + 1, lx.begin() + 8)), (std::vector<int>{3, 1, 2, 3, 1, 2, 3}));
  // Differences of neighbouring pointers give the vector lengths 1, 3 and 3.
  EXPECT_EQ((std::vector<int>(lx.begin() + 8, lx.begin() + 12)), (std::vector<int>{1, 2, 5, 8}));
  EXPECT_EQ((std::vector<double>(ax.begin() + 1, ax.begin() + 8)),
            (std::vector<double>{5, -2, -3, -7, 2, 3, -7}));
}

}  // namespace
}  // namespace fsdtest
