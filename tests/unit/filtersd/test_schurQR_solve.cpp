// Solves with the factors: malfunctions on illegal indices, the unit-column rows, the caches,
// and the small diagnostics.
#include "filtersd/schurQR.h"
#include "fixture.h"

namespace fsdtest {
namespace {

using namespace filtersd;

// Solves on small problems straight after start-up, where the basis is the identity or holds one
// constraint column, so that the expected numbers can be worked out by hand. Start-up has to run
// before a solve, because fbsub_ and tfbsub_ read the factors from ws and lws. Both leave traces
// in shared records (lastq, lastp, pqc), which are reset between tests. The remaining tests call
// single helpers directly and look at their return codes, changed arguments and printed text.
class Solves : public ::testing::Test {
 protected:
  void SetUp() override { reset_records_for_tests(); }
};

// After a mode 0 start the unit column of variable 1 is basic, so it is not a legal q for a column
// solve and the call returns 12.
TEST_F(Solves, ColumnOfAnUnremovedUnitColumnIsAMalfunction) {
  FactorProblem pb(2, {{{1, 1.0}, {2, 1.0}}});
  ASSERT_EQ(pb.startup(0, {}), 0);
  RBuf b(2), x(3);
  iprintc.iprint = 1;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(fbsub_(2, 1, 2, pb.lay.av(), pb.lay.lav(), 1, b.v(), x.v(), pb.ilist.v(), pb.ws.v(),
                   pb.lws.v(), 0), 12);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), " malfunction: q not in E\n");
}

// Index 3 is the constraint column, nonbasic after a mode 0 start, so li(3) is 0 and B^-1 has no
// row for it. The message goes to stderr and the details to stdout, hence two captures.
TEST_F(Solves, RowOfANonbasicIndexIsAMalfunction) {
  FactorProblem pb(2, {{{1, 1.0}, {2, 1.0}}});
  ASSERT_EQ(pb.startup(0, {}), 0);
  RBuf b(3), tb(2);
  double en = 0.0;
  iprintc.iprint = 1;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(tfbsub_(2, pb.lay.av(), pb.lay.lav(), 3, b.v(), tb.v(), pb.ws.v(), pb.lws.v(), en, 0),
            12);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), " malfunction: p not in V\n");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            " p,pc,li(p),m1,m2 =    3    0    0    0    2\n le =\n lv =\n");
  // iprint = 0 silences the message on stderr but must not change the return code.
  iprintc.iprint = 0;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(tfbsub_(2, pb.lay.av(), pb.lay.lav(), 3, b.v(), tb.v(), pb.ws.v(), pb.lws.v(), en, 0),
            12);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(Solves, RowOfAUnitColumnOfB0) {
  // B = [c1 e2] with c1 = (2, 1) pivoting on row 1: the row of B^-1 for variable 2 is (-0.5, 1).
  FactorProblem pb(2, {{{1, 2.0}, {2, 1.0}}});
  ASSERT_EQ(pb.startup(1, {3}), 0);
  RBuf b(3), tb(2);
  double en = 0.0;
  ASSERT_EQ(tfbsub_(2, pb.lay.av(), pb.lay.lav(), 2, b.v(), tb.v(), pb.ws.v(), pb.lws.v(), en, 0), 0);
  // Check by hand: (-0.5, 1) times c1 is -1 + 1 = 0, and times e2 it is 1. The length is sqrt(0.25
  // + 1), which both en and the e(2) from start-up must match.
  EXPECT_DOUBLE_EQ(tb(1), -0.5);
  EXPECT_DOUBLE_EQ(tb(2), 1.0);
  EXPECT_DOUBLE_EQ(en, std::sqrt(1.25));
  EXPECT_DOUBLE_EQ(pb.e(2), std::sqrt(1.25));
  EXPECT_EQ(factorc.lastp, 2);
  EXPECT_EQ(pqc.pc, 0);
  EXPECT_EQ(pqc.ploc, pb.arrays().li(2));
}

