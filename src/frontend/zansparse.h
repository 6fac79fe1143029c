// Compressed sparse matrices of the problem build: linear rows, constraint matrix, Jacobian
// patterns, gradient and relaxation matrices, held by rows or by columns.
//
// The start array idx[major] holds count + 1 starts from 1 (starts[0] = 1, starts[count] =
// nnz + 1); idx[1 - major] holds each entry's minor index from 1. Entries of a vector keep the
// order in which they were added unless sorted; an entry may hold 0. A caller owns a record
// and releases it with zanfreesparse. Every operation that fills a record grows its arrays when
// they are too short for what it writes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <vector>

struct zansparse {
  int major = 0;                       ///< 0 stored by rows, 1 by columns
  int rows = 0;
  int columns = 0;                     ///< the major count is the number of vectors filled
  int nnz = 0;                         ///< stored entries
  std::vector<double> values;          ///< capacity: size(), at least nnz
  std::array<std::vector<int>, 2> idx; ///< idx[major] starts, idx[1 - major] minor indices
};

/// One entry of a vector appended by updatesparse.
struct zansparseentry {
  double value;
  int index;   ///< minor index from 1
};

// ---- Record and storage ---------------------------------------------------------------

/// Number of major vectors (rows when stored by rows, columns otherwise).
int& zanmajorcount(zansparse& a);
int zanmajorcount(const zansparse& a);
/// Size of the minor dimension.
int zanminorcount(const zansparse& a);
/// Start array (count + 1 entries from 1) and minor-index array.
inline std::vector<int>& zanstarts(zansparse& a) {
  return a.idx[static_cast<std::size_t>(a.major)];
}
inline const std::vector<int>& zanstarts(const zansparse& a) {
  return a.idx[static_cast<std::size_t>(a.major)];
}
inline std::vector<int>& zanminor(zansparse& a) {
  return a.idx[static_cast<std::size_t>(1 - a.major)];
}
inline const std::vector<int>& zanminor(const zansparse& a) {
  return a.idx[static_cast<std::size_t>(1 - a.major)];
}
/// Grows the arrays so that they hold at least n entries and count + 1 starts.
void zansparsereserve(zansparse& a, int n, int count);
/// Hands a finished matrix to the caller: a new record when target is null, otherwise target
/// takes its contents in its own arrays, which grow only when they are too short.
zansparse* zansparsedeliver(zansparse&& t, zansparse* target);

/// New record (a null) or reset of a: room for capacity entries and for the starts of every
/// major vector of the given dimensions; nnz 0, no major vector yet, starts[0] = 1.
zansparse* zanallocatesparse(zansparse* a, int major, int rows, int columns, int capacity);
/// Empties a: nnz 0, no major vector, starts[0] = 1.
void zanerasesparse(zansparse* a);
/// Record over the given arrays (moved in), every major vector of the dimensions filled;
/// nnz = starts[count] - 1. Null when the starts are shorter than count + 1, do not begin at
/// 1, decrease, or describe more entries than the value and index arrays hold, or when a
/// minor index lies outside the minor dimension (a given record is then left as it was).
zansparse* zansparsestruct(zansparse* a, int major, int rows, int columns,
                           std::vector<double> values, std::vector<int> starts,
                           std::vector<int> indices);
/// Major count, minor count and number of entries.
void zangetsparsedata(const zansparse* a, int& majorcount, int& minorcount, int& nnz);
/// Frees the record (null is allowed); returns null.
zansparse* zanfreesparse(zansparse* a);
/// Copy of a into target (or a new record), same storage.
zansparse* zancopysparse(const zansparse* a, zansparse* target);

// ---- Conversion and sorting -------------------------------------------------------------

/// The same matrix in the other storage (dimensions kept), every vector sorted by minor index;
/// a counting pass, linear in entries plus dimensions.
zansparse* zangettranspose(const zansparse* a, zansparse* target);
/// Sorts the entries of every major vector by increasing minor index (two counting passes).
void zansortsparse(zansparse* a);
/// Sorts the entries of major vectors first..last (from 1) by minor index.
void sortsparse(zansparse* a, int first, int last);

