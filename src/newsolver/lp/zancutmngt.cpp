// Row and cut management: opening the LP layer with the root rows, the cut stores, filing a
// batch of rows from the row buffer, re-adding initial rows and the hot-start mark.
#include <algorithm>
#include <cmath>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zancorecalls.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/lp/zanlp.h"
#include "newsolver/lp/zanlplimits.h"
#include "newsolver/lp/zanrowmngt.h"

ZanRowMngt zanrowmngtstruct;

namespace {

ZanRowMngt& rm() { return zanrowmngtstruct; }

// Row and nonzero capacity of a CSR store: arrays for sides/flags `rows`, starts rows + 1,
// values and columns `nnz`, contents kept. 0, or 1 on failure.
int growstore(Array1<double>& a, Array1<int>& ia, Array1<int>& ja, Array1<double>& lo,
              Array1<double>& up, Array1<int>& flag, int rows, int nnz) {
  const int had = ia.size();
  if (zanmem::zanresizereal(lo, rows) || zanmem::zanresizereal(up, rows) ||
      zanmem::zanresizeint(flag, rows) || zanmem::zanresizeint(ia, rows + 1) ||
      zanmem::zanresizereal(a, nnz > 0 ? nnz : 1) || zanmem::zanresizeint(ja, nnz > 0 ? nnz : 1))
    return 1;
  if (had == 0) ia(1) = 1;
  return 0;
}

// The buffer or the initial-row store of the row management.
struct Buffer {
  Array1<double>& a; Array1<int>& ia; Array1<int>& ja; Array1<double>& lo; Array1<double>& up;
  Array1<int>& glob; int& cnt; int& nnz; int& cntmax; int& nnzmax;
};

Buffer rowbuffer() {
  ZanRowMngt& r = rm();
  return {r.rowa, r.rowia, r.rowja, r.rowlr, r.rowur, r.rowglob,
          r.rowcnt, r.rownnz, r.rowcntmax, r.rownnzmax};
}

Buffer initstore() {
  ZanRowMngt& r = rm();
  return {r.inita, r.initia, r.initja, r.initlr, r.initur, r.initglob,
          r.initcnt, r.initnnz, r.initcntmax, r.initnnzmax};
}

// Room in a buffer for `rows` more rows and `nnz` more nonzeros; 0, or 1.
int room(const Buffer& b, int rows, int nnz) {
  if (b.cnt + rows <= b.cntmax && b.nnz + nnz <= b.nnzmax && b.ia.size() > b.cnt + rows) return 0;
  const int newrows = zanmem::grownsize(b.cntmax, b.cnt + rows);
  const int newnnz = zanmem::grownsize(b.nnzmax, b.nnz + nnz);
  if (growstore(b.a, b.ia, b.ja, b.lo, b.up, b.glob, newrows, newnnz)) return 1;
  b.cntmax = newrows;
  b.nnzmax = newnnz;
  return 0;
}

// First capacity of the buffer and of the initial-row store. Both grow on demand to what a
// batch needs (a node's initial rows, a round's cuts); the capacities that the problem build
// reports (maxrows, maxnes: the rows of the whole relaxation, every round's cuts included)
// are not reserved up front, as at most one round's rows pass through the buffer at a time.
constexpr int kFirstRows = 1000;
constexpr int kFirstNnz = 10000;

// Sizes the buffer and the initial-row store for their first rows.
int sizebuffers() {
  ZanRowMngt& r = rm();
  const int rows = std::clamp(zanspace.maxrows, 1, kFirstRows);
  const int nnz = std::clamp(zanspace.maxnes, 1, kFirstNnz);
  for (const Buffer& b : {rowbuffer(), initstore()}) {
    if (growstore(b.a, b.ia, b.ja, b.lo, b.up, b.glob, rows, nnz)) return 1;
    b.cntmax = rows;
    b.nnzmax = nnz;
    b.ia(1) = 1;
  }
  r.rowcnt = r.rownnz = r.initcnt = r.initnnz = 0;
  return 0;
}

// Copies the root rows 1..r-1 with their sides and sizes the arrays that follow the root.
int copyroot(int n, const Array1<double>& a, const Array1<int>& ia, const Array1<int>& ja,
             int r, const Array1<double>& lr, const Array1<double>& ur) {
  ZanRowMngt& s = rm();
  s.rootsizerow = r - 1;
  s.rootsizennz = ia(r) - 1;
  const int m = s.rootsizerow > 0 ? s.rootsizerow : 1;
  if (zanmem::zanchksizeint(s.iaroot, r) || zanmem::zanchksizereal(s.rootlr, m) ||
      zanmem::zanchksizereal(s.rootur, m) || zanmem::zanchksizereal(s.duals, m) ||
      zanmem::zanchksizereal(s.dualscopy, m) || zanmem::zanchksizeint(s.rstat, m) ||
      zanmem::zanchksizeint(s.jaroot, s.rootsizennz > 0 ? s.rootsizennz : 1) ||
      zanmem::zanchksizereal(s.aroot, s.rootsizennz > 0 ? s.rootsizennz : 1) ||
      zanmem::zanchksizeint(s.cstat, n > 0 ? n : 1) ||
      zanmem::zanchksizereal(s.zeroobj, n > 0 ? n : 1))
    return 1;
  for (int j = 1; j <= n; ++j) s.zeroobj(j) = 0;
  for (int i = 1; i <= r; ++i) s.iaroot(i) = ia(i);
  for (int i = 1; i <= s.rootsizerow; ++i) s.rootlr(i) = lr(i), s.rootur(i) = ur(i);
  for (int p = 1; p <= s.rootsizennz; ++p) s.aroot(p) = a(p), s.jaroot(p) = ja(p);
  return 0;
}

// Empties both cut stores and the buffers, sets the row counts, loads the root rows.
void loadroot(int n, const Array1<double>& a, const Array1<int>& ia, const Array1<int>& ja,
              int r, const Array1<double>& lr, const Array1<double>& ur,
              const Array1<double>& lb, const Array1<double>& ub) {
  ZanRowMngt& s = rm();
  s.gcutsizerow = s.gcutsizennz = s.lcutsizerow = s.lcutsizennz = 0;
  s.rowcnt = s.rownnz = s.initcnt = s.initnnz = 0;
  s.hotstart = 0;
  s.lpnumrows = s.globalblock = s.rootsizerow;
  s.lpnumcols = n;
  s.lpobjrow = r;
  zanlploadprobrowmajor_(s.lpid, n, s.zeroobj, lb, ub, s.rootsizerow, s.rootsizennz, lr, ur, a,
                         ia, ja);
}

// Appends row `from` (values a, columns ja from position beg, len entries) to a cut store.
struct Store {
  Array1<double>& a; Array1<int>& ia; Array1<int>& ja; Array1<double>& lo; Array1<double>& up;
  Array1<int>& lpind; int& cnt; int& nnz; int& cntmax; int& nnzmax; bool global;
};

Store globalstore() {
  ZanRowMngt& r = rm();
  return {r.gacut, r.giacut, r.gjacut, r.glr, r.gur, r.glpind,
          r.gcutsizerow, r.gcutsizennz, r.gcutmaxsizerow, r.gcutmaxsizennz, true};
}

Store localstore() {
  ZanRowMngt& r = rm();
  return {r.lacut, r.liacut, r.ljacut, r.llr, r.lur, r.llpind,
          r.lcutsizerow, r.lcutsizennz, r.lcutmaxsizerow, r.lcutmaxsizennz, false};
}

// Store growth: rows by 2000 (starts to capacity + 2001), nonzeros to capacity + 10 len +
// 20000; contents kept. 0, or 1.
int growrows(const Store& s) {
  const int rows = s.cntmax + 2000;
  const bool fresh = s.ia.size() == 0;
  if (zanmem::zanresizereal(s.lo, rows) || zanmem::zanresizereal(s.up, rows) ||
      zanmem::zanresizeint(s.lpind, rows) || zanmem::zanresizeint(s.ia, rows + 1))
    return 1;
  if (s.global && zanmem::zanresizeint(rm().gbase, rows)) return 1;
  if (fresh) s.ia(1) = 1;
  s.cntmax = rows;
  return 0;
}

int grownnz(const Store& s, int len) {
  const int nnz = s.nnzmax + 10 * len + 20000;
  if (zanmem::zanresizereal(s.a, nnz) || zanmem::zanresizeint(s.ja, nnz)) return 1;
  s.nnzmax = nnz;
  return 0;
}

// Files one row into a store with LP row lprow; 0, or 1 when the store cannot grow.
int file(const Store& s, const Array1<double>& a, const Array1<int>& ja, int beg, int len,
         double lo, double up, int lprow) {
  if (s.cnt >= s.cntmax && growrows(s)) return 1;
  if (s.nnz + len > s.nnzmax && grownnz(s, len)) return 1;
  const int row = s.cnt + 1;
  s.lo(row) = lo;
  s.up(row) = up;
  s.lpind(row) = lprow;
  if (s.global) rm().gbase(row) = 0;
  s.ia(row) = s.nnz + 1;
  for (int p = 0; p < len; ++p) s.a(s.nnz + 1 + p) = a(beg + p), s.ja(s.nnz + 1 + p) = ja(beg + p);
  s.cnt = row;
  s.nnz += len;
  s.ia(row + 1) = s.nnz + 1;
  return 0;
}

// Why buffer row i (entries beg..end-1) must not reach the LP, or nullptr when it may.
const char* improper(const Array1<double>& a, int beg, int end, double lo, double up) {
  for (int p = beg; p < end; ++p)
    if (!zanlprowcoefficientok(a(p))) return "improper cut coefficient";
  if (std::isnan(lo) || std::isnan(up)) return "improper cut LHS/RHS coefficient";
  return nullptr;
}

}  // namespace

