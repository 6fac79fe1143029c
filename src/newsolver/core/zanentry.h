// The solver entry's own routines: the model presolve driver, the output files and the
// status of a run that the option rules refused.
#pragma once

#include "newsolver/core/zanarray.h"

/// Status zantro_ returns when the options disagree (numbranch above numstore): no search ran
/// and no result file was written. The caller removes the options file and ends the program
/// with a nonzero exit status.
inline constexpr int kZanOptionConflict = 13;

/// Model presolve: runs the root preprocessing; outcome 1 settled, -1 kerberos, else 0.
void zanmodpres_(Array1<double>& xlopres, Array1<double>& xuppres, Array1<double>& xlo,
                 Array1<double>& xup, Array1<double>& xbest, Array1<double>& vardual,
                 Array1<double>& rowdual, double& zlbest, double& ubound, double& zub, int n,
                 int norig, int numint, int& nodeopt, int debug, int dout, int& outcome,
                 int& infvar, int& status);

/// Opens the summary and results files with their header, the subsolver list and the options
/// echo, and initialises the time file with status 9.
void zanfiles_(int n);

/// CPLEX back end loading (status 0 loaded, 1 not found or incomplete).
void zancplexloaddll_(int& status);

/// Gives every auxiliary variable of the point x (elements 1..n) the value its defining
/// relation implies, in increasing index order; n is not read.
void zanconintro_(Array1<double>& x, int n);
/// The same for the stored problem.
void zannlpconintro_(Array1<double>& x);

/// Clean-up at the best point: the linear relaxation with the integers fixed, or one local
/// solve in a small box; hands the point to the acceptance hook and may set status to 5.
void zannlpcleanup_(Array1<double>& xlo, Array1<double>& xup, Array1<double>& xbest,
                    Array1<double>& xlevel, Array1<double>& vardual, Array1<double>& rowdual,
                    double& zub, double& ubound, int& status, int nodeopt);
