// Rows of the definite quadratic blocks: the static rows (the least value of a convex block's
// form, or the largest of a concave one, over all of space) and the range-reduction rows (the
// bounds of each eigen-direction of the ellipsoid the block's row allows).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxlapack.h"
#include "newsolver/relax/cvx/zancvxquad.h"
#include "newsolver/relax/cvx/zancvxstruct.h"
#include "newsolver/relax/cvx/zancvxwork.h"

ZanCvxQdWork zancvxqdwork;

namespace {

using zancvxstruct::cvx;
using zancvxstruct::ZanCvxQuad;

std::size_t sz(int i) { return static_cast<std::size_t>(i); }

ZanCvxQuad& block(int k) { return zancvxstruct::quad[sz(k - 1)]; }

bool objectiveBlock(int k) { return cvx.objquad == 1 && k > cvx.nquad - cvx.nobjquad; }

// The block's variable number k (1..n) of column col, or 0.
int varIndex(const ZanCvxQuad& q, int col) {
  int lo = 1, hi = q.nvars;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    if (q.vars(mid) == col) return mid;
    if (q.vars(mid) < col) lo = mid + 1;
    else hi = mid - 1;
  }
  return 0;
}

// The least value of x'Qx + b'x (convex block) or the largest (concave block) over all of
// space; 0, with the linear part dropped, when b has a part along a zero eigenvalue.
// slack (out) bounds what the stored eigen-data can overstate the least value by on the
// block's build box: the negative eigenvalues stored as 0 (their size times the box's squared
// reach), the linear part accepted along zero eigenvalues (its size times the reach), and the
// eigenvector entries stored as 0 (each may have been up to 1e-10).
double staticConstant(const ZanCvxQuad& q, std::vector<double>& b, bool& linear,
                      double& slack) {
  const int n = q.nvars;
  const auto along = [&](int k) {
    double v = 0;
    for (int i = 1; i <= n; ++i) v += q.eigvec(i, k) * b[sz(i - 1)];
    return v;
  };
  const auto zeroed = [&](int k) {  // bound on the error of along(k)
    double e = 0;
    for (int i = 1; i <= n; ++i)
      if (q.eigvec(i, k) == 0) e += 1e-10 * std::fabs(b[sz(i - 1)]);
    return e;
  };
  const double reach = std::sqrt(q.box2);
  slack = q.zeroneg > 0 ? q.zeroneg * q.box2 : 0.0;
  for (int k = 1; k <= n && std::fabs(q.eigval(k)) <= 1e-10; ++k) {
    if (std::fabs(along(k)) > 1e-8) {
      linear = false;
      std::fill(b.begin(), b.end(), 0.0);
      return 0;
    }
  }
  double K = 0;
  for (int l = 1; l <= n; ++l) {
    const double v = along(l), e = zeroed(l);
    if (std::fabs(q.eigval(l)) <= 1e-10) {
      if (v != 0 || e > 0) slack += (std::fabs(v) + e) * reach;
      continue;
    }
    K -= v * v / (4 * q.eigval(l));
    if (e > 0) slack += (2 * std::fabs(v) + e) * e / (4 * std::fabs(q.eigval(l)));
  }
  return K;
}

}  // namespace

