// STAND-INS for the parts of the MIP layer that are not built yet: cliques, the knapsack and
// GUB cover separators and the flow cover cuts. Each set-up reports that it built nothing, so no
// separation runs it; the services the search calls change nothing; every release is safe.
#include "newsolver/mip/zanmip.h"
#include "newsolver/mip/zanmiplayer.h"

bool zanmipflowinit_(const ZanMipSetup&) { return false; }
bool zanmipgubcovinit_(const ZanMipSetup&) { return false; }
bool zanmipgubcovinitstruct_(const ZanMipSetup&) { return false; }
bool zanmipinitclq_() { return false; }

void zanmipgencliquecuts_(const Array1<double>&) {}
void zanmipgenknapcuts_(const Array1<double>&) {}
void zanmipgengubcovcuts_(const Array1<double>&) {}
void zanmipgenflowcuts_(const ZanMipForm&, const Array1<double>&, const Array1<double>&,
                        const Array1<double>&) {}

void zanmipflowfree_() {}
void zanmipclqfree_() {}
void zanmipgubcovfree_() {}
