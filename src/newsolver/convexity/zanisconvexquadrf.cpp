// Quadratic reformulation of the detector's copy: a square or product of intermediate
// auxiliaries that stand for affine expressions of original variables is multiplied out, in
// the one-sided rows where it occurs, into squares and products of the original variables,
// so that the quadratic-form test sees the whole form. A product is expanded wherever it
// occurs; a square only in the rows where other quadratic terms share its variables (a
// square alone is convex as it stands). The rows changed are put back in increasing column
// order with equal columns merged.
//
// An intermediate t is defined by an equality row sum a_i x_i + c t = s, so
// t = sum (-a_i / c) x_i + s / c; the expansion is exact: the linear terms that the constant
// brings go into the row, and the constant part moves to the row's finite side.
#include <algorithm>
#include <cmath>
#include <vector>

#include "newsolver/convexity/zanisconvexparts.h"
#include "newsolver/core/zanutil.h"

namespace {

using namespace zanisconvex;

// Exponents within this distance of 2 make a square.
constexpr double kSquareTol = 1e-8;
// Coefficients below this magnitude left by a merge are dropped.
constexpr double kCancelled = 1e-16;

// A row with an infinite side; the objective row counts as one whatever sides the caller's
// relaxation gives it (it is minimised, not bounded).
bool infiniteside(int i) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  return i == d.mlin || d.lr(i) <= -kFar || d.ur(i) >= kFar;
}

// Rows that an expansion may rewrite: neither the definition of an intermediate nor a
// two-sided row.
bool rewritable(int i) { return zannlpisconvexstruct.auxeq(i) != 1 && infiniteside(i); }

bool square(int k) { return std::fabs(zannlpisconvexstruct.monop(k) - 2) <= kSquareTol; }

// An affine expression of original variables: sum coefs_k cols_k + constant.
struct Affine {
  std::vector<int> cols;
  std::vector<double> coefs;
  double constant = 0;
};

// The expression that intermediate t stands for; false when t is no intermediate, its row
// holds an auxiliary before t, or the row does not determine t (not an equality, or t's
// coefficient negligible).
bool affineof(int t, Affine& a) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (t <= d.norig || kindof(t) != VarKind::kIntermediate) return false;
  const int r = termof(t);
  if (r < 1 || r >= d.mlin) return false;
  const int last = d.ialin(r + 1) - 1;
  if (last < d.ialin(r) || d.jalin(last) != t) return false;
  double scale = 0, constant = 0;
  if (!intermediateform(r, scale, constant)) return false;
  a = Affine{};
  for (int e = d.ialin(r); e < last; ++e) {
    if (d.jalin(e) > d.norig) return false;
    a.cols.push_back(d.jalin(e)), a.coefs.push_back(scale * d.alin(e));
  }
  a.constant = constant;
  return true;
}

// An original variable v as the expression 1*v.
Affine single(int v) {
  Affine a;
  a.cols.assign(1, v), a.coefs.assign(1, 1.0);
  return a;
}

bool expandableproduct(int k) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int lo = std::min(d.bilx(k), d.bily(k)), hi = std::max(d.bilx(k), d.bily(k));
  Affine a;
  if (d.bilw(k) < hi || !affineof(hi, a)) return false;
  return lo <= d.norig || affineof(lo, a);
}

bool expandablesquare(int k) {
  Affine a;
  return square(k) && affineof(zannlpisconvexstruct.monox(k), a);
}

// Phase 1: marks the products and squares of intermediates met in the one-sided rows that
// hold an auxiliary. True when some term is to be expanded or examined.
bool selectterms() {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int k = 1; k <= d.mmono; ++k) d.markmono(k) = 0;
  for (int k = 1; k <= d.mbil; ++k) d.markbil(k) = 0;
  bool any = false;
  for (int i = 1; i <= d.mlin; ++i) {
    if (d.auxeq(i) == 1 || !holdsaux(i) || !infiniteside(i)) continue;
    for (int e = d.ialin(i); e < d.ialin(i + 1); ++e) {
      const int v = d.jalin(e);
      if (v <= d.norig) continue;
      const VarKind kind = kindof(v);
      const int k = termof(v);
      if (kind == VarKind::kBilinear && k >= 1 && k <= d.mbil && d.markbil(k) == 0) {
        d.markbil(k) = expandableproduct(k) ? 1 : -1;
        any = any || d.markbil(k) == 1;
      } else if (kind == VarKind::kMonomial && k >= 1 && k <= d.mmono && d.markmono(k) == 0) {
        d.markmono(k) = expandablesquare(k) ? 1 : -1;
        any = any || d.markmono(k) == 1;
      }
    }
  }
  return any;
}

