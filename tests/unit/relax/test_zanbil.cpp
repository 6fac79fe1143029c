// Bilinear family: the templates the assembly makes from linear rows and products, the
// static rows written from them, the bound-factor rows at a node and the cuts of a round.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bil_test_util.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/relax/bil/zanbil.h"
#include "newsolver/relax/bil/zanbilstruct.h"
#include "relax_test_util.h"

namespace {

using biltest::BuiltRow;
using biltest::Model;
using Terms = std::vector<std::pair<int, double>>;
constexpr double kInf = 1e51;  // the infinity of the options and of the rows' open sides

class Bilinear : public biltest::Fixture {};

// x1, x2 in [0, 1] and y in [ylo, yup] with the products w1 = x1*y and w2 = x2*y (columns
// 1, 2, 3, 4, 5), and the row c*x1 + c2*x2 in [lo, up].
Model twoProducts(double c, double c2, double lo, double up, double ylo, double yup) {
  Model m;
  const int x1 = m.var(0, 1), x2 = m.var(0, 1), y = m.var(ylo, yup);
  m.bil(x1, y, -2, 2);
  m.bil(x2, y, -2, 2);
  m.row({{x1, c}, {x2, c2}}, lo, up);
  return m;
}

// ---- Templates and static rows --------------------------------------------------------------

struct TemplateCase {
  const char* name;
  double c, c2, lo, up, ylo, yup;
  int nstatrows, nzstatrows, ninitrows, nzinitrows;
  Terms staticrow;         // over y, w1, w2 when a static row is made
  double slo, sup;         // its sides
  int nstat1, nstat2, nstat3;
};

const TemplateCase kTemplates[] = {
    {"equality_times_any_variable", 1, 1, 1, 1, -1, 2, 1, 3, 0, 0,
     {{3, -1}, {4, 1}, {5, 1}}, 0, 0, 1, 0, 0},
    {"inequality_times_nonnegative_variable", 1, 1, -kInf, 1, 0, 2, 1, 3, 0, 0,
     {{3, -1}, {4, 1}, {5, 1}}, -kInf, 0, 0, 1, 0},
    {"lower_side_of_smaller_magnitude", 1, 1, 0.5, kInf, 0, 2, 1, 3, 0, 0,
     {{3, -0.5}, {4, 1}, {5, 1}}, 0, kInf, 0, 1, 0},
    {"inequality_times_nonpositive_variable", 1, 1, -kInf, 1, -2, 0, 1, 3, 0, 0,
     {{3, -1}, {4, 1}, {5, 1}}, 0, kInf, 0, 0, 1},
    {"straddling_variable_gives_a_bound_factor_template", 1, 1, -kInf, 1, -1, 2, 0, 0, 2, 10,
     {}, 0, 0, 0, 0, 0},
    {"side_too_large_leaves_a_free_row", 1e5, 1e5, -kInf, 1e9, 0, 2, 1, 3, 0, 0,
     {{3, 0}, {4, 0}, {5, 0}}, -kInf, kInf, 0, 0, 0},
    {"large_side_on_unit_coefficients_fails_the_ratio_check", 1, 1, -kInf, 1e9, 0, 2, 0, 0,
     0, 0, {}, 0, 0, 0, 0, 0},
    {"coefficients_far_apart_fail_the_ratio_check", 1, 1e-9, -kInf, 1, 0, 2, 0, 0, 0, 0, {},
     0, 0, 0, 0, 0},
};

class Templates : public Bilinear, public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(Templates, FollowTheRowAndTheMultipliersSign) {
  const TemplateCase& c = GetParam();
  Model m = twoProducts(c.c, c.c2, c.lo, c.up, c.ylo, c.yup);
  m.assemble();
  EXPECT_EQ(m.counts.nstatrows, c.nstatrows);
  EXPECT_EQ(m.counts.nzstatrows, c.nzstatrows);
  EXPECT_EQ(m.counts.ninitrows, c.ninitrows);
  EXPECT_EQ(m.counts.nzinitrows, c.nzinitrows);
  EXPECT_EQ(m.counts.maxcutrows, c.ninitrows);   // no substitution template here
  EXPECT_EQ(m.counts.maxcutnz, c.nzinitrows);
  const zanbilstruct::ZanBilRecord& b = zanbilstruct::bil;
  EXPECT_EQ(b.nstattempl, c.nstatrows);
  EXPECT_EQ(b.nbftempl, c.ninitrows / 2);
  const std::vector<BuiltRow> rows = m.statics();
  ASSERT_EQ(static_cast<int>(rows.size()), c.nstatrows);
  if (c.nstatrows == 1) {
    EXPECT_EQ(rows[0].terms, c.staticrow);
    EXPECT_EQ(rows[0].lo, c.slo);
    EXPECT_EQ(rows[0].up, c.sup);
    EXPECT_EQ(zanbilstruct::statrowid(1), 1);
  }
  EXPECT_EQ(b.nstat1, c.nstat1);
  EXPECT_EQ(b.nstat2, c.nstat2);
  EXPECT_EQ(b.nstat3, c.nstat3);
  EXPECT_EQ(zanbilstruct::zanbilrowcount(), c.nstat1 + c.nstat2 + c.nstat3);
}

INSTANTIATE_TEST_SUITE_P(Bil, Templates, ::testing::ValuesIn(kTemplates),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Bilinear, CandidateRepeatingALinearRowIsDropped) {
  Model m = twoProducts(1, 1, 1, 1, -1, 2);
  m.row({{3, -1}, {4, 1}, {5, 1}}, 0, 0);  // w1 + w2 - y = 0 is a model row already
  m.assemble();
  EXPECT_EQ(m.counts.nstatrows, 0);
  EXPECT_EQ(zanbilstruct::bil.nstattempl, 0);
}

TEST_F(Bilinear, RowsWithoutProductsForEveryVariableGiveNothing) {
  // x1 occurs only in a square; x2 has a product with z but not with y.
  Model m;
  const int x1 = m.var(0, 1), x2 = m.var(0, 1), y = m.var(0, 2), z = m.var(0, 2);
  m.mono(x1, 2, 0, 1);
  m.bil(x2, y, 0, 2);
  const int w = m.bil(x1, z, 0, 2);
  m.row({{x1, 1}, {x2, 1}}, 1, 1);   // x1 times y has no auxiliary
  m.row({{x2, 1}, {w, 1}}, -kInf, 3);  // w is no factor of any product
  m.assemble();
  EXPECT_EQ(m.counts.nstatrows + m.counts.ninitrows + m.counts.maxcutrows, 0);
  Model s;
  const int a = s.var(0, 1), b = s.var(0, 1);
  s.mono(a, 2, 0, 1);
  s.bil(b, b, 0, 1);
  s.row({{a, 1}, {b, 1}}, 1, 1);   // a, only in a square term, is not marked
  s.assemble();
  EXPECT_EQ(s.counts.nstatrows + s.counts.ninitrows, 0);
}

TEST_F(Bilinear, SquaresJoinThePartnerListsOfMarkedVariables) {
  // x*x = u and x*y = w: the equality x + y = 1 times x gives u + w - x = 0 (pivot x).
  Model m;
  const int x = m.var(0, 1), y = m.var(0, 1);
  const int u = m.mono(x, 2, 0, 1);
  const int w = m.bil(x, y, 0, 1);
  m.bil(y, y, 0, 1);
  m.row({{x, 1}, {y, 1}}, 1, 1);
  m.assemble();
  const std::vector<BuiltRow> rows = m.statics();
  ASSERT_EQ(rows.size(), 2U);  // pivot x (degree 2): its partners x (square) and y
  EXPECT_EQ(rows[0].terms, (Terms{{x, -1}, {u, 1}, {w, 1}}));
  EXPECT_EQ(rows[1].terms, (Terms{{y, -1}, {w, 1}, {w + 1, 1}}));
}

// ---- Bound-factor rows ----------------------------------------------------------------------

TEST_F(Bilinear, InitialRowsOfAStraddlingMultiplier) {
  Model m = twoProducts(1, 1, -kInf, 1, -1, 2);
  m.assemble();
  const std::vector<double> lo{0, 0, -1, -2, -2}, up{1, 1, 2, 2, 2};
  const std::vector<BuiltRow> rows = m.initial(lo, up);
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0].terms, (Terms{{1, 1}, {2, 1}, {3, -1}, {4, 1}, {5, 1}}));
  EXPECT_EQ(rows[1].terms, (Terms{{1, 2}, {2, 2}, {3, 1}, {4, -1}, {5, -1}}));
  for (const BuiltRow& r : rows) EXPECT_EQ(r.lo, -kInf);
  EXPECT_EQ(rows[0].up, 1);
  EXPECT_EQ(rows[1].up, 2);
  EXPECT_EQ(zanbilstruct::bil.totinit, 2);
}

