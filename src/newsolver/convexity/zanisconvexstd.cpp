// Standard NLP proof: every row of the copy that holds a nonlinear term must be convex on
// the side that bounds it (an equality or range row affine), and the objective convex, as
// functions of the original variables over the request's box. Curvatures come from the
// composition rules, the products and the quadratic blocks; variables fixed by the box make
// their terms constants.
//
// The first request judges each nonlinear entry of those rows once: proven (it enters its row
// convexly over the box, and so over every box inside it), wrong (it enters nonconvexly
// whatever the bounds, so only fixing its variables helps) or open (its curvature rests on
// the bounds). The free original variables under the wrong entries make the must-fix list:
// when it holds every free nonlinear original variable, only a box that fixes them all could
// be convex, and the proof gives up for good. An open entry that is an odd power of an
// original variable across zero puts a sign condition on that variable. A later request whose
// box lies inside the judged one then needs only that every wrong entry is linear in its box,
// that the sign conditions hold, and that the open entries are proven over its box; a request
// at the root keeps what it proves for the requests below it.
#include <cmath>
#include <vector>

#include "newsolver/convexity/zanisconvexparts.h"
#include "newsolver/core/zanmem.h"

namespace {

using namespace zanisconvex;

constexpr int kProven = 1, kWrong = -1, kOpen = -2;
// What a row asks of its entries.
constexpr int kAnyCurv = 3;  // no finite side: nothing

constexpr int kGaveUp = static_cast<int>(ConvexVerdict::kGaveUp);
constexpr int kLinear = static_cast<int>(ConvexVerdict::kLinear);
constexpr int kConvex = static_cast<int>(ConvexVerdict::kConvex);

bool sizeint(Array1<int>& a, int n) { return zanmem::zanchksizeint(a, std::max(n, 1)) == 0; }
bool sizereal(Array1<double>& a, int n) {
  return zanmem::zanchksizereal(a, std::max(n, 1)) == 0;
}

int flip(int c) {
  if (c == kConvexCurv) return kConcaveCurv;
  if (c == kConcaveCurv) return kConvexCurv;
  return c;
}

// An auxiliary whose arguments are all fixed is fixed too.
bool argumentsfixed(int v) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  switch (kindof(v)) {
    case VarKind::kLog:
    case VarKind::kPower:
    case VarKind::kMonomial: return !live(argumentof(v));
    case VarKind::kBilinear: {
      const int k = bilterm(v);
      if (k == 0) return false;
      return !live(std::min(d.bilx(k), d.bilw(k))) && !live(d.bily(k));
    }
    case VarKind::kIntermediate: {
      const int r = termof(v);
      if (r < 1 || r >= d.mlin) return false;
      for (int e = d.ialin(r); e < d.ialin(r + 1) - 1; ++e)
        if (live(d.jalin(e))) return false;
      return true;
    }
    case VarKind::kOriginal:
    case VarKind::kRemoved: return false;
  }
  return false;
}

// Fixings of the request: original variables of a negligible range, then the auxiliaries
// over them; the request's curvatures are cleared. Returns the number of free original
// arguments of nonlinear terms.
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
  d.typ1 = 0;
  for (int v = d.norig + 1; v <= d.n; ++v) d.xarg(v) = 0, d.monotype(v) = 0;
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

// Rows whose nonlinear entries are judged: they hold an auxiliary and define none; the
// objective last.
void listrows() {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  d.numeq = 0;
  for (int i = 1; i <= d.mlin; ++i) {
    if (i < d.mlin && d.auxeq(i) == 1) continue;
    if (d.ialin(i + 1) == d.ialin(i) || !holdsaux(i)) continue;
    d.eqlist(++d.numeq) = i;
  }
}

// What row i asks of each entry: convex (an upper side, or the objective), concave (a lower
// side only), linear (both sides: a nonlinear equality or range row is never convex).
int wanted(int i) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (i == d.mlin) return kConvexCurv;
  const bool lo = lowerside(i), up = upperside(i);
  if (lo && up) return kLinCurv;
  if (up) return kConvexCurv;
  return lo ? kConcaveCurv : kAnyCurv;
}

// Entry e of a listed row takes part in the judgement: a free auxiliary with a coefficient.
bool judged(int e) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int v = d.jalin(e);
  return v > d.norig && live(v) && std::fabs(d.alin(e)) >= 1e-12;
}

// Curvature of entry e of row i, its coefficient applied, over this request's box.
int entrycurvature(int i, int e) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (quadterm(e)) {
    const int q = quadmark(i, e);
    if (q == kConvexCurv || q == kConcaveCurv) return q;  // the block holds the coefficients
  }
  const int f = curvatureof(d.jalin(e));
  return d.alin(e) > 0 ? f : flip(f);
}

bool meets(int c, int want) { return want == kAnyCurv || c == kLinCurv || c == want; }

