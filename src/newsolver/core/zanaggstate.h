// Counts written by the relaxation families into the shared state: the linear-row
// preprocessing (row scaling, the aggregated linear form, the identified relations between
// auxiliaries) and the quadratic range-reduction rows. Their arrays live in ZanForeignArrays.
#pragma once

struct ZanAggState {          // set at problem build or by range reduction, kept by the release
  int numscaled = 0;          ///< linear rows rescaled, or with negligible terms dropped, because of a tiny coefficient or side
  int nelinagg = 0;           ///< entries of the aggregated rows
  int nelinplusagg = 0;       ///< entries of alinplusagg; 0 when the form is empty
  int multnr = 0;             ///< identified relations x(multi) = multc1 x(multj) + multc2
  int mquad = 0;              ///< quadratic range-reduction rows in aquad
  int nequad = 0;             ///< their entries
};
