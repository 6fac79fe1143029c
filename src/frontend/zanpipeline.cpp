// Problem build: finishes the row set, builds the Jacobian patterns and the compiled programs
// in the solver's order, assembles the lifted relaxation and the term tables, classifies the
// variables, runs the relaxation assemblers, hands everything to the solver core and runs it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <numeric>
#include <string>
#include <unordered_map>
#include <utility>

#include "frontend/zanassemble.h"
#include "frontend/zanbuild.h"
#include "frontend/zancompile.h"
#include "frontend/zandeplist.h"
#include "frontend/zanfamilies.h"
#include "frontend/zanfrontend.h"
#include "frontend/zanjacobian.h"
#include "frontend/zannonlinear.h"
#include "frontend/zanoptions.h"
#include "frontend/zanpipeline.h"
#include "frontend/zanpresolve.h"
#include "frontend/zanprogram.h"
#include "frontend/zanrelations.h"
#include "frontend/zanresults.h"
#include "frontend/zanrows.h"
#include "frontend/zansparse.h"
#include "frontend/zansymtab.h"
#include "frontend/zantree.h"
#include "newsolver/core/zancore.h"
#include "newsolver/core/zanentry.h"
#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zancorecalls.h"

// Turns the parsed model into the arrays the solver core works on, then runs the core. One Build
// object carries the sizes, relaxation, term tables and row counts from step to step. The
// matrices, order maps and constants at namespace scope outlive it, because evaluation code reads
// them during the solve. The steps depend on each other: rows and presolve come first, then the
// solver's order of rows and variables, the programs rewritten into that order, a first relaxation
// to classify and count with, and a final one with static rows. Only then are the sizes known that
// the hand-over passes on, and zanpipelinereset clears the namespace-scope results for another
// run.
zansparse* aorig = nullptr;
zansparse* borigcons = nullptr;
zansparse* borigconsrow = nullptr;
zansparse* bnonlin = nullptr;
zansparse* bnonlinrow = nullptr;
zansparse* borig = nullptr;
zansparse* fmat = nullptr;
std::array<std::vector<int>, 2> goff, gboff, gboffcons, gbnonlin;
std::vector<int> foff;
std::vector<double> rowconstants;
double objadd = 0.0;

