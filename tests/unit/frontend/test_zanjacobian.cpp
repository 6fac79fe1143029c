// Solver orders, position maps and structure queries; dependency records of the auxiliaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/zandeplist.h"
#include "frontend/zanjacobian.h"
#include "frontend/zansparse.h"
#include "frontend/zansymtab.h"

namespace {

/// A 3 x 3 column-major matrix with entries (1,1) (2,1) (3,2) (1,3) (2,3), values 1..5.
zansparse* sample() {
  // The starts {1, 3, 4, 6} are one-based: column 1 owns entries 1 and 2, column 2 entry 3, column
  // 3 entries 4 and 5; the final 6 is one past the end.
  return zansparsestruct(nullptr, 1, 3, 3, {1, 2, 3, 4, 5}, {1, 3, 4, 6}, {1, 2, 3, 1, 2});
}

struct OrderCase {
  const char* name;
  std::vector<int> conind, objind, rowflags;   // rowflags[0] is the objective
  std::vector<int> order, roworder;
  // nnobj and nnjac are lengths of leading column blocks, not numbers of flagged columns: in the
  // third case columns 1 and 3 are flagged for the constraints, but column 2 of the objective goes
  // first, so nnjac is 3.
  int nnobj, nnjac, nncon;
};
// In the second case column 3 is flagged for both objective and constraints and leads, column 2 is
// flagged for the constraints only and follows, and column 1 comes last. Row 3 is the only flagged
// row and moves to the front: 3, 1, 2.
const OrderCase kOrders[] = {
    {"nothing_nonlinear_keeps_the_identity", {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 0},
     {1, 2, 3}, {1, 2, 3}, 0, 0, 0},
    {"objective_and_constraint_variable_leads", {0, 1, 1}, {0, 0, 1}, {1, 0, 0, 1},
     {3, 2, 1}, {3, 1, 2}, 1, 2, 1},
    {"constraint_only_variables_follow", {1, 0, 1}, {0, 1, 0}, {0, 1, 1, 0},
     {2, 1, 3}, {1, 2, 3}, 1, 3, 2},
};
class SolverOrder : public ::testing::TestWithParam<OrderCase> {};
TEST_P(SolverOrder, NonlinearVariablesAndRowsFirst) {
  const OrderCase& c = GetParam();
  zansparse* a = sample();
  std::vector<int> order, roworder;
  int o = -1, j = -1, r = -1;
  zansparse* b = zanmovenonlinearities(a, c.conind.data(), c.objind.data(), c.rowflags.data(),
                                       3, 3, order, roworder, o, j, r);
  EXPECT_EQ(order, c.order);
  EXPECT_EQ(roworder, c.roworder);
  EXPECT_EQ(o, c.nnobj);
  EXPECT_EQ(j, c.nnjac);
  EXPECT_EQ(r, c.nncon);
  // Every entry lands at its new place: B(i, j) = A(roworder(i), order(j)).
  const std::vector<int> rto = zaninverseorder(roworder), cto = zaninverseorder(order);
  for (int col = 1; col <= 3; ++col) {
    const std::vector<int>& s = zanstarts(*a);
    for (int e = s[std::size_t(col - 1)]; e < s[std::size_t(col)]; ++e) {
      const int row = zanminor(*a)[std::size_t(e - 1)];
      // The inverse orders turn an old index into its new place. In the second case roworder {3,
      // 1, 2} has the inverse {2, 3, 1}, so the value 3 at (3,2) is looked for in row 1, column 2.
      const int nc = cto[std::size_t(col - 1)], nr = rto[std::size_t(row - 1)];
      const std::vector<int>& bs = zanstarts(*b);
      bool found = false;
      for (int f = bs[std::size_t(nc - 1)]; f < bs[std::size_t(nc)]; ++f)
        found |= zanminor(*b)[std::size_t(f - 1)] == nr &&
                 b->values[std::size_t(f - 1)] == a->values[std::size_t(e - 1)];
      EXPECT_TRUE(found) << row << "," << col;
    }
    const std::vector<int>& bs = zanstarts(*b);
    // Row numbers have to rise strictly within each column of the result; starting one past the
    // column start gives the first compared entry a predecessor.
    for (int f = bs[std::size_t(col - 1)] + 1; f < bs[std::size_t(col)]; ++f)
      EXPECT_LT(zanminor(*b)[std::size_t(f - 2)], zanminor(*b)[std::size_t(f - 1)]);
  }
  zanfreesparse(a);
  zanfreesparse(b);
}
INSTANTIATE_TEST_SUITE_P(Orders, SolverOrder, ::testing::ValuesIn(kOrders),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(PositionMaps, SortedMatrixGivesInverseMaps) {
  zansparse* a = sample();
  std::array<std::vector<int>, 2> maps;
  zancomputeoffsets(*a, maps);
  ASSERT_EQ(maps[0].size(), 5u);
  for (int k = 0; k < 5; ++k) {
    // maps[0] takes a position by columns to its position by rows and maps[1] takes it back, both
    // zero-based, so applying them in turn returns k.
    EXPECT_EQ(maps[1][std::size_t(maps[0][std::size_t(k)])], k);
  }
  // By rows the entries come as (1,1) (1,3) (2,1) (2,3) (3,2): positions 0 3 1 4 2 by columns.
  EXPECT_EQ(maps[1], (std::vector<int>{0, 3, 1, 4, 2}));
  EXPECT_EQ(maps[0], (std::vector<int>{0, 2, 4, 1, 3}));
  EXPECT_EQ(a->values, (std::vector<double>{1, 2, 3, 4, 5}));
  zanfreesparse(a);
}

TEST(PositionMaps, UnpermuteGivesStoragePositionsInOriginalColumnOrder) {
  // One row with solver columns 1, 2, 3 that are the original columns 3, 1, 2.
  zansparse* a = zansparsestruct(nullptr, 0, 1, 3, {7, 8, 9}, {1, 4}, {1, 2, 3});
  const int order[] = {3, 1, 2};
  // Original column 1 is solver column 2, stored at position 2; original 2 is at 3 and original 3
  // at 1.
  EXPECT_EQ(zanunpermutevar(a, order), (std::vector<int>{2, 3, 1}));
  zanfreesparse(a);
}

TEST(StructureQueries, RowsOfTheStoredMatrices) {
  // The matrices of an earlier build in this process are not this test's.
  borigrow = zanfreesparse(borigrow);
  bonrow = zanfreesparse(bonrow);
  borigrow = zansparsestruct(nullptr, 0, 2, 3, {1, 1, 1}, {1, 3, 4}, {1, 3, 2});
  int count = -1;
  const int* cols = zanrowvar(1, count, 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(cols[1], 3);
  EXPECT_EQ(zanrowvar(3, count, 0), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(zanrowvar(1, count, 1), nullptr);   // no nonlinear block
  int got[3] = {0, 0, 0};
  zanqueryrow_(2, count, got);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(got[0], 2);
  borigrow = zanfreesparse(borigrow);
}

class Dependencies : public ::testing::Test {
 protected:
  // zandeplist is not passed the number of columns, which comes from the global colindex, so the
  // fixture sets 5 and puts the old value back for other tests.
  void SetUp() override { saved = colindex; colindex = 5; }
  void TearDown() override { colindex = saved; }
  int saved = 0;
};

TEST_F(Dependencies, WithoutRelationsEveryColumnIsIndependentAndMapsAreIdentities) {
  std::vector<zandeprecord> records;
  int count = 0;
  zandeplist(records, count, {}, {}, {}, {});
  EXPECT_EQ(count, 5);
  for (const zandeprecord& r : records) EXPECT_EQ(r.kind, zandepkind::kIndependent);
  std::vector<int> f, b;
  int reduced = 0;
  indexvar(count, reduced, f, b);
  EXPECT_EQ(reduced, 5);
  EXPECT_EQ(f, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(b, f);
}

TEST_F(Dependencies, RelationsDefineTheirResultsAndBilinearOwnsItsHighestVariable) {
  const int lx[] = {1}, ly[] = {3};
  const int mx[] = {2}, my[] = {4};
  const double mp[] = {2.5};
  const int bx[] = {5}, by[] = {2}, bw[] = {1};   // 1 = 5 * 2: the ratio 5 = 1 / 2
  std::vector<zandeprecord> records;
  int count = 0;
  zandeplist(records, count, {1, lx, ly, nullptr, nullptr}, {},
             {1, mx, my, nullptr, mp}, {1, bx, by, bw, nullptr});
  EXPECT_EQ(records[2].kind, zandepkind::kLog);
  EXPECT_EQ(records[2].first, 1);
  EXPECT_EQ(records[3].kind, zandepkind::kMonomial);
  EXPECT_EQ(records[3].parameter, 2.5);
  // Column 5 is the highest of 1, 2 and 5, so its record takes the bilinear relation; third holds
  // the product column 1.
  EXPECT_EQ(records[4].kind, zandepkind::kBilinear);
  EXPECT_EQ(records[4].third, 1);
  EXPECT_EQ(records[0].kind, zandepkind::kIndependent);
  std::vector<int> f, b;
  int out = -1;
  indexvarreduced(records, count, out, f, b);
  EXPECT_EQ(out, 0);
  // Columns 1 and 2 are defined by no relation and get 1; columns 3, 4 and 5 own the log, monomial
  // and bilinear relations and get 0.
  EXPECT_EQ(f, (std::vector<int>{1, 1, 0, 0, 0}));
}

}  // namespace
