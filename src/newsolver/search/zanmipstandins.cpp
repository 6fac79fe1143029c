// Services of the MIP cutting planes that the search calls, until that subsystem is built: the
// pseudo-cost choice finds no variable, so the violation measure decides; pseudo-cost
// initialisation changes nothing.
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
