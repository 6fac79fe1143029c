// Positive-semidefiniteness tests of the quadratic forms of the detector's list rows: the term
// graph of a row, its connected components, the smallest eigenvalues of each component, the
// blocks kept at the root for the node requests, and the good fixing sets.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <unordered_map>

#include "newsolver/convexity/zanisconvexpsd.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanutil.h"
#include "newsolver/relax/cvx/zancvxlapack.h"

namespace zanisconvex {

// Largest v^2 over the box lc/uc, e.g. 9 for [-3, 2]. Summed over a block's variables it bounds
// |x|^2. A variable without a bound entry gives infinity, so no negative eigenvalue can be excused
// by a small box.
double squaredreach(int v) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (v < 1 || v > d.lc.size() || v > d.uc.size()) return std::numeric_limits<double>::infinity();
  const double r = std::max(std::fabs(d.lc(v)), std::fabs(d.uc(v)));
  return r * r;
}

// Rounding level of a computed eigenvalue of an m by m matrix with Frobenius norm norm: for m = 2
// and norm 1 about 1.4e-14.
double eigennoise(int m, double norm) {
  return 32.0 * m * std::numeric_limits<double>::epsilon() * norm;
}

// Sorts an eigenvalue into three bands: at or below kZanNegEigen it is negative on any box, from
// -noise up it counts as rounding, and between them the box decides. There x'Qx >= lambda * |x|^2
// >= lambda * reach2, so lambda = -1e-9 with reach2 = 100 lets the form drop at most 1e-7 below
// zero. onbox is set but not cleared here, so one flag can gather several calls; the caller starts
// it at false.
bool negativeonbox(double lambda, double noise, double reach2, bool& onbox) {
  if (lambda <= kZanNegEigen) return true;
  if (!(lambda < -noise)) return false;
  // What the form can fall below zero by on the box.
  if (!(-lambda * reach2 <= zanspace.epsa)) return true;
  onbox = true;
  return false;
}

// Least eigenvalue of the matrix [a h; h c]. For a = c = 2, h = 1 the largest is 3 and the result
// (4 - 1) / 3 = 1. When top is not positive, mid is at most -rad, so mid - rad adds numbers of
// like sign and loses no digits, and the division by zero is avoided.
double leasteigen2(double a, double h, double c) {
  const double mid = (a + c) / 2, rad = std::hypot((a - c) / 2, h);
  const double top = mid + rad;
  // The determinant over the largest eigenvalue keeps the digits a difference would lose.
  return top > 0 ? (a * c - h * h) / top : mid - rad;
}

}  // namespace zanisconvex

namespace {

using namespace zanisconvex;

constexpr int kMaxTerms = 50000;  // terms of the largest component handed to the eigensolver

// Counts of one row's graph: nv distinct variables, nt terms, and nsq squares, which are included
// in nt.
struct RowGraph {
  int nv = 0, nt = 0, nsq = 0;
};

// The live squares and products of row i: variables at jq(voff+1..), row positions at
// iq(toff+1..), their variables in graph.
bool buildgraph(int i, Array1<int>& jq, Array1<int>& iq, int voff, int toff, RowGraph& g) {
  // False means only that an array could not grow; a row without quadratic terms gives true with
  // nt = 0. The offsets apply to jq and iq, while graph is refilled from place 1 for each row, so
  // it describes the latest row only.
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  g = RowGraph{};
  std::unordered_map<int, int> seen;
  auto addvar = [&](int v) {
    if (seen.emplace(v, g.nv + 1).second) {
      if (!growint(jq, voff + g.nv + 1)) return false;
      jq(voff + ++g.nv) = v;
    }
    return true;
  };
  for (int e = d.ialin(i); e < d.ialin(i + 1); ++e) {
    const int v = d.jalin(e);
    if (v <= d.norig || !live(v)) continue;
    int x = squarebase(v), y = x;
    if (x == 0 && !productof(v, x, y)) continue;
    if (!growint(iq, toff + g.nt + 1) || !growint(d.graph, 2 * (g.nt + 1))) return false;
    ++g.nt;
    iq(toff + g.nt) = e;
    d.graph(2 * g.nt - 1) = x, d.graph(2 * g.nt) = y;
    if (x == y) ++g.nsq;
    if (!addvar(x) || !addvar(y)) return false;
  }
  return true;
}

// The upper triangle is packed by columns, entry (i, j) at i + j(j-1)/2, so diagonals sit at 1, 3,
// 6, ... Place 6 gives j = 3 and 3*4/2 = 6, a diagonal; place 5 also rounds to j = 3 but 6 differs
// from 5.
bool isdiagonal(int place) {
  const int j = static_cast<int>(std::lround((std::sqrt(8.0 * place + 1) - 1) / 2));
  return j * (j + 1) / 2 == place;
}

// The matrix ap is shared by all blocks, gathers terms by addition and is overwritten by the
// eigensolver, so it must be cleared before each block is filled.
bool clearap(int m) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int len = m * (m + 1) / 2;
  if (!growreal(d.ap, len)) return false;
  for (int k = 1; k <= len; ++k) d.ap(k) = 0;
  return true;
}

