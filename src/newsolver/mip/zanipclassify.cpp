// Row classification: a type from each row's sides and a class from its entries, with the
// flags and counts of the GUB rows (at most one literal true) and of the knapsack rows (rows
// over binaries only with general coefficients) that size their stores.
#include <cmath>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/mip/zanmip.h"
#include "newsolver/mip/zanmipconstants.h"
#include "newsolver/mip/zanmipgub.h"
#include "newsolver/mip/zanmipknap.h"
#include "newsolver/mip/zanmiplayer.h"
#include "newsolver/mip/zanmipstruct.h"

namespace {

using namespace zanmipconst;

char rowtypeof(double lr, double ur) {
  if (lr <= -kRowInfinity && ur > kRowInfinity) return 'D';
  if (lr <= -kRowInfinity) return 'L';
  if (lr - kEqualTol > ur) return 'I';
  if (lr + kEqualTol > ur) return 'E';
  if (ur > kRowInfinity) return 'G';
  return 'R';
}

// Class of a knapsack row by its type; a row with crossing sides keeps class Z.
char knapsackclass(char type) {
  switch (type) {
    case 'E': return 'F';
    case 'L': return 'G';
    case 'G': return 'H';
    case 'R': return 'I';
    default: return 'Z';
  }
}

// Class of a row over binaries with coefficients +-1 (pos of them positive, neg negative):
// A or B when its x = 1 literals of the positive entries and x = 0 literals of the negative
// ones sum to at most 1 (ur = 1 - neg), C or D when the complemented literals do
// (lr = pos - 1), else E. gub is set in the first two cases.
char packingclass(char type, double lr, double ur, int pos, int neg, bool& gub) {
  gub = true;
  if (std::fabs(ur + neg - 1) < kEqualTol)
    return type == 'E' ? 'A' : (type == 'L' || type == 'R') ? 'B' : 'Z';
  if (std::fabs(pos - 1 - lr) < kEqualTol)
    return type == 'E' ? 'C' : (type == 'G' || type == 'R') ? 'D' : 'Z';
  gub = false;
  return 'E';
}

void classifyrow(const ZanMipForm& f, const int* typeofvar, int i) {
  ZanMipStruct& p = zanmipstruct;
  ZanMipGubStruct& g = zanmipgubstruct;
  ZanMipKnapStruct& k = zanmipknapstruct;
  const char type = rowtypeof(f.lower(i), f.upper(i));
  p.rowtype(i) = type;
  p.rowclass(i) = 'Z';
  if (type == 'D') {
    p.rowclass(i) = 'Y';
    return;
  }
  const int cnt = f.end(i) - f.first(i);
  bool pm1 = true;
  int pos = 0, neg = 0;
  for (int e = f.first(i); e < f.end(i); ++e) {
    const double v = f.value(e);
    if (std::fabs(std::fabs(v) - 1) > kUnitTol) pm1 = false;
    if (typeofvar[f.column(e) - 1] != 1) continue;
    if (v < -kUnitTol) ++neg;
    else ++pos;
  }
  if (cnt > 0 && pos + neg != cnt) {
    if (cnt == 2 && pos + neg == 1) p.rowclass(i) = 'J';
    return;
  }
  if (cnt > 1 && pm1) {
    bool gub = false;
    p.rowclass(i) = packingclass(type, f.lower(i), f.upper(i), pos, neg, gub);
    if (gub) {
      g.gubrow(i) = 1;
      g.gubrowcounts += 1;
      g.gubelemcounts += cnt;
    }
    return;
  }
  p.rowclass(i) = knapsackclass(type);
  k.knaprow(i) = 1;
  const int sides = type == 'R' ? 2 : 1;  // a ranged row gives a knapsack row per side
  k.knaprowcounts += sides;
  k.knapelemcounts += sides * cnt;
}

}  // namespace

bool zanmipclassify_(const ZanMipForm& f, const int* typeofvar) {
  ZanMipStruct& p = zanmipstruct;
  ZanMipGubStruct& g = zanmipgubstruct;
  ZanMipKnapStruct& k = zanmipknapstruct;
  const int m = f.m;
  if (zanmem::zanchksizelogical(g.gubrow, m) || zanmem::zanchksizelogical(k.knaprow, m) ||
      zanmem::zanchksizechar1(p.rowclass, m) || zanmem::zanchksizechar1(p.rowtype, m)) {
    zanmipnomemory();
    zanmipfree_();
    return false;
  }
  for (int i = 1; i <= m; ++i) g.gubrow(i) = k.knaprow(i) = 0;
  g.gubelemcounts = 0;
  for (int i = 1; i <= m - 1; ++i) classifyrow(f, typeofvar, i);
  return true;
}
