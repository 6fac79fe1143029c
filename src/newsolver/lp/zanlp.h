// Public interface of the LP layer: the dispatch operations over the LP slots (node LP 0,
// MIP relaxation 1), the certified node LP solve, smoothing, and the row and cut management
// (zanrowmngt.h). Callers pass 1-based rows and columns; the back ends receive 0-based ones.
#pragma once

#include "newsolver/core/zanarray.h"

/// Solve statuses of the LP layer.
namespace zanlpstatus {
inline constexpr int kOptimal = 0;      ///< optimal (or verified bound, see zansolvelp_)
inline constexpr int kInfeasible = 1;   ///< infeasible
inline constexpr int kUnbounded = 2;    ///< unbounded
inline constexpr int kTrouble = 19;     ///< any other outcome: limit, failure, unverified
/// Back end to the certified solve only: stopped on an iteration or time limit with the
/// current point, prices and reduced costs; becomes 0 with a verified dual bound, else 19.
inline constexpr int kLimitStop = 18;
inline constexpr int kCplexParam = 100;    ///< CPLEX: a parameter or solution read failed
inline constexpr int kCplexTime = 1963;    ///< CPLEX: stopped at its time limit
}  // namespace zanlpstatus

/// State of the dispatch layer (one instance for the run).
struct ZanLpInterfaceStruct {
  int numlp = 0;              ///< LP slots, set by zanlpinit_
  double lpinfinity = 1e52;   ///< the back end's infinite bound
  int maxcolsize = 0;         ///< length of the four column work arrays
  int maxrowsize = 0;         ///< row count of the last growth of the row work arrays
  Array1<char> lbnd;          ///< 'L' in every entry
  Array1<char> ubnd;          ///< 'U' in every entry
  Array1<int> ibnd;           ///< ibnd(j) = j - 1
  Array1<char> coltype;       ///< 'C', 'B' or 'I' per column
  Array1<char> sense;         ///< 'L', 'G', 'E' or 'R' per row
  Array1<double> rhs;         ///< right-hand side going with sense
  Array1<double> rngval;      ///< range value of a ranged row
  Array1<int> rngind;         ///< 0-based slot rows of the ranged rows of one addition
  Array1<int> delidx;         ///< 0-based rows of one deletion
};
extern ZanLpInterfaceStruct zanlpinterfacestruct;

// ---- Dispatch layer (lpsol 3: CPLEX, 8: Clp/Cbc; other values stop the run) -------------

/// Opens the back end with `slots` LP slots and `threads` MIP threads.
void zanlpinit_(int slots, int threads);
/// Creates an empty LP in slot k (0 <= k < numlp; otherwise a message and the stop sentinel).
void zanlpinitlp_(int k);
// zanlpfree_(int k) and zanlpexit_() are declared in core/zansearchservices.h.
/// Slot j becomes a copy of slot k.
void zanlpcloneprob_(int k, int j);
/// Replaces the LP of slot k: n columns, m rows in compressed rows (a, ia(m+1), ja), 1-based.
void zanlploadprobrowmajor_(int k, int n, const Array1<double>& cost, const Array1<double>& lb,
                            const Array1<double>& ub, int m, int nnz,
                            const Array1<double>& rowlo, const Array1<double>& rowup,
                            const Array1<double>& a, const Array1<int>& ia,
                            const Array1<int>& ja);
/// Appends m rows (compressed rows, 1-based) to slot k; ia and ja are shifted in place for the
/// back end and restored before return.
void zanlpaddrows_(int k, int m, int nnz, const Array1<double>& rowlo,
                   const Array1<double>& rowup, const Array1<double>& a, Array1<int>& ia,
                   Array1<int>& ja);
