// Quadratic forms of the linear rows: the bilinear and square auxiliaries a row holds are
// split into connected blocks, each block's matrix is decomposed into eigenvalues and
// eigenvectors, and the blocks are stored for the static rows, the range rows and the cuts.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanutil.h"
#include "newsolver/relax/cvx/zancvxlapack.h"
#include "newsolver/relax/cvx/zancvxquad.h"
#include "newsolver/relax/cvx/zancvxstruct.h"
#include "newsolver/relax/cvx/zancvxwork.h"

ZanCvxQuadWork zancvxquadwork;

namespace {

constexpr int kMaxBlock = 500;   // variables of the largest block decomposed

std::size_t sz(int i) { return static_cast<std::size_t>(i); }

// 0 only an upper bound (or the objective row), 1 only a lower bound, 2 both.
int sideOf(int r, int m, const double* lo, const double* up, double infinity) {
  if (r == m) return 0;
  const double lim = std::min(infinity, 1e20);
  if (lo[r - 1] < -lim) return 0;
  if (up[r - 1] > lim) return 1;
  return 2;
}

// A square's coefficient of the sign that keeps the form convex on its side.
bool convexSign(double a, int side, bool strict) {
  if (side == 0) return strict ? a > 0 : a >= 0;
  if (side == 1) return strict ? a < 0 : a <= 0;
  return true;
}

struct Term {
  int pos = 0;       // position in the linear form
  int i = 0, j = 0;  // local variables (i = j for a square)
  double a = 0;      // row coefficient
};

struct RowForm {
  std::vector<int> vars;   // in order of first appearance
  std::unordered_map<int, int> local;
  std::vector<Term> terms; // products first, then squares
  bool usable = false;
};

struct Tables {
  int norig;
  const int* nlinvar;
  const int* bilx;
  const int* bily;
  const int* bilw;
  const int* monox;
  const double* monop;
  const double* xlo;
  const double* xup;
};

bool fixedOriginal(const Tables& t, int v) {
  return v <= t.norig && t.xup[v - 1] - t.xlo[v - 1] < 1e-8;
}

int localOf(RowForm& f, int v) {
  const auto it = f.local.find(v);
  if (it != f.local.end()) return it->second;
  f.vars.push_back(v);
  const int k = static_cast<int>(f.vars.size());
  f.local.emplace(v, k);
  return k;
}

// The product x*y of bilinear term k as factors x <= y; false for a ratio.
bool productFactors(const Tables& t, int k, int& x, int& y) {
  x = std::min(t.bilx[k - 1], t.bily[k - 1]);
  y = std::max(t.bilx[k - 1], t.bily[k - 1]);
  return y <= t.bilw[k - 1];
}

// The base of a square auxiliary: a monomial x^2, or a product x*x of the bilinear table,
// which enters the diagonal with its full coefficient. 0 for any other column.
int squareBase(const Tables& t, int col) {
  if (col <= t.norig) return 0;
  const int code = t.nlinvar[col - 1], k = code / 10;
  if (code <= 0) return 0;
  if (code % 10 == 3 && std::fabs(t.monop[k - 1] - 2) <= 1e-8) return t.monox[k - 1];
  int x = 0, y = 0;
  if (code % 10 == 4 && productFactors(t, k, x, y) && x == y) return x;
  return 0;
}

void scanRow(const Tables& t, const double* a, const int* ia, const int* ja, int r, int side,
             RowForm& f) {
  for (int e = ia[r - 1]; e < ia[r]; ++e) {
    const int col = ja[e - 1];
    if (col <= t.norig || t.nlinvar[col - 1] % 10 != 4 || t.nlinvar[col - 1] <= 0) continue;
    int x = 0, y = 0;
    if (!productFactors(t, t.nlinvar[col - 1] / 10, x, y) || x == y) continue;
    if (fixedOriginal(t, x) || fixedOriginal(t, y)) continue;
    const int i = localOf(f, x), j = localOf(f, y);
    f.terms.push_back({e, i, j, a[e - 1]});
  }
  if (f.terms.empty()) return;
  for (int e = ia[r - 1]; e < ia[r]; ++e) {
    const int b = squareBase(t, ja[e - 1]);
    if (b == 0 || fixedOriginal(t, b)) continue;
    const auto it = f.local.find(b);
    if (it == f.local.end()) continue;
    f.terms.push_back({e, it->second, it->second, a[e - 1]});
    if (convexSign(a[e - 1], side, true)) f.usable = true;
  }
}

int findRoot(std::vector<int>& parent, int v) {
  while (parent[sz(v)] != v) v = parent[sz(v)] = parent[sz(parent[sz(v)])];
  return v;
}

// Components of the term graph, numbered by their lowest term; comp[k] for term k.
int components(const RowForm& f, std::vector<int>& comp) {
  const int nv = static_cast<int>(f.vars.size());
  std::vector<int> parent(sz(nv + 1));
  std::iota(parent.begin(), parent.end(), 0);
  for (const Term& t : f.terms)
    parent[sz(findRoot(parent, t.i))] = findRoot(parent, t.j);
  std::vector<int> number(sz(nv + 1), 0);
  int ncomp = 0;
  comp.assign(f.terms.size(), 0);
  for (std::size_t k = 0; k < f.terms.size(); ++k) {
    int& c = number[sz(findRoot(parent, f.terms[k].i))];
    if (c == 0) c = ++ncomp;
    comp[k] = c;
  }
  return ncomp;
}

// The largest squared length of a point of the box of vars; 1e51 when a variable has no
// finite bounds here (auxiliaries are bounded only later, by the range reduction).
double squaredReach(const Tables& t, const std::vector<int>& vars) {
  double sum = 0;
  for (int v : vars) {
    if (v > t.norig) return 1e51;
    const double r = std::max(std::fabs(t.xlo[v - 1]), std::fabs(t.xup[v - 1]));
    if (!(r < 1e20)) return 1e51;
    sum += r * r;
  }
  return std::min(sum, 1e51);
}

// One block of the row from the terms of component q.
void storeBlock(const Tables& tab, const RowForm& f, const std::vector<int>& comp, int q,
                int r, int side, int m, int& nquad, int& objquad, int& nobjquad, int& ntermtot) {
  ZanCvxQuadWork& w = zancvxquadwork;
  std::vector<Term> terms;
  std::vector<int> vars;
  std::vector<char> seen(f.vars.size() + 1, 0);
  for (std::size_t k = 0; k < f.terms.size(); ++k) {
    if (comp[k] != q) continue;
    const Term& t = f.terms[k];
    terms.push_back(t);
    for (int l : {t.i, t.j})
      if (!seen[sz(l)]) seen[sz(l)] = 1, vars.push_back(f.vars[sz(l - 1)]);
  }
  if (static_cast<int>(vars.size()) > kMaxBlock) return;
  std::sort(vars.begin(), vars.end());
  std::sort(terms.begin(), terms.end(), [](const Term& x, const Term& y) { return x.pos < y.pos; });
  const auto place = [&](int l) {
    const int v = f.vars[sz(l - 1)];
    return static_cast<int>(std::lower_bound(vars.begin(), vars.end(), v) - vars.begin()) + 1;
  };
  for (const Term& t : terms) {
    const int i = std::min(place(t.i), place(t.j)), j = std::max(place(t.i), place(t.j));
    w.iqd.push_back(t.pos);
    w.hqd.push_back(i + j * (j - 1) / 2);
  }
  w.jqd.insert(w.jqd.end(), vars.begin(), vars.end());
  w.box2.push_back(squaredReach(tab, vars));
  w.qdnsize.push_back(static_cast<int>(vars.size()));
  w.qdtsize.push_back(static_cast<int>(terms.size()));
  w.qdct.push_back(side);
  w.qdrow.push_back(r);
  w.neg.push_back(0);
  ++nquad;
  ntermtot += static_cast<int>(terms.size());
  if (r == m) objquad = 1, ++nobjquad;
}

// The blocks of row r.
void rowBlocks(const Tables& t, const double* a, const int* ia, const int* ja, int r, int m,
               int side, int& nquad, int& objquad, int& nobjquad, int& ntermtot) {
  RowForm f;
  scanRow(t, a, ia, ja, r, side, f);
  if (!f.usable) return;
  std::vector<int> comp;
  const int ncomp = components(f, comp);
  for (int q = 1; q <= ncomp; ++q) {
    if (ncomp > 1) {
      int nterm = 0;
      bool square = false;
      for (std::size_t k = 0; k < f.terms.size(); ++k) {
        if (comp[k] != q) continue;
        ++nterm;
        const Term& tm = f.terms[k];
        if (tm.i == tm.j && convexSign(tm.a, side, false)) square = true;
      }
      if (nterm < 2 || !square) continue;
    }
    storeBlock(t, f, comp, q, r, side, m, nquad, objquad, nobjquad, ntermtot);
  }
}

bool rowPasses(const int* ia, const int* ja, int r, int norig, const int* rowkind) {
  const int beg = ia[r - 1], end = ia[r] - 1;
  if (end < beg) return false;
  const int kind = rowkind[r - 1];
  if (kind == 2 || kind == 3) return false;
  if (kind == 0 && ja[end - 1] <= norig) return false;
  if (kind == 4 && (end - 1 < beg || ja[end - 2] <= norig)) return false;
  return true;
}

}  // namespace

