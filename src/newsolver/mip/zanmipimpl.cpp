// The implication store: set-up from the two-entry rows, storing with its duplicate test,
// probing's load and store, the root copy, and the implication cuts.
#include <algorithm>
#include <cmath>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanutil.h"
#include "newsolver/mip/zanmipimpl.h"
#include "newsolver/mip/zanmippool.h"
#include "newsolver/mip/zanmipstruct.h"

// Keeps implications from a binary column to a bound on a non-binary one in parallel arrays,
// threaded into lists through one head per column. Set-up derives the first of them from two-entry
// rows; probing then loads what is known for a column into its trial boxes and stores the bounds
// it tightened. Separation walks the lists of the binaries and turns implications violated at the
// LP point into cuts for the local pool. Set-up must run first, since a column without a head is
// refused.
ZanMipImplStruct zanmipimplstruct;

namespace {

constexpr int kInitImpls = 1000;     // capacity at set-up
constexpr int kMaxLearned = 5000;    // capacity that probing may grow the store to
constexpr double kDupTol = 0.01;     // values this close make a duplicate
constexpr double kProbeTol = 0.01;   // a probe moved a bound by more than this
constexpr double kTinyCoef = 1e-8;   // two-entry rows: a coefficient this small is no entry
constexpr double kHuge = 1e8;        // values at least this large are not used in cuts
constexpr double kViolation = 0.01;  // a cut is added when violated by more than this

// The chain stops at the first failure, leaving the arrays before it at the new size and the rest
// at the old one, so after false a caller must not take `size` as the capacity.
bool resizeall(int size) {
  ZanMipImplStruct& m = zanmipimplstruct;
  return zanmem::zanresizeint(m.impladj, size) == 0 && zanmem::zanresizeint(m.impladj2, size) == 0 &&
         zanmem::zanresizereal(m.implvalue, size) == 0 &&
         zanmem::zanresizelogical(m.impltype1, size) == 0 &&
         zanmem::zanresizelogical(m.impltypeb, size) == 0 &&
         zanmem::zanresizeint(m.implnext, size) == 0 && zanmem::zanresizeint(m.implnext2, size) == 0;
}

// Whether the store can hold one more; grows it to `size` when full. The seven arrays stay
// valid when a resize fails part way: the capacity is the smallest of their sizes.
bool grow(int size) {
  ZanMipImplStruct& m = zanmipimplstruct;
  if (m.numimpls < m.maximpls) return true;
  if (!resizeall(size)) {
    m.maximpls = std::min({m.impladj.size(), m.impladj2.size(), m.implvalue.size(),
                           m.impltype1.size(), m.impltypeb.size(), m.implnext.size(),
                           m.implnext2.size()});
    return m.numimpls < m.maximpls;
  }
  m.maximpls = size;
  return true;
}

bool column(int j) { return j >= 1 && j <= zanmipimplstruct.impllast.size(); }

// Calls f(l) for every implication l that column x triggers, newest first.
template <class F>
void fortrigger(int x, F f) {
  // x must be a triggering column: an implied column uses the same head array, but its entries are
  // chained through implnext2, and following implnext from there would run into another column's
  // list.
  const ZanMipImplStruct& m = zanmipimplstruct;
  if (!column(x)) return;
  for (int l = m.impllast(x); l != 0; l = m.implnext(l)) f(l);
}

// The implications of one two-entry row o x + t y with sides lr, ur (type as classified).
void tworow(int x, double o, int y, double t, char type, double lr, double ur, double ylo,
            double yup) {
  if (std::fabs(t) <= kTinyCoef) return;
  auto upper = [&](double v, bool one) {
    if (v < yup - kTinyCoef) storeoriginalimplication2_(x, y, v, one, false);
  };
  auto lower = [&](double v, bool one) {
    if (v > ylo + kTinyCoef) storeoriginalimplication2_(x, y, v, one, true);
  };
  // Fixing x at 0 or 1 leaves t y <= ur or t y <= ur - o, and dividing by t gives the bound on y,
  // reversed when t < 0. For y - 10 x <= 0 with y in [0, 50], o = -10 and t = 1 give y <= 0 at x =
  // 0 and y <= 10 at x = 1.
  if (type == 'L' || type == 'E' || type == 'R') {
    if (t > 0) upper(ur / t, false), upper((ur - o) / t, true);
    else lower(ur / t, false), lower((ur - o) / t, true);
  }
  if (type == 'G' || type == 'E' || type == 'R') {
    if (t > 0) lower(lr / t, false), lower((lr - o) / t, true);
    else upper(lr / t, false), upper((lr - o) / t, true);
  }
}

void cut(int b, int y, double coef, double lr, double ur) {
  // An infinite bound or implied value makes the coefficient infinite or NaN, so such cuts are
  // dropped here for all four cases of implcut.
  if (std::isnan(coef) || std::fabs(coef) > kHuge) return;
  zanmipimpladdtopool_(y, b, 1.0, coef, lr, ur);
}

// The implication cuts of implication l (trigger column b) at the point (ys, bs).
void implcut(int l, int b, double ys, double bs, double L, double U) {
  // Each cut joins the implied v on the triggering side of x with the box bound L or U on the
  // other. With L = 0 and v = 4, x = 1 implying y >= 4 gives y - 4 x >= 0; the point y = 1, x =
  // 0.5 has left side -1, below -0.01, and is cut off.
  const ZanMipImplStruct& m = zanmipimplstruct;
  const double v = m.implvalue(l), inf = zanspace.infinity;
  const int y = m.impladj(l);
  const bool one = m.impltype1(l) != 0, lower = m.impltypeb(l) != 0;
  if (one && lower) {
    const double coef = L - v;  // y + (L - v) x >= L
    if (L > -kHuge && ys + coef * bs < L - kViolation) cut(b, y, coef, L, inf);
  } else if (one) {
    const double coef = U - v;  // y + (U - v) x <= U
    if (U < kHuge && ys + coef * bs > U + kViolation) cut(b, y, coef, -inf, U);
  } else if (lower) {
    const double coef = v - L;  // y + (v - L) x >= v
    if (std::fabs(L) < kHuge && ys + coef * bs < v - kViolation) cut(b, y, coef, v, inf);
  } else {
    // With U = 10 and v = 3 the cut is y - 7 x <= 3, which x = 1 relaxes to y <= 10; at y = 6, x =
    // 0.2 the left side 4.6 passes 3.01.
    const double coef = v - U;  // y + (v - U) x <= v
    if (std::fabs(U) < kHuge && ys + coef * bs > v + kViolation) cut(b, y, coef, -inf, v);
  }
}

// A NaN bound stays as it is, since comparisons with NaN are false. The list may hold several
// values for one y; the tightest wins whatever the order of the walk.
void apply(int col, bool trigger, Array1<double>& lb, Array1<double>& ub, int& changed) {
  const ZanMipImplStruct& m = zanmipimplstruct;
  changed = 0;
  fortrigger(col, [&](int l) {
    if ((m.impltype1(l) != 0) != trigger) return;
    const int y = m.impladj(l);
    const double v = m.implvalue(l);
    if (m.impltypeb(l) != 0) {
      if (v > lb(y)) lb(y) = v, changed = 1;
    } else if (v < ub(y)) {
      ub(y) = v, changed = 1;
    }
  });
}

}  // namespace

