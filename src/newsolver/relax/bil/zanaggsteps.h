// Steps of the linear-row preprocessing shared between its files.
#pragma once

#include "newsolver/relax/bil/zanlinform.h"

/// Identified relations between the auxiliaries of proportional definition rows of f
/// (n variables); fills multnr, multi, multj, multc1, multc2.
void zanidentifyrelations(const ZanLinForm& f, int n);
/// Frees the aggregated working copies (alinagg and its starts, columns and sides).
void zanreleaseaggcopies();
