// The driver's tests look at the solver entry on its own: the link wraps the root
// preprocessing, the search (../search_wrap.cpp) and the clean-up's acceptance (see
// CMakeLists.txt), which here settle nothing and find no point, so every run ends as stopped
// by the program and the driver's own paths show.
#include <cmath>

#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"

extern "C" void ZAN_WRAP_PRE(int norig, Array1<double>&, Array1<double>&, Array1<double>& xlo,
                             Array1<double>& xup, Array1<double>&, Array1<double>&,
                             Array1<double>&, double&, double&, double&, int&, int& outcome,
                             int&, int&) {
  ZanSpace& s = zanspace;
  outcome = 0;
  int missing = 0;
  for (int i = 1; i <= norig && i <= xlo.size(); ++i)
    if (std::fabs(xlo(i)) >= s.infinity || std::fabs(xup(i)) >= s.infinity) ++missing;
  s.missingbounds = missing;
}

// The clean-up solve's acceptance: no candidate becomes the incumbent.
extern "C" void ZAN_WRAP_ACCEPT(Array1<double>&, Array1<double>&, Array1<double>&, int, int,
                                int& feasible, Array1<double>&, double&, double&,
                                Array1<double>&, Array1<double>&, int, const Array1<double>&,
                                const Array1<double>&, int) {
  feasible = 0;
}
