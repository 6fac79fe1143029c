// STAND-IN for the KKT gap test until the convexity detection is built: it never certifies a
// local solution, so no local solve yields a dual bound.
#include "newsolver/local/zanlocal.h"

void zannlpisconvexkkt_(const Array1<double>&, const Array1<double>&, const Array1<double>&,
                        const Array1<double>&, const Array1<double>&, int, int, double, double,
                        double, int, int, double& dualbound, double infinity, int,
                        int& status) {
  dualbound = -infinity;
  status = 4;
}
