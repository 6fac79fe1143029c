// Registries of linear forms, logarithms, powers and monomials: they let the rewriting find
// an auxiliary that already stands for the same quantity. Arguments by address, 1-based
// columns, arrays in zanspace.
#pragma once

/// Appends (coefficient, column) to the pending form; a column <= 0 is ignored; on failure
/// the column is set to -1.
void zanlidcoeff_(const double& coefficient, int& column);
/// Merges, looks up (modes 0 and 1) and registers the pending form; mode -1 registers a
/// linear equality row (sum = constant) without looking up. result: 0 registered, a column
/// found (factor: the form equals factor * column), -1 failure.
void zanlid_(const double& constant, const int& mode, double& factor, int& result,
             const int& colindex, const int& noriginal);
/// Log registry: result = the auxiliary of log(column), or 0 after registering
/// (column, colindex + 1), or -1 on failure.
void zanlogid_(const int& column, const int& colindex, int& result);
/// Power registry keyed by (exponent variable, base).
void zanpid_(const int& column, const double& base, const int& colindex, int& result);
/// Monomial registry keyed by (argument, exponent).
void zanmid_(const int& column, const double& exponent, const int& colindex, int& result);
/// Empties every registry and returns the routines to their first-call state.
void zanregistryreset();
