// Local search services that other subsystems call: one local NLP solve with the choice of the
// local solver, its time and error caps and the clean-up of its solution; the feasibility,
// objective and random-point hooks; the two model evaluations of the local solvers' callbacks.
// Arrays are 1-based; "problem order" is the shared state's variable numbering, "NLP order"
// that of the local-NLP form (see zannlpform.h).
#pragma once

#include "newsolver/core/zanarray.h"
#include "newsolver/local/zannlpform.h"

// ---- Local solve driver ---------------------------------------------------------------------

/// Status of one local solve as zannlps_ returns it.
enum class NlpsStatus : int {
  kAccepted = 0,     ///< KKT test passed, or the problem is proven convex and the test ran
  kEmptyBox = 1,     ///< the box is empty
  kNoKktData = 3,    ///< accepted point, the KKT test could not build its data
  kKktFailed = 4,    ///< accepted point that failed the KKT gap test
  kNoSolution = 19,  ///< no solve made, or the solution was not acceptable
};

/// One local NLP solve of the original problem in the box [lo, up] (problem order, n entries)
/// from the start x. On return x holds the solution, rc its bound multipliers, f its objective
/// (without objadd; zanspace.infinity when there is none), dualbound a dual bound or
/// -infinity, status an NlpsStatus value and pi the row multipliers per original constraint.
/// mode <= 2 lets a first failure of the run be retried at once with another solver; with
/// pside = +-1 the lower (upper) bound of variable pvar is pvalue for this call only;
/// keepbasis 0 holds zanspace.baskp at 0 during the call. Arguments 9, 15 and 19 are not read.
void zannlps_(const double& zub, const int& mode, const int& m, const int& n, const int& ne,
              Array1<double>& lo, Array1<double>& up, const int& keepbasis, const int& arg9,
              Array1<double>& x, Array1<double>& rc, double& f, double& dualbound, int& status,
              const int& arg15, const int& pside, const int& pvar, const double& pvalue,
              const int& arg19, const int& nnobj, const int& nncon, const int& nnjac,
              const int& nejac, const int& nprob, Array1<double>& pi);
/// Forgets what the local solves of a run learned (solve count, successes and failures per
/// solver, the first success, the interior-point solves made), so the next run starts afresh.
void zannlpsrunreset();

/// CPU-time cap of one local solve in seconds: ceil((m + n + ne + nncon + nnjac) / 100), ten
/// times that inside the node lower bounding, at most 1000 * maxlptime when that is positive,
/// and never more than the time left of the run. code and nnobj are not used.
[[nodiscard]] double zannlpmaxtime_(int code, int m, int n, int ne, int nnobj, int nncon,
                                    int nnjac);
/// Evaluation-error cap of one local solve: 1000 * (nnobj + nnjac).
[[nodiscard]] int zannlpmaxerr_(int code, int m, int n, int ne, int nnobj, int nncon, int nnjac);

/// Clean-up of a local solution (problem order, n variables, m constraints): NaN values are
/// replaced (status 19), tiny values rounded to 0, x clipped into [lo, up], multipliers of
/// inactive bounds and rows zeroed.
void zannlpsmoothsolution_(Array1<double>& x, const Array1<double>& lo,
                           const Array1<double>& up, double& f, int n, Array1<double>& rc,
                           const Array1<double>& lr, const Array1<double>& ur,
                           Array1<double>& pi, int m, double infinity, int& status);

/// dst(j) = src(mapnto(j)), j = 1..n: NLP order to problem order.
void zannlpsmap2zan_(const Array1<double>& src, Array1<double>& dst, int n);
/// dst(k) = src(mapmto(k)), k = 1..m: row values from NLP order to constraint order.
void zannlpsmappi2zan_(const Array1<double>& src, Array1<double>& dst, int m);
/// dst(i) = src(mapn(i)), i = 1..n: problem order to NLP order.
void zannlpsmap2sol_(const Array1<double>& src, Array1<double>& dst, int n);

/// Learning update of the call period of the slot of solver code after a success or failure
/// (gains, freqs and hits indexed by slot, element slot-1; s2i maps a code to its slot).
void zannlpslearn_(int code, int (*s2i)(int), int* gains, int* freqs, int* hits, bool success);

/// Slot (1..5) of the automatic choice among the available slots ok (element slot-1) for the
/// solve with number counter; 0 when none is available.
[[nodiscard]] int zannlpchooseslot_(const int* ok, const int* freqs, const int* hits,
                                    int counter);

// ---- Point tests and start points (hook bodies) ---------------------------------------------

/// Hook 3: feasible = 1 when x(1..nint) are integral, x lies in [l, u] over the original
/// variables within the constraint tolerances and every original row holds.
void zannlpuser3_(const Array1<double>& l, const Array1<double>& u, const Array1<double>& x,
                  int n, int nint, int& feasible, int debug, int dout);
/// Hook 7: f = the objective at x without objadd, or 1e51 when it is not a number.
void zannlpuser7_(const Array1<double>& x, double& f);
/// Hook 4: a random point x(1..n) of the box, in windows of width w.
void user4_(const Array1<double>& l, const Array1<double>& u, Array1<double>& x, int n,
            int unused, double w);

/// Objective of the local-NLP form (x in NLP order, 0-based): forwards to the front end.
void zannlpuser6funobj_(int& mode, int& status, const int* nvar, const double* x, double& f,
                        double* g, const double& cap);
/// Nonlinear rows of the local-NLP form (x in NLP order, 0-based): forwards to the front end.
void zannlpuser6funcon_(int& mode, int& status, const double* x, double* r, double* jac,
                        const double& cap);

// ---- Interior-point wrapper -----------------------------------------------------------------

/// Solves one local NLP with Ipopt (32 arguments as the driver passes them; see zanipopt.cpp).
void zanipopt_(const int& m, const int& n, const int& ne, const Array1<double>& bl,
               const Array1<double>& bu, const Array1<double>& rl, const Array1<double>& ru,
               const double& objadd, const int& baskp, double& scratch, const int& arg9,
               Array1<double>& pi, const Array1<double>& a, const Array1<int>& ia,
               const Array1<int>& ja, double& f, Array1<double>& x, Array1<double>& rc,
               int& status, const int& one, const int& debug, const int& dout,
               const int& nnobj, const int& nncon, const int& nnjac, const int& nprob,
               const int& iobj, const int& nlpsolopt, const double& maxtime,
               const double& epsa, const double& epsr, const int& nejac);

/// Releases the Ipopt exchange record; safe when nothing is allocated and when run twice.
void zanipoptfree_();
