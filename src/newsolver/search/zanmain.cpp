// The branch-and-reduce search: the driver over the eight steps per node, Step 1 (start
// point, log header, root node) and Step 2 (restore the selected node).
#include <algorithm>
#include <cmath>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanentry.h"
#include "newsolver/core/zanfrontendhooks.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/lp/zanlowerbound.h"
#include "newsolver/lp/zanrowmngt.h"
#include "newsolver/reduce/zanbound.h"
#include "newsolver/reduce/zanreduce.h"
#include "newsolver/search/zanhooks.h"
#include "newsolver/search/zanloop.h"
#include "newsolver/search/zanpack.h"
#include "newsolver/search/zansearch.h"

namespace {

constexpr const char* kIntLine = "(' >>> ', a, t35, i10, a, i10)";
constexpr const char* kRealLine = "(' >>> ', a, t35, g18.12)";
constexpr double kUnsetUserData = -99999;

// Inserts id into a heap, or re-keys it when it is in the heap already.
void upsert(zanheap& h, ZanHeapPos& pos, int id, double key) {
  // The size test runs first so that an index array too short for id is never read. Positions
  // count from 0, so one that is negative or at or beyond h.size means id is not in the heap and
  // gets inserted.
  if (pos.size() >= id && pos(id) >= 0 && pos(id) < h.size) {
    (void)zanheapupdate2_(h, pos, id, key);
  } else {
    (void)zanheapinsert_(h, id, key, &pos);
  }
}


void traceStart(const ZanLoop& L) {
  const ZanSpace& s = zanspace;
  if (s.debug >= 10) zanio::writefree(s.dout, {">>> entered zanmain"});
  if (s.debug >= 20) {
    zanio::write(s.dout, "(' >>>', t9, 'i', t20, a, t36, a, t52, a, t68, a)",
                 {"xlored", "xbest", "xupred"});
    for (int i = 1; i <= L.n; ++i)
      zanio::write(s.dout, "(' >>>', i5, 4(1x, g18.12))",
                   {i, s.xlopres(i), (*L.xbest)(i), s.xuppres(i)});
  }
  if (s.debug >= 30) zanio::writefree(s.dout, {">>> entered Step 1: initialization"});
}

// Part of Step 1: a starting point that is feasible and within the cutoff is reported as the
// first best point.
void startPoint(ZanLoop& L) {
  ZanSpace& s = zanspace;
  Array1<double>& x = *L.xbest;
  int feasible = 0;
  zandeb3in_(x, L.n, s.debug, s.dout);
  zanuser3_(*L.xlo, *L.xup, x, L.n, s.numint, feasible, s.debug, s.dout);
  zandeb3out_(feasible, s.debug, s.dout);
  // Any answer other than 1 discards the point before its objective is evaluated, leaving the
  // incumbent data untouched.
  if (feasible != 1) return;
  zanconintro_(x, L.n);
  double f = 0;
  zandeb7in_(x, L.n, s.debug, s.dout);
  zanuser7_(x, f, L.n, s.numint, s.debug, s.dout);
  zandeb7out_(f, s.debug, s.dout);
  // Written as a negated comparison so that a NaN objective is rejected too. With a cutoff of 5, a
  // value of 5.00000000005 still passes and 5.001 does not.
  if (!(f <= s.cutoff + 1e-10)) return;
  L.feasknown = 1;
  L.retighten = 1;
  if (*L.zbest > f) {
    *L.zbest = f;
    zanwritebfs_(L.n, s.itera, s.opennodes, s.nodememmax, s.zlbest, s.zub, f, x, *L.vardual,
                 *L.rowdual, L.nrows, 0, 1);
  }
  // Only with iiscall set does the point become the search's upper bound and count as a solution.
  // The max is needed because itera may still be negative here; zanloopinit raises it to 0 after
  // this call.
  if (s.iiscall != 0) {
    s.zub = f;
    s.nodeopt = std::max(s.itera, 0);
    s.numsolfound = 1;
  }
}

}  // namespace

