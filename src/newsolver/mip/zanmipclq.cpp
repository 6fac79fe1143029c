// Clique cuts: set-up, one separation round at the LP point, release.
//
// A round works on the conflict graph with the list heads saved at the root, so every edge it
// sees holds in the whole search space, plus edges from the GUB rows, which are rows of the
// model. The searches count, for every literal, the members of the clique under construction
// it is adjacent to; a literal adjacent to all of them is a candidate. That count is only
// right on a graph without repeated edges, and the conflict graph may repeat an edge (probing
// learns a conflict again from either end), so the private copy the searches run on holds
// every edge once.
#include "newsolver/mip/zanmipclq.h"

#include <algorithm>
#include <vector>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/mip/zanmipcg.h"
#include "newsolver/mip/zanmipgub.h"
#include "newsolver/mip/zanmiplayer.h"
#include "newsolver/mip/zanmippool.h"
#include "newsolver/mip/zanmipstruct.h"

ZanMipClqStruct zanmipclqstruct;

namespace {

constexpr int kMaxCliques = 10;        // cliques stored, and cuts made, per round
constexpr int kCopySlots = 1000;       // initial slots of the private copy
constexpr double kMinWeight = 0.01;    // a literal below this weight takes no part
constexpr double kMinViolation = 0.01; // a clique must weigh this much above the threshold

ZanMipClqStruct& cs() { return zanmipclqstruct; }
int literals() { return 2 * zanmipstruct.numbins; }
bool active(int q) { return cs().clqstatus(q) == 0; }

// Calls f(q) for every neighbour q of literal t in the lists (adj, next, last).
template <class F>
void forneighbours(const Array1<int>& adj, const Array1<int>& next, const Array1<int>& last,
                   int t, F f) {
  for (int s = last(t); s != 0; s = next(s)) f(adj(s));
}

// Calls f(q) for every neighbour q of literal t in the conflict graph as it stands.
template <class F>
void forgraph(int t, F f) {
  const ZanMipCgStruct& g = zanmipcgstruct;
  forneighbours(g.cgadj, g.cgnext, g.cglast, t, f);
}

// Column of literal q.
int column(int q) { return zanmipcgcolumn(q); }

// Puts literal q at position pos of clqind, growing it when full; false when it cannot grow.
bool put(int pos, int q) {
  ZanMipClqStruct& c = cs();
  if (pos > c.clqind.size() &&
      zanmem::zanresizeint(c.clqind, std::max(pos, 2 * c.clqind.size())) != 0)
    return false;
  c.clqind(pos) = q;
  return true;
}

// The arrays of a round are there and hold every literal; x holds every binary's column.
bool sized(const Array1<double>& x) {
  const ZanMipClqStruct& c = cs();
  const ZanMipCgStruct& g = zanmipcgstruct;
  const ZanMipClqCgStruct& k = zanmipclqcgstruct;
  const ZanMipStruct& p = zanmipstruct;
  const int nl = literals();
  if (nl < 2 || c.maxnumclq < 1 || c.clqbeg.size() < c.maxnumclq + 1 ||
      c.confstorage.size() < 2 * c.maxnumclq)
    return false;
  for (int size : {c.clqweight.size(), c.clqstatus.size(), c.clqadjweightorig.size(),
                   c.clqadjweight.size(), c.clqselect.size(), c.cglastclq.size(),
                   g.cglast.size(), g.cglastrt.size(), k.clqcglast.size()})
    if (size < nl) return false;
  return p.imap.size() >= p.numbins && x.size() >= p.imap(p.numbins);
}

// The weight of every literal at x: a binary's value for the literal itself, one minus it for
// its complement (stored nb places later).
void weights(const Array1<double>& x) {
  ZanMipClqStruct& c = cs();
  const int nb = zanmipstruct.numbins;
  for (int k = 1; k <= nb; ++k) {
    const double v = x(zanmipstruct.imap(k));
    c.clqweight(k) = v;
    c.clqweight(nb + k) = 1 - v;
  }
}

// Literal g joins the clique under construction, which had h members: it is marked (unless
// mark is false), every active neighbour counts one more member it is adjacent to, and each
// of those neighbours loses the weight of its neighbours that were candidates (count h) and
// are not adjacent to g, since they can no longer join together with it.
void addmember(const Array1<int>& adj, const Array1<int>& next, const Array1<int>& last, int g,
               int h, bool mark) {
  ZanMipClqStruct& c = cs();
  if (mark) c.clqselect(g) = literals() + 1;
  forneighbours(adj, next, last, g, [&](int q) {
    if (active(q)) c.clqselect(q) += 1;
  });
  forneighbours(adj, next, last, g, [&](int q) {
    if (!active(q)) return;
    forneighbours(adj, next, last, q, [&](int r) {
      if (c.clqselect(r) == h) c.clqadjweight(q) -= c.clqweight(r);
    });
  });
}

// A fresh search: working values from the search values, no member counted.
void freshsearch() {
  ZanMipClqStruct& c = cs();
  for (int q = 1; q <= literals(); ++q) {
    c.clqadjweight(q) = c.clqadjweightorig(q);
    c.clqselect(q) = 0;
  }
}

// The literals of stored clique k.
int cliquefirst(int k) { return cs().clqbeg(k); }
int cliqueend(int k) { return cs().clqbeg(k + 1); }

// Literal d is among the positions first .. end-1 of clqind.
bool holds(int first, int end, int d) {
  const ZanMipClqStruct& c = cs();
  for (int e = first; e < end; ++e)
    if (c.clqind(e) == d) return true;
  return false;
}

// The candidate of largest working value among the active literals adjacent to all h
// members (the first in literal order among equal values); 0 when there is none.
int bestcandidate(int h) {
  const ZanMipClqStruct& c = cs();
  int best = 0;
  for (int q = 1; q <= literals(); ++q) {
    if (!active(q) || c.clqselect(q) != h) continue;
    if (best == 0 || c.clqadjweight(q) > c.clqadjweight(best)) best = q;
  }
  return best;
}

// Literal d conflicts with member m: a common GUB row or an edge of the graph.
bool conflicts(int d, int m) { return gubadjcheck_(d, m) || cgadjcheck2_(d, m) == 1; }

// Appends (column, coefficient) to the cut, adding to an entry of the same column: a clique
// may hold both literals of a binary when the graph says that every other member is false
// either way, and a row must not name a column twice.
void addterm(std::vector<int>& cols, std::vector<double>& vals, int col, double v) {
  for (std::size_t e = 0; e < cols.size(); ++e) {
    if (cols[e] != col) continue;
    vals[e] += v;
    return;
  }
  cols.push_back(col);
  vals.push_back(v);
}

}  // namespace

