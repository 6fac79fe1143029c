// STAND-INS for the parts of the MIP layer that are not built yet: the conflict graph, the
// implication store, cliques, coefficient reduction and the pseudo-costs. Each set-up reports
// that it built nothing, so no separation runs it; the services the search calls change
// nothing; every release is safe.
#include "newsolver/mip/zanmip.h"
#include "newsolver/mip/zanmiplayer.h"

bool zanmipinitcg_() { return false; }
bool zanmipimplinit2_(const ZanMipSetup&) { return false; }
bool zanmipinitclq_() { return false; }
bool zancrinit_(const ZanMipSetup&) { return false; }

void zanmipgencliquecuts_(const Array1<double>&) {}
void zanmipgenimplcuts3_(const Array1<double>&, const Array1<double>&, const Array1<double>&) {}

void zanmipimplfree_() {}
void zanmipcgfree_() {}
void zanmipclqfree_() {}
void zanmipbranchfree_() {}

// Without a conflict graph or implications there is no root state to restore.
void loadrootcg_() {}
void loadrootimpl2_() {}

// Without pseudo-costs nothing is reduced, and the branching rule uses its other integer rules.
int zanmippseudoinit_(Array1<double>&, Array1<double>&, Array1<double>&, Array1<double>&,
                      double) {
  return 0;
}
int zanmippseudobranch_(const Array1<double>&, const Array1<double>&, const Array1<double>&,
                        int&) {
  return 0;
}
