// Branching choice from the violation measure: the variable by maximum violation or widest
// range with their fallbacks, the split point with its corrections near huge or one-sided
// ranges, and the complement variable of a complementarity pair.
#include <cmath>
#include <string_view>

#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/search/zanbranch.h"
#include "newsolver/search/zanbranchimpl.h"

namespace zanbranch {

namespace {

// Turns the violations in zanspace.violas into a branching decision: a variable, a split point and
// possibly a complement variable. The choice tries pseudo-costs when enabled, then the maximum
// violation, then the widest range, each later rule serving as fallback for the earlier one. The
// split point is computed from the bounds and the relaxation value, corrected, and finally
// replaced by 0 if a complementarity pair is found. The fallbacks overwrite entries of violas, so
// the measure is not intact afterwards.
constexpr std::string_view kColumns =
    "(' >>>', t9, a, t19, a, t36, a, t57, a, t74, a, t87, a,         t102, a)";

// Borrows the input without copying, so lo, up and x must be set and must outlive the view.
struct View {
  const ZanBranchInput& in;
  const Array1<double>& lo() const { return *in.lo; }
  const Array1<double>& up() const { return *in.up; }
  const Array1<double>& x() const { return *in.x; }
  double width(int j) const { return up()(j) - lo()(j); }
  double mid(int j) const { return (lo()(j) + up()(j)) / 2; }
  double dist(int j) const {
    const double below = x()(j) - lo()(j), above = up()(j) - x()(j);
    // below is NaN when x and the lower bound are the same infinity, and then the other side
    // counts. A NaN in above needs no test, because std::min then returns its first argument.
    return std::isnan(below) ? above : std::min(below, above);
  }
  bool traced() const { return in.debug > 59; }
  void line(std::string_view text) const { zanio::writefree(in.dout, {text}); }
};

/// First j in 1..last (among those passing keep) with the largest score above 0.
template <class Keep, class Score>
int largest(int last, Keep keep, Score score) {
  int best = 0;
  double top = 0;
  for (int j = 1; j <= last; ++j) {
    if (!keep(j)) continue;
    const double sc = score(j);
    // The strict comparison keeps the lower index on ties and lets no NaN win: scores 0, 3, 3 give
    // 2.
    if (sc > top) top = sc, best = j;
  }
  return best;
}

void strategytrace(const View& w, int strategy, int brvar) {
  if (!w.traced()) return;
  const auto& v = zanspace.violas;
  // The guard avoids reading v(0) when no variable was found.
  zanio::writefree(w.in.dout, {strategy == 1 ? ">>> user5 strategy 1 brvar, maxviola"
                                             : ">>> user5 strategy 2 brvar, maxviola",
                               brvar, brvar > 0 ? v(brvar) : 0.0});
}

void strategylisting(const View& w, int strategy, int brvar) {
  if (!w.traced()) return;
  const int d = w.in.dout;
  const auto& v = zanspace.violas;
  w.line(strategy == 1 ? ">>> user5 strategy 1 violations are"
                       : ">>> user5 strategy 2 violations are");
  if (strategy == 1)
    zanio::write(d, "(' >>>', t9, a, t19, a, t36, a, t57, a, t74, a, t87, a)",
                 {"i", "ylo", "ylevel", "yup", "viola", "branchit"});
  else
    zanio::write(d, "(' >>>', t9, a, t19, a, t36, a, t57, a, t74, a)",
                 {"i", "ylo", "ylevel", "yup", "viola"});
  for (int j = 1; j <= w.in.n; ++j) {
    if (strategy == 1)
      zanio::write(d, "(' >>>', i5, 4(1x, g18.12), x, l)",
                   {j, w.lo()(j), w.x()(j), w.up()(j), v(j), zanspace.branchit(j) != 0});
    else
      zanio::write(d, "(' >>>', i5, 4(1x, g18.12))", {j, w.lo()(j), w.x()(j), w.up()(j), v(j)});
  }
  zanio::writefree(d, {strategy == 1 ? ">>> user5 strategy 1 branching variable is"
                                     : ">>> user5 strategy 2 branching variable is",
                       brvar});
}

/// Maximum violation with its four fallbacks; 0 when strategy 2 must take over.
int maxviolation(const View& w) {
  auto& v = zanspace.violas;
  const auto& s = zanspace;
  const int nb = w.in.numbranch;
  auto branchable = [&](int j) { return s.branchit(j) != 0; };
  auto all = [](int) { return true; };
  auto viol = [&](int j) { return v(j); };
  int brvar = largest(nb, branchable, viol);
  strategytrace(w, 1, brvar);
  // A largest violation of 1e-8 or less is too small to trust, so the fallbacks run even though a
  // variable was found.
  if (brvar > 0 && v(brvar) > 1e-8) return brvar;
  // Replaces the violation of each variable passing keep by its range width, then picks the
  // widest. keep runs again on the new values, and later fallbacks see them too: a violation of
  // 5e-9 on a range of width 4 becomes 4 and then passes the 1e-12 test.
  auto widen = [&](int last, auto keep) {
    for (int j = 1; j <= last; ++j)
      if (keep(j)) v(j) = w.width(j);
    return largest(last, keep, viol);
  };
  struct Fallback {
    const char* text;
    int which;
  };
  constexpr Fallback kFallbacks[] = {{">>> user5 strategy 1 having hard time 1", 1},
                                     {">>> user5 strategy 1 having hard time 2", 2},
                                     {">>> user5 strategy 1 having hard time 3", 3},
                                     {">>> user5 strategy 1 having hard time 4", 4}};
  // Conditions loosen step by step: tiny violations, branchable variables with almost none, all of
  // the first numbranch, and last the stored variables up to n. The first that yields a variable
  // ends the loop.
  for (const Fallback& f : kFallbacks) {
    if (w.traced()) w.line(f.text);
    if (f.which == 1) brvar = widen(nb, [&](int j) { return v(j) > 1e-12; });
    if (f.which == 2) brvar = widen(nb, [&](int j) { return branchable(j) && v(j) > 1e-30; });
    if (f.which == 3) brvar = widen(nb, all);
    if (f.which == 4) brvar = widen(w.in.n, [&](int j) { return s.storeit(j) != 0; });
    if (brvar > 0) break;
  }
  strategytrace(w, 1, brvar);
  strategylisting(w, 1, brvar);
  return brvar;
}

/// Widest range, weighted by the preference, with two fallbacks.
int widestrange(const View& w) {
  const auto& s = zanspace;
  const auto& v = zanspace.violas;
  const int nb = w.in.numbranch;
  const double tol = w.in.nodeboxtol;
  // Preference can outweigh width: widths 4 and 6 with bpref 2 and 1 score 8 and 6, so the first
  // wins.
  auto weighted = [&](int j) { return w.width(j) * s.bpref(j); };
  int brvar = largest(nb, [&](int j) {
    return s.branchit(j) != 0 && v(j) > 1e-8 && w.width(j) > tol;
  }, weighted);
  if (brvar == 0) {
    if (w.traced()) w.line(">>> user5 strategy 2 having hard time 1");
    // Replaces the violation test by distance from the nearer bound; a point sitting on a bound is
    // still passed over.
    brvar = largest(nb, [&](int j) {
      return s.branchit(j) != 0 && w.dist(j) > 1e-8 && w.width(j) > tol;
    }, weighted);
  }
  if (brvar == 0) {
    if (w.traced()) w.line(">>> user5 strategy 2 having hard time 2");
    // Last resort: drops the width tolerance and the preference and considers stored variables
    // beyond numbranch. The result is 0 if none has a positive width.
    brvar = largest(w.in.n, [&](int j) { return s.storeit(j) != 0; },
                    [&](int j) { return w.width(j); });
  }
  strategytrace(w, 2, brvar);
  strategylisting(w, 2, brvar);
  return brvar;
}

double nearest(double v) { return std::round(v); }

// Integer variables are numbered 1..numint and split at their relaxation value under each
// strategy.
double splitpoint(const View& w, int b) {
  const bool integer = b <= w.in.numint;
  const double x = w.x()(b), mid = w.mid(b);
  switch (w.in.pointstrategy) {
    case 1: return x;
    // A midpoint beyond 1e10 in size comes from a huge range and says little, so the relaxation
    // value is used.
    case 2: return integer || std::fabs(mid) > 1e10 ? x : mid;
    default: {
      if (integer) return x;
      const double r = w.in.convexratio;
      // With r = 0.7, x = 2 and bounds 0 and 10 the midpoint is 5 and the point 1.4 + 1.5 = 2.9.
      const double p = r * x + (1 - r) * mid;
      return std::fabs(p) > 1e10 ? x : p;
    }
  }
}

/// Moves a point that is not strictly inside, or that leaves a side of 1e10 or more.
double correctpoint(const View& w, int b, double p) {
  const double lo = w.lo()(b), up = w.up()(b);
  const bool integer = b <= w.in.numint;
  // A point strictly between the bounds with less than 1e10 on both sides is returned unchanged.
  if (!(std::max(p - lo, up - p) >= 1e10 || p <= lo || p >= up)) return p;
  // A range around zero is split there; an integer gets 0.5 so that 0 and 1 fall on different
  // sides.
  if (lo < 0 && 0 < up) return integer ? 0.5 : 0.0;
  if (lo >= 0) {
    // Pulls a far point back near the lower bound: with bounds 0 and 1e12, 5e11 becomes 10; with a
    // lower bound of 3 the cap is 30.
    if (p > lo) p = std::min(p, std::max(10 * lo, 10.0));
    if (p >= up) p = w.mid(b);
    // An integer split must not lie on an integer. With bounds 0 and 8 and p = 8, the midpoint 4
    // is taken above and becomes 3.9, separating 3 from 4.
    if (integer && std::fabs(p - nearest(p)) < 1e-6) p -= 0.1;
    return p;
  }
  if (up <= 0) {
    // Mirror image for a range at or below zero: with bounds -1e12 and 0, -5e11 becomes -10.
    if (p < up) p = std::max(p, std::min(10 * up, -10.0));
    if (p <= lo) p = w.mid(b);
    if (integer && std::fabs(p - nearest(p)) < 1e-6) p += 0.1;
  }
  return p;
}

void complement(const View& w, ZanBranchChoice& out) {
  const auto& s = zanspace;
  const int b = out.brvar;
  // Branching at zero makes sense only if zero lies in the variable's range, and mcomp must be
  // positive before the pair lists are read.
  if (!(w.lo()(b) <= 0 && 0 <= w.up()(b)) || s.mcomp <= 0) return;
  double top = 0;
  // The pairs of b occupy compstart(b) to compstart(b + 1) - 1, so compstart needs one entry past
  // the last variable.
  for (int e = s.compstart(b); e < s.compstart(b + 1); ++e) {
    const int prod = s.compw(e), y = s.compy(e);
    // A product variable fixed at 0 forces b or its partner y to be 0, which is what makes the
    // pair complementary.
    if (!(w.lo()(prod) == 0 && w.up()(prod) == 0)) continue;
    const double size = std::fabs(w.x()(b) * w.x()(y));
    // Keeps the pair with the largest product: x(b) = 2 with partners at 0.5 and 3 gives 1 and 6,
    // so the second is chosen. The split point becomes 0.
    if (size > 0 && size > top) top = size, out.brvarcomp = y, out.brpoint = 0;
  }
}

void report(const View& w, const ZanBranchChoice& out) {
  const int b = out.brvar;
  const auto& v = zanspace.violas;
  if (w.in.writebranch == 1)
    zanio::write(zanio::kScreen, "(a, i6, 5(1x, g18.12), x, i6)",
                 {"variable: ", b, w.lo()(b), w.x()(b), w.up()(b), out.brpoint, v(b),
                  out.brvarcomp});
  if (w.traced())
    zanio::writefree(w.in.dout, {">>> Exiting user5 brvar, lc, y, uc, brpt, viola, brvarcomp",
                                 b, w.lo()(b), w.x()(b), w.up()(b), out.brpoint, v(b),
                                 out.brvarcomp});
}

}  // namespace

// Prints at whatever debug level is set, so the caller must decide whether a trace is wanted.
void tracemeasure(const ZanBranchInput& in) {
  const View w{in};
  const auto& v = zanspace.violas;
  w.line(">>> user5 initial violations are");
  zanio::write(in.dout, kColumns, {"i", "ylo", "ylevel", "yup", "viola", "bpref", "branchit"});
  for (int j = 1; j <= in.n; ++j)
    zanio::write(in.dout, "(' >>>', i5, 5(1x, g18.12), x, l)",
                 {j, w.lo()(j), w.x()(j), w.up()(j), v(j), zanspace.bpref(j),
                  zanspace.branchit(j) != 0});
}

// out.brvar must be 0 on entry: with a varstrategy other than 1, nothing sets it before the test
// that starts widestrange.
void choose(const ZanBranchInput& in, ZanBranchChoice& out) {
  const View w{in};
  auto& v = zanspace.violas;
  int brvar = 0;
  if (zanspace.pscdo && zanmippseudobranch_(*in.x, *in.lo, *in.up, brvar) == 1) {
    out.brvar = brvar;
  } else {
    if (in.varstrategy == 1) out.brvar = maxviolation(w);
    if (out.brvar == 0) out.brvar = widestrange(w);
  }
  if (out.brvar == 0) {
    out.brpoint = 0;
    if (w.traced()) w.line(">>> brvar=0 in ouser5");
    return;
  }
  const int b = out.brvar;
  // Raises a negligible violation to half the range, so a variable chosen by a fallback is not
  // seen as having none: a violation of 1e-7 on bounds 0 and 4 becomes 2.
  if (v(b) <= 1e-5) v(b) = std::max(v(b), w.width(b) / 2);
  out.brpoint = correctpoint(w, b, splitpoint(w, b));
  // Runs after the split point is set because it may override it, and before the report so that
  // the final values are printed.
  complement(w, out);
  report(w, out);
}

}  // namespace zanbranch
