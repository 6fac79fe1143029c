// Caps of one local solve, the clean-up of its solution, the index maps between the problem's
// and the local-NLP order, and the choice and learning of the local-solver slots.
#include <algorithm>
#include <cmath>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanfrontendhooks.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/local/zanlocal.h"

namespace {

/// Largest call period of a slot.
constexpr int kMaxPeriod = 1000;
/// Values and multipliers below these sizes count as zero in the clean-up.
constexpr double kTinyValue = 1e-8;
constexpr double kTinyMultiplier = 1e-6;

// A NaN coordinate becomes 0 when 0 lies in the range, else the bound of smaller magnitude.
double replaceNan(double lo, double up) {
  if (lo <= 0 && 0 <= up) return 0;
  return std::fabs(lo) <= std::fabs(up) ? lo : up;
}

}  // namespace

// Allows one second per hundred units of problem size, rounded up: sizes adding up to 250 give 3
// seconds, or 30 while user2calling is set. The time left for the whole run caps the result last,
// so it can be zero or negative; the solve loop then returns before calling a solver.
double zannlpmaxtime_(int, int m, int n, int ne, int, int nncon, int nnjac) {
  const ZanSpace& s = zanspace;
  double t = std::ceil(static_cast<double>(m + n + ne + nncon + nnjac) / 100.0);
  if (s.user2calling != 0) t *= 10;
  if (s.maxlptime > 0) t = std::min(t, 1000 * s.maxlptime);
  return std::min(t, zantimeleft_());
}

// Grows with the nonlinear variables alone: counts of 3 and 5 allow 8000 errors, a purely linear
// problem 0.
int zannlpmaxerr_(int, int, int, int, int nnobj, int, int nnjac) { return 1000 * (nnobj + nnjac); }

void zannlpsmoothsolution_(Array1<double>& x, const Array1<double>& lo,
                           const Array1<double>& up, double& f, int n, Array1<double>& rc,
                           const Array1<double>& lr, const Array1<double>& ur,
                           Array1<double>& pi, int m, double infinity, int& status) {
  // NaNs go first because they would slip through the comparisons below; one is enough to turn a
  // converged status into 19.
  if (std::isnan(f)) f = infinity, status = 19;
  for (int j = 1; j <= n; ++j) {
    if (std::isnan(x(j))) status = 19, x(j) = replaceNan(lo(j), up(j));
    if (std::isnan(rc(j))) rc(j) = 0, status = 19;
  }
  for (int k = 1; k <= m; ++k)
    if (std::isnan(pi(k))) pi(k) = 0, status = 19;
  for (int j = 1; j <= n; ++j) {
    if (std::fabs(x(j)) < kTinyValue) x(j) = 0;
    // Clamping follows the rounding to zero, since zero may lie outside the bounds: with a lower
    // bound of 3e-9, 5e-9 becomes 0 and then 3e-9.
    x(j) = std::min(std::max(x(j), lo(j)), up(j));
    const bool interior = lo(j) + kTinyMultiplier < x(j) && x(j) < up(j) - kTinyMultiplier;
    if (std::fabs(rc(j)) < kTinyMultiplier || interior) rc(j) = 0;
  }
  for (int k = 1; k <= m; ++k) {
    if (std::fabs(pi(k)) < kTinyMultiplier) {
      pi(k) = 0;
      continue;
    }
    // The row is evaluated at the cleaned x, and only when its multiplier is large enough to
    // matter.
    double v = 0;
    zannlpevaluatefcopy_(k, x.data(), v);
    if (lr(k) + kTinyMultiplier < v && v < ur(k) - kTinyMultiplier) pi(k) = 0;
  }
}

// src and dst must be different arrays, as a permutation in place would overwrite entries still to
// be read.
void zannlpsmap2zan_(const Array1<double>& src, Array1<double>& dst, int n) {
  for (int j = 1; j <= n; ++j) dst(j) = src(zanspace.mapnto(j));
}

void zannlpsmappi2zan_(const Array1<double>& src, Array1<double>& dst, int m) {
  for (int k = 1; k <= m; ++k) dst(k) = src(zanspace.mapmto(k));
}

void zannlpsmap2sol_(const Array1<double>& src, Array1<double>& dst, int n) {
  for (int i = 1; i <= n; ++i) dst(i) = src(zanspace.mapn(i));
}

// gains holds the current streak, and a change of outcome restarts it at 1 or -1. Three successes
// in a row halve the period, three failures double it: 10 becomes 5 or 20.
void zannlpslearn_(int code, int (*s2i)(int), int* gains, int* freqs, int* hits, bool success) {
  const int k = s2i(code) - 1;
  if (k < 0) return;
  int& g = gains[k];
  if (success) {
    ++hits[k];
    if (g < 0) {
      g = 1;
    } else if (++g % 3 == 0) {
      freqs[k] = std::max(freqs[k] / 2, 1);
      g = 0;
    }
  } else if (g > 0) {
    g = -1;
  } else if (--g % 3 == 0) {
    freqs[k] = std::min(2 * freqs[k], kMaxPeriod);
    g = 0;
  }
}

int zannlpchooseslot_(const int* ok, const int* freqs, const int* hits, int counter) {
  int k = 0;
  for (int j = 1; j <= 5; ++j)
    if (ok[j - 1] != 0 && (k == 0 || freqs[j - 1] < freqs[k - 1])) k = j;
  if (k == 0) return 0;
  // The smallest period is at the cap, so periods no longer tell the slots apart and the hit count
  // decides.
  if (freqs[k - 1] == kMaxPeriod) {
    int best = 0;
    for (int j = 1; j <= 5; ++j)
      if (ok[j - 1] != 0 && (best == 0 || hits[j - 1] > hits[best - 1])) best = j;
    return best;
  }
  // The lowest slot whose period divides the counter wins, otherwise the one with the smallest
  // period. With periods 10 and 3 in slots 1 and 2, counter 20 picks slot 1, while 21 and 22 pick
  // slot 2.
  for (int j = 1; j <= 5; ++j)
    if (ok[j - 1] != 0 && freqs[j - 1] > 0 && counter % freqs[j - 1] == 0) return j;
  return k;
}
