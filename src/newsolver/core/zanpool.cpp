// Cut-item pool: a min-heap over the kept items decides which item a better offer replaces.
#include "newsolver/core/zanpool.h"

#include <new>
#include <utility>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/core/zanutil.h"

namespace {

ZanPoolState& pool() { return zanspace; }

ZanPoolRecord& slot(int k) { return pool().pooldata[static_cast<std::size_t>(k - 1)]; }

// Entry i (from 1) of slot k's stretch.
template <class T>
T& entry(ZanPoolSlots<T>& a, int k, int i) {
  return a.data((k - 1) * a.stride + i);
}

// Fresh storage for m entries of a kind, by the check operations of the memory layer.
int fresh(Array1<double>& a, int m, bool) { return zanmem::zanchksizereal(a, m); }
int fresh(Array1<int>& a, int m, bool logical) {
  return logical ? zanmem::zanchksizelogical(a, m) : zanmem::zanchksizeint(a, m);
}

// Makes every slot's stretch hold at least `count` entries, keeping what each slot holds.
template <class T>
int widen(ZanPoolSlots<T>& a, int count, bool logical = false) {
  if (count <= a.stride) return 0;
  const int slots = static_cast<int>(pool().pooldata.size());
  if (static_cast<double>(slots) * count > 2147483647.0) return 1;
  Array1<T> wider;
  if (fresh(wider, slots * count, logical) != 0) return 1;
  for (int k = 0; k < slots; ++k)
    for (int i = 1; i <= a.stride; ++i) wider(k * count + i) = a.data(k * a.stride + i);
  a.data = std::move(wider);
  a.stride = count;
  return 0;
}

template <class T>
void release(ZanPoolSlots<T>& a) {
  a = ZanPoolSlots<T>{};
}

// Makes the rank and id arrays, the heap and the slot records hold k entries.
int growPool(int k) {
  ZanPoolState& p = pool();
  if (zanmem::zanchksizereal(p.poolvalues, k) != 0) return 1;
  if (zanmem::zanchksizeint(p.workids, k) != 0) return 1;
  if (zanmem::zanchksizeint(p.poolids, k) != 0) return 1;
  if (zanmem::zanchksizeint(p.poolslots, k) != 0) return 1;
  if (zanmem::zanchksizeheap(p.poolheap, p.poolindex, k) != 0) return 1;
  if (static_cast<int>(p.pooldata.size()) >= k) return 0;
  release(p.slotreals);
  release(p.slotints);
  release(p.slotlogicals);
  try {
    p.pooldata.clear();
    p.pooldata.shrink_to_fit();
    p.pooldata.resize(static_cast<std::size_t>(k));
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return 0;
}

// Empties the heap and clears every slot's position, so that entries left over from a round
// that was not fully taken out cannot point at slots of the new round.
void resetHeap(int k) {
  ZanPoolState& p = pool();
  zanheaponarrayinit_(p.poolheap, k);
  for (int i = 1; i <= k; ++i) p.poolindex(i) = -1;
}

// Makes the slots' stretches hold an item of these counts; nonzero when the memory layer
// refuses. Done before an offer changes the pool, so that a refused item never enters it.
int roomFor(int nr, int ni, int nl) {
  ZanPoolState& p = pool();
  return widen(p.slotreals, nr) != 0 || widen(p.slotints, ni) != 0 ||
                 widen(p.slotlogicals, nl, true) != 0
             ? 1
             : 0;
}

// Copies the item's counts and arrays into slot s, whose stretches hold them (roomFor).
void storeItem(int s, int nr, int ni, int nl, const Array1<double>& reals,
               const Array1<int>& ints, const Array1<int>& logicals) {
  ZanPoolState& p = pool();
  ZanPoolRecord& r = slot(s);
  r.nr = nr;
  r.ni = ni;
  r.nl = nl;
  for (int i = 1; i <= nr; ++i) entry(p.slotreals, s, i) = reals(i);
  for (int i = 1; i <= ni; ++i) entry(p.slotints, s, i) = ints(i);
  for (int i = 1; i <= nl; ++i) entry(p.slotlogicals, s, i) = logicals(i);
}

// Empties the heap into the rank arrays, largest value at rank 1.
void rankItems(zanheap& heap, ZanHeapPos& pos) {
  ZanPoolState& p = pool();
  p.lastitem = p.poolitems;
  for (int k = 1; k <= p.poolitems; ++k) {
    const int rank = p.poolitems + 1 - k;
    const int s = zanheapfindmin_(heap);
    p.poolvalues(rank) = zanheapvalue_(heap, 0);
    p.poolslots(rank) = s;
    p.poolids(rank) = p.workids(s);
    (void)zanheapdelete_(heap, 0, &pos);
  }
  p.minpool = 0;
}

void printItem(int unit, int k) {
  ZanPoolState& p = pool();
  const ZanPoolRecord& r = slot(k);
  for (int v : {k, p.workids(k), r.nr, r.ni, r.nl}) zanwriteint_(unit, v);
  for (int i = 1; i <= r.nr; ++i) zanwritereal_(unit, entry(p.slotreals, k, i), 4);
  for (int i = 1; i <= r.ni; ++i) zanwriteint_(unit, entry(p.slotints, k, i));
  for (int i = 1; i <= r.nl; ++i) zanio::writeno(unit, "(l2)", {entry(p.slotlogicals, k, i) != 0});
  zanio::write(unit, "()");
}

}  // namespace

int zanpoolinit_(int k) {
  if (k <= 0) return 1;
  ZanPoolState& p = pool();
  if (k > p.poolsize && growPool(k) != 0) {
    p.poolsize = 0;  // refuse offers until an initialisation succeeds
    return 1;
  }
  resetHeap(k);
  p.poolsize = k;
  p.poolitems = 0;
  p.cutid = 0;
  p.minpool = 1;
  return 0;
}

int zanpooladdactual_(double value, zanheap& heap, ZanHeapPos& pos, int nr, int ni, int nl,
                      const Array1<double>& reals, const Array1<int>& ints,
                      const Array1<int>& logicals) {
  ZanPoolState& p = pool();
  if (p.minpool == 0 || p.poolsize == 0) return 1;
  if (roomFor(nr, ni, nl) != 0) return 1;
  ++p.cutid;
  int s = 0;
  if (p.poolitems < p.poolsize) {
    s = ++p.poolitems;
  } else {
    if (zanheapvalue_(heap, 0) >= value) return 0;
    s = zanheapfindmin_(heap);
    (void)zanheapdelete_(heap, 0, &pos);
  }
  (void)zanheapinsert_(heap, s, value, &pos);
  p.workids(s) = p.cutid;
  storeItem(s, nr, ni, nl, reals, ints, logicals);
  return 0;
}

int zanpooladd_(double value, int nr, int ni, int nl, const Array1<double>& reals,
                const Array1<int>& ints, const Array1<int>& logicals) {
  ZanPoolState& p = pool();
  return zanpooladdactual_(value, p.poolheap, p.poolindex, nr, ni, nl, reals, ints, logicals);
}

int zanpoolgetactual_(double& value, int& id, int& nr, int& ni, int& nl, Array1<double>& reals,
                      Array1<int>& ints, Array1<int>& logicals, zanheap& heap, ZanHeapPos& pos) {
  ZanPoolState& p = pool();
  if (p.poolitems <= 0) return 1;
  if (p.minpool == 1) rankItems(heap, pos);
  const int rank = p.lastitem + 1 - p.poolitems;
  const int k = p.poolslots(rank);
  const ZanPoolRecord& r = slot(k);
  value = p.poolvalues(rank);
  id = p.poolids(rank);
  nr = r.nr;
  ni = r.ni;
  nl = r.nl;
  for (int i = 1; i <= r.nr; ++i) reals(i) = entry(p.slotreals, k, i);
  for (int i = 1; i <= r.ni; ++i) ints(i) = entry(p.slotints, k, i);
  for (int i = 1; i <= r.nl; ++i) logicals(i) = entry(p.slotlogicals, k, i);
  --p.poolitems;
  return 0;
}

int zanpoolget_(double& value, int& id, int& nr, int& ni, int& nl, Array1<double>& reals,
                Array1<int>& ints, Array1<int>& logicals) {
  ZanPoolState& p = pool();
  return zanpoolgetactual_(value, id, nr, ni, nl, reals, ints, logicals, p.poolheap,
                           p.poolindex);
}

int zanpoolnumitems_() { return pool().poolitems; }

void zanpoolprint_() {
  const int unit = zanspace.dout;
  zanio::writefree(unit, {"Number of items in the pool=", pool().poolitems});
  zanio::writefree(unit, {"item, id, nr, ni, nl, coeficients"});
  for (int k = 1; k <= pool().poolitems; ++k) printItem(unit, k);
}

void zanpoolprint2_() { zanpoolprint_(); }

void zanpoolfree_() { static_cast<ZanPoolState&>(zanspace) = {}; }

void testpool_() {
  if (zanpoolinit_(5) != 0) return;
  Array1<double> reals;
  Array1<int> ints;
  Array1<int> logicals;
  if (zanmem::zanchksizereal(reals, 1) != 0 || zanmem::zanchksizeint(ints, 1) != 0 ||
      zanmem::zanchksizelogical(logicals, 1) != 0)
    return;
  for (int k = 1; k <= 3; ++k) {
    reals(1) = static_cast<double>(k);
    ints(1) = k;
    logicals(1) = k % 2;
    if (zanpooladd_(zanrandom_(1), 1, 1, 1, reals, ints, logicals) != 0) return;
  }
  zanio::writefree(6, {"printing best items in order of decreasing values"});
  double value = 0;
  int id = 0, nr = 0, ni = 0, nl = 0;
  while (zanpoolget_(value, id, nr, ni, nl, reals, ints, logicals) == 0) {
    zanio::writefree(6, {"items in the pool =", zanpoolnumitems_()});
    zanio::writefree(6, {"cut id, violation, nr, ni, nl, ar, ai, al"});
    zanio::writefree(6, {id, value, nr, ni, nl, reals(1), ints(1), logicals(1) != 0});
  }
}
