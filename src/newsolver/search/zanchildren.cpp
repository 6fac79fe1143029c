// Step 7, the branching decision of a node, and the lazy creation of its two children when
// the node is selected again: the first child takes over the parent's slot, the second a
// free slot, a never-used slot of the newest block or a new block.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "newsolver/core/zandel.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/local/zanheur.h"
#include "newsolver/lp/zanlowerbound.h"
#include "newsolver/reduce/zanbound.h"
#include "newsolver/search/zanbranch.h"
#include "newsolver/search/zancollapse.h"
#include "newsolver/search/zanloop.h"
#include "newsolver/search/zanpack.h"
#include "newsolver/search/zansearch.h"

namespace {

constexpr int kMaxPointRepeats = 8;
// Share of the width within which a continuous point counts as too close to a bound, and
// the share of the way to the midpoint by which it is moved.
constexpr double kNearBound = 0.01;
constexpr double kTowardsMid = 0.02;
constexpr double kWideRange = 1e10;
// Share of the width the incumbent's coordinate must keep from both bounds to be used.
constexpr double kIncumbentMargin = 0.1;

void trace(int debug, int dout, const char* text) {
  if (debug >= 30) zanio::writefree(dout, {text});
}

// A split at p leaves both children of [lo, up] strictly smaller, by more than rounding.
bool meaningfullyInside(double p, double lo, double up) {
  const auto margin = [p](double b) { return 1e-9 * std::max({1.0, std::fabs(b), std::fabs(p)}); };
  return p - lo > margin(lo) && up - p > margin(up);
}

// A point strictly inside [lo, up]: near the finite end of a one-signed range, 0 in a range
// around 0, else the midpoint.
double insidePoint(double lo, double up) {
  const double mid = (lo + up) / 2;
  double p = mid;
  if (lo >= 0) p = std::min(std::max(10 * lo, 10.0), mid);
  else if (up <= 0) p = std::max(std::min(10 * up, -10.0), mid);
  else if (meaningfullyInside(0.0, lo, up)) p = 0.0;
  return meaningfullyInside(p, lo, up) ? p : mid;
}

void callViola(ZanLoop& L, double& p, int& v, int& w) {
  ZanSpace& s = zanspace;
  zanblock& b = zanloopblock(L.blk);
  int fixedcharge = 0, bropen = 0;
  zanviola_(s.ylo, s.ylevel, s.yup, zanloopuserdata(L), s.marg, L.nodelevel, p, L.n, s.numint,
            s.numbranch, v, w, fixedcharge, bropen, s.brvarstra, s.brptstra, s.convexratio,
            s.writebranch, 0, 0, s.numleftopen, s.numrightopen, s.debug, s.dout, -s.infinity,
            L.nodeviola, s.doviola, b.violaheap, b.violaindex, L.node);
}

// The incumbent may serve as branching point: known, allowed, and inside the box.
bool incumbentUsable(const ZanLoop& L) {
  const ZanSpace& s = zanspace;
  if (L.feasknown == 0 || s.modbrpt == 0) return false;
  const Array1<double>& x = *L.xbest;
  for (int i = 1; i <= s.norig; ++i)
    if (!(s.ylo(i) - 1e-6 < x(i) && x(i) < s.yup(i) + 1e-6)) return false;
  return true;
}

// The cases settled before the branching rule, in this order: a box that is a point in the
// original variables gets another pass; a postponed node other than the root goes back to the
// store; a box that is a point in the branching variables repeats its pass (at most
// kMaxPointRepeats times) when postprocessing asked for a repeat; the first node to get here
// answers the missing-bound test; and such a point box is fathomed when the deletion test
// closes it. kBranch goes on to the rule.
ZanNext beforeRule(ZanLoop& L) {
  ZanSpace& s = zanspace;
  if (zanisapoint_(s.ylo, s.yup, s.norig, s.nodeboxtol) != 0) return ZanNext::kPass;
  zanblock& b = zanloopblock(L.blk);
  if (L.lbstatus == zanlbstatus::kPostponed && L.nodeid != 1) {
    trace(s.debug, s.dout, ">>> this node is postponed at the end of postprocessing");
    b.brvar(L.node) = -std::abs(b.brvar(L.node));
    return ZanNext::kFinish;
  }
  const bool point = zanisapoint_(s.ylo, s.yup, s.numbranch, s.nodeboxtol) != 0;
  if (point && L.pointrepeats < kMaxPointRepeats && L.repeatwish != 0) {
    L.pointrepeats += 1;
    return ZanNext::kPass;
  }
  if (L.missdone == 0 && s.missbounds == 1) {
    L.missdone = 1;
    if (!zanlbstatus::failed(L.lbstatus) && L.zlbrelax > -s.infinity) {
      s.missingbounds = 0;
    } else {
      zanmissingbnds_(s.ylo, s.yup);
      if (s.autobounds == 1 && s.missingbounds >= 1) return ZanNext::kPass;
    }
  }
  if (point && s.numsol != 1 && zandel_(L.zlbnode, *L.zbest, s.cutoff, s.epsa, s.epsr) != 0) {
    zanloopfathom(L);
    return ZanNext::kFinish;
  }
  return ZanNext::kBranch;
}

void traceDecision(int v, int w, double p) {
  const ZanSpace& s = zanspace;
  if (s.debug < 30) return;
  if (w == 0) zanio::writefree(s.dout, {"branching on variable", v});
  else zanio::writefree(s.dout, {"branching on variables", v, " and complement", w});
  zanio::writefree(s.dout, {"branching at point", p});
}

void traceChildren(const ZanLoop& L, int v, int w, double p, double lastlp) {
  const ZanSpace& s = zanspace;
  if (s.debug < 30) return;
  const std::pair<const char*, int> ints[] = {
      {"node selected for branching = ", L.node}, {"nodeid for this node is     = ", L.nodeid},
      {"blk selected for branching  = ", L.blk},  {"branching variable          = ", v},
      {"complementary branching var = ", w}};
  for (const auto& [label, k] : ints) zanio::writefree(s.dout, {label, k});
  zanio::writefree(s.dout, {"branching point             = ", p});
  zanio::writefree(s.dout, {"parent last LP              = ", lastlp});
}

// A slot for the second child: a freed one, a never-used one of the newest block, or the
// first of a new block; false with the node-limit status when the node store is full.
bool secondSlot(ZanLoop& L, int newid, int& slot, int& blk) {
  ZanSpace& s = zanspace;
  if (L.freenode != 0) {
    slot = L.freenode, blk = L.freeblk;
    const zanblock& f = zanloopblock(blk);
    L.freenode = f.nextnode(slot), L.freeblk = f.nextblk(slot);
    return true;
  }
  if (L.nextslot <= L.maxsub) {
    slot = L.nextslot++, blk = s.numblks;
    return true;
  }
  if (s.numblks >= std::max(1, s.maxnumblks) || zanchksizebbb_(L.wbnd, L.wlop, L.wrop) != 0) {
    zanloopstatus(L, zanstatus::kNodeLimit);
    return false;
  }
  blk = s.numblks;
  slot = 1;
  L.nextslot = 2;
  (void)zanheapinsert_(zanbbb.bbtlowerheap, blk, L.zlbnode, &zanbbb.bbtlowerindex);
  if (s.doviola == 1)
    (void)zanheapinsert_(zanbbb.bbtviolaheap, blk, L.nodeviola, &zanbbb.bbtviolaindex);
  if (s.dolifo == 1)
    (void)zanheapinsert_(zanbbb.bbtlifoheap, blk, -static_cast<double>(newid),
                         &zanbbb.bbtlifoindex);
  return true;
}

// The second child's records from the parent: its basis and user data words, the branching
// decision it stems from, the parent's relaxation value and the count of unsafe LPs.
void copyRecords(ZanLoop& L, int slot, int blk, int v, int w, double p) {
  ZanSpace& s = zanspace;
  zanblock& parent = zanloopblock(L.blk);
  zanblock& child = zanloopblock(blk);
  if (s.baskp >= 1 && s.baslen > 0) {
    const long a = static_cast<long>(slot - 1) * s.baslen;
    const long c = static_cast<long>(L.node - 1) * s.baslen;
    if (a < 0 || c < 0 || a > INT32_MAX || c > INT32_MAX) {
      s.baskp = 0;
    } else {
      std::memcpy(zanslotwords(child.bases, slot, s.baslen),
                  zanslotwords(parent.bases, L.node, s.baslen),
                  sizeof(double) * static_cast<std::size_t>(s.baslen));
    }
  }
  if (s.usave >= 1)
    std::memcpy(zanslotwords(child.user, slot, s.usave), zanslotwords(parent.user, L.node, s.usave),
                sizeof(double) * static_cast<std::size_t>(s.usave));
  child.brvar(slot) = -v;
  child.brvarcomp(slot) = w;
  child.brpoint(slot) = p;
  child.lastlp(slot) = parent.lastlp(L.node);
  if (L.lpunsafe != 0) parent.unsafelp(L.node) += 1;
  child.unsafelp(slot) = parent.unsafelp(L.node);
}

// The corrections of a continuous variable's branching point: in a range narrower than 1e10,
// a point within 1% of the width from a bound moves 2% of the way to the midpoint; the
// incumbent's coordinate replaces it when usable and 10% of the width inside both bounds.
double continuousPoint(double p, double lo, double up, bool useincumbent, double incumbent,
                       int debug, int dout) {
  const double width = up - lo, mid = (lo + up) / 2;
  if (width < kWideRange && std::min(p - lo, up - p) <= kNearBound * width) {
    p = (1 - kTowardsMid) * p + kTowardsMid * mid;
    trace(debug, dout, ">>> returned branching point is too close to boundary.");
    trace(debug, dout, ">>> we will branch closer to mid point");
  }
  if (useincumbent && incumbent - lo > kIncumbentMargin * width &&
      up - incumbent > kIncumbentMargin * width && lo + 1e-6 < incumbent &&
      incumbent < up - 1e-6) {
    p = incumbent;
    trace(debug, dout, "best known solution is inside the box");
    trace(debug, dout, "it will be used for branching");
  }
  return p;
}

}  // namespace