bool zanmipimplinit2_(const ZanMipSetup& s) {
  ZanMipImplStruct& m = zanmipimplstruct;
  const ZanMipStruct& p = zanmipstruct;
  const int n = s.n;
  m.numimpls = 0;
  m.maximpls = 0;
  if (zanmem::zanchksizeint(m.impllast, n) != 0 || zanmem::zanchksizeint(m.impllastrt, n) != 0 ||
      !resizeall(kInitImpls)) {
    zanmipnomemory();
    zanmipimplfree2_();
    return false;
  }
  // The zeroed saved heads let loadrootimpl2_ return to empty lists when the root was saved with
  // nothing stored.
  for (int j = 1; j <= n; ++j) m.impllast(j) = m.impllastrt(j) = 0;
  m.numimplsrt = 0;
  m.maximpls = kInitImpls;
  m.maximplcuts = 12;
  const ZanMipForm& f = s.form;
  for (int i = 1; i <= f.m - 1; ++i) {
    if (p.rowclass(i) != 'J' || f.end(i) - f.first(i) != 2) continue;
    const int e1 = f.first(i), e2 = e1 + 1;
    const bool firstbin = s.typeofvar[f.column(e1) - 1] == 1;
    const int ex = firstbin ? e1 : e2, ey = firstbin ? e2 : e1;
    const int x = f.column(ex), y = f.column(ey);
    // Just one of the two columns may be binary: with none, x fails the first test; with two, y
    // fails the second.
    if (s.typeofvar[x - 1] != 1 || s.typeofvar[y - 1] == 1) continue;
    tworow(x, f.value(ex), y, f.value(ey), p.rowtype(i), f.lower(i), f.upper(i), s.xlo[y - 1],
           s.xup[y - 1]);
  }
  return true;
}

