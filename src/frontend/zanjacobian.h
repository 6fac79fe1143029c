// Jacobian structure and the variable and row orders of the local solvers: the original rows
// with the nonlinear rows first, the solver's order with nonlinear variables and rows first,
// position maps between row-major and column-major storage, and queries on the structures.
#pragma once

#include <array>
#include <vector>

struct zansparse;

/// Original rows, nonlinear first (position = program number of a nonlinear row), and their
/// sides; the pattern itself is aorigrow (zanprogram.h).
extern std::vector<int> mapmorig;
extern std::vector<double> lrorig, urorig;
/// Solver order: mapn[j - 1] is the original column at position j, mapm[i - 1] the aorigrow
/// row at position i; mapnto and mapmto the inverse orders.
extern std::vector<int> mapn, mapm, mapnto, mapmto;
extern int nnobj, nnjac, nncon;
/// Problem matrix in the solver's order (rows, then the objective) and the nonlinear block.
extern zansparse* borigrow;
extern zansparse* bonrow;
/// For each entry of borigrow, rows taken in increasing original column order: its position
/// (from 1) in borigrow's storage.
extern std::vector<int> unpermvar;

/// Rows 1..nrows: the nonlinear rows, then the linear rows presolve kept, into rowlist (row
/// numbers from 1); nnz = their entries (one per variable of a nonlinear row's tree, original
/// columns 1..ncols only).
void zannonconvexsize(int nrows, int ncols, int& nnz, std::vector<int>& rowlist);
/// The row-major pattern of the listed rows (a new record when matrix is null), their sides and
/// a zeroed per-row array; returns the number of nonlinear rows.
int zannonconvexjac(zansparse*& matrix, std::vector<double>& lo, std::vector<double>& up,
                    std::vector<int>& zero, const std::vector<int>& rowlist, int ncols, int nnz);

/// The solver order from the indicators (conind[j - 1], objind[j - 1] for column j; rowflags[i]
/// for row i, entry 0 the objective) and the column-major constraint matrix in that order.
zansparse* zanmovenonlinearities(const zansparse* a, const int* conind, const int* objind,
                                 const int* rowflags, int ncols, int nrows, std::vector<int>& order,
                                 std::vector<int>& roworder, int& objcount, int& jaccount,
                                 int& concount);
/// Inverse of an order from 1 (both 1-based in content).
std::vector<int> zaninverseorder(const std::vector<int>& order);
/// maps[a.major][k]: for position k in the other storage order, the position in a;
/// maps[1 - a.major][k]: for position k in a, the position in the other order (from 0).
void zancomputeoffsets(zansparse& a, std::array<std::vector<int>, 2>& maps);
/// For every entry of the row-major matrix, rows in increasing original column order (column
/// j original column order[j - 1]): its position (from 1) in the matrix's storage.
std::vector<int> zanunpermutevar(const zansparse* a, const int* order);

/// Columns of a row of bonrow (which non-zero) or borigrow (which 0) and their count; a row
/// outside the matrix gives count 0 and null.
const int* zanrowvar(int row, int& count, int which);
/// Copies the columns of a row of borigrow; count receives their number.
void zanqueryrow_(const int& row, int& count, int* columns);
/// The sorted columns (from 1) of the variables in the objective's tree, up to ncols.
void zanobjvar(std::vector<int>& list, int ncols, int& count);
/// Row by row for the listed rows (from 1) of borigrow: dest takes source's entries in original
/// column order through unpermvar.
void zanunpermuteintarray_(const int* source, const int* rows, const int& nrows, int* dest);
void zanunpermutedoublearray_(const double* source, const int* rows, const int& nrows,
                              double* dest);
