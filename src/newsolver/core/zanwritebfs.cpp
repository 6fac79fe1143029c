// Reports of a new incumbent: the starred log line, the results-file block with the point and
// its duals, and the objective line the front end appends to its best-solution table.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zaninterrupt.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanstatus.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/core/zanutil.h"

namespace {

constexpr double kIntegralSlack = 1e-8;
constexpr double kAnnounceStep = 1e-5;   // an improvement must exceed this to be announced
constexpr const char* kValueLine = "(' >>> ', a, t35, g30.23e3)";
constexpr const char* kTitleLine = "(' >>> ', a, t30, a)";
constexpr const char* kEntryLine = "(' >>> ', i7, t25, g30.23e3)";
constexpr const char* kPointLine = "(t2, a, g19.12e3)";

constexpr double kNoneAnnounced = 1e52;
double previousubout = kNoneAnnounced;  // last upper bound announced in this run; only decreases

// The objective at the point x with its integer variables rounded: an integral objective
// holds integer columns only, so this is the integral value that the point stands for.
double integralValue(const Array1<double>& x) {
  const ZanSpace& s = zanspace;
  const int row = zannlpcore::s.mlin;
  if (row < 1 || s.ialin.size() <= row) return -s.infinity;  // no objective row: no limit
  double v = 0;
  for (int p = s.ialin(row); p < s.ialin(row + 1); ++p) v += s.alin(p) * std::round(x(s.jalin(p)));
  return v;
}

// The bound pair after a new incumbent at x: the lower bound raised to the least of the
// search's bound and the fathoming target, the upper bound lowered to the incumbent, both
// rounded inwards when the objective is integral. The upper bound goes down to the integer
// below it, but never below the integral value of the point: a point whose integers and rows
// hold only to the feasibility tolerances can lie below that value by their effect on the
// objective (9.0000125 for a point of value 9), and the integer below it is no value of any
// point.
void updateBounds(double zlbest, double zub, const Array1<double>& x) {
  ZanSpace& s = zanspace;
  const double r = zanzubreduce_(zub, s.cutoff, s.epsr, s.epsa, s.epsred);
  s.validlb = std::fmax(s.validlb, std::fmin(zlbest, r));
  s.validub = std::fmin(s.validub, zub);
  if (s.objisint == 0) return;
  if (std::fabs(s.validub) < 1e9) {
    const double down = std::floor(s.validub + kIntegralSlack);
    if (down >= integralValue(x) - kIntegralSlack) s.validub = std::fmin(s.validub, down);
  }
  if (std::fabs(s.validlb) < 1e9) {
    const double m = std::ceil(s.validlb - kIntegralSlack);
    s.validlb = std::fmax(s.validlb, std::fmin(m, s.validub));
  }
}

void traceBfsInputs(double zlbest) {
  const ZanSpace& s = zanspace;
  zanio::writefree(s.dout, {">>> entered zanwritebfs with"});
  zanio::writefree(s.dout, {">>> zlbest      = ", zlbest});
  zanio::writefree(s.dout, {">>> validlb     = ", s.validlb});
  zanio::writefree(s.dout, {">>> validub     = ", s.validub});
  zanio::writefree(s.dout, {">>> alowerbound = ", s.alowerbound});
  zanio::writefree(s.dout, {">>> objadd      = ", s.objadd});
}

// What one report prints: the bounds of the line, the objective value and the time.
struct BfsLine {
  int itera, opennodes;
  std::string marker, time;
  double l, u, value;
};

void starLine(int unit, const BfsLine& b, bool reasonable) {
  const double e = zanspace.epsa;
  const double l = reasonable ? zanprintreasonable_(b.l, e) : b.l;
  const double u = reasonable ? zanprintreasonable_(b.u, e) : b.u;
  zanio::write(unit, zanprogressformat_(true, l, u), {"*", b.itera, b.marker, b.opennodes, b.time, l, u});
}

void pointLine(const char* text, const BfsLine& b, bool screen) {
  const ZanSpace& s = zanspace;
  if (screen) zanio::write(zanio::kScreen, kPointLine, {text, b.value});
  if (s.summary > 0) zanio::write(zanio::kSummary, kPointLine, {text, b.value});
  if (s.debug > 0) zanio::write(s.dout, kPointLine, {std::string(">>> ") + text, b.value});
  zanspace.alivetime = zanstarttime_(0);
}

void betterSolutionHeading(int unit, int itera) {
  zanio::writeno(unit, "(/, ' >>> Better Solution Found at Iteration', a)");
  zanio::writefree(unit, {itera});
}

// The report lines that depend on where the point came from (starting point, preprocessing,
// the search).
void announce(const BfsLine& b, bool announced) {
  const ZanSpace& s = zanspace;
  if (b.itera == -2) {
    pointLine("Starting solution is feasible with a value of    ", b, s.prlevel > 0);
    if (s.results > 0) zanio::writefree(zanio::kResults, {">>> Starting solution is feasible"});
    return;
  }
  if (b.itera == -1) {
    if (announced) pointLine("Preprocessing found feasible solution with value ", b, s.prlevel != 0);
    if (s.results > 0)
      zanio::writefree(zanio::kResults, {">>> Preprocessing found feasible solution"});
    return;
  }
  if (announced) {
    if (s.prlevel > 0) starLine(zanio::kScreen, b, true);
    if (s.debug > 0) starLine(s.dout, b, false);
    if (s.summary > 0) starLine(zanio::kSummary, b, true);
    zanspace.alivetime = zanstarttime_(0);
  }
  if (s.results > 0) betterSolutionHeading(zanio::kResults, b.itera);
}

// The copy on the debug unit when the screen log is off.
void debugCopy(const BfsLine& b, const Array1<double>& x, const Array1<double>& vmarg,
               const Array1<double>& rprice, int dualflag) {
  const ZanSpace& s = zanspace;
  if (b.itera >= 0) {
    starLine(s.dout, b, false);
    betterSolutionHeading(s.dout, b.itera);
  }
  zanio::write(s.dout, kValueLine, {"Objective value is:", b.value});
  if (s.debug <= 39) return;
  zanwritebfsvec_(x, s.numprint, s.dout);
  zanwritedual_(vmarg, rprice, s.numprint, s.numprintdual, s.morig, s.dout, dualflag, s.maximize,
                b.itera);
}

// Entry i of a variable table is the model's variable i; a table of rows keeps their order.
void writeTable(int unit, const char* title, const char* column, const Array1<double>& v, int count,
                double sign, bool zero, bool variables) {
  zanio::write(unit, kTitleLine, {title, column});
  for (int i = 1; i <= count; ++i) {
    const int k = variables ? zanmodelvar_(i) : i;
    zanio::write(unit, kEntryLine, {i, zero ? 0.0 : sign * v(k)});
  }
}

}  // namespace