void zancvxquadroughsize_(int, int, int& status) {
  zancvxquadwork = {};
  status = 1;
}

void zancvxquad_(const double* alin, const int* ialin, const int* jalin, int m,
                 const double* rowlo, const double* rowup, int norig, const int* nlinvar,
                 const int* bilx, const int* bily, const int* bilw, const int* monox,
                 const int*, const double* monop, int& nquad, const double* xlo,
                 const double* xup, double infinity, int& status, int& objquad, int& nobjquad,
                 int& ntermtot, const int* rowkind) {
  nquad = objquad = nobjquad = ntermtot = 0;
  ZanCvxWork& cw = zancvxwork;
  cw.maxn = cw.maxt = 0;
  status = 0;
  const Tables t{norig, nlinvar, bilx, bily, bilw, monox, monop, xlo, xup};
  try {
    for (int r = 1; r <= m; ++r) {
      if (!rowPasses(ialin, jalin, r, norig, rowkind)) continue;
      const int side = sideOf(r, m, rowlo, rowup, infinity);
      rowBlocks(t, alin, ialin, jalin, r, m, side, nquad, objquad, nobjquad, ntermtot);
    }
  } catch (const std::bad_alloc&) {
    return;
  }
  const ZanCvxQuadWork& w = zancvxquadwork;
  for (int b = 0; b < nquad; ++b) {
    cw.maxn = std::max(cw.maxn, w.qdnsize[sz(b)]);
    cw.maxt = std::max(cw.maxt, w.qdtsize[sz(b)]);
  }
  status = 1;
}

