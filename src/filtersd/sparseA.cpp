/*
 * Works on sparse vectors stored as values in a and variable numbers in la, with entry ranges
 * taken from the pointers that la(0) locates. The kernels add a vector to a dense array, form
 * inner products or scatter it, by variable number or through the position map li. The rest
 * rescales the problem or builds a layout with an extra variable n + 1 and each constraint in both
 * signs. modify_ does this in place and restore_ relies on the la(0) it leaves; extend_la_ and
 * extend_a_ fill matching halves of a separate copy.
 */
#include "filtersd/sparseA.h"

#include <cmath>
#include <cstdio>

#include "newsolver/core/zanunits.h"

namespace filtersd {

namespace {
// Entry positions of vector i: [first, last].
struct Span {
  int first, last;
};
// An empty vector has two equal neighbouring pointers, so last becomes first - 1 and the callers'
// loops do not run.
Span span(LaV la, int i) {
  const int jp = la(0) + i;
  return {la(jp), la(jp + 1) - 1};
}
}  // namespace

void saipy_(double b, RV a, LaV la, int i, RV y, int /*n*/) {
  if (b == 0.0) return;
  const Span s = span(la, i);
  for (int k = s.first; k <= s.last; ++k) y(la(k)) += b * a(k);
}

void msaipy_(double b, RV a, LaV la, int i, RV y, int /*n*/) {
  const Span s = span(la, i);
  for (int k = s.first; k <= s.last; ++k) y(la(k)) += b * std::fabs(a(k));
}

void isaipy_(double b, RV a, LaV la, int i, RV y, int /*n*/, IV /*lr*/, IV li) {
  if (b == 0.0) return;
  const Span s = span(la, i);
  for (int k = s.first; k <= s.last; ++k) y(li(la(k))) += b * a(k);
}

void isaipy1_(double b, RV a, LaV la, int i, RV y, int /*n*/, IV /*lr*/, IV li, int mr) {
  if (b == 0.0) return;
  const Span s = span(la, i);
  for (int k = s.first; k <= s.last; ++k) {
    const int j = li(la(k));
    // The test comes before y is touched, so y needs no more than mr elements.
    if (j <= mr) y(j) += b * a(k);
  }
}

double aiscpr_(int /*n*/, RV a, LaV la, int i, RV x, double b) {
  double c = b;
  const Span s = span(la, i);
  for (int k = s.first; k <= s.last; ++k) c += a(k) * x(la(k));
  return c;
}

double daiscpr_(int n, RV a, LaV la, int i, RV x, double b) { return aiscpr_(n, a, la, i, x, b); }

double aiscpri_(int /*n*/, RV a, LaV la, int i, RV x, double b, IV /*lr*/, IV li) {
  double c = b;
  const Span s = span(la, i);
  for (int k = s.first; k <= s.last; ++k) c += a(k) * x(li(la(k)));
  return c;
}

double daiscpri_(int n, RV a, LaV la, int i, RV x, double b, IV lr, IV li) {
  return aiscpri_(n, a, la, i, x, b, lr, li);
}

double aiscpri1_(int /*n*/, RV a, LaV la, int i, RV x, double b, IV /*lr*/, IV li, int mr) {
  double c = b;
  const Span s = span(la, i);
  for (int k = s.first; k <= s.last; ++k) {
    const int j = li(la(k));
    if (j <= mr) c += a(k) * x(j);
  }
  return c;
}

double aiscpri2_(int /*n*/, RV a, LaV la, int r, int i, RV x, double ar, int p, int q, IV li) {
  double c = 0.0;
  const Span s = span(la, i);
  for (int k = s.first; k <= s.last; ++k) {
    if (la(k) == r) {
      c += ar * a(k);
      continue;
    }
    // Positions p - q + 1 to p map onto x(1) to x(q): with p = 10 and q = 3, positions 8, 9 and 10
    // read x(1), x(2) and x(3).
    const int t = li(la(k)) - p;
    if (t <= 0 && t + q > 0) c += a(k) * x(t + q);
  }
  return c;
}

double ailen_(int /*n*/, RV a, LaV la, int i) {
  double c = 0.0;
  const Span s = span(la, i);
  for (int k = s.first; k <= s.last; ++k) c += a(k) * a(k);
  return std::sqrt(c);
}

void iscatter_(RV a, LaV la, int i, IV li, RV an, int /*n*/) {
  const Span s = span(la, i);
  for (int k = s.first; k <= s.last; ++k) an(li(la(k))) = a(k);
}

void iunscatter_(RV /*a*/, LaV la, int i, IV li, RV an, int /*n*/) {
  const Span s = span(la, i);
  // Clears just the positions iscatter_ filled, so a work array that was zero before is zero again
  // without a full sweep, provided li is unchanged in between.
  for (int k = s.first; k <= s.last; ++k) an(li(la(k))) = 0.0;
}

double aij_(int i, int j, RV a, LaV la) {
  const Span s = span(la, j);
  for (int k = s.first; k <= s.last; ++k)
    if (la(k) == i) return a(k);
  return 0.0;
}

void setaij_(double v, int i, int j, RV a, LaV la, int& ifail) {
  ifail = 0;
  const Span s = span(la, j);
  for (int k = s.last; k >= s.first; --k) {
    if (la(k) == i) {
      a(k) = v;
      return;
    }
  }
  // aij_ reads a missing entry as zero, so storing zero needs no slot and counts as success.
  if (v == 0.0) return;
  // No slot for a nonzero element: reported as a failure, the layout is left unchanged.
  fline(zanio::kScreen, "malfunction: no slot for A(i,j)");
  ifail = 1;
}

void cscale_(int n, int m, RV a, LaV la, RV x, RV bl, RV bu, RV s, int menu, int& ifail) {
  ifail = 2;
  if (menu != 1 && menu != 2) return;
  if (menu == 1) {
    for (int j = 1; j <= n; ++j) s(j) = 1.0;
  } else {
    // Every scale is tested before the first division, so a scale <= 0 leaves the problem data
    // untouched.
    ifail = 1;
    for (int j = 1; j <= n; ++j)
      if (s(j) <= 0.0) return;
    for (int j = 1; j <= n; ++j) {
      if (s(j) == 1.0) continue;
      // Dividing x by s and multiplying its coefficients by s keeps each product: x = 6, a = 2, s
      // = 3 become 2 and 6, still 12.
      x(j) /= s(j);
      bl(j) /= s(j);
      bu(j) /= s(j);
    }
    const int end0 = la(la(0) + 1) - 1;
    for (int k = 1; k <= end0; ++k) a(k) *= s(la(k));
  }
  for (int i = 1; i <= m; ++i) {
    const Span sp = span(la, i);
    double t = 0.0;
    for (int k = sp.first; k <= sp.last; ++k) {
      a(k) *= s(la(k));
      t += a(k) * a(k);
    }
    t = std::sqrt(t);
    // A vector without length keeps its bounds and gets scale 1, which avoids dividing by zero.
    if (sp.last < sp.first || t == 0.0) {
      s(n + i) = 1.0;
      continue;
    }
    // For entries 3 and 4 with upper bound 10, t is 5, the entries become 0.6 and 0.8 and the
    // bound 2.
    s(n + i) = t;
    for (int k = sp.first; k <= sp.last; ++k) a(k) /= t;
    bl(n + i) /= t;
    bu(n + i) /= t;
  }
  ifail = 0;
}

void modify_(int n, int m, double f, RV r, RV a, LaV la, int maxa, IV ls, int& ifail) {
  ifail = 0;
  const int q = la(0);
  const int nce = la(q + m + 1) - la(q + 1);
  // With 2 objective entries, m = 1 and 2 constraint entries, the new layout holds 3 + 3 + 3 = 9
  // entries, so pn = 5 + 2 + 2 + 1 = 10.
  const int pn = la(q + m + 1) + nce + 2 * m + 1;
  if (pn - 1 > maxa) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "not enough space:  reset maxa to at least %12d", pn - 1);
    fline(zanio::kScreen, buf);
    ifail = 1;
    return;
  }
  // The old pointers are saved first because the longer entry part can grow over them.
  for (int i = 1; i <= m + 1; ++i) ls(i) = la(q + i);
  la(pn + 2 * m + 1) = pn;
  int pos = pn - 1;   // next position to write, going down
  auto put = [&](int var, double val) {
    la(pos) = var;
    a(pos) = val;
    --pos;
  };
  for (int i = m; i >= 1; --i) {   // negated copies, vectors m+1..2m
    put(n + 1, -r(i));
    for (int k = ls(i + 1) - 1; k >= ls(i); --k) put(la(k), -a(k));
    la(pn + m + i) = pos + 1;
  }
  // Entry k of vector i moves up to k + i, so writing from the top down never overwrites an entry
  // still to be read.
  for (int i = m; i >= 1; --i) {   // plain copies, vectors 1..m
    put(n + 1, -r(i));
    for (int k = ls(i + 1) - 1; k >= ls(i); --k) put(la(k), a(k));
    la(pn + i) = pos + 1;
  }
  put(n + 1, f);   // vector 0's extra entry, just after the old vector 0
  la(pn) = 1;
  la(0) = pn;
}

