// Best-solution and ray tables appended to the results file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fe_harness.h"
#include "frontend/zanoptions.h"
#include "frontend/zanresults.h"
#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"

namespace {

// Three continuous variables declared before two integer ones, and a product that the
// rewriting turns into an auxiliary column.
constexpr char kMixedModel[] =
    "INTEGER_VARIABLES i, j;\n"
    "VARIABLES a, b, c;\n"
    "LOWER_BOUNDS { a: 0; b: -1; c: 0; }\n"
    "UPPER_BOUNDS { a: 10; b: 1; c: 5; i: 3; j: 4; }\n"
    "EQUATIONS e;\n"
    "e: a*b + c + i + j >= 1;\n"
    "OBJ: minimize a + c + i + j;\n";

constexpr char kTableHead[] =
    "\nThe best solution found is:\n\n  variable\t\txlo\t\t\txbest\t\t\txup";

// Reads in binary mode so that tabs and line ends compare byte for byte. A file that cannot be
// opened gives an empty string, which the tests take as nothing written.
std::string slurp(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class ResultsTables : public ::testing::Test {
 protected:
  // Running the model fills the front end's tables of names, bounds and columns that the writers
  // read. The results file of that run is removed, so each test sees only what it writes itself.
  void SetUp() override {
    fetest::enter_scratch_directory();
    fetest::RunResult r = fetest::run_model(kMixedModel);
    ASSERT_EQ(r.status, 0) << r.err;
    std::filesystem::remove(iresfname);
  }
  void TearDown() override { zanfrontendreset(); }
};

TEST_F(ResultsTables, EveryOriginalColumnWithTwelveDigitsInColumnOrder) {
  // The integer columns are declared first, so they are columns 1 and 2: the continuous
  // ones keep their twelve digits as well, and the auxiliary column is not printed.
  std::vector<double> x{2.0, 3.0, 1.23456789012345, -0.98765432109876, 4.5, 99.0};
  // The vector has six entries: five original columns and the auxiliary one, whose 99 must not
  // appear. The integers have no lower bound in the model and are printed with -1e+51.
  zan_write_results(x.data(), 7.25);
  const std::string text = slurp(iresfname);
  const std::string rows = std::string(kTableHead) +
                           "\n  i\t\t\t-1e+51\t\t\t2\t\t\t3"
                           "\n  j\t\t\t-1e+51\t\t\t3\t\t\t4"
                           "\n  a\t\t\t0\t\t\t1.23456789012\t\t\t10"
                           "\n  b\t\t\t-1\t\t\t-0.987654321099\t\t\t1"
                           "\n  c\t\t\t0\t\t\t4.5\t\t\t5\n";
  // The table must open the file, so the text is compared from position 0; the objective line is
  // then searched for only behind it.
  ASSERT_EQ(text.substr(0, rows.size()), rows);
  EXPECT_NE(text.find("The above solution has an objective value of:", rows.size()),
            std::string::npos);
  EXPECT_NE(text.find("7.25"), std::string::npos);
  EXPECT_EQ(text.find("zan_var"), std::string::npos);
}

TEST_F(ResultsTables, TinyEntriesPrintedAndKeptAsZero) {
  std::vector<double> x{0.0, 0.0, 3e-9, -1e-8, 2e-8, 0.0};
  zan_write_results(x.data(), 1.0);
  // The writer changes the caller's array: 3e-9 and -1e-8 become exactly 0, while 2e-8 is large
  // enough to stay.
  EXPECT_EQ(x[2], 0.0);
  EXPECT_EQ(x[3], 0.0);
  EXPECT_EQ(x[4], 2e-8);
  EXPECT_EQ(x[5], 0.0);
  const std::string text = slurp(iresfname);
  EXPECT_NE(text.find("\n  a\t\t\t0\t\t\t0\t\t\t10"), std::string::npos);
  EXPECT_NE(text.find("\n  c\t\t\t0\t\t\t2e-08\t\t\t5"), std::string::npos);
}

// The objective value alone tells whether a point exists, and the limit of 1e30 counts only on the
// bad side: above it when minimising, below its negative when maximising. So -1e40 is a valid
// minimum and 1e40 a valid maximum.
struct NoPointCase { const char* name; int maximize; double z; bool written; };
constexpr NoPointCase kNoPoint[] = {
    {"minimise_without_point", 0, 1e51, false},
    {"minimise_just_above_limit", 0, 1.0001e30, false},
    {"minimise_negative_value", 0, -1e40, true},
    {"maximise_without_point", 1, -1e51, false},
    {"maximise_with_point", 1, -5.0, true},
    {"maximise_large_positive_value", 1, 1e40, true},
};

class ResultsNoPoint : public ResultsTables,
                       public ::testing::WithParamInterface<NoPointCase> {};

TEST_P(ResultsNoPoint, TableOnlyForAKnownPoint) {
  const NoPointCase& c = GetParam();
  // Set after the fixture has run the model, which itself minimises; only the sense seen by the
  // writer changes.
  maximize = c.maximize;
  std::vector<double> x(6, 1.0);
  zan_write_results(x.data(), c.z);
  const std::string text = slurp(iresfname);
  if (c.written) {
    // A reverse search limited to position 0 tests whether the text starts with the table head.
    EXPECT_EQ(text.rfind(kTableHead, 0), 0u);
  } else {
    EXPECT_EQ(text, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Results, ResultsNoPoint, ::testing::ValuesIn(kNoPoint),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ResultsTables, AppendsToWhatTheSolverWrote) {
  { std::ofstream f(iresfname); f << "solver part\n"; }
  std::vector<double> x(6, 1.0);
  zan_write_results(x.data(), 2.0);
  EXPECT_EQ(slurp(iresfname).rfind(std::string("solver part\n") + kTableHead, 0), 0u);
}

TEST_F(ResultsTables, UnopenableFileIsSkipped) {
  std::filesystem::create_directory(iresfname);   // a directory cannot be appended to
  std::vector<double> x(6, 1.0);
  // Both writers must return normally and leave the directory in place when the file cannot be
  // opened.
  zan_write_results(x.data(), 2.0);
  zan_write_ray(x.data(), x.data());
  EXPECT_TRUE(std::filesystem::is_directory(iresfname));
}

TEST_F(ResultsTables, RayTableOfOriginalColumns) {
  // The sixth entries, 7 and 9, belong to the auxiliary column and must be missing from the table.
  std::vector<double> vertex{1.0, 5e-9, 2.5, 0.0, -3.0, 7.0};
  std::vector<double> direction{0.0, 1.0, 0.5, 0.0, -1.0, 9.0};
  zan_write_ray(vertex.data(), direction.data());
  EXPECT_EQ(slurp(iresfname),
            "\nThe above solution was found along the following unbounded ray:\n"
            "\n  variable\t\tVertex\t\t\tDirection"
            "\n  i\t\t\t1\t\t\t0"
            "\n  j\t\t\t0\t\t\t1"
            "\n  a\t\t\t2.5\t\t\t0.5"
            "\n  b\t\t\t0\t\t\t0"
            "\n  c\t\t\t-3\t\t\t-1\n");
  // Unlike the best-solution writer, the ray writer leaves the caller's array unchanged.
  EXPECT_EQ(vertex[1], 5e-9);   // the ray's vertex is only printed as 0
}

// The solver's incumbent as the interrupt and crash paths see it: the solve in progress
// holds the point and its value (minimisation form, without the objective constant); the
// front end's own array holds the starting values until the solve returns.
struct IncumbentCase {
  const char* name;
  int maximize;
  // The printed value is ubound + objadd, with the sign turned when maximising: 4 + 1.5 gives 5.5,
  // and -(-5 + 2) gives 3. zub is only a threshold and may differ from the value of the point, as
  // with 9 against 4.
  double ubound, objadd, zub;
  int iiscall;
  bool written;
  double z;   ///< the objective line, in the user's sense
};
constexpr IncumbentCase kIncumbent[] = {
    {"minimise_adds_constant", 0, 4.0, 1.5, 4.0, 0, true, 5.5},
    {"maximise_turns_sign", 1, -5.0, 0.0, -5.0, 0, true, 5.0},
    {"maximise_with_constant", 1, -5.0, 2.0, -5.0, 0, true, 3.0},
    {"pool_threshold_is_not_the_value", 0, 4.0, 0.0, 9.0, 0, true, 4.0},
    // A cutoff or the upper-bounding LP lowers zub while no point exists.
    {"lowered_bound_without_point", 0, 1e51, 0.0, 1.1e-5, 0, false, 0.0},
    {"maximise_lowered_bound_without_point", 1, 1e51, 100.0, -100.01, 0, false, 0.0},
    // The infeasibility analysis searches relaxed problems: their points are no answer.
    {"point_of_a_relaxed_problem", 0, 4.0, 0.0, 4.0, 1, false, 0.0},
};

class ResultsIncumbent : public ResultsTables,
                         public ::testing::WithParamInterface<IncumbentCase> {
 protected:
  // The registered pointers refer to locals of the test body, so they are dropped here even when
  // an assertion ended the test early. The solver's globals are restored as well, since the front
  // end's reset in the base class comes last.
  void TearDown() override {
    zanrunningincumbent_(nullptr, nullptr);
    zanspace.maximize = 0;
    zanspace.objadd = 0;
    zanspace.zub = 1e51;
    zanspace.iiscall = 0;
    maximize = 0;
    zanresultsreset();
    ResultsTables::TearDown();
  }
};

TEST_P(ResultsIncumbent, TableOfTheSolversPointOnlyWhenOneIsKnown) {
  const IncumbentCase& c = GetParam();
  // The front end and the solver each hold their own copy of the sense; both must agree for the
  // sign of the objective to come out right.
  maximize = zanspace.maximize = c.maximize;
  zanspace.objadd = c.objadd;
  zanspace.zub = c.zub;
  zanspace.iiscall = c.iiscall;
  // The cases use 1e51 in ubound for no point, so the solver's infinity is set to the same number.
  zanspace.infinity = 1e51;
  Array1<double> solverbest;
  // The solver's array counts from 1 and must have its size before it is filled; a result of 0
  // means that the allocation succeeded.
  ASSERT_EQ(zanmem::zanchksizereal(solverbest, 6), 0);
  const double point[] = {2.0, 3.0, 1.5, -0.5, 4.5, 7.0};
  for (int k = 1; k <= 6; ++k) solverbest(k) = point[k - 1];
  const double ubound = c.ubound;
  // Hands over addresses, not values, so the array and ubound must live until the table has been
  // written.
  zanrunningincumbent_(&solverbest, &ubound);
  std::vector<double> xbest(6, -111111.0);   // the starting values the front end handed over
  // Registers the front end's array, which still holds starting values. Writing must first replace
  // them by the solver's point, or the table would show -111111.
  zansetbestpoint(xbest.data());
  zanwritebestsolution();
  const std::string text = slurp(iresfname);
  if (!c.written) {
    EXPECT_EQ(text, "");
    // Without a valid point the front end's array must stay untouched too, not just the file.
    EXPECT_EQ(xbest, std::vector<double>(6, -111111.0));
    return;
  }
  // All six entries are copied, including the auxiliary 7 that the table leaves out.
  EXPECT_EQ(xbest, std::vector<double>(point, point + 6));
  EXPECT_NE(text.find("\n  j\t\t\t-1e+51\t\t\t3\t\t\t4"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  c\t\t\t0\t\t\t4.5\t\t\t5"), std::string::npos) << text;
  EXPECT_EQ(text.find("-111111"), std::string::npos);
  const std::string label = "The above solution has an objective value of:";
  const std::size_t at = text.find(label);
  ASSERT_NE(at, std::string::npos);
  // The number is read back from the text behind the label, so its spacing does not matter.
  EXPECT_DOUBLE_EQ(std::stod(text.substr(at + label.size())), c.z);
}

INSTANTIATE_TEST_SUITE_P(Results, ResultsIncumbent, ::testing::ValuesIn(kIncumbent),
                         [](const auto& i) { return std::string(i.param.name); });

// Takes away one condition at a time and expects no file at all, then restores them all and
// expects the table. This shows that each condition is needed by itself.
TEST_F(ResultsTables, BestSolutionNeedsResultsOptionPointAndRunningSolve) {
  std::vector<double> x(6, 1.0);
  Array1<double> solverbest;
  ASSERT_EQ(zanmem::zanchksizereal(solverbest, 6), 0);
  const double ubound = 2.0;
  // Forgets any registered best point, so the first call has a running solve but no array to fill.
  zanresultsreset();
  zanrunningincumbent_(&solverbest, &ubound);
  zanwritebestsolution();                    // no point set
  EXPECT_FALSE(std::filesystem::exists(iresfname));
  zansetbestpoint(x.data());
  yesres = 0;
  zanwritebestsolution();                    // results switched off
  EXPECT_FALSE(std::filesystem::exists(iresfname));
  yesres = 1;
  // Null pointers mark that no solve is running, although the front end's array is still
  // registered.
  zanrunningincumbent_(nullptr, nullptr);
  zanwritebestsolution();                    // no solve running
  EXPECT_FALSE(std::filesystem::exists(iresfname));
  zanrunningincumbent_(&solverbest, &ubound);
  zanwritebestsolution();
  EXPECT_EQ(slurp(iresfname).rfind(kTableHead, 0), 0u);
  // Both registrations point to locals that end with this test, so they are withdrawn before it
  // returns.
  zanrunningincumbent_(nullptr, nullptr);
  zanresultsreset();
}

}  // namespace