// Adds the coefficient of the term at packed place g: whole on the diagonal, halved off it.
void place(int g, double a) {
  // A term 3xy contributes 1.5 here, since the entry stands for both (i, j) and (j, i) of the
  // symmetric matrix.
  zannlpisconvexstruct.ap(g) += isdiagonal(g) ? a : a / 2;
}

// A component of one or two variables, tested directly: the pairwise rule of the sign
// classification (a square at least -1e-8, b^2/4 - 1e-8 at most a(x) a(y)), and the least
// eigenvalue of its matrix against the box.
bool smallpsd(int m, int voff, int tfirst, int nt, int toff, const Array1<int>& iq,
              const Array1<int>& jq, bool& onbox) {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  // a holds the square coefficients in the order of jq, b the product's. With m = 1 everything
  // lands in a[0] and a[1] stays 0, so the two-variable formulas still apply.
  double a[2] = {0, 0}, b = 0;
  for (int t = tfirst + 1; t <= tfirst + nt; ++t) {
    const double c = d.alin(iq(toff + t));
    const int x = d.graph(2 * t - 1), y = d.graph(2 * t);
    if (x != y) b += c;
    else a[m == 2 && x == jq(voff + 2) ? 1 : 0] += c;
  }
  // False is not yet a verdict of indefiniteness: componentneg then sends the block to the
  // eigensolver.
  if (a[0] < -kZero || a[1] < -kZero) return false;
  if (b * b / 4 - kZero > a[0] * a[1]) return false;
  double reach2 = 0;
  for (int k = 1; k <= m; ++k) reach2 += squaredreach(jq(voff + k));
  // Frobenius norm: the off-diagonal b/2 occurs twice, and 2 * (b/2)^2 = b^2/2.
  const double norm = std::sqrt(a[0] * a[0] + a[1] * a[1] + b * b / 2);
  return !negativeonbox(leasteigen2(a[0], b / 2, a[1]), eigennoise(2, norm), reach2, onbox);
}

// A component that may spoil its row: one or two variables that fail the pairwise rule, or
// three or more.
int componentneg(int m, int v, int t, int nt, int toff, Array1<int>& iq, Array1<int>& jq,
                 Array1<int>& hq, bool& onbox) {
  // Returns 0 for a block that passes, a positive count of negative eigenvalues, or -1 when the
  // test itself failed.
  if (m < 3 && smallpsd(m, v, t, nt, toff, iq, jq, onbox)) return 0;
  return zannlpisconvexcompneg_(m, v, t, nt, toff, iq, jq, hq, onbox);
}

