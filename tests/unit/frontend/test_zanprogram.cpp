// Compiled row programs: the interpreter, the evaluation entries and the dumps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fop_fixture.h"
#include "frontend/zanprogram.h"
#include "frontend/zansparse.h"
#include "frontend/zantree.h"
#include "newsolver/core/zanunits.h"

namespace {

using namespace foptest;
using namespace zanopcode;

// These tests compile small expression trees into row programs, install them in the global tables
// and compare values, gradients and printed text with results worked out by hand. The usual path
// is build, optionally simplify, install under a row number, then evaluate through one of the
// entries; row 0 serves as the objective. The interpreter can also be run directly on hand-written
// operations and arrays. Program tables, adjoints, nneq and aorigrow are globals shared by the
// tests, so the fixture allocates or resets them before each test and frees the allocated ones
// afterwards.
class Programs : public ::testing::Test {
 protected:
  void SetUp() override {
    zanprogramsallocate(3);
    accumulator(4);
    // The test of the copies sets this to 1 and TearDown leaves it alone, so it is reset here.
    nneq = 0;
    // A run of an earlier test may have left its matrix here.
    aorigrow = zanfreesparse(aorigrow);
  }
  void TearDown() override {
    zanprogramsfree();
    zantreefreeadjoints();
    aorigrow = zanfreesparse(aorigrow);
  }
};

TEST_F(Programs, InterpreterRunsEveryOpcode) {
  // Slot 12 is never written and stays 0, which is why the exp that reads it gives exactly 1.
  std::vector<double> e(16, 0.0);
  e[10] = 2.0;
  e[11] = 3.0;
  const double x[] = {5.0, -1.0};
  double a[2] = {0.0, 0.0}, f[1] = {0.0};
  // Fields are opcode, operand count, target, left and right; one-operand operations read right
  // and carry -1 as left. For example, the kSub entry sets e[3] = e[0] - e[1] = 5 - (-1) = 6.
  const std::vector<zanop> ops = {
      {kLoad, 1, 0, -1, 0},  {kLoad, 1, 1, -1, 1},  {kAdd, 2, 2, 0, 1},
      {kSub, 2, 3, 0, 1},    {kMul, 2, 4, 10, 11},  {kDiv, 2, 5, 11, 10},
      {kPow, 2, 6, 10, 11},  {kNeg, 1, 7, -1, 0},   {kExp, 1, 8, -1, 12},
      {kLog, 1, 9, -1, 10},  {kCopy, 1, 13, -1, 6}, {kAddGrad, 1, 1, -1, 4},
      {kAddGrad, 1, 1, -1, 4}, {kStore, 1, 0, -1, 13}};
  zanevaluateops(static_cast<int>(ops.size()), ops.data(), e.data(), x, a, f);
  EXPECT_EQ(e[2], 4.0);
  EXPECT_EQ(e[3], 6.0);
  EXPECT_EQ(e[4], 6.0);
  EXPECT_EQ(e[5], 1.5);
  EXPECT_EQ(e[6], 8.0);
  EXPECT_EQ(e[7], -5.0);
  EXPECT_EQ(e[8], 1.0);
  EXPECT_DOUBLE_EQ(e[9], std::log(2.0));
  // The same addition appears twice, so e[4] = 6 must accumulate to 12 rather than overwrite.
  EXPECT_EQ(a[1], 12.0);
  EXPECT_EQ(a[0], 0.0);
  EXPECT_EQ(f[0], 8.0);
}

TEST_F(Programs, UnknownOpcodeIsReportedOnEveryRunAndSkipped) {
  std::vector<double> e = {1.0, 2.0};
  const zanop ops[] = {{1, 1, 0, -1, 1}, {kCopy, 1, 1, -1, 0}};
  zanio::startcapture(zanio::kStderr);
  // Null arrays are possible because neither operation loads a variable, adds to a gradient or
  // stores a result.
  zanevaluateops(2, ops, e.data(), nullptr, nullptr, nullptr);
  zanevaluateops(1, ops, e.data(), nullptr, nullptr, nullptr);
  EXPECT_EQ(zanio::endcapture(zanio::kStderr),
            "evaluator: unknown operator\nevaluator: unknown operator\n");
  EXPECT_EQ(e[0], 1.0);   // opcode 1 changed nothing
  // The copy after the unknown operation still ran: e[1] went from 2 to 1.
  EXPECT_EQ(e[1], 1.0);
  zanevaluateops(0, ops, e.data(), nullptr, nullptr, nullptr);   // a count below 1: nothing
}

TEST_F(Programs, ObjectiveProductValueGradientAndProgramShape) {
  Built b = build(*bin('*', var(1), var(2)));
  EXPECT_EQ(countop(b.fop, kLoad), 2);
  EXPECT_EQ(countop(b.fop, kMul), 1);
  EXPECT_EQ(countop(b.fop, kStore), 1);
  simplify(b, 2);
  ASSERT_EQ(b.gop.size(), 2U);
  EXPECT_EQ(countop(b.gop, kAddGrad), 2);
  install(0, b);
  std::vector<double> g;
  EXPECT_EQ(valuegrad(0, 2, {2.0, 3.0}, g), 6.0);
  EXPECT_EQ(g, (std::vector<double>{3.0, 2.0}));
  EXPECT_EQ(zanevaluatef(0, std::vector<double>{4.0, 5.0}.data()), 20.0);
}

struct PointCase {
  const char* name;
  // A plain function pointer, so each case builds its own fresh tree; the lambdas in the table
  // convert because they capture nothing.
  ExprP (*tree)();
  double x;
  double value;
  double derivative;
};
const PointCase kPoints[] = {
    {"cube_at_two", [] { return bin('^', var(1), num(3.0)); }, 2.0, 8.0, 12.0},
    {"two_to_the_x", [] { return bin('^', num(2.0), var(1)); }, 1.0, 2.0, 1.3862943611198906},
    {"x_plus_exp_two", [] { return bin('+', var(1), un('e', num(2.0))); }, 1.0,
     1.0 + 7.38905609893065, 1.0},
    {"quotient", [] { return bin('/', bin('+', var(1), num(2.0)), num(3.0)); }, 1.0, 1.0,
     1.0 / 3.0},
    {"log_of_x", [] { return un('l', var(1)); }, 0.5, std::log(0.5), 2.0},
};
// Parameterized tests need their own base class, so the body allocates and frees the tables
// itself.
class ProgramAtPoint : public ::testing::TestWithParam<PointCase> {};
TEST_P(ProgramAtPoint, ValueAndDerivativeBeforeAndAfterPasses) {
  zanprogramsallocate(1);
  accumulator(1);
  const PointCase& c = GetParam();
  Built b = build(*c.tree());
  // The first round runs the programs as built, the second the simplified ones installed over the
  // same row; both must meet the same expected numbers.
  for (int pass = 0; pass < 2; ++pass) {
    install(1, b);
    std::vector<double> g;
    EXPECT_NEAR(valuegrad(1, 1, {c.x}, g), c.value, 1e-14);
    EXPECT_NEAR(g[0], c.derivative, 1e-14);
    if (pass == 0) simplify(b, 1);
  }
  zanprogramsfree();
  zantreefreeadjoints();
}
INSTANTIATE_TEST_SUITE_P(Programs, ProgramAtPoint, ::testing::ValuesIn(kPoints),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Programs, ConstantSubexpressionIsEvaluatedOnceInTheConstantProgram) {
  Built b = build(*bin('+', var(1), un('e', num(2.0))));
  ASSERT_EQ(b.cfop.size(), 1U);
  EXPECT_EQ(b.cfop[0].opcode, kExp);
  // The value already sits in its slot of b.e after build, so the row program only reads it.
  EXPECT_DOUBLE_EQ(b.e[static_cast<std::size_t>(b.cfop[0].target)], 7.38905609893065);
  EXPECT_EQ(countop(b.fop, kExp), 0);
  EXPECT_EQ(countop(b.fop, kAdd), 1);
}

TEST_F(Programs, LogOfZeroGivesMinusInfinityAndAnInfiniteGradient) {
  install(1, build(*un('l', var(1))));
  std::vector<double> g;
  const double f = valuegrad(1, 1, {0.0}, g);
  EXPECT_TRUE(std::isinf(f) && f < 0);
  EXPECT_TRUE(std::isinf(g[0]));
}

TEST_F(Programs, SuccessiveGradientsAreIndependent) {
  Built b = build(*bin('+', bin('*', var(1), var(2)), bin('*', var(2), var(3))));
  simplify(b, 3);
  install(2, b);
  std::vector<double> g1, g2;
  valuegrad(2, 3, {1.0, 2.0, 3.0}, g1);
  const double f = valuegrad(2, 3, {-1.0, 0.5, 4.0}, g2);
  EXPECT_EQ(f, -0.5 + 2.0);
  EXPECT_EQ(g1, (std::vector<double>{2.0, 4.0, 2.0}));
  EXPECT_EQ(g2, (std::vector<double>{0.5, 3.0, 0.5}));
  // Adjoints must be back at zero after each evaluation. Left-overs would add to the next
  // gradient: the first entry would be 2 + 0.5 instead of 0.5.
  for (int j = 0; j < 4; ++j) EXPECT_EQ(adjoints[j], 0.0);
}

TEST_F(Programs, RowWithoutProgramGivesZeroAndZeroGradient) {
  // Filled with 7 so that zeros prove the entry writes them even when the row has no program.
  std::vector<double> g(2, 7.0);
  const int idx[] = {1, 2};
  const double x[] = {1.0, 2.0};
  EXPECT_EQ(zanevaluatef(3, x), 0.0);
  EXPECT_EQ(zanevaluatefg(3, x, 2, g.data(), idx), 0.0);
  EXPECT_EQ(g, (std::vector<double>{0.0, 0.0}));
  std::vector<double> jac(5, 7.0);
  const int pos[] = {4, 1};
  EXPECT_EQ(zanevaluatefgoff(3, x, 2, jac.data(), idx, pos), 0.0);
  // Only the positions named in pos, 4 and 1, are cleared; the others belong to other entries and
  // keep their 7.
  EXPECT_EQ(jac, (std::vector<double>{7.0, 0.0, 7.0, 7.0, 0.0}));
}

TEST_F(Programs, OffsetGradientLandsInTheSharedJacobian) {
  Built b = build(*bin('*', var(1), bin('^', var(2), num(2.0))));
  simplify(b, 2);
  install(1, b);
  std::vector<double> jac(4, -1.0);
  // Columns count from 1, positions from 0. At (3, 2) the derivative for x2, 2*3*2 = 12, goes to
  // jac[3], and the one for x1, 2*2 = 4, to jac[0].
  const int idx[] = {2, 1}, pos[] = {3, 0};
  const double x[] = {3.0, 2.0};
  EXPECT_EQ(zanevaluatefgoff(1, x, 2, jac.data(), idx, pos), 12.0);
  EXPECT_EQ(jac, (std::vector<double>{4.0, -1.0, -1.0, 12.0}));
}

TEST_F(Programs, CopiesComputeTheFullRowAndLinearRowsUseTheMatrix) {
  // Program 1: 5 + 3x + x*x; row 2 (linear): 2x - y.
  install(1, build(*bin('+', bin('+', num(5.0), bin('*', num(3.0), var(1))),
                        bin('*', var(1), var(1)))));
  nneq = 1;
  // The copy must be taken before the program is shortened below, since it has to keep the full
  // row: 5 + 3*2 + 2*2 = 15.
  zanmakecopyoffunctions(1);
  // Row starts and columns count from 1: row 2 holds entries 2 and 3, the coefficients 2 and -1,
  // so at (2, 4) it gives 2*2 - 4 = 0.
  aorigrow = zansparsestruct(nullptr, 0, 2, 2, {1.0, 2.0, -1.0}, {1, 2, 4}, {1, 1, 2});
  // The reduced program loses its result store: it now evaluates to 0.
  zanprograms.NCfnops[1] -= 1;
  const double x[] = {2.0, 4.0};
  EXPECT_EQ(zanevaluatef(1, x), 0.0);
  EXPECT_EQ(zanevaluatefcopy(1, x), 15.0);
  EXPECT_EQ(zanevaluatefcopy(2, x), 0.0);
  EXPECT_EQ(zanevaluatefcopy(0, x), 0.0);   // objective without program
  // Starts at 1 so that the expected 0 shows the result was written through the reference.
  double v = 1.0;
  const int two = 2;
  zannlpevaluatefcopy_(two, x, v);
  EXPECT_EQ(v, 0.0);
  // Index 2 is the coefficient of y in row 2; changed from -1 to 1, the row gives 2*2 + 4 = 8.
  aorigrow->values[2] = 1.0;
  EXPECT_EQ(zanevaluatelincon(2, x), 8.0);
}

TEST_F(Programs, ConstantGradientGivesTheLinearCoefficients) {
  // 5 + 3x + x*y: x enters linearly with 3 (and nonlinearly), y only nonlinearly.
  install(1, build(*bin('+', bin('+', num(5.0), bin('*', num(3.0), var(1))),
                        bin('*', var(1), var(2)))));
  std::vector<double> g(3, -9.0);
  const int cols[] = {2, 1}, pos[] = {0, 2}, map[] = {1, 2};
  zanevaluateconsacc(1, 2, g.data(), cols, pos, map);
  // Column 2 goes to position 0 and gets 0, column 1 goes to position 2 and gets 3; position 1 is
  // not named and keeps -9.
  EXPECT_EQ(g, (std::vector<double>{0.0, -9.0, 3.0}));
  for (int j = 0; j < 3; ++j) EXPECT_EQ(adjoints[j], 0.0);
  // Through the matrix: one row over columns 1 and 2, entries at their storage positions.
  zansparse* m = zansparsestruct(nullptr, 0, 1, 2, {0.0, 0.0}, {1, 3}, {1, 2});
  const int mpos[] = {0, 1}, mapm[] = {1};
  zanevallinearjac(m->values.data(), m, mpos, map, mapm, 1);
  EXPECT_EQ(m->values[0], 3.0);
  EXPECT_EQ(m->values[1], 0.0);
  // This matrix is local, so TearDown, which frees aorigrow, would not release it.
  zanfreesparse(m);
}

TEST_F(Programs, ValuesAtZero) {
  install(1, build(*bin('+', un('e', var(1)), num(2.0))));
  std::vector<double> v(2, -1.0);
  zanevaluateatzero(1, v.data(), 0, 1, nullptr);
  // Both -1 fillers are replaced: row 0 has no program and gives 0, row 1 gives exp(0) + 2 = 3.
  EXPECT_EQ(v, (std::vector<double>{0.0, 3.0}));
}

TEST_F(Programs, DumpsUseThePrintedForms) {
  Built b = build(*bin('*', var(1), var(2)));
  simplify(b, 2);
  install(0, b);
  zanio::startcapture(zanio::kScreen);
  zanprintcompiledfunc(zanprograms.NCfnops[0], zanprograms.NCfop[0], zanio::kScreen);
  const std::string out = zanio::endcapture(zanio::kScreen);
  EXPECT_EQ(out, "e[0] = x[0];  \ne[1] = x[1];  \ne[2] = e[0]*e[1];  \nf[0] = e[2];  \n\n");
  const zanop unknown[] = {{7, 2, 1, 2, 3}};
  zanio::startcapture(zanio::kScreen);
  zanprintcompiledfunc(1, unknown, zanio::kScreen);
  zanprintequation(0, "obj", zanio::kScreen);
  const std::string eq = zanio::endcapture(zanio::kScreen);
  // Only the start is compared, because the text after "array of" is left open; the line for slot
  // 2 is then searched for anywhere in the output.
  EXPECT_EQ(eq.rfind("e[1] = e[2] unknown-op e[3];  \n\n\n\nCompiled obj computed in array of ", 0),
            0U);
  EXPECT_NE(eq.find("eq[2]: e[2] = e[0]*e[1]; (0)+(1) \n"), std::string::npos) << eq;
}

}  // namespace
