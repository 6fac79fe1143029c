// Linked into the tests of the front end and of the driver with the search entry wrapped
// (see their CMakeLists.txt): the search finds no point and the run ends as stopped by the
// program, so those tests see their own parts of a run without a search behind them.
#include "newsolver/core/zanfrontendhooks.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"

extern "C" void ZAN_WRAP_MAIN(Array1<double>&, Array1<double>&, int n, int, int, int, int, int,
                              int, int, int, double&, Array1<double>&, Array1<double>&,
                              Array1<double>&, int& status, int&) {
  ZanSpace& s = zanspace;
  if (s.iiscall == 0)
    zanwriteheader2_(n, s.maxnumblks, s.blksize, s.prlevel, s.results, s.summary, s.debug,
                     s.dout);
  zaninterruptpoll();
  status = 9;
}
