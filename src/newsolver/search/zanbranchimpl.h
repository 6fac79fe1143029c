// Internal steps of the branching selection shared by its files.
#pragma once

#include "newsolver/search/zanbranch.h"

namespace zanbranch {

/// The violation measure of the point into zanspace.violas: integrality gaps and the terms'
/// residuals, propagated to the arguments, cleared for unweighted or fixed variables, damped,
/// with the integer priority and the user's weights.
void measure(const ZanBranchInput& in);
/// The debug listing of the initial violations.
void tracemeasure(const ZanBranchInput& in);
/// Variable, point and complement from the measure (mode 0).
void choose(const ZanBranchInput& in, ZanBranchChoice& out);

}  // namespace zanbranch
