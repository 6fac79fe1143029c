// Upper-bounding heuristics, root preprocessing and missing-bound handling: hook 6's body
// (rounding, dives, an LP with the integers fixed, local solves), the root preprocessing
// driver with its bounding and per-variable LPs and its multistart local search, and the
// test of missing variable bounds with its explanations. Arrays are 1-based, in problem
// order (integer variables first, auxiliary variables after the norig original ones).
#pragma once

#include <initializer_list>
#include <string>

#include "newsolver/core/zanarray.h"

// ---- Hook 6: upper-bounding heuristics at a node ---------------------------------------------

/// Looks for a feasible point with a good objective from the relaxation point x in the box
/// [lo, up]. mode 0 one solve; 1 dive-and-round; 2 random rounding then a solve with the
/// integers fixed; 3 LP first, then rounding and dives. On return x holds the point of the
/// last solve, marg its multipliers, pi the row duals, status the status of the last solve
/// (0 on entry), f its objective (-infinity when no solve was made) and dualbound the dual
/// bound of the last local solve (-infinity when none). nodelo, nodeup and arg10 are not read;
/// nbox is the number of variables range reduction sees inside the dive; pside, pvar, pvalue
/// replace one bound for every solve; refvalue is the reference value of the marginal-based
/// reduction in the dive and nodelevel is handed to the range-reduction hook; context is the
/// local solve driver's mode (a negative value clears one more row dual in the MILP branch).
/// The point is only a candidate: the caller accepts it with the feasibility and objective
/// hooks.
void zannlpuser6_(const Array1<double>& lo, const Array1<double>& up,
                  const Array1<double>& nodelo, const Array1<double>& nodeup, Array1<double>& x,
                  Array1<double>& marg, Array1<double>& pi, const double& zub, const int& nbox,
                  const int& arg10, const int& mode, int& status, double& f, double& dualbound,
                  const int& pside, const int& pvar, const double& pvalue,
                  const double& refvalue, const int& nodelevel, const int& context);

/// Branch of hook 6 for problems with nonlinear terms (local solves); same arguments and
/// results as zannlpuser6_, whose entry and exit settings it relies on.
void zannlpuser6actual_(const Array1<double>& lo, const Array1<double>& up, Array1<double>& x,
                        Array1<double>& marg, Array1<double>& pi, const double& zub,
                        const int& nbox, const int& mode, int& status, double& f,
                        double& dualbound, const int& pside, const int& pvar,
                        const double& pvalue, const double& refvalue, const int& nodelevel,
                        const int& context);

/// One dive on the box [lo, up] from x: fixes a stage of the fractional integer variables
/// 1..nint (count is the dive number from 1; stage sizes grow towards maxiphdives), with
/// marginal-based reduction (from the second dive), range reduction over nbox variables and
/// propagation of binary fixings. stop = 1 when the dive should end (f cannot improve zub,
/// x is integral, the box became infeasible, a sort failed); 0 when the next solve follows.
/// nall is the number of variables of the box.
void zannlpuser6dar_(Array1<double>& x, Array1<double>& lo, Array1<double>& up, int nint,
                     int nbox, int nall, int count, int& stop, double zub, double f,
                     const Array1<double>& marg, double refvalue, int nodelevel);

/// Records the box [lo, up] (n variables) that range reduction inside the dives takes as its
/// outer bounds; hook 6 calls it with its own box before the first dive.
void zannlpuser6divebox_(const Array1<double>& lo, const Array1<double>& up, int n);

/// Stage size of dive number count with t fractional variables among nint integer ones and
/// at most maxdives dives: all at the last dive, otherwise t / (2^(maxdives-count+1) - 1)
/// rounded up (at least 1, at most t) while maxdives < nint, else 1.
[[nodiscard]] int zannlpuser6stage_(int count, int t, int nint, int maxdives);

/// Rounds v up when its fraction exceeds threshold r, else down; a result beyond +-32000
/// becomes 0 when 0 lies in [lo, up], else the bound of smaller magnitude (lo on a tie).
[[nodiscard]] double zannlpuser6round_(double v, double r, double lo, double up);

// ---- Missing-bound handling ------------------------------------------------------------------

