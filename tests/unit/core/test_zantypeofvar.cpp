/*
 * Checks how variables are classified: first the codes for nonlinearity and type that depend on
 * the terms and rows a variable appears in, then the sorting of stored variables into binary,
 * general integer and continuous index lists. Small builders fill a Problem, classify() lays it
 * out as 1-based compressed rows and runs the two routines in the order they depend on each other,
 * and a table of cases compares both result vectors. The list tests go through the process-wide
 * zanspace instead: its store flags are set before the call, the lists are read from it
 * afterwards, and zannlpfree_() closes each test.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"

namespace {

struct Row {
  std::vector<std::pair<int, double>> entries;  // (column, coefficient)
  double lr = 0, ur = 0;
};

// A problem as the front end's classification arrays.
struct Problem {
  int n = 0, norig = 0, numint = 0;
  std::vector<double> xlo, xup;
  std::vector<Row> rows;
  std::vector<int> monox, monoy;
  std::vector<double> monop;
  std::vector<double> powp;
  std::vector<int> powx, powy;
  std::vector<int> logx, logy;
  std::vector<int> bilx, bily, bilw;
  // Holds the 1-based number of the defining row, and may be left empty because classify() pads it
  // with zeros up to n.
  std::vector<int> auxrow;  // per variable; 0 for originals and term results
};

struct Classified {
  std::vector<int> nlinvar, typeofvar;
};

// data() of an empty vector may be null, so the callee gets the address of a real element instead.
// It is static because the pointer has to outlive this call.
template <class T>
const T* ptr(const std::vector<T>& v) {
  static const T dummy{};
  return v.empty() ? &dummy : v.data();
}

Classified classify(const Problem& p) {
  std::vector<double> a, lr, ur;
  // Row starts are 1-based and one longer than the number of rows. A single row of three entries
  // gives ia = {1, 4}, so row i covers ia(i) to ia(i+1) - 1.
  std::vector<int> ia = {1}, ja;
  for (const Row& r : p.rows) {
    for (auto [col, coef] : r.entries) {
      ja.push_back(col);
      a.push_back(coef);
    }
    ia.push_back(static_cast<int>(a.size()) + 1);
    lr.push_back(r.lr);
    ur.push_back(r.ur);
  }
  std::vector<int> auxrow = p.auxrow;
  auxrow.resize(static_cast<std::size_t>(p.n), 0);
  const int m = static_cast<int>(p.rows.size());
  const int mmono = static_cast<int>(p.monox.size()), mbil = static_cast<int>(p.bilx.size());
  const int mpow = static_cast<int>(p.powx.size()), mlog = static_cast<int>(p.logx.size());
  // No expected vector contains 99, so an entry that the routines leave unwritten makes the
  // comparison fail.
  Classified out{std::vector<int>(static_cast<std::size_t>(p.n), 99),
                 std::vector<int>(static_cast<std::size_t>(p.n), 99)};
  zannlinvar_(out.nlinvar.data(), p.n, p.norig, p.numint, m, mmono, mbil, mpow, mlog,
              ptr(p.monox), ptr(p.monop), ptr(p.monoy), ptr(p.powp), ptr(p.powx), ptr(p.powy),
              ptr(p.logx), ptr(p.logy), ptr(p.bilx), ptr(p.bily), ptr(p.bilw), ptr(a),
              ptr(ia), ptr(ja), ptr(p.xlo), ptr(p.xup), ptr(auxrow), ptr(lr), ptr(ur));
  // Has to come second because it takes the nlinvar codes just computed. The row sides are passed
  // here as ur before lr, the reverse of the call above; both have the same type, so the compiler
  // would not notice a swap.
  zannlptypeofvar_(out.typeofvar.data(), out.nlinvar.data(), p.n, p.norig, p.numint, m, mmono,
                   mbil, mpow, mlog, ptr(p.monox), ptr(p.monop), ptr(p.monoy), ptr(p.powp),
                   ptr(p.powx), ptr(p.powy), ptr(p.logx), ptr(p.logy), ptr(p.bilx),
                   ptr(p.bily), ptr(p.bilw), ptr(a), ptr(ia), ptr(ja), ptr(p.xlo), ptr(p.xup),
                   ptr(ur), ptr(lr));
  return out;
}

// Two original variables x (1) and y (2), x integer with bounds [xl, xu], y in [0, 20],
// linked by one row a x + b y in [lr, ur].
Problem pair(double xl, double xu, double a, double b, double lr = 0, double ur = 0) {
  Problem p;
  p.n = p.norig = 2;
  // The integers are the lowest-numbered variables, so a count of 1 makes x integer and leaves y
  // continuous.
  p.numint = 1;
  p.xlo = {xl, 0};
  p.xup = {xu, 20};
  p.rows = {Row{{{1, a}, {2, b}}, lr, ur}};
  return p;
}

// x (1) integer in [xl, xu], auxiliary y (2) = x^p.
Problem monomial(double xl, double xu, double p) {
  Problem q;
  q.n = 2;
  q.norig = 1;
  q.numint = 1;
  q.xlo = {xl, -1e51};
  q.xup = {xu, 1e51};
  q.monox = {1};
  q.monop = {p};
  q.monoy = {2};
  return q;
}

// x (1) integer in [xl, 5], auxiliary y (2) = base^x.
Problem power(double base, double xl) {
  // With base 2 the lower bound of x decides the outcome: from -1 the result can be 2^-1 = 0.5,
  // while from 0 to 5 it runs through 1, 2, 4, 8, 16 and 32.
  Problem q;
  q.n = 2;
  q.norig = 1;
  q.numint = 1;
  q.xlo = {xl, -1e51};
  q.xup = {5, 1e51};
  q.powp = {base};
  q.powx = {1};
  q.powy = {2};
  return q;
}

struct Case {
  // gtest uses this as the suffix of the test name, so it must be unique within the table and
  // consist of letters, digits and underscores.
  const char* name;
  Problem p;
  std::vector<int> nlinvar, typeofvar;
};

Problem withoutIntegers() {
  // The same row spreads the binary type to y when x is integer, so the zeros expected here come
  // from numint alone.
  Problem p = pair(0, 1, 1, -1);
  p.numint = 0;
  return p;
}

Problem threeEntries() {
  Problem p = pair(0, 1, 1, -1);
  p.n = p.norig = 3;
  p.xlo.push_back(0);
  p.xup.push_back(1);
  // The new coefficient and bounds are integral as well, which leaves the third entry as the only
  // reason why nothing is transferred.
  p.rows[0].entries.push_back({3, 1});
  return p;
}

// Binaries x1, x2; auxiliary y (4) = x2^2, then the product w (3) = x1 * y, which has a
// smaller index than its factor y: y gets the product's code and no integrality moves.
Problem productBeforeFactor() {
  Problem p;
  p.n = 4;
  p.norig = 2;
  p.numint = 2;
  p.xlo = {0, 0, -1e51, -1e51};
  p.xup = {1, 1, 1e51, 1e51};
  p.monox = {2};
  p.monop = {2};
  p.monoy = {4};
  p.bilx = {1};
  p.bily = {4};
  p.bilw = {3};
  return p;
}

// Two integers x1 in [0, 1], x2 in [0, 3] and their product w (3).
Problem integerProduct() {
  Problem p;
  p.n = 3;
  p.norig = 2;
  p.numint = 2;
  p.xlo = {0, 0, -1e51};
  p.xup = {1, 3, 1e51};
  p.bilx = {1};
  p.bily = {2};
  p.bilw = {3};
  return p;
}

// Auxiliary a (3) defined by relaxation row 1: 2 x1 + c x2 - a = side.
Problem rowDefined(double c, double side) {
  Problem p;
  p.n = 3;
  p.norig = 2;
  p.numint = 2;
  p.xlo = {0, 0, -1e51};
  p.xup = {3, 3, 1e51};
  // Solved for the auxiliary this reads a = 2 x1 + c x2 - side. With c = 0.5 the point (0, 1)
  // gives 0.5, and with side = 0.5 the point (0, 0) gives -0.5, so either one is enough to keep a
  // continuous.
  p.rows = {Row{{{1, 2}, {2, c}, {3, -1}}, side, side}};
  p.auxrow = {0, 0, 1};
  return p;
}

// Types are 0 continuous, 1 binary and 2 general integer. For pair() the row fixes y: 2x - y = 0
// gives y = 2x, which is integral, while x - 2y = 0 gives y = x/2, which is not. The transfer is
// expected only for a zero side and integral coefficients: x - y = 1 and x - 0.5y = 0 would also
// make y integral, yet y stays 0 in both cases.
const Case kCases[] = {
    {"no_integers_all_continuous", withoutIntegers(), {0, 0}, {0, 0}},
    {"equal_pair_binary_spreads", pair(0, 1, 1, -1), {-29, 0}, {1, 1}},
    {"multiple_of_integer_is_integer", pair(0, 10, 2, -1), {-29, 0}, {2, 2}},
    {"half_of_integer_stays_continuous", pair(0, 10, 1, -2), {-29, 0}, {2, 0}},
    {"nonzero_side_transfers_nothing", pair(0, 1, 1, -1, 1, 1), {-29, 0}, {1, 0}},
    {"fractional_coefficient_transfers_nothing", pair(0, 1, 1, -0.5), {-29, 0}, {1, 0}},
    {"three_entries_transfer_nothing", threeEntries(), {-29, 0, 0}, {1, 0, 0}},
    {"bounds_0_2_general_integer", pair(0, 2, 1, 0.5), {-29, 0}, {2, 0}},
    {"bounds_inside_binary_rule", pair(-0.5, 1.5, 1, 0.5), {-29, 0}, {1, 0}},
    {"square_of_binary_binary", monomial(0, 1, 2), {-19, 13}, {1, 1}},
    {"root_of_general_integer_continuous", monomial(0, 4, 0.5), {-19, 13}, {2, 0}},
    {"root_of_binary_binary", monomial(0, 1, 0.5), {-19, 13}, {1, 1}},
    {"negative_exponent_nothing", monomial(0, 4, -1), {-19, 13}, {2, 0}},
    {"power_of_integer_from_minus_1_continuous", power(2, -1), {-19, 12}, {2, 0}},
    {"power_of_integer_from_0_integer", power(2, 0), {-19, 12}, {2, 2}},
    {"product_before_factor_no_transfer", productBeforeFactor(), {-19, -19, 0, 14}, {1, 1, 0, 0}},
    {"product_of_integers_by_bounds", integerProduct(), {-19, -19, 14}, {1, 2, 2}},
    {"row_defined_integral", rowDefined(1, 0), {-19, -19, 10}, {2, 2, 2}},
    {"row_defined_fractional_coefficient", rowDefined(0.5, 0), {-19, -19, 10}, {2, 2, 0}},
    {"row_defined_fractional_side", rowDefined(1, 0.5), {-19, -19, 10}, {2, 2, 0}},
};

class Classification : public ::testing::TestWithParam<Case> {};

TEST_P(Classification, CodesFollowTheModel) {
  const Case& c = GetParam();
  const Classified got = classify(c.p);
  EXPECT_EQ(got.nlinvar, c.nlinvar);
  EXPECT_EQ(got.typeofvar, c.typeofvar);
}
INSTANTIATE_TEST_SUITE_P(Zantypeofvar, Classification, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Zantypeofvar, LogarithmCodesResultAndArgument) {
  Problem p;
  p.n = 3;
  p.norig = 2;
  p.numint = 1;
  p.xlo = {1, 1, -1e51};
  p.xup = {5, 5, 1e51};
  p.logx = {1};
  p.logy = {3};
  const Classified got = classify(p);
  // The integer argument of a term ends at -19; the log result stays continuous.
  EXPECT_EQ(got.nlinvar, std::vector<int>({-19, 0, 11}));
  EXPECT_EQ(got.typeofvar, std::vector<int>({2, 0, 0}));
}

TEST(Zantypeofvar, BoundRuleTreatsAMissingUpperBoundAsGeneral) {
  // NaN fails every ordered comparison, so variable 2 comes out as general only when binary is the
  // outcome that a comparison has to prove.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> lo = {0, 0}, up = {1.99, nan};
  EXPECT_EQ(zantype1or2_(1, lo.data(), up.data()), 1);
  EXPECT_EQ(zantype1or2_(2, lo.data(), up.data()), 2);
}

}  // namespace

namespace {

struct ClassCase {
  const char* name;
  int numint, numstore;
  std::vector<double> lo, up;
  std::vector<int> storeit;
  // These counts can be smaller than the lengths of the lists below.
  int nbin, ndisc, ncont;
  std::vector<int> indbin, inddisc, indcont;
};
// Here -0.5 as a lower bound already rules out binary, although the type codes above accept [-0.5,
// 1.5]; an upper bound of 1.49 still passes and 2 does not. The counts cover only stored variables
// numbered up to numstore, while the lists run on: with numint = 1, numstore = 2 and four stored
// variables, ncont is 1 but indcont holds 2, 3 and 4.
const ClassCase kClass[] = {
    {"binary_test_is_strict", 3, 5, {-0.5, 0, 0, 0, 0}, {1, 1.49, 2, 1, 1}, {1, 1, 1, 1, 1},
     1, 2, 2, {2}, {1, 3}, {4, 5}},
    {"unstored_variables_left_out", 2, 4, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 0, 0, 1},
     1, 0, 1, {1}, {}, {4}},
    {"store_limit_cuts_continuous", 1, 2, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1},
     1, 0, 1, {1}, {}, {2, 3, 4}},
    {"store_below_integers", 3, 2, {0, 0, 0, 0}, {1, 5, 1, 1}, {1, 1, 1, 1},
     1, 1, 0, {1, 3}, {2}, {4}},
};
class ClassifyVars : public ::testing::TestWithParam<ClassCase> {};

Array1<double> toArray(const std::vector<double>& v) {
  Array1<double> a;
  // EXPECT rather than ASSERT, because the fatal form can only be used in a function returning
  // void.
  EXPECT_EQ(zanmem::zanchksizereal(a, static_cast<int>(v.size())), 0);
  for (int i = 1; i <= a.size(); ++i) a(i) = v[static_cast<std::size_t>(i - 1)];
  return a;
}

// Reads as many entries as the case expects, not as many as the returned count, since the lists
// may continue past it.
std::vector<int> head(const Array1<int>& a, std::size_t k) {
  std::vector<int> v;
  for (int i = 1; i <= static_cast<int>(k); ++i) v.push_back(a(i));
  return v;
}

TEST_P(ClassifyVars, ListsStoredVariablesByClass) {
  const ClassCase& c = GetParam();
  const int n = static_cast<int>(c.lo.size());
  ASSERT_EQ(zanmem::zanchksizelogical(zanspace.storeit, n), 0);
  for (int i = 1; i <= n; ++i) zanspace.storeit(i) = c.storeit[static_cast<std::size_t>(i - 1)];
  // A successful call leaves status alone, so -100 must survive; the -1 counts would expose an
  // output that was never set.
  int status = -100, nbin = -1, ndisc = -1, ncont = -1;
  zanclassifyvars_(status, toArray(c.lo), toArray(c.up), n, c.numint, c.numstore, nbin, ndisc,
                   ncont);
  EXPECT_EQ(status, -100);
  EXPECT_EQ(nbin, c.nbin);
  EXPECT_EQ(ndisc, c.ndisc);
  EXPECT_EQ(ncont, c.ncont);
  EXPECT_EQ(head(zanspace.indbin, c.indbin.size()), c.indbin);
  EXPECT_EQ(head(zanspace.inddisc, c.inddisc.size()), c.inddisc);
  EXPECT_EQ(head(zanspace.indcont, c.indcont.size()), c.indcont);
  zannlpfree_();
}
INSTANTIATE_TEST_SUITE_P(Zantypeofvar, ClassifyVars, ::testing::ValuesIn(kClass),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Zanclassifyvars, FailedListSetsStatus7) {
  ASSERT_EQ(zanmem::zanchksizelogical(zanspace.storeit, 2), 0);
  zanspace.storeit(1) = zanspace.storeit(2) = 1;
  // Set only after storeit has been sized, so that it is the index lists built inside the call
  // that run into the limit.
  zanspace.intlengthlimit = 0;
  int status = -100, nbin = 0, ndisc = 0, ncont = 0;
  zanclassifyvars_(status, toArray({0, 0}), toArray({1, 1}), 2, 1, 2, nbin, ndisc, ncont);
  EXPECT_EQ(status, 7);
  // zanspace outlives the test, so a limit left at 0 would carry over into whatever runs next in
  // this process.
  zanspace.intlengthlimit = -1;
  zannlpfree_();
}

}  // namespace
