// The front end's services that the infeasibility analysis calls: the copies of the
// constraint sides that the front end's feasibility test reads, and the listing of the set
// by the model's names. Programs without the front end (the solver core's own tests and
// benchmarks) still link the analysis; there these calls are skipped.
#pragma once

#include "newsolver/core/zanarray.h"

/// Sets one side of constraint |k| (k < 1 lower, else upper) in the front end's copies.
void zannlpsetsidec_(const double& value, const int& k) __attribute__((weak));
/// Sets both sides of every constraint (m entries each) in the front end's copies.
void zannlpresetsidec_(const double* lower, const double* upper) __attribute__((weak));
/// Opens and closes the front end's results stream.
void zannlpopenresults_() __attribute__((weak));
void zannlpcloseresults_() __attribute__((weak));
/// One "  name   Lower|Upper|Both" line per row, then per column; destination 1 the results
/// stream.
void zannlpreciis_(const Array1<int>& rows, const Array1<int>& rowsides, const Array1<int>& cols,
                   const Array1<int>& colsides, const int& nrows, const int& ncols,
                   const int& destination) __attribute__((weak));
