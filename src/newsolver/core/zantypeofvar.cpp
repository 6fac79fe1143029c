// Variable classification: the kind code nlinvar and the integrality code typeofvar.
#include <algorithm>
#include <cmath>

#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"

namespace {

// Absolute tolerance, used for zero tests as well: 2.9999999995 counts as integral, 2.999 does
// not.
constexpr double kIntTol = 1e-9;

bool isIntegral(double v) { return std::fabs(v - std::round(v)) <= kIntTol; }

// The front end's arrays: element k of an argument is p[k - 1].
template <class T>
T at(const T* p, int k) {
  return p[k - 1];
}

// One row of a compressed-row matrix given as front-end arrays.
struct Rows {
  int m;
  const double* a;
  const int* ia;
  const int* ja;
  bool valid(int r) const { return r >= 1 && r <= m; }
  int first(int r) const { return at(ia, r); }
  // Needs m + 1 entries in ia, since a row ends just before the next one starts. With ia = 1, 3, 3
  // row 1 holds entries 1 to 2, and row 2 is empty because its last, 2, lies below its first, 3.
  int last(int r) const { return at(ia, r + 1) - 1; }
};

// ---- nlinvar ----------------------------------------------------------------------------

struct KindCodes {
  // The caller's array, written in place. A positive code carries an index in its tens and the
  // kind in its last digit, so power term 12 gives 122; 0 means not yet classified.
  int* code;
  int norig;
  void set(int j, int v) { code[j - 1] = v; }
  int get(int j) const { return code[j - 1]; }
  void markArgument(int j) {
    // Auxiliaries, numbered above norig, keep the code that names their definition even when
    // another term uses them. An original variable loses whatever code it had, including the
    // initial -29.
    if (j >= 1 && j <= norig) set(j, -19);
  }
};

void codeBilinear(KindCodes& k, int mbil, const int* bilx, const int* bily, const int* bilw) {
  for (int t = 1; t <= mbil; ++t) {
    const int x = at(bilx, t), y = at(bily, t), w = at(bilw, t);
    // The highest-numbered of the three takes the code, and that need not be w. With norig = 5,
    // term 2 on x = 2, y = 3, w = 7 gives variable 7 the code 24 and variables 2 and 3 the code
    // -19.
    k.set(std::max({x, y, w}), 10 * t + 4);
    k.markArgument(x);
    k.markArgument(y);
    k.markArgument(w);
  }
}

void codeRowDefined(KindCodes& k, int n, const Rows& rel, const int* auxrow) {
  for (int j = k.norig + 1; j <= n; ++j) {
    if (k.get(j) != 0) continue;
    const int r = at(auxrow, j);
    k.set(j, 10 * r);
    // The row number is checked after it is stored but before iarel is read; row 0 simply leaves
    // the code at 0.
    if (!rel.valid(r)) continue;
    for (int p = rel.first(r); p <= rel.last(r); ++p) k.markArgument(at(rel.ja, p));
  }
}

// ---- typeofvar --------------------------------------------------------------------------

struct Integrality {
  int* type;
  const double* xlo;
  const double* xup;
  int get(int j) const { return type[j - 1]; }
  void set(int j, int v) { type[j - 1] = v; }
  void byBounds(int j) { set(j, zantype1or2_(j, xlo, xup)); }
  bool integral(int j) const { return get(j) != 0; }
  bool binary(int j) const { return get(j) == 1; }
};

// An equation a u + b v = 0 between two variables of different codes with integral
// coefficients carries integrality from one to the other.
void transferPair(Integrality& t, int u, double a, int v, double b) {
  // Opposite coefficients mean u = v. The caller passes variables whose codes differ, so at least
  // one is integral and the other must be too; if either is binary, both are.
  if (std::fabs(a + b) < kIntTol) {
    if (t.binary(u) || t.binary(v)) {
      t.set(u, 1);
      t.set(v, 1);
    } else {
      t.byBounds(u);
      t.byBounds(v);
    }
  } else if (isIntegral(b / a)) {
    // Here u = -(b / a) v: 2u - 6v = 0 gives u = 3v, integral whenever v is. A binary u keeps its
    // code instead of being judged again by its bounds.
    if (t.integral(v) && !t.binary(u)) t.byBounds(u);
  } else if (isIntegral(a / b)) {
    if (t.integral(u) && !t.binary(v)) t.byBounds(v);
  }
}

void twoVariableEquations(Integrality& t, const Rows& rel, const double* urrel,
                          const double* lrrel) {
  for (int r = 1; r <= rel.m; ++r) {
    if (std::fabs(at(lrrel, r)) > kIntTol || std::fabs(at(urrel, r)) > kIntTol) continue;
    const int p = rel.first(r);
    if (rel.last(r) - p != 1) continue;
    const int u = at(rel.ja, p), v = at(rel.ja, p + 1);
    const double a = at(rel.a, p), b = at(rel.a, p + 1);
    // Equal codes leave nothing to transfer. A code changed by one row is seen by the rows after
    // it.
    if (t.get(u) == t.get(v)) continue;
    if (!isIntegral(a) || !isIntegral(b)) continue;
    // A tiny coefficient passes the integrality test as 0, so it is dropped here, before
    // transferPair divides by it.
    if (std::fabs(a) < kIntTol || std::fabs(b) < kIntTol) continue;
    transferPair(t, u, a, v, b);
  }
}

// An auxiliary j defined by row r is integral when the row's side is integral and every other
// variable of the row is integral with an integral coefficient.
void rowDefined(Integrality& t, int j, int r, const Rows& rel, const double* urrel) {
  // The validity test comes first because it guards the read of urrel at r.
  if (!rel.valid(r) || !isIntegral(at(urrel, r))) return;
  for (int p = rel.first(r); p <= rel.last(r); ++p) {
    const int v = at(rel.ja, p);
    if (v != j && (!t.integral(v) || !isIntegral(at(rel.a, p)))) return;
  }
  t.byBounds(j);
}

void powerTerm(Integrality& t, int j, double base, int x) {
  // A negative base has a real power only for suitable exponents, so x is taken as integral here,
  // which changes the code of x itself.
  if (base < 0 && !t.integral(x)) t.byBounds(x);
  // The lower bound matters: 2^3 is integral, but 2^-1 is 0.5.
  if (t.integral(x) && isIntegral(base) && at(t.xlo, x) >= 0) t.byBounds(j);
}

void monomialTerm(Integrality& t, int j, double p, int x) {
  if (p < 0) return;
  if (t.binary(x)) {
    // 0 and 1 are unchanged by a positive power, even a fractional one; other integers need an
    // integral p.
    t.set(j, 1);
  } else if (t.get(x) == 2 && isIntegral(p)) {
    t.byBounds(j);
  }
}

void bilinearTerm(Integrality& t, int j, int x, int y, int w) {
  // The code may sit on x or y when that has the highest number. Such a variable is a quotient of
  // the others, which integrality does not carry over to.
  if (w != j || w < std::max(x, y)) return;
  if (!t.integral(x) || !t.integral(y)) return;
  t.set(w, std::max(t.get(x), t.get(y)));
  // A product of two binaries stays 1; otherwise the bounds may still narrow 2 to 1.
  if (t.get(w) == 2) t.byBounds(w);
}

}  // namespace

