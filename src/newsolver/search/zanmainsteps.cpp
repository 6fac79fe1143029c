// One pass over a node: its start, Step 3 (range reduction and probing with coefficient
// reduction) and Step 4 (lower bounding, candidate points, deletion and postponement
// tests), with the loop's point acceptance and its hook-1 call.
#include <algorithm>
#include <cmath>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zandel.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/local/zanheur.h"
#include "newsolver/lp/zanlowerbound.h"
#include "newsolver/reduce/zanbound.h"
#include "newsolver/reduce/zanreduce.h"
#include "newsolver/search/zanhooks.h"
#include "newsolver/search/zanloop.h"
#include "newsolver/search/zannodecheck.h"
#include "newsolver/search/zansearch.h"

namespace {

// Result of the last probing with coefficient reduction that ran; kept between calls and
// between searches.
int successpreprobe = 0;

void trace(const char* text) {
  if (zanspace.debug >= 30) zanio::writefree(zanspace.dout, {text});
}

// The time and heuristic-termination tests after a hook; true when the search ends.
bool limitReached(const ZanLoop& L) {
  ZanSpace& s = zanspace;
  if (zantimeleft_() <= 0) {
    zanloopstatus(L, zanstatus::kTimeLimit);
    return true;
  }
  if (zandeltaterm_(s.nodeopt, s.zub) != 0) {
    zanloopstatus(L, zanstatus::kHeuristic);
    return true;
  }
  return false;
}

void passStart(ZanLoop& L) {
  ZanSpace& s = zanspace;
  L.lbpoint = 0;
  L.nodepass += 1;
  L.newincumbent = 0;
  L.zlbpass = L.zlbnode;
  s.usednlpinuser2 = 0;
  L.skipmarg = 0;
  if (s.debug >= 30) {
    zanio::write(s.dout, "(' >>> ', a, t35, i10)", {"nodepass     = ", L.nodepass});
    zanlooptracebounds(L);
  }
  zanisalive_(1);
}

// Step 3: range reduction, then probing with coefficient reduction, of the node box; kPass
// hands over to Step 4.
ZanNext preprocess(ZanLoop& L) {
  ZanSpace& s = zanspace;
  StepTimer t(s.step3time);
  trace(">>> entered Step 3: preprocessing");
  const int r = zanloophook1(L, L.zubreducenode);
  if (r == zanreducestatus::kInfeasible) {
    zanloopfathom(L);
    return ZanNext::kFinish;
  }
  if (s.ppdo >= 1 || s.numredelems >= 1) {
    {
      StepTimer p(s.preprobetime);
      zanpcr_(s.ylo, s.yup, L.n, L.nodeid, successpreprobe, *L.xlo, *L.xup, L.nodelevel, 0,
              L.zubnode);
    }
    if (limitReached(L)) return ZanNext::kReturn;
  }
  if (r + successpreprobe == 0) return ZanNext::kPass;
  if (zaninf_(s.ylo, s.yup, L.n) != 0) {
    zanloopfathom(L);
    return ZanNext::kFinish;
  }
  zanlooppack(L, L.node, L.blk);
  if (L.nodelevel == 0) {
    for (int i = 1; i <= L.n; ++i) s.xlopres(i) = s.ylo(i), s.xuppres(i) = s.yup(i);
  }
  return ZanNext::kPass;
}

void callHook2(ZanLoop& L) {
  ZanSpace& s = zanspace;
  int tightened = 0;
  zandeb2in_(s.ylo, s.yup, L.n, s.debug, s.dout);
  {
    StepTimer t(s.reltime);
    zanuser2_(s.ylo, s.yup, s.ylevel, s.xlevel, *L.xbest, L.lbpoint, zanloopuserdata(L), L.zlbrelax,
              L.lpobj, *L.xlo, *L.xup, L.zlsecond, s.zub, L.ubnode, L.periodic, L.mipsolved,
              s.marg, L.n, s.numint, s.norig, s.margloc, s.piloc, L.lbstatus, 0, 0, 0.0, s.pobj,
              s.debug, s.dout, tightened, L.nodepass, L.firstlp, L.lastlpnode, L.parentbrvar,
              L.brvarcomp, L.brpoint, L.lastlp, 0, 0, s.numleftopen, s.numrightopen, 0,
              L.nodelevel, L.nodeid, L.parentid, L.zubreducenode, L.zubnode, L.feasknown,
              s.itera);
  }
  zandeb2out_(s.ylo, s.yup, s.ylevel, s.marg, L.zlbrelax, L.n, L.lbstatus, s.debug, s.dout);
}

// With debug on: warnings when the relaxation point leaves the box by 1e-4 or more, and when
// the node's relaxation value falls more than 1e-6 below the bound it inherited.
void diagnostics(const ZanLoop& L) {
  const ZanSpace& s = zanspace;
  if (s.debug < 1) return;
  double v = 0;
  for (int i = 1; i <= L.n; ++i)
    v = std::max({v, s.ylo(i) - s.ylevel(i), s.ylevel(i) - s.yup(i)});
  constexpr const char* kOutside = ">>> relaxation solution is outside bounds at iteration";
  if (v >= 1e-4) {
    zanio::writefree(zanio::kScreen, {kOutside, s.itera, " by ", v});
    zanio::writefree(zanio::kScreen, {">>> continue running at your own risk."});
    if (s.dout >= 1) {
      zanio::writefree(s.dout, {kOutside, s.itera, " by ", v});
      zanio::writefree(s.dout, {">>> for the following variables (i, lo, level, up)"});
      for (int i = 1; i <= L.n; ++i)
        if (s.ylevel(i) < s.ylo(i) - 1e-6 || s.ylevel(i) > s.yup(i) + 1e-6)
          zanio::writefree(s.dout, {">>> not in", i, s.ylo(i), s.ylevel(i), s.yup(i)});
      zanio::writefree(s.dout, {">>> continue running at your own risk"});
    }
  }
  if (!(L.zlbnode - 1e-6 > L.zlbrelax)) return;
  for (const int u : {static_cast<int>(zanio::kScreen), s.dout}) {
    if (u != zanio::kScreen && s.dout < 1) continue;
    zanio::writefree(u, {">>> lower bounding sequence is not monotonic"});
    zanio::writefree(
        u, {">>> at iteration ", s.itera, " lower bounds of current and parent node are:"});
    zanio::writefree(u, {"    ", L.zlbrelax, L.zlbnode});
    zanio::writefree(u, {">>> continue running at your own risk."});
  }
}

// The three deletion tests: the bound reaches the incumbent within the tolerances, the box is
// a point in the original variables, or (when several solutions are collected) the box lies
// within isoltol of a stored point that its bound cannot beat.
bool deletable(const ZanLoop& L) {
  const ZanSpace& s = zanspace;
  return zandel_(L.zlbnode, s.zub, s.cutoff, s.epsa, s.epsr) != 0 ||
         zanisapoint_(s.ylo, s.yup, s.norig, s.nodeboxtol) != 0 ||
         zandelbyisol_(s.ylo, s.yup, L.zlbnode, *L.zbest, s.solutions, s.solpoolheap,
                       s.solindex) != 0;
}

// A point-sized box is dropped after its pass, whatever its bound. One that no feasible point
// settled (its midpoint failed, so the relaxation bounded it) keeps its bound in pointlb: the
// search's proof holds only once the incumbent comes within the tolerances of it.
void notesettledpoint(const ZanLoop& L) {
  ZanSpace& s = zanspace;
  if (zanisapoint_(s.ylo, s.yup, s.norig, s.nodeboxtol) == 0) return;
  if (zandel_(L.zlbnode, s.zub, s.cutoff, s.epsa, s.epsr) != 0) return;
  s.pointlb = std::min(s.pointlb, L.zlbnode);
}

bool nodeDone(const ZanLoop& L) {
  const ZanSpace& s = zanspace;
  return L.nodealive == 0 || s.opennodes == 0 || s.numsolfound == s.firstfeas;
}

// The rest of Step 4 once the relaxation was solved (kSolved or kPostponed): root marginals,
// the warnings, the log header, the node's bound, the deletion tests, the heaps' keys and the
// postponement test.
ZanNext boundSolved(ZanLoop& L, StepTimer& t) {
  ZanSpace& s = zanspace;
  L.skipmarg = 0;
  L.lpobj = L.zlbrelax;
  if (L.nodelevel == 0 && s.rtmdo) {
    zansetrtmarg_(s.ylo, s.yup, s.ylevel, s.marg, L.n, s.numrtmarg, 1e-6, 1e-6);
    s.rtzub = s.zub;
    s.rtdualobj = L.lpobj;
  }
  diagnostics(L);
  if (s.prfreq >= 1 && L.headerdone == 0 && s.iiscall == 0) {
    t.pause();
    zanwrite_(L.n, s.nodememmax, s.zlbest, s.zub, s.zubreduce, s.nodeopt, s.itera, s.opennodes, 1);
    L.headerdone = 1;
    t.resume();
  }
  L.zlbnode = std::max(L.zlbnode, L.zlbrelax);
  if (L.nodeid == 1) s.zlbest = L.zlbnode;
  if (deletable(L)) {
    L.delmin = std::min(L.delmin, L.zlbnode);
    notesettledpoint(L);
    zanloopfathom(L);
    return ZanNext::kFinish;
  }
  zanblock& b = zanloopblock(L.blk);
  (void)zanheapupdate2_(b.lowerheap, b.lowerindex, L.node, L.zlbnode);
  (void)zanheapupdate2_(b.upperheap, b.upperindex, L.node, -L.zlbnode);
  if (L.lbstatus == zanlbstatus::kPostponed) {
    trace(">>> user has requested current node be postponed");
  } else if (zanlooppostpone(L)) {
    trace(">>> current lower bound exceeds second best");
    trace(">>> this node will be postponed");
    L.lbstatus = zanlbstatus::kPostponed;
  }
  return ZanNext::kUpper;
}

}  // namespace