void zancvxconastat_(double* aout, int* iaout, int* jaout, int& nrowsout, int& nnzout,
                     double* lrout, double* urout, const double* alin, const int* ialin,
                     const int* jalin, const double*, const double*) {
  if (zanspace.cvxstatq == 0) return;
  nrowsout = nnzout = 0;
  if (cvx.nstatq == 0 || cvx.nquad == 0) return;
  const ZanCvxWork& w = zancvxwork;
  const int nrows = cvx.nrows, objbase = ialin[nrows - 1] - 1;
  std::vector<char> marked(sz(objbase + w.nobjelem + 1), 0);
  for (int k = 1; k <= cvx.nquad; ++k) {
    const ZanCvxQuad& q = block(k);
    const int off = objectiveBlock(k) ? objbase : 0;
    for (int t = 1; t <= q.nterms; ++t) marked[sz(off + q.lin(t))] = 1;
  }
  // Entry e (1-based) of row r: its column and value, the objective from its copy.
  const auto column = [&](int r, int e) {
    return r == nrows ? w.jaobj(e - objbase) : jalin[e - 1];
  };
  const auto value = [&](int r, int e) { return r == nrows ? w.aobj(e - objbase) : alin[e - 1]; };
  for (int k = 1; k <= cvx.nquad; ++k) {
    const int type = zancvxdefinite_(k);
    if (type == 0) continue;
    const ZanCvxQuad& q = block(k);
    const int n = q.nvars, r = q.row;
    const int beg = r == nrows ? objbase + 1 : ialin[r - 1];
    const int end = r == nrows ? objbase + w.nobjelem : ialin[r] - 1;
    std::vector<double> b(sz(n), 0.0);
    bool linear = false;
    for (int e = beg; e <= end; ++e) {
      const int col = column(r, e);
      if (marked[sz(e)] || col < q.vars(1)) continue;
      if (col > q.vars(n)) break;
      const int i = varIndex(q, col);
      if (i > 0) b[sz(i - 1)] = value(r, e), linear = true;
    }
    double slack = type == 1 && q.zeroneg > 0 ? q.zeroneg * q.box2 : 0.0;
    double K = linear ? staticConstant(q, b, linear, slack) : 0.0;
    // The row's side gives way by what the zeroing of the eigen-data may have added; a row
    // whose allowance has no finite bound on the box says nothing.
    if (slack > 0 && slack < 1e20) K += type == 1 ? -slack : slack;
    if (slack >= 1e20) K = type == 1 ? -1e51 : 1e51;
    ++nrowsout;
    lrout[nrowsout - 1] = type == 1 ? K : -1e51;
    urout[nrowsout - 1] = type == 1 ? 1e51 : K;
    iaout[nrowsout - 1] = nnzout + 1;
    const int start = nnzout;
    for (int i = 1; i <= n; ++i) {
      jaout[nnzout] = q.vars(i);
      aout[nnzout++] = linear ? b[sz(i - 1)] : 0.0;
    }
    const int off = objectiveBlock(k) ? objbase : 0;
    for (int t = 1; t <= q.nterms; ++t) {
      if (q.linpos(t) != 0) {
        aout[start + (nnzout - start) - q.linpos(t)] += q.coef(t);
        continue;
      }
      jaout[nnzout] = column(r, off + q.lin(t));
      aout[nnzout++] = q.coef(t);
    }
  }
  iaout[nrowsout] = nnzout + 1;
}

// ---- Range-reduction rows -------------------------------------------------------------

namespace {

struct Pass {
  int norig, n, mlin;
  const Array1<double>& alin;
  const Array1<int>& ialin;
  const Array1<int>& jalin;
  const Array1<double>& lrlin;
  const Array1<double>& urlin;
  const Array1<double>& xlo;
  const Array1<double>& xup;
  const Array1<int>& nlinvar;
  double infinity;
};

int currentRow(const ZanCvxQuad& q, const Pass& p) { return q.row == cvx.nrows ? p.mlin : q.row; }
int rowLength(int r, const Pass& p) { return p.ialin(r + 1) - p.ialin(r); }
int& mark(int k, int e) { return zancvxqdwork.locq2(k, e); }

void releaseRows() {
  ZanSpace& z = zanspace;
  z.iquad = {}, z.lrquad = {}, z.urquad = {}, z.aquad = {}, z.jquad = {};
  zancvxqdwork = {};
}

bool sizeRows(int maxn, const Pass& p) {
  ZanSpace& z = zanspace;
  ZanCvxQdWork& w = zancvxqdwork;
  const int rows = cvx.nstatq * maxn, entries = rows * maxn;
  if (zanmem::zanchksizeint(z.iquad, rows + 1) || zanmem::zanchksizereal(z.lrquad, rows) ||
      zanmem::zanchksizereal(z.urquad, rows) || zanmem::zanchksizereal(z.aquad, entries) ||
      zanmem::zanchksizeint(z.jquad, entries) || zanmem::zanchksizereal(w.cntr, maxn) ||
      zanmem::zanchksizeint(w.shiftlocq, cvx.nquad))
    return false;
  int longest = 1;
  for (int k = 1; k <= cvx.nquad; ++k) longest = std::max(longest, rowLength(currentRow(block(k), p), p));
  if (zanmem::zanchksize2dint(w.locq2, cvx.nquad, longest)) return false;
  for (int k = 1; k <= cvx.nquad; ++k)
    for (int e = 1; e <= longest; ++e) w.locq2(k, e) = 0;
  return true;
}

void dirty(ZanCvxQuad& q) {
  q.rrdirty = 1;
  zancvxstruct::redo = 1;
}

// The linear entries of the block's variables taken into its completed square, by solving
// V*diag(eigval)*y = b/2 for the shift y. A failed solve gives the entries back to the rest
// of the row.
void completeSquare(int k, ZanCvxQuad& q, const Pass& p) {
  ZanCvxQdWork& w = zancvxqdwork;
  const int n = q.nvars, r = currentRow(q, p), len = rowLength(r, p);
  const int last = len - q.defaux;
  for (int i = 1; i <= n; ++i) w.cntr(i) = 0;
  std::vector<int> taken;
  for (int e = 1; e <= last; ++e) {
    const int col = p.jalin(p.ialin(r) + e - 1);
    if (mark(k, e) != 0 || col < q.vars(1)) continue;
    if (col > q.vars(n)) break;
    const int i = varIndex(q, col);
    if (i == 0) continue;
    w.cntr(i) = p.alin(p.ialin(r) + e - 1) / 2;
    mark(k, e) = 1;
    taken.push_back(e);
  }
  const int count = static_cast<int>(taken.size());
  if (q.rrdirty == 0 && count + q.nterms < len) dirty(q);
  if (count == 0) return;
  std::vector<double> a(sz(n * n));
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) a[sz((j - 1) * n + i - 1)] = q.eigvec(i, j) * q.eigval(j);
  std::vector<int> ipiv(sz(n));
  const int one = 1;
  int info = 0;
  dgesv_(&n, &one, a.data(), &n, ipiv.data(), w.cntr.data(), &n, &info);
  if (info != 0) {
    for (int e : taken) mark(k, e) = 0;
    for (int i = 1; i <= n; ++i) w.cntr(i) = 0;
    return;
  }
  if (zanmem::zanchksizereal(q.eshift, n)) {
    for (int e : taken) mark(k, e) = 0;
    return;
  }
  q.hasshift = 1;
  q.qconst = 0;
  for (int j = 1; j <= n; ++j) {
    q.qconst += q.eigval(j) * w.cntr(j) * w.cntr(j);
    q.eshift(j) = w.cntr(j);
  }
}

