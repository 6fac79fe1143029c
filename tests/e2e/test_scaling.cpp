// End-to-end runs on badly scaled models: coefficients, row sides and bounds the LP relaxation
// cannot take end the build with a message that names the row or the variable; the largest
// coefficients it takes are solved, a linear model by its first LP.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_files.h"

namespace fs = std::filesystem;

namespace {

using e2e::slurp;

class ScaleRun : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = e2e::test_scratch_dir("zan-scale-"); }
  void TearDown() override { fs::remove_all(dir_); }

  e2e::Outcome run(const std::string& model) {
    fs::copy_file(fs::path(ZANTRO_MODELS) / (model + ".zan"), dir_ / (model + ".zan"));
    return e2e::run_binary(dir_, {model});
  }

  // The tokens of the time file's record.
  std::vector<std::string> timeTokens() const {
    std::vector<std::string> tokens;
    std::stringstream s(slurp(dir_ / "tim.lst"));
    for (std::string t; s >> t;) tokens.push_back(t);
    return tokens;
  }

  fs::path dir_;
};

struct RefusalCase {
  const char* model;
  const char* message;  // standard error, exactly
};

const RefusalCase kRefusals[] = {
    // Clp abandons the LP; a second solve of the slot then claimed infeasibility: the run
    // said "Problem is infeasible" of a model with the optimum 2.
    {"scale_row_1e300",
     "ZANTRO: Coefficient 1e+300 of variable x in row e1 is too large (limit 1e+10); rescale "
     "the model\n"},
    // Clp aborted on the objective (exit 134).
    {"scale_objective_1e40",
     "ZANTRO: Coefficient 1e+40 of variable x in the objective is too large (limit 1e+20); "
     "rescale the model\n"},
    // Within what Clp takes, but it calls x = y = 0 optimal: a million nodes without the
    // optimum 2.
    {"scale_row_1e20",
     "ZANTRO: Coefficient 1e+20 of variable x in row e1 is too large (limit 1e+10); rescale "
     "the model\n"},
    // The coefficient sits in the row that defines the exponential's argument.
    {"scale_term_1e12",
     "ZANTRO: Coefficient 1e+12 of variable x in a nonlinear term is too large (limit 1e+10); "
     "rescale the model\n"},
    // Clp took the side as infinite: "Problem is unbounded" of a model with the optimum 1e25.
    {"scale_side_1e25",
     "ZANTRO: Upper side 1e+25 of row e1 is too large (limit 1e+20); rescale the model\n"},
    // Finite for the search, infinite for Clp: the search ran without end.
    {"scale_bound_1e40",
     "ZANTRO: Upper bound 1e+40 of variable x is too large (limit 1e+20); rescale the model or "
     "leave the bound out\n"},
};

class Refusal : public ScaleRun, public ::testing::WithParamInterface<RefusalCase> {};

// The build stops before the solver core: status 1, the message, a time record of a run
// stopped by the program (status 9, no feasible point, the intermediate-result line; not the
// syntax-error status 10 of a model that did not parse), and neither summary, results nor
// options file.
TEST_P(Refusal, EndsTheBuildWithAMessage) {
  const RefusalCase& c = GetParam();
  const e2e::Outcome r = run(c.model);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, c.message);
  const std::vector<std::string> t = timeTokens();
  ASSERT_GE(t.size(), 9U);
  EXPECT_EQ(t[7], "9");
  EXPECT_EQ(t[8], "5");
  EXPECT_NE(slurp(dir_ / "tim.lst").find("Intermediate result: solution may not be optimal."),
            std::string::npos);
  for (const char* f : {"sum.lst", "res.lst", "options"}) EXPECT_FALSE(fs::exists(dir_ / f)) << f;
}

INSTANTIATE_TEST_SUITE_P(BadScale, Refusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& i) { return std::string(i.param.model); });

// A linear model with a coefficient just below the row limit is settled by its first LP:
// the LP solver, at its usual tolerance, called x = y = 0 optimal; solved again at the
// tightest one its point is the optimum.
TEST_F(ScaleRun, LinearModelAtTheRowLimitIsSettledByItsLp) {
  const e2e::Outcome r = run("scale_linear_9e9");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find(" Problem solved during preprocessing\n"), std::string::npos) << r.out;
  const std::vector<std::string> t = timeTokens();
  ASSERT_GE(t.size(), 11U);
  EXPECT_EQ(t[7], "1");
  EXPECT_NEAR(std::stod(t[5]), 2, 1e-6);
  EXPECT_NEAR(std::stod(t[6]), 2, 1e-6);
}

// 1e5 x y >= 1 on [0, 2]^2: at an LP feasibility tolerance of 1e-6 the product rows of every
// node were met only to a tenth of their size, and a million nodes left a gap of 0.2 %.
TEST_F(ScaleRun, ScaledProductClosesItsGap) {
  const e2e::Outcome r = run("scale_product_1e5");
  EXPECT_EQ(r.status, 0);
  const std::vector<std::string> t = timeTokens();
  ASSERT_GE(t.size(), 11U);
  EXPECT_EQ(t[7], "1");
  EXPECT_LE(std::stoi(t[10]), 50) << "nodes";
  EXPECT_NEAR(std::stod(t[6]), 0.0063245553, 1e-7);
  EXPECT_GE(std::stod(t[5]), 0.0063245553 - 1.5e-6);  // closed within epsa
}

}  // namespace
