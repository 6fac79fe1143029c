// The quadratic reformulation of the detector's copy on hand-built copies: which squares and
// products of intermediates are multiplied out and where, the rows they leave after sorting
// and merging, the reuse of existing terms, the new terms' place in their tables, the
// constant of a definition row, and a failed growth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "newsolver/convexity/zanconvexity.h"
#include "newsolver/convexity/zanisconvexparts.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"

namespace {

struct Entry {
  int col;
  double coef;
};

struct RowSpec {
  std::vector<Entry> entries;  // increasing columns
  double lr, ur;
};

struct Mono {
  int x, y;
  double p;
};

struct Bil {
  int x, y, w;
};

// A copy: original variables 1..norig, auxiliaries norig+1..n; intermediates are named by
// the row that defines them; tables in decreasing order of their results; objective last.
struct CopySpec {
  int norig, n;
  std::vector<RowSpec> rows;
  std::vector<Mono> monos;
  std::vector<Bil> bils;
  std::vector<std::pair<int, int>> intermediates;  // variable, defining row
};

constexpr double kInf = 1e51;

template <class T>
void fill(Array1<T>& a, int n) {
  ASSERT_EQ(zanmem::zanresizeint(a, std::max(n, 1)), 0);
}
void fillreal(Array1<double>& a, int n) { ASSERT_EQ(zanmem::zanresizereal(a, std::max(n, 1)), 0); }

void load(const CopySpec& c) {
  zannlpisconvexdetectionfree_();
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  d.norig = c.norig, d.n = c.n, d.mlin = static_cast<int>(c.rows.size());
  d.mmono = static_cast<int>(c.monos.size()), d.mbil = static_cast<int>(c.bils.size());
  d.mlog = d.mpow = 0;
  int nnz = 0;
  for (const RowSpec& r : c.rows) nnz += static_cast<int>(r.entries.size());
  fill(d.ialin, d.mlin + 1), fill(d.jalin, nnz), fillreal(d.alin, nnz);
  fillreal(d.lr, d.mlin), fillreal(d.ur, d.mlin), fill(d.eqtype, d.mlin);
  int e = 1;
  for (int i = 1; i <= d.mlin; ++i) {
    const RowSpec& r = c.rows[static_cast<std::size_t>(i - 1)];
    d.ialin(i) = e;
    for (const Entry& x : r.entries) d.jalin(e) = x.col, d.alin(e) = x.coef, ++e;
    d.lr(i) = r.lr, d.ur(i) = r.ur, d.eqtype(i) = 0;
  }
  d.ialin(d.mlin + 1) = e;
  fill(d.nlinvar, d.n), fill(d.mark, d.n), fill(d.markvars, d.n);
  fillreal(d.lc, d.n), fillreal(d.uc, d.n);
  for (int v = 1; v <= d.n; ++v) d.nlinvar(v) = v <= d.norig ? -19 : -13, d.mark(v) = d.markvars(v) = 0;
  fill(d.monox, d.mmono + 1), fill(d.monoy, d.mmono + 1), fillreal(d.monop, d.mmono + 1);
  for (int k = 1; k <= d.mmono; ++k) {
    const Mono& m = c.monos[static_cast<std::size_t>(k - 1)];
    d.monox(k) = m.x, d.monoy(k) = m.y, d.monop(k) = m.p, d.nlinvar(m.y) = 10 * k + 3;
  }
  fill(d.bilx, d.mbil + 1), fill(d.bily, d.mbil + 1), fill(d.bilw, d.mbil + 1);
  for (int k = 1; k <= d.mbil; ++k) {
    const Bil& b = c.bils[static_cast<std::size_t>(k - 1)];
    d.bilx(k) = b.x, d.bily(k) = b.y, d.bilw(k) = b.w;
    d.nlinvar(std::max(b.x, b.w)) = 10 * k + 4;
  }
  for (const auto& [v, r] : c.intermediates) d.nlinvar(v) = 10 * r;
  fill(d.auxeq, d.mlin);
}

// Runs the whole reformulation of the copy, as the driver does before the standard proof.
int reformulate() {
  int ok = 0;
  zannlpisconvexallocatestdnlp1_(ok);
  if (ok != 1) return ok;
  zannlpisconvexreformulate_(ok);
  return ok;
}

// A variable by what it stands for: xk, xa*xb, xk^2, or vk for an auxiliary of another kind.
std::string name(int v) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  std::ostringstream s;
  if (v <= d.norig) {
    s << "x" << v;
    return s.str();
  }
  const int code = d.nlinvar(v), k = code / 10;
  if (code > 0 && code % 10 == 3 && d.monoy(k) == v && d.monox(k) <= d.norig &&
      std::fabs(d.monop(k) - 2) <= 1e-8)
    s << "x" << d.monox(k) << "^2";
  else if (code > 0 && code % 10 == 4 && d.bilw(k) == v && std::max(d.bilx(k), d.bily(k)) <= d.norig)
    s << "x" << std::min(d.bilx(k), d.bily(k)) << "*x" << std::max(d.bilx(k), d.bily(k));
  else
    s << "v" << v;
  return s.str();
}

