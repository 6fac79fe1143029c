#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "newsolver/core/zanmem.h"
#include "option_test_util.h"

namespace {

using Lines = std::vector<std::string>;
ZanSpace& z() { return zanspace; }

// A problem of 12 variables, 10 original, 3 integer, with nonlinear terms and every relaxation
// family assembled; the solver start has marked the filter-SQP and Ipopt solvers available.
void standardProblem() {
  zantest::resetOptionState();
  z().numint = 3;
  z().mbil = 1;
  zannlpcore::ZanDimensions& d = zannlpcore::s;
  d.mmultcut = d.mcvxcut = d.menvcut = d.mbilcut = d.mmipcut = 1;
  z().mlinagg = z().mlinplusagg = 5;
  z().numredelems = 1;
  z().localok = {0, 0, 0, 1, 1};
}

void marks(Array1<int>& a, int n, int last) {
  ASSERT_EQ(zanmem::zanchksizelogical(a, n), 0);
  for (int k = 1; k <= n; ++k) a(k) = k <= last ? 1 : 0;
}

struct RuleCase {
  const char* name;
  std::function<void()> before;
  std::function<void()> after;  // expectations
  Lines screen;
  OptAdjustResult result = OptAdjustResult::kAdjusted;
};

const std::vector<RuleCase>& ruleCases() {
  static const std::vector<RuleCase> cases = {
      {"all_defaults", [] {},
       [] {
         EXPECT_EQ(z().numbranch, 12);
         EXPECT_EQ(z().numstore, 12);
         EXPECT_EQ(z().pdo, 2);
         EXPECT_EQ(z().pxdo, 2);
         EXPECT_EQ(z().numprint, 10);
         EXPECT_EQ(z().firstfeas, -1);
         EXPECT_EQ(z().maxpretime, 500.0);
         EXPECT_EQ(z().maxtime, 500.0);
         EXPECT_EQ(z().maxiphdives, 3);
         EXPECT_EQ(z().nlpsol, 10);
         EXPECT_EQ(z().numloc, 20);
         EXPECT_EQ(z().manyprelocal, 4);
         EXPECT_EQ(z().pfreq, 1);
         EXPECT_EQ(z().pauto, 1);
         EXPECT_EQ(z().profra, 0.670000016689300537109375);
         EXPECT_EQ(z().mipabsgap, 1e-6);
         EXPECT_EQ(z().miprelgap, 1e-4);
         EXPECT_EQ(z().numleftopen + z().numrightopen, 0);
         EXPECT_EQ((std::array<int, 5>{10, 50, 1, 50, 100}), z().freqs);
       },
       {}},
      {"r1_compiis_with_relaxation_only_rows",
       [] { z().compiis = 2; z().numrlxnonly = 1; },
       [] { EXPECT_EQ(z().compiis, 0); },
       {" compiis must be zero when there are relaxation-only equations.",
        " Setting compiis to zero."}},
      {"r2_no_time_limit", [] { z().maxtime = -1; },
       [] { EXPECT_EQ(z().maxtime, 1e51); EXPECT_EQ(z().maxpretime, 1e51); }, {}},
      {"r2_maxpretime_above_maxtime", [] { z().maxpretime = 600; },
       [] { EXPECT_EQ(z().maxpretime, 500.0); },
       {" maxpretime must not exceed maxtime.", " Setting maxpretime to maxtime."}},
      {"r3_numsol_zero", [] { z().numsol = 0; z().firstfeas = 1; },
       [] { EXPECT_EQ(z().numsol, 1); EXPECT_EQ(z().firstfeas, 1); },
       {" numsol cannot be 0.", " Setting numsol to 1."}},
      {"r4_firstfeas_takes_numsol", [] { z().numsol = 3; z().firstfeas = 1; },
       [] { EXPECT_EQ(z().firstfeas, 3); }, {}},
      {"r5_reduced_branching_set",
       [] { z().redbranch = 1; marks(z().branchit, 12, 7); marks(z().storeit, 12, 9); },
       [] { EXPECT_EQ(z().numbranch, 7); EXPECT_EQ(z().numstore, 9); }, {}},
      {"r5_no_marks_keep_values",
       [] { z().redbranch = 1; marks(z().branchit, 12, 0); marks(z().storeit, 12, 0); },
       [] { EXPECT_EQ(z().numbranch, 12); EXPECT_EQ(z().numstore, 12); }, {}},
      {"r6_no_nonlinear_terms", [] { z().mbil = 0; z().prelpdo = 1; },
       [] {
         EXPECT_EQ(z().numbranch, 3);
         EXPECT_EQ(z().numstore, 12);
         EXPECT_EQ(z().prelpdo, -3);
       },
       {}},
      {"r8_numbranch_zero_takes_norig", [] { z().numbranch = 0; },
       [] { EXPECT_EQ(z().numbranch, 10); EXPECT_EQ(z().numstore, 12); }, {}},
      {"r8_numbranch_above_n", [] { z().numbranch = 20; },
       [] { EXPECT_EQ(z().numbranch, 12); }, {}},
      {"r9_numstore_zero_takes_numbranch", [] { z().numbranch = 4; z().numstore = 0; },
       [] { EXPECT_EQ(z().numstore, 4); }, {}},
      {"r9_numstore_below_numbranch_stops", [] { z().numstore = 5; },
       [] { EXPECT_EQ(z().numbranch, 12); EXPECT_EQ(z().numstore, 5); },
       {" numbranch, numstore =          12           5", " change and rerun"},
       OptAdjustResult::kConflict},
      {"r10_pdo_minus_one_takes_numbranch", [] { z().pdo = -1; z().numbranch = 6; },
       [] { EXPECT_EQ(z().pdo, 6); EXPECT_EQ(z().pxdo, 6); EXPECT_EQ(z().pauto, 0); }, {}},
      {"r10_pxdo_limited_by_pdo", [] { z().pdo = 3; z().pxdo = 5; },
       [] { EXPECT_EQ(z().pxdo, 3); }, {}},
      {"r10_pdo_off", [] { z().pdo = 0; },
       [] { EXPECT_EQ(z().pxdo, 0); EXPECT_EQ(z().pmdo, 0); }, {}},
      {"r11_mdo_off", [] { z().mdo = 0; }, [] { EXPECT_FALSE(z().rtmdo); }, {}},
      {"r12_negative_numbranch_opens", [] { z().numbranch = -5; },
       [] {
         EXPECT_EQ(z().numleftopen, -5);
         EXPECT_EQ(z().numrightopen, -5);
         EXPECT_EQ(z().pdo, -5);
       },
       {}},
      {"r13_numprint_all", [] { z().numprint = -2; }, [] { EXPECT_EQ(z().numprint, 12); }, {}},
      {"r14_locres_with_automatic_numloc", [] { z().locres = 1; },
       [] { EXPECT_EQ(z().locres, 0); },
       {" locres must be zero when numloc is less than zero", " Setting locres to zero."}},
      {"r15_pxdo_without_lps", [] { z().nlpdolin = 0; },
       [] { EXPECT_EQ(z().pxdo, 0); },
       {" pxdo must be zero when nlpdolin is zero", " Setting pxdo to zero."}},
      {"r15_r16_lp_solver_zero", [] { z().lpsol = 0; z().prelpdo = 1; },
       [] { EXPECT_EQ(z().pxdo, 0); EXPECT_EQ(z().prelpdo, 0); },
       {" pxdo must be zero for this LP solver", " Setting pxdo to zero.",
        " No preprocessing LPs can be solved with this LP solver", " Setting prelpdo to zero."}},
      {"r17_linear_problem_no_mip_rounds", [] { z().ismilp = 1; z().mipnoutiter = 3; },
       [] { EXPECT_EQ(z().mipnoutiter, 0); }, {}},
      {"r18_no_integers",
       [] { z().numint = 0; z().crdo = 1; z().ppcdo = 1; z().prelpdo = 2; },
       [] {
         EXPECT_FALSE(z().citdo);
         EXPECT_FALSE(z().mipcall);
         EXPECT_FALSE(z().pscdo);
         EXPECT_EQ(z().miprel + z().crdo + z().implsdo + z().knapdo + z().clqdo, 0);
         EXPECT_EQ(z().flowdo + z().gubcovdo, 0);
         EXPECT_EQ(z().ppdo, 19);  // probing of general integers stays asked for
         EXPECT_EQ(z().maxiphdives, 0);
       },
       {}},
      {"r18_integers_without_mip_cuts",
       [] { z().miprel = 0; z().absintfeastol = 0.1; z().mipabsgap = 0.5; },
       [] {
         EXPECT_EQ(z().minint, 0.1);
         EXPECT_EQ(z().mipabsgap, 0.5);
         EXPECT_EQ(z().implsdo + z().knapdo + z().clqdo + z().flowdo + z().gubcovdo, 0);
         EXPECT_FALSE(z().mipcall);
         EXPECT_TRUE(z().citdo);
         EXPECT_EQ(z().crdo, 2);
       },
       {}},
      {"r19_no_reduction_elements", [] { z().numredelems = 0; },
       [] { EXPECT_EQ(z().crdo, 0); }, {}},
      {"r20_no_preprocessing_lps", [] { z().ppcdo = 1; },
       [] { EXPECT_EQ(z().ppcdo, 0); EXPECT_EQ(z().ppdo, 19); EXPECT_EQ(z().implsdo, 1); }, {}},
      {"r20_no_mip_probing", [] { z().ppdo = 0; },
       [] { EXPECT_EQ(z().implsdo, 0); }, {}},
      {"r20_continuous_probing_off",
       [] { z().numint = 0; z().prelpdo = 2; z().ppcdo = 0; },
       [] { EXPECT_EQ(z().ppdo, 0); EXPECT_EQ(z().implsdo, 0); }, {}},
      {"r21_two_solvers_stay_open", [] { z().allowipopt = 1; },
       [] { EXPECT_EQ(z().nlpsol, -1); EXPECT_EQ(z().numloc, 20); }, {}},
      {"r21_only_ipopt", [] { z().allowipopt = 1; z().allowfiltersd = 0; },
       [] {
         EXPECT_EQ(z().nlpsol, 9);
         EXPECT_EQ(z().numloc, 5);
         EXPECT_EQ(z().manyprelocal, 2);
         EXPECT_EQ(z().localok[3], 0);
       },
       {}},
      {"r21_given_solver_no_choice", [] { z().nlpsol = 9; },
       [] {
         EXPECT_EQ(z().localok[4], 1);
         EXPECT_EQ(z().localok[3], 1);
         EXPECT_EQ((std::array<int, 5>{1, 1, 1, 1, 100}), z().freqs);
       },
       {}},
      {"r22_no_local_search_no_convexity_test", [] { z().numloc = 0; z().dolocal = 0; },
       [] { EXPECT_EQ(z().manyprelocal, 0); EXPECT_EQ(z().iscvxdo, 0); }, {}},
      {"r22_given_numloc", [] { z().numloc = 7; },
       [] { EXPECT_EQ(z().manyprelocal, 7); EXPECT_EQ(z().iscvxdo, 1); }, {}},
      {"r23_many_integers_keep_dives", [] { z().numint = 11; },
       [] { EXPECT_EQ(z().maxiphdives, 7); }, {}},
      {"r23_ten_integers", [] { z().numint = 10; },
       [] { EXPECT_EQ(z().maxiphdives, 10); }, {}},
      {"r23_almcall", [] { z().numint = 11; z().almcall = 1; },
       [] { EXPECT_EQ(z().maxiphdives, 11); }, {}},
      {"r24_no_linear_tightening", [] { z().lbttdo = 0; },
       [] {
         EXPECT_EQ(z().intromultdo + z().agglbttdo + z().gclbttdo + z().lclbttdo, 0);
       },
       {}},
      {"r24_no_aggregated_rows", [] { z().mlinagg = 0; },
       [] {
         EXPECT_EQ(z().agglbttdo + z().intromultdo, 0);
         EXPECT_EQ(z().gclbttdo + z().lclbttdo, 2);
       },
       {}},
      {"r25_window_beyond_time_limit", [] { z().deltaterm = 1; z().deltat = 600; },
       [] { EXPECT_EQ(z().deltaterm, 0); }, {}},
      {"r25_window_inside_kept", [] { z().deltaterm = 1; z().deltat = 100; },
       [] { EXPECT_EQ(z().deltaterm, 1); }, {}},
      {"r26_no_new_convex_cuts", [] { z().newcvxcuts = false; },
       [] {
         EXPECT_EQ(z().cvxmultiq + z().cvxequad + z().cvxstatq + z().cvxmultiqcut, 0);
         EXPECT_EQ(z().cvxuniq, 1);
       },
       {}},
      {"r26_no_multivariate_quadratics", [] { z().cvxmultiq = 0; },
       [] { EXPECT_EQ(z().cvxequad + z().cvxstatq + z().cvxmultiqcut, 0); }, {}},
  };
  return cases;
}

class AdjustRules : public ::testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override { standardProblem(); }
  void TearDown() override { zantest::resetOptionState(); }
};

