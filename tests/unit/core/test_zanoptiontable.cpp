#include "newsolver/core/zanoptiontable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "option_test_util.h"

namespace {

using zantest::OptionTest;

TEST(OptionTable, HoldsEverySettingOnceInOrder) {
  const auto table = zanoptiontable_();
  EXPECT_EQ(table.size(), 214u);
  int user = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_LE(table[i].name.size(), 16u) << table[i].name;
    if (i > 0) {
      EXPECT_LT(table[i - 1].name, table[i].name);
    }
    if (table[i].group == OptGroup::kUser) ++user;
    const int pointers = (table[i].ival != nullptr) + (table[i].rval != nullptr) +
                         (table[i].lval != nullptr);
    EXPECT_EQ(pointers, 1) << table[i].name;
  }
  EXPECT_EQ(user, 72);
}

// The reset of the settings group and the table's defaults must agree member by member.
TEST(OptionTable, StructDefaultsAreTheTableDefaults) {
  const ZanSpace fresh{};
  for (const OptEntry& e : zanoptiontable_()) {
    double v = 0;
    if (e.ival != nullptr) v = fresh.*e.ival;
    if (e.rval != nullptr) v = fresh.*e.rval;
    if (e.lval != nullptr) v = fresh.*e.lval ? 1 : 0;
    EXPECT_EQ(v, e.def) << e.name;
  }
}

struct DefaultCase {
  const char* name;
  double def, lo, hi;
};
constexpr DefaultCase kDefaults[] = {
    {"maxtime", 500, -1, 1e51},       {"maxiter", -1, -1, 1e9},
    {"epsa", 1e-6, 1e-12, 1e51},      {"epsr", 1e-4, 0, 1e51},
    {"absintfeastol", 1e-5, 1e-12, 0.5}, {"lpsol", 3, 0, 8},
    {"nlpsol", -1, -1, 10},           {"cutoff", 1e51, -1e99, 1e99},
    {"sdpsol", 6, 6, 6},              {"numloc", -2, -2, 1e9},
    {"outgrid", 20, 1, 100000},       {"subpara", 1, 1, 1e9},
};

TEST(OptionTable, UserOptionsCarryTheirRanges) {
  for (const DefaultCase& c : kDefaults) {
    const OptEntry* e = zanfindoption_(c.name);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->group, OptGroup::kUser) << c.name;
    EXPECT_EQ(e->def, c.def) << c.name;
    EXPECT_EQ(e->lo, c.lo) << c.name;
    EXPECT_EQ(e->hi, c.hi) << c.name;
  }
}

TEST(OptionTable, SinglePrecisionDefaultsAreExact) {
  EXPECT_EQ(zanfindoption_("fraint")->def, 0.699999988079071044921875);
  EXPECT_EQ(zanfindoption_("minint")->def, 0.00999999977648258209228515625);
  EXPECT_EQ(zanfindoption_("profra")->def, 0.670000016689300537109375);
  EXPECT_EQ(zanfindoption_("prowinratio")->def, 0.800000011920928955078125);
  EXPECT_EQ(zanfindoption_("zero")->def, 0x1p-55);
  EXPECT_EQ(zanfindoption_("fraint")->def, static_cast<double>(0.7f));
}

TEST(OptionTable, KindsAndGroups) {
  EXPECT_EQ(zanfindoption_("citdo")->kind, OptKind::kLogical);
  EXPECT_EQ(zanfindoption_("citdo")->group, OptGroup::kKept);
  EXPECT_EQ(zanfindoption_("dobid")->group, OptGroup::kKept);
  EXPECT_EQ(zanfindoption_("debug")->group, OptGroup::kInternal);
  EXPECT_EQ(zanfindoption_("maxpretime")->kind, OptKind::kReal);
  EXPECT_EQ(zanfindoption_("blksize")->kind, OptKind::kReal);
  EXPECT_EQ(zanfindoption_("douprel")->def, -9);
  EXPECT_EQ(zanfindoption_("nosuchname"), nullptr);
  EXPECT_EQ(zanfindoption_("MAXTIME"), nullptr);  // callers lower the case first
}

TEST_F(OptionTest, ResetRestoresDefaultsAndKeepsTheKeptSettings) {
  zanspace.maxtime = -9999;
  zanspace.lpsol = 8;        // a setting declared with the report settings
  zanspace.noutiter = 0;
  zanspace.citdo = false;    // read at the build and kept
  zanspace.newcvxcuts = false;
  zanoptionsreset_();
  EXPECT_EQ(zanspace.maxtime, 500.0);
  EXPECT_EQ(zanspace.lpsol, 3);
  EXPECT_EQ(zanspace.noutiter, 4);
  EXPECT_FALSE(zanspace.citdo);
  EXPECT_FALSE(zanspace.newcvxcuts);
}

TEST_F(OptionTest, SetOptionTruncatesIntegersTowardZero) {
  zansetoption_(*zanfindoption_("maxiter"), 2.7);
  EXPECT_EQ(zanspace.maxiter, 2);
  zansetoption_(*zanfindoption_("maxiphdives"), -1.5);
  EXPECT_EQ(zanspace.maxiphdives, -1);
  zansetoption_(*zanfindoption_("maxiter"), std::nan(""));
  EXPECT_EQ(zanspace.maxiter, -1);  // a value that is not a number stores the default
  zansetoption_(*zanfindoption_("citdo"), 0.6);
  EXPECT_TRUE(zanspace.citdo);
  zansetoption_(*zanfindoption_("citdo"), 1.7);
  EXPECT_FALSE(zanspace.citdo);
}

}  // namespace
