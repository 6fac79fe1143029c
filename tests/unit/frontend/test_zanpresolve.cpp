// Parse-level presolve: the passes' counts and messages, the bounds and substitutions they
// leave, and that the presolved model agrees with the model itself at its feasible points.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "fe_harness.h"
#include "frontend/zancallbacks.h"
#include "frontend/zanjacobian.h"
#include "frontend/zanpresolve.h"
#include "frontend/zanprogram.h"
#include "frontend/zanrelations.h"
#include "frontend/zanrows.h"
#include "frontend/zansymtab.h"
#include "frontend/zantree.h"
#include "newsolver/core/zanproblem.h"

namespace {

using Point = std::map<std::string, double>;

// Runs small models through the front end and checks what presolve prints, which bounds and
// substitutions it leaves, and that rows and objective keep their values. The helpers look columns
// and rows up by name and read the front end's globals, which describe the latest run only. A
// comparison therefore evaluates the model with presolve off, keeps those values, and only then
// runs it again with presolve on. Models come from fixture files, and a file that cannot be read
// yields an empty text, which the agreement tests use to skip the case.
std::string fixture(const std::string& name) {
  std::ifstream in(std::filesystem::path(ZAN_TEST_MODELS) / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// The model with its presolvedo option set to the value (an options block is added or
/// extended as needed).
std::string withpresolve(std::string text, int value) {
  // A setting already in the text is replaced, so the option does not appear twice. Failing that,
  // it goes into the existing options block, and only a text without one gets a new block in
  // front.
  const std::string option = "presolvedo: " + std::to_string(value) + "; ";
  for (int v = 0; v <= 2; ++v) {
    const std::string old = "presolvedo: " + std::to_string(v) + ";";
    if (auto at = text.find(old); at != std::string::npos) return text.replace(at, old.size(), option);
  }
  // The text "OPTIONS {" has 9 characters, so the option lands right after the brace.
  if (auto at = text.find("OPTIONS {"); at != std::string::npos)
    return text.insert(at + 9, " " + option);
  return "OPTIONS { " + option + "}\n" + text;
}

zancolumn* column(const std::string& name) { return get_old_col(name.c_str()); }

/// The point in front-end column order (entry column - 1).
std::vector<double> incolumns(const Point& p) {
  // The length leaves out new_var of the colindex columns. Columns the point does not name stay 0,
  // and names the model does not have are skipped.
  std::vector<double> x(static_cast<size_t>(colindex - new_var), 0.0);
  for (const auto& [name, value] : p) {
    zancolumn* c = column(name);
    if (c != nullptr) x[static_cast<size_t>(c->index - 1)] = value;
  }
  return x;
}

/// Values of the original rows at the point, by row name, with the objective as "OBJ".
std::map<std::string, double> evaluate(const Point& p) {
  const std::vector<double> x = incolumns(p);
  std::map<std::string, double> v;
  // Program copy r belongs to row mapmorig[r - 1]. Rows that presolve removed are not in mapmorig,
  // so they are missing from the result.
  for (int r = 1; r <= static_cast<int>(mapmorig.size()); ++r)
    v[get_ind_row(mapmorig[static_cast<size_t>(r - 1)])->name] = zanevaluatefcopy(r, x.data());
  double f = 0.0;
  int error = 0;
  zannlpevalobj_(x.data(), f, error);
  v["OBJ"] = f;
  return v;
}

// Tests the point against the model of the latest run, with tolerances of 1e-6; 1 means feasible.
int feasible(const Point& p) {
  const std::vector<double> x = incolumns(p);
  int flag = 0;
  zannlpfeas_(x.data(), 1e-6, 1e-6, flag, 0, nullptr);
  return flag;
}

// A name without a column counts as a failure here, unlike in incolumns. The slack of 1e-9 allows
// for rounding in the tightened bounds.
bool withinbounds(const Point& p) {
  for (const auto& [name, value] : p) {
    const zancolumn* c = column(name);
    if (c == nullptr || value < c->lower - 1e-9 || value > c->upper + 1e-9) return false;
  }
  return true;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> v;
  std::string line;
  for (char ch : text) {
    if (ch == '\n') {
      v.push_back(line);
      line.clear();
    } else {
      line += ch;
    }
  }
  // Text after the last newline is kept as a line of its own.
  if (!line.empty()) v.push_back(line);
  return v;
}

class Presolve : public ::testing::Test {
 protected:
  void SetUp() override { fetest::enter_scratch_directory(); }
};

// ---- Counts and messages ---------------------------------------------------------------

struct MessageCase {
  const char* name;
  const char* model;
  std::vector<std::string> out;   ///< the presolve's screen lines, in order
  int morig;                      ///< original rows handed to the solver
};

// Rows eliminated by the third pass are subtracted in the printed count but still handed to the
// solver. In all_three_passes the first two passes take 2 + 1 of the 7 rows, so morig is 4, while
// the last line, which also subtracts the third pass, says 2.
const MessageCase kMessages[] = {
    {"fixing_removes_its_row", "presolve_fix.zan",
     {" Problem has 2 variables and 2 constraints",
      " ZANTRO Presolve(1st pass): eliminated 1 vars and 1 cons",
      " ZANTRO Presolve(2nd pass): eliminated 0 vars and 0 cons",
      "Presolved problem has 1 variables and 1 constraints"},
     1},
    {"third_pass_keeps_its_row", "presolve_pass3.zan",
     {" Problem has 2 variables and 2 constraints",
      " ZANTRO Presolve(1st pass): eliminated 0 vars and 0 cons",
      " ZANTRO Presolve(2nd pass): eliminated 0 vars and 0 cons",
      "ZANTRO Presolve(3rd pass): eliminated 1 vars and 1 cons",
      "Presolved problem has 1 variables and 1 constraints"},
     2},
    {"all_three_passes", "presolve_nonlinear.zan",
     {" Problem has 6 variables and 7 constraints",
      " ZANTRO Presolve(1st pass): eliminated 1 vars and 2 cons",
      " ZANTRO Presolve(2nd pass): eliminated 1 vars and 1 cons",
      "ZANTRO Presolve(3rd pass): eliminated 2 vars and 2 cons",
      "Presolved problem has 2 variables and 2 constraints"},
     4},
    {"zero_coefficients_are_skipped", "presolve_zero_coefficient.zan",
     {" Problem has 2 variables and 2 constraints",
      " ZANTRO Presolve(1st pass): eliminated 0 vars and 0 cons",
      " ZANTRO Presolve(2nd pass): eliminated 0 vars and 0 cons",
      "ZANTRO Presolve(3rd pass): eliminated 0 vars and 0 cons"},
     2},
};

class PresolveMessages : public ::testing::TestWithParam<MessageCase> {
 protected:
  void SetUp() override { fetest::enter_scratch_directory(); }
};

TEST_P(PresolveMessages, PrintsTheCountsOfEachPass) {
  const MessageCase& c = GetParam();
  auto r = fetest::run_model(fixture(c.model));
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> out = lines(r.out);
  // The search only moves forward, so the wanted lines must come in this order, with other output
  // allowed between them. After a missing line the position stays at the end, and all later lines
  // of the case fail too.
  size_t at = 0;
  for (const std::string& want : c.out) {
    while (at < out.size() && out[at] != want) ++at;
    EXPECT_LT(at, out.size()) << "missing: " << want << "\nscreen:\n" << r.out;
  }
  EXPECT_EQ(zannlpcore::s.morig, c.morig);
  // Dividing a row's side by a zero coefficient would leave an infinite or undefined bound, which
  // this loop would catch.
  for (int j = 1; j <= colindex; ++j) {
    EXPECT_TRUE(std::isfinite(get_ind_col(j)->lower)) << j;
    EXPECT_TRUE(std::isfinite(get_ind_col(j)->upper)) << j;
  }
}

INSTANTIATE_TEST_SUITE_P(Frontend, PresolveMessages, ::testing::ValuesIn(kMessages),
                         [](const auto& i) { return std::string(i.param.name); });

// With presolve on, the same model loses one of its two rows.
TEST_F(Presolve, OffPrintsNothingAndKeepsEveryRow) {
  auto r = fetest::run_model(withpresolve(fixture("presolve_fix.zan"), 0));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("Presolve"), std::string::npos);
  EXPECT_EQ(r.out.find("Problem has"), std::string::npos);
  EXPECT_EQ(zannlpcore::s.morig, 2);
}

// ---- Bounds and substitutions ----------------------------------------------------------

struct BoundCase {
  const char* name;
  const char* rows;     ///< declarations and rows over x, y (integer i, j)
  int presolvedo;
  // The one column that is checked, with the bounds it must end with and whether presolve replaces
  // it by a constant or by another column.
  const char* var;
  double lower, upper;
  bool substituted;
};

// All columns start in [-10, 10], and a row only ever tightens that: 3*x >= -60 gives x >= -20 and
// changes nothing. In third_pass_pairs, y = 1 - x lies in [-9, 11] and its own bound cuts this to
// [-9, 10]. An integer is replaced only if the result is integral: 2*i - 2*j == 2 gives j = i - 1,
// but 2*i + 3*j == 6 has fractional coefficients. In the last case i = 1 - 0.5*x gets the bounds
// [-4, 6] but stays a variable, since x is continuous.
const BoundCase kBounds[] = {
    {"equality_fixes", "EQUATIONS r;\nr: 2*x == 6;", 1, "x", 3, 3, true},
    {"negative_coefficient_gives_lower_bound", "EQUATIONS r;\nr: -2*x <= 4;", 1, "x", -2, 10,
     false},
    {"positive_coefficient_gives_upper_bound", "EQUATIONS r;\nr: 4*x <= 4;", 1, "x", -10, 1,
     false},
    {"missing_side_leaves_bound", "EQUATIONS r;\nr: 3*x >= -60;", 1, "x", -10, 10, false},
    {"fixed_partner_fixes", "EQUATIONS r, s;\nr: 4*x == 1;\ns: x + y == 1;", 1, "y", 0.75, 0.75,
     true},
    {"first_pass_only_never_pairs", "EQUATIONS r;\nr: x + y == 1;", 1, "y", -10, 10, false},
    {"third_pass_pairs", "EQUATIONS r;\nr: x + y == 1;", 2, "y", -9, 10, true},
    {"integer_pair_not_integral", "EQUATIONS r;\nr: 2*i + 3*j == 6;", 2, "j", -10, 10, false},
    {"integer_pair_integral", "EQUATIONS r;\nr: 2*i - 2*j == 2;", 2, "j", -10, 9, true},
    {"integer_keeps_its_integrality", "EQUATIONS r;\nr: i + 0.5*x == 1;", 2, "i", -4, 6, false},
};

class PresolveBounds : public ::testing::TestWithParam<BoundCase> {
 protected:
  void SetUp() override { fetest::enter_scratch_directory(); }
};

TEST_P(PresolveBounds, TightensAndSubstitutes) {
  const BoundCase& c = GetParam();
  // The objective uses all four variables, whichever of them the case's rows mention.
  const std::string model =
      "OPTIONS { presolvedo: " + std::to_string(c.presolvedo) +
      "; maxiter: 0; lpsol: 8; prlevel: 0; }\nVARIABLES x, y;\nINTEGER_VARIABLES i, j;\n"
      "LOWER_BOUNDS { x: -10; y: -10; i: -10; j: -10; }\n"
      "UPPER_BOUNDS { x: 10; y: 10; i: 10; j: 10; }\n" +
      std::string(c.rows) + "\nOBJ: minimize x*y + i*j;\n";
  auto r = fetest::run_model(model);
  ASSERT_EQ(r.status, 0) << r.err;
  const zancolumn* v = column(c.var);
  ASSERT_NE(v, nullptr);
  EXPECT_DOUBLE_EQ(v->lower, c.lower);
  EXPECT_DOUBLE_EQ(v->upper, c.upper);
  // A null result means the column still stands for itself.
  EXPECT_EQ(zanpresubstitution(v->index) != nullptr, c.substituted);
}

INSTANTIATE_TEST_SUITE_P(Frontend, PresolveBounds, ::testing::ValuesIn(kBounds),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Presolve, SubstitutionsOfThePasses) {
  auto r = fetest::run_model(fixture("presolve_nonlinear.zan"));
  ASSERT_EQ(r.status, 0) << r.err;
  // A substitution reads constant + coef * through; count 0 means the variable is fixed at the
  // constant.
  struct Want { const char* var; int count; double constant; const char* through; double coef; };
  // These stand for w = 0.5, x = 2.5, k = n - 1 and z = y - 1.
  const Want wants[] = {{"w", 0, 0.5, "", 0}, {"x", 0, 2.5, "", 0}, {"k", 1, -1, "n", 1},
                        {"z", 1, -1, "y", 1}};
  for (const Want& w : wants) {
    const lterm* s = zanpresubstitution(column(w.var)->index);
    ASSERT_NE(s, nullptr) << w.var;
    EXPECT_EQ(s->count, w.count) << w.var;
    EXPECT_DOUBLE_EQ(s->constant, w.constant) << w.var;
    if (w.count == 1) {
      EXPECT_EQ(s->cols[0], column(w.through)->index) << w.var;
      EXPECT_DOUBLE_EQ(s->coefs[0], w.coef) << w.var;
    }
  }
  // Bounds along k = n - 1 and z = y - 1.
  EXPECT_EQ(column("n")->lower, 1.0);
  // The bounds must fit each other through the relation: z starts at 1.5 - 1 = 0.5 when y starts
  // at 1.5.
  EXPECT_EQ(column("k")->upper, 5.0);
  EXPECT_EQ(column("y")->lower, 1.5);
  EXPECT_EQ(column("z")->lower, 0.5);
  // The objective now depends on n through k.
  bool hasn = false;
  // Column k is replaced by n - 1, so n has to be in the objective's variable list or its share of
  // the derivative would be missed.
  for (int k = 0; k < nobjvar; ++k) hasn = hasn || objvar[k] == column("n")->index;
  EXPECT_TRUE(hasn);
}

TEST_F(Presolve, RefixedVariableHandsItsRelationOn) {
  auto r = fetest::run_model(fixture("presolve_refix.zan"));
  ASSERT_EQ(r.status, 0) << r.err;
  // This line on the screen shows that the model really reached the case of a variable fixed a
  // second time.
  EXPECT_NE(r.out.find("zan fix here\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("zan presolve trouble"), std::string::npos);
  const lterm* q = zanpresubstitution(column("q")->index);
  const lterm* p = zanpresubstitution(column("p")->index);
  ASSERT_NE(q, nullptr);
  ASSERT_NE(p, nullptr);
  // Both relations must lead straight to m and not through each other, since one of the two would
  // otherwise refer to a variable that is itself replaced.
  for (const lterm* s : {q, p}) {   // both stand for 2 - m
    ASSERT_EQ(s->count, 1);
    EXPECT_EQ(s->cols[0], column("m")->index);
    EXPECT_DOUBLE_EQ(s->coefs[0], -1.0);
    EXPECT_DOUBLE_EQ(s->constant, 2.0);
  }
}

// ---- Agreement with the model at feasible points -----------------------------------------

struct AgreementCase {
  const char* name;
  const char* model;
  std::vector<Point> points;   ///< feasible points of the model
};

// Each point must satisfy the equations that presolve uses. In the nonlinear model, for instance,
// z = y - 1 and k = n - 1 hold: y = 4 goes with z = 3, and n = 4 with k = 3.
const AgreementCase kAgreement[] = {
    {"fix", "presolve_fix.zan", {{{"x", 3}, {"y", -2}}, {{"x", 3}, {"y", 5}}}},
    {"pass3", "presolve_pass3.zan", {{{"x", 2}, {"y", -1}}, {{"x", -3}, {"y", 4}}}},
    {"nonlinear", "presolve_nonlinear.zan",
     {{{"x", 2.5}, {"y", 2.5}, {"z", 1.5}, {"w", 0.5}, {"n", 2}, {"k", 1}},
      {{"x", 2.5}, {"y", 4}, {"z", 3}, {"w", 0.5}, {"n", 4}, {"k", 3}}}},
    {"refix", "presolve_refix.zan", {{{"p", 1}, {"q", 1}, {"m", 1}}, {{"p", -2}, {"q", -2}, {"m", 4}}}},
    {"zero_coefficient", "presolve_zero_coefficient.zan", {{{"x", 0.5}, {"y", 2}}}},
    {"lp", "lp.zan", {{{"x", 1}, {"y", 1}}}},
    {"milp", "milp.zan", {{{"n", 2}, {"x", 1.5}}}},
    {"nl_mixed", "nl_mixed.zan",
     {{{"x", 1}, {"y", 1}, {"z", 0}, {"n", 2}, {"b", 0}}}},
    {"nl_objective_only", "nl_objective_only.zan", {{{"x", 0}, {"y", 0}}}},
    {"cmp", "cmp.zan", {{{"x", 0}, {"y", 0}}}},
    {"it0", "it0.zan", {{{"x", 1}, {"y", 1}}}},
    {"relax_twice", "relax_twice.zan", {{{"x", 0.5}}}},
    {"row_twice", "row_twice.zan", {{{"x", 0.5}, {"y", 0}}}},
    {"warn", "warn.zan", {{{"x", 1}}}},
    {"optname_model", "optname_model.zan", {{{"x", 1}}}},
};

class PresolveAgreement : public ::testing::TestWithParam<AgreementCase> {
 protected:
  void SetUp() override { fetest::enter_scratch_directory(); }
};

TEST_P(PresolveAgreement, FeasiblePointsStayFeasibleAndRowsAgree) {
  const AgreementCase& c = GetParam();
  const std::string text = fixture(c.model);
  if (text.empty()) GTEST_SKIP() << "no fixture " << c.model;
  auto plain = fetest::run_model(withpresolve(text, 0));
  std::vector<std::map<std::string, double>> before;
  for (const Point& p : c.points) {
    // A point that is infeasible from the start would make the later checks meaningless, so the
    // test stops here.
    ASSERT_EQ(feasible(p), 1) << "not a feasible point of the model itself";
    // The values are saved now because the next run replaces the globals they are computed from.
    before.push_back(evaluate(p));
  }
  for (int level = 1; level <= 2; ++level) {
    auto presolved = fetest::run_model(withpresolve(text, level));
    // The status is compared with that of the plain run, not with 0, so presolve may not change
    // how a run ends.
    ASSERT_EQ(presolved.status, plain.status) << presolved.err;
    for (size_t k = 0; k < c.points.size(); ++k) {
      const Point& p = c.points[k];
      EXPECT_TRUE(withinbounds(p)) << "point " << k << " at level " << level;
      EXPECT_EQ(feasible(p), 1) << "point " << k << " at level " << level;
      for (const auto& [row, value] : evaluate(p)) {
        // A presolved model may have fewer rows than the original but none with a new name. Rows
        // that are gone are not compared; their effect is covered by the bounds and feasibility
        // checks.
        ASSERT_EQ(before[k].count(row), 1U) << row;
        // The tolerance is absolute for small values and relative for large ones: a value of 99
        // may differ by 1e-7.
        EXPECT_NEAR(value, before[k][row], 1e-9 * (1.0 + std::fabs(value))) << row;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Frontend, PresolveAgreement, ::testing::ValuesIn(kAgreement),
                         [](const auto& i) { return std::string(i.param.name); });

/// Points of the nonlinear fixture that satisfy its linear rows but not always its
/// nonlinear ones: the substituted rows still take the model's values there.
TEST_F(Presolve, SubstitutedRowsAgreeWhereTheLinearRowsHold) {
  const std::string text = fixture("presolve_nonlinear.zan");
  // The seed is fixed, but the standard leaves the algorithm of the distributions to the library,
  // so the points can differ between platforms. Both runs share one list, so the comparison does
  // not depend on them.
  std::mt19937 gen(4711);
  std::vector<Point> points;
  for (int k = 0; k < 20; ++k) {
    // The range 1 to 6 keeps k = n - 1 at or below its upper bound 5, and y from 1.5 on keeps z =
    // y - 1 at or above 0.5.
    const int n = std::uniform_int_distribution<int>(1, 6)(gen);
    const double y = std::uniform_real_distribution<double>(1.5, 5.0)(gen);
    points.push_back({{"x", 2.5}, {"y", y}, {"z", y - 1}, {"w", 0.5}, {"n", n}, {"k", n - 1}});
  }
  fetest::run_model(withpresolve(text, 0));
  std::vector<std::map<std::string, double>> before;
  // Feasibility is not asked for, since these points may violate the nonlinear rows; only the
  // values are compared.
  for (const Point& p : points) before.push_back(evaluate(p));
  // The text is used as it stands, with the file's own presolve setting.
  auto r = fetest::run_model(text);
  ASSERT_EQ(r.status, 0) << r.err;
  for (size_t k = 0; k < points.size(); ++k)
    for (const auto& [row, value] : evaluate(points[k]))
      EXPECT_NEAR(value, before[k][row], 1e-9 * (1.0 + std::fabs(value))) << row;
}

// ---- Building blocks -----------------------------------------------------------------------

TEST_F(Presolve, DistributeThroughASubstitution) {
  // Builds 2 - 0.5 * column 3. Without a substitution the column itself stays in the term.
  const lterm* plain = lterm_distribute(3, nullptr, 2.0, -0.5);
  EXPECT_EQ(plain->count, 1);
  EXPECT_EQ(plain->cols[0], 3);
  EXPECT_DOUBLE_EQ(plain->coefs[0], -0.5);
  EXPECT_DOUBLE_EQ(plain->constant, 2.0);
  // With the substitution the result is 2 - 0.5 * (1 + 4*x5) = 1.5 - 2*x5: the coefficients
  // multiply, and the inner constant is scaled before it is added.
  lterm inner{1, {5}, {4.0}, 1.0};   // column 3 = 1 + 4*x5
  const lterm* through = lterm_distribute(3, &inner, 2.0, -0.5);
  EXPECT_EQ(through->cols[0], 5);
  EXPECT_DOUBLE_EQ(through->coefs[0], -2.0);
  EXPECT_DOUBLE_EQ(through->constant, 1.5);
}

// The tree counts columns from 1, so entry 0 of x is unused, unlike the vectors that incolumns
// builds. The first term gives 0.5 + 1*2 - 3*5 = -12.5; the second has no columns and yields its
// constant 7 at any point.
TEST_F(Presolve, SubstitutionTreeEvaluates) {
  const lterm s{2, {1, 2}, {1.0, -3.0}, 0.5};
  const lterm fixed{0, {}, {}, 7.0};
  const double x[] = {0.0, 2.0, 5.0};   // entry j: column j
  EXPECT_DOUBLE_EQ(eval_bin(zantermtobintree(&s), x), 0.5 + 2.0 - 15.0);
  EXPECT_DOUBLE_EQ(eval_bin(zantermtobintree(&fixed), x), 7.0);
}

}  // namespace
