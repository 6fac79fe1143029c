// Root rows of the multilinear family: for each root element, the range of its part of an
// aggregated row over the vertices of the node box, as one two-sided row when it is tighter
// than the range the row's columns give term by term.
#include <cmath>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/relax/mult/zangray.h"
#include "newsolver/relax/mult/zanmult.h"
#include "newsolver/relax/mult/zanmultstruct.h"
#include "newsolver/relax/mult/zanmultwork.h"

namespace {

using zanmultstruct::mult;
using zanmultstruct::ZanMultInitElem;

// Largest bound magnitude a variable of an element may have; rootrow gives no row for an element
// beyond it, so the vertex products are built from factors of at most 1e10 each.
constexpr double kHugeBox = 1e10;
constexpr int kMaxBits = 31;

// The work arrays grown for element e; false when that fails (the element gives no row).
bool sized(const ZanMultInitElem& e) {
  ZanMultInitWork& w = zanmultinitwork;
  const int nv = std::max(e.nvars, 1), ne = e.nterms + e.nlin;
  const int walk = e.nvars >= 1 && e.nvars <= kMaxBits ? 1 << e.nvars : 1;
  // Each call returns 0 on success, and the chain stops at the first failure. The start list needs
  // nterms + 1 entries because the last one marks the end of the last term.
  return zanmem::zanchksizeint(w.varsinit, nv) == 0 &&
         zanmem::zanchksizelogical(w.vertenterinit, nv) == 0 &&
         zanmem::zanchksizereal(w.lc2, nv) == 0 && zanmem::zanchksizereal(w.uc2, nv) == 0 &&
         zanmem::zanchksizereal(w.coeffinit, std::max(ne, 1)) == 0 &&
         zanmem::zanchksizeint(w.llist, std::max(e.nlin, 1)) == 0 &&
         zanmem::zanchksizeint(w.startindicesinit, e.nterms + 1) == 0 &&
         zanmem::zanchksizeint(w.indicesinit, std::max(e.nind, 1)) == 0 &&
         zanmem::zanchksizeint(w.vertexlistinit, walk) == 0;
}

// The element's sum over the vertices of its box: smallest and largest value.
void vertexrange(const ZanMultInitElem& e, double infinity, double& lowest, double& highest) {
  ZanMultInitWork& w = zanmultinitwork;
  lowest = infinity;
  highest = -infinity;
  const int n = e.nvars;
  // Returning here leaves lowest at infinity and highest at -infinity, which rootrow recognises as
  // no range.
  if (n > kMaxBits) return;
  if (n >= 1) zangraycode_(n, w.vertexlistinit, w.vertenterinit);
  // With no variables there is still one evaluation, of the constant sum.
  const long long nv = n >= 1 ? 1LL << n : 1;
  for (long long k = 0; k < nv; ++k) {
    if (n >= 1) zannextgray_(n, w.vertexlistinit, static_cast<int>(k), w.vertenterinit);
    double f = 0.0;
    zancomputemultext_(e.nlin, e.nterms, w.startindicesinit, w.indicesinit, w.llist,
                       w.coeffinit, w.lc2, w.uc2, w.vertenterinit, f);
    lowest = std::min(lowest, f);
    highest = std::max(highest, f);
  }
}

// The row of element e when it improves on the termwise range; false otherwise.
bool rootrow(const ZanMultInitElem& e, const Array1<double>& lo, const Array1<double>& up,
             double tol, double infinity, double& lower, double& upper) {
  const ZanSpace& s = zanspace;
  ZanMultInitWork& w = zanmultinitwork;
  if (!sized(e)) return false;
  for (int i = 1; i <= e.nvars; ++i) {
    const int v = e.vars(i);
    w.varsinit(i) = v;
    if (lo(v) < -kHugeBox || up(v) > kHugeBox) return false;
  }
  for (int t = 1; t <= e.nterms; ++t) {
    const int col = s.jalinplusagg(e.termpos(t));
    if (lo(col) <= -infinity || up(col) >= infinity) return false;
  }
  // The box is copied in the element's own numbering 1..nvars, which is also what linvars and
  // termvars refer to; only e.vars holds column numbers.
  for (int i = 1; i <= e.nvars; ++i) w.lc2(i) = lo(e.vars(i)), w.uc2(i) = up(e.vars(i));
  const int ne = e.nterms + e.nlin;
  // Products come first and linear entries after them, the order zancomputemultext_ relies on when
  // it reads coef(nterms + l).
  for (int j = 1; j <= ne; ++j) w.coeffinit(j) = s.alinplusagg(e.termpos(j));
  for (int l = 1; l <= e.nlin; ++l) w.llist(l) = e.linvars(l);
  for (int t = 1; t <= e.nterms + 1; ++t) w.startindicesinit(t) = e.termstart(t);
  for (int q = 1; q <= e.nind; ++q) w.indicesinit(q) = e.termvars(q);
  // The range the columns' bounds give entry by entry.
  double L = 0.0, U = 0.0;
  for (int j = 1; j <= ne; ++j) {
    const double c = w.coeffinit(j);
    const int col = s.jalinplusagg(e.termpos(j));
    // A negative coefficient swaps the bounds: -2 times a column in [1, 3] adds -6 to L and -2 to
    // U.
    L += c > 0.0 ? c * lo(col) : c * up(col);
    U += c > 0.0 ? c * up(col) : c * lo(col);
  }
  double m = 0.0, M = 0.0;
  vertexrange(e, infinity, m, M);
  if (m >= infinity || M <= -infinity) return false;
  // One side better by tol is enough. Comparisons with NaN are false, so a NaN in L or U cannot
  // count as an improvement.
  if (!(m - L >= tol || U - M >= tol)) return false;
  // Both ranges hold, so the row takes their intersection; a NaN termwise bound is replaced by the
  // vertex value.
  lower = std::isnan(L) ? m : std::max(m, L);
  upper = std::isnan(U) ? M : std::min(M, U);
  return true;
}

}  // namespace