// The components of a row after its graph is built: visit(vstart, m, tstart, nt) for each,
// false when the decomposition failed.
template <class Visit>
bool eachcomponent(const RowGraph& g, int voff, int toff, Array1<int>& iq, Array1<int>& jq,
                   Visit visit) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  int ncomp = 1, maxsize = g.nv;
  const int nbil = g.nt - g.nsq;
  // A disconnected graph on nv vertices has at most (nv-1)(nv-2)/2 edges, so more distinct
  // products prove it connected and the search is skipped: with 4 variables, 4 products suffice.
  // Taking the row as one block would be sound even if it were not connected, merely larger.
  if (nbil > (g.nv - 2) * (g.nv - 1) / 2) {
    if (!growint(d.compn, 1) || !growint(d.compt, 1)) return false;
    d.compn(1) = g.nv, d.compt(1) = g.nt;
  } else {
    // Each component holds at least one term, so nt entries are enough.
    if (!growint(d.compn, g.nt) || !growint(d.compt, g.nt)) return false;
    zannlpisconvexquaddecomp_(g.nv, voff, g.nt, toff, ncomp, maxsize, iq, jq);
    if (ncomp < 0) return false;
  }
  // v is an absolute offset into jq, but t counts from the row's first term: it indexes graph
  // directly and needs toff added for iq and hq.
  int v = voff, t = 0;
  for (int c = 1; c <= ncomp; ++c) {
    const int m = d.compn(c), nt = d.compt(c);
    // A false visit stands for a failure, not for a negative block; visitors report the latter
    // through their own variables.
    if (!visit(v, m, t, nt)) return false;
    v += m, t += nt;
  }
  return true;
}

}  // namespace

// Grows one component at a time: sweep the unlabelled terms, take those that touch a variable of
// component k, and repeat until a sweep adds none; then the next unlabelled term seeds k + 1. The
// caller must have sized compn and compt to nt. ncomp stays -1 on failure and for a row without
// terms.
void zannlpisconvexquaddecomp_(int nv, int voff, int nt, int toff, int& ncomp, int& maxsize,
                               Array1<int>& iq, Array1<int>& jq) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  ncomp = -1;
  maxsize = 0;
  if (nt < 1) return;
  try {
    std::unordered_map<int, int> vlabel;
    for (int k = 1; k <= nv; ++k) vlabel[jq(voff + k)] = 0;
    std::vector<int> tlabel(static_cast<std::size_t>(nt + 1), 0);
    for (int k = 1; k <= nt; ++k) d.compn(k) = d.compt(k) = 0;
    auto seed = [&](int t, int k) {
      tlabel[static_cast<std::size_t>(t)] = k;
      d.compt(k) = 1;
      const int x = d.graph(2 * t - 1), y = d.graph(2 * t);
      vlabel[x] = k, vlabel[y] = k;
      d.compn(k) = x == y ? 1 : 2;
    };
    int k = 1, left = nt - 1;
    seed(1, 1);
    while (left > 0) {
      bool labelled = false;
      for (int t = 2; t <= nt; ++t) {
        if (tlabel[static_cast<std::size_t>(t)] != 0) continue;
        const int x = d.graph(2 * t - 1), y = d.graph(2 * t);
        if (vlabel[x] != k && vlabel[y] != k) continue;
        tlabel[static_cast<std::size_t>(t)] = k, ++d.compt(k), --left, labelled = true;
        for (int v : {x, y})
          if (vlabel[v] != k) vlabel[v] = k, ++d.compn(k);
      }
      // A term passed over early in a sweep may touch the component by its end, hence another
      // sweep. With terms (1,2), (3,4), (2,3) the first sweep adds (2,3) and only the second adds
      // (3,4).
      if (labelled || left == 0) continue;
      for (int t = 2; t <= nt; ++t)
        if (tlabel[static_cast<std::size_t>(t)] == 0) {
          seed(t, ++k), --left;
          break;
        }
    }
    ncomp = k;
    for (int c = 1; c <= ncomp; ++c) maxsize = std::max(maxsize, d.compn(c));
    if (ncomp == 1) return;
    // Regroup: component 1's members first, each in its previous relative order.
    std::vector<int> vars, pos, gr;
    for (int c = 1; c <= ncomp; ++c) {
      for (int j = 1; j <= nv; ++j)
        if (vlabel[jq(voff + j)] == c) vars.push_back(jq(voff + j));
      for (int t = 1; t <= nt; ++t)
        if (tlabel[static_cast<std::size_t>(t)] == c)
          pos.push_back(iq(toff + t)), gr.push_back(d.graph(2 * t - 1)),
              gr.push_back(d.graph(2 * t));
    }
    // The new order is built aside and copied back without further allocation, so running out of
    // memory leaves jq, iq and graph in their old order.
    for (int j = 1; j <= nv; ++j) jq(voff + j) = vars[static_cast<std::size_t>(j - 1)];
    for (int t = 1; t <= nt; ++t) iq(toff + t) = pos[static_cast<std::size_t>(t - 1)];
    for (int t = 1; t <= 2 * nt; ++t) d.graph(t) = gr[static_cast<std::size_t>(t - 1)];
  } catch (const std::bad_alloc&) {
    ncomp = -1;
  }
}