TEST_F(Bilinear, InitialRowsOnTheLowerSideAtTheNodesBounds) {
  // x1 + x2 >= 0.5, y in [-1, 3] at the node: (y + 1)*(x1 + x2 - 0.5) >= 0 and
  // (3 - y)*(x1 + x2 - 0.5) >= 0.
  Model m = twoProducts(1, 1, 0.5, kInf, -4, 4);
  m.assemble();
  const std::vector<BuiltRow> rows = m.initial({0, 0, -1, -3, -3}, {1, 1, 3, 3, 3});
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0].terms, (Terms{{1, 1}, {2, 1}, {3, -0.5}, {4, 1}, {5, 1}}));
  EXPECT_EQ(rows[0].lo, 0.5);
  EXPECT_EQ(rows[1].terms, (Terms{{1, 3}, {2, 3}, {3, 0.5}, {4, -1}, {5, -1}}));
  EXPECT_EQ(rows[1].lo, 1.5);
  for (const BuiltRow& r : rows) EXPECT_EQ(r.up, kInf);
}

struct SideCase {
  const char* name;
  double up;       // the row x1 + x2 <= up, y in [-1, 2]
  int initial;     // initial rows at the node
  int cuts;        // cuts at a point that violates both rows of the template
};

const SideCase kSides[] = {
    {"both_kinds_below_the_limits", 1, 2, 1},
    {"side_at_1e8_gives_initial_rows_but_no_cuts", 1e8, 2, 0},
    {"side_beyond_infinity_over_10_gives_neither", 2e50, 0, 0},
};

