// Bilinear disaggregation: the variable of the copy that stands for the product of two
// variables, an existing square or product term when there is one, else a new term with a
// new auxiliary put first in its table (the tables list their terms by decreasing result).
#include <cmath>

#include "newsolver/convexity/zanisconvexparts.h"

namespace {

using namespace zanisconvex;

// A new auxiliary n + 1 with the given code; the codes of the terms of its kind move up by
// one place (10) since the new term goes first.
bool newvariable(int kind, int code) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int v = d.norig + 1; v <= d.n; ++v)
    if (d.nlinvar(v) > 0 && d.nlinvar(v) % 10 == kind) d.nlinvar(v) += 10;
  const int v = d.n + 1;
  if (!growint(d.nlinvar, v) || !growint(d.mark, v) || !growint(d.markvars, v) ||
      !growreal(d.lc, v) || !growreal(d.uc, v))
    return false;
  d.n = v;
  d.nlinvar(v) = code;
  d.mark(v) = d.markvars(v) = 0;
  d.lc(v) = -1e50, d.uc(v) = 1e50;
  return true;
}

// Moves the entries 1..count of a one place up when a holds at least count entries.
void shiftup(Array1<int>& a, int count) {
  if (a.size() < count + 1) return;
  for (int k = count; k >= 1; --k) a(k + 1) = a(k);
  a(1) = 0;
}

bool newsquare(int a, int& newsq, int marks) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  ++newsq;
  if (!newvariable(3, 13)) return false;
  const int m = d.mmono;
  if (!growint(d.monox, m + 1) || !growint(d.monoy, m + 1) || !growreal(d.monop, m + 1))
    return false;
  if (marks == 1 && ((d.spl.size() > 0 && !growint(d.spl, m + 1)) ||
                     (d.markmono.size() > 0 && !growint(d.markmono, m + 1))))
    return false;
  for (int k = m; k >= 1; --k)
    d.monox(k + 1) = d.monox(k), d.monoy(k + 1) = d.monoy(k), d.monop(k + 1) = d.monop(k);
  if (marks == 1) shiftup(d.spl, m), shiftup(d.markmono, m);
  d.monox(1) = a, d.monoy(1) = d.n, d.monop(1) = 2.0;
  ++d.mmono;
  return true;
}

bool newproduct(int a, int b, int& newbil, int marks) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  ++newbil;
  if (!newvariable(4, 14)) return false;
  const int m = d.mbil;
  if (!growint(d.bilx, m + 1) || !growint(d.bily, m + 1) || !growint(d.bilw, m + 1))
    return false;
  if (marks == 1 && d.markbil.size() > 0 && !growint(d.markbil, m + 1)) return false;
  for (int k = m; k >= 1; --k)
    d.bilx(k + 1) = d.bilx(k), d.bily(k + 1) = d.bily(k), d.bilw(k + 1) = d.bilw(k);
  if (marks == 1) shiftup(d.markbil, m);
  d.bilx(1) = a, d.bily(1) = b, d.bilw(1) = d.n;
  ++d.mbil;
  return true;
}

}  // namespace

void zannlpisconvexbildisagg_(int a, int b, int& newbil, int& newsq, int r, int marks,
                              int& ok) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  ok = 0;
  if (!growint(d.inddsa, r)) return;
  if (a == b) {
    for (int k = 1; k <= d.mmono; ++k)
      if (d.monox(k) == a && std::fabs(d.monop(k) - 2) < kZero && d.nlinvar(d.monoy(k)) >= 0) {
        d.inddsa(r) = d.monoy(k), ok = 1;
        return;
      }
    if (!newsquare(a, newsq, marks)) return;
  } else {
    for (int k = 1; k <= d.mbil; ++k) {
      const int w = d.bilw(k);
      const bool same = (d.bilx(k) == a && d.bily(k) == b) || (d.bilx(k) == b && d.bily(k) == a);
      if (same && w >= std::max(a, b) && d.nlinvar(w) >= 0) {
        d.inddsa(r) = w, ok = 1;
        return;
      }
    }
    if (!newproduct(a, b, newbil, marks)) return;
  }
  d.inddsa(r) = d.n;
  ok = 1;
}