// Number of eigenvalues of the matrix in ap that negativeonbox counts as negative, or -1 on
// failure. The tridiagonal reduction destroys ap, which is why the norm is taken first.
int zannlpisconvexnegeig_(int m, double reach2, bool& onbox) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  double norm = 0;
  for (int j = 1; j <= m; ++j)
    for (int i = 1; i <= j; ++i) norm += (i == j ? 1 : 2) * d.ap(i + j * (j - 1) / 2) * d.ap(i + j * (j - 1) / 2);
  norm = std::sqrt(norm);
  // The least workspace dstegr accepts when only eigenvalues are wanted; eigenvectors would need
  // more.
  const int lwork = 12 * m, liwork = 8 * m;
  if (!growreal(d.dtri, m) || !growreal(d.etri, m) || !growreal(d.tau, m) ||
      !growreal(d.eval, m) || !growreal(d.work, lwork) || !growint(d.iwork, liwork) ||
      !growint(d.isuppz, 2 * m))
    return -1;
  int info = 0;
  dsptrd_("U", &m, d.ap.data(), d.dtri.data(), d.etri.data(), d.tau.data(), &info, 1);
  if (info != 0) return -1;
  // Only eigenvalues up to 1e-8 are asked for, as larger ones cannot count as negative. il, iu and
  // z are placeholders that this mode does not use.
  const double vl = -1e20, vu = kZero, abstol = kZero;
  const int il = 0, iu = 0, ldz = 1;
  double z = 0;
  int found = 0;
  dstegr_("N", "V", &m, d.dtri.data(), d.etri.data(), &vl, &vu, &il, &iu, &abstol, &found,
          d.eval.data(), &z, &ldz, d.isuppz.data(), d.work.data(), &lwork, d.iwork.data(),
          &liwork, &info, 1, 1);
  if (info != 0) return -1;
  int neg = 0;
  const double noise = eigennoise(m, norm);
  for (int k = 1; k <= found; ++k)
    if (negativeonbox(d.eval(k), noise, reach2, onbox)) ++neg;
  return neg;
}

// Fills ap from the block's terms and counts its negative eigenvalues. Besides the count it leaves
// the block's variables sorted in jq and each term's packed place in hq, so that
// zannlpisconvexpsd2_ can refill the matrix without searching.
int zannlpisconvexcompneg_(int m, int voff, int tfirst, int nt, int toff, Array1<int>& iq,
                           Array1<int>& jq, Array1<int>& hq, bool& onbox) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (nt > kMaxTerms) return -1;
  if (!growint(d.stmp, m) || !growint(d.indlq, m) || !growint(hq, toff + tfirst + nt)) return -1;
  for (int k = 1; k <= m; ++k) d.stmp(k) = jq(voff + k), d.indlq(k) = k;
  int status = 0;
  zansortincint_(d.stmp, d.indlq, m, status);
  if (status != 0) return -1;
  // The binary search below needs increasing order, and the places in hq are valid only for this
  // order of jq.
  for (int k = 1; k <= m; ++k) jq(voff + k) = d.stmp(d.indlq(k));
  auto local = [&](int v) {
    int lo = 1, hi = m;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (jq(voff + mid) < v) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  };
  if (!clearap(m)) return -1;
  for (int t = tfirst + 1; t <= tfirst + nt; ++t) {
    int i = local(d.graph(2 * t - 1)), j = local(d.graph(2 * t));
    if (i > j) std::swap(i, j);
    // With i <= j this is the upper triangle's place: (1, 3) goes to 1 + 3 = 4.
    hq(toff + t) = i + j * (j - 1) / 2;
    place(hq(toff + t), d.alin(iq(toff + t)));
  }
  double reach2 = 0;
  for (int k = 1; k <= m; ++k) reach2 += squaredreach(jq(voff + k));
  return zannlpisconvexnegeig_(m, reach2, onbox);
}