class BoundFactorSide : public Bilinear, public ::testing::WithParamInterface<SideCase> {};

TEST_P(BoundFactorSide, LimitsOfTheMultipliedSide) {
  const SideCase& c = GetParam();
  Model m = twoProducts(1, 1, -kInf, c.up, -1, 2);
  m.assemble();
  const std::vector<double> lo{0, 0, -1, -2, -2}, up{1, 1, 2, 2, 2};
  EXPECT_EQ(static_cast<int>(m.initial(lo, up).size()), c.initial);
  const std::vector<double> x{0.5, 0.5, 2, -1, -1};
  EXPECT_EQ(static_cast<int>(m.cuts(lo, up, x, 1).size()), c.cuts);
}

INSTANTIATE_TEST_SUITE_P(Bil, BoundFactorSide, ::testing::ValuesIn(kSides),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Bilinear, BoundFactorCutsOnlyWhereThePointViolatesThem) {
  Model m = twoProducts(1, 1, -kInf, 1, -1, 2);
  m.assemble();
  const std::vector<double> lo{0, 0, -1, -2, -2}, up{1, 1, 2, 2, 2};
  // -w1 - w2 + 2x1 + 2x2 + y <= 2 is violated by 4 here.
  const std::vector<BuiltRow> cut = m.cuts(lo, up, {0.5, 0.5, 2, -1, -1}, 1);
  ASSERT_EQ(cut.size(), 1U);
  EXPECT_EQ(cut[0].terms, (Terms{{1, 2}, {2, 2}, {3, 1}, {4, -1}, {5, -1}}));
  EXPECT_EQ(cut[0].up, 2);
  // A feasible point with exact products satisfies both rows.
  EXPECT_TRUE(m.cuts(lo, up, {0.3, 0.5, 1.5, 0.45, 0.75}, 1).empty());
  EXPECT_EQ(zanbilstruct::bil.totbfcuts, 1);
}

