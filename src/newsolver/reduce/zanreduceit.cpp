// The bound-update rule shared by every tightening routine, integer rounding of a bound pair,
// and the fathoming target derived from an objective value.
#include <cmath>

#include "newsolver/core/zanspace.h"
#include "newsolver/reduce/zanbound.h"

namespace {

// Only a bound strictly inside this band is rounded to an integer; outside it the 32-bit
// truncation would not be exact.
constexpr double kRoundBand = 32000.0;

// Smallest integer not below v (v inside the rounding band).
double ceilThrough32(double v) {
  const double t = static_cast<double>(static_cast<int>(v));
  return t < v ? t + 1 : t;
}

// Largest integer not above v (v inside the rounding band).
double floorThrough32(double v) {
  const double t = static_cast<double>(static_cast<int>(v));
  return t > v ? t - 1 : t;
}

bool insideBand(double v) { return v > -kRoundBand && v < kRoundBand; }

}  // namespace

// A move that gives a bound a strict sign is taken even when it gains less than the rule's
// threshold: a quotient such as 4/1.6e6 has its whole range below 1.5e-5, and a lower bound
// left at 0 makes its logarithm or negative power look unbounded, for which the missing-bound
// rule then sets a bound of its own (1e-5) that cuts off the true range. The sign must hold
// beyond the proposal's rounding noise, which only its caller knows: a quotient of intervals
// has its sign exactly, a row's implied bound of 1e-9 from terms of 1e3 may be noise.
bool zangivessign(double now, double proposal, const ZanRounding& round) {
  return now <= 0 && proposal > round.rel * std::fabs(proposal) + round.abs;
}

double zansignedmove(double now, double proposal, const ZanRounding& round) {
  const bool noiseOnly = now <= 0 && proposal > 0 && !zangivessign(now, proposal, round);
  return noiseOnly ? 0.0 : proposal;
}

double zannegatedmove(double now, double proposal, const ZanRounding& round) {
  const double v = zansignedmove(-now, -proposal, round);
  return v == 0 ? 0.0 : -v;
}

void zanreduceit_(double& lo, double& up, double newlo, double newup, int& changed,
                  ZanRounding round) {
  zanreduceit_(lo, up, newlo, newup, changed, round, round);
}

void zanreduceit_(double& lo, double& up, double newlo, double newup, int& changed,
                  ZanRounding roundlo, ZanRounding roundup) {
  newlo = zansignedmove(lo, newlo, roundlo);
  if (newlo - lo > kZanBoundGain || zangivessign(lo, newlo, roundlo)) {
    lo = newlo;
    changed = 1;
    if (newlo > up && newlo < up + kZanBoundGain) lo = up;
  }
  newup = zannegatedmove(up, newup, roundup);
  if (up - newup > kZanBoundGain || zangivessign(-up, -newup, roundup)) {
    up = newup;
    changed = 1;
    if (newup < lo && newup > lo - kZanBoundGain) up = lo;
  }
}

void zanreduceint_(double& lo, double& up, double tol, int& changed) {
  // Proposals outside the band lose ground on purpose, so the rule never takes them.
  const double newlo = insideBand(lo) ? ceilThrough32(lo - tol) : lo - 1;
  const double newup = insideBand(up) ? floorThrough32(up + tol) : up + 1;
  zanreduceit_(lo, up, newlo, newup, changed, kZanExactRounding);
}

double zanzubreduce_(double z, double cutoff, double epsr, double epsa, int epsred) {
  if (epsred == 0) return zanspace.infinity;
  if (z >= cutoff) return cutoff;
  // The relative part is taken on the reported scale, objective constant included.
  double t = z + zanspace.objadd;
  if (t > 0) {
    t = t / (1 + epsr);
  } else if (epsr < 1) {
    t = t / (1 - epsr);
  }
  const double zr = t - zanspace.objadd;
  const double za = z - epsa;
  return (!std::isnan(zr) && zr <= za) ? zr : za;
}
