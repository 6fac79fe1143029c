// The checker of the LCP/QP solver's state on corrupted lists, residuals and multipliers, and
// the dense recomputation of the step-length memory's tridiagonal matrix.
#include <string>

#include "filtersd/glcpd.h"
#include "filtersd/schurQR.h"
#include "lcp_fixture.h"

namespace fsdtest {
namespace {

using namespace filtersd;

class Check : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_records_for_tests();
    reset_lcp_for_tests();
    repc.maxref = 0;
  }
};

// The LP of the solver tests, solved: both rows active, multipliers 0.4 and 0.2.
LcpProblem solved_lp() {
  LcpProblem pb(2, {{{1, 1.0}, {2, 2.0}}, {{1, 3.0}, {2, 1.0}}}, {0, 0, -kInf, -kInf},
                {10, 10, 4, 6}, Quadratic{{-1, -1}, {}});
  return pb;
}

struct Corruption {
  const char* name;
  void (*spoil)(LcpProblem&);
  const char* starts;   // the first words of the message
  int ifail;
};
const Corruption kCorruptions[] = {
    {"index_twice", [](LcpProblem& pb) { pb.ilist(3) = pb.ilist(1); }, " indexing error", 1},
    {"free_position_holds_a_row",
     [](LcpProblem& pb) {
       pb.k = 1;   // position 2 (a row) now counts as free
     },
     " faulty free variable: i, j =", 1},
    {"inequality_counted_as_equality", [](LcpProblem& pb) { pb.neq = 1; },
     " non-equality constraint i =", 1},
    {"candidate_residual_off", [](LcpProblem& pb) { pb.r(std::abs(pb.ilist(3))) += 1.0; },
     " residual error at level 1 =", 1},
    {"objective_off", [](LcpProblem& pb) { pb.f += 1e-3; }, " function error =", 1},
    {"multiplier_off", [](LcpProblem& pb) { pb.r(3) += 1e-3; }, " KT condition error = ", 1},
    {"multiplier_slightly_off", [](LcpProblem& pb) { pb.r(3) += 1e-6; },
     " KT condition error = ", 0},
};
class CheckCorrupt : public ::testing::TestWithParam<Corruption> {};

TEST_P(CheckCorrupt, ReportsTheFirstFailedCheck) {
  reset_records_for_tests();
  reset_lcp_for_tests();
  repc.maxref = 0;
  const Corruption& c = GetParam();
  LcpProblem pb = solved_lp();
  use_objective(pb.phi);
  ASSERT_EQ(pb.solve(0), 0);
  ASSERT_EQ(pb.k, 0);
  c.spoil(pb);
  std::string said;
  EXPECT_EQ(pb.check(said), c.ifail);
  EXPECT_EQ(said.rfind(c.starts, 0), 0u) << said;
}
INSTANTIATE_TEST_SUITE_P(Check, CheckCorrupt, ::testing::ValuesIn(kCorruptions),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Check, TridiagonalMatrixFromTheDenseFactor) {
  // R = (2 1) with room for two columns, u = 3: T = u - R(1,2) u / R(1,1) = 1.5.
  RBuf R{2, 1, 0}, u{3}, y(1);
  int ifail = -1;
  ::testing::internal::CaptureStdout();
  checkt_(1, 2, R.v(), u.v(), y.v(), ifail);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " T matrix\n  0.1500000E+01\n");
  EXPECT_EQ(ifail, 0);
  RBuf v(1);
  formt_(1, 2, R.v(), v.v(), u.v());
  EXPECT_EQ(v(1), 1.5);
}

TEST_F(Check, TenStoredStepsAreTooManyForTheDenseMatrix) {
  RBuf R(60), u(10), y(10);
  int ifail = 0;
  ::testing::internal::CaptureStdout();
  checkt_(10, 11, R.v(), u.v(), y.v(), ifail);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " Increase dimension of T\n");
  EXPECT_EQ(ifail, 1);
}

}  // namespace
}  // namespace fsdtest
