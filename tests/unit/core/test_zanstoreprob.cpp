#include <algorithm>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_test_util.h"
#include "handover_test_util.h"
#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/relax/bil/zanbilstruct.h"

namespace {

using zannlpcore::s;

template <class T>
std::vector<T> elems(const Array1<T>& a) {
  std::vector<T> v;
  for (int i = a.lo(); i < a.lo() + a.size(); ++i) v.push_back(a(i));
  return v;
}

class HandOver : public ::testing::Test {
 protected:
  void SetUp() override { zantest::resetProblemState(); }
  void TearDown() override { zantest::resetProblemState(); }
  void useOptions(const std::string& text) {
    const std::string path = dir_.file("options");
    zantest::writeFile(path, text);
    zanspace.optionsfile.assign(path);
  }
  zantest::MixedModel m_;
  zantest::TempDir dir_;
};

TEST_F(HandOver, StoresSizesAndTermTables) {
  ASSERT_EQ(m_.store(), -100);
  EXPECT_EQ(s.n, 4);
  EXPECT_EQ(s.norig, 3);
  EXPECT_EQ(s.morig, 2);
  EXPECT_EQ(s.mlin, 3);
  EXPECT_EQ(s.mlinbase, 3);
  EXPECT_EQ(s.nelin, 6);
  EXPECT_EQ(zanspace.numint, 1);
  EXPECT_EQ(zanspace.mmono, 1);
  EXPECT_EQ(zanspace.ismilp, 0);
  EXPECT_EQ(zanspace.nref, 4);
  EXPECT_EQ(elems(zanspace.monox), std::vector<int>({3}));
  EXPECT_EQ(elems(zanspace.monoy), std::vector<int>({4}));
  EXPECT_EQ(elems(zanspace.monop), std::vector<double>({2}));
  // Kinds without terms still get one element.
  EXPECT_EQ(zanspace.bilx.size(), 1);
  EXPECT_EQ(zanspace.logx.size(), 1);
  EXPECT_EQ(zanspace.powp.size(), 1);
  EXPECT_EQ(elems(zanspace.nlinvar), std::vector<int>({-29, 0, -19, 13}));
  EXPECT_EQ(elems(zanspace.typeofvar), std::vector<int>({1, 1, 0, 0}));
  EXPECT_EQ(elems(zanspace.jalin), m_.jalin);
  EXPECT_EQ(elems(zanspace.ialin), m_.ialin);
}

// What an earlier solve in the same process left (its bounds, incumbent and counts) is not
// the new problem's: a run settled by its presolve reported the earlier run's lower bound.
TEST_F(HandOver, StartsFromAFreshSearchState) {
  zanspace.validlb = 50;
  zanspace.validub = 60;
  zanspace.zub = 55;
  zanspace.zlbest = 50;
  zanspace.numsolfound = 2;
  zanspace.objisint = 1;
  ASSERT_EQ(m_.store(), -100);
  EXPECT_EQ(zanspace.validlb, -1e51);
  EXPECT_EQ(zanspace.validub, 1e51);
  EXPECT_EQ(zanspace.zub, 1e51);
  EXPECT_EQ(zanspace.zlbest, -1e51);
  EXPECT_EQ(zanspace.numsolfound, 0);
  EXPECT_EQ(zanspace.objisint, 0);
}

TEST_F(HandOver, DerivesRowSidesMarksAndPreferences) {
  zanspace.bpint = 5;
  ASSERT_EQ(m_.store(), -100);
  // Rows 1..mlin-1 from the front end; the objective row's sides are left alone.
  EXPECT_EQ(zanspace.lrlin.size(), 4);
  EXPECT_EQ(zanspace.urlin(1), 3);
  EXPECT_EQ(zanspace.urlin(2), 0);
  EXPECT_EQ(zanspace.urlin(3), 0);
  // Integer and term-argument originals branch; y (only linear) and the monomial result not.
  EXPECT_EQ(elems(zanspace.branchit), std::vector<int>({1, 0, 1, 0}));
  EXPECT_EQ(elems(zanspace.branchit2), std::vector<int>({1, 0, 1, 0}));
  EXPECT_EQ(elems(zanspace.storeit), std::vector<int>({1, 1, 1, 1}));
  EXPECT_EQ(elems(zanspace.bpref), std::vector<double>({5, 1, 1, 1}));
  EXPECT_EQ(elems(zanspace.introcoeff), std::vector<double>({-1, -1, -1, -1}));
  EXPECT_EQ(zanspace.introrow.lo(), 4);
  EXPECT_EQ(zanspace.fbbt.size(), 10);
  EXPECT_EQ(zanspace.maxrows, 11);   // max(mref + 1, mlin + 1, mb)
  EXPECT_EQ(zanspace.maxnes, 41);    // max(neref + 1, n + nelin, neb)
  // Row prices: one per row of the model's own form or of the linear form, fewer than the
  // rows the relaxation can hold.
  EXPECT_EQ(zanspace.pi6.size(), std::max(s.mb, s.mlin + 1));
  EXPECT_EQ(zanspace.piloc.size(), std::max(s.mb, s.mlin + 1));
  EXPECT_LT(zanspace.piloc.size(), zanspace.maxrows);
}

// Hook 6 hands margloc to the heuristics, whose dives save, restore and reduce with the
// marginals of all n variables, auxiliaries included.
TEST_F(HandOver, MarginalsOfALocalSearchCoverEveryVariable) {
  ASSERT_EQ(m_.store(), -100);
  EXPECT_EQ(elems(zanspace.margloc), std::vector<double>(4, 0.0));
  EXPECT_EQ(zanspace.margdar.size(), s.n);
  EXPECT_EQ(zanspace.margn.size(), s.n);
}

TEST_F(HandOver, ConstraintRowsComeFromTheFrontEndsRecord) {
  ASSERT_EQ(m_.store(), -100);
  EXPECT_EQ(elems(zanspace.mapmtoalin), std::vector<int>({1, 2}));
  // Constraint 1 is the one whose relaxation row holds the auxiliary a = w^2.
  EXPECT_EQ(elems(zanspace.nleq), std::vector<int>({1, 0}));
  EXPECT_EQ(zanspace.nncon, 1);
}

TEST_F(HandOver, RowRecordOutsideTheLinearRowsMapsToNoRow) {
  const std::vector<int> rows = {3, 9};  // the objective row and a row that does not exist
  ASSERT_EQ(m_.store(rows.data()), -100);
  EXPECT_EQ(elems(zanspace.mapmtoalin), std::vector<int>({0, 0}));
  EXPECT_EQ(zanspace.nncon, 0);
}

TEST_F(HandOver, RelaxationOnlyRowsAreCountedNotMapped) {
  m_.eqtype = {1, 0, 0};
  const std::vector<int> rows = {0, 2};
  ASSERT_EQ(m_.store(rows.data()), -100);
  EXPECT_EQ(zanspace.numrlxnonly, 1);
  EXPECT_EQ(elems(zanspace.mapmtoalin), std::vector<int>({0, 2}));
}

TEST_F(HandOver, ClampsOriginalBoundsAndOpensAuxiliaryBounds) {
  ASSERT_EQ(m_.store(), -100);
  std::vector<double> xlo = m_.xlo, xup = m_.xup, x(4), vd(3), rd(2), rv(3), rdir(3);
  xlo[0] = -1e51;  // exactly -infinity stays
  xup[2] = 1e70;
  int n = 4, status = -100, ray = 0;
  double lb = 0, ub = 0, cpu = 0;
  zannlp_(xlo.data(), xup.data(), n, status, lb, ub, x.data(), vd.data(), rd.data(), ray,
          rv.data(), rdir.data(), cpu);
  EXPECT_EQ(xlo, std::vector<double>({-1e51, -1e51, 0, -1e51}));
  EXPECT_EQ(xup, std::vector<double>({1, 5, 1e51, 1e51}));
}

// The option's value, read from the options file, marks the bounds that are none: those at
// or beyond it enter the solver as its own infinite value (which its start gives `infinity`
// again), every other bound as written. A bound set to the option's value would enter as a
// finite one, and an unbounded model would be proven at it.
TEST_F(HandOver, InfinityComesFromTheOptionsFile) {
  useOptions("infinity         1e20\n");
  ASSERT_EQ(m_.store(), -100);
  std::vector<double> xlo = m_.xlo, xup = m_.xup, x(4), vd(3), rd(2), rv(3), rdir(3);
  xup[0] = 1e20;   // at the value: none
  xlo[2] = -5e19, xup[2] = 3e19;   // within it: as written
  int n = 4, status = -100, ray = 0;
  double lb = 0, ub = 0, cpu = 0;
  zannlp_(xlo.data(), xup.data(), n, status, lb, ub, x.data(), vd.data(), rd.data(), ray,
          rv.data(), rdir.data(), cpu);
  EXPECT_EQ(xlo, std::vector<double>({0, -1e51, -5e19, -1e51}));
  EXPECT_EQ(xup, std::vector<double>({1e51, 5, 3e19, 1e51}));
}

TEST_F(HandOver, FailedSetUpSkipsTheClamping) {
  std::vector<double> xlo = m_.xlo, xup = m_.xup, x(4), vd(3), rd(2), rv(3), rdir(3);
  int n = 4, status = 7, ray = 0;
  double lb = 0, ub = 0, cpu = 0;
  zannlp_(xlo.data(), xup.data(), n, status, lb, ub, x.data(), vd.data(), rd.data(), ray,
          rv.data(), rdir.data(), cpu);
  EXPECT_EQ(xlo, m_.xlo);
  EXPECT_EQ(status, 7);
}

struct SettingCase {
  const char* name;
  const char* options;
  int numint;
  int noutiter, miprel, lpsol;
};
constexpr SettingCase kSettings[] = {
    {"defaults", "", 1, 4, 4, 3},
    {"lpsol_0_no_cut_rounds", "lpsol         0\n", 1, 0, 4, 0},
    {"lpsol_5_becomes_8_keeps_rounds", "lpsol         5\n", 1, 4, 4, 8},
    {"miprel_off_without_integers", "miprel         4\n", 0, 4, 0, 3},
};
class HandOverSettings : public HandOver, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(HandOverSettings, ReadByNameWithTheBuildRules) {
  const SettingCase& c = GetParam();
  useOptions(c.options);
  m_.numint = c.numint;
  m_.mmipcut = 1;  // the MIP family assembled something
  ASSERT_EQ(m_.store(), -100);
  EXPECT_EQ(zanspace.noutiter, c.noutiter);
  EXPECT_EQ(zanspace.miprel, c.miprel);
  EXPECT_EQ(zanspace.lpsol, c.lpsol);
}
INSTANTIATE_TEST_SUITE_P(Zanstoreprob, HandOverSettings, ::testing::ValuesIn(kSettings),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(HandOver, SolutionPoolAndLocalReportSizesFollowTheOptions) {
  useOptions("numsol         3\nlocres         1\nnumloc         5\n");
  ASSERT_EQ(m_.store(), -100);
  EXPECT_EQ(zanspace.solutions.size(), 9);
  EXPECT_EQ(zanspace.solindex.size(), 3);
  EXPECT_EQ(zanspace.localobjs.size(), 5);
}

TEST_F(HandOver, CutRoundRowsFromTheFamilyCounts) {
  useOptions("noutiter         3\nmultrel         1\n");
  m_.mmultcut = 10;
  m_.mcvxcut = 2;
  ASSERT_EQ(m_.store(), -100);
  // min(3, multrel 1) * 10 + min(3, cvxrel 4) * 2 + 6; the other families assembled nothing.
  EXPECT_EQ(s.mcutrounds, 22);
}

TEST_F(HandOver, ExtremePointMarksOnlyWithXtrmdo) {
  useOptions("xtrmdo         0\n");
  ASSERT_EQ(m_.store(), -100);
  EXPECT_EQ(zanspace.xtrm.size(), 0);
  EXPECT_EQ(zanspace.alinpure.size(), 0);
}

// ---- Complementarity list ------------------------------------------------------------------

struct CompCase {
  const char* name;
  int x, y;
  double productLower;
  std::vector<int> compx, compy, compstart;
};
const CompCase kComp[] = {
    {"product_range_holds_zero", 2, 3, -7, {2, 3}, {3, 2}, {1, 1, 2, 3, 3}},
    {"square_gives_two_equal_entries", 3, 3, -7, {3, 3}, {3, 3}, {1, 1, 1, 3, 3}},
    {"product_range_above_zero", 2, 3, 1, {}, {}, {}},
};
class Complementarity : public HandOver, public ::testing::WithParamInterface<CompCase> {};

TEST_P(Complementarity, ListsBothFactorsOfQualifyingProducts) {
  const CompCase& c = GetParam();
  m_.mmono = 0;
  m_.mbil = 1;
  m_.bilx = {c.x};
  m_.bily = {c.y};
  m_.bilw = {4};
  m_.xlo[3] = c.productLower;
  ASSERT_EQ(m_.store(), -100);
  EXPECT_EQ(zanspace.mcomp, static_cast<int>(c.compx.size()));
  if (c.compx.empty()) {
    EXPECT_EQ(zanspace.compx.size(), 0);
    return;
  }
  EXPECT_EQ(elems(zanspace.compx), c.compx);
  EXPECT_EQ(elems(zanspace.compy), c.compy);
  EXPECT_EQ(elems(zanspace.compw), std::vector<int>({4, 4}));
  EXPECT_EQ(elems(zanspace.compstart), c.compstart);
}
INSTANTIATE_TEST_SUITE_P(Zanstoreprob, Complementarity, ::testing::ValuesIn(kComp),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(HandOver, BilinearTermMarksItsTwoSmallestVariables) {
  m_.mmono = 0;
  m_.mbil = 1;
  m_.bilx = {3};
  m_.bily = {2};
  m_.bilw = {4};
  m_.nlinvar = {-29, -19, -19, 14};
  ASSERT_EQ(m_.store(), -100);
  EXPECT_EQ(elems(zanspace.branchit), std::vector<int>({1, 1, 1, 0}));
}

// ---- Failures ------------------------------------------------------------------------------

TEST_F(HandOver, MissingAggregatedFormFailsWithStatus7) {
  zanspace.mlinplusagg = 0;
  zanio::startcapture(zanio::kScreen);
  const int status = m_.store();
  const std::string screen = zanio::endcapture(zanio::kScreen);
  EXPECT_EQ(status, 7);
  EXPECT_EQ(screen, " not enough memory to allocate problem data structures\n");
  EXPECT_EQ(zanspace.branchit.size(), 0);
}

TEST_F(HandOver, AllocationLimitFailsHalfwayAndReleasesWhatExists) {
  zanspace.reallengthlimit = 0;  // the logical marks fit, the first real array does not
  zanio::startcapture(zanio::kScreen);
  const int status = m_.store();
  const std::string screen = zanio::endcapture(zanio::kScreen);
  EXPECT_EQ(status, 7);
  EXPECT_EQ(screen, " not enough memory to allocate problem data structures\n");
  EXPECT_EQ(zanspace.branchit.size(), 0);
  EXPECT_EQ(zanspace.storeit.size(), 0);
  EXPECT_EQ(zanspace.fbbt.size(), 0);
  EXPECT_EQ(zanspace.xlevel.size(), 0);
  // Scalars survive the release.
  EXPECT_EQ(s.n, 4);
  EXPECT_EQ(zanspace.numint, 1);
}

TEST_F(HandOver, IntegerLimitFailsTheSetUp) {
  zanspace.intlengthlimit = 0;
  zanio::startcapture(zanio::kScreen);
  EXPECT_EQ(m_.store(), 7);
  zanio::endcapture(zanio::kScreen);
  EXPECT_EQ(zanspace.fbbt.size(), 0);
}

// The LP feasibility tolerance follows the problem's gap tolerance; one that an earlier
// problem's LPs tightened does not carry over.
TEST_F(HandOver, LpFeasibilityToleranceFollowsTheGapTolerance) {
  struct Case { double epsa, tol; };
  for (const Case c : {Case{1e-6, 1e-9}, Case{1e-4, 1e-7}, Case{1e-2, 1e-6}, Case{1e-12, 1e-9}}) {
    zantest::resetProblemState();
    zanspace.subfeastol = 1e-10;
    zanspace.epsa = c.epsa;
    ASSERT_EQ(m_.store(), -100);
    EXPECT_DOUBLE_EQ(zanspace.subfeastol, c.tol) << "epsa " << c.epsa;
  }
}

TEST_F(HandOver, StoringAgainAfterTheReleaseWorks) {
  ASSERT_EQ(m_.store(), -100);
  zanfreemem_();
  EXPECT_EQ(zanspace.alin.size(), 0);
  ASSERT_EQ(m_.store(), -100);
  EXPECT_EQ(elems(zanspace.alin), m_.alin);
}

}  // namespace

namespace {

class StoredChecks : public HandOver {};

TEST_F(StoredChecks, StaticBilinearRowsListedForTheInfeasibilityAnalysis) {
  useOptions("compiis         1\n");
  // A bilinear static row y + w in [-2, 10] generated for row 2 sits before the objective.
  m_.mlin = 4, m_.nelin = 8, m_.nstat = 1, m_.nestat = 2, m_.mbilstat = 1;
  m_.alin = {1, 1, 1, -1, 1, 1, 1, 1};
  m_.jalin = {2, 4, 1, 2, 2, 3, 2, 3};
  m_.ialin = {1, 3, 5, 7, 9};
  m_.lrlin = {-1e51, 0, -2};
  m_.urlin = {3, 0, 10};
  zanbilstruct::bil.nstattempl = 1;
  ASSERT_EQ(zanmem::zanchksizeint(zanbilstruct::statrowid, 1), 0);
  zanbilstruct::statrowid(1) = 2;
  const int status = m_.store();
  zanbilstruct::bil = {};
  zanbilstruct::statrowid = {};
  ASSERT_EQ(status, -100);
  EXPECT_EQ(s.mlinbase, 3);
  EXPECT_EQ(elems(zanspace.lrbilstat), std::vector<double>({-2}));
  EXPECT_EQ(elems(zanspace.urbilstat), std::vector<double>({10}));
  EXPECT_EQ(elems(zanspace.alin2bilstat), std::vector<int>({1, 1, 2, 2, 2}));
  EXPECT_EQ(elems(zanspace.bilstatrows), std::vector<int>({3}));
  EXPECT_EQ(zanspace.xloorig.size(), 3);
  EXPECT_EQ(elems(zanspace.mapmtoalin), std::vector<int>({1, 2}));
}

TEST_F(StoredChecks, ObjectiveIsIntegralOnlyOnIntegralVariables) {
  ASSERT_EQ(m_.store(), -100);
  EXPECT_EQ(zannlpobjisint_(), 0);  // y + w: w is continuous
  zanspace.typeofvar(3) = 2;
  EXPECT_EQ(zannlpobjisint_(), 1);
  zanspace.alin(6) = 1.5;
  EXPECT_EQ(zannlpobjisint_(), 0);
  // Row 2 (z - y) lies on the two binaries.
  EXPECT_EQ(zannlpobjisintactual_(zanspace.alin, zanspace.ialin, zanspace.jalin, 2), 1);
}

TEST_F(StoredChecks, ObjectiveWithAnAuxiliaryANonlinearPartOrAFractionalConstantIsNot) {
  ASSERT_EQ(m_.store(), -100);
  zanspace.typeofvar(3) = 2;
  ASSERT_EQ(zannlpobjisint_(), 1);  // y + w on integral originals
  zanspace.objadd = 0.5;
  EXPECT_EQ(zannlpobjisint_(), 0);
  zanspace.objadd = -3;
  EXPECT_EQ(zannlpobjisint_(), 1);
  s.nnobj = 1;
  EXPECT_EQ(zannlpobjisint_(), 0);
  s.nnobj = 0;
  // y + a with the auxiliary a = w^2: integral type codes, yet an auxiliary.
  zanspace.typeofvar(4) = 2;
  zanspace.jalin(6) = 4;
  EXPECT_EQ(zannlpobjisint_(), 0);
}

TEST_F(StoredChecks, NonlinearFixedLooksOnlyAtBranchingKinds) {
  ASSERT_EQ(m_.store(), -100);
  Array1<double> lo, up;
  ASSERT_EQ(zanmem::zanchksizereal(lo, 4), 0);
  ASSERT_EQ(zanmem::zanchksizereal(up, 4), 0);
  lo(1) = up(1) = 1;  // z (-29) fixed
  lo(2) = 0, up(2) = 5;  // y (0) free: not looked at
  lo(3) = 2, up(3) = 2.05;  // w (-19)
  EXPECT_EQ(zannlpnlfixed_(lo, up, 4, 0.1), 1);
  EXPECT_EQ(zannlpnlfixed_(lo, up, 4, 0.01), 0);
}

}  // namespace
