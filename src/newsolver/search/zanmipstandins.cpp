// Services of the MIP cutting planes that the search calls, until that subsystem is built:
// the pseudo-cost choice finds no variable, so the violation measure decides.
#include "newsolver/search/zanbranch.h"

int zanmippseudobranch_(const Array1<double>&, const Array1<double>&, const Array1<double>&,
                        int&) {
  return 0;
}