TEST_F(Bilinear, ARowWhoseSidePassesTenToTheTenIsLeftOut) {
  // x1 + x2 <= 1e5 with y in [-1e6, 2]: (y + 1e6)*(x1 + x2 - 1e5) <= 0 has the side 1e11,
  // too large to hold within the LP's tolerance; (2 - y)*(x1 + x2 - 1e5) <= 0 has 2e5.
  Model m = twoProducts(1, 1, -kInf, 1e5, -1e6, 2);
  m.assemble();
  const std::vector<BuiltRow> rows =
      m.initial({0, 0, -1e6, -2e6, -2e6}, {1, 1, 2, 2e6, 2e6});
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0].up, 2e5);
}

TEST_F(Bilinear, FarApartCoefficientsDiscardTheBoundFactorRows) {
  Model m = twoProducts(1, 1e-9, -kInf, 1, -1, 2);
  m.assemble();
  ASSERT_EQ(m.counts.ninitrows, 2);
  EXPECT_TRUE(m.initial({0, 0, -1, -2, -2}, {1, 1, 2, 2, 2}).empty());
}

TEST_F(Bilinear, NoBoundFactorTemplateNoInitialRows) {
  Model m = twoProducts(1, 1, -kInf, 1, 0, 2);   // y >= 0: a static template instead
  m.assemble();
  ASSERT_EQ(m.counts.ninitrows, 0);
  EXPECT_TRUE(m.initial({0, 0, 0, 0, 0}, {1, 1, 2, 2, 2}).empty());
  EXPECT_EQ(zanbilstruct::bil.initcalls, 0);
  EXPECT_TRUE(m.cuts({0, 0, 0, 0, 0}, {1, 1, 2, 2, 2}, {0.5, 0.5, 2, -1, -1}, 1).empty());
}

// ---- Substitution cuts ----------------------------------------------------------------------

// Z = x1 + 2*x2 - 3 and w = Z*y with x1, x2 in [0, 1], y in [0, 2], w in [-6, 2].
Model substitution() {
  Model m;
  const int x1 = m.var(0, 1), x2 = m.var(0, 1), y = m.var(0, 2);
  const int z = m.def({{x1, 1}, {x2, 2}}, 3, -3, 0);
  m.bil(z, y, -6, 2);
  return m;
}

TEST_F(Bilinear, SubstitutionTemplateOfALinearlyDefinedAuxiliary) {
  Model m = substitution();
  m.assemble();
  EXPECT_EQ(m.counts.nstatrows, 0);   // x1 is no factor: the definition gets no static row
  EXPECT_EQ(m.counts.maxcutrows, 1);
  EXPECT_EQ(m.counts.maxcutnz, 4);
  EXPECT_EQ(zanbilstruct::cutssumid(1), 4);
  EXPECT_EQ(zanbilstruct::cutscolid(1), 3);
  EXPECT_EQ(zanbilstruct::cutsbilid(1), 5);
}

TEST_F(Bilinear, SubstitutionCutAtThePoint) {
  Model m = substitution();
  m.assemble();
  const std::vector<double> lo{0, 0, 0, -3, -6}, up{1, 1, 2, 0, 2};
  const std::vector<BuiltRow> cut = m.cuts(lo, up, {0.8, 0.2, 1.5, -1.8, -5}, 1);
  ASSERT_EQ(cut.size(), 1U);
  // -w + 2*x1 + 0*x2 - 2*y <= 2, violated by 1.6 and efficacious (1.6 / 3 > 0.001).
  EXPECT_EQ(cut[0].terms, (Terms{{1, 2}, {2, 0}, {3, -2}, {5, -1}}));
  EXPECT_EQ(cut[0].lo, -kInf);
  EXPECT_EQ(cut[0].up, 2);
  EXPECT_NEAR(cut[0].activity({0.8, 0.2, 1.5, -1.8, -5}) - cut[0].up, 1.6, 1e-12);
  EXPECT_EQ(zanbilstruct::bil.nodeactive, 1);
  EXPECT_EQ(zanbilstruct::bil.totsubcuts, 1);
}

