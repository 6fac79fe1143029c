// Coefficient reduction: the reduced-row store, the general-integer and binary rules, and the
// exchange of reduced rows with the root rows and the node relaxation.
#include <algorithm>
#include <cmath>
#include <vector>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/core/zanutil.h"
#include "newsolver/lp/zanlp.h"
#include "newsolver/lp/zanrowmngt.h"
#include "newsolver/mip/zanmipcr.h"
#include "newsolver/mip/zanmipform.h"

// Tightens single coefficients of mixed-integer rows so that the LP relaxation shrinks while every
// integer point the probed boxes allow stays. zancrinit_ copies the eligible rows into a
// compressed row store in zanspace and indexes their integer entries by column; it has to succeed
// before the rules run. zancrint_ and zancrbin_ then rewrite one entry and its row's sides in that
// store, each starting from what earlier reductions left, and flag the row. Flagged rows end in
// one of three ways, each clearing the flag: kept as the new root state, appended to a node's
// rows, or dropped by restoring the root state.
ZanMipCrState zanmipcrstate;

namespace {

constexpr double kEqual = 1e-8;       // sides this close make an equality
constexpr double kFree = 1e30;        // a side beyond this is absent (eligibility, binary rules)
constexpr double kIntSide = 1e8;      // general-integer rules: a side beyond this is absent
constexpr double kLimit = 1e8;        // largest reduction or new side accepted
constexpr double kTiny = 1e-5;        // smallest coefficient or gain that counts
constexpr double kUnit = 1e-8;        // a coefficient this close to +-1 is a unit
constexpr double kIntegral = 1e-6;    // a bound this close to an integer is that integer

void trace(const char* text) {
  if (zanspace.debug > 4) zanio::writefree(zanspace.dout, {text});
}

// Eligibility of linear row i (rows 1..m-1) over the presolved box.
bool eligible(const ZanMipForm& f, int i, const ZanMipSetup& s, int crdo) {
  const double lr = f.lower(i), ur = f.upper(i);
  // Equality rows are left out: the rules move one side together with the coefficient and rely on
  // a gap between the sides.
  if (!(ur - lr > kEqual)) return false;
  if (!(lr > -kFree || ur < kFree)) return false;
  if (f.end(i) <= f.first(i)) return false;
  bool integer = false, continuous = false, nonunit = false;
  double minact = 0, maxact = 0;
  for (int e = f.first(i); e < f.end(i); ++e) {
    const int j = f.column(e), t = s.typeofvar[j - 1];
    const double a = f.value(e), lo = s.xlo[j - 1], up = s.xup[j - 1];
    if (t == 1 || (t == 2 && crdo != 1)) integer = true;
    if (t <= 0) continuous = true;
    else if (std::fabs(std::fabs(a) - 1) > kUnit) nonunit = true;
    minact += a >= 0 ? a * lo : a * up;
    maxact += a >= 0 ? a * up : a * lo;
  }
  if (!integer) return false;
  // A row that no point of the box can violate has nothing to tighten. For x + y <= 5 with both
  // columns in 0..2 the maximum activity is 4, so the row is skipped.
  if (!(minact < lr || maxact > ur)) return false;
  // A row made up of integer columns with coefficients of +-1 alone is left out; one continuous
  // column or one other coefficient is enough to keep it.
  return continuous || nonunit;
}

// Both passes of zancrinit_ use this one test. If they disagreed, the counts of the first pass
// would not fit the cursors of the second and entries would land in another column's range.
bool elementtype(int t, int crdo) { return t == 1 || (t == 2 && crdo == 2); }

bool allocate(int n, int rows, int elems, int entries) {
  ZanSpace& z = zanspace;
  using namespace zanmem;
  // A zero return means success, and the chain stops at the first array that cannot be sized. Some
  // arrays may then already be allocated, so the caller releases them all.
  return zanchksizeint(z.crstarts, n + 1) == 0 && zanchksizeint(z.crelemalin, elems) == 0 &&
         zanchksizeint(z.crelemared, elems) == 0 && zanchksizeint(z.crelemrow, elems) == 0 &&
         zanchksizereal(z.crvalue, elems) == 0 && zanchksizelogical(z.reducedrow, rows) == 0 &&
         zanchksizeint(z.redrow, rows) == 0 && zanchksizereal(z.lrred, rows) == 0 &&
         zanchksizereal(z.urred, rows) == 0 && zanchksizereal(z.crlr, rows) == 0 &&
         zanchksizereal(z.crur, rows) == 0 && zanchksizeint(z.iared, rows + 1) == 0 &&
         zanchksizeint(z.jared, std::max(entries, 1)) == 0 &&
         zanchksizereal(z.ared, std::max(entries, 1)) == 0 &&
         zanchksizereal(zanmipcrstate.aredrt, std::max(entries, 1)) == 0 &&
         zanchksizereal(zanmipcrstate.lrredrt, rows) == 0 &&
         zanchksizereal(zanmipcrstate.urredrt, rows) == 0;
}

// Maximum and minimum activity of reduced row i without column j over the box [lo, up].
void activity(int i, int j, const Array1<double>& lo, const Array1<double>& up, double& maxact,
              double& minact) {
  const ZanSpace& z = zanspace;
  // The sign of a coefficient decides which bound gives the larger term: -2 x over 1..3 adds -2 to
  // the maximum and -6 to the minimum.
  maxact = minact = 0;
  for (int p = z.iared(i); p < z.iared(i + 1); ++p) {
    const int k = z.jared(p);
    if (k == j) continue;
    const double a = z.ared(p);
    const double hi = a >= 0 ? a * up(k) : a * lo(k), low = a >= 0 ? a * lo(k) : a * up(k);
    maxact += hi;
    minact += low;
  }
}

void traceresult(const char* text, double a, double lr, double ur) {
  if (zanspace.debug > 89) zanio::writefree(zanspace.dout, {text, a, lr, ur});
}

// Writes a reduction into the store and, at the root or in root preprocessing, into the LP.
void apply(int i, int e, int j, double a, double lr, double ur, int nodeid) {
  ZanSpace& z = zanspace;
  // The store is updated in place, so a later rule on the same row computes its activities from
  // the reduced coefficient and sides.
  z.ared(e) = a;
  z.lrred(i) = lr;
  z.urred(i) = ur;
  z.reducedrow(i) = 1;
  z.numcrreds += 1;
  // At the root the LP row is changed at once. Deeper in the tree only the store changes, and the
  // row reaches the relaxation through zancrreducecuts_.
  if (nodeid <= 1) {
    const int lp = zanrowmngtstruct.lpid;
    zanlpchgcoef_(lp, z.redrow(i), j, a);
    zanlpchgrowbd_(lp, z.redrow(i), lr, ur);
  }
}

// The NaN test covers activities in which infinite bounds of opposite sign meet. Gains of at most
// 1e-5 are refused as well as very large ones.
bool usable(double d) { return !std::isnan(d) && std::fabs(d) <= kLimit && d > kTiny; }

// The reduction d of a general-integer rule from the candidates of the upper side (du) and the
// lower side (dl): with both sides the larger, so that it holds for both; a side whose
// candidate is not a number has not been shown to allow any reduction.
bool reduction(bool upper, bool lower, double du, double dl, double& d) {
  if (upper && lower) {
    if (std::isnan(du) || std::isnan(dl)) return false;
    d = std::max(du, dl);
  } else {
    d = upper ? du : dl;
  }
  return usable(d);
}

// Copies the root state of reduced row i into the store (toroot false), or the store's row
// into the root state and, where it still matches, into the LP layer's root row.
void exchange(int i, bool toroot) {
  ZanSpace& z = zanspace;
  ZanMipCrState& c = zanmipcrstate;
  const int beg = z.iared(i), len = z.iared(i + 1) - beg;
  // Restoring leaves the LP untouched and clears the flag, so the next node starts from the root
  // coefficients.
  if (!toroot) {
    for (int q = 0; q < len; ++q) z.ared(beg + q) = c.aredrt(beg + q);
    z.lrred(i) = c.lrredrt(i), z.urred(i) = c.urredrt(i);
    z.reducedrow(i) = 0;
    return;
  }
  for (int q = 0; q < len; ++q) c.aredrt(beg + q) = z.ared(beg + q);
  c.lrredrt(i) = z.lrred(i), c.urredrt(i) = z.urred(i);
  z.reducedrow(i) = 0;
  ZanRowMngt& r = zanrowmngtstruct;
  const int k = z.redrow(i);
  // The root row is overwritten only when it is among the stored root rows and has the same number
  // of entries, because values are copied by position and not matched by column. The size test
  // comes first so that iaroot(k + 1) exists when it is read.
  if (k > r.rootsizerow || r.iaroot.size() <= k || r.iaroot(k + 1) - r.iaroot(k) != len) return;
  for (int q = 0; q < len; ++q) r.aroot(r.iaroot(k) + q) = z.ared(beg + q);
  r.rootlr(k) = z.lrred(i), r.rootur(k) = z.urred(i);
}

}  // namespace

