// Cover of one aggregated row's products by groups of few variables: the biconnected
// components of the row's variable graph, small ones kept as groups, large ones stacked and
// cut by the graph partitioner (zanmultmetis.cpp) until 85 % of the products that need a
// group are covered, the stack is empty, or half a CPU second has gone.
#include <algorithm>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/relax/mult/zanmultcover.h"
#include "newsolver/relax/mult/zanmultparts.h"
#include "newsolver/relax/mult/zanmultwork.h"

namespace {

bool grow(Array1<int>& a, int n) { return zanmem::zanchksizeint(a, n) == 0; }

// Room for `need` entries in a stack list of capacity cap (doubling, contents kept).
bool stackRoom(Array1<int>& a, int& cap, int need) {
  int c = cap;
  while (c < need) c *= 2;
  if (a.size() >= c) {
    cap = c;
    return true;
  }
  if (zanmem::zanresizeint(a, c) != 0) return false;
  cap = c;
  return true;
}

bool push(const Array1<int>& vars, int first, int nv, const Array1<int>& terms, int nt) {
  ZanMultMetisWork& m = zanmultmetiswork;
  const int k = m.activelist + 1;
  if (!stackRoom(m.activenvars, m.maxbi, k) || !stackRoom(m.activenterms, m.maxbi, k) ||
      !stackRoom(m.activevarlist, m.maxvar, m.totalvars + nv) ||
      !stackRoom(m.activemapterms, m.maxrelation, m.totalrelations + nt))
    return false;
  for (int i = 0; i < nv; ++i) m.activevarlist(m.totalvars + 1 + i) = vars(first + i);
  for (int j = 1; j <= nt; ++j) m.activemapterms(m.totalrelations + j) = terms(j);
  m.totalvars += nv;
  m.totalrelations += nt;
  m.activenvars(k) = nv;
  m.activenterms(k) = nt;
  m.activelist = k;
  return true;
}

// The top component into varlist and mapterms; false on an allocation failure.
bool pop(int& nv, int& nt) {
  ZanMultMetisWork& m = zanmultmetiswork;
  const int k = m.activelist;
  nv = m.activenvars(k), nt = m.activenterms(k);
  if (!grow(m.varlist, nv) || !grow(m.mapterms, nt)) return false;
  m.totalvars -= nv;
  m.totalrelations -= nt;
  for (int i = 1; i <= nv; ++i) m.varlist(i) = m.activevarlist(m.totalvars + i);
  for (int j = 1; j <= nt; ++j) m.mapterms(j) = m.activemapterms(m.totalrelations + j);
  m.activelist = k - 1;
  return true;
}

// The current component's terms as local variable numbers (localstarts/localindlist) and,
// per local variable, its terms (startvt/var2term, local term numbers); false on an
// allocation failure.
bool localStructure(int n, int nv, int nt) {
  ZanMultMetisWork& m = zanmultmetiswork;
  const ZanMultWork& w = zanmultwork;
  int nind = 0;
  for (int j = 1; j <= nt; ++j) {
    const int r = m.mapterms(j);
    nind += w.startindices(r + 1) - w.startindices(r);
  }
  if (!grow(m.localpos, n) || !grow(m.localstarts, nt + 1) || !grow(m.localindlist, nind) ||
      !grow(m.startvt, nv + 1) || !grow(m.var2term, nind))
    return false;
  for (int i = 1; i <= nv; ++i) m.localpos(m.varlist(i)) = i;
  int q = 0;
  m.localstarts(1) = 1;
  for (int i = 1; i <= nv + 1; ++i) m.startvt(i) = 0;
  for (int j = 1; j <= nt; ++j) {
    const int r = m.mapterms(j);
    for (int p = w.startindices(r); p < w.startindices(r + 1); ++p) {
      const int local = m.localpos(w.indices(p));
      m.localindlist(++q) = local;
      ++m.startvt(local + 1);
    }
    m.localstarts(j + 1) = q + 1;
  }
  for (int i = 1; i <= nv; ++i) m.localpos(m.varlist(i)) = 0;
  m.startvt(1) = 1;
  for (int i = 1; i <= nv; ++i) m.startvt(i + 1) += m.startvt(i);
  // Fill with the starts as cursors, then shift them back.
  for (int j = 1; j <= nt; ++j)
    for (int p = m.localstarts(j); p < m.localstarts(j + 1); ++p)
      m.var2term(m.startvt(m.localindlist(p))++) = j;
  for (int i = nv; i >= 1; --i) m.startvt(i + 1) = m.startvt(i);
  m.startvt(1) = 1;
  return true;
}

// Drops the variables all of whose terms are covered, with their terms; the remaining terms
// as problem variable indices in mapstarts/mapindlist. False on an allocation failure.
bool reduce(int& nv, int& nt, bool& dropped) {
  ZanMultMetisWork& m = zanmultmetiswork;
  dropped = false;
  if (!grow(m.partvars, nv) || !grow(m.mapstarts, nt + 1) ||
      !grow(m.mapindlist, m.localstarts(nt + 1)))
    return false;
  // partvars: the new local number of each kept variable, 0 for a dropped one.
  int kept = 0;
  for (int i = 1; i <= nv; ++i) {
    bool open = false;
    for (int p = m.startvt(i); p < m.startvt(i + 1) && !open; ++p)
      open = m.coveredterms(m.mapterms(m.var2term(p))) == 0;
    m.partvars(i) = open ? ++kept : 0;
    dropped = dropped || !open;
  }
  int ntnew = 0, q = 0;
  m.mapstarts(1) = 1;
  for (int j = 1; j <= nt; ++j) {
    bool all = true;
    for (int p = m.localstarts(j); p < m.localstarts(j + 1) && all; ++p)
      all = m.partvars(m.localindlist(p)) != 0;
    if (!all) continue;
    m.mapterms(++ntnew) = m.mapterms(j);
    for (int p = m.localstarts(j); p < m.localstarts(j + 1); ++p)
      m.mapindlist(++q) = m.varlist(m.localindlist(p));
    m.mapstarts(ntnew + 1) = q + 1;
  }
  for (int i = 1; i <= nv; ++i)
    if (m.partvars(i) != 0) m.varlist(m.partvars(i)) = m.varlist(i);
  nv = kept;
  nt = ntnew;
  return true;
}

}  // namespace