// Evaluates the products at the vertex where a nonzero flag picks the upper bound and zero the
// lower. Coefficient 2 with factors at lower bound 1 and upper bound 5 adds 10; a term without
// factors adds its coefficient.
void zancomputemult_(int nterms, const Array1<int>& termstart, const Array1<int>& termvars,
                     const Array1<double>& coef, const Array1<double>& lo,
                     const Array1<double>& up, const Array1<int>& flags, double& value) {
  value = 0.0;
  for (int t = 1; t <= nterms; ++t) {
    double prod = coef(t);
    for (int q = termstart(t); q < termstart(t + 1); ++q) {
      const int i = termvars(q);
      prod *= flags(i) != 0 ? up(i) : lo(i);
    }
    value += prod;
  }
}

void zancomputemultext_(int nlin, int nterms, const Array1<int>& termstart,
                        const Array1<int>& termvars, const Array1<int>& linvars,
                        const Array1<double>& coef, const Array1<double>& lo,
                        const Array1<double>& up, const Array1<int>& flags, double& value) {
  // This must come first, since it resets value before the linear part is added.
  zancomputemult_(nterms, termstart, termvars, coef, lo, up, flags, value);
  for (int l = 1; l <= nlin; ++l) {
    const int i = linvars(l);
    value += coef(nterms + l) * (flags(i) != 0 ? up(i) : lo(i));
  }
}

// The lowest bit goes to flags(1): n = 3 and k = 6 give 0, 1, 1.
void zandec2bin_(int n, int k, Array1<int>& flags) {
  for (int i = 1; i <= n; ++i) {
    flags(i) = k & 1;
    k >>= 1;
  }
}

// Rows are appended behind the nrows rows and nnz entries already there. Nothing is grown here, so
// the caller must provide room for the new rows, their entries and the closing start.
void zanmultgeninit_(Array1<double>& rowa, Array1<int>& rowia, Array1<int>& rowja, int& nnz,
                     int& nrows, Array1<double>& rowlr, Array1<double>& rowur,
                     const Array1<double>& lo, const Array1<double>& up, const double& tol,
                     const double& infinity) {
  const ZanSpace& s = zanspace;
  mult.time = zanstarttime_(mult.time);
  for (int k = 1; k <= mult.ninit && k <= static_cast<int>(zanmultstruct::multeleminit.size());
       ++k) {
    const ZanMultInitElem& e = zanmultstruct::multeleminit[static_cast<std::size_t>(k - 1)];
    double lower = 0.0, upper = 0.0;
    // This comes before any counter moves, so a rejected element leaves the rows built so far
    // untouched.
    if (!rootrow(e, lo, up, tol, infinity, lower, upper)) continue;
    ++nrows;
    rowia(nrows) = nnz + 1;
    rowlr(nrows) = lower;
    rowur(nrows) = upper;
    for (int l = 1; l <= e.nlin; ++l) {
      const int p = e.termpos(e.nterms + l);
      ++nnz;
      rowa(nnz) = s.alinplusagg(p);
      rowja(nnz) = s.jalinplusagg(p);
    }
    for (int t = 1; t <= e.nterms; ++t) {
      ++nnz;
      rowa(nnz) = s.alinplusagg(e.termpos(t));
      rowja(nnz) = s.jalinplusagg(e.termpos(t));
    }
  }
  // A row ends where the next one starts, so the last row needs this closing entry; it is written
  // even when no element gave a row.
  rowia(nrows + 1) = nnz + 1;
  mult.time = zanendtime_(mult.time);
}
