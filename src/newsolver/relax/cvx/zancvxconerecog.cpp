// Structures the convex relaxation finds among the bilinear relations, the squares and the
// linear rows as a whole: second-order cones, products whose factors' squares exist too, and
// triangles of products.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <numeric>
#include <utility>
#include <vector>

#include "newsolver/core/zanmem.h"
#include "newsolver/relax/cvx/zancvxquad.h"
#include "newsolver/relax/cvx/zancvxstruct.h"
#include "newsolver/relax/cvx/zancvxtriplets.h"

namespace {

std::size_t sz(int i) { return static_cast<std::size_t>(i); }

bool isSquare(double p) { return std::fabs(p - 2) <= 1e-8; }

// Positions 1..3 of three values by increasing value.
void order3(const int v[3], int out[3]) {
  int p[3] = {1, 2, 3};
  std::stable_sort(p, p + 3, [&](int a, int b) { return v[a - 1] < v[b - 1]; });
  std::copy(p, p + 3, out);
}

// The cone of row i, or false: every entry a square monomial, exactly one negative
// coefficient, and no base met twice (a row naming a column twice is refused by the LP).
bool coneOfRow(int n, const double* alin, const int* ialin, const int* jalin, int i,
               const int* nlinvar, const int* monox, const double* monop,
               zancvxstruct::ZanCvxSoc& rec) {
  const int beg = ialin[i - 1], end = ialin[i] - 1;
  if (end < beg || jalin[beg - 1] <= n) return false;
  std::vector<std::pair<int, double>> terms;
  int negatives = 0;
  for (int e = beg; e <= end; ++e) {
    const int col = jalin[e - 1];
    if (col <= n || nlinvar[col - 1] <= 0 || nlinvar[col - 1] % 10 != 3) return false;
    const int k = nlinvar[col - 1] / 10;
    if (!isSquare(monop[k - 1])) return false;
    if (alin[e - 1] < -1e-10 && ++negatives > 1) return false;
    terms.emplace_back(monox[k - 1], alin[e - 1]);
  }
  if (negatives != 1) return false;
  std::sort(terms.begin(), terms.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t k = 1; k < terms.size(); ++k)
    if (terms[k].first == terms[k - 1].first) return false;
  const int nt = static_cast<int>(terms.size());
  if (zanmem::zanchksizeint(rec.vars, nt) || zanmem::zanchksizereal(rec.coefs, nt))
    throw std::bad_alloc();
  rec.rowstart = beg;
  rec.nterms = nt;
  for (int k = 1; k <= nt; ++k) {
    rec.vars(k) = terms[sz(k - 1)].first;
    rec.coefs(k) = terms[sz(k - 1)].second;
    if (rec.coefs(k) < -1e-10) rec.negpos = k;
  }
  return true;
}

}  // namespace

void zancvxsoc_(int n, const double* alin, const int* ialin, const int* jalin, int m,
                const double* urlin, const int* nlinvar, const int* monox, const double* monop,
                const int* eqtype, int& nitems, int& nindex, int& ok) {
  using zancvxstruct::cvx;
  ok = 0;
  cvx.nsoc = 0;
  try {
    for (int i = 1; i <= m - 1; ++i) {
      if (eqtype[i - 1] > 1 || !(std::fabs(urlin[i - 1]) <= 1e-10)) continue;
      zancvxstruct::ZanCvxSoc& rec = zancvxstruct::soc[sz(cvx.nsoc)];
      if (!coneOfRow(n, alin, ialin, jalin, i, nlinvar, monox, monop, rec)) continue;
      ++cvx.nsoc;
      nitems += 1;
      nindex += rec.nterms;
    }
  } catch (const std::bad_alloc&) {
    return;
  }
  ok = 1;
}

