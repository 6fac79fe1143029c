// The detector's copy of the problem: the rows that can matter for convexity (rows that hold
// an auxiliary variable or define one, and the objective), the term tables and the kind
// codes; then one-sided rows in upper form and equality rows relaxed through a free slack.
#include <algorithm>
#include <cmath>

#include "newsolver/convexity/zanisconvexparts.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/relax/cvx/zancvx.h"

namespace zanisconvex {

VarKind kindof(int v) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (v <= d.norig) return VarKind::kOriginal;
  const int code = d.nlinvar(v);
  if (code < 0) return VarKind::kRemoved;
  switch (code % 10) {
    case 0: return VarKind::kIntermediate;
    case 1: return VarKind::kLog;
    case 2: return VarKind::kPower;
    case 3: return VarKind::kMonomial;
    case 4: return VarKind::kBilinear;
    default: return VarKind::kRemoved;
  }
}

int termof(int v) { return zannlpisconvexstruct.nlinvar(v) / 10; }

int argumentof(int v) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int k = termof(v);
  switch (kindof(v)) {
    case VarKind::kLog: return d.logx(k);
    case VarKind::kPower: return d.powx(k);
    case VarKind::kMonomial: return d.monox(k);
    case VarKind::kOriginal:
    case VarKind::kIntermediate:
    case VarKind::kBilinear:
    case VarKind::kRemoved: return 0;
  }
  return 0;
}

void negaterow(int i) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int e = d.ialin(i); e < d.ialin(i + 1); ++e) d.alin(e) = -d.alin(e);
  const double lo = d.lr(i);
  d.lr(i) = -d.ur(i);
  d.ur(i) = -lo;
}

bool holdsaux(int i) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int last = d.ialin(i + 1) - 1;
  return last >= d.ialin(i) && d.jalin(last) > d.norig;
}

bool lowerside(int i) { return zannlpisconvexstruct.lr(i) > -kFar; }
bool upperside(int i) { return zannlpisconvexstruct.ur(i) < kFar; }

int monocurvature(double p, double xl, double xu) {
  int code = -2;
  zancvxisconvex_(1, p, xl, xu, code);
  int parity = 0;
  zancvxisodd_(p, parity);
  if (parity == 0 && std::fabs(p - 1) > kZero && xl < -kZero) return -2;
  return code;
}

bool fixedin(int j) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  const double tol = std::fabs(d.uc(j)) < 1 ? kZero : kZero * std::fabs(d.uc(j));
  return d.uc(j) - d.lc(j) <= tol;
}

bool live(int v) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  return d.mark(v) == 0 && d.markvars(v) == 0;
}

int squarebase(int v) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (v <= d.norig) return 0;
  const int k = termof(v);
  switch (kindof(v)) {
    case VarKind::kMonomial: return std::fabs(d.monop(k) - 2) <= kZero ? d.monox(k) : 0;
    case VarKind::kBilinear:
      return d.bilx(k) == d.bily(k) && d.bilw(k) >= d.bilx(k) ? d.bilx(k) : 0;
    case VarKind::kOriginal:
    case VarKind::kIntermediate:
    case VarKind::kLog:
    case VarKind::kPower:
    case VarKind::kRemoved: return 0;
  }
  return 0;
}

bool productof(int v, int& x, int& y) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (v <= d.norig || kindof(v) != VarKind::kBilinear) return false;
  const int k = termof(v);
  x = std::min(d.bilx(k), d.bily(k));
  y = std::max(d.bilx(k), d.bily(k));
  return x != y && d.bilw(k) >= y;
}

bool growint(Array1<int>& a, int need) {
  if (a.size() >= need) return true;
  if (a.size() == 0) return zanmem::zanchksizeint(a, need) == 0;
  int cap = std::max(a.size(), 1);
  while (cap < need) cap *= 2;
  return zanmem::zanresizeint(a, cap) == 0;
}

bool growreal(Array1<double>& a, int need) {
  if (a.size() >= need) return true;
  if (a.size() == 0) return zanmem::zanchksizereal(a, need) == 0;
  int cap = std::max(a.size(), 1);
  while (cap < need) cap *= 2;
  return zanmem::zanresizereal(a, cap) == 0;
}

