// Entry points of the convex, bilinear and multilinear families before any structure is
// recognised: zero counts, well-formed records and buffers, clean release.
#include <gtest/gtest.h>

#include <vector>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/relax/bil/zanbil.h"
#include "newsolver/relax/bil/zanbilstruct.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxstruct.h"
#include "newsolver/relax/mult/zanmult.h"
#include "newsolver/relax/mult/zanmultstruct.h"
#include "relax_test_util.h"

namespace {

// A problem with one bilinear term w = x*y: columns x = 1, y = 2, w = 3, one definition-free
// constraint x + y <= 3 and the objective w.
struct BilinearModel {
  // One-based compressed rows: ia(i) to ia(i+1)-1 are the entries of row i. Row 1 takes entries 1
  // and 2 (columns 1 and 2, x + y), row 2 takes entry 3 (column 3, the objective w), and the last
  // start, 4, is the entry count plus one. The count m = 2 therefore includes the objective row.
  std::vector<double> a{1.0, 1.0, 1.0};
  std::vector<int> ia{1, 3, 4}, ja{1, 2, 3};
  std::vector<double> lr{-1e30, 0.0}, ur{3.0, 0.0};
  std::vector<int> eqtype{0, 0};
  std::vector<double> xl{0.0, 0.0, -1e30}, xu{2.0, 2.0, 1e30};
  std::vector<int> bilx{1}, bily{2}, bilw{3}, nlinvar{-19, -19, 14};
  // One-element fillers for the tables of term kinds whose count is passed as zero. They hold an
  // element because data() of an empty vector may be null.
  std::vector<int> none{0};
  std::vector<double> nonereal{0.0};
  int m = 2, ncol = 3, n = 2, mbil = 1, zero = 0;
};

/// The six counts of a family, preset to a marker so that every write shows.
struct Counts {
  int c[6] = {-1, -1, -1, -1, -1, -1};
};

// The routines under test keep their results in namespace-level records, which outlive a test, so
// each test starts from the reset in SetUp and presets the fields whose change it wants to see.
class Families : public ::testing::Test {
 protected:
  void SetUp() override {
    relaxtest::resetState();
    zancvxfree_();
    zancvxstruct::cvx = {};
    // The only buffer array sized here; a test that needs another one sizes it itself. A start of
    // 1 in rowia(1) describes an empty buffer, since the first free entry is the nonzero count
    // plus one.
    ASSERT_EQ(zanmem::zanchksizeint(rowia, 11), 0);
    rowia(1) = 1;
  }
  // The term count is a parameter instead of the model's own mbil, so the same matrix can be
  // assembled with the product w = x*y (1) or with no term at all (0).
  void cvx(int mbil, Counts& k) {
    BilinearModel& p = model;
    zancvxassemble_(p.a.data(), p.ia.data(), p.ja.data(), p.m, p.lr.data(), p.ur.data(),
                    p.ncol, p.n, p.zero, mbil, p.zero, p.zero, p.none.data(),
                    p.nonereal.data(), p.none.data(), p.nonereal.data(), p.none.data(),
                    p.none.data(), p.none.data(), p.none.data(), p.bilx.data(), p.bily.data(),
                    p.bilw.data(), p.nlinvar.data(), k.c[0], k.c[1], p.xl.data(), p.xu.data(),
                    k.c[2], k.c[3], p.eqtype.data(), k.c[4], k.c[5]);
  }
  BilinearModel model;
  Array1<double> rowa, rowlr, rowur, xlo, xup, x, dummy;
  Array1<int> rowia, rowja, idummy;
};

// With no terms the assembly returns without writing its outputs: the counts keep the marker -1
// and do not become 0. The exact comparison of the time with 0.0 works because SetUp cleared the
// record.
TEST_F(Families, ConvexAssemblyWithoutTermsTouchesNothing) {
  Counts k;
  cvx(0, k);
  for (int v : k.c) EXPECT_EQ(v, -1);
  EXPECT_EQ(zancvxstruct::cvx.timetotal, 0.0);
  EXPECT_EQ(zancvxstruct::cvx.nrows, 0);
}

TEST_F(Families, ConvexAssemblyReservesTheBilinearInitialRows) {
  Counts k;
  cvx(1, k);
  // The third and fourth counts are rows and nonzeros: 4 + 2 = 6 rows, each reserved with the
  // three columns x, y and w, give 6 * 3 = 18.
  const int want[6] = {0, 0, 6, 18, 0, 0};   // four McCormick and two quotient rows
  for (int i = 0; i < 6; ++i) EXPECT_EQ(k.c[i], want[i]) << i;
  const zancvxstruct::ZanCvxSummary& s = zancvxstruct::cvx;
  EXPECT_EQ(s.ncx, 0);
  EXPECT_EQ(s.ncuts, 0);
  EXPECT_EQ(s.nrows, 2);
  EXPECT_GE(s.timetotal, 0.0);
  // Clock readings vary from run to run, so only their order is checked: the total covers the
  // assembling part.
  EXPECT_GE(s.timetotal, s.timeassemble);
  EXPECT_TRUE(zancvxstruct::cx.empty());
  EXPECT_EQ(zancvxstruct::initoa, 1);
}

TEST_F(Families, ConvexStaticRowsOnlyWhenAskedFor) {
  int rows = -1, nnz = -1;
  // With the switch at 0 the routine must leave both counts at their markers; with 1 it must write
  // them, as zeros here. The null arrays are acceptable only because there is no row to store.
  zanspace.cvxstatq = 0;
  zancvxconastat_(nullptr, nullptr, nullptr, rows, nnz, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr);
  EXPECT_EQ(rows, -1);
  EXPECT_EQ(nnz, -1);
  zanspace.cvxstatq = 1;
  zancvxconastat_(nullptr, nullptr, nullptr, rows, nnz, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(nnz, 0);
}

TEST_F(Families, NodeRoutinesLeaveTheBufferWellFormed) {
  int rowcnt = 2, rownnz = 5, z = 0;
  const double big = 1e51;
  // The buffer already holds 2 rows and 5 nonzeros, so the start of the next row, rowia(3), is 5 +
  // 1 = 6. A routine that adds nothing must keep these three values consistent, or the following
  // one would append at the wrong place. The value and column arrays are never sized in this test.
  rowia(3) = 6;
  zancvxgencuts_(idummy, idummy, dummy, z, z, z, rowa, rowia, rowja, rowcnt, rownnz, z, rowlr,
                 rowur, xlo, xup, x, z, z, big);
  zanmultgencuts_(z, rowa, rowia, rowja, rowcnt, rownnz, rowlr, rowur, xlo, xup, x, big, z);
  zanbilgencuts_(z, rowa, rowia, rowja, rowcnt, rownnz, rowlr, rowur, xlo, xup, x, z, big,
                 dummy, idummy, idummy, z, z, z, z, dummy, dummy);
  zanmultgeninit_(rowa, rowia, rowja, rownnz, rowcnt, rowlr, rowur, xlo, xup, big, big);
  zancvxgeninit_(rowa, rowia, rowja, rownnz, rowcnt, rowlr, rowur, xlo, xup, z, big, z,
                 idummy, idummy, idummy, z);
  zanbilgeninit_(z, rowa, rowia, rowja, rownnz, rowcnt, rowlr, rowur, dummy, idummy, idummy,
                 dummy, dummy, xlo, xup, x, big);
  EXPECT_EQ(rowcnt, 2);
  EXPECT_EQ(rownnz, 5);
  EXPECT_EQ(rowia(3), 6);
  EXPECT_EQ(zancvxstruct::cvx.ncuts, 0);
  EXPECT_EQ(zanmultstruct::mult.ncuts, 0);
  EXPECT_EQ(zanbilstruct::zanbilrowcount(), 0);
}

TEST_F(Families, ConvexTighteningAndRangeRowsChangeNothing) {
  ASSERT_EQ(zanmem::zanchksizereal(xlo, 2), 0);
  ASSERT_EQ(zanmem::zanchksizereal(xup, 2), 0);
  xlo(1) = -1, xup(1) = 1, xlo(2) = 0, xup(2) = 5;
  int success = 0, z = 0, two = 2;
  zancvxbtt_(xlo, xup, z, z, z, z, z, z, two, success, z, z);
  EXPECT_EQ(success, 0);
  EXPECT_EQ(xlo(1), -1);
  EXPECT_EQ(xup(2), 5);
  // A nonzero preset makes the write visible: the routine must set the count to 0, not merely
  // leave it alone.
  zanspace.mquad = 7;
  zancvxqdrd_(two, two, dummy, idummy, idummy, z, dummy, dummy, xlo, xup, idummy, 1e51);
  EXPECT_EQ(zanspace.mquad, 0);
}

TEST_F(Families, ConvexReleaseIsSafeTwiceAndResetRestoresFlags) {
  Counts k;
  cvx(1, k);
  // Each flag gets the opposite of the value that the reset restores, so a flag it skipped would
  // fail its check.
  zancvxstruct::isfirst = 0, zancvxstruct::done = 0, zancvxstruct::redo = 1;
  zancvxstruct::isfirstcvxqdbttred = 0;
  zancvxreset_();
  EXPECT_EQ(zancvxstruct::isfirst, 1);
  EXPECT_EQ(zancvxstruct::done, 1);
  EXPECT_EQ(zancvxstruct::redo, 0);
  EXPECT_EQ(zancvxstruct::isfirstcvxqdbttred, 1);
  zancvxfree_();
  // The second call meets storage that is already released and must leave the record at zero
  // counts.
  zancvxfree_();
  EXPECT_EQ(zancvxstruct::cvx.ncx, 0);
  EXPECT_EQ(zancvxstruct::cvx.nstatq, 0);
}

// The row x + y <= 3 has no template: y has no product with itself.
TEST_F(Families, BilinearAssemblySetsItsSwitchesAndReportsNoRows) {
  BilinearModel& p = model;
  zanspace.infinity = 1e40;   // the assembly reads the option by name, not the state
  Counts k;
  zanbilassemble_(p.a.data(), p.ia.data(), p.ja.data(), p.m, p.ncol, p.n, p.lr.data(),
                  p.ur.data(), p.xl.data(), p.xu.data(), p.zero, p.mbil, p.zero, p.zero,
                  p.none.data(), p.nonereal.data(), p.none.data(), p.nonereal.data(),
                  p.none.data(), p.none.data(), p.none.data(), p.none.data(), p.bilx.data(),
                  p.bily.data(), p.bilw.data(), p.nlinvar.data(), k.c[0], k.c[1], k.c[2],
                  k.c[3], k.c[4], k.c[5]);
  // Unlike the convex assembly without terms, this one writes all six counts even when it has no
  // rows to report, replacing the markers -1.
  for (int v : k.c) EXPECT_EQ(v, 0);
  const zanbilstruct::ZanBilRecord& b = zanbilstruct::bil;
  EXPECT_EQ(b.ratiochk, 1);
  EXPECT_EQ(b.solchk, 0);
  EXPECT_EQ(b.solfirst, 1);
  EXPECT_EQ(b.effchk, 1);
  EXPECT_EQ(b.efftol, 0.001);
  EXPECT_EQ(b.efffrac, 0.05);
  // A value of 1e40 here would mean that the assembly had copied the state set above.
  EXPECT_EQ(b.infval, 1e51);
  EXPECT_EQ(b.nstatrows + b.ninitrows + b.maxcutrows, 0);
  EXPECT_EQ(zanbilstruct::zanbilrowcount(), 0);
  EXPECT_GE(b.time, 0.0);
  int rows = -1, nnz = -1;
  zanbilconastat_(nullptr, nullptr, nullptr, rows, nnz, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(nnz, 0);
  zanbilfree_();
}

TEST_F(Families, MultilinearAssemblyResetsTheRecord) {
  BilinearModel& p = model;
  // The three presets differ from the values expected after the assembly, so the checks below
  // prove that the record was rewritten.
  zanmultstruct::mult.ncuts = 5;
  zanmultstruct::mult.active = 0;
  zanmultstruct::mult.miniter = 3;
  Counts k;
  zanmultassemble_(p.xl.data(), p.xu.data(), p.ncol, p.n, p.mbil, p.bilx.data(),
                   p.bily.data(), p.bilw.data(), p.nlinvar.data(), p.zero, p.none.data(),
                   p.none.data(), p.zero, p.none.data(), p.none.data(), p.zero,
                   p.none.data(), p.none.data(), k.c[0], k.c[1], k.c[2], k.c[3]);
  // This entry point takes only four counts; the last two elements keep their markers and are not
  // checked.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(k.c[i], 0);
  EXPECT_EQ(zanmultstruct::mult.ncuts, 0);
  EXPECT_EQ(zanmultstruct::mult.active, 1);
  EXPECT_EQ(zanmultstruct::mult.miniter, 1000000000);
  EXPECT_EQ(zanmultstruct::mult.nelem, 0);
  zanmultfree_();
  zanmultfree_();
}

TEST_F(Families, MultilinearCutsSkipLaterRoundsWhileInactive) {
  // An empty buffer: no rows, no nonzeros, first start 1. Round 2 comes first, because round 1
  // would set the flag and leave nothing to skip.
  int rowcnt = 0, rownnz = 0, z = 0, round = 2;
  rowia(1) = 1;
  zanmultstruct::mult.active = 0;
  zanmultstruct::mult.time = 0;
  zanmultgencuts_(z, rowa, rowia, rowja, rowcnt, rownnz, rowlr, rowur, xlo, xup, x, 1e51,
                  round);
  EXPECT_EQ(zanmultstruct::mult.active, 0);
  round = 1;
  zanmultgencuts_(z, rowa, rowia, rowja, rowcnt, rownnz, rowlr, rowur, xlo, xup, x, 1e51,
                  round);
  EXPECT_EQ(zanmultstruct::mult.active, 1);   // a node's first round switches them on again
  // Switching the family on again files no row, so the first start is still 1.
  EXPECT_EQ(rowia(1), 1);
}

}  // namespace
