// Routines of other subsystems that the core calls (the release routines and the LP layer's
// set-up), declared where the core can include them without the headers of those subsystems.
#pragma once

#include "newsolver/core/zanarray.h"

// ---- Release routines of the other subsystems (each safe when nothing is allocated) -------

void zannlpsfree_();         ///< local-NLP work arrays
void zanipoptfree_();        ///< Ipopt exchange data
void zanfiltersdfree_();     ///< filter-SQP work arrays
void zanbbbfree_();          ///< node store with all its blocks
void zanlpfreemem_();        ///< arrays of the LP layer and its slots
void zancvxfree_();          ///< convex relaxation records
void zannlpisconvexfree_();  ///< convexity detector records

// ---- LP layer ----------------------------------------------------------------------------

/// Length in 8-byte words of a node record's LP part for mref rows and n columns; 0 when
/// baskp is 0. Sets the row capacity of a stored basis (zanrowmngtstruct.maxrowbase).
int zanlpbaslen_(int mref, int n, int baskp);
/// Initialises the LP layer from the linear form; 0 on success.
int zaninitlpsolver_(int ncols, const Array1<double>& alin, const Array1<int>& ialin,
                     const Array1<int>& jalin, int nrows, const Array1<double>& lrlin,
                     const Array1<double>& urlin, const Array1<double>& xlo,
                     const Array1<double>& xup);