int parity(double p) {
  int c = 0;
  zancvxisodd_(p, c);
  return c;
}

}  // namespace zanisconvex

namespace {

using namespace zanisconvex;

bool sizeint(Array1<int>& a, int n) { return zanmem::zanchksizeint(a, std::max(n, 1)) == 0; }
bool sizereal(Array1<double>& a, int n) { return zanmem::zanchksizereal(a, std::max(n, 1)) == 0; }

void fill(Array1<int>& a, int n, int v) {
  for (int i = 1; i <= n; ++i) a(i) = v;
}

// The caller's rows 1..H-1 that the copy keeps: rows of kind 4, rows that define an
// intermediate auxiliary, and ordinary constraint rows that hold an auxiliary. Linear rows,
// relaxation-only rows and the static relaxation rows stay out; the original variables of
// every row left out are marked in elsewhere.
bool selectrows(const ZanIsConvexInput& in, Array1<int>& kept, int& nkept) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (!sizeint(kept, in.m) || !sizeint(d.elsewhere, in.norig)) return false;
  fill(kept, in.m, 0);
  fill(d.elsewhere, in.norig, 0);
  for (int v = in.norig + 1; v <= in.n; ++v) {
    const int code = in.nlinvar(v);
    if (code > 0 && code % 10 == 0 && code / 10 < in.m) kept(code / 10) = 1;
  }
  nkept = 0;
  for (int i = 1; i < in.m; ++i) {
    const int beg = in.ialin(i), end = in.ialin(i + 1);
    if (i < in.H && kept(i) == 0) {
      const int kind = in.eqtype(i);
      const bool aux = end > beg && in.jalin(end - 1) > in.norig;
      if (kind == 4 || (aux && kind != 1 && kind != 3)) kept(i) = 1;
    }
    if (i >= in.H) kept(i) = 0;
    if (kept(i) == 1) {
      ++nkept;
      continue;
    }
    for (int e = beg; e < end; ++e)
      if (in.jalin(e) <= in.norig) d.elsewhere(in.jalin(e)) = 1;
  }
  return true;
}

bool copyrows(const ZanIsConvexInput& in, const Array1<int>& kept, int nkept) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  int nnz = in.ialin(in.m + 1) - in.ialin(in.m);
  for (int i = 1; i < in.m; ++i)
    if (kept(i) == 1) nnz += in.ialin(i + 1) - in.ialin(i);
  d.mlin = nkept + 1;
  if (!sizeint(d.ialin, d.mlin + 1) || !sizeint(d.jalin, nnz) || !sizereal(d.alin, nnz) ||
      !sizereal(d.lr, d.mlin) || !sizereal(d.ur, d.mlin) || !sizeint(d.eqtype, d.mlin))
    return false;
  int r = 0, e = 1;
  auto take = [&](int i, int kind) {
    ++r;
    d.ialin(r) = e;
    for (int k = in.ialin(i); k < in.ialin(i + 1); ++k, ++e)
      d.jalin(e) = in.jalin(k), d.alin(e) = in.alin(k);
    d.lr(r) = in.lr(i), d.ur(r) = in.ur(i), d.eqtype(r) = kind;
  };
  for (int i = 1; i < in.m; ++i)
    if (kept(i) == 1) take(i, in.eqtype(i));
  take(in.m, in.H >= 1 && in.eqtype.size() >= in.H ? in.eqtype(in.H) : 0);  // objective
  d.ialin(r + 1) = e;
  return true;
}

// Kind codes with every intermediate auxiliary's row renumbered to its place in the copy.
bool copycodes(const ZanIsConvexInput& in, const Array1<int>& kept) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (!sizeint(d.nlinvar, in.n) || !sizeint(d.mappv, in.n)) return false;
  Array1<int> place;
  if (!sizeint(place, in.m)) return false;
  int r = 0;
  for (int i = 1; i < in.m; ++i) place(i) = kept(i) == 1 ? ++r : 0;
  for (int v = 1; v <= in.n; ++v) {
    int code = in.nlinvar(v);
    if (v > in.norig && code > 0 && code % 10 == 0) code = 10 * place(code / 10);
    d.nlinvar(v) = code;
    d.mappv(v) = 1;
  }
  return true;
}