void zancvxsimul_(const int* monox, const int* monoy, const double* monop, int mmono,
                  const int* bilx, const int* bily, const int* bilw, int mbil, int& nitems,
                  int& nindex, int& ok) {
  using zancvxstruct::cvx;
  cvx.nmultq = 0;
  for (int k = 1; k <= mbil; ++k) {
    const int x = bilx[k - 1], y = bily[k - 1], w = bilw[k - 1];
    // A product of a variable with itself would name its square twice in one row.
    if (w < std::max(x, y) || x == y) continue;
    int sx = 0, sy = 0;
    for (int t = 1; t <= mmono && (sx == 0 || sy == 0); ++t) {
      if (!isSquare(monop[t - 1])) continue;
      if (sx == 0 && monox[t - 1] == x) sx = monoy[t - 1];
      if (sy == 0 && monox[t - 1] == y) sy = monoy[t - 1];
    }
    if (sx == 0 || sy == 0) continue;
    zancvxstruct::ZanCvxMultq& r = zancvxstruct::multtermq[sz(cvx.nmultq)];
    r.xsmall = std::min(x, y);
    r.xlarge = std::max(x, y);
    r.auxes[0] = x < y ? sx : sy;
    r.auxes[1] = x < y ? sy : sx;
    r.auxes[2] = w;
    order3(r.auxes, r.auxorder);
    ++cvx.nmultq;
    nitems += 1;
    nindex += 5;
  }
  ok = 1;
}

int zancvxtripcutlimit_(int ntrip) {
  if (ntrip <= 100) return ntrip;
  return static_cast<int>(0.1f * static_cast<float>(ntrip));
}

void zancvxtriplets_(int mbil, const int* bilx, const int* bily, const int* bilw) {
  using zancvxstruct::cvx;
  zancvxstruct::ZanCvxTripGraph& g = zancvxstruct::tripgraph;
  cvx.ntrip = 0;
  g = {};
  try {
    // Edges between distinct factors of products, each with its auxiliary.
    std::vector<int> vert;
    std::vector<std::pair<int, int>> ends;
    std::vector<int> auxes;
    for (int k = 1; k <= mbil; ++k) {
      if (bilx[k - 1] > bilw[k - 1]) continue;
      const int a = std::min(bilx[k - 1], bily[k - 1]), b = std::max(bilx[k - 1], bily[k - 1]);
      if (a == b) continue;
      ends.emplace_back(a, b);
      auxes.push_back(bilw[k - 1]);
      vert.push_back(a), vert.push_back(b);
    }
    std::sort(vert.begin(), vert.end());
    vert.erase(std::unique(vert.begin(), vert.end()), vert.end());
    const int nv = static_cast<int>(vert.size());
    if (nv < 3) return;
    const auto pos = [&](int v) {
      return static_cast<int>(std::lower_bound(vert.begin(), vert.end(), v) - vert.begin());
    };
    // Edge lists by vertex, sorted by neighbour; a pair with several products keeps them in
    // the order of the products.
    std::vector<std::vector<std::pair<int, int>>> adj(sz(nv));
    for (std::size_t e = 0; e < ends.size(); ++e) {
      const int a = pos(ends[e].first), b = pos(ends[e].second);
      adj[sz(a)].emplace_back(b, auxes[e]);
      adj[sz(b)].emplace_back(a, auxes[e]);
    }
    g.vert = std::move(vert);
    g.start.assign(sz(nv) + 1, 0);
    g.to.reserve(2 * ends.size());
    g.aux.reserve(2 * ends.size());
    for (int p = 0; p < nv; ++p) {
      auto& l = adj[sz(p)];
      std::stable_sort(l.begin(), l.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
      for (const auto& [to, aux] : l) g.to.push_back(to), g.aux.push_back(aux);
      g.start[sz(p) + 1] = static_cast<int>(g.to.size());
      l = {};
    }
    cvx.ntrip = zancvxfortriplets(g, [](const ZanCvxTriplet&) { return true; });
  } catch (const std::bad_alloc&) {
    cvx.ntrip = 0;
  }
  if (cvx.ntrip == 0) g = {};
}