int zantype1or2_(int j, const double* xlo, const double* xup) {
  // For an integral variable these limits leave just 0 and 1: bounds [0, 1.5] give 1, while [-1,
  // 1] and [0, 2] give 2.
  return at(xlo, j) >= -0.99 && at(xup, j) <= 1.99 ? 1 : 2;
}

void zannlinvar_(int* nlinvar, const int& n, const int& norig, const int& numint,
                 const int& mrel, const int& mmono, const int& mbil, const int& mpow,
                 const int& mlog, const int* monox, const double* /*monop*/, const int* monoy,
                 const double* /*powp*/, const int* powx, const int* powy, const int* logx,
                 const int* logy, const int* bilx, const int* bily, const int* bilw,
                 const double* arel, const int* iarel, const int* jarel,
                 const double* /*xlo*/, const double* /*xup*/, const int* auxrow,
                 const double* /*lrrel*/, const double* /*urrel*/) {
  KindCodes k{nlinvar, norig};
  for (int j = 1; j <= n; ++j) k.set(j, j <= numint ? -29 : 0);
  for (int t = 1; t <= mlog; ++t) {
    k.set(at(logy, t), 10 * t + 1);
    k.markArgument(at(logx, t));
  }
  for (int t = 1; t <= mpow; ++t) {
    k.set(at(powy, t), 10 * t + 2);
    k.markArgument(at(powx, t));
  }
  for (int t = 1; t <= mmono; ++t) {
    k.set(at(monoy, t), 10 * t + 3);
    k.markArgument(at(monox, t));
  }
  codeBilinear(k, mbil, bilx, bily, bilw);
  // Must follow the term loops, since it takes a code of 0 to mean that no term defines the
  // variable.
  codeRowDefined(k, n, Rows{mrel, arel, iarel, jarel}, auxrow);
}

