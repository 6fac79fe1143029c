// The problem build end to end: sizes of the hand-over, the parse-time limit, and the lifted
// relaxation with each constraint's own row.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "fe_harness.h"
#include "frontend/zanjacobian.h"
#include "frontend/zanpipeline.h"
#include "frontend/zanprogram.h"
#include "frontend/zanrelations.h"
#include "frontend/zanrows.h"
#include "frontend/zansparse.h"
#include "frontend/zansymtab.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanspace.h"

namespace {

std::string fixture(const std::string& name) {
  std::ifstream in(std::filesystem::path(ZAN_TEST_MODELS) / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Pipeline : public ::testing::Test {
 protected:
  void SetUp() override { fetest::enter_scratch_directory(); }
};

TEST_F(Pipeline, MixedModelHandsOverItsSizes) {
  auto r = fetest::run_model(fixture("nl_mixed.zan"));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto& s = zannlpcore::s;
  EXPECT_EQ(s.norig, 5);
  EXPECT_EQ(s.n, colindex);
  EXPECT_EQ(s.morig, 5);
  EXPECT_EQ(s.mb, 6);
  EXPECT_EQ(nneq, 3);          // e1, e2 and e4 hold nonlinear expressions
  EXPECT_EQ(nncon, 3);
  EXPECT_EQ(s.mlin, linindex + 1);   // every linear row and the objective row
  EXPECT_EQ(zanspace.numint, 2);
  EXPECT_EQ(zanspace.mbil, bilindex);
  EXPECT_EQ(zanspace.mlog, logindex);
  // Rows in solver order: the nonlinear rows first.
  for (int i = 1; i <= nncon; ++i) EXPECT_LE(mapm[static_cast<size_t>(i - 1)], nneq);
  EXPECT_EQ(borigrow->rows, 6);
}

// A row of the nonlinear class whose program comes out linear (0/x + y) is ordered after the
// nonlinear row it precedes in the model: the reordering keeps every program, so that the
// saved copies, which evaluate the rows in model order, still have their work arrays.
TEST_F(Pipeline, ReorderedProgramsKeepTheWorkArraysOfTheCopies) {
  auto r = fetest::run_model(
      "OPTIONS { prlevel: 0; }\nVARIABLES x, y;\nLOWER_BOUNDS { x: 1; y: 1; }\n"
      "UPPER_BOUNDS { x: 2; y: 2; }\nEQUATIONS a, b;\na: (0 + 0)/x + y >= -1;\n"
      "b: x*y <= 3;\nOBJ: minimize x + y;\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(nneq, 2);
  ASSERT_EQ(nncon, 1);
  ASSERT_EQ(mapm[0], 2);   // the product row first
  const ZanPrograms& t = zanprograms;
  for (int p = 0; p <= nneq; ++p) {
    const double* work = t.NCecopy[static_cast<std::size_t>(p)];
    int owners = 0;
    for (int q = 0; q <= nneq; ++q) owners += t.estore[static_cast<std::size_t>(q)].data() == work;
    EXPECT_EQ(owners, 1) << "copy of program " << p;
  }
  const double x[] = {1.5, 2.0};
  EXPECT_DOUBLE_EQ(zanevaluatefcopy(1, x), 2.0);   // row a: 0/x + y
  EXPECT_DOUBLE_EQ(zanevaluatefcopy(2, x), 3.0);   // row b: x*y
}

TEST_F(Pipeline, LinearModelHasNoNonlinearBlock) {
  auto r = fetest::run_model(fixture("lp.zan"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(nneq, 0);
  EXPECT_EQ(nncon, 0);
  EXPECT_EQ(bnonlin->nnz, 0);
  EXPECT_EQ(zannlpcore::s.mlin, 3);
  EXPECT_EQ(zanspace.mref, 3);   // no family rows, no CONVEX_EQ reserve
}

TEST_F(Pipeline, ConstantObjectiveGoesToObjadd) {
  auto r = fetest::run_model("OPTIONS { prlevel: 0; }\nVARIABLES x;\nEQUATIONS c;\n"
                             "c: x <= 1;\nOBJ: minimize 5;\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(objadd, 5.0);
  EXPECT_EQ(fmat->nnz, 0);
  EXPECT_EQ(fmat->rows, 1);
}

TEST_F(Pipeline, RelaxationRowsKeepTheConstraintsAndTheObjective) {
  std::vector<int> auxmap(static_cast<size_t>(colindex), 0);
  auto r = fetest::run_model(fixture("nl_mixed.zan"));
  ASSERT_EQ(r.status, 0) << r.err;
  auxmap.assign(static_cast<size_t>(colindex), 0);
  std::vector<std::pair<const lin_con*, int>> rowof;
  zansparse* a = getlinearrelax(true, 0, 0, auxmap, &rowof);
  EXPECT_EQ(a->rows, linindex + 1);
  EXPECT_EQ(static_cast<int>(rowof.size()), linindex);
  // Every auxiliary defined by a linear row maps to that row.
  for (const auto& [record, row] : rowof)
    if (record->defvar > 0) {
      EXPECT_EQ(auxmap[static_cast<size_t>(record->defvar - 1)], row);
    }
  // The objective row holds the objective's linear coefficients.
  const std::vector<int>& st = zanstarts(*a);
  int entries = 0;
  for (int j = 1; j <= colindex; ++j) entries += coeff[j] != 0.0 ? 1 : 0;
  EXPECT_EQ(st[static_cast<size_t>(a->rows)] - st[static_cast<size_t>(a->rows - 1)], entries);
  zanfreesparse(a);
}

struct LimitCase { const char* name; const char* maxtime; int status; const char* err; };
const LimitCase kLimits[] = {
    {"no_limit", "-1", 0, ""},
    {"used_up", "0", 1, "ZANTRO: Time limit exceeded in parsing phase\n"},
};
class ParseTimeLimit : public ::testing::TestWithParam<LimitCase> {
 protected:
  void SetUp() override { fetest::enter_scratch_directory(); }
};
TEST_P(ParseTimeLimit, EndsTheRunOnlyWhenUsedUp) {
  // Burn a little CPU time first, so that a limit of 0 is certainly exceeded.
  volatile double sink = 0;
  for (int i = 0; i < 2000000; ++i) sink = sink + std::sqrt(static_cast<double>(i));
  auto r = fetest::run_model(std::string("OPTIONS { prlevel: 0; maxtime: ") +
                             GetParam().maxtime + "; }\nVARIABLES x, y;\nEQUATIONS c;\n"
                             "c: x*y <= 1;\nOBJ: minimize x + y;\n");
  EXPECT_EQ(r.status, GetParam().status);
  EXPECT_EQ(r.err, GetParam().err);
}
INSTANTIATE_TEST_SUITE_P(Pipeline, ParseTimeLimit, ::testing::ValuesIn(kLimits),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace

namespace {

TEST_F(Pipeline, IntegerColumnsComeFirstInModelOrder) {
  auto r = fetest::run_model(fixture("nl_mixed.zan"));
  ASSERT_EQ(r.status, 0) << r.err;
  const char* expected[] = {"b", "n", "x", "y", "z"};
  for (int j = 1; j <= 5; ++j) {
    EXPECT_STREQ(get_ind_col(j)->name, expected[j - 1]) << j;
    EXPECT_EQ(get_ind_col(j)->index, j);
  }
  EXPECT_EQ(get_ind_col(1)->upper, 1.0);   // the binary b keeps its own bounds
  EXPECT_EQ(get_ind_col(2)->upper, 5.0);   // the integer n
  EXPECT_EQ(get_ind_col(3)->lower, 1.0);   // x
  // The objective x*x + y*z + 3*n - b + 1.5: the coefficients moved with their columns.
  EXPECT_EQ(coeff[1], -1.0);
  EXPECT_EQ(coeff[2], 3.0);
}

}  // namespace

namespace {

int mref_of(const std::string& declaration) {
  fetest::enter_scratch_directory();
  auto r = fetest::run_model(
      "VARIABLES x, y;\nLOWER_BOUNDS { x: -3; y: -3; }\nUPPER_BOUNDS { x: 3; y: 3; }\n" +
      declaration + " e;\ne: x^2 + y^2 + 1 <= 5;\nOBJ: minimize x + y;\n");
  EXPECT_EQ(r.status, 0) << r.err;
  return zanspace.mref;
}

TEST(PipelineSizes, ConvexRowReservesItsCutsPerNonlinearVariable) {
  // noutpervar (4) rows for each of the two nonlinear variables of the convex row.
  EXPECT_EQ(mref_of("CONVEX_EQUATIONS") - mref_of("EQUATIONS"), 8);
}

}  // namespace