// ---- Sub-matrices -----------------------------------------------------------------------

/// The rows and columns whose mask entry is 1 (mask[i - 1] for row or column i; an empty mask
/// keeps all), in a's storage, minor indices renumbered 1, 2, ... in order.
zansparse* zansubmatrix(const zansparse* a, zansparse* target, std::span<const int> rowmask,
                        std::span<const int> colmask);
/// The same sub-matrix in the other storage.
zansparse* zansubmatrixtranspose(const zansparse* a, zansparse* target,
                                 std::span<const int> rowmask, std::span<const int> colmask);
/// The leading block of the first nrows rows and ncols columns.
zansparse* zanprincipalsubmatrix(const zansparse* a, zansparse* target, int nrows, int ncols);

// ---- Products ---------------------------------------------------------------------------

/// Row i of A (by rows, sorted) times column j of B (by columns, sorted), both from 1; found
/// is true when at least one index matched.
double getmultelem(const zansparse* a, const zansparse* b, int i, int j, bool& found);
/// C = A·B, stored by columns (resultmajor 1) or by rows; an entry wherever a row and a
/// column share an index, even when the sum is 0. Returns target unchanged when A is not by
/// rows, B not by columns, or the inner dimensions differ.
zansparse* zansparsemult(const zansparse* a, const zansparse* b, zansparse* target,
                         int resultmajor);

// ---- Dense input, permutations ---------------------------------------------------------

/// From an m × n dense array stored row after row with leading dimension ld (element (i, j)
/// from 1 at dense[(i - 1) * ld + j - 1]): the non-zero entries (NaN counts as non-zero).
zansparse* zansparsefromcdense(zansparse* a, int major, const double* dense, int n, int m,
                               int ld);
/// The n × n matrix with 1.0 at (i, p(i)), p(i) at p[i - 1], values from 1.
zansparse* zanpermutationmatrixfrom(zansparse* a, int n, std::span<const int> p, int major);
/// The same for the inverse permutation of p.
zansparse* zanpermutationmatrixto(zansparse* a, int n, std::span<const int> p, int major);
/// New matrix B(i, j) = A(r(i), c(j)) (r(i) at r[i - 1]); vectors keep their entry order.
zansparse* zansparsepermute(std::span<const int> r, std::span<const int> c, const zansparse* a);
/// dimension equal to a's major: a copy whose vector i is a's vector p(i); otherwise a itself.
zansparse* zansparsepermute1d(int dimension, int ignored, std::span<const int> p,
                              const zansparse* a, zansparse* target);

// ---- Appending --------------------------------------------------------------------------

/// Appends the major vectors of each record (converted to target's storage when needed) after
/// target's vectors; a null record or one without vectors is skipped.
void appendsparse(zansparse* target, std::initializer_list<const zansparse*> parts);
/// Appends one major vector holding the entries; sortflag not 0 sorts that vector.
void updatesparse(int sortflag, zansparse* a, std::span<const zansparseentry> entries);

// ---- Reading and printing ---------------------------------------------------------------

/// Reads m rows of n numbers and appends the non-zero ones as rows (capacity -1: m·n).
/// Null when the stream ends early or holds a non-number (a given record keeps what it had).
zansparse* zanreaddense(std::FILE* in, zansparse* a, int m, int n, int capacity);
/// Reads k values, k minor indices and one start per major vector plus a final start, and
/// appends them after the entries already present. Null on a read error or on starts and
/// indices that do not describe a matrix of the dimensions (a given record keeps what it had).
zansparse* zanreadsparse(std::FILE* in, zansparse* a, int rows, int columns, int k, int major);
/// Storage dump on a unit: each vector's number and start, each entry's position, value and
/// minor index, then the start after the last vector.
void printsparse(const zansparse* a, int unit);
/// Dense form on a unit, row by row, absent entries as 0.
void printdenseform(const zansparse* a, int unit);
