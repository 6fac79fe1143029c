// Multilinear family: assembly at problem build, root rows and facet cuts at the nodes, and
// the release at the end of the run.
//
// The assembly takes the front end's arrays (element k at p[k - 1]); the node routines take
// the shared state's 1-based arrays.
#pragma once

#include "newsolver/core/zanarray.h"

/// Builds the multilinear elements once per run from the aggregated form of the shared state
/// (which must exist): the products of three or more factors of each aggregated row, grouped
/// into row elements, and one product element per intermediate product auxiliary. The four
/// outputs, set to 0 at entry, give the rows and nonzeros of one cut round and of the root
/// rows (always 0). Of the monomial, power and logarithm tables only the arguments are read.
void zanmultassemble_(const double* xlo,   ///< variable lower bounds
                      const double* xup,   ///< variable upper bounds
                      const int& n,        ///< all variables
                      const int& norig,    ///< original variables
                      const int& mbil,     ///< bilinear terms
                      const int* bilx, const int* bily, const int* bilw,
                      const int* nlinvar,  ///< kind code of every variable
                      const int& mmono, const int* monox, const int* monoy,
                      const int& mpow, const int* powx, const int* powy,
                      const int& mlog, const int* logx, const int* logy,
                      int& nrowcut,        ///< out: rows of one cut round (the elements)
                      int& nnzcut,         ///< out: their nonzeros
                      int& nrowinit,       ///< out: root rows (0)
                      int& nnzinit);       ///< out: their nonzeros (0)

/// Facet cuts at the LP point x appended to the row buffer (nrows rows, nnz entries); on
/// return rowia(nrows + 1) = nnz + 1. The first argument is not read.
void zanmultgencuts_(const int& unused1, Array1<double>& rowa, Array1<int>& rowia,
                     Array1<int>& rowja, int& nrows, int& nnz, Array1<double>& rowlr,
                     Array1<double>& rowur, const Array1<double>& lo,
                     const Array1<double>& up, const Array1<double>& x,
                     const double& infinity, const int& round);

/// Root rows at the node box appended to the row buffer; none are built.
void zanmultgeninit_(Array1<double>& rowa, Array1<int>& rowia, Array1<int>& rowja, int& nnz,
                     int& nrows, Array1<double>& rowlr, Array1<double>& rowur,
                     const Array1<double>& lo, const Array1<double>& up, const double& tol,
                     const double& infinity);

/// Changes the capacity of the element array from cap to newcap records, the first
/// min(cap, newcap) keeping their contents (records 1..nrow are row elements); 0, or 1 when
/// the allocation fails.
int zanmultresize_(int nrow, int cap, int newcap);
/// The same for the root elements.
int zanmultinitresize_(int cap, int newcap);

/// Releases every element record, both record arrays and every work array; the counters of
/// mult stay. Safe when nothing is allocated.
void zanmultfree_();

/// With flag nonzero: the element records (counts and lists) on standard output.
void zanmultprintdata_(int flag);