// ---- Classification of a decomposition ------------------------------------------------------

bool zanmultbiadd(int n, int nt, const Array1<int>& termstart, const Array1<int>& termvars,
                  ZanMultCover& c, bool first, int maxsize) {
  ZanMultMetisWork& m = zanmultmetiswork;
  const ZanMultDecompWork& dw = zanmultdecompwork;
  int ncomp = 0, ok = 0;
  zanmultdecompose_(n, nt, termstart, termvars, m.decompsize, m.markpartterms, ncomp, ok);
  if (ok == 0) return false;
  // The row terms of each component in term order, behind each other in groupterms.
  if (!grow(m.groupterms, nt) || !grow(m.partstarts, ncomp + 2) || !grow(m.partsize, ncomp + 1))
    return false;
  for (int k = 1; k <= ncomp + 1; ++k) m.partsize(k) = 0;
  for (int t = 1; t <= nt; ++t)
    if (m.markpartterms(t) > 0) ++m.partsize(m.markpartterms(t));
  m.partstarts(1) = 1;
  for (int k = 1; k <= ncomp; ++k) m.partstarts(k + 1) = m.partstarts(k) + m.partsize(k);
  for (int k = 1; k <= ncomp; ++k) m.partsize(k) = m.partstarts(k);
  for (int t = 1; t <= nt; ++t)
    if (m.markpartterms(t) > 0) m.groupterms(m.partsize(m.markpartterms(t))++) = t;
  for (int k = 1; k <= ncomp; ++k) {
    const int v = m.decompsize(k), from = m.partstarts(k);
    const int count = m.partstarts(k + 1) - from;
    bool higher = false;   // a term of more than two factors
    for (int j = from; j < m.partstarts(k + 1); ++j) {
      const int t = m.groupterms(j);
      higher = higher || termstart(t + 1) - termstart(t) > 2;
    }
    const bool mid = v >= 3 && v <= 10;
    const bool cycle = mid && count == v && !higher;
    const bool single = mid && count == 1;
    if (v <= 2) {
      if (first) c.need -= count;
      continue;
    }
    // Row term numbers of the component's terms.
    if (!grow(m.partindlist, count)) return false;
    for (int j = 0; j < count; ++j) m.partindlist(j + 1) = m.mapterms(m.groupterms(from + j));
    if (v <= maxsize || single || cycle) {
      if (!zanmultcovergroup(c, m.partindlist, count)) return false;
    } else if (!push(dw.bivarlist, dw.bistart(k), v, m.partindlist, count)) {
      return false;
    }
  }
  return true;
}

