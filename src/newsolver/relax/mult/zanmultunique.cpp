// Duplicate tests of candidate elements, the density test and the reuse of dense-row patterns,
// and the unification of products that two auxiliaries define.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/relax/mult/zanmultparts.h"
#include "newsolver/relax/mult/zanmultstruct.h"
#include "newsolver/relax/mult/zanmultwork.h"

using zanmultstruct::elem;
using zanmultstruct::ZanMultElem;

int zanmultcandidatelength(int nvars, int nterms, int nind) {
  return nvars + 2 * nterms + nind + 5;
}

int zanmultsignature(const Array1<int>& buf, const Array1<int>& ja) {
  const int nvars = buf(1), nterms = buf(2), nind = buf(3);
  const int length = zanmultcandidatelength(nvars, nterms, nind);
  const int firstpos = 5 + nvars, lastpos = 4 + nvars + nterms;
  std::uint32_t s = 0;
  for (int k = 1; k <= length; ++k) {
    if (k == 4) continue;  // the sense
    const int entry = k >= firstpos && k <= lastpos ? ja(buf(k)) : buf(k);
    const std::uint32_t v = static_cast<std::uint32_t>(entry);
    s += v * v;
  }
  return static_cast<int>(s);
}

namespace {

// Element e holds the candidate's variables and term columns, its coefficients proportional
// within 1e-8; q is the ratio of the candidate's coefficients to the element's.
bool sameSum(const ZanMultElem& e, const Array1<int>& buf, const Array1<int>& ja,
             const Array1<double>& a, double& q) {
  const int nvars = buf(1), nterms = buf(2);
  for (int i = 1; i <= nvars; ++i)
    if (e.vars(i) != buf(4 + i)) return false;
  const int pos = 4 + nvars;
  for (int j = 1; j <= nterms; ++j)
    if (ja(e.termpos(j)) != ja(buf(pos + j))) return false;
  q = a(buf(pos + 1)) / a(e.termpos(1));
  for (int j = 2; j <= nterms; ++j)
    if (std::fabs(a(buf(pos + j)) / a(e.termpos(j)) - q) > 1e-8) return false;
  return true;
}

}  // namespace

void zanmultisunique_(int nvars, int nterms, int nind, int sense, const Array1<int>& buf,
                      const Array1<int>& ja, const Array1<double>& a, int nelem, int& unique,
                      int& signature) {
  unique = 1;
  signature = zanmultsignature(buf, ja);
  const ZanMultWork& w = zanmultwork;
  for (int k = 1; k <= nelem; ++k) {
    ZanMultElem& e = elem(k);
    if (w.signature(k) != signature || e.nvars != nvars || e.nterms != nterms ||
        e.nind != nind)
      continue;
    double q = 0;
    if (!sameSum(e, buf, ja, a, q)) continue;
    unique = 0;
    // The candidate's sum is q times the element's: a negative q turns its side around.
    const int v = e.sense;
    if (v != 3 && (sense == 3 || (q < 0 && v == sense) || (q > 0 && v != sense))) e.sense = 3;
    return;
  }
}

void zanmultintermediateunique_(int nrow, const Array1<int>& ja, int i, int& found) {
  found = 1;
  const int aux = zanmultwork.append(i);
  for (int k = 1; k <= nrow; ++k) {
    ZanMultElem& e = elem(k);
    if (e.nterms == 1 && ja(e.termpos(1)) == aux) {
      found = 0;
      e.sense = 3;
      return;
    }
  }
}

bool zanmultdense_(int x, int u, int D) {
  std::int32_t s = 0;
  for (int k = 2; k <= D; ++k) {
    std::int64_t b = 1;
    for (int j = 1; j <= k; ++j) b = b * (x - j + 1) / j;
    s = static_cast<std::int32_t>(static_cast<std::uint32_t>(s) +
                                  static_cast<std::uint32_t>(b));
  }
  return static_cast<float>(s) <= static_cast<float>(u) * 1.05f;
}

void zanmultdensedecomp_(int, int x, int u, int first, int last, int& count, int& ok) {
  ZanMultWork& w = zanmultwork;
  ok = 0;
  count = 0;
  if (!zanmultcoverroom(1)) return;
  w.startcover(1) = 1;
  int pos = 1;
  for (int k = first; k <= last; ++k) {
    ++count;
    const ZanMultElem& e = elem(k);
    for (int i = 1; i <= e.nvars; ++i) {
      const int p = e.densepos(i);
      if (p >= 1 && p <= x) w.indlist(w.vars(p)) = 1;
    }
    for (int t = 1; t <= u; ++t) {
      bool inside = true;
      for (int q = w.startindices(t); q < w.startindices(t + 1) && inside; ++q)
        inside = w.indlist(w.indices(q)) == 1;
      if (!inside) continue;
      if (!zanmultcoverroom(pos)) return;
      w.multcover(pos++) = t;
    }
    for (int i = 1; i <= e.nvars; ++i) {
      const int p = e.densepos(i);
      if (p >= 1 && p <= x) w.indlist(w.vars(p)) = 0;
    }
    // Groups may be empty: the starts need room even where the products do not.
    if (!zanmultcoverroom(std::max(pos, count + 1))) return;
    w.startcover(count + 1) = pos;
  }
  ok = 1;
}

