// Small range-reduction service used by the auxiliary values: the power of the power and
// monomial terms.
#include <cmath>

#include "newsolver/core/zanreport.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"

namespace {

// A base the model gives as e (to the digits it is written with) is taken as e itself.
bool baseIsE(double base) { return std::fabs(base - 2.718281828) < 1e-6; }

}  // namespace

// A variable in the exponent is not rounded: next to an integer k, b^k is off from b^x by
// about |x - k| log b of itself (3e-6 for e^(4x) at 8e-7 from k), beyond the feasibility
// tolerances of rows through b^x, and a point completed with it could meet them falsely.
double zanbasepower_(double base, double x) {
  if (!(base > 0)) return zanpower_(base, x);
  return baseIsE(base) ? std::exp(x) : std::pow(base, x);
}

double zanpower_(double base, double exponent) {
  if (std::isnan(base)) return base;
  if (std::isnan(exponent)) return exponent;
  if (baseIsE(base)) return std::exp(exponent);
  // Near-integral exponents give the integer power: small ones multiply out, large ones take
  // the general power at the integer itself, so a negative base still has a value.
  const double m = std::round(exponent);
  if (std::fabs(exponent - m) < 1e-6) {
    if (std::fabs(m) > 1024.0) return std::pow(base, m);
    const long long k = static_cast<long long>(m);
    double r = 1;
    for (long long j = 0; j < (k < 0 ? -k : k); ++j) r *= base;
    return k < 0 ? 1 / r : r;
  }
  return std::pow(base, exponent);
}
