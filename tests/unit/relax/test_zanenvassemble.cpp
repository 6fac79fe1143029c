// Assembly of the envelope groups from hand-built term tables: plain products, products of
// powers found through a monomial of a bilinear result, the chain rules, quotients, linear
// forms and exponentials of products.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "env_test_util.h"
#include "newsolver/relax/env/zanenv.h"
#include "newsolver/relax/env/zanenvstruct.h"
#include "relax_model.h"
#include "relax_test_util.h"

namespace {

using Model = relaxtest::TermModel;
using zanenvstruct::ZanEnvGroup;
constexpr double kInf = relaxtest::kInf;

using envtest::assemble;
using envtest::Counts;

// The groups land in the global zanenvstruct::ldenv, so both resets run before each test; without
// them a group assembled by an earlier test would be counted or indexed by the next one.
class EnvAssembly : public ::testing::Test {
 protected:
  void SetUp() override {
    relaxtest::resetState();
    envtest::resetEnv();
  }
};

TEST_F(EnvAssembly, NoNonlinearTermsGiveNoGroups) {
  Model m;
  const int x = m.var(0, 1), y = m.var(0, 1);
  m.use({x, y});
  const Counts c = assemble(m);
  EXPECT_EQ(c.ngroups, 0);
  EXPECT_EQ(c.nindex, 0);
  EXPECT_TRUE(zanenvstruct::ldenv.empty());
}

TEST_F(EnvAssembly, ProductOfTwoOriginalsIsKindZero) {
  Model m;
  const int x = m.var(-1, 2), y = m.var(0, 3);
  const int w = m.bil(x, y);
  m.use({w});
  const Counts c = assemble(m);
  ASSERT_EQ(c.ngroups, 1);
  // The single group refers to three variables, the factors x and y and the result w, hence three
  // index entries.
  EXPECT_EQ(c.nindex, 3);
  const ZanEnvGroup& g = zanenvstruct::ldenv[0];
  EXPECT_EQ(g.kind, 0);
  EXPECT_EQ(std::vector<int>({g.x, g.y, g.w}), std::vector<int>({x, y, w}));
  EXPECT_EQ(g.side, 2);
}

TEST_F(EnvAssembly, SquareOfAProductIsKindOneWithDoubledExponents) {
  Model m;
  const int x = m.var(0, 2), y = m.var(1, 3);
  const int w = m.bil(x, y);
  const int z = m.mono(w, 2);
  m.use({z});
  const Counts c = assemble(m);
  // The inner product w = x*y keeps its own group at index 0, so the group of the square is
  // expected at index 1; the assertions depend on that order.
  ASSERT_EQ(c.ngroups, 2);
  EXPECT_EQ(zanenvstruct::ldenv[0].kind, 0);
  const ZanEnvGroup& g = zanenvstruct::ldenv[1];
  EXPECT_EQ(g.kind, 1);
  EXPECT_EQ(std::vector<int>({g.x, g.y, g.w}), std::vector<int>({x, y, z}));
  EXPECT_EQ(std::vector<int>({g.f1, g.f2}), std::vector<int>({1, 1}));
  // The outer exponent 2 is passed on to both factors, since (x*y)^2 = x^2 * y^2.
  EXPECT_DOUBLE_EQ(g.p1, 2);
  EXPECT_DOUBLE_EQ(g.p2, 2);
  // The group links x and y directly to z, yet its index list names the intermediate product w as
  // third entry, not z.
  EXPECT_EQ(std::vector<int>({g.iv[0], g.iv[1], g.iv[2]}), std::vector<int>({x, y, w}));
}

TEST_F(EnvAssembly, EvenExponentMeetingAFractionalOneStopsTheChain) {
  Model m;
  const int x = m.var(-1, 2), y = m.var(1, 3);
  const int w = m.bil(x, y);
  const int z = m.mono(w, 2);
  // At x = -1, y = 2 the product is -2, z is 4 and r is 2: multiplying the exponents 2 * 0.5 = 1
  // would wrongly give r = -2.
  const int r = m.mono(z, 0.5);   // |x*y|, not x*y
  m.use({r});
  assemble(m);
  for (const ZanEnvGroup& g : zanenvstruct::ldenv) EXPECT_NE(g.w, r);
}

TEST_F(EnvAssembly, FractionalPowerOfAProductNeedsNonnegativeFactors) {
  // (x^2*y)^0.5 = |x|*y^0.5: no group x*y^0.5 when x can be negative.
  for (const double xlo : {-1.0, 0.0}) {
    // SetUp runs once per test, not once per pass, so the groups of the first bound must be
    // cleared here before the second model is assembled.
    envtest::resetEnv();
    Model m;
    const int x = m.var(xlo, 2), y = m.var(1, 3);
    const int s = m.mono(x, 2);
    const int w = m.bil(s, y);
    const int r = m.mono(w, 0.5);
    m.use({r});
    assemble(m);
    int found = 0;
    for (const ZanEnvGroup& g : zanenvstruct::ldenv) found += g.w == r ? 1 : 0;
    EXPECT_EQ(found, xlo < 0 ? 0 : 1) << "lower bound of x " << xlo;
  }
}

TEST_F(EnvAssembly, QuotientsGiveNoProductGroup) {
  Model m;
  const int x = m.var(1, 2), y = m.var(1, 3);
  const int q = m.div(x, y);
  // Both variables are at least 1, so the signs allow every power here; it is the division that
  // must keep z out of the product groups.
  const int z = m.mono(q, 2);
  m.use({z});
  assemble(m);
  for (const ZanEnvGroup& g : zanenvstruct::ldenv) EXPECT_NE(g.w, z);
}

TEST_F(EnvAssembly, FunctionsOfATwoVariableLinearForm) {
  Model m;
  const int x = m.var(0, 1), y = m.var(0, 1);
  // Over the unit box t runs from 1 to 6, so log t is nonnegative and its square root below is
  // defined everywhere.
  const int t = m.lin({{x, 2}, {y, 3}}, -1);   // t = 2x + 3y + 1
  const int sq = m.mono(t, 2);
  const int e = m.pow(2, t);
  const int l = m.log(t);
  const int r = m.mono(l, 0.5);
  m.use({sq, e, r});
  assemble(m);
  std::vector<int> codes;
  for (const ZanEnvGroup& g : zanenvstruct::ldenv) {
    ASSERT_EQ(g.kind, 2);
    EXPECT_EQ(std::vector<int>({g.x, g.y}), std::vector<int>({x, y}));
    EXPECT_DOUBLE_EQ(g.A, 2);
    EXPECT_DOUBLE_EQ(g.B, 3);
    EXPECT_DOUBLE_EQ(g.c0, 1);
    codes.push_back(g.f1);
    // The function code picks the expected result; for the logarithm that is r, not l, as the
    // outer power 0.5 is folded into the group's p1.
    const int want = g.f1 == 1 ? sq : g.f1 == 2 ? e : r;
    const double p = g.f1 == 1 ? 2 : g.f1 == 2 ? 2 : 0.5;
    EXPECT_EQ(g.w, want);
    EXPECT_DOUBLE_EQ(g.p1, p);
  }
  // The loop alone would pass with no groups; this fixes their number and order, one for each
  // function.
  EXPECT_EQ(codes, std::vector<int>({1, 2, 3}));
}

TEST_F(EnvAssembly, ExponentialOfAProductIsKindThree) {
  Model m;
  const int x = m.var(0, 1), y = m.var(0, 2);
  const int t = m.bil(x, y);
  const int e = m.pow(3, t);
  const int h = m.pow(0.5, t);   // base not above 1: no group
  m.use({e, h});
  assemble(m);
  int kind3 = 0;
  for (const ZanEnvGroup& g : zanenvstruct::ldenv) {
    // The exponent t is itself a product and may bring a group of another kind, so only kind 3 is
    // checked and counted.
    if (g.kind != 3) continue;
    ++kind3;
    EXPECT_EQ(std::vector<int>({g.x, g.y, g.w}), std::vector<int>({x, y, e}));
    EXPECT_DOUBLE_EQ(g.p1, 3);
  }
  EXPECT_EQ(kind3, 1);
}

TEST_F(EnvAssembly, FixedOriginalFactorGivesNoLinearFormGroup) {
  Model m;
  // With x fixed at 1 the form is t = 1 + y, a function of one variable, which leaves nothing for
  // a two-variable group.
  const int x = m.var(1, 1), y = m.var(0, 1);
  const int t = m.lin({{x, 1}, {y, 1}}, 0);
  const int sq = m.mono(t, 2);
  m.use({sq});
  const Counts c = assemble(m);
  EXPECT_EQ(c.ngroups, 0);
}

}  // namespace
