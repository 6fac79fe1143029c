// Convex QCP test: the list rows (nonlinear one-sided rows in upper form and a nonlinear
// objective) are classified at the first request by sign rules, by the expansion of the
// intermediates' terms and by eigenvalue tests of their quadratic forms; what stays
// nonconvex is kept with what must be fixed before it can become convex, so that node
// requests are answered from that state, the stored blocks and the good fixing sets.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "newsolver/convexity/zanisconvexpsd.h"
#include "newsolver/convexity/zanisconvexqcp.h"
#include "newsolver/core/zancore.h"

namespace zanisconvex {

int livesquares() {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  int k = 0;
  for (int t = 1; t <= d.mmono; ++t) k += d.nlinvar(d.monoy(t)) >= 0 ? 1 : 0;
  return k;
}

int liveproducts() {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  int k = 0;
  for (int t = 1; t <= d.mbil; ++t) k += d.nlinvar(d.bilw(t)) >= 0 ? 1 : 0;
  return k;
}

bool addmustfix(int l, const std::vector<int>& fix, int nfree) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int v : fix) {
    if (v < 1 || v > d.norig) continue;
    d.ncvlist((l - 1) * d.norig + v) = 1;
    if (d.tncvlist(v) == 0) d.tncvlist(v) = 1, ++d.tncv;
  }
  return d.tncv < nfree;
}

}  // namespace zanisconvex

namespace {

using namespace zanisconvex;

constexpr int kGaveUp = -1, kUnproven = 0, kLinear = 1, kQcp = 2;

bool fixednow(int v) { return !live(v); }
bool removedterm(int v) { return zannlpisconvexstruct.nlinvar(v) < 0; }

bool originalorintermediate(int v) {
  return v <= zannlpisconvexstruct.norig || kindof(v) == VarKind::kIntermediate;
}

// The auxiliary entries of a one-sided row that the class admits.
bool admissiblerow(int i) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int e = d.ialin(i); e < d.ialin(i + 1); ++e) {
    const int v = d.jalin(e);
    if (v <= d.norig) continue;
    const int k = termof(v);
    switch (kindof(v)) {
      case VarKind::kMonomial:
        if (!originalorintermediate(d.monox(k))) return false;
        break;
      case VarKind::kBilinear:
        if (!originalorintermediate(d.bilx(k)) || !originalorintermediate(d.bily(k)) ||
            d.bilw(k) < std::max(d.bilx(k), d.bily(k)))
          return false;
        break;
      case VarKind::kIntermediate: break;
      case VarKind::kOriginal:
      case VarKind::kLog:
      case VarKind::kPower:
      case VarKind::kRemoved: return false;
    }
  }
  return true;
}

// First request: the list rows and the counts.
bool buildlist() {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  d.nfix = d.tncv = d.tnbil = d.conv = d.noncv = d.numeq = d.typ1 = d.typ2 = d.numgood = 0;
  d.mbilr = liveproducts(), d.mmonor = livesquares();
  for (int j = 1; j <= d.n; ++j) d.mark(j) = 0;
  for (int j = 1; j <= d.norig; ++j) d.tncvlist(j) = 0;
  for (int i = 1; i < d.mlin; ++i) {
    if (lowerside(i) && upperside(i)) continue;
    if (d.ialin(i + 1) == d.ialin(i) || !holdsaux(i)) continue;
    d.eqlist(++d.numeq) = i;
    if (lowerside(i)) negaterow(i);
  }
  if (holdsaux(d.mlin)) d.eqlist(++d.numeq) = d.mlin;
  for (int l = 1; l <= d.numeq; ++l) d.markconveq(l) = d.markcons(l) = 0;
  if (!growint(d.ncvlist, d.norig * d.numeq)) return false;
  for (int k = 1; k <= d.norig * d.numeq; ++k) d.ncvlist(k) = 0;
  d.nvl = 0;
  for (int j = 1; j <= d.norig; ++j)
    if (d.nlinvar(j) != -19) ++d.nvl;
  d.classified = 1;
  return true;
}

// The variables of the expression behind v (itself when original).
template <class F>
void eachvariable(int v, F f) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (v <= d.norig) return f(v);
  if (kindof(v) != VarKind::kIntermediate) return;
  const int i = termof(v);
  for (int e = d.ialin(i); e < d.ialin(i + 1) - 1; ++e) f(d.jalin(e));
}

// Original variables that occur in a live square or product, directly or through an
// intermediate, marked in tmplist.
void markused() {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int j = 1; j <= d.norig; ++j) d.tmplist(j) = 0;
  auto use = [&](int v) {
    if (v <= d.norig) d.tmplist(v) = 1;
  };
  for (int k = 1; k <= d.mbil; ++k)
    if (!removedterm(d.bilw(k)) && live(d.bilw(k)))
      eachvariable(d.bilx(k), use), eachvariable(d.bily(k), use);
  for (int k = 1; k <= d.mmono; ++k)
    if (!removedterm(d.monoy(k)) && live(d.monoy(k))) eachvariable(d.monox(k), use);
}