// Builds node 1 in slot 1 of block 1 and enters it in the block's own heaps and in those of
// zanbbb. It runs after startPoint because the slot records s.zub, which that call may have
// changed.
void zanlooproot(ZanLoop& L) {
  ZanSpace& s = zanspace;
  zanblock& b = zanloopblock(1);
  if (b.user.size() >= 1) b.user(1) = kUnsetUserData;
  // Deleted nodes lower this by a minimum with their bound, so it has to start at infinity.
  L.delmin = s.infinity;
  L.nodeid = 1;
  L.freenode = L.freeblk = 0;
  s.nodememmax = std::max(s.nodememmax, 1);
  s.habstol = std::fabs(s.habstol);
  // The upper heap holds the negated bound, so the same heap order ranks nodes from the opposite
  // end. boundSolved keeps this pairing when it re-keys both heaps.
  zancreateheapnode_(1, {1, &b.lowerheap, &b.lowerindex, s.zlbest},
                     {1, &b.upperheap, &b.upperindex, -s.zlbest},
                     {s.doviola == 1 ? 1 : 0, &b.violaheap, &b.violaindex, s.infinity},
                     {s.dolifo == 1 ? 1 : 0, &b.lifoheap, &b.lifoindex, -1.0});
  // Level 0 is how later steps recognise the root, for example to save its marginals or to copy
  // its reduced box into xlopres and xuppres.
  b.level(1) = 0;
  if (b.zubarray.size() >= 1) b.zubarray(1) = s.zub;
  b.parentid(1) = -1;
  L.nodealive = 1;
  L.headerdone = 0;
  s.opennodes = 1;
  upsert(zanbbb.bbtlowerheap, zanbbb.bbtlowerindex, 1, s.zlbest);
  if (s.doviola == 1) upsert(zanbbb.bbtviolaheap, zanbbb.bbtviolaindex, 1, s.infinity);
  if (s.dolifo == 1) upsert(zanbbb.bbtlifoheap, zanbbb.bbtlifoindex, 1, -1.0);
  // The index lists fix the layout of the packed words, so they must be passed in the same order
  // as in zanloopunpack. The last argument is 1 for lower bounds and 0 for upper bounds.
  zanstorevalues_(zanslotwords(b.zl, 1, L.wbnd), s.xlopres, s.contol, L.nbin, s.indbin, L.ndisc,
                  s.inddisc, L.ncont, s.indcont, 1);
  zanstorevalues_(zanslotwords(b.zu, 1, L.wbnd), s.xuppres, s.contol, L.nbin, s.indbin, L.ndisc,
                  s.inddisc, L.ncont, s.indcont, 0);
  b.brvar(1) = 0;
  b.brvarcomp(1) = 0;
  b.lastlp(1) = -s.infinity;
  b.unsafelp(1) = 0;
}