void storeimplication2_(int x, int y, double v, bool one, bool lower) {
  ZanMipImplStruct& m = zanmipimplstruct;
  if (!column(x) || !column(y) || std::isnan(v)) return;
  // The limit is tested only when the store is full: probing takes it from 1000 to 2000, 4000 and
  // 5000, but if set-up has grown it to 8000, entries are accepted up to 8000.
  if (m.numimpls >= m.maximpls) {
    if (m.numimpls > kMaxLearned - 1) return;
    if (!grow(std::min(2 * std::max(m.maximpls, 1), kMaxLearned))) return;
  }
  bool duplicate = false;
  fortrigger(x, [&](int l) {
    // A value this close is dropped even when slightly tighter: after y >= 4, y >= 4.005 is not
    // stored, and the looser bound stays in use.
    duplicate = duplicate || (m.impladj(l) == y && (m.impltype1(l) != 0) == one &&
                              (m.impltypeb(l) != 0) == lower &&
                              std::fabs(m.implvalue(l) - v) <= kDupTol);
  });
  if (duplicate) return;
  const int l = m.numimpls + 1;
  m.totalnumimpls += 1;
  m.numimpls = l;
  m.impladj(l) = y, m.impladj2(l) = x, m.implvalue(l) = v;
  m.impltype1(l) = one ? 1 : 0, m.impltypeb(l) = lower ? 1 : 0;
  // The link must take the old head before the head is replaced, or the older entries would be
  // lost. Both chains start from impllast, so no column may be trigger in one entry and implied in
  // another.
  m.implnext(l) = m.impllast(x), m.impllast(x) = l;
  m.implnext2(l) = m.impllast(y), m.impllast(y) = l;
}

void storeoriginalimplication2_(int x, int y, double v, bool one, bool lower) {
  ZanMipImplStruct& m = zanmipimplstruct;
  // Growing first means storeimplication2_ finds room and does not reach its own limit test.
  if (m.numimpls >= m.maximpls && !grow(2 * std::max(m.maximpls, 1))) return;
  storeimplication2_(x, y, v, one, lower);
}

void zanmipstoreimpl2_(int col, int n, const Array1<double>& lo, const Array1<double>& up,
                       const Array1<double>& lb0, const Array1<double>& ub0,
                       const Array1<double>& lb1, const Array1<double>& ub1) {
  const ZanSpace& s = zanspace;
  const ZanMipCrStruct& c = zanmipcrstruct;
  for (int d = 1; d <= n; ++d) {
    // A binary d is skipped because its head is reserved for the implications it triggers.
    if (d == col || s.typeofvar(d) == 1) continue;
    if (s.fixed.size() >= d && s.fixed(d) != 0) continue;
    if (c.fixed1(d) == 0) {
      if (up(d) - kProbeTol > ub1(d)) storeimplication2_(col, d, ub1(d), true, false);
      if (lb1(d) > lo(d) + kProbeTol) storeimplication2_(col, d, lb1(d), true, true);
    }
    if (c.fixed0(d) == 0) {
      if (up(d) - kProbeTol > ub0(d)) storeimplication2_(col, d, ub0(d), false, false);
      if (lb0(d) > lo(d) + kProbeTol) storeimplication2_(col, d, lb0(d), false, true);
    }
  }
}

