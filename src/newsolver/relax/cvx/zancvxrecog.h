// Reading the problem as the build holds it, for the recognisers of the convex assembly: the
// term that defines an auxiliary, the defining rows, fixed variables, parity and cut types.
#pragma once

#include "newsolver/relax/cvx/zancvxparts.h"

namespace zancvxrecog {

inline constexpr int kRow = 0, kLog = 1, kPow = 2, kMono = 3, kBil = 4;

/// Kind of the term defining auxiliary v (1 log, 2 power, 3 monomial, 4 bilinear, 0 a row),
/// or -1 for an original variable.
inline int kindOf(const ZanCvxChainData& d, int v) {
  if (v <= d.n || v > d.ncol) return -1;
  const int code = d.nlinvar[v - 1];
  return code > 0 ? code % 10 : -1;
}
/// Number of that term (the row for kind 0).
inline int termOf(const ZanCvxChainData& d, int v) { return d.nlinvar[v - 1] / 10; }
inline bool definedBy(const ZanCvxChainData& d, int v, int kind) { return kindOf(d, v) == kind; }
/// An original variable whose range is at most 1e-8.
inline bool fixedOriginal(const ZanCvxChainData& d, int v) {
  return v >= 1 && v <= d.n && d.xu[v - 1] - d.xl[v - 1] <= 1e-8;
}
inline bool fixedVar(const ZanCvxChainData& d, int v) { return d.xu[v - 1] - d.xl[v - 1] <= 1e-8; }
inline double midpoint(const ZanCvxChainData& d, int v) { return (d.xl[v - 1] + d.xu[v - 1]) / 2; }

/// Entries first .. last (1-based positions) of row r.
struct RowSpan {
  int first = 1, last = 0;
  int length() const { return last - first + 1; }
};
inline RowSpan rowOf(const ZanCvxChainData& d, int r) { return {d.ia[r - 1], d.ia[r] - 1}; }
inline int column(const ZanCvxChainData& d, int e) { return d.ja[e - 1]; }
inline double value(const ZanCvxChainData& d, int e) { return d.a[e - 1]; }
/// The row defining the row-defined auxiliary v whose last entry is v; false otherwise.
bool definingRow(const ZanCvxChainData& d, int v, RowSpan& row);

/// Within 1e-8 of an integer; even and odd by the parity of its rounded magnitude.
bool isInteger(double r);
bool evenInteger(double r);

/// Appends variable v to a staged item whose entries come in increasing variable order, with
/// the repeat mark 1 when v equals the entry before.
inline void addSortedEntry(ZanCvxStaged& item, int v) {
  item.shift.push_back(!item.indices.empty() && item.indices.back() == v ? 1 : 0);
  item.indices.push_back(v);
}

/// Cut type of output y from the occurrence marks: 2 when it is the argument of a term, else
/// its linear mark with -1 read as 2.
int cutType(int y);

}  // namespace zancvxrecog
