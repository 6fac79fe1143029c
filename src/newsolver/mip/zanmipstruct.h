// State of the MIP layer: the numbering of the binaries, the type and class of every linear
// row, the cut limits and counts of a node, the cut families the assembly set up, the fields of
// the node in process that the search and the LP layer share with the layer, and its timers.
// Also the probing fixings and the layer's small numeric helpers. Arrays are 1-based.
//
// Literals: binary k (column imap(k)) stands for x = 1 as literal k and for x = 0 as literal
// numbins + k.
#pragma once

#include "newsolver/core/zanarray.h"
#include "newsolver/lp/zanlp.h"

/// Switches of the cut families: clique, implication, knapsack, GUB cover and flow cuts, and
/// coefficient reduction.
struct ZanMipFamilies {
  int clq = 0, impl = 0, knap = 0, gubcov = 0, flow = 0, cr = 0;
};

struct ZanMipStruct {
  int numrows = 0;              ///< rows of the linear form handed over; the last is the objective
  int numcols = 0;              ///< columns
  int numbins = 0;              ///< binary columns
  Array1<int> imap;             ///< binary number to column; 0 beyond numbins
  Array1<int> revmap;           ///< column to binary number, -1 for other columns
  Array1<char> rowtype;         ///< L, G, E, R, D or I per row (the objective row is not typed)
  Array1<char> rowclass;        ///< A to J, Y or Z per row
  Array1<int> intsol;           ///< integer solution of the node in process (numint values)
  int nodeid = -5;              ///< node in process, 1 the root
  int nodecnt = 0;              ///< nodes started
  int nodesfromlastmipnlp = 0;  ///< nodes started since the last fixed-integer NLP solve
  int nmipcuts = 0;             ///< most MIP cuts that reach the relaxation at one node
  int nemipcuts = 0;            ///< most nonzeros of those cuts
  int nmipinit = 0, nemipinit = 0;  ///< limits of initial rows from the global pool; always 0
  int ncuts = 0, necuts = 0;    ///< cuts and nonzeros handed over at the current node so far
  int initmaxcutsize = 1;       ///< 1 until zanmipgeninit_ has scaled the limits
  int globalclqcuts = 1;        ///< clique cuts come from the root conflict graph: global
  int informmip = zanlpstatus::kTrouble;  ///< status of the last MIP relaxation solve
  int totalmip = 0, totalmipinf = 0;  ///< MIP relaxation solves, infeasible ones among them
  double timeassemble = 0;      ///< CPU seconds in zanmipassemble_
  double timesep = 0;           ///< CPU seconds in zanmipgencuts_
  double timesepclq = 0, timesepimpl = 0, timesepknap = 0;  ///< per separator
  double timesepgubcov = 0, timesepflow = 0;
  double timepool = 0;          ///< hand-over of the local pool
  double timegencg = 0, timegenimpl = 0;  ///< conflict and implication learning in probing
  double miptottime = 0;        ///< copying the LP into the MIP slot
  double nlpfixtottime = 0;     ///< NLP solves with the integers fixed
  /// The switches the first assembly read. The search resets the options of the shared state
  /// to their defaults, so every later assembly and separation goes by these.
  ZanMipFamilies asked;
  /// The families whose structures the last assembly set up; a separation runs only these.
  ZanMipFamilies ready;
};
extern ZanMipStruct zanmipstruct;

/// Fixings that probing records per column (logicals as 0/1).
struct ZanMipCrStruct {
  Array1<int> fixed0;  ///< the column was fixed at its lower side
  Array1<int> fixed1;  ///< the column was fixed at its upper side
};
extern ZanMipCrStruct zanmipcrstruct;

/// Sorts keys(1..n) into descending order by insertion, moving companion(i) with keys(i); an
/// element passes earlier ones only while it is strictly larger, so equal keys keep their order.
void zanmip_insertion_sort_int(Array1<int>& companion, Array1<int>& keys, int n);
/// The same for real keys.
void zanmip_insertion_sort_real(Array1<int>& companion, Array1<double>& keys, int n);
/// Euclid with remainders of the dividend's sign: gcd(a, 0) = a, else gcd(b, a mod b); the
/// result may be negative (gcd(-12, 8) = -4).
[[nodiscard]] int zanmipgcd(int a, int b);
/// x - floor(x + 1e-6): slightly negative just below an integer.
[[nodiscard]] double zanmipfrac(double x);
/// The integer ceiling of x - 1e-6.
[[nodiscard]] long long zanmipceiling(double x);
/// The integer floor of x + 1e-6.
[[nodiscard]] long long zanmipfloor(double x);
