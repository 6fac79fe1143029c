// Small range-reduction services used by the reports and the auxiliary values: the empty-box
// test, the fathoming threshold of an incumbent and the power of the power and monomial terms.
#include <cmath>

#include "newsolver/core/zanreport.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"

int zaninf_(const Array1<double>& xlo, const Array1<double>& xup, int n) {
  const ZanSpace& s = zanspace;
  for (int i = 1; i <= n; ++i) {
    if (xlo(i) - xup(i) > 1e-6) {
      if (s.debug > 9)
        zanio::write(s.dout, "(' >>> empty range of variable', i8, 2(1x, g18.12))",
                     {i, xlo(i), xup(i)});
      return i;
    }
  }
  return 0;
}

double zanzubreduce_(double z, double cutoff, double epsr, double epsa, int epsred) {
  if (epsred == 0) return zanspace.infinity;
  if (z >= cutoff) return cutoff;
  double w = z + zanspace.objadd;
  if (w > 0) w = w / (1 + epsr);
  else if (epsr < 1) w = w / (1 - epsr);
  w -= zanspace.objadd;
  const double t = z - epsa;
  return std::isnan(w) ? t : std::fmin(w, t);
}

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
