// Local searches of root preprocessing: one search from a start point (hook 6, then the
// feasibility and objective hooks and the solution pool), the first search after the root
// range reduction, and the multistart loop after the LP phases with its progress estimate,
// its stopping rules and the summary of the values found.
#include <algorithm>
#include <cmath>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/local/zanheur.h"
#include "newsolver/local/zanlocal.h"
#include "newsolver/lp/zanlp.h"
#include "newsolver/lp/zanrowmngt.h"
#include "newsolver/search/zanhooks.h"
#include "newsolver/search/zansearch.h"

namespace {

// Widening the float literal gives about 0.0099999998 rather than 0.01. The threshold is an
// absolute drop in zub, not a relative one.
constexpr double kImprove = static_cast<double>(0.01f);

void message(std::string_view text) { zanmessage_(text, static_cast<int>(text.size())); }

// A feasible local solution: best value and point, the pool, the report of a new incumbent.
void fileFeasible(Array1<double>& x, double objective, int keepduals, Array1<double>& margn,
                  Array1<double>& piloc, int m, Array1<double>& xbest, Array1<double>& vardual,
                  Array1<double>& rowdual, double& ubound, double& zub, int n, int norig,
                  int mlin, int& nodeopt) {
  ZanSpace& s = zanspace;
  // A nodeopt of -3 makes any feasible point replace xbest, even one no better than ubound.
  if (objective < ubound || nodeopt == -3) {
    ubound = objective;
    for (int j = 1; j <= norig; ++j) xbest(j) = x(j);
    if (keepduals != 0) {
      // The copies stop at the size of vardual and rowdual, so shorter arrays are filled only as
      // far as they go.
      for (int j = 1; j <= norig && j <= vardual.size(); ++j) vardual(j) = margn(j);
      for (int i = 1; i <= m && i <= rowdual.size(); ++i) rowdual(i) = piloc(i);
    }
    // Set with every new xbest: 0 tells that vardual and rowdual do not belong to the current
    // point, though older values may still stand in them.
    s.gotdualbest = keepduals;
  }
  int stored = 0;
  // The pool is offered every feasible point, also one that did not beat ubound; stored alone
  // decides whether nodeopt becomes -1 and the point is reported.
  zannewsolution_(zub, s.hizub, s.numsol, s.numsolfound, norig, s.numbranch, s.solutions,
                  s.solpoolheap, s.solindex, x, stored, objective, s.isoltol, nodeopt);
  if (stored != 0) {
    nodeopt = -1;
    zanwritebfs_(n, -1, 0, 0, -s.infinity, zub, objective, x, margn, piloc, m, keepduals, 0);
  }
  s.urlin(mlin) = zub;
}

}  // namespace

// Runs one search: choose the start, solve through hook 6, test the point with hook 3, and file it
// through fileFeasible if it passes. On return objective is the value at x, or infinity when x is
// not feasible.
void zannlpprelocal_(Array1<double>& margn, Array1<double>& piloc, int m, Array1<double>& xbest,
                     Array1<double>& vardual, Array1<double>& rowdual, Array1<double>& x,
                     double& ubound, double& zub, int& feasible, int startflag,
                     Array1<double>& boxlo, Array1<double>& boxup, const Array1<double>& xlo,
                     const Array1<double>& xup, int n, int norig, int searchno,
                     double& objective, int& nodeopt, int& status) {
  ZanSpace& s = zanspace;
  constexpr const char* f = "(' >>> ', a, t35, i10)";
  if (s.debug > 9) zanio::write(s.dout, f, {"entering zannlpprelocal"});
  // With startflag 0 the incoming x is overwritten by a random point; otherwise x itself is the
  // start and must be set by the caller.
  if (startflag == 0) zanuser4_(boxlo, boxup, x, norig, s.numint, 10.0);
  const double zr = zanzubreduce_(zub, s.cutoff, s.epsr, s.epsa, s.epsred);
  // Selects the bounds for the solve: locbounds 2 takes xlo and xup, 0 takes them only when bounds
  // are missing, and other values keep boxlo and boxup.
  const bool outer = s.locbounds == 2 || (s.locbounds == 0 && s.missingbounds != 0);
  int keepduals = outer && (s.numint <= 0 || s.dorip != 1) ? 1 : 0;
  double dualbound = 0;
  const int none = 0;
  const double zero = 0;
  zannlpuser6_(outer ? xlo : boxlo, outer ? xup : boxup, boxlo, boxup, x, margn, piloc, zub, n,
               norig, s.dorip, status, objective, dualbound, none, none, zero, zr, none, none);
  // gotdual can be read only after hook 6 has run; without duals from that solve, margn and piloc
  // must not be kept with the point.
  if (s.gotdual == 0) keepduals = 0;
  // Feasibility is tested against xlo and xup whichever bounds the solve used, and its result, not
  // the solver's status, decides whether the point is filed.
  zanuser3_(xlo, xup, x, n, s.numint, feasible, s.debug, s.dout);
  if (feasible != 0) {
    zannlpuser7_(x, objective);
    fileFeasible(x, objective, keepduals, margn, piloc, m, xbest, vardual, rowdual, ubound, zub,
                 n, norig, zannlpcore::s.mlin, nodeopt);
  } else {
    objective = s.infinity;
    // An error status from the solve is kept; only a reported success is turned into 19 (no
    // acceptable solution).
    if (status == 0) status = 19;
  }
  if (s.locres == 1) zanwritelocal_(searchno, x, objective);
  if (s.debug > 9) zanio::write(s.dout, f, {"exiting zannlpprelocal"});
}

