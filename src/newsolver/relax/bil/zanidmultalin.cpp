// Identified relations: two definition rows whose terms are proportional,
//   sum a(p) x(p) - w1 = b1  and  sum r*a(p) x(p) - w2 = b2,
// give w2 = r*w1 + r*b1 - b2. Range reduction propagates them in both directions.
#include <cmath>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/relax/bil/zanbil.h"
#include "newsolver/relax/bil/zanlinform.h"
#include "newsolver/relax/bil/zanaggsteps.h"

namespace {

/// Ratio of row k to row i over all entries but the last, or false when they differ.
/// Rows holding nothing but their auxiliary match with ratio 0: both auxiliaries are fixed.
bool proportional(const ZanLinForm& f, int i, int k, double& r) {
  r = 0.0;
  const int si = f.start(i), sk = f.start(k), terms = f.len(i) - 1;
  for (int p = 0; p < terms; ++p) {
    if (f.col(si + p) != f.col(sk + p) || std::fabs(f.coef(si + p)) < 1e-10) return false;
    const double ratio = f.coef(sk + p) / f.coef(si + p);
    if (p == 0) r = ratio;
    else if (std::fabs(ratio - r) > 1e-8) return false;
  }
  return true;
}

void releaseRelations() {
  ZanSpace& z = zanspace;
  z.multi = {};
  z.multj = {};
  z.multc1 = {};
  z.multc2 = {};
  z.multnr = 0;
}

void record(const ZanLinForm& f, int i, int k, double r) {
  ZanSpace& z = zanspace;
  const int t = ++z.multnr;
  z.multi(t) = f.col(f.end(k));
  z.multj(t) = f.col(f.end(i));
  z.multc1(t) = r;
  z.multc2(t) = r * f.lr(i) - f.lr(k);
}

}  // namespace

void zanidentifyrelations(const ZanLinForm& f, int n) {
  ZanSpace& z = zanspace;
  z.multnr = 0;
  int defs = 0;
  for (int i = 1; i < f.mlin; ++i) defs += f.kind(i) == 4 ? 1 : 0;
  if (n <= f.norig + 1 || defs < 2) return;
  Array1<int> available;
  if (zanmem::zanchksizeint(available, f.mlin) || zanmem::zanchksizeint(z.multi, defs - 1) ||
      zanmem::zanchksizeint(z.multj, defs - 1) || zanmem::zanchksizereal(z.multc1, defs - 1) ||
      zanmem::zanchksizereal(z.multc2, defs - 1))
    return releaseRelations();
  for (int i = 1; i < f.mlin; ++i) available(i) = f.kind(i) == 4 && f.len(i) > 0 ? 1 : 0;
  for (int i = 1; i < f.mlin; ++i) {
    if (available(i) == 0) continue;
    for (int k = i + 1; k < f.mlin; ++k) {
      double r = 0.0;
      if (available(k) == 0 || f.len(k) != f.len(i) || !proportional(f, i, k, r)) continue;
      record(f, i, k, r);
      available(k) = 0;
    }
  }
}

void zanidmultalin_(const double* alin, const int* ialin, const int* jalin, const int& mlin,
                    const int& n, const int& norig, const double* lrlin, const int* eqtype) {
  const ZanLinForm f{alin, ialin, jalin, mlin, norig, lrlin, lrlin, eqtype};
  zanidentifyrelations(f, n);
}