/// Deletes rows first..last (1-based, inclusive); nothing when last < first.
void zanlpdelrows_(int k, int first, int last);
/// Objective coefficients of columns 1..n.
void zanlpchgobj_(int k, int n, const Array1<double>& cost);
/// Both bounds of columns 1..n.
void zanlpchgbds_(int k, int n, const Array1<double>& lo, const Array1<double>& up);
/// Both bounds of column j.
void zanlpchgbd_(int k, int j, double lo, double up);
/// Both sides of row i.
void zanlpchgrowbd_(int k, int i, double lo, double up);
/// Matrix coefficient of row i, column j.
void zanlpchgcoef_(int k, int i, int j, double v);
/// Column types t(1..n): 0 continuous, 1 binary, 2 general integer.
void zanlpcopycoltype_(int k, int n, const Array1<int>& t);
/// Offers x(1..n) as a MIP start (acted on by the CPLEX back end only).
void zanlpaddmipsol_(int k, int n, const Array1<double>& x, int effort);
/// Solves the LP of slot k within tlim seconds: x, reduced costs dj, status, objective,
/// gotprices (set to 1 when prices came back, never cleared), row prices, objective cutoff.
void zanlpsolvelp_(int k, Array1<double>& x, Array1<double>& dj, double tlim, int& status,
                   double& objective, int& gotprices, Array1<double>& prices, double cutoff);
/// Solves the MIP of slot k: x, status, best bound, best objective, pool solutions nsol.
void zanlpsolvemip_(int k, const Array1<double>& start, Array1<double>& x, double tlim,
                    int& status, double& bound, double& objective, double cutoff, int minnodes,
                    int maxnodes, double relgap, double absgap, int emphasis, int& nsol);
/// Solution i (1-based) of the slot's MIP solution pool.
void zanlpmipsoln_(int k, int i, Array1<double>& x, double& objective);
/// Strong branching on columns cols(1..n) (1-based) at values x(1..n) of those columns.
void zanlpstrongbranch_(int k, int n, int itlim, Array1<int>& cols, Array1<double>& down,
                        Array1<double>& up, const Array1<double>& x);
/// Basis statuses (back-end codes 0..3); flag becomes 1 when a basis was read.
void zanlpgetbase_(int k, Array1<int>& cstat, Array1<int>& rstat, int& flag);
/// Loads basis statuses into slot k.
void zanlpcopybase_(int k, const Array1<int>& cstat, const Array1<int>& rstat);
/// Packs a basis into a node record (starting at rec).
void zanlpcompressbase_(double* rec, const Array1<int>& cstat, const Array1<int>& rstat,
                        const Array1<int>& cutstat, int ncols, int nroot, int ncuts);
/// Unpacks a basis from a node record; ncuts is read from the record.
void zanlpuncompressbase_(const double* rec, Array1<int>& cstat, Array1<int>& rstat,
                          Array1<int>& cutstat, int ncols, int nroot, int& ncuts);
/// Writes slot k to an LP-format file.
void zanlpwriteprob_(int k);
/// Matrix nonzeros, rows, columns and iterations of the last solve of slot k.
void zanlpnumnz_(int k, int& count);
void zanlpnumrows_(int k, int& count);
void zanlpnumcols_(int k, int& count);
void zanlpitcnt_(int k, int& count);
/// Makes slot k a pure LP (columns 1..n continuous).
void zanlpchgprobtypelp_(int k, int n);
/// Adds n columns (CPLEX only; Clp reports that it is not implemented).
void zanlpnewcols_(int k, int n, const Array1<double>& cost, const Array1<double>& lo,
                   const Array1<double>& up);
/// Grows the column work arrays to n; 0, or 1 on failure (then the stop sentinel is raised).
[[nodiscard]] int zanlpcheckcolsize_(int n);
/// Grows the row work arrays to m; 0, or 1 on failure (then the stop sentinel is raised).
[[nodiscard]] int zanlpcheckrowsize_(int m);

// ---- Services without dispatch -------------------------------------------------------------

// zanlpfreemem_() and zanlpbaslen_(m, n, flag) are declared in core/zancorecalls.h.
/// Time limit of one LP solve (seconds) from the limit L, row count m and column count n.
[[nodiscard]] double zanlpmaxtime_(double limit, int solver, int method, int m, int n, int nnz);
/// Unbounded LP: records the ray (vertex, direction, gotray), moves x far along it, clears
/// d, sets objective -infinity and status 0.
void zanlpunbounded_(const Array1<double>& cost, int n, Array1<double>& x, Array1<double>& d,
                     double& objective, int& status);
