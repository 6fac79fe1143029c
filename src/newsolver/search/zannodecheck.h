// Observer of the node bounds: a test build registers a function that sees every pass over a
// node once its lower bounding is over, with the box the bound holds for. Production runs
// leave the pointer null, so the loop pays one test of it per pass.
#pragma once

#include "newsolver/core/zanarray.h"

struct ZanLoop;

/// One pass's lower bounding as the loop holds it. Boxes and points are in the search's own
/// variables (auxiliaries of the reformulation included, 1-based, n of them); values are in
/// minimisation form without objadd.
struct ZanNodeBound {
  const Array1<double>& ylo;    ///< the box the relaxation value holds for
  const Array1<double>& yup;
  int n = 0;
  int nodeid = 0, parentid = 0, nodelevel = 0, nodepass = 0;
  int lbstatus = 0;             ///< 0 solved, -1 solved and postponed, 1 infeasible, > 1 failed
  double zlbrelax = 0;          ///< value of this pass's relaxation
  double zlbnode = 0;           ///< the node's bound before this pass (inherited or earlier)
  double cutoff = 0;            ///< least incumbent-based objective limit that the node's
                                ///< reductions and relaxation may have used (infinity: none)
  double zub = 0;               ///< incumbent value
  const Array1<double>& xbest;  ///< incumbent point (meaningful while zub is finite)
};

/// Called once per pass over a node after its lower bounding; null: nobody observes.
using ZanNodeObserver = void (*)(const ZanNodeBound&);
extern ZanNodeObserver zannodeobserver;

/// Hands the pass in process to the registered observer (call only when one is registered).
void zanloopnodecheck(const ZanLoop& L);
