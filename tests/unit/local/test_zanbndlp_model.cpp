// The LP phases of root preprocessing on small models with known optima: the values the
// bounding, upper bounding and per-variable LPs produce, and that the optimum survives every
// bound they tighten.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "newsolver/core/zanspace.h"
#include "pre_harness.h"

namespace {

constexpr double kAny = std::numeric_limits<double>::quiet_NaN();
constexpr double kTol = 1e-6;

// Quiet runs with Clp; no local search, so the LP phases see only the corner points.
std::string model(const std::string& options, const std::string& body) {
  return "OPTIONS { lpsol: 8; prlevel: 1; summary: 0; results: 0; times: 0; numloc: 0; " +
         options + " }\n" + body;
}

// Range reduction, coefficient reduction and integer probing off: only the LP phases move the
// bounds (probing would also find the bounds that single rows imply).
const std::string kLpsOnly = "tdo: 0; crdo: 0; ppdo: 0;";

// kProductEq: both corners and the projected origin are infeasible, so the upper bounding LP
// runs.
using pretest::kProductEq;

// min -x*n with x <= y, x + y <= 4, n <= 2x + 0.5, n integer: the rows together give x <= 2
// and n <= 4.5, which no single row shows; optimum -8 at n = 4, x = y = 2. The lower corner
// is feasible, so only upper bounds are worked on.
const std::string kUpperSides =
    "INTEGER_VARIABLES n;\n"
    "VARIABLES x, y;\n"
    "LOWER_BOUNDS { n: 0; x: 0; y: 0; }\n"
    "UPPER_BOUNDS { n: 10; x: 9; y: 8; }\n"
    "EQUATIONS e1, e2, e3;\n"
    "e1: x + y <= 4;\n"
    "e2: x - y <= 0;\n"
    "e3: n - 2*x <= 0.5;\n"
    "OBJ: minimize -x*n;\n";

// min x*n with x >= y, x + y >= 16, n >= 2x - 13.5, n integer: x >= 8 and n >= 2.5 from the
// rows together; optimum 24 at n = 3, x = y = 8. The upper corner is feasible, so only lower
// bounds are worked on.
const std::string kLowerSides =
    "INTEGER_VARIABLES n;\n"
    "VARIABLES x, y;\n"
    "LOWER_BOUNDS { n: 0; x: 0; y: 0; }\n"
    "UPPER_BOUNDS { n: 10; x: 10; y: 9; }\n"
    "EQUATIONS e1, e2, e3;\n"
    "e1: x + y >= 16;\n"
    "e2: x - y >= 0;\n"
    "e3: 2*x - n <= 13.5;\n"
    "OBJ: minimize x*n;\n";

// min 2x + 3y s.t. x + y >= 2, x - y <= 1: the relaxation is the problem; optimum 4.5 at
// (1.5, 0.5).
const std::string kLp =
    "VARIABLES x, y;\n"
    "LOWER_BOUNDS { x: 0; y: 0; }\n"
    "UPPER_BOUNDS { x: 10; y: 10; }\n"
    "EQUATIONS e1, e2;\n"
    "e1: x + y >= 2;\n"
    "e2: x - y <= 1;\n"
    "OBJ: minimize 2*x + 3*y;\n";

// min 3n + 2x s.t. x + n >= 3.5, x - n <= 0.5: relaxation value 8.5 at n = 1.5, x = 2;
// optimum 9 at n = 2, x = 1.5.
const std::string kMilp =
    "INTEGER_VARIABLES n;\n"
    "VARIABLES x;\n"
    "LOWER_BOUNDS { n: 0; x: 0; }\n"
    "UPPER_BOUNDS { n: 10; x: 10; }\n"
    "EQUATIONS c1, c2;\n"
    "c1: x + n >= 3.5;\n"
    "c2: x - n <= 0.5;\n"
    "OBJ: minimize 3*n + 2*x;\n";

struct LpCase {
  const char* name;
  std::string text;
  int prelpdo;                     // the preprocessing LPs: 0 none, 1 all, 2 numbranch, -k k
  std::vector<double> xup;         // model upper bounds in problem order (checks the order)
  std::vector<double> opt;         // the known optimum in problem order
  double fopt;
  std::vector<double> wantlo, wantup;  // the box after the LP phases; kAny: not checked
  double wantzlbest, wantzub, wantvalidub;
  int wantsolved;
};

const LpCase kCases[] = {
    {"bounding_lp_of_an_lp_settles_it", model("", kLp), 0, {10, 10}, {1.5, 0.5}, 4.5,
     {kAny, kAny}, {kAny, kAny}, 4.5, 4.5, kAny, 1},
    {"bounding_lp_of_a_milp_is_its_relaxation", model("", kMilp), 0, {10, 10}, {2, 1.5}, 9,
     {kAny, kAny}, {kAny, kAny}, 8.5, 50, kAny, 0},
    // After the root range reduction x, y lie in [1, 4]: the relaxation's values range from 2
    // to 8, so zub = 8 + 1e-4 * 8 + 1e-5.
    {"upper_bounding_lp_caps_zub", model("", kProductEq), 0, {4, 4}, {2, 2}, 4, {1, 1}, {4, 4},
     2, 8.00081, 8, 0},
    {"upper_bounding_lp_without_range_reduction", model(kLpsOnly, kProductEq), 0, {4, 4},
     {2, 2}, 4, {0.5, 0}, {4, 4}, 0.5, 8.00081, 8, 0},
    // The first preprocessing LP ends at a feasible vertex, (1, 4) or (4, 1), of value 5; the
    // objective row then keeps range reduction to points better than 5.
    {"preprocessing_lps_find_a_point", model("", kProductEq), 1, {4, 4}, {2, 2}, 4,
     {kAny, kAny}, {kAny, kAny}, kAny, 5, kAny, 0},
    // Without range reduction or probing only the LPs move the bounds: x <= 2, n <= 4.5
    // rounded to 4; y occurs only linearly and is left alone.
    {"preprocessing_lps_tighten_upper_bounds", model(kLpsOnly, kUpperSides), 1, {10, 9, 8},
     {4, 2, 2}, -8, {0, 0, 0}, {4, 2, 8}, kAny, kAny, kAny, 0},
    // With range reduction between the LPs the optimum is found and proven on the way.
    {"preprocessing_lps_with_range_reduction", model("", kUpperSides), 1, {10, 9, 8},
     {4, 2, 2}, -8, {kAny, kAny, kAny}, {kAny, kAny, kAny}, -8, -8, kAny, 1},
    {"preprocessing_lps_tighten_lower_bounds", model(kLpsOnly, kLowerSides), 1, {10, 10, 9},
     {3, 8, 8}, 24, {3, 8, 0}, {10, 10, 9}, kAny, kAny, kAny, 0},
    {"preprocessing_lps_count_from_numbranch", model(kLpsOnly, kLowerSides), 2, {10, 10, 9},
     {3, 8, 8}, 24, {3, 8, 0}, {10, 10, 9}, kAny, kAny, kAny, 0},
    // prelpdo -1 visits only the first variable (n).
    {"preprocessing_lps_negative_count", model(kLpsOnly, kLowerSides), -1, {10, 10, 9},
     {3, 8, 8}, 24, {3, 0, 0}, {10, 10, 9}, kAny, kAny, kAny, 0},
    {"no_preprocessing_lps_by_default", model(kLpsOnly, kLowerSides), 0, {10, 10, 9},
     {3, 8, 8}, 24, {0, 0, 0}, {10, 10, 9}, kAny, kAny, kAny, 0},
};

void PrintTo(const LpCase& c, std::ostream* os) { *os << c.name; }

fetest::RunResult runWith(const std::string& text, int prelpdo) {
  pretest::beforePreprocessing([prelpdo] { zanspace.prelpdo = prelpdo; });
  return pretest::run(text);
}

void expectContains(const pretest::Snapshot& t, const LpCase& c, const char* when) {
  for (std::size_t j = 0; j < c.opt.size(); ++j) {
    EXPECT_LE(t.lo[j], c.opt[j] + kTol) << when << " variable " << j + 1;
    EXPECT_GE(t.up[j], c.opt[j] - kTol) << when << " variable " << j + 1;
  }
  EXPECT_LE(t.zlbest, c.fopt + kTol) << when;
}

void expectValue(double got, double want, const char* what) {
  if (!std::isnan(want)) {
    EXPECT_NEAR(got, want, kTol) << what;
  }
}

class LpPhases : public ::testing::TestWithParam<LpCase> {};

TEST_P(LpPhases, ValuesAndTheOptimumSurvives) {
  const LpCase& c = GetParam();
  const fetest::RunResult r = runWith(c.text, c.prelpdo);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const pretest::Record& rec = pretest::record();
  ASSERT_EQ(rec.xup, c.xup) << "variables are not in the expected order";
  ASSERT_TRUE(rec.afterlps.taken);
  const pretest::Snapshot& t = rec.afterlps;
  expectContains(t, c, "after the LP phases");
  EXPECT_GE(t.zub, c.fopt - kTol) << "the incumbent bound passed the optimum";
  for (std::size_t j = 0; j < c.opt.size(); ++j) {
    expectValue(t.lo[j], c.wantlo[j], "lower bound");
    expectValue(t.up[j], c.wantup[j], "upper bound");
  }
  expectValue(t.zlbest, c.wantzlbest, "zlbest");
  expectValue(t.zub, c.wantzub, "zub");
  expectValue(t.validub, c.wantvalidub, "validub");
  EXPECT_EQ(t.solved, c.wantsolved);
  EXPECT_EQ(pretest::countLines(r.out, " Solving bounding LP"), 1);
  // The upper bounding LP's choice of method lasts for preprocessing only.
  EXPECT_EQ(rec.lpalgafter, rec.lpalgbefore);
  // The rest of preprocessing keeps the optimum too.
  expectContains(rec.after, c, "at the end of preprocessing");
}

INSTANTIATE_TEST_SUITE_P(Pre, LpPhases, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(LpPhasesModel, MessagesOfThePreprocessingLps) {
  const fetest::RunResult r = runWith(model(kLpsOnly, kLowerSides), 1);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(pretest::countLines(r.out, " Starting preprocessing LPs"), 1) << r.out;
  EXPECT_EQ(pretest::countLines(r.out, " Done with preprocessing LPs"), 1) << r.out;
  const fetest::RunResult none = runWith(model(kLpsOnly, kLowerSides), 0);
  EXPECT_EQ(pretest::countLines(none.out, " Starting preprocessing LPs"), 0) << none.out;
}

TEST(LpPhasesModel, InfeasibleRelaxationWithoutAPointSettlesAsInfeasible) {
  // x + y >= 5 cannot hold on [0, 2]^2; without range reduction the bounding LP finds it.
  const fetest::RunResult r = pretest::run(model("tdo: 0;",
                                                 "VARIABLES x, y;\n"
                                                 "LOWER_BOUNDS { x: 0; y: 0; }\n"
                                                 "UPPER_BOUNDS { x: 2; y: 2; }\n"
                                                 "EQUATIONS e1;\n"
                                                 "e1: x + y >= 5;\n"
                                                 "OBJ: minimize x*y;\n"));
  ASSERT_EQ(r.status, 0) << r.err;
  const pretest::Record& rec = pretest::record();
  ASSERT_TRUE(rec.afterlps.taken);
  EXPECT_EQ(rec.afterlps.solved, 1);
  EXPECT_EQ(rec.afterlps.numsolfound, 0);
  EXPECT_EQ(rec.afterlps.zlbest, rec.afterlps.zub);
  EXPECT_EQ(rec.outcome, 1);
  EXPECT_EQ(pretest::countLines(r.out, " Problem solved during preprocessing"), 1) << r.out;
}

}  // namespace