// Works in two passes over the form: the first marks rows and counts entries so that the arrays
// can be sized exactly, the second fills them. Returns false with an empty store when no entry
// qualifies or memory runs out.
bool zancrinit_(const ZanMipSetup& s) {
  ZanSpace& z = zanspace;
  ZanMipCrState& c = zanmipcrstate;
  trace(">>> entered zancrinit");
  const ZanMipForm& f = s.form;
  const int n = s.n, crdo = z.crdo;
  c.numredrows = 0;
  z.numredelems = 0;
  int entries = 0;
  std::vector<char> potrow(static_cast<std::size_t>(std::max(f.m, 1)), 0);
  std::vector<int> counts(static_cast<std::size_t>(n + 1), 0);
  for (int i = 1; i <= f.m - 1; ++i) {
    if (!eligible(f, i, s, crdo)) continue;
    potrow[std::size_t(i)] = 1;
    c.numredrows += 1;
    entries += f.end(i) - f.first(i);
    for (int e = f.first(i); e < f.end(i); ++e) {
      const int j = f.column(e);
      if (!elementtype(s.typeofvar[j - 1], crdo)) continue;
      counts[std::size_t(j)] += 1;
      z.numredelems += 1;
    }
  }
  // Without elements nothing has been allocated yet, so only a failed allocation needs the
  // release.
  if (z.numredelems == 0 || !allocate(n, c.numredrows, z.numredelems, entries)) {
    if (z.numredelems != 0) zancrfree();
    c.numredrows = 0;
    z.numredelems = 0;
    trace(">>> exiting zancrinit empty");
    return false;
  }
  z.crstarts(1) = 1;
  // Prefix sums turn the counts into column ranges: counts 2, 0, 3 give starts 1, 3, 3, 6. The
  // counts are then reused as the next free position of each column.
  for (int j = 1; j <= n; ++j) z.crstarts(j + 1) = z.crstarts(j) + counts[std::size_t(j)];
  for (int j = 1; j <= n; ++j) counts[std::size_t(j)] = z.crstarts(j);
  int row = 0, pos = 1;
  for (int k = 1; k <= f.m - 1; ++k) {
    if (potrow[std::size_t(k)] == 0) continue;
    row += 1;
    z.redrow(row) = k;
    z.reducedrow(row) = 0;
    z.lrred(row) = z.crlr(row) = f.lower(k);
    z.urred(row) = z.crur(row) = f.upper(k);
    c.lrredrt(row) = f.lower(k), c.urredrt(row) = f.upper(k);
    z.iared(row) = pos;
    for (int e = f.first(k); e < f.end(k); ++e, ++pos) {
      const int j = f.column(e);
      z.jared(pos) = j;
      z.ared(pos) = zanmipcrstate.aredrt(pos) = f.value(e);
      if (!elementtype(s.typeofvar[j - 1], crdo)) continue;
      const int el = counts[std::size_t(j)]++;
      // An element keeps two positions, one in the original form and one in the store; the rules
      // take the second as e.
      z.crelemalin(el) = e;
      z.crelemared(el) = pos;
      z.crelemrow(el) = row;
      z.crvalue(el) = f.value(e);
    }
  }
  z.iared(row + 1) = pos;
  if (z.debug >= 5)
    zanio::writefree(z.dout, {">>> exiting zancrinit with ", ">>> numredrows = ", c.numredrows,
                              ">>> numredelems = ", z.numredelems});
  return true;
}

