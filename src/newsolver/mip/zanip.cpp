// The MIP layer's lifecycle: assembly for one problem, the one-time scaling of the cut limits,
// one separation round of a node relaxation, reset and release.
#include <algorithm>
#include <climits>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanoptionreaders.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/mip/zanmip.h"
#include "newsolver/mip/zanmipconstants.h"
#include "newsolver/mip/zanmipbranch.h"
#include "newsolver/mip/zanmipcg.h"
#include "newsolver/mip/zanmipclq.h"
#include "newsolver/mip/zanmipcr.h"
#include "newsolver/mip/zanmipgub.h"
#include "newsolver/mip/zanmipimpl.h"
#include "newsolver/mip/zanmipknap.h"
#include "newsolver/mip/zanmiplayer.h"
#include "newsolver/mip/zanmippool.h"
#include "newsolver/mip/zanmipstruct.h"

// Holds the MIP layer's shared state and drives it from assembly to release. Assembly stores the
// problem's size, sets up the cut families the options ask for, and fixes the cut limits; a
// one-time scaling then multiplies those limits. Each separation round runs the ready families on
// the relaxation's point, then fills the caller's row buffer. A failed set-up is not reported to
// the caller: it shows as a cleared ready flag or a cut limit of zero, and separation skips that
// family or returns at once. Reset clears counts and limits but keeps the arrays, while release
// drops the arrays too.
ZanMipStruct zanmipstruct;
ZanMipCrStruct zanmipcrstruct;

namespace {

using namespace zanmipconst;

// Takes a 64-bit value so that callers can multiply before narrowing: 3,000,000,000 becomes
// INT_MAX instead of wrapping, and a negative value becomes 0.
int clampint(long long v) {
  return static_cast<int>(std::clamp(v, 0LL, static_cast<long long>(INT_MAX)));
}

int readint(const char* name, int current) {
  return zantruncatedint(zanreadsetting(name, current));
}

// Runs one step on its own stopwatch, whether or not the step does anything.
template <class Step>
void timed(double& acc, Step step) {
  // Both calls overwrite acc, so the step must not touch its own accumulator.
  acc = zanstarttime_(acc);
  step();
  acc = zanendtime_(acc);
}

// The structures of every cut family the switches ask for (GUB rows, flow, knapsack and GUB
// cover, conflict graph, implications, cliques, coefficient reduction), in that order. A family whose set-up fails (or that does not exist yet) takes no part in separation.
void setupfamilies(const ZanMipSetup& s) {
  // Only the ready flags are written here, and the asked ones stay as read. The caller clears
  // ready first, because a family that was not asked for is mostly not assigned at all.
  ZanMipStruct& p = zanmipstruct;
  const ZanMipFamilies& asked = p.asked;
  ZanMipFamilies& ready = p.ready;
  zanmipgubinit2_(s.form);
  if (asked.flow != 0) ready.flow = zanmipflowinit_(s);
  // GUB covers build on the knapsack structures, so either switch sets these up, and a failure
  // here rules out both families.
  if (asked.knap != 0 || asked.gubcov != 0) {
    const bool knap = zanmipknapinit_();
    ready.knap = knap && asked.knap != 0;
    ready.gubcov = knap && asked.gubcov != 0 && zanmipgubcovinit_(s);
  }
  const bool cg = zanmipinitcg_();
  // The set-up stands left of the && so that it runs even when the implication switch is off;
  // swapping the operands would skip it.
  ready.impl = zanmipimplinit2_(s) && asked.impl != 0;
  if (asked.clq != 0) ready.clq = cg && zanmipinitclq_();
  p.nmipcuts = p.nemipcuts = p.nmipinit = p.nemipinit = 0;
  if (asked.cr != 0) ready.cr = zancrinit_(s);
}

// The node's cut limits, the local pool sized for them, and the limits kept by
// the caller. A pool that cannot be allocated leaves the layer without cuts.
void limits(int restore, int& savecuts, int& savennz, int& saveinitcuts, int& saveinitnnz) {
  // With restore 0 the limits are computed and saved, with 1 the saved ones replace the computed
  // ones.
  ZanMipStruct& p = zanmipstruct;
  p.nmipcuts = kNodeCuts;
  // The product is formed in 64 bits before the cap applies, so a large column count cannot
  // overflow it.
  p.nemipcuts = clampint(std::min(static_cast<long long>(kNodeCutNnzPerCol) * p.numcols,
                                  static_cast<long long>(kNodeCutNnzMax)));
  p.nmipinit = p.nemipinit = 0;
  if (restore == 1) {
    p.nmipcuts = savecuts, p.nemipcuts = savennz;
    p.nmipinit = saveinitcuts, p.nemipinit = saveinitnnz;
  }
  if (zanmiplocalcutpoolinit_(p.nmipcuts, p.nemipcuts) != 0) p.nmipcuts = p.nemipcuts = 0;
  // Saving comes after the pool allocation, so a failed pool is saved as zero limits and a later
  // restore starts without cuts too. The saved values are also the unscaled ones, since
  // zanmipgeninit_ changes only the layer's own copies.
  if (restore == 0) {
    savecuts = p.nmipcuts, savennz = p.nemipcuts;
    saveinitcuts = p.nmipinit, saveinitnnz = p.nemipinit;
  }
}

// The knapsack rows and the GUB cover marks from the linear form, at the assembly and again
// at the start of every root round.
void knapsackrows(const ZanMipForm& f) {
  ZanMipStruct& p = zanmipstruct;
  const ZanMipFamilies& asked = p.asked;
  if (asked.knap == 0 && asked.gubcov == 0) return;
  if (!zanmipknapinitstruct_(f)) {
    // Nothing here sets these flags again, so a failed rebuild in one root round keeps both
    // families off until the next assembly.
    p.ready.knap = p.ready.gubcov = 0;
    return;
  }
  // Only the form is filled in; this setup carries no column bounds or types.
  if (p.ready.gubcov != 0) p.ready.gubcov = zanmipgubcovinitstruct_(ZanMipSetup{f});
}

// The linear form holds the rows 1..m-1 that the layer was assembled with.
bool formfits(const Array1<double>& a, const Array1<int>& ia, const Array1<int>& ja,
              const Array1<double>& lr, const Array1<double>& ur, int m) {
  // Here m is one more than the number of rows, and ia(m) - 1 is the last entry's position. With m
  // = 4 and ia(4) = 11 there are three rows and ten entries. The size of ia is tested first
  // because the next line reads ia(m). Only sizes are compared, not contents.
  if (m < 1 || ia.size() < m || lr.size() < m - 1 || ur.size() < m - 1) return false;
  return a.size() >= ia(m) - 1 && ja.size() >= ia(m) - 1;
}

}  // namespace

