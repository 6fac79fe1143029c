/*
 * Turns a format string and a list of items into text records. Parser builds a tree of Node
 * values, and Runner walks that tree, taking the items strictly in order through one shared index.
 * Each item becomes text in editItem, which picks one of the public single-descriptor editors, and
 * Record places the text at a movable column. Free-form output bypasses the tree and calls the
 * editors directly. No state survives a call, so a line continued by a later call counts its tab
 * columns anew.
 */
#include "newsolver/core/zanformat.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zanio {
namespace {

// ---- Parsed format ----------------------------------------------------------------------

struct Node {
  // kSkip serves both nX and TRn, since both only move the position to the right.
  enum class Kind { kData, kLiteral, kSkip, kTab, kTabLeft, kSlash, kColon, kGroup };
  Kind kind = Kind::kData;
  char code = 0;        // I, F, E, G, A, L for data descriptors
  int repeat = 1;
  // For skips and tabs w holds the count or the column instead of a width. An e of 0 means that no
  // exponent width was given, and m is the least number of digits of an integer.
  int w = -1, d = 0, e = 0, m = 1;  // w -1: no width given (A at full length)
  std::string text;     // literal text
  std::vector<Node> kids;
};

// Recursive descent over the format: parseList and parseElement call each other for nested groups,
// and at_ only moves forward. There is no error result, so a malformed format still yields some
// list.
class Parser {
 public:
  explicit Parser(std::string_view f) : f_(f) {}

  std::vector<Node> parseTop() {
    skipBlanks();
    // Without an opening parenthesis the list is empty, and an advancing write then produces just
    // an empty record.
    if (!eat('(')) return {};
    return parseList();
  }

 private:
  std::vector<Node> parseList() {  // after '(' up to the matching ')'
    std::vector<Node> list;
    while (true) {
      skipBlanks();
      // The end of the text closes a list as ')' does, so a missing parenthesis cannot make the
      // loop run on.
      if (at_ >= f_.size() || eat(')')) return list;
      if (eat(',')) continue;
      Node node;
      if (parseElement(node)) list.push_back(std::move(node));
      else ++at_;  // an unknown character is skipped
    }
  }

  bool parseElement(Node& node) {
    int r = number(-1);
    skipBlanks();
    if (at_ >= f_.size()) return false;
    char c = f_[at_];
    // A missing count means 1, while an explicit 0 is kept and makes the runner skip the element.
    node.repeat = r < 0 ? 1 : r;
    if (c == '(') {
      ++at_;
      node.kind = Node::Kind::kGroup;
      node.kids = parseList();
      return true;
    }
    if (c == '\'' || c == '"') return parseLiteral(node, c);
    ++at_;
    switch (std::toupper(static_cast<unsigned char>(c))) {
      case '/': node.kind = Node::Kind::kSlash; return true;
      case ':': node.kind = Node::Kind::kColon; return true;
      // The number before X is a distance, so 5X becomes one skip by 5 and the repeat count goes
      // back to 1.
      case 'X': node.kind = Node::Kind::kSkip; node.w = node.repeat; node.repeat = 1; return true;
      case 'P': return false;  // scale factors are not used; the descriptor is ignored
      case 'T': return parseTab(node);
      case 'I': case 'F': case 'E': case 'D': case 'G': case 'A': case 'L':
        return parseData(node, c);
      default: return false;
    }
  }

  bool parseLiteral(Node& node, char quote) {
    ++at_;
    node.kind = Node::Kind::kLiteral;
    while (at_ < f_.size()) {
      char c = f_[at_++];
      if (c != quote) { node.text += c; continue; }
      // A doubled quote stands for one quote character: 'it''s' gives it's. A literal without a
      // closing quote runs to the end of the format.
      if (at_ < f_.size() && f_[at_] == quote) { node.text += quote; ++at_; continue; }
      break;
    }
    return true;
  }