/// Result of the missing-bound test, as stored in zanspace.missingbounds.
enum class MissingBounds : int {
  kNone = 0,     ///< no bound is missing
  kMissing = 1,  ///< bounds are missing and none was set
  kSet = 2,      ///< bounds are missing and at least one was set
};

/// Tests the bounds of the integer variables and of the arguments of logarithms, powers,
/// monomials and products in [lo, up]; with autobounds 1 sets safe bounds in place (not in a
/// dry run). Explanations go to the summary file when prsum != 0 (normal mode only); the
/// closing warning and counts go to the screen and the report files in normal mode. n is not
/// read; norig tells original variables from intermediate expressions. Returns the code.
[[nodiscard]] int zannlpmissingbnds_(Array1<double>& lo, Array1<double>& up, int n, int norig,
                                     int prsum, int dryrun);

/// The search's entry: stores the code of the normal-mode test on [lo, up] in
/// zanspace.missingbounds.
void zanmissingbnds_(Array1<double>& lo, Array1<double>& up);

/// One bound setting: side 1 lower, otherwise upper; value is stored only when it keeps the
/// range non-empty, and count grows by one for a stored value. Writes the debug line when
/// debug > 9.
void zannlpsetbnd_(int& count, int side, double& lo, double& up, double value, int debug,
                   int dout);

// ---- Root preprocessing ----------------------------------------------------------------------

/// Root preprocessing of the model presolve on the box [xlopres, xuppres] (tightened in place)
/// with the model bounds [xlo, xup]: objective integrality, the start point in xbest, corners
/// and origin, root range reduction and probing, local searches, the convexity test, the
/// bounding and preprocessing LPs. outcome 1 when the problem was settled, -1 when the
/// known-point watch (kerberos 1) stopped it (watchdog above 1), else 0; infvar the
/// first variable whose range became empty; status 7 when the LP layer cannot be opened, 1
/// after an unbounded direction. Stores the missing-bound code in zanspace.missingbounds.
void zannlppre_(int norig, Array1<double>& xlopres, Array1<double>& xuppres,
                Array1<double>& xlo, Array1<double>& xup, Array1<double>& xbest,
                Array1<double>& vardual, Array1<double>& rowdual, double& zlbest,
                double& ubound, double& zub, int& nodeopt, int& outcome, int& infvar,
                int& status);

/// Smallest value of row `row` of the compressed-row matrix (a, ia, ja) over [lower, upper];
/// -infinity when a needed bound exceeds 1e20 in magnitude; 0 for an empty row.
[[nodiscard]] double zannlpbndobj_(const Array1<double>& a, const Array1<int>& ia,
                                   const Array1<int>& ja, int row, const Array1<double>& lower,
                                   const Array1<double>& upper);

/// The estimate line " Estimated remaining time for preprocessing LPs is <s> secs" (kind 1)
/// or "... local search is <s> secs" (any other kind), without a line break.
[[nodiscard]] std::string zannlpisaliveline_(int kind, int seconds);
/// Writes the estimate line on the given unit; count is not read.
void zannlpisalive_(int unit, int count, int seconds, int kind);

/// One local search of preprocessing from x (startflag 1) or from a random point of the box
/// (startflag 0): hook 6, then the feasibility and objective hooks and the solution pool.
/// x receives the local solution, margn and piloc its multipliers, feasible 1 or 0, objective
/// its value (+infinity when infeasible), status the solve status (19 when it was 0 and the
/// point is infeasible).
void zannlpprelocal_(Array1<double>& margn, Array1<double>& piloc, int m, Array1<double>& xbest,
                     Array1<double>& vardual, Array1<double>& rowdual, Array1<double>& x,
                     double& ubound, double& zub, int& feasible, int startflag,
                     Array1<double>& boxlo, Array1<double>& boxup, const Array1<double>& xlo,
                     const Array1<double>& xup, int n, int norig, int searchno,
                     double& objective, int& nodeopt, int& status);

// ---- Services of other subsystems that preprocessing calls ------------------------------------

/// Probing and coefficient reduction on the box; tightened 1 when a bound moved.
void zanpcr_(Array1<double>& lower, Array1<double>& upper, int n, int node, int& tightened,
             const Array1<double>& xlo, const Array1<double>& xup, int level, int mode,
             double zub);

// ---- Root preprocessing: the state its phases share --------------------------------------------

