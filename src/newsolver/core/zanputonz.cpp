// Problem set-up: allocation of the shared problem arrays and work vectors, the copies from
// the hand-over and the data derived from them.
#include "newsolver/core/zanputonz.h"

#include <algorithm>

#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zancorecalls.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/core/zanutil.h"
#include "newsolver/relax/bil/zanbilstruct.h"

namespace {

using zannlpcore::s;

// Runs allocations until the first one fails; later requests are ignored.
class Allocation {
 public:
  // Stays true until a request fails or fail() is called. Nothing sets it back, so one test after
  // a whole batch of requests is enough.
  bool ok() const { return ok_; }
  void fail() { ok_ = false; }
  // Gives each listed array len elements, in argument order. Once one request fails, the rest of
  // the list is passed over without calling the memory layer.
  template <class... A>
  void reals(int len, A&... a) {
    (grow(zanmem::zanchksizereal, a, len), ...);
  }
  template <class... A>
  void ints(int len, A&... a) {
    (grow(chkInt, a, len), ...);
  }
  template <class... A>
  void logicals(int len, A&... a) {
    (grow(zanmem::zanchksizelogical, a, len), ...);
  }
  // Like ints for a single array, but its first valid index is lo instead of 1.
  void intsFrom(Array1<int>& a, int len, int lo) {
    if (ok_ && zanmem::zanchksizeint(a, len, lo) != 0) ok_ = false;
  }