namespace {

// One search of preprocessing from xn; returns its objective value.
double search(ZanPreRun& p, int startflag, int k) {
  ZanSpace& s = zanspace;
  int feasible = 0, status = 0;
  double objective = 0;
  // Passing loctime in carries the time of earlier searches along; zanpremultiestimate_ divides
  // this total by the number of searches done.
  const double t = zanstarttime_(p.loctime);
  zannlpprelocal_(s.margn, s.piloc, p.m, p.xbest, p.vardual, p.rowdual, s.xn, p.ubound, p.zub,
                  feasible, startflag, p.lo, p.up, p.xlo, p.xup, p.n, p.norig, k, objective,
                  p.nodeopt, status);
  p.loctime = zanendtime_(t);
  p.feasible = feasible;
  return objective;
}

void keepValue(int k, double value) {
  ZanSpace& s = zanspace;
  if (s.locres == 1 && k >= 1 && k <= s.localobjs.size()) s.localobjs(k) = value;
}

void progress(const ZanPreRun& p) {
  ZanSpace& s = zanspace;
  if (zanendtime_(s.alivetime) < s.prtimefreq) return;
  const int seconds = zanpremultiestimate_(p.loctime, p.done, s.numloc, s.manyprelocal,
                                           p.noimprove, zantimeleft_());
  if (seconds >= 0) {
    zannlpisalive_(zanio::kScreen, 0, seconds, 2);
    if (s.debug > 9) zannlpisalive_(s.dout, 0, seconds, 2);
    if (s.summary > 0) zannlpisalive_(zanio::kSummary, 0, seconds, 2);
    if (s.results > 0) zannlpisalive_(zanio::kResults, 0, seconds, 2);
  }
  s.alivetime = zanstarttime_(0);
}

// The start of the next multistart search: 1 from xn (xbest or the bounding LP's point),
// 0 from a random point.
int startPoint(ZanPreRun& p, bool& bounding) {
  ZanSpace& s = zanspace;
  // The starts are tried in order: xbest while its flag is 0, then the bounding LP's point once,
  // then random points.
  if (p.xbestflag == 0) {
    if (s.debug > 0) zanio::writefree(s.dout, {">>> local search from xbest"});
    for (int j = 1; j <= p.norig; ++j) s.xn(j) = p.xbest(j);
    return 1;
  }
  if (bounding) {
    if (s.debug > 9) zanio::writefree(s.dout, {">>> local search from xboundinglp"});
    for (int j = 1; j <= p.norig; ++j) s.xn(j) = s.xboundinglp(j);
    bounding = false;
    return 1;
  }
  if (s.debug > 9) zanio::writefree(s.dout, {">>> local search from random starting point"});
  return 0;
}

// One pass of the loop; kGoOn with more true goes on, else the loop or preprocessing ends.
PreFlow loopPass(ZanPreRun& p, bool& bounding, bool& more) {
  ZanSpace& s = zanspace;
  // Cleared first so that every early return ends the loop; only the last lines can set it again.
  more = false;
  progress(p);
  s.alivetime = zanstarttime_(0);
  const int startflag = startPoint(p, bounding);
  const double zub0 = p.zub;
  const int k = p.done + 1;
  const double value = search(p, startflag, k);
  ++s.numprelocal;
  keepValue(k, value);
  PreFlow f = zanpresettle_(p, {PreCheck::kBound, PreCheck::kDeletion, PreCheck::kCount});
  if (f != PreFlow::kGoOn) return f;
  if (s.thisnlpisconvex > 0 && s.numint <= 0 && s.gotdualbest != 0) {
    // With a convex problem, no integer variables and duals for the best point, zub also serves as
    // lower bound. The NaN test is needed because std::max with a NaN first argument returns that
    // NaN.
    p.zlbest = std::isnan(p.zlbest) ? p.zub : std::max(p.zlbest, p.zub);
    p.solved = 1;
    return PreFlow::kFinal;
  }
  if ((f = zanpresettle_(p, {PreCheck::kCollapse, PreCheck::kTime})) != PreFlow::kGoOn)
    return f;
  // A drop must exceed kImprove to reset the counter: from 5 to 4.98 resets it, from 5 to 4.995
  // adds one.
  p.noimprove = p.zub < zub0 - kImprove ? 0 : p.noimprove + 1;
  if (p.noimprove == s.manyprelocal) return PreFlow::kGoOn;
  p.done = k;
  p.xbestflag = 1;
  // For numloc -1 this stays true, so only the other stopping rules end the loop; numloc 5 stops
  // after search 5.
  more = k != s.numloc;
  return PreFlow::kGoOn;
}

void summary() {
  ZanSpace& s = zanspace;
  if (!(s.numloc > 0 && s.locres == 1)) return;
  const int count = s.numloc;
  if (s.orderloc.size() < count || s.orderedobjs.size() < count || s.countloc.size() < count ||
      s.localobjs.size() < count)
    return;
  for (int i = 1; i <= count; ++i) s.orderloc(i) = 0, s.orderedobjs(i) = 0, s.countloc(i) = 0;
  zanwritelocalsum_(s.results, s.summary, s.debug, s.dout, s.localobjs, count, s.orderloc,
                    s.orderedobjs, s.countloc);
  // The arrays are released once reported; keepValue then finds size 0 and stores nothing.
  s.localobjs = {};
  s.orderloc = {};
  s.orderedobjs = {};
  s.countloc = {};
}

}  // namespace