int zanloophook1(ZanLoop& L, double bound) {
  ZanSpace& s = zanspace;
  int r = 0, infeasible = 0;
  zandeb1in_(s.ylo, s.yup, bound, L.n, s.debug, s.dout);
  {
    StepTimer t(s.tighttime);
    zanuser1_(s.ylo, s.yup, bound, zanloopuserdata(L), L.n, r, 0, L.nodelevel, *L.xlo, *L.xup,
              infeasible);
  }
  zandeb1out_(s.ylo, s.yup, L.n, r, s.debug, s.dout);
  if (L.nodelevel == 0) *L.rootred = infeasible;
  return r;
}

int zanloopaccept(ZanLoop& L, Array1<double>& x, int gotdual) {
  ZanSpace& s = zanspace;
  int isfeas = 0;
  zanuser73update_(*L.xlo, *L.xup, x, L.n, s.norig, *L.vardual, *L.rowdual, L.nrows, s.margloc,
                   s.piloc, gotdual, isfeas, *L.xbest, s.zlbest, s.zub, s.zubreduce, *L.zbest,
                   L.zubnode, L.zubreducenode, s.opennodes, s.nodememmax, s.itera, L.acceptdelta,
                   L.delmin, L.nodealive, L.feasknown, L.newincumbent, L.freenode, L.freeblk,
                   L.node, L.blk, s.numblks, L.headerdone, s.nodeopt, s.numsolfound, s.solutions,
                   s.solpoolheap, s.solindex, 0);
  return isfeas;
}

