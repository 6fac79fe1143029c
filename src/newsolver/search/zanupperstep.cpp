// Steps 5 and 6 of a pass: the local search for better feasible points with its random
// restarts and adaptive period, and the postprocessing reductions with the decision whether
// the node gets another pass before it is branched.
#include <algorithm>
#include <cmath>

#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/lp/zanlowerbound.h"
#include "newsolver/reduce/zanbound.h"
#include "newsolver/reduce/zanreduce.h"
#include "newsolver/search/zanhooks.h"
#include "newsolver/search/zanloop.h"
#include "newsolver/search/zansearch.h"

namespace {

// A local search counts as a win when it lowers the incumbent by more than this.
constexpr double kWinDrop = 0.01;
constexpr int kMaxPeriod = 100;

void trace(const char* text) {
  if (zanspace.debug >= 30) zanio::writefree(zanspace.dout, {text});
}

// Hook 6 from xlevel with the given target, framed by its traces and timed.
void localSearch(ZanLoop& L, double target) {
  ZanSpace& s = zanspace;
  const bool outer = s.locbounds == 2 || (s.locbounds == 0 && s.missingbounds >= 1);
  const Array1<double>& lo = outer ? *L.xlo : s.xlopres;
  const Array1<double>& up = outer ? *L.xup : s.xuppres;
  zandeb6in_(lo, up, s.ylo, s.yup, s.xlevel, target, L.n, s.debug, s.dout);
  {
    StepTimer t(s.loctime);
    zanuser6_(lo, up, s.ylo, s.yup, s.xlevel, s.ylevelprime, s.margloc, s.piloc, target, s.zub,
              s.norig, zanloopuserdata(L), L.n, s.numint, s.itera, L.nodelevel, s.debug, s.dout,
              0, 0, s.numleftopen, s.numrightopen, 0, L.zubreducenode);
  }
  zandeb6out_(lo, up, s.ylo, s.yup, s.xlevel, L.n, s.debug, s.dout);
}

}  // namespace

void zanloopadapt6(double drop) {
  ZanSpace& s = zanspace;
  if (drop > kWinDrop) {
    s.fails6 = 0;
    if (++s.wins6 >= s.many6) {
      s.every6 = std::max(s.every6 / 2, 1);
      s.wins6 = 0;
    }
  } else {
    s.wins6 = 0;
    if (++s.fails6 >= s.many6) {
      s.every6 = std::min(2 * s.every6, kMaxPeriod);
      s.fails6 = 0;
    }
  }
  if (s.numsolfound == 0) s.every6 = std::min(s.every6, 9);
}

