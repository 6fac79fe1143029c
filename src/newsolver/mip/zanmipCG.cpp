// The conflict graph: set-up, edges, adjacency, the consequences of a true literal (with the
// GUB rows as further cliques), probing's load and store, the root copy, and
// the clique separation's copy of the graph.
#include <algorithm>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/mip/zanmipcg.h"
#include "newsolver/mip/zanmipgub.h"
#include "newsolver/mip/zanmiplayer.h"
#include "newsolver/mip/zanmipstruct.h"

ZanMipCgStruct zanmipcgstruct;
ZanMipClqCgStruct zanmipclqcgstruct;

namespace {

constexpr int kInitSlots = 1000;     // slots at set-up
constexpr int kMaxSlots = 500000;    // slots at most
constexpr double kProbeTol = 0.01;   // a probe moved a bound by more than this

// One adjacency structure: the graph or the clique copy.
struct Lists {
  Array1<int>& last;
  Array1<int>& adj;
  Array1<int>& next;
  int& num;
  int& max;
};

Lists graph() {
  ZanMipCgStruct& g = zanmipcgstruct;
  return {g.cglast, g.cgadj, g.cgnext, g.numcgelem, g.maxcgelem};
}

Lists copy() {
  ZanMipClqCgStruct& c = zanmipclqcgstruct;
  return {c.clqcglast, c.clqcgadj, c.clqcgnext, c.clqnumcgelem, c.clqmaxcgelem};
}

bool literal(int q) { return q >= 1 && q <= 2 * zanmipstruct.numbins; }

void addedge(Lists l, int u, int v) {
  if (!literal(u) || !literal(v) || l.last.size() < 2 * zanmipstruct.numbins) return;
  const int s = l.num + 2;
  if (s >= l.max) {
    if (l.num > kMaxSlots - 1) return;
    const int grown = std::min(2 * std::max(l.max, 1), kMaxSlots);
    if (zanmem::zanresizeint(l.adj, grown) != 0) return;
    if (zanmem::zanresizeint(l.next, grown) != 0) return;
    l.max = grown;
    if (s > l.max) return;
  }
  l.adj(s - 1) = v, l.next(s - 1) = l.last(u), l.last(u) = s - 1;
  l.adj(s) = u, l.next(s) = l.last(v), l.last(v) = s;
  l.num = s;
}

bool makelists(Lists l, int size) {
  const int heads = 2 * zanmipstruct.numbins;
  if (zanmem::zanchksizeint(l.last, heads) != 0 || zanmem::zanresizeint(l.adj, size) != 0 ||
      zanmem::zanresizeint(l.next, size) != 0)
    return false;
  for (int q = 1; q <= heads; ++q) l.last(q) = 0;
  for (int s = 1; s <= size; ++s) l.adj(s) = l.next(s) = 0;
  l.max = size;
  return true;
}

bool hasgubrows() {
  const ZanMipGubStruct& g = zanmipgubstruct;
  return g.gubrowcounts > 0 && g.gubcbeg.size() > 2 * zanmipstruct.numbins;
}

// Calls f(q) for every other literal q of the GUB rows that hold literal t.
template <class F>
void forgubneighbours(int t, F f) {
  if (!hasgubrows()) return;
  const ZanMipGubStruct& g = zanmipgubstruct;
  for (int k = g.gubcbeg(t); k < g.gubcbeg(t + 1); ++k) {
    const int row = g.gubcind(k);
    for (int e = g.gubrbeg(row); e < g.gubrbeg(row + 1); ++e)
      if (g.gubrind(e) != t) f(g.gubrind(e));
  }
}

// Calls f(q) for every neighbour q of literal t in the graph.
template <class F>
void forgraphneighbours(int t, F f) {
  const ZanMipCgStruct& g = zanmipcgstruct;
  if (g.numcgelem <= 0 || g.cglast.size() < t) return;
  for (int s = g.cglast(t); s != 0; s = g.cgnext(s)) f(g.cgadj(s));
}

// Literal q becomes false: its complement becomes true. Returns the literal made true.
int makefalse(int q, Array1<double>& lb, Array1<double>& ub, int& changed) {
  const int nb = zanmipstruct.numbins;
  const int col = zanmipcgcolumn(q);
  if (q > nb) {
    if (lb(col) < 1) lb(col) = 1, changed = 1;
    return q - nb;
  }
  if (ub(col) > 0) ub(col) = 0, changed = 1;
  return nb + q;
}

// The second-degree step for literal q reached from u: q becomes false unless it already is,
// and the edge {u, q} is learned.
void seconddegree(int u, int q, Array1<double>& lb, Array1<double>& ub, int& changed) {
  const int nb = zanmipstruct.numbins;
  const int col = zanmipcgcolumn(q);
  if (q > nb) {
    if (!(lb(col) < 0.5)) return;
    lb(col) = 1;
  } else {
    if (!(ub(col) > 0.5)) return;
    ub(col) = 0;
  }
  changed = 1;
  storecgconflict_(u, q);
  zanmipcgstruct.totalnumcgs += 1;
}

}  // namespace

int zanmipcgcolumn(int q) {
  const ZanMipStruct& p = zanmipstruct;
  return p.imap(q <= p.numbins ? q : q - p.numbins);
}

bool zanmipinitcg_() {
  ZanMipCgStruct& g = zanmipcgstruct;
  const int heads = 2 * zanmipstruct.numbins;
  if (zanmem::zanchksizeint(g.cglastrt, heads) != 0 ||
      zanmem::zanchksizeint(g.cgsetone, heads) != 0 || !makelists(graph(), kInitSlots)) {
    zanmipnomemory();
    zanmipcgfree_();
    return false;
  }
  for (int q = 1; q <= heads; ++q) g.cglastrt(q) = 0;
  return true;
}

