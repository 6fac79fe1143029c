// Row and cut management of the relaxation LP: the root rows, the global and local cut
// stores with the LP row of every cut, the shared row buffer, the initial-row store, the
// prices and basis statuses of the last node LP solve, and the node LP's set-up per node.
#pragma once

#include "newsolver/core/zanarray.h"
#include "newsolver/mip/zanmipstruct.h"  // the node fields the node start and end keep

/// The relaxation's row management (one instance for the run; arrays 1-based).
struct ZanRowMngt {
  int lpprobcnt = 2;          ///< LP slots
  int lpid = 0;               ///< slot of the node LP
  int mipid = 1;              ///< slot of the MIP relaxation
  int lpobjrow = -1;          ///< objective row of the linear form; root rows come before it
  int initlpsolver = 0;       ///< 1 once the LP layer was initialised
  int lpnumrows = 0;          ///< rows now in the node LP
  int lpnumcols = 0;          ///< columns of the node LP
  int globalblock = 0;        ///< leading LP rows no node preparation deletes
  int rootsizerow = 0, rootsizennz = 0;          ///< root rows and their nonzeros
  int gcutsizerow = 0, gcutsizennz = 0;          ///< global cuts stored
  int gcutmaxsizerow = 0, gcutmaxsizennz = 0;    ///< capacity of the global store
  int lcutsizerow = 0, lcutsizennz = 0;          ///< local cuts stored
  int lcutmaxsizerow = 0, lcutmaxsizennz = 0;    ///< capacity of the local store
  int rowcnt = 0, rownnz = 0;                    ///< rows and nonzeros in the row buffer
  int rowcntmax = 0, rownnzmax = 0;              ///< capacity of the row buffer
  int initcnt = 0, initnnz = 0, initcntmax = 0, initnnzmax = 0;  ///< initial-row store
  int hotstart = 0;           ///< 1 while a hot-start mark is set
  int hotstartbase = 0;       ///< 1 when a basis was read at the mark
  int savelpnumrows = 0;      ///< lpnumrows at the mark
  int gcutsizerow2 = 0, gcutsizennz2 = 0, lcutsizerow2 = 0, lcutsizennz2 = 0;  ///< at the mark
  int maxrowbase = 0;         ///< most row statuses a node record keeps
  int dualssize = 0;          ///< capacity of duals
  double timerowmngt = 0;     ///< CPU seconds filing rows and preparing node LPs
  Array1<double> aroot; Array1<int> iaroot, jaroot; Array1<double> rootlr, rootur;  ///< root
  Array1<double> gacut; Array1<int> giacut, gjacut; Array1<double> glr, gur;  ///< global cuts
  Array1<int> glpind;         ///< LP row of each global cut
  Array1<int> gbase;          ///< basis status of each global cut's row at the last solve
  Array1<double> lacut; Array1<int> liacut, ljacut; Array1<double> llr, lur;  ///< local cuts
  Array1<int> llpind;         ///< LP row of each local cut
  Array1<double> rowa; Array1<int> rowia, rowja; Array1<double> rowlr, rowur;  ///< buffer
  Array1<int> rowglob;        ///< logical per buffer row: a global cut
  Array1<double> inita; Array1<int> initia, initja; Array1<double> initlr, initur;  ///< init
  Array1<int> initglob;       ///< logical per initial row
  Array1<double> duals;       ///< row prices of the last node LP solve by LP row
  Array1<double> dualscopy;   ///< copy taken at the start of a cut round
  Array1<int> cstat, rstat;   ///< basis statuses of the last node LP solve
  Array1<double> zeroobj;     ///< zero objective of the loads
};
extern ZanRowMngt zanrowmngtstruct;

// zaninitlpsolver_ is declared in core/zancorecalls.h.
/// Re-creates both slots with new root rows and empties every store; 0, or 1 on failure.
[[nodiscard]] int zanresetlpsolver_(int n, const Array1<double>& a, const Array1<int>& ia,
                                    const Array1<int>& ja, int r, const Array1<double>& lr,
                                    const Array1<double>& ur, const Array1<double>& lb,
                                    const Array1<double>& ub);
/// Files the rowcnt rows of the row buffer (drops improper ones) and adds the accepted ones
/// to the node LP in one call.
void zanaddrows_(Array1<double>& a, Array1<int>& ia, Array1<int>& ja, Array1<double>& lo,
                 Array1<double>& up, Array1<int>& glob, int& rowcnt, int& rownnz);
/// Appends every stored initial row that x violates to the row buffer.
void zanaddinitcuts_(Array1<double>& a, Array1<int>& ia, Array1<int>& ja, Array1<double>& lo,
                     Array1<double>& up, Array1<int>& glob, int& rowcnt, int& rownnz,
                     const Array1<double>& x);
/// Appends one row (len entries of vals/cols from position 1) to a buffer by the row-buffer
/// protocol, growing the buffer when full; 0, or 1 when it cannot grow (row refused).
[[nodiscard]] int zanappendrow_(Array1<double>& a, Array1<int>& ia, Array1<int>& ja,
                                Array1<double>& lo, Array1<double>& up, Array1<int>& glob,
                                int& rowcnt, int& rownnz, int& cntmax, int& nnzmax, int len,
                                const double* vals, const int* cols, double rlo, double rup,
                                int global);
/// Grows the row buffer to hold `rows` more rows and `nnz` more nonzeros; 0, or 1.
[[nodiscard]] int zanrowbufferroom_(int rows, int nnz);
/// Grows the initial-row store the same way; 0, or 1.
[[nodiscard]] int zaninitstoreroom_(int rows, int nnz);
/// Marks the node LP's size, cut counts and basis.
void zanmarkhotstart_();
/// Returns the node LP and the stores to the mark (nothing without a mark).
void zanloadhotstart_();
/// Sets up the node LP at the start of a node: root rows and every global cut.
void zanpreparelp_();
/// Packs the node LP's basis into the node record (rec points at its basis section; cap is
/// the section's length in 8-byte words). A basis that does not fit is marked absent.
void zanstorebase_(double* rec, int cap);
/// Loads a packed basis from a node record into the node LP (absent: nothing).
void zanexpandbase_(const double* rec);
/// Sizes the row buffer for all rows and fills it with root rows, global and local cuts.
[[nodiscard]] int zanrelaxationrows_();
/// Sets the row buffer's capacity and grows its arrays; 0, or 1.
[[nodiscard]] int zaninitaddrowstruct_(int rows, int nnz);
/// Appends every local cut to the global store.
void zanlocaltoglobal_();
/// Frees every array of the row management.
void zanrowmngtfree_();
/// Grows the global and local stores (rows by 2000, nonzeros by 10 len + 20000); 0, or 1.
[[nodiscard]] int zangcutresizerow_();
[[nodiscard]] int zangcutresizennz_(int len);
[[nodiscard]] int zanlcutresizerow_();
[[nodiscard]] int zanlcutresizennz_(int len);

// ---- Node start and end ---------------------------------------------------------------------

/// Prepares the LP and MIP state for node id with parent parentid from its record.
void zannodestart_(int id, int parentid, const double* record);
/// Saves the node's integer solution and LP basis into its record.
void zannodeend_(double* record);
/// The node started last (-2 before the first call).
[[nodiscard]] int zanlastnodestarted_();
