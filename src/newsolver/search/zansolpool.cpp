// The solution pool: the numsol best distinct feasible points, their heap (the root is the
// worst stored point), the deletion tests of a node and the pool's final report.
#include <algorithm>
#include <cmath>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/search/zansearch.h"

namespace {

// Keeps accepted points as rows of one flat array and ranks them through a heap whose entry ids
// are the row numbers and whose keys are the negated values. A point enters through
// zannewsolution_, which prepares the heap, filters by value and distinctness, and lets
// zanstoresolution_ write the row and reset zub once the pool is full. Insertion numbers the rows
// 1 to size without gaps and replacement reuses a row; the loops over k rely on this.
// zanwritesolutions_ empties the heap as it reports, so other uses of the pool have to come before
// it.
constexpr const char* kValueLine = "(' >>> ', a, t35, g30.23e3)";

double& rowEntry(Array1<double>& solutions, int norig, int k, int j) {
  return solutions((k - 1) * norig + j);
}
double rowEntry(const Array1<double>& solutions, int norig, int k, int j) {
  return solutions((k - 1) * norig + j);
}

// The test on norig avoids a division by zero when the model has no variables.
int rowsHeld(const Array1<double>& solutions, int norig) {
  return norig > 0 ? solutions.size() / norig : solutions.size();
}

// Entries that make the pool full: numsol, but never more than the heap can hold.
int fullAt(const zanheap& h, int numsol) { return std::min(std::max(1, numsol), h.capacity); }

double storedValue(const zanheap& h, const ZanHeapPos& pos, int id) {
  return -zanheapvalue2_(h, pos, id);
}

// A NaN hizub counts as not yet set and is replaced by f; a NaN f never replaces a number.
double raised(double hizub, double f) { return (std::isnan(hizub) || f > hizub) ? f : hizub; }

// Copies row k (norig values) into a point of norig entries for the report writer.
bool copyRow(const Array1<double>& solutions, int norig, int k, Array1<double>& row) {
  if (zanmem::zanchksizereal(row, norig) != 0) return false;
  for (int j = 1; j <= norig; ++j) row(j) = rowEntry(solutions, norig, k, j);
  return true;
}

}  // namespace

void zansolheapready(zanheap& solheap, ZanHeapPos& solindex, const Array1<double>& solutions,
                     int numsol, int norig) {
  const int rows = rowsHeld(solutions, norig);
  // The heap is kept only if every position it can use has a row, an entry and an index. Otherwise
  // the rebuild below starts empty, and the points ranked so far are forgotten.
  const bool valid = solheap.capacity > 0 && solheap.capacity <= rows &&
                     solheap.entries.size() >= solheap.capacity &&
                     solindex.size() >= solheap.capacity;
  if (valid) return;
  // With numsol 5, norig 3 and 12 values in solutions there are 4 rows, so the capacity is 4.
  const int cap = std::min(std::max(1, numsol), rows);
  solheap = zanheap{};
  if (cap >= 1 && zanmem::zanchksizeheap(solheap, solindex, cap) != 0) solheap = zanheap{};
}

double zanheapzub_(const zanheap& solheap) { return -zanheapvalue_(solheap, 0); }

int zanuniquesolution_(int norig, int numbranch, const Array1<double>& solutions,
                       const zanheap& solheap, const ZanHeapPos& solindex,
                       const Array1<double>& x, double f, double isoltol) {
  const int m = std::min(norig, numbranch);
  for (int k = 1; k <= solheap.size; ++k) {
    // Written as a negated <= so that a NaN difference also skips the row and the point counts as
    // distinct.
    if (!(std::fabs(storedValue(solheap, solindex, k) - f) <= isoltol)) continue;
    bool same = true;
    for (int j = 1; j <= m && same; ++j)
      same = std::fabs(x(j) - rowEntry(solutions, norig, k, j)) <= isoltol;
    if (same) return 0;
  }
  return 1;
}

void zanstoresolution_(double& zub, double& hizub, int numsol, int& numsolfound, int norig,
                       Array1<double>& solutions, zanheap& solheap, ZanHeapPos& solindex,
                       const Array1<double>& x, double f) {
  const int full = fullAt(solheap, numsol);
  int k = 0;
  if (solheap.size >= full) {
    // The row of the worst point must be read before the root gets its new key, because the update
    // may bring another entry to the root.
    k = zanheapfindmin_(solheap);
    (void)zanheapupdate_(solheap, 0, -f, &solindex);
  } else {
    k = solheap.size + 1;
    (void)zanheapinsert_(solheap, k, -f, &solindex);
  }
  for (int j = 1; j <= norig; ++j) rowEntry(solutions, norig, k, j) = x(j);
  // Once full, zub is the value a new point has to beat. With numsol 3 and values 4 and 7 stored,
  // adding 5 sets zub to 7; adding 6 then overwrites the row of 7 and sets zub to 6.
  if (solheap.size >= full) {
    zub = hizub = zanheapzub_(solheap);
  } else {
    hizub = raised(hizub, f);
  }
  // Counts acceptances, not rows held, so it keeps growing when points are replaced.
  numsolfound += 1;
}

