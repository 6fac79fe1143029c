// Node lower bounding: the relaxation of a node's box built from the initial rows of every
// relaxation family, the node LP solve, the cut rounds (range reduction, the violation
// refresh, new rows from every family, violated stored initial rows, a re-solve) with their
// rollback, the local solve at nodes proven convex, and the interval bound of the objective
// row when the LP gives no bound. Arrays are 1-based with n entries unless said.
#pragma once

#include "newsolver/core/zanarray.h"
#include "newsolver/lp/zanlp.h"

/// Status of a node's lower bounding (zannlpuser2_'s status, hook 2's lbstatus): the LP
/// layer's statuses, and the search's mark of a solved node that is postponed. Whether a node
/// is closed rests on kInfeasible against a failure: an infeasible box is fathomed, a failed
/// one keeps its inherited bound and is branched on.
namespace zanlbstatus {
inline constexpr int kPostponed = -1;                           ///< solved; postpone the node
inline constexpr int kSolved = zanlpstatus::kOptimal;           ///< zlbrelax bounds the box
inline constexpr int kInfeasible = zanlpstatus::kInfeasible;    ///< the box holds no point
inline constexpr int kFailed = zanlpstatus::kTrouble;           ///< no bound: limit or failure
/// Every value above kInfeasible is a failure (the LP layer's codes 2, 18, 19, ... included).
[[nodiscard]] constexpr bool failed(int lbstatus) { return lbstatus > kInfeasible; }
}  // namespace zanlbstatus

/// Lower bound of the box [lb, ub]. Entry of hook 2 and of the end-of-search clean-up (node
/// id -1, parent id -2, level -1). status: 0 solved, 1 infeasible, 19 trouble or limit. A
/// plain call (ptype 0) without an LP bound returns the interval bound of the objective row;
/// a probe (ptype +-1) or an alternative-objective call (ptype 2) leaves the node LP as it
/// found it.
void zannlpuser2_(double zub,                    ///< 1: incumbent value (convex-node solve)
                  Array1<double>& lb,            ///< 2: node box, lower (range reduction)
                  Array1<double>& ub,            ///< 3: node box, upper
                  Array1<double>& x,             ///< 4: previous point in, LP point out
                  Array1<double>& xloc,          ///< 5: out: point found here (norig)
                  const Array1<double>& start,   ///< 6: incumbent point (MIP start)
                  const Array1<double>& xlo,     ///< 7: problem bounds, lower (hook 1)
                  const Array1<double>& xup,     ///< 8: problem bounds, upper
                  double& value,                 ///< 9: out: lower bound (preset +infinity)
                  double& dualvalue,             ///< 10: out: relaxation value (preset -inf)
                  Array1<double>& marg,          ///< 11: out: reduced costs
                  int& tightened,                ///< 12: out: 1 when the rounds moved a bound
                  int n,                         ///< 13: variables
                  int& status,                   ///< 14: out: 0, 1 or 19
                  int ptype,                     ///< 15: 0 plain, +-1 probe, 2 altobj
                  int pvar,                      ///< 16: probe variable
                  double newbound,               ///< 17: probe bound
                  const Array1<double>& altobj,  ///< 18: alternative objective (ptype 2)
                  int nodelevel,                 ///< 19: depth (0 root, -1 clean-up)
                  int mipflag,                   ///< 20: nonzero: MIP relaxation first
                  int nodeid,                    ///< 21: node id (1 root)
                  int parentid,                  ///< 22: parent's id
                  double zubreducenode,          ///< 23: fathoming target of the node
                  double zubnode,                ///< 24: best value known at the node
                  int feasknown,                 ///< 25: 1 when a feasible point is known
                  int itera,                     ///< 26: iteration counter
                  int& lbpoint,                  ///< 27: out: 1 when xloc needs acceptance
                  Array1<double>& margloc,       ///< 28: out: reduced costs of xloc
                  Array1<double>& piloc,         ///< 29: out: row prices of xloc
                  int nodepass,                  ///< 30: pass at this node (1 first)
                  double& firstpass,             ///< 31: out: dual value of the first solve
                  double& bestvalue,             ///< 32: best relaxation value of the node
                  int parentbrvar,               ///< 33: parent's branching variable; not read
                  int parentbrvarcomp,           ///< 34: its complement flag; not read
                  double parentbrpoint,          ///< 35: its branching point; not read
                  double parentvalue);           ///< 36: parent's relaxation value