void zanmipnomemory() {
  zanio::writefree(zanio::kScreen, {"Not enough memory to allocate miprel structures"});
}

void zanmipgetoptions_() {
  ZanSpace& s = zanspace;
  s.crdo = readint("crdo", s.crdo);
  s.implsdo = readint("implsdo", s.implsdo);
  s.clqdo = readint("clqdo", s.clqdo);
  s.knapdo = readint("knapdo", s.knapdo);
  s.gubcovdo = readint("gubcovdo", s.gubcovdo);
  s.flowdo = readint("flowdo", s.flowdo);
  s.ppdo = readint("ppdo", s.ppdo);
  s.noutiter = readint("noutiter", s.noutiter);
  // noutiter must be read before this line, as it caps miprel: 10 with a noutiter of 4 gives 4.
  s.miprel = std::min(readint("miprel", s.miprel), s.noutiter);
  // The values are matched by position, so their order must follow the members of ZanMipFamilies.
  zanmipstruct.asked = {s.clqdo, s.implsdo, s.knapdo, s.gubcovdo, s.flowdo, s.crdo};
}

// Needs p.numcols set beforehand. On failure all five arrays are released, so no partly sized set
// stays behind.
bool zanmipinit_(const int* typeofvar, int numint) {
  ZanMipStruct& p = zanmipstruct;
  ZanMipCrStruct& c = zanmipcrstruct;
  const int n = p.numcols;
  if (zanmem::zanchksizeint(p.imap, n) || zanmem::zanchksizeint(p.revmap, n) ||
      zanmem::zanchksizelogical(c.fixed0, n) || zanmem::zanchksizelogical(c.fixed1, n) ||
      zanmem::zanchksizeint(p.intsol, numint)) {
    zanmipnomemory();
    p.imap = {}, p.revmap = {}, c.fixed0 = {}, c.fixed1 = {}, p.intsol = {};
    return false;
  }
  for (int j = 1; j <= numint; ++j) p.intsol(j) = 0;
  p.numbins = 0;
  for (int j = 1; j <= n; ++j) p.revmap(j) = -1, p.imap(j) = 0, c.fixed0(j) = c.fixed1(j) = 0;
  // imap and revmap become inverse maps over the columns of type 1. Types 0, 1, 1 give imap(1) =
  // 2, imap(2) = 3 and revmap = -1, 1, 2. typeofvar is 0-based, the maps are 1-based.
  for (int j = 1; j <= n; ++j) {
    if (typeofvar[j - 1] != 1) continue;
    p.numbins += 1;
    p.imap(p.numbins) = j;
    p.revmap(j) = p.numbins;
  }
  return true;
}