// The right-hand side the block's form must respect at the node: the row's side less the
// least (convex block) or largest (concave block) value of the row's other entries. false
// when there is none. The entry defining an auxiliary counts with the other entries, so that
// its node bounds and the row's constant both enter.
bool startValue(int k, const ZanCvxQuad& q, const Pass& p, double& s) {
  const int r = currentRow(q, p), len = rowLength(r, p);
  // The objective row bounds the form only once the pass has given it a target.
  if (r == p.mlin && !(p.lrlin(r) <= -p.infinity)) return false;
  s = q.rrtype == 1 ? p.urlin(r) : p.lrlin(r);
  if (!(s >= -1e10 && s <= 1e10)) return false;
  for (int e = 1; e <= len; ++e) {
    if (mark(k, e) != 0) continue;
    const int pos = p.ialin(r) + e - 1, v = p.jalin(pos);
    const double a = p.alin(pos);
    const bool low = (q.rrtype == 1) == (a > 0);
    const double bound = low ? p.xlo(v) : p.xup(v);
    if (!(bound > -p.infinity && bound < p.infinity)) return false;
    s -= a * bound;
  }
  return s >= -1e10 && s <= 1e10;
}

// The largest size of variable vars(i) in the node's box.
double reachOf(const ZanCvxQuad& q, const Pass& p, int i) {
  const int v = q.vars(i);
  return std::max(std::fabs(p.xlo(v)), std::fabs(p.xup(v)));
}

// What the zeroing of the eigen-data may take from eigen-direction j's row: each eigenvector
// entry stored as 0 may have been up to 1e-10, which moves v_j'x by up to 1e-10 times the
// variable's size, and the shift solved with those entries by up to 1e-10 n times its size.
double directionSlack(const ZanCvxQuad& q, const Pass& p, int j) {
  const int n = q.nvars;
  double e = 0, shift = 0;
  bool zero = false;
  for (int i = 1; i <= n; ++i) {
    if (q.eigvec(i, j) == 0) e += 1e-10 * reachOf(q, p, i), zero = true;
    if (q.hasshift == 1) shift = std::max(shift, std::fabs(q.eshift(i)));
  }
  return zero ? e + 1e-10 * n * shift : 0.0;
}

void blockRows(int k, const ZanCvxQuad& q, const Pass& p) {
  double s = 0;
  if (!startValue(k, q, p, s)) return;
  if (q.hasshift == 1) s += q.qconst;
  // The negative eigenvalues stored as 0 leave out of the form up to their size times the
  // box's squared reach: the eigen-directions kept may take that much more.
  if (q.rrtype == 1 && q.zeroneg > 0) {
    double reach2 = 0;
    for (int i = 1; i <= q.nvars; ++i) reach2 += reachOf(q, p, i) * reachOf(q, p, i);
    if (!(reach2 < 1e20)) return;
    s += q.zeroneg * reach2;
  }
  // A form that cannot reach the side within the box gives no row; the other rows and the
  // LP decide the node.
  if (q.rrtype == 1 ? s < 0 : s > 0) return;
  const double R = std::sqrt(std::fabs(s));
  ZanSpace& z = zanspace;
  const int n = q.nvars;
  for (int j = 1; j <= n; ++j) {
    if (std::fabs(q.eigval(j)) < 1e-10) continue;
    const double d = R / std::sqrt(std::fabs(q.eigval(j))) + directionSlack(q, p, j);
    if (!(d < 1e20)) continue;
    const double c = q.hasshift == 1 ? q.eshift(j) : 0.0;
    ++z.mquad;
    z.iquad(z.mquad) = z.nequad + 1;
    for (int i = 1; i <= n; ++i) {
      ++z.nequad;
      z.jquad(z.nequad) = q.vars(i);
      z.aquad(z.nequad) = q.eigvec(i, j);
    }
    z.lrquad(z.mquad) = -d - c;
    z.urquad(z.mquad) = d - c;
  }
}

