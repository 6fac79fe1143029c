// Helpers shared by the files of the factor package; not for callers outside it.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "filtersd/kernels.h"
#include "filtersd/schurQR.h"

namespace filtersd::detail {

/// A message line of the package on its output unit, written only at a positive print level.
inline void message(const std::string& s) {
  if (iprintc.iprint > 0) fline(noutc.nout, s);
}

/// Exchanges the rows at positions j and k of lr and keeps li in step.
inline void swap_rows(IV lr, IV li, int j, int k) {
  if (j == k) return;
  iexch_(lr(j), lr(k));
  li(lr(j)) = j;
  li(lr(k)) = k;
}

/// Sum of the L row of variable r (covering the positions k - plen .. k - 1) times x there.
inline double lrow_dot(const FactorArrays& f, int r, int k, RV x) {
  const int len = f.plen(r);
  const int q = f.pstart(r);
  double s = 0.0;
  for (int t = 1; t <= len; ++t) s += f.prof(q + t) * x(k - len + t - 1);
  return s;
}

/// Steepest-edge coefficient of a basic index after an exchange: ei its length before, wi its
/// pivot-column component times ep/tp, v its component of (2/ep)*B^-1*(row of p); floored at emin.
inline double se_update(double ei, double wi, double v) {
  double r = 0.0;
  if (std::fabs(wi) <= ei) {
    const double t = wi / ei;
    const double rad = (t - v / ei) * t + 1.0;
    r = rad > 0.0 ? ei * std::sqrt(rad) : 0.0;
  } else {
    const double t = ei / wi;
    const double rad = (t - v / ei) * t + 1.0;
    r = rad > 0.0 ? std::fabs(wi) * std::sqrt(rad) : 0.0;
  }
  return std::max(r, epsc.emin);
}

/// The E.B^-1 block behind the profile file, mc := 0 and lbas by position after a
/// factorisation. Returns false (ifail 7) when the block finds no room.
bool finish_factorisation(int n, const FactorArrays& f, int& ifail);

}  // namespace filtersd::detail
