// The MIP layer's entry points for the other subsystems: its assembly at problem build and at
// a search reset, the scaling of its cut limits, one separation round of a node relaxation, its
// reset and release, and the services of the search and the range reduction that the conflict
// graph, implications and pseudo-costs will give (sound, without effect, until they exist).
#pragma once

#include "newsolver/core/zanarray.h"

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

/// Consequences of fixing binary var (1-based column) at value 0 or 1 applied to the box;
/// result 1 when a bound moved, else 0. Without conflicts or implications nothing moves.
void zanmipbinaryfix_(int var, int value, int sw, Array1<double>& lower, Array1<double>& upper,
                      int& result);
/// Puts the conflict graph back to its root state.
void loadrootcg_();
/// Puts the implication store back to its root state.
void loadrootimpl2_();
/// Pseudo-cost initialisation at a node: 0 nothing, 1 the box was reduced, 2 reduced and the
/// node is to be solved again.
[[nodiscard]] int zanmippseudoinit_(Array1<double>& ylevel, Array1<double>& ylo,
                                    Array1<double>& yup, Array1<double>& marg, double zub);
/// Pseudo-cost choice among the integer variables: 1 with brvar set, or 0 with brvar untouched.
[[nodiscard]] int zanmippseudobranch_(const Array1<double>& x, const Array1<double>& lo,
                                      const Array1<double>& up, int& brvar);
