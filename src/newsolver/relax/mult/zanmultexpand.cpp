// Expansion of product auxiliaries into their factors, and the intermediate product
// auxiliaries met on the way.
#include "newsolver/relax/mult/zanmultparts.h"
#include "newsolver/relax/mult/zanmultwork.h"

int ZanMultTables::kind(int v) const {
  if (original(v)) return 0;
  const int code = nlinvar[v - 1];
  if (code <= 0) return 0;
  const int t = code / 10, k = code % 10;
  const int size = k == 1 ? mlog : k == 2 ? mpow : k == 3 ? mmono : k == 4 ? mbil : 0;
  return t >= 1 && t <= size ? k : 0;
}

namespace {

// Follows v through logarithms, powers and monomials to the bilinear auxiliary that ends its
// chain; false when the chain ends at an original variable or a general function.
bool chainEnd(int& v, const ZanMultTables& tb) {
  for (int steps = 0; steps <= tb.n; ++steps) {
    if (v < 1 || v > tb.n || tb.original(v)) return false;
    const int t = tb.term(v);
    switch (tb.kind(v)) {
      case 4: return true;
      case 1: v = tb.logx[t - 1]; break;
      case 2: v = tb.powx[t - 1]; break;
      case 3: v = tb.monox[t - 1]; break;
      default: return false;
    }
  }
  return false;
}

// Appends v to the intermediate list unless it is there. Every entry is the auxiliary of its
// own bilinear term, so the list never needs more than one entry per term.
void appendOnce(int v) {
  ZanMultWork& w = zanmultwork;
  for (int i = 1; i <= w.nappend; ++i)
    if (w.append(i) == v) return;
  if (w.nappend >= w.append.size()) return;
  w.append(++w.nappend) = v;
}

bool listed(const Array1<int>& list, int nf, int v) {
  for (int i = 1; i <= nf; ++i)
    if (list(i) == v) return true;
  return false;
}

void intermediate(int v, const ZanMultTables& tb) { zanmultintermediate_(v, tb); }

// The list is full: the auxiliaries still in it stay whole factors.
void stopAt(const Array1<int>& list, int from, int nf, const ZanMultTables& tb) {
  for (int j = from; j <= nf; ++j)
    if (!tb.original(list(j)) && tb.kind(list(j)) != 0) intermediate(list(j), tb);
}

}  // namespace

void zanmultintermediate_(int& v, const ZanMultTables& tb) {
  if (v < 1 || v > tb.n || tb.original(v) || tb.kind(v) == 0) return;
  if (!chainEnd(v, tb)) return;
  const int t = tb.term(v);
  const bool product = tb.w(t) == v;
  // A ratio v = w/y of the relation w = v*y has the operands w and y.
  const int a = product ? tb.x(t) : tb.w(t), b = tb.y(t);
  const int ka = tb.kind(a), kb = tb.kind(b);
  if (ka == 0 && kb == 0) return;
  if (product) return appendOnce(v);
  for (int c : {a, b}) {
    if (tb.kind(c) == 0) continue;
    if (chainEnd(c, tb)) appendOnce(c);
  }
}

void zanmultexpansion_(int& nf, double& coef, int t, const ZanMultTables& tb, int limit) {
  Array1<int>& list = zanmultwork.indlist;
  nf = 0;
  coef = 1.0;
  const int x = tb.x(t), y = tb.y(t);
  if (x == y) {
    // A square is no multilinear product: its one factor is all the list holds.
    if (tb.fixed(x)) {
      coef = tb.midpoint(x) * tb.midpoint(x);
      return;
    }
    list(++nf) = x;
    if (!tb.original(x)) intermediate(x, tb);
    return;
  }
  for (int v : {x, y}) {
    if (tb.fixed(v))
      coef *= tb.midpoint(v);
    else
      list(++nf) = v;
  }
  if (tb.original(x) && tb.original(y)) return;
  int i = 1;
  while (i <= nf) {
    if (nf >= limit) return stopAt(list, i, nf, tb);
    const int v = list(i);
    if (tb.original(v)) {
      ++i;
      continue;
    }
    if (!tb.product(v)) {
      intermediate(v, tb);
      ++i;
      continue;
    }
    const int s = tb.term(v), a = tb.x(s), b = tb.y(s);
    // v stays whole when expanding it would repeat a factor.
    if (a == b || listed(list, nf, a) || listed(list, nf, b)) {
      intermediate(v, tb);
      ++i;
      continue;
    }
    if (!tb.fixed(a)) {
      list(i) = a;
      if (tb.fixed(b))
        coef *= tb.midpoint(b);
      else
        list(++nf) = b;
    } else {
      coef *= tb.midpoint(a);
      if (!tb.fixed(b)) {
        list(i) = b;
      } else {
        coef *= tb.midpoint(b);
        for (int j = i; j < nf; ++j) list(j) = list(j + 1);
        --nf;
      }
    }
  }
}
