// Linear-row preprocessing (row scaling, aggregated rows, identified relations), the bilinear
// family's entry points and the bounds tightening of single bilinear and square terms.
//
// Routines called by the problem build take the front end's arrays: element k at p[k - 1]
// (row starts and column numbers from 1). Routines called by the solver core take the shared
// state's 1-based arrays.
#pragma once

#include "newsolver/core/zanarray.h"

// ---- Linear-row preprocessing ------------------------------------------------------------

/// The whole preprocessing of the linear form (rows 1..mlin-1 the linear rows, row mlin the
/// objective): scales badly scaled rows in place (alin, lrlin, urlin) when scalealin is set,
/// builds the aggregated rows, identifies proportional definitions and leaves the aggregated
/// form alinplusagg (linear rows, aggregated rows, objective row) in the shared state.
/// nlinvar is not read. Allocation failures leave the affected part empty. xlo and xup, when
/// given, are the variable bounds (n entries) that the scaling may drop negligible terms over.
void zanalinpre_(double* alin, const int* ialin, const int* jalin, const int& mlin,
                 const int* nlinvar, const int& n, const int& norig, double* lrlin,
                 double* urlin, const int* eqtype, const double* xlo = nullptr,
                 const double* xup = nullptr);

/// Row scaling: in a row whose smallest nonzero coefficient or side is below 1e-8 (neither the
/// objective row nor a definition row), a coefficient below 1e-8 whose term varies over the
/// bounds xlo/xup by at most 1e-12 times the row's largest coefficient is dropped, its least
/// and greatest value moved into the sides. When the smallest magnitude d left is still below
/// 1e-8, the row is multiplied by 1e-8 / d, finite sides with it, limited so that no
/// coefficient passes 1e9 and no side 1e19 (what the LP layer holds as finite, with room), and
/// counted in numscaled, as is a row with dropped terms; subopttol falls to at least a tenth of the smallest d below 1e-5
/// and of epsa, never below 1e-9. n is not read; without bounds nothing is dropped.
void zanscalealin_(double* alin, const int* ialin, const int* jalin, double* lrlin,
                   double* urlin, const int& mlin, const int& n, const int* eqtype,
                   const double* xlo = nullptr, const double* xup = nullptr);

/// Aggregated rows: copies of the rows in which linearly defined auxiliaries replace the terms
/// of their definition rows (kind 4) or of two-entry link rows. Fills mlinagg, nelinagg,
/// alinagg .. urlinagg and rowagg (mlin for the objective's copy, else 0). nlinvar is not read.
void zanalinagg_(const double* alin, const int* ialin, const int* jalin, const int& mlin,
                 const int* nlinvar, const int& n, const int& norig, const double* lrlin,
                 const double* urlin, const int* eqtype);

/// Identified relations alone: pairs of proportional definition rows give
/// x(multi) = multc1 * x(multj) + multc2 (multnr of them).
void zanidmultalin_(const double* alin, const int* ialin, const int* jalin, const int& mlin,
                    const int& n, const int& norig, const double* lrlin, const int* eqtype);

/// When rows were scaled and the aggregated form exists, copies the scaled coefficients of
/// rows 1..mlin-1 of alinplusagg into values (element k at values[k - 1]), the coefficients of
/// the build's final relaxation whose leading rows have the same layout.
void zancpalin2alinplus_(double* values);

// ---- Bounds tightening -------------------------------------------------------------------

/// Tightens the bounds of the variables of bilinear term k (w = x*y, or w = x^2 when the
/// factors coincide) in both directions; success becomes 1 when a bound moved (never cleared).
/// With debug above 79 the bounds before and after are traced on unit dout.
void zanbbttone_(Array1<double>& xlo, Array1<double>& xup, const Array1<int>& bilx,
                 const Array1<int>& bily, const Array1<int>& bilw, const int& k, int& success,
                 const int& debug, const int& dout);

// ---- Bilinear family ---------------------------------------------------------------------

