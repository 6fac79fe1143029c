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

void zaniis_(Array1<double>&, Array1<double>&, int, int, int&, int&) {}

void zannlpuser2_(Array1<double>&, double, int) { zanspace.gotdual = 0; }
