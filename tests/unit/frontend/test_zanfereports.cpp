// Front-end reports: the missing-bound lines, the expression detail of an intermediate
// expression, the infeasible-set listing and the streams they write to.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fe_harness.h"
#include "frontend/zanfereports.h"
#include "frontend/zanjacobian.h"
#include "frontend/zanoptions.h"
#include "frontend/zansymtab.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanunits.h"

namespace {

// Checks the exact text of the front end's reports against tables built by hand. array turns a C++
// list into a 1-based Array1, and Tables bundles the term and row tables that the report functions
// take as arguments. The Reports fixture names columns and rows and offers two ways in: relation
// sends a missing-bound line to the summary file and reads it back, while detail captures the
// expression text from the screen. The infeasible-set tests call the listing directly, with the
// screen or the results file as target. File output needs the matching open call first, and the
// file is read after the close.
template <class T>
Array1<T> array(std::vector<T> v) {
  Array1<T> a;
  int rc = 0;
  if constexpr (std::is_same_v<T, int>) {
    rc = zanmem::zanresizeint(a, static_cast<int>(v.size()));
  } else {
    rc = zanmem::zanresizereal(a, static_cast<int>(v.size()));
  }
  // EXPECT rather than ASSERT, because an ASSERT returns without a value and cannot be used in a
  // function that returns one.
  EXPECT_EQ(rc, 0);
  for (int i = 1; i <= static_cast<int>(v.size()); ++i) a(i) = v[static_cast<size_t>(i - 1)];
  return a;
}

// A file that cannot be opened yields an empty string, so a comparison with expected text still
// fails.
std::string slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

/// Term tables over columns 1..n (original) and n + 1.. (auxiliaries).
struct Tables {
  int n = 5;
  // Zero counts mean no terms, so the one-element arrays below are mere placeholders until a test
  // replaces them together with the count.
  int mlog = 0, mpow = 0, mmono = 0, mbil = 0;
  Array1<int> logx = array<int>({0}), logy = array<int>({0});
  Array1<int> powx = array<int>({0}), powy = array<int>({0});
  Array1<double> powp = array<double>({0});
  Array1<int> monox = array<int>({0}), monoy = array<int>({0});
  Array1<double> monop = array<double>({0});
  Array1<int> bilx = array<int>({0}), bily = array<int>({0}), bilw = array<int>({0});
  Array1<int> nlinvar = array<int>({0});
  Array1<double> alin = array<double>({0});
  // Row r owns entries ialin(r) to ialin(r+1) - 1. With {1, 1}, row 1 runs from 1 to 0 and is
  // empty.
  Array1<int> ialin = array<int>({1, 1}), jalin = array<int>({0});
  Array1<double> lrlin = array<double>({0}), urlin = array<double>({0});
};

/// Fresh tables with columns x1..x9 and rows r1, r2 (original rows 1 and 2 in that order).
class Reports : public ::testing::Test {
 protected:
  void SetUp() override {
    fetest::enter_scratch_directory();
    zanfrontendreset();
    ASSERT_EQ(createhashvlist(), 0);
    // Column j is named xj, so the names in the expected texts can be read directly as column
    // numbers.
    for (int j = 1; j <= 9; ++j) add_col(("x" + std::to_string(j)).c_str());
    add_row("r1");
    add_row("r2");
    mapmorig = {1, 2};
    std::strcpy(isumfname, "sum.lst");
    std::strcpy(iresfname, "res.lst");
  }
  void TearDown() override {
    // Closes both streams even when a test stopped early, so that none stays open into the next
    // one. A second close is harmless, as SummaryIsAppendedTo checks.
    zannlpclosesummary_();
    zannlpcloseresults_();
    mapmorig.clear();
    zanfrontendreset();
  }

  std::string relation(int kind, int v, int t, const Tables& s) {
    // The summary is opened for appending, so it is emptied first to leave only this call's line
    // in the result.
    fetest::write_file("sum.lst", "");
    zannlpopensummary_();
    zannlpprintrelation_(kind, v, t, s.n, s.mlog, s.logx, s.logy, s.mpow, s.powx, s.powy,
                         s.powp, s.mmono, s.monox, s.monoy, s.monop, s.mbil, s.bilx, s.bily,
                         s.bilw);
    zannlpclosesummary_();
    return slurp("sum.lst");
  }

