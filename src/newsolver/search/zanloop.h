// Internal pieces of the search loop: the node-local state kept between the eight steps, the
// steps themselves, the branching-point correction, the node selection rule and the services
// of later subsystems that the loop calls. Arrays are 1-based; values are in the internal
// minimisation form without objadd.
//
// The steps are numbered as the debug trace (">>> entered Step 3: preprocessing") and the
// timers step1time .. step8time number them: 1 initialization, 2 grab subproblem,
// 3 preprocessing, 4 lower bounding, 5 upper bounding, 6 postprocessing, 7 branching
// decisions, 8 finishing up iteration. The search's comments cite a step by that number.
#pragma once

#include "newsolver/core/zanarray.h"
#include "newsolver/core/zancore.h"
#include "newsolver/core/zanstatus.h"
#include "newsolver/search/zanbbb.h"

/// Times a step into its accumulator and stops the clock on every way out of it.
struct StepTimer {
  explicit StepTimer(double& a) : acc(a) { acc = zanstarttime_(acc); }
  ~StepTimer() { stop(); }
  StepTimer(const StepTimer&) = delete;
  StepTimer& operator=(const StepTimer&) = delete;
  void stop() {
    if (on) acc = zanendtime_(acc);
    on = false;
  }
  void pause() { stop(); }  ///< around a service that another step accounts for
  void resume() {
    if (!on) acc = zanstarttime_(acc);
    on = true;
  }
  double& acc;
  bool on = true;
};

/// Where the loop goes after a step.
enum class ZanNext : int {
  kGrab,      ///< Step 2 with the selected node
  kPass,      ///< a new pass over the node (Steps 3 to 6)
  kUpper,     ///< Step 5
  kPost,      ///< Step 6
  kBranch,    ///< Step 7
  kFinish,    ///< Step 8
  kReturn     ///< the status is set: leave the search
};

/// The caller's arguments of zanmain_ and the state the loop keeps from step to step.
struct ZanLoop {
  // ---- arguments of the search
  Array1<double>* xlo = nullptr;      ///< bounds of the problem as handed to the search
  Array1<double>* xup = nullptr;
  int n = 0;                          ///< all variables
  int nrows = 0;                      ///< row duals kept with the incumbent
  int wlop = 0, wrop = 0, wbnd = 0;   ///< words per slot: open flags and packed bounds
  int maxsub = 0;                     ///< slots per block
  int nbin = 0, ndisc = 0, ncont = 0; ///< stored binaries, integers and continuous variables
  double* zbest = nullptr;            ///< best value found
  Array1<double>* xbest = nullptr;    ///< best point
  Array1<double>* vardual = nullptr;  ///< incumbent marginals
  Array1<double>* rowdual = nullptr;  ///< incumbent row duals
  int* status = nullptr;              ///< termination status
  int* rootred = nullptr;             ///< second result of hook 1 at the root

  // ---- the node in process
  int node = 1, blk = 1;              ///< slot and block
  int nodeid = 1, nodelevel = 0, parentid = -1;
  double zlbnode = 0, zlsecond = 0, zubnode = 0, zubreducenode = 0;
  int parentbrvar = 0, brvarcomp = 0; ///< the parent's branching decision
  double brpoint = 0;
  double lastlp = 0;                  ///< the parent's relaxation value, handed to hook 2
  double lastlpnode = 0;              ///< the same, as updated by hook 2; stored when branched
  double firstlp = 0;                 ///< hook 2: LP value after the first solve of the node
  int periodic = 0;                   ///< periodic flag of hook 2
  int basisoff = 1, useroff = 1;      ///< offsets of the node's basis and user data

  // ---- passes over the node
  int nodepass = 0;
  double zlbpass = 0, zlbrelax = 0, lpobj = 0, ubnode = 0;
  int lbstatus = 0, mipsolved = 0, lbpoint = 0, skipmarg = 0;
  int nodealive = 1, newincumbent = 0, lastfeas = 0;
  int lpunsafe = 0, nodesafelp = 1, outsidebox = 0, pointrepeats = 0;
  int successmarg = 0, successprob = 0, successtight = 0, repeatnode = 0;
  int repeatwish = 0;                 ///< the last Step 6 considered a repeat

