// A row of the bilinear family built in place behind the last row of a row buffer, by the
// buffer protocol: the entries go to rowa/rowja from rownnz + 1, and only an accepted row
// raises rowcnt and rownnz, so a dropped row leaves its slot to the next one. A row that the
// buffer's arrays cannot hold is refused, and with it the rest of the batch.
#pragma once

#include <algorithm>
#include <cmath>

#include "newsolver/core/zanarray.h"

class ZanBilRow {
 public:
  ZanBilRow(Array1<double>& a, Array1<int>& ia, Array1<int>& ja, Array1<double>& lr,
            Array1<double>& ur, int& rowcnt, int& rownnz)
      : a_(a), ia_(ia), ja_(ja), lr_(lr), ur_(ur), rowcnt_(rowcnt), rownnz_(rownnz) {}

  /// Starts an empty row of at most maxlen entries; false when the buffer has no room for it.
  bool open(int maxlen) {
    len_ = 0;
    overflow_ = false;
    const bool fits = ia_.size() >= rowcnt_ + 2 && lr_.size() >= rowcnt_ + 1 &&
                      ur_.size() >= rowcnt_ + 1 && a_.size() >= rownnz_ + maxlen &&
                      ja_.size() >= rownnz_ + maxlen;
    cap_ = fits ? maxlen : 0;
    return fits;
  }
  /// Adds v to column col: to the last entry when it has that column, else as a new entry.
  void add(int col, double v) {
    if (len_ > 0 && ja_(rownnz_ + len_) == col) {
      a_(rownnz_ + len_) += v;
    } else if (len_ < cap_) {
      ++len_;
      ja_(rownnz_ + len_) = col;
      a_(rownnz_ + len_) = v;
    } else {
      overflow_ = true;  // more entries than the row was opened for: the row is refused
    }
  }
  /// Adds v to the entry of column col in a row whose columns are increasing; false when
  /// the row has no such column.
  bool addto(int col, double v) {
    int lo = 1, up = len_;
    while (lo <= up) {
      const int mid = (lo + up) / 2, c = ja_(rownnz_ + mid);
      if (c == col) {
        a_(rownnz_ + mid) += v;
        return true;
      }
      if (c < col) lo = mid + 1;
      else up = mid - 1;
    }
    return false;
  }
  /// Activity of the row at the point x.
  double activity(const Array1<double>& x) const {
    double s = 0;
    for (int k = 1; k <= len_; ++k) s += a_(rownnz_ + k) * x(ja_(rownnz_ + k));
    return s;
  }
  /// Sum of the squared coefficients.
  double norm2() const {
    double s = 0;
    for (int k = 1; k <= len_; ++k) s += a_(rownnz_ + k) * a_(rownnz_ + k);
    return s;
  }
  /// The ratio check: the largest nonzero magnitude at most 1e8 times the smallest (which
  /// counts as at most 1).
  bool balanced() const {
    double f = 0, e = 1;
    for (int k = 1; k <= len_; ++k) {
      const double m = std::fabs(a_(rownnz_ + k));
      if (m == 0) continue;
      f = std::max(f, m);
      e = std::min(e, m);
    }
    return !(f / e > 1e8);
  }
  /// Whether the coefficients and the closed side stay within 1e10 in magnitude. Past that,
  /// the rounding error of the products that formed them can exceed the LP's feasibility
  /// tolerance, and a row that is valid in exact arithmetic could cut off a feasible point;
  /// leaving such a row out only weakens the relaxation.
  /// A row that lost an entry because it had more than it was opened for is never accurate.
  bool accurate(double side) const {
    if (overflow_ || !(std::fabs(side) <= 1e10)) return false;
    for (int k = 1; k <= len_; ++k)
      if (!(std::fabs(a_(rownnz_ + k)) <= 1e10)) return false;
    return true;
  }
  /// Files the row with its sides.
  void accept(double lo, double up) {
    ia_(rowcnt_ + 1) = rownnz_ + 1;
    ++rowcnt_;
    lr_(rowcnt_) = lo;
    ur_(rowcnt_) = up;
    rownnz_ += len_;
    len_ = 0;
  }
  /// Closes the buffer: the entry after its last row.
  void close() {
    if (ia_.size() >= rowcnt_ + 1) ia_(rowcnt_ + 1) = rownnz_ + 1;
  }

 private:
  Array1<double>& a_;
  Array1<int>& ia_;
  Array1<int>& ja_;
  Array1<double>& lr_;
  Array1<double>& ur_;
  int& rowcnt_;
  int& rownnz_;
  int len_ = 0;
  int cap_ = 0;
  bool overflow_ = false;
};
