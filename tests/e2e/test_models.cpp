// End-to-end runs of the zantro binary: each case runs in a fresh scratch directory and checks
// the exit status, the exact standard-error text, lines of the screen log, the files left
// behind and tokens of the time file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e_files.h"

namespace fs = std::filesystem;

namespace {

const std::string kRule(75, '=');
constexpr char kVersion[] = " ZANTRO version 15.2.0. Built: OSX-64 Tue Feb 24 21:46:27 EST 2015";
constexpr char kUsage[] =
    " Usage : zantro [-f] input(.zan)\n Usage Contd. : The -f option prints the files\n";
constexpr char kStop[] = "ZANTRO: Syntax error.  Execution will stop \n";

struct E2ECase {
  std::string name;
  std::string fixture;                 ///< tests/models/<fixture>, copied under its own name
  std::string inline_name;             ///< or a model written from inline_text
  std::string inline_text;
  /// or a model text too large to be held by every case (each test process builds all cases,
  /// and GoogleTest copies them): written from what this returns when the case runs
  std::string (*make_text)() = nullptr;
  std::vector<std::string> args;       ///< after the program name; "$M" is the model name
  int status = 0;
  std::string err;                     ///< standard error, exactly
  std::vector<std::string> out_lines;  ///< lines that appear in the screen log, in this order
  std::string out_exact = "\x01";      ///< the whole screen log, when set
  std::vector<std::string> out_contains;
  std::vector<std::pair<std::string, std::string>> before;  ///< files present before the run
  std::vector<std::string> must_exist;
  std::vector<std::string> must_not_exist;
  std::vector<std::pair<int, std::string>> tim_tokens;      ///< 1-based token of line 1
};

using e2e::lines_of;
using e2e::slurp;

using e2e::Outcome;
using e2e::run_binary;

E2ECase fixture(std::string name, std::string file) {
  E2ECase c;
  c.name = std::move(name);
  c.fixture = std::move(file);
  c.args = {"$M"};
  return c;
}

E2ECase inline_model(std::string name, std::string file, std::string text) {
  E2ECase c;
  c.name = std::move(name);
  c.inline_name = std::move(file);
  c.inline_text = std::move(text);
  c.args = {"$M"};
  return c;
}

E2ECase inline_model(std::string name, std::string file, std::string (*make_text)()) {
  E2ECase c = inline_model(std::move(name), std::move(file), std::string());
  c.make_text = make_text;
  return c;
}

std::vector<E2ECase> cases() {
  std::vector<E2ECase> v;
  E2ECase c;

  c = E2ECase{};
  c.name = "usage_without_arguments";
  c.status = 1;
  c.out_exact = kUsage;
  v.push_back(c);

  c.name = "usage_with_two_names";
  c.args = {"a", "b"};
  v.push_back(c);

  c.name = "usage_with_f_and_suffix";
  c.args = {"-fx", "a"};
  v.push_back(c);

  c = E2ECase{};
  c.name = "missing_file_gets_suffix";
  c.args = {"nosuch"};
  c.status = 1;
  c.out_exact = "File not found : nosuch.zan\n";
  v.push_back(c);

  c = E2ECase{};
  c.name = "name_of_257_characters";
  c.args = {std::string(257, 'n')};
  c.status = 1;
  c.err = "ZANTRO: Input filename too long\n";
  c.out_exact = "";
  c.must_not_exist = {"tim.lst"};
  v.push_back(c);

  c.name = "name_of_256_characters_passes_length_test";
  c.args = {std::string(256, 'n')};
  c.err = "";
  c.out_exact = "File not found : " + std::string(256, 'n') + ".zan\n";
  v.push_back(c);

  c = fixture("missing_comma", "missing_comma.zan");
  c.status = 3;
  c.err = std::string("ERROR: Possibly missing `,' in line 1\n") + kStop;
  c.must_exist = {"tim.lst"};
  c.must_not_exist = {"options"};
  c.tim_tokens = {{1, "problem"}, {2, "-1"}, {3, "-1"}, {4, "-1"}, {8, "10"}, {9, "5"}, {12, "-3"}};
  v.push_back(c);

  c = fixture("no_objective", "no_objective.zan");
  c.status = 3;
  c.err = "zantro: syntax error on line 2\nZANTRO: Syntax error\n";
  c.tim_tokens = {{8, "10"}};
  v.push_back(c);

  c = fixture("undeclared_variable_after_banner", "undeclared.zan");
  c.status = 3;
  c.err = std::string("ERROR: Illegal variable in line 3\n") + kStop;
  c.out_lines = {kRule, kVersion};
  c.tim_tokens = {{8, "10"}};
  v.push_back(c);

  c = fixture("undeclared_variable_quiet", "undeclared_quiet.zan");
  c.status = 3;
  c.err = std::string("ERROR: Illegal variable in line 4\n") + kStop;
  c.out_exact = "";
  v.push_back(c);

  c = fixture("warning_and_run_goes_on", "warn.zan");
  c.err = "WARNING: Possibly missing `:' in line 2\n";
  c.out_lines = {kRule, kVersion};
  v.push_back(c);

  c.name = "model_name_without_suffix";
  c.args = {"warn"};
  v.push_back(c);

  c = fixture("carriage_returns", "crlf.zan");
  c.status = 3;
  c.err = "zantro: syntax error on line 1\nZANTRO: Syntax error\n";
  v.push_back(c);

  c = fixture("example_lp_parses", "lp.zan");
  c.out_lines = {kRule, kVersion};
  c.before = {{"options", "numsol 99\n"}};   // a file of the model's options name stays as it is
  v.push_back(c);

  c = fixture("mixed_model_builds_and_reaches_the_solver", "nl_mixed.zan");
  c.err = "";
  c.must_exist = {"tim.lst"};
  v.push_back(c);

  // With no iteration allowed the solver core still runs its whole sequence: subsolver list,
  // lower bound, clean-up, termination message, footer, files.
  // A model whose root preprocessing finds no point (it is infeasible, which only the search
  // proves), so the iteration limit 0 shows the whole sequence without a solution.
  c = fixture("iteration_limit_zero_runs_the_whole_sequence", "it0_nopoint.zan");
  c.err = "";
  c.out_lines = {kRule,
                 kVersion,
                 " This ZANTRO run may utilize the following subsolver(s)",
                 " Lower bound is -5.00000000000     ",
                 "",
                 " Cleaning up",
                 "               *** Max. allowable ZaN iterations reached ***  ",
                 "                   *** No feasible solution was found ***",
                 "  Total no. of ZaN iterations:      -1",
                 "  Best solution found at node:      -3",
                 " Cut generation statistics (number of cuts / CPU sec)",
                 "    Bilinear                         0         0.00",
                 " All done",
                 kRule};
  // The footer's times: the line, not its seconds, which a loaded machine can change.
  c.out_contains = {"\n For LP/MIP: CLP/CBC",
                    "\n  LP  subsolver time:        000:00:00,    in seconds:"};
  c.must_exist = {"tim.lst", "sum.lst", "res.lst"};
  c.must_not_exist = {"options"};
  c.tim_tokens = {{2, "2"}, {3, "2"}, {5, "5"}, {8, "3"}, {9, "5"}, {11, "-1"}};
  v.push_back(c);

  c = fixture("missing_cplex_library_falls_back_to_clp", "it0_cplex.zan");
  c.err = "";
  c.out_lines = {" Unable to find/open CPLEX.", " Changing option LPSol to 8 (CLP) and continuing.",
                 " This ZANTRO run may utilize the following subsolver(s)"};
  c.out_contains = {"\n For LP/MIP: CLP/CBC"};
  v.push_back(c);

  // Option values are range-checked as the solver core reads them back; maxpretime is not a
  // user option, so the core ignores it with the same message as an unknown name.
  c = fixture("solver_core_checks_the_options_it_reads", "it0_badoptions.zan");
  c.err = "";
  c.out_lines = {"  >>> ZANTRO option debug not recognized. Option will be ignored.",
                 " Supplied value of lpsol is unacceptable",
                 " Setting lpsol to           8  and continuing.",
                 "  >>> ZANTRO option maxpretime not recognized. Option will be ignored.",
                 " numsol cannot be 0.",
                 " Setting numsol to 1."};
  v.push_back(c);

  c = fixture("parse_time_limit_ends_the_build", "parse_time_limit.zan");
  c.status = 1;
  c.err = "ZANTRO: Time limit exceeded in parsing phase\n";
  c.must_exist = {"tim.lst"};
  c.must_not_exist = {"options"};
  c.tim_tokens = {{8, "4"}};
  v.push_back(c);

  c = fixture("f_mode_complete_model_runs_as_usual", "lp.zan");
  c.args = {"-f", "$M"};
  c.out_lines = {kRule, kVersion};
  v.push_back(c);

  c = fixture("f_mode_without_objective", "no_objective.zan");
  c.args = {"-f", "$M"};
  c.status = 3;
  c.err = "zantro: syntax error on line 2\nZANTRO: Syntax error\n";
  // No numeric option: no options file was written; the problem-matrix file was.
  c.out_exact = "\n Options in file options \n Output in file no_objective.prob \n";
  c.must_exist = {"no_objective.prob"};
  v.push_back(c);

  // A syntax error after a complete objective ends the run as any other does: no solve, no
  // summary or results file, the time file records the syntax error.
  c = fixture("second_objective_is_a_syntax_error", "second_objective.zan");
  c.status = 3;
  c.err = "zantro: syntax error on line 9\nZANTRO: Syntax error\n";
  c.must_exist = {"tim.lst"};
  c.must_not_exist = {"sum.lst", "res.lst"};
  c.tim_tokens = {{8, "10"}};
  v.push_back(c);

  c.name = "f_mode_second_objective_writes_no_matrix_file";
  c.args = {"-f", "$M"};
  c.out_contains = {"\n Options in file second_objective.zan "};
  c.must_not_exist = {"sum.lst", "res.lst", "second_objective.prob"};
  v.push_back(c);

  c = fixture("start_block_syntax_error_stops", "start_block_syntax_error.zan");
  c.status = 3;
  c.err = "zantro: syntax error on line 9\nZANTRO: Syntax error\n";
  c.must_not_exist = {"sum.lst", "res.lst"};
  c.tim_tokens = {{8, "10"}};
  v.push_back(c);

  c = fixture("presolve_fixes_a_variable_and_removes_its_row", "presolve_fix.zan");
  c.err = "";
  c.out_lines = {" Problem has 2 variables and 2 constraints",
                 " ZANTRO Presolve(1st pass): eliminated 1 vars and 1 cons",
                 " ZANTRO Presolve(2nd pass): eliminated 0 vars and 0 cons",
                 "Presolved problem has 1 variables and 1 constraints"};
  c.tim_tokens = {{2, "1"}};
  v.push_back(c);

  c = fixture("presolve_third_pass_keeps_its_row", "presolve_pass3.zan");
  c.err = "";
  c.out_lines = {" ZANTRO Presolve(2nd pass): eliminated 0 vars and 0 cons",
                 "ZANTRO Presolve(3rd pass): eliminated 1 vars and 1 cons",
                 "Presolved problem has 1 variables and 1 constraints"};
  c.tim_tokens = {{2, "2"}};
  v.push_back(c);

  // The options of the block went to a private file that the run removes: the line names
  // the model file the user wrote them in.
  c = fixture("f_mode_names_the_model_for_its_options", "alg_only.zan");
  c.args = {"-f", "$M"};
  c.status = 3;
  c.err = "zantro: syntax error on line 5\nZANTRO: Syntax error\n";
  c.out_contains = {"\n Options in file alg_only.zan "};
  v.push_back(c);

  c = fixture("alg_option_does_not_build_without_objective", "alg_only.zan");
  c.status = 3;
  c.err = "zantro: syntax error on line 5\nZANTRO: Syntax error\n";
  c.tim_tokens = {{8, "10"}};
  v.push_back(c);

  c = fixture("options_file_never_named_by_model", "optname_model.zan");
  c.before = {{"options", "keep\n"}};
  c.must_exist = {"optname_model.zan"};
  v.push_back(c);

  c = fixture("log_of_zero", "log_zero.zan");
  c.status = 3;
  c.err = std::string("ERROR: Logarithm of a non-positive number in line 4\n") + kStop;
  v.push_back(c);

  c = fixture("division_by_zero", "div_zero.zan");
  c.status = 3;
  c.err = std::string("ERROR: Division by zero in a constant expression in line 4\n") + kStop;
  v.push_back(c);

  c = fixture("constant_overflow", "overflow.zan");
  c.status = 3;
  c.err = std::string("ERROR: Constant expression is not a finite number in line 3\n") + kStop;
  v.push_back(c);

  c = fixture("relaxation_and_convex_named_twice", "relax_twice.zan");
  v.push_back(c);

  c = fixture("times_off_writes_no_time_file", "no_times.zan");
  c.status = 3;
  c.err = std::string("ERROR: Possibly missing `,' in line 2\n") + kStop;
  c.must_not_exist = {"tim.lst"};
  v.push_back(c);

  c = fixture("problem_name_in_time_file", "strings_only.zan");
  c.status = 3;
  c.err = "zantro: syntax error on line 3\nZANTRO: Syntax error\n";
  c.tim_tokens = {{1, "mine"}, {8, "10"}};
  v.push_back(c);

  c = fixture("variable_exponent_cannot_be_rewritten", "pow_variable_exponent.zan");
  c.status = 9;
  c.err = "ZANTRO: NonLinearity Error in POW expression\n";
  c.tim_tokens = {{5, "2"}, {8, "10"}};
  v.push_back(c);

  // A parser stop writes the column count: original variables plus auxiliaries.
  struct CountRow { const char* name; const char* file; int line; const char* columns; };
  const CountRow counts[] = {
      {"products_and_linear_forms_reused", "reuse_products.zan", 4, "5"},
      {"products_without_linear_registry", "reuse_products_nolid.zan", 5, "6"},
      {"monomials_reused_within_tolerance", "reuse_monomials.zan", 6, "4"},
      {"monomials_without_registry", "reuse_monomials_nomid.zan", 7, "5"},
      {"powers_overflow_and_logs", "reuse_powers_logs.zan", 4, "7"},
  };
  for (const CountRow& k : counts) {
    c = fixture(k.name, k.file);
    c.status = 3;
    c.err = "zantro: syntax error on line " + std::to_string(k.line) + "\nZANTRO: Syntax error\n";
    c.tim_tokens = {{5, k.columns}, {8, "10"}};
    v.push_back(c);
  }

  c = fixture("row_defined_twice_warns_once", "row_twice.zan");
  c.err = "warning: row e is multiply defined;\n\t last definition will be used for feasibility"
          "\n\t but all definitions used in constructing relaxation\n";
  v.push_back(c);

  c = fixture("ratio_with_zero_divisor", "div_zero_divisor.zan");
  c.status = 3;
  c.err = std::string("ERROR: Division by zero in line 4\n") + kStop;
  v.push_back(c);

  c = fixture("constant_rows_checked", "constant_rows.zan");
  c.err = "warning: row e is the constant 1 within its sides;\n\t it is dropped\n"
          "warning: row f is the constant 1 outside its sides;\n\t the model is infeasible\n"
          "warning: constraint e not defined, declaration ignored\n";
  v.push_back(c);

  std::string n255(255, 'v'), n256(256, 'v');
  c = inline_model("identifier_of_255_characters", "long.zan",
                   "OPTIONS { prlevel: 0; }\nVARIABLES " + n255 + ";\nOBJ: minimize " + n255 + ";\n");
  v.push_back(c);

  c = inline_model("identifier_of_256_characters", "long.zan",
                   "OPTIONS { prlevel: 0; }\nVARIABLES " + n255 + ", " + n256 + ";\nOBJ: minimize " +
                       n255 + ";\n");
  c.status = 3;
  c.err = std::string("ERROR: Identifier longer than 255 characters in line 2\n") + kStop;
  v.push_back(c);

  c = inline_model("identifier_of_257_characters", "long.zan",
                   "OPTIONS { prlevel: 0; }\nVARIABLES " + n256 + "v;\nOBJ: minimize x;\n");
  c.status = 3;
  c.err = std::string("ERROR: Identifier longer than 255 characters in line 2\n") + kStop;
  v.push_back(c);

  // Very long tokens are scanned in time linear in their length: a comment line of 10 MB in a
  // complete model, and an identifier of 4 MB that is rejected with its line.
  c = inline_model("comment_line_of_10_megabytes", "comment.zan", [] {
    return "OPTIONS { prlevel: 0; }\nVARIABLES x;\n//" + std::string(10 << 20, 'c') +
           "\nLOWER_BOUNDS { x: 1; }\nOBJ: minimize x;\n";
  });
  c.must_exist = {"res.lst"};
  v.push_back(c);

  c = inline_model("identifier_of_4_megabytes", "long.zan", [] {
    return "OPTIONS { prlevel: 0; }\n// comment\nVARIABLES x, " + std::string(4 << 20, 'v') +
           ";\nOBJ: minimize x;\n";
  });
  c.status = 3;
  c.err = std::string("ERROR: Identifier longer than 255 characters in line 3\n") + kStop;
  v.push_back(c);

  return v;
}

class EndToEnd : public ::testing::TestWithParam<E2ECase> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zantro-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(EndToEnd, Run) {
  const E2ECase& c = GetParam();
  std::string model;
  if (!c.fixture.empty()) {
    model = c.fixture;
    fs::copy_file(fs::path(ZANTRO_MODELS) / c.fixture, dir_ / c.fixture);
  } else if (!c.inline_name.empty()) {
    model = c.inline_name;
    std::ofstream(dir_ / model, std::ios::binary) << (c.make_text ? c.make_text() : c.inline_text);
  }
  for (const auto& [file, text] : c.before) std::ofstream(dir_ / file, std::ios::binary) << text;
  std::vector<std::string> args;
  for (const std::string& a : c.args) args.push_back(a == "$M" ? model : a);

