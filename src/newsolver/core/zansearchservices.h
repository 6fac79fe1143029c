// Services of the search, range reduction, root preprocessing, infeasibility analysis and LP
// layer that the run sequence calls. Arrays are 1-based.
#pragma once

#include "newsolver/core/zanarray.h"

// ---- Branch-and-reduce search ---------------------------------------------------------

/// The search loop; leaves the final status, the best value, point and duals.
void zanmain_(Array1<double>& xlo, Array1<double>& xup, int n, int morig, int leftopenspace,
              int rightopenspace, int boundsspace, int maxsub, int nbin, int ndisc, int ncont,
              double& ubound, Array1<double>& xbest, Array1<double>& vardual,
              Array1<double>& rowdual, int& status, int& infvar);
/// Sizes and allocates the node store; status 7 when an allocation fails.
void zansettree_(int n, int& maxsub, int& status, int& leftopenspace, int& rightopenspace,
                 int& boundsspace, int nbin, int ndisc, int ncont);
/// Empties the solution pool into the results file; with numsol -1 also the best point.
void zanwritesolutions_(int norig, int numprint, int maximize, int numsol,
                        const Array1<double>& xbest, double ubound, double objadd);
/// Keep-alive check of long computations (mode 1 search, 2 probing, 3 IIS, 4 MIP solve).
void zanisalive_(int mode);
/// Point acceptance after the clean-up solve; feasible is 1 for an accepted point.
void zanuser73up_(Array1<double>& xlo, Array1<double>& xup, Array1<double>& point, int nb,
                  int norig, int& feasible, Array1<double>& xbest, double& ubound,
                  double& zub, Array1<double>& vardual, Array1<double>& rowdual, int morig,
                  const Array1<double>& marginals, const Array1<double>& multipliers,
                  int gotdual);

// ---- Range reduction ------------------------------------------------------------------

/// A lower bound may exceed its upper bound by this much before the range counts as empty.
/// The LP back end uses it too: it must not call a box empty that zaninf_ does not.
inline constexpr double kZanCrossingTol = 1e-6;
/// First variable whose lower bound exceeds its upper bound by more than kZanCrossingTol, or 0.
[[nodiscard]] int zaninf_(const Array1<double>& xlo, const Array1<double>& xup, int n);
/// base^exponent for power and monomial auxiliaries (NaN passed through, e^x, integer powers).
[[nodiscard]] double zanpower_(double base, double exponent);
/// b^x for a constant base b > 0 and a variable's value x, taken at x itself (not at an
/// integer next to it); other bases as zanpower_.
[[nodiscard]] double zanbasepower_(double base, double x);

// ---- Root preprocessing, local solve and infeasibility analysis -------------------------

/// Root preprocessing: outcome 1 settled, -1 kerberos watch, else 0; sets missingbounds.
void zannlppre_(int norig, Array1<double>& xlopres, Array1<double>& xuppres,
                Array1<double>& xlo, Array1<double>& xup, Array1<double>& xbest,
                Array1<double>& vardual, Array1<double>& rowdual, double& zlbest,
                double& ubound, double& zub, int& nodeopt, int& outcome, int& infvar,
                int& status);
/// The arguments the run gives the search after xlo, xup, n and morig, passed unchanged to
/// every search the infeasibility analysis runs (ubound excepted: each test has its own).
struct zanmainargs {
  int leftopenspace, rightopenspace, boundsspace, maxsub, nbin, ndisc, ncont;
  Array1<double>& xbest;
  Array1<double>& vardual;
  Array1<double>& rowdual;
};
/// Infeasibility analysis: reduces the infeasible model to an irreducible infeasible set of
/// constraint sides and variable bounds and reports it; may change the status.
void zaniis_(Array1<double>& xlo, Array1<double>& xup, int n, int morig, zanmainargs& args,
             int& status, int& infvar);

// ---- LP layer -------------------------------------------------------------------------

/// Closes the LP layer of the back end chosen by lpsol.
void zanlpexit_();
/// Frees LP slot k (0 the node LP).
void zanlpfree_(int slot);
// zannlpuser2_, the node lower bounding, is declared in lp/zanlowerbound.h.
/// Duals of the LP rows from the last solve (LP row k at element k), empty when none.
[[nodiscard]] const Array1<double>& zanlpduals_();

/// Ends the run after an internal error of a search service: the time file gets status 9 and
/// the intermediate-result line, the search's best point (when a search runs) goes to the
/// results file, and the process exits with a non-zero status.
[[noreturn]] void zansearchinternalstop();