  bool parseTab(Node& node) {
    skipBlanks();
    char c = at_ < f_.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(f_[at_]))) : 0;
    node.kind = Node::Kind::kTab;
    if (c == 'L' || c == 'R') {
      ++at_;
      node.kind = c == 'L' ? Node::Kind::kTabLeft : Node::Kind::kSkip;
    }
    // A tab without a number counts as 1.
    node.w = number(1);
    return true;
  }

  bool parseData(Node& node, char c) {
    node.kind = Node::Kind::kData;
    node.code = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    node.w = number(-1);
    if (eat('.')) {
      int v = number(0);
      if (node.code == 'I') node.m = v; else node.d = v;
    }
    // The exponent width is taken only when a digit follows the letter, so g19.12e3 gives w 19, d
    // 12 and e 3.
    if (node.code == 'E' || node.code == 'G') {
      if (at_ + 1 < f_.size() && (f_[at_] == 'e' || f_[at_] == 'E') &&
          std::isdigit(static_cast<unsigned char>(f_[at_ + 1]))) {
        ++at_;
        node.e = number(0);
      }
    }
    // Numbers and logicals without a width fall back to 0, the minimal width; A keeps -1 because
    // there 0 would be a real width of no characters.
    if (node.w < 0 && node.code != 'A') node.w = 0;
    return true;
  }

  int number(int absent) {
    skipBlanks();
    if (at_ >= f_.size() || !std::isdigit(static_cast<unsigned char>(f_[at_]))) return absent;
    int v = 0;
    while (at_ < f_.size() && std::isdigit(static_cast<unsigned char>(f_[at_]))) {
      // Stops accumulating once v has nine digits, which keeps it below the int limit; further
      // digits are still consumed so that they are not read as a new element.
      if (v < 100000000) v = v * 10 + (f_[at_] - '0');
      ++at_;
    }
    return v;
  }

  bool eat(char c) {
    // Blanks are consumed even when c does not match, so callers may test several characters in
    // turn.
    skipBlanks();
    if (at_ < f_.size() && f_[at_] == c) { ++at_; return true; }
    return false;
  }

  void skipBlanks() {
    while (at_ < f_.size() && f_[at_] == ' ') ++at_;
  }

  // Only a view: the caller's format must outlive the parser. The nodes copy their literal text
  // and do not depend on it.
  std::string_view f_;
  std::size_t at_ = 0;
};

// Looks into nested groups too. Runner uses the answer to avoid restarting a format that could
// never take an item.
bool hasData(const std::vector<Node>& list) {
  for (const Node& n : list) {
    if (n.kind == Node::Kind::kData) return true;
    if (n.kind == Node::Kind::kGroup && hasData(n.kids)) return true;
  }
  return false;
}

// ---- Records under construction ---------------------------------------------------------

class Record {
 public:
  void put(std::string_view s) {
    // Skips and tabs write nothing themselves; the gap they leave is filled with blanks here, once
    // text really follows.
    if (pos_ > cur_.size()) cur_.append(pos_ - cur_.size(), ' ');
    // Overwrites what is already at the position and extends the record with the rest: "XYZ" put
    // at position 4 of "abcdef" gives "abcdXYZ".
    cur_.replace(pos_, std::min(s.size(), cur_.size() - pos_), s);
    pos_ += s.size();
  }
  void skip(int n) { pos_ += static_cast<std::size_t>(n > 0 ? n : 0); }
  // Columns count from 1 and positions from 0, so T2 moves to position 1.
  void tab(int column) { pos_ = static_cast<std::size_t>(column > 1 ? column - 1 : 0); }
  // Compares before subtracting because pos_ is unsigned; moving left beyond the start stops at
  // column 1.
  void tabLeft(int n) { pos_ = static_cast<std::size_t>(n) >= pos_ ? 0 : pos_ - static_cast<std::size_t>(n); }
  // Ends the record; a position moved past the last character does not lengthen it.
  void end() {
    close();
    done_ += '\n';
  }
  // The text of all records; a record left open keeps the blanks up to its position, so
  // that the next write continues there.
  std::string finish(bool advance) {
    if (advance) {
      end();
    } else {
      if (pos_ > cur_.size()) cur_.append(pos_ - cur_.size(), ' ');
      close();
    }
    return done_;
  }

 private:
  void close() {
    done_ += cur_;
    cur_.clear();
    pos_ = 0;
  }
  std::string done_;
  std::string cur_;
  std::size_t pos_ = 0;
};

// ---- Item conversions -------------------------------------------------------------------

double asReal(const Item& it) {
  const auto& v = it.value();
  if (auto p = std::get_if<double>(&v)) return *p;
  if (auto p = std::get_if<long long>(&v)) return static_cast<double>(*p);
  if (auto p = std::get_if<bool>(&v)) return *p ? 1.0 : 0.0;
  return 0.0;
}

