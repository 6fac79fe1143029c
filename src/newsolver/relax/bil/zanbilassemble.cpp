// Bilinear family at problem build: the partner lists of the variables of bilinear terms,
// the products of the linear rows with those partners (static and bound-factor templates),
// the substitution templates of products of linearly defined auxiliaries, and the sizes the
// build dimensions the relaxation with.
#include <algorithm>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanoptionreaders.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/core/zanutil.h"
#include "newsolver/relax/bil/zanbil.h"
#include "newsolver/relax/bil/zanbilstruct.h"
#include "newsolver/relax/bil/zanbilwork.h"

namespace {

using namespace zanbilstruct;

// The build's arrays (element k at p[k - 1]) that the assembly reads.
struct Build {
  const double* a;
  const int* ia;
  const int* ja;
  int mlin, n, norig;
  const double* lr;
  const double* ur;
  const double* xlo;
  const double* xup;
  int mmono;
  const int* monox;
  const double* monop;
  const int* monoy;
  int mbil;
  const int* bilx;
  const int* bily;
  const int* bilw;
  const int* nlinvar;

  int first(int r) const { return ia[r - 1]; }
  int last(int r) const { return ia[r] - 1; }
  int col(int e) const { return ja[e - 1]; }
  bool valid(int v) const { return v >= 1 && v <= n; }
  bool square(int t) const {
    const double p = monop[t - 1];
    return p >= 1.99999999 && p <= 2.00000001 && valid(monox[t - 1]) && valid(monoy[t - 1]);
  }
};

// The six size outputs of the assembly.
struct Outputs {
  int& nstatrows;
  int& nzstatrows;
  int& ninitrows;
  int& nzinitrows;
  int& maxcutrows;
  int& maxcutnz;
  void zero() { nstatrows = nzstatrows = ninitrows = nzinitrows = maxcutrows = maxcutnz = 0; }
};

// Room in a template array for `need` entries: from `initial`, the capacity doubles until it
// fits; the contents are kept. False on an allocation failure.
bool room(Array1<int>& a, int need, int initial) {
  int cap = a.size() > 0 ? a.size() : initial;
  while (cap < need) cap *= 2;
  return cap == a.size() || zanmem::zanresizeint(a, cap) == 0;
}

bool cut(Array1<int>& a, int n) { return zanmem::zanresizeint(a, n) == 0; }

// ---- Partner lists -----------------------------------------------------------------------

// Marks the factors of the bilinear terms and lists for each marked variable v its partners
// and the auxiliary of each product: first the square terms of v, then the bilinear terms,
// each in table order. False on an allocation failure.
bool partnerLists(const Build& b, int& marked) {
  ZanBilWork& w = zanbilwork;
  if (zanmem::zanchksizeint(w.bilvars, b.n) || zanmem::zanchksizeint(w.bilstarts, b.n + 1))
    return false;
  for (int v = 1; v <= b.n; ++v) w.bilvars(v) = 0, w.bilstarts(v) = 0;
  w.bilstarts(b.n + 1) = 0;
  for (int k = 1; k <= b.mbil; ++k) {
    const int x = b.bilx[k - 1], y = b.bily[k - 1];
    if (!b.valid(x) || !b.valid(y) || !b.valid(b.bilw[k - 1])) continue;
    w.bilvars(x) = w.bilvars(y) = 1;
  }
  marked = 0;
  for (int v = 1; v <= b.n; ++v) marked += w.bilvars(v);
  // Degrees into bilstarts(v + 1), then prefix sums.
  for (int t = 1; t <= b.mmono; ++t)
    if (b.square(t) && w.bilvars(b.monox[t - 1]) == 1) ++w.bilstarts(b.monox[t - 1] + 1);
  for (int k = 1; k <= b.mbil; ++k) {
    const int x = b.bilx[k - 1], y = b.bily[k - 1];
    if (!b.valid(x) || !b.valid(y) || !b.valid(b.bilw[k - 1])) continue;
    ++w.bilstarts(x + 1);
    if (y != x) ++w.bilstarts(y + 1);
  }
  w.bilstarts(1) = 1;
  for (int v = 1; v <= b.n; ++v) w.bilstarts(v + 1) += w.bilstarts(v);
  const int total = w.bilstarts(b.n + 1) - 1;
  Array1<int> next;
  if (zanmem::zanchksizeint(w.bilpairs, total) || zanmem::zanchksizeint(w.bilident, total) ||
      zanmem::zanchksizeint(next, b.n))
    return false;
  for (int v = 1; v <= b.n; ++v) next(v) = w.bilstarts(v);
  const auto put = [&](int v, int partner, int product) {
    w.bilpairs(next(v)) = partner;
    w.bilident(next(v)++) = product;
  };
  for (int t = 1; t <= b.mmono; ++t)
    if (b.square(t) && w.bilvars(b.monox[t - 1]) == 1)
      put(b.monox[t - 1], b.monox[t - 1], b.monoy[t - 1]);
  for (int k = 1; k <= b.mbil; ++k) {
    const int x = b.bilx[k - 1], y = b.bily[k - 1], p = b.bilw[k - 1];
    if (!b.valid(x) || !b.valid(y) || !b.valid(p)) continue;
    put(x, y, p);
    if (y != x) put(y, x, p);
  }
  return true;
}

int degree(int v) { return zanbilwork.bilstarts(v + 1) - zanbilwork.bilstarts(v); }

// The auxiliary of v * y from v's partner list (its first occurrence), or 0.
int product(int v, int y) {
  const ZanBilWork& w = zanbilwork;
  for (int q = w.bilstarts(v); q < w.bilstarts(v + 1); ++q)
    if (w.bilpairs(q) == y) return w.bilident(q);
  return 0;
}

// ---- Product rows ------------------------------------------------------------------------

struct Products {
  const Build& b;
  int nelin = 0;
  bool dense = false;
  bool abandoned = false;  // static templates given up under the density rule
  bool failed = false;
};

// The product of row r with the pivot's partner y (product auxiliary wp) in the scratch row,
// sorted by decreasing column through tmpptr; its entry count, 0 when a row variable has no
// product with y, -1 when the sort fails.
int productRow(const Build& b, int r, int pivot, int y, int wp, bool boundfactor) {
  ZanBilWork& w = zanbilwork;
  int cnt = 0;
  const auto add = [&](int ref, int col) {
    ++cnt;
    w.bilarow(cnt) = ref;
    w.biljarow(cnt) = col;
  };
  for (int e = b.first(r); e <= b.last(r); ++e) {
    const int v = b.col(e);
    if (v == pivot) {
      add(0, y);
      add(e, wp);
    } else {
      const int aux = product(v, y);
      if (aux == 0) return 0;
      add(e, aux);
    }
    if (boundfactor) add(-e, v);
  }
  for (int k = 1; k <= cnt; ++k) w.tmpptr(k) = k;
  int err = 0;
  zansortdecint_(w.biljarow, w.tmpptr, cnt, err);
  return err == 0 ? cnt : -1;
}

// Appends the scratch row's cnt entries in increasing column order behind `used` entries of
// ref/col; false on an allocation failure.
bool storeEntries(Array1<int>& ref, Array1<int>& col, int used, int cnt) {
  const ZanBilWork& w = zanbilwork;
  if (!room(ref, used + cnt, 100) || !room(col, used + cnt, 100)) return false;
  for (int k = 1; k <= cnt; ++k) {
    const int at = w.tmpptr(cnt + 1 - k);
    ref(used + k) = w.bilarow(at);
    col(used + k) = w.biljarow(at);
  }
  return true;
}

// A list of templates: their starts, two numbers per template, the entries and the counts.
struct TemplateList {
  Array1<int>& start;
  Array1<int>& first;
  Array1<int>& second;
  Array1<int>& ref;
  Array1<int>& col;
  int& count;
  int& entries;
};

// Appends a template of the scratch row's cnt entries; false on an allocation failure.
bool store(const TemplateList& L, int first, int second, int cnt) {
  const int k = L.count + 1;
  if (!room(L.start, k + 1, 10) || !room(L.first, k, 10) || !room(L.second, k, 10) ||
      !storeEntries(L.ref, L.col, L.entries, cnt))
    return false;
  L.first(k) = first;
  L.second(k) = second;
  L.start(k) = L.entries + 1;
  L.entries += cnt;
  L.start(k + 1) = L.entries + 1;
  L.count = k;
  return true;
}

bool storeStatic(int type, int r, int cnt) {
  return store({statiaref, statcuttyp, statrowid, stataref, statjaref, bil.nstattempl,
                bil.nzstattempl},
               type, r, cnt);
}

bool storeBoundFactor(int r, int y, int cnt) {
  return store({initiaref, initrowid, initcolid, initaref, initjaref, bil.nbftempl,
                bil.nzbftempl},
               r, y, cnt);
}

// One product of row r with the pivot's partner y: a static template (types 1 to 3, when
// the candidate passes the validation) or a bound-factor template (type 4).
void multiply(Products& P, int r, int pivot, int y, int wp, bool equality) {
  const Build& b = P.b;
  const int type = equality ? 1 : b.xlo[y - 1] >= -1e-8 ? 2 : b.xup[y - 1] < 1e-8 ? 3 : 4;
  if (type <= 3 && P.abandoned) return;
  const int cnt = productRow(b, r, pivot, y, wp, type == 4);
  if (cnt < 0) P.failed = true;
  if (cnt <= 0) return;
  if (type == 4) {
    if (!storeBoundFactor(r, y, cnt)) {
      P.failed = true;
      return;
    }
    bil.ninitrows += 2;
    bil.nzinitrows += 2 * zanbildistinct(initjaref, initiaref(bil.nbftempl), bil.nzbftempl);
    return;
  }
  int reject = 0, nz = 0;
  zanbilvalstat_(reject, nz, b.a, b.ia, b.ja, r, b.mlin, b.lr, b.ur, cnt, bil.infval, type,
                 bil.ratiochk);
  if (reject != 0) return;
  if (!storeStatic(type, r, cnt)) {
    P.failed = true;
    return;
  }
  bil.nstatrows += 1;
  bil.nzstatrows += nz;
  if (P.dense && bil.nzstatrows > 0.25 * P.nelin) {
    P.abandoned = true;
    bil.nstatrows = bil.nzstatrows = 0;
  }
}

// The templates of row r: nothing unless every row variable is a factor of a bilinear term;
// then the row times each partner of its variable of smallest degree.
void rowTemplates(Products& P, int r) {
  const Build& b = P.b;
  const ZanBilWork& w = zanbilwork;
  if (b.last(r) - b.first(r) + 1 < 2) return;
  int pivot = 0;
  for (int e = b.first(r); e <= b.last(r); ++e) {
    const int v = b.col(e);
    if (!b.valid(v) || w.bilvars(v) == 0) return;
    if (pivot == 0 || degree(v) < degree(pivot)) pivot = v;
  }
  const bool equality = b.ur[r - 1] - b.lr[r - 1] < 1e-8;
  if (equality && P.abandoned) return;
  for (int q = w.bilstarts(pivot); q < w.bilstarts(pivot + 1) && !P.failed; ++q)
    multiply(P, r, pivot, w.bilpairs(q), w.bilident(q), equality);
}

// ---- Substitution templates --------------------------------------------------------------

// Z * y = wz for every partner y of each marked auxiliary Z defined by a linear row: the
// columns y, the defining row's columns other than Z and y, and wz, distinct and increasing.
bool substitutionTemplates(const Build& b, int& columns) {
  ZanBilWork& w = zanbilwork;
  columns = 0;
  for (int z = b.norig + 1; z <= b.n; ++z) {
    const int code = b.nlinvar[z - 1];
    if (w.bilvars(z) == 0 || code <= 0 || code % 10 != 0) continue;
    const int r = code / 10;
    if (r < 1 || r > b.mlin - 1) continue;
    for (int q = w.bilstarts(z); q < w.bilstarts(z + 1); ++q) {
      const int y = w.bilpairs(q), wz = w.bilident(q);
      int cnt = 0;
      bool inrow = false;
      w.tmplist(++cnt) = y;
      for (int e = b.first(r); e <= b.last(r); ++e) {
        const int v = b.col(e);
        if (v == y) inrow = true;
        if (v != z && v != y) w.tmplist(++cnt) = v;
      }
      w.tmplist(++cnt) = wz;
      std::sort(w.tmplist.data(), w.tmplist.data() + cnt);
      const int distinct = static_cast<int>(
          std::unique(w.tmplist.data(), w.tmplist.data() + cnt) - w.tmplist.data());
      const int t = bil.nsubtempl + 1;
      if (!room(cutssumid, t, 10) || !room(cutscolid, t, 10) || !room(cutsbilid, t, 10) ||
          !room(cutsialin, t + 1, 10) || !room(cutsjalin, bil.nzsubtempl + distinct, 50))
        return false;
      cutssumid(t) = z;
      cutscolid(t) = inrow ? -y : y;
      cutsbilid(t) = wz;
      cutsialin(t) = bil.nzsubtempl + 1;
      for (int k = 1; k <= distinct; ++k) cutsjalin(bil.nzsubtempl + k) = w.tmplist(k);
      bil.nzsubtempl += distinct;
      cutsialin(t + 1) = bil.nzsubtempl + 1;
      bil.nsubtempl = t;
      columns += distinct;
    }
  }
  return true;
}

// ---- The assembly --------------------------------------------------------------------------

void initialiseRecord() {
  const double time = bil.time;
  zanbilfree_();
  bil = {};
  bil.time = zanstarttime_(time);
  bil.ratiochk = 1;
  bil.solchk = 0;
  bil.solfirst = 1;
  bil.effchk = 1;
  bil.efftol = 0.001;
  bil.efffrac = 0.05;
  bil.bilrel = zantruncatedint(zanreadsetting("bilrel", 4));
  bil.infval = zanreadsetting("infinity", 1e51);
}

void zeroCounts() {
  bil.nstatrows = bil.nzstatrows = bil.nstattempl = bil.nzstattempl = 0;
  bil.ninitrows = bil.nzinitrows = bil.nbftempl = bil.nzbftempl = 0;
  bil.maxcutrows = bil.maxcutnz = bil.nsubtempl = bil.nzsubtempl = 0;
  bil.mininit = bil.minsubcuts = bil.minstopround = 0;
}

void failure(Outputs& out) {
  zanio::write(zanio::kScreen, "()");
  zanio::writefree(zanio::kScreen, {"Not enough memory to allocate bil structures."});
  out.zero();
  zeroCounts();
  zanbilfree_();
  bil.time = zanendtime_(bil.time);
}

// Scratch rows sized by the longest linear row (u entries): products 2u + 1, merged u + 1,
// substitution columns u + 2.
bool scratch(const Build& b) {
  int u = 0;
  for (int r = 1; r <= b.mlin - 1; ++r) u = std::max(u, b.last(r) - b.first(r) + 1);
  ZanBilWork& w = zanbilwork;
  return zanmem::zanchksizeint(w.bilarow, 2 * u + 1) == 0 &&
         zanmem::zanchksizeint(w.biljarow, 2 * u + 1) == 0 &&
         zanmem::zanchksizeint(w.tmpptr, 2 * u + 1) == 0 &&
         zanmem::zanchksizereal(w.condastat, u + 1) == 0 &&
         zanmem::zanchksizeint(w.condjastat, u + 1) == 0 &&
         zanmem::zanchksizeint(w.tmplist, u + 2) == 0;
}

// The templates cut to their exact lengths; static ones dropped when given up.
bool cutToSize(bool abandoned) {
  if (abandoned) {
    for (Array1<int>* a : {&statiaref, &statcuttyp, &statrowid, &stataref, &statjaref}) *a = {};
    bil.nstattempl = bil.nzstattempl = 0;
  } else if (!cut(statiaref, bil.nstattempl + 1) || !cut(statcuttyp, bil.nstattempl) ||
             !cut(statrowid, bil.nstattempl) || !cut(stataref, bil.nzstattempl) ||
             !cut(statjaref, bil.nzstattempl)) {
    return false;
  }
  return cut(initiaref, bil.nbftempl + 1) && cut(initrowid, bil.nbftempl) &&
         cut(initcolid, bil.nbftempl) && cut(initaref, bil.nzbftempl) &&
         cut(initjaref, bil.nzbftempl);
}

// The template lists start empty: room for 10 templates, the first start 1.
bool startArrays() {
  if (!room(statiaref, 1, 10) || !room(initiaref, 1, 10) || !room(cutsialin, 1, 10))
    return false;
  statiaref(1) = initiaref(1) = cutsialin(1) = 1;
  return true;
}

}  // namespace

