// Expansion of the quadratic terms of intermediate auxiliaries in the list rows of the convex
// QCP test: a product or square of an auxiliary t defined by a row of original variables is
// multiplied out into elementary squares and products of those variables, the rows that
// held only squares are classified on the way, and the rewritten rows are sorted and merged.
// An expanded term leaves the copy: its auxiliary is marked removed and its table entry is
// no longer read.
#include <algorithm>
#include <cmath>
#include <vector>

#include "newsolver/convexity/zanisconvexqcp.h"
#include "newsolver/core/zanutil.h"

namespace {

using namespace zanisconvex;

struct Expansion {
  std::vector<int> cols;
  std::vector<double> coefs;
};

bool fixedhere(int v) { return !live(v); }
bool removed(int v) { return zannlpisconvexstruct.nlinvar(v) < 0; }

// The unfixed variables of the expression that intermediate t stands for, with their
// coefficients. The defining row reads sum a_i x_i + c t in [lr, ur], so t is an affine
// function of the x_i with coefficients -a_i / c; the constant does not enter a Hessian.
bool expression(int t, std::vector<int>& vars, std::vector<double>& coefs) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int i = termof(t), last = d.ialin(i + 1) - 1;
  vars.clear(), coefs.clear();
  if (last < d.ialin(i) || d.jalin(last) != t || std::fabs(d.alin(last)) < kZero) return false;
  const double c = d.alin(last);
  for (int e = d.ialin(i); e < last; ++e)
    if (!fixedhere(d.jalin(e))) vars.push_back(d.jalin(e)), coefs.push_back(-d.alin(e) / c);
  return true;
}

// The expression of v as a list: itself with coefficient 1, or an intermediate's expression.
bool factorlist(int v, std::vector<int>& vars, std::vector<double>& coefs) {
  if (v > zannlpisconvexstruct.norig && kindof(v) == VarKind::kIntermediate)
    return expression(v, vars, coefs);
  vars.assign(1, v), coefs.assign(1, 1.0);
  return true;
}

// One expansion entry a*b with coefficient c through the disaggregation.
bool addentry(Expansion& x, int a, int b, double c) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  int nb = 0, ns = 0, ok = 0;
  const int r = static_cast<int>(x.cols.size()) + 1;
  zannlpisconvexbildisagg_(a, b, nb, ns, r, 0, ok);
  if (ok == 0) return false;
  x.cols.push_back(d.inddsa(r));
  x.coefs.push_back(c);
  return true;
}

// Replaces the entry of column w in row i by g times the expansion (in its place).
bool rewrite(int i, int w, const Expansion& x) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  int at = 0;
  for (int e = d.ialin(i); e < d.ialin(i + 1) && at == 0; ++e)
    if (d.jalin(e) == w) at = e;
  if (at == 0) return true;
  const double g = d.alin(at);
  const int extra = static_cast<int>(x.cols.size()) - 1, nnz = d.ialin(d.mlin + 1) - 1;
  if (extra > 0 && (!growint(d.jalin, nnz + extra) || !growreal(d.alin, nnz + extra)))
    return false;
  std::vector<int> cols(static_cast<std::size_t>(nnz - at));
  std::vector<double> vals(cols.size());
  for (int e = at + 1; e <= nnz; ++e)
    cols[static_cast<std::size_t>(e - at - 1)] = d.jalin(e),
        vals[static_cast<std::size_t>(e - at - 1)] = d.alin(e);
  int e = at;
  for (std::size_t k = 0; k < x.cols.size(); ++k, ++e) d.jalin(e) = x.cols[k], d.alin(e) = g * x.coefs[k];
  for (std::size_t k = 0; k < cols.size(); ++k, ++e) d.jalin(e) = cols[k], d.alin(e) = vals[k];
  for (int r = i + 1; r <= d.mlin + 1; ++r) d.ialin(r) += extra;
  return true;
}

bool holds(int i, int w) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int e = d.ialin(i); e < d.ialin(i + 1); ++e)
    if (d.jalin(e) == w) return true;
  return false;
}

