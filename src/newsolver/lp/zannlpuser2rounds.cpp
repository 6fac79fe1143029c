// Cut rounds of the node lower bounding: range reduction of the box, the violation refresh at
// the LP point, new rows from every family and the violated stored initial rows, a re-solve,
// and the rollback of a round whose re-solve failed after an optimal LP.
#include <algorithm>
#include <cmath>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/lp/zanlowerbound.h"
#include "newsolver/lp/zanlp.h"
#include "newsolver/lp/zanrowmngt.h"
#include "newsolver/reduce/zanreduce.h"
#include "newsolver/search/zanbranch.h"
#include "newsolver/search/zantraces.h"

namespace {

// The node's state at the start of a round.
struct RoundStart {
  double value = 0, dualvalue = 0;
  int status = zanlpstatus::kOptimal, gotdual = 0, gcuts = 0, lcuts = 0, lprows = 0;
};

bool sizecopies(int n) {
  ZanSpace& s = zanspace;
  ZanRowMngt& r = zanrowmngtstruct;
  const int m = std::max(r.lpnumrows, 1);
  return zanmem::zanchksizereal(s.ycopy, n) == 0 && zanmem::zanchksizereal(s.lccopy, n) == 0 &&
         zanmem::zanchksizereal(s.uccopy, n) == 0 &&
         zanmem::zanchksizereal(s.margcopy, n) == 0 &&
         (r.dualscopy.size() >= m || zanmem::zanchksizereal(r.dualscopy, m) == 0);
}

RoundStart save(const ZanLowerBoundCall& c) {
  ZanSpace& s = zanspace;
  ZanRowMngt& r = zanrowmngtstruct;
  for (int i = 1; i <= c.n; ++i) {
    s.ycopy(i) = c.x(i), s.lccopy(i) = c.lb(i), s.uccopy(i) = c.ub(i);
    s.margcopy(i) = c.marg(i);
  }
  for (int i = 1; i <= r.lpnumrows && i <= r.duals.size(); ++i) r.dualscopy(i) = r.duals(i);
  return {c.value, c.dualvalue, c.status, s.gotdual, r.gcutsizerow, r.lcutsizerow,
          r.lpnumrows};
}

// Back to the round's start: point, box, prices, bound, and the rows filed in the round.
void rollback(ZanLowerBoundCall& c, const RoundStart& k) {
  ZanSpace& s = zanspace;
  ZanRowMngt& r = zanrowmngtstruct;
  for (int i = 1; i <= c.n; ++i) {
    c.x(i) = s.ycopy(i), c.lb(i) = s.lccopy(i), c.ub(i) = s.uccopy(i);
    c.marg(i) = s.margcopy(i);
  }
  c.value = k.value;
  c.dualvalue = k.dualvalue;
  s.gotdual = k.gotdual;
  c.status = zanlpstatus::kOptimal;
  r.gcutsizerow = k.gcuts;
  r.gcutsizennz = k.gcuts > 0 ? r.giacut(k.gcuts + 1) - 1 : 0;
  r.lcutsizerow = k.lcuts;
  r.lcutsizennz = k.lcuts > 0 ? r.liacut(k.lcuts + 1) - 1 : 0;
  for (int i = 1; i <= k.lprows && i <= r.duals.size(); ++i) r.duals(i) = r.dualscopy(i);
  zanlpdelrows_(r.lpid, k.lprows + 1, r.lpnumrows);
  r.lpnumrows = k.lprows;
}

// Marginals-based reduction and range reduction of the box; false when the box became
// infeasible.
bool reducebox(ZanLowerBoundCall& c, double cutoff) {
  const ZanSpace& s = zanspace;
  int changed = 0;
  if (s.mdo == 1 && c.ptype == 0 && (c.feasknown == 1 || cutoff < s.infinity) &&
      s.gotdual == 1) {
    zanreduce_(c.lb, c.x, c.ub, c.marg, 1e-6, 1e-6, c.value, cutoff, changed, c.n);
    if (changed != 0) c.tightened = 1;
  }
  int r = 0, infeasible = 0;
  if (s.tdo == 1 && s.maxredpass > 0 && (changed != 0 || zanrowmngtstruct.rowcnt > 0)) {
    zandeb1in_(c.lb, c.ub, cutoff, c.n, s.debug, s.dout);
    zanuser1_(c.lb, c.ub, cutoff, nullptr, c.n, r, c.ptype, c.nodelevel, c.xlo, c.xup,
              infeasible);
    zandeb1out_(c.lb, c.ub, c.n, r, s.debug, s.dout);
    if (r == zanreducestatus::kReduced || r == zanreducestatus::kInfeasible) c.tightened = 1;
  }
  return r != zanreducestatus::kInfeasible && zaninf_(c.lb, c.ub, c.n) == 0;
}

bool pointinbox(const ZanLowerBoundCall& c) {
  for (int i = 1; i <= c.n; ++i)
    if (c.x(i) < c.lb(i) - 1e-9 || c.x(i) > c.ub(i) + 1e-9) return false;
  return true;
}

// The violation measure of the branching rule at x; the rounds go on whatever it returns.
void refreshviolations(const ZanLowerBoundCall& c) {
  double brpoint = 0;
  int brvar = 0, brvarcomp = 0;
  zannlpuser5_(c.lb, c.ub, c.x, 1, 1, c.marg, brpoint, c.n, brvar, brvarcomp,
               c.pvar != 0 ? 3 : 2, c.nodelevel);
}

void originalpoint(const ZanLowerBoundCall& c) {
  ZanSpace& s = zanspace;
  if (s.mapn.size() < s.norig || zanmem::zanchksizereal(s.xs1, std::max(s.norig, 1)) != 0)
    return;
  for (int k = 1; k <= s.norig; ++k) s.xs1(k) = c.x(s.mapn(k));
}

ZanFamilyFlags familyflags(int round) {
  const ZanSpace& s = zanspace;
  const bool open = s.thisnodeisconvex <= 1;  // the nonconvex families wait on convex nodes
  ZanFamilyFlags f;
  f.mult = s.multrel >= round && open;
  f.cvx = s.cvxrel >= round;
  f.env = s.ldenv >= round;
  f.bil = s.bilrel >= round && open;
  f.mip = s.miprel >= round;
  f.edge = s.edgerel >= round && open;
  f.rlt = s.rltrel >= round && open;
  return f;
}

enum class Outcome { kNextRound, kDone, kFailed };

// One round; kFailed sends the node to the failure handling of the round.
Outcome round(ZanLowerBoundCall& c, int i, double cutoff, double objlimit, double saved) {
  ZanSpace& s = zanspace;
  ZanRowMngt& r = zanrowmngtstruct;
  if (!reducebox(c, cutoff)) {
    c.status = zanlpstatus::kInfeasible;
    if (s.debug >= 50)
      zanio::writefree(s.dout, {">>> exiting nlpuser2rounds: blatantly infeasible"});
    return Outcome::kFailed;
  }
  if (!pointinbox(c)) {
    c.status = zanlpstatus::kTrouble;
    return Outcome::kFailed;
  }
  refreshviolations(c);
  originalpoint(c);
  zangencuts_(c.nodelevel, c.nodeid, i, familyflags(i), c.x, c.lb, c.ub, c.n);
  if (s.watchdog > 1) return Outcome::kDone;
  zanaddinitcuts_(r.rowa, r.rowia, r.rowja, r.rowlr, r.rowur, r.rowglob, r.rowcnt, r.rownnz,
                  c.x);
  if (r.rowcnt == 0) return Outcome::kDone;
  zanaddrows_(r.rowa, r.rowia, r.rowja, r.rowlr, r.rowur, r.rowglob, r.rowcnt, r.rownnz);
  zannlpsolvelp_(c.status, c.n, s.c, c.lb, c.ub, c.x, c.marg, c.value, c.dualvalue, c.ptype,
                 c.pvar, c.newbound, c.altobj, objlimit);
  // A failed re-solve is a failure whatever value it left; only an optimal one can end the
  // rounds as converged.
  if (c.status != zanlpstatus::kOptimal) return Outcome::kFailed;
  if (std::fabs(c.value - saved) <= std::min(s.epsa, 1e-6)) return Outcome::kDone;
  return Outcome::kNextRound;
}

}  // namespace

void zannlpuser2rounds_(ZanLowerBoundCall& c, double cutoff, double objlimit) {
  ZanRowMngt& r = zanrowmngtstruct;
  if (!sizecopies(c.n)) return;
  r.rowcnt = 1;  // the first round's range reduction runs as if rows had been added
  for (int i = 1; i <= zanspace.noutiter; ++i) {
    const RoundStart k = save(c);
    const Outcome o = round(c, i, cutoff, objlimit, k.value);
    if (o == Outcome::kDone) return;
    if (o == Outcome::kNextRound) continue;
    if (k.status != zanlpstatus::kOptimal) continue;
    if (c.status == zanlpstatus::kInfeasible) return;
    rollback(c, k);
    return;
  }
}
