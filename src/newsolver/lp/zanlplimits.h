// Limits of the numbers the LP layer hands to its back ends. The problem build refuses a
// model that breaks them before any LP is built, and the row management drops generated rows
// that break the coefficient limit of rows.
#pragma once

#include <cmath>

/// A coefficient of an LP row must stay below this magnitude. The LP solver resolves a column
/// only to its feasibility tolerance, so a row with such a coefficient can be missed by more
/// than its own size at a point the solver calls feasible (1e20 x + y >= 2 is met at x = y = 0).
inline constexpr double kLpRowCoefficientLimit = 1e10;
/// A coefficient of the LP objective must not exceed this magnitude: Clp abandons a matrix
/// element above it and aborts on an objective coefficient near 1e25 after its own scaling,
/// and CPLEX reads 1e20 as infinite.
inline constexpr double kLpObjectiveCoefficientLimit = 1e20;

/// A finite variable bound or row side must stay below this magnitude: Clp takes larger ones
/// as infinite (a row x + y <= 1e20 does not bound a maximisation of x + y), and so does
/// CPLEX. Values the LP layer counts as infinite anyway are not finite here.
inline constexpr double kLpValueLimit = 1e20;

/// The certificate checks of node LP results take a bound or row side beyond this magnitude
/// as absent.
inline constexpr double kLpCheckMissing = 1e29;

/// True when v may be a coefficient of an LP row (false for a NaN).
inline bool zanlprowcoefficientok(double v) { return std::fabs(v) < kLpRowCoefficientLimit; }
/// True when v may be a coefficient of the LP objective (false for a NaN).
inline bool zanlpobjcoefficientok(double v) {
  return std::fabs(v) <= kLpObjectiveCoefficientLimit;
}

/// The LP feasibility tolerance that an infeasible verdict must also hold at. Solves run at a
/// tighter one for accurate bounds (see the problem set-up), but a node is fathomed, or a box
/// emptied, as infeasible only when the LP is infeasible at this one too.
inline constexpr double kLpUsualFeasibilityTolerance = 1e-6;