// The expansion in progress: quadratic and linear entries in inddsa/cfdsa(1..count) and the
// constant part.
struct Expansion {
  int count = 0;
  double constant = 0;
  int newbil = 0, newsq = 0;
};

// Appends the entry c * x_a * x_b, its variable from the disaggregation.
bool addproduct(Expansion& x, int a, int b, double c) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int r = x.count + 1;
  if (!growreal(d.cfdsa, r)) return false;
  int ok = 0;
  zannlpisconvexbildisagg_(a, b, x.newbil, x.newsq, r, 1, ok);
  if (ok == 0) return false;
  d.cfdsa(r) = c;
  x.count = r;
  return true;
}

// Appends the linear entry c * x_v.
bool addlinear(Expansion& x, int v, double c) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int r = x.count + 1;
  if (c == 0) return true;
  if (!growint(d.inddsa, r) || !growreal(d.cfdsa, r)) return false;
  d.inddsa(r) = v, d.cfdsa(r) = c;
  x.count = r;
  return true;
}

// (A + a0)(B + b0) = AB + b0 A + a0 B + a0 b0.
bool expandproduct(const Affine& a, const Affine& b, Expansion& x) {
  for (std::size_t p = 0; p < a.cols.size(); ++p)
    for (std::size_t q = 0; q < b.cols.size(); ++q)
      if (!addproduct(x, a.cols[p], b.cols[q], a.coefs[p] * b.coefs[q])) return false;
  for (std::size_t p = 0; p < a.cols.size(); ++p)
    if (!addlinear(x, a.cols[p], b.constant * a.coefs[p])) return false;
  for (std::size_t q = 0; q < b.cols.size(); ++q)
    if (!addlinear(x, b.cols[q], a.constant * b.coefs[q])) return false;
  x.constant = a.constant * b.constant;
  return true;
}

// (A + a0)^2 = sum of alpha^2 x_a^2 and 2 alpha beta x_a x_b (b after a) + 2 a0 A + a0^2.
bool expandsquare(const Affine& a, Expansion& x) {
  const std::size_t m = a.cols.size();
  for (std::size_t p = 0; p < m; ++p)
    for (std::size_t q = p; q < m; ++q)
      if (!addproduct(x, a.cols[p], a.cols[q],
                      p == q ? a.coefs[p] * a.coefs[p] : 2 * a.coefs[p] * a.coefs[q]))
        return false;
  for (std::size_t p = 0; p < m; ++p)
    if (!addlinear(x, a.cols[p], 2 * a.constant * a.coefs[p])) return false;
  x.constant = a.constant * a.constant;
  return true;
}

int entryof(int i, int w) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int e = d.ialin(i); e < d.ialin(i + 1); ++e)
    if (d.jalin(e) == w) return e;
  return 0;
}

// Replaces the entry of w in row i (coefficient g) by g times the expansion, in its place;
// g times the constant part moves to the row's finite sides.
bool replace(int i, int w, const Expansion& x) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int at = entryof(i, w);
  if (at == 0) return true;
  const double g = d.alin(at);
  const int extra = x.count - 1, nnz = d.ialin(d.mlin + 1) - 1;
  if (extra > 0 && (!growint(d.jalin, nnz + extra) || !growreal(d.alin, nnz + extra)))
    return false;
  for (int e = nnz; e > at && extra > 0; --e)
    d.jalin(e + extra) = d.jalin(e), d.alin(e + extra) = d.alin(e);
  for (int k = 1; k <= x.count; ++k) d.jalin(at + k - 1) = d.inddsa(k), d.alin(at + k - 1) = g * d.cfdsa(k);
  for (int r = i + 1; r <= d.mlin + 1; ++r) d.ialin(r) += extra;
  if (d.lr(i) > -kFar) d.lr(i) -= g * x.constant;
  if (d.ur(i) < kFar) d.ur(i) -= g * x.constant;
  d.markcons(i) = 1;
  return true;
}

// Phase 2: every marked product, in every rewritable row. New products go first in the
// table, so the visit skips them.
bool products() {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int u = 1; u <= d.mbil;) {
    if (d.markbil(u) != 1) {
      ++u;
      continue;
    }
    const int w = d.bilw(u);
    const int lo = std::min(d.bilx(u), d.bily(u)), hi = std::max(d.bilx(u), d.bily(u));
    Affine a, b;
    if (lo <= d.norig) a = single(lo);
    else if (!affineof(lo, a)) return false;
    if (!affineof(hi, b)) return false;
    Expansion x;
    if (!expandproduct(a, b, x)) return false;
    if (x.count > 0)
      for (int i = 1; i <= d.mlin; ++i)
        if (rewritable(i) && !replace(i, w, x)) return false;
    u += x.newbil + 1;
  }
  return true;
}

