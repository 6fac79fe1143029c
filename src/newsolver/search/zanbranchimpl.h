// Internal steps of the branching selection shared by its files.
#pragma once

#include "newsolver/search/zanbranch.h"

namespace zanbranch {

/// The violation measure of the point into zanspace.violas (steps 1 to 9 of the selection).
void measure(const ZanBranchInput& in);
/// The debug listing of the initial violations.
void tracemeasure(const ZanBranchInput& in);
/// Variable, point and complement from the measure (mode 0).
void choose(const ZanBranchInput& in, ZanBranchChoice& out);

}  // namespace zanbranch
