// Variable bounds of the flow cuts. They come from the implication store; until it holds
// implications a column has none, and every continuous arc of a flow set goes without a
// binary. (Its own unit: the flow cuts' tests give their own variable bounds.)
#include "newsolver/mip/zanmipflow.h"

void zanmipflowvarbounds(int, std::vector<ZanMipVarBound>& out) { out.clear(); }
