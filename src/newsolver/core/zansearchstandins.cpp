// STAND-INS for the search, the root preprocessing, the infeasibility analysis and the LP
// layer, until those subsystems are built. Each follows its service description as far as it
// can without the subsystem: the search finds no point and ends as stopped by the program,
// the root preprocessing settles nothing, the LP layer holds nothing.
#include <cmath>
#include <string>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanfrontendhooks.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"

void zanmain_(Array1<double>&, Array1<double>&, int n, int, int, int, int, int, int, int, int,
              double&, Array1<double>&, Array1<double>&, Array1<double>&, int& status, int&) {
  ZanSpace& s = zanspace;
  if (s.iiscall == 0)
    zanwriteheader2_(n, s.maxnumblks, s.blksize, s.prlevel, s.results, s.summary, s.debug,
                     s.dout);
  zaninterruptpoll();
  status = 9;  // no search: the run ends as stopped by the program
}

void zansettree_(int, int& maxsub, int&, int& leftopenspace, int& rightopenspace,
                 int& boundsspace, int, int, int) {
  maxsub = 1;
  leftopenspace = rightopenspace = boundsspace = 0;
}

void zanwritesolutions_(int norig, int, int maximize, int numsol, const Array1<double>& xbest,
                        double ubound, double objadd) {
  // The pool is filled only by the search; the best point follows it when numsol is -1.
  if (numsol != -1 || !zanio::isopen(zanio::kResults)) return;
  const double v = maximize == 1 ? -(ubound + objadd) : ubound + objadd;
  zanio::write(zanio::kResults, "(' >>> ', a, t35, g30.23e3)", {"Objective value is:", v});
  zanwritebfsvec_(xbest, norig, zanio::kResults);
}

void zanmessage_(std::string_view text, int len) {
  const ZanSpace& s = zanspace;
  const std::string line(text.substr(0, static_cast<std::size_t>(len < 0 ? 0 : len)));
  if (s.prlevel > 0) zanio::write(zanio::kScreen, "(t2, a)", {line});
  if (s.debug > 0) zanio::write(s.dout, "(t2, a)", {line});
  if (s.summary > 0) zanio::write(zanio::kSummary, "(t2, a)", {line});
  if (s.results > 0) zanio::write(zanio::kResults, "(t2, a)", {line});
  zanspace.alivetime = zanstarttime_(0);
}

void zanisalive_(int mode) {
  ZanSpace& s = zanspace;
  zaninterruptpoll();
  const double elapsed = zanendtime_(s.alivetime);
  if (elapsed < s.prtimefreq) {
    s.alivetime = zanstarttime_(elapsed);
    return;
  }
  if (mode == 1 || mode == 2 || mode == 4) {
    const int times = s.times;
    if (mode == 4) s.times = 0;
    zanwrite_(s.n, s.nodememmax, s.zlbest, s.zub, s.zubreduce, s.nodeopt, s.itera, s.opennodes,
              mode == 1 ? 1 : 0);
    s.times = times;
  } else if (mode == 3) {
    const std::string text = "Still searching for an IIS";
    zanmessage_(text, static_cast<int>(text.size()));
  }
  s.alivetime = zanstarttime_(0);
}

void zanuser73up_(Array1<double>&, Array1<double>&, Array1<double>&, int, int, int& feasible,
                  Array1<double>&, double&, double&, Array1<double>&, Array1<double>&, int,
                  const Array1<double>&, const Array1<double>&, int) {
  feasible = 0;  // without the objective and feasibility hooks no point can be accepted
}

void zannlppre_(int norig, Array1<double>&, Array1<double>&, Array1<double>& xlo,
                Array1<double>& xup, Array1<double>&, Array1<double>&, Array1<double>&,
                double&, double&, double&, int&, int& outcome, int&, int&) {
  ZanSpace& s = zanspace;
  outcome = 0;
  int missing = 0;
  for (int i = 1; i <= norig && i <= xlo.size(); ++i)
    if (std::fabs(xlo(i)) >= s.infinity || std::fabs(xup(i)) >= s.infinity) ++missing;
  s.missingbounds = missing;
}

void zannlps_(double, Array1<double>&, double& f, int& info) {
  f = zanspace.infinity;
  info = 1;  // no local solver: no solution
}

void zaniis_(Array1<double>&, Array1<double>&, int, int, int&, int&) {}

void zanlpexit_() { zanspace.lpinit = 0; }

void zanlpfree_(int) {}

void zannlpuser2_(Array1<double>&, double, int) { zanspace.gotdual = 0; }

const Array1<double>& zanlpduals_() {
  static const Array1<double> none;
  return none;
}
