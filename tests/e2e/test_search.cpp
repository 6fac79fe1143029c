// End-to-end runs of the search: every model of tests/models/expected.tsv solved to its
// known optimum (or proven infeasible) by the real binary, the node and memory limits with
// their statuses, and the progress log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_files.h"
#include "expected_table.h"

namespace fs = std::filesystem;

namespace {

using e2e::reportedValue;

using e2e::lines_of;
using e2e::slurp;

constexpr char kNormal[] = "*** Normal completion ***";
constexpr char kInfeasible[] = "*** Problem is infeasible ***";

using e2e::Expected;

std::vector<Expected> expectedRows() { return e2e::expectedRows(ZANTRO_MODELS); }

// The tokens of the time file's record.
std::vector<std::string> timeTokens(const fs::path& dir) {
  std::vector<std::string> tokens;
  std::stringstream s(slurp(dir / "tim.lst"));
  for (std::string t; s >> t;) tokens.push_back(t);
  return tokens;
}

class SearchRun : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = e2e::test_scratch_dir("zan-search-"); }
  void TearDown() override { fs::remove_all(dir_); }

  e2e::Outcome run(const std::string& model, const std::string& extraoptions = "") {
    std::string text = slurp(fs::path(ZANTRO_MODELS) / (model + ".zan"));
    if (!extraoptions.empty()) {
      const std::size_t at = text.find("OPTIONS {");
      if (at == std::string::npos) text = "OPTIONS { " + extraoptions + " }\n" + text;
      else text.insert(at + 9, " " + extraoptions);
    }
    std::ofstream(dir_ / (model + ".zan"), std::ios::binary) << text;
    e2e::Outcome r = e2e::run_binary(dir_, {model});
    EXPECT_EQ(r.out.find("brvarnode zero at node"), std::string::npos);
    for (const auto& e : fs::directory_iterator(dir_))
      EXPECT_EQ(e.path().filename().string().rfind("zantro-options-", 0), std::string::npos);
    return r;
  }

  fs::path dir_;
};

class Optimum : public SearchRun, public ::testing::WithParamInterface<Expected> {
 protected:
  void check(const Expected& e, const std::string& extraoptions);
};

// Tokens 6 and 7 of the time record are the final bounds, 8 the status, 9 the model status.
TEST_P(Optimum, KnownResult) { check(GetParam(), ""); }

// The parse-level presolve changes the rows the search sees, never the optimum.
TEST_P(Optimum, SameResultWithThePresolve) { check(GetParam(), "presolvedo: 1;"); }

void Optimum::check(const Expected& e, const std::string& extraoptions) {
  const e2e::Outcome r = run(e.model, extraoptions);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find(kNormal), std::string::npos) << r.out;
  const std::vector<std::string> t = timeTokens(dir_);
  ASSERT_GE(t.size(), 9U);
  EXPECT_EQ(t[7], "1");
  EXPECT_EQ(t[8], std::to_string(e.modelstatus));
  if (e.modelstatus == 2) {
    EXPECT_NE(r.out.find(kInfeasible), std::string::npos) << r.out;
    return;
  }
  double value = 0;
  ASSERT_TRUE(reportedValue(dir_, value)) << slurp(dir_ / "res.lst");
  EXPECT_NEAR(value, e.objective, e.abstol);
  // The proven bounds bracket the optimum.
  const double lo = std::stod(t[5]), hi = std::stod(t[6]);
  const double tol = 1e-4 * std::max(1.0, std::fabs(e.objective));
  EXPECT_LE(lo, e.objective + tol);
  EXPECT_GE(hi, e.objective - tol);
}

INSTANTIATE_TEST_SUITE_P(Models, Optimum, ::testing::ValuesIn(expectedRows()),
                         [](const auto& i) { return i.param.model; });

// The models of the multivariate convex shapes reach their optima also with the default LP
// selection, which goes on with the same LP solver when no CPLEX library can be loaded.
class DefaultLpSelection : public SearchRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(DefaultLpSelection, ReachesTheKnownOptimum) {
  const std::string model = GetParam();
  std::string text = slurp(fs::path(ZANTRO_MODELS) / (model + ".zan"));
  const std::size_t at = text.find("lpsol: 8; ");
  ASSERT_NE(at, std::string::npos);
  text.erase(at, 10);
  std::ofstream(dir_ / (model + ".zan"), std::ios::binary) << text;
  const e2e::Outcome r = e2e::run_binary(dir_, {model});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(" Unable to find/open CPLEX."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(kNormal), std::string::npos) << r.out;
  const std::vector<std::string> t = timeTokens(dir_);
  ASSERT_GE(t.size(), 9U);
  EXPECT_EQ(t[7], "1");
  EXPECT_EQ(t[8], "1");
  for (const Expected& e : expectedRows()) {
    if (e.model != model) continue;
    double value = 0;
    ASSERT_TRUE(reportedValue(dir_, value));
    EXPECT_NEAR(value, e.objective, e.abstol);
  }
}

