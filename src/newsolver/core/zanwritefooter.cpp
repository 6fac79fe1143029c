// Footer of a run: termination message, infeasibility and missing-bound notes, where the CPU
// time went, the iteration and node counters and the cut statistics of each family.
#include <string_view>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zandel.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"

namespace {

// The time starts at column 30 in both formats, which leaves 27 characters for a label here and 22
// in kPhaseTime.
constexpr const char* kSummaryTime = "(t3, a, t30, a, a, f14.2)";
constexpr const char* kPhaseTime = "(t8, a, t30, a, a, f14.2)";

// One time line; the conversion sets a negative time to 0 before its seconds are printed.
void timeLine(int unit, const char* format, const char* label, double& t) {
  // Convert before building the item list: t is the caller's own variable, so a reset to 0 also
  // reaches the zanspace field or local sum behind it, and later arithmetic sees the 0.
  const std::string hms = zanconvseconds_(t);
  zanio::write(unit, format, {label, hms, ",    in seconds:", t});
}

void writeNotes(int unit, int nodeopt, double zub, int status) {
  const ZanSpace& s = zanspace;
  if (nodeopt == -3) {
    // With nodeopt -3, infeasibility is claimed only for status 1 and no missing bounds. A run
    // with missing bounds gets the weaker sentence, and the warning below may follow it.
    if (status == 1 && s.missingbounds < 1)
      zanio::write(unit, "(t24, a, /)", {"*** Problem is infeasible ***"});
    else
      zanio::write(unit, "(t20, a, /)", {"*** No feasible solution was found ***"});
  }
  // The warning goes with the time file's verdict: missing bounds leave the run without a
  // proof exactly when the bound found before the search does not close the gap.
  if (s.missingbounds > 0 && zandel_(s.alowerbound, zub, s.cutoff, s.epsa, s.epsr) == 0) {
    zanio::write(unit, "(t10, a)", {"*** User did not provide appropriate variable bounds ***"});
    if (nodeopt == -3)
      zanio::write(unit, "(t14, a)", {"*** Infeasibility is therefore not guaranteed ***"});
    else
      zanio::write(unit, "(t16, a)", {"*** Globality is therefore not guaranteed ***"});
    zanio::write(unit, "()");
  }
}

void writeSummaryTimes(int unit) {
  ZanSpace& s = zanspace;
  // Six accumulated times less the seven a-prefixed ones. The difference can be negative: 5 s
  // accumulated and 6 s subtracted give -1, which timeLine turns into 0.
  double cutting = s.biltime + s.envtime + s.multtime + s.cvxtime + s.timeassemble + s.timesep -
                   (s.amulttime + s.aedgetime + s.acvxtime + s.abiltime + s.arlttime +
                    s.aenvtime + s.amiptime);
  timeLine(unit, kSummaryTime, "LP  subsolver time:", s.lpsoltime);
  timeLine(unit, kSummaryTime, "MIP subsolver time:", s.mipsoltime);
  timeLine(unit, kSummaryTime, "NLP subsolver time:", s.nlpsoltime);
  timeLine(unit, kSummaryTime, "Cutting time:", cutting);
  // Computed after the four lines above, so it uses their values once negative ones are reset.
  // With 10 s of CPU time, 4 for LP, 0 for MIP, 1 for NLP and a cutting time of -0.5 reset to 0,
  // the remainder is 5, not 5.5. The five lines then add up to the total CPU time, unless the
  // remainder itself is negative and is reset.
  double other = s.cputime - s.lpsoltime - s.mipsoltime - s.nlpsoltime - cutting;
  timeLine(unit, kSummaryTime, "All other time:", other);
  zanio::write(unit, "()");
  timeLine(unit, kSummaryTime, "Wall clock time:", s.wctime);
  timeLine(unit, kSummaryTime, "Total CPU time used:", s.cputime);
}

void writePhaseTimes(int unit) {
  ZanSpace& s = zanspace;
  // The sums are named locals because timeLine needs a variable it can modify; a reset here leaves
  // the fields alone. preprobetime also enters the Integrality row of the cut statistics, so the
  // two tables overlap and must not be added together.
  double tightening = s.tighttime + s.preprobetime;
  double probing = s.probtime + s.sbtime;
  timeLine(unit, kPhaseTime, "on parsing:", s.parsertime);
  timeLine(unit, kPhaseTime, "on preprocessing:", s.pretime);
  timeLine(unit, kPhaseTime, "on navigating:", s.navitime);
  timeLine(unit, kPhaseTime, "on relaxed:", s.reltime);
  timeLine(unit, kPhaseTime, "on local:", s.loctime);
  timeLine(unit, kPhaseTime, "on tightening:", tightening);
  timeLine(unit, kPhaseTime, "on marginals:", s.margtime);
  timeLine(unit, kPhaseTime, "on probing:", probing);
  timeLine(unit, kPhaseTime, "on IIS detection:", s.iistime);
}

void writeStepTimes(int unit) {
  ZanSpace& s = zanspace;
  zanio::write(unit, "()");
  // Pointers rather than copies, so that a reset reaches the fields. Steps and labels are matched
  // by position, and the loop count of 8 must change with both arrays.
  double* steps[] = {&s.step1time, &s.step2time, &s.step3time, &s.step4time,
                     &s.step5time, &s.step6time, &s.step7time, &s.step8time};
  const char* labels[] = {"on step1:", "on step2:", "on step3:", "on step4:",
                          "on step5:", "on step6:", "on step7:", "on step8:"};
  for (int i = 0; i < 8; ++i) timeLine(unit, kPhaseTime, labels[i], *steps[i]);
  timeLine(unit, kPhaseTime, "on all steps:", s.allsteptime);
}

void writeCutStatistics(int unit) {
  const ZanSpace& s = zanspace;
  const int mipcuts = s.nclqcutsgen + s.nimplcutsgen + s.nknapcutsgen + s.ngubcovcutsgen +
                      s.nflowcutsgen + s.numcrreds;
  // These times are the unreduced ones. The five rows together exceed the cutting time computed in
  // writeSummaryTimes, before any reset there, by the a-prefixed times plus preprobetime, so a
  // difference between the two is expected.
  const double miptime = s.preprobetime + s.timeassemble + s.timesep;
  zanio::writefree(unit, {"Cut generation statistics (number of cuts / CPU sec)"});
  const char* f = "(a, i22, 3x, f10.2)";
  zanio::write(unit, f, {"    Bilinear    ", s.bilcuts, s.biltime});
  zanio::write(unit, f, {"    LD-Envelopes", s.envcuts, s.envtime});
  zanio::write(unit, f, {"    Multilinears", s.multcuts, s.multtime});
  zanio::write(unit, f, {"    Convexity   ", s.cvxcuts, s.cvxtime});
  zanio::write(unit, f, {"    Integrality ", mipcuts, miptime});
}

}  // namespace