long long asInt(const Item& it) {
  const auto& v = it.value();
  if (auto p = std::get_if<long long>(&v)) return *p;
  if (auto p = std::get_if<bool>(&v)) return *p ? 1 : 0;
  if (auto p = std::get_if<double>(&v)) {
    // Casting NaN or a real outside the integer range is undefined in C++, so NaN becomes 0 and
    // large magnitudes are clamped first. Other reals are truncated toward zero.
    if (std::isnan(*p)) return 0;
    if (*p >= 9.2e18) return 9223372036854775807LL;
    if (*p <= -9.2e18) return -9223372036854775807LL;
    return static_cast<long long>(*p);
  }
  return 0;
}

std::string stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 1), '*'); }

std::string rightJustify(std::string s, int w) {
  if (w <= 0) return s;
  std::size_t width = static_cast<std::size_t>(w);
  // Text that is too wide is replaced by stars, never cut, so a shortened number cannot pass for a
  // right one.
  if (s.size() > width) return stars(w);
  return std::string(width - s.size(), ' ') + s;
}

std::string editLogical(bool b, int w) { return rightJustify(b ? "T" : "F", w < 1 ? 1 : w); }

std::string freeText(const Item& it) {  // text of a non-character item for A editing
  const auto& v = it.value();
  if (auto p = std::get_if<long long>(&v)) return std::to_string(*p);
  if (auto p = std::get_if<bool>(&v)) return *p ? "T" : "F";
  return zaneditgeneral(asReal(it), 25, 17);
}

// The descriptor proposes and the item's type decides: a text is edited as A whatever the code,
// and numbers and logicals are converted to what the descriptor needs. The final default case
// handles E.
std::string editItem(const Item& it, const Node& n) {
  const auto& v = it.value();
  const auto* text = std::get_if<std::string_view>(&v);
  switch (n.code) {
    case 'A': return text ? zaneditchar(*text, n.w) : zaneditchar(freeText(it), n.w);
    case 'L':
      if (text) return zaneditchar(*text, n.w);
      return editLogical(asInt(it) != 0, n.w);
    case 'I': return text ? zaneditchar(*text, n.w) : zaneditint(asInt(it), n.w, n.m);
    case 'G':
      if (text) return zaneditchar(*text, n.w);
      // G follows the type of the item: integers are edited as I, logicals as L, and only reals
      // use the general form.
      if (std::holds_alternative<long long>(v)) return zaneditint(asInt(it), n.w);
      if (std::holds_alternative<bool>(v)) return editLogical(asInt(it) != 0, n.w);
      return zaneditgeneral(asReal(it), n.w, n.d, n.e);
    case 'F': return text ? zaneditchar(*text, n.w) : zaneditfixed(asReal(it), n.w, n.d);
    case 'D': return text ? zaneditchar(*text, n.w) : zaneditexp(asReal(it), n.w, n.d, 0, 'D');
    default: return text ? zaneditchar(*text, n.w) : zaneditexp(asReal(it), n.w, n.d, n.e);
  }
}

// ---- Execution --------------------------------------------------------------------------

class Runner {
 public:
  // items_ is a span, so the caller's items must stay alive until run returns.
  explicit Runner(Items items) : items_(items) {}

  std::string run(const std::vector<Node>& top, bool advance) {
    // Restarting goes to the last top-level group, or to the whole format if there is none. With
    // (a, 2(i5)) and one text plus four integers, the first record takes the text and two
    // integers, the second the other two.
    std::size_t revert = 0;
    for (std::size_t i = 0; i < top.size(); ++i)
      if (top[i].kind == Node::Kind::kGroup) revert = i;
    std::size_t start = 0;
    const bool data = hasData(top);
    std::size_t before = next_;
    while (runList(top, start)) {
      // The progress test ends formats whose restarted part takes no item: (i5, (x)) with two
      // integers writes one, restarts at the group, takes nothing and stops instead of looping
      // forever.
      if (next_ >= items_.size() || !data || next_ == before) break;  // done, or no progress
      before = next_;
      rec_.end();  // items left: the format starts again on a new record
      start = revert;
    }
    return rec_.finish(advance);
  }

 private:
  // Returns false when output stops because an item is needed and none is left.
  bool runList(const std::vector<Node>& list, std::size_t from) {
    for (std::size_t i = from; i < list.size(); ++i)
      if (!runNode(list[i])) return false;
    return true;
  }

