// Knapsack rows and the knapsack table. A row sum a_j x_j <= u over binaries becomes, with the
// literal 1 - x_j for every negative a_j, a row of nonnegative coefficients at most
// u + sum |a_j| over the negative ones; a lower side l is the upper side -l of the negated
// row. The rows are then scaled to integers, divided by common divisors and tightened.
#include "newsolver/mip/zanmipknap.h"

#include <algorithm>
#include <cmath>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/mip/zanmipconstants.h"
#include "newsolver/mip/zanmiplayer.h"
#include "newsolver/mip/zanmipstruct.h"

ZanMipKnapStruct zanmipknapstruct;

namespace {

using namespace zanmipconst;

ZanMipKnapStruct& ks() { return zanmipknapstruct; }

// Allocation of the module's arrays in the order the rows and the separations need them.
bool allocate() {
  ZanMipKnapStruct& k = ks();
  const int rows = k.knaprowcounts, nnz = k.knapelemcounts, nb = zanmipstruct.numbins;
  using namespace zanmem;
  if (zanchksizeint(k.knaprbeg, rows + 1) || zanchksizeint(k.knaprrhs, rows) ||
      zanchksizelogical(k.knaprowtype, rows) || zanchksizeint(k.knaprind, nnz) ||
      zanchksizeint(k.knaprval, nnz) || zanchksizereal(k.knapobj, nb) ||
      zanchksizereal(k.knapfrac, nb) || zanchksizereal(k.knapratio, nb) ||
      zanchksizeint(k.knapcoef, nb) || zanchksizeint(k.knapindex, nb) ||
      zanchksizeint(k.knapstatus, nb) || zanchksizeint(k.knapix, nb) ||
      zanchksizelogical(k.knapsol, nb) || zanchksizeint(k.knapcutind, nb) ||
      zanchksizeint(k.knapcutval, nb))
    return false;
  k.knapdpmaxsize = kDpMaxSize;
  return zanchksizeint(k.knapdpval, k.knapdpmaxsize) == 0 &&
         zanchksizeint(k.knapdpvaltemp, k.knapdpmaxsize) == 0;
}

// The rows under construction in real arithmetic: one coefficient per entry, one side per row.
struct RealRows {
  Array1<double> coef, rhs;
  int rows = 0, nnz = 0;
  int rowcap = 0, nnzcap = 0;
};

// Appends one side of linear row i as a row of literals with nonnegative coefficients; upper
// reads a.x <= u, otherwise a.x >= l as -a.x <= -l. A row with a column that is not binary
// gives none. false when the row does not fit the capacities set at assembly.
bool appendside(const ZanMipForm& f, int i, bool upper, RealRows& r) {
  ZanMipKnapStruct& k = ks();
  const ZanMipStruct& p = zanmipstruct;
  for (int e = f.first(i); e < f.end(i); ++e)
    if (p.revmap(f.column(e)) < 1) return true;
  const int len = f.end(i) - f.first(i);
  if (r.rows + 1 > r.rowcap || r.nnz + len > r.nnzcap) return false;
  const double sign = upper ? 1.0 : -1.0;
  double rhs = upper ? f.upper(i) : -f.lower(i);
  const int row = r.rows + 1;
  k.knaprbeg(row) = r.nnz + 1;
  for (int e = f.first(i); e < f.end(i); ++e) {
    const int b = p.revmap(f.column(e));
    const double a = sign * f.value(e);
    const int q = r.nnz + 1 + (e - f.first(i));
    k.knaprind(q) = a < 0 ? p.numbins + b : b;
    r.coef(q) = std::fabs(a);
    if (a < 0) rhs -= a;
  }
  r.rhs(row) = rhs;
  k.knaprowtype(row) = 1;
  r.rows = row;
  r.nnz += len;
  return true;
}

// Scales row i to integers: one power of ten, raised while a coefficient is fractional (at most
// 100000), applied to every coefficient and the side. A coefficient rounded up to the integer
// it lies just below raises the side by as much, so that no 0-1 point of the real row is cut
// off. A row whose scaled values or coefficient sum pass kKnapLimit is left inactive.
void scalerow(const RealRows& r, int i) {
  ZanMipKnapStruct& k = ks();
  const int first = k.knaprbeg(i), end = k.knaprbeg(i + 1);
  long long power = 1;
  double factor = 1.0;
  for (int e = first; e < end; ++e) {
    while (power <= kScaleMax && zanmipfrac(factor * r.coef(e)) > kIntTol) {
      power *= 10;
      factor = static_cast<double>(power);
    }
  }
  double raised = 0, sum = 0;
  bool fits = std::fabs(factor * r.rhs(i)) <= kKnapLimit;
  for (int e = first; e < end && fits; ++e) {
    const double scaled = factor * r.coef(e);
    const long long v = zanmipfloor(scaled);
    raised += std::max(0.0, static_cast<double>(v) - scaled);
    sum += static_cast<double>(v);
    fits = scaled <= kKnapLimit && sum <= kKnapLimit;
    k.knaprval(e) = fits ? static_cast<int>(v) : 0;
  }
  if (!fits) {
    for (int e = first; e < end; ++e) k.knaprval(e) = 0;
    k.knaprrhs(i) = 0;
    k.knaprowtype(i) = 0;
    return;
  }
  k.knaprrhs(i) = static_cast<int>(zanmipfloor(factor * r.rhs(i) + raised));
}

long long coefficientsum(int i) {
  const ZanMipKnapStruct& k = ks();
  long long s = 0;
  for (int e = k.knaprbeg(i); e < k.knaprbeg(i + 1); ++e) s += k.knaprval(e);
  return s;
}

}  // namespace