/// Where a preprocessing phase leaves control: the next phase, the final emptiness check
/// (the problem is settled or the box is empty), or straight to the clean-up (no time left).
enum class PreFlow : int { kGoOn = 0, kFinal = 1, kCleanup = 2 };

/// The settle checks a phase runs, in the order it names them.
enum class PreCheck : int { kBound, kCount, kDeletion, kCollapse, kEmpty, kTime };

/// The records of one root preprocessing and the local state its phases read.
struct ZanPreRun {
  int n, norig, m, mlin;
  Array1<double>& lo;          ///< the root box, tightened in place
  Array1<double>& up;
  const Array1<double>& xlo;   ///< the model bounds
  const Array1<double>& xup;
  Array1<double>& xbest;       ///< best point; the start point on entry
  Array1<double>& vardual;     ///< its marginals
  Array1<double>& rowdual;     ///< its row multipliers
  double& zlbest;              ///< lower bound
  double& ubound;              ///< objective value of xbest
  double& zub;                 ///< incumbent value
  int& nodeopt;                ///< origin of the incumbent
  int& solved;                 ///< 1 once the problem is settled
  int& infvar;                 ///< first variable whose range became empty
  int& status;                 ///< 7 when the LP layer cannot be opened, 1 when unbounded
  int lcfeas = 0, ucfeas = 0, originfeas = 0;  ///< corner and origin candidates feasible
  int inside = 0;              ///< a start point was given and lay inside the box
  int code = -1;               ///< stamp of the candidates of the current phase
  int rr = 0;                  ///< range reduction: 0 nothing, 1 tightened, 2 infeasible
  int feasible = 0;            ///< the latest candidate was feasible
  int done = 0;                ///< local searches of the count line
  bool multistarted = false;   ///< the multistart loop was reached
  int xbestflag = 1;           ///< 0 while the next search should start from xbest
  int noimprove = 0;           ///< searches in a row without an improvement
  double loctime = 0;          ///< CPU seconds of the local searches
};

/// Runs the checks in order; the first that settles the problem or finds the box empty gives
/// kFinal, no time left gives kCleanup.
[[nodiscard]] PreFlow zanpresettle_(ZanPreRun& p, std::initializer_list<PreCheck> checks);
/// The final emptiness check: an empty range settles the problem as infeasible in the box.
void zanprefinal_(ZanPreRun& p);
/// Offers xn as a candidate, feasibility first (stamp p.code); p.feasible gets the result.
void zanpreoffer37_(ZanPreRun& p, Array1<double>& x);
/// Offers xn as a candidate, objective first (stamp -1); p.feasible gets the result.
void zanpreoffer73_(ZanPreRun& p, Array1<double>& x);
/// Hook 1 on the box with the fathoming threshold; result 2 settles (zlbest := zub).
[[nodiscard]] PreFlow zanprereduce_(ZanPreRun& p);
/// When the objective takes only integral values (zannlpobjisint_): objisint := 1 and epsa
/// raised to 0.9999 as a single-precision value.
void zanpreobjint_();
/// Prepares the start point in xbest and xn (the inside flag and the stamp).
void zanprestart_(ZanPreRun& p);
/// Offers the box's corners and, for a start point inside the box, the origin's projection
/// (into ycopy) as candidate points; xn keeps the start point.
[[nodiscard]] PreFlow zanprecorners_(ZanPreRun& p);
/// The LP phases: bounding LP, upper bounding LP, repeated range reduction and the
/// per-variable preprocessing LPs.
[[nodiscard]] PreFlow zanprelps_(ZanPreRun& p);
/// The first local search from xn.
[[nodiscard]] PreFlow zanprefirstlocal_(ZanPreRun& p);
/// The multistart local search after the LP phases; bounding says whether xboundinglp holds
/// the bounding LP's point.
[[nodiscard]] PreFlow zanpremultistart_(ZanPreRun& p, bool bounding);
/// The estimate of the remaining seconds of the multistart (numloc > 0 or -1); -1 when the
/// time spent so far gives no estimate.
[[nodiscard]] int zanpremultiestimate_(double spent, int done, int numloc, int manyprelocal,
                                       int noimprove, double timeleft);
/// Whether variable i (1..count) is worked on by the preprocessing LPs.
[[nodiscard]] bool zanpreobbtvar_(int i, int norig, int numint, int kind, double lo, double up);