void zanmipassemble_(const double* a, const int* ia, const int* ja, const int& m, const int& n,
                     const int& /*norig*/, const int& numint, const double* lr,
                     const double* ur, const double* xlo, const double* xup,
                     const int* /*nlinvar*/, const int* typeofvar, int& savecuts,
                     int& savennz, int& saveinitcuts, int& saveinitnnz, const int& restore) {
  // Without integer variables nothing changes, neither the layer's state nor the caller's saved
  // limits.
  if (numint <= 0) return;
  ZanMipStruct& p = zanmipstruct;
  p.timeassemble = zanstarttime_(p.timeassemble);
  p.numrows = m;
  p.numcols = n;
  // A restore keeps the switches read by the earlier assembly.
  if (restore == 0) zanmipgetoptions_();
  p.ready = {};
  const ZanMipSetup s{{a, ia, ja, m, lr, ur}, xlo, xup, typeofvar, n};
  if (zanmipinit_(typeofvar, numint) && zanmipclassify_(s.form, typeofvar)) {
    setupfamilies(s);
    limits(restore, savecuts, savennz, saveinitcuts, saveinitnnz);
    knapsackrows(s.form);
  } else {
    // Nothing to separate with: the layer stays without cuts for the run.
    p.nmipcuts = p.nemipcuts = p.nmipinit = p.nemipinit = 0;
    if (restore == 0) savecuts = savennz = saveinitcuts = saveinitnnz = 0;
  }
  p.timeassemble = zanendtime_(p.timeassemble);
}

// The flag makes repeated calls harmless: with miprel 5, a limit of 1000 becomes 5000 once, not
// 25000 on the second call. A miprel of 0 gives zero limits, which turns separation off.
void zanmipgeninit_() {
  ZanMipStruct& p = zanmipstruct;
  if (p.initmaxcutsize != 1) return;
  p.initmaxcutsize = 0;
  const long long k = zanspace.miprel;
  p.nmipcuts = clampint(k * p.nmipcuts);
  p.nemipcuts = clampint(k * p.nemipcuts);
}

