// End-to-end runs of models whose optimum a bound above it once cut off, under the options
// that leave the bound alone to decide: without local searches (a good local point then
// hides nothing), and with the interior-point local solver in place of the default one. Each
// run must end normally at the model's optimum of tests/models/expected.tsv with bounds that
// bracket it, or, for a model listed there as infeasible, with that verdict and no point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e_files.h"
#include "expected_table.h"

namespace fs = std::filesystem;

namespace {

struct VariantCase {
  const char* name;
  const char* model;
  const char* options;
};

constexpr char kNoLocal[] = "numloc: 0; dolocal: 0;";
constexpr char kIpopt[] = "allowipopt: 1; allowfiltersd: 0;";
// Without local searches and without one of the two range tightenings by the relaxation.
constexpr char kNoObbtNoLocal[] = "obttdo: 0; numloc: 0; dolocal: 0;";
constexpr char kNoLbttNoLocal[] = "lbttdo: 0; numloc: 0; dolocal: 0;";
// Without local searches, the envelopes the only relaxation family.
constexpr char kEnvelopeNoLocal[] =
    "cvxrel: 0; multrel: 0; bilrel: 0; miprel: 0; numloc: 0; dolocal: 0;";

const VariantCase kVariants[] = {
    {"env_logpow_a_without_local_searches", "env_logpow_a", kNoLocal},
    {"env_logpow_a_with_ipopt", "env_logpow_a", kIpopt},
    {"env_logpow_b_without_local_searches", "env_logpow_b", kNoLocal},
    {"env_logpow_b_with_ipopt", "env_logpow_b", kIpopt},
    {"quad_nearsingular_row_without_local_searches", "quad_nearsingular_row", kNoLocal},
    {"quad_nearsingular_row_with_ipopt", "quad_nearsingular_row", kIpopt},
    {"intbound_lo_min_without_local_searches", "intbound_lo_min", kNoLocal},
    {"intbound_lo_min_with_ipopt", "intbound_lo_min", kIpopt},
    {"intbound_both_min_without_local_searches", "intbound_both_min", kNoLocal},
    {"intbound_both_min_with_ipopt", "intbound_both_min", kIpopt},
    {"intbound_both_max_without_local_searches", "intbound_both_max", kNoLocal},
    {"intbound_both_max_with_ipopt", "intbound_both_max", kIpopt},
    {"intbound_up_max_without_local_searches", "intbound_up_max", kNoLocal},
    {"intbound_up_max_with_ipopt", "intbound_up_max", kIpopt},
    {"intbound_product_without_local_searches", "intbound_product", kNoLocal},
    {"intbound_product_with_ipopt", "intbound_product", kIpopt},
    {"intbound_negsquare_without_local_searches", "intbound_negsquare", kNoLocal},
    {"intbound_negsquare_with_ipopt", "intbound_negsquare", kIpopt},
    {"tinycoef_le_without_local_searches", "tinycoef_le", kNoLocal},
    {"tinycoef_le_with_ipopt", "tinycoef_le", kIpopt},
    {"tinycoef_ge_without_local_searches", "tinycoef_ge", kNoLocal},
    {"tinycoef_ge_with_ipopt", "tinycoef_ge", kIpopt},
    {"tinycoef_subnormal_without_local_searches", "tinycoef_subnormal", kNoLocal},
    {"tinycoef_subnormal_with_ipopt", "tinycoef_subnormal", kIpopt},
    {"tinycoef_square_without_local_searches", "tinycoef_square", kNoLocal},
    {"tinycoef_square_with_ipopt", "tinycoef_square", kIpopt},
    {"tinycoef_wide_without_local_searches", "tinycoef_wide", kNoLocal},
    {"tinycoef_wide_with_ipopt", "tinycoef_wide", kIpopt},
    {"int_powprod_a_without_local_searches", "int_powprod_a", kNoLocal},
    {"int_powprod_a_with_ipopt", "int_powprod_a", kIpopt},
    {"int_powprod_b_without_local_searches", "int_powprod_b", kNoLocal},
    {"int_powprod_b_with_ipopt", "int_powprod_b", kIpopt},
    {"quot_powlog_without_local_searches", "quot_powlog", kNoLocal},
    {"quot_powlog_with_ipopt", "quot_powlog", kIpopt},
    {"quot_powlog_free_without_local_searches", "quot_powlog_free", kNoLocal},
    {"quot_powlog_free_with_ipopt", "quot_powlog_free", kIpopt},
    {"quot_int_bilinear_without_local_searches", "quot_int_bilinear", kNoLocal},
    {"quot_int_bilinear_with_ipopt", "quot_int_bilinear", kIpopt},
    {"int_factorprod_without_local_searches", "int_factorprod", kNoLocal},
    {"pow_hugearg_without_local_searches", "pow_hugearg", kNoLocal},
    {"pow_hugearg_with_ipopt", "pow_hugearg", kIpopt},
    {"pow_hugearg_without_obbt_nor_local_searches", "pow_hugearg", kNoObbtNoLocal},
    {"pow_hugearg_without_lbtt_nor_local_searches", "pow_hugearg", kNoLbttNoLocal},
    {"near_root_infeasible_with_ipopt", "near_root_infeasible", kIpopt},
    {"near_root_infeasible_without_local_searches", "near_root_infeasible", kNoLocal},
    {"level_objective_min_without_local_searches", "level_objective_min", kNoLocal},
    {"level_objective_max_without_local_searches", "level_objective_max", kNoLocal},
    {"pool_blend_without_local_searches", "pool_blend", kNoLocal},
    {"pool_roundnoise_without_local_searches", "pool_roundnoise", kNoLocal},
    {"pool_steepcube_without_local_searches", "pool_steepcube", kNoLocal},
    {"quot_largeform_without_local_searches", "quot_largeform", kNoLocal},
    {"pow_tinycube_without_local_searches", "pow_tinycube", kNoLocal},
    {"quot_tinyaux_without_local_searches", "quot_tinyaux", kNoLocal},
    {"quot_logtiny_without_local_searches", "quot_logtiny", kNoLocal},
    {"quot_logtiny_with_envelopes_alone", "quot_logtiny", kEnvelopeNoLocal},
    {"quot_logtiny50_with_envelopes_alone", "quot_logtiny50", kEnvelopeNoLocal},
    {"quot_logtiny500_with_envelopes_alone", "quot_logtiny500", kEnvelopeNoLocal},
    {"quot_logtiny5000_with_envelopes_alone", "quot_logtiny5000", kEnvelopeNoLocal},
    {"quot_largeform_with_ipopt", "quot_largeform", kIpopt},
    {"quot_largeform_without_obbt_nor_local_searches", "quot_largeform", kNoObbtNoLocal},
    {"persp_layout_without_local_searches", "persp_layout", kNoLocal},
    {"persp_layout_without_lbtt_nor_local_searches", "persp_layout", kNoLbttNoLocal},
    {"persp_layout_without_obbt_nor_local_searches", "persp_layout", kNoObbtNoLocal},
};

// A run of a model of tests/models with options joined to its own: the outcome and the words
// of the time record (6 and 7 the final bounds, 8 the status, 9 the model status).
struct Run {
  e2e::Outcome r;
  std::vector<std::string> tim;
};

Run runWithOptions(const fs::path& dir, const std::string& model, const std::string& options) {
  std::string text = e2e::slurp(fs::path(ZANTRO_MODELS) / (model + ".zan"));
  // A model has one options block: the run's options join the model's own.
  const std::size_t at = text.find("OPTIONS {");
  if (at == std::string::npos) text = "OPTIONS { " + options + " }\n" + text;
  else text.insert(at + 9, " " + options);
  std::ofstream(dir / (model + ".zan"), std::ios::binary) << text;
  Run run{e2e::run_binary(dir, {model}), {}};
  run.tim = e2e::words_of(e2e::slurp(dir / "tim.lst"));
  return run;
}

// A parameterised test that runs in a scratch directory of its own.
template <class Param>
class InScratch : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override { dir_ = e2e::test_scratch_dir("zan-variant-"); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

class Variant : public InScratch<VariantCase> {};

TEST_P(Variant, ReachesTheKnownOptimum) {
  const VariantCase& c = GetParam();
  e2e::Expected want;
  for (const e2e::Expected& e : e2e::expectedRows(ZANTRO_MODELS))
    if (e.model == c.model) want = e;
  ASSERT_EQ(want.model, c.model) << "no row in expected.tsv";
  const auto [r, t] = runWithOptions(dir_, want.model, c.options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("*** Normal completion ***"), std::string::npos) << r.out;
  ASSERT_GE(t.size(), 9U);
  EXPECT_EQ(t[7], "1");
  EXPECT_EQ(t[8], std::to_string(want.modelstatus)) << r.out;
  if (std::isnan(want.objective)) {
    // Infeasible: no point may have been taken as feasible on the way.
    EXPECT_NE(r.out.find("*** Problem is infeasible ***"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("found feasible solution"), std::string::npos) << r.out;
    EXPECT_GE(std::stod(t[6]), 1e51) << r.out;
    return;
  }
  const double lo = std::stod(t[5]), hi = std::stod(t[6]);
  // The search's relative gap of 1e-4, which a run may measure against the bound itself
  // (-4.0004 = -4 / (1 - 1e-4)), with room for the 12 digits of the time file at its edge.
  const double tol = 1e-4 / (1 - 1e-4) * std::max(1.0, std::fabs(want.objective)) * (1 + 1e-6);
  EXPECT_NEAR(hi, want.objective, want.abstol) << r.out;
  EXPECT_LE(lo, want.objective + tol) << r.out;
  // The gap closed around the run's own point, which lies within abstol of the optimum: the
  // bound may sit a full gap below that point (-585.0585 under -585.00003).
  const double gap = 1e-4 * std::max(1.0, std::fabs(lo)) * (1 + 1e-6) + 1e-6;
  EXPECT_GE(lo, hi - gap) << r.out;
  EXPECT_GE(lo, want.objective - want.abstol - gap) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Models, Variant, ::testing::ValuesIn(kVariants),
                         [](const auto& i) { return std::string(i.param.name); });

// The rows of near_root_infeasible miss each other by about 1e-4. With the feasibility
// tolerance loosened to 1e-3 the interior-point solver's nearest point passes the test and
// closes the gap at z = 0; at the default 1e-5 the same point is refused (the variant above).
// Both sides together show that the infeasible verdict comes from the feasibility test of
// the local point and not from a search that never returns one.
TEST(NearRoot, LoosenedToleranceTakesTheLocalPoint) {
  const fs::path dir = e2e::test_scratch_dir("zan-nearroot-");
  const auto [r, t] = runWithOptions(dir, "near_root_infeasible",
                                     "allowipopt: 1; allowfiltersd: 0; absconfeastol: 1e-3;");
  fs::remove_all(dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Preprocessing found feasible solution"), std::string::npos) << r.out;
  ASSERT_GE(t.size(), 9U);
  EXPECT_EQ(t[8], "1") << r.out;
  EXPECT_NEAR(std::stod(t[6]), 0, 1e-6) << r.out;
}

// A product equation whose node LPs are degenerate (a cut through the optimum with prices of
// 1.8e13): the prices once certified a bound 0.04 above the optimum and the run ended
// numerically sensitive. Its node bounds still pass the optimum by about 1e-6 relative, the
// accuracy of such an LP, so it stays out of the node-bound check of expected.tsv: here each
// run must end normally with its bounds bracketing the optimum within the gap tolerance.
class DegenerateFactors : public InScratch<const char*> {};

TEST_P(DegenerateFactors, EndsAtTheOptimumWithinTheGap) {
  constexpr double kOptimum = 496.3165392934262;
  const auto [r, t] = runWithOptions(dir_, "int_factordegenerate", GetParam());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("*** Normal completion ***"), std::string::npos) << r.out;
  ASSERT_GE(t.size(), 9U);
  EXPECT_EQ(t[8], "1") << r.out;
  const double lo = std::stod(t[5]), hi = std::stod(t[6]), gap = 1e-4 * kOptimum;
  EXPECT_NEAR(hi, kOptimum, gap) << r.out;
  EXPECT_LE(lo, kOptimum + 1e-5 * kOptimum) << r.out;  // the LP accuracy, well inside the gap
  EXPECT_GE(lo, hi - gap) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Models, DegenerateFactors,
                         ::testing::Values("maxtime: 60;", "numloc: 0; dolocal: 0;"),
                         [](const auto& i) {
                           const bool local = std::string(i.param).find("numloc") == std::string::npos;
                           return std::string(local ? "default" : "without_local_searches");
                         });

// min x^2 + 2.0000000002*x*y + y^2 on [-1e5, 1e5]^2 has its least value -2 at (1e5, -1e5):
// prices whose reduced-cost residual is ignored over so wide a box once proved about 0. Under
// each option set the best point found is the optimum and the lower bound stays below it.
class NearSingular : public InScratch<const char*> {};

TEST_P(NearSingular, LowerBoundStaysBelowTheOptimum) {
  const auto [r, t] = runWithOptions(dir_, "qcp_nearsingular", GetParam());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("*** Normal completion ***"), std::string::npos) << r.out;
  ASSERT_GE(t.size(), 9U);
  const double lo = std::stod(t[5]), hi = std::stod(t[6]);
  EXPECT_NEAR(hi, -2, 1e-5) << r.out;
  EXPECT_LE(lo, -2 + 1e-4) << r.out;
}

INSTANTIATE_TEST_SUITE_P(OptionSets, NearSingular,
                         ::testing::Values("maxtime: 60;", "maxtime: 60; numloc: 0; dolocal: 0;",
                                           "maxtime: 60; allowipopt: 1; allowfiltersd: 0;"));

}  // namespace