// Writes the whole footer to one unit. zangettimes_ runs ahead of the time lines, so whatever it
// stores in zanspace is what they print. The lower bound argument is ignored: the missing-bounds
// test in writeNotes works from zanspace.alowerbound instead.
void zanwritefooter_(int unit, std::string_view message, int itera, int nodeopt, int nodememmax,
                     int /*infvar*/, double zub, double /*zlbest*/, int status) {
  ZanSpace& s = zanspace;
  zangettimes_(itera);
  zanio::write(unit, "(/, t15, a, /)", {message});
  writeNotes(unit, nodeopt, zub, status);
  writeSummaryTimes(unit);
  writePhaseTimes(unit);
  if (s.debug > 0) writeStepTimes(unit);
  zanio::write(unit, "(/, a, i8)", {"  Total no. of ZaN iterations:", itera});
  zanio::write(unit, "(a, i8)", {"  Best solution found at node:", nodeopt});
  zanio::write(unit, "(a, i8)", {"  Max. no. of nodes in memory:", nodememmax});
  // Solves that the LP library aborted did not end the run, but gave no bound.
  if (s.numlpaborted > 0)
    zanio::write(unit, "(a, i8)", {"  LP/MIP solves aborted:      ", s.numlpaborted});
  zanio::write(unit, "()");
  writeCutStatistics(unit);
  zanio::write(unit, "()");
  zanio::writefree(unit, {"All done"});
  zanio::write(unit, "(75('='))");
}
