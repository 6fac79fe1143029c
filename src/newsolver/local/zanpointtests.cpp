// Feasibility and objective of a point, random points in a box, and the two model
// evaluations through which the local solvers' callbacks reach the front end.
#include <cmath>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanfrontendhooks.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/local/zanlocal.h"
#include "newsolver/reduce/zanbound.h"

namespace {

/// Seed that hook 4 offers to the run's one random generator.
constexpr int kUser4Seed = 19631963;
/// Bounds at or beyond this size count as absent when a random window is placed.
constexpr double kWindowInfinity = 1e30;
/// Objective value reported for a point where the objective is not a number.
constexpr double kNoValue = 1e51;

// Bound test over the original variables; a side at or beyond infinity is not tested.
bool withinBounds(const Array1<double>& l, const Array1<double>& u, const Array1<double>& x) {
  const ZanSpace& s = zanspace;
  for (int j = 1; j <= zannlpcore::s.norig; ++j) {
    if (l(j) > -s.infinity) {
      const double t = std::fmax(s.relconfeastol * std::fabs(l(j)), s.absconfeastol);
      if (l(j) - t > x(j)) return false;
    }
    if (u(j) < s.infinity) {
      const double t = std::fmax(s.relconfeastol * std::fabs(u(j)), s.absconfeastol);
      if (x(j) > u(j) + t) return false;
    }
  }
  return true;
}

// Window [lo, hi] of width at most w inside or around [l, u].
void window(double l, double u, double w, double& lo, double& hi) {
  lo = l, hi = u;
  if (u - l <= w) return;
  const bool lofinite = l > -kWindowInfinity, upfinite = u < kWindowInfinity;
  if (lofinite && upfinite) {
    const double mid = (l + u) / 2;
    lo = mid - w / 2, hi = mid + w / 2;
  } else if (upfinite) {
    lo = u - w, hi = u;
  } else if (lofinite) {
    lo = l, hi = l + w;
  } else {
    lo = -w / 2, hi = w / 2;
  }
}

}  // namespace

void zannlpuser3_(const Array1<double>& l, const Array1<double>& u, const Array1<double>& x,
                  int, int nint, int& feasible, int, int) {
  const ZanSpace& s = zanspace;
  feasible = 0;
  if (nint > 0 && zanintfeas_(x, nint) == 0) return;
  if (!withinBounds(l, u, x)) return;
  const int count = zannlpcore::s.nconvreq;
  zannlpfeas_(x.data(), s.absconfeastol, s.relconfeastol, feasible, count,
              count > 0 ? s.convreq.data() : nullptr);
}

void zannlpuser7_(const Array1<double>& x, double& f) {
  double value = 0;
  int flag = 0;
  zannlpevalobj_(x.data(), value, flag);
  f = flag == -1 ? kNoValue : value - zanspace.objadd;
}

void user4_(const Array1<double>& l, const Array1<double>& u, Array1<double>& x, int n, int,
            double w) {
  for (int j = 1; j <= n; ++j) {
    double lo = 0, hi = 0;
    window(l(j), u(j), w, lo, hi);
    const double r = zanrandom_(kUser4Seed);
    x(j) = lo + r * (hi - lo);
  }
}

void zannlpuser6funobj_(int& mode, int& status, const int* nvar, const double* x, double& f,
                        double* g, const double& cap) {
  zannlpobjpermute_(mode, status, x, f, g, nvar, cap);
}

void zannlpuser6funcon_(int& mode, int& status, const double* x, double* r, double* jac,
                        const double& cap) {
  zanevalconspermute_(mode, status, x, r, jac, cap);
}
