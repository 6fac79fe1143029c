// Convex assembly at problem build: the univariate chains recognised from hand-built term
// tables, the size estimates, the options that shape them and the allocation failure path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <type_traits>
#include <utility>
#include <algorithm>
#include <vector>

#include "newsolver/core/zanspace.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxstruct.h"
#include "relax_model.h"
#include "relax_test_util.h"

namespace {

// Builds small term models by hand, runs the convex assembly on them and compares the records left
// in zancvxstruct::cx and the counts in m.out with values worked out on paper. A typical test
// creates variables and terms, names the outputs that rows use, assembles, then reads the records
// back through items() and expectItem(). Records, options and size counters are global, so the
// fixture resets them before a test and frees them afterwards. Tests that build more than once
// must free both the records and the initial-approximation data between builds.
constexpr double kInf = relaxtest::kInf;

using Model = relaxtest::TermModel;

// What an item holds, for comparisons.
struct Item {
  int group, cuttype, x, w, code;
  double power, coef;
};
// Flattens the global records into plain values. The first index is the argument and the second
// the output; function, power and coefficient are read for group 0 alone and stay 0 for the
// others, such as the absolute value in group -1.
std::vector<Item> items() {
  std::vector<Item> out;
  for (const zancvxstruct::ZanCvxItem& it : zancvxstruct::cx) {
    Item i{it.group, it.cuttype, it.indices(1), it.indices(2), 0, 0, 0};
    if (it.group == 0) {
      i.code = it.functions(1);
      // A logarithm (code 3) reports power 0 whatever its record stores, so expected values need
      // not depend on that entry.
      i.power = it.functions(1) == 3 ? 0 : it.powers(1);
      i.coef = it.coefficients(1);
    }
    out.push_back(i);
  }
  return out;
}
void expectItem(const Item& got, const Item& want) {
  EXPECT_EQ(got.group, want.group);
  EXPECT_EQ(got.cuttype, want.cuttype);
  EXPECT_EQ(got.x, want.x);
  EXPECT_EQ(got.w, want.w);
  EXPECT_EQ(got.code, want.code);
  EXPECT_NEAR(got.power, want.power, 1e-12);
  EXPECT_NEAR(got.coef, want.coef, 1e-12);
}

class CvxAssembly : public ::testing::Test {
 protected:
  void SetUp() override {
    relaxtest::resetState();
    relaxtest::resetCvxRecords();
    // Cleared so that a 1 seen after assembly was set by the build under test.
    zancvxstruct::initoa = 0;
  }
  void TearDown() override {
    zancvxfree_();
    if (!options.empty()) std::remove(options.c_str());
  }
  void writeOptions(const std::string& text) {
    // The name of the running test keeps the files of different tests apart. A second call in one
    // test overwrites the same file, so TearDown has a single file to remove.
    options = ::testing::TempDir() + "cvx_options_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the assembly reads it.
    std::ofstream(options) << text;
    zanspace.optionsfile.assign(options);
  }
  std::string options;
  Model m;
};

// On [1, 2] log(x^3) = 3*log x, so the record runs straight from x to y and the cube between them
// gets none.
TEST_F(CvxAssembly, LogOfCubeIsOneLogItemWithCoefficientThree) {
  const int x = m.var(1, 2);
  const int y = m.log(m.mono(x, 3));
  m.use({y});
  m.assemble();
  const auto got = items();
  ASSERT_EQ(got.size(), 1u);
  expectItem(got[0], {0, 2, x, y, 3, 0, 3});
}

// Dropping the even power is exact here because x >= 1; on a box with negative x the identity
// would need log|x|.
TEST_F(CvxAssembly, LogOfSquareContinuesThroughTheEvenPower) {
  const int x = m.var(1, 2);
  const int y = m.log(m.mono(x, 2));
  m.use({y});
  m.assemble();
  const auto got = items();
  ASSERT_EQ(got.size(), 1u);
  expectItem(got[0], {0, 2, x, y, 3, 0, 2});
}

// With x in [-1, 2] the root of the square is |x|, not x. The chain therefore stops at w: one
// absolute value record from x to w, then a plain logarithm of w.
TEST_F(CvxAssembly, LogOfRootOfSquareIsAnAbsoluteValue) {
  const int x = m.var(-1, 2);
  const int sq = m.mono(x, 2);
  const int w = m.mono(sq, 0.5);
  const int y = m.log(w);
  m.use({y});
  m.assemble();
  const auto got = items();
  ASSERT_EQ(got.size(), 2u);
  expectItem(got[0], {-1, 2, x, w, 0, 0, 0});
  expectItem(got[1], {0, 2, w, y, 3, 0, 1});
}

// (x^4)^(1/3) is |x|^(4/3), which on a box across 0 is neither |x| nor a plain power of x. Each
// step keeps its own record, ordered from the innermost term outwards.
TEST_F(CvxAssembly, LogOfCubeRootOfFourthPowerIsSplitInThree) {
  const int x = m.var(-1, 2);
  const int q = m.mono(x, 4);
  const int w = m.mono(q, 1.0 / 3);
  const int y = m.log(w);
  m.use({y});
  m.assemble();
  const auto got = items();
  ASSERT_EQ(got.size(), 3u);
  expectItem(got[0], {0, 2, x, q, 1, 4, 1});
  expectItem(got[1], {0, 2, q, w, 1, 1.0 / 3, 1});
  expectItem(got[2], {0, 2, w, y, 3, 0, 1});
}

TEST_F(CvxAssembly, PowerAndLogarithmChains) {
  const int t = m.var(-1, 2), z = m.var(1, 3);
  const int y1 = m.log(m.pow(2, t));   // log(2^t) = log 2 * t
  const int logz = m.log(z);
  const int y2 = m.pow(3, logz);       // 3^(log z) = z^(log 3)
  m.use({y1, y2});
  m.assemble();
  const auto got = items();
  ASSERT_EQ(got.size(), 4u);   // powers first, then every logarithm
  // For an exponential (code 2) the power field holds the base, here 2.
  expectItem(got[0], {0, 2, t, m.powy[0], 2, 2, 1});
  // The base moves into the exponent: 3^(log z) becomes a power of z with exponent log 3, about
  // 1.0986, and bypasses logz.
  expectItem(got[1], {0, 2, z, y2, 1, std::log(3.0), 1});
  expectItem(got[2], {0, 2, t, y1, 1, 1, std::log(2.0)});
  expectItem(got[3], {0, 2, z, logz, 3, 0, 1});
}

TEST_F(CvxAssembly, MonomialChains) {
  const int x = m.var(-1, 2), t = m.var(-1, 1), f = m.var(2, 2);
  const int sq = m.mono(x, 2);
  const int root = m.mono(sq, 0.5);   // |x|
  const int sq2 = m.mono(x, 2);
  const int p15 = m.mono(sq2, 1.5);   // (x^2)^1.5
  const int log2t = m.log(m.pow(2, t));
  // Since log(2^t) = t*log 2, the square becomes (log 2)^2 * t^2, with a coefficient of about
  // 0.4805 directly on t.
  const int sq3 = m.mono(log2t, 2);   // (log 2^t)^2
  const int fixed = m.mono(f, 3);
  m.use({root, p15, sq3, fixed});
  m.assemble();
  const auto got = items();
  // Monomials last first (the fixed cube gets none), then the power, then the logarithm.
  ASSERT_EQ(got.size(), 6u);
  expectItem(got[0], {0, 2, t, sq3, 1, 2, std::log(2.0) * std::log(2.0)});
  expectItem(got[1], {0, 2, sq2, p15, 1, 1.5, 1});
  // x changes sign, so (x^2)^1.5 = |x|^3 cannot be folded into a power of x; the inner square
  // keeps its record.
  expectItem(got[2], {0, 2, x, sq2, 1, 2, 1});
  expectItem(got[3], {-1, 2, x, root, 0, 0, 0});
  EXPECT_EQ(got[4].code, 2);
  expectItem(got[5], {0, 2, t, log2t, 1, 1, std::log(2.0)});
  EXPECT_EQ(m.out[0], 6);
  // Twelve index entries: an argument and an output for each of the six records.
  EXPECT_EQ(m.out[1], 12);
}

// For x >= 1 the exponents multiply, 3 * 3 = 9, and the single record links x to the outer output.
// The inner cube appears in no row itself.
TEST_F(CvxAssembly, InnerMonomialOfAChainGetsNoItemOfItsOwn) {
  const int x = m.var(1, 2);
  const int inner = m.mono(x, 3);
  const int outer = m.mono(inner, 3);
  m.use({outer});
  m.assemble();
  const auto got = items();
  ASSERT_EQ(got.size(), 1u);
  expectItem(got[0], {0, 2, x, outer, 1, 9, 1});
}

TEST_F(CvxAssembly, ObjectiveOnlyOutputsGetOneSide) {
  const int x = m.var(1, 2), z = m.var(1, 2);
  const int y = m.mono(x, 2), v = m.mono(z, 2), unused = m.mono(x, 3);
  // Neither square is in a constraint, so the sign of its objective coefficient alone decides the
  // side: +2 on y asks for rows from below, -1 on v for rows from above.
  m.objective = {{1, 1.0}, {y, 2.0}, {v, -1.0}};
  m.assemble();
  const auto got = items();
  ASSERT_EQ(got.size(), 2u);   // the cube is in no row
  EXPECT_EQ(got[0].w, v);
  EXPECT_EQ(got[0].cuttype, 1);   // minimised with a negative coefficient: bounded from above
  EXPECT_EQ(got[1].w, y);
  EXPECT_EQ(got[1].cuttype, 0);
  (void)unused;
}

// The 40 rows split into 3 squares at 8, 2 logarithms at 5 and 6 for the bilinear term. Univariate
// rows have two entries and bilinear ones three, which gives 2 * 34 + 3 * 6 = 86 nonzeros.
TEST_F(CvxAssembly, SizesOfTheInitialOuterApproximation) {
  for (int i = 0; i < 5; ++i) m.var(1, 2);
  std::vector<int> used;
  for (int i = 1; i <= 3; ++i) used.push_back(m.mono(i, 2));
  for (int i = 4; i <= 5; ++i) used.push_back(m.log(i));
  used.push_back(m.bil(1, 2));
  m.use(used);
  m.assemble();
  EXPECT_EQ(zancvxstruct::initoa, 1);
  EXPECT_EQ(m.out[2], 40);
  EXPECT_EQ(m.out[3], 86);
  // Five items, the quadratic block x1*x2 + x1^2 + x2^2 (2 variables, 3 terms) and the
  // simultaneous squares of x1*x2 (5 entries); the block is convex on its row: one static row.
  EXPECT_EQ(m.out[0], 5 + 1 + 1);
  EXPECT_EQ(m.out[1], 10 + 5 + 5);
  EXPECT_EQ(m.out[4], 1);
  EXPECT_EQ(zancvxinitoa.nmono, 3);
  EXPECT_EQ(zancvxinitoa.nlog, 2);
  EXPECT_EQ(zancvxstruct::cvx.nrows, 2);
}

TEST_F(CvxAssembly, WithoutTermsNothingIsTouched) {
  m.var(0, 1);
  m.use({1});
  for (int& o : m.out) o = -1;
  relaxtest::Form f{{{{1, 1.0}}, -kInf, 1, 0}, {{{1, 1.0}}, 0, 0, 0}};
  // Sentinels: a -1 that survives the call shows that the output was not written, not even with 0.
  int k[6] = {-1, -1, -1, -1, -1, -1};
  // With all term counts at 0 these scalars merely give the array parameters an address.
  int none = 0;
  double nonereal = 0;
  zancvxassemble_(f.a.data(), f.ia.data(), f.ja.data(), f.mlin, f.lr.data(), f.ur.data(), 1, 1,
                  0, 0, 0, 0, &none, &nonereal, &none, &nonereal, &none, &none, &none, &none,
                  &none, &none, &none, m.nlinvar.data(), k[0], k[1], m.xl.data(), m.xu.data(),
                  k[2], k[3], f.eqtype.data(), k[4], k[5]);
  for (int v : k) EXPECT_EQ(v, -1);
  EXPECT_EQ(zancvxstruct::cvx.timetotal, 0.0);
}

// Three builds in one test: a point count of 150 ends up as 4, a count of 0 keeps the secant and
// bilinear rows, and switching the features off still leaves the item itself.
TEST_F(CvxAssembly, OptionsShapeTheBuild) {
  writeOptions("nouter1         150\n");
  const int y = m.mono(m.var(1, 2), 2);
  m.use({y});
  m.assemble();
  EXPECT_EQ(zancvxinitoa.npoints, 4);
  EXPECT_EQ(m.out[2], 8);
  // Both structures are released so that the next build does not inherit the points and sizes of
  // this one.
  zancvxfree_();
  zancvxinitfree_();
  writeOptions("nouter1         0\n");
  Model only;   // no tangent points, but a bilinear term: the secant still needs its rows
  const int sq = only.mono(only.var(1, 2), 2);
  only.use({sq, only.bil(1, sq)});
  only.assemble();
  EXPECT_EQ(zancvxstruct::initoa, 1);
  // Two rows of two entries for the square and six rows of three for the bilinear term, hence 8
  // rows and 4 + 18 = 22 nonzeros.
  EXPECT_EQ(only.out[2], 2 + 6);
  EXPECT_EQ(only.out[3], 4 + 18);
  zancvxfree_();
  zancvxinitfree_();
  writeOptions("newcvxcuts         0\ncvxinitoa         0\n");
  Model off;
  off.use({off.mono(off.var(1, 2), 2)});
  off.assemble();
  EXPECT_EQ(zancvxstruct::initoa, 0);
  EXPECT_EQ(off.out[2], 0);
  EXPECT_EQ(off.out[0], 1);
  EXPECT_FALSE(zanspace.newcvxcuts);
  EXPECT_EQ(zanspace.cvxmultiq, 0);
  EXPECT_EQ(zanspace.cvxequad, 0);
  EXPECT_EQ(zanspace.cvxstatq, 0);
  EXPECT_EQ(zanspace.cvxmultiqcut, 0);
}

// Unlike the bilinear model above, nothing here calls for rows once the point count is 0, so the
// flag is off as well as the sizes.
TEST_F(CvxAssembly, NoPointsAndNoBilinearTermsMeanNoInitialRows) {
  writeOptions("nouter1         0\n");
  m.use({m.log(m.var(1, 2))});
  m.assemble();
  EXPECT_EQ(zancvxstruct::initoa, 0);
  EXPECT_EQ(m.out[2], 0);
  EXPECT_EQ(m.out[3], 0);
}

// The sizes from assembly must be an upper bound on what zancvxgeninit_ later appends. The model
// mixes items whose row counts differ: |x| and an odd power across 0, a logarithm, an exponential
// and a product.
TEST_F(CvxAssembly, ReservedInitialRowsCoverWhatANodeAppends) {
  for (const char* points : {"0", "1", "2", "4"}) {
    SCOPED_TRACE(points);
    zancvxfree_();
    zancvxinitfree_();
    zancvxstruct::cvx = {};
    writeOptions(std::string("nouter1         ") + points + "\n");
    Model c;
    const int x = c.var(-1, 2), y = c.var(0.5, 3);
    const int root = c.mono(c.mono(x, 2), 0.5);   // |x| across 0
    const int cube = c.mono(x, 3);                 // odd power across 0
    const int lg = c.log(y), ex = c.pow(2, x);
    c.use({root, cube, lg, ex, c.bil(x, y)});
    c.assemble();
    // Deliberately far larger than the reserved sizes, so that surplus rows would be counted below
    // instead of being refused by a full buffer.
    relaxtest::RowBuffer b(1000, 3000);
    std::vector<double> lo = c.xl, up = c.xu;
    // The range of |x| for x in [-1, 2]. Variable numbers start at 1, vector positions at 0.
    lo[static_cast<std::size_t>(root - 1)] = 0, up[static_cast<std::size_t>(root - 1)] = 2;
    const Array1<double> xl = relaxtest::reals(lo), xu = relaxtest::reals(up);
    const Array1<int> bx = relaxtest::ints(c.bilx), by = relaxtest::ints(c.bily),
                      bw = relaxtest::ints(c.bilw);
    int unused = 0, mbil = 1;
    zancvxgeninit_(b.a, b.ia, b.ja, b.nnz, b.nrow, b.lr, b.ur, xl, xu, unused, 1e51, mbil, bx,
                   by, bw, unused);
    EXPECT_GT(b.nrow, 0);
    EXPECT_LE(b.nrow, c.out[2]);
    EXPECT_LE(b.nnz, c.out[3]);
  }
}

TEST_F(CvxAssembly, AllocationFailureLeavesNoItemsAndNoSizes) {
  const int y = m.mono(m.var(1, 2), 2);
  m.use({y, m.bil(1, y)});
  // A length limit of 0 makes the integer allocations of the build fail.
  zanspace.intlengthlimit = 0;
  ::testing::internal::CaptureStdout();
  m.assemble();
  const std::string screen = ::testing::internal::GetCapturedStdout();
  // The limit is global, so it is put back before the checks and before anything else allocates.
  zanspace.intlengthlimit = -1;
  EXPECT_NE(screen.find(" not enough memory to allocate cvx structures"), std::string::npos)
      << screen;
  for (int v : m.out) EXPECT_EQ(v, 0);
  EXPECT_EQ(zancvxstruct::cvx.ncx, 0);
  EXPECT_EQ(zancvxstruct::cvx.nstatq, 0);
  EXPECT_TRUE(zancvxstruct::cx.empty());
}

}  // namespace