int zaninitstoreroom_(int rows, int nnz) { return room(initstore(), rows, nnz); }
int zanrowbufferroom_(int rows, int nnz) { return room(rowbuffer(), rows, nnz); }

int zanappendrow_(Array1<double>& a, Array1<int>& ia, Array1<int>& ja, Array1<double>& lo,
                  Array1<double>& up, Array1<int>& glob, int& rowcnt, int& rownnz, int& cntmax,
                  int& nnzmax, int len, const double* vals, const int* cols, double rlo,
                  double rup, int global) {
  const Buffer b{a, ia, ja, lo, up, glob, rowcnt, rownnz, cntmax, nnzmax};
  if (room(b, 1, len)) return 1;
  for (int p = 0; p < len; ++p) a(rownnz + 1 + p) = vals[p], ja(rownnz + 1 + p) = cols[p];
  lo(rowcnt + 1) = rlo;
  up(rowcnt + 1) = rup;
  glob(rowcnt + 1) = global;
  ia(rowcnt + 1) = rownnz + 1;
  ia(rowcnt + 2) = rownnz + len + 1;
  ++rowcnt;
  rownnz += len;
  return 0;
}

int zaninitlpsolver_(int ncols, const Array1<double>& alin, const Array1<int>& ialin,
                     const Array1<int>& jalin, int nrows, const Array1<double>& lrlin,
                     const Array1<double>& urlin, const Array1<double>& xlo,
                     const Array1<double>& xup) {
  ZanRowMngt& s = rm();
  // The linear form ends with its objective row: without it (or without its row starts)
  // there is no root LP to load.
  if (nrows < 1 || ialin.size() < nrows) return 1;
  zanlpinit_(s.lpprobcnt, zanspace.subpara);
  if (zantimeleft_() <= 0) return 0;
  zanlpinitlp_(s.lpid);
  zanlpinitlp_(s.mipid);
  if (sizebuffers() || copyroot(ncols, alin, ialin, jalin, nrows, lrlin, urlin)) return 1;
  s.dualssize = s.rootsizerow;
  loadroot(ncols, alin, ialin, jalin, nrows, lrlin, urlin, xlo, xup);
  s.initlpsolver = 1;
  return 0;
}

