// The solver core's reader of the options file: user options with range checks and messages.
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "newsolver/core/zanoptionlex.h"
#include "newsolver/core/zanoptionreaders.h"
#include "newsolver/core/zanoptiontable.h"
#include "newsolver/core/zanunits.h"

namespace {

constexpr std::size_t kMaxName = 16;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool endsName(char c) { return isBlank(c) || c == ':' || c == '='; }
bool isComment(char c) { return c == '!' || c == '#' || c == '*'; }

// Walks the text of the file line by line, keeping the line counter of the messages.
class OptionsFileReader {
 public:
  explicit OptionsFileReader(std::string text) : text_(std::move(text)) {}
  void run();
  bool cutoffGiven() const { return cutoffGiven_; }

 private:
  void readLine();
  void readValue(const std::string& name);
  void apply(std::string name, double value);
  void skipLine();
  void lineMessage(std::string_view text) {
    zanio::writefree(zanio::kScreen, {text, line_});
  }
  bool atEnd() const { return pos_ >= text_.size(); }

  std::string text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  bool cutoffGiven_ = false;
};

void OptionsFileReader::run() {
  while (!atEnd()) readLine();
}

// Skips to the start of the next line and counts the line finished.
void OptionsFileReader::skipLine() {
  std::size_t nl = text_.find('\n', pos_);
  pos_ = nl == std::string::npos ? text_.size() : nl + 1;
  ++line_;
}

void OptionsFileReader::readLine() {
  if (isComment(text_[pos_])) return skipLine();
  std::string name;
  while (!atEnd()) {
    char c = text_[pos_];
    if (c == '\n') {
      if (!name.empty()) lineMessage("no option value at line ");
      return skipLine();
    }
    if (name.empty() && isBlank(c)) {
      ++pos_;
    } else if (name.empty() && (c == ':' || c == '=')) {
      lineMessage("option not recognized at line ");
      return skipLine();
    } else if (!name.empty() && endsName(c)) {
      ++pos_;
      return readValue(name);
    } else if (name.size() == kMaxName) {
      lineMessage("option too long at line ");
      return skipLine();
    } else {
      name += c;
      ++pos_;
    }
  }
  if (!name.empty()) lineMessage("no option value at line ");   // last line, no newline
}

// The value is the first number after the separator; blanks (and ends of lines) before it are
// skipped, the rest of its line is ignored.
void OptionsFileReader::readValue(const std::string& name) {
  while (!atEnd() && (isBlank(text_[pos_]) || text_[pos_] == '\n' || text_[pos_] == '\r')) {
    if (text_[pos_] == '\n') ++line_;
    ++pos_;
  }
  std::size_t len = zanoptlex::numberLength(std::string_view(text_).substr(pos_));
  if (len == 0) {
    lineMessage("option value in error at line ");
    if (!atEnd()) skipLine();
    return;
  }
  double value = zanoptlex::toReal(std::string_view(text_).substr(pos_, len));
  skipLine();
  apply(name, value);
}

void OptionsFileReader::apply(std::string name, double value) {
  zanlowchar_(name, static_cast<int>(name.size()));
  const double given = value;
  zanoptcheck_(static_cast<int>(name.size()), name, value, 1);
  const OptEntry* e = zanfindoption_(name);
  if (e == nullptr || e->group != OptGroup::kUser) {
    zanio::writefree(zanio::kScreen,
                     {" >>> ZANTRO option ", name, " not recognized. Option will be ignored."});
    return;
  }
  zansetoption_(*e, value);
  // Only a cutoff that passed the check is the user's: the default that replaces a value out
  // of range is already in minimisation form and must not be converted.
  if (name == "cutoff") cutoffGiven_ = value == given;
}

void postProcess() {
  zanspace.usave = 0;
  zanspace.douprel = -9;
  int& lpsol = zanspace.lpsol;
  if (lpsol == 1 || lpsol == 2 || lpsol == 4 || lpsol == 5 || lpsol == 7) lpsol = 8;
  if (zanspace.qpsol >= 1 && zanspace.qpsol <= 4) zanspace.qpsol = 0;
  if (zanspace.nlpsol >= 1 && zanspace.nlpsol <= 6) zanspace.nlpsol = -1;
  if (zanspace.lpalg > 3) zanspace.lpalg = 0;
}

}  // namespace

void zanoptions_(std::string_view optionsfile) {
  zanoptionsreset_();
  if (!optionsfile.empty()) {
    std::ifstream in{std::string(optionsfile), std::ios::binary};
    if (in) {
      OptionsFileReader reader{std::string(std::istreambuf_iterator<char>(in), {})};
      reader.run();
      if (reader.cutoffGiven()) {
        if (zanspace.maximize == 1) zanspace.cutoff = -zanspace.cutoff;
        zanspace.cutoff -= zanspace.objadd;
      }
    }
  }
  postProcess();
}
