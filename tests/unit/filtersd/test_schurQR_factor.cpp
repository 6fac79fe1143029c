// Start-up of a basis: identity and bound starts, dropped columns, workspace checks, the
// lasting records, and the mode-3 restart with its fall-back.
#include <algorithm>

#include "filtersd/schurQR.h"
#include "fixture.h"

namespace fsdtest {
namespace {

using namespace filtersd;

class StartUp : public ::testing::Test {
 protected:
  void SetUp() override { reset_records_for_tests(); }
};

std::vector<int> list_of(FactorProblem& pb) {
  return std::vector<int>(pb.ilist.w.begin() + 2, pb.ilist.w.end());
}

TEST_F(StartUp, ModeZeroIsTheIdentity) {
  FactorProblem pb(3, {{{1, 1.0}, {2, 2.0}}});
  ASSERT_EQ(pb.startup(0, {4, -2}), 0);   // the list is not read in mode 0
  EXPECT_EQ(factorc.m1, 0);
  EXPECT_EQ(factorc.m2, 3);
  EXPECT_EQ(factorc.irow, 0);
  EXPECT_EQ(refactorc.mc, 0);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(pb.e(i), 1.0);
  EXPECT_EQ(pb.e(4), 0.0);
  EXPECT_EQ(list_of(pb), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(StartUp, OnlyBoundsActiveKeepUnitColumnsWithBoundsLast) {
  FactorProblem pb(4, {{{1, 1.0}}});
  ASSERT_EQ(pb.startup(1, {2, -4}), 0);
  FactorArrays f = pb.arrays();
  EXPECT_EQ(factorc.m1, 0);
  EXPECT_EQ(f.lr(4), 2);   // the first bound at position n
  EXPECT_EQ(f.lr(3), 4);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(pb.e(i), 1.0);
  FactorProblem all(2, {{{1, 1.0}, {2, 1.0}}});
  ASSERT_EQ(all.startup(2, {1, 2, 3}), 0);   // n bounds: no ordering; the constraint is dropped
  EXPECT_EQ(factorc.m1, 0);
  EXPECT_EQ(all.e(3), 0.0);
  EXPECT_EQ(all.ilist(3), 3);
}

TEST_F(StartUp, DependentAndUncoveredColumnsStayNonbasic) {
  // c1 = (1, 1), c2 = 2*c1 depends on it, c3 lies in the bound row of variable 3 only.
  FactorProblem pb(3, {{{1, 1.0}, {2, 1.0}}, {{1, 2.0}, {2, 2.0}}, {{3, 1.0}}});
  ASSERT_EQ(pb.startup(1, {4, -5, 3, 6}), 0);
  EXPECT_EQ(factorc.m1, 1);
  EXPECT_EQ(pb.ilist(1), 4);
  EXPECT_GT(pb.e(4), 0.0);
  EXPECT_EQ(pb.e(5), 0.0);
  EXPECT_EQ(pb.e(6), 0.0);
  const std::vector<int> l = list_of(pb);
  EXPECT_EQ(std::vector<int>(l.begin() + 3, l.end()), (std::vector<int>{1, 5, 6}))
      << "nonbasic indices follow position n in increasing order";
  std::vector<int> basic(l.begin(), l.begin() + 3);
  std::sort(basic.begin(), basic.end());
  EXPECT_EQ(basic, (std::vector<int>{2, 3, 4}));
}

TEST_F(StartUp, EminOnceAndMxmcOnlyDecreases) {
  refactorc.mxmc = 25;
  FactorProblem none(3, {});
  ASSERT_EQ(none.startup(0, {}), 0);
  EXPECT_EQ(epsc.emin, 1.0);
  EXPECT_EQ(refactorc.mxmc, 3);
  FactorProblem big(6, {{{1, 3.0}, {2, 4.0}}});
  ASSERT_EQ(big.startup(0, {}), 0);
  EXPECT_EQ(epsc.emin, 1.0);   // kept from the first start-up
  EXPECT_EQ(refactorc.mxmc, 3);
  epsc.emin = 0.0;
  ASSERT_EQ(big.startup(0, {}), 0);
  EXPECT_DOUBLE_EQ(epsc.emin, 0.2);
}

TEST_F(StartUp, RealWorkspaceTooSmall) {
  // mx = 3 after lowering: the fixed part is 5n + 9 + 6 + 6 + 2 = 38 words.
  FactorProblem pb(3, {{{1, 1.0}}}, 38, 0);
  iprintc.iprint = 1;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(pb.startup(0, {}), 7);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            " not enough real workspace in ws\n"
            " you give mxws as          38\n"
            " mxws must be much greater than          38\n");
}

TEST_F(StartUp, IntegerWorkspaceTooSmall) {
  FactorProblem pb(3, {{{1, 1.0}}}, 0, 8 * 3 + 4 + 2 * 3 + 1);
  iprintc.iprint = 1;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(pb.startup(0, {}), 7);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            " not enough integer workspace in lws\n"
            " you give mxlws as          35\n"
            " minimum value for mxlws is          36\n");
  iprintc.iprint = 0;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(pb.startup(0, {}), 7);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(StartUp, RowListsWithoutRoom) {
  // Three dense active columns need 9 list words; the profile area has 5.
  std::vector<std::vector<Entry>> dense(3, std::vector<Entry>{{1, 1.0}, {2, 2.0}, {3, 4.0}});
  dense[1][1].val = 3.0;
  dense[2][0].val = 5.0;
  FactorProblem pb(3, dense, 43, 0);
  iprintc.iprint = 1;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(pb.startup(1, {4, 5, 6}), 7);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            " not enough space for ws in order:  mxws =           5\n");
}

TEST_F(StartUp, RestartFromACountOtherThanN) {
  FactorProblem pb(2, {{{1, 1.0}}});
  ASSERT_EQ(pb.startup(0, {}), 0);
  pb.e(2) = 0.0;   // one basic coefficient lost
  iprintc.iprint = 1;
  ::testing::internal::CaptureStderr();
  int nk = 0, mode = 3, ifail = -1;
  start_up_(2, 3, 3, pb.lay.av(), pb.lay.lav(), nk, pb.e.v(), pb.ilist.v(), pb.ws.v(), pb.lws.v(),
            mode, ifail);
  EXPECT_EQ(ifail, 12);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            " malfunction in reset sequence in start_up\n");
}

TEST_F(StartUp, RestartKeepsCoefficientsAndBasis) {
  FactorProblem pb(3, {{{1, 2.0}, {2, 1.0}}, {{2, 1.0}, {3, 3.0}}});
  ASSERT_EQ(pb.startup(1, {4, 5}), 0);
  const std::vector<double> e0(pb.e.w);
  int nk = 1, mode = 3, ifail = -1;   // nk < n: rebuilt from e; ilist(1) = -4 marks its side
  pb.ilist(1) = -4;
  start_up_(3, 5, 5, pb.lay.av(), pb.lay.lav(), nk, pb.e.v(), pb.ilist.v(), pb.ws.v(), pb.lws.v(),
            mode, ifail);
  ASSERT_EQ(ifail, 0);
  EXPECT_EQ(mode, 3);
  EXPECT_EQ(nk, 3);
  EXPECT_EQ(pb.e.w, e0);
  EXPECT_EQ(pb.ilist(1), 2);   // the unit column left basic: c1, c2 pivot on rows 1 and 3
  EXPECT_EQ(pb.ilist(2), -4);
  EXPECT_EQ(pb.ilist(3), 5);
  EXPECT_EQ(factorc.m1, 2);
}

}  // namespace
}  // namespace fsdtest
