// Problem-matrix file of "-f" mode: the whole file of a model without objective, byte for byte,
// and the row lists with their conversion to a matrix by columns.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "fe_harness.h"
#include "frontend/zanmatrixfile.h"
#include "frontend/zanoptions.h"
#include "frontend/zanrows.h"
#include "frontend/zansymtab.h"
#include "frontend/zanterm.h"

namespace {

std::string slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream all;
  // If the file cannot be opened, nothing is inserted and the result is an empty string, so a
  // missing file shows up as a mismatch in the comparison.
  all << in.rdbuf();
  return all.str();
}

class MatrixFile : public ::testing::Test {
 protected:
  void SetUp() override { fetest::enter_scratch_directory(); }
};

struct FileCase {
  const char* name;
  const char* model;
  const char* file;   ///< the whole problem-matrix file
  const char* err;
};

const FileCase kFiles[] = {
    {"declared_rows_without_definitions",
     "VARIABLES x, y;\nBINARY_VARIABLES z;\nEQUATIONS e1, e2;\n",
     "problem\n2 3 1\n1\n0\n\n\n1 1 1 1 \n-1e+51 -1e+51 \n1e+51 1e+51 \n-1e+51 -1e+51 0 \n"
     "1e+51 1e+51 1 \n0 0 0 \n* the starting solution \n"
     "-111111.000000 -111111.000000 -111111.000000 \n",
     "zantro: syntax error on line 4\n\nProblem with the row form of constraint matrix\n"
     "ZANTRO: Syntax error\n"},
    {"no_rows_gives_empty_side_lines",
     "OPTIONS { proname: \"mine\"; }\nVARIABLES x;\nLOWER_BOUNDS { x: -2; }\n"
     "UPPER_BOUNDS { x: 4.5; }\n",
     "mine\n0 1 0\n1\n0\n\n\n1 1 \n\n\n-2 \n4.5 \n0 \n* the starting solution \n"
     "-111111.000000 \n",
     "zantro: syntax error on line 5\nZANTRO: Syntax error\n"},
};

class MatrixFileCases : public ::testing::TestWithParam<FileCase> {
 protected:
  void SetUp() override { fetest::enter_scratch_directory(); }
};