// An entry that fails its row at a box: wrong when no smaller box can help short of making
// it linear (a nonlinear entry of a two-sided row, the opposite curvature, a product of two
// linear factors outside a semidefinite block), otherwise open.
int failmark(int c, int want, int v) {
  if (want == kLinCurv || c == flip(want)) return kWrong;
  int x = 0, y = 0;
  if (productof(v, x, y) && linearvar(x) && linearvar(y)) return kWrong;
  return kOpen;
}

// Puts the free original variables under auxiliary v on the must-fix list; false (and
// result -1) when the list then holds limit variables.
bool zannlpisconvexfindvars_(int v, int limit, int& result) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  std::vector<int> work{v};
  std::vector<char> seen(static_cast<std::size_t>(d.n + 1), 0);
  seen[static_cast<std::size_t>(v)] = 1;
  auto visit = [&](int x) {
    if (x < 1 || x > d.n || !live(x)) return true;
    if (x <= d.norig) {
      if (d.nlinvar(x) != -19 || d.conclist(x) == 1) return true;
      d.conclist(x) = 1;
      return ++d.tconc < limit;
    }
    if (seen[static_cast<std::size_t>(x)] == 0)
      seen[static_cast<std::size_t>(x)] = 1, work.push_back(x);
    return true;
  };
  for (std::size_t a = 0; a < work.size(); ++a) {
    const int u = work[a];
    bool ok = true;
    switch (kindof(u)) {
      case VarKind::kIntermediate: {
        const int r = termof(u);
        if (r < 1 || r > d.mlin) break;
        for (int e = d.ialin(r); ok && e < d.ialin(r + 1) - 1; ++e) ok = visit(d.jalin(e));
        break;
      }
      case VarKind::kLog:
      case VarKind::kPower:
      case VarKind::kMonomial: ok = visit(argumentof(u)); break;
      case VarKind::kBilinear: {
        const int k = bilterm(u);
        if (k != 0) ok = visit(d.bily(k)) && visit(std::min(d.bilx(k), d.bilw(k)));
        break;
      }
      case VarKind::kOriginal:
      case VarKind::kRemoved: break;
    }
    if (!ok) {
      result = kGaveUp;
      return false;
    }
  }
  return true;
}

// The original variable x whose odd power v is over a box that crosses zero, else 0.
int oddpowerbase(int v) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (kindof(v) != VarKind::kMonomial) return 0;
  const int k = termof(v), x = d.monox(k);
  const double p = d.monop(k);
  if (x > d.norig || (d.spl.size() >= k && d.spl(k) == 1)) return 0;
  if (parity(p) != 1 || p < 2 || d.lc(x) >= -kZero || d.uc(x) <= kZero) return 0;
  return x;
}

// The sign an open odd power of entry e asks of its base: x^3 enters convexly only where x
// is nonnegative, -x^3 only where x is nonpositive.
void signneeds(int i, int e) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int x = oddpowerbase(d.jalin(e));
  if (x == 0) return;
  const bool convexside = (d.alin(e) > 0) == (wanted(i) == kConvexCurv);
  if (convexside) d.plist(x) = 1;
  else d.nlist(x) = 1;
}

// Variables needed of both signs must be zero: an original one counts like a must-fix
// variable. False (result -1) when the must-fix list reaches limit.
bool zeroconditions(int limit, int& result) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int x = 1; x <= d.norig; ++x) {
    if (d.plist(x) == 0 || d.nlist(x) == 0 || d.cccvlist(x) == -2) continue;
    d.cccvlist(x) = -2;
    if (d.conclist(x) == 1) d.conclist(x) = 0;
    else ++d.tconc;
    if (d.tconc >= limit) {
      result = kGaveUp;
      return false;
    }
  }
  return true;
}

// The judgement of every entry at the request's box, kept as the state later requests
// inside this box start from.
void judge(int limit, int& result) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  d.stdroot = 0;
  d.tfcn = d.cfcn = d.nfcn = d.tconc = d.tccv = d.typ2 = 0;
  for (int j = 1; j <= d.norig; ++j) d.conclist(j) = 0;
  for (int j = 1; j <= d.n; ++j) d.cccvlist(j) = d.plist(j) = d.nlist(j) = 0;
  listrows();
  for (int l = 1; l <= d.numeq; ++l) {
    const int i = d.eqlist(l), want = wanted(i);
    for (int e = d.ialin(i); e < d.ialin(i + 1); ++e) {
      d.fcnlist(e) = 0;
      if (!judged(e)) continue;
      ++d.tfcn;
      const int c = entrycurvature(i, e);
      if (meets(c, want)) {
        d.fcnlist(e) = kProven, ++d.cfcn;
        continue;
      }
      ++d.nfcn;
      d.fcnlist(e) = failmark(c, want, d.jalin(e));
      if (d.fcnlist(e) == kWrong) {
        if (!zannlpisconvexfindvars_(d.jalin(e), limit, result)) return;
      } else {
        d.typ2 = 1;
        signneeds(i, e);
      }
    }
    if (!zeroconditions(limit, result)) return;
  }
  for (int x = 1; x <= d.norig; ++x) {
    if (d.cccvlist(x) != 0 || (d.plist(x) == 0 && d.nlist(x) == 0)) continue;
    d.cccvlist(x) = d.plist(x) == 1 ? 1 : -1;
    ++d.tccv;
  }
  for (int j = 1; j <= d.n; ++j) d.reflo(j) = d.lc(j), d.refup(j) = d.uc(j);
  d.stdroot = 1;
  if (d.cfcn == d.tfcn) result = kConvex;
}

