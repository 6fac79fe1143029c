// The dive of the upper-bounding heuristics: fixes the fractional integer variables of a
// point in stages of growing size, least fractional first, with range reduction and the
// propagation of binary fixings after each fixing; and the random rounding rule.
#include <cmath>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zandel.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanutil.h"
#include "newsolver/local/zanheur.h"
#include "newsolver/reduce/zanbound.h"
#include "newsolver/reduce/zanreduce.h"

namespace {

constexpr double kIntLimit = 32000;

// Hook 1 on the dive's box; false when the box was proven infeasible or is empty.
bool reduceBox(Array1<double>& lo, Array1<double>& up, const Array1<double>& outerlo,
               const Array1<double>& outerup, int nbox, double refvalue, int nodelevel) {
  int result = 0, emptyvar = 0;
  zanuser1_(lo, up, refvalue, nullptr, nbox, result, 0, nodelevel, outerlo, outerup, emptyvar);
  if (result == zanreducestatus::kInfeasible) return false;
  return !(result == zanreducestatus::kReduced && zaninf_(lo, up, nbox) != 0);
}

// Fixes integer variable i at v and propagates a binary fixing to the implied variables.
void fixAt(int i, double v, Array1<double>& lo, Array1<double>& up) {
  lo(i) = up(i) = v;
  if (zanspace.typeofvar.size() >= i && zanspace.typeofvar(i) == 1) {
    int changed = 0;
    zanmipbinaryfix_(i, v != 0 ? 1 : 0, 0, lo, up, changed);
  }
}

// Working copies of the caller's box that the hooks of range reduction see as outer bounds.
struct DiveOuter {
  Array1<double> lo, up;
};
DiveOuter diveouter;

// Fractionality measures; near-integral free variables are fixed at once. Returns the
// number of fractional variables.
int measure(const Array1<double>& x, Array1<double>& lo, Array1<double>& up, int nint) {
  ZanSpace& s = zanspace;
  int t = 0;
  for (int i = 1; i <= nint; ++i) {
    s.iphorder(i) = i;
    if (s.free(i) == 0 || lo(i) + 0.5 > up(i)) {
      s.iphmeasure(i) = 10;
      continue;
    }
    const double k = std::round(x(i));
    const double d = std::fabs(x(i) - k);
    if (d > s.inttol) {
      s.iphmeasure(i) = d;
      ++t;
    } else {
      s.free(i) = 0;
      s.iphmeasure(i) = 10;
      fixAt(i, k, lo, up);
    }
  }
  return t;
}

// Fixes the free variables of the sorted order from its least fractional end until
// the fixing count reaches the stage size. False when range reduction emptied the box.
bool fixStage(const Array1<double>& x, Array1<double>& lo, Array1<double>& up, int nint,
              int nbox, int stage, double refvalue, int nodelevel) {
  ZanSpace& s = zanspace;
  int k = 0;
  for (int pos = nint; pos >= 1 && k < stage; --pos) {
    const int i = s.iphorder(pos);
    if (s.free(i) == 0 || lo(i) + 0.5 > up(i)) continue;
    fixAt(i, std::round(x(i)), lo, up);
    if (s.tdo == 1 &&
        !reduceBox(lo, up, diveouter.lo, diveouter.up, nbox, refvalue, nodelevel))
      return false;
    ++k;
    for (int j = 1; j <= nint; ++j)
      if (s.free(j) != 0 && lo(j) + 0.5 > up(j)) s.free(j) = 0, ++k;
  }
  return true;
}

bool sized(int nint) {
  ZanSpace& s = zanspace;
  if (s.free.size() < nint && zanmem::zanchksizeint(s.free, nint) != 0) return false;
  if (s.iphmeasure.size() < nint && zanmem::zanchksizereal(s.iphmeasure, nint) != 0)
    return false;
  return !(s.iphorder.size() < nint && zanmem::zanchksizeint(s.iphorder, nint) != 0);
}

}  // namespace

double zannlpuser6round_(double v, double r, double lo, double up) {
  double k = std::floor(v);
  if (v - k > r) k += 1;
  if (std::fabs(k) > kIntLimit) {
    if (lo <= 0 && 0 <= up) return 0;
    return std::fabs(lo) <= std::fabs(up) ? lo : up;
  }
  return k;
}

int zannlpuser6stage_(int count, int t, int nint, int maxdives) {
  if (count == maxdives) return t;
  if (maxdives >= nint) return 1;
  const int e = maxdives - count + 1;
  if (e < 1 || e > 30) return 1;  // past the last dive, or a quotient below 1
  const float q = static_cast<float>(t) / static_cast<float>((1 << e) - 1);
  int stage = static_cast<int>(std::ceil(q));
  if (stage > t) stage = t;
  return stage > 0 ? stage : 1;
}

void zannlpuser6divebox_(const Array1<double>& lo, const Array1<double>& up, int n) {
  if (diveouter.lo.size() < n && zanmem::zanchksizereal(diveouter.lo, n) != 0) return;
  if (diveouter.up.size() < n && zanmem::zanchksizereal(diveouter.up, n) != 0) return;
  for (int i = 1; i <= n; ++i) diveouter.lo(i) = lo(i), diveouter.up(i) = up(i);
}

void zannlpuser6dar_(Array1<double>& x, Array1<double>& lo, Array1<double>& up, int nint,
                     int nbox, int nall, int count, int& stop, double zub, double f,
                     const Array1<double>& marg, double refvalue, int nodelevel) {
  ZanSpace& s = zanspace;
  stop = 1;
  if (zandel_(f, zub, s.cutoff, s.epsa, s.epsr) != 0) return;
  if (zanintfeas_(x, nint) == 1) return;
  if (!sized(nint) || diveouter.lo.size() < nall) return;
  if (count > 1 && s.mdo == 1) {
    int changed = 0;
    zanreduce_(lo, x, up, marg, 1e-6, 1e-6, f, refvalue, changed, nbox);
    if (changed != 0 && s.tdo == 1 &&
        !reduceBox(lo, up, diveouter.lo, diveouter.up, nbox, refvalue, nodelevel))
      return;
  }
  const int t = measure(x, lo, up, nint);
  if (t == 0) {
    stop = 0;
    return;
  }
  const int stage = zannlpuser6stage_(count, t, nint, s.maxiphdives);
  int sortstatus = 0;
  zansortdecreal_(s.iphmeasure, s.iphorder, nint, sortstatus);
  if (sortstatus != 0) return;
  if (!fixStage(x, lo, up, nint, nbox, stage, refvalue, nodelevel)) return;
  stop = 0;
}
