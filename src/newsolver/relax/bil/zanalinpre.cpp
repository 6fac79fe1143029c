// Linear-row preprocessing of the problem build: row scaling, aggregated rows, identified
// relations and the aggregated linear form alinplusagg (linear rows, aggregated rows,
// objective row) that range reduction, root preprocessing and the multilinear family read.
#include <cmath>

#include "newsolver/core/zanmem.h"
#include "newsolver/lp/zanlplimits.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/relax/bil/zanaggsteps.h"
#include "newsolver/relax/bil/zanbil.h"
#include "newsolver/relax/bil/zanlinform.h"

namespace {

/// Smallest nonzero magnitude among the row's coefficients and nonzero sides (from 1e30).
double smallestMagnitude(const double* alin, int first, int last, double lr, double ur) {
  double d = 1e30;
  for (int e = first; e <= last; ++e) {
    const double v = std::fabs(alin[e - 1]);
    if (v != 0.0 && v < d) d = v;
  }
  if (lr != 0.0) d = std::fmin(d, std::fabs(lr));
  if (ur != 0.0) d = std::fmin(d, std::fabs(ur));
  return d;
}

/// The new suboptimality tolerance; fmin and fmax drop a NaN operand.
double loweredTolerance(double current, double smallest, double epsa) {
  double t = std::fmin(std::fmin(current, smallest / 10.0), epsa / 10.0);
  if (std::isnan(t)) t = 1e-9;
  return std::fmax(1e-9, t);
}

bool allocateForm(int m, int ne) {
  ZanSpace& z = zanspace;
  return zanmem::zanchksizereal(z.alinplusagg, ne) == 0 &&
         zanmem::zanchksizeint(z.jalinplusagg, ne) == 0 &&
         zanmem::zanchksizeint(z.ialinplusagg, m + 1) == 0 &&
         zanmem::zanchksizereal(z.lrlinplusagg, m) == 0 &&
         zanmem::zanchksizereal(z.urlinplusagg, m) == 0 &&
         zanmem::zanchksizeint(z.eqtypeplusagg, m) == 0;
}

void releaseForm() {
  ZanSpace& z = zanspace;
  z.alinplusagg = {};
  z.jalinplusagg = {};
  z.ialinplusagg = {};
  z.lrlinplusagg = {};
  z.urlinplusagg = {};
  z.eqtypeplusagg = {};
  z.mlinplusagg = 0;
  z.nelinplusagg = 0;
}

/// Appends row i of f at row r, entry e + 1 on, with its sides and the given kind.
void appendRow(const ZanLinForm& f, int i, int r, int& e, int kind) {
  ZanSpace& z = zanspace;
  z.ialinplusagg(r) = e + 1;
  for (int p = f.start(i); p <= f.end(i); ++p) {
    ++e;
    z.alinplusagg(e) = f.coef(p);
    z.jalinplusagg(e) = f.col(p);
  }
  z.lrlinplusagg(r) = f.lr(i);
  z.urlinplusagg(r) = f.ur(i);
  z.eqtypeplusagg(r) = kind;
}

/// Appends the aggregated rows after row r0 (they become rows r0+1 .. r0+mlinagg).
void appendAggregated(int r0, int& e) {
  ZanSpace& z = zanspace;
  for (int k = 1; k <= z.mlinagg; ++k) {
    z.ialinplusagg(r0 + k) = e + 1;
    for (int p = z.ialinagg(k); p < z.ialinagg(k + 1); ++p) {
      ++e;
      z.alinplusagg(e) = z.alinagg(p);
      z.jalinplusagg(e) = z.jalinagg(p);
    }
    z.lrlinplusagg(r0 + k) = z.lrlinagg(k);
    z.urlinplusagg(r0 + k) = z.urlinagg(k);
    z.eqtypeplusagg(r0 + k) = 1;
  }
}

void assembleForm(const ZanLinForm& f) {
  ZanSpace& z = zanspace;
  const int m = f.mlin + z.mlinagg;
  const int ne = f.nnz() + z.nelinagg;
  if (f.mlin < 1 || !allocateForm(m, ne)) return releaseForm();
  int e = 0;
  for (int i = 1; i < f.mlin; ++i) appendRow(f, i, i, e, f.kind(i));
  appendAggregated(f.mlin - 1, e);
  appendRow(f, f.mlin, m, e, 0);
  z.ialinplusagg(m + 1) = e + 1;
  z.mlinplusagg = m;
  z.nelinplusagg = ne;
}

}  // namespace