  // ---- the whole call
  int feasknown = 0, retighten = 0, headerdone = 0, missdone = 0;
  double delmin = 0;                  ///< least bound of the nodes fathomed by the tests
  double acceptdelta = 2.7755575615628914e-17;  ///< 2^-55
  int idcounter = 1, nextslot = 2;
  int freenode = 0, freeblk = 0;      ///< head of the free list of fathomed slots
  double nodeviola = 0;               ///< most recent violation from the branching rule
  int forcedperiod = 0;               ///< iterations between forced newest-first notices
  int postprocess = 0;                ///< any of mdo, pdo, tdo is set
  Array1<double> candidate;           ///< the relaxation point as acceptance completes it
  Array1<double> probepoint;          ///< working and probe point of probing
};

/// Sets the search's termination status, an int for the caller of the search.
inline void zanloopstatus(const ZanLoop& L, zanstatus v) { *L.status = static_cast<int>(v); }

/// Block b of the node store (1-based).
inline zanblock& zanloopblock(int b) { return zanbbb.bbb[static_cast<std::size_t>(b - 1)]; }

// ---- Steps ------------------------------------------------------------------------------

/// Step 1: start point, log header and the root node in slot 1 of block 1.
void zanloopinit(ZanLoop& L);
/// Part of Step 1: the root node in slot 1 of block 1 with the presolved box, keyed by
/// zlbest, and block 1 in the block-level heaps.
void zanlooproot(ZanLoop& L);
/// Step 2: restores the selected node's box and data.
[[nodiscard]] ZanNext zanloopgrab(ZanLoop& L);
/// Start of a pass and Step 3 (range reduction and probing with coefficient reduction).
[[nodiscard]] ZanNext zanlooppass(ZanLoop& L);
/// Step 4: lower bounding, candidate points, deletion and postponement tests.
[[nodiscard]] ZanNext zanlooplower(ZanLoop& L);
/// Step 5: local search and random restarts.
[[nodiscard]] ZanNext zanloopupper(ZanLoop& L);
/// Step 6: marginals-based reduction, probing, second range reduction, repeat decision.
[[nodiscard]] ZanNext zanlooppost(ZanLoop& L);
/// Step 7: the branching decision of the node.
[[nodiscard]] ZanNext zanloopbranch(ZanLoop& L);
/// Step 8: bookkeeping, termination tests and selection of the next node.
[[nodiscard]] ZanNext zanloopfinish(ZanLoop& L);
/// Creates the two children of the selected, branched node; kReturn with status 2 when the
/// second child finds no slot.
[[nodiscard]] ZanNext zanloopchildren(ZanLoop& L);

// ---- Pieces shared by the steps ---------------------------------------------------------

/// Unpacks the slot's bounds into ylo/yup; variables not stored per node take the presolved
/// root box.
void zanloopunpack(const ZanLoop& L, int slot, int b);
/// Packs ylo/yup into the slot's zl/zu.
void zanlooppack(const ZanLoop& L, int slot, int b);
/// Fathoms the node in process: out of every heap, onto the free list.
void zanloopfathom(ZanLoop& L);
/// Point acceptance of the loop on point x with the given dual flag; returns isfeas.
int zanloopaccept(ZanLoop& L, Array1<double>& x, int gotdual);
/// The postponement test by bound of Step 4 (true: postpone).
[[nodiscard]] bool zanlooppostpone(const ZanLoop& L);
/// Debug trace of the node's bounds and the global bounds (twelve labelled values).
void zanlooptracebounds(const ZanLoop& L);
/// The node's user-data words (nullptr when usave is 0).
[[nodiscard]] const double* zanloopuserdata(const ZanLoop& L);
/// Adapts the local-search period every6 after an attempt that lowered zub by drop: many6
/// wins in a row halve it, many6 misses double it (at most 100); at most 9 while no feasible
/// point is known.
void zanloopadapt6(double drop);
/// Root-marginal reuse after an incumbent improvement: the stored root marginals tighten
/// the presolved root box with the new target.
void zanlooprootmarginals();
/// Hook 1 on the node box with the target bound; returns its result r.
int zanloophook1(ZanLoop& L, double bound);
/// Probing on the node box (Step 6): changed 1 when the box changed or the node ended, won 1
/// when probing paid off in the automatic mode. A box that probing emptied is fathomed.
void zanloopprobe(ZanLoop& L, int& changed, int& won);