double zanloopbranchpoint(int v, double p, double lo, double up, bool useincumbent,
                          double incumbent, int debug, int dout) {
  const ZanSpace& s = zanspace;
  if (v <= s.numint) {
    if (p - std::floor(p) <= 0.1) p = std::floor(p) + 0.5;
    if (std::ceil(p) - p <= 0.1) p = std::ceil(p) - 0.5;
  }
  const double mid = (lo + up) / 2;
  if (std::fabs(lo) < s.infinity && std::fabs(up) < s.infinity && (p < lo || p > up)) {
    p = mid;
    trace(debug, dout, ">>> returned branching point was outside the box");
    trace(debug, dout, ">>> we will use bisection instead");
  }
  const double width = up - lo;
  if (v > s.numint) p = continuousPoint(p, lo, up, useincumbent, incumbent, debug, dout);
  // A point outside the box, or at or next to a bound of a very wide range, would leave one
  // child as large as the parent (or empty), and the search would not progress.
  if (width > 0 && !meaningfullyInside(p, lo, up)) p = insidePoint(lo, up);
  return p;
}

ZanNext zanloopbranch(ZanLoop& L) {
  ZanSpace& s = zanspace;
  trace(s.debug, s.dout, ">>> entered Step 7: branching decisions");
  const ZanNext special = beforeRule(L);
  if (special != ZanNext::kBranch) return special;
  StepTimer t(s.step7time);
  double p = 0;
  int v = 0, w = 0;
  callViola(L, p, v, w);
  if (v == 0) {
    if (zanisapoint_(s.ylo, s.yup, L.n, s.nodeboxtol) != 0)
      zancontractpoint_(s.ylo, s.yup, L.n, s.norig);
    for (int i = 1; i <= L.n; ++i) s.ylevel(i) = (s.ylo(i) + s.yup(i)) / 2;
    callViola(L, p, v, w);
    if (v == 0) {
      zanloopstatus(L, zanstatus::kSensitive);
      trace(s.debug, s.dout, ">>> zanstatus = 5 in zanmain");
      return ZanNext::kReturn;
    }
  }
  if (w == 0) {
    p = zanloopbranchpoint(v, p, s.ylo(v), s.yup(v), incumbentUsable(L), (*L.xbest)(v),
                           s.debug, s.dout);
    s.ylevel(v) = p;
  }
  traceDecision(v, w, p);
  zanblock& b = zanloopblock(L.blk);
  b.brvar(L.node) = v;
  b.brvarcomp(L.node) = w;
  b.brpoint(L.node) = p;
  b.lastlp(L.node) = L.lastlpnode;
  return ZanNext::kFinish;
}