// Rewrites the list rows (open ones only when openonly) that hold w.
bool rewriterows(int w, const Expansion& x, bool openonly) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int l = 1; l <= d.numeq; ++l) {
    if (openonly && d.markconveq(l) != 0) continue;
    const int i = d.eqlist(l);
    if (!holds(i, w)) continue;
    if (!rewrite(i, w, x)) return false;
    d.markcons(l) = 1;
  }
  return true;
}

// The next live product with an intermediate factor, 0 when there is none.
int nextproduct() {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int k = 1; k <= d.mbil; ++k) {
    const int w = d.bilw(k);
    if (removed(w) || !live(w)) continue;
    if (d.bilx(k) > d.norig || d.bily(k) > d.norig) return k;
  }
  return 0;
}

bool expandproducts() {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int k = nextproduct(); k != 0; k = nextproduct()) {
    const int w = d.bilw(k);
    int lo = std::min(d.bilx(k), d.bily(k)), hi = std::max(d.bilx(k), d.bily(k));
    std::vector<int> va, vb;
    std::vector<double> ca, cb;
    if (!factorlist(lo, va, ca) || !factorlist(hi, vb, cb)) return false;
    Expansion x;
    for (std::size_t p = 0; p < va.size(); ++p)
      for (std::size_t q = 0; q < vb.size(); ++q)
        if (!addentry(x, va[p], vb[q], ca[p] * cb[q])) return false;
    if (x.cols.empty()) return false;  // every variable fixed: nothing to stand in for w
    if (!rewriterows(w, x, false)) return false;
    d.nlinvar(w) = -13;
  }
  return true;
}

// Must-fix variables of a row: the bases of its live squares, or for an intermediate base
// the unfixed variables of its expression; sign -1 takes only the negative squares.
void mustfix(int i, int sign, std::vector<int>& out) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int e = d.ialin(i); e < d.ialin(i + 1); ++e) {
    const int v = d.jalin(e), b = v > d.norig && live(v) ? squarebase(v) : 0;
    if (b == 0 || (sign < 0 && d.alin(e) >= 0)) continue;
    std::vector<int> vars;
    std::vector<double> coefs;
    if (!factorlist(b, vars, coefs)) continue;
    out.insert(out.end(), vars.begin(), vars.end());
  }
}

enum class Screen { kOpen, kConvex, kNonconvex };

// A row of squares only, with one negative square, no linear part and a nonpositive side,
// whose axis keeps its sign over the box of the first request: the axis bounds a norm.
bool signedcone(int i, int negbase) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (i == d.mlin || d.ur(i) >= 1e-16) return false;
  for (int e = d.ialin(i); e < d.ialin(i + 1); ++e) {
    const int v = d.jalin(e);
    if (v <= d.norig) return false;
    if (live(v) && squarebase(v) == 0) return false;
  }
  return d.lc(negbase) >= 0 || d.uc(negbase) <= 0;
}

Screen screen(int i, std::vector<int>& fix) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  int first = 0, x = 0, y = 0;
  bool pos = false, neg = false;
  for (int e = d.ialin(i); e < d.ialin(i + 1); ++e) {
    const int v = d.jalin(e);
    if (v <= d.norig || !live(v)) continue;
    if (productof(v, x, y)) return Screen::kOpen;
    if (squarebase(v) != 0 && first == 0) first = e;
    if (d.alin(e) > 0) pos = true;
    else if (d.alin(e) < 0) neg = true;
  }
  if (first == 0) return Screen::kOpen;
  fix.clear();
  if (d.alin(first) > 0 && !neg) return Screen::kConvex;
  if (d.alin(first) <= 0 && !pos) {
    mustfix(i, 0, fix);
    return Screen::kNonconvex;
  }
  std::fill(d.plist.data(), d.plist.data() + d.norig, 0);
  std::fill(d.nlist.data(), d.nlist.data() + d.norig, 0);
  int counter = 0, negbase = 0;
  for (int e = d.ialin(i); e < d.ialin(i + 1); ++e) {
    const int v = d.jalin(e), b = v > d.norig && live(v) ? squarebase(v) : 0;
    if (b == 0) continue;
    std::vector<int> vars;
    std::vector<double> coefs;
    if (!factorlist(b, vars, coefs)) return Screen::kOpen;
    const bool positive = d.alin(e) > 0;
    if (!positive) negbase = b;
    for (int u : vars) {
      if (u > d.norig) return Screen::kOpen;
      (positive ? d.plist : d.nlist)(u) = 1;
      if (!positive && b > d.norig) ++counter;
      if (d.plist(u) == 1 && d.nlist(u) == 1) return Screen::kOpen;
    }
  }
  if (counter == 1 && signedcone(i, negbase)) return Screen::kConvex;
  for (int u = 1; u <= d.norig; ++u)
    if (d.nlist(u) == 1) fix.push_back(u);
  return Screen::kNonconvex;
}

