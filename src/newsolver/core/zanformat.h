// Edit-descriptor formatter: turns a line format such as "(t2, a, g19.12e3)" and a list of
// items into text. Every report line of the solver core is built here.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace zanio {

/// One output item: an integer, a real, a logical or a text.
class Item {
 public:
  Item(int v) : v_(static_cast<long long>(v)) {}
  Item(long v) : v_(static_cast<long long>(v)) {}
  Item(long long v) : v_(v) {}
  Item(double v) : v_(v) {}
  Item(bool v) : v_(v) {}
  Item(const char* s) : v_(std::string_view(s)) {}
  Item(std::string_view s) : v_(s) {}
  Item(const std::string& s) : v_(std::string_view(s)) {}

  const std::variant<long long, double, bool, std::string_view>& value() const { return v_; }

 private:
  std::variant<long long, double, bool, std::string_view> v_;
};

using Items = std::span<const Item>;

/// Formats items with a format of edit descriptors: Iw[.m], Fw.d, Ew.d[Ee], Dw.d, Gw.d[Ee], A[w],
/// Lw, quoted literals, nX, Tn, TLn, TRn, /, :, n(...) groups and repeat counts.
/// Records are separated by '\n'; an advancing format also ends its last record with '\n'.
/// Output stops before the first descriptor that needs an item when none is left; with
/// items left at the end of the format, a new record starts at the last top-level group.
std::string zanformat(std::string_view format, Items items, bool advance = true);
inline std::string zanformat(std::string_view format, std::initializer_list<Item> items,
                             bool advance = true) {
  return zanformat(format, Items(items.begin(), items.size()), advance);
}

/// One free-form (list-directed) record ending in '\n': a leading blank, texts next to each
/// other, every other item set off by a blank; integers in 11 columns, reals as G25.17.
std::string zanfreeform(Items items);
inline std::string zanfreeform(std::initializer_list<Item> items) {
  return zanfreeform(Items(items.begin(), items.size()));
}

// Single edit descriptors (w columns; a value that does not fit gives w '*').

/// Iw.m: integer right-justified in w columns with at least m digits; w 0 is minimal width.
std::string zaneditint(long long v, int w, int m = 1);
/// Fw.d: fixed point with d decimals; w 0 is minimal width.
std::string zaneditfixed(double x, int w, int d);
/// Ew.d (e 0) or Ew.dEe: 0.ddd form with exponent (letter 'D' for Dw.d).
std::string zaneditexp(double x, int w, int d, int e = 0, char letter = 'E');
/// Gw.d (e 0) or Gw.dEe: fixed with d significant digits and e+2 (4) blanks, else Ew.d[Ee].
std::string zaneditgeneral(double x, int w, int d, int e = 0);
/// Aw: the first w characters, or the text right-justified; w < 0 is the text at full length.
std::string zaneditchar(std::string_view s, int w);

}  // namespace zanio
