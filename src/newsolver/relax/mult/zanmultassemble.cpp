// Multilinear family at problem build: the products of every aggregated row expanded into
// their factors, grouped (alone, by dense patterns, or by the partitioning) and stored as row
// elements without duplicates; one product element per intermediate product auxiliary; the
// relations of products defined twice; the sizes reported to the build.
#include <algorithm>
#include <cmath>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanoptionreaders.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/core/zanutil.h"
#include "newsolver/relax/mult/zanmult.h"
#include "newsolver/relax/mult/zanmultparts.h"
#include "newsolver/relax/mult/zanmultrecords.h"
#include "newsolver/relax/mult/zanmultstruct.h"
#include "newsolver/relax/mult/zanmultwork.h"

namespace {

using zanmultstruct::elem;
using zanmultstruct::mult;
using zanmultstruct::ZanMultElem;

constexpr int kNone = 1000000000;   // smallest counts before any element

struct Assembly {
  const ZanMultTables& tb;
  int limit = 12;          // most factors of one product
  int sizeflag = 1;        // 1: the partitioning sizes its groups itself
  int msize = 2;
  int capacity = 0;        // records of multelem
  bool recording = false;  // the row's elements complete a new dense pattern
  int minvars = kNone, minterms = kNone, maxvars = 0, maxterms = 0, maxnind = 0;
  int maxdeg = 0;          // largest degree of any element
  int nnz = 0;
  int totalterms = 0, totalfactors = 0;
};

// The products of one row: u products, Q factor occurrences, degrees D (largest) and Dmin.
struct Products {
  int r = 0, u = 0, Q = 0, D = 0, Dmin = 0;
};

bool ints(Array1<int>& a, int n) { return zanmem::zanchksizeint(a, n) == 0; }
bool reals(Array1<double>& a, int n) { return zanmem::zanchksizereal(a, n) == 0; }

// Room for `need` entries in a, from its capacity doubling, the contents kept.
bool roomFor(Array1<int>& a, int need) {
  int cap = std::max(a.size(), 1);
  while (cap < need) cap *= 2;
  return cap == a.size() || zanmem::zanresizeint(a, cap) == 0;
}

// ---- Set-up ---------------------------------------------------------------------------------

bool isBilinearCoded(int col, const ZanMultTables& tb) { return tb.nlinvar[col - 1] % 10 == 4; }

// The largest and the total number of bilinear-coded entries of one aggregated row.
void countEntries(const ZanMultTables& tb, int& m, int& S) {
  const ZanSpace& z = zanspace;
  m = 0, S = 0;
  for (int r = 1; r <= z.mlinplusagg; ++r) {
    int c = 0;
    for (int p = z.ialinplusagg(r); p < z.ialinplusagg(r + 1); ++p)
      if (isBilinearCoded(z.jalinplusagg(p), tb)) ++c;
    m = std::max(m, c);
    S += c;
  }
}

bool workArrays(const ZanMultTables& tb, int m, int S) {
  ZanMultWork& w = zanmultwork;
  const int n = tb.n;
  const bool ok = ints(w.markvars, n) && ints(w.indlist, n) && ints(w.worka, n) &&
                  ints(w.vars, n) && ints(w.groupvars, n) && ints(w.sortindex, n) &&
                  ints(w.append, tb.mbil) && ints(w.startindices, m + 1) &&
                  ints(w.rowpositions, m) && reals(w.rowfixc, m) && ints(w.groupsize, m) &&
                  ints(w.markterms, m) && reals(w.fixc, m) && ints(w.signature, S) &&
                  ints(w.indices, 100) && ints(w.multcover, 100) && ints(w.startcover, 101) &&
                  ints(w.densevars, 10) && ints(w.denseorder, 10) && ints(w.densemult1, 10) &&
                  ints(w.densemult2, 10) && ints(w.candidate, 100);
  if (!ok) return false;
  for (int v = 1; v <= n; ++v) w.markvars(v) = w.indlist(v) = w.worka(v) = 0;
  w.nappend = 0;
  w.ndense = 0;
  zanmultmetiswork.maxcover = 100;
  return true;
}

// ---- Rows -----------------------------------------------------------------------------------

// Rows whose products can matter: not convex rows (kinds 2, 3), no constraint whose last
// column is original, no definition whose last term is original.
bool examined(int r, const ZanMultTables& tb) {
  const ZanSpace& z = zanspace;
  const int k = z.eqtypeplusagg(r);
  if (k == 2 || k == 3) return false;
  if (k != 0 && k != 4) return true;
  int last = 0, second = 0;
  for (int p = z.ialinplusagg(r); p < z.ialinplusagg(r + 1); ++p) {
    const int c = z.jalinplusagg(p);
    if (c > last) second = last, last = c;
    else if (c > second) second = c;
  }
  const int decisive = k == 0 ? last : second;
  return decisive > tb.norig;
}

// Expands the product columns of row r into startindices/indices; false on an allocation
// failure. Other auxiliaries only go through the intermediate test.
bool collect(Assembly& A, Products& P) {
  const ZanSpace& z = zanspace;
  ZanMultWork& w = zanmultwork;
  const ZanMultTables& tb = A.tb;
  P.u = P.Q = P.D = 0;
  P.Dmin = A.limit;
  for (int p = z.ialinplusagg(P.r); p < z.ialinplusagg(P.r + 1); ++p) {
    int col = z.jalinplusagg(p);
    if (std::fabs(z.alinplusagg(p)) < 1e-10 || tb.original(col)) continue;
    if (!tb.product(col)) {
      zanmultintermediate_(col, tb);
      continue;
    }
    int f = 0;
    double coef = 1.0;
    zanmultexpansion_(f, coef, tb.term(col), tb, A.limit);
    if (f > 1) {
      const int u = P.u + 1;
      if (!roomFor(w.rowpositions, u) || !roomFor(w.startindices, u + 1) ||
          !roomFor(w.indices, P.Q + f) ||
          (w.rowfixc.size() < u && zanmem::zanresizereal(w.rowfixc, u) != 0))
        return false;
      P.u = u;
      w.rowpositions(u) = p;
      w.rowfixc(u) = coef;
      w.startindices(u) = P.Q + 1;
      for (int i = 1; i <= f; ++i) w.indices(P.Q + i) = w.indlist(i);
      P.Q += f;
      P.D = std::max(P.D, f);
      P.Dmin = std::min(P.Dmin, f);
    }
    for (int i = 1; i <= f; ++i) w.indlist(i) = 0;
  }
  if (P.u > 0) w.startindices(P.u + 1) = P.Q + 1;
  return true;
}

int factors(int t) { return zanmultwork.startindices(t + 1) - zanmultwork.startindices(t); }

// The row's distinct variables, increasing, in vars(1..x); markvars holds their positions.
int rowVariables(const Products& P) {
  ZanMultWork& w = zanmultwork;
  int x = 0;
  for (int q = 1; q <= P.Q; ++q) {
    const int v = w.indices(q);
    if (w.markvars(v) == 0) w.markvars(v) = -1, w.vars(++x) = v;
  }
  std::sort(w.vars.data(), w.vars.data() + x);
  for (int i = 1; i <= x; ++i) w.markvars(w.vars(i)) = i;
  return x;
}

void clearRowVariables(int x) {
  ZanMultWork& w = zanmultwork;
  for (int i = 1; i <= x; ++i) w.markvars(w.vars(i)) = 0;
}

// One group per product that passes `keep`; false on an allocation failure.
template <class Keep>
bool singleGroups(const Products& P, int& ngroups, Keep keep) {
  int ncover = 0;
  ngroups = 0;
  Array1<int>& one = zanmultwork.groupsize;
  for (int t = 1; t <= P.u; ++t) {
    if (!keep(t)) continue;
    one(1) = t;
    if (!zanmultfilegroup(ngroups, ncover, one, 1)) return false;
  }
  return true;
}

bool partitionRow(const Assembly& A, const Products& P, int x, int& ngroups) {
  const double clock = zanstarttime_(mult.parttime);
  const int rc = zanmultpartition_(A.tb.n, x, P.u, P.Q, ngroups, A.sizeflag, A.msize);
  mult.parttime = zanendtime_(clock);
  return rc == 0;
}

// A recorded dense pattern of the row's shape that gives it groups; false on an allocation
// failure.
bool densePattern(const Assembly& A, const Products& P, int x, int& ngroups, bool& found) {
  ZanMultWork& w = zanmultwork;
  found = false;
  for (int k = 1; k <= w.ndense && !found; ++k) {
    if (w.densevars(k) != x || w.denseorder(k) != P.D) continue;
    int count = 0, ok = 0;
    zanmultdensedecomp_(A.tb.n, x, P.u, w.densemult1(k), w.densemult2(k), count, ok);
    if (ok == 0) return false;
    if (count >= 1) found = true, ngroups = count;
  }
  return true;
}


// The groups of a row with u >= 2 products and x distinct variables; ngroups 0 for none.
// False on an allocation or partitioning failure.
bool groupRow(Assembly& A, const Products& P, int x, int& ngroups, bool& record) {
  const int F = P.Q;
  record = false;
  ngroups = 0;
  // Bilinear products sharing at most one variable occurrence: nothing to gain.
  if (P.D == 2 && x >= F - 1) return true;
  if (x == F) return singleGroups(P, ngroups, [](int t) { return factors(t) > 2; });
  if (P.Dmin == A.limit) return singleGroups(P, ngroups, [](int) { return true; });
  const bool small = std::log(static_cast<float>(x)) * static_cast<float>(P.D) <= 8.0f;
  if (small && zanmultdense_(x, P.u, P.D)) {
    bool found = false;
    if (!densePattern(A, P, x, ngroups, found)) return false;
    if (found) return true;
    if (!partitionRow(A, P, x, ngroups)) return false;
    record = ngroups >= 1;
    return true;
  }
  return partitionRow(A, P, x, ngroups);
}

// Side of row r on which its sum needs a bound: 1 below (an upper side, or the objective),
// 2 above (a lower side), 3 both.
int senseOf(int r) {
  const ZanSpace& z = zanspace;
  if (r == z.mlinplusagg) return 1;
  int sense = 3;
  if (z.lrlinplusagg(r) < -1e20) sense = 1;
  if (z.urlinplusagg(r) > 1e20) sense = 2;
  return sense;
}

// ---- Elements -------------------------------------------------------------------------------

// One more element record; false when the array cannot double.
ZanMultElem* newElement(Assembly& A) {
  if (mult.nelem == A.capacity) {
    if (zanmultresize_(mult.nelem, A.capacity, 2 * A.capacity) != 0) return nullptr;
    A.capacity *= 2;
  }
  return &elem(++mult.nelem);
}

bool copyInts(Array1<int>& to, const Array1<int>& from, int first, int n) {
  if (!ints(to, n)) return false;
  for (int i = 1; i <= n; ++i) to(i) = from(first + i - 1);
  return true;
}

// Counts of an element made, for the sizes and the statistics.
void account(Assembly& A, const ZanMultElem& e, int repeats) {
  A.nnz += e.nvars + e.nterms - repeats;
  A.minvars = std::min(A.minvars, e.nvars);
  A.minterms = std::min(A.minterms, e.nterms);
  A.maxvars = std::max(A.maxvars, e.nvars);
  A.maxterms = std::max(A.maxterms, e.nterms);
  A.maxnind = std::max(A.maxnind, e.nind);
  A.maxdeg = std::max(A.maxdeg, e.maxdeg);
  A.totalterms += e.nterms;
  A.totalfactors += e.nind;
  const double d = mult.nelem;
  mult.avgvars = (e.nvars + mult.avgvars * (d - 1)) / d;
  mult.avgterms = ((d - 1) * mult.avgterms + e.nterms) / d;
}

// The candidate of group g of row r in the candidate buffer: counts, sense, variables
// (worka gives their local numbers), row positions, term starts and local factor numbers.
// False on an allocation failure; nvars 0 for an empty group.
bool candidate(int r, int g, int& nvars, int& maxdeg) {
  ZanMultWork& w = zanmultwork;
  const int first = w.startcover(g), nterms = w.startcover(g + 1) - first;
  nvars = 0;
  maxdeg = 0;
  if (nterms == 0) return true;
  int nind = 0;
  for (int k = first; k < first + nterms; ++k) {
    const int t = w.multcover(k);
    nind += factors(t);
    maxdeg = std::max(maxdeg, factors(t));
    for (int q = w.startindices(t); q < w.startindices(t + 1); ++q) {
      const int v = w.indices(q);
      if (w.worka(v) == 0) w.worka(v) = -1, w.groupvars(++nvars) = v;
    }
  }
  std::sort(w.groupvars.data(), w.groupvars.data() + nvars);
  for (int i = 1; i <= nvars; ++i) w.worka(w.groupvars(i)) = i;
  if (!roomFor(w.candidate, zanmultcandidatelength(nvars, nterms, nind))) return false;
  Array1<int>& c = w.candidate;
  c(1) = nvars, c(2) = nterms, c(3) = nind, c(4) = senseOf(r);
  int at = 4;
  for (int i = 1; i <= nvars; ++i) c(++at) = w.groupvars(i);
  for (int k = first; k < first + nterms; ++k) c(++at) = w.rowpositions(w.multcover(k));
  const int starts = at, locals = at + nterms + 1;
  int q = 0;
  for (int j = 1; j <= nterms; ++j) {
    const int t = w.multcover(first + j - 1);
    c(starts + j) = q + 1;
    for (int p = w.startindices(t); p < w.startindices(t + 1); ++p)
      c(locals + ++q) = w.worka(w.indices(p));
  }
  c(starts + nterms + 1) = q + 1;
  return true;
}

void clearCandidate(int nvars) {
  ZanMultWork& w = zanmultwork;
  for (int i = 1; i <= nvars; ++i) w.worka(w.groupvars(i)) = 0;
}

// The element of the candidate (group g of the current row); false on an allocation failure.
bool rowElement(Assembly& A, int g, int maxdeg, int signature, bool duplicate) {
  ZanMultWork& w = zanmultwork;
  const ZanSpace& z = zanspace;
  const Array1<int>& c = w.candidate;
  const int nvars = c(1), nterms = c(2), nind = c(3);
  ZanMultElem* e = newElement(A);
  if (e == nullptr || !roomFor(w.signature, mult.nelem)) return false;
  w.signature(mult.nelem) = signature;
  e->inactive = duplicate ? 1 : 0;
  e->nvars = nvars, e->nterms = nterms, e->nind = nind, e->sense = c(4);
  e->maxdeg = maxdeg;
  const int pos = 5 + nvars, starts = pos + nterms, locals = starts + nterms + 1;
  if (!copyInts(e->vars, c, 5, nvars) || !copyInts(e->termpos, c, pos, nterms) ||
      !copyInts(e->termstart, c, starts, nterms + 1) || !copyInts(e->termvars, c, locals, nind) ||
      !ints(e->rptterm, nterms) || !reals(e->fixc, nterms))
    return false;
  int repeats = 0;
  for (int t = 1; t <= nterms; ++t) {
    e->fixc(t) = w.rowfixc(w.multcover(w.startcover(g) + t - 1));
    const int col = z.jalinplusagg(e->termpos(t));
    const int p = col >= 1 && col <= A.tb.n ? w.worka(col) : 0;
    e->rptterm(t) = p > 0 ? nvars + t - p - repeats : 0;
    if (p > 0) ++repeats;
  }
  if (A.recording) {
    if (!ints(e->densepos, nvars)) return false;
    for (int i = 1; i <= nvars; ++i) e->densepos(i) = w.markvars(e->vars(i));
  }
  account(A, *e, repeats);
  return true;
}

// Elements of the row's groups 1..ngroups; false on an allocation failure.
bool rowElements(Assembly& A, int r, int ngroups) {
  const ZanSpace& z = zanspace;
  ZanMultWork& w = zanmultwork;
  for (int g = 1; g <= ngroups; ++g) {
    int nvars = 0, maxdeg = 0;
    if (!candidate(r, g, nvars, maxdeg)) return false;
    if (nvars == 0) continue;
    int unique = 1, signature = 0;
    const Array1<int>& c = w.candidate;
    zanmultisunique_(c(1), c(2), c(3), c(4), c, z.jalinplusagg, z.alinplusagg, mult.nelem,
                     unique, signature);
    const bool made = unique == 1 || A.recording;
    const bool ok = !made || rowElement(A, g, maxdeg, signature, unique == 0);
    clearCandidate(nvars);
    if (!ok) return false;
  }
  return true;
}

bool recordPattern(int x, int D, int first) {
  ZanMultWork& w = zanmultwork;
  const int k = w.ndense + 1;
  if (!roomFor(w.densevars, k) || !roomFor(w.denseorder, k) || !roomFor(w.densemult1, k) ||
      !roomFor(w.densemult2, k))
    return false;
  w.densevars(k) = x, w.denseorder(k) = D, w.densemult1(k) = first, w.densemult2(k) = mult.nelem;
  w.ndense = k;
  return true;
}

// Row r from its products to its elements; false on a failure of the assembly.
bool assembleRow(Assembly& A, int r) {
  Products P;
  P.r = r;
  if (!collect(A, P)) return false;
  if (P.Q <= 2 || P.u == 0) return true;
  ZanMultWork& w = zanmultwork;
  int ngroups = 0, x = 0;
  bool record = false;
  if (P.u == 1) {
    w.groupsize(1) = 1;
    int ncover = 0;
    if (!zanmultfilegroup(ngroups, ncover, w.groupsize, 1)) return false;
  } else {
    x = rowVariables(P);
    if (!groupRow(A, P, x, ngroups, record)) {
      clearRowVariables(x);
      return false;
    }
  }
  if (ngroups >= 2) ++mult.nsplit;
  const int first = mult.nelem + 1;
  A.recording = record;
  bool ok = rowElements(A, r, ngroups);
  A.recording = false;
  if (ok && record) ok = recordPattern(x, P.D, first);
  clearRowVariables(x);
  return ok;
}

// ---- Product elements -------------------------------------------------------------------------

// The product element of the intermediate auxiliary aux; false on a failure.
bool productElement(Assembly& A, int aux) {
  ZanMultWork& w = zanmultwork;
  int f = 0;
  double coef = 1.0;
  zanmultexpansion_(f, coef, A.tb.term(aux), A.tb, A.limit);
  for (int i = 1; i <= f; ++i) w.groupvars(i) = w.indlist(i), w.sortindex(i) = i;
  for (int i = 1; i <= f; ++i) w.indlist(i) = 0;
  if (f <= 2) return true;
  int err = 0;
  zansortincint_(w.groupvars, w.sortindex, f, err);
  if (err != 0) return false;
  ZanMultElem* e = newElement(A);
  if (e == nullptr || !ints(e->vars, f + 1) || !reals(e->fixc, 1)) return false;
  e->inactive = 0, e->maxdeg = f, e->nvars = f + 1;
  for (int i = 1; i <= f; ++i) e->vars(i) = w.groupvars(w.sortindex(i));
  e->vars(f + 1) = aux;
  e->fixc(1) = coef;
  A.nnz += f + 1;
  A.minvars = std::min(A.minvars, f);
  A.maxvars = std::max(A.maxvars, f);
  A.maxterms = std::max(A.maxterms, 1);
  A.minterms = 1;
  A.maxnind = std::max(A.maxnind, f);
  A.maxdeg = std::max(A.maxdeg, f);
  A.totalterms += 1;
  A.totalfactors += f;
  return true;
}

bool productElements(Assembly& A) {
  const ZanSpace& z = zanspace;
  ZanMultWork& w = zanmultwork;
  const int nrow = mult.nelem;
  // The list may grow while it is worked through.
  for (int i = 1; i <= w.nappend; ++i) {
    const int aux = w.append(i);
    if (nrow >= 1) {
      int found = 1;
      zanmultintermediateunique_(nrow, z.jalinplusagg, i, found);
      if (found == 0) continue;
    }
    // Only a product variable is the product of its term's factors (not a ratio's output).
    if (!A.tb.product(aux)) continue;
    if (!productElement(A, aux)) return false;
  }
  return true;
}

// ---- Driver -----------------------------------------------------------------------------------

void failure() {
  zanio::writefree(zanio::kScreen, {"Not enough memory to allocate multilinear structures"});
  zanmultfree_();
  mult.nelem = 0;
  mult.asmtime = zanendtime_(mult.asmtime);
  mult.time = zanendtime_(mult.time);
}

void store(const Assembly& A) {
  mult.nnzcut = A.nnz;
  mult.ninit = 0;
  mult.nnzinit = 0;
  mult.minvars = A.minvars;
  mult.minterms = A.minterms;
  mult.maxvars = A.maxvars;
  mult.maxterms = A.maxterms;
}

// The groups' size setting: 2 (and any value below 3, which makes no group) sizes them
// automatically; products are then expanded to at most 12 factors.
void sizing(Assembly& A) {
  int s = zantruncatedint(zanreadsetting("multmsize", 2));
  if (s < 3) s = 2;
  A.msize = s;
  A.sizeflag = s == 2 ? 1 : 0;
  A.limit = s == 2 ? 12 : s;
}

bool build(Assembly& A) {
  int m = 0, S = 0;
  countEntries(A.tb, m, S);
  if (!workArrays(A.tb, m, S) || !zanmultcreateelements(100)) return false;
  A.capacity = 100;
  for (int r = 1; r <= zanspace.mlinplusagg; ++r)
    if (examined(r, A.tb) && !assembleRow(A, r)) return false;
  mult.firstprod = mult.nelem + 1;
  const int nrow = mult.nelem;
  if (!productElements(A)) return false;
  if (zanmultresize_(nrow, A.capacity, mult.nelem) != 0 || zanmultinitresize_(100, 0) != 0)
    return false;
  if (A.maxdeg > 2 && mult.nelem > 1) {
    int ok = 0;
    zanmultunify_(mult.nelem, nrow, zanspace.jalinplusagg, A.totalterms, A.maxvars,
                  A.totalfactors, ok);
    if (ok == 0) return false;
  }
  store(A);
  return true;
}

}  // namespace