TEST_P(AdjustRules, BeforeAndAfter) {
  const RuleCase& c = ruleCases()[GetParam()];
  c.before();
  OptAdjustResult result = OptAdjustResult::kAdjusted;
  Lines screen = zantest::screenOf([&] { result = zanoptionsadjust_(12, 10); });
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(screen, c.screen);
  c.after();
}

INSTANTIATE_TEST_SUITE_P(
    Options, AdjustRules, ::testing::Range<std::size_t>(0, ruleCases().size()),
    [](const auto& i) { return std::string(ruleCases()[i.param].name); });

TEST(AdjustTrace, DebugLevelAboveNineTracesEntryAndExit) {
  standardProblem();
  z().debug = 10;
  z().maxtime = -1;
  zanio::startcapture(z().dout);
  static_cast<void>(zanoptionsadjust_(12, 10));
  Lines trace = zantest::splitLines(zanio::endcapture(z().dout));
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.front(), " >>> entered zanoptionsadjust_");
  EXPECT_EQ(trace[2], " >>> maxtime     =   -1.0000000000000000    ");
  EXPECT_EQ(trace.back().substr(0, 18), " >>> cvxmultiq   =");
  int exits = 0;
  for (const std::string& l : trace) exits += l == " >>> exiting zanoptionsadjust_";
  EXPECT_EQ(exits, 1);
  zantest::resetOptionState();
}

}  // namespace