int fixoriginals() {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int j = 1; j <= d.n; ++j) d.markvars(j) = 0;
  int nf = 0;
  for (int j = 1; j <= d.norig; ++j)
    if (d.nlinvar(j) == -19 && d.mark(j) == 0 && fixedin(j)) d.markvars(j) = 1, ++nf;
  return nf;
}

// Every must-fix variable fixed at this request.
bool mustfixheld() {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int j = 1; j <= d.norig; ++j)
    if (d.tncvlist(j) == 1 && !fixednow(j)) return false;
  return true;
}

// Every spoiling product fixed (through a factor, after the propagation).
bool spoilersfixed() {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int k = 1; k <= d.tblist.size() && k <= d.mbil; ++k)
    if (d.tblist(k) == 1 && !fixednow(d.bilw(k))) return false;
  return true;
}

// Each stored block keeps fewer negative eigenvalues than variables fixed here only when
// enough of its variables are fixed: removing k rows and columns removes at most k.
bool blocksmayhold() {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  int v = 0;
  for (int q = 1; q <= d.nquad; ++q) {
    int fixed = 0;
    for (int k = 1; k <= d.qdnsize(q); ++k) fixed += d.markvars(d.jqd(v + k));
    if (fixed < d.negqd(q)) return false;
    v += d.qdnsize(q);
  }
  return true;
}

// Root result 0: this request's fixings become permanent, unless no square is left whose
// variable can still come free of the must-fix set (then nothing can be proven later).
void commit(int nb, int nm, int nf, int nx, int& result) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  bool hope = false;
  for (int k = 1; k <= d.mmono && !hope; ++k) {
    const int y = d.monoy(k), b = d.monox(k);
    if (removedterm(y) || fixednow(y) || fixednow(b)) continue;
    eachvariable(b, [&](int v) {
      if (v <= d.norig && d.tncvlist(v) == 0 && !fixednow(v)) hope = true;
    });
  }
  if (!hope) {
    result = kGaveUp;
    return;
  }
  d.mbilr -= nb, d.mmonor -= nm;
  for (int j = 1; j <= d.n; ++j) d.mark(j) = std::min(1, d.mark(j) + d.markvars(j));
  d.nfix += nf, d.nvl += nx;
  d.typ1 = d.typ2 = 0;
  for (int l = 1; l <= d.numeq; ++l) {
    if (d.markconveq(l) == -1) d.typ1 = 1;
    if (d.markconveq(l) == -2) d.typ2 = 1;
  }
  result = kUnproven;
}

bool overbudget(double t) { return t > zannlpisconvexstruct.iscvxtime; }

void firstrequest(int nb, int nm, int nf, int nx, int& result) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  int ok = 0;
  zannlpisconvxpsdallocate_(ok);
  if (ok == 0) return void(result = kGaveUp);
  const int nfree = d.norig - d.nfix - nf - d.nvl - nx;
  if (d.naux > 0) {
    int r = 0;
    const double t0 = zanstarttime_(d.time1);
    zannlpisconvexqcprf_(nfree, nm, r);
    d.time1 = zanendtime_(t0);
    if (overbudget(d.time1) && r != kQcp) return void(result = kGaveUp);
    if (r == kGaveUp || r == kQcp) return void(result = r);
    if (d.conv + d.noncv == d.numeq) return commit(nb, nm, nf, nx, result);
    d.mbilr = liveproducts(), d.mmonor = livesquares();
  }
  if (!growint(d.billist, std::max(1, d.mbil * d.numeq)) || !growint(d.tblist, d.mbil))
    return void(result = kGaveUp);
  for (int k = 1; k <= d.mbil * d.numeq; ++k) d.billist(k) = 0;
  for (int k = 1; k <= d.mbil; ++k) d.tblist(k) = 0;
  int r = 0;
  zannlpisconvexsimplemark_(d.mbilr - nb, nfree, r);
  if (r == kGaveUp || r == kQcp) return void(result = r);
  if (d.conv + d.noncv == d.numeq) return commit(nb, nm, nf, nx, result);
  const double t0 = zanstarttime_(d.time2);
  zannlpisconvexpsdroot_(1, r);
  d.time2 = zanendtime_(t0);
  if (r == kQcp) return void(result = r);
  if (r == kGaveUp || overbudget(d.time2)) return void(result = kGaveUp);
  commit(nb, nm, nf, nx, result);
}

