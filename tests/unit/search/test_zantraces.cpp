// Debug traces of the hook calls: what each writes at the thresholds of the debug level.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/search/zantraces.h"
#include "search_test_util.h"

namespace {

using searchtest::freshState;
using searchtest::ints;
using searchtest::reals;

// The trace calls write to this unit and the capture reads it, so both sides must use the same
// number.
constexpr int kDout = 90;

// The capture starts just before the call and ends right after it, so the returned text holds the
// traces of that one call.
std::string traced(const std::function<void()>& call) {
  zanio::startcapture(kDout);
  call();
  return zanio::endcapture(kDout);
}

// Splits at newlines and drops them. A closing newline adds no empty last element and empty text
// gives an empty vector, so size() is the number of trace lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Every routine once, at the given level, on a two-variable box.
std::string alltraces(int debug) {
  const Array1<double> lo = reals({0, 1}), up = reals({2, 3}), x = reals({1, 2});
  const Array1<double> v = reals({0.5, 0});
  return traced([&] {
    zandeb1in_(lo, up, 7.5, 2, debug, kDout);
    zandeb1out_(lo, up, 2, 1, debug, kDout);
    zandeb2in_(lo, up, 2, debug, kDout);
    zandeb2out_(lo, up, x, v, 3.25, 2, 0, debug, kDout);
    zandeb3in_(x, 2, debug, kDout);
    zandeb3out_(1, debug, kDout);
    zandeb4in_(lo, up, 2, debug, kDout);
    zandeb4out_(lo, x, up, 2, debug, kDout);
    zandeb5in_(lo, up, x, 2, debug, kDout);
    zandeb5out_(lo, up, x, v, 1.5, 2, 1, 0, 1, 0, debug, kDout);
    zandeb6in_(lo, up, lo, up, x, 4.0, 2, debug, kDout);
    zandeb6out_(lo, up, lo, up, x, 2, debug, kDout);
    zandeb7in_(x, 2, debug, kDout);
    zandeb7out_(2.5, debug, kDout);
  });
}

// Each test starts from a fresh state without integer variables, which makes all four counts
// printed by hook two 0, as in the level-ten list.
class Traces : public ::testing::Test {
 protected:
  void SetUp() override {
    freshState();
    zanspace.numint = 0;
  }
};

TEST_F(Traces, LevelNineWritesNothing) { EXPECT_EQ(alltraces(9), ""); }

TEST_F(Traces, LevelTenWritesOnlyTheFreeFormatLinesAndSingleValues) {
  const std::vector<std::string> got = lines(alltraces(10));
  // Arguments from alltraces come back here: 7.5 as zub, 1 as successtight, 3.25 and 2.5 as
  // values. Bounds and points do not appear yet. Literals with no comma between them form one
  // line, and the exact comparison needs the user7 line twice.
  const std::vector<std::string> want = {
      " >>> supplying zub to user1 =     7.5000000000000000    ",
      " >>> calling user1",
      " >>> exiting user1",
      " >>> with successtight =                   1",
      " >>> calling user2 with           0 free and           0 fixed binaries and           0 "
      "free and           0 fixed integers",
      " >>> exiting user2",
      " >>> with a status of         0   gotray equal to =   F",
      " >>> and a value of                3.25000000000    ",
      " >>> calling user3",
      " >>> exiting user3",
      " >>> returned bfs (1=feas)                 1",
      " >>> calling user4",
      " >>> exiting user4",
      " >>> calling user5",
      " >>> exiting user5",
      " >>> calling user6",
      " >>> exiting user6",
      " >>> calling user7",
      " >>> calling user7",
      " >>> exiting user7",
      " >>> returned obj fcn value is     2.50000000000    ",
  };
  EXPECT_EQ(got, want);
}

TEST_F(Traces, BoxTableOfHookOneFromLevelEighty) {
  const Array1<double> lo = reals({0, 1}), up = reals({2, 3});
  // At 79 only the zub line and the calling line appear. At 80 a heading, a column line and one
  // row for each of the two variables come between them: 2 + 2 + 2 = 6.
  EXPECT_EQ(lines(traced([&] { zandeb1in_(lo, up, 1, 2, 79, kDout); })).size(), 2u);
  const std::vector<std::string> got =
      lines(traced([&] { zandeb1in_(lo, up, 1, 2, 80, kDout); }));
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[1], " >>> supplying bounds to user1");
  EXPECT_EQ(got[2], " >>>    i          ylow            yup");
  EXPECT_EQ(got[3], " >>>    1  0.00000000000      2.00000000000    ");
  EXPECT_EQ(got[5], " >>> calling user1");
}

