// Reading single settings by name at the problem build, and the options of a problem
// without logarithm, power, monomial or bilinear terms.
#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "newsolver/core/zanoptionlex.h"
#include "newsolver/core/zanoptionreaders.h"
#include "newsolver/core/zanoptiontable.h"
#include "newsolver/core/zanspace.h"

namespace {

constexpr std::size_t kMaxName = 16;

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

// The items of one line, separated by blanks, tabs or commas.
std::vector<std::string_view> items(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isSeparator(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !isSeparator(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

bool isNumber(std::string_view item) {
  return !item.empty() && zanoptlex::numberLength(item) == item.size();
}

// Built-in value of a name: its default, or for a kept setting its current value (logicals)
// or 0 (integers).
double builtinValue(const OptEntry& e) {
  if (e.group != OptGroup::kKept) return e.def;
  return e.kind == OptKind::kLogical ? zangetoption_(e) : 0.0;
}

std::vector<std::string> readLines(std::string_view path) {
  std::vector<std::string> lines;
  std::ifstream in{std::string(path), std::ios::binary};
  for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
  return lines;
}

// Index of the next line at or after i that holds an item, or lines.size().
std::size_t nextItemLine(const std::vector<std::string>& lines, std::size_t i) {
  while (i < lines.size() && items(lines[i]).empty()) ++i;
  return i;
}

// One setting of the file: its name item lowercased (16 characters at most) and its number.
struct Setting {
  std::string name;
  double value;
};

// Pairs of a name item and a number item, in file order; comment lines and pairs whose number
// item is not a number give none. A number may stand alone on the next line; a line that is
// not a number there is read again as a name line, so a malformed line never gives its value
// to another name.
std::vector<Setting> scanPairs(const std::vector<std::string>& lines) {
  std::vector<Setting> out;
  std::size_t i = nextItemLine(lines, 0);
  while (i < lines.size()) {
    std::vector<std::string_view> line = items(lines[i]);
    std::string_view nameItem = line[0];
    std::size_t next = i + 1;
    std::string_view numberItem;
    if (nameItem[0] == '!' || nameItem[0] == '#' || nameItem[0] == '*') {
      numberItem = {};
    } else if (line.size() >= 2) {
      numberItem = line[1];
    } else if (std::size_t j = nextItemLine(lines, i + 1);
               j < lines.size() && isNumber(items(lines[j])[0])) {
      numberItem = items(lines[j])[0];
      next = j + 1;
    }
    if (isNumber(numberItem)) {
      std::string name(nameItem.substr(0, kMaxName));
      zanlowchar_(name, static_cast<int>(name.size()));
      out.push_back({std::move(name), zanoptlex::toReal(numberItem)});
    }
    i = nextItemLine(lines, next);
  }
  return out;
}

// The last setting of the wanted name wins.
void lastSetting(const std::vector<Setting>& settings, std::string_view wanted, double& value) {
  for (auto it = settings.rbegin(); it != settings.rend(); ++it) {
    if (it->name == wanted) {
      value = it->value;
      return;
    }
  }
}

// The options file of the build under way, read once when the build starts.
struct BuildFile {
  bool loaded = false;
  std::string path;
  std::vector<Setting> settings;
};
BuildFile g_build;

}  // namespace

void zanoneoption_(std::string_view optionsfile, std::string_view name, double& value) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  const OptEntry* e = zanfindoption_(name);
  if (e == nullptr || e->name == "douprel") return;
  value = builtinValue(*e);
  if (optionsfile.empty()) return;
  if (g_build.loaded && g_build.path == optionsfile) {
    lastSetting(g_build.settings, e->name, value);
    return;
  }
  lastSetting(scanPairs(readLines(optionsfile)), e->name, value);
}

void zanoptionsfileload(std::string_view optionsfile) {
  g_build.loaded = !optionsfile.empty();
  g_build.path.assign(optionsfile);
  g_build.settings = g_build.loaded ? scanPairs(readLines(optionsfile)) : std::vector<Setting>{};
}

void zanoptionsfiledrop() { g_build = BuildFile{}; }

double zanlogical2val_(bool b) { return b ? 1.0 : 0.0; }

bool zanval2logical_(double x) { return std::round(x) == 1.0; }

void zanlowchar_(std::string& name, int n) {
  std::size_t last = name.find_last_not_of(' ');
  std::size_t m = last == std::string::npos ? 0 : last + 1;
  std::size_t count = n < 0 ? 0 : std::min(static_cast<std::size_t>(n), m);
  for (std::size_t i = 0; i < count; ++i)
    if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] - 'A' + 'a');
}

void zannlpoptions_() {
  ZanSpace& s = zanspace;
  if (s.mbil + s.mmono + s.mpow + s.mlog == 0) {
    if (s.numbranch <= 0 || s.numbranch > s.numint) s.numbranch = s.numint;
    if (s.prelpdo == 1 || s.prelpdo == 3 || s.prelpdo < -s.numint) s.prelpdo = -s.numint;
    if (s.numint == 0) {
      s.numloc = 0;
      s.dolocal = 0;
    }
  }
  if (s.multrel != 0 && zannlpcore::s.mmultcut == 0) s.multrel = 0;
  if (zannlpcore::s.mcvxcut == 0) {
    s.cvxrel = 0;
    if (s.cvxbt > 0) s.cvxbt = 0;
  }
  if (s.ldenv != 0 && zannlpcore::s.menvcut == 0) s.ldenv = 0;
  if (s.bilrel != 0 && zannlpcore::s.mbilcut == 0) s.bilrel = 0;
  if (s.miprel != 0 && zannlpcore::s.mmipcut == 0) s.miprel = 0;
}

std::string_view zanoptionsfilepath() {
  const std::string_view path = zanspace.optionsfile.view();
  const std::size_t last = path.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : path.substr(0, last + 1);
}

double zanreadsetting(std::string_view name, double current) {
  double v = current;
  zanoneoption_(zanoptionsfilepath(), name, v);
  zanoptcheck_(static_cast<int>(name.size()), name, v, 0);
  return v;
}

int zantruncatedint(double v) {
  if (!(v == v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}
