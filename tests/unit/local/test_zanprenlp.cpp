/*
 * Checks, on tiny hand-built problems, how root preprocessing raises the absolute gap for an
 * integral objective, prepares a start point and settles a node without search. The routines under
 * test work on the globals zanspace and zannlpcore::s, so the tests reset these before building a
 * problem. The settle and start tests go through a fixture whose run() ties its boxes, bounds and
 * counters into one ZanPreRun. A test sets the members, calls a routine on that object and reads
 * the outcome from the members, from the object or from zanspace.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/local/zanheur.h"
#include "nlp_fixture.h"

namespace {

// Shifts from the 0-based vector to the 1-based Array1: v[0] lands in a(1). An empty vector must
// still size without error.
Array1<double> vec(const std::vector<double>& v) {
  Array1<double> a;
  EXPECT_EQ(zanmem::zanchksizereal(a, static_cast<int>(v.size())), 0);
  for (std::size_t k = 0; k < v.size(); ++k) a(static_cast<int>(k) + 1) = v[k];
  return a;
}
Array1<int> ivec(const std::vector<int>& v) {
  Array1<int> a;
  EXPECT_EQ(zanmem::zanchksizeint(a, static_cast<int>(v.size())), 0);
  for (std::size_t k = 0; k < v.size(); ++k) a(static_cast<int>(k) + 1) = v[k];
  return a;
}

// ---- Objective integrality ------------------------------------------------------------------

struct ObjCase {
  const char* name;
  std::vector<int> cols;
  std::vector<double> coefs;
  // epsa is the gap set before the call and want the one expected after it.
  double epsa, want;
  int objisint;
  int nnobj = 0;       // leading variables nonlinear in the compiled objective
  double objadd = 0;   // the objective's constant
};
// Compared for exact equality, so any change in how the raised gap is computed shows up here. It
// acts as a floor: 1e-6 rises to it, while a gap of 2 is already larger and stays.
const double kRaised = 0.9998999834060669;
const ObjCase kObj[] = {
    {"integer_row_raises_epsa", {1, 2}, {3, -2}, 1e-6, kRaised, 1},
    {"larger_epsa_kept", {1, 2}, {3, -2}, 2, 2, 1},
    {"continuous_variable_keeps_epsa", {1, 3}, {3, 1}, 1e-6, 1e-6, 0},
    {"half_coefficient_keeps_epsa", {1, 2}, {0.5, 1}, 1e-6, 1e-6, 0},
    {"constant_objective_is_integral", {}, {}, 1e-6, kRaised, 1},
    // -2 x1 - log(x1 + 1.5): the logarithm's auxiliary is marked integral by its type code,
    // but its value is not an integer.
    {"auxiliary_variable_keeps_epsa", {1, 4}, {-2, -1}, 1e-6, 1e-6, 0},
    {"nonlinear_objective_keeps_epsa", {1, 2}, {3, -2}, 1e-6, 1e-6, 0, 1},
    {"fractional_constant_keeps_epsa", {1, 2}, {3, -2}, 1e-6, 1e-6, 0, 0, 0.5},
    {"integral_constant_raises_epsa", {1, 2}, {3, -2}, 1e-6, kRaised, 1, 0, -7},
};
class ObjectiveIntegrality : public ::testing::TestWithParam<ObjCase> {};
// Builds a two-row sparse problem from the case, runs the integrality step and checks both the gap
// and the flag, since a kept gap alone would not tell an integral row with a large epsa from a
// rejected one.
TEST_P(ObjectiveIntegrality, RaisesEpsaOnlyForIntegralRows) {
  const ObjCase& c = GetParam();
  // Both globals start afresh, otherwise nnobj, objadd or the flag of the case before could decide
  // this one.
  zanspace = zaninitialspace_();
  zannlpcore::s = {};
  ZanSpace& s = zanspace;
  // Row 1 a constraint on x1, row 2 the objective; x1 binary, x2 integer, x3 continuous, and
  // one auxiliary variable x4 whose type code says integer.
  std::vector<int> ja{1}, ia{1, 2};
  std::vector<double> a{1};
  for (std::size_t k = 0; k < c.cols.size(); ++k) ja.push_back(c.cols[k]), a.push_back(c.coefs[k]);
  // Closes the objective row. For columns {1, 2} ja is {1, 1, 2} and ia becomes {1, 2, 4}, so row
  // 2 owns entries 2 and 3. With no columns ia is {1, 2, 2}, an empty row.
  ia.push_back(static_cast<int>(ja.size()) + 1);
  s.alin = vec(a), s.jalin = ivec(ja), s.ialin = ivec(ia), s.typeofvar = ivec({1, 2, 0, 2});
  // n above norig is what makes x4 an auxiliary; its type code alone looks the same as that of x2.
  s.n = 4, s.norig = 3, s.numint = 2;
  s.objadd = c.objadd;
  zannlpcore::s.mlin = 2;
  zannlpcore::s.nnobj = c.nnobj;
  s.epsa = c.epsa;
  zanpreobjint_();
  EXPECT_EQ(s.epsa, c.want);
  EXPECT_EQ(s.objisint, c.objisint);
}
INSTANTIATE_TEST_SUITE_P(Pre, ObjectiveIntegrality, ::testing::ValuesIn(kObj),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- Start point, settle checks --------------------------------------------------------------

class PreRun : public ::testing::Test {
 protected:
  // The reset comes before the install, because a reset afterwards would wipe whatever the model
  // put into zanspace. The arrays are sized for three variables and one row.
  void SetUp() override {
    zanspace = zaninitialspace_();
    zanlocaltest::install(zanlocaltest::linearRow());
    ZanSpace& s = zanspace;
    s.prlevel = 0, s.summary = 0, s.results = 0;
    EXPECT_EQ(zanmem::zanchksizereal(s.xn, 3), 0);
    EXPECT_EQ(zanmem::zanchksizereal(s.margn, 3), 0);
    EXPECT_EQ(zanmem::zanchksizereal(s.piloc, 1), 0);
    EXPECT_EQ(zanmem::zanchksizereal(s.solutions, 3), 0);  // a pool of one point
    EXPECT_EQ(zanmem::zanchksizeint(s.solindex, 1), 0);
  }
  Array1<double> lo = vec({0, 0, 0}), up = vec({10, 10, 10});
  Array1<double> xlo = vec({0, 0, 0}), xup = vec({10, 10, 10});
  Array1<double> xbest = vec({0, 0, 0}), vardual = vec({0, 0, 0}), rowdual = vec({0});
  // Infinite bounds on both sides mean that no incumbent and no lower bound exist yet; tests that
  // need a gap overwrite them.
  double zlbest = -1e51, ubound = 1e51, zub = 1e51;
  int nodeopt = -3, solved = 0, infvar = 0, status = 0;
  // The object works on the fixture's members: a test may change lo or zlbest after this call and
  // the next check sees it, and solved, zub and zlbest are read back from the members. The
  // arguments follow the field order of the aggregate.
  ZanPreRun run() {
    return ZanPreRun{3,      3,       1,      2,     lo,    up,      xlo,    xup,   xbest,
                     vardual, rowdual, zlbest, ubound, zub, nodeopt, solved, infvar, status};
  }
};

struct StartCase {
  const char* name;
  // In given, -111111 marks an entry without a value.
  std::vector<double> lo, up, given, want;
  int inside, code;
};
// An unset entry becomes 0 and is then clipped to its box, so with no start at all the boxes [2,
// 5], [-5, -2] and [-3, 4] give 2, -2 and 0, not the lower bounds. Filling in a zero that fits
// still counts as inside with code -2; any clipping, such as 9 to 4, gives inside 0 and code -1.
const StartCase kStarts[] = {
    {"no_start_lower_bound", {2, -5, -3}, {5, -2, 4}, {-111111, -111111, -111111}, {2, -2, 0},
     0, -1},
    {"start_inside_box", {0, 0, 0}, {4, 4, 4}, {1, 2, 3}, {1, 2, 3}, 1, -2},
    {"unset_entries_become_zero", {0, 0, 0}, {4, 4, 4}, {1, -111111, 3}, {1, 0, 3}, 1, -2},
    {"corrected_start_gets_code_minus_one", {0, 0, 0}, {4, 4, 4}, {1, 9, 3}, {1, 4, 3}, 0, -1},
    {"unset_zero_then_clipped", {1, 0, 0}, {4, 4, 4}, {-111111, 2, 3}, {1, 2, 3}, 0, -1},
};
class StartPoint : public PreRun, public ::testing::WithParamInterface<StartCase> {};
TEST_P(StartPoint, PreparedInXbestAndXn) {
  const StartCase& c = GetParam();
  // xbest is input and output: it brings the user's point and returns the corrected one, which xn
  // must match.
  lo = vec(c.lo), up = vec(c.up), xbest = vec(c.given);
  ZanPreRun p = run();
  zanprestart_(p);
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(xbest(j), c.want[static_cast<std::size_t>(j - 1)]) << j;
    EXPECT_EQ(zanspace.xn(j), xbest(j));
  }
  EXPECT_EQ(p.inside, c.inside);
  EXPECT_EQ(p.code, c.code);
}
INSTANTIATE_TEST_SUITE_P(Pre, StartPoint, ::testing::ValuesIn(kStarts),
                         [](const auto& i) { return std::string(i.param.name); });

// The first local search starts from xn: offering the corners and the origin must not leave one
// of them there in place of the user's point.
TEST_F(PreRun, CornersAndOriginLeaveTheStartPointInXn) {
  ZanSpace& s = zanspace;
  // SetUp does not size ycopy, where the last offered point is expected.
  EXPECT_EQ(zanmem::zanchksizereal(s.ycopy, 3), 0);
  // The linear rows as the bound check reads them: x1 + x2 + x3 <= 2, the objective's -x3.
  s.alin = vec({1, 1, 1, -1}), s.jalin = ivec({1, 2, 3, 3}), s.ialin = ivec({1, 4, 5});
  // The start (1, 3, 3) lies in the box but sums to 7 and breaks the row, so inside speaks of the
  // bounds alone.
  lo = vec({0, 1, 0}), up = vec({4, 4, 4}), xbest = vec({1, 3, 3});
  ZanPreRun p = run();
  zanprestart_(p);
  ASSERT_EQ(p.inside, 1);
  EXPECT_EQ(zanprecorners_(p), PreFlow::kGoOn);
  // The origin clipped to this box is (0, 1, 0), because x2 may not go below 1.
  const std::vector<double> start{1, 3, 3}, origin{0, 1, 0};
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(s.xn(j), start[static_cast<std::size_t>(j - 1)]) << j;
    EXPECT_EQ(s.ycopy(j), origin[static_cast<std::size_t>(j - 1)]) << j;
  }
  // x1 + x2 + x3 <= 2 holds at the lower corner (0, 1, 0), which is also the origin's
  // projection, and not at the upper one.
  EXPECT_EQ(p.lcfeas, 1);
  EXPECT_EQ(p.ucfeas, 0);
  EXPECT_EQ(p.originfeas, 1);
}

TEST_F(PreRun, CollapsedBoxAtInfeasiblePointSettlesWithoutGap) {
  // x1 + x2 + x3 <= 2 fails at (2, 2, 2).
  lo = vec({2, 2, 2}), up = vec({2, 2, 2});
  // Two different finite bounds show that the lower one is lifted to the incumbent value: an
  // infeasible single point leaves nothing better than 7 to find.
  zub = 7, zlbest = -3;
  ZanPreRun p = run();
  EXPECT_EQ(zanpresettle_(p, {PreCheck::kCollapse}), PreFlow::kFinal);
  EXPECT_EQ(solved, 1);
  EXPECT_EQ(p.feasible, 0);
  EXPECT_EQ(zlbest, 7);
  EXPECT_EQ(zanspace.validlb, 7);
}

TEST_F(PreRun, CollapsedBoxAtFeasiblePointBecomesIncumbent) {
  // (0.5, 1.5, 0) is the optimum, value 0.5.
  lo = vec({0.5, 1.5, 0}), up = vec({0.5, 1.5, 0});
  // zub is still 1e51 here, so the value 0.5 found at the point must replace it as well as the
  // lower bound.
  ZanPreRun p = run();
  EXPECT_EQ(zanpresettle_(p, {PreCheck::kCollapse}), PreFlow::kFinal);
  EXPECT_EQ(p.feasible, 1);
  EXPECT_NEAR(zub, 0.5, 1e-9);
  EXPECT_NEAR(zlbest, 0.5, 1e-9);
  EXPECT_EQ(solved, 1);
}

TEST_F(PreRun, OpenBoxIsNotSettledAndEmptyBoxIsRecorded) {
  ZanPreRun p = run();
  EXPECT_EQ(zanpresettle_(p, {PreCheck::kCollapse, PreCheck::kDeletion, PreCheck::kEmpty}),
            PreFlow::kGoOn);
  EXPECT_EQ(solved, 0);
  // Crosses the bounds of x2 (11 above 10) after run(), through the shared array.
  lo(2) = 11;
  EXPECT_EQ(zanpresettle_(p, {PreCheck::kEmpty}), PreFlow::kFinal);
  // The empty-box check just ends the flow; solved, the index of the crossed variable and the
  // closed bound are written by zanprefinal_, so that call has to follow.
  EXPECT_EQ(solved, 0);
  zanprefinal_(p);
  EXPECT_EQ(solved, 1);
  EXPECT_EQ(infvar, 2);
  EXPECT_EQ(zlbest, zub);
}

TEST_F(PreRun, DeletionSettlesOnlyWhenTheGapIsClosed) {
  zub = 1.0;
  zlbest = 0.5;
  ZanPreRun p = run();
  EXPECT_EQ(zanpresettle_(p, {PreCheck::kDeletion}), PreFlow::kGoOn);
  // A gap of 1e-7 counts as closed although it is not zero, whereas the gap of 0.5 above does not.
  zlbest = 1.0 - 1e-7;
  EXPECT_EQ(zanpresettle_(p, {PreCheck::kDeletion}), PreFlow::kFinal);
  EXPECT_EQ(solved, 1);
}

}  // namespace
