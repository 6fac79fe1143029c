// Triplet cuts: for three variables whose pairwise products all exist, the most violated of
// four valid inequalities in the variables and the products, offered with its violation to
// the cut-item pool; the best ones of a round become rows.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanpool.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/relax/cvx/zancvxquad.h"
#include "newsolver/relax/cvx/zancvxstruct.h"
#include "newsolver/relax/cvx/zancvxtriplets.h"

namespace {

using zancvxstruct::cvx;
using zancvxstruct::wk;

// Integers of a pooled triplet cut: the triplet's number, x1, x2, x3, w12, w23, w31.
constexpr int kTripletInts = 7;
// Largest pool kept allocated between rounds.
constexpr int kKeptPool = 10000;

bool acceptable(double v) { return std::fabs(v) >= 1e-8 && std::fabs(v) <= 1e8; }

// Candidate row k (1..4) on (x1, x2, x3, w12, w23, w31) and its right-hand side.
void candidate(int k, double l1, double u1, double l2, double u2, double l3, double u3,
               double c[6], double& r) {
  const double d1 = u1 - l1, d2 = u2 - l2, d3 = u3 - l3;
  switch (k) {
    case 1:
      c[0] = l2 * l3 - u2 * u3, c[1] = u1 * l3 - l1 * u3, c[2] = u1 * l2 - l1 * u2;
      c[3] = d3, c[4] = -d1, c[5] = d2;
      r = u1 * l2 * l3 - l1 * u2 * u3;
      break;
    case 2:
      c[0] = u2 * l3 - l2 * u3, c[1] = l1 * l3 - u1 * u3, c[2] = l1 * u2 - u1 * l2;
      c[3] = d3, c[4] = d1, c[5] = -d2;
      r = l1 * u2 * l3 - u1 * l2 * u3;
      break;
    case 3:
      c[0] = l2 * u3 - u2 * l3, c[1] = l1 * u3 - u1 * l3, c[2] = l1 * l2 - u1 * u2;
      c[3] = -d3, c[4] = d1, c[5] = d2;
      r = l1 * l2 * u3 - u1 * u2 * l3;
      break;
    default:
      c[0] = u2 * u3 - l2 * l3, c[1] = u1 * u3 - l1 * l3, c[2] = u1 * u2 - l1 * l2;
      c[3] = -d3, c[4] = -d1, c[5] = -d2;
      r = u1 * u2 * u3 - l1 * l2 * l3;
  }
}

}  // namespace

void zancvxtripletcuts_(const ZanCvxTriplet& tr, double l1, double u1, double l2, double u2,
                        double l3, double u3, double p1, double p2, double p3, double W12,
                        double W31, double W23) {
  const double point[6] = {p1, p2, p3, W12, W23, W31};
  double best[6] = {0, 0, 0, 0, 0, 0}, bestr = 0, bestv = 0;
  bool found = false;
  for (int k = 1; k <= 4; ++k) {
    double c[6], r = 0;
    candidate(k, l1, u1, l2, u2, l3, u3, c, r);
    double v = -r;
    for (int i = 0; i < 6; ++i) v += c[i] * point[i];
    const bool better = k == 1 ? v >= 1e-5 : (found ? v > bestv : v > 1e-5);
    if (!better) continue;
    found = true;
    bestv = v, bestr = r;
    for (int i = 0; i < 6; ++i) best[i] = c[i];
  }
  for (int i = 1; i <= 7; ++i) wk.atrip(i) = 0;
  if (!found || !(std::fabs(bestr) <= 1e8)) return;
  double lo = 0, hi = 0;
  for (int i = 0; i < 6; ++i) {
    const double v = std::fabs(best[i]) < 1e-12 ? 0.0 : best[i];
    if (v != 0 && !acceptable(v)) return;
    if (v != 0) lo = lo == 0 ? std::fabs(v) : std::fmin(lo, std::fabs(v));
    hi = std::fmax(hi, std::fabs(v));
    wk.atrip(i + 1) = v;
  }
  if (lo != 0 && hi / lo > 1e8) return;
  wk.atrip(7) = std::fabs(bestr) < 1e-12 ? 0.0 : bestr;
  if (zanspace.debug > 0)
    zanio::writefree(zanspace.dout, {"generated item", tr.t, "with value", bestv});
  // The pooled item carries its triplet's variables, so the rows need no stored triplet.
  static Array1<int> ints, logicals;
  if (zanmem::zanchksizeint(ints, kTripletInts) || zanmem::zanchksizeint(logicals, 1)) return;
  ints(1) = tr.t;
  for (int i = 0; i < 3; ++i) ints(2 + i) = tr.x[i], ints(5 + i) = tr.w[i];
  (void)zanpooladd_(bestv, 7, kTripletInts, 0, wk.atrip, ints, logicals);
}