// Row i as "coef name" terms in column order; also checks that the columns increase.
std::string row(int i) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  std::ostringstream s;
  for (int e = d.ialin(i); e < d.ialin(i + 1); ++e) {
    if (e > d.ialin(i)) {
      EXPECT_LT(d.jalin(e - 1), d.jalin(e)) << "row " << i << " out of column order";
      s << " ";
    }
    s << d.alin(e) << " " << name(d.jalin(e));
  }
  return s.str();
}

class QuadReform : public ::testing::Test {
 protected:
  void SetUp() override {
    zannlpisconvexfree_();
    zaniscvxreset_();
  }
  void TearDown() override {
    zanspace.intlengthlimit = -1;
    zannlpisconvexfree_();
  }
};

// x1, x2, x3 original; q = 4 defined by row 1: x1 + 2 x2 - q = 0; y = q^2 is variable 5 and
// s = x1^2 variable 6 (monomials by decreasing result: s first); row 2 the constraint, row 3
// the objective x3.
CopySpec squareCopy(std::vector<Entry> constraint, double lr, double ur, double exponent = 2) {
  return CopySpec{3,
                  6,
                  {{{{1, 1}, {2, 2}, {4, -1}}, 0, 0}, {std::move(constraint), lr, ur},
                   {{{3, 1}}, -kInf, kInf}},
                  {{1, 6, 2}, {4, 5, exponent}},
                  {},
                  {{4, 1}}};
}

struct SquareCase {
  const char* name;
  std::vector<Entry> constraint;
  double lr, ur, exponent;
  const char* after;  // row 2 after the reformulation
};

const SquareCase kSquareCases[] = {
    // A square that meets no other quadratic term of its variables stays.
    {"alone_stays", {{3, 1}, {5, 1}}, -kInf, 5, 2, "1 x3 1 v5"},
    {"beside_a_square_of_the_same_sign_stays", {{5, 1}, {6, 1}}, -kInf, 5, 2, "1 v5 1 x1^2"},
    // Against -x1^2 it is expanded; the x1^2 entries cancel and leave the row.
    {"against_a_negative_square_expands_and_cancels", {{5, 1}, {6, -1}}, -kInf, 5, 2,
     "4 x1*x2 4 x2^2"},
    {"negative_square_against_a_positive_one_expands", {{5, -1}, {6, 1}}, -kInf, 5, 2,
     "-4 x1*x2 -4 x2^2"},
    {"lower_side_expands_too", {{5, 1}, {6, -1}}, -5, kInf, 2, "4 x1*x2 4 x2^2"},
    {"exponent_just_within_counts", {{5, 1}, {6, -1}}, -kInf, 5, 2.000000005, "4 x1*x2 4 x2^2"},
    {"exponent_just_beyond_is_no_square", {{5, 1}, {6, -1}}, -kInf, 5, 2.00000002,
     "1 v5 -1 x1^2"},
};

class SquareExpansion : public QuadReform, public ::testing::WithParamInterface<SquareCase> {};

TEST_P(SquareExpansion, RowAfterReformulation) {
  const SquareCase& c = GetParam();
  load(squareCopy(c.constraint, c.lr, c.ur, c.exponent));
  ASSERT_EQ(reformulate(), 1);
  EXPECT_EQ(row(2), c.after);
  EXPECT_EQ(row(1), "1 x1 2 x2 -1 v4");  // a definition row is never rewritten
  EXPECT_EQ(zannlpisconvexstruct.lr(2), c.lr);
  EXPECT_EQ(zannlpisconvexstruct.ur(2), c.ur);
}