  std::string detail(int v, const Tables& s) {
    zanio::startcapture(zanio::kScreen);
    // The final argument 0 sends the text to the screen, which is what the capture above collects.
    zannlprecprintrelation_(v, s.n, s.nlinvar, s.mlog, s.logx, s.logy, s.mpow, s.powx, s.powy,
                            s.powp, s.mmono, s.monox, s.monoy, s.monop, s.mbil, s.bilx, s.bily,
                            s.bilw, s.alin, s.ialin, s.jalin, s.lrlin, s.urlin, 0);
    return zanio::endcapture(zanio::kScreen);
  }
};

// ---- Missing-bound lines -------------------------------------------------------------------

struct RelationCase {
  const char* name;
  int kind, v;
  std::vector<int> x, y, w;   ///< term 1's columns (as the kind uses them)
  double constant;            ///< base of a power, exponent of a monomial
  const char* line;
};

// Tables keeps n = 5 here, so x1 to x5 are reported as variables and x6 upwards as intermediate
// expressions. A relation is spelled out only when the columns it would show are originals:
// log(x2) is, the log of x6 becomes "log composition". In ratio_of_originals the term is x6*x2 =
// x3, and solving for x6 gives x3/x2.
const RelationCase kRelations[] = {
    {"no_relation", 0, 3, {}, {}, {}, 0, " Missing bound for variable x3\n"},
    {"log_of_original", 1, 7, {2}, {7}, {}, 0,
     " Missing bound for intermediate expression x7 in relation log(x2)\n"},
    {"log_composition", 1, 7, {6}, {7}, {}, 0,
     " Missing bound for intermediate expression x7 in log composition\n"},
    {"power_of_original", 2, 7, {3}, {7}, {}, 2,
     " Missing bound for intermediate expression x7 in relation 2^x3\n"},
    {"power_exponent_expression", 2, 7, {6}, {7}, {}, 2.5,
     " Missing bound for intermediate expression x7 that appears as an exponent of 2.5\n"},
    {"monomial_of_original", 3, 4, {4}, {8}, {}, 3,
     " Missing bound for variable x4 in relation x4^3\n"},
    {"monomial_of_expression", 3, 8, {6}, {8}, {}, 0.5,
     " Missing bound for intermediate expression x8 when raised to the power of 0.5\n"},
    {"product_of_originals", 4, 6, {1}, {2}, {6}, 0,
     " Missing bound for intermediate expression x6 in relation x1*x2\n"},
    {"product_of_expressions", 4, 8, {6}, {7}, {8}, 0,
     " Missing bound for intermediate expression x8 in bilinear or rational composition\n"},
    {"product_and_one_factor_auxiliary", 4, 6, {6}, {2}, {7}, 0,
     " Missing bound for intermediate expression x6 in bilinear or rational composition\n"},
    {"ratio_of_originals", 4, 6, {6}, {2}, {3}, 0,
     " Missing bound for intermediate expression x6 in relation x3/x2\n"},
    {"unknown_kind_has_no_newline", 9, 2, {}, {}, {}, 0, " Missing bound for variable x2"},
};

class MissingBound : public Reports, public ::testing::WithParamInterface<RelationCase> {};

TEST_P(MissingBound, Line) {
  const RelationCase& c = GetParam();
  Tables s;
  // The cases without columns, no_relation and the unknown kind, leave all counts at 0.
  if (!c.x.empty()) {
    const auto x = array<int>(c.x), y = array<int>(c.y);
    switch (c.kind) {
      case 1: s.mlog = 1, s.logx = x, s.logy = y; break;
      case 2: s.mpow = 1, s.powx = x, s.powy = y, s.powp = array<double>({c.constant}); break;
      case 3: s.mmono = 1, s.monox = x, s.monoy = y, s.monop = array<double>({c.constant}); break;
      case 4: s.mbil = 1, s.bilx = x, s.bily = y, s.bilw = array<int>(c.w); break;
      default: break;
    }
  }
  // The term number is always 1, since a case fills just one table with a single term.
  EXPECT_EQ(relation(c.kind, c.v, 1, s), c.line);
}

INSTANTIATE_TEST_SUITE_P(Frontend, MissingBound, ::testing::ValuesIn(kRelations),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Reports, ClosedSummaryWritesNothing) {
  Tables s;
  // Called directly instead of through relation, which would create and open the file.
  zannlpprintrelation_(0, 3, 1, s.n, s.mlog, s.logx, s.logy, s.mpow, s.powx, s.powy, s.powp,
                       s.mmono, s.monox, s.monoy, s.monop, s.mbil, s.bilx, s.bily, s.bilw);
  EXPECT_FALSE(std::ifstream("sum.lst").good());
}

TEST_F(Reports, SummaryIsAppendedTo) {
  fetest::write_file("sum.lst", "kept\n");
  zannlpopensummary_();
  zannlpopensummary_();   // a second open changes nothing
  Tables s;
  zannlpprintrelation_(0, 3, 1, s.n, s.mlog, s.logx, s.logy, s.mpow, s.powx, s.powy, s.powp,
                       s.mmono, s.monox, s.monoy, s.monop, s.mbil, s.bilx, s.bily, s.bilw);
  zannlpclosesummary_();
  zannlpclosesummary_();
  EXPECT_EQ(slurp("sum.lst"), "kept\n Missing bound for variable x3\n");
}

// ---- Expression detail ---------------------------------------------------------------------

/// n = 2 (x1, x2); x3 = x1*x2, x4 = log(x3), x5 from row 1: 2*x5 - 4*x4 + x1 = 6;
/// x6 from row 2 with a zero coefficient; x7 = x1 / x8 through w = x1 = x7*x8.
Tables expressiontables() {
  Tables s;
  s.n = 2;
  // Term 1 reads x1*x2 = x3, term 2 reads x7*x8 = x1.
  s.mbil = 2, s.bilx = array<int>({1, 7}), s.bily = array<int>({2, 8}), s.bilw = array<int>({3, 1});
  s.mlog = 1, s.logx = array<int>({3}), s.logy = array<int>({4});
  // The entries fit ten times the term or row number plus the kind: 14 for x3 is product term 1,
  // 11 for x4 is log term 1, 10 for x5 is row 1, 24 for x7 is product term 2. A 0 means no
  // defining relation.
  s.nlinvar = array<int>({0, 0, 14, 11, 10, 20, 24, 0});
  s.alin = array<double>({2, -4, 1, 0, 1});
  s.jalin = array<int>({5, 4, 1, 6, 2});
  // Row 1 takes entries 1 to 3 and row 2 entries 4 and 5, so row 2 reads 0*x6 + 1*x2 = 0.
  s.ialin = array<int>({1, 4, 6});
  s.lrlin = array<double>({6, 0});
  s.urlin = array<double>({6, 0});
  return s;
}

TEST_F(Reports, DetailExpandsIntoOriginalVariables) {
  const Tables s = expressiontables();
  // Solving row 1 for x5 gives (6 + 4*x4 - x1) / 2, that is 3 + 2*x4 - 0.5*x1. Then x4 is replaced
  // by log(x3) and x3 by x1*x2.
  EXPECT_EQ(detail(5, s),
            " Detail of the intermediate expression:\n 3 + 2 * (log(x1 * x2)) + (-0.5) * x1\n");
  // x8 lies above n but has no defining relation, so it is printed by name.
  EXPECT_EQ(detail(7, s), " Detail of the intermediate expression:\n x1 / x8\n");
}

TEST_F(Reports, ZeroCoefficientLeavesTheExpressionUnexpanded) {
  // Row 2 would have to be divided by the coefficient of x6, which is 0, so the name itself is
  // printed.
  EXPECT_EQ(detail(6, expressiontables()), " Detail of the intermediate expression:\n x6\n");
}

TEST_F(Reports, DetailOfAnOriginalVariableWritesNothing) {
  EXPECT_EQ(detail(2, expressiontables()), "");
}

TEST_F(Reports, LongDetailWrapsAfterEightyColumns) {
  Tables s = expressiontables();
  s.n = 8;
  // x9 from row 1 over all eight originals: 9 terms of at least 10 characters.
  s.nlinvar = array<int>({0, 0, 0, 0, 0, 0, 0, 0, 10});
  // With the right side still 6, x9 becomes 6 minus each of x1 to x8: a constant and eight terms,
  // too long for one line.
  s.alin = array<double>({1, 1, 1, 1, 1, 1, 1, 1, 1});
  s.jalin = array<int>({9, 1, 2, 3, 4, 5, 6, 7, 8});
  s.ialin = array<int>({1, 10});
  const std::string out = detail(9, s);
  // The head includes the blank that opens the first line, so that blank is cut off there and has
  // to be looked for on the second line.
  const std::string head = " Detail of the intermediate expression:\n ";
  ASSERT_EQ(out.rfind(head, 0), 0U);
  std::istringstream body(out.substr(head.size()));
  std::vector<std::string> rows;
  for (std::string line; std::getline(body, line);) rows.push_back(line);
  ASSERT_GE(rows.size(), 2U);
  // The limit is above 80 because a line breaks only after the piece that passes column 80.
  for (const std::string& line : rows) EXPECT_LE(line.size(), 95U) << line;
  EXPECT_EQ(rows[1].rfind(" ", 0), 0U);   // a continuation line starts with a blank
}

// ---- Infeasible set ------------------------------------------------------------------------

TEST_F(Reports, InfeasibleSetListsRowsThenVariables) {
  zanio::startcapture(zanio::kScreen);
  // The bound codes are 0 for Lower, 1 for Upper and 2 for Both. The two counts give the number of
  // rows and variables, and the final 0 selects the screen.
  zannlpreciis_(array<int>({2}), array<int>({2}), array<int>({4}), array<int>({0}), 1, 1, 0);
  EXPECT_EQ(zanio::endcapture(zanio::kScreen), "  r2   Both\n  x4   Lower\n");
}

TEST_F(Reports, InfeasibleSetGoesToTheResultsFile) {
  fetest::write_file("res.lst", "before\n");
  zannlpopenresults_();
  // The final 1 selects the results file, and the earlier content must survive because the file is
  // appended to.
  zannlpreciis_(array<int>({1, 2}), array<int>({1, 0}), array<int>({3}), array<int>({1}), 2, 1,
                1);
  zannlpcloseresults_();
  EXPECT_EQ(slurp("res.lst"), "before\n  r1   Upper\n  r2   Lower\n  x3   Upper\n");
}

TEST_F(Reports, ClosedResultsWritesNothing) {
  zannlpreciis_(array<int>({1}), array<int>({1}), array<int>({3}), array<int>({1}), 1, 1, 1);
  EXPECT_FALSE(std::ifstream("res.lst").good());
}

}  // namespace