void zancvxaddtripcuts_(ZanCvxRows& b, double big) {
  if (zanspace.debug != 0) zanpoolprint_();
  static Array1<int> ints, logicals;
  if (zanmem::zanchksizeint(ints, kTripletInts) || zanmem::zanchksizeint(logicals, 1)) return;
  double score = 0;
  int id = 0, nr = 0, ni = 0, nl = 0;
  const int items = zanpoolnumitems_();
  zancvxreserverows_(b, items, 6 * items);
  while (zanpoolget_(score, id, nr, ni, nl, wk.atrip, ints, logicals) == 0) {
    int cols[6];
    double vals[6];
    for (int k = 0; k < 3; ++k) {
      cols[k] = ints(2 + k);
      vals[k] = wk.atrip(k + 1);
    }
    // The products by increasing auxiliary; positions 1, 2, 3 are w12, w23, w31.
    const int w[3] = {ints(5), ints(6), ints(7)};
    int order[3] = {1, 2, 3};
    std::stable_sort(order, order + 3, [&w](int a, int c) { return w[a - 1] < w[c - 1]; });
    for (int k = 1; k <= 3; ++k) {
      const int q = order[k - 1];
      cols[2 + k] = w[q - 1];
      vals[2 + k] = wk.atrip(3 + q);
    }
    if (zancvxappendrow_(b, 6, cols, vals, -big, wk.atrip(7))) ++cvx.ncuts;
  }
}

void zancvxtripletstage_(int round, ZanCvxRound& rd) {
  const int n = cvx.ntrip, K = cvx.ntripcut;
  if (n < 1 || K < 1) return;
  if (zanpoolinit_(K) != 0) return;
  // With more than four times the cuts allowed, a round looks at every fourth triplet.
  const bool quarter = 4 * K < n;
  (void)zancvxfortriplets(zancvxstruct::tripgraph, [&](const ZanCvxTriplet& tr) {
    if (quarter && (tr.t - 1) % 4 + 1 != round) return true;
    const int* x = tr.x;
    for (int v : {x[0], x[1], x[2]})
      if (rd.xu(v) - rd.xl(v) < 1e-8) return true;
    const double p1 = rd.x(x[0]), p2 = rd.x(x[1]), p3 = rd.x(x[2]);
    const double W12 = rd.x(tr.w[0]), W23 = rd.x(tr.w[1]), W31 = rd.x(tr.w[2]);
    const int exact = (std::fabs(W12 - p1 * p2) <= 1e-8) + (std::fabs(W23 - p2 * p3) <= 1e-8) +
                      (std::fabs(W31 - p1 * p3) <= 1e-8);
    if (exact >= 2) return true;
    zancvxtripletcuts_(tr, rd.xl(x[0]), rd.xu(x[0]), rd.xl(x[1]), rd.xu(x[1]), rd.xl(x[2]),
                       rd.xu(x[2]), p1, p2, p3, W12, W31, W23);
    return true;
  });
  zancvxaddtripcuts_(rd.rows, rd.big);
  // The flushed pool is empty, but a large one would keep its slots (some 130 bytes each, 60
  // MB for the 445,510 cuts a round may add at 300 variables in all pairs) through the LP
  // solve that follows; it is released and made again at the next round, which costs little
  // beside that solve.
  if (K > kKeptPool) zanpoolfree_();
}

void zancvxtripletreserve_(int& rows, int& nnz) {
  rows = std::max(cvx.ntripcut, 0);
  nnz = 6 * rows;
}