int zanresetlpsolver_(int n, const Array1<double>& a, const Array1<int>& ia,
                      const Array1<int>& ja, int r, const Array1<double>& lr,
                      const Array1<double>& ur, const Array1<double>& lb,
                      const Array1<double>& ub) {
  ZanRowMngt& s = rm();
  if (s.initlpsolver == 0) {
    const int rc = zaninitlpsolver_(n, a, ia, ja, r, lr, ur, lb, ub);
    s.initlpsolver = 1;
    return rc;
  }
  zanlpfree_(s.lpid);
  zanlpfree_(s.mipid);
  zanlpinitlp_(s.lpid);
  zanlpinitlp_(s.mipid);
  // Sized as the initialisation does, so a larger root than the first one fits.
  if (copyroot(n, a, ia, ja, r, lr, ur)) return 1;
  if (s.dualssize < s.rootsizerow) s.dualssize = s.rootsizerow;
  loadroot(n, a, ia, ja, r, lr, ur, lb, ub);
  return 0;
}

void zanaddrows_(Array1<double>& a, Array1<int>& ia, Array1<int>& ja, Array1<double>& lo,
                 Array1<double>& up, Array1<int>& glob, int& rowcnt, int& /*rownnz*/) {
  ZanRowMngt& s = rm();
  s.timerowmngt = zanstarttime_(s.timerowmngt);
  int kept = 0, keptnnz = 0, nextbeg = rowcnt > 0 ? ia(1) : 1;
  for (int i = 1; i <= rowcnt; ++i) {
    const int beg = nextbeg, end = ia(i + 1), len = end - beg;
    nextbeg = end;
    if (const char* why = improper(a, beg, end, lo(i), up(i))) {
      if (zanspace.debug > 9) zanio::writefree(zanspace.dout, {why});
      continue;
    }
    const Store st = glob(i) != 0 ? globalstore() : localstore();
    if (file(st, a, ja, beg, len, lo(i), up(i), s.lpnumrows + 1)) {
      // A store that cannot grow refuses this row and the rest of the batch; what was filed
      // goes to the LP, so stores and LP agree.
      break;
    }
    ++s.lpnumrows;
    if (kept + 1 != i) {  // compaction: move the row down to the next free place
      lo(kept + 1) = lo(i);
      up(kept + 1) = up(i);
      for (int p = 0; p < len; ++p) a(keptnnz + 1 + p) = a(beg + p), ja(keptnnz + 1 + p) = ja(beg + p);
    }
    ia(kept + 1) = keptnnz + 1;
    ++kept;
    keptnnz += len;
  }
  if (kept > 0) {
    ia(kept + 1) = keptnnz + 1;
    zanlpaddrows_(s.lpid, kept, keptnnz, lo, up, a, ia, ja);
  }
  s.timerowmngt = zanendtime_(s.timerowmngt);
}