// A later request (a node, or the root again): the must-fix sets and the stored blocks.
void laterrequest(int& result) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (!spoilersfixed()) return;
  if (d.typ2 == 1 && !blocksmayhold()) return;
  if (d.typ1 == 0 && d.typ2 == 0) return;
  const double t0 = zanstarttime_(d.time2);
  int r = kUnproven;
  if (d.typ2 == 1) {
    int ok = 1;
    zannlpisconvexpsd2_(ok, r);
    if (ok == 1 && r != kQcp && r != kGaveUp && d.typ1 == 1) zannlpisconvexpsd1_(r);
  } else {
    zannlpisconvexpsd1_(r);
  }
  d.time2 = zanendtime_(t0);
  result = r == kQcp || !overbudget(d.time2) ? r : kUnproven;
}

}  // namespace

void zannlpisconvexisqcp_(int& qcp) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  qcp = 0;
  for (int k = 1; k <= d.mmono; ++k)
    if (std::fabs(d.monop(k) - 2) > kZero) return;
  for (int i = 1; i <= d.mlin; ++i) d.auxeq(i) = 0;
  d.naux = 0;
  for (int v = d.norig + 1; v <= d.n; ++v)
    if (kindof(v) == VarKind::kIntermediate && termof(v) >= 1 && termof(v) < d.mlin)
      d.auxeq(termof(v)) = 1, ++d.naux;
  for (int i = 1; i <= d.mlin; ++i) {
    const int beg = d.ialin(i), last = d.ialin(i + 1) - 1;
    if (last < beg) continue;
    if (i < d.mlin && lowerside(i) && upperside(i)) {
      const int probe = d.auxeq(i) == 1 ? last - 1 : last;
      if (probe >= beg && d.jalin(probe) > d.norig) return;
      continue;
    }
    if (d.jalin(last) > d.norig && !admissiblerow(i)) return;
  }
  qcp = 1;
}

void zannlpisconvexallocateqcp_(int& ok) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int n = std::max(d.n, 1), m = std::max(d.mlin, 1), no = std::max(d.norig, 1);
  ok = growint(d.mark, n) && growint(d.markvars, n) && growint(d.inddsa, n) &&
               growreal(d.cfdsa, n) && growint(d.markconveq, m) && growint(d.auxeq, m) &&
               growint(d.eqlist, m) && growint(d.markcons, m) && growreal(d.lc, n) &&
               growreal(d.uc, n) && growint(d.tncvlist, no) && growint(d.tmplist, no) &&
               growint(d.plist, no) && growint(d.nlist, no)
           ? 1
           : 0;
}

void zannlpisconvexfreeqcp_() {
  static_cast<ZanIsConvexQcp&>(zannlpisconvexstruct) = {};
  static_cast<ZanIsConvexBlocks&>(zannlpisconvexstruct) = {};
}

void zannlpisconvexupdateqcp_(int& nb, int& nm, int& nx) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  nb = nm = nx = 0;
  for (int i = 1; i < d.mlin; ++i) {
    if (d.auxeq(i) != 1) continue;
    const int beg = d.ialin(i), last = d.ialin(i + 1) - 1;
    bool all = last >= beg;
    for (int e = beg; e < last && all; ++e) all = fixednow(d.jalin(e));
    if (all) d.markvars(d.jalin(last)) = 1;
  }
  for (int k = 1; k <= d.mbil; ++k) {
    const int w = d.bilw(k);
    if (removedterm(w) || d.mark(w) == 1 || d.markvars(w) == 1) continue;
    if (d.markvars(d.bilx(k)) == 1 || d.markvars(d.bily(k)) == 1) d.markvars(w) = 1, ++nb;
  }
  for (int k = 1; k <= d.mmono; ++k) {
    const int y = d.monoy(k);
    if (removedterm(y) || d.mark(y) == 1 || d.markvars(y) == 1) continue;
    if (d.markvars(d.monox(k)) == 1) d.markvars(y) = 1, ++nm;
  }
  markused();
  for (int j = 1; j <= d.norig; ++j)
    if (d.nlinvar(j) == -19 && !fixednow(j) && d.tmplist(j) == 0) ++nx;
}

