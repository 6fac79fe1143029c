// The local-NLP form that every local solve works on, the exchange record that the local
// solve driver, the two solver wrappers and their evaluation callbacks share, and the time
// budget of the current solve.
//
// The form, built at the hand-over and read from the shared state:
// - Variables: the n = zannlpcore::s.nb original variables in the local solver's order; NLP
//   variable i is problem variable zanspace.mapn(i), problem variable j is NLP variable
//   zanspace.mapnto(j).
// - Rows: M = zannlpcore::s.mb NLP rows. Row i < M is original constraint zanspace.mapm(i)
//   (original constraint k is NLP row zanspace.mapmto(k)); row M is the objective's linear
//   part and is always free.
// - Jacobian: zanspace.b (values), zanspace.ib (row of each nonzero), zanspace.jb (start of
//   each column, n + 1 entries), ne = zannlpcore::s.neb nonzeros by columns. A variable's
//   linear objective coefficient is the last entry of its column, in row M.
// - Nonlinear structure: the first nnobj (s.nnobj) variables are nonlinear in the objective,
//   the first nnjac (s.nnjac) in the rows, the first nncon (s.nnconjac) rows are nonlinear;
//   the block rows 1..nncon x columns 1..max(nnjac, nnobj) has nejac (s.nenl) nonzeros.
#pragma once

#include "newsolver/core/zanarray.h"

/// Marker of a missing value: an unset start, an undefined derivative or function value.
inline constexpr double kNlpMissing = -111111.0;

/// Problem marker that every caller of the local solve passes; the filter-SQP callbacks
/// evaluate only for this marker.
inline constexpr int kNlpProblemMarker = 1000;

/// Exchange record of one local solve. Arrays are grown by the wrappers (zanmem) and kept
/// between solves; zannlpsfree_ releases them at the end of the run.
struct ZanNlpsRecord {
  Array1<double> bl;          ///< real(n + max(M,1)): lower bounds, variables 1..n then rows
  Array1<double> bu;          ///< real(n + max(M,1)): upper bounds, same layout
  Array1<double> xs;          ///< real(n + max(M,1)): point in and out, variables first; cleared per solve
  Array1<double> rc;          ///< real(n + max(M,1)): multiplier workspace; cleared per solve
  Array1<double> df;          ///< real(n): objective gradient, linear coefficients included
  Array1<double> dg;          ///< real(nejac): nonlinear Jacobian block, column-wise NLP order
  Array1<double> cobj;        ///< real(n): linear objective coefficient of each listed variable
  Array1<int> xind;           ///< int(n): NLP variable of each cobj entry
  Array1<int> hs;             ///< not used by the two wrappers; released with the others
  Array1<double> nlpspace;    ///< not used by the two wrappers; released with the others
  Array1<int> inlpspace;      ///< not used by the two wrappers; released with the others
  Array1<char> cnlpspace;     ///< not used by the two wrappers; released with the others
};

/// The exchange record (one per process).
extern ZanNlpsRecord zannlpsstruct;

/// Lists the linear objective of the NLP form: for each column i = 1..n in order whose last
/// nonzero lies in row M, appends i to zannlpsstruct.xind and the value to cobj (both grown
/// to n by the caller). Returns the number of listed entries.
int zannlplinobj_(int m, int n, const Array1<double>& b, const Array1<int>& ib,
                  const Array1<int>& jb);

/// CPU seconds left of the current local solve: nlpmaxtime - (CPU now - nlpstarttime).
/// Zero or less once the budget is used up; changes nothing.
[[nodiscard]] double zannlptimeleft_();

/// Releases the exchange record; safe when nothing is allocated and when run twice.
void zannlpsfree_();

/// Filter-SQP wrapper as the local solve driver calls it (31 arguments, NLP order, 1-based):
/// m rows (the last the free objective row), n variables, ne Jacobian nonzeros; bounds of
/// variables (bl, bu) and rows (rl, ru); the objective constant; three arguments not read
/// (baskp, a scratch value, the driver's argument 9); the Jacobian by columns (a, ia, ja);
/// f out; the point x in and out; variable multipliers rc out; status out (0 converged,
/// 7 or 8 switch the solver off for the run); the constant 1; debug level and unit; the
/// nonlinear counts; the problem marker; the objective row's index iobj; the solver option
/// flag; epsa, epsr; row multipliers pi out (positive at an active lower side); nejac.
void zanfiltersd_(const int& m, const int& n, const int& ne, const Array1<double>& bl,
                  const Array1<double>& bu, const Array1<double>& rl, const Array1<double>& ru,
                  const double& objadd, const int& baskp, double& scratch, const int& arg9,
                  const Array1<double>& a, const Array1<int>& ia, const Array1<int>& ja,
                  double& f, Array1<double>& x, Array1<double>& rc, int& status,
                  const int& one, const int& debug, const int& dout, const int& nnobj,
                  const int& nncon, const int& nnjac, const int& nprob, const int& iobj,
                  const int& nlpsolopt, const double& epsa, const double& epsr,
                  Array1<double>& pi, const int& nejac);
