// Services of the front end that the solver core calls. They are defined by the front end
// and linked into the program with it.
#pragma once

/// Re-installs the program's signal handlers; a pending interrupt stays pending.
void zanresetsignalhandler_();
/// Safe point: when an interrupt is pending, leaves the run through the interrupt path
/// (status 130) and does not return; otherwise returns at once.
void zaninterruptpoll();

// ---- Model evaluation for the local solves (points 0-based; bad derivatives become cap) ----

/// Nonlinear rows 1..nncon in solver order: y and, with mode nonzero, the nonlinear Jacobian
/// block in J; mode -1 on return when a row value is not a number.
void zanevalconspermute_(int& mode, int& errors, const double* x, double* y, double* j,
                         const double& cap);
/// All solver rows (constraints, then the objective's linear row): adds each row's linear part
/// to y and sets the nonlinear rows' values; with mode nonzero the full Jacobian in J.
void zanconsupdatejac_(int& mode, const double* x, double* y, double* j, const double& cap);
/// Nonlinear part of the objective in solver order and, with mode nonzero, its gradient.
void zannlpobjpermute_(int& mode, int& errors, const double* x, double& f, double* g,
                       const int* unused, const double& cap);
/// Full objective at a point in problem order; error -1 when it is not a number.
void zannlpevalobj_(const double* x, double& f, int& error);
/// Feasibility of a point (problem order) over the original rows, skipping the listed rows.
void zannlpfeas_(const double* x, const double& abstol, const double& reltol, int& flag,
                 const int& nskip, const int* skip);
/// Value of original row p at x (problem order).
void zannlpevaluatefcopy_(const int& p, const double* x, double& value);
