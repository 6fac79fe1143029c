// The node lower bounding proper: the node's convexity code, the MIP step, the initial rows,
// the node LP solve with its bookkeeping, the cut rounds and the local solve at nodes proven
// convex.
#include <algorithm>
#include <cmath>

#include "newsolver/convexity/zanconvexity.h"
#include "newsolver/core/zancore.h"
#include "newsolver/core/zanentry.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/local/zanheur.h"
#include "newsolver/local/zanlocal.h"
#include "newsolver/lp/zanlowerbound.h"
#include "newsolver/lp/zanlp.h"
#include "newsolver/lp/zanrowmngt.h"
#include "newsolver/search/zanbranch.h"

namespace {

ZanLowerBoundState& st() { return zanlowerboundstate; }

// Statuses of hook 6's local solve.
constexpr int kLocalAccepted = static_cast<int>(NlpsStatus::kAccepted);
constexpr int kLocalFailed = static_cast<int>(NlpsStatus::kNoSolution);

// Convexity code of the node's box while the whole problem is not known to be convex.
void convexity(const ZanLowerBoundCall& c) {
  ZanSpace& s = zanspace;
  if (s.iscvxdo == 1 && s.thisnlpisconvex == 0) {
    s.iscvxtime = zanstarttime_(s.iscvxtime);
    // A probe's box at the root is no root box: the detector keeps what it learns at level
    // 0 for the whole run, so a probe is asked as a node below the root.
    const int level = c.ptype == 0 ? c.nodelevel : std::max(c.nodelevel, 1);
    s.thisnodeisconvex = zannlpisconvexbox_(c.lb, c.ub, c.n, level);
    s.iscvxtime = zanendtime_(s.iscvxtime);
    if (c.nodelevel <= 0 && c.ptype == 0) {
      s.thisnlpisconvex = s.thisnodeisconvex;
      if (s.thisnlpisconvex > 0) s.pdo = 0;  // a convex problem needs no probing
    }
    if (s.thisnlpisconvex == 0 && s.thisnodeisconvex > 0 && c.itera != st().convexitera) {
      st().convexitera = c.itera;
      s.convexnodes += 1;
    }
  }
  if (s.iscvxdo == 1 && s.debug >= 50)
    zanio::writefree(s.dout, {">>> thisnodeisconvex = ", s.thisnodeisconvex});
}

// Node cutoff: the smaller upper limit (the first when the second is NaN); none without the
// objective cut.
double nodecutoff(const ZanLowerBoundCall& c) {
  if (zanspace.obttdo == 0) return zanspace.infinity;
  if (std::isnan(c.zubnode)) return c.zubreducenode;
  return std::min(c.zubreducenode, c.zubnode);
}

void emptybuffers() {
  ZanRowMngt& r = zanrowmngtstruct;
  r.rowcnt = r.rownnz = r.initcnt = r.initnnz = 0;
  if (r.rowia.size() > 0) r.rowia(1) = 1;
  if (r.initia.size() > 0) r.initia(1) = 1;
}

// The initial rows go to the store only while the LP still holds the rows that the last call
// filed for this node or its parent; after a node preparation or a reload they go to the LP.
ZanInitTarget inittarget(const ZanLowerBoundCall& c) {
  const ZanLowerBoundState& t = st();
  const ZanRowMngt& r = zanrowmngtstruct;
  const bool related = t.curnodeid == c.nodeid || t.curnodeid == c.parentid;
  const bool unchanged = r.lpnumrows == t.leftrows && r.lcutsizerow == t.leftlocal &&
                         r.gcutsizerow == t.leftglobal;
  return related && unchanged ? ZanInitTarget::kStore : ZanInitTarget::kBuffer;
}

// Objective limit of the solves; with an alternative objective the cutoff becomes a local
// row on the objective row instead.
double objectivelimit(const ZanLowerBoundCall& c, double cutoff) {
  ZanSpace& s = zanspace;
  if (c.ptype != 2) return cutoff;
  const int mlin = zannlpcore::s.mlin;
  if (cutoff < s.infinity / 10 && mlin >= 1 && s.ialin.size() > mlin) {
    ZanRowMngt& r = zanrowmngtstruct;
    const int beg = s.ialin(mlin), len = s.ialin(mlin + 1) - beg;
    if (zanappendrow_(r.rowa, r.rowia, r.rowja, r.rowlr, r.rowur, r.rowglob, r.rowcnt,
                      r.rownnz, r.rowcntmax, r.rownnzmax, len, s.alin.data() + beg - 1,
                      s.jalin.data() + beg - 1, -s.infinity, cutoff, 0) != 0) {
      // Without the row the alternative objective is solved over the whole box: a weaker
      // but valid relaxation.
    }
  }
  return s.infinity;
}

void solve(ZanLowerBoundCall& c, double objlimit) {
  zannlpsolvelp_(c.status, c.n, zanspace.c, c.lb, c.ub, c.x, c.marg, c.value, c.dualvalue,
                 c.ptype, c.pvar, c.newbound, c.altobj, objlimit);
}

void raisebest(ZanLowerBoundCall& c) {
  if (c.status == zanlpstatus::kOptimal && c.pvar == 0 && !std::isnan(c.dualvalue))
    c.bestvalue = std::max(c.bestvalue, c.dualvalue);
}

bool roundsapply() {
  const ZanSpace& s = zanspace;
  const int families = s.mlog + s.mpow + s.mmono + zannlpcore::s.nconveq + s.multrel +
                       s.edgerel + s.cvxrel + s.ldenv + s.rltrel + s.bilrel + s.miprel +
                       zanrowmngtstruct.initcnt;
  return s.noutiter > 0 && families > 0;
}

// Period of the convex-node local solve: halves after five wins in a row, doubles after five
// failures in a row.
void countwin() {
  ZanLowerBoundState& t = st();
  t.failnlp = 0;
  t.winnlp += 1;
  if (t.winnlp % 5 == 0) t.donlp = std::max(1, t.donlp / 2);
}

void countfailure() {
  ZanLowerBoundState& t = st();
  t.winnlp = 0;
  t.failnlp += 1;
  if (t.failnlp % 5 == 0) t.donlp = std::min(2 * t.donlp, 100);
}

// At a node proven convex a local optimum bounds the box: now and then a local solve from the
// LP point may raise the LP bound.
void convexlocalsolve(ZanLowerBoundCall& c) {
  ZanSpace& s = zanspace;
  ZanLowerBoundState& t = st();
  t.nlpcalls += 1;
  if (t.nlpcalls % t.donlp != 0) return;
  t.nlpcalls = 0;
  if (zanmem::zanchksizereal(s.ycopy, c.n) != 0 || zanmem::zanchksizereal(s.margcopy, c.n) != 0)
    return;
  for (int i = 1; i <= c.n; ++i) s.ycopy(i) = c.x(i), s.margcopy(i) = c.marg(i);
  int inform = 0;
  double v = -s.infinity, second = 0;
  s.user2calling = 1;
  s.gotdual = 0;
  zannlpuser6_(c.lb, c.ub, c.lb, c.ub, s.ycopy, s.margcopy, c.piloc, c.zub, c.n, s.norig, 0,
               inform, v, second, c.ptype, c.pvar, c.newbound, c.zubreducenode, c.nodelevel, 0);
  s.user2calling = 0;
  zannlpconintro_(s.ycopy);
  c.lbpoint = 1;
  for (int i = 1; i <= s.norig; ++i) c.xloc(i) = s.ycopy(i), c.margloc(i) = s.margcopy(i);
  if (s.debug >= 50) zanio::writefree(s.dout, {">>> informnlp = ", inform});
  // Only a solution that passed the KKT gap test bounds the box: on a problem proven convex
  // the local solve also reports success for a point that failed it, with the objective
  // value of a point that need be neither stationary nor feasible.
  if (inform == kLocalAccepted && s.gotdual == 0) inform = kLocalFailed;
  if (inform != kLocalAccepted) {
    countfailure();
    return;
  }
  if (v - c.value < 1e-6 * std::max(1.0, std::fabs(c.value))) inform = kLocalFailed;
  if (v > c.value) {
    for (int i = 1; i <= c.n; ++i) c.x(i) = s.ycopy(i), c.marg(i) = i <= s.norig ? s.margcopy(i) : 0;
    c.value = c.dualvalue = v;
    s.usednlpinuser2 = 1;
  }
  if (inform == kLocalAccepted) countwin();
  else countfailure();
}

}  // namespace