bool zanmipinitclq_() {
  ZanMipClqStruct& c = cs();
  const int nb = zanmipstruct.numbins, nl = literals();
  using namespace zanmem;
  c.maxnumclq = kMaxCliques;
  if (zanchksizeint(c.clqind, kMaxCliques * nb) || zanchksizeint(c.clqbeg, kMaxCliques + 1) ||
      zanchksizeint(c.confstorage, 2 * kMaxCliques) || zanchksizeint(c.cglastclq, nl) ||
      zanchksizeint(c.clqselect, nl) || zanchksizeint(c.clqstatus, nl) ||
      zanchksizereal(c.clqweight, nl) || zanchksizereal(c.clqadjweight, nl) ||
      zanchksizereal(c.clqadjweightorig, nl)) {
    zanmipnomemory();
    zanmipclqfree_();
    return false;
  }
  if (!zanmipinitclqcg_(kCopySlots)) {  // it reports the failure itself
    zanmipclqfree_();
    return false;
  }
  return true;
}

void zanmipclqfree_() {
  ZanMipClqStruct& c = cs();
  zanmipclqcgfree_();
  c.clqweight = {}, c.clqadjweightorig = {}, c.clqadjweight = {};
  c.clqstatus = {}, c.clqselect = {}, c.clqind = {}, c.clqbeg = {};
  c.confstorage = {}, c.cglastclq = {};
  c.maxnumclq = c.curnumclq = c.curnumclqelem = c.numconflict = c.numcgelemclq = 0;
}

