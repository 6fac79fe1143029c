// Problem-matrix file of "-f" mode and the row lists it is built from.
#include "frontend/zanmatrixfile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "frontend/zanfrontend.h"
#include "frontend/zanoptions.h"
#include "frontend/zanrows.h"
#include "frontend/zansymtab.h"
#include "frontend/zanterm.h"
#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zanunits.h"

// Collects linear rows in two growing lists and writes them as a text file. decipher_list and
// decipher_lr_ur_list set a row's sides and pass its coefficients to update_a_ia, which appends
// the nonzeros. generate_output then writes the sizes, matrix, bounds and objective, getting the
// matrix from extract_column_major, which converts the lists to columns and empties them. The
// matrix can therefore be extracted once per set of rows, and zanmatrixfilereset must clear the
// counters before a new set.
std::vector<zannonzeronode> a_first;
std::vector<zanrowstartnode> ja_first;
int nonzero = 0;
int current_row = 0;
double* qu = nullptr;

namespace {

constexpr int kMatrixUnit = 27;   // the file's own output unit

using std::size_t;
inline size_t sz(int i) { return static_cast<size_t>(std::max(i, 0)); }

/// A list node that cannot be stored: the run ends with "Out of memory".
[[noreturn]] void outofmemory() {
  zanio::cprintf(zanio::kStderr, "out of memory");
  parserexitroutine(1, 1, "Out of memory", 0);
  zanfrontendexit(1);   // reached only when the exit callback returns
}

double* zeroed(size_t n) {
  // At least one element is requested, because calloc may return null for size zero and that would
  // be taken for a lack of memory.
  auto* p = static_cast<double*>(std::calloc(std::max<size_t>(n, 1), sizeof(double)));
  if (p == nullptr) outofmemory();
  return p;
}

/// The dense row of a term list: linear terms summed by column, constants into constant.
std::vector<double> denserow(const term* list, double& constant) {
  std::vector<double> dense;
  try {
    dense.assign(sz(colindex) + 1, 0.0);
  } catch (const std::bad_alloc&) {
    outofmemory();
  }
  constant = 0.0;
  for (const term* t = list; t != nullptr; t = t->next) {
    // Terms with exponent 0 go to the constant and those with exponent 1 to their column, so 2x +
    // 3x + 4 gives the entry 5 and the constant 4. Other exponents and columns outside the table
    // add nothing.
    if (t->expo == 0.0) constant += t->coef;
    if (t->expo == 1.0 && t->col >= 1 && t->col <= colindex) dense[sz(t->col)] += t->coef;
  }
  return dense;
}

zanrow* addrow(const char* name, const term* list, double& constant) {
  zanrow* row = get_row(name);
  const std::vector<double> dense = denserow(list, constant);
  // The list row gets the next free number, and update_a_ia raises current_row to it, so
  // successive calls number the rows one after another.
  update_a_ia(dense.data(), current_row + 1);
  return row;
}

// ---- The writer's sections -----------------------------------------------------------------

void writeints(const int* v, int n) {
  for (int k = 0; k < n; ++k) zanio::cprintf(kMatrixUnit, "%d ", v[k]);
  zanio::cprintf(kMatrixUnit, "\n");
}

template <class Get>
void writereals(const char* format, int n, Get get) {
  for (int k = 1; k <= n; ++k) zanio::cprintf(kMatrixUnit, format, get(k));
  zanio::cprintf(kMatrixUnit, "\n");
}

double lowerofrow(int i) { const zanrow* r = get_ind_row(i); return r != nullptr ? r->lower : 0.0; }
double upperofrow(int i) { const zanrow* r = get_ind_row(i); return r != nullptr ? r->upper : 0.0; }
double lowerofcol(int j) { const zancolumn* c = get_ind_col(j); return c != nullptr ? c->lower : 0.0; }
double upperofcol(int j) { const zancolumn* c = get_ind_col(j); return c != nullptr ? c->upper : 0.0; }
double startofcol(int j) { const zancolumn* c = get_ind_col(j); return c != nullptr ? c->start : 0.0; }

void writematrix() {
  const int count = nonzero;
  std::vector<double> values;
  std::vector<int> rows, starts;
  try {
    values.assign(sz(count) + 1, 0.0);
    rows.assign(sz(count) + 1, 0);
    // The array holds row starts first and column starts after the conversion, so it must fit the
    // larger of the two.
    starts.assign(sz(std::max(rowindex, colindex)) + 1, 0);
  } catch (const std::bad_alloc&) {
    parserexitroutine(1, 1, "Out of Memory", 0);
    return;
  }
  extract_column_major(values.data(), rows.data(), starts.data());
  if (count > 0) {
    for (int k = 0; k < count; ++k) zanio::cprintf(kMatrixUnit, "%lg ", values[sz(k)]);
    zanio::cprintf(kMatrixUnit, "\n");
    writeints(rows.data(), count);
  } else {
    // An empty matrix still fills the two lines for values and row indices, which keeps the later
    // sections at the same line positions.
    zanio::cprintf(kMatrixUnit, "\n\n");
  }
  writeints(starts.data(), colindex + 1);
}

void writebody() {
  zanio::cprintf(kMatrixUnit, "%s\n", iproname);
  zanio::cprintf(kMatrixUnit, "%d %d %d\n", rowindex, colindex, numint);
  zanio::cprintf(kMatrixUnit, "%d\n", 1);
  zanio::cprintf(kMatrixUnit, "%d\n", nonzero);
  writematrix();
  writereals("%g ", rowindex, lowerofrow);
  writereals("%g ", rowindex, upperofrow);
  writereals("%g ", colindex, lowerofcol);
  writereals("%g ", colindex, upperofcol);
  writereals("%lg ", colindex, [](int j) { return coeff != nullptr ? coeff[j] : 0.0; });
  zanio::cprintf(kMatrixUnit, "* the starting solution \n");
  writereals("%lf ", colindex, startofcol);
  const double constant = coeff != nullptr ? coeff[0] : 0.0;
  if (constant != 0.0) zanio::cprintf(kMatrixUnit, "\n*    Constant to be added = %lf\n", constant);
}

/// Row starts of the lists (0-based entry i - 1 for row i, entry rowindex the end); a row the
/// lists do not hold is empty. Returns the entries that lie within rows 1..rowindex.
int rowstarts(int* starts) {
  const int m = std::max(rowindex, 0);
  std::vector<int> given(sz(m) + 1, 0);
  // Positions count from 1, so the end is one past the last entry.
  int end = nonzero + 1;
  for (const zanrowstartnode& r : ja_first) {
    if (r.row >= 1 && r.row <= m) given[sz(r.row - 1)] = r.start;
    else if (r.row > m) end = std::min(end, r.start);   // beyond the table: left out
  }
  starts[m] = end;
  // Filled from the back so that a missing row takes the start of the row after it and comes out
  // empty. With end 6 and starts given for row 1 as 1 and row 3 as 3, the result is 1, 3, 3, 6.
  for (int i = m; i >= 1; --i) starts[i - 1] = given[sz(i - 1)] > 0 ? given[sz(i - 1)] : starts[i];
  return end - 1;
}

}  // namespace

