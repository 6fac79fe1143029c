// The LP phases of root preprocessing: the bound of the objective row over a box, the
// bounding LP, the upper bounding LP, the repeated range reduction and the per-variable
// preprocessing LPs with their progress estimate.
#include <algorithm>
#include <cmath>
#include <string>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/core/zanutil.h"
#include "newsolver/local/zanheur.h"
#include "newsolver/lp/zanlp.h"
#include "newsolver/reduce/zanbound.h"
#include "newsolver/search/zanloop.h"

namespace {

// Shrinks the variable box before the search by a chain of LP solves that share the run record p,
// which carries the box, the best bounds and the flags from stage to stage. The bounding LP comes
// first, then the upper bounding LP, a further reduction if p.rr is 1, and last the LPs on single
// variables. A stage hands back a PreFlow, and a value other than kGoOn ends the chain. The stages
// reuse s.xn and s.cprelp, so a point or objective needed later has to be used or copied before
// the next stage overwrites it.
constexpr double kSmallRange = static_cast<double>(0.01f);

void message(std::string_view text) { zanmessage_(text, static_cast<int>(text.size())); }

// One LP over the box with the given objective into xn and margn; returns its value.
double solve(ZanPreRun& p, const Array1<double>& obj, int& status) {
  ZanSpace& s = zanspace;
  // The incumbent bound, the cutoff and the tolerances become one threshold for the LP call, the
  // same figure that tightenObjRow writes into row p.mlin. Callers use the returned value only
  // under an optimal status.
  const double zr = zanzubreduce_(p.zub, s.cutoff, s.epsr, s.epsa, s.epsred);
  double value = 0, quality = 0;
  zannlpsolvelp_(status, p.n, obj, p.lo, p.up, s.xn, s.margn, value, quality, 0, 0, 0.0, obj,
                 zr);
  return value;
}

// Needs a known feasible point and obttdo equal to 1. It is called again before each variable LP,
// so a lower p.zub found by one LP already limits the next.
void tightenObjRow(const ZanPreRun& p) {
  ZanSpace& s = zanspace;
  if (p.feasible != 0 && s.obttdo == 1)
    s.urlin(p.mlin) = zanzubreduce_(p.zub, s.cutoff, s.epsr, s.epsa, s.epsred);
}

PreFlow settled(ZanPreRun& p) {
  p.solved = 1;
  return PreFlow::kFinal;
}

PreFlow boundingLp(ZanPreRun& p) {
  ZanSpace& s = zanspace;
  message("Solving bounding LP");
  int status = 0;
  const double value = solve(p, s.c, status);
  // A comparison with NaN is false, so without the isnan test a bound that is still NaN would
  // never take the LP value. After that the bound can only rise: a value of 5 leaves a bound of 7
  // alone.
  if (status == zanlpstatus::kOptimal && (std::isnan(p.zlbest) || value > p.zlbest)) p.zlbest = value;
  s.validlb = s.alowerbound = p.zlbest;
  zanpreoffer73_(p, s.xn);
  // The infeasible status does not settle the run alone; nodeopt must be -3 as well. Raising the
  // lower bound to p.zub then closes the gap.
  if (status == zanlpstatus::kInfeasible && p.nodeopt == -3) {
    if (s.debug > 9) zanio::write(s.dout, "(t2, a)", {"Lower bounding LP is infeasible"});
    p.zlbest = p.zub;
    return settled(p);
  }
  // This must come before the ray test, which reads missingbounds. A nonzero result leaves the
  // flag as it was.
  if (zannlpmissingbnds_(p.lo, p.up, p.n, p.norig, s.summary, 1) == 0) s.missingbounds = 0;
  // A ray ends the run as unbounded only if ismilp is set, or if nncon is 0 and no bound is
  // missing. Otherwise the ray is dropped below and the run goes on.
  if (p.nodeopt >= -1 && s.gotray != 0 &&
      (s.ismilp != 0 || (s.nncon == 0 && s.missingbounds == 0))) {
    zanunboundedterminate_(p.status, 1);
    p.zub = s.zub;
    return settled(p);
  }
  s.gotray = 0;
  const PreFlow f = zanpresettle_(p, {PreCheck::kDeletion, PreCheck::kCount, PreCheck::kTime});
  if (f != PreFlow::kGoOn) return f;
  // The point is copied because the next solve overwrites s.xn.
  for (int j = 1; j <= p.norig; ++j) s.xboundinglp(j) = s.xn(j);
  tightenObjRow(p);
  return PreFlow::kGoOn;
}

// Minimises -c, which maximises the objective over the relaxation, so the negated LP value bounds
// the objective from above. It is skipped once a solution has been found.
PreFlow upperBoundingLp(ZanPreRun& p) {
  ZanSpace& s = zanspace;
  if (s.numsolfound > 0) return PreFlow::kGoOn;
  for (int j = 1; j <= p.n; ++j) s.cprelp(j) = -s.c(j);
  if (s.lpalg == 0) s.lpalg = 1;
  if (s.debug > 9) zanio::write(s.dout, "(t2, a)", {"Solving upper bounding LP"});
  int status = 0;
  const double value = solve(p, s.cprelp, status);
  zanpreoffer73_(p, s.xn);
  if (s.firstfeas == s.numsolfound) {
    if (s.debug > 9) zanio::write(s.dout, "(t2, a)", {"We have found firstfeas solutions"});
    return settled(p);
  }
  if (status == zanlpstatus::kOptimal) {
    const double u = -value;
    s.validub = std::min(s.validub, u);
    // The margin keeps the bound slightly loose. With epsa 1e-9, epsr 0.1, objadd 10 and u 40, t
    // is 5 and p.zub becomes at most 45.00001.
    const double t = std::max(s.epsa, s.epsr * std::fabs(s.objadd + u));
    p.zub = std::min(p.zub, u + t + 1e-5);
  }
  return zanpresettle_(p, {PreCheck::kDeletion, PreCheck::kTime});
}

// Hook 1 again, then the empty-box, bound, deletion and collapse checks.
PreFlow reduceAgain(ZanPreRun& p) {
  const PreFlow f = zanprereduce_(p);
  if (f != PreFlow::kGoOn) return f;
  return zanpresettle_(
      p, {PreCheck::kEmpty, PreCheck::kBound, PreCheck::kDeletion, PreCheck::kCollapse});
}

bool obbtRuns(ZanPreRun& p) {
  ZanSpace& s = zanspace;
  if (s.prelpdo == 0 || s.prelpdo > 3) return false;
  // With both flags set the side loop in obbtVariable would run from 2 to 1, so there would be no
  // LP to solve.
  if (p.lcfeas + p.ucfeas == 2 || (s.thisnlpisconvex > 0 && s.dolocal != 0)) {
    s.ppcdo = 0;
    return false;
  }
  return true;
}

// A negative prelpdo is itself the count: -5 examines variables 1 to 5. The caller caps the result
// at p.n.
int obbtCount(int n, int norig) {
  const ZanSpace& s = zanspace;
  switch (s.prelpdo) {
    case 1: return n;
    case 2: return s.numbranch;
    case 3: return norig;
    default: return s.prelpdo < 0 ? -s.prelpdo : 0;
  }
}

// The count is the last variable index visited, not a number of LPs: a variable may take two, one
// or none.
struct Obbt {
  int count = 0;
  double clock = 0;  // CPU seconds of the preprocessing LPs so far
};

void estimate(const Obbt& o, int i, int side) {
  ZanSpace& s = zanspace;
  const double since = zanendtime_(s.alivetime);
  if (since >= s.prtimefreq) {
    const double t = zanendtime_(o.clock);
    // LPs left, the current one included. With count 10, variable 3 and side 1 this is 20 - 6 - 1
    // + 3 = 16, the 20 possible less the 4 of variables 1 and 2.
    const int r = 2 * o.count - 2 * i - side + 3;
    // The divisor is at least 2, so the first LP cannot divide by zero.
    const int seconds = static_cast<int>(std::trunc(t / (2 * i + side - 1) * r));
    zannlpisalive_(zanio::kScreen, 0, seconds, 1);
    if (s.debug > 9) zannlpisalive_(s.dout, 0, seconds, 1);
    if (s.summary > 0) zannlpisalive_(zanio::kSummary, 0, seconds, 1);
    if (s.results > 0) zannlpisalive_(zanio::kResults, 0, seconds, 1);
  }
  s.alivetime = zanstarttime_(0);
}

// One side of variable i: j 1 the lower bound, 2 the upper bound.
PreFlow obbtSide(ZanPreRun& p, Obbt& o, int i, int side) {
  ZanSpace& s = zanspace;
  if (s.debug > 0)
    zanio::writefree(s.dout,
                     {side == 1 ? ">>> working on lower bound" : ">>> working on upper bound"});
  p.rr = 0;
  // All other costs are zero, so the LP minimises the variable itself or its negative; in the
  // second case its maximum is the negated LP value.
  s.cprelp(i) = side == 1 ? 1.0 : -1.0;
  estimate(o, i, side);
  tightenObjRow(p);
  int status = 0;
  const double value = solve(p, s.cprelp, status);
  if (status == zanlpstatus::kInfeasible) {
    if (s.debug > 0) zanio::writefree(s.dout, {">>> infeasible LP; exiting preprocessing"});
    p.zlbest = p.zub;
    return settled(p);
  }
  if (status == zanlpstatus::kOptimal) {
    if (s.debug > 10) {
      zanio::writefree(s.dout, {">>> feasible LP; attempt range reduction"});
      zanio::writefree(s.dout, {">>> bounds are (lc, uc, obj):", p.lo(i), p.up(i), value});
    }
    // The side not examined is passed as infinite, so only one bound can move. In the box [0, 10]
    // an upper-side value of -7 offers 7 as the new upper bound.
    if (side == 1) {
      zanreduceit_(p.lo(i), p.up(i), value, s.infinity, p.rr, kZanLpRounding);
    } else {
      zanreduceit_(p.lo(i), p.up(i), -s.infinity, -value, p.rr, kZanLpRounding);
    }
    if (i <= s.numint && p.rr == 1) zanreduceint_(p.lo(i), p.up(i), s.inttol, p.rr);
  }
  zanpreoffer73_(p, s.xn);
  PreFlow f = zanpresettle_(p, {PreCheck::kBound, PreCheck::kDeletion, PreCheck::kCount});
  if (f != PreFlow::kGoOn) return f;
  // Once a feasible point is known, the reduction below runs even if this side moved no bound.
  if (p.feasible != 0) p.rr = 1;
  if (s.tdo == 1 && p.rr == 1 && (f = reduceAgain(p)) != PreFlow::kGoOn) return f;
  return zanpresettle_(p, {PreCheck::kTime});
}

PreFlow obbtVariable(ZanPreRun& p, Obbt& o, int i) {
  ZanSpace& s = zanspace;
  const int kind = i <= s.nlinvar.size() ? s.nlinvar(i) : 0;
  if (zanpreobbtvar_(i, p.norig, s.numint, kind, p.lo(i), p.up(i))) {
    if (s.debug > 0) {
      zanio::writefree(s.dout, {">>>"});
      zanio::writefree(s.dout, {">>> preprocessing on variable", i});
      zanio::writefree(s.dout, {">>> starting bounds are", p.lo(i), p.up(i)});
      zanio::writefree(s.dout, {">>>"});
    }
    // The flags drop a side each: lcfeas 1 and ucfeas 0 leave only side 2.
    for (int side = p.lcfeas + 1; side <= 2 - p.ucfeas; ++side) {
      const PreFlow f = obbtSide(p, o, i, side);
      if (f != PreFlow::kGoOn) return f;
    }
  }
  if (s.debug > 9) {
    zanio::writefree(s.dout, {">>>"});
    zanio::writefree(s.dout, {">>> preprocessing on variable", i});
    zanio::writefree(s.dout, {">>> exiting bounds are", p.lo(i), p.up(i)});
    zanio::writefree(s.dout, {">>>"});
  }
  // Restores the zero cost, so that the next variable's LP has a single nonzero objective entry.
  s.cprelp(i) = 0;
  return PreFlow::kGoOn;
}

PreFlow preprocessingLps(ZanPreRun& p) {
  ZanSpace& s = zanspace;
  // The upper bounding LP may have left -c here.
  for (int j = 1; j <= p.n; ++j) s.cprelp(j) = 0;
  Obbt o;
  o.count = std::min(obbtCount(p.n, p.norig), p.n);
  message("Starting preprocessing LPs");
  if (o.count <= 0) {
    message("Done with preprocessing LPs");
    return PreFlow::kGoOn;
  }
  o.clock = zanstarttime_(0);
  for (int i = 1; i <= o.count; ++i) {
    const PreFlow f = obbtVariable(p, o, i);
    if (f != PreFlow::kGoOn) return f;
  }
  message("Done with preprocessing LPs");
  return PreFlow::kGoOn;
}

}  // namespace

