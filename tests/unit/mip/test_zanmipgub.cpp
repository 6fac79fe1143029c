// GUB rows: the literals of each class, the two incidence lists and the adjacency test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mip_test_util.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/mip/zanmipgub.h"
#include "newsolver/mip/zanmipstruct.h"

namespace {

using miptest::kInf;
using miptest::Model;
using miptest::Row;

constexpr int kBins = 3;  // binaries of every model here; literal kBins + k is x_k = 0

struct LiteralCase {
  const char* name;
  Row row;
  std::vector<int> literals;
};

// Literals follow from replacing x_k by 1 - y_k wherever that gives an at-most-one form, y_k being
// literal 3 + k. For example x1 + x2 + x3 >= 2 becomes y1 + y2 + y3 <= 1, hence 4, 5, 6; and -x1 +
// x2 + x3 = 1 becomes x1 + y2 + y3 = 1, hence 1, 5, 6.
const LiteralCase kLiterals[] = {
    {"packing", {{{1, 1}, {2, 1}, {3, 1}}, -kInf, 1}, {1, 2, 3}},
    {"packing_with_a_complement", {{{1, 1}, {2, -1}}, -kInf, 0}, {1, kBins + 2}},
    {"partition", {{{1, 1}, {2, 1}, {3, 1}}, 1, 1}, {1, 2, 3}},
    {"cover_of_complements", {{{1, 1}, {2, 1}, {3, 1}}, 2, kInf}, {kBins + 1, kBins + 2, kBins + 3}},
    {"partition_of_complements", {{{1, -1}, {2, 1}, {3, 1}}, 1, 1}, {1, kBins + 2, kBins + 3}},
};

class GubRows : public miptest::Fresh {};

class GubLiterals : public miptest::FreshWith<LiteralCase> {};

TEST_P(GubLiterals, RowListHoldsTheLiteralsAtMostOneOfWhichIsTrue) {
  const LiteralCase& c = GetParam();
  miptest::assemble(Model({1, 1, 1}, {c.row}));
  ASSERT_EQ(zanmipgubstruct.gubrowcounts, 1);
  EXPECT_EQ(miptest::gubliterals(1), c.literals);
  for (int l : c.literals) {
    const ZanMipGubStruct& g = zanmipgubstruct;
    // The model has one row, so the literal's own list must hold exactly one entry; the assertion
    // stops the test before an empty list is read below.
    ASSERT_EQ(g.gubcbeg(l + 1) - g.gubcbeg(l), 1) << l;
    EXPECT_EQ(g.gubcind(g.gubcbeg(l)), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Mip, GubLiterals, ::testing::ValuesIn(kLiterals),
                         [](const auto& i) { return std::string(i.param.name); });

// Adjacency means sharing a GUB row and is not transitive: 1 and 3 both meet 2, yet not each
// other. A literal is adjacent to itself only if some row holds it.
TEST_F(GubRows, TwoRowsSharingALiteral) {
  miptest::assemble(Model({1, 1, 1}, {{{{1, 1}, {2, 1}}, -kInf, 1}, {{{2, 1}, {3, 1}}, -kInf, 1}}));
  const ZanMipGubStruct& g = zanmipgubstruct;
  ASSERT_EQ(g.gubrowcounts, 2);
  ASSERT_EQ(g.gubcbeg(3) - g.gubcbeg(2), 2);
  EXPECT_EQ(g.gubcind(g.gubcbeg(2)), 1);
  EXPECT_EQ(g.gubcind(g.gubcbeg(2) + 1), 2);
  EXPECT_TRUE(gubadjcheck_(1, 2));
  EXPECT_TRUE(gubadjcheck_(2, 1));
  EXPECT_TRUE(gubadjcheck_(2, 3));
  EXPECT_FALSE(gubadjcheck_(1, 3));
  EXPECT_TRUE(gubadjcheck_(2, 2));
  EXPECT_FALSE(gubadjcheck_(1, kBins + 1));  // a literal in no GUB row
  EXPECT_FALSE(gubadjcheck_(kBins + 1, kBins + 1));
  EXPECT_FALSE(gubadjcheck_(0, 1));
  // One past the last entry: the lists start at 1 and literals 1, 2, 3 take 1 + 2 + 1 = 4 places.
  EXPECT_EQ(g.gubcbeg(2 * kBins + 1), 5);
}

// Sides 1 and 0.5 cross, so row 1 stays empty but keeps its number, and the second row is still
// number 2.
TEST_F(GubRows, ARowWithCrossingSidesTakesANumberWithoutLiterals) {
  miptest::assemble(Model({1, 1, 1}, {{{{1, 1}, {2, 1}}, 1, 0.5}, {{{2, 1}, {3, 1}}, -kInf, 1}}));
  const ZanMipGubStruct& g = zanmipgubstruct;
  ASSERT_EQ(g.gubrowcounts, 2);
  EXPECT_TRUE(miptest::gubliterals(1).empty());
  EXPECT_EQ(miptest::gubliterals(2), (std::vector<int>{2, 3}));
  EXPECT_FALSE(gubadjcheck_(1, 2));
  EXPECT_TRUE(gubadjcheck_(3, 2));
}

TEST_F(GubRows, WithoutGubRowsNoLiteralsAreAdjacent) {
  miptest::assemble(Model({1, 1, 1}, {{{{1, 3}, {2, 2}}, -kInf, 4}}));
  EXPECT_EQ(zanmipgubstruct.gubrowcounts, 0);
  // The start array is never sized here, so the adjacency test has to answer without indexing it.
  EXPECT_EQ(zanmipgubstruct.gubcbeg.size(), 0);
  EXPECT_FALSE(gubadjcheck_(1, 1));
  EXPECT_FALSE(gubadjcheck_(1, 2));
}

TEST_F(GubRows, AListsFailureLeavesNoGubRows) {
  const Model m({1, 1, 1}, {{{{1, 1}, {2, 1}}, -kInf, 1}});
  miptest::classify(m);
  // The limit of 0 makes the allocation fail; it is set after classification so that only building
  // the lists meets it.
  zanspace.intlengthlimit = 0;
  zanio::startcapture(zanio::kScreen);
  zanmipgubinit2_(m.form());
  const std::string out = zanio::endcapture(zanio::kScreen);
  zanspace.intlengthlimit = -1;
  EXPECT_NE(out.find("Not enough memory to allocate miprel structures"), std::string::npos);
  EXPECT_EQ(zanmipgubstruct.gubrowcounts, 0);
  EXPECT_FALSE(gubadjcheck_(1, 2));
}

}  // namespace
