// Infeasibility analysis: reduction of a model on which the search found no feasible point to
// an irreducible infeasible set of constraint sides and variable bounds. Every test reruns the
// search on the problem with some sides and bounds relaxed. The driver zaniis_ is declared in
// core/zansearchservices.h; constraints are 1..m, original variables 1..norig, lists 1-based.
#pragma once

#include "newsolver/core/zanarray.h"
#include "newsolver/core/zansearchservices.h"

/// The arguments of a feasibility test that the driver hands on to every filter.
struct ZanIisCall {
  Array1<double>& xlo;
  Array1<double>& xup;
  int n, m;
  zanmainargs& args;
  int& status;
  int& emptyvar;
};

// ---- Set operations of the driver --------------------------------------------------------

/// Mode 1 copies S into I, 2 S into P, 3 P into I; any other mode does nothing. 1 when a list
/// could not be sized.
[[nodiscard]] int zaniiscopyset_(int mode);
/// P from the flags: the constraints whose lower (upper) flag is set in increasing order, then
/// the variables whose lower (upper) flag is set. 1 when a list could not be sized.
[[nodiscard]] int zaniiscopytopreproc_(int m);
/// Compacts the four S lists in place to the members whose flag is set.
void zaniisupdatestruct_();
/// Sets the flag of every member of I to value (0 or 1).
void zaniisupdatemark_(int value);
/// Releases every array of the working record.
void zaniisfree_();
/// Reorders list(1..k) by k random swaps from the generator seeded by zaniisconstantseed_.
void zaniisrandomizelist_(Array1<int>& list, int k);
/// Seeds the generator of the random candidate order; the same seed gives the same order.
void zaniisconstantseed_(int seed);
/// A random integer in lo..hi.
[[nodiscard]] int zaniisrandomint_(int lo, int hi);

// ---- Feasibility test ------------------------------------------------------------------

/// One test of the current flags: builds the test problem, restarts and searches. class 1
/// feasible, 2 infeasible, 3 inconclusive; status 7 (and no class) when the restart fails.
void zaniismain_(Array1<double>& xlo, Array1<double>& xup, int n, int m, zanmainargs& args,
                 int& status, int& emptyvar, int& testclass);
/// Sets the flags to a selection and tests: mode 1 I alone, 2 T alone, otherwise I, the
/// constraint sides of S and the first half of T's constraint sides.
void zaniistestfeas_(Array1<double>& xlo, Array1<double>& xup, int n, int m, zanmainargs& args,
                     int& status, int& emptyvar, int mode, int& testclass);
/// The test problem from the flags: constraint sides, variable bounds (working and
/// presolved bounds, auxiliaries free).
void zaniissetprob_(int m, int n, Array1<double>& xlo, Array1<double>& xup);
/// Sets one constraint side everywhere it is held; k < 1 the lower side of constraint -k,
/// k >= 1 the upper side of constraint k. Rows derived from the constraint become free.
void zannlpsetside_(double value, int k);
/// Every constraint back to its sides before the analysis, derived rows included.
void zannlpresetside_();
/// The side of constraint i's row in the linear form for the constraint side value: less the
/// row's constant, times the factor by which the build scaled the row; infinite stays so.
[[nodiscard]] double zaniisrowside_(int i, double value);
/// Keeps the sides of the convex static rows, which the tests free and the reset restores.
void zaniiskeepstaticsides_();
/// Flags of the integer block as every test keeps them: with iisint 0 all of 1..numint
/// set, otherwise those of its binaries; the other variables' flags and all sides cleared.
void zaniisintegerflags_();

// ---- Filters -----------------------------------------------------------------------------

/// Deletion filter over S (constraint sides only when loop_rows is 1, then bounds); found 1
/// when I holds an irreducible infeasible set.
void zaniisdeletionfilter_(Array1<double>& xlo, Array1<double>& xup, int n, int m,
                           zanmainargs& args, int& status, int& emptyvar, int& found);
/// Addition filter: constraint sides grown one at a time, then the deletion filter on bounds.
void zaniisadditionfilter_(Array1<double>& xlo, Array1<double>& xup, int n, int m,
                           zanmainargs& args, int& status, int& emptyvar, int& found);
/// Addition-deletion filter: the shortest infeasible prefix of S's sides, then deletion.
void zaniisadddelfilter_(Array1<double>& xlo, Array1<double>& xup, int n, int m,
                         zanmainargs& args, int& status, int& emptyvar, int& found);
/// Depth-first binary search over halves of the constraint sides, then deletion on bounds.
void zaniisdfbsfilter_(Array1<double>& xlo, Array1<double>& xup, int n, int m,
                       zanmainargs& args, int& status, int& emptyvar, int& found);
/// Blatant-row check: a row whose activity over the original bounds misses its sides; S
/// becomes its sides and its variables' bounds (found 1).
void zaniisrowpreproc_(Array1<double>& xlo, Array1<double>& xup, int n, int& found, int m);
/// Deletion filter whose only test is the restart's root range reduction (at most 5 passes).
void zaniispreproc_(Array1<double>& xlo, Array1<double>& xup, int n, int m, zanmainargs& args,
                    int& status, int& emptyvar, int& found);

// ---- Report ------------------------------------------------------------------------------

/// The counts line on the screen, summary and results file and the listing of I in the
/// results file; found is cleared on an allocation failure.
void zaniisprintiis_(int& found);
/// " IIS contains <r> row(s) and <c> column(s) " on one unit; the results file's line ends
/// with "as follows:".
void zaniiswritecounts_(int unit, int nrows, int ncols);
/// Dump of the working record on the debug unit; nothing when debug is 0.
void zaniisprintstruct_(int debug, int dout);
/// Dump of the sides, bounds and flags on the debug unit; nothing when debug is below 40.
void zaniisprintdebug_(const Array1<double>& xlo, const Array1<double>& xup, int m, int n,
                       int debug, int dout);