namespace {

void traceGrab(const ZanLoop& L) {
  const ZanSpace& s = zanspace;
  const int u = s.dout;
  zanio::writefree(u, {">>> entered Step 2: grab subproblem"});
  const std::pair<const char*, int> ints[] = {
      {"iteration    = ", s.itera},    {"opennodes    = ", s.opennodes},
      {"nodememmax   = ", s.nodememmax}, {"node         = ", L.node},
      {"blk          = ", L.blk},      {"numblk       = ", s.numblks},
      {"nodeid       = ", L.nodeid},   {"nodelevel    = ", L.nodelevel}};
  for (const auto& [label, v] : ints) zanio::write(u, kIntLine, {label, v});
  zanlooptracebounds(L);
}

// Part of Step 2: the node's upper limits, level, parent and parent decision from its slot,
// and the box tolerance of its depth.
void readNode(ZanLoop& L) {
  ZanSpace& s = zanspace;
  zanblock& b = zanloopblock(L.blk);
  L.zubnode = s.zub;
  // The slot's own limit counts only when douprel is negative, and it can only tighten the global
  // one: with s.zub at 10 and a stored 8, the node works with 8.
  if (s.douprel < 0 && b.zubarray.size() >= L.node) L.zubnode = std::min(s.zub, b.zubarray(L.node));
  L.zubreducenode = zanzubreduce_(L.zubnode, s.cutoff, s.epsr, s.epsa, s.epsred);
  L.nodelevel = b.level(L.node);
  L.parentid = b.parentid(L.node);
  L.lastlp = L.lastlpnode = b.lastlp(L.node);
  L.parentbrvar = std::abs(b.brvar(L.node));
  L.brvarcomp = b.brvarcomp(L.node);
  L.brpoint = b.brpoint(L.node);
  s.thisnodeisconvex = s.thisnlpisconvex;
  // Nodes above level 11 use a box tolerance of at most 1e-8, deeper ones the full boxtol. With
  // boxtol at 1e-6, level 10 gets 1e-8 and level 11 gets 1e-6. A NaN boxtol also gives 1e-8 at the
  // shallow levels.
  if (L.nodelevel >= 11) s.nodeboxtol = s.boxtol;
  else s.nodeboxtol = std::isnan(s.boxtol) ? 1e-8 : std::min(s.boxtol, 1e-8);
}

// Root-marginal reuse after an incumbent improvement (Steps 2 and 6).
void rootMarginals() {
  ZanSpace& s = zanspace;
  // rtzub is the upper bound for which the root marginals were last used, so the reduction repeats
  // only after s.zub has dropped strictly below it.
  if (s.numrtmarg < 1 || !(s.rtzub > s.zub)) return;
  const double target = zanzubreduce_(s.zub, s.cutoff, s.epsr, s.epsa, s.epsred);
  zanreducert_(1e-6, s.rtdualobj, target, s.rtimproved, s.xlopres, s.xuppres);
  s.rtzub = s.zub;
}

}  // namespace

void zanlooprootmarginals() { rootMarginals(); }

void zanlooptracebounds(const ZanLoop& L) {
  const ZanSpace& s = zanspace;
  const std::pair<const char*, double> reals[] = {
      {"zlbnode      = ", L.zlbnode},  {"zlbest       = ", s.zlbest},
      {"zlsecond     = ", L.zlsecond}, {"zbest        = ", *L.zbest},
      {"alowerbound  = ", s.alowerbound}, {"validlb      = ", s.validlb},
      {"validub      = ", s.validub},  {"hizub        = ", s.hizub},
      {"objadd       = ", s.objadd},   {"zub          = ", s.zub},
      {"zubnode      = ", L.zubnode},  {"zubreducenode= ", L.zubreducenode}};
  for (const auto& [label, v] : reals) zanio::write(s.dout, kRealLine, {label, v});
}

const double* zanloopuserdata(const ZanLoop& L) {
  const ZanSpace& s = zanspace;
  // Without user words per node there is no record to point to, so the hooks receive a null
  // pointer.
  return s.usave > 0 ? zanslotwords(zanloopblock(L.blk).user, L.node, s.usave) : nullptr;
}

void zanloopunpack(const ZanLoop& L, int slot, int b) {
  ZanSpace& s = zanspace;
  const zanblock& k = zanloopblock(b);
  zanretrievevalues_(zanslotwords(k.zl, slot, L.wbnd), s.ylo, L.nbin, s.indbin, L.ndisc,
                     s.inddisc, L.ncont, s.indcont);
  zanretrievevalues_(zanslotwords(k.zu, slot, L.wbnd), s.yup, L.nbin, s.indbin, L.ndisc,
                     s.inddisc, L.ncont, s.indcont);
  for (int i = 1; i <= L.n; ++i) {
    // Variables with no stored bounds take the current model box. A later tightening of xlopres or
    // xuppres therefore reaches them at every node unpacked afterwards.
    if (s.storeit.size() >= i && s.storeit(i) != 0) continue;
    s.ylo(i) = s.xlopres(i);
    s.yup(i) = s.xuppres(i);
  }
}