ZanNext zanloopchildren(ZanLoop& L) {
  ZanSpace& s = zanspace;
  zanblock& b = zanloopblock(L.blk);
  const int v = b.brvar(L.node), w = b.brvarcomp(L.node);
  const double p = b.brpoint(L.node);
  traceChildren(L, v, w, p, b.lastlp(L.node));
  const int firstid = L.idcounter + 1, parentid = L.nodeid;
  if (s.dolifo == 1)
    (void)zanheapupdate2_(b.lifoheap, b.lifoindex, L.node, -static_cast<double>(firstid));
  L.nodelevel += 1;
  b.level(L.node) = L.nodelevel;
  b.parentid(L.node) = parentid;
  const double keep = w == 0 ? s.yup(v) : s.ylo(v);
  const double keepup = s.yup(v);
  if (w == 0) s.yup(v) = p;
  else s.ylo(v) = s.yup(v) = 0;
  zanlooppack(L, L.node, L.blk);
  if (w == 0) s.yup(v) = keep;
  else s.ylo(v) = keep, s.yup(v) = keepup;
  b.brvar(L.node) = -v;
  int slot = 0, blk = 0;
  if (!secondSlot(L, firstid + 1, slot, blk)) return ZanNext::kReturn;
  L.idcounter += 2;
  const int secondid = L.idcounter;
  zanblock& c = zanloopblock(blk);
  zancreateheapnode_(slot, {1, &c.lowerheap, &c.lowerindex, L.zlbnode},
                     {1, &c.upperheap, &c.upperindex, -L.zlbnode},
                     {s.doviola == 1 ? 1 : 0, &c.violaheap, &c.violaindex, L.nodeviola},
                     {s.dolifo == 1 ? 1 : 0, &c.lifoheap, &c.lifoindex,
                      -static_cast<double>(secondid)});
  if (s.numblks >= 2) {
    int s1 = 0, s2 = 0, s3 = 0;
    double k1 = 0, k2 = 0, k3 = 0;
    zanupdatetreeheaps_(blk, s1, s2, s3, k1, k2, k3);
  }
  c.level(slot) = L.nodelevel;
  c.parentid(slot) = parentid;
  const double keeplo = s.ylo(w == 0 ? v : w), keephi = s.yup(w == 0 ? v : w);
  if (w == 0) s.ylo(v) = p;
  else s.ylo(w) = s.yup(w) = 0;
  zanlooppack(L, slot, blk);
  s.ylo(w == 0 ? v : w) = keeplo;
  s.yup(w == 0 ? v : w) = keephi;
  L.nodeid = firstid;
  if (s.douprel < 0 && c.zubarray.size() >= slot) c.zubarray(slot) = L.zubnode;
  s.opennodes += 1;
  s.nodememmax = std::max(s.nodememmax, s.opennodes);
  copyRecords(L, slot, blk, v, w, p);
  return ZanNext::kGrab;
}
