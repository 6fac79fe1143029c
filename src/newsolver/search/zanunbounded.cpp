// Unbounded relaxations: the ray search for the farthest feasible point along the ray that
// the LP layer recorded (bisection on the exponent of the step length 10^p), and the end of
// the run as unbounded with its report lines.
#include <cmath>
#include <string>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanstatus.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/search/zanhooks.h"
#include "newsolver/search/zanloop.h"

namespace {

constexpr double kLowestExponent = -50;
constexpr double kHighestExponent = 50;
constexpr const char* kProgress = "(a, t2, i10, a, t19, i7, t34, a, t45, g14.6, t62, g14.6)";
constexpr const char* kUnboundedLine = "Problem is unbounded.  Terminating.";

// The final progress line: both bounds minus infinity (plus infinity when maximising).
void progressline(int unit, int flag, const std::string& time) {
  const ZanSpace& s = zanspace;
  const double bound = s.maximize == 1 ? s.infinity : -s.infinity;
  zanio::write(unit, kProgress,
               {"*", s.itera, flag != 0 ? " " : "+", s.opennodes, time, bound, bound});
}

// Report of the unbounded end on the time file, screen, summary, results and debug unit;
// true when the exit line of the debug trace was written.
bool reportunbounded(int status, int flag) {
  ZanSpace& s = zanspace;
  if (s.times > 0)
    zantimefileupdate_(status, s.n, s.norig, s.mref, s.morig, -s.infinity, -s.infinity, s.itera,
                       s.nodeopt, s.nodememmax);
  s.cputime = zantime_() - s.starttime;
  const std::string time = zanconvseconds_(s.cputime);
  if (s.itera >= 0) {
    if (s.prlevel > 0) {
      progressline(zanio::kScreen, flag, time);
      s.alivetime = zanstarttime_(0);
    }
    if (s.debug > 0) progressline(s.dout, flag, time);
    if (s.summary > 0) progressline(zanio::kSummary, flag, time);
  }
  constexpr const char* kRayFormat = "(/, ' >>> ', a, i6)";
  constexpr const char* kRayText = "Unbounded direction found at iteration ";
  if (s.results > 0) zanio::write(zanio::kResults, kRayFormat, {kRayText, s.itera});
  if (s.prlevel > 0) zanio::write(zanio::kScreen, "(1x, a)", {kUnboundedLine});
  if (s.summary > 0) zanio::write(zanio::kSummary, "(1x, a)", {kUnboundedLine});
  if (s.debug < 20) return false;
  if (s.prlevel <= 0) {
    if (s.itera >= 0) progressline(s.dout, flag, time);
    zanio::write(s.dout, kRayFormat, {kRayText, s.itera});
  }
  zanio::writefree(s.dout, {">>> exiting zanwriteunbounded"});
  return true;
}

}  // namespace

void zanunbounded_(const Array1<double>& lo, const Array1<double>& up, Array1<double>& x,
                   double& f, int& feasible, int n, int numint) {
  ZanSpace& s = zanspace;
  if (s.gotray == 0) return;
  if (s.debug > 9) zanio::writefree(s.dout, {">>> entered zanundounded with ray"});
  int ok = 0;
  zanuser3_(lo, up, s.vertex, n, numint, ok, s.debug, s.dout);
  if (ok != 1) {
    s.gotray = 0;
    if (s.debug > 9) zanio::writefree(s.dout, {">>> exiting zanundounded empty"});
    return;
  }
  for (int i = 1; i <= n; ++i) x(i) = s.vertex(i);
  double a = kLowestExponent, b = kHighestExponent;  // a: largest exponent known feasible
  while (b - a > 0.1) {
    const double p = (a + b) / 2;
    const double step = std::pow(10.0, p);
    for (int i = 1; i <= n; ++i) s.trialpoint(i) = s.vertex(i) + step * s.direction(i);
    zanuser3_(lo, up, s.trialpoint, n, numint, ok, s.debug, s.dout);
    if (ok == 1) {
      for (int i = 1; i <= n; ++i) x(i) = s.trialpoint(i);
      a = p;
    } else {
      b = p;
    }
  }
  zanuser7_(x, f, n, numint, s.debug, s.dout);
  feasible = 1;
  s.gotdual = 0;
  if (s.debug > 9) zanio::writefree(s.dout, {">>> exiting zanundounded with feasible solution"});
}

void zanunboundedterminate_(int& status, int flag) {
  ZanSpace& s = zanspace;
  if (s.debug > 9) zanio::writefree(s.dout, {">>> entered zanwriteunbounded"});
  status = static_cast<int>(zanstatus::kNormal);
  s.gotray = 0;
  s.gotraybest = 1;
  s.zub = -s.infinity;
  s.validlb = s.validub = -s.infinity;
  const bool exited = s.iiscall == 0 && reportunbounded(status, flag);
  if (s.debug > 9 && !exited) zanio::writefree(s.dout, {">>> exiting zanwriteunbounded"});
  zanio::flush(zanio::kScreen);
  if (s.summary != 0) zanio::flush(zanio::kSummary);
  if (s.results != 0) zanio::flush(zanio::kResults);
}
