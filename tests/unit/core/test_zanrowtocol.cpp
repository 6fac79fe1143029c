/*
 * Converts small sparse matrices from row to column order in place and compares all three arrays
 * with hand-made results, then checks the debug trace of the same routine. A last test covers the
 * basis length reported when no basis is kept.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_test_util.h"
#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"

namespace {

// Indices count from 1: row i owns the entries ia(i) to ia(i+1) - 1, and ja holds their columns.
// After the conversion ia holds column starts and ja holds rows.
struct Csr {
  std::vector<double> a;
  std::vector<int> ia, ja;
};

struct RowToColCase {
  const char* name;
  int m, n;
  Csr in, out;
};
// In the first case column 1 holds 7 from row 2, and column 2 holds 5 and 9 from rows 1 and 2, so
// the starts are 1, 2, 4. An empty column repeats its start, as in 1, 2, 2, 4.
const RowToColCase kCases[] = {
    // rows {1: (2, 5)} and {2: (1, 7), (2, 9)}
    {"two_by_two", 2, 2, {{5, 7, 9}, {1, 2, 4}, {2, 1, 2}}, {{7, 5, 9}, {1, 2, 4}, {2, 1, 2}}},
    // an empty middle column and an empty row
    {"empty_column_and_row", 3, 3, {{1, 2, 3}, {1, 3, 3, 4}, {1, 3, 3}},
     {{1, 2, 3}, {1, 2, 2, 4}, {1, 1, 3}}},
};
class RowToCol : public ::testing::TestWithParam<RowToColCase> {};

TEST_P(RowToCol, GivesColumnsWithIncreasingRows) {
  const RowToColCase& c = GetParam();
  Csr m = c.in;
  const int ne = static_cast<int>(m.a.size());
  // The column starts overwrite the row starts, so ia needs room for the longer of the two lists.
  m.ia.resize(static_cast<std::size_t>(std::max(c.m, c.n) + 1));
  std::vector<double> w1(static_cast<std::size_t>(ne));
  std::vector<int> w2(static_cast<std::size_t>(ne)), w3(static_cast<std::size_t>(c.n + 1));
  zanrowtocol_(m.a.data(), m.ia.data(), m.ja.data(), c.m, c.n, ne, 0, 90, w1.data(),
               w2.data(), w3.data());
  m.ia.resize(static_cast<std::size_t>(c.n + 1));
  EXPECT_EQ(m.a, c.out.a);
  EXPECT_EQ(m.ia, c.out.ia);
  EXPECT_EQ(m.ja, c.out.ja);
}
INSTANTIATE_TEST_SUITE_P(Zanrowtocol, RowToCol, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Zanrowtocol, TracesItsSizesAtDebugLevel40) {
  std::vector<double> a = {5, 7, 9}, w1(3);
  std::vector<int> ia = {1, 2, 4}, ja = {2, 1, 2}, w2(3), w3(3);
  zanio::startcapture(90);
  zanrowtocol_(a.data(), ia.data(), ja.data(), 2, 2, 3, 40, 90, w1.data(), w2.data(),
               w3.data());
  const std::vector<std::string> lines = zantest::splitLines(zanio::endcapture(90));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], " >>> entered zanrowtocol");
  EXPECT_EQ(lines[1], " >>> input to rowtocol");
  // Compared as tokens, so the width of the number field does not matter.
  EXPECT_EQ(zantest::tokens(lines[2]), std::vector<std::string>({">>>", "m", "=", "2"}));
  EXPECT_EQ(zantest::tokens(lines[4]), std::vector<std::string>({">>>", "ne", "=", "3"}));
  EXPECT_EQ(lines[5], " >>> exiting zanrowtocol");
}

TEST(Zannlpbasis, NoStoredBasisWithoutLinearRelaxations) {
  zanspace.nlpdolin = 0;
  int baslen = -1;
  zannlpbasis_(1, baslen);
  EXPECT_EQ(baslen, 0);
  zanspace.nlpdolin = 1;
  zannlpbasis_(0, baslen);
  EXPECT_EQ(baslen, 0);  // baskp 0: no basis is kept
  // Resets the option part of the global state for the tests that follow.
  static_cast<ZanOptions&>(zanspace) = {};
}

}  // namespace