 private:
  // zanchksizeint is called with two and with three arguments in this class, so its bare name
  // cannot serve as the two-argument callable that grow expects.
  static int chkInt(Array1<int>& a, int len) { return zanmem::zanchksizeint(a, len); }
  template <class F, class T>
  void grow(F f, Array1<T>& a, int len) {
    // The test of ok_ comes first, so f is not called again after a failure.
    if (ok_ && f(a, len) != 0) ok_ = false;
  }
  bool ok_ = true;
};

// Keeps one element in a term array whose count is 0, so the array exists even when the problem
// has no such term.
int atLeast1(int k) { return std::max(k, 1); }

// Walks from the array's own lower bound over its actual size, so it suits arrays that do not
// start at 1 and those allocated with a single element.
template <class T>
void fill(Array1<T>& a, T v) {
  for (int i = a.lo(); i < a.lo() + a.size(); ++i) a(i) = v;
}

// Shifts from the hand-over's 0-based pointer to the 1-based array. A null source leaves the
// target as it was, so a caller that needs a defined value must set it beforehand, as mapmtoalin
// does with its fill.
template <class T>
void copyIn(Array1<T>& a, const T* p, int count) {
  if (p == nullptr) return;
  for (int k = 1; k <= count; ++k) a(k) = p[k - 1];
}

// ---- Allocation, grouped as the search uses the arrays ----------------------------------

void allocateWorkVectors(Allocation& al) {
  ZanSpace& z = zanspace;
  const int n = s.n;
  al.logicals(n, z.branchit, z.branchit2, z.storeit, z.probeit);
  al.reals(n, z.xlopres, z.xuppres, z.violas, z.xlevel, z.ylevel, z.ylevelprime, z.ylo, z.yup);
  al.reals(n, z.marg, z.length, z.lc6, z.uc6, z.vertex, z.direction, z.trialpoint, z.marg6);
  al.reals(n, z.lc2, z.uc2, z.pplc1, z.ppuc1, z.pplc2, z.ppuc2, z.xn, z.margn, z.margcopy);
  // margloc receives the marginals of the local searches over all n variables (hook 6 and the
  // lower bounding write them, the dives of the heuristics read them).
  al.reals(n, z.ycopy, z.lccopy, z.uccopy, z.xcoeff, z.arefpr, z.cprelp, z.margloc);
  al.reals(s.norig, z.nlpslc, z.nlpsuc, z.nlpsxin, z.nlpsmarg, z.xboundinglp);
  al.reals(s.mb, z.nlpslr, z.nlpsur, z.lr6, z.ur6);
  al.reals(s.mb + s.nb, z.nlpsx, z.xs1);
  if (z.numint > 0) al.reals(n, z.lcdar, z.ucdar, z.xdar, z.margdar);
  // These vectors get storage only when probing or coefficient reduction is on, so code that uses
  // them has to stand under the same condition.
  if (z.ppdo > 0 || z.numredelems > 0) {
    al.reals(n, z.pcrlc0, z.pcruc0, z.pcrlc1, z.pcruc1);
    al.logicals(n, z.fixed);
  }
  al.reals(z.pdo != 0 ? n : 1, z.pobj, z.pmarg);
  // The conditional binds last: the length is n when tdo + mdo is positive or pdo is set, and 1
  // otherwise.
  al.reals(z.tdo + z.mdo > 0 || z.pdo != 0 ? n : 1, z.stylevel, z.stmarg);
  // Row prices of the local solves and of the heuristics' LPs: one per row of the model's
  // own form or of the linear form, not per row the relaxation can hold (maxrows counts every
  // round's cuts: 807,055 at a dense QP of 300 variables). lr2, ur2 and active have no reader.
  const int pricerows = std::max({s.mb, s.mlin + 1, 1});
  // With mb = 4 and mlin = 9 each of these gets max(4, 10, 1) = 10 elements.
  al.reals(pricerows, z.nlpspivec, z.piloc, z.pi6);
  al.reals(1, z.lr2, z.ur2);
  al.logicals(1, z.active);
  al.logicals(z.numint, z.free);
  al.reals(z.numint, z.iphmeasure);
  al.ints(z.numint, z.iphorder);
  al.ints(z.numleftopen, z.leftopen);
  al.ints(z.numrightopen, z.rightopen);
  // One element unless locres is 1 and numloc is at least 1; the four arrays below share this
  // length.
  const int nloc = z.locres == 1 && z.numloc >= 1 ? z.numloc : 1;
  al.reals(nloc, z.localobjs, z.orderedobjs);
  al.ints(nloc, z.orderloc, z.countloc);
}

// Reads the hand-over's types because zanspace's own typeofvar is not filled until deriveData.
// Integer variables come first in the numbering, so scanning 1..numint covers them all.
bool someIntegerIsBinary(const ZanHandoverArrays& h) {
  if (h.typeofvar == nullptr) return false;
  for (int j = 1; j <= zanspace.numint; ++j)
    if (h.typeofvar[j - 1] == 1) return true;
  return false;
}

void allocateVariableArrays(Allocation& al, const ZanHandoverArrays& h) {
  ZanSpace& z = zanspace;
  al.ints(s.mlinbase, z.eqtype);
  al.ints(s.n, z.typeofvar, z.nlinvar, z.imap);
  al.logicals(s.morig, z.nleq);
  if (s.n > s.norig) {
    // Indexed by variable number, not by position: with norig = 5 and n = 8 it has three elements,
    // 6 to 8. introcoeff, in contrast, covers 1..n.
    al.intsFrom(z.introrow, s.n - s.norig, s.norig + 1);
    al.reals(s.n, z.introcoeff);
  }
  if (z.citdo && someIntegerIsBinary(h)) {
    al.ints(z.numint, z.binstat);
  } else {
    // Turning the option off together with the missing allocation keeps citdo true only when
    // binstat was requested.
    z.citdo = false;
  }
  al.ints(atLeast1(z.mlog), z.logx, z.logy);
  al.ints(atLeast1(z.mpow), z.powx, z.powy);
  al.reals(atLeast1(z.mpow), z.powp);
  al.ints(atLeast1(z.mmono), z.monox, z.monoy);
  al.reals(atLeast1(z.mmono), z.monop);
  al.ints(atLeast1(z.mbil), z.bilx, z.bily, z.bilw);
}

void allocateMatrices(Allocation& al) {
  ZanSpace& z = zanspace;
  al.reals(s.ne, z.az);
  al.ints(s.ne, z.iaz);
  al.ints(s.norig + 1, z.jaz);
  al.ints(atLeast1(s.nconveq), z.conveq);
  al.ints(s.nconvreq, z.convreq);
  al.reals(s.neb, z.b);
  al.ints(s.neb, z.ib);
  al.ints(s.nb + 1, z.jb);
  al.ints(s.norig, z.mapn, z.mapnto);
  al.ints(s.morig, z.mapm, z.mapmto, z.mapmtoalin);
  al.reals(s.nb, z.linc);
  al.reals(s.mb, z.feval);
  // buildStaticBilinearLists tests the same two conditions, compiis and mbilstat, before it writes
  // the four static-row arrays. Change both places together.
  if (z.compiis != 0) {
    if (s.mbilstat > 0) {
      al.ints(s.mlin + 1, z.alin2bilstat);
      al.ints(s.mbilstat, z.bilstatrows);
      al.reals(s.mbilstat, z.lrbilstat, z.urbilstat);
    }
    al.reals(s.norig, z.xloorig, z.xuporig);
    al.reals(s.morig, z.lrorig, z.urorig);
  }
  al.reals(s.n, z.c);
  al.reals(s.nelin, z.alin);
  al.ints(s.nelin, z.jalin);
  al.ints(s.mlin + 1, z.ialin);
  al.reals(s.mlin + 1, z.lrlin, z.urlin);
  al.reals(s.morig, z.lr, z.ur);
  al.reals(s.n, z.bpref);
}

void allocateCopiesAndPool(Allocation& al) {
  ZanSpace& z = zanspace;
  if (z.xtrmdo == 1) {
    al.logicals(s.n, z.xtrm);
    // The pure copies are made only for problems without power and logarithm terms, which is why
    // no pure arrays exist for those two kinds.
    if (z.mpow == 0 && z.mlog == 0) {
      al.reals(s.nelin, z.alinpure);
      al.ints(s.nelin, z.jalinpure);
      al.ints(s.mlin + 1, z.ialinpure);
      al.reals(s.mlin, z.lrpure, z.urpure);
      al.ints(atLeast1(z.mmono), z.monoxpure, z.monoypure);
      al.reals(atLeast1(z.mmono), z.monoppure);
      al.ints(atLeast1(z.mbil), z.bilxpure, z.bilypure, z.bilwpure);
      al.ints(s.n, z.nlinvarpure);
    }
  }
  const int nsol = atLeast1(z.numsol);
  al.reals(nsol * std::max(s.norig, 1), z.solutions);
  al.reals(nsol + 1, z.solheap);  // header and entries: 2 nsol + 2 words of 32 bits
  al.ints(nsol, z.solindex);
}

// ---- Registries and scratch -------------------------------------------------------------

template <class T, class F>
void trimTo(Allocation& al, Array1<T>& a, int count, F resize) {
  // Resizes only when the array is longer than needed: size 8 with count 3 goes to 3, while size 1
  // with count 0 stays. The resize itself is not held back by an earlier failure; its own failure
  // is recorded through fail().
  if (a.size() > std::max(count, 1) && resize(a, count) != 0) al.fail();
}

void trimRegistries(Allocation& al) {
  ZanSpace& z = zanspace;
  auto ri = [](Array1<int>& a, int k) { return zanmem::zanresizeint(a, k); };
  auto rr = [](Array1<double>& a, int k) { return zanmem::zanresizereal(a, k); };
  trimTo(al, z.alid, z.nelid, rr);
  trimTo(al, z.jalid, z.nelid, ri);
  // Row starts need one element more than there are rows, so that the end of the last row can be
  // read.
  trimTo(al, z.ialid, z.mlid + 1, ri);
  trimTo(al, z.conslid, z.mlid, rr);
  trimTo(al, z.logxid, z.mlogid, ri);
  trimTo(al, z.logyid, z.mlogid, ri);
  trimTo(al, z.powxid, z.mpid, ri);
  trimTo(al, z.powyid, z.mpid, ri);
  trimTo(al, z.powpid, z.mpid, rr);
  trimTo(al, z.monoxid, z.mmid, ri);
  trimTo(al, z.monoyid, z.mmid, ri);
  trimTo(al, z.monopid, z.mmid, rr);
  z.cjlid = {};
  z.clid = {};
  z.sortindlid = {};
}

// ---- Copies -----------------------------------------------------------------------------

void copyTerms(const ZanHandoverArrays& h) {
  // Runs before buildComplementarity, which reads bilx, bily and bilw from zanspace and not from
  // the hand-over.
  ZanSpace& z = zanspace;
  copyIn(z.monox, h.monox, z.mmono);
  copyIn(z.monop, h.monop, z.mmono);
  copyIn(z.monoy, h.monoy, z.mmono);
  copyIn(z.powp, h.powp, z.mpow);
  copyIn(z.powx, h.powx, z.mpow);
  copyIn(z.powy, h.powy, z.mpow);
  copyIn(z.logx, h.logx, z.mlog);
  copyIn(z.logy, h.logy, z.mlog);
  copyIn(z.bilx, h.bilx, z.mbil);
  copyIn(z.bily, h.bily, z.mbil);
  copyIn(z.bilw, h.bilw, z.mbil);
}

// Fills the matrices and maps that deriveData reads afterwards. Row sides, eqtype and typeofvar
// are left to deriveData.
void copyProblem(const ZanHandoverArrays& h) {
  ZanSpace& z = zanspace;
  copyIn(z.nlinvar, h.nlinvar, s.n);
  copyIn(z.imap, h.imap, s.n);
  copyIn(z.az, h.az, s.ne);
  copyIn(z.iaz, h.iaz, s.ne);
  copyIn(z.jaz, h.jaz, s.norig + 1);
  copyIn(z.conveq, h.conveq, s.nconveq);
  copyIn(z.convreq, h.convreq, s.nconvreq);
  copyIn(z.b, h.b, s.neb);
  copyIn(z.ib, h.ib, s.neb);
  copyIn(z.jb, h.jb, s.nb + 1);
  copyIn(z.mapn, h.mapn, s.norig);
  copyIn(z.mapnto, h.mapnto, s.norig);
  copyIn(z.mapm, h.mapm, s.morig);
  copyIn(z.mapmto, h.mapmto, s.morig);
  copyIn(z.linc, h.linc, s.nb);
  copyIn(z.feval, h.feval, s.mb);
  copyIn(z.c, h.c, s.n);
  copyIn(z.alin, h.alin, s.nelin);
  copyIn(z.jalin, h.jalin, s.nelin);
  copyIn(z.ialin, h.ialin, s.mlin + 1);
}

// ---- Complementarity list ---------------------------------------------------------------

// Entries (x, y, w) and (y, x, w) of every bilinear term whose product range holds 0, sorted
// by their first variable. False when an allocation failed.
bool buildComplementarity(Allocation& al, const ZanHandoverArrays& h) {
  ZanSpace& z = zanspace;
  // Cleared before the early returns, so that a problem without a list reports zero entries.
  z.mcomp = 0;
  // Having no list to build is success, not failure: the caller treats false as lack of memory.
  if (z.docomp <= 0 || z.mbil <= 0 || h.xlo == nullptr || h.xup == nullptr) return true;
  Array1<int> var, partner, prod;
  al.ints(2 * z.mbil, var, partner, prod);
  if (!al.ok()) return false;
  int m = 0;
  for (int k = 1; k <= z.mbil; ++k) {
    const int w = z.bilw(k);
    // A product range of [-2, 3] passes and [1, 4] is skipped. Written as a negated test, it also
    // skips a term whose bound is not a number.
    if (!(h.xlo[w - 1] <= 0 && 0 <= h.xup[w - 1])) continue;
    // The comma operator orders the three assignments, so partner(m) and prod(m) use the index
    // just raised by var(++m).
    var(++m) = z.bilx(k), partner(m) = z.bily(k), prod(m) = w;
    var(++m) = z.bily(k), partner(m) = z.bilx(k), prod(m) = w;
  }
  if (m == 0) return true;
  Array1<int> order;
  al.ints(m, order);
  al.ints(m, z.compx, z.compy, z.compw);
  if (!al.ok()) return false;
  for (int i = 1; i <= m; ++i) order(i) = i;
  int sortStatus = 0;
  // order comes back as the sorted sequence of positions. The loop below reads var, partner and
  // prod through it, which keeps the three parts of an entry together.
  zansortincint_(var, order, m, sortStatus);
  if (sortStatus != 0) return false;
  for (int i = 1; i <= m; ++i) {
    z.compx(i) = var(order(i));
    z.compy(i) = partner(order(i));
    z.compw(i) = prod(order(i));
  }
  z.mcomp = m;
  al.ints(s.n + 1, z.compstart);
  if (!al.ok()) return false;
  // One forward pass sets the starts, e never moving back. For compx = 2, 2, 5 and n = 5,
  // compstart is 1, 1, 3, 3, 3, 4: variable 2 owns entries 1 to 2, variable 5 owns entry 3, and
  // the others have empty ranges.
  int e = 1;
  for (int v = 1; v <= s.n + 1; ++v) {
    while (e <= m && z.compx(e) < v) ++e;
    z.compstart(v) = e;
  }
  return true;
}

// ---- Derived data -----------------------------------------------------------------------

void markRowVariables(int r) {
  ZanSpace& z = zanspace;
  // introrow is 0 when the hand-over gives no defining rows; such an auxiliary marks no row
  // variables.
  if (r < 1 || r > s.mlin) return;
  for (int p = z.ialin(r); p < z.ialin(r + 1); ++p) {
    const int v = z.jalin(p);
    // With redbranch 1 only the original variables of the row are marked; otherwise its
    // auxiliaries are marked too.
    if (v <= s.norig || z.redbranch != 1) z.branchit(v) = 1;
  }
}

void setBranchingMarks() {
  ZanSpace& z = zanspace;
  fill(z.branchit, 0);
  for (int j = 1; j <= s.norig; ++j)
    if (z.nlinvar(j) < 0) z.branchit(j) = 1;
  for (int j = s.norig + 1; j <= s.n; ++j) {
    // Only auxiliaries whose kind code is a multiple of ten, 0 included, go on: 20 passes, 21 is
    // skipped.
    if (z.nlinvar(j) % 10 != 0) continue;
    z.branchit(j) = 1;
    markRowVariables(z.introrow(j));
  }
  for (int k = 1; k <= z.mbil; ++k) {
    int v[3] = {z.bilx(k), z.bily(k), z.bilw(k)};
    // Marks the two lowest-numbered variables of w = x*y. For x = 7, y = 3, w = 12 these are 3 and
    // 7, and 12 stays unmarked unless another rule marks it. For a square, x = y = 4 and w = 9,
    // both marks fall on 4.
    std::sort(v, v + 3);
    z.branchit(v[0]) = 1;
    z.branchit(v[1]) = 1;
  }
}

// Each constraint's row of alin as the front end recorded it; without that record, the rows
// that are neither relaxation-only nor auxiliary definitions in reverse constraint order.
void mapConstraintsToRows(const ZanHandoverArrays& h) {
  ZanSpace& z = zanspace;
  // mlinbase counts the objective row as well, so the linear rows end one earlier.
  const int lastLinear = s.mlinbase - 1;
  fill(z.mapmtoalin, 0);
  z.numrlxnonly = 0;
  // Without a record, constraints are handed out from the last one down. With morig = 3 and row
  // kinds 0, 1, 2, 4, 0, row 1 goes to constraint 3, row 3 to constraint 2 and row 5 to constraint
  // 1, and numrlxnonly becomes 1.
  int next = s.morig;
  for (int r = 1; r <= lastLinear; ++r) {
    const int kind = z.eqtype(r);
    if (kind == 1 || kind == 3) {
      ++z.numrlxnonly;
    } else if (kind != 4 && h.rowofcons == nullptr && next >= 1) {
      z.mapmtoalin(next--) = r;
    }
  }
  if (h.rowofcons == nullptr) return;
  for (int k = 1; k <= s.morig; ++k) {
    const int r = h.rowofcons[k - 1];
    // A recorded row outside the linear rows becomes 0, the mark for a constraint without a row,
    // which markNonlinearConstraints tests before it indexes ialin.
    z.mapmtoalin(k) = r >= 1 && r <= lastLinear ? r : 0;
  }
}

void markNonlinearConstraints() {
  ZanSpace& z = zanspace;
  z.nncon = 0;
  for (int i = 1; i <= s.morig; ++i) {
    const int r = z.mapmtoalin(i);
    // Looks only at the last column of the row, so it relies on auxiliaries standing after the
    // original variables there. With norig = 10, columns 2, 5, 12 give true. The earlier tests
    // guard the indexing against a missing or empty row.
    const bool has = r >= 1 && z.ialin(r + 1) > z.ialin(r) && z.jalin(z.ialin(r + 1) - 1) > s.norig;
    z.nleq(i) = has ? 1 : 0;
    if (has) ++z.nncon;
  }
}

void buildStaticBilinearLists() {
  ZanSpace& z = zanspace;
  if (z.compiis == 0 || s.mbilstat <= 0) return;
  // With mlinbase = 6 and mcvxstat = 2, rows 1 to 5 are linear, 6 and 7 convex, so first is 7 and
  // the bilinear block begins at row 8.
  const int first = s.mlinbase + s.mcvxstat - 1;  // row before the first bilinear static row
  for (int k = 1; k <= s.mbilstat; ++k) {
    z.lrbilstat(k) = z.lrlin(first + k);
    z.urbilstat(k) = z.urlin(first + k);
  }
  // Static row k of the bilinear block was made from template k, of linear row statrowid(k).
  const Array1<int>& id = zanbilstruct::statrowid;
  // Bounded by the templates, the length of their id list and the static rows, so that neither id
  // nor bilstatrows is indexed past its end.
  const int count = std::min({zanbilstruct::bil.nstattempl, id.size(), s.mbilstat});
  int pos = 1;
  // Groups the static rows by linear row. With first = 7 and id = 3, 1, 3, bilstatrows becomes 9,
  // 8, 10 and the starts of rows 1 to 4 are 1, 2, 2, 4; row 2 has none.
  for (int r = 1; r <= s.mlin; ++r) {
    z.alin2bilstat(r) = pos;
    for (int k = 1; k <= count; ++k)
      if (id(k) == r) z.bilstatrows(pos++) = first + k;
  }
  z.alin2bilstat(s.mlin + 1) = pos;
}

// The order matters: branching marks need introrow, the row map needs eqtype, the nonlinear marks
// need the row map, and the static lists need the sides in lrlin and urlin.
void deriveData(const ZanHandoverArrays& h) {
  ZanSpace& z = zanspace;
  if (s.n > s.norig) {
    for (int j = s.norig + 1; j <= s.n; ++j) z.introrow(j) = h.auxrow ? h.auxrow[j - 1] : 0;
    fill(z.introcoeff, -1.0);
  }
  setBranchingMarks();
  for (int j = 1; j <= s.n; ++j) {
    const double p = h.priority != nullptr ? h.priority[j - 1] : 1.0;
    // Integer variables have their priority scaled by bpint: priority 2 with bpint 10 gives 20,
    // while a continuous variable keeps 2. Without priorities the base is 1.
    z.bpref(j) = j <= z.numint ? p * h.bpint : p;
  }
  copyIn(z.eqtype, h.eqtype, s.mlinbase);
  mapConstraintsToRows(h);
  // Stops at mlin - 1 because the last row is the objective, which gets no sides here.
  copyIn(z.lrlin, h.lrlin, s.mlin - 1);
  copyIn(z.urlin, h.urlin, s.mlin - 1);
  copyIn(z.lr, h.lr, s.morig);
  copyIn(z.ur, h.ur, s.morig);
  markNonlinearConstraints();
  buildStaticBilinearLists();
  copyIn(z.typeofvar, h.typeofvar, s.n);
  // Taken after setBranchingMarks, so the copy holds the finished marks.
  for (int j = 1; j <= s.n; ++j) z.branchit2(j) = z.branchit(j);
  fill(z.storeit, 1);
}

void zeroWork() {
  ZanSpace& z = zanspace;
  fill(z.fbbt, 0);
  fill(z.marg, 0.0);
  fill(z.ycopy, 0.0);
  fill(z.margcopy, 0.0);
  fill(z.margloc, 0.0);
  fill(z.piloc, 0.0);
  fill(z.marg6, 0.0);
  fill(z.pmarg, 0.0);
  if (z.xtrm.size() > 0) fill(z.xtrm, 0);
  // Assigns through the base reference, so only the ZanScratch part of zanspace returns to its
  // initial values and the problem arrays stay.
  static_cast<ZanScratch&>(z) = {};
}

// Releases whatever was allocated up to the failure before reporting 7.
void failSetUp(int& status) {
  zanio::writefree(zanio::kScreen, {"not enough memory to allocate problem data structures"});
  zannlpfree_();
  status = 7;
}

}  // namespace

// The dimension record and the scalar counts and options in zanspace must be set before the call,
// since they give the lengths. status is written only on failure, so the caller has to initialise
// it.
void zanputonz_(const ZanHandoverArrays& h, int& status) {
  ZanSpace& z = zanspace;
  Allocation al;
  // Takes the failure exit before anything is allocated here.
  if (z.mlinplusagg == 0) return failSetUp(status);
  al.ints(10, z.fbbt);
  trimRegistries(al);
  allocateWorkVectors(al);
  allocateVariableArrays(al, h);
  allocateMatrices(al);
  allocateCopiesAndPool(al);
  // Must precede the copies: after a failed request some arrays may lack the elements that the
  // copies write.
  if (!al.ok()) return failSetUp(status);
  copyTerms(h);
  if (!buildComplementarity(al, h)) return failSetUp(status);
  copyProblem(h);
  deriveData(h);
  zeroWork();
}