TEST_F(Bilinear, UpperSubstitutionCutNearTheLowerBoundOfW) {
  // The point lies nearer wup: the upper cut (w from above) is tried first.
  Model m = substitution();
  m.assemble();
  const std::vector<double> lo{0, 0, 0, -3, -6}, up{1, 1, 2, 0, 2};
  const std::vector<BuiltRow> cut = m.cuts(lo, up, {0.5, 0.5, 1, -1.5, 1.5}, 1);
  ASSERT_EQ(cut.size(), 1U);
  EXPECT_EQ(cut[0].up, kInf);
  EXPECT_GT(cut[0].lo - cut[0].activity({0.5, 0.5, 1, -1.5, 1.5}), 1e-8);
}

TEST_F(Bilinear, InefficaciousRoundSwitchesTheFamilyOffForTheNode) {
  Model m = substitution();
  m.assemble();
  const std::vector<double> lo{0, 0, 0, -3, -6}, up{1, 1, 2, 0, 2};
  const std::vector<double> exact{0.5, 0.5, 1, -1.5, -1.5};
  EXPECT_TRUE(m.cuts(lo, up, exact, 1).empty());
  EXPECT_EQ(zanbilstruct::bil.nodeactive, 0);
  EXPECT_EQ(zanbilstruct::bil.cutcalls, 1);
  EXPECT_EQ(zanbilstruct::bil.stopcount, 1);
  const std::vector<double> off{0.8, 0.2, 1.5, -1.8, -5};
  EXPECT_TRUE(m.cuts(lo, up, off, 2).empty());   // round 2 of the same node: at once
  EXPECT_EQ(zanbilstruct::bil.cutcalls, 1);
  EXPECT_EQ(m.cuts(lo, up, off, 1).size(), 1U);  // round 1 of the next node runs again
  EXPECT_EQ(zanbilstruct::bil.cutcalls, 2);
  EXPECT_EQ(zanbilstruct::bil.nodeactive, 1);
}

// ---- Assembly edges -------------------------------------------------------------------------

TEST_F(Bilinear, WithoutBilinearTermsTheAssemblyTouchesNothing) {
  Model m;
  const int x = m.var(0, 1), y = m.var(0, 1);
  m.mono(x, 2, 0, 1);
  m.row({{x, 1}, {y, 1}}, 1, 1);
  zanbilstruct::bil.bilrel = 77;
  m.assemble();
  for (int v : {m.counts.nstatrows, m.counts.nzstatrows, m.counts.ninitrows,
                m.counts.nzinitrows, m.counts.maxcutrows, m.counts.maxcutnz})
    EXPECT_EQ(v, 0);
  EXPECT_EQ(zanbilstruct::bil.bilrel, 77);
}

TEST_F(Bilinear, AssemblyReadsItsOptionsAndSetsTheStartValues) {
  Model m = substitution();
  m.assemble();
  const zanbilstruct::ZanBilRecord& b = zanbilstruct::bil;
  EXPECT_EQ(b.bilrel, 4);
  EXPECT_EQ(b.infval, 1e51);
  EXPECT_EQ(b.minsubcuts, 1);
  EXPECT_EQ(b.minstopround, 4);
  EXPECT_GE(b.time, 0.0);
}

// Twelve variables with all 66 products, their squares and 45 rows over all of them: more
// than 500 linear entries and more than half of all pairs in terms.
Model dense(double lo) {
  Model m;
  std::vector<int> x;
  for (int k = 0; k < 12; ++k) x.push_back(m.var(lo, 1));
  for (int v : x) m.mono(v, 2, 0, 1);
  for (std::size_t i = 0; i < x.size(); ++i)
    for (std::size_t j = i + 1; j < x.size(); ++j) m.bil(x[i], x[j], -1, 1);
  for (int r = 0; r < 45; ++r) {
    Terms t;
    for (int k = 0; k < 12; ++k) t.emplace_back(x[static_cast<std::size_t>(k)], 1.0 + r + k);
    m.row(t, -kInf, 12.0 + r);
  }
  return m;
}

