// Records of the convex relaxation: the summary record with its counts, flags and timers,
// the convex items, and the lists of the initial outer approximation.
#pragma once

#include <vector>

#include "newsolver/core/zanarray.h"

namespace zancvxstruct {

/// Counts, flags, the cut counter and the CPU-time accumulators (seconds).
struct ZanCvxSummary {
  int ncx = 0;            ///< convex items, records of cx
  int ncuts = 0;          ///< convex rows and cuts generated so far
  int nquad = 0;          ///< quadratic blocks
  int objquad = 0;        ///< 1 when the objective row yields quadratic blocks
  int uniqdone = 0;       ///< state of the univariate-quadratic range rows
  int nobjquad = 0;       ///< quadratic blocks of the objective row (the last ones)
  int objstart = 0;       ///< position of the objective row in the current relaxation minus 1
  int dobtt = 0;          ///< 1 when some item asks for convex bounds tightening
  int nstatq = 0;         ///< quadratic blocks that qualify for static rows
  int nuniquad = 0;       ///< univariate-quadratic records
  int nrows = 0;          ///< linear rows at the problem build, objective row last
  int nsoc = 0;           ///< cone records
  int nmultq = 0;         ///< simultaneous-square records
  int ntrip = 0;          ///< triplets
  int ntripcut = 0;       ///< largest number of triplet cuts per round
  double timetotal = 0;   ///< the convex relaxation as a whole
  double timeassemble = 0;  ///< the assembly
  double timeinit = 0;    ///< the initial outer approximation
  double timecuts = 0;    ///< the cut rounds
  double timebtt = 0;     ///< the convex bounds tightening
};

/// One convex item: its group, cut type and variables with the group's parameters.
struct ZanCvxItem {
  int cuttype = 0;        ///< 0 bound the output from below, 1 from above, 2 both
  int group = 0;          ///< kind of structure, -1 .. 6
  int nvars = 0;          ///< entries of indices
  int nfree = 0;          ///< distinct variables among indices
  int skip = 0;           ///< 1: the cut generator passes over the item
  int loc = 0;            ///< position of a perspective variable among indices
  Array1<int> indices;    ///< variables of the item, as a rule the output last
  Array1<int> functions;  ///< function codes of the univariate parts
  Array1<int> repeats;    ///< 1 for an entry whose variable equals the previous entry's
  Array1<double> powers;  ///< exponents, bases or other parameters
  Array1<double> coefficients;  ///< real constants of the item
};

/// Lists of the initial outer approximation (allocated only when initoa is 1).
struct ZanCvxInitOa {
  int npoints = 4;        ///< points per univariate item
  Array1<int> monolist, powlist, loglist, abslist;  ///< item numbers by kind
  int nmono = 0, npow = 0, nlog = 0, nabs = 0;      ///< lengths of the four lists
  int nuni = 0;           ///< items of groups -1 and 0
  Array1<double> slope;   ///< work vector, npoints entries
};

/// Work vectors reused by every cut and tightening call (lengths set by zancvxsetsize_).
struct ZanCvxWorkVectors {
  Array1<int> ix;                       ///< variables of the item being processed
  Array1<double> x0, ac, grad, f0;      ///< point values, cut coefficients, factor data
  Array1<double> xl, xu;                ///< node bounds of the item's entries
  Array1<int> mark, fixvars, repeats;   ///< removed entries and merge marks
  Array1<double> pwrs, c;               ///< copies of the item's powers and coefficients
  Array1<int> fty;                      ///< copy of the item's function codes
};

extern ZanCvxSummary cvx;
extern ZanCvxWorkVectors wk;
/// Items 1..cvx.ncx at cx[k - 1].
extern std::vector<ZanCvxItem> cx;
/// 1 when the initial outer approximation is built.
extern int initoa;
/// Flags of the quadratic range rows: 1, 1, 0, 1 at program start and after a reset.
extern int isfirst, done, redo, isfirstcvxqdbttred;

}  // namespace zancvxstruct

/// The lists of the initial outer approximation.
extern zancvxstruct::ZanCvxInitOa zancvxinitoa;