void zanaddinitcuts_(Array1<double>& a, Array1<int>& ia, Array1<int>& ja, Array1<double>& lo,
                     Array1<double>& up, Array1<int>& glob, int& rowcnt, int& rownnz,
                     const Array1<double>& x) {
  ZanRowMngt& s = rm();
  for (int i = 1; i <= s.initcnt; ++i) {
    const int beg = s.initia(i), len = s.initia(i + 1) - beg;
    double act = 0;
    for (int p = beg; p < beg + len; ++p) act += s.inita(p) * x(s.initja(p));
    if (act > s.initlr(i) - 1e-6 && act < s.initur(i) + 1e-6) continue;
    if (zanappendrow_(a, ia, ja, lo, up, glob, rowcnt, rownnz, s.rowcntmax, s.rownnzmax, len,
                      s.inita.data() + beg - 1, s.initja.data() + beg - 1, s.initlr(i),
                      s.initur(i), s.initglob(i)))
      return;  // the buffer cannot grow: the remaining rows are not re-added
  }
}

void zanmarkhotstart_() {
  ZanRowMngt& s = rm();
  s.hotstart = 1;
  s.hotstartbase = 0;
  s.savelpnumrows = s.lpnumrows;
  s.gcutsizerow2 = s.gcutsizerow, s.gcutsizennz2 = s.gcutsizennz;
  s.lcutsizerow2 = s.lcutsizerow, s.lcutsizennz2 = s.lcutsizennz;
  if (zanmem::zanchksizeint(s.cstat, s.lpnumcols > 0 ? s.lpnumcols : 1) ||
      zanmem::zanchksizeint(s.rstat, s.lpnumrows > 0 ? s.lpnumrows : 1))
    return;
  zanlpgetbase_(s.lpid, s.cstat, s.rstat, s.hotstartbase);
}

void zanloadhotstart_() {
  ZanRowMngt& s = rm();
  if (s.hotstart != 1) return;
  zanlpdelrows_(s.lpid, s.savelpnumrows + 1, s.lpnumrows);
  s.lpnumrows = s.savelpnumrows;
  s.gcutsizerow = s.gcutsizerow2, s.gcutsizennz = s.gcutsizennz2;
  s.lcutsizerow = s.lcutsizerow2, s.lcutsizennz = s.lcutsizennz2;
  if (s.hotstartbase == 1) zanlpcopybase_(s.lpid, s.cstat, s.rstat);
  s.hotstart = 0;
}

