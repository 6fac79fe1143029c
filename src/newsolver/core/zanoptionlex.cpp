// Numbers of the options file, shared by its two readers.
#include "newsolver/core/zanoptionlex.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace zanoptlex {
namespace {

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool endsValue(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == '/' || c == '\r' || c == '\n';
}

}  // namespace

// The digit count spans both sides of the point, so "5." and ".5" pass while "-" and "." give 0.
std::size_t numberLength(std::string_view s) {
  std::size_t i = 0, digits = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  for (; i < s.size() && isDigit(s[i]); ++i) ++digits;
  if (i < s.size() && s[i] == '.')
    for (++i; i < s.size() && isDigit(s[i]); ++i) ++digits;
  if (digits == 0) return 0;
  if (i < s.size() && std::string_view("eEdD").find(s[i]) != std::string_view::npos) {
    std::size_t j = i + 1, exponentDigits = 0;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    for (; j < s.size() && isDigit(s[j]); ++j) ++exponentDigits;
    // An exponent letter without digits refuses the whole text, so "1e+" gives 0 instead of the
    // length of "1".
    if (exponentDigits == 0) return 0;
    i = j;
  }
  // "12,7" gives 2 because a comma ends a value, but "12abc" gives 0.
  return i < s.size() && !endsValue(s[i]) ? 0 : i;
}

double toReal(std::string_view s) {
  std::string t(s);
  // strtod does not know d as an exponent letter, so "1d-3" has to become "1e-3" first.
  for (char& c : t)
    if (c == 'd' || c == 'D') c = 'e';
  return std::strtod(t.c_str(), nullptr);
}

}  // namespace zanoptlex
