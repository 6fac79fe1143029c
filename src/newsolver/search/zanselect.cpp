// Step 8 of the search loop: the node store's books, the global lower bound, the termination
// tests in their fixed order, the periodic progress line, the node-selection rule and the
// loading of the next node (with its children when it was branched).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/lp/zanrowmngt.h"
#include "newsolver/reduce/zanbound.h"
#include "newsolver/search/zanloop.h"
#include "newsolver/search/zanpack.h"
#include "newsolver/search/zansearch.h"

namespace {

constexpr const char* kReportLine =
    " in zanmain: internal error of the node store; please report it with the model file";
// Status (time file and exit) of a run ended by an internal consistency failure.
constexpr int kInternalStopStatus = static_cast<int>(zanstatus::kStopped);

// The candidates of the node selection (least bound, largest violation, newest node) from
// the heaps, the two least bounds, and the global lower bound: the least open bound, at most
// the incumbent and the least bound of the nodes the deletion tests fathomed; a killed search
// closes every node at the incumbent.
void books(ZanLoop& L, ZanLoopCandidates& c) {
  ZanSpace& s = zanspace;
  double bestkey = 0, violkey = 0, newkey = 0;
  zanupdatetreeheaps_(L.blk, c.bestnode, c.violnode, c.newnode, bestkey, violkey, newkey);
  c.violblk = c.newblk = L.blk;
  s.zlbest = bestkey;
  zanbesttwo_(L.blk, s.numblks, c.bestnode, c.bestblk, s.zlbest, L.zlsecond, s.zub);
  double bound = s.zlbest;
  if (s.killall != 0) {
    s.opennodes = 0;
    L.zlsecond = s.zub;
    s.validlb = s.zub;
    bound = s.zub;
  }
  s.zlbest = std::fmin(std::fmin(bound, *L.zbest), L.delmin);
  const double target = zanzubreduce_(s.zub, s.cutoff, s.epsr, s.epsa, s.epsred);
  s.validlb = std::fmax(s.validlb, std::fmin(s.zlbest, target));
}

// The termination tests in their order (no open node or enough points found, iteration
// limit, time, heuristic rule), with the progress line before the last; true when the status
// is set.
bool terminated(ZanLoop& L, const ZanLoopCandidates& c) {
  ZanSpace& s = zanspace;
  if (s.opennodes == 0 || s.numsolfound == s.firstfeas) {
    zanloopstatus(L, zanstatus::kNormal);
    return true;
  }
  if (c.bestnode == -1) {
    zanio::writefree(zanio::kScreen, {"bestnode, bestblk =", c.bestnode, c.bestblk});
    zanio::write(zanio::kScreen, "(a)", {kReportLine});
    zanloopinternalstop(*L.xbest, *L.zbest);
  }
  if (s.itera == s.maxiter) {
    zanloopstatus(L, zanstatus::kIterLimit);
    return true;
  }
  if (zantimeleft_() <= 0) {
    zanloopstatus(L, zanstatus::kTimeLimit);
    return true;
  }
  if (s.prfreq >= 1 && s.iiscall == 0 && (L.nodeid == 1 || s.itera % s.prfreq == 0))
    zanwrite_(L.n, s.nodememmax, s.zlbest, s.zub, s.zubreduce, s.nodeopt, s.itera, s.opennodes, 1);
  if (zandeltaterm_(s.nodeopt, s.zub) != 0) {
    zanloopstatus(L, zanstatus::kHeuristic);
    return true;
  }
  return false;
}

// The selected node's bound, level, box, parent decision and relaxation value from its slot.
void load(ZanLoop& L) {
  ZanSpace& s = zanspace;
  zanblock& b = zanloopblock(L.blk);
  L.zlbnode = zanheapvalue2_(b.lowerheap, b.lowerindex, L.node);
  L.nodelevel = b.level(L.node);
  L.zlsecond = std::max(L.zlsecond, L.zlbnode);
  zanloopunpack(L, L.node, L.blk);
  L.brvarcomp = b.brvarcomp(L.node);
  L.brpoint = b.brpoint(L.node);
  L.lastlp = b.lastlp(L.node);
  if (s.douprel < 0 && b.zubarray.size() >= L.node) L.zubnode = b.zubarray(L.node);
  if (s.dolifo == 1)
    L.nodeid = -static_cast<int>(zanheapvalue2_(b.lifoheap, b.lifoindex, L.node));
}

}  // namespace

void zanmininf_(int cb, int numblks, int& node, int& blk) {
  blk = cb;
  if (numblks == 1) return;
  const int top = zanheapfindmin_(zanbbb.bbtviolaheap);
  if (top == -1) return;
  blk = top;
  node = zanheapfindmin_(zanloopblock(top).violaheap);
}

