// Aggregated rows: copies of the linear rows in which a linearly defined auxiliary replaces
// the terms of its definition row, or the original variable of a two-entry link row.
//
// A definition row reads sum a(p) x(p) - w = b (w its last entry); a row holding q*a(p) x(p)
// for every term of that sum equals q*(w + b) there. A link row a*x + b*w = h gives
// x = h/a - (b/a) w. Every aggregated row is a linear consequence of the model's rows, so it
// holds at every point that satisfies them. The definitions and links are always read from
// the original rows: their copies may have been rewritten by earlier substitutions.
#include <cmath>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/relax/bil/zanaggsteps.h"
#include "newsolver/relax/bil/zanbil.h"
#include "newsolver/relax/bil/zanlinform.h"

namespace {

constexpr int kDefinition = 1;   // row mark: kind-4 definition row
constexpr int kLink = 2;         // row mark: equality a*x + b*w = h, x original, w auxiliary

struct Aggregation {
  const ZanLinForm& f;
  Array1<int> mark;    // per row: 0, kDefinition or kLink
  Array1<int> pos;     // matched positions of one candidate row
};

int markOf(const ZanLinForm& f, int i) {
  if (f.kind(i) == 4) return kDefinition;
  if (std::fabs(f.ur(i) - f.lr(i)) > 1e-8 || f.len(i) != 2) return 0;
  const int first = f.start(i);
  return f.col(first) <= f.norig && f.col(first + 1) > f.norig ? kLink : 0;
}

/// Marks the rows; false when none is a definition or link row.
bool markRows(Aggregation& g) {
  bool any = false;
  for (int i = 1; i <= g.f.mlin; ++i) {
    g.mark(i) = i < g.f.mlin ? markOf(g.f, i) : 0;
    any = any || g.mark(i) != 0;
  }
  return any;
}

[[nodiscard]] bool copyRows(const ZanLinForm& f) {
  ZanSpace& z = zanspace;
  const int ne = f.nnz();
  if (zanmem::zanchksizereal(z.alinagg, ne) || zanmem::zanchksizeint(z.jalinagg, ne) ||
      zanmem::zanchksizeint(z.ialinagg, f.mlin + 1) ||
      zanmem::zanchksizereal(z.lrlinagg, f.mlin) || zanmem::zanchksizereal(z.urlinagg, f.mlin) ||
      zanmem::zanchksizeint(z.rowagg, f.mlin))
    return false;
  for (int e = 1; e <= ne; ++e) z.alinagg(e) = f.coef(e), z.jalinagg(e) = f.col(e);
  for (int r = 1; r <= f.mlin + 1; ++r) z.ialinagg(r) = f.start(r);
  for (int r = 1; r <= f.mlin; ++r) {
    z.lrlinagg(r) = f.lr(r);
    z.urlinagg(r) = f.ur(r);
    z.rowagg(r) = 0;
  }
  return true;
}

/// Moves the entry at p right past the following entries of smaller column (up to last).
void placeSorted(int p, int last) {
  ZanSpace& z = zanspace;
  const int col = z.jalinagg(p);
  const double val = z.alinagg(p);
  for (; p < last && z.jalinagg(p + 1) < col; ++p) {
    z.jalinagg(p) = z.jalinagg(p + 1);
    z.alinagg(p) = z.alinagg(p + 1);
  }
  z.jalinagg(p) = col;
  z.alinagg(p) = val;
}

/// Moves the finite sides of copy r by -shift (sides beyond 1e20 count as infinite).
void shiftSides(int r, double shift) {
  ZanSpace& z = zanspace;
  if (z.lrlinagg(r) > -1e20) z.lrlinagg(r) -= shift;
  if (z.urlinagg(r) < 1e20) z.urlinagg(r) -= shift;
}

/// Matches the prefix of definition row i as a subsequence of copy r; the common ratio in q.
bool matchPrefix(Aggregation& g, int i, int r, double& q) {
  const ZanSpace& z = zanspace;
  const ZanLinForm& f = g.f;
  const int first = f.start(i), stop = f.end(i);   // prefix: entries first..stop-1
  const int rs = z.ialinagg(r), re = z.ialinagg(r + 1) - 1;
  if (re - rs + 1 < stop - first || z.jalinagg(rs) > f.col(first) ||
      z.jalinagg(re) < f.col(stop - 1))
    return false;
  int p = first, found = 0;
  for (int e = rs; e <= re && p < stop; ++e) {
    if (z.jalinagg(e) != f.col(p)) continue;
    if (std::fabs(z.alinagg(e)) < 1e-10 || std::fabs(f.coef(p)) < 1e-10) return false;
    const double ratio = z.alinagg(e) / f.coef(p);
    if (found == 0) q = ratio;
    else if (std::fabs(ratio - q) > 1e-8) return false;
    g.pos(++found) = e;
    ++p;
  }
  return p == stop;
}

void substituteDefinition(Aggregation& g, int i) {
  ZanSpace& z = zanspace;
  const ZanLinForm& f = g.f;
  const int len = f.len(i);
  if (len < 2) return;   // nothing but the auxiliary: no terms to replace
  const int w = f.col(f.end(i));
  for (int r = 1; r <= f.mlin; ++r) {
    double q = 0;
    if (g.mark(r) != 0 || !matchPrefix(g, i, r, q)) continue;
    for (int k = 1; k < len - 1; ++k) z.alinagg(g.pos(k)) = 0.0;
    const int last = g.pos(len - 1);
    z.jalinagg(last) = w;
    z.alinagg(last) = q;
    placeSorted(last, z.ialinagg(r + 1) - 1);
    shiftSides(r, q * f.lr(i));
    z.rowagg(r) = r;
  }
}

void substituteLink(Aggregation& g, int i) {
  ZanSpace& z = zanspace;
  const ZanLinForm& f = g.f;
  const int e1 = f.start(i);
  const double a = f.coef(e1), b = f.coef(e1 + 1), h = f.lr(i);
  if (std::fabs(a) < 1e-10) return;
  const int x = f.col(e1), w = f.col(e1 + 1);
  const double t = -b / a;
  for (int r = 1; r <= f.mlin; ++r) {
    if (g.mark(r) == kLink) continue;
    const int last = z.ialinagg(r + 1) - 1;
    for (int e = z.ialinagg(r); e <= last; ++e) {
      if (z.jalinagg(e) != x || std::fabs(z.alinagg(e)) < 1e-10) continue;
      const double coef = z.alinagg(e);
      z.jalinagg(e) = w;
      z.alinagg(e) = coef * t;
      placeSorted(e, last);
      shiftSides(r, h / a * coef);
      z.rowagg(r) = r;
      break;
    }
  }
}

/// Keeps the substituted copies in order, summing runs of equal columns into their first entry.
void compactAndMerge(int mlin) {
  ZanSpace& z = zanspace;
  int k = 0, ne = 0, from = z.ialinagg(1);
  for (int r = 1; r <= mlin; ++r) {
    const int rs = from, re = z.ialinagg(r + 1) - 1;
    from = re + 1;
    if (z.rowagg(r) == 0) continue;
    ++k;
    const int first = ne + 1;
    for (int e = rs; e <= re; ++e) {
      if (ne >= first && z.jalinagg(ne) == z.jalinagg(e)) {
        z.alinagg(ne) += z.alinagg(e);
        continue;
      }
      ++ne;
      z.jalinagg(ne) = z.jalinagg(e);
      z.alinagg(ne) = z.alinagg(e);
    }
    z.ialinagg(k) = first;
    z.lrlinagg(k) = z.lrlinagg(r);
    z.urlinagg(k) = z.urlinagg(r);
    z.rowagg(k) = z.rowagg(r);
  }
  z.ialinagg(k + 1) = ne + 1;
  z.mlinagg = k;
  z.nelinagg = ne;
}

void failAggregation() {
  ZanSpace& z = zanspace;
  zanreleaseaggcopies();
  z.rowagg = {};
  z.mlinagg = 0;
  z.nelinagg = 0;
}

bool anySubstituted(int mlin) {
  for (int r = 1; r <= mlin; ++r)
    if (zanspace.rowagg(r) != 0) return true;
  return false;
}

void aggregate(const ZanLinForm& f) {
  ZanSpace& z = zanspace;
  Aggregation g{f, {}, {}};
  if (zanmem::zanchksizeint(g.mark, f.mlin) || zanmem::zanchksizeint(g.pos, f.maxlen()))
    return failAggregation();
  if (!markRows(g)) return;
  if (!copyRows(f)) return failAggregation();
  for (int i = 1; i < f.mlin; ++i) {
    if (g.mark(i) == kDefinition) substituteDefinition(g, i);
    else if (g.mark(i) == kLink) substituteLink(g, i);
  }
  if (!anySubstituted(f.mlin)) return failAggregation();
  compactAndMerge(f.mlin);
  if (zanmem::zanresizeint(z.rowagg, z.mlinagg)) return failAggregation();
  // Only the objective's copy keeps its mark: range reduction gives the objective target to
  // that row alone.
  for (int k = 1; k <= z.mlinagg; ++k)
    if (z.rowagg(k) != f.mlin) z.rowagg(k) = 0;
}

}  // namespace

void zanalinagg_(const double* alin, const int* ialin, const int* jalin, const int& mlin,
                 const int*, const int& n, const int& norig, const double* lrlin,
                 const double* urlin, const int* eqtype) {
  ZanSpace& z = zanspace;
  z.mlinagg = 0;
  z.nelinagg = 0;
  if (n == norig || mlin < 2) return;
  const ZanLinForm f{alin, ialin, jalin, mlin, norig, lrlin, urlin, eqtype};
  aggregate(f);
}

void zanreleaseaggcopies() {
  ZanSpace& z = zanspace;
  z.alinagg = {};
  z.ialinagg = {};
  z.jalinagg = {};
  z.lrlinagg = {};
  z.urlinagg = {};
}
