// Records of the convex relaxation: the staging lists of the assembly, the items built from
// them, the work vectors of the cut rounds, the lists of the initial outer approximation, and
// their release and reset.
#include <algorithm>
#include <new>
#include <type_traits>
#include <utility>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/cvx/zancvxparts.h"
#include "newsolver/relax/cvx/zancvxquad.h"
#include "newsolver/relax/cvx/zancvxstruct.h"
#include "newsolver/relax/cvx/zancvxwork.h"

namespace zancvxstruct {
ZanCvxSummary cvx;
ZanCvxWorkVectors wk;
std::vector<ZanCvxItem> cx;
std::vector<ZanCvxQuad> quad;
std::vector<ZanCvxSoc> soc;
std::vector<ZanCvxMultq> multtermq;
ZanCvxTripGraph tripgraph;
// Read by zancvxfree_, which releases the lists of zancvxinitoa only when this is 1.
int initoa = 0;
int isfirst = 1, done = 1, redo = 0, isfirstcvxqdbttred = 1;
}  // namespace zancvxstruct

zancvxstruct::ZanCvxInitOa zancvxinitoa;
// Holds the staged items end to end in shared lists. zancvxfilldata_ copies each item's share into
// its own arrays in cx, so this record can be released afterwards while cx stays in use.
ZanCvxWork zancvxwork;

