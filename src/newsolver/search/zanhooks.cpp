// Hooks 3, 4, 6 and 7: the search's entries to the feasibility test, the random point, the
// local search and the objective of a point. Hook 6 also guarantees a point without NaNs.
#include <cmath>

#include "newsolver/core/zanspace.h"
#include "newsolver/local/zanheur.h"
#include "newsolver/local/zanlocal.h"
#include "newsolver/search/zanhooks.h"

namespace {

// Replacement of a coordinate the local search left undefined: 0 when the range holds it,
// otherwise the bound of smaller magnitude (the lower one on a tie).
double definedvalue(double lo, double up) {
  if (lo <= 0 && 0 <= up) return 0;
  return std::fabs(lo) <= std::fabs(up) ? lo : up;
}

}  // namespace

void zanuser3_(const Array1<double>& lo, const Array1<double>& up, const Array1<double>& x,
               int n, int numint, int& isfeas, int debug, int dout) {
  zannlpuser3_(lo, up, x, n, numint, isfeas, debug, dout);
}

void zanuser4_(const Array1<double>& lo, const Array1<double>& up, Array1<double>& x, int n,
               int numint, double width) {
  user4_(lo, up, x, n, numint, width);
}

void zanuser6_(const Array1<double>& outerlo, const Array1<double>& outerup, Array1<double>& ylo,
               Array1<double>& yup, Array1<double>& x, const Array1<double>& /*ycopy*/,
               Array1<double>& margloc, Array1<double>& piloc, double /*target*/, double zub,
               int norig, const double* /*userdata*/, int n, int /*numint*/, int /*itera*/,
               int nodelevel, int /*debug*/, int /*dout*/, int, int, int, int, int,
               double cutoff) {
  int inform = 0;
  double value = 0, secondvalue = 0;
  const int none = 0;       // no probe side or variable, and no user data
  const double zero = 0.0;  // no probe bound
  zannlpuser6_(outerlo, outerup, ylo, yup, x, margloc, piloc, zub, n, norig, zanspace.dorip,
               inform, value, secondvalue, none, none, zero, cutoff, none, nodelevel);
  for (int i = 1; i <= n; ++i)
    if (std::isnan(x(i))) x(i) = definedvalue(outerlo(i), outerup(i));
}

void zanuser7_(const Array1<double>& x, double& f, int /*n*/, int /*numint*/, int /*debug*/,
               int /*dout*/) {
  zannlpuser7_(x, f);
}