// The first call: types, node dependence, marks and completed squares of every block.
void firstCall(const Pass& p) {
  int maxn = 0;
  for (int k = 1; k <= cvx.nquad; ++k) maxn = std::max(maxn, block(k).nvars);
  if (!sizeRows(maxn, p)) {
    zancvxstruct::done = 0;
    releaseRows();
    return;
  }
  cvx.objstart = p.ialin(p.mlin) - 1;
  for (int k = 1; k <= cvx.nquad; ++k) {
    ZanCvxQuad& q = block(k);
    const int r = currentRow(q, p);
    zancvxqdwork.shiftlocq(k) = p.ialin(r) - p.ialin(1);
    q.rrtype = q.rrdirty = q.hasshift = q.defaux = 0;
    q.qconst = 0;
    const int off = objectiveBlock(k) ? cvx.objstart : 0;
    const int len = rowLength(r, p);
    for (int t = 1; t <= q.nterms; ++t) {
      const int e = off + q.lin(t) - p.ialin(r) + 1;
      // A term that is not where the build saw it leaves the block without rows.
      if (e < 1 || e > len || p.alin(off + q.lin(t)) != q.coef(t)) {
        q.rrtype = -1;
        break;
      }
      mark(k, e) = 1;
    }
  }
  for (int k = 1; k <= cvx.nquad; ++k) {
    ZanCvxQuad& q = block(k);
    const int type = q.rrtype == -1 ? 0 : zancvxdefinite_(k);
    q.rrtype = type == 0 ? -1 : type;
    if (type == 0) continue;
    if (q.row == cvx.nrows || q.row == p.mlin) {
      dirty(q);
    } else {
      for (int j = p.norig + 1; j <= p.n && q.defaux == 0; ++j)
        if (p.nlinvar(j) == 10 * q.row) q.defaux = 1;
      if (q.defaux == 1) dirty(q);
    }
    const int n = q.nvars;
    const bool strict = type == 1 ? q.eigval(1) > 1e-10 : q.eigval(n) < -1e-10;
    if (strict) {
      completeSquare(k, q, p);
    } else if (q.rrdirty == 0 && q.nterms < rowLength(currentRow(q, p), p)) {
      dirty(q);
    }
    // A block with zeroed negative eigenvalues allows for them on each node's box.
    if (q.rrdirty == 0 && type == 1 && q.zeroneg > 0) dirty(q);
    blockRows(k, q, p);
  }
  zancvxstruct::isfirst = 0;
}

}  // namespace

void zancvxqdrd_(const int& norig, const int& n, const Array1<double>& alin,
                 const Array1<int>& ialin, const Array1<int>& jalin, const int& mlin,
                 const Array1<double>& lrlin, const Array1<double>& urlin,
                 const Array1<double>& xlo, const Array1<double>& xup,
                 const Array1<int>& nlinvar, const double& infinity) {
  ZanSpace& z = zanspace;
  z.mquad = z.nequad = 0;
  if (cvx.nstatq == 0 || cvx.nquad == 0 || z.cvxequad == 0 || zancvxstruct::done == 0) return;
  if (zancvxstruct::isfirst == 0 && zancvxstruct::redo == 0) return;
  const Pass p{norig, n, mlin, alin, ialin, jalin, lrlin, urlin, xlo, xup, nlinvar, infinity};
  if (zancvxstruct::isfirst == 1) {
    firstCall(p);
    if (zancvxstruct::done == 0) return;
  } else {
    for (int k = 1; k <= cvx.nquad; ++k) {
      const ZanCvxQuad& q = block(k);
      if (q.rrtype >= 0 && q.rrdirty == 1) blockRows(k, q, p);
    }
  }
  if (z.iquad.size() >= z.mquad + 1) z.iquad(z.mquad + 1) = z.nequad + 1;
}

void zancvxqdfree_() { zancvxqdwork = {}; }
