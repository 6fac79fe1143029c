// Constants of the MIP layer.
#pragma once

namespace zanmipconst {

inline constexpr double kRowInfinity = 1e39;   ///< a row side at least this large is absent
inline constexpr double kEqualTol = 1e-8;      ///< sides this close make an equality row
inline constexpr double kUnitTol = 1e-8;       ///< a coefficient this close to +-1 counts as one
inline constexpr double kIntTol = 1e-6;        ///< integrality tolerance of the helpers
inline constexpr int kNodeCuts = 1000;         ///< MIP cuts of one node before scaling
inline constexpr int kNodeCutNnzPerCol = 1000; ///< their nonzeros per column ...
inline constexpr int kNodeCutNnzMax = 200000;  ///< ... at most this many before scaling
inline constexpr int kNodeRounds = 4;          ///< rounds in which a node below the root separates
inline constexpr int kScaleMax = 10000;        ///< largest power of ten that is raised again
inline constexpr double kKnapLimit = 1e9;      ///< largest scaled knapsack coefficient, side or sum
inline constexpr int kDpMaxSize = 10000;       ///< capacity of the knapsack table
inline constexpr int kDpSentinel = 1000000000; ///< table entry past the largest size held

}  // namespace zanmipconst