// Tries to shrink the coefficient of general integer column j in store row i; e must be the
// position of that same column in ared. The box lc1/uc1 must hold whenever x_j is at least l + 1,
// since M1 and m1 stand for the rest of the row there, while ylo/yup covers the whole range.
bool zancrint_(int i, int e, int j, const Array1<double>& ylo, const Array1<double>& yup,
               const Array1<double>& lc1, const Array1<double>& uc1, int nodeid) {
  ZanSpace& z = zanspace;
  const double a = z.ared(e), lr = z.lrred(i), ur = z.urred(i);
  const bool upper = ur <= kIntSide, lower = lr >= -kIntSide;
  if (!upper && !lower) return false;
  if (std::fabs(a) <= kTiny) return false;
  // The rules rest on x_j taking the integers l..u only: the bounds are rounded inward.
  const double l = std::ceil(ylo(j) - kIntegral), u = std::floor(yup(j) + kIntegral);
  // Rounding inward can leave no integer: bounds 0.4 and 0.6 give l = 1 and u = 0, and the entry
  // is skipped.
  if (std::isnan(l) || std::isnan(u) || l > u) return false;
  double Mc = 0, mc = 0, M1 = 0, m1 = 0;
  activity(i, j, ylo, yup, Mc, mc);
  activity(i, j, lc1, uc1, M1, m1);
  if (a > kTiny) {
    double d = 0;
    // For a positive coefficient the upper side is kept exact at x_j = u and the lower side at x_j
    // = l. Take 5x + y <= 12 with x in 0..2 and y at most 4: d = 4 + 10 - 12 = 2, and the row
    // becomes 2x + y <= 12 - 3 * 2 = 6. At x = 2 both rows say y <= 2; at x = 1 the new one says y
    // <= 4, which holds anyway.
    if (!reduction(upper, lower, Mc + a * u - ur, lr - m1 - a * l, d) || !(d < a - kTiny))
      return false;
    const double nlr = lower ? lr - (a - d) * l : lr, nur = upper ? ur - (a - d) * u : ur;
    if (upper && std::fabs(nur) > kLimit) return false;
    traceresult(upper && lower ? "success crint13: coeff, lr, ur"
                : upper        ? "success crint1: coeff, lr, ur"
                               : ">>> success crint3: coeff, lr, ur",
                d, nlr, nur);
    apply(i, e, j, d, nlr, nur, nodeid);
    return true;
  }
  double d = 0;
  // The mirror image for a negative coefficient: the upper side is now exact at l and the lower
  // side at u. The size d is positive and the stored coefficient is -d, hence a + d in the side
  // changes.
  if (!reduction(upper, lower, a * l + M1 - ur, lr - a * u - mc, d) || !(d < -a - kTiny))
    return false;
  const double nlr = lower ? lr - (a + d) * u : lr, nur = upper ? ur - (a + d) * l : ur;
  if (lower && !upper && (std::isnan(nlr) || std::fabs(nlr) > kLimit || !(nlr > lr + kTiny)))
    return false;
  traceresult(upper && lower ? ">>> success crint24: coeff, lr, ur"
              : upper        ? ">>> success crint2: coeff, lr, ur"
                             : ">>> success crint4: coeff, lr, ur",
              -d, nlr, nur);
  apply(i, e, j, -d, nlr, nur, nodeid);
  return true;
}

