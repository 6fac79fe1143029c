// Problem facts that the option rules read, and the local-solver slot tables they write.
#pragma once

#include <array>

#include "newsolver/core/zanarray.h"

struct ZanProblemCounts {     // set at the hand-over, kept to the end of the run
  int numint = 0;             ///< integer variables (columns 1..numint)
  int numrlxnonly = 0;        ///< relaxation-only rows among the linear rows
  int numredelems = 0;        ///< elements coefficient reduction can work on; 0 none
  int mlinagg = 0;            ///< rows of the aggregated linear form; 0 when empty
  int mlinplusagg = 0;        ///< rows of the linear plus aggregated form; 0 when empty
  int mbil = 0;               ///< bilinear terms
  int mmono = 0;              ///< monomial terms
  int mpow = 0;               ///< power terms
  int mlog = 0;               ///< logarithm terms
  // Size each relaxation family's assembly reported at the build (0 when it did not run).
  int mmultcut = 0;           ///< multilinear: first of its four sizes
  int mcvxcut = 0;            ///< convex: first of its two sizes
  int menvcut = 0;            ///< envelope: first of its two sizes
  int mbilcut = 0;            ///< bilinear: fourth of its five sizes
  int mmipcut = 0;            ///< MIP cuts: first of its five sizes
  Array1<int> branchit;       ///< logical(n) as 0/1: variable eligible for branching
  Array1<int> storeit;        ///< logical(n) as 0/1: bounds of the variable stored per node
};

/// Solver code of each local-solver slot 1..5 (element slot-1); zans2i_ is the inverse.
inline constexpr std::array<int, 5> kLocalSolverOfSlot = {4, 6, 2, 10, 9};

struct ZanLocalSlots {        // local-solver choice, written by the option rules
  /// Call period of each local-solver slot 1..5 (element slot-1).
  std::array<int, 5> freqs = {1, 1, 1, 1, 100};
  int manyprelocal = 0;       ///< local searches of the root multistart
};
