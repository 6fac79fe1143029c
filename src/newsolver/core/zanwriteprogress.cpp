// Progress log of the search: title lines, progress lines with the reported bound pair, and
// the last line of the log once the search has ended.
#include <cmath>
#include <string>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zaninterrupt.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanstatus.h"
#include "newsolver/core/zanunits.h"

namespace {

constexpr double kIntegralSlack = 1e-8;  // integral objective: bound raised to the next integer

// Lower bound l raised to the next integer below u when the objective is integral.
double integralLower(double l, double u) {
  // The negated comparison also returns a NaN unchanged, along with infinite and very large
  // bounds, for which rounding has no use.
  if (zanspace.objisint == 0 || !(std::fabs(l) < 1e9)) return l;
  // With l = 3.2 and u = 7 the result is 4; with u = 3.5 it is 3.5, so the bounds do not cross.
  // The slack keeps l = 3.000000001 from jumping to 4, and the fmax keeps the rounding from
  // lowering l.
  const double m = std::ceil(l - kIntegralSlack);
  return std::fmax(l, std::fmin(m, u));
}

void writeLine(int unit, double l, double u, int itera, int opennodes, const std::string& marker,
               const std::string& time) {
  zanio::write(unit, zanprogressformat_(false, l, u), {itera, marker, opennodes, time, l, u});
}

void traceProgressInputs(int nodeopt, double zlbest, double zubreduce) {
  const ZanSpace& s = zanspace;
  const int o = s.dout;
  zanio::writefree(o, {">>> entered zanwrite with"});
  zanio::writefree(o, {">>> nodeopt     = ", nodeopt});
  zanio::writefree(o, {">>> zlbest      = ", zlbest});
  zanio::writefree(o, {">>> zubreduce   = ", zubreduce});
  zanio::writefree(o, {">>> validlb     = ", s.validlb});
  zanio::writefree(o, {">>> validub     = ", s.validub});
  zanio::writefree(o, {">>> hizub       = ", s.hizub});
  zanio::writefree(o, {">>> alowerbound = ", s.alowerbound});
  zanio::writefree(o, {">>> objadd      = ", s.objadd});
}

// The line written inside the infeasibility analysis instead of a progress line.
void writeStillSearching() {
  const ZanSpace& s = zanspace;
  if (s.prlevel > 0) zanio::writefree(zanio::kScreen, {"Still searching for an IIS"});
  if (s.summary > 0) zanio::writefree(zanio::kSummary, {"Still searching for an IIS"});
  zanspace.alivetime = zanstarttime_(0);
}

// The printed bound pair of the final gaps and the value of the bound line.
struct FinalPair {
  double lower, upper, bound;
  const char* title;
};

FinalPair finalPair(bool infeasible) {
  const ZanSpace& s = zanspace;
  const bool max = s.maximize == 1;
  FinalPair p{s.validlb, s.validub, s.validlb, "Lower bound is "};
  // Maximization is held as minimization of the negated objective, so the bounds change both sign
  // and place: validlb = -10 and validub = -8 print as lower 8 and upper 10, and the bound line
  // reports 10 as an upper bound.
  if (max) p = {-s.validub, -s.validlb, -s.validlb, "Upper bound is "};
  if (infeasible) {
    // An infeasible problem shows the worst objective value on both sides: plus infinity when
    // minimizing, minus infinity when maximizing.
    const double inf = max ? -s.infinity : s.infinity;
    p.lower = p.upper = p.bound = inf;
  }
  p.lower = zanprintreasonable_(p.lower, s.epsa);
  p.upper = zanprintreasonable_(p.upper, s.epsa);
  p.bound = zanprintreasonable_(p.bound, s.epsa);
  return p;
}

void writeFinalLines(const FinalPair& p, int itera) {
  const ZanSpace& s = zanspace;
  // For itera -1 a single bound line replaces the progress line. The debug copy prints validlb as
  // held, without the sign change or the infinities applied to p.
  if (itera == -1) {
    const char* f = "(t2, a, g19.12e3)";
    if (s.prlevel > 0) zanio::write(zanio::kScreen, f, {p.title, p.bound});
    if (s.summary > 0) zanio::write(zanio::kSummary, f, {p.title, p.bound});
    if (s.results > 0) zanio::write(zanio::kResults, f, {p.title, p.bound});
    if (s.debug > 0) zanio::write(s.dout, f, {">>> Lower bound is ", s.validlb});
    return;
  }
  // Iteration 0 writes no closing line, and neither does a run whose progress log is switched off
  // by prfreq 0.
  if (itera <= 0 || s.prfreq == 0) return;
  zanspace.cputime = zantime_() - s.starttime;
  const std::string time = zanconvseconds_(zanspace.cputime);
  if (s.prlevel > 0) writeLine(zanio::kScreen, p.lower, p.upper, itera, s.opennodes, " ", time);
  if (s.summary > 0) writeLine(zanio::kSummary, p.lower, p.upper, itera, s.opennodes, " ", time);
  if (s.debug > 19) writeLine(s.dout, p.lower, p.upper, itera, s.opennodes, " ", time);
}

}  // namespace

// The format depends on the numbers, so pass the same l and u that will be printed: l = 0.5 and u
// = 20 put the extra blank before the lower bound only. The star form expects one more text item
// at the front of the list.
std::string zanprogressformat_(bool star, double l, double u) {
  std::string f = star ? "(a, t2, i10, a, t19, i7, t34, a, t45," : "(t2, i10, a, t19, i7, t34, a, t45,";
  if (std::fabs(l) < 1) f += " x,";
  f += " g14.6, t62,";
  if (std::fabs(u) < 1) f += " x,";
  f += " g14.6)";
  return f;
}