namespace {

// The packed upper triangle of a block's matrix: terms sharing a place add.
void packBlock(const double* alin, int n, int t0, int nt, std::vector<double>& ap) {
  const ZanCvxQuadWork& w = zancvxquadwork;
  ap.assign(sz(n * (n + 1) / 2), 0.0);
  for (int t = t0; t < t0 + nt; ++t) {
    const int g = w.hqd[sz(t)];
    const double a = alin[w.iqd[sz(t)] - 1];
    const int j = static_cast<int>(std::lround((std::sqrt(8.0 * g + 1) - 1) / 2));
    ap[sz(g - 1)] += (j * (j + 1) / 2 == g) ? a : a / 2;
  }
}

// Eigenvalues and eigenvectors of one packed block: eval(n), evec column-major n by n.
// zneg and zpos sum the sizes of the negative and of the positive eigenvalues that the
// zeroing drops: the stored form misses them, and the rows built on it must allow for them.
bool decompose(int n, std::vector<double>& ap, std::vector<double>& eval,
               std::vector<double>& evec, double& zneg, double& zpos) {
  std::vector<double> d(sz(n)), e(sz(n)), tau(sz(std::max(n - 1, 1)));
  int info = 0;
  dsptrd_("U", &n, ap.data(), d.data(), e.data(), tau.data(), &info, 1);
  if (info != 0) return false;
  const int lwork = 18 * n, liwork = 10 * n, ldz = n;
  std::vector<double> work(sz(lwork));
  std::vector<int> iwork(sz(liwork)), isuppz(sz(2 * n));
  eval.assign(sz(n), 0.0);
  evec.assign(sz(n * n), 0.0);
  const double vl = 0, vu = 0, abstol = 1e-8;
  const int il = 0, iu = 0;
  int found = 0;
  dstegr_("V", "A", &n, d.data(), e.data(), &vl, &vu, &il, &iu, &abstol, &found, eval.data(),
          evec.data(), &ldz, isuppz.data(), work.data(), &lwork, iwork.data(), &liwork, &info,
          1, 1);
  if (info != 0 || found < n) return false;
  dopmtr_("L", "U", "N", &n, &n, ap.data(), tau.data(), evec.data(), &ldz, work.data(), &info,
          1, 1, 1);
  if (info != 0) return false;
  zneg = zpos = 0;
  for (double& v : eval) {
    if (std::fabs(v) > 1e-10) continue;
    if (v < 0) zneg -= v;
    else zpos += v;
    v = 0;
  }
  for (double& v : evec)
    if (std::fabs(v) <= 1e-10) v = 0;
  return true;
}

}  // namespace