void zanwritebfsreset_() { previousubout = kNoneAnnounced; }

int zanmodelvar_(int k) {
  const Array1<int>& order = zanspace.modelorder;
  return k >= 1 && k <= order.size() && order(k) >= 1 ? order(k) : k;
}

void zanwritebfs_(int n, int itera, int opennodes, int nodememmax, double zlbest, double zub,
                  double f, const Array1<double>& x, const Array1<double>& vmarg,
                  const Array1<double>& rprice, int /*unused*/, int dualflag, int flag) {
  ZanSpace& s = zanspace;
  if (s.debug > 9) traceBfsInputs(zlbest);
  updateBounds(zlbest, zub, x);
  if (s.iiscall == 0) {
    BfsLine b{itera, opennodes, flag == 0 ? "+" : " ", "", s.validlb + s.objadd,
              s.validub + s.objadd, f + s.objadd};
    const bool announced = previousubout - b.u > kAnnounceStep && b.u < s.infinity;
    if (announced) {
      previousubout = b.u;
      s.asuccesstime = zanstarttime_(0);
    }
    if (s.times > 0) {
      zangettimes_(itera);
      zantimefileupdate_(static_cast<int>(zanstatus::kStopped), n, s.norig, s.mref, s.morig,
                         b.l, b.u, itera, itera, nodememmax);
    }
    if (s.maximize == 1) b = {b.itera, b.opennodes, b.marker, "", -b.u, -b.l, -b.value};
    b.value = zanprintreasonable_(b.value, s.epsa);
    if (s.numsol != 1) (s.maximize == 1 ? b.l : b.u) = b.value;
    s.cputime = zantime_() - s.starttime;
    b.time = zanconvseconds_(s.cputime);
    announce(b, announced);
    if (s.results > 0) {
      zanio::write(zanio::kResults, kValueLine, {"Objective value is:", b.value});
      zanwritebfsvec_(x, s.numprint, zanio::kResults);
      zanwritedual_(vmarg, rprice, s.numprint, s.numprintdual, s.morig, zanio::kResults, dualflag,
                    s.maximize, itera);
    }
    if (s.debug > 9 && s.prlevel <= 0) debugCopy(b, x, vmarg, rprice, dualflag);
  }
  zanio::flush(zanio::kScreen);
  if (s.summary != 0) zanio::flush(zanio::kSummary);
  if (s.results != 0) zanio::flush(zanio::kResults);
  // The table that a forced end of an interrupted run appends is that of this incumbent.
  zaninterrupt::refreshtable(true);
}

