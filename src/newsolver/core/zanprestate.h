// State of the root preprocessing that outlives it: the count of its local searches and the
// time of the convexity test of the whole problem.
#pragma once

struct ZanPreState {          // set by the root preprocessing, kept for the run
  int numprelocal = 0;        ///< local searches run in the root preprocessing
  double iscvxtime = 0;       ///< CPU seconds of the convexity test of the whole problem
};