void zanmipgencuts_(int n, Array1<double>& rowa, Array1<int>& rowia, Array1<int>& rowja,
                    int& nrows, int& nnz, Array1<double>& rowlr, Array1<double>& rowur,
                    const Array1<double>& xlo, const Array1<double>& xup,
                    const Array1<double>& x, const Array1<double>& a, const Array1<int>& ia,
                    const Array1<int>& ja, const Array1<double>& lr, const Array1<double>& ur,
                    Array1<int>& rowglob, int& rowcntmax, int& rownnzmax, int node, int round) {
  ZanMipStruct& p = zanmipstruct;
  if (p.nmipcuts == 0) return;
  p.nodeid = node;
  // Later nodes stop after kNodeRounds rounds, while node 1 has no such limit here. The node is
  // recorded before this test, so nodeid is current even when the round is skipped.
  if (node > 1 && round > kNodeRounds) return;
  const ZanMipForm f{a.data(), ia.data(), ja.data(), p.numrows, lr.data(), ur.data()};
  // When the arrays do not fit the assembled row count, the knapsack rebuild and flow cuts are
  // skipped; the other families still run.
  const bool haveform = formfits(a, ia, ja, lr, ur, p.numrows);
  if (node == 1 && haveform) knapsackrows(f);
  p.timesep = zanstarttime_(p.timesep);
  // The counts restart with a node's first round and carry on through its later ones.
  if (round == 1) p.ncuts = p.necuts = 0;
  int ncuts = p.ncuts, necuts = p.necuts;
  const ZanMipFamilies& on = p.ready;
  timed(p.timesepclq, [&] { if (on.clq != 0) zanmipgencliquecuts_(x); });
  timed(p.timesepimpl, [&] { if (on.impl != 0) zanmipgenimplcuts3_(x, xlo, xup); });
  timed(p.timesepknap, [&] { if (on.knap != 0) zanmipgenknapcuts_(x); });
  timed(p.timesepgubcov, [&] {
    if (on.gubcov != 0 && (node == 1 || round == 1)) zanmipgengubcovcuts_(x);
  });
  timed(p.timesepflow, [&] { if (on.flow != 0 && haveform) zanmipgenflowcuts_(f, xlo, xup, x); });
  // Runs after every separator, and is the only step here that receives the row buffer.
  timed(p.timepool, [&] {
    zanmipaddcuts_(n, x, rowa, rowia, rowja, rowglob, rowlr, rowur, nrows, nnz, rowcntmax,
                   rownnzmax, necuts, ncuts);
  });
  p.ncuts = ncuts;
  p.necuts = necuts;
  p.timesep = zanendtime_(p.timesep);
}

void zanmipreset_() {
  ZanMipStruct& p = zanmipstruct;
  p.nmipcuts = p.nemipcuts = p.nmipinit = p.nemipinit = p.ncuts = p.necuts = 0;
  p.numrows = p.numcols = p.numbins = 0;
  p.nodeid = -5;
  // Lets zanmipgeninit_ scale again; otherwise the limits of the next assembly would stay
  // unscaled.
  p.initmaxcutsize = 1;
  p.ready = {};
  zanmipgubstruct.gubrowcounts = zanmipgubstruct.gubelemcounts = 0;
  zanmipknapstruct.knaprowcounts = zanmipknapstruct.knapelemcounts = 0;
  ZanMipLocalCutPool& l = zanmiplocalcutpoolstruct;
  l.lpoolnumcuts = l.lpoolnumnnz = l.lpoolmaxcuts = l.lpoolmaxnnz = 0;
  ZanMipGlobalCutPool& g = zanmipglobalcutpoolstruct;
  g.gpoolnumcuts = g.gpoolnumnnz = g.gpoolmaxcuts = g.gpoolmaxnnz = 0;
  ZanMipCgStruct& cg = zanmipcgstruct;
  cg.numcgelem = cg.maxcgelem = cg.numcgelemrt = cg.totalnumcgs = 0;
  ZanMipClqStruct& clq = zanmipclqstruct;
  clq.numcgelemclq = clq.maxnumclq = clq.curnumclq = clq.curnumclqelem = 0;
  clq.numconflict = clq.nclqcutsgen = 0;
}

void zanmipfree_() {
  ZanMipStruct& p = zanmipstruct;
  zanmipimplfree2_();
  zanmipcgfree_();
  zanmipgubfree_();
  zanmipknapfree_();
  zanmipflowfree_();
  zanmiplocalcutpoolfree_();
  zanmipclqfree_();
  zanmipglobalcutpoolfree_();
  zanmipgubcovfree_();
  zanmipbranchfree_();
  zancrfree();
  p.rowclass = {}, p.rowtype = {};
  zanmipgubstruct.gubrow = {};
  zanmipknapstruct.knaprow = {};
  zanmipcrstruct.fixed0 = {}, zanmipcrstruct.fixed1 = {};
  p.imap = {}, p.revmap = {}, p.intsol = {};
  // Nothing is left to separate with until the next assembly.
  p.nmipcuts = p.nemipcuts = 0;
  // Cleared along with imap, whose entries 1..numbins no longer exist.
  p.numbins = 0;
  p.ready = {};
}
