// Shared state of the local NLP solves: the budget of the current solve and the driver's
// per-slot success counts, plus the flags its callers raise.
#pragma once

#include <array>

struct ZanLocalState {        // live for the whole run
  double nlpstarttime = 0;    ///< CPU reading at the start of the current local solve
  double nlpmaxtime = 0;      ///< CPU-time cap of the current local solve, seconds
  int nlperrcount = 0;        ///< evaluation errors met in the current local solve
  int nlperrmax = 0;          ///< cap on nlperrcount
  std::array<int, 5> localhits{};  ///< per local-solver slot 1..5 (element slot-1): successes
  int user2calling = 0;       ///< 1 while the node lower bounding runs a local solve
  int thisnlpisconvex = 0;    ///< > 0 when the problem is proven convex
};