void zanwritebfsvec_(const Array1<double>& x, int count, int unit) {
  if (zanspace.iiscall != 0) return;
  zanio::write(unit, kValueLine, {"Corresponding solution vector is:"});
  zanio::write(unit, kTitleLine, {"Variable no.", "  Value"});
  std::vector<zanio::Item> pairs;
  for (int i = 1; i <= count; ++i) {
    pairs.emplace_back(i);
    pairs.emplace_back(x(zanmodelvar_(i)));
  }
  zanio::write(unit, kEntryLine, zanio::Items(pairs.data(), pairs.size()));
  zanio::writefree(unit, {});
}

void zanwritedual_(const Array1<double>& vmarg, const Array1<double>& rprice, int nv, int nd,
                   int m, int unit, int flag, int maximize, int nodeopt) {
  if (nodeopt == -3 || nd == 0) return;
  const int rows = nd < 0 ? m : std::min(m, nd);
  const double sign = maximize == 1 ? -1.0 : 1.0;
  const bool zero = flag == 0;
  zanio::write(unit, "(' >>> ', a)",
               {zero ? "No dual information is available" : "Corresponding dual solution vector is:"});
  writeTable(unit, "Variable no.", "  Marginal", vmarg, nv, sign, zero, true);
  if (m > 0) writeTable(unit, "Constraint no.", "  Price", rprice, rows, sign, zero, false);
  zanio::writefree(unit, {});
}

void zanprintobj_(const char* name, int len, double value) {
  std::vector<char> buf(static_cast<std::size_t>(std::max(len, 0)) + 1, '\0');
  int copied = 0;
  zandecodestring_(name, len, std::span<char>(buf.data(), buf.size() - 1), copied);
  zanprintobjactual_(buf.data(), copied, value);
}

void zanprintobjactual_(const char* name, int len, double value) {
  const std::string file(name, static_cast<std::size_t>(std::max(len, 0)));
  if (zanio::holdresult(file) != 0) return;
  std::string existing;
  if (std::ifstream in(file, std::ios::binary); in) {
    std::ostringstream all;
    all << in.rdbuf();
    existing = all.str();
  }
  // The units open files from their start, so the file is written again with its old text.
  if (zanio::open(zanio::kResults, file, zanio::OpenStatus::kUnknown) != 0) return;
  zanio::writeraw(zanio::kResults, existing);
  zanio::write(zanio::kResults, "(/, a, x, g30.23e3)",
               {"The above solution has an objective value of:", value});
  zanio::close(zanio::kResults);
}

void zanprintcore_(int /*unit*/, const Array1<double>& /*lo*/, const Array1<double>& /*up*/) {}
