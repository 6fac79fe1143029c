// Biconnected components of the variable graph of a set of products: the variables are the
// vertices and every product joins each pair of its (distinct) factors. Connected components
// are found term by term; inside each, a depth-first search with an explicit stack and an
// edge stack splits off the biconnected components.
#include <algorithm>

#include "newsolver/core/zanmem.h"
#include "newsolver/relax/mult/zanmultparts.h"
#include "newsolver/relax/mult/zanmultwork.h"

namespace {

// The terms handed over, with each factor occurrence's compact id (1..nid, in order of first
// appearance) and the terms containing each id.
struct TermSet {
  int nt = 0;
  const Array1<int>* start = nullptr;
  const Array1<int>* vars = nullptr;
  int nid = 0;
  int first(int t) const { return (*start)(t); }
  int end(int t) const { return (*start)(t + 1); }   // one past the last factor
};

bool grow(Array1<int>& a, int n) { return zanmem::zanchksizeint(a, n) == 0; }

// Compact ids of the factors (dw.occ per occurrence, dw.ids per id) and the incidence lists
// dw.termstarts/termlist; false on an allocation failure.
bool incidence(TermSet& s, int n) {
  ZanMultDecompWork& dw = zanmultdecompwork;
  const int nocc = s.end(s.nt) - s.first(1);
  if (!grow(dw.bimarkvars, n) || !grow(dw.ids, nocc) || !grow(dw.occ, nocc + s.first(1)) ||
      !grow(dw.termstarts, nocc + 1) || !grow(dw.termlist, nocc) || !grow(dw.fill, nocc))
    return false;
  s.nid = 0;
  for (int q = s.first(1); q < s.end(s.nt); ++q) {
    const int v = (*s.vars)(q);
    if (dw.bimarkvars(v) == 0) dw.ids(++s.nid) = v, dw.bimarkvars(v) = s.nid;
    dw.occ(q) = dw.bimarkvars(v);
  }
  for (int c = 1; c <= s.nid + 1; ++c) dw.termstarts(c) = 0;
  for (int q = s.first(1); q < s.end(s.nt); ++q) ++dw.termstarts(dw.occ(q) + 1);
  dw.termstarts(1) = 1;
  for (int c = 1; c <= s.nid; ++c) dw.termstarts(c + 1) += dw.termstarts(c);
  for (int c = 1; c <= s.nid; ++c) dw.fill(c) = dw.termstarts(c);
  for (int t = 1; t <= s.nt; ++t)
    for (int q = s.first(t); q < s.end(t); ++q) dw.termlist(dw.fill(dw.occ(q))++) = t;
  return true;
}

void clearIds(const TermSet& s) {
  ZanMultDecompWork& dw = zanmultdecompwork;
  for (int c = 1; c <= s.nid; ++c) dw.bimarkvars(dw.ids(c)) = 0;
}

// The connected component of term t0: its variables in discovery order (dw.localvars(1..k),
// compact ids; dw.localof maps back) and its terms (dw.cterms(1..nct)).
void connected(const TermSet& s, int t0, int& k, int& nct) {
  ZanMultDecompWork& dw = zanmultdecompwork;
  k = 0;
  nct = 0;
  const auto take = [&](int t) {
    dw.visited(t) = 1;
    dw.cterms(++nct) = t;
    for (int q = s.first(t); q < s.end(t); ++q) {
      const int c = dw.occ(q);
      if (dw.localof(c) == 0) dw.localvars(++k) = c, dw.localof(c) = k;
    }
  };
  take(t0);
  for (int pos = 1; pos <= k; ++pos) {
    const int c = dw.localvars(pos);
    for (int p = dw.termstarts(c); p < dw.termstarts(c + 1); ++p)
      if (dw.visited(dw.termlist(p)) == 0) take(dw.termlist(p));
  }
}

// Sorted, distinct neighbour lists of the component's k local vertices (no self-loops);
// false on an allocation failure.
bool adjacency(const TermSet& s, int k, int nct) {
  ZanMultDecompWork& dw = zanmultdecompwork;
  if (!grow(dw.graphstart, k + 1)) return false;
  for (int i = 1; i <= k + 1; ++i) dw.graphstart(i) = 0;
  int pairs = 0;
  for (int j = 1; j <= nct; ++j) {
    const int t = dw.cterms(j), d = s.end(t) - s.first(t);
    pairs += d * (d - 1);
    for (int q = s.first(t); q < s.end(t); ++q)
      dw.graphstart(dw.localof(dw.occ(q)) + 1) += d - 1;
  }
  if (!grow(dw.graph, pairs) || !grow(dw.fill, k + 1)) return false;
  dw.graphstart(1) = 1;
  for (int i = 1; i <= k; ++i) dw.graphstart(i + 1) += dw.graphstart(i);
  for (int i = 1; i <= k; ++i) dw.fill(i) = dw.graphstart(i);
  for (int j = 1; j <= nct; ++j) {
    const int t = dw.cterms(j);
    for (int q = s.first(t); q < s.end(t); ++q)
      for (int r = s.first(t); r < s.end(t); ++r) {
        const int a = dw.localof(dw.occ(q)), b = dw.localof(dw.occ(r));
        if (a != b) dw.graph(dw.fill(a)++) = b;
      }
  }
  // Sort and compact each list in place; the starts move down with the removed entries.
  int out = 1;
  for (int i = 1; i <= k; ++i) {
    int* first = dw.graph.data() + dw.graphstart(i) - 1;
    int* last = dw.graph.data() + dw.fill(i) - 1;
    std::sort(first, last);
    last = std::unique(first, last);
    const int len = static_cast<int>(last - first);
    dw.graphstart(i) = out;
    for (int m = 0; m < len; ++m) dw.graph(out + m) = first[m];
    out += len;
  }
  dw.graphstart(k + 1) = out;
  return true;
}

bool hasFactor(const TermSet& s, int t, int c) {
  const ZanMultDecompWork& dw = zanmultdecompwork;
  for (int q = s.first(t); q < s.end(t); ++q)
    if (dw.occ(q) == c) return true;
  return false;
}

struct Output {
  Array1<int>& compsize;
  Array1<int>& termcomp;
  int& ncomp;
  int listed = 0;   // entries of bivarlist
};

// Pops the edge stack down to (p, w): the popped edges' vertices form the next component,
// which takes every unassigned term both ends of one of its edges belong to.
void component(const TermSet& s, int p, int w, int& top, Output& out) {
  ZanMultDecompWork& dw = zanmultdecompwork;
  const int c = ++out.ncomp;
  int size = 0;
  const int from = out.listed;
  int a = 0, b = 0;
  do {
    a = dw.edgestack(2 * top - 1), b = dw.edgestack(2 * top);
    --top;
    for (int v : {a, b})
      if (dw.stamp(v) != c) dw.stamp(v) = c, dw.bivarlist(++out.listed) = v, ++size;
    // Terms through the edge: scan the incidence of the end with fewer terms.
    const int ca = dw.localvars(a), cb = dw.localvars(b);
    const bool useA = dw.termstarts(ca + 1) - dw.termstarts(ca) <=
                      dw.termstarts(cb + 1) - dw.termstarts(cb);
    const int e = useA ? ca : cb, other = useA ? cb : ca;
    for (int q = dw.termstarts(e); q < dw.termstarts(e + 1); ++q) {
      const int t = dw.termlist(q);
      if (out.termcomp(t) == 0 && hasFactor(s, t, other)) out.termcomp(t) = c;
    }
  } while (!(a == p && b == w) && top > 0);
  // The variables in discovery order, as problem indices.
  std::sort(dw.bivarlist.data() + from, dw.bivarlist.data() + out.listed);
  for (int m = from + 1; m <= out.listed; ++m) dw.bivarlist(m) = dw.ids(dw.localvars(dw.bivarlist(m)));
  out.compsize(c) = size;
  dw.bistart(c) = from + 1;
  dw.bistart(c + 1) = out.listed + 1;
}

// Depth-first search of the component from local vertex 1.
void search(const TermSet& s, int k, Output& out) {
  ZanMultDecompWork& dw = zanmultdecompwork;
  for (int i = 1; i <= k; ++i) dw.dfsnum(i) = 0, dw.stamp(i) = 0;
  int counter = 0, depth = 0, top = 0;
  const auto visit = [&](int v, int from) {
    dw.dfsnum(v) = dw.lownum(v) = ++counter;
    dw.parent(v) = from;
    dw.adjindex(v) = dw.graphstart(v);
    dw.nodetovisit(++depth) = v;
  };
  const auto pushEdge = [&](int a, int b) {
    ++top;
    dw.edgestack(2 * top - 1) = a, dw.edgestack(2 * top) = b;
  };
  visit(1, 0);
  while (depth > 0) {
    const int p = dw.nodetovisit(depth);
    if (dw.adjindex(p) < dw.graphstart(p + 1)) {
      const int w = dw.graph(dw.adjindex(p)++);
      if (dw.dfsnum(w) == 0) {
        pushEdge(p, w);
        visit(w, p);
      } else if (w != dw.parent(p) && dw.dfsnum(w) < dw.dfsnum(p)) {
        pushEdge(p, w);
        dw.lownum(p) = std::min(dw.lownum(p), dw.dfsnum(w));
      }
      continue;
    }
    --depth;
    const int q = dw.parent(p);
    if (q == 0) continue;
    dw.lownum(q) = std::min(dw.lownum(q), dw.lownum(p));
    if (dw.lownum(p) >= dw.dfsnum(q)) component(s, q, p, top, out);
  }
}

bool searchArrays(int nid, int nt, int nocc, int pairs) {
  ZanMultDecompWork& dw = zanmultdecompwork;
  return grow(dw.localvars, nid) && grow(dw.localof, nid) && grow(dw.cterms, nt) &&
         grow(dw.visited, nt) && grow(dw.dfsnum, nid) && grow(dw.lownum, nid) &&
         grow(dw.nodetovisit, nid) && grow(dw.parent, nid) && grow(dw.adjindex, nid) &&
         grow(dw.stamp, nid) && grow(dw.edgestack, 2 * pairs) &&
         grow(dw.bivarlist, 2 * nocc) && grow(dw.bistart, nt + 1);
}

}  // namespace

