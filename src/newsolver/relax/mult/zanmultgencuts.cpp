// The multilinear cuts of a cut round: for every element whose products the LP point does not
// match, a facet of the convex (or concave) envelope of its multilinear sum over the node box,
// written in the element's variables and its product columns.
#include <algorithm>
#include <cmath>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/relax/mult/zanmult.h"
#include "newsolver/relax/mult/zanmultcut.h"
#include "newsolver/relax/mult/zanmultstruct.h"
#include "newsolver/relax/mult/zanmultwork.h"

namespace {

using zanmultstruct::mult;
using zanmultstruct::ZanMultElem;

constexpr double kHugeBound = 1e8;
constexpr double kFixed = 1e-8;
constexpr double kZero = 1e-10;
constexpr double kRatio = 1e8;
constexpr double kEfficacy = 0.001;
constexpr double kActiveShare = 0.05;

// One element brought into the work arrays: its variables vars(1..nv), its terms with their
// factors in startindices/indices (local numbers), row coefficients coeff, vertex-LP
// coefficients coeff1 and columns col (in rptterm, reused as the column list).
struct Element {
  int nv = 0, nt = 0, sense = 0;
  double t0 = 0.0;  // the product side at the point
};

int& column(int t) { return zanmultwork.rptterm(t); }

bool boxed(const Array1<int>& vars, int nv, const Array1<double>& lo, const Array1<double>& up) {
  for (int i = 1; i <= nv; ++i)
    if (lo(vars(i)) < -kHugeBound || up(vars(i)) > kHugeBound) return false;
  return true;
}

bool loadrow(const ZanMultElem& e, const Array1<double>& lo, const Array1<double>& up,
             const Array1<double>& x, Element& el) {
  ZanMultWork& w = zanmultwork;
  const ZanSpace& s = zanspace;
  el.nv = e.nvars;
  el.nt = e.nterms;
  el.sense = e.sense;
  for (int i = 1; i <= el.nv; ++i) w.vars(i) = e.vars(i);
  if (!boxed(w.vars, el.nv, lo, up)) return false;
  el.t0 = 0.0;
  for (int t = 1; t <= el.nt; ++t) {
    w.coeff(t) = s.alinplusagg(e.termpos(t));
    w.coeff1(t) = w.coeff(t) * e.fixc(t);
    column(t) = s.jalinplusagg(e.termpos(t));
    el.t0 += w.coeff(t) * x(column(t));
  }
  for (int t = 1; t <= el.nt + 1; ++t) w.startindices(t) = e.termstart(t);
  for (int q = 1; q < e.termstart(el.nt + 1); ++q) w.indices(q) = e.termvars(q);
  return true;
}

bool loadproduct(const ZanMultElem& e, const Array1<double>& lo, const Array1<double>& up,
                 const Array1<double>& x, Element& el) {
  ZanMultWork& w = zanmultwork;
  el.nv = e.nvars - 1;
  el.nt = 1;
  el.sense = 3;
  for (int i = 1; i <= el.nv; ++i) w.vars(i) = e.vars(i), w.indices(i) = i;
  if (!boxed(w.vars, el.nv, lo, up)) return false;
  w.startindices(1) = 1;
  w.startindices(2) = el.nv + 1;
  w.coeff(1) = 1.0;
  w.coeff1(1) = e.fixc(1);
  column(1) = e.vars(e.nvars);
  el.t0 = x(column(1));
  return true;
}

double termsvalue(const Element& el, const Array1<double>& x) {
  const ZanMultWork& w = zanmultwork;
  double f = 0.0;
  for (int t = 1; t <= el.nt; ++t) {
    double prod = w.coeff1(t);
    for (int q = w.startindices(t); q < w.startindices(t + 1); ++q)
      prod *= x(w.vars(w.indices(q)));
    f += prod;
  }
  return f;
}

// Fixed variables leave the terms as constant factors at their midpoints; terms left with
// fewer than two factors (or a negligible coefficient) leave the cut (markterms -1). The
// kept terms move to the front of coeff1 and startindices, their factors numbered among the
// free variables that a kept term still holds (markvars: that number, or -1).
void reduce(const Element& el, const Array1<double>& lo, const Array1<double>& up,
            int& nfree, int& nkept) {
  ZanMultWork& w = zanmultwork;
  int q = 0;
  nkept = 0;
  int start = 1;
  for (int t = 1; t <= el.nt; ++t) {
    const int from = start;
    start = w.startindices(t + 1);
    double c = w.coeff1(t);
    const int first = q + 1;
    for (int k = from; k < start; ++k) {
      const int v = w.indices(k);
      if (w.markvars(v) == -1)
        c *= 0.5 * (lo(w.vars(v)) + up(w.vars(v)));
      else
        w.indices(++q) = v;
    }
    if (q - first + 1 < 2 || std::fabs(c) < kZero) {
      w.markterms(t) = -1;
      q = first - 1;
      continue;
    }
    w.markterms(t) = 0;
    ++nkept;
    w.coeff1(nkept) = c;
    w.startindices(nkept) = first;
  }
  w.startindices(nkept + 1) = q + 1;
  // A variable that no kept term holds takes no part in the cut.
  for (int i = 1; i <= el.nv; ++i)
    if (w.markvars(i) == 0) w.markvars(i) = -2;
  for (int k = 1; k <= q; ++k) w.markvars(w.indices(k)) = 0;
  nfree = 0;
  for (int i = 1; i <= el.nv; ++i) {
    if (w.markvars(i) == -2) w.markvars(i) = -1;
    if (w.markvars(i) == 0) w.markvars(i) = ++nfree;
  }
  for (int k = 1; k <= q; ++k) w.indices(k) = w.markvars(w.indices(k));
}

// The row of the cut found in alfa, appended to the buffer; false when it was withdrawn.
bool appendrow(const Element& el, int nfree, bool upper, Array1<double>& rowa,
               Array1<int>& rowia, Array1<int>& rowja, int& nrows, int& nnz,
               Array1<double>& rowlr, Array1<double>& rowur, double infinity) {
  ZanMultWork& w = zanmultwork;
  const int rows0 = nrows, nnz0 = nnz;
  ++nrows;
  rowia(nrows) = nnz + 1;
  rowlr(nrows) = upper ? w.alfa(nfree + 1) : -infinity;
  rowur(nrows) = upper ? infinity : -w.alfa(nfree + 1);
  for (int i = 1; i <= el.nv; ++i) {
    const int k = w.markvars(i);
    if (k <= 0) continue;
    double a = w.alfa(k);
    bool merged = false;
    for (int t = 1; t <= el.nt; ++t)
      if (w.markterms(t) == 0 && column(t) == w.vars(i) && std::fabs(w.coeff(t)) > kZero) {
        a -= w.coeff(t);
        merged = true;
      }
    if (std::fabs(w.alfa(k)) <= kZero && !merged) continue;
    ++nnz;
    rowa(nnz) = a;
    rowja(nnz) = w.vars(i);
  }
  for (int t = 1; t <= el.nt; ++t) {
    if (w.markterms(t) != 0 || std::fabs(w.coeff(t)) <= kZero) continue;
    bool freecolumn = false;
    for (int i = 1; i <= el.nv; ++i)
      if (w.markvars(i) > 0 && w.vars(i) == column(t)) freecolumn = true;
    if (freecolumn) continue;
    ++nnz;
    rowa(nnz) = -w.coeff(t);
    rowja(nnz) = column(t);
  }
  // A row of badly scaled entries is withdrawn.
  double big = 0.0, small = 0.0;
  for (int e = nnz0 + 1; e <= nnz; ++e) {
    const double a = std::fabs(rowa(e));
    if (a < kZero) continue;
    big = std::max(big, a);
    small = small == 0.0 ? a : std::min(small, a);
  }
  if (big > kHugeBound || (small > 0.0 && big / small > kRatio)) {
    nrows = rows0;
    nnz = nnz0;
    return false;
  }
  return true;
}

struct Round {
  int violated = 0;
};

// Steps of one element: the point, the reduction, the separation and the row.
void cutelement(int k, const Array1<double>& lo, const Array1<double>& up,
                const Array1<double>& x, Round& rd, Array1<double>& rowa, Array1<int>& rowia,
                Array1<int>& rowja, int& nrows, int& nnz, Array1<double>& rowlr,
                Array1<double>& rowur, double infinity) {
  ZanMultWork& w = zanmultwork;
  const ZanMultElem& e = zanmultstruct::elem(k);
  if (e.inactive == 1) return;
  Element el;
  const bool loaded = k < mult.firstprod ? loadrow(e, lo, up, x, el) : loadproduct(e, lo, up, x, el);
  if (!loaded) return;
  const double f0 = termsvalue(el, x);
  if (std::fabs(el.t0 - f0) <= kFixed) return;
  if ((el.sense == 1 && el.t0 > f0) || (el.sense == 2 && f0 > el.t0)) return;
  int nfree = 0;
  for (int i = 1; i <= el.nv; ++i) {
    w.markvars(i) = up(w.vars(i)) - lo(w.vars(i)) <= kFixed ? -1 : 0;
    if (w.markvars(i) == 0) ++nfree;
  }
  if (nfree <= 2) return;
  int nkept = el.nt;
  double target = el.t0;
  if (nfree < el.nv) {
    reduce(el, lo, up, nfree, nkept);
    if ((nfree <= 2 && nkept <= 1) || nfree == 0 || nkept == 0) return;
    for (int t = 1; t <= el.nt; ++t)
      if (w.markterms(t) == -1) target -= w.coeff(t) * x(column(t));
  } else {
    for (int i = 1; i <= el.nv; ++i) w.markvars(i) = i;
  }
  for (int i = 1; i <= el.nv; ++i) {
    const int f = w.markvars(i);
    if (f <= 0) continue;
    w.lc1(f) = lo(w.vars(i));
    w.uc1(f) = up(w.vars(i));
    w.y1(f) = x(w.vars(i));
  }
  const bool upper = el.sense == 2 || (el.sense == 3 && target > f0);
  if (upper) {
    for (int t = 1; t <= nkept; ++t) w.coeff1(t) = -w.coeff1(t);
    target = -target;
  }
  ++mult.nsep;
  int status = 0, iter = 0;
  mult.septime = zanstarttime_(mult.septime);
  zanmultcut_(nfree, nkept, w.startindices, w.indices, w.coeff1, w.lc1, w.uc1, w.y1, target,
              status, w.alfa, iter);
  mult.septime = zanendtime_(mult.septime);
  mult.miniter = std::min(mult.miniter, iter);
  mult.maxiter = std::max(mult.maxiter, iter);
  mult.avgiter = (mult.avgiter * (mult.nsep - 1) + iter) / mult.nsep;
  const double vertices = nfree > 31 ? 0.0 : std::ldexp(1.0, nfree);
  mult.avgvert = (mult.avgvert * (mult.nsep - 1) + vertices) / mult.nsep;
  if (status == 0) return;
  double viol = w.alfa(nfree + 1) - target;
  for (int i = 1; i <= nfree; ++i) viol += w.alfa(i) * w.y1(i);
  if (viol < 1e-8) return;
  if (viol < 1e-6) {
    const double scale = 1e-6 / viol;
    for (int i = 1; i <= nfree + 1; ++i) w.alfa(i) *= scale;
    for (int t = 1; t <= el.nt; ++t) w.coeff(t) *= scale;
    viol = 1e-6;
  }
  if (std::fabs(w.alfa(nfree + 1)) > kHugeBound) return;
  if (upper)
    for (int i = 1; i <= nfree; ++i) w.alfa(i) = -w.alfa(i);
  double sq = 0.0;
  for (int i = 1; i <= nfree; ++i) sq += w.alfa(i) * w.alfa(i);
  for (int t = 1; t <= el.nt; ++t)
    if (w.markterms(t) == 0) sq += w.coeff(t) * w.coeff(t);
  const double efficacy = sq > kZero ? viol / std::sqrt(sq) : sq;
  if (!appendrow(el, nfree, upper, rowa, rowia, rowja, nrows, nnz, rowlr, rowur, infinity))
    return;
  ++mult.ncuts;
  if (!upper) ++mult.ncutsunder;
  if (efficacy > kEfficacy) ++rd.violated;
}

}  // namespace

void zanmultgencuts_(const int&, Array1<double>& rowa, Array1<int>& rowia, Array1<int>& rowja,
                     int& nrows, int& nnz, Array1<double>& rowlr, Array1<double>& rowur,
                     const Array1<double>& lo, const Array1<double>& up,
                     const Array1<double>& x, const double& infinity, const int& round) {
  if (round > 1 && mult.active == 0) return;
  mult.active = 1;
  mult.time = zanstarttime_(mult.time);
  Round rd;
  for (int k = 1; k <= mult.nelem; ++k) {
    ZanMultWork& w = zanmultwork;
    for (int t = 1; t <= mult.maxterms; ++t) w.markterms(t) = 0;
    cutelement(k, lo, up, x, rd, rowa, rowia, rowja, nrows, nnz, rowlr, rowur, infinity);
  }
  // Too few cuts that pay: the family sits out the node's remaining rounds.
  if (rd.violated < kActiveShare * mult.nelem) mult.active = 0;
  rowia(nrows + 1) = nnz + 1;
  mult.time = zanendtime_(mult.time);
}
