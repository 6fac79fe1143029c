// A large biconnected component of a row's variable graph cut into parts by the graph
// partitioner: the graph with its edge weights, the choice of the number of parts, and the
// groups made from the biconnected components inside each part.
#include <metis.h>

#include <algorithm>
#include <cmath>

#include "newsolver/core/zanmem.h"
#include "newsolver/relax/mult/zanmultcover.h"
#include "newsolver/relax/mult/zanmultparts.h"
#include "newsolver/relax/mult/zanmultwork.h"

static_assert(sizeof(idx_t) == sizeof(int), "the partitioner's indices must be 32-bit");
static_assert(sizeof(real_t) == sizeof(float), "the partitioner's reals must be single");

namespace {

bool grow(Array1<int>& a, int n) { return zanmem::zanchksizeint(a, n) == 0; }

bool uncovered(int j) {
  const ZanMultMetisWork& m = zanmultmetiswork;
  return m.coveredterms(m.mapterms(j)) == 0;
}

// The graph of the component: vertex v joined to every other factor of each of its terms,
// the weight counting the terms that join them; 0-based compressed rows in xadj/adjncy.
bool buildGraph(int nv, int nt, int& pairs) {
  ZanMultMetisWork& m = zanmultmetiswork;
  pairs = 0;
  for (int j = 1; j <= nt; ++j) {
    const int d = m.localstarts(j + 1) - m.localstarts(j);
    pairs += d * (d - 1) / 2;
  }
  if (!grow(m.xadj, nv + 1) || !grow(m.adjncy, 2 * pairs) || !grow(m.adjwgt, 2 * pairs) ||
      !grow(m.partvars, nv))
    return false;
  for (int i = 1; i <= nv; ++i) m.partvars(i) = 0;   // position of a neighbour in adjncy
  int e = 0;
  m.xadj(1) = 0;
  for (int v = 1; v <= nv; ++v) {
    const int from = e;
    for (int p = m.startvt(v); p < m.startvt(v + 1); ++p) {
      const int j = m.var2term(p);
      for (int q = m.localstarts(j); q < m.localstarts(j + 1); ++q) {
        const int u = m.localindlist(q);
        if (u == v) continue;
        if (m.partvars(u) != 0) {
          ++m.adjwgt(m.partvars(u));
          continue;
        }
        ++e;
        m.adjncy(e) = u - 1;
        m.adjwgt(e) = 1;
        m.partvars(u) = e;
      }
    }
    for (int k = from + 1; k <= e; ++k) m.partvars(m.adjncy(k) + 1) = 0;
    m.xadj(v + 1) = e;
  }
  return true;
}

// The component's terms inside part p (parts from 0): partstarts/partindlist in local
// numbers, mappartterms their local term numbers; their count, and how many are uncovered.
int partTerms(int nt, const Array1<int>& parts, int p, int& open) {
  ZanMultMetisWork& m = zanmultmetiswork;
  int count = 0, q = 0;
  open = 0;
  m.partstarts(1) = 1;
  for (int j = 1; j <= nt; ++j) {
    bool inside = true;
    for (int r = m.localstarts(j); r < m.localstarts(j + 1) && inside; ++r)
      inside = parts.data()[m.localindlist(r) - 1] == p;
    if (!inside) continue;
    for (int r = m.localstarts(j); r < m.localstarts(j + 1); ++r)
      m.partindlist(++q) = m.localindlist(r);
    m.mappartterms(++count) = j;
    m.partstarts(count + 1) = q + 1;
    if (uncovered(j)) ++open;
  }
  return count;
}

// Calls visit(component, size, uncovered terms) for every biconnected component with more
// than two variables among the terms of each part with more than two vertices (parts whose
// terms are all covered are passed over); false on an allocation failure.
template <class Visit>
bool eachPartComponent(int nv, int nt, const Array1<int>& parts, int nparts, Visit visit) {
  ZanMultMetisWork& m = zanmultmetiswork;
  if (!grow(m.partsize, nparts) || !grow(m.partstarts, nt + 1) ||
      !grow(m.partindlist, m.localstarts(nt + 1)) || !grow(m.mappartterms, nt))
    return false;
  for (int p = 1; p <= nparts; ++p) m.partsize(p) = 0;
  for (int v = 1; v <= nv; ++v) ++m.partsize(parts.data()[v - 1] + 1);
  for (int p = 0; p < nparts; ++p) {
    if (m.partsize(p + 1) <= 2) continue;
    int open = 0;
    const int count = partTerms(nt, parts, p, open);
    if (open == 0) continue;
    int ncomp = 0, ok = 0;
    zanmultdecompose_(nv, count, m.partstarts, m.partindlist, m.decompsize, m.markpartterms,
                      ncomp, ok);
    if (ok == 0) return false;
    for (int c = 1; c <= ncomp; ++c) {
      if (m.decompsize(c) <= 2) continue;
      int cov = 0;
      for (int k = 1; k <= count; ++k)
        if (m.markpartterms(k) == c && uncovered(m.mappartterms(k))) ++cov;
      if (cov > 0 && !visit(c, m.decompsize(c), cov, count)) return false;
    }
  }
  return true;
}

struct Score {
  int k = 0, cov = 0, m = 0;
};

bool score(int nv, int nt, const Array1<int>& parts, int nparts, Score& s) {
  s = {};
  return eachPartComponent(nv, nt, parts, nparts, [&s](int, int size, int cov, int) {
    ++s.k;
    s.cov += cov;
    s.m = std::max(s.m, size);
    return true;
  });
}

bool emptyPart(int nv, int nparts) {
  ZanMultMetisWork& m = zanmultmetiswork;
  for (int p = 1; p <= nparts; ++p) m.partsize(p) = 0;
  for (int v = 1; v <= nv; ++v) ++m.partsize(m.markparts(v) + 1);
  for (int p = 1; p <= nparts; ++p)
    if (m.partsize(p) == 0) return true;
  return false;
}

// One partition into K >= 2 parts in markparts: k-way, or recursive bisection when k-way
// leaves a part empty. 1 done, 0 the partitioner failed, -1 a part is still empty.
int partition(int nv, int K, int h) {
  ZanMultMetisWork& m = zanmultmetiswork;
  for (int p = 1; p <= K; ++p) m.tpwgts(p) = 1.0f / static_cast<float>(K);
  float ubvec = static_cast<float>(h) / static_cast<float>((nv + K - 1) / K);
  if (ubvec > 1.5f) ubvec = 1.5f;
  idx_t nvtxs = nv, ncon = 1, nparts = K, objval = 0;
  int rc = METIS_PartGraphKway(&nvtxs, &ncon, m.xadj.data(), m.adjncy.data(), nullptr, nullptr,
                               m.adjwgt.data(), &nparts, m.tpwgts.data(), &ubvec,
                               m.options.data(), &objval, m.markparts.data());
  if (rc != METIS_OK) return 0;
  if (!emptyPart(nv, K)) return 1;
  rc = METIS_PartGraphRecursive(&nvtxs, &ncon, m.xadj.data(), m.adjncy.data(), nullptr, nullptr,
                                m.adjwgt.data(), &nparts, m.tpwgts.data(), &ubvec,
                                m.options.data(), &objval, m.markparts.data());
  if (rc != METIS_OK) return 0;
  return emptyPart(nv, K) ? -1 : 1;
}

}  // namespace

