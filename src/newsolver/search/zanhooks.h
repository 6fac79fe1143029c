// Hooks 2, 3, 4, 6 and 7 through which the search reaches the problem, the three routines that
// decide whether a candidate point becomes the incumbent, and the ray search of an unbounded
// relaxation. Hook 1 is zanuser1_ (reduce/zanreduce.h), hook 5 zanuser5_ (search/zanbranch.h).
// Arrays are 1-based real(n) unless said; values are in the internal minimisation form
// without objadd.
#pragma once

#include "newsolver/core/zanarray.h"
#include "newsolver/core/zanheap.h"
#include "newsolver/search/zantraces.h"

// ---- Hooks ----------------------------------------------------------------------------------

/// Hook 2: lower bound of the box [ylo, yup]. A box whose original variables have collapsed
/// to a point is settled at its midpoint when the point is feasible (lbstatus 0 with zlbrelax =
/// ubnode = the objective there; marg zeroed); otherwise, also for a collapsed box whose
/// midpoint fails, the node lower bounding runs and its solution is repaired over the box it was solved in (for a fixing
/// probe, ptype -1 or 1, the box with pvar's upper or lower side at newbound, so that pvar keeps
/// its reduced cost at the split). NaN in lpobj or xlevel gives lbstatus 19 (NaN
/// coordinates become the lower bounds). lbstatus: 0 solved, 1 infeasible, 19 trouble.
void zanuser2_(Array1<double>& ylo,            ///< 1: node box, lower bounds (in/out)
               Array1<double>& yup,            ///< 2: node box, upper bounds (in/out)
               Array1<double>& ylevel,         ///< 3: relaxation point (in/out)
               Array1<double>& xlevel,         ///< 4: point found by the lower bounding (out)
               const Array1<double>& xbest,    ///< 5: incumbent point (MIP start)
               int& lbpoint,                   ///< 6: out: 1 when a point needs acceptance
               const double* userdata,         ///< 7: node's user data; not read
               double& zlbrelax,               ///< 8: out: lower bound of the box
               double& lpobj,                  ///< 9: out: relaxation value
               const Array1<double>& xlo,      ///< 10: problem bounds, lower
               const Array1<double>& xup,      ///< 11: problem bounds, upper
               double zlsecond,                ///< 12: not read
               double zub,                     ///< 13: incumbent value
               double& ubnode,                 ///< 14: out: upper bound found at the node
               int periodic,                   ///< 15: not read
               int& mipsolved,                 ///< 16: solve the node's relaxation as a MIP
               Array1<double>& marg,           ///< 17: out: reduced costs
               int n,                          ///< 18: variables
               int numint,                     ///< 19: integer variables 1..numint
               int norig,                      ///< 20: original variables
               Array1<double>& margloc,        ///< 21: out: reduced costs of the found point
               Array1<double>& piloc,          ///< 22: out: row prices of the found point
               int& lbstatus,                  ///< 23: out: 0, 1 or 19 (others from the driver)
               int ptype,                      ///< 24: probe type (0 plain)
               int pvar,                       ///< 25: probe variable
               double newbound,                ///< 26: probe bound
               const Array1<double>& pobj,     ///< 27: alternative objective of a probe
               int debug,                      ///< 28: debug level
               int dout,                       ///< 29: debug unit
               int& tightened,                 ///< 30: out: the cut rounds moved a bound
               int nodepass,                   ///< 31: pass number at the node (1 first)
               double& firstlp,                ///< 32: out: LP value after the first solve
               double& bestlp,                 ///< 33: best relaxation value of the node
               int parentbrvar,                ///< 34: parent's branching variable
               int brvarcomp,                  ///< 35: parent's complement flag
               double brpoint,                 ///< 36: parent's branching point
               double lastlp,                  ///< 37: parent's relaxation value
               int leftopen,                   ///< 38: not read
               int rightopen,                  ///< 39: not read
               int numleftopen,                ///< 40: not read
               int numrightopen,               ///< 41: not read
               int openchanged,                ///< 42: not read
               int nodelevel,                  ///< 43: depth of the node (0 root)
               int nodeid,                     ///< 44: node identifier (1 root)
               int parentid,                   ///< 45: parent's identifier
               double zubreducenode,           ///< 46: fathoming target of the node
               double zubnode,                 ///< 47: best value known at the node
               int feasknown,                  ///< 48: 1 when a feasible point is known
               int itera);                     ///< 49: iteration counter

