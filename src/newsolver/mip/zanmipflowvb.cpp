// Variable bounds of the flow cuts, from the implication store: every implication that bounds
// a column that is not binary ("binary x = 1 (or 0) implies the column >= v (or <= v)") is a
// variable bound of that column. The store's list of such a column is linked by implnext2 from
// impllast, newest first; implications that probing stored below the root are in it only
// while the node that learned them is in process, so the cuts they give are local ones.
#include "newsolver/mip/zanmipflow.h"

#include "newsolver/mip/zanmipimpl.h"
#include "newsolver/mip/zanmipstruct.h"

void zanmipflowvarbounds(int j, std::vector<ZanMipVarBound>& out) {
  out.clear();
  const ZanMipImplStruct& m = zanmipimplstruct;
  const ZanMipStruct& p = zanmipstruct;
  // A binary column's list holds the implications it triggers, not bounds on it.
  if (j < 1 || j > m.impllast.size() || j > p.revmap.size() || p.revmap(j) != -1) return;
  int steps = 0;
  for (int l = m.impllast(j); l >= 1 && l <= m.numimpls && steps < m.numimpls;
       l = m.implnext2(l), ++steps) {
    if (m.impladj(l) != j) continue;
    out.push_back({m.impladj2(l), m.impltype1(l) != 0, m.impltypeb(l) != 0, m.implvalue(l)});
  }
}
