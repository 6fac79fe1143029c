// Best-solution and ray tables that the front end appends to the results file, by variable
// name, for the original variables (the auxiliaries of the rewriting are left out).
#pragma once

/// Appends the best-solution table and the objective line for the point x (entry column - 1,
/// front-end column order) with the objective value z in the user's sense. Entries of
/// magnitude up to 1e-8 are set to 0 in x. Nothing is written when no feasible point is
/// known (z above 1e30 for a minimisation, below -1e30 for a maximisation) or when the
/// results file cannot be opened.
void zan_write_results(double* x, double z);
/// Appends the table of the unbounded ray: vertex and direction per original variable
/// (entry column - 1); vertex entries of magnitude up to 1e-8 are written as 0.
void zan_write_ray(const double* vertex, const double* direction);

/// The array handed to the solver for the best point, in front-end column order (entry
/// column - 1), or none; the interrupt and crash paths fill it with the solver's incumbent.
void zansetbestpoint(double* xbest);
/// When the option "results" is 1, a best-point array is set and the running solve knows a
/// feasible point: copies that point into the array and writes its table with its value in
/// the user's sense (the interrupt and crash paths, a stop from inside an evaluation).
void zanwritebestsolution();
/// Forgets the best-point array, for a new run in the same process.
void zanresultsreset();