void zancvxeig_(const double* alin, int nquad, int& nitems, int& nindex, int& status) {
  status = 0;
  ZanCvxQuadWork& w = zancvxquadwork;
  try {
    w.evls.clear();
    w.evcs.clear();
    w.zneg.assign(sz(nquad), 0.0);
    w.zpos.assign(sz(nquad), 0.0);
    std::vector<double> ap, eval, evec;
    int t0 = 0;
    for (int q = 0; q < nquad; ++q) {
      const int n = w.qdnsize[sz(q)], nt = w.qdtsize[sz(q)];
      packBlock(alin, n, t0, nt, ap);
      t0 += nt;
      if (!decompose(n, ap, eval, evec, w.zneg[sz(q)], w.zpos[sz(q)])) return;
      Array1<double> key;
      Array1<int> order;
      if (zanmem::zanchksizereal(key, n) || zanmem::zanchksizeint(order, n)) return;
      for (int k = 1; k <= n; ++k) key(k) = eval[sz(k - 1)], order(k) = k;
      int err = 0;
      zansortincreal_(key, order, n, err);
      if (err != 0) return;
      int neg = 0;
      for (int k = 1; k <= n && key(order(k)) < 0; ++k) ++neg;
      w.neg[sz(q)] = neg;
      nitems += 1;
      nindex += n + nt;
      for (int k = 1; k <= n; ++k) w.evls.push_back(key(order(k)));
      for (int k = 1; k <= n; ++k) {
        const double* col = evec.data() + sz((order(k) - 1) * n);
        w.evcs.insert(w.evcs.end(), col, col + n);
      }
    }
  } catch (const std::bad_alloc&) {
    return;
  }
  status = 1;
}

void zancvxquadfilldata_(const int* ialin, const int* jalin, const double* alin, int m,
                         int norig, int& ncoinc, int& status) {
  using zancvxstruct::cvx;
  status = 0;
  std::vector<zancvxstruct::ZanCvxQuad>& quad = zancvxstruct::quad;
  if (!quad.empty()) return;
  const ZanCvxQuadWork& w = zancvxquadwork;
  try {
    quad.resize(sz(cvx.nquad));
  } catch (const std::bad_alloc&) {
    return;
  }
  int v0 = 0, t0 = 0, e0 = 0, c0 = 0;
  for (int i = 1; i <= cvx.nquad; ++i) {
    zancvxstruct::ZanCvxQuad& q = quad[sz(i - 1)];
    const int n = w.qdnsize[sz(i - 1)], nt = w.qdtsize[sz(i - 1)];
    q.nvars = n;
    q.nterms = nt;
    q.side = w.qdct[sz(i - 1)];
    q.nneg = w.neg[sz(i - 1)];
    q.row = w.qdrow[sz(i - 1)];
    // Lists filled without the detection or the decomposition give no allowance to make.
    q.zeroneg = sz(i) <= w.zneg.size() ? w.zneg[sz(i - 1)] : 0.0;
    q.zeropos = sz(i) <= w.zpos.size() ? w.zpos[sz(i - 1)] : 0.0;
    q.box2 = sz(i) <= w.box2.size() ? w.box2[sz(i - 1)] : 1e51;
    if (zanmem::zanchksizeint(q.vars, n) || zanmem::zanchksizereal(q.eigval, n) ||
        zanmem::zanchksize2dreal(q.eigvec, n, n) || zanmem::zanchksizeint(q.lin, nt) ||
        zanmem::zanchksizeint(q.linpos, nt) || zanmem::zanchksizereal(q.coef, nt))
      return;
    for (int k = 1; k <= n; ++k) {
      q.vars(k) = w.jqd[sz(v0 + k - 1)];
      q.eigval(k) = w.evls[sz(e0 + k - 1)];
      for (int j = 1; j <= n; ++j) q.eigvec(j, k) = w.evcs[sz(c0 + (k - 1) * n + j - 1)];
    }
    const bool objective = cvx.objquad == 1 && i > cvx.nquad - cvx.nobjquad;
    const int off = objective ? ialin[m - 1] - 1 : 0;
    int matched = 0;
    for (int t = 1; t <= nt; ++t) {
      q.lin(t) = w.iqd[sz(t0 + t - 1)];
      q.coef(t) = alin[off + q.lin(t) - 1];
      q.linpos(t) = 0;
      const int aux = jalin[off + q.lin(t) - 1];
      if (q.vars(n) <= norig || aux > q.vars(n)) continue;
      for (int k = 1; k <= n; ++k) {
        if (q.vars(k) != aux) continue;
        q.linpos(t) = n + (t - 1) - (k - 1) - matched;
        ++matched;
        ++ncoinc;
        break;
      }
    }
    v0 += n, t0 += nt, e0 += n, c0 += n * n;
  }
  status = 1;
}

int zancvxdefinite_(int k) {
  const zancvxstruct::ZanCvxQuad& q = zancvxstruct::quad[sz(k - 1)];
  if (q.nneg == 0 && q.side != 1) return 1;
  if (q.nneg == q.nvars && q.nvars > 0 && q.side != 0) return 2;
  return 0;
}