// Counterpart of zanloopunpack: writes the working box ylo, yup into a slot. Only variables in the
// three index lists are kept; a tightening of another variable is lost at the next unpack unless
// it also went into xlopres and xuppres.
void zanlooppack(const ZanLoop& L, int slot, int b) {
  ZanSpace& s = zanspace;
  zanblock& k = zanloopblock(b);
  zanstorevalues_(zanslotwords(k.zl, slot, L.wbnd), s.ylo, s.contol, L.nbin, s.indbin, L.ndisc,
                  s.inddisc, L.ncont, s.indcont, 1);
  zanstorevalues_(zanslotwords(k.zu, slot, L.wbnd), s.yup, s.contol, L.nbin, s.indbin, L.ndisc,
                  s.inddisc, L.ncont, s.indcont, 0);
}

void zanloopfathom(ZanLoop& L) {
  ZanSpace& s = zanspace;
  // A search that ends before its first branching never reaches the missing-bound treatment
  // of the branching step; the node it ends at answers the same question: a bounded
  // relaxation of the model's own box makes the bound complete.
  if (L.missdone == 0 && s.missbounds == 1 && !zanlbstatus::failed(L.lbstatus) && L.zlbrelax > -s.infinity) {
    L.missdone = 1;
    s.missingbounds = 0;
  }
  zanfathomslot(L.node, L.blk, L.freenode, L.freeblk, s.opennodes);
  // nodeDone reads this flag, so clearing it ends the remaining work on the node.
  L.nodealive = 0;
}

void zanloopinit(ZanLoop& L) {
  ZanSpace& s = zanspace;
  traceStart(L);
  {
    StepTimer t(s.step1time);
    if (s.iiscall == 0)
      zanwriteheader2_(L.maxsub, s.numblks, s.blksize, s.prlevel, s.results, s.summary, s.debug,
                       s.dout);
    s.zubreduce = zanzubreduce_(s.zub, s.cutoff, s.epsr, s.epsa, s.epsred);
    startPoint(L);
    // zanloopgrab adds 1 before using the counter, so a fresh search numbers its first node 1.
    s.itera = std::max(s.itera, 0);
    zanlooproot(L);
  }
  if (s.kerberos == 1) {
    s.watchdog = 0;
    double f = 0;
    zandeb7in_(s.xkerb, L.n, s.debug, s.dout);
    zanuser7_(s.xkerb, f, L.n, s.numint, s.debug, s.dout);
    zandeb7out_(f, s.debug, s.dout);
  }
  L.forcedperiod = 25 * s.prfreq;
  L.postprocess = s.mdo + s.pdo + s.tdo != 0 ? 1 : 0;
  if (s.pdo >= 1)
    for (int i = 1; i <= L.n && i <= s.pobj.size(); ++i) s.pobj(i) = 0;
  // The root already holds id 1 and slot 1, hence a counter at 1 and a next slot of 2.
  L.idcounter = 1;
  L.nextslot = 2;
  L.node = L.blk = 1;
  L.zlbnode = s.zlbest;
  L.zlsecond = s.zlbest;
}

