// The node-bound observer's hand-over from the search loop.
#include "newsolver/search/zannodecheck.h"

#include <algorithm>
#include <cmath>

#include "newsolver/core/zanspace.h"
#include "newsolver/search/zanloop.h"

constinit ZanNodeObserver zannodeobserver = nullptr;

namespace {

// The smaller of the node's two upper limits: Step 3 and the relaxation's cut rounds reduce
// with zubreducenode, the probing with zubnode, the relaxation's objective limit is the
// smaller of them (the first when the second is NaN).
double nodelimit(const ZanLoop& L) {
  if (std::isnan(L.zubnode)) return L.zubreducenode;
  return std::min(L.zubreducenode, L.zubnode);
}

}  // namespace

void zanloopnodecheck(const ZanLoop& L) {
  const ZanSpace& s = zanspace;
  const ZanNodeBound b{s.ylo,        s.yup,      L.n,        L.nodeid,   L.parentid,
                       L.nodelevel,  L.nodepass, L.lbstatus, L.zlbrelax, L.zlbnode,
                       nodelimit(L), s.zub,      *L.xbest};
  zannodeobserver(b);
}