/// Corrects a branching point p of one variable v in [lo, up] (Step 7): integer points off
/// an integer, points outside a finite box bisected, points near a bound moved inwards, the
/// incumbent's coordinate when it lies well inside, and finally a point that leaves one
/// child no smaller than the parent replaced by one strictly inside.
[[nodiscard]] double zanloopbranchpoint(int v, double p, double lo, double up, bool useincumbent,
                                        double incumbent, int debug, int dout);

/// Node selection rule (Step 8). Candidates are (slot, block) pairs; returns the chosen one
/// and sets forced when the default rule had to take the newest node for lack of memory.
struct ZanLoopCandidates {
  int bestnode = -1, bestblk = 1;
  int violnode = -1, violblk = 1;
  int newnode = -1, newblk = 1;
};
void zanloopselect(const ZanLoopCandidates& c, int nodesel, int itera, int maxsub,
                   int opennodes, int numbranch, int numblks, int maxnumblks, int& node,
                   int& blk, bool& forced);

/// Ends the run after a consistency failure of the node store: the time file gets status 9
/// and the intermediate-result line, the best point goes to the results file, the options
/// file is removed and the process exits with status 9.
[[noreturn]] void zanloopinternalstop(const Array1<double>& xbest, double zbest);
/// Marks L as the loop that an internal stop from a service reports on, while it lives.
struct ZanRunningLoop {
  explicit ZanRunningLoop(const ZanLoop& L);
  ~ZanRunningLoop();
  ZanRunningLoop(const ZanRunningLoop&) = delete;
  ZanRunningLoop& operator=(const ZanRunningLoop&) = delete;
};
/// Node of least infeasibility: with one block the current block (node unchanged), else the
/// root of the best block's violation heap.
void zanmininf_(int cb, int numblks, int& node, int& blk);

// ---- MIP-relaxation decision ----------------------------------------------------------

/// What the MIP-relaxation decision learns over the whole run (nothing resets it).
struct ZanMipDecisionState {
  int mipfreq = 5;         ///< a MIP is requested at least every mipfreq first decisions
  double mipcalls = 0;     ///< first decisions at a node since the last request
  int mipcnt = 0;          ///< MIP outcomes recorded
  double mipdiff = 0;      ///< sum of their gains: MIP-based value minus the first LP value
  int prevnodeid = -6;     ///< node seen at the previous call
};
extern ZanMipDecisionState zanmipdecisionstate;

/// MIP-relaxation decision at the node in process (zanmipstruct.nodeid): with mipsolved set it
/// records the outcome of the MIP pass (zl the node's bound, lbstatus 0 solved, 1 infeasible)
/// and returns 0; otherwise, at the first call at a node with skip 0, it returns 1 and sets
/// mipsolved when the next pass shall solve the node's relaxation as a MIP. lpfirst is the
/// node LP's value after its first solve.
[[nodiscard]] int zanmipdecision_(double zl, double lpfirst, int& mipsolved, int skip,
                                  int lbstatus);

// ---- Services of the MIP layer and of the unbounded end --------------------------------

/// Pseudo-cost initialisation: 0 nothing, 1 the box was reduced, 2 reduced and solve again.
[[nodiscard]] int zanmippseudoinit_(Array1<double>& ylevel, Array1<double>& ylo,
                                    Array1<double>& yup, Array1<double>& marg, double zub);
/// Unbounded end of the search: status 1, the ray kept as the best result, report lines.
void zanunboundedterminate_(int& status, int flag);
