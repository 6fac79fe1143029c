// The MIP cut pools. Every cut generator appends the cuts of a separation round to the local
// pool (localpooladdcut_); at the end of the round zanmipaddcuts_ hands them to the
// relaxation's row buffer within the node's limits and empties the pool. The global pool is
// declared, but nothing fills it; only its release runs. Arrays are 1-based.
#pragma once

#include "newsolver/core/zanarray.h"

/// The local pool: cut k is lpoollr(k) <= sum of lpoolval(e) x(lpoolind(e)) over its entries
/// e = lpoolbeg(k) .. lpoolbeg(k+1)-1 <= lpoolur(k); the cuts lie one after the other in the
/// order they were added, and lpoolbeg(lpoolnumcuts + 1) = lpoolnumnnz + 1.
struct ZanMipLocalCutPool {
  int lpoolnumcuts = 0, lpoolnumnnz = 0;  ///< cuts and entries in the pool
  int lpoolmaxcuts = 0, lpoolmaxnnz = 0;  ///< their capacities
  Array1<int> lpoolbeg;                   ///< maxcuts + 1 starts
  Array1<int> lpoolcnt;                   ///< entries per cut
  Array1<double> lpoollr, lpoolur;        ///< sides; an absent side is -+infinity
  Array1<int> lpoolglobal;                ///< logical: the cut holds at every node
  Array1<int> lpoolind;                   ///< column of each entry
  Array1<double> lpoolval;                ///< coefficient of each entry
};
extern ZanMipLocalCutPool zanmiplocalcutpoolstruct;

/// The global pool: the local layout plus a distance and two flags per cut.
struct ZanMipGlobalCutPool {
  int gpoolnumcuts = 0, gpoolnumnnz = 0, gpoolmaxcuts = 0, gpoolmaxnnz = 0;
  Array1<int> gpoolbeg, gpoolcnt;
  Array1<double> gpoollr, gpoolur, gpooldist;
  Array1<int> gpoolind;
  Array1<double> gpoolval;
  Array1<int> gpoolbind;   ///< logical: binding at the last point examined
  Array1<int> gpooladded;  ///< logical: already handed to the relaxation
};
extern ZanMipGlobalCutPool zanmipglobalcutpoolstruct;

/// Sizes the local pool for maxcuts cuts and maxnnz entries (contents not kept) and sets its
/// capacities; 0, or 1 after "Not enough memory to allocate miprel structures" with the pool
/// released. The counts are left as they are.
[[nodiscard]] int zanmiplocalcutpoolinit_(int maxcuts, int maxnnz);
/// Doubles the cut capacity, keeping the pool; 0, or 1 with the capacity unchanged.
[[nodiscard]] int localpoolresizencut_();
/// Doubles the entry capacity, keeping the pool; 0, or 1 with the capacity unchanged.
[[nodiscard]] int localpoolresizennz_();
/// Appends one cut of len entries (columns cols[0..len-1], coefficients vals[0..len-1]) with
/// sides lr, ur, growing the pool once for the cut and once for its entries when full; 0, or
/// 1 when it did not fit (the pool is unchanged).
[[nodiscard]] int localpooladdcut_(int len, const int* cols, const double* vals, double lr,
                                   double ur, bool global);
/// Releases the local pool's arrays and zeroes its counts and capacities.
void zanmiplocalcutpoolfree_();
/// Releases the global pool's arrays and zeroes its counts and capacities.
void zanmipglobalcutpoolfree_();

/// Hand-over of the local pool to the row buffer (rowa .. rowglob with nrows rows and nnz
/// entries, capacities rowcntmax and rownnzmax) in pool order while ncuts stays below
/// nmipcuts and necuts + the next cut's entries within nemipcuts; a cut that does not fit
/// stops the hand-over. The buffer grows when full; when it cannot, the rest of the pool is
/// refused. At node ids below 2 every row is global, elsewhere it keeps the cut's flag. The
/// pool is empty afterwards. n and x are not read.
void zanmipaddcuts_(int n, const Array1<double>& x, Array1<double>& rowa, Array1<int>& rowia,
                    Array1<int>& rowja, Array1<int>& rowglob, Array1<double>& rowlr,
                    Array1<double>& rowur, int& nrows, int& nnz, int& rowcntmax,
                    int& rownnzmax, int& necuts, int& ncuts);