namespace {

using zancvxstruct::cvx;
using zancvxstruct::cx;
using zancvxstruct::wk;

// Doubles cap until `need` entries fit, keeping the contents; 0, or 1.
template <class T>
int growTo(Array1<T>& list, int& cap, int need) {
  // The stored capacity is trusted here and not compared with the length of the list, so cap must
  // never exceed what is really allocated.
  if (need <= cap) return 0;
  // With cap 200 and need 450 the capacity goes 200, 400, 800. A capacity of 0 starts from 1,
  // since doubling 0 would never end.
  int c = cap > 0 ? cap : 1;
  while (c < need) c *= 2;
  int rc;
  if constexpr (std::is_same_v<T, double>) {
    rc = zanmem::zanresizereal(list, c);
  } else {
    rc = zanmem::zanresizeint(list, c);
  }
  // cap keeps its old value on failure, so it still describes a list that was not enlarged.
  if (rc != 0) return 1;
  cap = c;
  return 0;
}

// Copies len staged entries starting at cursor into a fresh item array.
template <class T>
int take(Array1<T>& to, const Array1<T>& from, int& cursor, int len) {
  // A length of zero or less leaves both the target and the cursor untouched, which is how a group
  // without functions, powers or coefficients passes through.
  if (len <= 0) return 0;
  int rc;
  if constexpr (std::is_same_v<T, double>) {
    rc = zanmem::zanchksizereal(to, len);
  } else {
    rc = zanmem::zanchksizeint(to, len);
  }
  if (rc != 0) return 1;
  for (int i = 1; i <= len; ++i) to(i) = from(cursor + i - 1);
  // The cursor moves by exactly len, so the next item starts where this one ended.
  cursor += len;
  return 0;
}

// Lengths of the functions, powers and coefficients of an item by its group.
struct Lengths {
  int func = 0, pwr = 0, coef = 0;
};
// Nothing in the staging lists marks where an item ends, so these lengths must equal what was
// staged for the group. One wrong length shifts the data of every later item. For group 4 with
// code 2 and three variables the result is one function, two powers and two coefficients; with two
// variables it is one, one and two.
Lengths lengthsOf(int group, int nvars, int code) {
  switch (group) {
    case 0: return {1, code == 3 ? 0 : 1, 1};
    case 1: return {nvars - 1, nvars - 1, 1};
    case 2: return {0, 2, nvars};
    case 3: return {0, nvars - 1, nvars};
    case 4: return {1, code == 2 ? nvars - 1 : 0, nvars <= 2 ? nvars : nvars - 1};
    case 5: return {0, nvars, 1};
    case 6: return {1, 0, 4};
    default: return {};
  }
}

// One item from the staging lists at the cursors.
struct Cursors {
  // Next unread position in each staging list, counted from 1. Each list has its own cursor
  // because an item takes a different number of entries from each.
  int ind = 1, f = 1, p = 1, c = 1, sft = 1, loc = 1;
};
int fillItem(int i, Cursors& k) {
  const ZanCvxWork& s = zancvxwork;
  zancvxstruct::ZanCvxItem& it = cx[static_cast<std::size_t>(i - 1)];
  it.cuttype = s.ct(i);
  it.group = s.gr(i);
  it.nvars = s.nz(i);
  if (take(it.indices, s.indlist, k.ind, it.nvars)) return 1;
  // The function code is peeked at before take moves the cursor, because it decides the number of
  // powers. It is read only for groups 0 and 4: for groups without functions the cursor points at
  // a later item's code or past the end.
  const int code = (it.group == 0 || it.group == 4) ? s.ft(k.f) : 0;
  const Lengths len = lengthsOf(it.group, it.nvars, code);
  if (take(it.functions, s.ft, k.f, len.func) || take(it.powers, s.pw, k.p, len.pwr) ||
      take(it.coefficients, s.coeff, k.c, len.coef))
    return 1;
  // zancvxstage_ stores a position only when it is positive, so a group 4 item with more than two
  // variables must be staged with one, or this read takes the position of a later item.
  if (it.group == 4 && it.nvars > 2) it.loc = s.loc(k.loc++);
  it.nfree = it.nvars;
  if (it.group == 1 || it.group == 3) {
    if (zanmem::zanchksizeint(it.repeats, it.nvars)) return 1;
    int marked = 0;
    // Only nvars - 1 marks are staged; the last entry gets its 0 below. For four entries with
    // staged marks 0, 1, 0 the repeats become 0, 1, 0, 0 and nfree is 4 - 1 = 3.
    for (int j = 1; j < it.nvars; ++j) marked += it.repeats(j) = s.shift(k.sft++);
    it.repeats(it.nvars) = 0;
    it.nfree = it.nvars - marked;
  }
  it.skip = 0;
  return 0;
}

// Takes the largest lengths over all structures so that one set of vectors serves every item. It
// reads the staged groups and sizes, so it must run before zancvxfreework_ clears them. Returns
// nonzero when an allocation fails.
int sizeVectors() {
  int maxnz = 0, maxgroup = -1;
  bool allSame = true;
  const ZanCvxWork& s = zancvxwork;
  for (int i = 1; i <= cvx.ncx; ++i) {
    maxnz = std::max(maxnz, s.nz(i));
    maxgroup = std::max(maxgroup, s.gr(i));
    if (s.gr(i) != s.gr(1)) allSame = false;
  }
  // d covers items and quadratic blocks only and sizes the bound vectors, while sz also covers
  // cones, squares and triplets. With items of at most 4 entries, no blocks and a cone of 7 terms,
  // d is 4 and sz is 7; a triplet would raise sz to at least 6.
  const int d = cvx.nquad > 0 ? std::max(maxnz, s.maxn) : maxnz;
  int maxsoc = 0;
  for (int k = 1; k <= cvx.nsoc; ++k)
    maxsoc = std::max(maxsoc, zancvxstruct::soc[static_cast<std::size_t>(k - 1)].nterms);
  int sz = std::max(d, maxsoc);
  if (cvx.nmultq > 0) sz = std::max(sz, 5);
  if (cvx.ntrip > 0) sz = std::max(sz, 6);
  // Without items there is no first group to read.
  const int g1 = cvx.ncx > 0 ? s.gr(1) : 0;
  int rc = 0;
  if (sz >= 1) {
    rc |= zanmem::zanchksizeint(wk.ix, sz) | zanmem::zanchksizereal(wk.x0, sz) |
          zanmem::zanchksizereal(wk.ac, sz) | zanmem::zanchksizereal(wk.grad, sz) |
          zanmem::zanchksizereal(wk.f0, sz);
  }
  if (d >= 1) rc |= zanmem::zanchksizereal(wk.xl, d) | zanmem::zanchksizereal(wk.xu, d);
  if (maxnz >= 1) {
    rc |= zanmem::zanchksizeint(wk.mark, maxnz) | zanmem::zanchksizeint(wk.fixvars, maxnz) |
          zanmem::zanchksizeint(wk.repeats, maxnz);
  }
  if (cvx.ncx > 0) {
    // Group 2 carries two powers whatever its number of variables, so two entries suffice when no
    // other group occurs.
    rc |= zanmem::zanchksizereal(wk.pwrs, allSame && g1 == 2 ? 2 : maxnz);
    if (!(allSame && g1 == -1))
      rc |= zanmem::zanchksizereal(wk.c, maxgroup < 2 ? std::max(1, sz) : std::max(maxnz, sz));
    // Groups -1, 2, 3 and 5 have no function codes in lengthsOf, so a relaxation made of one of
    // them needs no copy. Otherwise maxnz - 1 is enough, as the output entry has no code.
    const bool noFty = allSame && (g1 == -1 || g1 == 2 || g1 == 3 || g1 == 5);
    if (!noFty) rc |= zanmem::zanchksizeint(wk.fty, allSame && g1 == 4 ? 1 : maxnz - 1);
  }
  // Taking the present length into the maximum keeps the cones from shrinking a vector already
  // sized for the items.
  if (cvx.nsoc > 0) rc |= zanmem::zanchksizereal(wk.c, std::max(sz, wk.c.size()));
  if (cvx.nquad >= 1) {
    rc |= zanmem::zanchksizereal(wk.ly, s.maxn) | zanmem::zanchksizereal(wk.uy, s.maxn) |
          zanmem::zanchksizereal(wk.y0, s.maxn) | zanmem::zanchksizereal(wk.lambda, s.maxn) |
          zanmem::zanchksizeint(wk.itr, s.maxt) | zanmem::zanchksizereal(wk.atr, s.maxt) |
          zanmem::zanchksize2dreal(wk.vec, s.maxn, s.maxn);
  }
  if (cvx.ntrip >= 1) rc |= zanmem::zanchksizereal(wk.atrip, 7);
  return rc;
}

}  // namespace