void zanmultdecompose_(int n, int nt, const Array1<int>& termstart, const Array1<int>& termvars,
                       Array1<int>& compsize, Array1<int>& termcomp, int& ncomp, int& ok) {
  ZanMultDecompWork& dw = zanmultdecompwork;
  ok = 0;
  ncomp = 0;
  if (nt < 1) {
    ok = 1;
    return;
  }
  TermSet s{nt, &termstart, &termvars, 0};
  const int nocc = s.end(nt) - s.first(1);
  int pairs = 0;   // bounds the distinct edges, so the edge stack
  for (int t = 1; t <= nt; ++t) pairs += (s.end(t) - s.first(t)) * (s.end(t) - s.first(t) - 1) / 2;
  if (!incidence(s, n)) return;
  const bool room = searchArrays(s.nid, nt, nocc, pairs) && grow(compsize, nt) && grow(termcomp, nt);
  if (!room) return clearIds(s);
  for (int t = 1; t <= nt; ++t) dw.visited(t) = 0, termcomp(t) = 0;
  for (int c = 1; c <= s.nid; ++c) dw.localof(c) = 0;
  Output out{compsize, termcomp, ncomp};
  dw.bistart(1) = 1;
  for (int t0 = 1; t0 <= nt; ++t0) {
    if (dw.visited(t0) != 0) continue;
    int k = 0, nct = 0;
    connected(s, t0, k, nct);
    if (!adjacency(s, k, nct)) return clearIds(s);
    search(s, k, out);
    // localvars and localof hold compact ids: reset the component's entries.
    for (int i = 1; i <= k; ++i) dw.localof(dw.localvars(i)) = 0;
  }
  clearIds(s);
  ok = 1;
}