bool incols(const std::vector<int>& cols, int v) {
  for (int c : cols)
    if (c == v) return true;
  return false;
}

// True when another entry of row i shares variables of cols with the square of entry ey: a
// square of the opposite (or zero) sign over a variable of cols or over an examined
// intermediate that shares one, or a product of original variables with a factor in cols.
bool sharesquadratic(int i, int ey, const std::vector<int>& cols) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  const double gy = d.alin(ey);
  for (int e = d.ialin(i); e < d.ialin(i + 1); ++e) {
    const int v = d.jalin(e);
    if (e == ey || v <= d.norig) continue;
    const int k = termof(v);
    if (kindof(v) == VarKind::kMonomial && k >= 1 && k <= d.mmono && square(k)) {
      if (gy >= 0 ? d.alin(e) > 0 : d.alin(e) < 0) continue;
      const int x = d.monox(k);
      if (x <= d.norig) {
        if (incols(cols, x)) return true;
        continue;
      }
      Affine other;
      if (d.markmono(k) != 1 || !affineof(x, other)) continue;
      for (int c : other.cols)
        if (incols(cols, c)) return true;
    } else if (kindof(v) == VarKind::kBilinear && k >= 1 && k <= d.mbil) {
      const int a = d.bilx(k), b = d.bily(k);
      if (d.bilw(k) == v && v >= std::max(a, b) && std::max(a, b) <= d.norig &&
          (incols(cols, a) || incols(cols, b)))
        return true;
    }
  }
  return false;
}

// Phase 3: every examined square, in the rows where it meets other quadratic terms of its
// variables; elsewhere it stays.
bool squares() {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  std::vector<int> flagged;
  for (int v = 1; v <= d.mmono;) {
    if (d.markmono(v) != 1) {
      ++v;
      continue;
    }
    const int y = d.monoy(v);
    Affine a;
    if (!affineof(d.monox(v), a)) return false;
    flagged.clear();
    for (int i = 1; i <= d.mlin; ++i) {
      if (d.auxeq(i) == 1) continue;
      const int ey = entryof(i, y);
      if (ey != 0 && sharesquadratic(i, ey, a.cols)) flagged.push_back(i);
    }
    if (flagged.empty()) {
      ++v;
      continue;
    }
    Expansion x;
    if (!expandsquare(a, x)) return false;
    if (x.count > 0)
      for (int i : flagged)
        if (!replace(i, y, x)) return false;
    v += x.newsq + 1;
  }
  return true;
}

bool sizemarks() {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  return growint(d.markmono, d.mmono + 1) && growint(d.markbil, d.mbil + 1) &&
         growint(d.markcons, d.mlin) && growint(d.inddsa, 1) && growreal(d.cfdsa, 1);
}

}  // namespace

void zannlpisconvexquadrf_(int& ok) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  ok = 0;
  if (!sizemarks()) return;
  if (!selectterms()) {
    ok = 1;
    return;
  }
  for (int i = 1; i <= d.mlin; ++i) d.markcons(i) = 0;
  if (!products() || !squares()) return;
  for (int i = 1; i <= d.mlin; ++i)
    if (d.markcons(i) == 1 && !tidyrow(i)) return;
  ok = 1;
}

namespace zanisconvex {

bool tidyrow(int i) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int beg = d.ialin(i), len = d.ialin(i + 1) - beg;
  if (len < 1) return true;
  Array1<int> key, perm;
  if (!growint(key, len) || !growint(perm, len)) return false;
  for (int k = 1; k <= len; ++k) key(k) = d.jalin(beg + k - 1), perm(k) = k;
  int status = 0;
  zansortincint_(key, perm, len, status);
  if (status != 0) return false;
  std::vector<int> cols;
  std::vector<double> vals;
  bool merged = false;
  for (int k = 1; k <= len; ++k) {
    const int c = key(perm(k));
    const double a = d.alin(beg + perm(k) - 1);
    if (!cols.empty() && cols.back() == c) vals.back() += a, merged = true;
    else cols.push_back(c), vals.push_back(a);
  }
  int kept = 0;
  for (std::size_t k = 0; k < cols.size(); ++k) {
    if (merged && std::fabs(vals[k]) < kCancelled) continue;
    d.jalin(beg + kept) = cols[k], d.alin(beg + kept) = vals[k];
    ++kept;
  }
  const int shrink = len - kept, nnz = d.ialin(d.mlin + 1) - 1;
  for (int e = beg + len; e <= nnz; ++e) d.jalin(e - shrink) = d.jalin(e), d.alin(e - shrink) = d.alin(e);
  for (int r = i + 1; r <= d.mlin + 1; ++r) d.ialin(r) -= shrink;
  return true;
}

}  // namespace zanisconvex
