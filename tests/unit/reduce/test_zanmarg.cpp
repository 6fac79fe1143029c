#include <gtest/gtest.h>

#include <string>

#include "newsolver/reduce/zanreduce.h"
#include "reduce_model.h"

namespace {

/// One variable with its relaxation value and marginal.
struct MargCase {
  const char* name;
  double lo, up, x, marg, relvalue, upper;
  double elo, eup;
  int status;
};

const MargCase kMarg[] = {
    {"at_upper_raises_lower", 0, 10, 10, -2, 5, 9, 8, 10, 1},
    {"at_lower_lowers_upper", 0, 10, 0, 2, 5, 9, 0, 2, 1},
    {"interior_untouched", 0, 10, 5, 2, 5, 9, 0, 10, 0},
    {"small_marginal_untouched", 0, 10, 0, 1e-7, 5, 9, 0, 10, 0},
    {"narrow_range_untouched", 3, 3.0000005, 3, 2, 5, 9, 3, 3.0000005, 0},
    {"within_both_bounds_counts_as_upper", 0, 1.5e-6, 0.75e-6, 1, 0, 1e-6, 0, 1.5e-6, 0},
    {"target_equal_to_relaxation_fixes", 0, 10, 0, 2, 5, 5, 0, 0, 1},
    {"target_below_relaxation_empties", 0, 10, 0, 2, 5, 3, 0, -1, 1},
    {"integer_not_rounded", 0, 10, 10, -2, 5, 10, 7.5, 10, 1},
};

class MarginalReduction : public ::testing::TestWithParam<MargCase> {
 protected:
  void SetUp() override { reducemodel::setModel(1, 1, {}); }
};

TEST_P(MarginalReduction, KeepsVariablesWithinReach) {
  const MargCase& c = GetParam();
  zanspace.numint = 1;
  Array1<double> lo = reducetest::vec({c.lo}), up = reducetest::vec({c.up});
  const Array1<double> x = reducetest::vec({c.x}), m = reducetest::vec({c.marg});
  int status = 0;
  zanreduce_(lo, x, up, m, 1e-6, 1e-6, c.relvalue, c.upper, status, 1);
  EXPECT_DOUBLE_EQ(lo(1), c.elo);
  EXPECT_DOUBLE_EQ(up(1), c.eup);
  EXPECT_EQ(status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Zanreduce, MarginalReduction, ::testing::ValuesIn(kMarg),
                         [](const auto& i) { return std::string(i.param.name); });

class RootMarginals : public ::testing::Test {
 protected:
  void SetUp() override { reducemodel::setModel(3, 3, {}); }
};

TEST_F(RootMarginals, StoredAndReusedWithABetterTarget) {
  const Array1<double> lo = reducetest::vec({0, 0, 0}), up = reducetest::vec({10, 10, 1});
  const Array1<double> x = reducetest::vec({10, 5, 0}), m = reducetest::vec({-2, 3, 4});
  zansetrtmarg_(lo, up, x, m, 3, zanspace.numrtmarg, 1e-6, 1e-6);
  ASSERT_EQ(zanspace.numrtmarg, 2);
  EXPECT_EQ(zanspace.rtind(1), 1);
  EXPECT_EQ(zanspace.rtupper(1), 1);
  EXPECT_DOUBLE_EQ(zanspace.rtbnd(1), 10);
  EXPECT_EQ(zanspace.rtind(2), 3);
  EXPECT_DOUBLE_EQ(zanspace.rtmarg(2), 4);
  Array1<double> xl = reducetest::vec({0, 0, 0}), xu = reducetest::vec({10, 10, 1});
  int improved = 0;
  zanreducert_(1e-6, 5, 9, improved, xl, xu);  // d = 2 for x1, 1 for x3
  EXPECT_EQ(improved, 1);
  EXPECT_DOUBLE_EQ(xl(1), 8);
  EXPECT_DOUBLE_EQ(xu(3), 1);  // lo + d = 1 gains nothing
  // The store is unchanged: a call with the target at the relaxation value
  // fixes them.
  zanreducert_(1e-6, 5, 5, improved, xl, xu);
  EXPECT_DOUBLE_EQ(xl(1), 10);
  EXPECT_DOUBLE_EQ(xu(3), 0);
}

TEST_F(RootMarginals, NothingQualifyingLeavesTheStoreEmpty) {
  const Array1<double> lo = reducetest::vec({0, 0, 0}), up = reducetest::vec({10, 10, 1});
  const Array1<double> x = reducetest::vec({5, 5, 0.5}), m = reducetest::vec({-2, 3, 4});
  zanspace.numrtmarg = 7;
  zansetrtmarg_(lo, up, x, m, 3, zanspace.numrtmarg, 1e-6, 1e-6);
  EXPECT_EQ(zanspace.numrtmarg, 0);
  EXPECT_EQ(zanspace.rtind.size(), 0);
}

TEST_F(RootMarginals, CarriedIntoANodeWithIntegerRounding) {
  zanspace.typeofvar(1) = 1;
  const Array1<double> lo = reducetest::vec({0, 0, 0}), up = reducetest::vec({1, 10, 1});
  const Array1<double> x = reducetest::vec({1, 5, 0}), m = reducetest::vec({-2, 3, 4});
  zansetrtmarg_(lo, up, x, m, 3, zanspace.numrtmarg, 1e-6, 1e-6);
  const Array1<double> xl = reducetest::vec({0.4, 0, 0}), xu = reducetest::vec({1, 10, 1});
  Array1<double> nlo = reducetest::vec({0, 2, 0}), nup = reducetest::vec({1, 3, 1});
  int success = 5;
  zanreducefromrt_(nlo, nup, xl, xu, success);
  EXPECT_EQ(success, 1);
  EXPECT_DOUBLE_EQ(nlo(1), 1);
  EXPECT_DOUBLE_EQ(nlo(2), 2);
}

struct SquareCase {
  const char* name;
  double xlo, xup, ylo, yup, exlo, exup, eylo, eyup;
};

const SquareCase kSquares[] = {
    {"y_from_straddling_x", -2, 3, -1e51, 1e51, -2, 3, 0, 9},
    {"positive_branch", 1, 3, 4, 9, 2, 3, 4, 9},
    {"negative_branch", -3, 1, 4, 9, -3, -2, 4, 9},
    {"both_directions", -5, 5, -1, 4, -2, 2, 0, 4},
};

class SquareTerm : public ::testing::TestWithParam<SquareCase> {
 protected:
  void SetUp() override { reducetest::freshState(); }
};

TEST_P(SquareTerm, Propagates) {
  const SquareCase& c = GetParam();
  double xlo = c.xlo, xup = c.xup, ylo = c.ylo, yup = c.yup;
  int changed = 0;
  zanreducesquare_(xlo, xup, ylo, yup, changed);
  EXPECT_DOUBLE_EQ(xlo, c.exlo);
  EXPECT_DOUBLE_EQ(xup, c.exup);
  EXPECT_DOUBLE_EQ(ylo, c.eylo);
  EXPECT_DOUBLE_EQ(yup, c.eyup);
}

INSTANTIATE_TEST_SUITE_P(Zanreducesquare, SquareTerm, ::testing::ValuesIn(kSquares),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