/// Sense form ('L', 'G', 'E', 'R'), rhs and range value of the sides lo, up. A lower side
/// below -g is infinite (g = 0.5 * infinity for loads and additions, infinity / 10 for a
/// single-row change); an upper side above 0.5 * infinity is infinite.
void zanlpsense_(double lo, double up, double g, char& sense, double& rhs, double& range);
/// Compressed rows (1-based) to compressed columns: values, 0-based starts (n + 1), counts
/// and 0-based row indices; the entries of a column in increasing row order.
void zanlprowtocol_(int m, int n, int nnz, const Array1<double>& a, const Array1<int>& ia,
                    const Array1<int>& ja, std::vector<double>& ca, std::vector<int>& cstart,
                    std::vector<int>& ccount, std::vector<int>& crow);

// ---- Certified solves ---------------------------------------------------------------------

/// Repairs an LP solution in place (NaNs, tiny values, box, reduced costs, price signs, value).
void zansmoothsolution_(int n, Array1<double>& x, Array1<double>& marg, double& value,
                        const Array1<double>& lb, const Array1<double>& ub, int& status,
                        Array1<double>& prices, int m);
/// Solves the node LP as loaded and verifies the result; quality receives what the check
/// found (0 verified optimal .. 9 not tested).
void zansolvelp_(Array1<double>& x, Array1<double>& marg, int& status, double& value,
                 double& dualvalue, const Array1<double>& obj, const Array1<double>& lb,
                 const Array1<double>& ub, double cutoff, int& quality);
/// Loads box and objective (ptype 0 plain, +-1 bound of pvar replaced, 2 objective altobj)
/// and runs zansolvelp_; x is the start point in and the solution out.
void zannlpsolvelp_(int& status, int n, const Array1<double>& obj, Array1<double>& lb,
                    Array1<double>& ub, Array1<double>& x, Array1<double>& marg, double& value,
                    double& dualvalue, int ptype, int pvar, double newbound,
                    const Array1<double>& altobj, double cutoff);
/// Solves the MIP relaxation of slot mipid: x, status, value (its objective; the node bound
/// when the search was not completed), bound (best bound), nsol pool solutions.
void zansolvemip_(Array1<double>& x, const Array1<double>& point, const Array1<double>& start,
                  double cutoff, int& status, double& value, double& bound, int nodeid, int n,
                  int& nsol);
/// 1 when x satisfies the bounds and every loaded row within tolerance.
[[nodiscard]] int zanlpcheckprimfeas_(const Array1<double>& x, const Array1<double>& lb,
                                      const Array1<double>& ub);
/// 1 when duals and marg are a dual feasible certificate at x; dualobj then set.
[[nodiscard]] int zanlpcheckdualfeas_(const Array1<double>& x, const Array1<double>& lb,
                                      const Array1<double>& ub, const Array1<double>& obj,
                                      const Array1<double>& marg, double& dualobj);
/// 1 when the prices in duals prove that no point meets the loaded rows and the bounds within
/// the tolerances of the primal check (a margin of at least 1e-8 beyond them).
[[nodiscard]] int zanlpcheckinfeas_(const Array1<double>& x, const Array1<double>& lb,
                                    const Array1<double>& ub);
/// Bound of the LP over the box by weak duality from the prices in duals, whatever their tests
/// would say: sum of price times side plus the least value over the box of the residual
/// obj - prices * rows, which becomes marg. A price whose side is absent counts as 0. 0 (and
/// nothing set) when the residual meets a missing bound.
[[nodiscard]] int zanlplagrangebound_(const Array1<double>& lb, const Array1<double>& ub,
                                      const Array1<double>& obj, Array1<double>& marg,
                                      double& bound);
/// How far the primal check lets a point miss a row side or a column bound of value side:
/// max(|side| * max(relconfeastol, 1e-8), absconfeastol).
[[nodiscard]] double zanlpchecktol_(double side);
/// Primal check with value = obj x; with usedual the dual check too (no caller).
[[nodiscard]] int zanlpcheckfeas_(const Array1<double>& x, const Array1<double>& marg,
                                  double& value, double& dualobj, const Array1<double>& lb,
                                  const Array1<double>& ub, const Array1<double>& obj,
                                  int usedual, int& dualok);