// Takes each variable at the bound that makes its term smallest. For 2x - 3y with x in [1, 4] and
// y in [0, 5] the result is 2 - 15 = -13.
double zannlpbndobj_(const Array1<double>& a, const Array1<int>& ia, const Array1<int>& ja,
                     int row, const Array1<double>& lower, const Array1<double>& upper) {
  const double inf = zanspace.infinity;
  double sum = 0;
  for (int k = ia(row); k < ia(row + 1); ++k) {
    const double c = a(k);
    // Skipping zero coefficients keeps an infinite bound of an unused variable from turning the
    // result into minus infinity.
    if (c == 0) continue;
    const double b = c > 0 ? lower(ja(k)) : upper(ja(k));
    if (std::fabs(b) > 1e20) return -inf;
    sum += c * b;
  }
  return sum;
}

std::string zannlpisaliveline_(int kind, int seconds) {
  return std::string(" Estimated remaining time for") +
         (kind == 1 ? " preprocessing LPs is " : " local search is ") +
         std::to_string(seconds) + " secs";
}

void zannlpisalive_(int unit, int /*count*/, int seconds, int kind) {
  zanio::write(unit, "(a)", {zannlpisaliveline_(kind, seconds)});
}

bool zanpreobbtvar_(int i, int norig, int numint, int kind, double lo, double up) {
  // With kind 0 only variables after norig qualify; with another kind, the first norig variables
  // and those whose kind is a multiple of 10.
  const bool qualifies = kind != 0 ? (kind % 10 == 0 || i <= norig) : i > norig;
  if (!qualifies) return false;
  const double range = up - lo;
  // An integer variable in [0, 1] is skipped, one in [0, 2] goes on.
  if (i <= numint && range <= 1.5) return false;
  // Written as a negation so that a NaN range is rejected too.
  if (!(range > kSmallRange)) return false;
  const double m = std::max(std::fabs(lo), std::fabs(up));
  // The range must also be wide relative to the bounds: [1000, 1005] fails, since 5 is below about
  // 10, while [1000, 1020] passes.
  return m >= 1e10 || range > kSmallRange * m;
}

PreFlow zanprelps_(ZanPreRun& p) {
  const ZanSpace& s = zanspace;
  PreFlow f = boundingLp(p);
  if (f == PreFlow::kGoOn) f = upperBoundingLp(p);
  if (f == PreFlow::kGoOn && s.tdo == 1 && p.rr == 1) f = reduceAgain(p);
  // obbtRuns can clear s.ppcdo, so it is asked only when the earlier stages let the run go on.
  if (f == PreFlow::kGoOn && obbtRuns(p)) f = preprocessingLps(p);
  return f;
}