/// The 36 arguments of one lower-bounding call, shared by its stages.
struct ZanLowerBoundCall {
  double zub;
  Array1<double>& lb;
  Array1<double>& ub;
  Array1<double>& x;
  Array1<double>& xloc;
  const Array1<double>& start;
  const Array1<double>& xlo;
  const Array1<double>& xup;
  double& value;
  double& dualvalue;
  Array1<double>& marg;
  int& tightened;
  int n;
  int& status;
  int ptype;
  int pvar;
  double newbound;
  const Array1<double>& altobj;
  int nodelevel;
  int mipflag;
  int nodeid;
  int parentid;
  double zubreducenode;
  double zubnode;
  int feasknown;
  int itera;
  int& lbpoint;
  Array1<double>& margloc;
  Array1<double>& piloc;
  int nodepass;
  double& firstpass;
  double& bestvalue;
  double parentvalue;
};

/// The node lower bounding proper: convexity code, MIP step, initial rows, LP solve, cut
/// rounds, convex-node local solve. Returns without an interval bound of its own.
void zannlpuser2actual_(ZanLowerBoundCall& c);

/// The cut rounds at the node LP's solution; cutoff is the node's objective limit (also the
/// range-reduction target) and objlimit the limit handed to every re-solve.
void zannlpuser2rounds_(ZanLowerBoundCall& c, double cutoff, double objlimit);

/// Target of the initial rows of a node: the row buffer or the initial-row store.
enum class ZanInitTarget : int { kBuffer = 0, kStore = 1 };

/// The initial rows of every family at the box [lb, ub] appended to the target, each with
/// the global flag cleared; rows and nnz receive the target's totals.
void zaninitrel_(int n, int nodelevel, int nodeid, ZanInitTarget target,
                 const Array1<double>& lb, const Array1<double>& ub, const Array1<double>& x,
                 int& rows, int& nnz);

/// Which families take part in one round of row generation.
struct ZanFamilyFlags {
  bool mult = false, cvx = false, env = false, bil = false, mip = false;
  bool edge = false, rlt = false;  ///< formed, select no family
};

/// One round of row generation at x into the emptied row buffer, in the order multilinear,
/// convex, envelope, bilinear, MIP cuts, convex-equation subgradients; every row but the MIP
/// cuts is local. Returns the number of rows produced.
int zangencuts_(int nodelevel, int nodeid, int round, const ZanFamilyFlags& flags,
                const Array1<double>& x, const Array1<double>& lb, const Array1<double>& ub,
                int n);

/// MIP relaxation of the node (run first when the MIP flag is set): status 0 or 1 is the
/// node's final result, any other status lets the LP relaxation run.
void zannlpuser2mip_(ZanLowerBoundCall& c, double cutoff);

/// Run-long state of the node lower bounding.
struct ZanLowerBoundState {
  int curnodeid = -5;   ///< node of the last call that got past the MIP step
  int oldptype = 2;     ///< ptype of the previous LP solve here
  int nlpcalls = 0;     ///< eligible calls since the last convex-node local solve
  int donlp = 1;        ///< period of the convex-node local solve, 1..100
  int winnlp = 0;       ///< consecutive successful convex-node local solves
  int failnlp = 0;      ///< consecutive unsuccessful ones
  int convexitera = 0;  ///< itera of the last node counted in convexnodes
  /// Node LP as the last plain call left it (rows, local and global cuts): the initial-row
  /// store is used only while the LP still holds what that call filed.
  int leftrows = -1, leftlocal = -1, leftglobal = -1;
  int pastmip = 0;      ///< 1 when the last call got past the MIP step
  /// Local solves with the integers fixed at a MIP solution that found a finite value, and
  /// the sum of their values minus the bound of their MIP: the mean gap screens later ones.
  int mipnlpcnt = 0;
  double mipnlpdiff = 0;
};
extern ZanLowerBoundState zanlowerboundstate;