bool zanmultcovergroup(ZanMultCover& c, const Array1<int>& terms, int count) {
  ZanMultMetisWork& m = zanmultmetiswork;
  if (!zanmultfilegroup(c.ngroups, c.ncover, terms, count)) return false;
  for (int j = 1; j <= count; ++j)
    if (++m.coveredterms(terms(j)) == 1) ++c.ncovered;
  return true;
}

// ---- Groups in the cover arrays ---------------------------------------------------------------

bool zanmultcoverroom(int need) {
  ZanMultMetisWork& m = zanmultmetiswork;
  ZanMultWork& w = zanmultwork;
  int cap = std::max(m.maxcover, 1);
  while (cap < need) cap *= 2;
  if (w.multcover.size() < cap && zanmem::zanresizeint(w.multcover, cap) != 0) return false;
  if (w.startcover.size() < cap + 1 && zanmem::zanresizeint(w.startcover, cap + 1) != 0)
    return false;
  m.maxcover = cap;
  return true;
}

bool zanmultfilegroup(int& ngroups, int& ncover, const Array1<int>& terms, int count) {
  ZanMultWork& w = zanmultwork;
  if (!zanmultcoverroom(std::max(ncover + count, ngroups + 1))) return false;
  if (ngroups == 0) w.startcover(1) = 1;
  for (int j = 1; j <= count; ++j) w.multcover(ncover + j) = terms(j);
  ncover += count;
  ++ngroups;
  w.startcover(ngroups + 1) = ncover + 1;
  return true;
}

// ---- The driver ---------------------------------------------------------------------------

int zanmultpartition_(int n, int nv, int u, int nind, int& ngroups, int dense, int msize) {
  ZanMultMetisWork& m = zanmultmetiswork;
  ZanMultWork& w = zanmultwork;
  (void)nv;
  (void)nind;
  ngroups = 0;
  ZanMultCover c{0, 0, 0, u};
  m.activelist = 0, m.totalvars = 0, m.totalrelations = 0;
  if (!grow(m.coveredterms, u) || !grow(m.mapterms, u) || !zanmultcoverroom(1)) return 1;
  w.startcover(1) = 1;
  for (int t = 1; t <= u; ++t) m.coveredterms(t) = 0, m.mapterms(t) = t;
  const int maxsize = dense == 1 ? 4 : msize;
  const bool ok = zanmultbiadd(n, u, w.startindices, w.indices, c, true, maxsize);
  ngroups = c.ngroups;
  if (!ok) return 1;
  const double started = zantime_();
  while (m.activelist > 0 && zantime_() - started < 0.5) {
    int cnv = 0, cnt = 0;
    if (!pop(cnv, cnt) || !localStructure(n, cnv, cnt)) return 1;
    const int before = c.ncovered;
    int done = 0, status = 0, minpart = 0;
    zanmultmetis(cnv, cnt, c, msize, done, minpart, dense, status);
    ngroups = c.ngroups;
    if (status == 0) return 1;
    if (c.ncovered > 0.85 * c.need) break;
    if (done == 0) {
      bool dropped = false;
      if (!reduce(cnv, cnt, dropped)) return 1;
      // Unchanged and nothing newly covered: decomposing it again would only repeat this pass.
      const bool progress = dropped || c.ncovered > before;
      const bool filed = !progress || cnv <= 2 ||
                      zanmultbiadd(n, cnt, m.mapstarts, m.mapindlist, c, false, maxsize);
      ngroups = c.ngroups;
      if (!filed) return 1;
    }
    if (c.ncovered >= 0.85 * c.need) break;
  }
  return 0;
}
