// Services of the MIP cutting planes, probing and the unbounded-end report that the search
// calls, until those subsystems are built: the pseudo-cost choice finds no variable, so the
// violation measure decides; pseudo-cost initialisation and probing change nothing.
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/search/zanbranch.h"
#include "newsolver/search/zanloop.h"

int zanmippseudobranch_(const Array1<double>&, const Array1<double>&, const Array1<double>&,
                        int&) {
  return 0;
}

int zanmippseudoinit_(Array1<double>&, Array1<double>&, Array1<double>&, Array1<double>&,
                      double) {
  return 0;
}

void zanprobe_(Array1<double>&, Array1<double>&, const Array1<double>&, int, int,
               int& successprob, int& success) {
  successprob = 0;
  success = 0;
}
