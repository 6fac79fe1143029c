// Grammar of the model language: accepted and rejected models with their exact messages.
#include <gtest/gtest.h>

#include <string>

#include "fe_harness.h"
#include "frontend/zanoptions.h"
#include "frontend/zansymtab.h"

namespace {

// Feeds small models through a full run and checks what the grammar makes of them. A large table
// compares exit status and exact error text, while the GrammarEffects tests go on to read the
// front end's global tables of columns, rows and options after the run. Those globals describe the
// latest run, so a model's results have to be checked before the next run_model call replaces
// them. RowKinds covers how the sections that declare a row combine. The later tests probe limits
// on names and nesting, the parser trace, and a rerun after a stop.
struct GrammarCase {
  const char* name;
  const char* model;
  // 0 also covers models that draw only warnings; 3 is the status of every rejected model in the
  // table.
  int status;
  const char* err;   // standard error, exactly
};

// Closing statement of the RowKinds models; it relies on x being declared earlier in the text.
constexpr char kObj[] = "OBJ: minimize x;\n";

const GrammarCase kCases[] = {
    {"two_statements_complete", "VARIABLES x;\nOBJ: minimize x;\n", 0, ""},
    {"options_before_module", "OPTIONS { maxtime: 10; }\nMODULE: NLP;\nVARIABLES x;\nOBJ: minimize x;\n", 0, ""},
    {"options_after_module", "MODULE: NLP;\nOPTIONS { maxtime: 10; }\nVARIABLES x;\nOBJ: minimize x;\n", 3,
     "zantro: syntax error on line 2\nZANTRO: Syntax error\n"},
    {"options_after_declaration", "VARIABLES x;\nOPTIONS { maxtime: 10; }\nOBJ: minimize x;\n", 3,
     "zantro: syntax error on line 2\nZANTRO: Syntax error\n"},
    {"empty_options_block", "OPTIONS { }\nVARIABLES x;\nOBJ: minimize x;\n", 3,
     "zantro: syntax error on line 1\nZANTRO: Syntax error\n"},
    {"option_without_colon", "OPTIONS {\nmaxtime 10;\n}\nVARIABLES x;\nOBJ: minimize x;\n", 0,
     "WARNING: Possibly missing `:' in line 2\n"},
    {"option_without_semicolon", "OPTIONS { maxtime: 10 }\nVARIABLES x;\nOBJ: minimize x;\n", 0,
     "WARNING: Possibly missing `;' in line 1\n"},
    {"module_without_colon", "MODULE NLP;\nVARIABLES x;\nOBJ: minimize x;\n", 0,
     "WARNING: Possibly missing `:' in line 1\n"},
    {"declaration_missing_comma", "VARIABLES x y;\nOBJ: minimize x;\n", 3,
     "ERROR: Possibly missing `,' in line 1\nZANTRO: Syntax error.  Execution will stop \n"},
    {"equation_list_missing_comma", "VARIABLES x;\nEQUATIONS e f;\nOBJ: minimize x;\n", 3,
     "ERROR: Possibly missing `,' in line 2\nZANTRO: Syntax error.  Execution will stop \n"},
    {"declaration_recovers_without_semicolon",
     "VARIABLES x, y\nEQUATIONS e;\ne: x + y <= 1;\nOBJ: minimize x;\n", 0,
     "zantro: syntax error on line 2\nWARNING: Possibly missing `;' in line 2\n"},
    {"bound_without_colon", "VARIABLES x;\nLOWER_BOUNDS { x 0; }\nOBJ: minimize x;\n", 3,
     "ERROR: Possibly missing `:' in line 2\nZANTRO: Syntax error.  Execution will stop \n"},
    {"bound_without_semicolon", "VARIABLES x;\nLOWER_BOUNDS { x: -2 }\nOBJ: minimize x;\n", 0,
     "WARNING: Possibly missing `;' in line 2\n"},
    {"bounds_after_row", "VARIABLES x;\nEQUATIONS e;\ne: x <= 1;\nLOWER_BOUNDS { x: 0; }\nOBJ: minimize x;\n", 3,
     "zantro: syntax error on line 4\nZANTRO: Syntax error\n"},
    {"start_before_objective", "VARIABLES x;\nSTARTING_POINT { x: 1; }\nOBJ: minimize x;\n", 3,
     "zantro: syntax error on line 2\nZANTRO: Syntax error\n"},
    // A syntax error after the objective ends the run before any solve, as every other does.
    {"second_objective", "VARIABLES x;\nOBJ: minimize x;\nOBJ: maximize x;\n", 3,
     "zantro: syntax error on line 3\nZANTRO: Syntax error\n"},
    {"start_block_error", "VARIABLES x;\nOBJ: minimize x;\nSTART { x: 1 }\n", 3,
     "zantro: syntax error on line 3\nZANTRO: Syntax error\n"},
    {"second_start_block", "VARIABLES x;\nOBJ: minimize x;\nSTART { x: 1; }\nSTART { x: 2; }\n", 3,
     "zantro: syntax error on line 4\nZANTRO: Syntax error\n"},
    {"recovered_declaration_then_second_objective",
     "VARIABLES x, y\nEQUATIONS e;\ne: x + y <= 1;\nOBJ: minimize x;\nOBJ: minimize y;\n", 3,
     "zantro: syntax error on line 2\nWARNING: Possibly missing `;' in line 2\n"
     "zantro: syntax error on line 5\nZANTRO: Syntax error\n"},
    {"complete_start_block", "VARIABLES x;\nOBJ: minimize x;\nSTART { x: 1; }\n", 0, ""},
    {"constant_objective", "VARIABLES x;\nOBJ: minimize 5;\n", 0, ""},
    {"objective_without_colon", "VARIABLES x;\nOBJ minimize x;\n", 3,
     "ERROR: Possibly missing `:' in line 2\nZANTRO: Syntax error.  Execution will stop \n"},
    {"objective_without_semicolon", "VARIABLES x;\nOBJ: maximize x\n", 3,
     "ERROR: Possibly missing `;' in line 3\nZANTRO: Syntax error.  Execution will stop \n"},
    {"undeclared_row", "VARIABLES x;\nEQUATIONS e;\nf: x <= 1;\nOBJ: minimize x;\n", 3,
     "ERROR: Illegal equation in line 3\nZANTRO: Syntax error.  Execution will stop \n"},
    {"undeclared_bound_variable", "VARIABLES x;\nUPPER_BOUNDS { y: 1; }\nOBJ: minimize x;\n", 3,
     "ERROR: Illegal variable in line 2\nZANTRO: Syntax error.  Execution will stop \n"},
    {"row_without_colon", "VARIABLES x;\nEQUATIONS e;\ne x <= 1;\nOBJ: minimize x;\n", 3,
     "ERROR: Possibly missing `:' in line 3\nZANTRO: Syntax error.  Execution will stop \n"},
    {"row_without_semicolon", "VARIABLES x;\nEQUATIONS e;\ne: x <= 1\nOBJ: minimize x;\n", 3,
     "ERROR: Possibly missing `;' in line 4\nZANTRO: Syntax error.  Execution will stop \n"},
    {"range_without_semicolon", "VARIABLES x;\nEQUATIONS e;\ne: 0 <= x <= 1\nOBJ: minimize x;\n", 3,
     "zantro: syntax error on line 4\nZANTRO: Syntax error\n"},
    {"variable_on_right_side", "VARIABLES x, y;\nEQUATIONS e;\ne: x == y;\nOBJ: minimize x;\n", 3,
     "zantro: syntax error on line 3\nZANTRO: Syntax error\n"},
    {"constant_on_left_side", "VARIABLES x;\nEQUATIONS e;\ne: 2 <= x;\nOBJ: minimize x;\n", 3,
     "zantro: syntax error on line 3\nZANTRO: Syntax error\n"},
    {"difference_row", "VARIABLES x, y;\nEQUATIONS e;\ne: x - y == 0;\nOBJ: minimize x;\n", 0, ""},
    {"two_operators", "VARIABLES x, y;\nEQUATIONS e;\ne: x * / y <= 1;\nOBJ: minimize x;\n", 3,
     "ERROR: Two consecutive operators found in line 3\nZANTRO: Syntax error.  Execution will stop \n"},
    {"double_leading_sign", "VARIABLES x;\nEQUATIONS e;\ne: - - x <= 1;\nOBJ: minimize x;\n", 3,
     "ERROR: Two consecutive operators found in line 3\nZANTRO: Syntax error.  Execution will stop \n"},
    {"signs_after_operators", "VARIABLES x, y;\nEQUATIONS e;\ne: x*-y + 2^-x - -y + -(-x) <= 1;\nOBJ: minimize x;\n", 0, ""},
    {"leading_mult", "VARIABLES x;\nEQUATIONS e;\ne: * x <= 1;\nOBJ: minimize x;\n", 3,
     "zantro: syntax error on line 3\nZANTRO: Syntax error\n"},
    {"log_of_zero", "VARIABLES x;\nEQUATIONS e;\ne: x <= log(0);\nOBJ: minimize x;\n", 3,
     "ERROR: Logarithm of a non-positive number in line 3\nZANTRO: Syntax error.  Execution will stop \n"},
    {"ln_of_negative", "VARIABLES x;\nOBJ: minimize x + ln(2 - 3);\n", 3,
     "ERROR: Logarithm of a non-positive number in line 2\nZANTRO: Syntax error.  Execution will stop \n"},
    {"constant_division_by_zero", "VARIABLES x;\nEQUATIONS e;\ne: x <= 1/(2-2);\nOBJ: minimize x;\n", 3,
     "ERROR: Division by zero in a constant expression in line 3\nZANTRO: Syntax error.  Execution will stop \n"},
    {"constant_overflow", "VARIABLES x;\nEQUATIONS e;\ne: x <= 10^400;\nOBJ: minimize x;\n", 3,
     "ERROR: Constant expression is not a finite number in line 3\nZANTRO: Syntax error.  Execution will stop \n"},
    {"constant_pow_domain", "VARIABLES x;\nOBJ: minimize 2*x + (-8)^0.5;\n", 3,
     "ERROR: Constant expression is not a finite number in line 2\nZANTRO: Syntax error.  Execution will stop \n"},
    {"exp_overflow", "VARIABLES x;\nOBJ: minimize exp(1000) * x;\n", 3,
     "ERROR: Constant expression is not a finite number in line 2\nZANTRO: Syntax error.  Execution will stop \n"},
    {"alg_option_without_objective", "OPTIONS { alg: 100; }\nVARIABLES x;\n", 3,
     "zantro: syntax error on line 3\nZANTRO: Syntax error\n"},
    {"carriage_return_not_blank", "VARIABLES x;\r\nOBJ: minimize x;\r\n", 3,
     "zantro: syntax error on line 1\nZANTRO: Syntax error\n"},
    {"keywords_case_sensitive", "variables x;\nOBJ: minimize x;\n", 3,
     "zantro: syntax error on line 1\nZANTRO: Syntax error\n"},
    {"comment_on_last_line", "VARIABLES x; // first\nOBJ: minimize x; // no line end", 0, ""},
};

class Grammar : public ::testing::TestWithParam<GrammarCase> {
 protected:
  // A run writes files into the working directory, so each case gets a scratch directory of its
  // own to work in.
  void SetUp() override { fetest::enter_scratch_directory(); }
};

TEST_P(Grammar, StatusAndMessages) {
  const GrammarCase& c = GetParam();
  fetest::RunResult r = fetest::run_model(c.model);
  EXPECT_EQ(r.status, c.status);
  // An exact match, so an extra message fails the case just as a missing one does. For models
  // accepted without a warning, standard error has to be empty.
  EXPECT_EQ(r.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(Frontend, Grammar, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

class GrammarEffects : public ::testing::Test {
 protected:
  void SetUp() override { fetest::enter_scratch_directory(); }
};

TEST_F(GrammarEffects, RowSidesFromConstantExpressions) {
  // The sides must reach the rows as plain numbers: 2*3 is 6, 1 + 2 - 4 is -1 and exp(0) is 1.
  auto r = fetest::run_model(
      "VARIABLES x, y;\nEQUATIONS a, b, c, d;\na: x + y <= 2*3;\nb: x >= -2^2;\n"
      "c: x == 1 + 2 - 4;\nd: -1 <= x + y <= exp(0);\nOBJ: minimize x;\n");
  ASSERT_EQ(r.status, 0);
  // A side that the model leaves open holds 1e51 with the matching sign. An equality such as row c
  // has the same number on both sides.
  EXPECT_EQ(get_old_row("a")->lower, -1e51);
  EXPECT_EQ(get_old_row("a")->upper, 6);
  EXPECT_EQ(get_old_row("b")->lower, -4);   // -(2^2): a sign binds like its binary form
  EXPECT_EQ(get_old_row("b")->upper, 1e51);
  EXPECT_EQ(get_old_row("c")->lower, -1);
  EXPECT_EQ(get_old_row("c")->upper, -1);
  EXPECT_EQ(get_old_row("d")->lower, -1);
  EXPECT_EQ(get_old_row("d")->upper, 1);
}

TEST_F(GrammarEffects, WarnedLinesStillApply) {
  auto r = fetest::run_model(
      "OPTIONS { maxtime 10 }\nVARIABLES x;\nLOWER_BOUNDS { x: -2 }\n"
      "BRANCHING_PRIORITIES { x: 4 }\nOBJ: minimize x;\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(maxtime, 10);
  EXPECT_EQ(get_old_col("x")->lower, -2);
  EXPECT_EQ(get_old_col("x")->priority, 4);
  EXPECT_EQ(r.err, "WARNING: Possibly missing `:' in line 1\nWARNING: Possibly missing `;' in line 1\n"
                   "WARNING: Possibly missing `;' in line 3\nWARNING: Possibly missing `;' in line 4\n");
}

TEST_F(GrammarEffects, PowerGroupsToTheRight) {
  // Grouping to the right gives 2^(3^2) = 2^9 = 512; grouping to the left would give (2^3)^2 = 64.
  auto r = fetest::run_model("VARIABLES x;\nEQUATIONS a;\na: x <= 2^3^2;\nOBJ: minimize x;\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(get_old_row("a")->upper, 512);
}

TEST_F(GrammarEffects, DeclarationMarksApplyInSectionOrder) {
  auto r = fetest::run_model(
      "VARIABLES p;\nPOSITIVE_VARIABLES x;\nBINARY_VARIABLES b;\nINTEGER_VARIABLES n, b;\n"
      "VARIABLES x;\nLOWER_BOUNDS { x: -3; }\nUPPER_BOUNDS { b: 5; }\n"
      "BRANCHING_PRIORITIES { n: 7; }\nOBJ: minimize x;\nSTART POINT { p: -1.5; }\n");
  ASSERT_EQ(r.status, 0);
  // Four distinct names are declared. Listing x and b a second time refers to the existing columns
  // and adds none.
  EXPECT_EQ(colindex, 4);
  EXPECT_EQ(numint, 2);   // b counted once although marked twice
  EXPECT_EQ(get_old_col("x")->lower, -3);   // the bounds section overrides makepos
  EXPECT_EQ(get_old_col("b")->lower, 0);
  // The bounds block replaces the upper bound of 1 that a binary declaration gives, while the
  // lower bound of 0 stays.
  EXPECT_EQ(get_old_col("b")->upper, 5);
  EXPECT_EQ(get_old_col("n")->priority, 7);
  EXPECT_EQ(get_old_col("p")->start, -1.5);
  // n has no entry in the start block, so it keeps the value a column holds without one.
  EXPECT_EQ(get_old_col("n")->start, -111111);
}

TEST_F(GrammarEffects, RecoveredDeclarationStillMarks) {
  auto r = fetest::run_model("BINARY_VARIABLES u, v\nEQUATIONS e;\ne: u + v <= 1;\nOBJ: minimize u;\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(get_old_col("v")->upper, 1);
  EXPECT_EQ(numint, 2);
}

struct KindCase { const char* name; const char* sections; int kind; };
// The kind is a set of flags, 1 for relaxation-only and 2 for convex, and a plain EQUATIONS
// section adds none. Declaring r in both gives 1 | 2 = 3. Repeating a section leaves the value
// alone, whereas adding would turn two relaxation-only entries into 2, the code for convex.
const KindCase kKinds[] = {
    {"equation", "EQUATIONS r;\n", 0},
    {"relaxation_only", "RELAXATION_ONLY_EQUATIONS r;\n", 1},
    {"convex", "CONVEX_EQUATIONS r;\n", 2},
    {"relaxation_and_convex", "RELAXATION_ONLY_EQUATIONS r;\nCONVEX_EQUATIONS r;\n", 3},
    {"relaxation_twice_stays_relaxation", "RELAXATION_ONLY_EQUATIONS r, r;\nRELAXATION_ONLY_EQUATIONS r;\n", 1},
    {"convex_twice_stays_convex", "CONVEX_EQUATIONS r;\nCONVEX_EQUATIONS r;\n", 2},
    {"equation_then_convex", "EQUATIONS r;\nCONVEX_EQUATIONS r;\n", 2},
};

class RowKinds : public ::testing::TestWithParam<KindCase> {
 protected:
  void SetUp() override { fetest::enter_scratch_directory(); }
};

TEST_P(RowKinds, SectionsCombineAsFlags) {
  // Every case declares r, so one row definition and one objective serve them all. The order
  // matters, because declarations must come before the row and the row before the objective.
  std::string model = std::string("VARIABLES x;\n") + GetParam().sections + "r: x <= 1;\n" + kObj;
  auto r = fetest::run_model(model);
  ASSERT_EQ(r.status, 0) << r.err;
  // The problem build moves a relaxation-only row to its own table.
  const bool relaxonly = GetParam().kind == 1;
  // Only kind 1 is looked up in the relaxation table. A row that is also convex, kind 3, stays in
  // the main table.
  const zanrow* row = relaxonly ? get_old_relrow("r") : get_old_row("r");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->kind, GetParam().kind);
  // rowindex counts what is left in the main table: 0 when the single row has moved out, otherwise
  // 1.
  EXPECT_EQ(rowindex, relaxonly ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Frontend, RowKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(GrammarEffects, MaximisationAddsMaximizeOption) {
  // The model has no OPTIONS block, so the option checked below comes from the run itself and not
  // from the model text.
  auto r = fetest::run_model("VARIABLES x;\nOBJ: maximize 2*x + 3;\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(maximize, 1);
  EXPECT_EQ(algo, 100);
  // Stops the test here on an empty option list, since the next lines read through the pointer.
  ASSERT_NE(opt_main, nullptr);
  EXPECT_STREQ(opt_main->name, "maximize");
  EXPECT_EQ(opt_main->kind, 1);
  EXPECT_EQ(opt_main->value.i, 1);
}

TEST_F(GrammarEffects, IdentifierLengthLimit) {
  std::string ok(255, 'a');
  auto r = fetest::run_model("VARIABLES " + ok + ";\nOBJ: minimize " + ok + ";\n");
  EXPECT_EQ(r.status, 0);
  std::string longer(256, 'a');
  r = fetest::run_model("VARIABLES " + longer + ";\nOBJ: minimize " + longer + ";\n");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "ERROR: Identifier longer than 255 characters in line 1\n"
                   "ZANTRO: Syntax error.  Execution will stop \n");
}

TEST_F(GrammarEffects, NamesSharingA256CharacterPrefixStayApart) {
  // Two long names must never meet on one column through a cut length.
  std::string a(200, 'a');
  // Both names have 201 characters, within the limit of 255, and differ only in the last one.
  // Comparing or storing a shortened name would merge them and leave colindex at 1.
  auto r = fetest::run_model("VARIABLES " + a + "x, " + a + "y;\nOBJ: minimize " + a + "y;\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(colindex, 2);
  EXPECT_EQ(get_old_col((a + "y").c_str())->index, 2);
}

TEST_F(GrammarEffects, ParserStackLimit) {
  // An open parenthesis stays on the parser stack until its partner has been read, so nesting
  // depth, and not the length of the text, uses up the stack. 2900 levels must fit and 3100 must
  // not, which places the limit between the two.
  std::string deep(2900, '(');
  std::string close(2900, ')');
  auto r = fetest::run_model("VARIABLES x;\nOBJ: minimize " + deep + "x" + close + ";\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string deeper(3100, '(');
  r = fetest::run_model("VARIABLES x;\nOBJ: minimize " + deeper + "x" + std::string(3100, ')') + ";\n");
  EXPECT_EQ(r.status, 3);
  // The overflow is reported as an ordinary parser message with its line number and ends with
  // status 3, so a model nested too deeply stops like any other syntax error.
  EXPECT_EQ(r.err, "zantro: yacc stack overflow on line 2\nZANTRO: Syntax error\n");
}

TEST_F(GrammarEffects, TraceLinesWhenYydebugSet) {
  // The trace is switched on through the process environment, so it stays on for every later run
  // until it is removed.
  setenv("YYDEBUG", "1", 1);
  auto r = fetest::run_model("VARIABLES x;\nOBJ: minimize x;\n");
  // Comes before the first assertion, because a failing ASSERT leaves the function and would keep
  // the trace on for the tests that follow.
  unsetenv("YYDEBUG");
  ASSERT_EQ(r.status, 0);
  // The expected text contains the token's number and name, so renumbering the tokens or renaming
  // this one means changing this line.
  EXPECT_NE(r.out.find("yydebug: state 0, reading 267 (VAR)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("yydebug: state "), std::string::npos);
  EXPECT_NE(r.out.find(", reducing by rule "), std::string::npos);
  EXPECT_NE(r.out.find("yydebug: after reduction, shifting from state 0 to state "), std::string::npos);
  // These two checks run the other way: the given texts must not occur anywhere in the trace.
  EXPECT_EQ(r.out.find("[<#"), std::string::npos);
  EXPECT_EQ(r.out.find("final state"), std::string::npos);
}

TEST_F(GrammarEffects, RerunAfterStopStartsClean) {
  // The comma between x and y is missing, so this run stops partway, after x has been read.
  auto r = fetest::run_model("VARIABLES x y;\nOBJ: minimize x;\n");
  ASSERT_EQ(r.status, 3);
  r = fetest::run_model("VARIABLES x;\nOBJ: minimize x;\n");
  EXPECT_EQ(r.status, 0);
  // Empty error text shows that no message or parser error state from the stopped run leaks into
  // this one.
  EXPECT_EQ(r.err, "");
  // One column, not two: the names read by the stopped run are gone.
  EXPECT_EQ(colindex, 1);
}

}  // namespace
