// Search state of the branching selection.
#pragma once

struct ZanBranchState {       // set per node by the search loop
  double nodeboxtol = 1e-8;   ///< width below which a variable counts as fixed at this node
};