void zanwriteheader2_(int /*n*/, int /*numblks*/, double /*blksize*/, int prlevel, int results,
                      int summary, int /*debug*/, int /*dout*/) {
  const char* title = "(a, 1x, t16, a, t33, a, t47, a, t64, a)";
  // A std::initializer_list whose backing array lives as long as this variable, so both writes
  // below can use it.
  const auto titles = {zanio::Item("  Iteration"), zanio::Item("Open nodes"),
                       zanio::Item("Total time"), zanio::Item("Lower bound"),
                       zanio::Item("Upper bound")};
  if (prlevel != 0) {
    zanwritesubmem_(0, 0, 0, zanio::kScreen);
    zanio::write(zanio::kScreen, title, titles);
  }
  if (summary != 0) {
    zanwritesubmem_(0, 0, 0, zanio::kSummary);
    zanio::write(zanio::kSummary, title, titles);
  }
  if (results != 0) zanwritesubmem_(0, 0, 0, zanio::kResults);
}

void zanwrite_(int n, int nodememmax, double zlbest, double zub, double zubreduce, int nodeopt,
               int itera, int opennodes, int flag) {
  ZanSpace& s = zanspace;
  if (s.debug > 9) traceProgressInputs(nodeopt, zlbest, zubreduce);
  if (s.iiscall != 0) {
    writeStillSearching();
    return;
  }
  // nodeopt below -2 means that no solution is held, so zubreduce takes the place of zub.
  const double zv = nodeopt < -2 ? zubreduce : zub;
  s.cputime = zantime_() - s.starttime;
  const std::string time = zanconvseconds_(s.cputime);
  const double r = zanzubreduce_(zv, s.cutoff, s.epsr, s.epsa, s.epsred);
  // The stored lower bound only rises, and by no more than the target r allows: from 4, with
  // zlbest = 9 and r = 7, it becomes 7, and a later zlbest of 6 leaves it there. The upper bound u
  // is local, so validub is not changed here.
  s.validlb = std::fmax(s.validlb, std::fmin(zlbest, r));
  double u = std::fmin(s.validub, zv);
  if (s.numsol != 1 && nodeopt >= -2) u = std::fmin(u, s.hizub);
  // Rounding comes before the constant is added, because objadd need not be integral: l = 3.2 with
  // objadd = 0.5 and a large u gives 4.5, whereas rounding the sum 3.7 would give 4. For the same
  // reason u is still without objadd when it caps l.
  double l = integralLower(s.validlb, u) + s.objadd;
  u += s.objadd;
  // Replaced only now, so that the rounding above still had the finite u as its cap.
  if (nodeopt == -3) u = s.infinity;
  if (s.times != 0) {
    zangettimes_(itera);
    // The time file receives the pair in minimization form, so this call must stay ahead of the
    // sign change below.
    zantimefileupdate_(static_cast<int>(zanstatus::kStopped), n, s.norig, s.mref, s.morig, l,
                       u, itera, nodeopt, nodememmax);
  }
  if (s.maximize == 1) {
    const double t = l;
    l = -u;
    u = -t;
  }
  const std::string marker = flag == 0 ? "+" : " ";
  if (s.prlevel > 0) {
    writeLine(zanio::kScreen, l, u, itera, opennodes, marker, time);
    zanio::flush(zanio::kScreen);
    s.alivetime = zanstarttime_(0);
  }
  if (s.summary > 0) {
    writeLine(zanio::kSummary, l, u, itera, opennodes, marker, time);
    zanio::flush(zanio::kSummary);
  }
  if (s.debug > 19) writeLine(s.dout, l, u, itera, opennodes, marker, time);
  zaninterrupt::refreshtable(true);   // the table a forced end appends
}

void zanwritefinalgaps_(double zlbest, double zub, double zubreduce, int& status, int itera,
                        int nodeopt, int numsolfound) {
  ZanSpace& s = zanspace;
  if (s.debug > 9) zanio::writefree(s.dout, {">>> entered zanterminationgaps"});
  // finalPair reads the bounds from zanspace, so the order is settle, print, restore. The saved
  // values go back at the end, and the settled ones last only for this report.
  const double savedlb = s.validlb, savedub = s.validub;
  const bool infeasible =
      zansettlefinalbounds_(zlbest, zub, zubreduce, status, nodeopt, numsolfound) != 0;
  writeFinalLines(finalPair(infeasible), itera);
  if (infeasible) zanmessage_("Problem is infeasible", 21);
  s.validlb = savedlb;
  s.validub = savedub;
}

double zanprintreasonable_(double x, double epsa) {
  // The tolerance is a tenth of epsa but at most 1e-10: epsa = 1e-6 gives 1e-10 and epsa = 1e-12
  // gives 1e-13. With epsa = 0 only zero itself qualifies, which still turns the -0 left by a sign
  // change into 0. A NaN x fails the test and is returned as it is.
  double t = 0.1 * epsa;
  if (std::isnan(t) || t > 1e-10) t = 1e-10;
  return std::fabs(x) <= t ? 0.0 : x;
}

std::string zanintochar_(int k) { return zanio::zaneditint(k, 3, 3); }

// Only the unit is used; the rule it writes separates the log sections.
void zanwritesubmem_(int /*a*/, int /*b*/, int /*c*/, int unit) { zanio::write(unit, "(75('='))"); }
