// Reformulation of the detector's copy before the standard NLP proof: terms are rewritten
// into equivalent ones that the composition rules can judge. log(p^z) becomes the linear
// relation log(p)*z, p^(log z) the monomial z^(log p), a chain of monomials one monomial
// (marked |z|^p where an even inner power removed the sign of z), and (p^z)^q the power
// (p^q)^z; last, squares and products of intermediates are multiplied out. Term tables stay
// in decreasing order of their results, kind codes follow.
#include <algorithm>
#include <cmath>

#include "newsolver/convexity/zanisconvexparts.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/relax/cvx/zancvx.h"

namespace {

using namespace zanisconvex;

bool grow(Array1<int>& a, int need) {
  return a.size() >= need || zanmem::zanresizeint(a, std::max(2 * a.size(), need)) == 0;
}
bool grow(Array1<double>& a, int need) {
  return a.size() >= need || zanmem::zanresizereal(a, std::max(2 * a.size(), need)) == 0;
}

// Codes of the results of kind `code` with a term number above `from` move by `by` terms.
void renumber(int code, int from, int by) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int v = d.norig + 1; v <= d.n; ++v)
    if (d.nlinvar(v) > 0 && d.nlinvar(v) % 10 == code && d.nlinvar(v) / 10 > from)
      d.nlinvar(v) += 10 * by;
}

// Position at which a new term of result y keeps its table in decreasing order of results.
int slot(const Array1<int>& results, int count, int y) {
  int j = 1;
  while (j <= count && results(j) > y) ++j;
  return j;
}

void removemono(int i) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int k = i; k < d.mmono; ++k)
    d.monox(k) = d.monox(k + 1), d.monoy(k) = d.monoy(k + 1), d.monop(k) = d.monop(k + 1),
    d.spl(k) = d.spl(k + 1);
  renumber(3, i, -1);
  --d.mmono;
}

void removepow(int i) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int k = i; k < d.mpow; ++k)
    d.powx(k) = d.powx(k + 1), d.powy(k) = d.powy(k + 1), d.powp(k) = d.powp(k + 1);
  renumber(2, i, -1);
  --d.mpow;
}

void removelog(int i) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int k = i; k < d.mlog; ++k) d.logx(k) = d.logx(k + 1), d.logy(k) = d.logy(k + 1);
  renumber(1, i, -1);
  --d.mlog;
}

bool insertmono(int x, int y, double p) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int need = d.mmono + 2;
  if (!grow(d.monox, need) || !grow(d.monoy, need) || !grow(d.monop, need) ||
      !grow(d.spl, need))
    return false;
  const int j = slot(d.monoy, d.mmono, y);
  renumber(3, j - 1, 1);
  for (int k = d.mmono; k >= j; --k)
    d.monox(k + 1) = d.monox(k), d.monoy(k + 1) = d.monoy(k), d.monop(k + 1) = d.monop(k),
    d.spl(k + 1) = d.spl(k);
  d.monox(j) = x, d.monoy(j) = y, d.monop(j) = p, d.spl(j) = 0;
  d.nlinvar(y) = 10 * j + 3;
  ++d.mmono;
  return true;
}

bool insertpow(int x, int y, double p) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int need = d.mpow + 2;
  if (!grow(d.powx, need) || !grow(d.powy, need) || !grow(d.powp, need)) return false;
  const int j = slot(d.powy, d.mpow, y);
  renumber(2, j - 1, 1);
  for (int k = d.mpow; k >= j; --k)
    d.powx(k + 1) = d.powx(k), d.powy(k + 1) = d.powy(k), d.powp(k + 1) = d.powp(k);
  d.powx(j) = x, d.powy(j) = y, d.powp(j) = p;
  d.nlinvar(y) = 10 * j + 2;
  ++d.mpow;
  return true;
}

// Every term argument y becomes z (y = z exactly).
void replaceargument(int y, int z, int keepmono) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  for (int k = 1; k <= d.mlog; ++k)
    if (d.logx(k) == y) d.logx(k) = z;
  for (int k = 1; k <= d.mpow; ++k)
    if (d.powx(k) == y) d.powx(k) = z;
  for (int k = 1; k <= d.mmono; ++k)
    if (k != keepmono && d.monox(k) == y) d.monox(k) = z;
}

bool resultof(int x, VarKind kind) {
  return x > zannlpisconvexstruct.norig && kindof(x) == kind;
}

// A new row c*z - y = 0 just before the objective defines y; the objective moves down.
bool addrow(int z, double c, int y) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  const int o = d.mlin, ob = d.ialin(o), oe = d.ialin(o + 1);
  const int nnz = oe - 1 + 2;
  if (!grow(d.ialin, d.mlin + 2) || !grow(d.lr, d.mlin + 1) || !grow(d.ur, d.mlin + 1) ||
      !grow(d.eqtype, d.mlin + 1) || !grow(d.jalin, nnz) || !grow(d.alin, nnz) ||
      !grow(d.auxeq, d.mlin + 1))
    return false;
  for (int e = oe - 1; e >= ob; --e) d.jalin(e + 2) = d.jalin(e), d.alin(e + 2) = d.alin(e);
  d.lr(o + 1) = d.lr(o), d.ur(o + 1) = d.ur(o), d.eqtype(o + 1) = d.eqtype(o);
  d.ialin(o + 2) = oe + 2;
  d.ialin(o + 1) = ob + 2;
  const bool zfirst = z < y;
  d.jalin(ob) = zfirst ? z : y, d.alin(ob) = zfirst ? c : -1.0;
  d.jalin(ob + 1) = zfirst ? y : z, d.alin(ob + 1) = zfirst ? -1.0 : c;
  d.lr(o) = d.ur(o) = 0, d.eqtype(o) = 0;
  d.nlinvar(y) = 10 * o;
  ++d.mlin;
  return true;
}

}  // namespace

