// Scanner of the model language: tokens, values and line counting.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fe_harness.h"
#include "frontend/zangrammar_types.h"
#include "frontend/zangrammar.h"
#include "frontend/zanparse.h"

namespace {

// Result of one full scan. The token list leaves out the closing 0, while numbers and texts hold
// entries for just those tokens that carry a value, so their indexes do not line up with tokens.
struct Scanned {
  std::vector<int> tokens;
  std::vector<double> numbers;
  std::vector<std::string> texts;
  int line_after = 0;
};

// Feeds the text to the generated scanner through a temporary file, because yyrestart takes a
// stream. The scanner keeps its input buffer and line counter in globals, so each call sets them
// up before the first yylex and drops the buffer at the end; calls must not overlap.
Scanned scan(const std::string& text) {
  std::FILE* f = std::tmpfile();
  std::fputs(text.c_str(), f);
  std::rewind(f);
  zanfrontendreset();
  yyrestart(f);
  zanlineno = 1;
  Scanned s;
  for (int t = yylex(); t != 0; t = yylex()) {
    s.tokens.push_back(t);
    // yylval describes just the token returned last, so its content is copied before the next
    // yylex call.
    if (t == Constant) s.numbers.push_back(yylval.dval);
    if (t == Identifier || t == STRING) s.texts.emplace_back(yylval.text);
  }
  s.line_after = zanlineno;
  std::fclose(f);
  // Discards the flex buffer that still refers to the closed stream, so the next scan starts with
  // a new one.
  yylex_destroy();
  return s;
}

// One input and the exact token sequence expected from it. Single characters without a named token
// stand for themselves by their character code.
struct TokenCase {
  const char* name;
  const char* text;
  std::vector<int> tokens;
};

// Several rows pin longest-match behaviour: in "1e" the exponent has no digits, so the numeral
// ends after 1 and e becomes an identifier. The byte 0xc3 must arrive as 195; sign extension of a
// char would turn it into a negative code.
const TokenCase kTokens[] = {
    {"assign", "x == 2;", {Identifier, ASSIGN, Constant, LINE_END}},
    {"single_equals_is_character", "x = 2;", {Identifier, '=', Constant, LINE_END}},
    {"two_blanks_split_keyword", "BINARY  VARIABLES", {Identifier, VAR}},
    {"tab_splits_keyword", "BINARY\tVARIABLES", {Identifier, VAR}},
    {"one_blank_keyword", "BINARY VARIABLES x", {BINARY_VAR, Identifier}},
    {"lower_bound_colon", "LOWER BOUND:", {LOWER_BOUND, COLON}},
    {"keyword_prefix_is_identifier", "VARIABLESX VAR1 expx lnx", {Identifier, Identifier, Identifier, Identifier}},
    {"two_word_keyword_wins", "START POINTX", {START_POINT, Identifier}},
    {"start_alone", "START", {START_POINT}},
    {"numeral_then_identifier", "1e", {Constant, Identifier}},
    {"exponent_numeral", "1e-5", {Constant}},
    {"sign_not_in_numeral", "-1", {MINUS, Constant}},
    {"lower_case_senses", "minimize maximize MINIMIZE Log objective", {MINIMIZE, MAXIMIZE, Identifier, Identifier, Identifier}},
    {"functions", "log ln exp", {LN, LN, EXP}},
    {"operators", "<= >= , : + - * / ^ ( ) { } ;", {LE, GE, COMMA, COLON, PLUS, MINUS, MULT, DIV, POWER, LEFT_PR, RIGHT_PR, LEFT_BR, RIGHT_BR, LINE_END}},
    {"single_relations_are_characters", "< >", {'<', '>'}},
    {"carriage_return_is_a_token", "x\r\n", {Identifier, '\r'}},
    {"underscore_cannot_start", "_x", {'_', Identifier}},
    {"high_byte_is_positive_character", "\xc3", {0xc3}},
    {"comment_skipped", "x // y z\ny", {Identifier, Identifier}},
    {"sections", "EQUATIONS RELAXATION_ONLY_EQUATIONS CONVEX_EQUATIONS OBJ OPTIONS MODULE NLP BRANCHING_PRIORITIES UPPER_BOUNDS",
     {EQUATION, RELAX_EQ, CONVEX_EQ, OBJ, OPTION, MODULE, NLP, BRANCHING_PRIORITIES, UPPER_BOUND}},
    {"free_and_integer_kinds", "FREE VAR INTEGER_VARIABLE POSITIVE VARIABLES", {VAR, INTEGER_VAR, POSITIVE_VAR}},
};

class ScannerTokens : public ::testing::TestWithParam<TokenCase> {};

// Vector equality also compares lengths, so a surplus or lost token fails the case.
TEST_P(ScannerTokens, Sequence) { EXPECT_EQ(scan(GetParam().text).tokens, GetParam().tokens); }

INSTANTIATE_TEST_SUITE_P(Frontend, ScannerTokens, ::testing::ValuesIn(kTokens),
                         [](const auto& i) { return std::string(i.param.name); });

// Named tokens start at 257, above every single-byte character code, so '=' or '<' can be returned
// as itself without a clash. Inserting a token in the middle of the grammar's list shifts the
// codes after it and fails here.
TEST(Scanner, TokenCodesAreTheGrammarNumbering) {
  EXPECT_EQ(Identifier, 257);
  EXPECT_EQ(Constant, 258);
  EXPECT_EQ(Number, 259);
  EXPECT_EQ(STRING, 260);
  EXPECT_EQ(VAR, 267);
  EXPECT_EQ(OBJ, 272);
  EXPECT_EQ(LN, 281);
  EXPECT_EQ(START_POINT, 290);
  EXPECT_EQ(POWER, 294);
}

// Integers come back as Constant too, not as Number, and a point may lack digits on either side:
// 1.e3 gives 1000 and .5 gives 0.5.
TEST(Scanner, EveryNumeralIsAConstant) {
  Scanned s = scan("12 12.0 1. .5 1.e3 1.5E+10 2e5");
  EXPECT_EQ(s.tokens, std::vector<int>(7, Constant));
  EXPECT_EQ(s.numbers, (std::vector<double>{12, 12, 1, 0.5, 1000, 1.5e10, 2e5}));
}

TEST(Scanner, StringSpanningLinesIsNotCounted) {
  Scanned s = scan("\"a\nb\"\nx");
  EXPECT_EQ(s.tokens, (std::vector<int>{STRING, Identifier}));
  EXPECT_EQ(s.texts[0], "a\nb");
  EXPECT_EQ(s.line_after, 2);   // one physical line end inside the string is not counted
}

// Index 258 is the 259th character. Marking it with L shows that the kept text is the start of the
// string and that the cut falls directly behind that character.
TEST(Scanner, LongStringKeepsFirst259Characters) {
  std::string body(300, 's');
  body[258] = 'L';
  Scanned s = scan("\"" + body + "\"");
  ASSERT_EQ(s.texts.size(), 1U);
  EXPECT_EQ(s.texts[0].size(), 259U);
  EXPECT_EQ(s.texts[0].back(), 'L');
}

// Three line ends take the counter from 1 to 4: the empty line counts, and so does the line end
// that closes the comment.
TEST(Scanner, LineCounting) {
  Scanned s = scan("a\n\nb // c\nd");
  EXPECT_EQ(s.tokens.size(), 3U);
  EXPECT_EQ(s.line_after, 4);
}

// ---- Very long tokens ----------------------------------------------------------------------

/// Read calls the process has made so far (-1 when the kernel does not count them).
long read_calls() {
  // The file holds pairs such as "syscr: 42", so the key is compared with its colon. If it cannot
  // be opened, the loop body does not run and -1 is returned.
  std::ifstream io("/proc/self/io");
  std::string key;
  long value = 0;
  while (io >> key >> value) {
    if (key == "syscr:") return value;
  }
  return -1;
}

// The scanned text is before, then the fill character repeated, then after.
struct LongToken {
  const char* name;
  std::string before, after;   // the text around the long run of the fill character
  char fill;
  std::vector<int> tokens;     // up to the end or the stop
  int stop_status;             // of the exit callback, 0 when none
};

// Strings are cut and scanning goes on, whereas an identifier over 255 characters stops the run
// with status 3 before yylex returns, hence its empty token list.
const LongToken kLongTokens[] = {
    {"line_comment", "a //", "\nb", 'c', {Identifier, Identifier}, 0},
    {"comment_without_line_end", "a //", "", 'c', {Identifier}, 0},
    {"blanks", "a", "b", ' ', {Identifier, Identifier}, 0},
    {"tabs", "a", "b", '\t', {Identifier, Identifier}, 0},
    {"string", "\"", "\" x", 's', {STRING, Identifier}, 0},
    {"numeral", "1", " x", '0', {Constant, Identifier}, 0},
    {"numeral_fraction", "1.", "e2 x", '0', {Constant, Identifier}, 0},
    {"identifier", "x", ";", 'v', {}, 3},
};

class ScannerLongTokens : public ::testing::TestWithParam<LongToken> {};

// A refill of the buffer in the middle of a token scans that token again from its start, so
// the number of reads within one token decides whether its scan takes linear or quadratic
// time: reads of a fixed 8192 bytes would need 256 of them for these 2 MiB.
TEST_P(ScannerLongTokens, ReadsGrowWithTheBuffer) {
  const LongToken& c = GetParam();
  constexpr std::size_t kLength = 2U << 20;
  fetest::enter_scratch_directory();
  fetest::write_file("long.zan", c.before + std::string(kLength, c.fill) + c.after);
  std::FILE* f = std::fopen("long.zan", "r");
  ASSERT_NE(f, nullptr);
  zanfrontendreset();
  // The callback throws instead of ending the process, so a fatal scanner error comes back to the
  // catch below.
  global_zanexitcb = fetest::throwing_exit;
  yyrestart(f);
  zanlineno = 1;
  std::vector<int> tokens;
  std::vector<std::string> texts;
  int stop = 0;
  zanio::startcapture(zanio::kStderr);
  const long reads_before = read_calls();
  try {
    for (int t = yylex(); t != 0; t = yylex()) {
      tokens.push_back(t);
      if (t == STRING) texts.emplace_back(yylval.text);
    }
  } catch (const fetest::Stop& s) {
    stop = s.status;
  }
  // The difference also includes reading the counter file itself, so it is an upper bound on the
  // scanner's own reads.
  const long reads = read_calls() - reads_before;
  // Taken before the cleanup below, which resets the front end's state.
  const int line = zanlineno;
  const std::string err = zanio::endcapture(zanio::kStderr);
  std::fclose(f);
  yylex_destroy();
  zanfrontendreset();
  EXPECT_EQ(tokens, c.tokens);
  EXPECT_EQ(stop, c.stop_status);
  EXPECT_EQ(line, 1 + (c.after.find('\n') != std::string::npos ? 1 : 0));
  if (c.stop_status != 0) {
    EXPECT_EQ(err, "ERROR: Identifier longer than 255 characters in line 1\n"
                   "ZANTRO: Syntax error.  Execution will stop \n");
  }
  if (!texts.empty()) {
    EXPECT_EQ(texts[0], std::string(259, c.fill));
  }
  // Doubling from 8192 bytes reaches 2 MiB in 8 steps, so 24 leaves room for growing buffers yet
  // stays far below 256. The check is skipped where reads are not counted.
  if (reads_before >= 0) {
    EXPECT_LE(reads, 24) << "the buffer is refilled in reads of a fixed size";
  }
}

INSTANTIATE_TEST_SUITE_P(Frontend, ScannerLongTokens, ::testing::ValuesIn(kLongTokens),
                         [](const auto& i) { return std::string(i.param.name); });

// The line ends after the comment, after the string, on the empty line and after the last comment
// add 4 to the initial 1.
TEST(Scanner, ShortTokensAfterALongOneKeepTheirLines) {
  // After the buffer has grown the reads are larger; the text after the long token is the same.
  Scanned s = scan("// " + std::string(100000, 'c') + "\nx 1.5 \"t\"\n\ny // z\n");
  EXPECT_EQ(s.tokens, (std::vector<int>{Identifier, Constant, STRING, Identifier}));
  EXPECT_EQ(s.numbers, std::vector<double>{1.5});
  EXPECT_EQ(s.texts, (std::vector<std::string>{"x", "t", "y"}));
  EXPECT_EQ(s.line_after, 5);
}

TEST(Scanner, FatalErrorEndsThroughExitCallback) {
  // A read error of the model stream: the message alone, then status 2.
  fetest::enter_scratch_directory();
  fetest::write_file("d.zan", "");
  std::FILE* dir = std::fopen(".", "r");   // a directory opens but cannot be read
  ASSERT_NE(dir, nullptr);
  zanfrontendreset();
  global_zanexitcb = fetest::throwing_exit;
  yyrestart(dir);
  zanio::startcapture(zanio::kStderr);
  // Stays -1 if yylex returns normally, so a missing exit call cannot pass for status 2.
  int status = -1;
  try {
    yylex();
  } catch (const fetest::Stop& s) {
    status = s.status;
  }
  std::string err = zanio::endcapture(zanio::kStderr);
  std::fclose(dir);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(err, "input in flex scanner failed\n");
}

}  // namespace