bool zanlooppostpone(const ZanLoop& L) {
  const ZanSpace& s = zanspace;
  if (s.dopostpone != 1 || s.opennodes < 2) return false;
  if (L.zlbnode > L.zlsecond + s.postabstol) return true;
  return std::fabs(L.zlsecond) >= 1e-6 &&
         L.zlbnode - L.zlsecond > std::fabs(L.zlsecond) * s.postreltol;
}

ZanNext zanlooppass(ZanLoop& L) {
  passStart(L);
  if (zanspace.tdo != 0) {
    const ZanNext next = preprocess(L);
    if (next != ZanNext::kPass) return next;
  }
  return zanlooplower(L);
}

ZanNext zanlooplower(ZanLoop& L) {
  ZanSpace& s = zanspace;
  trace(">>> entered Step 4: lower bounding");
  StepTimer t(s.step4time);
  L.zlbrelax = L.zlbnode;
  for (int i = 1; i <= L.n; ++i) s.ylevel(i) = std::min(std::max(s.ylevel(i), s.ylo(i)), s.yup(i));
  s.thislpisunsafe = 0;
  const bool safelp = s.safelp;
  s.safelp = L.nodesafelp != 0;
  // With the checks switched off for the node, its LP bounds still come from the prices.
  s.uncheckednode = safelp && !s.safelp ? 1 : 0;
  callHook2(L);
  s.uncheckednode = 0;
  if (L.lbstatus == zanlbstatus::kInfeasible && L.mipsolved != 0) {
    s.numinfmip += 1;
    if (s.mipignoreinfeas) {
      L.lbstatus = zanlbstatus::kFailed;
      L.zlbrelax = L.lpobj = -s.infinity;
      s.numinfmipign += 1;
    }
  }
  if (zannodeobserver != nullptr) zanloopnodecheck(L);
  if (L.nodelevel == 0) s.rtlbnd = L.lpobj;
  s.safelp = safelp;
  L.lpunsafe = s.thislpisunsafe;
  if (limitReached(L)) return ZanNext::kReturn;
  if (-s.infinity < L.ubnode && L.ubnode < s.infinity) {
    L.ubnode += std::max(s.epsa, std::fabs(L.ubnode) * s.epsr) + s.contol;
    L.zubnode = std::min(L.zubnode, L.ubnode);
    L.zubreducenode = zanzubreduce_(L.zubnode, s.cutoff, s.epsr, s.epsa, s.epsred);
  }
  if (L.lbpoint == 1) {
    t.pause();
    L.lbpoint = zanloopaccept(L, s.xlevel, s.gotdual);
    t.resume();
  }
  if (nodeDone(L)) return ZanNext::kFinish;
  // Acceptance completes a feasible point's auxiliaries in place; the relaxation's solution
  // stays as it is for the marginals-based reduction and the branching rule that read it.
  L.candidate = s.ylevel;   // reuses the array of earlier passes
  t.pause();
  L.lastfeas = zanloopaccept(L, L.candidate, 0);
  t.resume();
  if (s.nodeopt >= -1 && s.gotray != 0 &&
      (s.ismilp != 0 || (s.nncon == 0 && s.missingbounds == 0))) {
    zanunboundedterminate_(*L.status, 1);
    s.killall = 1;
    return ZanNext::kFinish;
  }
  if (nodeDone(L)) return ZanNext::kFinish;
  if (L.lbstatus == zanlbstatus::kInfeasible) {
    if (s.mipcall && zanmipdecision_(L.zlbpass, L.firstlp, L.mipsolved, L.skipmarg, L.lbstatus))
      return ZanNext::kPass;
    zanloopfathom(L);
    return ZanNext::kFinish;
  }
  if (zanlbstatus::failed(L.lbstatus)) {
    L.skipmarg = 1;
    return ZanNext::kUpper;
  }
  return boundSolved(L, t);
}
