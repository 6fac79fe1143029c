// Evaluation callbacks over the programs and patterns the problem build left in solver order.
#include "frontend/zancallbacks.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "frontend/zanjacobian.h"
#include "frontend/zanoptions.h"
#include "frontend/zanpipeline.h"
#include "frontend/zanprogram.h"
#include "frontend/zansparse.h"
#include "frontend/zansymtab.h"

namespace {

using std::size_t;
// Computes values and derivatives by running the compiled programs for the nonlinear part and
// adding the linear coefficients kept in the sparse matrices. The row callbacks walk a row-major
// pattern, while the Jacobian is stored column-major, so a position vector links the two. Results
// are then screened: infinities and oversized derivatives are replaced, and a value that is not a
// number is reported through mode or error. The feasibility test and the side setters work on the
// original row order instead, and the setters keep the side arrays and the row records equal.
inline size_t sz(int i) { return static_cast<size_t>(i); }
inline constexpr double kInf = 1e51;
inline constexpr double kBig = 1e30;

/// A derivative entry that is huge in either sign, not a number or infinite becomes the cap.
void capentry(double& v, double cap) {
  if (std::isnan(v) || std::isinf(v) || std::fabs(v) >= kBig) v = cap;
}

/// Row i of a row-major matrix: first entry (from 0) and count.
void rowrange(const zansparse& a, int i, int& first, int& count) {
  const std::vector<int>& s = zanstarts(a);
  // Starts count from 1, entries from 0. With starts 1, 4, 6, row 2 gets first = 4 - 1 = 3 and
  // count = 6 - 1 - 3 = 2.
  first = s[sz(i - 1)] - 1;
  count = s[sz(i)] - 1 - first;
}

double linearpart(const zansparse& a, int i, const double* x, int maxcol) {
  int first = 0, count = 0;
  rowrange(a, i, first, count);
  double v = 0.0;
  for (int e = first; e < first + count; ++e) {
    const int c = zanminor(a)[sz(e)];
    // Column numbers count from 1, hence x[c - 1]. Columns above maxcol are left out, which lets a
    // caller restrict the sum to the leading columns.
    if (c <= maxcol) v += a.values[sz(e)] * x[c - 1];
  }
  return v;
}

/// Rule A on the entries of rows 1..rows of a row-major pattern, at their positions in J.
void capjacobian(const zansparse& rowmajor, int rows, const std::vector<int>& pos, double* j,
                 double cap) {
  if (rows < 1) return;
  // Rows lie one after another in the row-major pattern, so the start of the row after the last
  // one bounds the entries; later rows keep their derivatives as they are.
  const int last = zanstarts(rowmajor)[sz(rows)] - 1;
  for (int e = 0; e < last; ++e) capentry(j[pos[sz(e)]], cap);
}

}  // namespace

void zanevalconspermute_(int& mode, int& errors, const double* x, double* y, double* j,
                         const double& cap) {
  errors = 0;
  const std::vector<int>& pos = gbnonlin[1];
  if (mode != 0)
    for (int e = 0; e < bnonlin->nnz; ++e) j[e] = 0.0;
  // The nonlinear program gives the first part of y, and linearpart adds the terms of columns
  // 1..nnjac. The slices of minor indices and positions both begin at first, so entry t of one
  // belongs to entry t of the other.
  for (int i = 1; i <= nncon; ++i) {
    int first = 0, count = 0;
    rowrange(*bnonlinrow, i, first, count);
    if (mode == 0) {
      y[i - 1] = zanevaluatef(i, x);
    } else {
      y[i - 1] = zanevaluatefgoff(i, x, count, j, zanminor(*bnonlinrow).data() + first,
                                  pos.data() + first);
    }
    y[i - 1] += linearpart(*bnonlinrow, i, x, nnjac);
  }
  // The coefficients are the derivatives of the linear terms. They go in by column-major entry,
  // after the row loop, and before the cap so that the cap sees the complete derivative.
  if (mode != 0)
    for (int e = 0; e < bnonlin->nnz; ++e) j[e] += bnonlin->values[sz(e)];
  for (int i = 1; i <= nncon; ++i) {
    if (std::isnan(y[i - 1])) mode = -1, y[i - 1] = 0.0;
    else if (std::isinf(y[i - 1])) y[i - 1] = kInf;
  }
  if (mode != 0) capjacobian(*bnonlinrow, nncon, pos, j, cap);
}

void zanconsupdatejac_(int& mode, const double* x, double* y, double* j, const double& cap) {
  const std::vector<int>& pos = gboff[1];
  if (mode != 0)
    for (int e = 0; e < borig->nnz; ++e) j[e] = 0.0;
  for (int i = 1; i <= nncon; ++i) {
    int first = 0, count = 0;
    rowrange(*borigrow, i, first, count);
    if (mode == 0) {
      y[i - 1] = zanevaluatef(i, x);
    } else {
      y[i - 1] = zanevaluatefgoff(i, x, count, j, zanminor(*borigrow).data() + first,
                                  pos.data() + first);
    }
  }
  // This loop runs past nncon: rows without a nonlinear program get their linear part here, added
  // to what y already holds.
  for (int i = 1; i <= borigrow->rows; ++i) y[i - 1] += linearpart(*borigrow, i, x, borigrow->columns);
  if (mode != 0)
    for (int e = 0; e < borig->nnz; ++e) j[e] += borig->values[sz(e)];
  for (int i = 1; i <= nncon; ++i) {
    if (std::isnan(y[i - 1])) {
      mode = -1;
      break;
    }
    if (std::isinf(y[i - 1])) y[i - 1] = kInf;
  }
  if (mode != 0) capjacobian(*borigrow, nncon, pos, j, cap);
}