bool copyterms(const ZanIsConvexInput& in) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  d.mlog = in.mlog, d.mpow = in.mpow, d.mmono = in.mmono, d.mbil = in.mbil;
  if (!sizeint(d.logx, d.mlog) || !sizeint(d.logy, d.mlog) || !sizeint(d.powx, d.mpow) ||
      !sizeint(d.powy, d.mpow) || !sizereal(d.powp, d.mpow) || !sizeint(d.monox, d.mmono + 1) ||
      !sizeint(d.monoy, d.mmono + 1) || !sizereal(d.monop, d.mmono + 1) ||
      !sizeint(d.bilx, d.mbil + 1) || !sizeint(d.bily, d.mbil + 1) || !sizeint(d.bilw, d.mbil + 1))
    return false;
  for (int k = 1; k <= d.mlog; ++k) d.logx(k) = in.logx(k), d.logy(k) = in.logy(k);
  for (int k = 1; k <= d.mpow; ++k)
    d.powx(k) = in.powx(k), d.powy(k) = in.powy(k), d.powp(k) = in.powp(k);
  for (int k = 1; k <= d.mmono; ++k)
    d.monox(k) = in.monox(k), d.monoy(k) = in.monoy(k), d.monop(k) = in.monop(k);
  for (int k = 1; k <= d.mbil; ++k)
    d.bilx(k) = in.bilx(k), d.bily(k) = in.bily(k), d.bilw(k) = in.bilw(k);
  return true;
}

// The box, the marks and the lists of the class tests, sized once with the copy.
bool sizelists() {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  return sizereal(d.lc, d.n) && sizereal(d.uc, d.n) && sizeint(d.mark, d.n) &&
         sizeint(d.markvars, d.n) && sizeint(d.cccvlist, d.n) && sizeint(d.plist, d.n) &&
         sizeint(d.nlist, d.n) && sizeint(d.conclist, d.norig) && sizeint(d.auxeq, d.mlin) &&
         sizeint(d.eqlist, d.mlin) && sizeint(d.slackvar, d.norig) &&
         sizeint(d.slackside, d.norig);
}

// Original variables that may act as the slack of an equality row: continuous, no argument,
// factor or product of a term, in no row the copy left out.
void excludeterms(Array1<int>& count) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  auto out = [&](int v) {
    if (v >= 1 && v <= d.norig) count(v) = -1;
  };
  for (int k = 1; k <= d.mmono; ++k) out(d.monox(k)), out(d.monoy(k));
  for (int k = 1; k <= d.mpow; ++k) out(d.powx(k)), out(d.powy(k));
  for (int k = 1; k <= d.mlog; ++k) out(d.logx(k)), out(d.logy(k));
  for (int k = 1; k <= d.mbil; ++k) out(d.bilx(k)), out(d.bily(k)), out(d.bilw(k));
  for (int v = 1; v <= d.norig; ++v)
    if (d.nlinvar(v) != 0 || d.elsewhere(v) != 0) out(v);
}

bool definesaux(int i) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (d.eqtype(i) == 4) return true;
  const int last = d.ialin(i + 1) - 1;
  return last >= d.ialin(i) && d.jalin(last) > d.norig && d.nlinvar(d.jalin(last)) == 10 * i;
}

// Occurrences of the candidates in the rows with both sides: count, row and sign of the
// first one; a second occurrence excludes the variable.
void countoccurrences(Array1<int>& count, Array1<int>& row, Array1<int>& sign) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int i = 1; i < d.mlin; ++i) {
    if (!lowerside(i)) continue;
    const int beg = d.ialin(i), end = d.ialin(i + 1);
    if (definesaux(i))
      for (int e = beg; e < end - 1; ++e)
        if (d.jalin(e) <= d.norig) count(d.jalin(e)) = -1;
    for (int e = beg; e < end && d.jalin(e) <= d.norig; ++e) {
      const int v = d.jalin(e);
      if (count(v) < 0) continue;
      if (++count(v) == 1) row(v) = i, sign(v) = d.alin(e) > 0 ? 1 : -1;
      else count(v) = -1;
    }
  }
}

