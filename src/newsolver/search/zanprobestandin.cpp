// STAND-IN for the probing of the range reduction that the search calls, until it is built:
// probing changes nothing.
#include "newsolver/search/zanloop.h"

void zanprobe_(Array1<double>&, Array1<double>&, const Array1<double>&, int, int,
               int& successprob, int& success) {
  successprob = 0;
  success = 0;
}
