// The local cut pool of a separation round, its hand-over to the relaxation's row buffer, and
// the release of both pools.
#include "newsolver/mip/zanmippool.h"

#include <algorithm>
#include <climits>

#include "newsolver/core/zanmem.h"
#include "newsolver/lp/zanrowmngt.h"
#include "newsolver/mip/zanmiplayer.h"
#include "newsolver/mip/zanmipstruct.h"

// Cuts lie back to back in parallel arrays, and the two counts alone decide which part of them is
// live. Adding a cut raises the counts, growing the arrays on demand, and the hand-over reads the
// cuts in that order and sets the counts to zero while the arrays and capacities stay for the next
// round. All functions work on these two global objects, so there is one pool of each kind at a
// time.
ZanMipLocalCutPool zanmiplocalcutpoolstruct;
ZanMipGlobalCutPool zanmipglobalcutpoolstruct;

namespace {

ZanMipLocalCutPool& pool() { return zanmiplocalcutpoolstruct; }

int doubled(int capacity) {
  // Capacity 0 becomes 1, so an unsized pool can still grow. Near the top of the int range the
  // result is INT_MAX - 1, which leaves room for the cuts + 1 starts of lpoolbeg.
  return capacity >= INT_MAX / 2 ? INT_MAX - 1 : std::max(1, 2 * capacity);
}

}  // namespace

int zanmiplocalcutpoolinit_(int maxcuts, int maxnnz) {
  ZanMipLocalCutPool& q = pool();
  using namespace zanmem;
  if (zanchksizeint(q.lpoolbeg, maxcuts + 1) || zanchksizeint(q.lpoolcnt, maxcuts) ||
      zanchksizereal(q.lpoollr, maxcuts) || zanchksizereal(q.lpoolur, maxcuts) ||
      zanchksizelogical(q.lpoolglobal, maxcuts) || zanchksizeint(q.lpoolind, maxnnz) ||
      zanchksizereal(q.lpoolval, maxnnz)) {
    zanmipnomemory();
    // Some arrays may already have their new size here, so all are released together.
    zanmiplocalcutpoolfree_();
    return 1;
  }
  q.lpoolmaxcuts = maxcuts;
  q.lpoolmaxnnz = maxnnz;
  return 0;
}

int localpoolresizencut_() {
  ZanMipLocalCutPool& q = pool();
  const int cuts = doubled(q.lpoolmaxcuts);
  using namespace zanmem;
  if (zanresizeint(q.lpoolbeg, cuts + 1) || zanresizeint(q.lpoolcnt, cuts) ||
      zanresizereal(q.lpoollr, cuts) || zanresizereal(q.lpoolur, cuts) ||
      zanresizelogical(q.lpoolglobal, cuts))
    return 1;
  // Raised only once all five arrays have grown, so after a partial failure the capacity never
  // exceeds any array's length.
  q.lpoolmaxcuts = cuts;
  return 0;
}

int localpoolresizennz_() {
  ZanMipLocalCutPool& q = pool();
  const int nnz = doubled(q.lpoolmaxnnz);
  if (zanmem::zanresizeint(q.lpoolind, nnz) || zanmem::zanresizereal(q.lpoolval, nnz)) return 1;
  q.lpoolmaxnnz = nnz;
  return 0;
}

int localpooladdcut_(int len, const int* cols, const double* vals, double lr, double ur,
                     bool global) {
  ZanMipLocalCutPool& q = pool();
  if (len < 0) return 1;
  if (q.lpoolnumcuts >= q.lpoolmaxcuts && localpoolresizencut_() != 0) return 1;
  // One doubling may not be enough, hence the second test: with 90 of 100 entries used and len =
  // 150, the capacity becomes 200, 240 still does not fit, and the cut is refused.
  if (q.lpoolnumnnz + len > q.lpoolmaxnnz &&
      (localpoolresizennz_() != 0 || q.lpoolnumnnz + len > q.lpoolmaxnnz))
    return 1;
  const int k = q.lpoolnumcuts + 1;
  q.lpoolbeg(k) = q.lpoolnumnnz + 1;
  for (int e = 0; e < len; ++e) {
    q.lpoolind(q.lpoolnumnnz + 1 + e) = cols[e];
    q.lpoolval(q.lpoolnumnnz + 1 + e) = vals[e];
  }
  q.lpoolcnt(k) = len;
  q.lpoollr(k) = lr;
  q.lpoolur(k) = ur;
  q.lpoolglobal(k) = global ? 1 : 0;
  q.lpoolnumcuts = k;
  q.lpoolnumnnz += len;
  // Closes cut k and gives the next start: with 5 entries stored and len = 3, cut k starts at 6
  // and this entry is 9. It needs the extra slot of lpoolbeg.
  q.lpoolbeg(k + 1) = q.lpoolnumnnz + 1;
  return 0;
}

void zanmiplocalcutpoolfree_() { pool() = {}; }

void zanmipglobalcutpoolfree_() { zanmipglobalcutpoolstruct = {}; }

void zanmipaddcuts_(int /*n*/, const Array1<double>& /*x*/, Array1<double>& rowa,
                    Array1<int>& rowia, Array1<int>& rowja, Array1<int>& rowglob,
                    Array1<double>& rowlr, Array1<double>& rowur, int& nrows, int& nnz,
                    int& rowcntmax, int& rownnzmax, int& necuts, int& ncuts) {
  const ZanMipStruct& p = zanmipstruct;
  ZanMipLocalCutPool& q = pool();
  // ncuts and necuts are the caller's running totals, so the limits also count cuts from earlier
  // calls.
  for (int i = 1; i <= q.lpoolnumcuts && ncuts < p.nmipcuts; ++i) {
    const int len = q.lpoolcnt(i);
    if (len + necuts > p.nemipcuts) break;  // later cuts are not tried, even shorter ones
    const int beg = q.lpoolbeg(i);
    const int global = p.nodeid < 2 ? 1 : q.lpoolglobal(i);  // every root cut is global
    // A buffer that cannot grow refuses this cut and the rest of the pool.
    if (zanappendrow_(rowa, rowia, rowja, rowlr, rowur, rowglob, nrows, nnz, rowcntmax,
                      rownnzmax, len, q.lpoolval.data() + beg - 1, q.lpoolind.data() + beg - 1,
                      q.lpoollr(i), q.lpoolur(i), global) != 0)
      break;
    necuts += len;
    ncuts += 1;
  }
  // Runs after an early break too, so cuts that were not handed over are dropped, not kept for the
  // next call.
  q.lpoolnumcuts = q.lpoolnumnnz = 0;
}
