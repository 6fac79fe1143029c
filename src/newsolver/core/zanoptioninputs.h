// The local-solver slot tables that the option rules write.
#pragma once

#include <array>

#include "newsolver/core/zanarray.h"

/// Solver code of each local-solver slot 1..5 (element slot-1); zans2i_ is the inverse.
inline constexpr std::array<int, 5> kLocalSolverOfSlot = {4, 6, 2, 10, 9};

struct ZanLocalSlots {        // local-solver choice, written by the option rules
  /// Call period of each local-solver slot 1..5 (element slot-1).
  std::array<int, 5> freqs = {1, 1, 1, 1, 100};
  int manyprelocal = 0;       ///< local searches of the root multistart
};
