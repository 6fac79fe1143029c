// The one rule by which every tightening moves a bound, the fathoming target of an incumbent,
// the small box and point tests, and the interval products and ratios of bilinear tightening.
// Arrays are 1-based.
#pragma once

#include "newsolver/core/zanarray.h"

// ---- Bound update -------------------------------------------------------------------------

/// Smallest move of a bound that counts as a gain (absolute, both sides).
inline constexpr double kZanBoundGain = 1.5e-5;

/// What the caller knows of the rounding in its proposals: each may be off by rel times its
/// own magnitude plus abs.
struct ZanRounding {
  double rel = 0;
  double abs = 0;
};
/// A proposal whose rounding the caller does not bound: a bound at 0 takes a sign from it only
/// beyond 1e-7, the floor of the rule.
inline constexpr ZanRounding kZanUnknownRounding{0, 1e-7};
/// The spacing of doubles at 1.
inline constexpr double kZanUlp = 2.220446049250313e-16;
/// A proposal that is a bound of a box or an integer, held exactly.
inline constexpr ZanRounding kZanExactRounding{0, 0};
/// A product or quotient of interval ends (a few roundings of its own size): its sign is exact.
inline constexpr ZanRounding kZanProductRounding{4 * kZanUlp, 0};
/// A proposal read off an LP solve (a bound's optimum, a reach from reduced costs): it is only
/// as exact as the LP's feasibility and optimality tolerances, in the solver's scaled units, and
/// no bound of that error in the proposal's own units is known where it is used; the floor of
/// the rule stays (the LP's default feasibility tolerance in absolute terms).
inline constexpr ZanRounding kZanLpRounding = kZanUnknownRounding;
/// A sum of terms whose magnitudes add up to sum (a row's implied bound): 1e-12 of that sum,
/// which covers the roundings of some 2000 additions; a longer sum of terms (terms additions
/// and products) 2 ulp of the sum for each.
[[nodiscard]] inline ZanRounding zansumrounding(double sum, int terms = 0) {
  const double perTerm = 2 * kZanUlp * terms;
  return {0, (perTerm > 1e-12 ? perTerm : 1e-12) * sum};
}
/// exp, log or pow as the C library computes them (within a few ulp) of an exact argument
/// scaled by a rounded factor, the value's logarithm being of magnitude arg: the factor's ulp
/// becomes arg ulps of the value (pow(b, x) = exp(x log b), x^p = exp(p log x)). The sign of
/// such a value is exact.
[[nodiscard]] constexpr ZanRounding zanevalrounding(double arg) {
  return {(4 + (arg < 0 ? -arg : arg)) * kZanUlp, 0};
}

/// Moves lo up to newlo and up down to newup when each gains more than 1.5e-5, or when the
/// move gives the bound a strict sign beyond the proposal's rounding noise (lo <= 0 to above
/// round.rel * |newlo| + round.abs, up >= 0 to below minus that of newup); a gain that ends
/// within that noise beyond 0 ends at 0 (zansignedmove); a bound that then crosses the other
/// by less than 1.5e-5 snaps onto it. Sets changed to 1 on any move and
/// never clears it; never loosens a bound; a NaN proposal changes nothing.
void zanreduceit_(double& lo, double& up, double newlo, double newup, int& changed,
                  ZanRounding round = kZanUnknownRounding);
/// zanreduceit_ with the rounding of each proposal: roundlo of newlo, roundup of newup.
void zanreduceit_(double& lo, double& up, double newlo, double newup, int& changed,
                  ZanRounding roundlo, ZanRounding roundup);
/// Whether a proposal gives a bound now at or below 0 a strict positive sign beyond the
/// proposal's rounding (the sign part of the rule of zanreduceit_ for a lower bound; an upper
/// bound passes -now and -proposal). A NaN rounding gives no sign.
[[nodiscard]] bool zangivessign(double now, double proposal, const ZanRounding& round);
/// The value a bound now at or below 0 takes from a proposal that moves it: 0 when the proposal
/// has a strict positive sign only within its rounding (a gain into the noise band around 0
/// gives no sign), else the proposal.
[[nodiscard]] double zansignedmove(double now, double proposal, const ZanRounding& round);
/// The mirror of zansignedmove for an upper bound now at or above 0.
[[nodiscard]] double zannegatedmove(double now, double proposal, const ZanRounding& round);
/// Rounds an integer variable's bounds inward (a bound within tol of an integer stays) when
/// they lie strictly inside (-32000, 32000), then applies zanreduceit_ with the same changed.
void zanreduceint_(double& lo, double& up, double tol, int& changed);
/// Fathoming target of the objective value z (internal scale, without objadd): the smaller
/// of z - epsa and the relative target taken on the reported scale; cutoff when z >= cutoff;
/// zanspace.infinity when epsred is 0.
[[nodiscard]] double zanzubreduce_(double z, double cutoff, double epsr, double epsa, int epsred);

// ---- Box and point tests ------------------------------------------------------------------

/// First variable i = 1..k whose lower bound exceeds its upper bound by more than 1e-6, or 0.
[[nodiscard]] int zaninf_(const Array1<double>& xlo, const Array1<double>& xup, int k);
/// Closes crossings of at most 1e-6: for up(i) < lo(i) <= up(i) + 1e-6 sets lo(i) = up(i).
void zaninfexpand_(Array1<double>& xlo, const Array1<double>& xup, int k);
/// 1 when x(1..k) are integral within absintfeastol or relintfeastol * |x(i)|, else 0.
[[nodiscard]] int zanintfeas_(const Array1<double>& x, int k);
/// 1 when up(i) - lo(i) <= tol for every i = 1..k (NaN widths count as narrow; 1 for k <= 0).
[[nodiscard]] int zanisapoint_(const Array1<double>& xlo, const Array1<double>& xup, int k,
                               double tol);
/// width(i) = up(i) - lo(i) for i = 1..k; width must hold k entries.
void zanlength_(const Array1<double>& xlo, const Array1<double>& xup, Array1<double>& width,
                int k);

// ---- Interval arithmetic ------------------------------------------------------------------

/// [lo, up] = [a, b] * [e, g]; corners saturate at +-zanspace.infinity, NaN corners are skipped.
void zanintprod_(double a, double b, double e, double g, double& lo, double& up);
/// [lo, up] = [a, b] / [e, g]; a denominator range holding 0 gives [-1e51, 1e51] narrowed by
/// the numerator's sign; flag != 0 allows the one-sided bounds of the option rbt.
void zanintratio_(double a, double b, double e, double g, double& lo, double& up, int flag);
/// u * v, saturated to +-zanspace.infinity when a nonzero factor is at least infinity in size.
[[nodiscard]] double zanbinprod_(double u, double v);
