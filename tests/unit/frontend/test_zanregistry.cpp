// Registries of linear forms, logarithms, powers and monomials, called directly.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "frontend/zanregistry.h"
#include "newsolver/core/zanspace.h"

namespace {

using Form = std::vector<std::pair<double, int>>;   // (coefficient, column)

// Passes the form and calls zanlid_; returns (result, factor).
std::pair<int, double> lid(const Form& form, double constant, int mode, int colindex,
                           int noriginal) {
  // The entries stay pending in the registry until zanlid_ takes them as one form, so the whole
  // form must be passed before that call.
  for (auto [c, j] : form) {
    int column = j;
    zanlidcoeff_(c, column);
  }
  double factor = 0.0;
  int result = 0;
  zanlid_(constant, mode, factor, result, colindex, noriginal);
  return {result, factor};
}

class LinearRegistry : public ::testing::Test {
 protected:
  // The registry is global state; without the reset, forms from an earlier test could match or
  // shift the expected counts.
  void SetUp() override { zanregistryreset(); }
  void TearDown() override { zanregistryreset(); }
};

TEST_F(LinearRegistry, EquationGivesRemainderAsMultipleOfLastVariable) {
  // x + y + z = 5 (columns 1, 2, 3 of three original variables).
  EXPECT_EQ(lid({{1, 1}, {1, 2}, {1, 3}}, 5.0, -1, 3, 3).first, 0);
  EXPECT_EQ(zanspace.mlid, 1);
  // From x + y + z = 5 follows x + y - 5 = -z, hence column 3 with factor -1. The constant takes
  // part in the match, with its sign turned.
  auto hit = lid({{1, 1}, {1, 2}}, -5.0, 0, 3, 3);
  EXPECT_EQ(hit.first, 3);
  EXPECT_DOUBLE_EQ(hit.second, -1.0);
  EXPECT_EQ(lid({{1, 1}, {1, 2}}, 0.0, 0, 3, 3).first, 0);   // constant differs: registered
  EXPECT_EQ(zanspace.mlid, 2);
}

TEST_F(LinearRegistry, AuxiliaryFormFoundWithFactorButNotInOtherOrder) {
  // z1 (column 3) registered for 2x + 4y + 1.
  EXPECT_EQ(lid({{2, 1}, {4, 2}}, 1.0, 0, 2, 2).first, 0);
  // x + 2y + 0.5 is half of 2x + 4y + 1, so the answer is column 3 with factor 0.5.
  auto hit = lid({{1, 1}, {2, 2}}, 0.5, 0, 3, 2);
  EXPECT_EQ(hit.first, 3);
  EXPECT_DOUBLE_EQ(hit.second, 0.5);
  // The same terms with y first are not recognised: entries are compared by position, and the form
  // is registered anew.
  EXPECT_EQ(lid({{1, 2}, {2, 1}}, 0.5, 0, 3, 2).first, 0);
}

// Two forms that must not match although one of them contains a coefficient that cancels to zero.
// Such an entry gives no usable ratio between the forms, so it must not be skipped or divided by.
struct ZeroCase { const char* name; Form registered; Form pending; };
const ZeroCase kZero[] = {
    // The registered form holds a zero sum (x - x + y): 3x + y is not y.
    {"zero_in_registered_form", {{1, 1}, {-1, 1}, {1, 2}}, {{3, 1}, {1, 2}}},
    {"zero_in_pending_form", {{3, 1}, {1, 2}}, {{2, 1}, {-2, 1}, {1, 2}}},
};
// Makes failure messages show the case name instead of the raw bytes of the struct.
void PrintTo(const ZeroCase& c, std::ostream* os) { *os << c.name; }
class ZeroCoefficient : public ::testing::TestWithParam<ZeroCase> {
 protected:
  void SetUp() override { zanregistryreset(); }
};
TEST_P(ZeroCoefficient, IsNoMatch) {
  lid(GetParam().registered, 0.0, 0, 2, 2);
  EXPECT_EQ(lid(GetParam().pending, 0.0, 0, 3, 2).first, 0);
}
// The case names become part of the test names, so they must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Frontend, ZeroCoefficient, ::testing::ValuesIn(kZero),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(LinearRegistry, SingleVariableEqualityLeavesNothing) {
  // With x = 3 the last variable is also the only one, so no form is left to register and both
  // counters stay at 0.
  EXPECT_EQ(lid({{1, 1}}, 3.0, -1, 2, 2).first, 0);
  EXPECT_EQ(zanspace.mlid, 0);
  EXPECT_EQ(zanspace.klid, 0);
}

TEST_F(LinearRegistry, RepeatedColumnsMergeIntoFirstOccurrence) {
  // The two entries of column 2 add up to 2 and keep the first position, ahead of column 1. The
  // order matters because matching goes by position.
  lid({{1, 2}, {1, 1}, {1, 2}}, 0.0, -1, 2, 2);
  ASSERT_EQ(zanspace.mlid, 1);
  EXPECT_EQ(zanspace.nelid, 2);
  EXPECT_EQ(zanspace.jalid(1), 2);
  EXPECT_EQ(zanspace.alid(1), 2.0);
  EXPECT_EQ(zanspace.jalid(2), 1);
  EXPECT_EQ(zanspace.alid(2), 1.0);
}

