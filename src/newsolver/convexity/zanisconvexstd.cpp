// Standard NLP proof: every row of the copy that holds a nonlinear term must be convex on
// the side that bounds it (an equality or range row affine), and the objective convex, as
// functions of the original variables over the request's box. Curvatures come from the
// composition rules, the products and the quadratic forms; variables fixed by the box make
// their terms constants.
#include <cmath>

#include "newsolver/convexity/zanisconvexparts.h"
#include "newsolver/core/zanmem.h"

namespace {

using namespace zanisconvex;

bool sizeint(Array1<int>& a, int n) { return zanmem::zanchksizeint(a, std::max(n, 1)) == 0; }

// An auxiliary whose arguments are all fixed is fixed too.
bool argumentsfixed(int v) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  switch (kindof(v)) {
    case VarKind::kLog:
    case VarKind::kPower:
    case VarKind::kMonomial: return fixedvar(argumentof(v));
    case VarKind::kBilinear: {
      const int k = bilterm(v);
      if (k == 0) return false;
      return fixedvar(std::min(d.bilx(k), d.bilw(k))) && fixedvar(d.bily(k));
    }
    case VarKind::kIntermediate: {
      const int r = termof(v);
      if (r < 1 || r >= d.mlin) return false;
      for (int e = d.ialin(r); e < d.ialin(r + 1) - 1; ++e)
        if (!fixedvar(d.jalin(e))) return false;
      return true;
    }
    case VarKind::kOriginal:
    case VarKind::kRemoved: return false;
  }
  return false;
}

// Fixings of the request: original variables of a negligible range, then the auxiliaries
// over them. Returns the number of free original arguments of nonlinear terms.
int fixings() {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  int free = 0;
  for (int j = 1; j <= d.n; ++j) d.markvars(j) = 0, d.cstate(j) = 0, d.mark(j) = 0;
  for (int j = 1; j <= d.norig; ++j) {
    if (fixedin(j)) d.markvars(j) = 1;
    else if (d.nlinvar(j) == -19) ++free;
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (int v = d.norig + 1; v <= d.n; ++v)
      if (d.markvars(v) == 0 && argumentsfixed(v)) d.markvars(v) = 1, changed = true;
  }
  return free;
}

bool termsfixed() {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int v = d.norig + 1; v <= d.n; ++v) {
    const VarKind k = kindof(v);
    if (k != VarKind::kIntermediate && k != VarKind::kRemoved && d.markvars(v) == 0) return false;
  }
  return true;
}

// Row i (listed: holds a nonlinear term, defines no auxiliary) is convex on its bounded side.
bool rowholds(int i) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int c = sumcurvature(i, d.ialin(i), d.ialin(i + 1), 1.0);
  if (c == kUnknownCurv) return false;
  if (i == d.mlin) return c != kConcaveCurv;
  const bool lo = lowerside(i), up = upperside(i);
  if (lo && up) return c == kLinCurv;  // a nonlinear equality or range row is never convex
  if (up && c == kConcaveCurv) return false;
  if (lo && c == kConvexCurv) return false;
  return true;
}

}  // namespace

void zannlpisconvexallocatestdnlp2_(int& ok) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  ok = sizeint(d.convtype, d.n) && sizeint(d.monotype, d.n) && sizeint(d.xarg, d.n) &&
               sizeint(d.cstate, d.n) && sizeint(d.mark, d.n) && sizeint(d.markvars, d.n) &&
               sizeint(d.rowquad, d.mlin) && sizeint(d.spl, d.mmono + 1) &&
               zanmem::zanchksizereal(d.lc, std::max(d.n, 1)) == 0 &&
               zanmem::zanchksizereal(d.uc, std::max(d.n, 1)) == 0
           ? 1
           : 0;
  if (ok == 0) return;
  for (int i = 1; i <= d.mlin; ++i) d.rowquad(i) = 0;
}

void zannlpisconvexstdnlp_(int, int, int& result) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  result = 0;
  if (fixings() == 0 || termsfixed()) {
    result = 1;
    return;
  }
  d.typ1 = 0;
  for (int v = d.norig + 1; v <= d.n; ++v) d.xarg(v) = 0, d.monotype(v) = 0;
  for (int i = 1; i <= d.mlin; ++i) {
    if (i < d.mlin && d.auxeq(i) == 1) continue;
    if (d.ialin(i + 1) == d.ialin(i) || !holdsaux(i)) continue;
    if (!rowholds(i)) return;
  }
  result = 3;
}
