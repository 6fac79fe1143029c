// GUB rows: the incidence lists literal -> GUB rows and GUB row -> literals, and the test
// whether two literals share a GUB row.
#include "newsolver/mip/zanmipgub.h"

#include "newsolver/core/zanmem.h"
#include "newsolver/mip/zanmiplayer.h"
#include "newsolver/mip/zanmipstruct.h"

ZanMipGubStruct zanmipgubstruct;

namespace {

bool packing(char cls) { return cls == 'A' || cls == 'B' || cls == 'C' || cls == 'D'; }

// Counts in start(1..k) become the starts of k lists holding total entries.
void countstostarts(Array1<int>& start, int k, int total) {
  start(k + 1) = total + 1;
  for (int l = k; l >= 1; --l) start(l) = start(l + 1) - start(l);
}

// After a fill that advanced every start to the next list's start, moves them back.
void shiftstarts(Array1<int>& start, int k) {
  for (int l = k; l >= 1; --l) start(l + 1) = start(l);
  start(1) = 1;
}

// Literal lists: the GUB rows of every literal in ascending order; returns the entries.
int literallists(const ZanMipForm& f) {
  ZanMipGubStruct& g = zanmipgubstruct;
  const ZanMipStruct& p = zanmipstruct;
  const int nl = 2 * p.numbins;
  for (int l = 1; l <= nl + 1; ++l) g.gubcbeg(l) = 0;
  int total = 0;
  for (int i = 1; i <= f.m - 1; ++i) {
    if (g.gubrow(i) == 0 || !packing(p.rowclass(i))) continue;
    for (int e = f.first(i); e < f.end(i); ++e) {
      g.gubcbeg(zanmipgubliteral(p.rowclass(i), f.value(e), p.revmap(f.column(e)), p.numbins)) += 1;
      ++total;
    }
  }
  countstostarts(g.gubcbeg, nl, total);
  int number = 0;  // every flagged row takes the next GUB row number
  for (int i = 1; i <= f.m - 1; ++i) {
    if (g.gubrow(i) == 0) continue;
    ++number;
    if (!packing(p.rowclass(i))) continue;
    for (int e = f.first(i); e < f.end(i); ++e) {
      const int l = zanmipgubliteral(p.rowclass(i), f.value(e), p.revmap(f.column(e)), p.numbins);
      g.gubcind(g.gubcbeg(l)) = number;
      g.gubcbeg(l) += 1;
    }
  }
  shiftstarts(g.gubcbeg, nl);
  return total;
}

// Row lists by transposing the literal lists: the literals of every GUB row, ascending.
void rowlists(int total) {
  ZanMipGubStruct& g = zanmipgubstruct;
  const int nl = 2 * zanmipstruct.numbins, rows = g.gubrowcounts;
  for (int r = 1; r <= rows + 1; ++r) g.gubrbeg(r) = 0;
  for (int l = 1; l <= nl; ++l)
    for (int q = g.gubcbeg(l); q < g.gubcbeg(l + 1); ++q) g.gubrbeg(g.gubcind(q)) += 1;
  countstostarts(g.gubrbeg, rows, total);
  for (int l = 1; l <= nl; ++l) {
    for (int q = g.gubcbeg(l); q < g.gubcbeg(l + 1); ++q) {
      const int r = g.gubcind(q);
      g.gubrind(g.gubrbeg(r)) = l;
      g.gubrbeg(r) += 1;
    }
  }
  shiftstarts(g.gubrbeg, rows);
}

}  // namespace

int zanmipgubliteral(char cls, double a, int k, int numbins) {
  const bool plain = cls == 'A' || cls == 'B';
  return (a >= 0) == plain ? k : numbins + k;
}

void zanmipgubinit2_(const ZanMipForm& f) {
  ZanMipGubStruct& g = zanmipgubstruct;
  if (g.gubrowcounts == 0) return;
  const int nl = 2 * zanmipstruct.numbins;
  if (zanmem::zanchksizeint(g.gubcbeg, nl + 1) ||
      zanmem::zanchksizeint(g.gubcind, g.gubelemcounts) ||
      zanmem::zanchksizeint(g.gubrbeg, g.gubrowcounts + 1) ||
      zanmem::zanchksizeint(g.gubrind, g.gubelemcounts)) {
    zanmipnomemory();
    zanmipgubfree_();
    return;
  }
  rowlists(literallists(f));
}

bool gubadjcheck_(int i, int j) {
  const ZanMipGubStruct& g = zanmipgubstruct;
  const int nl = 2 * zanmipstruct.numbins;
  if (g.gubrowcounts == 0 || g.gubcbeg.size() < nl + 1) return false;
  if (i < 1 || i > nl || j < 1 || j > nl) return false;
  if (g.gubcbeg(i) == g.gubcbeg(i + 1) || g.gubcbeg(j) == g.gubcbeg(j + 1)) return false;
  for (int q = g.gubcbeg(i); q < g.gubcbeg(i + 1); ++q) {
    const int r = g.gubcind(q);
    for (int e = g.gubrbeg(r); e < g.gubrbeg(r + 1); ++e)
      if (g.gubrind(e) == j) return true;
  }
  return false;
}

void zanmipgubfree_() {
  ZanMipGubStruct& g = zanmipgubstruct;
  g.gubcbeg = {}, g.gubcind = {}, g.gubrbeg = {}, g.gubrind = {};
  g.gubrowcounts = g.gubelemcounts = 0;
}