TEST_F(LinearRegistry, CapacitiesDouble) {
  for (int j = 1; j <= 6; ++j) {
    int column = j;
    zanlidcoeff_(1.0, column);
  }
  // The sixth pending entry exceeds the room for five, which doubles to 10.
  EXPECT_EQ(zanspace.clid.size(), 10);
  lid({}, 0.0, -1, 6, 6);   // registers the six pending entries
  // Adds the 20 forms x + f*y for f = 2 to 21. With the first form that makes 21, one more than
  // 20, so the room doubles to 40.
  for (int f = 2; f <= 21; ++f) lid({{1, 1}, {double(f), 2}}, 0.0, -1, 6, 6);
  EXPECT_EQ(zanspace.mlid, 21);
  EXPECT_EQ(zanspace.conslid.size(), 40);
  EXPECT_EQ(zanspace.ialid.size(), 41);
  // ialid holds the start of each form plus one closing entry, hence its size of 41; the entry
  // after form 21 points just past the last stored coefficient.
  EXPECT_EQ(zanspace.ialid(22), zanspace.nelid + 1);
}

TEST_F(LinearRegistry, FirstRegisteredOfSeveralMatchesWins) {
  lid({{1, 1}, {1, 2}}, 0.0, 0, 2, 2);   // column 3 = x + y
  lid({{2, 1}, {2, 2}}, 0.0, 0, 3, 2);   // finds 3 with factor 2, registers nothing
  EXPECT_EQ(zanspace.mlid, 1);
  auto hit = lid({{3, 1}, {3, 2}}, 0.0, 0, 3, 2);
  EXPECT_EQ(hit.first, 3);
  EXPECT_DOUBLE_EQ(hit.second, 3.0);
}

struct TermCase {
  const char* name;
  void (*call)(int, double, int, int&);
  double stored, near, far;   ///< key registered; within 1e-6; beyond it
};
// These adapters give the three registries one signature. The logarithm has no second key, so its
// value is ignored.
void log_call(int column, double, int colindex, int& r) { zanlogid_(column, colindex, r); }
void pow_call(int column, double v, int colindex, int& r) { zanpid_(column, v, colindex, r); }
void mono_call(int column, double v, int colindex, int& r) { zanmid_(column, v, colindex, r); }
// The near keys differ from the stored ones by about 3e-8 and 1e-7, the far keys by about 2e-5 and
// 1e-5, so they lie on either side of the 1e-6 tolerance.
const TermCase kTerms[] = {
    {"log", log_call, 0.0, 0.0, 0.0},
    {"power", pow_call, 2.718281828459045, 2.7182828, 2.7183},
    {"monomial", mono_call, 2.0, 2.0000001, 2.00001},
};
void PrintTo(const TermCase& c, std::ostream* os) { *os << c.name; }
class TermRegistry : public ::testing::TestWithParam<TermCase> {
 protected:
  void SetUp() override { zanregistryreset(); }
};
TEST_P(TermRegistry, RegistersThenFindsWithinTolerance) {
  const TermCase& c = GetParam();
  // Starts at a value no registry is expected to answer, so a call that leaves the result unset is
  // noticed.
  int r = -5;
  c.call(1, c.stored, 2, r);
  EXPECT_EQ(r, 0);      // registered for column 3
  c.call(1, c.near, 3, r);
  EXPECT_EQ(r, 3);
  c.call(2, c.stored, 3, r);
  EXPECT_EQ(r, 0);      // other argument: registered for column 4
  // The logarithm has no far key; its call would repeat the stored one and find column 3.
  if (c.far != c.stored) {
    c.call(1, c.far, 4, r);
    EXPECT_EQ(r, 0);
  }
  c.call(2, c.near, 5, r);
  EXPECT_EQ(r, 4);
}
INSTANTIATE_TEST_SUITE_P(Frontend, TermRegistry, ::testing::ValuesIn(kTerms),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(RegistryFailure, FailedGrowthAnswersNothingFromThenOn) {
  zanregistryreset();
  int saved = zanspace.reallengthlimit;
  zanspace.reallengthlimit = 0;   // no real array can be allocated
  int r = 0;
  zanmid_(1, 2.0, 1, r);
  EXPECT_EQ(r, -1);
  // Memory is available again, yet the monomial registry must keep answering -1: after a lost
  // entry its contents can no longer be relied on. Only the reset at the end ends this state for
  // later tests.
  zanspace.reallengthlimit = saved;
  zanmid_(1, 2.0, 1, r);
  EXPECT_EQ(r, -1);
  zanlogid_(1, 1, r);
  EXPECT_EQ(r, 0);                // the other registries are unaffected
  zanregistryreset();
}

}  // namespace