namespace {

/// A bound the LP layer can hold as a finite value.
bool finiteBound(double v) { return std::fabs(v) < kLpValueLimit; }

/// Drops from row i the coefficients that are too small to matter against the largest of the
/// row's others: those below 1e-8 whose variable has a finite range over which the term varies
/// by at most 1e-12 times that largest coefficient. The row stays valid for every point of the
/// box: the term's least value moves into the upper side, its greatest into the lower side
/// (each rounded outwards). Without the bounds nothing is dropped. True when a term was.
bool dropNegligible(double* alin, const int* jalin, int first, int last, double& lr, double& ur,
                    const double* xlo, const double* xup) {
  if (xlo == nullptr || xup == nullptr) return false;
  bool dropped = false;
  double largest = 0;
  for (int e = first; e <= last; ++e) largest = std::fmax(largest, std::fabs(alin[e - 1]));
  for (int e = first; e <= last; ++e) {
    const double a = alin[e - 1];
    if (a == 0.0 || std::fabs(a) >= 1e-8 || std::fabs(a) >= largest) continue;
    const int j = jalin[e - 1];
    const double lo = xlo[j - 1], up = xup[j - 1];
    if (!finiteBound(lo) || !finiteBound(up) || lo > up) continue;
    if (std::fabs(a) * (up - lo) > 1e-12 * largest) continue;
    const double least = a > 0 ? a * lo : a * up, most = a > 0 ? a * up : a * lo;
    if (ur < 1e30 && least != 0.0) ur = std::nextafter(ur - least, HUGE_VAL);
    if (lr > -1e30 && most != 0.0) lr = std::nextafter(lr - most, -HUGE_VAL);
    alin[e - 1] = 0.0;
    dropped = true;
  }
  return dropped;
}

/// The factor 1e-8 / d, limited so that no coefficient and no finite side of the row passes a
/// tenth of what the LP layer takes as a finite value; 1 when no factor above 1 is left.
double scaleFactor(const double* alin, int first, int last, double lr, double ur, double d) {
  double largest = 0;
  for (int e = first; e <= last; ++e) largest = std::fmax(largest, std::fabs(alin[e - 1]));
  double g = 1e-8 / d;   // infinite for a subnormal d
  if (largest > 0) g = std::fmin(g, kLpRowCoefficientLimit / 10 / largest);
  for (double side : {lr, ur})
    if (std::fabs(side) < 1e30 && side != 0.0)
      g = std::fmin(g, kLpValueLimit / 10 / std::fabs(side));
  return g > 1 ? g : 1;
}

}  // namespace

void zanscalealin_(double* alin, const int* ialin, const int* jalin, double* lrlin,
                   double* urlin, const int& mlin, const int&, const int* eqtype,
                   const double* xlo, const double* xup) {
  ZanSpace& z = zanspace;
  double smallest = 1e30;
  for (int i = 1; i <= mlin; ++i) {
    const int first = ialin[i - 1], last = ialin[i] - 1;
    if (last < first) continue;
    double d = smallestMagnitude(alin, first, last, lrlin[i - 1], urlin[i - 1]);
    if (d >= 1e-5) continue;
    // The objective row and the definition rows keep their coefficients. A row whose terms
    // were dropped counts as scaled: the final relaxation takes its coefficients from the
    // aggregated form only when some row was.
    const bool scalable = i != mlin && eqtype[i - 1] != 4;
    const bool dropped =
        scalable && d < 1e-8 &&
        dropNegligible(alin, jalin, first, last, lrlin[i - 1], urlin[i - 1], xlo, xup);
    if (dropped) d = smallestMagnitude(alin, first, last, lrlin[i - 1], urlin[i - 1]);
    if (d < 1e-5) smallest = std::fmin(smallest, d);
    const double g = scalable && d < 1e-8
                         ? scaleFactor(alin, first, last, lrlin[i - 1], urlin[i - 1], d)
                         : 1;
    if (g > 1) {
      for (int e = first; e <= last; ++e) alin[e - 1] *= g;
      if (lrlin[i - 1] > -1e30) lrlin[i - 1] *= g;
      if (urlin[i - 1] < 1e30) urlin[i - 1] *= g;
    }
    if (dropped || g > 1) ++z.numscaled;
  }
  z.subopttol = loweredTolerance(z.subopttol, smallest, z.epsa);
}

void zanalinpre_(double* alin, const int* ialin, const int* jalin, const int& mlin,
                 const int* nlinvar, const int& n, const int& norig, double* lrlin,
                 double* urlin, const int* eqtype, const double* xlo, const double* xup) {
  if (zanspace.scalealin)
    zanscalealin_(alin, ialin, jalin, lrlin, urlin, mlin, n, eqtype, xlo, xup);
  zanalinagg_(alin, ialin, jalin, mlin, nlinvar, n, norig, lrlin, urlin, eqtype);
  const ZanLinForm f{alin, ialin, jalin, mlin, norig, lrlin, urlin, eqtype};
  zanidentifyrelations(f, n);
  assembleForm(f);
  zanreleaseaggcopies();
}

void zancpalin2alinplus_(double* values) {
  const ZanSpace& z = zanspace;
  if (z.mlinplusagg == 0 || z.numscaled == 0) return;
  const int mlin = z.mlinplusagg - z.mlinagg;
  for (int e = 1; e < z.ialinplusagg(mlin); ++e) values[e - 1] = z.alinplusagg(e);
}
