// Compact number writers: a number without leading blanks, then one blank; the line stays open.
#include <cmath>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanunits.h"

namespace {

// Writes w >= 0 with exactly as many digits as it has (at most 10 digits in this use).
void writeDigits(int unit, long long w) {
  const std::string format = w >= 1000000000LL ? std::string("(I10)") : zanfmtint_(static_cast<int>(w));
  zanio::writeno(unit, format, {w});
}

// Number of leading zeros among the first q decimals of the fraction f.
int leadingZeros(double f, int q) {
  int z = 0;
  double scaled = f;
  while (z < q && scaled < 0.1) {
    ++z;
    scaled *= 10;
  }
  return z;
}

}  // namespace

void zanwriteint_(int unit, int v) {
  long long w = v;  // widened so that the most negative value keeps its digits
  if (w < 0) {
    zanio::writeno(unit, "(a)", {"-"});
    w = -w;
  }
  writeDigits(unit, w);
  zanio::writeno(unit, "(a)", {" "});
}

void zanwritereal_(int unit, double x, int k) {
  if (std::isnan(x)) {
    zanio::writeno(unit, "(a)", {"NaN "});
    return;
  }
  if (std::fabs(x) >= 1e10) {
    zanio::writeno(unit, "(E18.12)", {x});
    zanio::writeno(unit, "(a)", {" "});
    return;
  }
  if (x < 0) zanio::writeno(unit, "(a)", {"-"});
  const double a = std::fabs(x);
  const double ipart = std::floor(a);
  writeDigits(unit, static_cast<long long>(ipart));
  const double f = a - ipart;
  const int q = k < 10 ? k : 10;
  if (q > 0) {
    const int z = leadingZeros(f, q);
    if (z < q) {
      long long d = static_cast<long long>(std::floor(f * std::pow(10.0, q)));  // cut, not rounded
      while (d > 0 && d % 10 == 0) d /= 10;
      zanio::writeno(unit, "(a)", {"."});
      for (int i = 0; i < z; ++i) zanio::writeno(unit, "(I1)", {0});
      writeDigits(unit, d);
    }
  }
  zanio::writeno(unit, "(a)", {" "});
}
