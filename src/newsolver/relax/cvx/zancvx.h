// Convex relaxation: assembly at problem build, static quadratic rows, quadratic range rows,
// initial outer approximation, cut rounds, bounds tightening, reset and release.
//
// The problem build's routines take the front end's arrays (element k at p[k - 1], row starts
// and columns from 1); the solver core's routines take the shared state's 1-based arrays.
#pragma once

#include "newsolver/core/zanarray.h"

/// Builds the convex relaxation once per run; the six size outputs (set to 0 by the caller)
/// give the rows and nonzeros per cut round, of the initial rows and of the static rows.
void zancvxassemble_(const double* a,    ///< linear rows, objective row last: values
                     const int* ia,      ///< m + 1 row starts
                     const int* ja,      ///< columns
                     const int& m,       ///< rows
                     const double* lr,   ///< lower sides
                     const double* ur,   ///< upper sides
                     const int& ncol,    ///< all variables
                     const int& n,       ///< original variables
                     const int& mmono, const int& mbil, const int& mpow, const int& mlog,
                     const int* monox, const double* monop, const int* monoy,
                     const double* powp, const int* powx, const int* powy,
                     const int* logx, const int* logy,
                     const int* bilx, const int* bily, const int* bilw,
                     const int* nlinvar,  ///< kind code of every variable
                     int& nrel,           ///< out: rows per cut round
                     int& nrelnz,         ///< out: their nonzeros
                     const double* xl,    ///< variable lower bounds
                     const double* xu,    ///< variable upper bounds
                     int& ninit,          ///< out: initial rows of a node
                     int& ninitnz,        ///< out: their nonzeros
                     const int* eqtype,   ///< row kinds
                     int& nstat,          ///< out: static quadratic rows
                     int& nstatnz);       ///< out: their nonzeros

/// Static quadratic rows into the block the build allocated (nstat rows, nstatnz entries);
/// nrowsout and nnzout give what was written. Untouched when cvxstatq is 0. lrall and urall
/// are not read.
void zancvxconastat_(double* aout, int* iaout, int* jaout, int& nrowsout, int& nnzout,
                     double* lrout, double* urout, const double* alin, const int* ialin,
                     const int* jalin, const double* lrall, const double* urall);

/// Quadratic range-reduction rows at the node's bounds into aquad .. urquad (mquad rows).
void zancvxqdrd_(const int& norig, const int& n, const Array1<double>& alin,
                 const Array1<int>& ialin, const Array1<int>& jalin, const int& mlin,
                 const Array1<double>& lrlin, const Array1<double>& urlin,
                 const Array1<double>& xlo, const Array1<double>& xup,
                 const Array1<int>& nlinvar, const double& infinity);

/// Convex cuts at the LP point x appended to the row buffer (rowcnt rows, rownnz entries);
/// on return rowia(rowcnt + 1) = rownnz + 1. Arguments 6, 12, 18 and 19 are not read.
void zancvxgencuts_(const Array1<int>& ialin, const Array1<int>& jalin,
                    const Array1<double>& alin, const int& objrow, const int& round,
                    const int& cvxrel, Array1<double>& rowa, Array1<int>& rowia,
                    Array1<int>& rowja, int& rowcnt, int& rownnz, const int& unused12,
                    Array1<double>& rowlr, Array1<double>& rowur, const Array1<double>& xl,
                    const Array1<double>& xu, const Array1<double>& x, const int& unused18,
                    const int& unused19, const double& big);

/// Initial outer approximation at the node's bounds appended to the row buffer (nrow rows,
/// nnz entries). The two unnamed arguments are not read.
void zancvxgeninit_(Array1<double>& rowa, Array1<int>& rowia, Array1<int>& rowja, int& nnz,
                    int& nrow, Array1<double>& rowlr, Array1<double>& rowur,
                    const Array1<double>& xl, const Array1<double>& xu, const int& unused10,
                    const double& big, const int& mbil, const Array1<int>& bilx,
                    const Array1<int>& bily, const Array1<int>& bilw, const int& unused16);

/// Convex bounds tightening of the node's bounds; success becomes 1 when a bound moved
/// (never cleared). Returns at once when no item asks for it. a1 .. a6 are handed on unread.
void zancvxbtt_(Array1<double>& xl, Array1<double>& xu, const int& a1, const int& a2,
                const int& a3, const int& a4, const int& a5, const int& a6, const int& n,
                int& success, const int& debug, const int& dout);

/// Releases all persistent data of the convex relaxation and sets its counts to 0.
void zancvxfree_();
/// Releases the lists of the initial outer approximation.
void zancvxinitfree_();
/// Restores the flags of the quadratic range rows so that they are rebuilt; the items stay.
void zancvxreset_();