void zanconslinearestimate_(int& mode, const double* x, double& value, double* g, const int& k) {
  int first = 0, count = 0;
  rowrange(*borigrow, k, first, count);
  const int* cols = zanminor(*borigrow).data() + first;
  double v = 0.0;
  if (mode != 0) {
    for (int t = 0; t < count; ++t) g[t] = 0.0;
    // Rows after nncon are purely linear and have no program to run, so their value starts at 0
    // and their gradient comes from the coefficients alone.
    v = k <= nncon ? zanevaluatefg(k, x, count, g, cols) : 0.0;
  } else if (k <= nncon) {
    v = zanevaluatef(k, x);
  }
  v += linearpart(*borigrow, k, x, borigrow->columns);
  if (mode != 0)
    for (int t = 0; t < count; ++t) g[t] += borigrow->values[sz(first + t)];
  if (std::isnan(v)) mode = -1, v = 0.0;
  else if (std::isinf(v)) mode = -1, v = kInf;
  else if (mode == 0) {
    value = v;
    return;
  }
  for (int t = 0; mode != 0 && t < count; ++t) {
    // An infinite entry keeps its sign and becomes 1e51 in size, whereas a finite entry of 1e30 or
    // more is dropped to 0. Both set mode to -1, as does an entry that is not a number.
    if (std::isnan(g[t])) mode = -1, g[t] = 0.0;
    else if (std::fabs(g[t]) >= kBig) mode = -1, g[t] = std::isinf(g[t]) ? std::copysign(kInf, g[t]) : 0.0;
  }
  value = v;
}

void zannlpobjpermute_(int& mode, int& errors, const double* x, double& f, double* g,
                       const int*, const double& cap) {
  errors = 0;
  if (mode != 0) {
    // Program 0 is the objective. The gradient is written densely by entry of fmat, so g needs
    // room for nnobj values.
    f = zanevaluatefg(0, x, nnobj, g, zanminor(*fmat).data());
  } else {
    f = zanevaluatef(0, x);
  }
  if (std::isnan(f)) mode = -1;
  else if (std::isinf(f)) f = kInf;
  if (mode != 0)
    for (int t = 0; t < nnobj; ++t) capentry(g[t], cap);
}

void zannlpevalobj_(const double* x, double& f, int& error) {
  error = 0;
  f = zanevaluatefcopy(0, x);
  if (std::isnan(f)) error = -1;
  else if (std::isinf(f)) f = kInf;
}

void zannlpfeas_(const double* x, const double& abstol, const double& reltol, int& flag,
                 const int& nskip, const int* skip) {
  flag = 1;
  const int m = static_cast<int>(mapmorig.size());
  // The cursor moves forward through skip in step with r, so the list must be sorted by original
  // row. Entries mapping to rows 2, 2, 5 skip row 2, consuming both duplicates, and then row 5.
  int cursor = 0;
  for (int r = 1; r <= m; ++r) {
    bool skipped = false;
    while (cursor < nskip && mapm[sz(skip[cursor] - 1)] == r) skipped = true, ++cursor;
    if (skipped) continue;
    const double v = zanevaluatefcopy(r, x);
    const double lo = lrorig[sz(r - 1)], up = urorig[sz(r - 1)];
    bool bad = std::isnan(v);
    // A side at or beyond infinity is not tested. The slack is the larger of the two tolerances:
    // with lower side 1000, abstol 1e-6 and reltol 1e-5, values down to 999.99 pass.
    if (!bad && lo > -infinity) bad = v < lo - std::fmax(abstol, reltol * std::fabs(lo));
    if (!bad && up < infinity) bad = v > up + std::fmax(abstol, reltol * std::fabs(up));
    if (bad) {
      flag = 0;
      return;
    }
  }
}

void zannlpsetsidec_(const double& value, const int& k) {
  const int r = std::abs(k);
  // A zero k or a row number beyond the table is ignored. The array entry is set even when no row
  // record is found.
  if (r < 1 || r > static_cast<int>(mapmorig.size())) return;
  zanrow* row = get_ind_row(mapmorig[sz(r - 1)]);
  if (k < 0) {
    lrorig[sz(r - 1)] = value;
    if (row != nullptr) row->lower = value;
  } else {
    urorig[sz(r - 1)] = value;
    if (row != nullptr) row->upper = value;
  }
}

void zannlpresetsidec_(const double* lower, const double* upper) {
  for (size_t i = 0; i < mapmorig.size(); ++i) {
    lrorig[i] = lower[i], urorig[i] = upper[i];
    zanrow* row = get_ind_row(mapmorig[i]);
    if (row != nullptr) row->lower = lower[i], row->upper = upper[i];
  }
}