void zanloopselect(const ZanLoopCandidates& c, int nodesel, int itera, int maxsub,
                   int opennodes, int numbranch, int numblks, int maxnumblks, int& node,
                   int& blk, bool& forced) {
  forced = false;
  const auto pick = [&](int k, int b) { node = k, blk = b; };
  switch (nodesel) {
    case 1: return pick(c.bestnode, c.bestblk);
    case 2: return pick(c.newnode, c.newblk);
    case 3: return pick(c.violnode, c.violblk);
    default: break;
  }
  if (maxsub - opennodes > numbranch || numblks != std::max(1, maxnumblks)) {
    if (itera % 2 != 0) return pick(c.violnode, c.violblk);
    return pick(c.bestnode, c.bestblk);
  }
  forced = true;
  pick(c.newnode, c.newblk);
}

void zanloopinternalstop(const Array1<double>& xbest, double zbest) {
  ZanSpace& s = zanspace;
  if (s.times > 0) {
    zangettimes_(s.itera);
    double u = std::fmin(s.validub, s.zub) + s.objadd;
    if (s.nodeopt == -3) u = s.infinity;
    zantimefileupdate_(kInternalStopStatus, s.n, s.norig, s.mref, s.morig,
                       s.validlb + s.objadd, u, s.itera, s.nodeopt, s.nodememmax);
  }
  if (s.nodeopt >= -2 && xbest.size() >= s.norig)
    zanwritesolutions_(s.norig, s.numprint, s.maximize, s.numsol, xbest, zbest, s.objadd);
  zanio::close(zanio::kSummary);
  zanio::close(zanio::kResults);
  if (!s.optionsfile.blank()) std::remove(s.optionsfile.str().c_str());
  zanio::flushall();
  std::exit(kInternalStopStatus);
}

ZanNext zanloopfinish(ZanLoop& L) {
  ZanSpace& s = zanspace;
  StepTimer t(s.step8time);
  if (s.debug >= 30) zanio::writefree(s.dout, {">>> entered Step 8: finishing up iteration"});
  zanblock& cur = zanloopblock(L.blk);
  if (s.douprel < 0 && cur.zubarray.size() >= L.node) cur.zubarray(L.node) = L.zubnode;
  ZanLoopCandidates c;
  books(L, c);
  if (terminated(L, c)) return ZanNext::kReturn;
  if (s.baskp >= 1 && s.baslen > 0) zannodeend_(zanslotwords(cur.bases, L.node, s.baslen));
  if (s.doviola == 1) zanmininf_(L.blk, s.numblks, c.violnode, c.violblk);
  if (s.dolifo == 1) zannewest_(L.blk, s.numblks, c.newnode, c.newblk);
  bool forced = false;
  int node = -1, blk = L.blk;
  zanloopselect(c, s.nodesel, s.itera, L.maxsub, s.opennodes, s.numbranch, s.numblks,
                s.maxnumblks, node, blk, forced);
  if (forced && L.forcedperiod >= 1 && s.itera % L.forcedperiod == 0) {
    zanio::writefree(zanio::kScreen, {"Not enough memory: forced to do LIFO."});
    zanio::writefree(zanio::kScreen, {"Increase physical memory to speed-up convergence."});
  }
  if (node == -1) {
    zanio::writefree(zanio::kScreen,
                     {"itera, node, blk, maxnumblks =", s.itera, node, blk, s.maxnumblks});
    zanio::write(zanio::kScreen, "(a)", {kReportLine});
    zanloopinternalstop(*L.xbest, *L.zbest);
  }
  L.node = node, L.blk = blk;
  load(L);
  const int brvar = zanloopblock(blk).brvar(node);
  t.stop();
  if (s.kerberos == 1) s.watchdog = 0;
  L.nodealive = 1;
  if (brvar > 0) return zanloopchildren(L);
  if (brvar == 0) zanio::writefree(zanio::kScreen, {"brvarnode zero at node", node});
  return ZanNext::kGrab;
}

namespace {
const ZanLoop* runningloop = nullptr;
}  // namespace

ZanRunningLoop::ZanRunningLoop(const ZanLoop& L) { runningloop = &L; }
ZanRunningLoop::~ZanRunningLoop() { runningloop = nullptr; }

void zansearchinternalstop() {
  if (runningloop != nullptr) zanloopinternalstop(*runningloop->xbest, *runningloop->zbest);
  zanloopinternalstop(Array1<double>{}, zanspace.infinity);
}
