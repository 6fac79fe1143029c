// Coefficient reduction of the linear rows with integer variables, and probing, which drives
// it. The reduced-row store (shared state: ared/iared/jared with lrred/urred, redrow and
// reducedrow, the element index crstarts/crelem*) holds a copy of every eligible linear row;
// probing reduces the coefficient of one integer variable at a time from the boxes of its two
// sides. At the root a reduction goes into the node LP at once and is folded into the root rows;
// elsewhere the reduced rows reach the node relaxation as local initial rows.
#pragma once

#include "newsolver/core/zanarray.h"
#include "newsolver/mip/zanmiplayer.h"

/// State of probing and coefficient reduction kept beside the shared state.
struct ZanMipCrState {
  int numredrows = 0;    ///< rows in the reduced-row store
  int firstpcrcall = 1;  ///< nonzero until the first probing call of the run has ended
  /// The store's rows as the root rows hold them (coefficients, sides): every node starts
  /// from these, whatever the LP layer's copy of the root rows looks like.
  Array1<double> aredrt, lrredrt, urredrt;
};
extern ZanMipCrState zanmipcrstate;

/// Builds the reduced-row store from the linear form (rows 1..m-1), the root box and the
/// column types; crdo 1 reduces coefficients of binaries, 2 also of general integers. Leaves
/// numredelems 0 (coefficient reduction off) when nothing is eligible or memory runs out;
/// true when the store holds an element.
[[nodiscard]] bool zancrinit_(const ZanMipSetup& s);
/// General-integer rules for the element at store position e (column j) of reduced row i, from
/// the node box ylo/yup and box 1 (x_j one above its lower bound) lc1/uc1. true on a reduction.
[[nodiscard]] bool zancrint_(int i, int e, int j, const Array1<double>& ylo,
                             const Array1<double>& yup, const Array1<double>& lc1,
                             const Array1<double>& uc1, int nodeid);
/// Binary rules for the element at position e (column j) of row i, from box 0 (x_j = 0) and
/// box 1 (x_j = 1). true on a reduction.
[[nodiscard]] bool zancrbin_(int i, int e, int j, const Array1<double>& lc0,
                             const Array1<double>& uc0, const Array1<double>& lc1,
                             const Array1<double>& uc1, int nodeid);
/// Returns every changed reduced row to its root row.
void zanmipcrresetared_();
/// Copies every changed reduced row into its root row.
void zancrreducearoot_();
/// Rows and entries that zancrreducecuts_ would append now.
void zancrreducedsize(int& rows, int& nnz);
/// Appends every changed reduced row to the compressed rows a/ia/ja (nrows rows, nnz entries,
/// sides lo/up; the caller makes room) and returns it to its root row.
void zancrreducecuts_(Array1<double>& a, Array1<int>& ia, Array1<int>& ja, int& nnz, int& nrows,
                      Array1<double>& lo, Array1<double>& up);
/// Releases the store's arrays and switches coefficient reduction off.
void zancrfree();

/// Probing of the node box ylo/yup (n variables) with coefficient reduction; success 1 when a
/// bound moved. nodeid 1 is the root, 0 root preprocessing; nodelevel the node's depth.
/// xloorig, xuporig, ptype and zub go to the range reduction unchanged.
void zanpcr_(Array1<double>& ylo, Array1<double>& yup, int n, int nodeid, int& success,
             const Array1<double>& xloorig, const Array1<double>& xuporig, int nodelevel,
             int ptype, double zub);