// Signs of a candidate in the objective and the one-sided rows: both signs exclude it, only
// non-positive ones reverse the side it relaxes.
void othersigns(int v, Array1<int>& count, Array1<int>& sign, Array1<int>& reversed) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  bool pos = false, nonpos = false;
  for (int i = 1; i <= d.mlin; ++i) {
    if (i < d.mlin && lowerside(i) && upperside(i)) continue;
    for (int e = d.ialin(i); e < d.ialin(i + 1) && d.jalin(e) <= v; ++e)
      if (d.jalin(e) == v) (d.alin(e) > 0 ? pos : nonpos) = true;
  }
  if (pos && nonpos) count(v) = -1;
  else if (nonpos) sign(v) = -sign(v), reversed(v) = 1;
}

}  // namespace

namespace {

// The caller's arrays hold what their counts promise; a problem that does not cannot be
// copied.
bool complete(const ZanIsConvexInput& in) {
  if (in.m < 1 || in.n < in.norig || in.ialin.size() < in.m + 1) return false;
  const int nnz = in.ialin(in.m + 1) - 1;
  return in.jalin.size() >= nnz && in.alin.size() >= nnz && in.lr.size() >= in.m &&
         in.ur.size() >= in.m && in.nlinvar.size() >= in.n && in.eqtype.size() >= in.H - 1 &&
         in.H <= in.m && in.logx.size() >= in.mlog && in.logy.size() >= in.mlog &&
         in.powx.size() >= in.mpow && in.powy.size() >= in.mpow && in.powp.size() >= in.mpow &&
         in.monox.size() >= in.mmono && in.monoy.size() >= in.mmono &&
         in.monop.size() >= in.mmono && in.bilx.size() >= in.mbil &&
         in.bily.size() >= in.mbil && in.bilw.size() >= in.mbil;
}

}  // namespace

void zannlpisconvexupdatestr_(const ZanIsConvexInput& in, int& ok) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  ok = 0;
  if (!complete(in)) return;
  d.n = in.n, d.norig = in.norig, d.callern = in.n;
  Array1<int> kept;
  int nkept = 0;
  if (!selectrows(in, kept, nkept) || !copyrows(in, kept, nkept) || !copycodes(in, kept) ||
      !copyterms(in) || !sizelists())
    return;
  d.nslack = 0;
  ok = 1;
}

void zannlpisconvexeq2ineq_(int flag) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int i = 1; i < d.mlin; ++i)
    if (lowerside(i) && !upperside(i)) negaterow(i);
  if (flag == 0) return;
  Array1<int> count, row, sign, reversed;
  if (!sizeint(count, d.norig) || !sizeint(row, d.norig) || !sizeint(sign, d.norig) ||
      !sizeint(reversed, d.norig))
    return;
  fill(count, d.norig, 0);
  fill(reversed, d.norig, 0);
  excludeterms(count);
  countoccurrences(count, row, sign);
  for (int v = 1; v <= d.norig; ++v)
    if (count(v) == 1) othersigns(v, count, sign, reversed);
  for (int v = 1; v <= d.norig; ++v) {
    if (count(v) != 1) continue;
    // The relaxed row is exact only while the slack can move without limit in the direction
    // that the objective and the other rows favour: down, or up when its sign was reversed.
    const int side = reversed(v) == 1 ? 1 : -1;
    if (side == -1 ? d.lc(v) > -kFar : d.uc(v) < kFar) continue;
    const int i = row(v);
    if (sign(v) == -1) d.lr(i) = -1e51;
    else d.ur(i) = 1e51;
    ++d.nslack;
    d.slackvar(d.nslack) = v, d.slackside(d.nslack) = side;
  }
}

bool zannlpisconvexslacksfree_() {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int k = 1; k <= d.nslack; ++k) {
    const int v = d.slackvar(k);
    if (d.slackside(k) == -1 ? d.lc(v) > -kFar : d.uc(v) < kFar) return false;
  }
  return true;
}

void zannlpisconvexdetectionfree_() {
  static_cast<ZanIsConvexCopy&>(zannlpisconvexstruct) = {};
  static_cast<ZanIsConvexQcp&>(zannlpisconvexstruct) = {};
  static_cast<ZanIsConvexBlocks&>(zannlpisconvexstruct) = {};
  // Without its copy no class test can run again: later requests answer from the stored
  // verdict, or "not proven".
  zannlpisconvexstruct.chosen = ConvexClass::kNone;
}
