// Static rows of the bilinear family: the check of a candidate at assembly and the rows
// written into the build's final linear relaxation. A static row is a linear row times a
// variable y, each product of a row variable with y replaced by its auxiliary: an equality
// row times any y (type 1), an inequality times y >= 0 (type 2) or times y <= 0 (type 3).
#include <cmath>

#include "newsolver/core/zancore.h"
#include "newsolver/relax/bil/zanbil.h"
#include "newsolver/relax/bil/zanbilstruct.h"
#include "newsolver/relax/bil/zanbilwork.h"

namespace {

using zanbilstruct::bil;

// The row side a template of this type multiplies: the one of smaller magnitude (ties to h
// for type 2 and to l for type 3); h for an equality.
double chosenSide(int type, double l, double h) {
  if (type == 2) return std::fabs(l) < std::fabs(h) ? l : h;
  if (type == 3) return std::fabs(h) < std::fabs(l) ? h : l;
  return h;
}

// Whether linear row i holds the candidate's nz merged entries (columns in the same order,
// coefficients close).
bool repeats(const double* alin, const int* ialin, const int* jalin, int i, int nz) {
  const ZanBilWork& w = zanbilwork;
  const int first = ialin[i - 1];
  if (ialin[i] - first != nz) return false;
  for (int k = 1; k <= nz; ++k) {
    const int e = first + k - 1;
    if (jalin[e - 1] != w.condjastat(k)) return false;
    const double a = alin[e - 1], q = w.condastat(k);
    const bool close = a >= 1 ? q != 0 && std::fabs((a - q) / q) <= 1e-5
                              : std::fabs(a - q) <= 1e-9;
    if (!close) return false;
  }
  return true;
}

}  // namespace

void zanbilvalstat_(int& reject, int& nz, const double* alin, const int* ialin,
                    const int* jalin, const int& row, const int& mlin, const double* lrlin,
                    const double* urlin, const int& cnt, const double& infval,
                    const int& type, const int& ratiochk) {
  ZanBilWork& w = zanbilwork;
  const double b = chosenSide(type, lrlin[row - 1], urlin[row - 1]);
  nz = 0;
  for (int k = cnt; k >= 1; --k) {  // tmpptr orders by decreasing column
    const int at = w.tmpptr(k);
    const int ref = w.bilarow(at), col = w.biljarow(at);
    const double v = ref > 0 ? alin[ref - 1] : -b;
    if (nz > 0 && w.condjastat(nz) == col) {
      w.condastat(nz) += v;
    } else {
      ++nz;
      w.condjastat(nz) = col;
      w.condastat(nz) = v;
    }
  }
  reject = 0;
  if (ratiochk == 1) {
    double f = 0, e = infval;
    for (int k = 1; k <= nz; ++k) {
      const double m = std::fabs(w.condastat(k));
      if (m == 0) continue;
      f = std::fmax(f, m);
      e = std::fmin(e, m);
    }
    if (f / e > 1e8) reject = 1;
  }
  for (int i = 1; i <= mlin - 1 && reject == 0; ++i)
    if (repeats(alin, ialin, jalin, i, nz)) reject = 1;
}

void zanbilconastat_(double* a, int* ia, int* ja, int& nrows, int& nnz, double* lr,
                     double* ur, const double* alin, const int*, const int*,
                     const double* lrlin, const double* urlin) {
  using namespace zanbilstruct;
  nrows = nnz = 0;
  if (bil.nstattempl <= 0) return;
  bil.time = zanstarttime_(bil.time);
  const double inf = bil.infval;
  for (int k = 1; k <= bil.nstattempl; ++k) {
    const int type = statcuttyp(k), r = statrowid(k);
    const double l = lrlin[r - 1], h = urlin[r - 1];
    double b = h, lo = 0, up = 0;
    if (type == 2) {
      if (std::fabs(h) > std::fabs(l)) b = l, lo = 0, up = inf;
      else b = h, lo = -inf, up = 0;
    } else if (type == 3) {
      if (std::fabs(h) < std::fabs(l)) b = h, lo = 0, up = inf;
      else b = l, lo = -inf, up = 0;
    }
    // A side too large to multiply leaves a free row, so that the rows keep their templates'
    // order and number.
    const bool free = type != 1 && std::fabs(b) >= 1e8;
    if (free) lo = -inf, up = inf;
    ia[k - 1] = nnz + 1;
    for (int e = statiaref(k); e < statiaref(k + 1); ++e) {
      const double v = free ? 0.0 : stataref(e) > 0 ? alin[stataref(e) - 1] : -b;
      if (e > statiaref(k) && statjaref(e) == statjaref(e - 1)) {
        a[nnz - 1] += v;
      } else {
        ++nnz;
        a[nnz - 1] = v;
        ja[nnz - 1] = statjaref(e);
      }
    }
    lr[k - 1] = lo;
    ur[k - 1] = up;
    if (type == 1) ++bil.nstat1;
    else if (!free && type == 2) ++bil.nstat2;
    else if (!free) ++bil.nstat3;
  }
  nrows = bil.nstattempl;
  ia[nrows] = nnz + 1;
  bil.time = zanendtime_(bil.time);
}