// Estimates the seconds left as the mean search time times the searches still possible, limited by
// both numloc and the no-improvement rule. With spent 12, done 4, numloc 10, manyprelocal 5 and
// noimprove 3, the mean is 3, min(6, 2) is 2, and the result is 6. A return of -1 means no
// estimate.
int zanpremultiestimate_(double spent, int done, int numloc, int manyprelocal, int noimprove,
                         double timeleft) {
  if (!(spent > 0) || done <= 0) return -1;  // no time measured yet: no estimate
  const double per = spent / done;
  double seconds = 0;
  if (numloc > 0) {
    const int r = std::min(numloc - done, manyprelocal - noimprove);
    seconds = per * r;
  } else if (numloc == -1) {
    seconds = timeleft;
  } else {
    return -1;
  }
  if (!std::isfinite(seconds) || seconds < 0) return 0;
  // The cap keeps the value within the range of int, since converting a larger double would be
  // undefined.
  return seconds > 2e9 ? 2000000000 : static_cast<int>(std::trunc(seconds));
}

PreFlow zanprefirstlocal_(ZanPreRun& p) {
  ZanSpace& s = zanspace;
  message("Doing local search");
  p.xbestflag = p.nodeopt < -1 ? 1 : 0;
  const double zub0 = p.zub;
  // The search starts from xn as given, so xn is first clipped into the current box.
  for (int j = 1; j <= p.norig; ++j) s.xn(j) = std::min(std::max(s.xn(j), p.lo(j)), p.up(j));
  p.loctime = 0;
  s.alivetime = zanstarttime_(0);
  const double value = search(p, 1, 1);
  s.numprelocal = 1;
  p.code = -1;
  PreFlow f = zanpresettle_(p, {PreCheck::kBound, PreCheck::kDeletion, PreCheck::kCollapse});
  if (f != PreFlow::kGoOn) return f;
  keepValue(1, value);
  if ((f = zanpresettle_(p, {PreCheck::kCount, PreCheck::kEmpty})) != PreFlow::kGoOn) return f;
  // An improved zub means xbest came from this search, so starting the multistart there again
  // would gain nothing.
  if (p.zub < zub0) p.xbestflag = 1;
  p.noimprove = p.zub >= zub0 - kImprove ? 1 : 0;
  return PreFlow::kGoOn;
}

PreFlow zanpremultistart_(ZanPreRun& p, bool bounding) {
  ZanSpace& s = zanspace;
  if (s.lpinit != 0) zanlpchgobj_(zanrowmngtstruct.lpid, p.n, s.c);
  // The search of zanprefirstlocal_ counts as number 1, so numloc 1 needs no loop and done starts
  // at 1.
  if (s.numloc != 0 && s.numloc != 1) {
    message("Starting multi-start local search");
    p.multistarted = true;
    p.done = 1;
    bool more = true;
    while (more) {
      const PreFlow f = loopPass(p, bounding, more);
      // An early end of preprocessing leaves here without the summary.
      if (f != PreFlow::kGoOn) return f;
    }
    message("Done with local search");
  }
  summary();
  return PreFlow::kGoOn;
}
