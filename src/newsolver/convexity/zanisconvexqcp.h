// The convex QCP test of the detector: problems whose nonlinear terms are products and squares
// of original variables or of intermediate auxiliaries defined by linear rows.
#pragma once

#include <vector>

#include "newsolver/convexity/zanisconvexparts.h"

/// QCP class question (every monomial a square, products and squares over original variables
/// or intermediates, no auxiliary in a two-sided row); fills auxeq and naux.
void zannlpisconvexisqcp_(int& qcp);
/// Sizes the arrays of the QCP test; ok 1 or 0.
void zannlpisconvexallocateqcp_(int& ok);
/// Releases the arrays of the QCP test.
void zannlpisconvexfreeqcp_();
/// The test of the box lc/uc at the node level (0 the root); isfirst 1 on the first request.
/// result a ConvexVerdict value (2 convex QCP, 1 linear, 0 unproven, -1 gave up).
void zannlpisconvexqcp_(int isfirst, int level, int& result);
/// Propagates this request's fixings (markvars) to the auxiliaries; nb products, nm squares
/// and nx original variables retired.
void zannlpisconvexupdateqcp_(int& nb, int& nm, int& nx);
/// Sign classification of the open list rows (first request): nbl live products, nfree free
/// nonlinear original variables; result 0, 2 or -1.
void zannlpisconvexsimplemark_(int nbl, int nfree, int& result);
/// Expansion of the quadratic terms of intermediates (first request, when there are any):
/// result left at 0, or 2 (every list row convex) or -1 (failure, or no convex outcome).
void zannlpisconvexqcprf_(int nfree, int nm, int& result);

namespace zanisconvex {

/// Marks the variables of fix as must-fix for list row l (its ncvlist row and tncvlist);
/// false when the must-fix set has come to hold nfree variables.
bool addmustfix(int l, const std::vector<int>& fix, int nfree);
/// Squares of the copy not removed by an expansion.
int livesquares();
/// Products of the copy not removed by an expansion.
int liveproducts();

}  // namespace zanisconvex