void zanpreparelp_() {
  ZanRowMngt& s = rm();
  s.timerowmngt = zanstarttime_(s.timerowmngt);
  s.hotstart = 0;
  zanlpdelrows_(s.lpid, s.globalblock + 1, s.lpnumrows);
  s.rowcnt = s.rownnz = 0;
  if (s.rowia.size() > 0) s.rowia(1) = 1;
  s.lpnumrows = s.globalblock;
  for (int i = 1; i <= s.gcutsizerow; ++i) {
    if (s.glpind(i) <= s.globalblock) continue;
    const int beg = s.giacut(i), len = s.giacut(i + 1) - beg;
    if (zanappendrow_(s.rowa, s.rowia, s.rowja, s.rowlr, s.rowur, s.rowglob, s.rowcnt, s.rownnz,
                      s.rowcntmax, s.rownnzmax, len, s.gacut.data() + beg - 1,
                      s.gjacut.data() + beg - 1, s.glr(i), s.gur(i), 1)) {
      s.glpind(i) = -1;  // not in the LP: every reader skips it
      continue;
    }
    s.glpind(i) = ++s.lpnumrows;
  }
  if (s.rowcnt > 0)
    zanlpaddrows_(s.lpid, s.rowcnt, s.rownnz, s.rowlr, s.rowur, s.rowa, s.rowia, s.rowja);
  s.lcutsizerow = s.lcutsizennz = 0;
  s.globalblock = s.lpnumrows;
  s.timerowmngt = zanendtime_(s.timerowmngt);
}

int zaninitaddrowstruct_(int rows, int nnz) {
  ZanRowMngt& s = rm();
  if (growstore(s.rowa, s.rowia, s.rowja, s.rowlr, s.rowur, s.rowglob, rows > 0 ? rows : 1, nnz))
    return 1;
  s.rowcntmax = rows;
  s.rownnzmax = nnz;
  return 0;
}

int zanrelaxationrows_() {
  ZanRowMngt& s = rm();
  if (zaninitaddrowstruct_(s.rootsizerow + s.gcutsizerow + s.lcutsizerow,
                           s.rootsizennz + s.gcutsizennz + s.lcutsizennz))
    return 1;
  s.rowcnt = s.rownnz = 0;
  s.rowia(1) = 1;
  auto put = [&s](const Array1<double>& a, const Array1<int>& ia, const Array1<int>& ja,
                  const Array1<double>& lo, const Array1<double>& up, int i, int glob) {
    const int beg = ia(i), len = ia(i + 1) - beg;
    return zanappendrow_(s.rowa, s.rowia, s.rowja, s.rowlr, s.rowur, s.rowglob, s.rowcnt,
                         s.rownnz, s.rowcntmax, s.rownnzmax, len, a.data() + beg - 1,
                         ja.data() + beg - 1, lo(i), up(i), glob);
  };
  for (int i = 1; i <= s.rootsizerow; ++i)
    if (put(s.aroot, s.iaroot, s.jaroot, s.rootlr, s.rootur, i, 0)) return 1;
  for (int i = 1; i <= s.gcutsizerow; ++i)
    if (s.glpind(i) >= 0 && put(s.gacut, s.giacut, s.gjacut, s.glr, s.gur, i, 1)) return 1;
  for (int i = 1; i <= s.lcutsizerow; ++i)
    if (s.llpind(i) >= 0 && put(s.lacut, s.liacut, s.ljacut, s.llr, s.lur, i, 0)) return 1;
  return 0;
}

void zanlocaltoglobal_() {
  ZanRowMngt& s = rm();
  const Store g = globalstore();
  for (int i = 1; i <= s.lcutsizerow; ++i) {
    const int beg = s.liacut(i), len = s.liacut(i + 1) - beg;
    if (file(g, s.lacut, s.ljacut, beg, len, s.llr(i), s.lur(i), s.llpind(i))) return;
  }
}

int zangcutresizerow_() { return growrows(globalstore()); }
int zangcutresizennz_(int len) { return grownnz(globalstore(), len); }
int zanlcutresizerow_() { return growrows(localstore()); }
int zanlcutresizennz_(int len) { return grownnz(localstore(), len); }

void zanrowmngtfree_() { zanrowmngtstruct = ZanRowMngt{}; }

const Array1<double>& zanlpduals_() { return zanrowmngtstruct.duals; }
