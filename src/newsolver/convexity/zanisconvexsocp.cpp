// SOCP class: every nonlinear row is a sum of Euclidean norms plus a linear part bounded
// above, or a difference of squares bounded above by a nonpositive number whose negative
// square is that of a one-signed affine axis; decided from the copy's structure and, for the
// axes, the box of the request.
#include <cmath>

#include "newsolver/convexity/zanisconvexparts.h"
#include "newsolver/convexity/zanisconvexpsd.h"

namespace {

using namespace zanisconvex;

bool isexponent(int v, double p) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  return kindof(v) == VarKind::kMonomial && std::fabs(d.monop(termof(v)) - p) <= kZero;
}
bool issquare(int v) { return isexponent(v, 2); }
bool isroot(int v) { return isexponent(v, 0.5); }

// The coefficient c of entry v counts as negative below -1e-8, and for a square also below
// 0 where the reach of its base on the box makes the form fall measurably below zero.
bool negativeentry(int v, double c) {
  if (c < -kZero) return true;
  if (!(c < 0) || !issquare(v)) return false;
  bool onbox = false;
  return negativeonbox(c, 0.0, squaredreach(zannlpisconvexstruct.monox(termof(v))), onbox);
}

bool exponentsfit() {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int k = 1; k <= d.mmono; ++k) {
    const double p = d.monop(k);
    if (std::fabs(p - 2) > kZero && std::fabs(p - 0.5) > kZero) return false;
    const int x = d.monox(k);
    if (x > d.norig && kindof(x) == VarKind::kMonomial) return false;
  }
  return true;
}

void markdefinitions() {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int i = 1; i <= d.mlin; ++i) d.auxeq(i) = 0;
  d.naux = 0;
  for (int v = d.norig + 1; v <= d.n; ++v)
    if (kindof(v) == VarKind::kIntermediate && termof(v) >= 1 && termof(v) <= d.mlin) {
      d.auxeq(termof(v)) = 1;
      ++d.naux;
    }
}

// A definition row is linear (original entries only) or a nonnegative sum of squares.
bool definitionsfit() {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int i = 1; i < d.mlin; ++i) {
    if (d.auxeq(i) == 0) continue;
    const int beg = d.ialin(i), last = d.ialin(i + 1) - 1;
    if (last <= beg) continue;
    const bool linear = d.jalin(beg) <= d.norig;
    for (int e = beg; e < last; ++e) {
      const int v = d.jalin(e);
      if (linear ? v > d.norig : (negativeentry(v, d.alin(e)) || !issquare(v))) return false;
    }
  }
  return true;
}

// The row that defines intermediate auxiliary v, or 0.
int definition(int v) {
  return kindof(v) == VarKind::kIntermediate ? termof(v) : 0;
}

bool linearaux(int v) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int i = definition(v);
  return i >= 1 && d.jalin(d.ialin(i)) <= d.norig;
}

// A square root is a norm only over w = (sum of nonnegative multiples of squares) + c with
// c >= 0: the defining row a's + cw w = r needs cw < 0 and r <= 0. Over a linear expression
// or an original variable it is concave.
bool normargument(int root) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int w = d.monox(termof(root));
  const int i = definition(w);
  if (i < 1 || linearaux(w)) return false;
  const int last = d.ialin(i + 1) - 1;
  if (d.jalin(last) != w || d.alin(last) >= 0) return false;
  if (!lowerside(i) || !upperside(i) || std::fabs(d.lr(i) - d.ur(i)) > kZero) return false;
  return d.ur(i) <= 0;
}

// The axis t of a cone row's negative square t^2: affine (original, or a linear
// intermediate auxiliary) and of one sign over the box, so that the row is ||.|| <= |t|
// over a half-space, not a double cone.
bool axisfits(int square) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int t = d.monox(termof(square));
  if (t > d.norig && !linearaux(t)) return false;
  d.socpsigned = 1;
  return d.lc(t) >= 0 || d.uc(t) <= 0;
}

void listrows() {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  d.numeq = 0;
  for (int i = 1; i < d.mlin; ++i) {
    if ((lowerside(i) && upperside(i)) || !holdsaux(i)) continue;
    d.eqlist(++d.numeq) = i;
    if (lowerside(i)) negaterow(i);
  }
  if (holdsaux(d.mlin)) d.eqlist(++d.numeq) = d.mlin;
}

bool rowfits(int i) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  bool cone = d.ur(i) <= kZero && i != d.mlin;
  bool norm = true, negative = false;
  for (int e = d.ialin(i); e < d.ialin(i + 1); ++e) {
    const int v = d.jalin(e);
    if (v <= d.norig) {
      if (!norm) return false;
      cone = false;
    } else {
      if (negativeentry(v, d.alin(e))) {
        if (!cone || negative || !issquare(v) || !axisfits(v)) return false;
        norm = false, negative = true;
      }
      if (kindof(v) != VarKind::kMonomial) return false;
      if (isroot(v)) {
        if (!normargument(v)) return false;
        cone = false;
      } else {
        norm = false;
      }
    }
    if (!cone && !norm) return false;
  }
  return true;
}

}  // namespace

void zannlpisconvexissocp_(int& socp1) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  socp1 = 0;
  d.socpsigned = 0;
  if (!exponentsfit()) return;
  markdefinitions();
  for (int i = 1; i <= d.mlin; ++i)
    if (d.auxeq(i) == 0 && i < d.mlin && lowerside(i) && upperside(i) && holdsaux(i)) return;
  if (!definitionsfit()) return;
  listrows();
  for (int k = 1; k <= d.numeq; ++k)
    if (!rowfits(d.eqlist(k))) return;
  socp1 = 1;
}