void zanmultassemble_(const double* xlo, const double* xup, const int& n, const int& norig,
                      const int& mbil, const int* bilx, const int* bily, const int* bilw,
                      const int* nlinvar, const int& mmono, const int* monox, const int*,
                      const int& mpow, const int* powx, const int*, const int& mlog,
                      const int* logx, const int*, int& nrowcut, int& nnzcut, int& nrowinit,
                      int& nnzinit) {
  mult = {};
  nrowcut = nnzcut = nrowinit = nnzinit = 0;
  if (mbil < 2) return;
  if (zantruncatedint(zanreadsetting("multrel", 4)) == 0) return;
  mult.time = zanstarttime_(mult.time);
  mult.asmtime = zanstarttime_(mult.asmtime);
  const ZanMultTables tb{n,    norig, xlo,   xup,  nlinvar, mbil, bilx, bily,
                         bilw, mmono, mpow,  mlog, monox,   powx, logx};
  Assembly A{tb};
  sizing(A);
  if (zanmultstruct::elementsexist || !build(A)) return failure();
  nrowcut = mult.nelem;
  nnzcut = mult.nnzcut;
  zanmultfreework();
  if (!zanmultnodework(A.maxnind)) return failure();
  mult.asmtime = zanendtime_(mult.asmtime);
  mult.time = zanendtime_(mult.time);
}