INSTANTIATE_TEST_SUITE_P(ConvexShapes, DefaultLpSelection,
                         ::testing::Values("cvx_n1", "cvx_n2", "cvx_n3", "cvx_n4", "cvx_n5",
                                           "cvx_n6", "cvx_n7", "cvx_n8"),
                         [](const auto& i) { return std::string(i.param); });

struct LimitCase {
  const char* model;
  const char* status;   // time-file status
  const char* message;  // termination message
};

const LimitCase kLimits[] = {
    {"search_maxiter", "3", "*** Max. allowable ZaN iterations reached ***"},
    {"search_memory", "2", "*** Max. allowable nodes in memory reached ***"},
};

class Limit : public SearchRun, public ::testing::WithParamInterface<LimitCase> {};

// A limit ends the search early with its status; the incumbent is the optimum found in
// preprocessing and the lower bound stays valid. Probing would close the root of this model
// before any limit is reached, so it is off here.
TEST_P(Limit, EndsWithItsStatusAndAValidBound) {
  const LimitCase& c = GetParam();
  const e2e::Outcome r = run(c.model, "pdo: 0;");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  const std::vector<std::string> t = timeTokens(dir_);
  ASSERT_GE(t.size(), 11U);
  EXPECT_EQ(t[7], c.status);
  EXPECT_LE(std::stod(t[5]), -26 + 1e-6);
  EXPECT_NEAR(std::stod(t[6]), -26, 1e-5);
  EXPECT_EQ(t[10], "1");  // one node processed
}

INSTANTIATE_TEST_SUITE_P(Search, Limit, ::testing::ValuesIn(kLimits),
                         [](const auto& i) { return std::string(i.param.model); });

// With prfreq 1 every node's iteration appears in the log, the last one with no open node.
TEST_F(SearchRun, ProgressLineAfterEveryNode) {
  const e2e::Outcome r = run("search_bilinear3");
  ASSERT_EQ(r.status, 0);
  const std::vector<std::string> out = lines_of(r.out);
  std::vector<int> iters, open;
  bool inlog = false;
  for (const std::string& l : out) {
    if (l.find("Iteration    Open nodes") != std::string::npos) {
      inlog = true;
      continue;
    }
    if (!inlog) continue;
    std::stringstream s(l);
    int it = 0, on = 0;
    if (!(s >> it >> on)) break;
    iters.push_back(it);
    open.push_back(on);
  }
  ASSERT_GE(iters.size(), 2U) << r.out;
  const int last = iters.back();
  const std::vector<std::string> t = timeTokens(dir_);
  ASSERT_GE(t.size(), 11U);
  EXPECT_EQ(std::to_string(last), t[10]);
  for (int k = 1; k <= last; ++k)
    EXPECT_NE(std::find(iters.begin(), iters.end(), k), iters.end()) << "no line for node " << k;
  EXPECT_EQ(open.back(), 0);
}

// The count of the footer's cut-statistics line that starts with label; -1 when none does.
int footerCount(const std::string& out, const char* label) {
  int count = -1;
  for (const std::string& l : lines_of(out))
    if (l.rfind(label, 0) == 0) count = std::stoi(l.substr(16, 22));
  return count;
}

// The footer's bilinear line counts the rows the family filed: the static rows of the problem
// build, the initial rows of the nodes and the cuts of their rounds. Without local searches
// the root is searched rather than settled in preprocessing.
struct BilinearFooterCase {
  const char* name;
  const char* model;
  const char* options;
  int least, most;  // the count's range
};

constexpr char kSearchRoot[] = "numloc: 0; dolocal: 0; dorip: 0;";
constexpr char kSearchRootBilinearOff[] = "numloc: 0; dolocal: 0; dorip: 0; bilrel: 0;";

const BilinearFooterCase kBilinearFooter[] = {
    {"static_row_of_an_equality", "bil_equality", "", 1, 1},
    {"static_rows_times_a_nonpositive_variable", "bil_nonpositive", kSearchRoot, 2, 2},
    {"initial_rows_at_the_root", "bil_boundfactor", kSearchRoot, 2, 1000},
    {"nothing_with_the_family_off", "bil_boundfactor", kSearchRootBilinearOff, 0, 0},
};

