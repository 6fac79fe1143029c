/*
 * Stateless helpers for numbers, strings and output, plus one generator whose state persists
 * between calls, so each value it returns depends on the calls before it. The string helpers take
 * explicit lengths and stop at whichever limit comes first. The row printer sends its pieces to
 * zanio without ending the record, and a final advancing write closes it.
 */
#include "newsolver/core/zanutil.h"

#include <cmath>
#include <cstdint>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanunits.h"

namespace {

constexpr std::uint32_t kRanduMultiplier = 65539;
constexpr double kTwoToMinus31 = 1.0 / 2147483648.0;
constexpr double kNonzero = 1e-9;

std::int32_t randuState = 0;  // 0 until the first call with a nonzero seed

}  // namespace

double zanrandom_(int seed) {
  if (randuState == 0) randuState = seed;
  // 32-bit two's-complement product; a negative result has 2^31 added (its sign bit cleared).
  const std::uint32_t product = static_cast<std::uint32_t>(randuState) * kRanduMultiplier;
  // The product is unsigned because it must wrap, and signed overflow would be undefined. Seed 1
  // gives state 65539, then 393225. The odd multiplier keeps a state in 1..2^31-1 from becoming 0,
  // so later seeds are ignored.
  randuState = static_cast<std::int32_t>(product & 0x7fffffffU);
  return static_cast<double>(randuState) * kTwoToMinus31;
}

int zanisnan_(double x) { return std::isnan(x) ? 1 : 0; }

int zannonzero_(const Array1<double>& v, int n) {
  for (int j = 1; j <= n; ++j) {
    if (std::fabs(v(j)) > kNonzero) return 1;
  }
  return 0;
}

int zanstringlength_(const char* s, int n, int& len) {
  len = 0;
  while (len < n && s[len] != '\0') ++len;
  return len;
}

void zandecodestring_(const char* s, int n, std::span<char> buf, int& len) {
  len = 0;
  // The limits are tested before s[len] is read, so s needs no NUL within its n characters.
  while (len < n && static_cast<std::size_t>(len) < buf.size() && s[len] != '\0') {
    buf[static_cast<std::size_t>(len)] = s[len];
    ++len;
  }
}

int zanencodestring_(const char* buf, int n, std::span<char> s) {
  if (s.empty()) return 0;
  int count = 0;
  // The + 1 reserves room for the NUL: with n = 10 and s.size() = 4, three characters are copied
  // and 4 is returned.
  while (count < n && static_cast<std::size_t>(count) + 1 < s.size()) {
    s[static_cast<std::size_t>(count)] = buf[count];
    ++count;
  }
  s[static_cast<std::size_t>(count)] = '\0';
  return count + 1;
}

namespace zanutil {

void zanprintrow(const Array1<double>& a, const Array1<int>& ia, const Array1<int>& ja,
                 const Array1<double>& lr, const Array1<double>& ur, int i, int unit,
                 std::optional<double> value) {
  zanio::writeno(unit, "(a)", {"row "});
  zanio::writeno(unit, zanfmtint_(i), {i});
  zanio::write(unit, "(a)", {" of the form"});
  zanio::writeno(unit, "(D18.12)", {lr(i)});
  zanio::writeno(unit, "(a)", {" <= "});
  for (int k = ia(i); k < ia(i + 1); ++k) {
    // Only the plus sign is written here, since zanwritereal_ writes the minus itself: 2.5 and -3
    // on columns 1 and 4 give "+2.5  x1 -3  x4".
    if (a(k) >= 0) zanio::writeno(unit, "(a)", {"+"});
    zanwritereal_(unit, a(k), 2);
    zanio::writeno(unit, "(a)", {" x"});
    zanwriteint_(unit, ja(k));
  }
  zanio::writeno(unit, "(a)", {" <= "});
  zanwritereal_(unit, ur(i), 2);
  zanio::write(unit, "(a)", {""});
  if (!value) return;
  zanio::writeno(unit, "(a)", {"with a value of "});
  zanwritereal_(unit, *value, 2);
  zanio::write(unit, "(a)", {""});
}

}  // namespace zanutil