// Phase 2: the rows of squares only. false when the must-fix set covers every free variable.
bool screenrows(int nfree, int& result) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  std::vector<int> fix;
  for (int l = 1; l <= d.numeq; ++l) {
    const Screen s = screen(d.eqlist(l), fix);
    if (s == Screen::kOpen) continue;
    if (s == Screen::kConvex) {
      d.markconveq(l) = 1, ++d.conv;
    } else {
      d.markconveq(l) = -1, ++d.noncv;
      if (!addmustfix(l, fix, nfree)) return result = -1, false;
    }
    if (d.conv == d.numeq) return result = 2, false;
    if (d.conv + d.noncv == d.numeq) return true;
  }
  return true;
}

// True when a classified list row holds y.
bool inclassified(int y) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int l = 1; l <= d.numeq; ++l)
    if (d.markconveq(l) != 0 && holds(d.eqlist(l), y)) return true;
  return false;
}

bool inopen(int y) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int l = 1; l <= d.numeq; ++l)
    if (d.markconveq(l) == 0 && holds(d.eqlist(l), y)) return true;
  return false;
}

// Phase 3: squares of intermediates in open rows.
bool expandsquares() {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int k = 1; k <= d.mmono; ++k) {
    const int y = d.monoy(k), t = d.monox(k);
    if (removed(y) || !live(y) || t <= d.norig || kindof(t) != VarKind::kIntermediate) continue;
    if (!inopen(y)) continue;
    std::vector<int> vars;
    std::vector<double> a;
    if (!expression(t, vars, a)) return false;
    const int before = d.mmono;
    Expansion x;
    for (std::size_t p = 0; p < vars.size(); ++p)
      for (std::size_t q = p; q < vars.size(); ++q)
        if (!addentry(x, vars[p], vars[q], p == q ? a[p] * a[p] : 2 * a[p] * a[q])) return false;
    if (x.cols.empty()) continue;
    if (!rewriterows(y, x, true)) return false;
    if (!inclassified(y)) d.nlinvar(y) = -13;
    k += d.mmono - before;  // the squares created went first
  }
  return true;
}

// Phase 4: rewritten rows in increasing column order, equal columns merged, and in a row
// where a merge happened the entries that cancelled removed.
bool tidy() {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int l = 1; l <= d.numeq; ++l)
    if (d.markcons(l) == 1 && !tidyrow(d.eqlist(l))) return false;
  return true;
}

bool expandable() {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (nextproduct() != 0) return true;
  for (int k = 1; k <= d.mmono; ++k)
    if (!removed(d.monoy(k)) && live(d.monoy(k)) && d.monox(k) > d.norig) return true;
  return false;
}

}  // namespace

void zannlpisconvexqcprf_(int nfree, int nm, int& result) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (!expandable()) {
    if (livesquares() <= nm) result = -1;
    return;
  }
  if (!growint(d.markcons, d.numeq)) return void(result = -1);
  for (int l = 1; l <= d.numeq; ++l) d.markcons(l) = 0;
  if (!expandproducts()) return void(result = -1);
  if (!screenrows(nfree, result)) return;
  if (d.conv + d.noncv < d.numeq) {
    if (!expandsquares()) return void(result = -1);
    if (livesquares() <= nm) result = -1;
  }
  if (!tidy()) result = -1;
}