INSTANTIATE_TEST_SUITE_P(Copies, SquareExpansion, ::testing::ValuesIn(kSquareCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The expansion of q^2 against -x1^2 reuses x1^2 and creates x1*x2 and x2^2: two new
// variables, each the first term of its table, with the codes of the older terms moved.
TEST_F(QuadReform, NewTermsGoFirstAndCodesFollow) {
  load(squareCopy({{5, 1}, {6, -1}}, -kInf, 5));
  ASSERT_EQ(reformulate(), 1);
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  EXPECT_EQ(d.n, 8);
  ASSERT_EQ(d.mbil, 1);
  EXPECT_EQ(d.bilw(1), 7);
  EXPECT_EQ(d.nlinvar(7), 14);
  ASSERT_EQ(d.mmono, 3);
  EXPECT_EQ(d.monoy(1), 8);
  EXPECT_EQ(d.monox(1), 2);
  EXPECT_EQ(d.nlinvar(8), 13);
  EXPECT_EQ(d.nlinvar(6), 23);  // x1^2, term 2 now
  EXPECT_EQ(d.nlinvar(5), 33);  // q^2, term 3, left in its table
  for (int k = 1; k <= d.mmono; ++k) EXPECT_EQ(d.nlinvar(d.monoy(k)), 10 * k + 3);
  EXPECT_EQ(d.mark(8) + d.markvars(8) + d.mark(7) + d.markvars(7), 0);
  EXPECT_LT(d.lc(8), -1e49);  // nothing known bounds a new variable
  EXPECT_EQ(d.spl.size() >= 3 ? d.spl(1) : -1, 0);
}

// Products: x1, x2, x3 original; q1 = 4 (row 1), q2 = 5 (row 2); the constraint row 3 and the
// objective row 4 hold the given entries; terms as given.
CopySpec productCopy(std::vector<RowSpec> defs, std::vector<Bil> bils, int n,
                     std::vector<Entry> constraint, double lr, double ur) {
  CopySpec c{3, n, std::move(defs), {}, std::move(bils), {{4, 1}, {5, 2}}};
  c.rows.push_back({std::move(constraint), lr, ur});
  c.rows.push_back({{{3, 1}}, -kInf, kInf});
  return c;
}

const RowSpec kQ1Sum{{{1, 1}, {2, 1}, {4, -1}}, 0, 0};    // q1 = x1 + x2
const RowSpec kQ2Diff{{{1, 1}, {2, -1}, {5, -1}}, 0, 0};  // q2 = x1 - x2

TEST_F(QuadReform, ProductOfAnOriginalAndAnIntermediateReusesEitherOrder) {
  // w = x3*q1 is variable 7; x1*x3 exists as variable 6, written x3*x1.
  load(productCopy({kQ1Sum, kQ2Diff}, {{3, 4, 7}, {3, 1, 6}}, 7, {{7, 1}}, -kInf, 5));
  ASSERT_EQ(reformulate(), 1);
  EXPECT_EQ(row(3), "1 x1*x3 1 x2*x3");
  EXPECT_EQ(zannlpisconvexstruct.n, 8);  // only x2*x3 is new
}

TEST_F(QuadReform, ProductOfTwoIntermediatesMergesToTheDifferenceOfSquares) {
  load(productCopy({kQ1Sum, kQ2Diff}, {{4, 5, 6}}, 6, {{6, 1}}, -kInf, 1));
  ASSERT_EQ(reformulate(), 1);
  EXPECT_EQ(row(3), "1 x1^2 -1 x2^2");
}

TEST_F(QuadReform, ProductInAnEqualityRowStays) {
  load(productCopy({kQ1Sum, kQ2Diff}, {{3, 4, 6}}, 6, {{6, 1}}, 1, 1));
  ASSERT_EQ(reformulate(), 1);
  EXPECT_EQ(row(3), "1 v6");
  EXPECT_EQ(zannlpisconvexstruct.n, 6);
}

TEST_F(QuadReform, ProductInTheObjectiveExpands) {
  CopySpec c = productCopy({kQ1Sum, kQ2Diff}, {{3, 4, 6}}, 6, {{1, 1}}, -kInf, 5);
  c.rows.back() = {{{6, 2}}, -kInf, kInf};
  load(c);
  ASSERT_EQ(reformulate(), 1);
  EXPECT_EQ(row(4), "2 x1*x3 2 x2*x3");
}

// A quotient form (bilw below bilx: v6 = x3 / q1 read as x3 = v6 * q1) is neither expanded
// nor reused.
TEST_F(QuadReform, QuotientFormIsLeftAlone) {
  load(productCopy({kQ1Sum, kQ2Diff}, {{6, 4, 3}}, 6, {{6, 1}}, -kInf, 5));
  ASSERT_EQ(reformulate(), 1);
  EXPECT_EQ(row(3), "1 v6");
  EXPECT_EQ(zannlpisconvexstruct.n, 6);
  EXPECT_EQ(zannlpisconvexstruct.mbil, 1);
}

// An intermediate whose row holds another auxiliary is no affine expression of original
// variables: the product stays.
TEST_F(QuadReform, IntermediateOverAnAuxiliaryStays) {
  // q2 = x1 + q1 (row 2 holds q1); w = x3*q2.
  const RowSpec chained{{{1, 1}, {4, 1}, {5, -1}}, 0, 0};
  load(productCopy({kQ1Sum, chained}, {{3, 5, 6}}, 6, {{6, 1}}, -kInf, 5));
  ASSERT_EQ(reformulate(), 1);
  EXPECT_EQ(row(3), "1 v6");
}

// The expansion is exact when the definition row has a constant or scales its auxiliary:
// q = x1 + 1 (x1 - q = -1) makes q^2 - x1^2 the linear 2 x1 + 1, the 1 moving to the side;
// 2q = x1 + x2 makes q^2 - x1^2 = -0.75 x1^2 + 0.5 x1 x2 + 0.25 x2^2.
TEST_F(QuadReform, DefinitionRowConstantAndScaleEnterTheExpansion) {
  CopySpec c = squareCopy({{5, 1}, {6, -1}}, -kInf, 5);
  c.rows[0] = {{{1, 1}, {4, -1}}, -1, -1};
  load(c);
  ASSERT_EQ(reformulate(), 1);
  EXPECT_EQ(row(2), "2 x1");
  EXPECT_DOUBLE_EQ(zannlpisconvexstruct.ur(2), 4);

  c.rows[0] = {{{1, 1}, {2, 1}, {4, -2}}, 0, 0};
  load(c);
  ASSERT_EQ(reformulate(), 1);
  EXPECT_EQ(row(2), "-0.75 x1^2 0.5 x1*x2 0.25 x2^2");
}

// x3*q + q^2: the product is expanded first, and the square then meets x1*x3 and x2*x3,
// products with factors in its expression, and is expanded too.
TEST_F(QuadReform, ExpandedProductsMakeASquareMeetOtherTerms) {
  // q = 4 (row 1: x1 + 2 x2 - q = 0); y = q^2 variable 6; w = x3*q variable 5.
  CopySpec c{3, 6,
             {{{{1, 1}, {2, 2}, {4, -1}}, 0, 0}, {{{5, 1}, {6, 1}}, -kInf, 5},
              {{{3, 1}}, -kInf, kInf}},
             {{4, 6, 2}}, {{3, 4, 5}}, {{4, 1}}};
  load(c);
  ASSERT_EQ(reformulate(), 1);
  EXPECT_EQ(row(2), "1 x1*x3 2 x2*x3 1 x1^2 4 x1*x2 4 x2^2");
}

TEST_F(QuadReform, NothingToExpandLeavesTheCopy) {
  load(squareCopy({{3, 1}, {6, 1}}, -kInf, 5));
  ASSERT_EQ(reformulate(), 1);
  EXPECT_EQ(row(2), "1 x3 1 x1^2");
  EXPECT_EQ(zannlpisconvexstruct.n, 6);
}

// No room for a new variable: the reformulation reports the failure.
TEST_F(QuadReform, FailedGrowthFails) {
  load(squareCopy({{5, 1}, {6, -1}}, -kInf, 5));
  int ok = 0;
  zannlpisconvexallocatestdnlp1_(ok);
  ASSERT_EQ(ok, 1);
  zanspace.intlengthlimit = 0;
  zannlpisconvexreformulate_(ok);
  EXPECT_EQ(ok, 0);
}

}  // namespace