void loadimplications_(int col, int /*n*/, Array1<double>& lb0, Array1<double>& ub0,
                       Array1<double>& lb1, Array1<double>& ub1) {
  const ZanMipImplStruct& m = zanmipimplstruct;
  // NaN counts as no bound yet and is replaced by v; otherwise a bound only tightens.
  auto lower = [](double& b, double v) { b = std::isnan(b) ? v : std::max(b, v); };
  auto upper = [](double& b, double v) { b = std::isnan(b) ? v : std::min(b, v); };
  fortrigger(col, [&](int l) {
    const int y = m.impladj(l);
    const double v = m.implvalue(l);
    const bool one = m.impltype1(l) != 0;
    if (m.impltypeb(l) != 0) lower(one ? lb1(y) : lb0(y), v);
    else upper(one ? ub1(y) : ub0(y), v);
  });
}

void loadimplicationsone_(int col, int /*n*/, Array1<double>& lb, Array1<double>& ub,
                          int& changed) {
  apply(col, true, lb, ub, changed);
}

void loadimplicationszero_(int col, int /*n*/, Array1<double>& lb, Array1<double>& ub,
                           int& changed) {
  apply(col, false, lb, ub, changed);
}

void storerootimpl2_() {
  ZanMipImplStruct& m = zanmipimplstruct;
  m.numimplsrt = m.numimpls;
  if (m.numimpls <= 0 || m.impllastrt.size() < m.impllast.size()) return;
  for (int j = 1; j <= m.impllast.size(); ++j) m.impllastrt(j) = m.impllast(j);
}

void loadrootimpl2_() {
  ZanMipImplStruct& m = zanmipimplstruct;
  if (m.numimplsrt >= m.numimpls || m.impllastrt.size() < m.impllast.size()) return;
  // Entries link only to older ones and their links are not rewritten, so the old heads still lead
  // through intact lists. With 40 saved and 55 stored, the count returns to 40 and the next entry
  // overwrites slot 41.
  m.numimpls = m.numimplsrt;
  for (int j = 1; j <= m.impllast.size(); ++j) m.impllast(j) = m.impllastrt(j);
}

void zanmipgenimplcuts3_(const Array1<double>& x, const Array1<double>& xlo,
                         const Array1<double>& xup) {
  const ZanMipImplStruct& m = zanmipimplstruct;
  const ZanMipStruct& p = zanmipstruct;
  // maximplcuts acts only as a switch here; it does not limit how many cuts one call adds.
  if (m.maximplcuts == 0 || m.numimpls == 0) return;
  for (int k = 1; k <= p.numbins; ++k) {
    const int b = p.imap(k);
    fortrigger(b, [&](int l) {
      const int y = m.impladj(l);
      const double ys = x(y), bs = x(b);
      if (zanisnan_(ys) != 0 || zanisnan_(bs) != 0) return;
      if (std::fabs(ys) > kHuge || std::fabs(bs) > kHuge) return;
      implcut(l, b, ys, bs, xlo(y), xup(y));
    });
  }
}

void zanmipimpladdtopool_(int y, int xcol, double cy, double coef, double lr, double ur) {
  const int cols[2] = {y, xcol};
  const double vals[2] = {cy, coef};
  // The implication cuts are built from the bounds of the box passed in, so they are added as
  // local; only a return of 0 counts as added.
  if (localpooladdcut_(2, cols, vals, lr, ur, false) == 0) zanmipimplstruct.nimplcutsgen += 1;
}

void zanmipimplfree2_() {
  ZanMipImplStruct& m = zanmipimplstruct;
  m.impladj = {}, m.impladj2 = {}, m.implvalue = {}, m.impltype1 = {}, m.impltypeb = {};
  m.implnext = {}, m.implnext2 = {}, m.impllast = {}, m.impllastrt = {};
  m.numimpls = m.maximpls = m.numimplsrt = m.maximplcuts = 0;
}