void zanmipgencliquecuts_(const Array1<double>& x) {
  ZanMipClqStruct& c = cs();
  ZanMipCgStruct& g = zanmipcgstruct;
  // Without edges of its own the graph gives no clique cuts, GUB rows or not.
  if (g.numcgelem <= 0 || !sized(x)) return;
  const int nl = literals();
  for (int q = 1; q <= nl; ++q) c.cglastclq(q) = g.cglast(q);
  c.numcgelemclq = g.numcgelem;
  // Only the edges known at the root: the cuts then hold at every node. The slot count stays,
  // so this round's GUB edges go past the node's own edges and leave them intact.
  if (zanmipstruct.globalclqcuts == 1)
    for (int q = 1; q <= nl; ++q) g.cglast(q) = g.cglastrt(q);
  c.bestclqweight = 1;
  weights(x);
  addgubedges_(x);
  clqinitadjweight_();
  zanmipclqprepcg_();
  c.curnumclq = 0;
  c.clqbeg(1) = 1;
  c.curnumclqelem = 1;
  // The searches run on the copy: each edge once, between active literals only.
  const ZanMipClqCgStruct& k = zanmipclqcgstruct;
  generateclqfromcg_(k.clqcgadj, k.clqcgnext, k.clqcglast);
  meta_new_best_in_weighted_(k.clqcgadj, k.clqcgnext, k.clqcglast);
  zanmipclqcutaddtopool_();
  // The node's graph again, without this round's GUB edges.
  for (int q = 1; q <= nl; ++q) g.cglast(q) = c.cglastclq(q);
  g.numcgelem = c.numcgelemclq;
}

void addgubedges_(const Array1<double>& /*x*/) {
  const ZanMipGubStruct& gub = zanmipgubstruct;
  const ZanMipClqStruct& c = cs();
  if (gub.gubrowcounts <= 0 || gub.gubrbeg.size() < gub.gubrowcounts + 1) return;
  for (int r = 1; r <= gub.gubrowcounts; ++r) {
    for (int e = gub.gubrbeg(r); e < gub.gubrbeg(r + 1); ++e) {
      const int u = gub.gubrind(e);
      if (!(c.clqweight(u) > kMinWeight)) continue;
      for (int f = e + 1; f < gub.gubrbeg(r + 1); ++f) {
        const int v = gub.gubrind(f);
        if (c.clqweight(v) > kMinWeight && u != v && cgadjcheck2_(u, v) == 0)
          storecgconflict_(u, v);
      }
    }
  }
}

void clqinitadjweight_() {
  ZanMipClqStruct& c = cs();
  const int nl = literals();
  const double bar = c.bestclqweight + kMinViolation;
  for (int q = 1; q <= nl; ++q) {
    c.clqadjweightorig(q) = c.clqweight(q);
    c.clqstatus(q) = c.clqweight(q) < kMinWeight ? -1 : 0;
  }
  // Each edge is met from both ends and each meeting adds to both: a literal's value becomes
  // its weight plus twice its active neighbours' weights. A violated pair is recorded from
  // each end. An edge of a literal with itself names no pair.
  c.numconflict = 0;
  for (int j = 1; j <= nl; ++j) {
    if (!active(j)) continue;
    forgraph(j, [&](int v) {
      if (v == j || !active(v)) return;
      if (c.clqweight(j) + c.clqweight(v) > bar && c.numconflict < 2 * c.maxnumclq) {
        c.confstorage(c.numconflict + 1) = j;
        c.confstorage(c.numconflict + 2) = v;
        c.numconflict += 2;
      }
      c.clqadjweightorig(j) += c.clqweight(v);
      c.clqadjweightorig(v) += c.clqweight(j);
    });
  }
  // A literal whose value cannot pass the threshold is pruned, and its neighbours lose it.
  for (bool pruned = true; pruned;) {
    pruned = false;
    for (int j = 1; j <= nl; ++j) {
      if (!active(j) || !(c.clqadjweightorig(j) < bar)) continue;
      c.clqstatus(j) = -1;
      pruned = true;
      forgraph(j, [&](int v) { c.clqadjweightorig(v) -= c.clqweight(j); });
    }
  }
}

void zanmipclqprepcg_() {
  ZanMipClqCgStruct& k = zanmipclqcgstruct;
  const int nl = literals();
  for (int q = 1; q <= nl; ++q) k.clqcglast(q) = 0;
  k.clqnumcgelem = 0;
  for (int i = 1; i <= nl; ++i) {
    if (!active(i)) continue;
    forgraph(i, [&](int j) {
      if (j <= i || !active(j)) return;
      bool known = false;
      forneighbours(k.clqcgadj, k.clqcgnext, k.clqcglast, i, [&](int q) { known = known || q == j; });
      if (!known) storeclqcgconflict_(i, j);
    });
  }
  cs().useclqcg = 1;
}

