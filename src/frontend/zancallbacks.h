// Evaluation callbacks of the solver core: values and derivatives of the rows and the
// objective, the feasibility of a point, and the side setters of the infeasibility analysis.
// Points are in solver order unless said otherwise; a mode of -1 on return reports an
// evaluation problem, values are made finite (0, 1e51) and bad derivative entries become cap.
#pragma once

/// Nonlinear rows 1..nncon: y and, with mode nonzero, the values of bnonlin (column-major) in J.
void zanevalconspermute_(int& mode, int& errors, const double* x, double* y, double* j,
                         const double& cap);
/// All rows of borigrow (m constraints, then the objective as row m + 1): y (rows beyond nncon
/// start from the caller's entry) and, with mode nonzero, the values of borig in J.
void zanconsupdatejac_(int& mode, const double* x, double* y, double* j, const double& cap);
/// Value of solver row k and, with mode nonzero, its gradient in the row's entry order.
void zanconslinearestimate_(int& mode, const double* x, double& value, double* g, const int& k);
/// Nonlinear part of the objective and, with mode nonzero, its gradient over 1..nnobj.
void zannlpobjpermute_(int& mode, int& errors, const double* x, double& f, double* g,
                       const int* unused, const double& cap);
/// Full objective at a point in original order; error -1 when it is not a number.
void zannlpevalobj_(const double* x, double& f, int& error);
/// 1 in flag when every original row holds at x (original order) within the tolerances; the
/// listed solver rows (in increasing original order) are skipped.
void zannlpfeas_(const double* x, const double& abstol, const double& reltol, int& flag,
                 const int& nskip, const int* skip);
/// One side of original row |k| (k < 0 lower, k > 0 upper), in the row table and the side arrays.
void zannlpsetsidec_(const double& value, const int& k);
/// Both sides of every original row from the two arrays (original order).
void zannlpresetsidec_(const double* lower, const double* upper);
