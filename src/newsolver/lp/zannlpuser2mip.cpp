// MIP relaxation of a node: the node LP with all its rows copied into the MIP slot and solved
// with the integer variables kept integer, local solves with the integers fixed at the best
// MIP solutions, and optional MIP rounds that add further relaxation rows to the MIP slot.
// The node's bound is the MIP value, which the MIP solve gives as its best bound whenever its
// search was not completed. A search stopped without a solution gives that bound and no
// point: the node keeps the bound and takes no candidate from it. A MIP solve that leaves no
// bound fails (19), and the node then keeps its LP bound.
#include <cmath>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/local/zanheur.h"
#include "newsolver/local/zanlocal.h"
#include "newsolver/lp/zanlowerbound.h"
#include "newsolver/lp/zanlp.h"
#include "newsolver/lp/zanrowmngt.h"
#include "newsolver/mip/zanmipstruct.h"
#include "newsolver/reduce/zanreduce.h"
#include "newsolver/search/zantraces.h"

namespace {

constexpr double kSameValue = 1e-6;          ///< MIP rounds end when the value moves less
constexpr double kScreenRatio = 0.800000011920929;  ///< share of the mean NLP-over-MIP gap
constexpr int kScreenAfter = 5;              ///< fixed-integer solves before the screening
constexpr int kForcedAfterNodes = 39;        ///< nodes without such a solve that force one
constexpr double kFiniteNlp = 1e40;          ///< NLP values below this enter the mean gap

// Local state of one call.
struct MipCall {
  double value, bound, previous;  ///< V, B and the previous round's value P
  int before = zanlpstatus::kTrouble;  ///< status of the solve before the current round
  double cutoff;                  ///< working cutoff
  int round = 0;                  ///< MIP rounds so far
  int nlps = 0;                   ///< fixed-integer NLP solves of this call
  int status = zanlpstatus::kTrouble;  ///< status of the last MIP solve
};

enum class Next { kFinish, kRollback, kRound };

// Status and value of the node as decided; the MIP gives no prices.
void finish(ZanLowerBoundCall& c, int status, double value) {
  ZanSpace& s = zanspace;
  s.gotdual = 0;
  for (int i = 1; i <= c.n; ++i) c.marg(i) = 0;
  c.status = status;
  c.value = value;
}

// Back to the state at the start of the last round: its box and point and its MIP value.
void rollback(ZanLowerBoundCall& c, const MipCall& m) {
  ZanSpace& s = zanspace;
  for (int i = 1; i <= c.n; ++i) c.x(i) = s.ycopy(i), c.lb(i) = s.lccopy(i), c.ub(i) = s.uccopy(i);
  zanmipstruct.informmip = zanlpstatus::kOptimal;
  finish(c, zanlpstatus::kOptimal, m.previous);
}

// The node LP with the relaxation's objective, copied into the MIP slot.
void copylp(int n) {
  ZanSpace& s = zanspace;
  const ZanRowMngt& r = zanrowmngtstruct;
  ZanMipStruct& p = zanmipstruct;
  p.miptottime = zanstarttime_(p.miptottime);
  zanlpchgobj_(r.lpid, n, s.c);
  zanlpfree_(r.mipid);
  zanlpcloneprob_(r.lpid, r.mipid);
  p.miptottime = zanendtime_(p.miptottime);
}

// One MIP solve over the node's box; nsol receives the pool size.
void solvemip(ZanLowerBoundCall& c, MipCall& m, int& nsol) {
  ZanMipStruct& p = zanmipstruct;
  const ZanRowMngt& r = zanrowmngtstruct;
  zanlpchgbds_(r.mipid, c.n, c.lb, c.ub);
  p.totalmip += 1;
  nsol = 0;
  zansolvemip_(c.xloc, c.x, c.start, m.cutoff, p.informmip, m.value, m.bound, c.nodeid, c.n,
               nsol);
  // Without a value there is nothing to bound the node with: a solve that reports success
  // without one has failed.
  if (p.informmip == zanlpstatus::kOptimal &&
      (!std::isfinite(m.value) || m.value >= 0.5 * zanspace.infinity))
    p.informmip = zanlpstatus::kTrouble;
  m.status = p.informmip;
}

// Whether MIP solution k with value f gets a local solve with its integers fixed.
bool worthasolve(const MipCall& m, double f, bool forced) {
  const ZanLowerBoundState& t = zanlowerboundstate;
  if (forced) return true;
  return !(t.mipnlpcnt > kScreenAfter &&
           f + kScreenRatio * (t.mipnlpdiff / t.mipnlpcnt) > m.cutoff);
}

// The local search of hook 6 over the box with the integers fixed at ylevelprime.
void fixedintegersolve(ZanLowerBoundCall& c, MipCall& m) {
  ZanSpace& s = zanspace;
  ZanMipStruct& p = zanmipstruct;
  ZanLowerBoundState& t = zanlowerboundstate;
  Array1<double>& y = s.ylevelprime;
  for (int i = 1; i <= c.n; ++i) s.lc2(i) = c.lb(i), s.uc2(i) = c.ub(i), s.margn(i) = c.marg(i);
  for (int i = 1; i <= s.numint; ++i) {
    y(i) = std::floor(y(i) + 0.01);
    s.lc2(i) = s.uc2(i) = y(i);
  }
  s.user2calling = 0;
  s.reltime = zanendtime_(s.reltime);
  p.nlpfixtottime = zanstarttime_(p.nlpfixtottime);
  s.loctime = zanstarttime_(s.loctime);
  int inform = 0;
  double v = s.infinity, dualbound = 0;
  zannlpuser6_(s.lc2, s.uc2, s.lc2, s.uc2, y, s.margn, c.piloc, c.zub, c.n, s.norig, 0, inform,
               v, dualbound, c.ptype, c.pvar, c.newbound, c.zubreducenode, c.nodelevel, 0);
  s.loctime = zanendtime_(s.loctime);
  p.nlpfixtottime = zanendtime_(p.nlpfixtottime);
  s.reltime = zanstarttime_(s.reltime);
  if (inform == static_cast<int>(NlpsStatus::kAccepted)) {
    if (v < kFiniteNlp) {
      t.mipnlpcnt += 1;
      t.mipnlpdiff += v - m.bound;
    }
    if (v < m.cutoff) {
      m.cutoff = v;
      for (int i = 1; i <= s.norig; ++i) c.xloc(i) = y(i);
      c.lbpoint = 1;
    }
  }
  for (int i = 1; i <= s.norig; ++i) c.margloc(i) = s.margn(i);
}

// The MIP's pool solutions: the first becomes the node's integer solution and a candidate
// point; the promising ones get a local solve with their integers fixed.
void solutions(ZanLowerBoundCall& c, MipCall& m, int nsol) {
  ZanSpace& s = zanspace;
  ZanMipStruct& p = zanmipstruct;
  const ZanRowMngt& r = zanrowmngtstruct;
  Array1<double>& y = s.ylevelprime;
  for (int k = 1; k <= nsol; ++k) {
    double f = s.infinity;
    zanlpmipsoln_(r.mipid, k, y, f);
    bool forced = false;
    if (k == 1) {
      for (int i = 1; i <= s.numint && i <= p.intsol.size(); ++i)
        p.intsol(i) = static_cast<int>(std::lround(y(i)));
      for (int i = 1; i <= s.norig; ++i) c.xloc(i) = y(i);
      c.lbpoint = 1;
      forced = p.nodesfromlastmipnlp > kForcedAfterNodes && f < m.cutoff + 1e-6;
    }
    if (!worthasolve(m, f, forced)) continue;
    p.nodesfromlastmipnlp = 0;
    m.nlps += 1;
    if (m.nlps > s.nlpfixpermip) break;
    fixedintegersolve(c, m);
  }
}

bool anyfamily() {
  const ZanSpace& s = zanspace;
  return s.mlog + s.mpow + s.mmono + zannlpcore::s.nconveq + s.multrel + s.edgerel +
             s.cvxrel + s.ldenv + s.rltrel + s.bilrel + s.miprel !=
         0;
}

// Range reduction of the box before a MIP round; false when it proved the box empty.
bool reducebox(ZanLowerBoundCall& c, double target) {
  const ZanSpace& s = zanspace;
  if (s.tdo != 1 || s.maxredpass <= 0 || zanrowmngtstruct.rowcnt <= 0) return true;
  int r = 0, infeasible = 0;
  zandeb1in_(c.lb, c.ub, target, c.n, s.debug, s.dout);
  zanuser1_(c.lb, c.ub, target, nullptr, c.n, r, c.ptype, c.nodelevel, c.xlo, c.xup,
            infeasible);
  zandeb1out_(c.lb, c.ub, c.n, r, s.debug, s.dout);
  return r != zanreducestatus::kInfeasible && zaninf_(c.lb, c.ub, c.n) == 0;
}

bool pointinbox(const ZanLowerBoundCall& c) {
  for (int i = 1; i <= c.n; ++i)
    if (c.x(i) < c.lb(i) - 1e-9 || c.x(i) > c.ub(i) + 1e-9) return false;
  return true;
}

// One MIP round: new rows of every family but the MIP cuts at the node's point, added to the
// MIP slot only. kRound: solve again.
Next mipround(ZanLowerBoundCall& c, MipCall& m, double cutoff) {
  ZanSpace& s = zanspace;
  ZanRowMngt& r = zanrowmngtstruct;
  for (int i = 1; i <= c.n; ++i) s.ycopy(i) = c.x(i), s.lccopy(i) = c.lb(i), s.uccopy(i) = c.ub(i);
  m.previous = m.value;
  // The working cutoff may come from a local point that the search has not accepted yet; the
  // box is reduced against the node's own cutoff only.
  if (!reducebox(c, cutoff)) {
    zanmipstruct.informmip = zanlpstatus::kInfeasible;
    if (s.debug >= 50)
      zanio::writefree(s.dout, {">>> exiting nlpuser2rounds: blatantly infeasible"});
    finish(c, zanlpstatus::kInfeasible, m.value);
    return Next::kFinish;
  }
  if (!pointinbox(c)) {
    zanmipstruct.informmip = zanlpstatus::kTrouble;
    return Next::kRollback;
  }
  if (s.mapn.size() >= s.norig && zanmem::zanchksizereal(s.xs1, s.norig > 0 ? s.norig : 1) == 0)
    for (int k = 1; k <= s.norig; ++k) s.xs1(k) = c.x(s.mapn(k));
  const bool open = s.thisnodeisconvex <= 1;
  ZanFamilyFlags f;
  const int i = m.round;
  f.mult = s.multrel >= i && open;
  f.cvx = s.cvxrel >= i;
  f.env = s.ldenv >= i;
  f.bil = s.bilrel >= i && open;
  r.rowcnt = r.rownnz = 0;
  if (r.rowia.size() > 0) r.rowia(1) = 1;
  zangencuts_(c.nodelevel, c.nodeid, i, f, c.x, c.lb, c.ub, c.n);
  if (s.watchdog > 1) return Next::kFinish;
  if (r.rowcnt == 0) {
    finish(c, zanmipstruct.informmip, m.value);
    return Next::kFinish;
  }
  zanlpaddrows_(r.mipid, r.rowcnt, r.rownnz, r.rowlr, r.rowur, r.rowa, r.rowia, r.rowja);
  m.before = m.status;
  return Next::kRound;
}

// After a MIP solve: finish, roll back, or go on with the solutions and the rounds.
Next aftersolve(ZanLowerBoundCall& c, MipCall& m, int nsol, double cutoff) {
  ZanSpace& s = zanspace;
  ZanMipStruct& p = zanmipstruct;
  const int st = m.status;
  if (st == zanlpstatus::kInfeasible) {
    p.totalmipinf += 1;
    // Below a cutoff lowered by an unaccepted local point an infeasible MIP proves nothing
    // about the node: the last round's bound stands.
    if (m.round > 0 && m.cutoff < cutoff) return Next::kRollback;
    finish(c, zanlpstatus::kInfeasible, m.value);
    return Next::kFinish;
  }
  const bool failed = st > zanlpstatus::kInfeasible;  // neither solved nor infeasible
  if (std::fabs(m.value - m.previous) <= kSameValue || failed) {
    if (failed && m.before == zanlpstatus::kOptimal) return Next::kRollback;
    finish(c, st, m.value);
    return Next::kFinish;
  }
  solutions(c, m, nsol);
  m.round += 1;
  if (s.mipnoutiter == 0 || !anyfamily() || m.round > s.mipnoutiter) {
    finish(c, st, m.value);
    return Next::kFinish;
  }
  return mipround(c, m, cutoff);
}

bool sizework(int n) {
  ZanSpace& s = zanspace;
  using zanmem::zanchksizereal;
  return zanchksizereal(s.ycopy, n) == 0 && zanchksizereal(s.lccopy, n) == 0 &&
         zanchksizereal(s.uccopy, n) == 0 && zanchksizereal(s.lc2, n) == 0 &&
         zanchksizereal(s.uc2, n) == 0 && zanchksizereal(s.margn, n) == 0 &&
         zanchksizereal(s.ylevelprime, n) == 0;
}

}  // namespace

void zannlpuser2mip_(ZanLowerBoundCall& c, double cutoff) {
  ZanSpace& s = zanspace;
  ZanMipStruct& p = zanmipstruct;
  if (s.debug > 9) zanio::writefree(s.dout, {">>> entered zannlpuser2mip"});
  zanrowmngtstruct.rowcnt = 1;  // the first round's range reduction runs as after new rows
  p.informmip = zanlpstatus::kTrouble;
  MipCall m{s.infinity, s.infinity, 2 * s.infinity, zanlpstatus::kTrouble, cutoff};
  if (!sizework(c.n) || zanrowmngtstruct.initlpsolver == 0) {
    c.status = zanlpstatus::kTrouble;  // nothing to solve with: the LP relaxation runs instead
    return;
  }
  copylp(c.n);
  Next next = Next::kRound;
  while (next == Next::kRound) {
    int nsol = 0;
    solvemip(c, m, nsol);
    next = aftersolve(c, m, nsol, cutoff);
  }
  if (next == Next::kRollback) rollback(c, m);
  if (s.debug > 9) zanio::writefree(s.dout, {">>> exiting zannlpuser2mip"});
}