// Works on a binary column with one box per value: lc0/uc0 must hold for x_j = 0 and lc1/uc1 for
// x_j = 1. Each side is moved until it just touches the extreme activity of its box, so no point
// of either box is lost. The sign of the coefficient does not matter.
bool zancrbin_(int i, int e, int j, const Array1<double>& lc0, const Array1<double>& uc0,
               const Array1<double>& lc1, const Array1<double>& uc1, int nodeid) {
  ZanSpace& z = zanspace;
  const double a = z.ared(e), lr = z.lrred(i), ur = z.urred(i);
  const bool upper = ur <= kFree, lower = lr >= -kFree;
  if (!upper && !lower) return false;
  double M0 = 0, m0 = 0, M1 = 0, m1 = 0;
  activity(i, j, lc0, uc0, M0, m0);
  activity(i, j, lc1, uc1, M1, m1);
  auto slack = [](double v) { return std::isnan(v) || v < 0 ? 0.0 : v; };
  // Slack is the distance by which a side cannot be reached in a box. A negative or undefined
  // value means that no tightening is shown, and counts as zero.
  const double su0 = slack(ur - M0), su1 = slack(ur - a - M1);
  const double sl0 = slack(m0 - lr), sl1 = slack(m1 + a - lr);
  double na = a, nlr = lr, nur = ur;
  const char* text = nullptr;
  if (upper && lower) {
    // One coefficient serves both sides, so each shift is limited by two slacks: du lowers the
    // upper side at x_j = 0 and raises the lower one at x_j = 1, while dl does the opposite.
    const double du = std::min(su0, sl1), dl = std::min(sl0, su1);
    if (!(du + dl > kTiny && du + dl <= kLimit)) return false;
    na = a - du + dl, nlr = lr + dl, nur = ur - du;
    text = "success crbin12: coeff, lr, ur";
  } else if (upper) {
    if (!(su0 + su1 > kTiny && su0 + su1 <= kLimit)) return false;
    // Take 10x + y <= 12 with y at most 5 when x = 0 and at most 2 when x = 1. Then su0 = 7 and
    // su1 = 0, giving 3x + y <= 5, which is tight in both boxes.
    na = a - su0 + su1, nur = ur - su0;
    text = "success crbin1: coeff, lr, ur";
  } else {
    if (!(sl0 + sl1 > kTiny && sl0 + sl1 <= kLimit)) return false;
    na = a - sl1 + sl0, nlr = lr + sl0;
    text = ">>> success crbin2: coeff, lr, ur";
  }
  traceresult(text, na, nlr, nur);
  apply(i, e, j, na, nlr, nur, nodeid);
  return true;
}