void zanmultadaptivepartition_(int nv, int nt, int E, int dense, int msize, int& minpart,
                               int& nparts, int& ok) {
  ZanMultMetisWork& m = zanmultmetiswork;
  ok = 0;
  nparts = 0;
  const long long pairs = static_cast<long long>(nv) * (nv - 1) / 2;
  bool whole = false;
  int h = msize;
  if (dense == 1 && nv <= 15) {
    if (pairs < E) {
      nparts = 1;
      ok = 1;
      return;
    }
    whole = nv <= 6;
    h = whole ? nv - 1 : 7;
  } else if (dense == 1) {
    h = pairs < E ? 10 : 7;
  }
  if (nv == h) whole = true, h = nv - 1;
  h = std::max(h, 1);
  const int kmin = (nv + h - 1) / h;
  int kmax = kmin;
  if (nv <= 200) {
    minpart = std::max(minpart, 5);
    kmax = std::max(nv / minpart, kmin);
  }
  const int step = (kmax - kmin + 1) / 10 + 1;
  if (!grow(m.markparts, nv) || !grow(m.markpartsf, nv) || !grow(m.partsize, kmax) ||
      zanmem::zanchksizereal4(m.tpwgts, kmax) != 0)
    return;
  Score best{1, 0, 0};
  for (int K = kmin; K <= kmax; K += step) {
    if (K < 2) continue;   // one part is the whole component, offered below
    const int rc = partition(nv, K, h);
    if (rc == 0) return;
    if (rc < 0) break;
    Score s;
    if (!score(nv, nt, m.markparts, K, s)) return;
    if (s.k <= 0 || s.cov <= 0) continue;
    const double bar = best.cov * std::pow(1.25, s.m - best.m) *
                       std::pow(static_cast<double>(s.k) / best.k, 0.1);
    if (s.cov <= bar) continue;
    best = s;
    for (int v = 1; v <= nv; ++v) m.markpartsf(v) = m.markparts(v);
    nparts = K;
  }
  if (whole) {
    int cov1 = 0;
    for (int j = 1; j <= nt; ++j)
      if (uncovered(j)) ++cov1;
    const double bar = best.cov * std::pow(1.25, nv - best.m) * std::pow(1.0 / best.k, 0.1);
    if (cov1 > bar) nparts = 1;
  }
  ok = 1;
}

void zanmultmetis(int nv, int nt, ZanMultCover& c, int msize, int& done, int& minpart,
                  int dense, int& status) {
  ZanMultMetisWork& m = zanmultmetiswork;
  status = 0;
  done = 0;
  if (!grow(m.options, METIS_NOPTIONS) || METIS_SetDefaultOptions(m.options.data()) != METIS_OK)
    return;
  int E = 0;
  if (!buildGraph(nv, nt, E)) return;
  int nparts = 0, ok = 0;
  zanmultadaptivepartition_(nv, nt, E, dense, msize, minpart, nparts, ok);
  if (ok == 0) return;
  if (nparts == 1) {
    if (!grow(m.groupterms, nt)) return;
    for (int j = 1; j <= nt; ++j) m.groupterms(j) = m.mapterms(j);
    if (!zanmultcovergroup(c, m.groupterms, nt)) return;
    done = 1;
  } else if (nparts >= 2) {
    const int before = c.ncovered;
    const bool filed = eachPartComponent(
        nv, nt, m.markpartsf, nparts, [&](int comp, int, int, int count) {
          if (!grow(m.groupterms, count)) return false;
          int g = 0;
          for (int k = 1; k <= count; ++k)
            if (m.markpartterms(k) == comp) m.groupterms(++g) = m.mapterms(m.mappartterms(k));
          return zanmultcovergroup(c, m.groupterms, g);
        });
    if (!filed) return;
    done = c.ncovered - before >= 0.85 * nt ? 1 : 0;
  }
  status = 1;
}