  Outcome r = run_binary(dir_, args);

  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err, c.err);
  if (c.out_exact != "\x01") {
    EXPECT_EQ(r.out, c.out_exact);
  }
  std::vector<std::string> out = lines_of(r.out);
  std::size_t at = 0;
  for (const std::string& want : c.out_lines) {
    while (at < out.size() && out[at] != want) ++at;
    EXPECT_LT(at, out.size()) << "missing screen line: " << want << "\nscreen:\n" << r.out;
  }
  for (const std::string& want : c.out_contains) {
    EXPECT_NE(r.out.find(want), std::string::npos) << want << "\nscreen:\n" << r.out;
  }
  for (const auto& [file, text] : c.before) {
    EXPECT_EQ(slurp(dir_ / file), text) << file;
  }
  for (const std::string& f : c.must_exist) {
    EXPECT_TRUE(fs::exists(dir_ / f)) << f;
  }
  for (const std::string& f : c.must_not_exist) {
    EXPECT_FALSE(fs::exists(dir_ / f)) << f;
  }
  if (!model.empty()) {
    EXPECT_TRUE(fs::exists(dir_ / model)) << "the model file must survive";
  }
  for (const auto& e : fs::directory_iterator(dir_)) {
    EXPECT_EQ(e.path().filename().string().rfind("zantro-options-", 0), std::string::npos)
        << "options file left behind: " << e.path();
  }
  if ((c.args.empty() || c.status == 1) && c.must_exist.empty()) {
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++files;
    EXPECT_EQ(files, c.before.size() + (model.empty() ? 0U : 1U)) << "no file is created";
  }
  if (!c.tim_tokens.empty()) {
    std::vector<std::string> tim = lines_of(slurp(dir_ / "tim.lst"));
    ASSERT_FALSE(tim.empty());
    std::stringstream s(tim[0]);
    std::vector<std::string> tokens;
    for (std::string t; s >> t;) tokens.push_back(t);
    for (const auto& [k, want] : c.tim_tokens) {
      ASSERT_LE(static_cast<std::size_t>(k), tokens.size());
      EXPECT_EQ(tokens[static_cast<std::size_t>(k) - 1], want) << "token " << k << ": " << tim[0];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Zantro, EndToEnd, ::testing::ValuesIn(cases()),
                         [](const auto& i) { return i.param.name; });

}  // namespace
