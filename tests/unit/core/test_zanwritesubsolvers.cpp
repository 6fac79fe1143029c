/*
 * Checks two printed reports, the list of subsolvers a run may use and the echo of the option
 * values, by comparing captured output with literal text. Both writers read the shared zanspace,
 * so a test sets fields there, calls the writer with a unit number and takes the lines that unit
 * received. Fields that a test leaves alone hold their reset values. The solver list is driven by
 * a table of settings, the echo by two direct tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "newsolver/core/zanreport.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "report_test_util.h"

namespace {

using zantest::CapturedUnits;
using zantest::kRule;

const std::string kTitle = " This ZANTRO run may utilize the following subsolver(s)";

// A 48-character subsolver field.
std::string field(const std::string& name) { return name + std::string(48 - name.size(), ' '); }

// The state is reset on both sides of a test because zanspace outlives the fixture object, and
// values left in it would reach the next test.
class Subsolvers : public ::testing::Test {
 protected:
  void SetUp() override { zantest::resetReportState(); }
  void TearDown() override { zantest::resetReportState(); }
  static std::vector<std::string> list() {
    zanwritesolvers_(zanio::kSummary);
    return CapturedUnits::take(zanio::kSummary);
  }
  CapturedUnits units;
};

// slots is copied to localok[0..4], and its order is not the printed order: index 3 alone yields
// FILTERSD and index 4 adds COIN IPOPT, yet IPOPT is printed first.
struct SolverCase {
  const char* name;
  int lpsol, prelpdo, nlpdolin, ismilp, numloc, dolocal, nlpsol;
  int slots[5];
  std::vector<std::string> lines;  // between the title and the rule
};

// An lpsol of 3 prints ILOG CPLEX and 8 prints CLP/CBC, but with prelpdo, nlpdolin and ismilp all
// 0 the line says None even for 8. An nlpsol of 9 or 10 names one solver padded to 48 characters,
// while -1 joins the names of the set slots without padding. With numloc and dolocal both 0, the
// rows with nlpdolin 1 have no NLP line.
const SolverCase kSolvers[] = {
    {"defaults_with_fallback_slots", 3, 0, 1, 0, -2, 1, -1, {0, 0, 0, 1, 1},
     {" For LP/MIP: " + field("ILOG CPLEX"),
      " For NLP: COIN IPOPT with MUMPS and METIS, FILTERSD"}},
    {"clp_after_fallback", 8, 0, 1, 0, -2, 1, -1, {0, 0, 0, 1, 0},
     {" For LP/MIP: " + field("CLP/CBC"), " For NLP: FILTERSD"}},
    {"linear_model_no_nlp_line", 8, 0, 1, 1, 0, 0, -1, {0, 0, 0, 1, 1},
     {" For LP/MIP: " + field("CLP/CBC")}},
    {"no_lps_names_none", 8, 0, 0, 0, -2, 1, 10, {0, 0, 0, 1, 1},
     {" For LP/MIP: " + field("None"), " For NLP: " + field("FILTERSD")}},
    {"preprocessing_lps_only", 8, 1, 0, 0, 0, 0, 9, {0, 0, 0, 0, 0},
     {" For LP/MIP: " + field("CLP/CBC"), " For NLP: " + field("COIN IPOPT with MUMPS and METIS")}},
    {"unusable_lp_code", 0, 0, 1, 0, 0, 1, -1, {0, 0, 0, 0, 0},
     {" For LP/MIP: " + field("None"), " For NLP: None"}},
    {"no_local_search_and_lps", 8, 0, 1, 0, 0, 0, -1, {0, 0, 0, 1, 1},
     {" For LP/MIP: " + field("CLP/CBC")}},
    {"other_nlp_code_no_line", 8, 0, 1, 0, -2, 1, 3, {0, 0, 0, 1, 1},
     {" For LP/MIP: " + field("CLP/CBC")}},
    {"all_slots_in_fixed_order", 8, 0, 1, 0, -2, 1, -1, {1, 1, 1, 1, 1},
     {" For LP/MIP: " + field("CLP/CBC"),
      " For NLP: MINOS, SNOPT, CONOPT, COIN IPOPT with MUMPS and METIS, FILTERSD"}},
};

class SolverList : public Subsolvers, public ::testing::WithParamInterface<SolverCase> {};

TEST_P(SolverList, NamesTheSubsolvers) {
  const SolverCase& c = GetParam();
  ZanSpace& s = zanspace;
  s.lpsol = c.lpsol;
  s.prelpdo = c.prelpdo;
  s.nlpdolin = c.nlpdolin;
  s.ismilp = c.ismilp;
  s.numloc = c.numloc;
  s.dolocal = c.dolocal;
  s.nlpsol = c.nlpsol;
  for (int i = 0; i < 5; ++i) s.localok[static_cast<std::size_t>(i)] = c.slots[i];
  std::vector<std::string> expected{kTitle};
  expected.insert(expected.end(), c.lines.begin(), c.lines.end());
  expected.push_back(kRule);
  // The whole report is compared, so an extra, lost or reordered line fails as well as a wrong
  // name.
  EXPECT_EQ(list(), expected);
}

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Report, SolverList, ::testing::ValuesIn(kSolvers),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Subsolvers, OptionsEchoAtDefaults) {
  ZanSpace& s = zanspace;
  // The expected echo shows 1 for these four, so they are set here; the other values come from the
  // reset state.
  s.prlevel = s.summary = s.results = s.times = 1;
  zanwriteoptions_(zanio::kResults);
  // Reals carry four digits after a leading zero, so 500 prints as 0.5000E+03 and 1e51 as
  // 0.1000E+52.
  const std::vector<std::string> expected = {
      "    The options used in solving the problem are as follows:",
      "       maxtime        =  0.5000E+03",
      "       maxiter        =      -1",
      "       numsol         =       1",
      "       firstfeas      =       0",
      "       cutoff         =  0.1000E+52",
      "       epsa           =  0.1000E-05",
      "       epsr           =  0.1000E-03",
      "       deltaterm      =       0",
      "       deltaa         =  0.1000E+52",
      "       deltar         =  0.1000E+01",
      "       deltat         = -0.1000E+03",
      "       boxtol         =  0.1000E-07",
      "       isoltol        =  0.1000E-03",
      "       absconfeastol  =  0.1000E-04",
      "       relconfeastol  =  0.0000E+00",
      "       absintfeastol  =  0.1000E-04",
      "       relintfeastol  =  0.0000E+00",
      "       results        =       1",
      "       summary        =       1",
      "       times          =       1",
      "       prtimefreq     =  0.3000E+02",
      "       prfreq         = 1000000",
      "       prlevel        =       1",
      "       numprint       =      -1",
      "       numprintdual   =      -1",
      "       bpint          =  0.5000E+01",
      "       fraint         =  0.7000E+00",
      "       minint         =  0.1000E-01",
      "       lpsol          =       3",
      "       nlpsol         =      -1",
      "       allowminos     =       0",
      "       allowsnopt     =       0",
      "       allowexternal  =       0",
      "       allowipopt     =       0",
      "       allowfiltersd  =       1",
      "       dolocal        =       1",
      "       numloc         =      -2",
      "       locres         =       0",
      "       pdo            =      -2",
      "       brvarstra      =       0",
      "       brptstra       =       0",
      "       nodesel        =       0",
      "       compiis        =       0",
      "       iisint         =       1",
      "       iisorig        =       1",
      "       iisorder       =      -1",
      "       subpara        =       1",
      kRule,
  };
  EXPECT_EQ(CapturedUnits::take(zanio::kResults), expected);
}

TEST_F(Subsolvers, OptionsEchoShowsValuesInForce) {
  zanspace.maxiter = 0;
  zanspace.lpsol = 8;
  zanspace.numprint = 10;
  zanspace.cutoff = -12;
  zanwriteoptions_(zanio::kSummary);
  const auto lines = CapturedUnits::take(zanio::kSummary);
  // A heading, 47 options and the rule make 49 lines, so lines[k] is the k-th option for k from 1
  // to 47. The assertion is fatal because the indexing below relies on the size.
  ASSERT_EQ(lines.size(), 49u);
  EXPECT_EQ(lines[2], "       maxiter        =       0");
  EXPECT_EQ(lines[5], "       cutoff         = -0.1200E+02");
  EXPECT_EQ(lines[24], "       numprint       =      10");
  EXPECT_EQ(lines[29], "       lpsol          =       8");
}

}  // namespace
