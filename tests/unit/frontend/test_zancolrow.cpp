// Column and row records, their operations and the row clean-up.
#include <gtest/gtest.h>

#include <string>

#include "fe_harness.h"
#include "frontend/zanbuild.h"
#include "frontend/zansymtab.h"

namespace {

// Exercises the column and row tables through their free functions and checks the global counters
// and lists behind them. The tables are shared state, so the fixture resets them before it creates
// the hash table and the column list, and resets them again after the test. The exit callback
// throws fetest::Stop, which lets a test catch a fatal lookup error and read its status. The
// clean-up functions work on the same rows in sequence, each seeing what the one before left
// behind.
class Tables : public ::testing::Test {
 protected:
  void SetUp() override {
    fetest::enter_scratch_directory();
    zanfrontendreset();
    global_zanexitcb = fetest::throwing_exit;
    createhashvlist();
  }
  void TearDown() override { zanfrontendreset(); }
};

TEST_F(Tables, ColumnDefaultsAndMarks) {
  zancolumn* c = add_col("x");
  EXPECT_EQ(c->index, 1);
  EXPECT_EQ(c->lower, -1e51);
  EXPECT_EQ(c->upper, 1e51);
  EXPECT_EQ(c->priority, 1.0);
  EXPECT_EQ(c->start, -111111);
  EXPECT_EQ(c->integer, 0);
  c->lower = -5;
  makepos(c);
  EXPECT_EQ(c->lower, 0);
  makeint(c);
  makebin(c);
  // Both makeint and makebin were called on the same column, yet the count is 1: a column that is
  // already integer is not counted again.
  EXPECT_EQ(numint, 1);
  EXPECT_EQ(c->upper, 1);
}

TEST_F(Tables, SeventyThousandColumnsByNumberAndName) {
  for (int i = 1; i <= 70000; ++i) add_col(("c" + std::to_string(i)).c_str());
  EXPECT_EQ(colindex, 70000);
  // 2^16 = 65536 entries are too few for 70000 columns, so the list must have grown once to 2^17 =
  // 131072.
  EXPECT_EQ(vl->logsize, 17);
  EXPECT_STREQ(get_ind_col(70000)->name, "c70000");
  // Index 65537 is the first one past the original size, where a wrong step in the growth would
  // show.
  EXPECT_STREQ(get_ind_col(65537)->name, "c65537");
  EXPECT_EQ(get_ind_col(70001), nullptr);
  EXPECT_EQ(vart->logsize, 17);   // more names than 65536 buckets
  EXPECT_EQ(get_old_col("c12345")->index, 12345);
}

TEST_F(Tables, ANewRunStartsFromEmptyTablesOfTheFirstSize) {
  // Both tables have to outgrow their first size here, otherwise the checks for 16 below would
  // pass even if the reset kept the old tables.
  for (int i = 1; i <= 70000; ++i) add_col(("c" + std::to_string(i)).c_str());
  add_row("r");
  zanfrontendreset();
  createhashvlist();
  EXPECT_EQ(colindex, 0);
  EXPECT_EQ(vart->logsize, 16);
  EXPECT_EQ(vart->count, 0U);
  EXPECT_EQ(vl->logsize, 16);
  // The list is circular, so an empty one has its head pointing to itself.
  EXPECT_EQ(vl->next, vl);
  EXPECT_EQ(get_old_col("c5"), nullptr);
  EXPECT_EQ(get_old_row("r"), nullptr);
  EXPECT_EQ(get_ind_col(1), nullptr);
  EXPECT_EQ(add_col("c5")->index, 1);
  EXPECT_EQ(get_old_col("c5")->index, 1);
}

TEST_F(Tables, DeclaredTwiceIsOneColumn) {
  vlist* a = createdeclist(nullptr, "x");
  vlist* b = createdeclist(nullptr, "x");
  EXPECT_EQ(colindex, 1);
  EXPECT_EQ(*vlindex(a, 0), *vlindex(b, 0));
  vlfree(a);
  vlfree(b);
}

TEST_F(Tables, BoundOperations) {
  add_col("x");
  // The sign of the first argument picks the bound: 1 sets the upper, -1 the lower.
  EXPECT_EQ(set_col_bnd(1, "x", 4), 4);
  EXPECT_EQ(set_col_bnd(-1, "x", -2), -2);
  set_col_bnd(0, "x", 99);   // other sides change nothing
  EXPECT_EQ(get_col("x")->upper, 4);
  EXPECT_EQ(get_col("x")->lower, -2);
  set_col_intpr("x", 3);
  set_col_start("x", 0.25);
  EXPECT_EQ(get_col("x")->priority, 3);
  EXPECT_EQ(get_col("x")->start, 0.25);
}

TEST_F(Tables, UnknownColumnAndRowAreErrors) {
  zanio::startcapture(zanio::kStderr);
  // Starting from -1 makes the status check fail if the lookup returns normally instead of
  // stopping.
  int status = -1;
  try {
    get_col("nosuch");
  } catch (const fetest::Stop& s) {
    status = s.status;
  }
  EXPECT_EQ(status, 3);
  EXPECT_EQ(zanio::endcapture(zanio::kStderr),
            "ERROR: Illegal variable in line 1\nZANTRO: Syntax error.  Execution will stop \n");
  zanio::startcapture(zanio::kStderr);
  status = -1;
  try {
    get_row("nosuch");
  } catch (const fetest::Stop& s) {
    status = s.status;
  }
  EXPECT_EQ(status, 3);
  EXPECT_EQ(zanio::endcapture(zanio::kStderr),
            "ERROR: Illegal equation in line 1\nZANTRO: Syntax error.  Execution will stop \n");
}

TEST_F(Tables, LookupModes) {
  EXPECT_EQ(lookup_col("x", 0, 0), nullptr);
  // With a third argument of 1 an unknown name is created; with 0 it yields null.
  zancolumn* c = lookup_col("x", 1, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(lookup_col("x", 1, 1), c);
  EXPECT_EQ(lookup_row(eqt, "r", 0, 0), nullptr);
  zanrow* r = lookup_row(eqt, "r", 1, 0);
  EXPECT_EQ(r->index, 1);
  EXPECT_EQ(get_old_row("r"), r);
}

TEST_F(Tables, AuxiliaryNames) {
  char* n = name_file("zan_var", 12);
  EXPECT_STREQ(n, "zan_var12");
  // The caller owns the returned name and releases it with free.
  std::free(n);
  n = name_file("zan_var", 2147483647);
  EXPECT_STREQ(n, "zan_var2147483647");
  std::free(n);
}

TEST_F(Tables, CleanUpDropsUndefinedMovesRelaxationKeepsConvex) {
  set_row("plain", 0);
  set_row("undefined", 0);
  set_row("relax", 1);
  set_row("both", 1);
  // The kinds of repeated declarations combine: 1 and then 2 give 3.
  set_row("both", 2);
  int defined = 0;
  for (const char* n : {"plain", "relax", "both"}) get_old_row(n)->definition = &defined;
  zanio::startcapture(zanio::kStderr);
  zandeleteundefinedrows();
  EXPECT_EQ(zanio::endcapture(zanio::kStderr),
            "warning: constraint undefined not defined, declaration ignored\n");
  EXPECT_EQ(rowindex, 3);
  EXPECT_EQ(get_old_row("undefined"), nullptr);
  zanmoverelaxrows();
  EXPECT_EQ(rowindex, 2);
  EXPECT_EQ(get_old_row("relax"), nullptr);
  EXPECT_NE(get_old_relrow("relax"), nullptr);
  EXPECT_STREQ(get_ind_row(1)->name, "plain");
  EXPECT_STREQ(get_ind_row(2)->name, "both");   // kind 3 stays a row and is listed as convex
  EXPECT_EQ(get_ind_row(3), nullptr);
  EXPECT_STREQ(get_ind_row_type(1, 2)->name, "both");
  zanmoveeliminatedrows();   // no presolve: nothing is eliminated
  EXPECT_EQ(rowindex, 2);
  // The rows were numbered plain 1, undefined 2, relax 3, both 4. Removing two of them puts "both"
  // at position 2 while its index field still says 4.
  EXPECT_EQ(get_ind_row(2)->index, 4);   // indices are kept until renumbered
  zansetcorrectindices();
  EXPECT_EQ(get_ind_row(2)->index, 2);
}

TEST_F(Tables, RowOfUnknownListType) {
  zanio::startcapture(zanio::kStderr);
  EXPECT_EQ(get_ind_row_type(1, 1), nullptr);
  EXPECT_EQ(zanio::endcapture(zanio::kStderr), "cannot index row of this type\n");
}

struct DivCase { const char* name; double a, b, want; };
// A zero divisor gives a huge finite value instead of an infinity: -1e51 for a negative numerator,
// 1e51 otherwise, so 0 / 0 counts as positive.
const DivCase kDivs[] = {
    {"ordinary", 6, 3, 2},
    {"negative_over_zero", -3, 0, -1e51},
    {"zero_over_zero", 0, 0, 1e51},
    {"positive_over_zero", 2, 0, 1e51},
    {"negative_divisor", 1, -4, -0.25},
};
class SafeDiv : public ::testing::TestWithParam<DivCase> {};
TEST_P(SafeDiv, Value) { EXPECT_EQ(safe_div(GetParam().a, GetParam().b), GetParam().want); }
INSTANTIATE_TEST_SUITE_P(Frontend, SafeDiv, ::testing::ValuesIn(kDivs),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
