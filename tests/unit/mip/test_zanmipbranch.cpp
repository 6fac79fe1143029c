// Pseudo-cost branching choice: the scores before any observation, the candidates it never
// takes (integral values, values at a bound, variables not to be branched on), the fill of
// missing pseudo-costs, and the set-up without a usable LP.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mip_test_util.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/mip/zanmipbranch.h"

namespace {

// Copies a 0-based vector into a 1-based array. The size check is an EXPECT because gtest's ASSERT
// macros need a function returning void.
Array1<double> vec(const std::vector<double>& v) {
  Array1<double> a;
  EXPECT_EQ(zanmem::zanchksizereal(a, int(v.size())), 0);
  for (int i = 1; i <= int(v.size()); ++i) a(i) = v[std::size_t(i - 1)];
  return a;
}

// Three integer variables, all open to branching and without observations, so a test changes just
// the entries it is about.
class PseudoCosts : public miptest::Fresh {
 protected:
  void SetUp() override {
    miptest::Fresh::SetUp();
    ZanSpace& s = zanspace;
    s.numint = s.n = 3;
    ASSERT_EQ(zanmem::zanchksizelogical(s.branchit, 3), 0);
    for (int i = 1; i <= 3; ++i) s.branchit(i) = 1;
    zanmipbranchinit_(3);
    ASSERT_EQ(zanmipbranchstruct.zanmipbranchinitmem, 1);
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the branching store goes before the base fixture is torn down.
    zanmipbranchfree_();
    miptest::Fresh::TearDown();
  }
  // Returns the chosen variable, or 0 when the routine reports no choice. Starting var at -1
  // exposes a reported success that never set it.
  int choose(const std::vector<double>& x) {
    const Array1<double> p = vec(x), lo = vec({0, 0, 0}), up = vec({5, 5, 5});
    int var = -1;
    return zanmippseudobranch_(p, lo, up, var) == 1 ? var : 0;
  }
};

struct ChoiceCase {
  const char* name;
  std::vector<double> x;
  int var;
};

// With equal pseudo-costs the score grows as the fraction nears one half. Values 5e-7 from an
// integer count as integral, so 5.0 - 5e-7 drops out at its bound of 5 and 1.2 wins with fraction
// 0.2.
const ChoiceCase kChoices[] = {
    {"half_beats_a_tenth", {1.1, 2.5, 3.0}, 2},
    {"ties_go_to_the_lower_index", {1.5, 2.5, 3.0}, 1},
    {"just_below_an_integer_is_integral", {1.9999995, 2.0000005, 3.0}, 0},
    {"at_an_integral_bound_is_no_candidate", {5.0 - 5e-7, 1.2, 3.0}, 2},
    {"all_integral", {1.0, 2.0, 3.0}, 0},
};

// WithParamInterface adds the parameter alone, since the fixture already brings gtest's Test base.
class PseudoChoice : public PseudoCosts, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(PseudoChoice, PicksTheBestScore) { EXPECT_EQ(choose(GetParam().x), GetParam().var); }

INSTANTIATE_TEST_SUITE_P(Mip, PseudoChoice, ::testing::ValuesIn(kChoices),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(PseudoCosts, ScoreFactorIsTheSinglePrecisionConstant) {
  // The float constant widened to double is not equal to the double 0.17, so an exact comparison
  // with the plain literal would fail.
  EXPECT_EQ(zanmipbranchstruct.zanmipbrscorefactor, double(0.17f));
  // f = 0.1 scores 0.17 * 0.9 + 0.83 * 0.1, about 0.236, against 0.5 for f = 0.5.
  EXPECT_EQ(choose({0.1, 0.5, 0.0}), 2);
  // A low score is still enough when no other candidate exists.
  EXPECT_EQ(choose({0.1, 0.0, 0.0}), 1);
}

TEST_F(PseudoCosts, VariableNotToBeBranchedOnIsNeverChosen) {
  zanspace.branchit(2) = 0;
  // Costs this large would make variable 2 win at fraction 0.5, so a choice of 1 can come from the
  // branchit flag alone.
  zanmipbranchstruct.pupval(2) = zanmipbranchstruct.pdnval(2) = 1e6;
  EXPECT_EQ(choose({1.2, 2.5, 3.0}), 1);
}

TEST_F(PseudoCosts, MissingSideTakesTheMeanOfTheObservedOnes) {
  ZanMipBranchStruct& b = zanmipbranchstruct;
  b.pupcnt(1) = 1, b.pupval(1) = 4.0;
  // The totals must match the per-variable entries, because the fill is their quotient: 4.0 / 1
  // gives variable 2 its up cost of 4. With no down observation, the down cost stays at 1.
  b.pupcntall = 1, b.pupvalall = 4.0;
  EXPECT_EQ(choose({0.0, 2.5, 0.0}), 2);
  EXPECT_EQ(b.pupval(2), 4.0);
  EXPECT_EQ(b.pdnval(2), 1.0);  // no down observation anywhere
}

TEST_F(PseudoCosts, SetUpWithoutAUsableLpChangesNothing) {
  Array1<double> x = vec({0.5, 0.5, 0.5}), lo = vec({0, 0, 0}), up = vec({1, 1, 1}),
                 marg = vec({0, 0, 0});
  EXPECT_EQ(zanmippseudoinit_(x, lo, up, marg, 10.0), 0);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(lo(i), 0);
    EXPECT_EQ(up(i), 1);
  }
}

}  // namespace