void zannlpisconvexsimplemark_(int nbl, int nfree, int& result) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int l = 1; l <= d.numeq && d.conv + d.noncv < d.numeq; ++l) {
    if (d.markconveq(l) != 0) continue;
    const int i = d.eqlist(l), beg = d.ialin(i), end = d.ialin(i + 1);
    std::vector<int> negbases;
    int counter = d.ur(i) > kZero || (end > beg && d.jalin(beg) <= d.norig) ? 2 : 0;
    bool products = false, convex = true, empty = true;
    for (int e = beg; e < end; ++e) {
      const int v = d.jalin(e);
      if (v <= d.norig || !live(v)) continue;
      empty = false;
      int x = 0, y = 0;
      if (productof(v, x, y)) products = products || nbl > 0;
      const int b = squarebase(v);
      // A square below -1e-8, or below 0 where its base's reach on the box makes it
      // matter, is a negative square.
      bool onbox = false;
      if (b != 0 && (d.alin(e) < -kZero ||
                     (d.alin(e) < 0 && negativeonbox(d.alin(e), 0.0, squaredreach(b), onbox))))
        ++counter, negbases.push_back(b), convex = false;
    }
    for (int j = 1; j <= d.norig; ++j) d.tmplist(j) = 0;
    for (int b : negbases) eachvariable(b, [&](int u) { if (u <= d.norig) d.tmplist(u) = 1; });
    if (products) {
      // A product is dominated when both its factors have squares in the row with
      // b^2/4 - 1e-8 at most a(x) a(y); a product of a must-fix variable goes with it.
      // The squares' coefficients are summed per base once, in row order: a dense form's
      // row holds about as many products as squared pairs, so a pass per product would
      // cost the square of the row's length.
      std::unordered_map<int, double> squares;
      for (int f = beg; f < end; ++f) {
        const int s = d.jalin(f);
        if (s <= d.norig || !live(s)) continue;
        const int b = squarebase(s);
        if (b != 0) squares[b] += d.alin(f);
      }
      for (int e = beg; e < end; ++e) {
        const int v = d.jalin(e);
        int x = 0, y = 0;
        if (v <= d.norig || !live(v) || !productof(v, x, y)) continue;
        if ((x <= d.norig && d.tmplist(x) == 1) || (y <= d.norig && d.tmplist(y) == 1)) continue;
        const auto sx = squares.find(x), sy = squares.find(y);
        const bool hx = sx != squares.end(), hy = sy != squares.end();
        const double ax = hx ? sx->second : 0, ay = hy ? sy->second : 0;
        const double c = d.alin(e);
        if (hx && hy && c * c / 4 - kZero <= ax * ay) continue;
        const int k = termof(v);
        d.billist((l - 1) * d.mbil + k) = 1;
        if (d.tblist(k) == 0) d.tblist(k) = 1, ++d.tnbil;
        convex = false;
      }
      if (convex) continue;  // open for the eigenvalue phase
    } else if (!empty && !convex) {
      // One negative square, nothing linear and a nonpositive side: a cone, convex only
      // while its axis keeps one sign; a row that an expansion rewrote is not read so.
      const bool rewritten = d.markcons(l) == 1;
      convex = counter == 1 && !rewritten && i != d.mlin && d.ur(i) <= 0 &&
               (d.lc(negbases[0]) >= 0 || d.uc(negbases[0]) <= 0);
      for (int e = beg; e < end && convex; ++e)
        if (d.jalin(e) > d.norig && live(d.jalin(e)) && squarebase(d.jalin(e)) == 0)
          convex = false;
    }
    if (convex) {
      d.markconveq(l) = 1, ++d.conv;
      if (d.conv == d.numeq) return void(result = kQcp);
      continue;
    }
    d.markconveq(l) = -1, ++d.noncv;
    std::vector<int> fix;
    for (int j = 1; j <= d.norig; ++j)
      if (d.tmplist(j) == 1) fix.push_back(j), d.tmplist(j) = 0;
    if (!addmustfix(l, fix, nfree)) return void(result = kGaveUp);
  }
}

void zannlpisconvexqcp_(int isfirst, int level, int& result) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (d.naux == 0 && livesquares() == 0) return void(result = kGaveUp);
  result = kUnproven;
  // The sign of a cone's axis and the classification are read over the root box only.
  const bool first = isfirst == 1 || d.classified == 0;
  if (first && level > 0) return;
  if (first && !buildlist()) return void(result = kGaveUp);
  const int nf = fixoriginals();
  if (d.norig == d.nvl + d.nfix + nf) return void(result = kLinear);
  if (!first) {
    if (nf == 0 || !mustfixheld()) return;
    if (zannlpisconvexgoodcovered_()) return void(result = kQcp);
  }
  int nb = 0, nm = 0, nx = 0;
  if (nf > 0) zannlpisconvexupdateqcp_(nb, nm, nx);
  if (nb == d.mbilr && nm == d.mmonor) return void(result = kLinear);
  if (nb != d.mbilr && d.naux == 0 && nm == d.mmonor)
    return void(result = first ? kGaveUp : kUnproven);
  if (first) {
    if (nx > 0) {
      for (int j = 1; j <= d.norig; ++j)
        if (d.nlinvar(j) == -19 && !fixednow(j) && d.tmplist(j) == 0) d.nlinvar(j) = 0;
    }
    firstrequest(nb, nm, nf, nx, result);
  } else {
    laterrequest(result);
  }
}