void zannlpisconvexallocatestdnlp1_(int& ok) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  // The marks and the expansion scratch of the quadratic reformulation come with it.
  d.maxcoeff = std::max(d.n, 1);
  ok = zanmem::zanchksizeint(d.spl, d.mmono + 1) == 0 &&
               zanmem::zanchksizeint(d.markmono, d.mmono + 1) == 0 &&
               zanmem::zanchksizeint(d.markbil, d.mbil + 1) == 0 &&
               zanmem::zanchksizeint(d.markcons, std::max(d.mlin, 1)) == 0 &&
               zanmem::zanchksizeint(d.inddsa, d.maxcoeff) == 0 &&
               zanmem::zanchksizereal(d.cfdsa, d.maxcoeff) == 0
           ? 1
           : 0;
  if (ok == 0) return;
  for (int k = 1; k <= d.spl.size(); ++k) d.spl(k) = 0;
  for (int k = 1; k <= d.markmono.size(); ++k) d.markmono(k) = 0;
  for (int k = 1; k <= d.markbil.size(); ++k) d.markbil(k) = 0;
  d.nspl = 0;
}

// log(p^z) = log(p)*z: y becomes an intermediate auxiliary of a new linear row. Its defining
// row must keep y last, so only a y numbered above z is rewritten.
void zannlpisconvexpowlog_(int& ok) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  ok = 1;
  for (int i = 1; i <= d.mlog;) {
    const int x = d.logx(i), y = d.logy(i);
    if (!resultof(x, VarKind::kPower) || d.powp(termof(x)) <= kZero) {
      ++i;
      continue;
    }
    const int z = d.powx(termof(x));
    if (z >= y) {
      ++i;
      continue;
    }
    const double c = std::log(d.powp(termof(x)));
    if (std::fabs(c - 1) < 1e-6) replaceargument(y, z, 0);
    if (!addrow(z, c, y)) {
      ok = 0;
      return;
    }
    removelog(i);
  }
}

// p^(log z) = z^(log p), for p of at least 1e-8.
void zannlpisconvexlogpow_(int& ok) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  ok = 1;
  for (int i = 1; i <= d.mpow;) {
    const int x = d.powx(i), E = d.powy(i);
    if (!resultof(x, VarKind::kLog) || d.powp(i) < kZero) {
      ++i;
      continue;
    }
    const int z = d.logx(termof(x));
    const double e = std::log(d.powp(i));
    removepow(i);
    if (!insertmono(z, E, e)) {
      ok = 0;
      return;
    }
    if (std::fabs(e - 1) <= kZero) replaceargument(E, z, termof(E));
  }
}

void zannlpisconvexmonoexpand_(int on) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  if (on == 0) return;
  for (int y = d.n; y > d.norig; --y) {
    if (kindof(y) != VarKind::kMonomial) continue;
    const int k = termof(y);
    bool met = false, folded = false;
    double recorded = 0;
    while (resultof(d.monox(k), VarKind::kMonomial)) {
      const int k2 = termof(d.monox(k));
      const double b = d.monop(k2);
      d.monox(k) = d.monox(k2);
      d.monop(k) *= b;
      folded = true;
      if (met) recorded = b;
      else if (parity(b) == -1 && parity(d.monop(k)) != -1) met = true, recorded = b;
    }
    // An even inner power removed the sign: the result stands for |z|^p.
    if (folded && met && parity(d.monop(k)) != -1 && parity(recorded) != 0 && d.spl(k) == 0)
      d.spl(k) = 1, ++d.nspl;
  }
}

// (p^z)^q = (p^q)^z.
void zannlpisconvexmonopow_(int& ok) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  ok = 1;
  for (int i = 1; i <= d.mmono;) {
    const int x = d.monox(i), v = d.monoy(i);
    if (!resultof(x, VarKind::kPower) || d.spl(i) == 1 || d.powp(termof(x)) <= 0) {
      ++i;
      continue;
    }
    const double base = std::pow(d.powp(termof(x)), d.monop(i));
    const int z = d.powx(termof(x));
    if (!std::isfinite(base)) {
      ++i;
      continue;
    }
    removemono(i);
    if (!insertpow(z, v, base)) {
      ok = 0;
      return;
    }
  }
}

void zannlpisconvexreformulate_(int& ok) {
  ZanNlpIsConvex& d = zannlpisconvexstruct;
  ok = 1;
  if (d.mpow > 0 && d.mlog > 0) {
    zannlpisconvexpowlog_(ok);
    if (ok == 1) zannlpisconvexlogpow_(ok);
    if (ok != 1) return;
  }
  if (d.mmono > 1) zannlpisconvexmonoexpand_(1);
  if (d.mmono > 0 && d.mpow > 0) {
    zannlpisconvexmonopow_(ok);
    if (ok != 1) return;
  }
  if (zanmem::zanchksizeint(d.auxeq, d.mlin) != 0) {
    ok = 0;
    return;
  }
  for (int i = 1; i <= d.mlin; ++i) d.auxeq(i) = 0;
  d.naux = 0;
  for (int v = d.norig + 1; v <= d.n; ++v)
    if (kindof(v) == VarKind::kIntermediate && termof(v) >= 1 && termof(v) < d.mlin)
      d.auxeq(termof(v)) = 1, ++d.naux;
  // Squares and products of intermediates multiplied out where the rules cannot see
  // through them; a failure leaves the copy unusable.
  if (d.naux > 0 && (d.mbil > 0 || d.mmono > 0)) zannlpisconvexquadrf_(ok);
}
