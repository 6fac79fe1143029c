// The option reference of the user guide (docs/options.md) against the program's own option
// table: every user option is in the guide's table of user options with its kind, default,
// minimum and maximum, and every setting the guide names in its table of settings read at
// problem build exists with that kind and default.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "newsolver/core/zanoptiontable.h"

namespace {

struct GuideRow {
  std::vector<std::string> cells;  ///< without the surrounding blanks; the name without `
  int line = 0;
};

std::string trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  const std::size_t b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

/// The rows of the guide's table whose header row starts with the given first cell, keyed
/// by their first cell (an option name in backticks).
std::map<std::string, GuideRow> guideTable(const std::string& first_header) {
  std::ifstream in(std::filesystem::path(ZAN_DOCS_DIR) / "options.md");
  std::map<std::string, GuideRow> rows;
  bool inside = false;
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    ++n;
    if (line.empty() || line[0] != '|') {
      inside = false;
      continue;
    }
    std::vector<std::string> cells;
    std::stringstream s(line.substr(1));
    for (std::string c; std::getline(s, c, '|');) cells.push_back(trimmed(c));
    if (cells.empty()) continue;
    if (cells[0] == first_header) {
      inside = true;
      continue;
    }
    if (!inside || cells[0].size() < 3 || cells[0].front() != '`') continue;
    const std::string name = cells[0].substr(1, cells[0].size() - 2);
    EXPECT_EQ(rows.count(name), 0u) << name << " twice in the guide, line " << n;
    cells[0] = name;
    rows[name] = GuideRow{cells, n};
  }
  return rows;
}

const char* kindName(OptKind k) {
  switch (k) {
    case OptKind::kInteger: return "integer";
    case OptKind::kReal: return "real";
    case OptKind::kLogical: return "logical";
  }
  return "";
}

/// A number of the guide ("1e-5", "-1e9", "0.0001", "2^-55", "true", "false").
double guideNumber(const std::string& s) {
  if (s == "true") return 1;
  if (s == "false") return 0;
  if (s == "2^-55") return 0x1p-55;
  std::size_t used = 0;
  const double v = std::stod(s, &used);
  EXPECT_EQ(used, s.size()) << "not a number: " << s;
  return v;
}

bool sameValue(double a, double b) {
  return a == b || std::fabs(a - b) <= 1e-7 * std::max(std::fabs(a), std::fabs(b));
}

TEST(GuideOptions, EveryUserOptionIsInTheGuideWithItsDefaultAndRange) {
  const std::map<std::string, GuideRow> guide = guideTable("Option");
  int users = 0;
  for (const OptEntry& e : zanoptiontable_()) {
    if (e.group != OptGroup::kUser) continue;
    ++users;
    const std::string name(e.name);
    const auto row = guide.find(name);
    if (row == guide.end()) {
      ADD_FAILURE() << "user option " << name << " is missing from docs/options.md";
      continue;
    }
    const std::vector<std::string>& c = row->second.cells;
    ASSERT_GE(c.size(), 6u) << name;
    SCOPED_TRACE(::testing::Message() << "docs/options.md:" << row->second.line);
    EXPECT_EQ(c[1], kindName(e.kind)) << name;
    EXPECT_PRED2(sameValue, guideNumber(c[2]), e.def) << name << " default";
    EXPECT_PRED2(sameValue, guideNumber(c[3]), e.lo) << name << " minimum";
    EXPECT_PRED2(sameValue, guideNumber(c[4]), e.hi) << name << " maximum";
    EXPECT_FALSE(c[5].empty()) << name << " has no meaning";
  }
  EXPECT_EQ(users, 72);
  for (const auto& [name, row] : guide) {
    const OptEntry* e = zanfindoption_(name);
    EXPECT_TRUE(e != nullptr && e->group == OptGroup::kUser)
        << "docs/options.md:" << row.line << " lists " << name << " as a user option";
  }
}

TEST(GuideOptions, BuildTimeSettingsOfTheGuideHaveTheProgramsKindAndDefault) {
  const std::map<std::string, GuideRow> guide = guideTable("Setting");
  EXPECT_GE(guide.size(), 20u);
  for (const auto& [name, row] : guide) {
    SCOPED_TRACE(::testing::Message() << "docs/options.md:" << row.line);
    const OptEntry* e = zanfindoption_(name);
    ASSERT_TRUE(e != nullptr) << name << " is no setting of the program";
    EXPECT_NE(e->group, OptGroup::kUser) << name << " is a user option";
    ASSERT_GE(row.cells.size(), 4u) << name;
    EXPECT_EQ(row.cells[1], kindName(e->kind)) << name;
    EXPECT_PRED2(sameValue, guideNumber(row.cells[2]), e->def) << name << " default";
  }
}

}  // namespace