void generateclqfromcg_(const Array1<int>& adj, const Array1<int>& next, const Array1<int>& last) {
  ZanMipClqStruct& c = cs();
  for (int t = 1; t + 1 <= c.numconflict; t += 2) {
    if (c.curnumclq >= c.maxnumclq) return;
    const int u = c.confstorage(t), v = c.confstorage(t + 1);
    const int s = c.clqbeg(c.curnumclq + 1);
    if (!put(s, u) || !put(s + 1, v)) return;
    c.curnumclqelem = s + 2;
    c.curclqweight = c.clqweight(u) + c.clqweight(v);
    freshsearch();
    addmember(adj, next, last, u, 0, true);
    // v is not marked: it keeps lagging one behind the member count, so it is never a
    // candidate again, and its weight counts among those taken from its neighbours.
    addmember(adj, next, last, v, 1, false);
    new_best_in_weighted_(adj, next, last, 2);
  }
}

void meta_new_best_in_weighted_(const Array1<int>& adj, const Array1<int>& next,
                                const Array1<int>& last) {
  ZanMipClqStruct& c = cs();
  for (int i = 1; i <= literals() && c.curnumclq < c.maxnumclq; ++i) {
    if (!active(i) || c.clqweight(i) < kMinWeight ||
        c.bestclqweight + kMinViolation > c.clqadjweightorig(i))
      continue;
    freshsearch();
    addmember(adj, next, last, i, 0, true);
    const int s = c.clqbeg(c.curnumclq + 1);
    if (!put(s, i)) return;
    c.curnumclqelem = s + 1;
    c.curclqweight = c.clqweight(i);
    new_best_in_weighted_(adj, next, last, 1);
  }
}

void new_best_in_weighted_(const Array1<int>& adj, const Array1<int>& next,
                           const Array1<int>& last, int count) {
  ZanMipClqStruct& c = cs();
  const double bar = c.bestclqweight + kMinViolation;
  for (int h = count;; ++h) {
    const int g = bestcandidate(h);
    if (g == 0) break;
    // Even the best candidate with everything it could still bring stays below the bar.
    if (bar > c.clqadjweight(g) + c.curclqweight) return;
    if (!put(c.curnumclqelem, g)) return;
    c.curnumclqelem += 1;
    c.curclqweight += c.clqweight(g);
    addmember(adj, next, last, g, h, true);
  }
  if (c.curclqweight > bar && c.curnumclq < c.maxnumclq && !checkclqduplicate_())
    saveandliftclq_();
}

bool checkclqduplicate_() {
  const ZanMipClqStruct& c = cs();
  const int first = c.clqbeg(c.curnumclq + 1), end = c.curnumclqelem;
  for (int k = 1; k <= c.curnumclq; ++k) {
    if (cliqueend(k) - cliquefirst(k) < end - first) continue;
    bool all = true;
    for (int e = first; e < end && all; ++e) all = holds(cliquefirst(k), cliqueend(k), c.clqind(e));
    if (all) return true;
  }
  return false;
}

void saveandliftclq_() {
  ZanMipClqStruct& c = cs();
  const int first = c.clqbeg(c.curnumclq + 1);
  for (int d = 1; d <= literals(); ++d) {
    if (holds(first, c.curnumclqelem, d)) continue;
    bool all = true;
    for (int e = first; e < c.curnumclqelem && all; ++e) all = conflicts(d, c.clqind(e));
    if (!all) continue;
    if (!put(c.curnumclqelem, d)) break;  // the clique as it stands is still one
    c.curnumclqelem += 1;
    c.curclqweight += c.clqweight(d);
  }
  c.curnumclq += 1;
  c.clqbeg(c.curnumclq + 1) = c.curnumclqelem;
}

void zanmipclqcutaddtopool_() {
  ZanMipClqStruct& c = cs();
  const int nb = zanmipstruct.numbins;
  std::vector<int> cols;
  std::vector<double> vals;
  for (int k = 1; k <= c.curnumclq; ++k) {
    cols.clear(), vals.clear();
    int zeros = 0;
    for (int e = cliquefirst(k); e < cliqueend(k); ++e) {
      const int q = c.clqind(e);
      addterm(cols, vals, column(q), q <= nb ? 1.0 : -1.0);
      zeros += q > nb ? 1 : 0;
    }
    // Both literals of a binary cancel; their entry goes.
    std::size_t kept = 0;
    for (std::size_t e = 0; e < cols.size(); ++e)
      if (vals[e] != 0) cols[kept] = cols[e], vals[kept] = vals[e], ++kept;
    cols.resize(kept), vals.resize(kept);
    if (kept == 0) continue;  // no row to make
    if (localpooladdcut_(static_cast<int>(kept), cols.data(), vals.data(), -zanspace.infinity,
                         1.0 - zeros, zanmipstruct.globalclqcuts == 1) != 0)
      return;  // the pool cannot grow: the other cliques are lost for this round
    c.nclqcutsgen += 1;
  }
}