void zanbilassemble_(const double* alin, const int* ialin, const int* jalin, const int& mlin,
                     const int& n, const int& norig, const double* lrlin, const double* urlin,
                     const double* xlo, const double* xup, const int& mmono, const int& mbil,
                     const int&, const int&, const int* monox, const double* monop,
                     const int* monoy, const double*, const int*, const int*, const int*,
                     const int*, const int* bilx, const int* bily, const int* bilw,
                     const int* nlinvar, int& nstatrows, int& nzstatrows, int& ninitrows,
                     int& nzinitrows, int& maxcutrows, int& maxcutnz) {
  Outputs out{nstatrows, nzstatrows, ninitrows, nzinitrows, maxcutrows, maxcutnz};
  out.zero();
  if (mbil == 0) return;
  initialiseRecord();
  const Build b{alin, ialin, jalin, mlin,  n,     norig, lrlin, urlin, xlo,     xup,
                mmono, monox, monop, monoy, mbil, bilx,  bily,  bilw,  nlinvar};
  int marked = 0;
  if (!scratch(b) || !partnerLists(b, marked) || !startArrays()) return failure(out);

  Products P{b};
  P.nelin = mlin >= 1 ? ialin[mlin] - 1 : 0;
  const bool crowded = marked <= 1 || 2.0 * mbil / marked / (marked - 1) > 0.5;
  P.dense = crowded && P.nelin > 500;
  for (int r = 1; r <= mlin - 1 && !P.failed; ++r) rowTemplates(P, r);
  if (P.failed) return failure(out);
  if (P.dense && bil.nzinitrows > 0.25 * P.nelin) bil.ninitrows = bil.nzinitrows = 0;
  if (!cutToSize(P.abandoned)) return failure(out);

  int subcolumns = 0;
  if (!substitutionTemplates(b, subcolumns) || !cut(cutssumid, bil.nsubtempl) ||
      !cut(cutscolid, bil.nsubtempl) || !cut(cutsbilid, bil.nsubtempl) ||
      !cut(cutsialin, bil.nsubtempl + 1) || !cut(cutsjalin, bil.nzsubtempl))
    return failure(out);

  bil.maxcutrows = bil.nsubtempl + bil.ninitrows;
  bil.maxcutnz = bil.nzinitrows + subcolumns;
  if (bil.ninitrows > 0) bil.mininit = bil.ninitrows;
  if (bil.maxcutrows > 0) bil.minsubcuts = bil.maxcutrows, bil.minstopround = bil.bilrel;
  nstatrows = bil.nstatrows, nzstatrows = bil.nzstatrows;
  ninitrows = bil.ninitrows, nzinitrows = bil.nzinitrows;
  maxcutrows = bil.maxcutrows, maxcutnz = bil.maxcutnz;
  zanbilwork = {};
  bil.time = zanendtime_(bil.time);
}