namespace {

// The attempts of Step 5; false when the node ended (go to Step 8).
bool attempts(ZanLoop& L, bool rip, StepTimer& t) {
  ZanSpace& s = zanspace;
  double target = s.zub;
  for (int attempt = 1;; ++attempt) {
    const double before = s.zub;
    if (rip) s.dorip = 2;
    localSearch(L, target);
    const int dual = s.numint >= 1 && s.dorip == 1 ? 0 : s.gotdual;
    if (rip) s.dorip = 1;
    s.nummainlocal += 1;
    t.pause();
    L.lastfeas = zanloopaccept(L, s.xlevel, dual);
    t.resume();
    if (s.thisnlpisconvex >= 1 && s.numint == 0 && L.newincumbent != 0 && s.gotdualbest != 0) {
      s.killall = 1;
      return false;
    }
    if (L.nodealive == 0 || s.numsolfound == s.firstfeas) return false;
    const double drop = before - s.zub;
    zanloopadapt6(drop);
    if (attempt >= s.maxheur) break;
    if (attempt >= 2 &&
        (L.lastfeas == 0 || drop <= std::min(std::fabs(s.zub) * s.hreltol, s.habstol)))
      break;
    zandeb4in_(s.ylo, s.yup, L.n, s.debug, s.dout);
    zanuser4_(s.ylo, s.yup, s.xlevel, L.n, s.numint, 10.0);
    zandeb4out_(s.ylo, s.xlevel, s.yup, L.n, s.debug, s.dout);
    target = s.zub - std::max(std::fabs(s.zub) * s.hreltol, s.habstol);
  }
  return true;
}

// The probing of Step 6 when its schedule (or the automatic period) makes it due; false
// when the node ended (go to Step 8).
bool probing(ZanLoop& L) {
  ZanSpace& s = zanspace;
  s.callspro += 1;
  if (s.thisnodeisconvex >= 1) return true;
  const int freq = std::max(s.pfreq, 1);
  const bool due = s.pauto != 0
                       ? s.callspro == s.pfreq
                       : s.pdo >= 1 && L.nodelevel >= s.pstart &&
                             (s.pend == -1 || L.nodelevel <= s.pend) &&
                             (L.nodelevel - s.pstart) % freq == 0;
  if (!due) return true;
  s.callspro = 0;
  int success = 0;
  {
    StepTimer t(s.probtime);
    zanloopprobe(L, L.successprob, success);
  }
  if (s.killall != 0) return false;
  if (s.pauto != 0) {
    int& wins = success != 0 ? s.winspro : s.failspro;
    (success != 0 ? s.failspro : s.winspro) = 0;
    if (++wins >= s.manypro) {
      s.pfreq = success != 0 ? std::max(s.pfreq / 2, 1) : std::min(2 * s.pfreq, kMaxPeriod);
      wins = 0;
    }
  }
  return !(L.nodealive == 0 || s.numsolfound == s.firstfeas);
}

void storeBox(ZanLoop& L) {
  ZanSpace& s = zanspace;
  zanlooppack(L, L.node, L.blk);
  if (L.nodeid == 1)
    for (int i = 1; i <= L.n; ++i) s.xlopres(i) = s.ylo(i), s.xuppres(i) = s.yup(i);
}

// How a pass whose reductions moved the box ends: postponed by the bound test, repeated (the
// node's first pass when the box shrank enough, or a pass that raised the node's bound by
// redabstol or by the share redreltol), or neither.
enum class PassEnd { kNone, kRepeat, kPostponed };

PassEnd repeatByGain(ZanLoop& L) {
  const ZanSpace& s = zanspace;
  if (zanlooppostpone(L)) {
    trace(">>> current lower bound exceeds second best");
    trace(">>> this node will be postponed");
    L.lbstatus = zanlbstatus::kPostponed;
    return PassEnd::kPostponed;
  }
  if (L.nodepass == 1 && L.repeatnode != 0) return PassEnd::kRepeat;
  const double d = L.zlbnode - L.zlbpass;
  if (!(d >= L.acceptdelta)) return PassEnd::kNone;
  const double r =
      std::fabs(L.zlbpass) >= L.acceptdelta ? d / std::fabs(L.zlbpass) : 1 + s.redreltol;
  return d >= s.redabstol || r >= s.redreltol ? PassEnd::kRepeat : PassEnd::kNone;
}

void traceResults(const ZanLoop& L) {
  const ZanSpace& s = zanspace;
  if (s.debug < 30) return;
  const char* f = "(' >>> ', a, t35, i10)";
  zanio::write(s.dout, f, {"successmarg  =", L.successmarg});
  zanio::write(s.dout, f, {"successprob  =", L.successprob});
  zanio::write(s.dout, f, {"successtight =", L.successtight});
  zanio::write(s.dout, "(' >>> ', a, t35, l10)", {"repeatnode   =", L.repeatnode != 0});
}

// The reductions of Step 6 (marginals-based reduction, probing, the root marginals, and range
// reduction when one of them moved the box or a new incumbent asks for it) and the choice
// between another pass, a postponement and branching; the box is stored in the node. kBranch continues with the MIP decision and the
// pseudo-cost initialisation of zanlooppost.
ZanNext reductions(ZanLoop& L) {
  ZanSpace& s = zanspace;
  StepTimer t(s.step6time);
  trace(">>> entered Step 6: postprocessing");
  L.successmarg = L.successprob = L.successtight = 0;
  zanlength_(s.ylo, s.yup, s.length, s.numbranch);
  if ((L.feasknown != 0 || L.zubreducenode < s.infinity) && s.mdo == 1 && L.skipmarg == 0) {
    StepTimer m(s.margtime);
    zanreduce_(s.ylo, s.ylevel, s.yup, s.marg, 1e-6, 1e-6, L.lpobj, L.zubreducenode,
               L.successmarg, L.n);
  }
  if (!probing(L)) return ZanNext::kFinish;
  bool g = L.successprob + L.successmarg >= 1;
  zanlooprootmarginals();
  if (s.rtimproved != 0) {
    int success = 0;
    zanreducefromrt_(s.ylo, s.yup, s.xlopres, s.xuppres, success);
  }
  if (s.tdo == 1) {
    if (g || L.retighten != 0 || L.newincumbent != 0) {
      L.successtight = zanloophook1(L, L.zubnode);
      if (L.successtight == zanreducestatus::kInfeasible || zaninf_(s.ylo, s.yup, L.n) != 0) {
        zanloopfathom(L);
        trace(">>> infeasible node: end of iteration");
        L.retighten = 0;
        return ZanNext::kFinish;
      }
      L.retighten = 0;
    } else {
      g = false;
    }
  }
  const bool considered = g || L.successtight >= zanreducestatus::kReduced;
  L.repeatwish = considered ? 1 : 0;
  L.repeatnode = 0;
  if (considered && s.usednlpinuser2 == 0)
    L.repeatnode = zanrepeatnode_(s.length, s.ylo, s.yup, s.numbranch);
  if (L.nodelevel == 0)
    for (int i = 1; i <= L.n; ++i) s.xlopres(i) = s.ylo(i), s.xuppres(i) = s.yup(i);
  traceResults(L);
  PassEnd end = PassEnd::kNone;
  if (considered && L.lbstatus != zanlbstatus::kPostponed && L.nodepass < s.maxnodepass) end = repeatByGain(L);
  if (end == PassEnd::kRepeat) return ZanNext::kPass;  // the box stays in ylo/yup
  if (end == PassEnd::kNone) {
    for (int i = 1; i <= L.n; ++i)
      if (s.ylevel(i) < s.ylo(i) || s.ylevel(i) > s.yup(i)) L.outsidebox = 1;
  }
  storeBox(L);
  if (L.outsidebox != 0) return ZanNext::kPass;
  return ZanNext::kBranch;
}

}  // namespace

