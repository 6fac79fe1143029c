// Range check of the user options, with its two-line messages.
#include <algorithm>
#include <string>
#include <string_view>

#include "newsolver/core/zanoptionreaders.h"
#include "newsolver/core/zanoptiontable.h"
#include "newsolver/core/zanunits.h"

namespace {

// A count k that is negative or longer than the text is clamped first, so substr stays in range;
// "lpsol  " with k = 7 gives "lpsol".
std::string_view trimmedName(int k, std::string_view name) {
  std::string_view s = name.substr(0, static_cast<std::size_t>(std::clamp(k, 0, int(name.size()))));
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The replacement of a refused value of lpsol or nlpsol, or 0 when the value is accepted.
int refusedReplacement(std::string_view name, double v) {
  if (name == "lpsol" && (v == 1 || v == 2 || v == 4 || v == 5 || v == 7)) return 8;
  // The range test comes before the cast, so only values from 1 to 8 are converted to int.
  if (name == "nlpsol" && v >= 1 && v <= 8 && v == static_cast<int>(v)) return -1;
  return 0;
}

void tellReplaced(std::string_view name, std::string_view why, zanio::Item value) {
  zanio::writefree(zanio::kScreen, {"Supplied value of ", name, why});
  zanio::writefree(zanio::kScreen, {"Setting ", name, " to", value, " and continuing."});
}

}  // namespace

// Corrects value in place whether or not print is set; print only controls the messages.
void zanoptcheck_(int k, std::string_view name, double& value, int print) {
  std::string_view n = trimmedName(k, name);
  const OptEntry* e = zanfindoption_(n);
  if (e == nullptr || e->group != OptGroup::kUser) return;
  // The replacement still goes through the range tests below, so 8 or -1 stays only if the table's
  // bounds admit it.
  if (int r = refusedReplacement(n, value); r != 0) {
    if (print != 0) tellReplaced(n, " is unacceptable", r);
    value = r;
  }
  // A value out of range becomes the default, not the nearest bound.
  if (value < e->lo) {
    if (print != 0) tellReplaced(n, " is below allowable minimum", e->def);
    value = e->def;
  }
  if (value > e->hi) {
    if (print != 0) tellReplaced(n, " is above allowable maximum", e->def);
    value = e->def;
  }
}