int zancvxstageroom_(int nitems, int nind, int nfunc, int npwr, int ncoef, int items, int ind,
                     int func, int pwr, int coef) {
  ZanCvxWork& s = zancvxwork;
  // The three lists share one stored capacity, but growTo raises the capacity it is given. With a
  // single variable the first call would make the other two return early and leave their lists
  // short.
  int cap = s.cvxsize, capct = s.cvxsize, capnz = s.cvxsize;
  if (growTo(s.gr, cap, nitems + items) || growTo(s.ct, capct, nitems + items) ||
      growTo(s.nz, capnz, nitems + items))
    return 1;
  // Stored only once all three lists have grown; after a failure the old, smaller capacity still
  // holds for each of them.
  s.cvxsize = cap;
  return growTo(s.indlist, s.indsize, nind + ind) || growTo(s.ft, s.fsize, nfunc + func) ||
         growTo(s.pw, s.psize, npwr + pwr) || growTo(s.coeff, s.csize, ncoef + coef);
}

// All room is obtained before the first write, so a failure leaves the counters and the staged
// items as they were. The counters hold the last used position of each list and are raised before
// each store, which makes the positions start at 1.
int zancvxstage_(const ZanCvxStaged& it, ZanCvxCounters& k) {
  ZanCvxWork& s = zancvxwork;
  const auto len = [](const auto& v) { return static_cast<int>(v.size()); };
  const int nind = len(it.indices), nf = len(it.functions), np = len(it.powers);
  const int nc = len(it.coefficients), ns = len(it.shift), nl = it.loc > 0 ? 1 : 0;
  if (zancvxstageroom_(k.nitems, k.nind, k.nfunc, k.npwr, k.ncoef, 1, nind, nf, np, nc) != 0)
    return 1;
  // The list of positions has no stored capacity, so its present length is used instead.
  int loccap = s.loc.size();
  if (growTo(s.shift, s.sftsize, k.nsft + ns) != 0 || growTo(s.loc, loccap, k.nloc + nl) != 0)
    return 1;
  ++k.nitems;
  s.gr(k.nitems) = it.group;
  s.ct(k.nitems) = it.cuttype;
  s.nz(k.nitems) = nind;
  for (int v : it.indices) s.indlist(++k.nind) = v;
  for (int f : it.functions) s.ft(++k.nfunc) = f;
  for (double p : it.powers) s.pw(++k.npwr) = p;
  for (double c : it.coefficients) s.coeff(++k.ncoef) = c;
  for (int m : it.shift) {
    s.shift(++k.nsft) = m;
    // Marks are 0 or 1, so the sum counts the repeated entries over all items.
    k.nrep += m;
  }
  if (nl == 1) s.loc(++k.nloc) = it.loc;
  return 0;
}