// Level 90 separates the two calls: the one before the hook already prints its table, the one
// after it still writes a single line and adds three more at 91.
TEST_F(Traces, HookSixTablesStartAtNinetyBeforeAndNinetyOneAfter) {
  const Array1<double> lo = reals({0}), up = reals({2}), x = reals({1});
  auto in = [&](int d) {
    return lines(traced([&] { zandeb6in_(lo, up, lo, up, x, 3, 1, d, kDout); }));
  };
  auto out = [&](int d) {
    return lines(traced([&] { zandeb6out_(lo, up, lo, up, x, 1, d, kDout); }));
  };
  EXPECT_EQ(in(89).size(), 1u);
  EXPECT_EQ(in(90).size(), 5u);  // text, target, column line, one row, calling line
  EXPECT_EQ(out(90).size(), 1u);
  EXPECT_EQ(out(91).size(), 4u);
}

// The name becomes part of the test name, where googletest accepts only letters, digits and
// underscores.
struct IntegerCountCase {
  const char* name;
  std::vector<int> typeofvar;
  std::vector<double> lo, up;
  const char* want;
};

// Type 1 is counted as binary, type 2 as general integer. A variable counts as fixed when up - lo
// is within a small tolerance: 4 to 4.000001 (1e-6) is fixed, 4 to 4.00002 (2e-5) is free.
const std::vector<IntegerCountCase> kCounts = {
    {"fixed_binary_free_and_fixed_general", {1, 2, 2}, {0, 2, 4}, {0, 7, 4.000001},
     " >>> calling user2 with           0 free and           1 fixed binaries and           1 "
     "free and           1 fixed integers"},
    {"free_binary_and_width_just_above_the_tolerance", {1, 2, 2}, {0, 2, 4}, {1, 2, 4.00002},
     " >>> calling user2 with           1 free and           0 fixed binaries and           1 "
     "free and           1 fixed integers"},
};

class IntegerCounts : public ::testing::TestWithParam<IntegerCountCase> {};

TEST_P(IntegerCounts, CountFreeAndFixedIntegersOfTheBox) {
  const IntegerCountCase& c = GetParam();
  freshState();
  // The count matches the three entries of typeofvar and of the bounds in each case.
  zanspace.numint = 3;
  zanspace.typeofvar = ints(c.typeofvar);
  const Array1<double> lo = reals(c.lo), up = reals(c.up);
  EXPECT_EQ(lines(traced([&] { zandeb2in_(lo, up, 3, 10, kDout); })),
            std::vector<std::string>{c.want});
}

INSTANTIATE_TEST_SUITE_P(Traces, IntegerCounts, ::testing::ValuesIn(kCounts),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Traces, RayColumnsOfHookTwoAreZeroWithoutARay) {
  const Array1<double> lo = reals({0}), up = reals({2}), x = reals({1}), m = reals({0.5});
  zanspace.vertex = reals({9});
  zanspace.direction = reals({8});
  // The trace reads gotray from the global state, so the flag must be set before row() is called.
  // Index 3 is the row of the only variable: lower bound, point, upper bound, the value from m,
  // then the two ray columns.
  auto row = [&] {
    return lines(traced([&] { zandeb2out_(lo, up, x, m, 1, 1, 0, 50, kDout); }))[3];
  };
  zanspace.gotray = 0;
  EXPECT_EQ(row(), " >>>    1  0.00000000000      1.00000000000      2.00000000000     "
                   "0.500000000000      0.00000000000      0.00000000000    ");
  zanspace.gotray = 1;
  EXPECT_EQ(row(), " >>>    1  0.00000000000      1.00000000000      2.00000000000     "
                   "0.500000000000      9.00000000000      8.00000000000    ");
}

TEST_F(Traces, SuggestedBranchingOfHookFiveFromLevelSixty) {
  const Array1<double> lo = reals({0}), up = reals({2}), x = reals({1}), v = reals({0.25});
  const std::vector<std::string> got =
      lines(traced([&] { zandeb5out_(lo, up, x, v, 1.5, 1, 1, 0, 1, 1, 60, kDout); }));
  // Stops at a wrong count, before the fixed indices below could run past the end.
  ASSERT_EQ(got.size(), 10u);
  EXPECT_EQ(got[4], " >>> suggested branching is as follows:");
  EXPECT_EQ(got[5], " >>> branching variable                    1");
  EXPECT_EQ(got[8], " >>> branching point               1.50000000000    ");
  EXPECT_EQ(got[9], " >>> fixed charge branching is requested");
}

}  // namespace