ZanNext zanloopupper(ZanLoop& L) {
  ZanSpace& s = zanspace;
  StepTimer t(s.step5time);
  if (s.debug >= 30) {
    zanio::writefree(s.dout, {">>> entered Step 5: upper bounding"});
    zanio::writefree(s.dout, {">>> with dolocal =", s.dolocal});
  }
  if (s.dolocal == 0) return ZanNext::kPost;
  s.calls6 += 1;
  if (s.numsolfound >= 1 && s.mipcall) s.every6 = std::max(s.every6, 9);
  bool rip = false;
  if (s.calls6 >= s.every6 || L.newincumbent != 0 ||
      (s.numsolfound == 0 && L.nodelevel <= s.levels6)) {
    s.calls6 = 0;
  } else if (s.ismilp != 0 && s.dorip == 1) {
    rip = true;
  } else {
    return ZanNext::kPost;
  }
  if (L.lbpoint == 0 && L.mipsolved != 0)
    for (int i = 1; i <= L.n; ++i) s.xlevel(i) = s.ylevel(i);
  if (!attempts(L, rip, t)) return ZanNext::kFinish;
  return L.nodealive == 0 ? ZanNext::kFinish : ZanNext::kPost;
}

ZanNext zanlooppost(ZanLoop& L) {
  ZanSpace& s = zanspace;
  if (L.outsidebox == 0 && L.mipsolved == 0 && L.postprocess != 0) {
    const ZanNext next = reductions(L);
    if (next != ZanNext::kBranch) return next;
  }
  if (s.mipcall && zanmipdecision_(L.zlbnode, L.firstlp, L.mipsolved, L.skipmarg, L.lbstatus))
    return ZanNext::kPass;
  if (s.pscdo) {
    const int r = zanmippseudoinit_(s.ylevel, s.ylo, s.yup, s.marg, s.zub);
    if (r >= 1) storeBox(L);
    if (r == 2) {
      L.mipsolved = 0;
      return ZanNext::kPass;
    }
  }
  return ZanNext::kBranch;
}
