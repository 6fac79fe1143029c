// The powers of a variable that the model uses through chains of monomials, and the
// log-sum-exp structure y = log(sum c_k*b_k^x_k + c_0) that the build spreads over power
// terms, the row that sums them and a logarithm.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "newsolver/reduce/zanreduce.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxcurv.h"
#include "newsolver/relax/cvx/zancvxrecog.h"
#include "newsolver/relax/cvx/zancvxwork.h"

namespace zancvxrecog {

bool definingRow(const ZanCvxChainData& d, int v, RowSpan& row) {
  if (!definedBy(d, v, kRow)) return false;
  const int r = termOf(d, v);
  if (r < 1 || r > d.m) return false;
  row = rowOf(d, r);
  return row.length() >= 1 && column(d, row.last) == v;
}

bool isInteger(double r) { return std::fabs(r - std::round(r)) <= 1e-8; }

bool evenInteger(double r) {
  int code = 0;
  zancvxisodd_(r, code);
  return code == -1;
}

int cutType(int y) {
  const ZanCvxWork& s = zancvxwork;
  int type = 2;
  zancvxenvt_(s.inalin, s.inlog, s.inpow, s.inmono, s.inbil, y, type);
  return type;
}

}  // namespace zancvxrecog

namespace {

using namespace zancvxrecog;

// A variable the model uses: in a linear row, or the argument of a logarithm, the exponent of
// a power term or a factor of a bilinear term.
bool used(int v) {
  const ZanCvxWork& s = zancvxwork;
  return s.inalin(v) != -1 || s.inlog(v) == 1 || s.inpow(v) == 1 || s.inbil(v) == 1;
}

}  // namespace

void zancvxpowerexpansion_(const ZanCvxChainData& d, int v, int& nout) {
  ZanCvxWork& s = zancvxwork;
  nout = 0;
  if (s.iw.size() < 1 || s.nr.size() < 1) return;
  int head = 1, tail = 1;
  s.nr(1) = v;
  s.p4(1) = 1.0;
  if (used(v)) {
    nout = 1;
    s.iw(1) = v;
    s.p3(1) = 1.0;
  }
  if (s.nested == 0) return;
  for (;;) {
    const int base = s.nr(head);
    const double P = s.p4(head);
    for (int k = 1; k <= d.mmono; ++k) {
      if (d.monox[k - 1] != base) continue;
      const int E = d.monoy[k - 1];
      const double F = P * d.monop[k - 1];
      // (v^P)^q is v^(P*q) for every v only when an even P stays even.
      if (evenInteger(P) && !evenInteger(F)) continue;
      if (used(E) && nout < s.iw.size()) {
        ++nout;
        s.iw(nout) = E;
        s.p3(nout) = F;
      }
      if (s.inmono(E) == 1 && tail < s.nr.size()) {
        ++tail;
        s.nr(tail) = E;
        s.p4(tail) = F;
      }
    }
    if (head == tail) return;
    ++head;
  }
}

void zancvxlogexp_(const ZanCvxChainData& d, int j, ZanCvxCounters& k) {
  RowSpan row;
  if (!definingRow(d, j, row)) return;
  for (int e = row.first; e < row.last; ++e) {
    const int t = column(d, e);
    if (!definedBy(d, t, kPow) && !fixedOriginal(d, t)) return;
  }
  double c0 = -d.lr[termOf(d, j) - 1];
  struct Term {
    int x;
    double b, c;
  };
  std::vector<Term> kept;
  for (int e = row.first; e < row.last; ++e) {
    const int t = column(d, e);
    const double c = value(d, e);
    if (!definedBy(d, t, kPow)) {
      c0 += c * midpoint(d, t);
      continue;
    }
    const int pt = termOf(d, t);
    const int x = d.powx[pt - 1];
    const double b = d.powp[pt - 1];
    if (fixedOriginal(d, x)) {
      double f = 0, g = 0;
      zanpowfg_(c, b, midpoint(d, x), f, g, zancvxrules::kMissing, d.infinity);
      if (!(f > -d.infinity && f < d.infinity)) return;
      c0 += f;
    } else {
      kept.push_back({x, b, c});
    }
  }
  if (kept.empty() || c0 < 0) return;
  for (const Term& t : kept)
    if (t.c < 0) return;
  int y = 0;
  for (int v = j + 1; v <= d.ncol && y == 0; ++v)
    if (definedBy(d, v, kLog) && d.logx[termOf(d, v) - 1] == j) y = v;
  if (y == 0) return;
  const int ct = cutType(y);
  if (ct == 1) return;
  std::stable_sort(kept.begin(), kept.end(), [](const Term& p, const Term& q) { return p.x < q.x; });
  ZanCvxStaged item;
  item.group = 3;
  item.cuttype = ct;
  for (const Term& t : kept) {
    addSortedEntry(item, t.x);
    item.coefficients.push_back(t.c);
    item.powers.push_back(t.b);
  }
  item.indices.push_back(y);
  item.coefficients.push_back(c0);
  (void)zancvxstage_(item, k);
}