void restore_(int /*n*/, int m, RV a, LaV la) {
  const int p = la(0);
  for (int i = 1; i <= m; ++i) {
    // Entries move down by i, so ascending order is needed here; la(p + i + 1) must also still
    // hold its unreduced value when last is computed.
    const int first = la(p + i);
    const int last = la(p + i + 1) - 2;   // all entries but the last
    for (int k = first; k <= last; ++k) {
      a(k - i) = a(k);
      la(k - i) = la(k);
    }
    la(p + i) -= i;
  }
  la(p + m + 1) -= m + 1;
}

void extend_la_(int n, int m, LaV la, LaV lax) {
  const int q = la(0);
  const int nce = la(q + m + 1) - la(q + 1);
  // One entry for vector 0 plus nce + m for each sign end at px - 1, where the pointer part
  // follows.
  const int px = 2 * (nce + m) + 2;
  lax(0) = px;
  lax(1) = n + 1;
  lax(px) = 1;
  int pos = 2;
  for (int pass = 0; pass < 2; ++pass) {   // negated vectors first, then the plain ones
    for (int i = 1; i <= m; ++i) {
      lax(px + pass * m + i) = pos;
      for (int k = la(q + i); k < la(q + i + 1); ++k) lax(pos++) = la(k);
      lax(pos++) = n + 1;
    }
  }
  lax(px + 2 * m + 1) = px;
}

void extend_a_(int /*n*/, int m, RV a, LaV la, RV ax, IV /*lr*/, RV r, double f) {
  const int q = la(0);
  ax(1) = f;
  // Values must follow the order of extend_la_, negated vectors first, which is the reverse of
  // modify_; -r(i) keeps its sign in both passes.
  int pos = 2;
  for (int pass = 0; pass < 2; ++pass) {
    const double sign = pass == 0 ? -1.0 : 1.0;
    for (int i = 1; i <= m; ++i) {
      for (int k = la(q + i); k < la(q + i + 1); ++k) ax(pos++) = sign * a(k);
      ax(pos++) = -r(i);
    }
  }
}

}  // namespace filtersd