void update_a_ia(const double* dense, int row) {
  try {
    // The start is recorded before the entries, so a row without nonzeros still gets a node, with
    // the same start as the next row.
    ja_first.push_back({row, nonzero + 1});
    for (int j = 1; j <= colindex; ++j) {
      const double v = dense[j];
      if (v == 0.0) continue;   // NaN is not 0
      a_first.push_back({nonzero + 1, v, j});
      ++nonzero;
    }
  } catch (const std::bad_alloc&) {
    outofmemory();
  }
  // Taking the maximum keeps the count from falling when a lower row number is appended later.
  current_row = std::max(current_row, row);
}

zanrow* decipher_list(const char* name, term* list, int sense, double value) {
  double constant = 0.0;
  zanrow* row = addrow(name, list, constant);
  // The list's constant moves to the right side: x + 4 with value 10 gives 6. A one-sided sense
  // changes only its own side and leaves the other as get_row returned it.
  const double r = value - constant;
  if (sense == 0) {
    row->lower = row->upper = r;
  } else if (sense == 1) {
    row->lower = r;
  } else if (sense == -1) {
    row->upper = r;
  } else {
    // The list is released on this path too, and the row's entries are already in the lists by
    // now.
    free_list(list);
    parserexitroutine(1, 2, "Error in assigning row bound", 0);
    return row;
  }
  free_list(list);
  return row;
}

zanrow* decipher_lr_ur_list(const char* name, term* list, double lower, double upper) {
  double constant = 0.0;
  zanrow* row = addrow(name, list, constant);
  row->lower = lower - constant;
  row->upper = upper - constant;
  if (list != nullptr) free_list(list);
  return row;
}

void extract_column_major(double* values, int* rows, int* starts) {
  std::vector<int> columns(sz(nonzero) + 1, 1);
  int copied = 0;
  for (const zannonzeronode& a : a_first) {
    ++copied;
    if (a.position < 1 || a.position > nonzero) continue;
    values[a.position - 1] = a.value;
    columns[sz(a.position - 1)] = a.column;
  }
  // A mismatch in either count is only reported; the conversion goes on with the entries that have
  // a valid position.
  if (copied != nonzero)
    zanio::cprintf(zanio::kStderr, "\nProblem with nonzero elements\n");
  if (static_cast<int>(ja_first.size()) != rowindex)
    zanio::cprintf(zanio::kStderr, "\nProblem with the row form of constraint matrix\n");
  const int entries = rowstarts(starts);
  std::vector<double> w1(sz(entries) + 1);
  std::vector<int> w2(sz(entries) + 1), w3(sz(colindex) + 1);
  // The conversion works in place: afterwards columns holds row indices, which the loop below
  // copies out, and starts holds the column starts.
  zanrowtocol_(values, starts, columns.data(), std::max(rowindex, 0), colindex, entries, 0, 0,
               w1.data(), w2.data(), w3.data());
  for (int k = 0; k < entries; ++k) rows[k] = columns[sz(k)];
  a_first = {};
  ja_first = {};
}

void allocate_qu() {
  std::free(qu);
  qu = zeroed(sz(colindex));
}

void allocate_coeff(int n) {
  std::free(coeff);
  coeff = zeroed(sz(n));
}

void generate_output(const char* path) {
  // If the file cannot be opened, nothing has been consumed yet, so the lists, qu and coeff stay
  // as they were.
  if (zanio::open(kMatrixUnit, path, zanio::OpenStatus::kUnknown) != 0) {
    zanio::cprintf(zanio::kStderr, "\nCannot create the problem-matrix file %s\n", path);
    return;
  }
  writebody();
  zanio::close(kMatrixUnit);
  std::free(qu);
  qu = nullptr;
  // The objective goes with the writer's data, so coeff is null from here on and its readers must
  // test for that.
  std::free(coeff);
  coeff = nullptr;
  zanio::cprintf(zanio::kScreen, "\n Output in file %s \n", path);
}

void zanmatrixfilereset() {
  a_first = {};
  ja_first = {};
  nonzero = 0;
  current_row = 0;
  // Only qu is released here; coeff keeps its contents.
  std::free(qu);
  qu = nullptr;
}