// Allocates the starting room for the search; the item lists grow later through zancvxstage_. ok
// turns 1 only at the end, so an early return reports failure.
void zancvxroughsize_(int ncol, int mmono, int mbil, int, int, int& ok) {
  ok = 0;
  ZanCvxWork& s = zancvxwork;
  const int nvar = ncol > 0 ? ncol : 1;
  if (zanmem::zanchksizeint(s.gr, 100) || zanmem::zanchksizeint(s.ct, 100) ||
      zanmem::zanchksizeint(s.nz, 100) || zanmem::zanchksizeint(s.indlist, 200) ||
      zanmem::zanchksizeint(s.ft, 200) || zanmem::zanchksizereal(s.pw, 200) ||
      zanmem::zanchksizereal(s.coeff, 200) || zanmem::zanchksizeint(s.shift, 200) ||
      zanmem::zanchksizeint(s.loc, mbil + 1) || zanmem::zanchksizeint(s.inalin, nvar) ||
      zanmem::zanchksizeint(s.inlog, nvar) || zanmem::zanchksizeint(s.inpow, nvar) ||
      zanmem::zanchksizeint(s.inmono, nvar) || zanmem::zanchksizeint(s.inbil, nvar) ||
      zanmem::zanchksizereal(s.p3, mbil + mmono + 1) ||
      zanmem::zanchksizeint(s.iw, mbil + mmono + 1) ||
      zanmem::zanchksizereal(s.p4, mmono + 1) || zanmem::zanchksizeint(s.nr, mmono + 1))
    return;
  if (mbil > 0 && (zanmem::zanchksizereal(s.pwr, 2 * mbil) ||
                   zanmem::zanchksizeint(s.indices, 2 * mbil) ||
                   zanmem::zanchksizeint(s.fct, 2 * mbil)))
    return;
  // These capacities must match the lengths allocated above, because growTo relies on them alone.
  s.cvxsize = 100;
  s.indsize = s.fsize = s.psize = s.csize = s.sftsize = 200;
  for (int i = 1; i <= 200; ++i) s.shift(i) = 0;
  ok = 1;
}

// Needs cvx.ncx and the staged data to be final, and must come before zancvxfilldata_, which
// writes into the records created here.
void zancvxsetsize_(int& ok) {
  ok = 0;
  // Items of an earlier build are not overwritten: the call fails until zancvxfree_ has emptied
  // cx. This also holds after a failure in sizeVectors, which leaves cx filled with blank records.
  if (!cx.empty()) return;
  try {
    cx.resize(static_cast<std::size_t>(cvx.ncx));
  } catch (const std::bad_alloc&) {
    return;
  }
  if (sizeVectors() != 0) return;
  ok = 1;
}

// The cursors run through the lists once, so items must be visited in the order they were staged.
// On failure the items before the failing one stay filled.
void zancvxfilldata_(int& ok) {
  ok = 0;
  Cursors k;
  for (int i = 1; i <= cvx.ncx; ++i)
    if (fillItem(i, k) != 0) return;
  ok = 1;
}