// Discards reductions that were not handed on; rows without the flag already equal their root
// state.
void zanmipcrresetared_() {
  const ZanSpace& z = zanspace;
  for (int i = 1; i <= zanmipcrstate.numredrows; ++i)
    if (z.reducedrow(i) != 0) exchange(i, false);
}

// Makes the current reductions the state that later resets return to. It has to run before
// zanmipcrresetared_ or zancrreducecuts_, which would put the older root values back.
void zancrreducearoot_() {
  const ZanSpace& z = zanspace;
  if (z.numredelems <= 0) return;
  for (int i = 1; i <= zanmipcrstate.numredrows; ++i)
    if (z.reducedrow(i) != 0) exchange(i, true);
}

// Gives the room zancrreducecuts_ needs, so it must be asked while the flags are still set.
void zancrreducedsize(int& rows, int& nnz) {
  const ZanSpace& z = zanspace;
  rows = nnz = 0;
  if (z.numredelems <= 0) return;
  for (int i = 1; i <= zanmipcrstate.numredrows; ++i)
    if (z.reducedrow(i) != 0) rows += 1, nnz += z.iared(i + 1) - z.iared(i);
}

// Appends the flagged rows behind the nrows rows and nnz entries already present. The caller must
// have made room, as no size is checked here.
void zancrreducecuts_(Array1<double>& a, Array1<int>& ia, Array1<int>& ja, int& nnz, int& nrows,
                      Array1<double>& lo, Array1<double>& up) {
  const ZanSpace& z = zanspace;
  if (z.numredelems <= 0 || zanmipcrstate.numredrows <= 0) return;
  for (int i = 1; i <= zanmipcrstate.numredrows; ++i) {
    if (z.reducedrow(i) == 0) continue;
    // With 2 rows and 7 entries present, a reduced row of 3 entries gets ia(3) = 8 and, once
    // copied, ia(4) = 11.
    ia(nrows + 1) = nnz + 1;
    for (int p = z.iared(i); p < z.iared(i + 1); ++p) {
      nnz += 1;
      a(nnz) = z.ared(p);
      ja(nnz) = z.jared(p);
    }
    lo(nrows + 1) = z.lrred(i);
    up(nrows + 1) = z.urred(i);
    nrows += 1;
    ia(nrows + 1) = nnz + 1;
    // The row goes back to its root state only after it has been copied, so a second call appends
    // nothing.
    exchange(i, false);
  }
}

// Zeroing both counts makes the exchange routines do nothing until the next successful zancrinit_.
void zancrfree() {
  ZanSpace& z = zanspace;
  z.crstarts = {}, z.crelemalin = {}, z.crelemared = {}, z.crelemrow = {}, z.crvalue = {};
  z.reducedrow = {}, z.redrow = {}, z.lrred = {}, z.urred = {}, z.crlr = {}, z.crur = {};
  z.iared = {}, z.jared = {}, z.ared = {};
  zanmipcrstate.aredrt = {}, zanmipcrstate.lrredrt = {}, zanmipcrstate.urredrt = {};
  zanmipcrstate.numredrows = 0;
  z.numredelems = 0;
}
