// The MIP layer as the problem build assembles it for real models: the classes of their rows,
// the knapsack and GUB rows, and the limits the hand-over receives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../search/model_harness.h"
#include "mip_test_util.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/mip/zanmipgub.h"
#include "newsolver/mip/zanmipknap.h"
#include "newsolver/mip/zanmipstruct.h"

namespace {

std::string fixture(const std::string& name) {
  std::ifstream f(std::filesystem::path(ZANTRO_MODELS) / name);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The linear row of the layer whose columns are exactly these, or 0.
int rowwith(const std::vector<int>& columns) {
  const ZanSpace& s = zanspace;
  for (int i = 1; i <= zanmipstruct.numrows - 1; ++i) {
    std::vector<int> got;
    for (int p = s.ialin(i); p < s.ialin(i + 1); ++p) got.push_back(s.jalin(p));
    if (got == columns) return i;
  }
  return 0;
}

TEST(MipModel, KnapsackModelHasAKnapsackRowAndALink) {
  bool checked = false;
  ASSERT_TRUE(searchmodel::runinside(fixture("mip_knapsack.zan"), [&](searchmodel::Problem&) {
    const ZanMipStruct& p = zanmipstruct;
    ASSERT_EQ(p.numbins, 3);  // y1, y2, y3 are the first columns; x follows
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(p.imap(k), k);
    const int cap = rowwith({1, 2, 3}), link = rowwith({1, 4});
    ASSERT_GT(cap, 0);
    ASSERT_GT(link, 0);
    EXPECT_EQ(p.rowtype(cap), 'L');
    EXPECT_EQ(p.rowclass(cap), 'G');
    EXPECT_EQ(p.rowclass(link), 'J');
    EXPECT_EQ(zanmipgubstruct.gubrowcounts, 0);
    ASSERT_EQ(zanmipknapstruct.knaprowcounts, 1);
    const miptest::KnapRow r = miptest::knaprow(1);
    EXPECT_EQ(r.literals, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(r.coefs, (std::vector<int>{3, 4, 4}));  // 3 y1 + 4 y2 + 4 y3 <= 7
    EXPECT_EQ(r.rhs, 7);
    EXPECT_TRUE(r.active);
    EXPECT_EQ(zannlpcore::s.mmipcut, 1000);
    EXPECT_EQ(zannlpcore::s.nemipcut, 1000 * p.numcols);
    EXPECT_EQ(zanspace.miprel, 4);  // the family takes part in the search
    checked = true;
  }));
  EXPECT_TRUE(checked);
}

TEST(MipModel, PackingModelHasThreeGubRows) {
  bool checked = false;
  ASSERT_TRUE(searchmodel::runinside(fixture("mip_gub.zan"), [&](searchmodel::Problem&) {
    const ZanMipStruct& p = zanmipstruct;
    ASSERT_EQ(p.numbins, 4);
    const int pick = rowwith({1, 2, 3}), pack = rowwith({3, 4}), cover = rowwith({1, 4});
    ASSERT_GT(pick * pack * cover, 0);
    EXPECT_EQ(p.rowclass(pick), 'A');
    EXPECT_EQ(p.rowclass(pack), 'B');
    EXPECT_EQ(p.rowclass(cover), 'D');
    ASSERT_EQ(zanmipgubstruct.gubrowcounts, 3);
    EXPECT_EQ(zanmipknapstruct.knaprowcounts, 0);
    // At most one of y3 and y4; one of y1 and y4 is 1, so not both are 0.
    EXPECT_TRUE(gubadjcheck_(3, 4));
    EXPECT_TRUE(gubadjcheck_(4 + 1, 4 + 4));
    EXPECT_FALSE(gubadjcheck_(1, 4));
    checked = true;
  }));
  EXPECT_TRUE(checked);
}

}  // namespace