// Sorts the univariate items into lists by kind. It needs filled items, since it reads their
// function codes, and lists that already have room for the entries, since they are cut to their
// final lengths only afterwards.
void zancvxmarkinit_(int& ok) {
  ok = 0;
  zancvxstruct::ZanCvxInitOa& o = zancvxinitoa;
  o.nmono = o.npow = o.nlog = o.nabs = o.nuni = 0;
  for (int i = 1; i <= cvx.ncx; ++i) {
    const zancvxstruct::ZanCvxItem& it = cx[static_cast<std::size_t>(i - 1)];
    if (it.group == -1) {
      ++o.nuni;
      o.abslist(++o.nabs) = i;
    } else if (it.group == 0) {
      ++o.nuni;
      const int code = it.functions(1);
      // Code 1 goes to monolist and 2 to powlist; any other code counts as a logarithm.
      if (code == 1) o.monolist(++o.nmono) = i;
      else if (code == 2) o.powlist(++o.npow) = i;
      else o.loglist(++o.nlog) = i;
    }
  }
  if (zanmem::zanresizeint(o.monolist, o.nmono) || zanmem::zanresizeint(o.powlist, o.npow) ||
      zanmem::zanresizeint(o.loglist, o.nlog) || zanmem::zanresizeint(o.abslist, o.nabs))
    return;
  ok = 1;
}

// The objective's entries and their count outlive the staging data, so they are moved aside, the
// record is reset as a whole, and they are put back.
void zancvxfreework_() {
  ZanCvxWork& s = zancvxwork;
  const int nobj = s.nobjelem;
  Array1<int> jaobj = std::move(s.jaobj);
  Array1<double> aobj = std::move(s.aobj);
  s = {};
  s.nobjelem = nobj;
  zancvxquadwork = {};
  s.jaobj = std::move(jaobj);
  s.aobj = std::move(aobj);
}

void zancvxinitfree_() {
  zancvxinitoa.monolist = {};
  zancvxinitoa.powlist = {};
  zancvxinitoa.loglist = {};
  zancvxinitoa.abslist = {};
  zancvxinitoa.slope = {};
  // The counts go to 0 together with the lists so that no loop over them reads a released list.
  // npoints is a setting and keeps its value.
  zancvxinitoa.nmono = zancvxinitoa.npow = zancvxinitoa.nlog = zancvxinitoa.nabs = 0;
  zancvxinitoa.nuni = 0;
}

// Empties the structures and zeroes their counts together, because loops elsewhere in this code
// run up to the counts. The cut counter and the timers in cvx are kept. An empty cx is also what
// lets zancvxsetsize_ succeed again.
void zancvxfree_() {
  cx.clear();
  cx.shrink_to_fit();
  zancvxstruct::quad = {};
  zancvxstruct::soc = {};
  zancvxstruct::multtermq = {};
  zancvxstruct::tripgraph = {};
  zancvxqdfree_();
  wk = {};
  if (zancvxstruct::initoa == 1) zancvxinitfree_();
  cvx.ncx = cvx.nquad = cvx.nuniquad = cvx.nsoc = cvx.nmultq = cvx.ntrip = cvx.ntripcut = 0;
  cvx.objquad = cvx.nobjquad = 0;
  // No static row may be asked for once the quadratic blocks are gone.
  cvx.nstatq = 0;
}

// Restores only the four flags to their starting values; counts, items and initoa are untouched,
// so this does not replace zancvxfree_.
void zancvxreset_() {
  zancvxstruct::isfirst = 1;
  zancvxstruct::done = 1;
  zancvxstruct::redo = 0;
  zancvxstruct::isfirstcvxqdbttred = 1;
}

void zancvxprintdata_() {
  const int u = zanspace.dout;
  zanio::writefree(u, {">>> convex items:", cvx.ncx});
  for (int k = 1; k <= cvx.ncx; ++k) {
    const zancvxstruct::ZanCvxItem& it = cx[static_cast<std::size_t>(k - 1)];
    zanio::writefree(u, {">>> item", k, "group", it.group, "cuttype", it.cuttype, "nvars",
                         it.nvars, "nfree", it.nfree, "loc", it.loc});
    // Each list is printed over its own length, not over nvars, because the numbers of functions,
    // powers and coefficients differ by group.
    const auto ints = [u](const char* title, const Array1<int>& a) {
      for (int i = 1; i <= a.size(); ++i) zanio::writefree(u, {title, i, a(i)});
    };
    const auto reals = [u](const char* title, const Array1<double>& a) {
      for (int i = 1; i <= a.size(); ++i) zanio::writefree(u, {title, i, a(i)});
    };
    ints("    index", it.indices);
    ints("    function", it.functions);
    ints("    repeat", it.repeats);
    reals("    power", it.powers);
    reals("    coefficient", it.coefficients);
  }
}