/// Hook 3: isfeas = 1 when x is feasible within the box lo/up and the constraint tolerances.
void zanuser3_(const Array1<double>& lo, const Array1<double>& up, const Array1<double>& x,
               int n, int numint, int& isfeas, int debug, int dout);

/// Hook 4: a random point x(1..n) of the box, each coordinate within a window of width.
void zanuser4_(const Array1<double>& lo, const Array1<double>& up, Array1<double>& x, int n,
               int numint, double width);

/// Hook 6: local search for a good feasible point from x inside the box; x receives the local
/// solution with every NaN coordinate replaced (0 when the outer range holds 0, else the
/// outer bound of smaller magnitude, the lower one on a tie).
void zanuser6_(const Array1<double>& outerlo,  ///< 1: outer bounds, lower
               const Array1<double>& outerup,  ///< 2: outer bounds, upper
               Array1<double>& ylo,            ///< 3: node box, lower
               Array1<double>& yup,            ///< 4: node box, upper
               Array1<double>& x,              ///< 5: start in, local solution out
               const Array1<double>& ycopy,    ///< 6: copy of the relaxation point; not read
               Array1<double>& margloc,        ///< 7: out: reduced costs of the solution
               Array1<double>& piloc,          ///< 8: out: row prices of the solution
               double target,                  ///< 9: value to beat; not read
               double zub,                     ///< 10: incumbent value
               int norig,                      ///< 11: original variables
               const double* userdata,         ///< 12: node's user data
               int n,                          ///< 13: variables
               int numint,                     ///< 14: integer variables
               int itera,                      ///< 15: iteration counter
               int nodelevel,                  ///< 16: depth of the node
               int debug,                      ///< 17: debug level
               int dout,                       ///< 18: debug unit
               int leftopen,                   ///< 19: not read
               int rightopen,                  ///< 20: not read
               int numleftopen,                ///< 21: not read
               int numrightopen,               ///< 22: not read
               int openchanged,                ///< 23: not read
               double cutoff);                 ///< 24: cutoff handed to the local search

/// Hook 7: f = the objective at x without objadd; 1e51 when the evaluation fails.
void zanuser7_(const Array1<double>& x, double& f, int n, int numint, int debug, int dout);

// ---- Point acceptance -----------------------------------------------------------------------

/// Root preprocessing's acceptance, feasibility first: hook 3, hook 7, the cutoff test (a
/// value above cutoff + 1e-10 fails), best value and point, pool offer, duals and report.
/// isfeas is 1 for a feasible point within the cutoff.
void zanuser37up_(const Array1<double>& lo,     ///< 1: bounds of the feasibility test
                  const Array1<double>& up,     ///< 2
                  Array1<double>& x,            ///< 3: candidate point
                  int n,                        ///< 4: variables
                  int norig,                    ///< 5: length of a stored point
                  int& isfeas,                  ///< 6: out
                  Array1<double>& xbest,        ///< 7: best point (n entries; norig copied)
                  double zlbest,                ///< 8: lower bound shown in the report
                  double& zbest,                ///< 9: best value
                  double& threshold,            ///< 10: value to beat (pool threshold)
                  Array1<double>& vardual,      ///< 11: out: incumbent marginals
                  Array1<double>& rowdual,      ///< 12: out: incumbent row duals
                  int nrows,                    ///< 13: number of row duals
                  const Array1<double>& marg,   ///< 14: candidate's marginals
                  const Array1<double>& pi,     ///< 15: candidate's row duals
                  int gotdual,                  ///< 16: the candidate carries duals
                  int& numsolfound,             ///< 17: pool: points stored
                  Array1<double>& solutions,    ///< 18: pool: stored points
                  zanheap& solheap,             ///< 19: pool: heap
                  ZanHeapPos& solindex,         ///< 20: pool: positions
                  int opennodes,                ///< 21: shown in the report
                  int nodememmax,               ///< 22: shown in the report
                  int& nodeopt,                 ///< 23: stamp of the incumbent (-3 none)
                  int stamp);                   ///< 24: stamp of the candidate