void zannlptypeofvar_(int* typeofvar, const int* nlinvar, const int& n, const int& norig,
                      const int& numint, const int& mrel, const int& /*mmono*/,
                      const int& /*mbil*/, const int& /*mpow*/, const int& /*mlog*/,
                      const int* monox, const double* monop, const int* /*monoy*/,
                      const double* powp, const int* powx, const int* /*powy*/,
                      const int* /*logx*/, const int* /*logy*/, const int* bilx,
                      const int* bily, const int* bilw, const double* arel, const int* iarel,
                      const int* jarel, const double* xlo, const double* xup,
                      const double* urrel, const double* lrrel) {
  Integrality t{typeofvar, xlo, xup};
  for (int j = 1; j <= n; ++j) t.set(j, 0);
  if (numint <= 0) return;
  for (int j = 1; j <= numint; ++j) t.byBounds(j);
  const Rows rel{mrel, arel, iarel, jarel};
  // Runs before the auxiliaries are visited, so they see the integrality it gives their arguments.
  // The loop below goes upward, so each auxiliary also sees the results of lower-numbered ones.
  twoVariableEquations(t, rel, urrel, lrrel);
  for (int j = norig + 1; j <= n; ++j) {
    const int code = at(nlinvar, j);
    // Undoes the packing: 34 is bilinear term 3. A code of -29 leaves remainder -9 and falls to
    // the default case.
    const int k = code / 10;
    switch (code % 10) {
      case 0: rowDefined(t, j, k, rel, urrel); break;
      case 2: powerTerm(t, j, at(powp, k), at(powx, k)); break;
      case 3: monomialTerm(t, j, at(monop, k), at(monox, k)); break;
      case 4: bilinearTerm(t, j, at(bilx, k), at(bily, k), at(bilw, k)); break;
      default: break;  // logarithms carry no integrality
    }
  }
}

void zanclassifyvars_(int& status, const Array1<double>& xlo, const Array1<double>& xup,
                      int n, int numint, int numstore, int& nbin, int& ndisc, int& ncont) {
  ZanSpace& z = zanspace;
  nbin = ndisc = ncont = 0;
  auto stored = [&](int i) { return z.storeit.size() >= i && z.storeit(i) != 0; };
  auto binary = [&](int i) { return xlo(i) > -0.5 && xup(i) < 1.5; };
  for (int i = 1; i <= n; ++i) {
    if (!stored(i)) continue;
    if (i > numint) {
      ++ncont;
    } else if (binary(i)) {
      ++nbin;
    } else {
      ++ndisc;
    }
  }
  // The lists are sized from the first pass, so the filling pass must apply the same tests. On
  // failure the counts are already set but no list has been filled.
  if (zanmem::zanchksizeint(z.indbin, nbin) != 0 || zanmem::zanchksizeint(z.inddisc, ndisc) != 0 ||
      zanmem::zanchksizeint(z.indcont, ncont) != 0) {
    status = 7;
    return;
  }
  int kb = 0, kd = 0, kc = 0;
  for (int i = 1; i <= n; ++i) {
    if (!stored(i)) continue;
    if (i > numint) {
      z.indcont(++kc) = i;
    } else if (binary(i)) {
      z.indbin(++kb) = i;
    } else {
      z.inddisc(++kd) = i;
    }
  }
  if (numstore >= numint) {
    // Every integer variable lies within numstore, so just the continuous count is capped: numint
    // = 4, numstore = 6 and ncont = 5 give 2.
    ncont = std::min(ncont, numstore - numint);
    return;
  }
  ncont = 0;
  auto within = [numstore](const Array1<int>& list, int count) {
    int k = 0;
    for (int i = 1; i <= count; ++i)
      if (list(i) <= numstore) ++k;
    return k;
  };
  // The lists were filled in ascending order, so the counted entries are the leading ones: with
  // numstore = 3, a list 1, 3, 4 gives 2. The entries beyond the count stay in place.
  nbin = within(z.indbin, nbin);
  ndisc = within(z.inddisc, ndisc);
}