  bool runNode(const Node& n) {
    for (int r = 0; r < n.repeat; ++r) {
      switch (n.kind) {
        case Node::Kind::kData:
          // Returning false unwinds through every enclosing group and ends the output, but text
          // already placed stays: (a, ' n=', i5) with one text still writes n=.
          if (next_ >= items_.size()) return false;
          rec_.put(editItem(items_[next_++], n));
          break;
        case Node::Kind::kGroup:
          if (!runList(n.kids, 0)) return false;
          break;
        case Node::Kind::kLiteral: rec_.put(n.text); break;
        case Node::Kind::kSkip: rec_.skip(n.w); break;
        case Node::Kind::kTab: rec_.tab(n.w); break;
        case Node::Kind::kTabLeft: rec_.tabLeft(n.w); break;
        case Node::Kind::kSlash: rec_.end(); break;
        case Node::Kind::kColon:
          // Ends the output before any following literal when the items are used up, so (a, :, '
          // n=', i5) with one text omits n=.
          if (next_ >= items_.size()) return false;
          break;
      }
    }
    return true;
  }

  Items items_;
  std::size_t next_ = 0;
  Record rec_;
};

// ---- Numeric pieces ---------------------------------------------------------------------

bool special(double x, int w, std::string& out) {
  // Finite values return false and leave out untouched, telling the caller to go on with normal
  // editing.
  if (!std::isnan(x) && !std::isinf(x)) return false;
  std::string s;
  if (std::isnan(x)) s = "NaN";
  else if (x > 0) s = w == 0 || w >= 8 ? "Infinity" : "Inf";
  else s = w == 0 || w >= 9 ? "-Infinity" : "-Inf";
  out = rightJustify(s, w);
  return true;
}

// Mantissa digits (count digits) and decimal exponent p of |x| = m.mmm * 10^p after rounding.
void decimalDigits(double ax, int count, std::string& digits, int& p) {
  char buf[64];
  // The library does the rounding, so a carry already shows in the exponent: 9.996 with count 3
  // prints as 1.00e+01, giving digits 100 and p 1.
  std::snprintf(buf, sizeof buf, "%.*e", count - 1, ax);
  digits.clear();
  const char* c = buf;
  for (; *c && *c != 'e'; ++c)
    if (std::isdigit(static_cast<unsigned char>(*c))) digits += *c;
  p = *c == 'e' ? std::atoi(c + 1) : 0;
}

std::string exponentText(int q, int e, char letter, bool& fits) {
  int aq = q < 0 ? -q : q;
  char sign = q < 0 ? '-' : '+';
  char buf[32];
  fits = true;
  // Without an explicit width the exponent takes four columns either way: 5 gives E+05, while -120
  // drops the letter and gives -120.
  if (e == 0) {
    if (aq <= 99) std::snprintf(buf, sizeof buf, "%c%c%02d", letter, sign, aq);
    else if (aq <= 999) std::snprintf(buf, sizeof buf, "%c%03d", sign, aq);
    else fits = false;
  } else {
    long long limit = 1;
    // Capping the limit keeps a large e from overflowing it. With e 3 the limit is 1000, so 5
    // gives E+005 and 1000 does not fit.
    for (int i = 0; i < e && limit < 1000000000LL; ++i) limit *= 10;
    if (aq >= limit) fits = false;
    else std::snprintf(buf, sizeof buf, "%c%c%0*d", letter, sign, e, aq);
  }
  return fits ? std::string(buf) : std::string();
}

// Fits "[-]0.body" into w columns, dropping the optional leading zero when needed.
std::string fitLeadingZero(std::string s, int w) {
  if (w <= 0) return s;
  std::size_t width = static_cast<std::size_t>(w);
  if (s.size() > width) {
    // Looks past a minus sign: "-0.50" in four columns becomes "-.50". If the text is still too
    // wide, rightJustify returns stars.
    std::size_t zero = s[0] == '-' ? 1 : 0;
    if (s.size() > zero + 1 && s[zero] == '0' && s[zero + 1] == '.') s.erase(zero, 1);
  }
  return rightJustify(std::move(s), w);
}

std::string freeInteger(long long v) {  // 11 columns; a wider number keeps all its digits
  std::string s = zaneditint(v, 0);
  return s.size() < 11 ? std::string(11 - s.size(), ' ') + s : s;
}

}  // namespace

// ---- Public single descriptors ----------------------------------------------------------