/// Acceptance of the clean-up solves and root preprocessing, objective first: hook 7 and,
/// only for a value below threshold (or a tie within 1e-8 of zbest bringing missing duals),
/// hook 3 and the ray search; a rejected candidate clears gotray. Arguments as zanuser37up_.
void zanuser73up_(const Array1<double>& lo, const Array1<double>& up, Array1<double>& x, int n,
                  int norig, int& isfeas, Array1<double>& xbest, double zlbest, double& zbest,
                  double& threshold, Array1<double>& vardual, Array1<double>& rowdual,
                  int nrows, const Array1<double>& marg, const Array1<double>& pi, int gotdual,
                  int& numsolfound, Array1<double>& solutions, zanheap& solheap,
                  ZanHeapPos& solindex, int opennodes, int nodememmax, int& nodeopt,
                  int stamp);

/// The search loop's acceptance: a candidate that beats zub by more than acceptdelta (or
/// ties it bringing duals that the incumbent lacks) and passes hook 3 becomes the incumbent
/// (zanupdate_ with pool offer and fathoming), then the bounds are updated and the report
/// written. A rejected candidate clears gotray.
void zanuser73update_(const Array1<double>& xlo,     ///< 1: problem bounds, lower
                      const Array1<double>& xup,     ///< 2: problem bounds, upper
                      Array1<double>& x,             ///< 3: candidate point
                      int n,                         ///< 4: variables
                      int norig,                     ///< 5: original variables
                      Array1<double>& vardualbest,   ///< 6: out: incumbent marginals
                      Array1<double>& rowdualbest,   ///< 7: out: incumbent row duals
                      int nrows,                     ///< 8: number of row duals
                      const Array1<double>& margloc, ///< 9: candidate's marginals
                      const Array1<double>& piloc,   ///< 10: candidate's row multipliers
                      int gotdual,                   ///< 11: the candidate carries duals
                      int& isfeas,                   ///< 12: out
                      Array1<double>& xbest,         ///< 13: out: incumbent point
                      double& zlbest,                ///< 14: best lower bound
                      double& zub,                   ///< 15: incumbent value
                      double& zubreduce,             ///< 16: out: fathoming target
                      double& zbest,                 ///< 17: best value
                      double& zubnode,               ///< 18: best value at the node
                      double& zubreducenode,         ///< 19: out: node's fathoming target
                      int& opennodes,                ///< 20: open nodes
                      int nodememmax,                ///< 21: shown in the report
                      int itera,                     ///< 22: iteration counter
                      double acceptdelta,            ///< 23: required improvement
                      double& delmin,                ///< 24: least bound fathomed so far
                      int& nodealive,                ///< 25: cleared when the node is fathomed
                      int& feasknown,                ///< 26: out
                      int& newincumbent,             ///< 27: out
                      int& headslot,                 ///< 28: free-list head, slot
                      int& headblk,                  ///< 29: free-list head, block
                      int node,                      ///< 30: current node's slot
                      int blk,                       ///< 31: current node's block
                      int numblks,                   ///< 32: blocks of the node store
                      int& headerdone,               ///< 33: out
                      int& nodeopt,                  ///< 34: stamp of the incumbent
                      int& numsolfound,              ///< 35: pool: points stored
                      Array1<double>& solutions,     ///< 36: pool: stored points
                      zanheap& solheap,              ///< 37: pool: heap
                      ZanHeapPos& solindex,          ///< 38: pool: positions
                      int reportmode);               ///< 39: variant of the report

// ---- Unbounded relaxations ------------------------------------------------------------------

/// With a recorded ray (gotray): x = the farthest point vertex + 10^p direction (p in
/// [-50, 50], found by bisection on p) that passes hook 3, f its objective and feasible 1,
/// gotdual 0; the vertex itself when no trial point passes. A vertex that fails hook 3
/// clears gotray. Nothing happens without a ray.
void zanunbounded_(const Array1<double>& lo, const Array1<double>& up, Array1<double>& x,
                   double& f, int& feasible, int n, int numint);
