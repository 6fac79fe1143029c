// Shared state of the node store, the solution pool's heap and the search's run-wide
// heuristic termination rule.
#pragma once

#include "newsolver/core/zanheap.h"

struct ZanNodeStoreState {    // node store sizes; pool heap and rule state live to the release
  int numblks = 0;            ///< node-store blocks created
  int maxsub = 0;             ///< node slots per block
  /// Heap of the solution pool: identifiers are rows of `solutions`, keys minus the values
  /// (the root is the worst stored point); positions in `solindex`. Set up at first use.
  zanheap solpoolheap;
  int deltafirst = 1;         ///< 1 until the heuristic termination rule first runs
  double deltaref = 0;        ///< incumbent at the start of the rule's current window
  double deltawatch = 0;      ///< CPU stopwatch of the rule's window
};