TEST_F(Bilinear, DenseModelGivesUpItsStaticTemplates) {
  Model m = dense(0);
  m.assemble();
  EXPECT_EQ(m.counts.nstatrows, 0);
  EXPECT_EQ(m.counts.nzstatrows, 0);
  EXPECT_EQ(zanbilstruct::bil.nstattempl, 0);
  EXPECT_TRUE(m.statics().empty());
}

TEST_F(Bilinear, DenseModelKeepsItsBoundFactorTemplatesWithoutInitialRows) {
  Model m = dense(-1);
  m.assemble();
  EXPECT_EQ(m.counts.ninitrows, 0);
  EXPECT_EQ(m.counts.nzinitrows, 0);
  EXPECT_EQ(zanbilstruct::bil.nbftempl, 45 * 12);  // each row times every partner of x1
}

TEST_F(Bilinear, AllocationFailureReportsAndLeavesNoRows) {
  Model m = twoProducts(1, 1, 1, 1, -1, 2);
  zanspace.intlengthlimit = 0;
  ::testing::internal::CaptureStdout();
  m.assemble();
  const std::string screen = ::testing::internal::GetCapturedStdout();
  zanspace.intlengthlimit = -1;
  EXPECT_NE(screen.find("\n Not enough memory to allocate bil structures.\n"),
            std::string::npos)
      << screen;
  for (int v : {m.counts.nstatrows, m.counts.nzstatrows, m.counts.ninitrows,
                m.counts.nzinitrows, m.counts.maxcutrows, m.counts.maxcutnz})
    EXPECT_EQ(v, 0);
  EXPECT_EQ(zanbilstruct::bil.nstattempl, 0);
  EXPECT_EQ(zanbilstruct::statrowid.size(), 0);
  EXPECT_TRUE(m.statics().empty());
}

// ---- The row buffer ---------------------------------------------------------------------------

TEST_F(Bilinear, AFullBufferRefusesTheRestOfTheBatch) {
  // Room for one of the two initial rows: the second is refused, the buffer stays whole.
  Model m = twoProducts(1, 1, -kInf, 1, -1, 2);
  m.assemble();
  const std::vector<double> lo{0, 0, -1, -2, -2}, up{1, 1, 2, 2, 2};
  EXPECT_EQ(m.initial(lo, up, kInf, 1, 5).size(), 1U);
  EXPECT_EQ(m.initial(lo, up, kInf, 2, 9).size(), 1U);  // entries for one row only
  EXPECT_EQ(m.initial(lo, up, kInf, 2, 10).size(), 2U);
  const std::vector<double> x{0.5, 0.5, 2, -1, -1};  // violates the second row
  EXPECT_EQ(m.cuts(lo, up, x, 1, kInf, 1, 4).size(), 0U);
  EXPECT_EQ(m.cuts(lo, up, x, 1, kInf, 1, 5).size(), 1U);
}

TEST_F(Bilinear, ReportedSizesHoldEveryRowOfACall) {
  // x + y <= 1 times x and times y (both in [-1, 2]) with the squares of both: in each
  // template a row variable's own column meets the bound term, so 5 entries merge into 4.
  Model m;
  const int x = m.var(-1, 2), y = m.var(-1, 2);
  m.mono(x, 2, 0, 4);
  m.mono(y, 2, 0, 4);
  m.bil(x, y, -2, 4);
  m.row({{x, 1}, {y, 1}}, -kInf, 1);
  m.assemble();
  ASSERT_EQ(m.counts.ninitrows, 4);
  ASSERT_EQ(m.counts.nzinitrows, 16);
  const std::vector<double> lo{-1, -1, 0, 0, -2}, up{2, 2, 4, 4, 4};
  EXPECT_EQ(m.initial(lo, up, kInf, m.counts.ninitrows, m.counts.nzinitrows).size(), 4U);
}

}  // namespace