void zannewsolution_(double& zub, double& hizub, int numsol, int& numsolfound, int norig,
                     int numbranch, Array1<double>& solutions, zanheap& solheap,
                     ZanHeapPos& solindex, const Array1<double>& x, int& stored, double f,
                     double isoltol, int nodeopt) {
  stored = 0;
  if (numsol == -1) {
    // Without a pool a tie with zub is accepted too. Neither zub nor solutions is touched here;
    // the caller learns of the acceptance through stored.
    if (zub >= f || nodeopt == -3) {
      stored = 1;
      hizub = raised(hizub, f);
      numsolfound += 1;
    }
    return;
  }
  zansolheapready(solheap, solindex, solutions, numsol, norig);
  if (solheap.capacity < 1) return;  // no storage for the pool
  // A single-point pool takes a real improvement without the distinctness test. With isoltol 1e-4
  // and zub 5, a point of value 4.99995 close to the stored one would otherwise be rejected as a
  // duplicate.
  const bool atOnce = nodeopt == -3 || (numsol == 1 && f < zub - 1e-12);
  if (!atOnce) {
    if (!(f < zub)) return;
    if (zanuniquesolution_(norig, numbranch, solutions, solheap, solindex, x, f, isoltol) == 0)
      return;
  }
  zanstoresolution_(zub, hizub, numsol, numsolfound, norig, solutions, solheap, solindex, x, f);
  stored = 1;
}

int zandelbyisol_(const Array1<double>& lo, const Array1<double>& up, double lb, double zbest,
                  const Array1<double>& solutions, const zanheap& solheap,
                  const ZanHeapPos& /*solindex*/) {
  const ZanSpace& s = zanspace;
  if (s.numsol < 2 || s.numsolfound <= 0 || !(zbest <= lb)) return 0;
  const int m = std::min(s.norig, s.numbranch);
  for (int p = 0; p < solheap.size; ++p) {
    const int k = solheap.entries(p).id;
    bool near = true;
    for (int j = 1; j <= m && near; ++j) {
      const double v = rowEntry(solutions, s.norig, k, j);
      // The farther end of the box decides, so the whole interval must lie near v. For v = 2 and
      // isoltol 0.1, [1.95, 2.08] passes with 0.08 and [1.95, 2.2] fails with 0.2.
      near = std::fmax(std::fabs(v - lo(j)), std::fabs(up(j) - v)) <= s.isoltol;
    }
    if (near) return 1;
  }
  return 0;
}

void zanwritesolutions_(int norig, int numprint, int maximize, int numsol,
                        const Array1<double>& xbest, double ubound, double objadd) {
  ZanSpace& s = zanspace;
  if (s.results != 1) return;
  // The sign is applied after objadd is added: when maximising, f = -12 with objadd 2 is written
  // as 10.
  const double sign = maximize == 1 ? -1.0 : 1.0;
  if (numsol == -1) {
    zanio::write(zanio::kResults, kValueLine, {"Objective value is:", sign * (ubound + objadd)});
    zanwritebfsvec_(xbest, numprint, zanio::kResults);
    return;
  }
  // A row holds the model's own variables only, so no more than norig of them are written.
  const int count = std::min(numprint, norig);
  Array1<double> row;
  zanheap& h = s.solpoolheap;
  // Points come out from worst to best, since the root is the largest value. The deletion at the
  // end of each pass is what ends the loop, even when a row could not be copied.
  while (h.size > 0 && h.capacity > 0) {
    const int k = zanheapfindmin_(h);
    const double f = -zanheapvalue_(h, 0);
    zanio::write(zanio::kResults, kValueLine, {"Objective value is:", sign * (f + objadd)});
    if (copyRow(s.solutions, norig, k, row)) zanwritebfsvec_(row, count, zanio::kResults);
    (void)zanheapdelete_(h, 0, &s.solindex);
  }
}

void zanwriteunordered_(int norig, int maximize, const Array1<double>& solutions,
                        const zanheap& solheap, const ZanHeapPos& solindex) {
  Array1<double> row;
  for (int k = 1; k <= solheap.size; ++k) {
    // The key is already -f, so it is the value in the maximisation sense: f = -12 has key 12. The
    // heap is only read, and the rows stay in place.
    const double key = zanheapvalue2_(solheap, solindex, k);
    zanio::write(zanio::kResults, kValueLine,
                 {"Objective value is:", maximize == 1 ? key : -key});
    if (copyRow(solutions, norig, k, row)) zanwritebfsvec_(row, norig, zanio::kResults);
  }
}
