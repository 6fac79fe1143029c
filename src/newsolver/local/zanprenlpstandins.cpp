// STAND-INS for the probing and coefficient reduction and for the convexity test of the
// whole problem, until those subsystems are built: probing tightens nothing and convexity is
// never proven.
#include "newsolver/local/zanheur.h"

void zanpcr_(Array1<double>&, Array1<double>&, int, int, int& tightened, const Array1<double>&,
             const Array1<double>&, int, int, double) {
  tightened = 0;
}

int zannlpisconvex_(const Array1<double>&, const Array1<double>&, int, int, double, int) {
  return 0;
}
