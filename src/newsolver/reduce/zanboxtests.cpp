// Tests of a box or a point: empty ranges, tiny crossings, integrality, collapse and widths.
#include <cmath>
#include <string>

#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/reduce/zanbound.h"

namespace {

// The tests scan variables 1..k of a box or point and, at high debug levels, trace the bounds to
// the output unit in zanspace. Two of them share one crossing tolerance and complement each other:
// zaninfexpand_ closes the crossings within it, while zaninf_ reports the first one beyond it.
void writeBounds(const char* title, const Array1<double>& xlo, const Array1<double>& xup, int k) {
  const int u = zanspace.dout;
  zanio::writefree(u, {title});
  zanio::write(u, "(' >>>', t9, 'i', t20, a, t36, a, t52, a, t68, a)",
               {"ylo", "yup", "", ""});
  for (int i = 1; i <= k; ++i)
    zanio::write(u, "(' >>>', i5, 4(1x, g18.12))", {i, xlo(i), xup(i)});
}

}  // namespace

int zaninf_(const Array1<double>& xlo, const Array1<double>& xup, int k) {
  const ZanSpace& s = zanspace;
  if (s.debug > 9) zanio::writefree(s.dout, {">>> entered zaninf"});
  if (s.debug >= 90) writeBounds(">>> variable bounds are", xlo, xup, k);
  int first = 0;
  for (int i = 1; i <= k; ++i) {
    // With the tolerance of 1e-6, bounds [1.0000005, 1] pass and [1.00001, 1] are reported as
    // empty.
    if (xlo(i) > xup(i) + kZanCrossingTol) {
      first = i;
      break;
    }
  }
  if (s.debug > 9) {
    zanio::write(s.dout, "(' >>> ', a, t35, i10)", {"zaninf =", first});
    zanio::writefree(s.dout, {">>> exiting zaninf"});
  }
  return first;
}

void zaninfexpand_(Array1<double>& xlo, const Array1<double>& xup, int k) {
  const ZanSpace& s = zanspace;
  if (s.debug > 9) zanio::writefree(s.dout, {">>> entered zaninfexpand"});
  if (s.debug >= 90) writeBounds(">>> variable bounds are", xlo, xup, k);
  int expanded = 0;
  for (int i = 1; i <= k; ++i) {
    if (xup(i) < xlo(i) && xlo(i) <= xup(i) + kZanCrossingTol) {
      // The lower bound moves down onto the upper one, so the range becomes a single point; wider
      // crossings stay as they are for zaninf_ to find.
      xlo(i) = xup(i);
      expanded = 1;
    }
  }
  if (s.debug >= 90) writeBounds(">>> variable bounds have become", xlo, xup, k);
  if (s.debug > 9) {
    zanio::writefree(s.dout, {">>> exiting zaninfexpand"});
    zanio::write(s.dout, "(' >>> ', a, t35, i10)", {"with expanded =", expanded});
  }
}

int zanintfeas_(const Array1<double>& x, int k) {
  const ZanSpace& s = zanspace;
  for (int i = 1; i <= k; ++i) {
    const double d = std::fabs(x(i) - std::round(x(i)));
    // Both tolerances must be exceeded, so the looser one decides: for x = 1000.0005 and a
    // relative tolerance of 1e-6, the distance 0.0005 is within 0.001 and passes.
    if (d > s.absintfeastol && d > s.relintfeastol * std::fabs(x(i))) return 0;
  }
  return 1;
}

int zanisapoint_(const Array1<double>& xlo, const Array1<double>& xup, int k, double tol) {
  // Crossed bounds have a negative width and so count as narrow for a nonnegative tol.
  for (int i = 1; i <= k; ++i)
    if (xup(i) - xlo(i) > tol) return 0;
  return 1;
}

void zanlength_(const Array1<double>& xlo, const Array1<double>& xup, Array1<double>& width,
                int k) {
  // Widths are not cut off at 0: crossed bounds give a negative entry.
  for (int i = 1; i <= k; ++i) width(i) = xup(i) - xlo(i);
}
