// STAND-INS for the part of the MIP layer that is not built yet: the clique cuts. Their set-up
// reports that it built nothing, so no separation runs it, and the release is safe.
#include "newsolver/mip/zanmip.h"
#include "newsolver/mip/zanmiplayer.h"

bool zanmipinitclq_() { return false; }

void zanmipgencliquecuts_(const Array1<double>&) {}

void zanmipclqfree_() {}