void zannlpisconvxpsdallocate_(int& ok) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  d.nquad = d.ttn = d.ttg = d.numgood = 0;
  ok = growint(d.graph, 200) && growint(d.compn, 1) && growint(d.compt, 1) ? 1 : 0;
}

// Judges the rows still marked 0, setting 1 for convex and -2 for rows with a kept block. result
// becomes 2 when all rows are convex, 0 when all are decided but some are not, -1 on failure, and
// is otherwise left unchanged.
void zannlpisconvexpsdroot_(int isfirst, int& result) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (isfirst == 1) d.nquad = d.ttn = d.ttg = 0;
  for (int l = 1; l <= d.numeq; ++l) {
    if (d.markconveq(l) != 0) continue;
    RowGraph g;
    const int voff = d.ttn, toff = d.ttg;
    if (!buildgraph(d.eqlist(l), d.jqd, d.iqd, voff, toff, g)) {
      result = -1;
      return;
    }
    int vw = voff, tw = toff;  // where the next kept block goes
    bool kept = false, onbox = false;
    // The root box holds every later box of the run, so a verdict found on it stays.
    const bool ok = g.nt == 0 || eachcomponent(g, voff, toff, d.iqd, d.jqd,
        [&](int v, int m, int t, int nt) {
          const int neg = componentneg(m, v, t, nt, toff, d.iqd, d.jqd, d.hqd, onbox);
          if (neg < 0) return false;
          // A passing block need not be kept: fixing variables leaves a principal submatrix, which
          // is semidefinite too.
          if (neg == 0) return true;
          if (!growint(d.qdnsize, d.nquad + 1) || !growint(d.qdtsize, d.nquad + 1) ||
              !growint(d.negqd, d.nquad + 1))
            return false;
          ++d.nquad;
          d.qdnsize(d.nquad) = m, d.qdtsize(d.nquad) = nt, d.negqd(d.nquad) = neg;
          // Kept blocks close the gaps left by passing ones. The target is never beyond the
          // source, so the forward copy does not overwrite components still to be visited; graph
          // is not moved and keeps its numbering.
          for (int k = 1; k <= m; ++k) d.jqd(vw + k) = d.jqd(v + k);
          for (int k = 1; k <= nt; ++k)
            d.iqd(tw + k) = d.iqd(toff + t + k), d.hqd(tw + k) = d.hqd(toff + t + k);
          vw += m, tw += nt, kept = true;
          return true;
        });
    if (!ok) {
      result = -1;
      return;
    }
    // The next row's graph starts right after the kept blocks and overwrites what the passing ones
    // left.
    d.ttn = vw, d.ttg = tw;
    if (kept) d.markconveq(l) = -2, ++d.noncv;
    else d.markconveq(l) = 1, ++d.conv;
    if (d.conv == d.numeq) {
      result = 2;
      return;
    }
    if (d.conv + d.noncv == d.numeq) {
      result = 0;
      return;
    }
  }
}

