// State of the node lower bounding that the search and the reports read: the count of nodes
// proven convex and the first relaxation bound of the run.
#pragma once

struct ZanLowerState {        // reset by the search reset, written by the node lower bounding
  int convexnodes = 0;        ///< nodes proven convex while the whole problem was not
  int firstrtlbndset = 0;     ///< 1 once the first node LP bound of the run was recorded
  double firstrtlbnd = -1e51; ///< that first node LP bound
};