void zannlpuser2actual_(ZanLowerBoundCall& c) {
  ZanSpace& s = zanspace;
  ZanLowerBoundState& t = st();
  t.pastmip = 0;
  if (s.usednlpinuser2 == 1 && c.ptype != 0) {
    c.status = zanlpstatus::kTrouble;
    return;
  }
  s.usednlpinuser2 = 0;
  convexity(c);
  const double cutoff = nodecutoff(c);
  if (c.mipflag != 0) {
    zannlpuser2mip_(c, cutoff);
    if (c.status == zanlpstatus::kOptimal || c.status == zanlpstatus::kInfeasible) return;
  }
  if (zanrowmngtstruct.initlpsolver == 0) {  // no node LP to solve
    c.status = zanlpstatus::kTrouble;
    return;
  }
  emptybuffers();
  int rows = 0, nnz = 0;
  zaninitrel_(c.n, c.nodelevel, c.nodeid, inittarget(c), c.lb, c.ub, c.x, rows, nnz);
  const double objlimit = objectivelimit(c, cutoff);
  ZanRowMngt& r = zanrowmngtstruct;
  zanaddrows_(r.rowa, r.rowia, r.rowja, r.rowlr, r.rowur, r.rowglob, r.rowcnt, r.rownnz);
  const int method = s.lpalg;
  if (method == 0) s.lpalg = c.ptype == 2 || t.oldptype == 2 ? 1 : 2;
  t.oldptype = c.ptype;
  solve(c, objlimit);
  if (c.pvar == 0 && s.arefpr.size() >= c.n) zanarefpr_(c.n);  // weights of the search
  if (s.firstrtlbndset == 0) {
    s.firstrtlbndset = 1;
    s.firstrtlbnd = s.rtlbnd = c.dualvalue;
  }
  if (c.nodepass == 1) c.firstpass = c.dualvalue;
  if (c.nodeid > 1 && c.nodeid != t.curnodeid) c.bestvalue = c.parentvalue;
  raisebest(c);
  if (method == 0) s.lpalg = 2;
  if ((c.status == zanlpstatus::kOptimal || c.status == zanlpstatus::kUnbounded) &&
      roundsapply())
    zannlpuser2rounds_(c, cutoff, objlimit);
  raisebest(c);
  s.lpalg = method;
  t.curnodeid = c.nodeid;
  t.pastmip = 1;
  if (s.watchdog > 1) return;
  if (s.iscvxdo == 1 && s.thisnodeisconvex > 1 && s.dolocal != 0 &&
      c.status == zanlpstatus::kOptimal && c.ptype == 0)
    convexlocalsolve(c);
}