// The request's box lies inside the box the entries were judged at.
bool insidejudged() {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int j = 1; j <= d.n; ++j)
    if (d.lc(j) < d.reflo(j) || d.uc(j) > d.refup(j)) return false;
  return true;
}

// Sign conditions of the free variables hold in the box (a bound within 1e-8 of zero meets
// them); a fixed variable makes its powers constants.
bool signsheld() {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (d.tccv + d.tconc == 0) return true;
  for (int x = 1; x <= d.norig; ++x) {
    const int s = d.cccvlist(x);
    if (s == 0 || !live(x)) continue;
    if (s == -2 || (s == 1 && d.lc(x) < -kZero) || (s == -1 && d.uc(x) > kZero)) return false;
  }
  return true;
}

// A request inside the judged box: every wrong entry linear in the box, the sign conditions
// met and every open entry proven over the box. At the root, open entries proven over the box
// become proven for good and entries found wrong join the must-fix list; the box becomes the
// judged one.
void decide(int level, int limit, int& result) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  const bool root = level <= 0;
  bool open = false;
  for (int l = 1; l <= d.numeq && !open; ++l) {
    const int i = d.eqlist(l);
    for (int e = d.ialin(i); e < d.ialin(i + 1) && !open; ++e)
      open = d.fcnlist(e) == kWrong && judged(e) && curvatureof(d.jalin(e)) != kLinCurv;
  }
  open = open || !signsheld();
  // Below the root the first entry that fails ends the request; at the root every open
  // entry is looked at again.
  if (open && !root) return;
  for (int l = 1; l <= d.numeq; ++l) {
    const int i = d.eqlist(l), want = wanted(i);
    for (int e = d.ialin(i); e < d.ialin(i + 1); ++e) {
      if (d.fcnlist(e) != kOpen || !judged(e)) continue;
      const int c = entrycurvature(i, e);
      if (meets(c, want)) {
        if (root) d.fcnlist(e) = kProven, ++d.cfcn, --d.nfcn;
        continue;
      }
      if (!root) return;
      open = true;
      if (failmark(c, want, d.jalin(e)) == kWrong) {
        d.fcnlist(e) = kWrong;
        if (!zannlpisconvexfindvars_(d.jalin(e), limit, result)) return;
      }
    }
  }
  if (root)
    for (int j = 1; j <= d.n; ++j) d.reflo(j) = d.lc(j), d.refup(j) = d.uc(j);
  if (!open) result = kConvex;
}

// Row i (listed) is convex on its bounded side over the request's box.
bool rowholds(int i) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int c = sumcurvature(i, d.ialin(i), d.ialin(i + 1), 1.0);
  if (c == kUnknownCurv) return false;
  const int want = wanted(i);
  return want == kAnyCurv || c == kLinCurv || c == want;
}

// The proof from scratch, for a box outside the judged one: every listed row as a whole.
int wholeproof() {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int l = 1; l <= d.numeq; ++l)
    if (!rowholds(d.eqlist(l))) return 0;
  return kConvex;
}

}  // namespace

void zannlpisconvexallocatestdnlp2_(int& ok) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int entries = d.ialin(d.mlin + 1) - 1;
  ok = sizeint(d.convtype, d.n) && sizeint(d.monotype, d.n) && sizeint(d.xarg, d.n) &&
               sizeint(d.cstate, d.n) && sizeint(d.mark, d.n) && sizeint(d.markvars, d.n) &&
               sizeint(d.rowquad, d.mlin) && sizeint(d.spl, d.mmono + 1) &&
               sizeint(d.eqlist, d.mlin) &&
               sizeint(d.conclist, d.norig) && sizeint(d.cccvlist, d.n) &&
               sizeint(d.plist, d.n) && sizeint(d.nlist, d.n) && sizeint(d.fcnlist, entries) &&
               sizeint(d.quadmark, entries) && sizereal(d.lc, d.n) && sizereal(d.uc, d.n) &&
               sizereal(d.reflo, d.n) && sizereal(d.refup, d.n)
           ? 1
           : 0;
  if (ok == 0) return;
  for (int i = 1; i <= d.mlin; ++i) d.rowquad(i) = 0;
  d.stdroot = 0;
}

void zannlpisconvexstdnlp_(int init, int level, int& result) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  result = 0;
  quadmarksforbox();
  const int free = fixings();
  if (free == 0 || termsfixed()) {
    result = kLinear;
    return;
  }
  if (init == 1 || d.stdroot == 0) {
    judge(free, result);
    return;
  }
  if (insidejudged()) {
    decide(level, free, result);
    return;
  }
  // A root box outside the judged one is judged anew; a node box outside it is proven from
  // scratch and leaves the judgement alone.
  if (level <= 0) judge(free, result);
  else result = wholeproof();
}