// Retests the blocks kept at the root with the variables of markvars fixed. One negative block
// ends it with ok 0 and result 0; a failure gives result -1 with ok still 1, so result must be
// read too.
void zannlpisconvexpsd2_(int& ok, int& result) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  ok = 1;
  int v = 0, t = 0;
  bool onbox = false;
  for (int q = 1; q <= d.nquad; ++q) {
    const int m = d.qdnsize(q), nt = d.qdtsize(q);
    if (!clearap(m)) {
      result = -1;
      return;
    }
    // iqd holds positions in the copy's rows, so entries must not move between the root test and
    // this one.
    for (int k = t + 1; k <= t + nt; ++k) place(d.hqd(k), d.alin(d.iqd(k)));
    // The fixed variables leave the form; the free ones make its reach.
    double reach2 = 0;
    for (int k = 1; k <= m; ++k) {
      if (d.markvars(d.jqd(v + k)) == 0) {
        reach2 += squaredreach(d.jqd(v + k));
        continue;
      }
      // Clears row and column k of the packed triangle: for m = 3 and k = 2 the places 2 and 3,
      // then 5.
      for (int i = 1; i <= k; ++i) d.ap(i + k * (k - 1) / 2) = 0;
      for (int j = k + 1; j <= m; ++j) d.ap(k + j * (j - 1) / 2) = 0;
    }
    const int neg = zannlpisconvexnegeig_(m, reach2, onbox);
    if (neg < 0) {
      result = -1;
      return;
    }
    if (neg > 0) {
      ok = 0, result = 0;
      return;
    }
    v += m, t += nt;
  }
  // Here ok stays 1 and result keeps the caller's value, since the quadratic blocks alone do not
  // settle the request.
  if (d.typ1 == 1) return;
  // A set that passed only for the smallness of this box proves nothing for other boxes.
  int recorded = 0;
  // A set that cannot be stored only costs a later shortcut, so recorded is ignored here, unlike
  // in zannlpisconvexpsd1_.
  if (!onbox) zannlpisconvexadd2goodlist_(recorded);
  result = 2;
}

// Tests the rows marked -1 from scratch under the current fixings. It works in jqdb, iqdb and hqdb
// so that the blocks kept at the root in jqd, iqd and hqd survive.
void zannlpisconvexpsd1_(int& result) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  bool onbox = false;
  for (int l = 1; l <= d.numeq; ++l) {
    if (d.markconveq(l) != -1) continue;
    RowGraph g;
    if (!buildgraph(d.eqlist(l), d.jqdb, d.iqdb, 0, 0, g)) {
      result = -1;
      return;
    }
    bool psd = true;
    const bool ok = g.nt == 0 || eachcomponent(g, 0, 0, d.iqdb, d.jqdb,
        [&](int v, int m, int t, int nt) {
          const int neg = componentneg(m, v, t, nt, 0, d.iqdb, d.jqdb, d.hqdb, onbox);
          // A negative block is noted in psd while the visit still succeeds, which keeps result 0
          // apart from the failure code -1.
          if (neg > 0) psd = false;
          return neg >= 0;
        });
    if (!ok) {
      result = -1;
      return;
    }
    if (!psd) {
      result = 0;
      return;
    }
  }
  if (onbox) {
    result = 2;
    return;
  }
  int recorded = 0;
  zannlpisconvexadd2goodlist_(recorded);
  result = recorded == 1 ? 2 : -1;
}

// Stores the current fixings as n flags of 0 or 1. Recorded sets that contain the new one are
// dropped first, as the smaller set covers whatever they cover: adding {2} removes {2, 5} but
// keeps {1}. An equal set is replaced, so no duplicates arise.
void zannlpisconvexadd2goodlist_(int& ok) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int n = d.norig;
  auto fixed = [&](int j) { return d.mark(j) + d.markvars(j) > 0 ? 1 : 0; };
  int kept = 0;
  for (int g = 1; g <= d.numgood; ++g) {
    bool contains = true;
    for (int j = 1; j <= n && contains; ++j) contains = d.goodlist((g - 1) * n + j) >= fixed(j);
    if (contains) continue;
    ++kept;
    if (kept != g)
      for (int j = 1; j <= n; ++j) d.goodlist((kept - 1) * n + j) = d.goodlist((g - 1) * n + j);
  }
  d.numgood = kept;
  ok = 0;
  if (!growint(d.goodlist, n * (d.numgood + 1))) return;
  for (int j = 1; j <= n; ++j) d.goodlist(d.numgood * n + j) = fixed(j);
  ++d.numgood;
  ok = 1;
}

// True when some recorded set is fixed entirely now. Extra fixings do no harm, because they only
// shrink a semidefinite form to a principal submatrix. A recorded set that fixes nothing covers
// every request; an empty list covers none.
bool zannlpisconvexgoodcovered_() {
  const ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int n = d.norig;
  for (int g = 1; g <= d.numgood; ++g) {
    bool covered = true;
    for (int j = 1; j <= n && covered; ++j)
      covered = d.goodlist((g - 1) * n + j) == 0 || d.mark(j) + d.markvars(j) > 0;
    if (covered) return true;
  }
  return false;
}