std::string zaneditint(long long v, int w, int m) {
  // Negating in unsigned arithmetic also works for the smallest long long, whose magnitude has no
  // signed counterpart.
  unsigned long long a = v < 0 ? 0ULL - static_cast<unsigned long long>(v)
                               : static_cast<unsigned long long>(v);
  // Zero with m 0 has no digits at all, so I5.0 writes five blanks.
  std::string digits = (a == 0 && m == 0) ? std::string() : std::to_string(a);
  if (static_cast<int>(digits.size()) < m)
    digits.insert(0, static_cast<std::size_t>(m) - digits.size(), '0');
  // The sign comes after the zero padding, so m counts digits only: -7 with I5.3 gives " -007".
  if (v < 0) digits.insert(0, 1, '-');
  if (w == 0) return digits;
  return rightJustify(std::move(digits), w);
}

std::string zaneditfixed(double x, int w, int d) {
  std::string out;
  if (special(x, w, out)) return out;
  if (d < 0) d = 0;
  // The largest double has 309 integer digits, so the buffer must stay well above that.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", d, x);
  std::string s(buf);
  // The decimal point is kept even without decimals, so 3 is written as "3.".
  if (d == 0) s += '.';
  return fitLeadingZero(std::move(s), w);
}

std::string zaneditexp(double x, int w, int d, int e, char letter) {
  std::string out;
  if (special(x, w, out)) return out;
  if (d < 1) d = 1;
  std::string digits;
  int p = 0;
  decimalDigits(std::fabs(x), d, digits, p);
  // The point moves in front of the first digit, which raises the exponent by one: 1250 with d 3
  // has digits 125 and p 3, giving 0.125E+04. Zero keeps exponent 0.
  int q = x == 0 ? 0 : p + 1;
  bool fits = true;
  std::string exponent = exponentText(q, e, letter, fits);
  if (!fits) return stars(w);
  std::string s = std::string(x < 0 ? "-" : "") + "0." + digits + exponent;
  return fitLeadingZero(std::move(s), w);
}

std::string zaneditgeneral(double x, int w, int d, int e) {
  std::string out;
  if (special(x, w, out)) return out;
  // The width of the exponent field; the fixed form puts this many blanks there so that both forms
  // line up in a column.
  const int n = e > 0 ? e + 2 : 4;
  if (d < 1) d = 1;
  std::string blanks(static_cast<std::size_t>(n), ' ');
  if (w > n) {
    // Zero has no usable decimal exponent, so it is handled apart and written with d - 1 decimals.
    if (x == 0) return zaneditfixed(x, w - n, d - 1) + blanks;
    std::string digits;
    int p = 0;
    decimalDigits(std::fabs(x), d, digits, p);
    int k = p + 1;  // integer digits of the rounded magnitude: 0.1 <= N < 10^d when 0 <= k <= d
    // Decimals are chosen to keep d significant digits: 12.5 with G12.4 has k 2, so it gets two
    // decimals in eight columns and four blanks. For 0.05 k is -1, and the exponent form below is
    // used.
    if (k >= 0 && k <= d) return zaneditfixed(x, w - n, d - k) + blanks;
  }
  return zaneditexp(x, w, d, e);
}

std::string zaneditchar(std::string_view s, int w) {
  if (w < 0) return std::string(s);
  std::size_t width = static_cast<std::size_t>(w);
  // Cuts on the right without stars, unlike numbers; width 0 therefore yields an empty text.
  if (s.size() >= width) return std::string(s.substr(0, width));
  return std::string(width - s.size(), ' ') + std::string(s);
}

std::string zanformat(std::string_view format, Items items, bool advance) {
  // The format is parsed anew on each call, and the tree lives only until the run below is
  // finished.
  std::vector<Node> top = Parser(format).parseTop();
  return Runner(items).run(top, advance);
}

std::string zanfreeform(Items items) {
  std::string out = " ";
  bool first = true, prevText = false;
  for (const Item& it : items) {
    const auto& v = it.value();
    bool isText = std::holds_alternative<std::string_view>(v);
    // Only two neighbouring texts are joined without a blank: "n=", 5, "ok" gives a separator both
    // before the 11-column integer and before ok.
    if (!first && !(isText && prevText)) out += ' ';
    first = false;
    prevText = isText;
    if (isText) out += std::get<std::string_view>(v);
    else if (std::holds_alternative<long long>(v)) out += freeInteger(asInt(it));
    else if (std::holds_alternative<bool>(v)) out += std::get<bool>(v) ? 'T' : 'F';
    else out += zaneditgeneral(asReal(it), 25, 17);
  }
  out += '\n';
  return out;
}

}  // namespace zanio