// ---- Unification -------------------------------------------------------------------------

namespace {

// The terms of the elements of degree above 2: auxiliary (indlist), factors
// (startindices/indices) and constant factor (fixc) of each; their number.
int listTerms(int nelem, int nrow, const Array1<int>& ja) {
  ZanMultWork& w = zanmultwork;
  int cnt = 0, q = 0;
  for (int k = 1; k <= nelem; ++k) {
    const ZanMultElem& e = elem(k);
    if (e.maxdeg <= 2) continue;
    if (k > nrow) {
      ++cnt;
      w.indlist(cnt) = e.vars(e.nvars);
      w.startindices(cnt) = q + 1;
      for (int i = 1; i < e.nvars; ++i) w.indices(++q) = e.vars(i);
      w.fixc(cnt) = e.fixc(1);
      continue;
    }
    for (int j = 1; j <= e.nterms; ++j) {
      ++cnt;
      w.indlist(cnt) = ja(e.termpos(j));
      w.startindices(cnt) = q + 1;
      for (int p = e.termstart(j); p < e.termstart(j + 1); ++p)
        w.indices(++q) = e.vars(e.termvars(p));
      w.fixc(cnt) = e.fixc(j);
    }
  }
  w.startindices(cnt + 1) = q + 1;
  return cnt;
}

int factorCount(int j) { return zanmultwork.startindices(j + 1) - zanmultwork.startindices(j); }

const int* factorsOf(int j) { return zanmultwork.indices.data() + zanmultwork.startindices(j) - 1; }

bool lessFactors(int a, int b) {
  const int na = factorCount(a), nb = factorCount(b);
  if (na != nb) return na < nb;
  return std::lexicographical_compare(factorsOf(a), factorsOf(a) + na, factorsOf(b),
                                      factorsOf(b) + nb);
}

bool sameFactors(int a, int b) { return !lessFactors(a, b) && !lessFactors(b, a); }

// Pairs (j, h) of listed terms with the same sorted factors: the first unmarked term j of
// each such set ties every later term h of another auxiliary to it.
std::vector<std::pair<int, int>> duplicatePairs(int cnt) {
  ZanMultWork& w = zanmultwork;
  std::vector<int> order;
  for (int j = 1; j <= cnt; ++j)
    if (factorCount(j) > 2) order.push_back(j);
  std::stable_sort(order.begin(), order.end(), lessFactors);
  std::vector<std::pair<int, int>> pairs;
  for (int j = 1; j <= cnt; ++j) w.markterms(j) = 0;
  for (std::size_t g = 0; g < order.size();) {
    std::size_t end = g + 1;
    while (end < order.size() && sameFactors(order[g], order[end])) ++end;
    for (std::size_t a = g; a < end; ++a) {
      const int j = order[a];
      if (w.markterms(j) != 0) continue;
      for (std::size_t b = a + 1; b < end; ++b) {
        const int h = order[b];
        if (w.markterms(h) != 0 || w.indlist(h) == w.indlist(j)) continue;
        // Products that differ by their fixed factors are proportional, not equal; with a
        // zero constant factor the second auxiliary says nothing about the first.
        if (w.fixc(h) == 0.0) continue;
        pairs.emplace_back(j, h);
        w.markterms(j) = w.markterms(h) = 1;
      }
    }
    g = end;
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

}  // namespace

void zanmultunify_(int nelem, int nrow, const Array1<int>& ja, int totalterms, int maxvars,
                   int totalfactors, int& ok) {
  ZanMultWork& w = zanmultwork;
  ZanSpace& z = zanspace;
  ok = 0;
  const int room = z.multnr + totalterms;
  if (zanmem::zanchksizeint(w.vars, maxvars) || zanmem::zanchksizeint(w.indlist, totalterms) ||
      zanmem::zanchksizeint(w.markterms, totalterms) ||
      zanmem::zanchksizeint(w.startindices, nelem + totalterms) ||
      zanmem::zanchksizeint(w.indices, totalfactors) ||
      zanmem::zanchksizereal(w.fixc, totalterms) || zanmem::zanresizeint(z.multi, room) ||
      zanmem::zanresizeint(z.multj, room) || zanmem::zanresizereal(z.multc1, room) ||
      zanmem::zanresizereal(z.multc2, room))
    return;
  const int cnt = listTerms(nelem, nrow, ja);
  for (int j = 1; j <= cnt; ++j)
    if (factorCount(j) > 2) {
      int* f = w.indices.data() + w.startindices(j) - 1;
      std::sort(f, f + factorCount(j));
    }
  for (const auto& [j, h] : duplicatePairs(cnt)) {
    const int t = ++z.multnr;
    z.multi(t) = w.indlist(j);
    z.multj(t) = w.indlist(h);
    z.multc1(t) = w.fixc(j) / w.fixc(h);
    z.multc2(t) = 0.0;
  }
  ok = 1;
}