TEST_P(MatrixFileCases, WritesTheWholeFile) {
  const FileCase& c = GetParam();
  fetest::write_file("f.zan", c.model);
  fetest::RunResult r = fetest::run_args({"-f", "f.zan"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, c.err);
  EXPECT_NE(r.out.find("\n Output in file f.prob \n"), std::string::npos) << r.out;
  EXPECT_EQ(slurp("f.prob"), c.file);
  EXPECT_EQ(coeff, nullptr);   // released by the writer
  EXPECT_EQ(qu, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Frontend, MatrixFileCases, ::testing::ValuesIn(kFiles),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(MatrixFile, ScreenShowsTheOptionsFileThenTheMatrixFile) {
  fetest::write_file("f.zan", kFiles[0].model);
  fetest::RunResult r = fetest::run_args({"-f", "f.zan"});
  EXPECT_EQ(r.out, "\n Options in file options \n Output in file f.prob \n");
}

TEST_F(MatrixFile, WithoutMinusFNoFileIsWritten) {
  fetest::write_file("f.zan", kFiles[0].model);
  fetest::RunResult r = fetest::run_args({"f.zan"});
  // The model ends with the same status as under -f, so the absence of the file comes from the
  // missing option alone.
  EXPECT_EQ(r.status, 3);
  EXPECT_FALSE(std::ifstream("f.prob").good());
}

// ---- Row lists -----------------------------------------------------------------------------

/// Fresh tables with columns x, y, z and rows r1, r2 (the exit callback throws).
class RowLists : public ::testing::Test {
 protected:
  void SetUp() override {
    fetest::enter_scratch_directory();
    zanfrontendreset();
    global_zanexitcb = fetest::throwing_exit;
    setdefaultstringoptions();
    ASSERT_EQ(createhashvlist(), 0);
    // The declaration order fixes the numbers: x, y, z become columns 1, 2, 3 and r1, r2 rows 1,
    // 2, which the positions expected in the tests rely on.
    for (const char* n : {"x", "y", "z"}) add_col(n);
    for (const char* n : {"r1", "r2"}) add_row(n);
  }
  void TearDown() override { zanfrontendreset(); }

  /// coef*column terms plus a constant.
  static term* list(std::vector<std::pair<const char*, double>> terms, double constant) {
    term* l = add_const(constant);
    for (const auto& [name, coef] : terms) {
      term* t = add_var(get_col(name));
      t->coef = coef;
      l = op_plus(t, l);
    }
    return l;
  }
};

TEST_F(RowLists, RowsBecomeAMatrixByColumns) {
  // The two x terms merge to 2 + 1 = 3, and the constant 4 moves to the other side: 10 - 4 = 6.
  // Sense 1 sets the lower side, so the upper side stays at 1e51.
  decipher_list("r1", list({{"x", 2}, {"z", -1}, {"x", 1}}, 4), 1, 10);   // 3x - z >= 6
  decipher_lr_ur_list("r2", list({{"y", 5}, {"z", 7}}, 0), -1, 1);
  EXPECT_EQ(nonzero, 4);
  EXPECT_EQ(current_row, 2);
  const zanrow* r1 = get_row("r1");
  EXPECT_DOUBLE_EQ(r1->lower, 6.0);
  EXPECT_DOUBLE_EQ(r1->upper, 1e51);
  EXPECT_DOUBLE_EQ(get_row("r2")->lower, -1.0);
  EXPECT_DOUBLE_EQ(get_row("r2")->upper, 1.0);
  std::vector<double> values(4);
  std::vector<int> rows(4), starts(4);
  zanio::startcapture(zanio::kStderr);
  extract_column_major(values.data(), rows.data(), starts.data());
  EXPECT_EQ(zanio::endcapture(zanio::kStderr), "");
  EXPECT_EQ(values, (std::vector<double>{3, 5, -1, 7}));
  EXPECT_EQ(rows, (std::vector<int>{1, 2, 1, 2}));
  // Column x has one entry, y one and z two, so the one-based starts are 1, 2 and 3, with 5 as one
  // past the last of the four entries.
  EXPECT_EQ(starts, (std::vector<int>{1, 2, 3, 5}));
  EXPECT_TRUE(a_first.empty());
  EXPECT_TRUE(ja_first.empty());
}

TEST_F(RowLists, EqualitySetsBothSides) {
  // Sense 0 is an equality: y + 1 = 3 puts both sides at 3 - 1 = 2.
  decipher_list("r2", list({{"y", 1}}, 1), 0, 3);
  EXPECT_DOUBLE_EQ(get_row("r2")->lower, 2.0);
  EXPECT_DOUBLE_EQ(get_row("r2")->upper, 2.0);
}

TEST_F(RowLists, UpperSideOnly) {
  // Sense -1 is an upper side: y - 1 <= 3 gives y <= 4, and the lower side stays at -1e51.
  decipher_list("r1", list({{"y", 1}}, -1), -1, 3);
  EXPECT_DOUBLE_EQ(get_row("r1")->lower, -1e51);
  EXPECT_DOUBLE_EQ(get_row("r1")->upper, 4.0);
}

TEST_F(RowLists, EmptyListAddsARowWithoutNonzeros) {
  decipher_lr_ur_list("r1", nullptr, -3, 3);
  EXPECT_EQ(nonzero, 0);
  // Even a row without terms gets a record; its start is 1, the place of the next nonzero.
  ASSERT_EQ(ja_first.size(), 1U);
  EXPECT_EQ(ja_first[0].start, 1);
  EXPECT_DOUBLE_EQ(get_row("r1")->lower, -3.0);
}

TEST_F(RowLists, NanEntryCountsAsNonzero) {
  // The array is indexed by column number, counted from 1. NaN compares unequal to 0, so it is
  // kept as an entry of column 2, and the 2.0 of column 3 gets position 2.
  const double dense[] = {0.0, 0.0, std::numeric_limits<double>::quiet_NaN(), 2.0};
  update_a_ia(dense, 1);
  ASSERT_EQ(nonzero, 2);
  EXPECT_EQ(a_first[0].column, 2);
  EXPECT_EQ(a_first[1].column, 3);
  EXPECT_EQ(a_first[1].position, 2);
}

TEST_F(RowLists, UnknownSenseStopsTheRun) {
  zanio::startcapture(zanio::kStderr);
  int status = -1;
  try {
    decipher_list("r1", list({{"x", 1}}, 0), 2, 1);
  } catch (const fetest::Stop& s) {
    status = s.status;
  }
  EXPECT_EQ(zanio::endcapture(zanio::kStderr), "ZANTRO: Error in assigning row bound\n");
  EXPECT_EQ(status, 1);
}

TEST_F(RowLists, UndeclaredRowIsError5) {
  zanio::startcapture(zanio::kStderr);
  int status = -1;
  try {
    decipher_list("nosuch", list({{"x", 1}}, 0), 0, 1);
  } catch (const fetest::Stop& s) {
    status = s.status;
  }
  zanio::endcapture(zanio::kStderr);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(nonzero, 0);
}

TEST_F(RowLists, FileHoldsTheMatrixOfTheLists) {
  decipher_list("r1", list({{"x", 2}, {"z", -1}}, 0), 0, 1);
  decipher_list("r2", list({{"y", 0.5}}, 0), 1, 0);
  allocate_coeff(colindex + 1);
  coeff[0] = 2.5;
  coeff[2] = -4;
  allocate_qu();
  zanio::startcapture(zanio::kScreen);
  generate_output("m.prob");
  EXPECT_EQ(zanio::endcapture(zanio::kScreen), "\n Output in file m.prob \n");
  // Values are listed by columns: 2 for x, 0.5 for y and -1 for z, in rows 1, 2 and 1. The
  // equality r1 has 1 on both sides, while r2 has the lower side 0 and the upper side 1e+51.
  EXPECT_EQ(slurp("m.prob"),
            "problem\n2 3 0\n1\n3\n2 0.5 -1 \n1 2 1 \n1 2 3 4 \n1 0 \n1 1e+51 \n"
            "-1e+51 -1e+51 -1e+51 \n1e+51 1e+51 1e+51 \n0 -4 0 \n* the starting solution \n"
            "-111111.000000 -111111.000000 -111111.000000 \n\n*    Constant to be added = "
            "2.500000\n");
  EXPECT_EQ(coeff, nullptr);
  EXPECT_EQ(qu, nullptr);
}

}  // namespace
