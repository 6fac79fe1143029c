// Dense kernels and plane reflections: exact values, zero shortcuts and index order.
#include <cmath>
#include <limits>

#include "filtersd/kernels.h"
#include "fixture.h"

namespace fsdtest {
namespace {

using namespace filtersd;
// Arithmetic on a NaN gives a NaN, and EXPECT_EQ then fails, so one placed in a slot shows whether
// a kernel used that slot.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Zero times infinity is NaN, so a product formed despite a zero multiplier shows in the result.
const double kInf = std::numeric_limits<double>::infinity();

struct LinfCase {
  const char* name;
  std::vector<double> x;
  double z;
  int iz;
};
// On a tie such as -3 and 3 the earlier position 2 wins. Without a nonzero entry z becomes 0, but
// iz keeps the caller's 99.
const LinfCase kLinf[] = {{"ties_keep_first", {0, -3, 3}, 3, 2},
                          {"nan_never_maximum", {kNaN, 1}, 1, 2},
                          {"all_zero_keeps_iz", {0, 0}, 0, 99},
                          {"empty_keeps_iz", {}, 0, 99}};
class Linf : public ::testing::TestWithParam<LinfCase> {};
TEST_P(Linf, LargestMagnitudeFirstPosition) {
  const LinfCase& c = GetParam();
  RBuf x(static_cast<int>(c.x.size()));
  for (std::size_t i = 0; i < c.x.size(); ++i) x(static_cast<int>(i) + 1) = c.x[i];
  // Neither seed is a result expected of the kernel: z must be overwritten even for an empty
  // vector, while 99 in iz shows that no position was stored.
  double z = -1;
  int iz = 99;
  linf_(static_cast<int>(c.x.size()), x.v(), z, iz);
  EXPECT_EQ(z, c.z);
  EXPECT_EQ(iz, c.iz);
}
INSTANTIATE_TEST_SUITE_P(Kernels, Linf, ::testing::ValuesIn(kLinf),
                         [](const auto& i) { return std::string(i.param.name); });

struct AngleCase {
  const char* name;
  double a, b, cos, sin, a_after;
};
// The length left in a is not negative, so for (0, -2) the sign moves into sin: -1 * -2 = 2. A
// zero pair gives cos 1, sin 0.
const AngleCase kAngle[] = {{"three_four", 3, 4, 0.6, 0.8, 5},
                            {"zero_zero", 0, 0, 1, 0, 0},
                            {"zero_minus_two", 0, -2, 0, -1, 2}};
class Angle : public ::testing::TestWithParam<AngleCase> {};
TEST_P(Angle, PairAndLength) {
  const AngleCase& c = GetParam();
  double a = c.a, b = c.b, cs = 9, sn = 9;
  angle_(a, b, cs, sn);
  EXPECT_DOUBLE_EQ(cs, c.cos);
  EXPECT_DOUBLE_EQ(sn, c.sin);
  EXPECT_DOUBLE_EQ(a, c.a_after);
  EXPECT_EQ(b, 0.0);
}
INSTANTIATE_TEST_SUITE_P(Kernels, Angle, ::testing::ValuesIn(kAngle),
                         [](const auto& i) { return std::string(i.param.name); });

struct RotCase {
  const char* name;
  double cos, sin, a, b, a_after, b_after;
};
// The rows follow a' = cos*a + sin*b and b' = sin*a - cos*b. With (0.6, 0.8) on (3, 4), a' = 1.8 +
// 3.2 = 5 and b' = 2.4 - 2.4 = 0.
const RotCase kRot[] = {{"cos0_sin_minus1", 0, -1, 1, 2, -2, -1},
                        {"cos0_sin1_exchanges", 0, 1, 1, 2, 2, 1},
                        {"sin0_cos1_negates_b", 1, 0, 1, 2, 1, -2},
                        {"sin0_cos_minus1_negates_a", -1, 0, 1, 2, -1, 2},
                        {"general", 0.6, 0.8, 3, 4, 5, 0}};
class Rot : public ::testing::TestWithParam<RotCase> {};
TEST_P(Rot, ReflectionOfTwoVectors) {
  const RotCase& c = GetParam();
  RBuf a{c.a}, b{c.b};
  rot_(1, a.v(), b.v(), c.cos, c.sin);
  EXPECT_DOUBLE_EQ(a(1), c.a_after);
  // An absolute tolerance is needed here, since a cancelled b may leave a rounding residue that no
  // relative comparison with 0 accepts.
  EXPECT_NEAR(b(1), c.b_after, 1e-15);
}
INSTANTIATE_TEST_SUITE_P(Kernels, Rot, ::testing::ValuesIn(kRot),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Kernels, ShiftMovesOverlappingStretchesIntact) {
  RBuf up{1, 2, 3, 4};
  r_shift_(up.v(), 3, 1);
  // The data start two elements into w, hence begin() + 2. The last element is only a source and
  // keeps its 4.
  EXPECT_EQ(std::vector<double>(up.w.begin() + 2, up.w.end()), (std::vector<double>{2, 3, 4, 4}));
  RBuf down{1, 2, 3, 4};
  // Shifting up by one must copy from the top end: ascending order would spread the first 1 over
  // all the slots.
  r_shift_(down.v().sub(2), 3, -1);
  EXPECT_EQ(std::vector<double>(down.w.begin() + 2, down.w.end()),
            (std::vector<double>{1, 1, 2, 3}));
  IBuf iv{1, 2, 3, 4};
  ishift_(iv.v(), 3, 1);
  EXPECT_EQ(std::vector<int>(iv.w.begin() + 2, iv.w.end()), (std::vector<int>{2, 3, 4, 4}));
}

TEST(Kernels, TriangularSolvesReadOnlyTheLeadingPart) {
  // nmax 3, n 2: R(1,1..3) = (2, 1, x), R(2,2..3) = (4, x), R(3,3) = x
  RBuf R{2, 1, kNaN, 4, kNaN, kNaN};
  RBuf b{4, 8};
  // The 4 is the packed position of R(2,2), as row 1 takes nmax = 3 slots. Back substitution gives
  // x2 = 8/4 = 2, then x1 = (4 - 1*2)/2 = 1.
  rsol_(2, 4, 3, R.v(), b.v());
  EXPECT_EQ(b(1), 1.0);
  EXPECT_EQ(b(2), 2.0);
  RBuf bt{2, 5};   // R' x = b: 2 x1 = 2, x1 + 4 x2 = 5
  int nn = 0;
  // The transposed solve sets nn to the packed position of the last diagonal element, the value
  // rsol_ takes as its second argument.
  rtsol_(2, nn, 3, R.v(), bt.v());
  EXPECT_EQ(bt(1), 1.0);
  EXPECT_EQ(bt(2), 1.0);
  EXPECT_EQ(nn, 4);
  RBuf one{4};
  RBuf r1{2};
  rtsol_(1, nn, 3, r1.v(), one.v());
  EXPECT_EQ(nn, 1);
  EXPECT_EQ(one(1), 2.0);
}

TEST(Kernels, ZeroMultipliersSkipTheLoop) {
  RBuf x{kInf, kNaN}, y{1, 2}, z{0, 0};
  // Negative zero compares equal to zero, so it must take the shortcut too.
  mysaxpy_(-0.0, x.v(), y.v(), 2);
  EXPECT_EQ(y(1), 1.0);
  EXPECT_EQ(y(2), 2.0);
  // With a zero multiplier this kernel and saxpyx_ still deliver y, into z and x respectively;
  // only the product is dropped.
  saxpyz_(0.0, x.v(), y.v(), z.v(), 2);
  EXPECT_EQ(z(2), 2.0);
  saxpyx_(0.0, x.v(), y.v(), 2);
  EXPECT_EQ(x(1), 1.0);
  saxpys_(0.0, x.v(), 2, y.v(), 2);
  EXPECT_EQ(y(1), 1.0);
}

TEST(Kernels, EmptyVectors) {
  RBuf x(1), y(1);
  // The first argument is the starting value of the sum, so an empty product returns it unchanged;
  // xlen_ returns the root of its own, sqrt(9) = 3, and takes a negative length as empty.
  EXPECT_EQ(scpr_(2.5, x.v(), y.v(), 0), 2.5);
  EXPECT_EQ(xlen_(9.0, x.v(), -1), 3.0);
  RBuf q(1, 5.0), out(1, 7.0);
  qprod_(0, 1, q.v(), x.v(), out.v());
  qtprod_(0, 1, q.v(), x.v(), out.v());
  EXPECT_EQ(out(1), 7.0);
}

TEST(Kernels, ProductsWithSquareFactor) {
  // Columns are nmax apart, so the third slot of each is padding when n is 2.
  RBuf Q{1, 2, 0, 3, 4, 0, 0, 0, 0};   // nmax 3, 2x2 part [[1,3],[2,4]]
  RBuf x{1, 1}, y(2);
  qprod_(2, 3, Q.v(), x.v(), y.v());
  EXPECT_EQ(y(1), 4.0);
  EXPECT_EQ(y(2), 6.0);
  qtprod_(2, 3, Q.v(), x.v(), y.v());
  EXPECT_EQ(y(1), 3.0);
  EXPECT_EQ(y(2), 7.0);
}

TEST(Kernels, SaxpyiSwapsAndAdds) {
  RBuf x{1, 2}, y{3, 4};
  // The new x is the old y, and the new y is the old x plus 2 times the old y: 1 + 2*3 = 7 and 2 +
  // 2*4 = 10.
  saxpyi_(2.0, x.v(), y.v(), 2);
  EXPECT_EQ(x(1), 3.0);
  EXPECT_EQ(y(1), 7.0);
  EXPECT_EQ(y(2), 10.0);
}

TEST(Kernels, BackwardAndForwardRotationsRestoreTriangle) {
  // R = [[2,1,1],[0,3,1],[0,0,4]], nmax 3; v = (1, 2, 2): |v| = 3.
  RBuf R{2, 1, 1, 3, 1, 4};
  RBuf v{1, 2, 2, 0};
  // The backward sweep gathers the length of v into v(1); 6 is the packed position of R(3,3). It
  // must come first, because frots_ works on the R and v it leaves.
  brots_(3, 3, 3, 6, R.v(), v.v());
  EXPECT_NEAR(v(1), 3.0, 1e-14);
  frots_(3, 2, 3, R.v(), v.v());
  EXPECT_EQ(v(2), 0.0);
  EXPECT_EQ(v(3), 0.0);
  // the columns keep their lengths under reflections: column 1 of R has length 2
  EXPECT_NEAR(std::fabs(R(1)), 2.0, 1e-14);
}

}  // namespace
}  // namespace fsdtest