// Loads the node that L.node and L.blk already name; choosing it is not done here. An empty box is
// fathomed at once and goes to kFinish, otherwise the node starts its first pass.
ZanNext zanloopgrab(ZanLoop& L) {
  ZanSpace& s = zanspace;
  StepTimer t(s.step2time);
  s.itera += 1;
  readNode(L);
  // A negative debug level switches on full tracing at a chosen iteration: with debug at -7 the
  // sum reaches 0 at iteration 7, and the level stays at 100 from then on.
  if (s.debug + s.itera == 0) s.debug = 100;
  if (s.debug >= 30) traceGrab(L);
  // Must precede the unpacking, which copies xlopres and xuppres for variables without stored
  // bounds.
  rootMarginals();
  zanloopunpack(L, L.node, L.blk);
  // The slot's packed bounds may be older than the last root-marginal tightening, so the improved
  // model box is applied to the unpacked box as well.
  if (s.rtimproved != 0) {
    int success = 0;
    zanreducefromrt_(s.ylo, s.yup, s.xlopres, s.xuppres, success);
  }
  if (zaninf_(s.ylo, s.yup, L.n) != 0) {
    zanloopfathom(L);
    return ZanNext::kFinish;
  }
  // Offsets count from 1: node 3 with a baslen of 10 starts at (3 - 1) * 10 + 1 = 21.
  L.basisoff = (L.node - 1) * s.baslen + 1;
  L.useroff = (L.node - 1) * s.usave + 1;
  t.stop();
  L.nodepass = 0;
  L.mipsolved = 0;
  // With douprel at -10 the flag is set at iterations 1, 11, 21 and so on; with zero or a positive
  // value it stays 0, which also avoids a remainder by zero.
  L.periodic = s.douprel < 0 ? ((s.itera - 1) % std::abs(s.douprel) == 0 ? 1 : 0) : 0;
  zanblock& b = zanloopblock(L.blk);
  L.nodesafelp = s.safelp ? 1 : 0;
  // When the slot's count equals manyunsafelps, it restarts at 0 and zanlooplower runs this node's
  // passes with safelp off.
  if (b.unsafelp(L.node) == s.manyunsafelps) {
    b.unsafelp(L.node) = 0;
    L.nodesafelp = 0;
  }
  const double* record = s.baslen > 0 ? zanslotwords(b.bases, L.node, s.baslen) : nullptr;
  zannodestart_(L.nodeid, L.parentid, record);
  L.outsidebox = 0;
  L.pointrepeats = 0;
  return ZanNext::kPass;
}

void zanmain_(Array1<double>& xlo, Array1<double>& xup, int n, int morig, int leftopenspace,
              int rightopenspace, int boundsspace, int maxsub, int nbin, int ndisc, int ncont,
              double& ubound, Array1<double>& xbest, Array1<double>& vardual,
              Array1<double>& rowdual, int& status, int& infvar) {
  ZanLoop L;
  const ZanRunningLoop running(L);
  // L keeps addresses of the caller's arrays and scalars, so the steps write their results
  // straight into them.
  L.xlo = &xlo, L.xup = &xup, L.n = n, L.nrows = morig;
  L.wlop = leftopenspace, L.wrop = rightopenspace, L.wbnd = boundsspace, L.maxsub = maxsub;
  L.nbin = nbin, L.ndisc = ndisc, L.ncont = ncont;
  L.zbest = &ubound, L.xbest = &xbest, L.vardual = &vardual, L.rowdual = &rowdual;
  L.status = &status, L.rootred = &infvar;
  zanloopinit(L);
  ZanNext next = ZanNext::kGrab;
  // Each step returns the one to run next. A node may take several passes, since zanlooplower
  // returns kPass again when zanmipdecision_ asks for a MIP; only kReturn leaves the loop.
  while (next != ZanNext::kReturn) {
    zaninterruptpoll();
    switch (next) {
      case ZanNext::kGrab: next = zanloopgrab(L); break;
      case ZanNext::kPass: next = zanlooppass(L); break;
      case ZanNext::kUpper: next = zanloopupper(L); break;
      case ZanNext::kPost: next = zanlooppost(L); break;
      case ZanNext::kBranch: next = zanloopbranch(L); break;
      case ZanNext::kFinish: next = zanloopfinish(L); break;
      case ZanNext::kReturn: break;
    }
  }
  if (zanspace.debug >= 10) zanio::writefree(zanspace.dout, {">>> exiting zanmain"});
}
