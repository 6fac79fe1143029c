// The MIP layer's entry points for the other subsystems: its assembly at problem build and at
// a search reset, the scaling of its cut limits, one separation round of a node relaxation, its
// reset and release, and the services of the conflict graph, the implications and the
// pseudo-costs that the search and the range reduction call.
#pragma once

#include "newsolver/core/zanarray.h"
// The services of the conflict graph, the implication store and the pseudo-costs.
#include "newsolver/mip/zanmipbranch.h"
#include "newsolver/mip/zanmipcg.h"
#include "newsolver/mip/zanmipimpl.h"

/// Sets up the layer for the linear form (element k of every array at p[k - 1]; row starts and
/// columns from 1): numbers the binaries, classifies the rows 1..m-1 (row m is the objective),
/// builds the GUB and knapsack rows, sizes the local cut pool. restore 0 (problem build) reads
/// the options and returns the four cut limits in save*; restore 1 (search reset) takes them
/// from save*. Does nothing when numint is 0. nlinvar and norig are not read.
void zanmipassemble_(const double* a,        ///< coefficients
                     const int* ia,          ///< m + 1 row starts
                     const int* ja,          ///< columns
                     const int& m,           ///< rows, the objective last
                     const int& n,           ///< columns
                     const int& norig,       ///< original variables; not read
                     const int& numint,      ///< integer variables (columns 1..numint)
                     const double* lr,       ///< lower row sides
                     const double* ur,       ///< upper row sides
                     const double* xlo,      ///< root box, lower
                     const double* xup,      ///< root box, upper
                     const int* nlinvar,     ///< kind code per column; not read
                     const int* typeofvar,   ///< 0 continuous, 1 binary, 2 general integer
                     int& savecuts,          ///< cuts of a node
                     int& savennz,           ///< their nonzeros
                     int& saveinitcuts,      ///< initial rows of a node (0)
                     int& saveinitnnz,       ///< their nonzeros (0)
                     const int& restore);    ///< 0 first assembly, 1 re-assembly

/// Scales the node's cut limits by miprel, once per assembly; the initial-row set-up of a node
/// relaxation calls it. Appends no rows.
void zanmipgeninit_();

/// One separation round at the LP point x of a node (node 1 the root; round 1 the first): the
/// cuts of the round go to the row buffer rowa .. rowglob (nrows rows, nnz entries, capacities
/// rowcntmax and rownnzmax, all updated; the buffer grows when full), each with its global flag.
/// a .. ur are the linear form and its sides as at assembly; xlo, xup the node's box.
void zanmipgencuts_(int n, Array1<double>& rowa, Array1<int>& rowia, Array1<int>& rowja,
                    int& nrows, int& nnz, Array1<double>& rowlr, Array1<double>& rowur,
                    const Array1<double>& xlo, const Array1<double>& xup,
                    const Array1<double>& x, const Array1<double>& a, const Array1<int>& ia,
                    const Array1<int>& ja, const Array1<double>& lr, const Array1<double>& ur,
                    Array1<int>& rowglob, int& rowcntmax, int& rownnzmax, int node, int round);

/// Returns the layer to its state before an assembly (counts and limits; arrays are kept).
void zanmipreset_();
/// Releases every structure of the layer; safe at any time.
void zanmipfree_();