/// Builds the bilinear family once per run from the (scaled) linear form, the column bounds
/// and the term tables; the six outputs give its static rows, the initial rows of a node and
/// the rows one cut round can append, each with its nonzeros. The power and logarithm tables
/// are not read.
void zanbilassemble_(const double* alin,   ///< linear rows, objective row last: values
                     const int* ialin,     ///< mlin + 1 row starts
                     const int* jalin,     ///< columns
                     const int& mlin,      ///< rows
                     const int& n,         ///< all variables
                     const int& norig,     ///< original variables
                     const double* lrlin,  ///< lower sides
                     const double* urlin,  ///< upper sides
                     const double* xlo,    ///< column lower bounds
                     const double* xup,    ///< column upper bounds
                     const int& mmono, const int& mbil, const int& mpow, const int& mlog,
                     const int* monox, const double* monop, const int* monoy,
                     const double* powp, const int* powx, const int* powy,
                     const int* logx, const int* logy,
                     const int* bilx, const int* bily, const int* bilw,
                     const int* nlinvar,   ///< kind code of every variable
                     int& nstatrows,       ///< out: static rows
                     int& nzstatrows,      ///< out: their nonzeros
                     int& ninitrows,       ///< out: initial rows of a node
                     int& nzinitrows,      ///< out: their nonzeros
                     int& maxcutrows,      ///< out: rows of one cut round
                     int& maxcutnz);       ///< out: their nonzeros

/// Checks the candidate static row of type 1 to 3 that the assembly built for linear row
/// `row` (cnt entries in its scratch product row, ordered by decreasing column through its
/// sort permutation): merges equal columns, with the bound term's coefficient minus the row
/// side of smaller magnitude, and rejects it (reject 1) when ratiochk is set and its nonzero
/// magnitudes lie more than a factor 1e8 apart, or when it repeats a row 1..mlin-1 of the
/// linear form. nz receives its number of distinct columns. jalin's columns are compared;
/// the linear form is the build's (element k at p[k - 1]).
void zanbilvalstat_(int& reject, int& nz, const double* alin, const int* ialin,
                    const int* jalin, const int& row, const int& mlin, const double* lrlin,
                    const double* urlin, const int& cnt, const double& infval,
                    const int& type, const int& ratiochk);

/// Static rows into the block the build allocated (nstatrows rows, nzstatrows entries), their
/// sides into lr and ur from the first static row on; nrows and nnz give what was written.
/// alin, lrlin and urlin are the final relaxation's coefficients and sides (ialin and jalin
/// are not read).
void zanbilconastat_(double* a, int* ia, int* ja, int& nrows, int& nnz, double* lr,
                     double* ur, const double* alin, const int* ialin, const int* jalin,
                     const double* lrlin, const double* urlin);

/// Bound-factor rows at the node's bounds appended to the initial-row buffer. Arguments 1,
/// 10, 11 and 16 are not read.
void zanbilgeninit_(const int& unused1, Array1<double>& rowa, Array1<int>& rowia,
                    Array1<int>& rowja, int& rownnz, int& rowcnt, Array1<double>& rowlr,
                    Array1<double>& rowur, const Array1<double>& alin,
                    const Array1<int>& ialin, const Array1<int>& jalin,
                    const Array1<double>& lrlin, const Array1<double>& urlin,
                    const Array1<double>& xlo, const Array1<double>& xup,
                    const Array1<double>& x, const double& infinity);

/// Bound-factor and substitution cuts at the LP point x appended to the row buffer.
/// Arguments 1, 12 and 17 to 19 are not read.
void zanbilgencuts_(const int& unused1, Array1<double>& rowa, Array1<int>& rowia,
                    Array1<int>& rowja, int& rowcnt, int& rownnz, Array1<double>& rowlr,
                    Array1<double>& rowur, const Array1<double>& xlo,
                    const Array1<double>& xup, const Array1<double>& x, const int& unused12,
                    const double& infinity, const Array1<double>& alin,
                    const Array1<int>& ialin, const Array1<int>& jalin, const int& unused17,
                    const int& unused18, const int& unused19, const int& round,
                    const Array1<double>& lrlin, const Array1<double>& urlin);

/// Releases the template arrays and work arrays after a failed assembly; the record stays.
void zanbilfree_();