bool zanmipknapinit_() {
  ZanMipKnapStruct& k = ks();
  if (k.knaprowcounts == 0) return true;
  if (allocate()) return true;
  zanmipnomemory();
  zanmipknapfree_();
  return false;
}

bool zanmipknapinitstruct_(const ZanMipForm& f) {
  ZanMipKnapStruct& k = ks();
  if (k.knaprowcounts == 0) return true;
  RealRows r;
  r.rowcap = std::min({k.knaprbeg.size() - 1, k.knaprrhs.size(), k.knaprowtype.size()});
  r.nnzcap = std::min(k.knaprind.size(), k.knaprval.size());
  if (r.rowcap < 1) return true;  // never allocated: no knapsack rows to build
  if (zanmem::zanchksizereal(r.coef, r.nnzcap) || zanmem::zanchksizereal(r.rhs, r.rowcap)) {
    zanmipnomemory();
    zanmipknapfree_();
    return false;
  }
  const ZanMipStruct& p = zanmipstruct;
  bool room = true;
  for (int i = 1; i <= f.m - 1 && room; ++i) {
    if (k.knaprow(i) == 0) continue;
    const char cls = p.rowclass(i);
    if (cls == 'F' || cls == 'G' || cls == 'I') room = appendside(f, i, true, r);
    if (room && (cls == 'H' || cls == 'I')) room = appendside(f, i, false, r);
  }
  // A side that could not be written (and the rows after it) yields no knapsack row.
  k.knaprbeg(r.rows + 1) = r.nnz + 1;
  k.knaprowcounts = r.rows;
  for (int i = 1; i <= r.rows; ++i) {
    scalerow(r, i);
    static_cast<void>(zanmipknapgcd_(i));
    while (zanmipknapreduce_(i) == 1 && zanmipknapgcd_(i) == 1) {
    }
  }
  return true;
}

int zanmipknapgcd_(int i) {
  ZanMipKnapStruct& k = ks();
  const int first = k.knaprbeg(i), end = k.knaprbeg(i + 1);
  if (k.knaprowtype(i) == 0 || first == end) return 0;
  int g = 0;
  for (int e = first; e < end; ++e)
    if (k.knaprval(e) > 0) g = g == 0 ? k.knaprval(e) : zanmipgcd(g, k.knaprval(e));
  if (g == 0) {
    k.knaprowtype(i) = 0;
    return 0;
  }
  if (g == 1) return 0;
  for (int e = first; e < end; ++e) k.knaprval(e) /= g;
  k.knaprrhs(i) = static_cast<int>(zanmipfloor(static_cast<double>(k.knaprrhs(i)) / g));
  return 1;
}

int zanmipknapreduce_(int i) {
  ZanMipKnapStruct& k = ks();
  const int first = k.knaprbeg(i), end = k.knaprbeg(i + 1);
  if (k.knaprowtype(i) == 0) return 0;
  if (first == end) {
    k.knaprowtype(i) = 0;
    return 0;
  }
  long long sum = coefficientsum(i);
  long long rhs = k.knaprrhs(i);
  if (rhs >= sum) {  // no 0-1 point can violate the row
    k.knaprowtype(i) = 0;
    return 0;
  }
  int changed = 0, largest = 0;
  for (int e = first; e < end; ++e) {
    const long long a = k.knaprval(e);
    if (a > sum - rhs) {
      // With this literal at 0 the rest never reaches the side: lower the coefficient to the
      // slack and the side by the same amount.
      k.knaprval(e) = static_cast<int>(sum - rhs);
      rhs = sum - a;
      sum = sum - a + k.knaprval(e);
      changed = 1;
    }
    largest = std::max(largest, k.knaprval(e));
  }
  k.knaprrhs(i) = static_cast<int>(rhs);
  if (largest <= 1) k.knaprowtype(i) = 0;
  return changed;
}

int knapsackdp_(int s, int w) {
  ZanMipKnapStruct& k = ks();
  const int size = k.knapdpsum;
  if (s < 1 || static_cast<long long>(size) + s + 1 >= k.knapdpmaxsize) {
    zanio::writefree(zanio::kScreen, {"max dp size attained"});
    return 1;
  }
  for (int j = 1; j <= size + s; ++j) {
    const long long below = j - s >= 1 ? k.knapdpval(j - s) : 0;
    long long v = std::min(static_cast<long long>(kDpSentinel), w + below);
    if (j <= size) v = std::min(v, static_cast<long long>(k.knapdpval(j)));
    k.knapdpvaltemp(j) = static_cast<int>(v);
  }
  for (int j = 1; j <= size + s; ++j) k.knapdpval(j) = k.knapdpvaltemp(j);
  k.knapdpsum = size + s;
  k.knapdpval(size + s + 1) = kDpSentinel;
  return 0;
}

int knapsackdpval_(int q) {
  const ZanMipKnapStruct& k = ks();
  int j = 0;
  while (j < k.knapdpsum && k.knapdpval(j + 1) <= q) ++j;
  return j;
}

void zanmipknapfree_() {
  ZanMipKnapStruct& k = ks();
  k.knaprbeg = {}, k.knaprind = {}, k.knaprval = {}, k.knaprrhs = {}, k.knaprowtype = {};
  k.knapobj = {}, k.knapfrac = {}, k.knapratio = {};
  k.knapcoef = {}, k.knapindex = {}, k.knapstatus = {}, k.knapix = {}, k.knapsol = {};
  k.knapcutind = {}, k.knapcutval = {};
  k.knapdpval = {}, k.knapdpvaltemp = {};
  k.knaprowcounts = k.knapelemcounts = 0;
  k.knapdpmaxsize = k.knapdpsum = 0;
  k.knapcutcnt = k.knapcutrhs = 0;
}