void storecgconflict_(int u, int v) { addedge(graph(), u, v); }

int cgadjcheck2_(int u, int v) {
  int found = 0;
  forgraphneighbours(u, [&](int q) { found = found != 0 || q == v ? 1 : 0; });
  return found;
}

void zanloadcg_(int u, Array1<double>& lb, Array1<double>& ub, Array1<int>& list, int& count,
                int second, int& changed) {
  changed = 0;
  count = 0;
  if (!literal(u)) return;
  auto implied = [&](int q) {
    const int t = makefalse(q, lb, ub, changed);
    for (int k = 1; k <= count; ++k)
      if (list(k) == t) return;
    if (count < list.size()) list(++count) = t;
  };
  forgubneighbours(u, implied);
  forgraphneighbours(u, implied);
  if (second == 0) return;
  // Only the literals of the first degree are followed: the edges this pass derives reach
  // lists walked later, but no third degree.
  const int first = count;
  for (int k = 1; k <= first; ++k) {
    const int t = list(k);
    auto reach = [&](int q) { seconddegree(u, q, lb, ub, changed); };
    forgubneighbours(t, reach);
    forgraphneighbours(t, reach);
  }
}

void loadconflictgraph_(int col, int /*n*/, Array1<double>& lb0, Array1<double>& ub0,
                        Array1<double>& lb1, Array1<double>& ub1) {
  ZanMipCgStruct& g = zanmipcgstruct;
  const ZanMipStruct& p = zanmipstruct;
  if (!hasgubrows() && g.numcgelem <= 0) return;
  if (col < 1 || col > p.revmap.size() || p.revmap(col) < 1) return;
  if (g.cgsetone.size() < 2 * p.numbins) return;
  int count = 0, changed = 0;
  zanloadcg_(p.revmap(col), lb1, ub1, g.cgsetone, count, g.cgseconddegree, changed);
  zanloadcg_(p.numbins + p.revmap(col), lb0, ub0, g.cgsetone, count, g.cgseconddegree, changed);
}

void zanmipstorecg_(int col, int n, const Array1<double>& lo, const Array1<double>& up,
                    const Array1<double>& lb0, const Array1<double>& ub0,
                    const Array1<double>& lb1, const Array1<double>& ub1) {
  const ZanSpace& s = zanspace;
  const ZanMipStruct& p = zanmipstruct;
  const ZanMipCrStruct& c = zanmipcrstruct;
  if (col < 1 || col > p.revmap.size() || p.revmap(col) < 1) return;
  const int bp = p.revmap(col), nb = p.numbins;
  auto edge = [](int u, int v) {
    storecgconflict_(u, v);
    zanmipcgstruct.totalnumcgs += 1;
  };
  for (int i = 1; i <= n && i <= p.revmap.size(); ++i) {
    if (i == col || s.typeofvar(i) != 1 || p.revmap(i) < 1) continue;
    if (s.fixed.size() >= i && s.fixed(i) != 0) continue;
    const int bi = p.revmap(i);
    if (c.fixed1(i) == 0) {
      if (up(i) - kProbeTol > ub1(i)) edge(bi, bp);       // x_p = 1 forces x_i = 0
      if (lb1(i) > lo(i) + kProbeTol) edge(nb + bi, bp);  // x_p = 1 forces x_i = 1
    }
    if (c.fixed0(i) == 0) {
      if (up(i) - kProbeTol > ub0(i)) edge(bi, nb + bp);       // x_p = 0 forces x_i = 0
      if (lb0(i) > lo(i) + kProbeTol) edge(nb + bi, nb + bp);  // x_p = 0 forces x_i = 1
    }
  }
}

void storerootcg_() {
  ZanMipCgStruct& g = zanmipcgstruct;
  if (g.numcgelem <= 0 || g.cglastrt.size() < g.cglast.size()) return;
  for (int q = 1; q <= g.cglast.size(); ++q) g.cglastrt(q) = g.cglast(q);
  g.numcgelemrt = g.numcgelem;
}

void loadrootcg_() {
  ZanMipCgStruct& g = zanmipcgstruct;
  if (g.numcgelemrt >= g.numcgelem || g.cglastrt.size() < g.cglast.size()) return;
  for (int q = 1; q <= g.cglast.size(); ++q) g.cglast(q) = g.cglastrt(q);
  g.numcgelem = g.numcgelemrt;
}

void zanmipcgfree_() {
  ZanMipCgStruct& g = zanmipcgstruct;
  g.cglast = {}, g.cgadj = {}, g.cgnext = {}, g.cglastrt = {}, g.cgsetone = {};
  g.numcgelem = g.maxcgelem = g.numcgelemrt = 0;
}

bool zanmipinitclqcg_(int size) {
  if (!makelists(copy(), std::max(size, 2))) {
    zanmipnomemory();
    zanmipclqcgfree_();
    return false;
  }
  zanmipclqcgstruct.clqnumcgelem = 0;
  return true;
}

void storeclqcgconflict_(int u, int v) { addedge(copy(), u, v); }

void zanmipclqcgfree_() {
  ZanMipClqCgStruct& c = zanmipclqcgstruct;
  c.clqcglast = {}, c.clqcgadj = {}, c.clqcgnext = {};
  c.clqnumcgelem = c.clqmaxcgelem = 0;
}
