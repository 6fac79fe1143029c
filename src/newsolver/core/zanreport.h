// Report writers of a run: progress log, incumbent and solution reports, local-search reports,
// subsolver list, options echo, termination report and footer. Bounds are passed in
// minimisation form without the objective constant; the writers add it and undo the sign of a
// maximisation for printing. Arrays are 1-based.
#pragma once

#include <string>
#include <string_view>

#include "newsolver/core/zanarray.h"

// ---- Termination statuses and their messages ----------------------------------------------

/// The 48-character message of a termination status 1..12; blanks for a code without one.
std::string_view zanterminationmessage_(int status);

/// Settles the final pair of bounds (zanspace.validlb and validub, with objadd added) and
/// corrects status: 5 when the incumbent lies below the proven bound, 9 after the stop
/// sentinel. Returns 1 when the run without a feasible point proved infeasibility, else 0.
[[nodiscard]] int zansettlefinalbounds_(double zlbest, double zub, double zubreduce, int& status,
                                        int nodeopt, int numsolfound);

/// End of every run: settles the bounds and the status, runs the clean-up solve (statuses 1 to
/// 3 without a ray), rewrites the time file and writes the footer and the termination message.
void zantermination_(Array1<double>& xlo,       ///< variable lower bounds
                     Array1<double>& xup,       ///< variable upper bounds
                     Array1<double>& xlopres,   ///< presolved lower bounds
                     Array1<double>& xuppres,   ///< presolved upper bounds
                     Array1<double>& xlevel,    ///< work point of the clean-up
                     Array1<double>& xbest,     ///< best point
                     double& zlbest,            ///< best lower bound
                     double& ubound,            ///< objective value of the best point
                     double& zub,               ///< incumbent value
                     double zubreduce,          ///< incumbent threshold without a feasible point
                     int& status,               ///< termination status, in and out
                     int& itera,                ///< iteration counter
                     int& nodeopt,              ///< iteration of the best point; -3 none
                     int n,                     ///< number of variables
                     int infvar,                ///< first variable with an empty range, or 0
                     Array1<double>& vardual,   ///< variable marginals of the best point
                     Array1<double>& rowdual,   ///< constraint prices of the best point
                     Array1<double>& violas,    ///< violations work array
                     int morig,                 ///< original constraints (not read)
                     int& numsolfound,          ///< feasible points found
                     Array1<double>& solutions, ///< solution pool: points
                     Array1<double>& solheap,   ///< solution pool: heap
                     Array1<int>& solindex);    ///< solution pool: positions

/// Footer of the run on one unit: message, notes, time breakdown, counters, cut statistics.
/// infvar and zlbest are not read.
void zanwritefooter_(int unit, std::string_view message, int itera, int nodeopt, int nodememmax,
                     int infvar, double zub, double zlbest, int status);

// ---- Progress log -----------------------------------------------------------------------

/// Title lines of the log (n, numblks and blksize are not read).
void zanwriteheader2_(int n, int numblks, double blksize, int prlevel, int results, int summary,
                      int debug, int dout);
/// One progress line and the time-file refresh; flag 0 marks the line with "+".
void zanwrite_(int n, int nodememmax, double zlbest, double zub, double zubreduce, int nodeopt,
               int itera, int opennodes, int flag);
/// Last line of the log once the search has ended; may set status to 5 or 9.
void zanwritefinalgaps_(double zlbest, double zub, double zubreduce, int& status, int itera,
                        int nodeopt, int numsolfound);
/// x, or 0 when |x| is at most min(0.1 epsa, 1e-10) (1e-10 when epsa is not a number).
[[nodiscard]] double zanprintreasonable_(double x, double epsa);
/// k (0..999) in three digits with leading zeros; "***" for a value that does not fit.
std::string zanintochar_(int k);
/// A rule of 75 "=" on the unit (the other arguments are not read).
void zanwritesubmem_(int a, int b, int c, int unit);

/// Progress-line layout: the edit-descriptor format for bounds l and u ("*" lead when star).
std::string zanprogressformat_(bool star, double l, double u);

// ---- Incumbent, solution and dual reports -------------------------------------------------

/// Report of a new feasible point: itera -2 the starting point, -1 preprocessing, otherwise
/// the search iteration; f in minimisation form without objadd; flag 0 marks "+".
void zanwritebfs_(int n, int itera, int opennodes, int nodememmax, double zlbest, double zub,
                  double f, const Array1<double>& x, const Array1<double>& vmarg,
                  const Array1<double>& rprice, int unused, int dualflag, int flag);
/// End of a run: the next run announces its first incumbent again, whatever this run's last
/// announced upper bound was.
void zanwritebfsreset_();
/// The variable at place k of the model's declaration order (the tables list the variables in
/// that order; the solver keeps the integer ones first): k itself where no order was given.
[[nodiscard]] int zanmodelvar_(int k);
/// Solution vector table x(1..count) on the unit; nothing inside the infeasibility analysis.
void zanwritebfsvec_(const Array1<double>& x, int count, int unit);
/// Dual table: nv marginals and min(m, nd) prices (all m when nd < 0) on the unit.
void zanwritedual_(const Array1<double>& vmarg, const Array1<double>& rprice, int nv, int nd,
                   int m, int unit, int flag, int maximize, int nodeopt);
/// Appends the objective line to the named file (name NUL-terminated within len characters).
void zanprintobj_(const char* name, int len, double value);
/// Body of zanprintobj_ with the decoded name.
void zanprintobjactual_(const char* name, int len, double value);
/// Does nothing.
void zanprintcore_(int unit, const Array1<double>& lo, const Array1<double>& up);

// ---- Local-search reports ---------------------------------------------------------------

/// Result of local search k: its point x(1..norig) and value f (minimisation form).
void zanwritelocal_(int k, const Array1<double>& x, double f);
/// Distinct values among values(1..count) and how often each was reached; idx, distinct and
/// counts need count entries; distinct and counts receive the groups.
void zanwritelocalsum_(int results, int summary, int debug, int dout,
                       const Array1<double>& values, int count, Array1<int>& idx,
                       Array1<double>& distinct, Array1<int>& counts);

// ---- Subsolver list and options echo ----------------------------------------------------

/// The subsolvers this run may call, then a rule.
void zanwritesolvers_(int unit);
/// The 47 options in force, then a rule.
void zanwriteoptions_(int unit);

// ---- Services of other subsystems that the writers call ---------------------------------

/// Fathoming threshold of an incumbent value z.
[[nodiscard]] double zanzubreduce_(double z, double cutoff, double epsr, double epsa, int epsred);
/// One line "(t2, a)" on the screen, the debug unit, the summary and the results file.
void zanmessage_(std::string_view text, int len);
/// Clean-up solve at the best point (announced by "Cleaning up").
void zancleanup_(Array1<double>& xlo, Array1<double>& xup, Array1<double>& xlopres,
                 Array1<double>& xuppres, Array1<double>& xbest, Array1<double>& xlevel,
                 Array1<double>& vardual, Array1<double>& rowdual, Array1<double>& violas,
                 double& zub, double& zlbest, double& ubound, int n, int& status,
                 int& numsolfound, Array1<double>& solutions, Array1<double>& solheap,
                 Array1<int>& solindex, int& nodememmax, int& nodeopt, int& itera,
                 int& opennodes);