TEST_F(Solves, CachedSolvesAreRecorded) {
  FactorProblem pb(2, {{{1, 2.0}, {2, 3.0}}});
  ASSERT_EQ(pb.startup(0, {}), 0);
  RBuf b{1, 1}, x(3);
  ASSERT_EQ(fbsub_(2, 1, 2, pb.lay.av(), pb.lay.lav(), 3, b.v(), x.v(), pb.ilist.v(), pb.ws.v(),
                   pb.lws.v(), 0), 0);
  EXPECT_EQ(factorc.lastq, 3);
  // The basis is the identity, so the solution is the constraint column itself.
  EXPECT_EQ(x(1), 2.0);
  EXPECT_EQ(x(2), 3.0);
  ASSERT_EQ(fbsub_(2, 1, 2, pb.lay.av(), pb.lay.lav(), 0, b.v(), x.v(), pb.ilist.v(), pb.ws.v(),
                   pb.lws.v(), 1), 0);
  EXPECT_EQ(factorc.lastq, 0);
  // newg_ drops the record of the q = 0 solve; -1 is also what an exchange leaves behind.
  newg_();
  EXPECT_EQ(factorc.lastq, -1);
}

// Constraint index 3 is not a column of the starting basis, so asking for its row must fail.
TEST_F(Solves, B0RowOfAnIndexOutsideB0) {
  FactorProblem pb(2, {{{1, 2.0}}});
  ASSERT_EQ(pb.startup(0, {}), 0);
  FactorArrays f = pb.arrays();
  RBuf b(3), x(2);
  iprintc.iprint = 1;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(eptsol0_(2, pb.lay.av(), pb.lay.lav(), 3, b.v(), x.v(), f), 12);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            " malfunction detected in eptsol0: p =           3\n");
}

TEST_F(Solves, TrimDropsLeadingSmallEntries) {
  RBuf prof{9, 0.0, 1e-14, 5, 6};
  IBuf pstart{0};
  int len = 5, qr = 0;
  trim__(1, len, qr, pstart.v(), prof.v());
  // Three entries go: the leading 9, although it is large, and then 0.0 and 1e-14. qr and pstart
  // both advance by 3, leaving 5 and 6.
  EXPECT_EQ(qr, 3);
  EXPECT_EQ(len, 2);
  EXPECT_EQ(pstart(1), 3);
  RBuf small{9, 0.0};
  len = 2;
  qr = 0;
  pstart(1) = 7;
  trim__(1, len, qr, pstart.v(), small.v());
  EXPECT_EQ(len, 0);
  EXPECT_EQ(qr, 2);
  // When no entry survives, len is 0 and qr still advances by 2, but pstart keeps its value.
  EXPECT_EQ(pstart(1), 7);
}

TEST_F(Solves, PermutationCheckReportsInsteadOfEndingTheRun) {
  FactorProblem pb(3, {{{1, 1.0}}});
  ASSERT_EQ(pb.startup(1, {4}), 0);
  FactorArrays f = pb.arrays();
  int ifail = -1;
  checkperms_(3, f.lr, f.lc, f.li, ifail);
  EXPECT_EQ(ifail, 0);
  f.li(f.lc(3)) = 1;
  ::testing::internal::CaptureStdout();
  checkperms_(3, f.lr, f.lc, f.li, ifail);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " wrong perm 3\n");
  EXPECT_EQ(ifail, 3);
  std::swap(f.li(1), f.li(2));
  ::testing::internal::CaptureStdout();
  checkperms_(3, f.lr, f.lc, f.li, ifail);
  // Position 3 is still wrong, yet position 1 alone is reported: the check stops at the first
  // mismatch.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " wrong perm 1\n");
  EXPECT_EQ(ifail, 1);
}

TEST_F(Solves, CheckLWritesTheSmallestPivot) {
  FactorProblem pb(2, {{{1, -0.5}, {2, 1.0}}});
  ASSERT_EQ(pb.startup(1, {3}), 0);
  iprintc.iprint = 1;
  int ifail = -1;
  ::testing::internal::CaptureStderr();
  check_l_(2, pb.arrays().d, ifail);
  const std::string out = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(ifail, 0);
  // The 16 characters are the heading line (9) and the dmin label (7); the number after them is
  // not compared.
  EXPECT_EQ(out.substr(0, 16), " check_L\n dmin =");
}

}  // namespace
}  // namespace fsdtest
