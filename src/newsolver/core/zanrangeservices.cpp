// Small range-reduction service used by the auxiliary values: the power of the power and
// monomial terms.
#include <cmath>

#include "newsolver/core/zanreport.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"

double zanpower_(double base, double exponent) {
  if (std::isnan(base)) return base;
  if (std::isnan(exponent)) return exponent;
  if (std::fabs(base - 2.718281828) <= 1e-6) return std::exp(exponent);
  // Integral exponents multiply out (large ones go to the general power, same value range).
  const double m = std::round(exponent);
  if (std::fabs(exponent - m) <= 1e-6 && std::fabs(m) <= 1024.0) {
    const long long k = static_cast<long long>(m);
    double r = 1;
    for (long long j = 0; j < (k < 0 ? -k : k); ++j) r *= base;
    return k < 0 ? 1 / r : r;
  }
  return std::pow(base, exponent);
}