namespace {

using std::size_t;
inline size_t sz(int i) { return static_cast<size_t>(i); }
// Arrays are sized with this so that data() points at real storage even when a count is 0, for
// instance in a model without integers, nonlinear rows or products; the count itself is passed
// separately.
inline size_t atleastone(int n) { return static_cast<size_t>(std::max(1, n)); }

/// Empties the vector and gives its storage back (assigning {} would keep the storage).
template <class T>
void release(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

/// Everything the build holds between its steps; what it owns is freed on every way out,
/// also when a stop of the run leaves the build by an exception.
struct Build {
  Build() = default;
  // The destructor frees relax, so a copied Build would free the same matrix twice.
  Build(const Build&) = delete;
  Build& operator=(const Build&) = delete;
  ~Build() { zanfreesparse(relax); }
  int n = 0;           ///< original variables
  int m = 0;           ///< original rows
  std::vector<int> rowdual;
  std::vector<double> rowdualreal;
  std::vector<double> linc;
  zanconvexrows convex;
  zancolumnarrays cols;
  zantermarrays terms;
  std::vector<int> auxmap;
  zansparse* relax = nullptr;
  // Pairs each linear record with its relaxation row; constraintrows turns the list into a lookup.
  std::vector<std::pair<const lin_con*, int>> rowof;
  // Sides of the relaxation rows by position, already less each record's constant; the objective
  // row's entries stay 0.
  std::vector<double> lrel, urel;
  std::vector<int> eqtype;
  int conrows = 0;     ///< rows of the first relaxation before its objective row
  std::vector<int> nlinvar, typeofvar;
  zanfamilycounts cvx, mult, env, bil, mip;
  // Time spent per family, carried on when the family writes its static rows later and passed to
  // the core at hand-over.
  double acvx = 0, amult = 0, aenv = 0, abil = 0, amip = 0;
  int lastrows = 0;    ///< Q: linear rows plus the objective row
  int statrows = 0, statnz = 0;
  // Upper sizes of the relaxation once initial rows, cuts and the reserve for convex rows are
  // added; relaxationsize fills them.
  int mref = 0, neref = 0, minit = 0, neinit = 0, nerefcuts = 0;
  std::vector<int> rowofcons;
};

// ---- Patterns, programs, orders ------------------------------------------------------------

void originalrows(Build& b) {
  // colindex also counts the new_var columns added to the model's own: with colindex 12 and
  // new_var 5, n is 7.
  b.n = colindex - new_var;
  int nnz = 0;
  // This sizing pass comes first because the Jacobian pass below takes its nonzero count and the
  // row list mapmorig; m is read from that list's length afterwards.
  zannonconvexsize(rowindex, b.n, nnz, mapmorig);
  nneq = zannonconvexjac(aorigrow, lrorig, urorig, b.rowdual, mapmorig, b.n, nnz);
  b.m = static_cast<int>(mapmorig.size());
  aorig = zangettranspose(aorigrow, aorig);
  // The array is allocated only when none exists. calloc reports failure by a null pointer, so it
  // is turned into bad_alloc, which zannlpsolver reports as lack of memory like any failed new.
  if (adjoints == nullptr) {
    adjoints = static_cast<double*>(std::calloc(atleastone(b.n), sizeof(double)));
    if (adjoints == nullptr) throw std::bad_alloc();
  }
}

void solverorder(Build& b) {
  borigcons = zanfreesparse(borigcons);
  // The programs must exist before the next call can sort out which variables and rows are
  // nonlinear in the objective and in the constraints.
  zancompilefunctions(nneq, mapmorig.data());
  std::vector<int> objind, conind, rowflags;
  zannlpnonlinearvarandeq(nneq, objind, conind, rowflags);
  // The flag lists are brought to full length, new entries being 0, since the reordering gets them
  // as bare pointers together with n and m.
  objind.resize(atleastone(b.n)), conind.resize(atleastone(b.n));
  rowflags.resize(sz(b.m + 1));
  // Chooses the solver's order and returns the Jacobian permuted into it. mapn and mapm lead from
  // a solver position to the original number; nnobj, nnjac and nncon, set here too, bound the
  // leading nonlinear parts used from now on.
  borigcons = zanmovenonlinearities(aorig, conind.data(), objind.data(), rowflags.data(), b.n,
                                    b.m, mapn, mapm, nnobj, nnjac, nncon);
  // The inverse maps lead from original numbers to solver positions. If mapn is 3, 1, 2, then
  // mapnto is 2, 3, 1: original column 3 stands at solver position 1.
  mapnto = zaninverseorder(mapn);
  mapmto = zaninverseorder(mapm);
  zancomputeoffsets(*aorig, goff);
  zancomputeoffsets(*borigcons, gboffcons);
}

/// The linear coefficients of the nonlinear rows' programs into the permuted Jacobian (the
/// linear rows keep their coefficients).
void linearcoefficients() {
  borigconsrow = zangettranspose(borigcons, borigconsrow);
  std::vector<int> positions(atleastone(borigconsrow->nnz));
  // Identity positions: the k-th coefficient of a row goes to the k-th slot of that row's stretch,
  // because both pointers below are shifted by the same amount.
  std::iota(positions.begin(), positions.end(), 0);
  const std::vector<int>& s = zanstarts(*borigconsrow);
  const std::vector<int>& c = zanminor(*borigconsrow);
  for (int i = 1; i <= borigconsrow->rows; ++i) {
    const int p = mapm[sz(i - 1)];
    // Only rows numbered up to nneq have a compiled program to read coefficients from; the others
    // already hold theirs.
    if (p > nneq) continue;
    // Row starts count from 1 and the arrays from 0. With starts 1, 4, 6, row 2 gets first = 3 and
    // a length of 6 - 1 - 3 = 2, that is, slots 3 and 4.
    const int first = s[sz(i - 1)] - 1;
    zanevaluateconsacc(p, s[sz(i)] - 1 - first, borigconsrow->values.data(), c.data() + first,
                       positions.data() + first, mapn.data());
  }
  // The coefficients were written into the row-wise copy only, so the column-wise matrix is
  // rebuilt from it; gradientpatterns takes its nonlinear block from there.
  borigcons = zangettranspose(borigconsrow, borigcons);
}

void objectivepattern(Build& b) {
  // A single row over all n columns, with room for at least one entry so that a constant objective
  // still gets a matrix.
  fmat = zanallocatesparse(fmat, 0, 1, b.n, std::max(1, nobjvar));
  std::vector<zansparseentry> row;
  // objvar holds original column numbers, while the pattern is in solver order, hence mapnto; the
  // zeros are placeholders until program 0 is evaluated below.
  for (int k = 0; k < nobjvar; ++k) row.push_back({0.0, mapnto[sz(objvar[k] - 1)]});
  updatesparse(1, fmat, row);
  foff.resize(atleastone(nobjvar));
  std::iota(foff.begin(), foff.end(), 0);
  std::vector<int> positions(atleastone(nobjvar));
  std::iota(positions.begin(), positions.end(), 0);
  zanevaluateconsacc(0, nobjvar, fmat->values.data(), zanminor(*fmat).data(), positions.data(),
                     mapn.data());
  // The same coefficients spread over a dense array indexed by solver column, 0 where the
  // objective has no entry; this is the form the hand-over passes on.
  b.linc.assign(atleastone(b.n), 0.0);
  for (int k = 0; k < fmat->nnz; ++k)
    b.linc[sz(zanminor(*fmat)[sz(k)] - 1)] = fmat->values[sz(k)];
}

void gradientpatterns(Build& b) {
  // Because the nonlinear rows and columns were ordered to the front, the nonlinear part is simply
  // the first nncon rows and nnjac columns.
  bnonlin = zanprincipalsubmatrix(borigcons, bnonlin, nncon, nnjac);
  bnonlinrow = zangettranspose(bnonlin, bnonlinrow);
  zancomputeoffsets(*bnonlin, gbnonlin);
  // The full gradient pattern has the constraint rows first and the objective as its last row,
  // which accounts for the extra row and for the sum of the two nonzero counts.
  borigrow = zanallocatesparse(borigrow, 0, borigconsrow->rows + 1, b.n,
                               borigconsrow->nnz + fmat->nnz);
  appendsparse(borigrow, {borigconsrow, fmat});
  borig = zangettranspose(borigrow, borig);
  zancomputeoffsets(*borig, gboff);
}

void splitprograms(Build& b) {
  // Copies are saved before the following steps strip linear parts and renumber the programs in
  // place.
  zanmakecopyoffunctions(nneq);
  // Slot 0 is the objective, so rowindex + 1 slots are needed. The constants are evaluated before
  // the linear parts are weeded out, from programs that are still whole.
  rowconstants.assign(sz(rowindex + 1), 0.0);
  zanconstanteval(0, nneq, 1, rowconstants.data());
  zanweedoutlinear(0, nneq, 1);
  zanonlynonlinearfunctions(nneq);
  // Over all compiled rows: the solver's first nneq rows are a permutation of them (the
  // nonlinear ones, then those whose program came out linear), so that no program is dropped;
  // the saved copies keep pointing into the work arrays of every program.
  zanpermuteequations(mapm.data(), mapmto.data(), nneq);
  // Variables are renumbered after the rows; the fusing step at the end has to come after both, as
  // it works on final numbers.
  zanpermutevariables(mapn.data(), mapnto.data(), mapm.data(), nneq);
  // The structure is built in two passes over the same pattern: this one counts the entries so
  // that outcols can be sized, and zanconsmatstruct then fills it.
  const int nzs = zanmatstructcount(zanminor(*bnonlinrow).data(), zanstarts(*bnonlinrow).data(),
                                    1, nncon, b.n);
  // Starts begin as 1, the first position in this numbering, so with nncon = 0 the single start
  // already describes an empty matrix.
  std::vector<int> outcols(atleastone(nzs)), outstarts(sz(nncon + 1), 1);
  zanconsmatstruct(outcols.data(), outstarts.data(), zanminor(*bnonlinrow).data(),
                   zanstarts(*bnonlinrow).data(), 1, nncon, b.n);
  std::vector<double> ones(atleastone(nzs), 1.0);
  outcols.resize(atleastone(nzs));
  bonrow = zansparsestruct(bonrow, 0, nncon, b.n, ones, outstarts, outcols);
  unpermvar = zanunpermutevar(borigrow, mapn.data());
  // The fast execution forms, once the programs and the variable numbers are final.
  zanprogramsfuse(0, nneq);
}

// ---- Relaxation, columns, terms, classification --------------------------------------------

void firstrelaxation(Build& b) {
  zanconvexrows& r = b.convex;
  assembleconvexequations(r, b.m, mapmorig.data(), mapmto.data());
  // One slot per column, cleared first, so a column that no relaxation row defines keeps 0.
  b.auxmap.assign(atleastone(colindex), 0);
  b.relax = getlinearrelax(true, 0, 0, b.auxmap, &b.rowof);
  assemblecolumnbounds(b.cols);
  assembleterms(b.terms);
  const size_t rows = atleastone(b.relax->rows);
  // The zeros matter for the objective row: the loop below fills constraint rows only, and the
  // objective's sides must stay 0.
  b.lrel.assign(rows, 0.0), b.urel.assign(rows, 0.0), b.eqtype.assign(rows, 0);
  size_t k = 0;
  for (const lin_con* l = ori_lin_con_first; l != nullptr; l = l->next) {
    // Skips the records marked as fully eliminated (elim 2), while those marked 1 still have a
    // row. The test must select the same records, in the same order, as getlinearrelax, or k would
    // give a row another row's sides. A record with sides 2 and 8 and constant 3 gets -1 and 5.
    if (l->elim > 1) continue;
    // The relaxation row carries the linear part only: its constant moves to the sides.
    b.lrel[k] = l->lo - l->constant, b.urel[k] = l->hi - l->constant, b.eqtype[k] = l->kind;
    ++k;
  }
  b.conrows = static_cast<int>(k);
}

void classify(Build& b, const char* const names[5], int length) {
  const zantermarrays& t = b.terms;
  const zansparse& a = *b.relax;
  b.nlinvar.assign(atleastone(colindex), 0);
  zannlinvar_(b.nlinvar.data(), colindex, b.n, numint, a.rows, t.mmono, t.mbil, t.mpow, t.mlog,
              t.monox.data(), t.monop.data(), t.monoy.data(), t.powp.data(), t.powx.data(),
              t.powy.data(), t.logx.data(), t.logy.data(), t.bilx.data(), t.bily.data(),
              t.bilw.data(), a.values.data(), zanstarts(a).data(), zanminor(a).data(),
              b.cols.xlo.data(), b.cols.xup.data(), b.auxmap.data(), b.lrel.data(),
              b.urel.data());
  // Options are read at this point, before the family switches and the time limit are tested, so
  // code that depends on the options file belongs after this call.
  zansolveroptions_(names[0], names[1], names[2], names[3], names[4], length);
  b.typeofvar.assign(atleastone(colindex), 0);
  // Constraint rows only: the objective row's sides are zero here, so the pass over
  // two-variable equations would read "minimize x1 - y" as the equation x1 = y.
  zannlptypeofvar_(b.typeofvar.data(), b.nlinvar.data(), colindex, b.n, numint, b.conrows,
                   t.mmono, t.mbil, t.mpow, t.mlog, t.monox.data(), t.monop.data(), t.monoy.data(),
                   t.powp.data(), t.powx.data(), t.powy.data(), t.logx.data(), t.logy.data(),
                   t.bilx.data(), t.bily.data(), t.bilw.data(), a.values.data(),
                   zanstarts(a).data(), zanminor(a).data(), b.cols.xlo.data(),
                   b.cols.xup.data(), b.urel.data(), b.lrel.data());
  const int norig = b.n;
  zanalinpre_(b.relax->values.data(), zanstarts(a).data(), zanminor(a).data(), a.rows,
              b.nlinvar.data(), colindex, norig, b.lrel.data(), b.urel.data(), b.eqtype.data(),
              b.cols.xlo.data(), b.cols.xup.data());
}

// ---- The relaxation assemblers -------------------------------------------------------------

void parsingtimecheck() {
  // Elapsed time since the start of the run. A negative maxtime switches the limit off; otherwise
  // the parsing phase ends the run as soon as the limit is passed.
  const double t = zantime_() - starttime;
  if (t > maxtime && maxtime >= 0) {
    parserexitroutine(1, 1, "Time limit exceeded in parsing phase", 0);
    return;
  }
  zanparseralive_(t);
}

// Runs one family's assembler under its clock. The counts are cleared even when the option is off,
// so a family left out adds 0 to the later sums instead of stale numbers.
template <class Run>
void timed(int option, zanfamilycounts& c, double& acc, Run run) {
  c = {};
  const double clock = zanstarttime_(acc);
  if (option > 0) run(c);
  acc = zanendtime_(clock);
}

void cvxassembly(Build& b, zanfamilycounts& c) {
  const zansparse& a = *b.relax;
  const zantermarrays& t = b.terms;
  zancvxassemble_(a.values.data(), zanstarts(a).data(), zanminor(a).data(), a.rows,
                  b.lrel.data(), b.urel.data(), colindex, b.n, t.mmono, t.mbil, t.mpow, t.mlog,
                  t.monox.data(), t.monop.data(), t.monoy.data(), t.powp.data(), t.powx.data(),
                  t.powy.data(), t.logx.data(), t.logy.data(), t.bilx.data(), t.bily.data(),
                  t.bilw.data(), b.nlinvar.data(), c.cutrows, c.cutnz, b.cols.xlo.data(),
                  b.cols.xup.data(), c.initrows, c.initnz, b.eqtype.data(), c.statrows,
                  c.statnz);
}

// Works from the bounds and the term tables alone; unlike the other families it takes no
// relaxation rows.
void multassembly(Build& b, zanfamilycounts& c) {
  const zantermarrays& t = b.terms;
  zanmultassemble_(b.cols.xlo.data(), b.cols.xup.data(), colindex, b.n, t.mbil, t.bilx.data(),
                   t.bily.data(), t.bilw.data(), b.nlinvar.data(), t.mmono, t.monox.data(),
                   t.monoy.data(), t.mpow, t.powx.data(), t.powy.data(), t.mlog, t.logx.data(),
                   t.logy.data(), c.cutrows, c.cutnz, c.initrows, c.initnz);
}

// One cut row of three entries per group and round.
void envassembly(Build& b, zanfamilycounts& c) {
  // Only the cut counts are filled in; the initial and static counts keep the zeros set by timed,
  // which is why relaxationsize leaves this family out of the initial rows.
  const zansparse& a = *b.relax;
  const zantermarrays& t = b.terms;
  zanenvassemble_(a.values.data(), zanstarts(a).data(), zanminor(a).data(), a.rows,
                  b.lrel.data(), b.urel.data(), colindex, b.n, t.mmono, t.mbil, t.mpow, t.mlog,
                  t.monox.data(), t.monop.data(), t.monoy.data(), t.powp.data(), t.powx.data(),
                  t.powy.data(), t.logx.data(), t.logy.data(), t.bilx.data(), t.bily.data(),
                  t.bilw.data(), b.nlinvar.data(), c.cutrows, c.cutnz, b.cols.xlo.data(),
                  b.cols.xup.data(), b.eqtype.data());
}

void bilassembly(Build& b, zanfamilycounts& c) {
  const zansparse& a = *b.relax;
  const zantermarrays& t = b.terms;
  zanbilassemble_(a.values.data(), zanstarts(a).data(), zanminor(a).data(), a.rows, colindex,
                  b.n, b.lrel.data(), b.urel.data(), b.cols.xlo.data(), b.cols.xup.data(),
                  t.mmono, t.mbil, t.mpow, t.mlog, t.monox.data(), t.monop.data(),
                  t.monoy.data(), t.powp.data(), t.powx.data(), t.powy.data(), t.logx.data(),
                  t.logy.data(), t.bilx.data(), t.bily.data(), t.bilw.data(), b.nlinvar.data(),
                  c.statrows, c.statnz, c.initrows, c.initnz, c.cutrows, c.cutnz);
}

// The one family that needs typeofvar and the number of integers, so classify must have run.
void mipassembly(Build& b, zanfamilycounts& c) {
  const zansparse& a = *b.relax;
  const int rows = a.rows, restore = 0;
  zanmipassemble_(a.values.data(), zanstarts(a).data(), zanminor(a).data(), rows, colindex, b.n,
                  numint, b.lrel.data(), b.urel.data(), b.cols.xlo.data(), b.cols.xup.data(),
                  b.nlinvar.data(), b.typeofvar.data(), c.cutrows, c.cutnz, c.initrows,
                  c.initnz, restore);
}

void assemblers(Build& b) {
  timed(cvxrel, b.cvx, b.acvx, [&b](zanfamilycounts& c) { cvxassembly(b, c); });
  // Drops just the initial rows of this family; its cuts and static rows still count.
  if (cvxinitoa == 0) b.cvx.initrows = b.cvx.initnz = 0;
  parsingtimecheck();
  timed(multrel, b.mult, b.amult, [&b](zanfamilycounts& c) { multassembly(b, c); });
  parsingtimecheck();
  timed(ldenv, b.env, b.aenv, [&b](zanfamilycounts& c) { envassembly(b, c); });
  parsingtimecheck();
  timed(bilrel, b.bil, b.abil, [&b](zanfamilycounts& c) { bilassembly(b, c); });
  timed(miprel, b.mip, b.amip, [&b](zanfamilycounts& c) { mipassembly(b, c); });
  parsingtimecheck();
}

// ---- Final relaxation and its size ---------------------------------------------------------

/// A family's writer of static rows: block values, row starts and columns, the rows and
/// entries written, their sides, then the relaxation so far with the whole side arrays.
using StaticWriter = void (*)(double*, int*, int*, int&, int&, double*, double*, const double*,
                              const int*, const int*, const double*, const double*);

// Adds one family's static rows to the relaxation. The block is allocated for the counted size,
// the writer reports what it really wrote, and the block is cut to that. p is the 0-based row
// where the block's sides start; it advances by the rows written, so the next family's rows and
// sides stay aligned.
void appendstatic(Build& b, int count, int nz, double& acc, int& p, StaticWriter writer) {
  if (count <= 0) return;
  const double clock = zanstarttime_(acc);
  zansparse* block = zanallocatesparse(nullptr, 0, count, colindex, nz);
  const zansparse& r = *b.relax;
  int rows = 0, nnz = 0;
  writer(block->values.data(), zanstarts(*block).data(), zanminor(*block).data(), rows, nnz,
         b.lrel.data() + p, b.urel.data() + p, r.values.data(), zanstarts(r).data(),
         zanminor(r).data(), b.lrel.data(), b.urel.data());
  zanmajorcount(*block) = rows;
  block->nnz = nnz;
  appendsparse(b.relax, {block});
  zanfreesparse(block);
  p += rows;
  acc = zanendtime_(clock);
}

void finalrelaxation(Build& b) {
  // Must be read before the first relaxation is freed; it counts the constraint rows plus one
  // objective row.
  b.lastrows = b.relax->rows;
  b.relax = zanfreesparse(b.relax);
  b.statrows = b.cvx.statrows + b.bil.statrows;
  b.statnz = b.cvx.statnz + b.bil.statnz;
  const size_t slots = atleastone(b.statrows + b.lastrows);
  // Growing keeps the sides computed by firstrelaxation, which remain valid because the same
  // linear rows are built again; only the tail is new.
  b.lrel.resize(slots, 0.0), b.urel.resize(slots, 0.0);
  b.rowof.clear();
  // The objective row has to be the last one. Without static rows the builder adds it at once;
  // otherwise it is held back, room is reserved, and addobjrow places it behind the static rows.
  b.relax = getlinearrelax(b.statrows < 1, b.statrows, b.statnz, b.auxmap, &b.rowof);
  zancpalin2alinplus_(b.relax->values.data());
  if (b.statrows > 0) {
    // Static rows start where the objective row stood before. With 10 constraint rows lastrows is
    // 11 and p is 10; 4 static rows take positions 10 to 13, and the objective lands at 14, the
    // last of the 15 slots.
    int p = b.lastrows - 1;
    appendstatic(b, b.cvx.statrows, b.cvx.statnz, b.acvx, p, zancvxconastat_);
    appendstatic(b, b.bil.statrows, b.bil.statnz, b.abil, p, zanbilconastat_);
    addobjrow(b.relax);
    b.lrel[sz(p)] = 0.0, b.urel[sz(p)] = 0.0;
  }
}

void relaxationsize(Build& b) {
  const zanfamilycounts* all[] = {&b.bil, &b.cvx, &b.mult, &b.mip};
  b.minit = b.neinit = 0;
  for (const zanfamilycounts* f : all) b.minit += f->initrows, b.neinit += f->initnz;
  b.nerefcuts = b.mult.cutnz + b.cvx.cutnz + b.env.cutnz + b.bil.cutnz + b.mip.cutnz;
  const int cutrows = b.mult.cutrows + b.cvx.cutrows + b.env.cutrows + b.bil.cutrows +
                      b.mip.cutrows;
  int reserverows = 0, reservenz = 0;
  // Reserves room for rows generated later from convex constraints: noutpervar rows per nonlinear
  // variable, each as wide as the whole row. With noutpervar 2, 3 nonlinear variables and 5 in
  // all, that is 6 rows and 30 entries.
  for (int k : b.convex.all) {
    int nl = 0, nv = 0;
    // Rows after the first nncon are linear, so nl stays 0 and they reserve nothing.
    if (k <= nncon) zanrowvar(k, nl, 1);
    zanrowvar(k, nv, 0);
    reserverows += noutpervar * nl;
    reservenz += noutpervar * nl * nv;
  }
  b.mref = b.relax->rows + cutrows + b.minit + reserverows;
  b.neref = b.relax->nnz + b.nerefcuts + b.neinit + reservenz;
}

/// Each original constraint's own relaxation row: the row built from its linear record.
void constraintrows(Build& b) {
  // A hash lookup by record address avoids walking the pair list once per constraint.
  std::unordered_map<const lin_con*, int> rowofrecord;
  rowofrecord.reserve(b.rowof.size());
  for (const auto& [record, r] : b.rowof) rowofrecord.emplace(record, r);
  // A constraint without a linear record, or whose record has no row in the relaxation, keeps 0.
  b.rowofcons.assign(atleastone(b.m), 0);
  for (int k = 1; k <= b.m; ++k) {
    const zanrow* row = get_ind_row(mapmorig[sz(k - 1)]);
    if (row == nullptr || row->linear == nullptr) continue;
    const auto found = rowofrecord.find(row->linear);
    if (found != rowofrecord.end()) b.rowofcons[sz(k - 1)] = found->second;
  }
}

// ---- Hand-over, solve, results -------------------------------------------------------------

void termsdone(Build& b) {
  // The four term tables are brought into one common shape, with null where a kind of term lacks
  // that column, so that zandeplist can record the dependencies among the columns in ydef.
  zandeplistinput logs{b.terms.mlog, b.terms.logx.data(), b.terms.logy.data(), nullptr, nullptr};
  zandeplistinput pows{b.terms.mpow, b.terms.powx.data(), b.terms.powy.data(), nullptr,
                       b.terms.powp.data()};
  zandeplistinput monos{b.terms.mmono, b.terms.monox.data(), b.terms.monoy.data(), nullptr,
                        b.terms.monop.data()};
  zandeplistinput bils{b.terms.mbil, b.terms.bilx.data(), b.terms.bily.data(),
                       b.terms.bilw.data(), nullptr};
  int count = 0, reduced = 0;
  zandeplist(ydef, count, logs, pows, monos, bils);
  indexvar(colindex, reduced, fmap, bmap);
  // A fixed seed makes the sequence of rand() the same in every run, so runs can be repeated.
  std::srand(1456789);
  std::fflush(stdout);
}

void handover(Build& b, int& status) {
  const zantermarrays& t = b.terms;
  const zansparse& a = *b.relax;
  // The objective counts as one more row here, matching the extra last row of borig.
  const int mb = b.m + 1;
  const int nb = b.n;
  const int cvxstat = b.cvx.statrows, bilstat = b.bil.statrows;
  const int zero = 0;
  const double none = 0.0;
  const int nenl = bnonlin->nnz;
  const int nconv = static_cast<int>(b.convex.all.size());
  const int nconvr = static_cast<int>(b.convex.relaxonly.size());
  // Padded copies give a valid pointer for empty lists; nconv and nconvr still carry the true
  // lengths.
  std::vector<int> conv = b.convex.all, convr = b.convex.relaxonly;
  conv.resize(atleastone(nconv)), convr.resize(atleastone(nconvr));
  // The arguments are matched by position alone, and long stretches share one type, so two swapped
  // counts would still compile. coeff + 1 skips the objective constant, which travels separately
  // as objadd.
  zannlpstoreprob_(
      t.mmono, t.mbil, a.rows, b.statrows, b.statnz, cvxstat, bilstat, b.minit, b.neinit,
      t.mpow, t.mlog, b.mult.cutrows, zero, b.cvx.cutrows, b.env.cutrows, zero, b.mip.cutrows,
      b.mip.cutnz, b.mult.initrows, b.mult.initnz, zero, zero, b.cvx.initrows, b.cvx.initnz,
      b.mip.initrows, b.mip.initnz, b.bil.initrows, b.bil.initnz, b.bil.cutrows, b.mref,
      colindex, b.m, b.n, mb, nb, borig->nnz, aorig->nnz, a.nnz, b.neref, b.nerefcuts, zero,
      zero, zero, zero, zero, zero, fmap.data(), borig->values.data(), zanminor(*borig).data(),
      zanstarts(*borig).data(), nnobj, nnjac, nncon, nenl, nconv, conv.data(), nconvr,
      convr.data(), mapn.data(), mapnto.data(), mapm.data(), mapmto.data(), b.linc.data(),
      rowconstants.data(), aorig->values.data(), zanminor(*aorig).data(),
      zanstarts(*aorig).data(), a.values.data(), zanminor(a).data(), zanstarts(a).data(),
      t.monox.data(), t.monop.data(), t.monoy.data(), t.powp.data(), t.powx.data(),
      t.powy.data(), t.logx.data(), t.logy.data(), t.bilx.data(), t.bily.data(), t.bilw.data(),
      coeff + 1, b.lrel.data(), b.urel.data(), lrorig.data(), urorig.data(),
      b.cols.priority.data(), b.nlinvar.data(), b.typeofvar.data(), b.auxmap.data(), numint,
      objadd, starttime, b.cols.xlo.data(), b.cols.xup.data(), b.eqtype.data(), b.amult, none,
      b.acvx, b.abil, none, b.aenv, b.amip, status, b.rowofcons.data());
}

// The solver lists the variables of its reports in the model's order, not in its own.
void modelorder() {
  const std::vector<int>& order = zanmodelcolumns();
  const int count = static_cast<int>(order.size());
  // With no stored order, or when the core's array cannot be sized, the order is left unset and
  // the run goes on.
  if (count == 0 || zanmem::zanchksizeint(zanspace.modelorder, count) != 0) return;
  for (int k = 1; k <= count; ++k) zanspace.modelorder(k) = order[sz(k - 1)];
}

void solve(Build& b, int& status) {
  // Gives back storage the build no longer needs before the long solve, so this must stay after
  // the hand-over. b.cols is kept, since its bounds, best point and ray arrays are used by the
  // call below.
  release(b.nlinvar), release(b.typeofvar), release(b.auxmap), release(b.eqtype);
  b.relax = zanfreesparse(b.relax);
  release(b.lrel), release(b.urel);
  b.terms = {};
  int n = colindex, rayflag = 0;
  double lbound = 0.0, cpu = 0.0;
  // Starts at the value that stands for a missing bound: no solution is known yet.
  double zub = 1e51;
  b.rowdualreal.assign(atleastone(b.m), 0.0);
  // Registers the array that receives the best point. It belongs to b, so the pointer is withdrawn
  // again before b goes out of scope.
  zansetbestpoint(b.cols.xbest.data());
  zannlp_(b.cols.xlo.data(), b.cols.xup.data(), n, status, lbound, zub, b.cols.xbest.data(),
          b.cols.vardual.data(), b.rowdualreal.data(), rayflag, b.cols.rayvertex.data(),
          b.cols.raydir.data(), cpu);
  if (status == kZanOptionConflict) {
    // The options contradict each other: the solver ran nothing and wrote no result.
    zansetbestpoint(nullptr);
    parserexitroutine(1, 0, nullptr, 0);
  }
  if (yesres == 1) zan_write_results(b.cols.xbest.data(), zub);
  if (rayflag == 1) zan_write_ray(b.cols.rayvertex.data(), b.cols.raydir.data());
  std::fflush(stdout);
  zansetbestpoint(nullptr);
}

// Runs all steps in their fixed order; many exchange results through namespace-scope variables
// instead of arguments, so a call moved up would read data not yet made.
void build(const char* const names[5], int length) {
  Build b;
  zanjoinlinearrows();
  zanroundintegerbounds();
  zanorderintegersfirst();
  // A model without objective coefficients has no coeff array; its constant is then 0.
  objadd = coeff != nullptr ? coeff[0] : 0.0;
  zandeleteundefinedrows();
  // The names are taken before relaxation rows are moved and presolve eliminates rows, and kept
  // for the refusal message further down.
  const zanrownamemap rownames = zanlinearrownames();
  zanmoverelaxrows();
  if (presolvedo != 0) {
    zanpresolve();
    zanmoveeliminatedrows();
    zanroundintegerbounds();   // a row of one variable may have left a fractional bound
  }
  // From here to splitprograms each step reads the matrices and order maps left by the one before.
  originalrows(b);
  solverorder(b);
  linearcoefficients();
  objectivepattern(b);
  gradientpatterns(b);
  splitprograms(b);
  firstrelaxation(b);
  classify(b, names, length);
  // Before any relaxation is built; the options file is known from here on. The model parsed:
  // the time file records a run stopped by the program (9), not a syntax error.
  const std::string refused = zanlprefusal(rownames);
  if (!refused.empty()) parserexitroutine(1, 3, refused.c_str(), 0);
  assemblers(b);
  finalrelaxation(b);
  relaxationsize(b);
  constraintrows(b);
  termsdone(b);
  int status = 1;
  handover(b, status);
  // handover can change status; the model's order is given to the core only for this value.
  if (status == -100) modelorder();
  solve(b, status);
}

}  // namespace

void zanpipelinereset() {
  // The result of each free is stored back, so no pointer to a released matrix is left for the
  // next build.
  for (zansparse** a : {&aorig, &borigcons, &borigconsrow, &bnonlin, &bnonlinrow, &borig, &fmat,
                        &aorigrow, &bonrow})
    *a = zanfreesparse(*a);
  for (auto* offsets : {&goff, &gboff, &gboffcons, &gbnonlin})
    for (std::vector<int>& v : *offsets) release(v);
  for (std::vector<int>* v : {&foff, &mapmorig, &mapn, &mapm, &mapnto, &mapmto, &unpermvar, &fmap,
                              &bmap})
    release(*v);
  release(rowconstants), release(lrorig), release(urorig), release(ydef);
  zanmodelorderreset();
  objadd = 0.0;
  nnobj = nnjac = nncon = 0;
  zanprogramsfree();
}

void zannlpsolver(const char* problemname, const char* optionsfile, const char* summaryfile,
                  const char* resultsfile, const char* timefile, int length) {
  const char* const names[5] = {problemname, optionsfile, summaryfile, resultsfile, timefile};
  try {
    build(names, length);
  } catch (const std::bad_array_new_length&) {
    // std::bad_array_new_length derives from std::bad_alloc, so its handler has to stand first;
    // after the general one it would not be reached.
    throw;  // a fault, not a lack of memory: main() names it
  } catch (const std::bad_alloc&) {
    parserexitroutine(1, 0, "Out of Memory", 0);
  }
}
