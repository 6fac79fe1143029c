// STAND-IN for the probing and coefficient reduction, until that subsystem is built: probing
// tightens nothing.
#include "newsolver/local/zanheur.h"

void zanpcr_(Array1<double>&, Array1<double>&, int, int, int& tightened, const Array1<double>&,
             const Array1<double>&, int, int, double) {
  tightened = 0;
}
