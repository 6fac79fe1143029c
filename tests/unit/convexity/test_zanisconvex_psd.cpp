// The block tests of the convexity detector on hand-made data: the eigenvalue threshold, the
// packing of a component's terms, the component decomposition and the good fixing sets.
#include <gtest/gtest.h>

#include <vector>

#include "newsolver/convexity/zanisconvexpsd.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"

namespace {

ZanNlpIsConvex& d = zannlpisconvexstruct;

void size(Array1<int>& a, int n) { ASSERT_EQ(zanmem::zanchksizeint(a, n), 0); }
void size(Array1<double>& a, int n) { ASSERT_EQ(zanmem::zanchksizereal(a, n), 0); }

// The packed upper triangle of a dense symmetric matrix.
void pack(const std::vector<std::vector<double>>& a) {
  const int m = static_cast<int>(a.size());
  size(d.ap, m * (m + 1) / 2);
  for (int j = 1; j <= m; ++j)
    for (int i = 1; i <= j; ++i) d.ap(i + j * (j - 1) / 2) = a[i - 1][j - 1];
}

struct EigenCase {
  const char* name;
  std::vector<std::vector<double>> a;
  double reach2;   // squared reach of the box
  int negative;
  bool onbox;      // the box alone keeps an eigenvalue from counting
};

// With epsa 1e-6: -1e-9 times a squared reach of 1e3 stays within it, times 1e4 does not.
const EigenCase kEigen[] = {
    {"tiny_negative_on_a_small_box", {{1, 0, 0}, {0, -1e-9, 0}, {0, 0, 2}}, 1e2, 0, true},
    {"tiny_negative_on_a_wide_box", {{1, 0, 0}, {0, -1e-9, 0}, {0, 0, 2}}, 1e4, 1, false},
    {"tiny_negative_on_an_unbounded_box", {{1, 0, 0}, {0, -1e-9, 0}, {0, 0, 2}}, 1e102, 1, false},
    {"threshold_is_negative", {{1, 0, 0}, {0, -1e-8, 0}, {0, 0, 2}}, 0, 1, false},
    {"two_negative", {{-1, 0, 0}, {0, 3, 0}, {0, 0, -0.5}}, 0, 2, false},
    {"pairwise_dominated_but_indefinite", {{1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, 0, 1, false},
    {"positive_semidefinite_rank_one", {{1, 2, 3}, {2, 4, 6}, {3, 6, 9}}, 1e102, 0, false},
};

class NegativeEigenvalues : public ::testing::TestWithParam<EigenCase> {
 protected:
  void SetUp() override { zanspace.epsa = 1e-6; }
};

TEST_P(NegativeEigenvalues, CountedOnTheBox) {
  const EigenCase& c = GetParam();
  pack(c.a);
  bool onbox = false;
  EXPECT_EQ(zannlpisconvexnegeig_(static_cast<int>(c.a.size()), c.reach2, onbox), c.negative);
  EXPECT_EQ(onbox, c.onbox);
}

INSTANTIATE_TEST_SUITE_P(Matrices, NegativeEigenvalues, ::testing::ValuesIn(kEigen),
                         [](const ::testing::TestParamInfo<EigenCase>& i) {
                           return std::string(i.param.name);
                         });

// Terms (x, y, coefficient) of one row over original variables: the copy's row 1 holds the
// coefficients, graph the variables, iq the row positions.
void terms(const std::vector<std::vector<double>>& t, Array1<int>& iq) {
  const int nt = static_cast<int>(t.size());
  size(d.alin, nt), size(d.graph, 2 * nt), size(iq, nt), size(d.compn, nt), size(d.compt, nt);
  for (int k = 1; k <= nt; ++k) {
    d.alin(k) = t[k - 1][2];
    d.graph(2 * k - 1) = static_cast<int>(t[k - 1][0]), d.graph(2 * k) = static_cast<int>(t[k - 1][1]);
    iq(k) = k;
  }
}

TEST(QuadBlocks, DecompositionSplitsAndRegroups) {
  // x1^2 + x2^2 + x3^2 + x1 x2 + x4 x5: components {x1, x2}, {x3}, {x4, x5}.
  Array1<int> iq, jq;
  terms({{1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {1, 2, 1}, {4, 5, 1}}, iq);
  size(jq, 5);
  const int vars[] = {1, 2, 3, 4, 5};
  for (int k = 1; k <= 5; ++k) jq(k) = vars[k - 1];
  int ncomp = 0, maxsize = 0;
  zannlpisconvexquaddecomp_(5, 0, 5, 0, ncomp, maxsize, iq, jq);
  ASSERT_EQ(ncomp, 3);
  EXPECT_EQ(maxsize, 2);
  EXPECT_EQ(d.compn(1), 2);
  EXPECT_EQ(d.compt(1), 3);
  EXPECT_EQ(d.compn(2), 1);
  EXPECT_EQ(d.compt(2), 1);
  EXPECT_EQ(d.compn(3), 2);
  EXPECT_EQ(d.compt(3), 1);
  const int grouped[] = {1, 2, 3, 4, 5}, positions[] = {1, 2, 4, 3, 5};
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(jq(k), grouped[k - 1]) << k;
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(iq(k), positions[k - 1]) << k;
  // The graph moved with the terms: term 3 is now x1 x2.
  EXPECT_EQ(d.graph(5), 1);
  EXPECT_EQ(d.graph(6), 2);
}

TEST(QuadBlocks, ComponentTermsAtOnePlaceAdd) {
  // x3 x1 and x1 x3 are the same place, where their halves add: -1 on top of unit squares
  // gives eigenvalues 0, 1 and 2; -1.5 each gives -1.5 there and a negative eigenvalue,
  // which a place that kept only the later term (-0.75) would hide.
  Array1<int> iq, jq, hq;
  terms({{1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {3, 1, -1}, {1, 3, -1}}, iq);
  size(jq, 3), size(hq, 5);
  jq(1) = 3, jq(2) = 1, jq(3) = 2;
  bool onbox = false;
  EXPECT_EQ(zannlpisconvexcompneg_(3, 0, 0, 5, 0, iq, jq, hq, onbox), 0);
  EXPECT_EQ(jq(1), 1);
  EXPECT_EQ(jq(3), 3);  // sorted
  EXPECT_EQ(hq(4), 1 + 3 * 2 / 2);
  EXPECT_EQ(hq(5), hq(4));
  d.alin(4) = d.alin(5) = -1.5;
  EXPECT_EQ(zannlpisconvexcompneg_(3, 0, 0, 5, 0, iq, jq, hq, onbox), 1);
}

TEST(QuadBlocks, TooManyTermsGivesUp) {
  Array1<int> iq, jq, hq;
  bool onbox = false;
  EXPECT_EQ(zannlpisconvexcompneg_(3, 0, 0, 50001, 0, iq, jq, hq, onbox), -1);
}

// Good fixing sets over 4 original variables: only minimal sets are kept, and a node is
// covered when it fixes every variable of a stored set.
TEST(QuadBlocks, GoodSetsStayMinimal) {
  d.norig = 4;
  size(d.mark, 4), size(d.markvars, 4);
  d.numgood = 0;
  auto fixing = [](std::vector<int> on) {
    for (int j = 1; j <= 4; ++j) d.mark(j) = d.markvars(j) = 0;
    for (int j : on) d.markvars(j) = 1;
  };
  int ok = 0;
  fixing({1, 2, 3});
  zannlpisconvexadd2goodlist_(ok);
  EXPECT_EQ(ok, 1);
  fixing({4});
  zannlpisconvexadd2goodlist_(ok);
  EXPECT_EQ(d.numgood, 2);
  fixing({1, 2});
  zannlpisconvexadd2goodlist_(ok);
  ASSERT_EQ(d.numgood, 2);  // {1, 2, 3} gave way to {1, 2}
  EXPECT_EQ(d.goodlist(1 * 4 + 3), 0);
  fixing({1, 3});
  EXPECT_FALSE(zannlpisconvexgoodcovered_());
  fixing({1, 2, 4});
  EXPECT_TRUE(zannlpisconvexgoodcovered_());
  d.mark(3) = 0, d.markvars(1) = 0, d.mark(1) = 1;  // fixed for good counts too
  EXPECT_TRUE(zannlpisconvexgoodcovered_());
  zannlpisconvexfree_();
}

}  // namespace