class BilinearFooter : public SearchRun,
                       public ::testing::WithParamInterface<BilinearFooterCase> {};

TEST_P(BilinearFooter, CountsTheRowsOfTheFamily) {
  const BilinearFooterCase& c = GetParam();
  const e2e::Outcome r = run(c.model, c.options);
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(kNormal), std::string::npos) << r.out;
  const int count = footerCount(r.out, "    Bilinear    ");
  EXPECT_GE(count, c.least) << r.out;
  EXPECT_LE(count, c.most) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Search, BilinearFooter, ::testing::ValuesIn(kBilinearFooter),
                         [](const auto& i) { return std::string(i.param.name); });

// An unbounded linear model ends at its first node: the ray's far point is the incumbent, the
// run is reported unbounded without final gaps, and the results file carries the ray.
TEST_F(SearchRun, UnboundedModelEndsWithTheRay) {
  const e2e::Outcome r = run("search_unbounded");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string terminating = "\n Problem is unbounded.  Terminating.\n";
  const std::size_t at = r.out.find(terminating);
  ASSERT_NE(at, std::string::npos) << r.out;
  // No final-gaps line between the report and the termination message.
  const std::size_t normal = r.out.find(kNormal, at);
  ASSERT_NE(normal, std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(at + terminating.size(), normal - at - terminating.size())
                .find_first_not_of(" \n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.rfind("\n*         1 ", at), std::string::npos) << r.out;  // final progress line
  EXPECT_NE(slurp(dir_ / "sum.lst").find(terminating), std::string::npos);
  const std::string res = slurp(dir_ / "res.lst");
  EXPECT_NE(res.find("\n\n >>> Unbounded direction found at iteration      1\n"),
            std::string::npos)
      << res;
  const std::size_t ray = res.find("The above solution was found along the following unbounded ray:");
  ASSERT_NE(ray, std::string::npos) << res;
  EXPECT_NE(res.find("  x\t\t\t0\t\t\t1\n", ray), std::string::npos) << res;
  EXPECT_NE(res.find("  y\t\t\t0\t\t\t0.5\n", ray), std::string::npos) << res;
  const std::vector<std::string> t = timeTokens(dir_);
  ASSERT_GE(t.size(), 9U);
  EXPECT_EQ(t[7], "1");
  EXPECT_EQ(t[8], "3");  // model status: unbounded
  EXPECT_EQ(std::stod(t[6]), -1e51);
}

// The footer's multilinear line counts the facet cuts of the family's rounds: some on the
// trilinear objective at the default, none with the family off.
TEST_F(SearchRun, MultilinearFooterCountsTheFacetCuts) {
  struct Case {
    const char* model;
    bool some;
  };
  for (const Case c : {Case{"mult_trilinear_bilinear", true}, Case{"mult_trilinear_off", false}}) {
    const e2e::Outcome r = run(c.model, kSearchRoot);
    ASSERT_EQ(r.status, 0) << c.model;
    EXPECT_NE(r.out.find(kNormal), std::string::npos) << r.out;
    int count = -1;
    for (const std::string& l : lines_of(r.out))
      if (l.rfind("    Multilinears", 0) == 0) count = std::stoi(l.substr(16, 22));
    if (c.some) {
      EXPECT_GT(count, 0) << c.model << "\n" << r.out;
    } else {
      EXPECT_EQ(count, 0) << c.model << "\n" << r.out;
    }
  }
}

// The footer's envelope line counts the cuts the envelope family filed: the square of a
// product gets them in the cut rounds at the root unless the family is switched off.
struct EnvelopeFooterCase {
  const char* name;
  const char* model;
  const char* options;
  bool some;  // a positive count, or none
};

const EnvelopeFooterCase kEnvelopeFooter[] = {
    {"cuts_of_a_product_of_squares", "env_x2y2", kSearchRoot, true},
    {"nothing_with_the_family_off", "env_x2y2", "numloc: 0; dolocal: 0; dorip: 0; ldenv: 0;",
     false},
};

class EnvelopeFooter : public SearchRun,
                       public ::testing::WithParamInterface<EnvelopeFooterCase> {};

TEST_P(EnvelopeFooter, CountsTheCutsOfTheFamily) {
  const EnvelopeFooterCase& c = GetParam();
  const e2e::Outcome r = run(c.model, c.options);
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(kNormal), std::string::npos) << r.out;
  const int count = footerCount(r.out, "    LD-Envelopes");
  if (c.some) {
    EXPECT_GT(count, 0) << r.out;
  } else {
    EXPECT_EQ(count, 0) << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Search, EnvelopeFooter, ::testing::ValuesIn(kEnvelopeFooter),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
