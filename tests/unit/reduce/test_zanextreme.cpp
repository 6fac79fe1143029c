/*
 * Checks which variables zaninitpurify_ marks in zanspace.xtrm, given an objective, at most one
 * further row and a small set of product and monomial terms. Each case builds the rows with the
 * objective last, fills the term arrays in zanspace and compares the marks of x1 to x3.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "newsolver/reduce/zanreduce.h"
#include "reduce_model.h"

namespace {

using reducemodel::Row;

// Model variables x1, x2, x3; auxiliaries 4 = x1 * x2 (product 1), 5 = x3^p
// (monomial 1), 6 = x1 * x1 (product 2), 7 a general function in one case.
struct MarkCase {
  const char* name;
  std::vector<std::pair<int, double>> objective;
  int otherRowKind;  // -1: no other row
  double exponent;
  int powerTerms;
  int x1, x2, x3;  // expected marks
};

// In the last case x1 * x1 has coefficient 1 and x1 stays unmarked, while x3 is marked although no
// row holds it. The case with a further row of kind 1 that holds x3 expects that mark to be
// dropped.
const MarkCase kMarks[] = {
    {"convex_square_not_marked", {{4, 1}, {5, 1}}, -1, 2, 0, 1, 1, 0},
    {"concave_square_marked", {{4, 1}, {5, -1}}, -1, 2, 0, 1, 1, 1},
    {"constraint_row_no_marks", {{4, 1}, {5, -1}}, 0, 2, 0, 0, 0, 0},
    {"non_square_monomial_no_marks", {{4, 1}, {5, -1}}, -1, 2.5, 0, 0, 0, 0},
    {"power_term_no_marks", {{4, 1}, {5, -1}}, -1, 2, 1, 0, 0, 0},
    {"general_function_no_marks", {{1, 1}, {7, 1}}, -1, 2, 0, 0, 0, 0},
    {"variable_outside_objective_dropped", {{4, 1}}, 1, 2, 0, 1, 1, 0},
    {"definition_rows_keep_more_rows", {{4, 1}}, 4, 2, 0, 0, 0, 0},
    {"convex_self_product_not_marked", {{6, 1}, {2, 3}}, -1, 2, 0, 0, 1, 1},
};

class ExtremeMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(ExtremeMarks, MarkVariablesFreeOfConvexTerms) {
  const MarkCase& c = GetParam();
  std::vector<Row> rows;
  if (c.otherRowKind >= 0) rows.push_back(Row{{{1, 1}, {3, 1}}, 0, 1});
  rows.push_back(Row{c.objective, 0, 0});
  reducemodel::setModel(7, 3, rows);
  ZanSpace& z = zanspace;
  const int r = static_cast<int>(rows.size());
  // The objective row gets this kind too, and -1 when it stands alone.
  reducemodel::ints(z.eqtype, std::vector<int>(static_cast<std::size_t>(r), c.otherRowKind));
  z.mbil = 2;
  z.mmono = 1;
  z.mpow = c.powerTerms;
  reducemodel::ints(z.bilx, {1, 1});
  reducemodel::ints(z.bily, {2, 1});
  reducemodel::ints(z.bilw, {4, 6});
  reducemodel::ints(z.monox, {3});
  reducemodel::ints(z.monoy, {5});
  reducemodel::reals(z.monop, {c.exponent});
  // The last digit gives the kind of term, 4 for a product and 3 for a monomial, and the digits
  // before it the term's number: 24 is product 2, whose result is variable 6.
  z.nlinvar(4) = 14;
  z.nlinvar(5) = 13;
  z.nlinvar(6) = 24;
  const bool general = std::string(c.name) == "general_function_no_marks";
  z.nlinvar(7) = general ? 0 : 14;  // else a second copy of the product x1 * x2
  reducemodel::ints(z.xtrm, std::vector<int>(7, 0));
  const Array1<double> unused;
  zaninitpurify_(unused, unused, r, 7, 3, r);
  EXPECT_EQ(z.xtrm(1), c.x1);
  EXPECT_EQ(z.xtrm(2), c.x2);
  EXPECT_EQ(z.xtrm(3), c.x3);
  // Auxiliaries must stay unmarked; one sum covers all four as long as marks are not negative.
  EXPECT_EQ(z.xtrm(4) + z.xtrm(5) + z.xtrm(6) + z.xtrm(7), 0);
}

INSTANTIATE_TEST_SUITE_P(Zaninitpurify, ExtremeMarks, ::testing::ValuesIn(kMarks),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
