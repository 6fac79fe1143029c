/*
 * Keeps entries in an implicit binary tree where the parent of position p is (p - 1) / 2 and no
 * key is smaller than its parent's. Insertion appends an entry and moves it up; deletion and
 * re-keying repair the order from the changed position, upwards or downwards. Each move goes
 * through one exchange routine that also rewrites the optional position array, so callers can
 * later find an entry by identifier. The last three functions apply one identifier to up to four
 * heaps.
 */
#include "newsolver/core/zanheap.h"

#include <cmath>

#include "newsolver/core/zanunits.h"

namespace {

constexpr double kKeyChangeIgnored = 1e-15;

double keyAt(const zanheap& h, int p) { return h.entries(p).key; }

void record(const zanheap& h, int p, ZanHeapPos* pos) {
  if (pos) (*pos)(h.entries(p).id) = p;
}

// Exchanges the entries at p and q and rewrites both identifiers' positions.
void exchange(zanheap& h, int p, int q, ZanHeapPos* pos) {
  const ZanHeapEntry t = h.entries(p);
  h.entries(p) = h.entries(q);
  h.entries(q) = t;
  record(h, p, pos);
  record(h, q, pos);
}

// Downward pass: among equal children the right one is taken; only a strictly larger key
// moves down (a NaN key never moves).
void siftDown(zanheap& h, int p, ZanHeapPos* pos) {
  // The walk continues to a leaf even without an exchange; the levels below are already ordered,
  // so the extra steps change nothing.
  while (2 * p + 1 < h.size) {
    int j = 2 * p + 1;
    if (j + 1 < h.size && !(keyAt(h, j + 1) > keyAt(h, j))) j = j + 1;
    if (keyAt(h, p) > keyAt(h, j)) exchange(h, p, j, pos);
    p = j;
  }
}

// Restores the order after the key at p changed or another entry took its place.
void restore(zanheap& h, int p, ZanHeapPos* pos) {
  if (p > 0 && keyAt(h, (p - 1) / 2) > keyAt(h, p)) {
    zanheapsiftup(h, p, pos);
  } else {
    siftDown(h, p, pos);
  }
}

// Also catches the -1 recorded for a deleted identifier.
bool badPosition(const zanheap& h, int p) {
  if (p >= 0 && p < h.size) return false;
  zanio::cprintf(zanio::kStderr, "Error: Node %d beyond heap[%d] limits\n", p, h.size);
  return true;
}

}  // namespace

int zanheaponarray_(int& offset, int n) {
  const int start = offset;
  offset += 2 * n + 2;
  return start;
}

// Two positions share one 8-byte word, rounded up: n = 5 advances offset by 3.
int zanheapindexonarray_(int& offset, int n) {
  const int start = offset;
  offset += (n + 1) / 2;
  return start;
}

void zanheaponarrayinit_(zanheap& heap, int n) {
  heap.size = 0;
  heap.capacity = n;
}

void zanheapsiftup(zanheap& heap, int p, ZanHeapPos* pos) {
  while (p > 0) {
    const int q = (p - 1) / 2;
    if (keyAt(heap, q) > keyAt(heap, p)) exchange(heap, p, q, pos);
    p = q;
  }
}

int zanheapinsert_(zanheap& heap, int id, double key, ZanHeapPos* pos) {
  if (heap.size >= heap.capacity) return -1;
  const int before = heap.size;
  heap.entries(before) = ZanHeapEntry{key, id};
  record(heap, before, pos);
  heap.size = before + 1;
  zanheapsiftup(heap, before, pos);
  return before;
}

int zanheapdelete_(zanheap& heap, int p, ZanHeapPos* pos) {
  if (badPosition(heap, p)) return -1;
  const int last = heap.size - 1;
  const int removed = heap.entries(p).id;
  if (p != last) exchange(heap, p, last, pos);
  heap.size = last;
  // Must follow the exchange, which has just recorded the removed identifier at the last position.
  if (pos) (*pos)(removed) = -1;
  // The moved entry may have to rise: deleting position 3 from keys 1, 5, 2, 6, 7, 3 puts key 3
  // under parent 5, giving 1, 3, 2, 5, 7.
  if (p != last) restore(heap, p, pos);
  return 0;
}

int zanheapupdate_(zanheap& heap, int p, double key, ZanHeapPos* pos) {
  if (badPosition(heap, p)) return -1;
  // The tolerance is absolute, and an ignored change leaves the old key stored.
  if (std::fabs(keyAt(heap, p) - key) <= kKeyChangeIgnored) return 0;
  heap.entries(p).key = key;
  restore(heap, p, pos);
  return 0;
}

int zanheapfindmin_(const zanheap& heap) { return heap.size > 0 ? heap.entries(0).id : -1; }

int zanheapfindsecond_(const zanheap& heap) {
  if (heap.size < 2) return -1;
  if (heap.size == 2) return heap.entries(1).id;
  // Only the root's children can be second, since every deeper entry has one of them as ancestor;
  // equal keys give position 2.
  return keyAt(heap, 2) > keyAt(heap, 1) ? heap.entries(1).id : heap.entries(2).id;
}

double zanheapvalue_(const zanheap& heap, int p) { return keyAt(heap, p); }

int zanheapsize_(const zanheap& heap) { return heap.size; }

int zanheapupdate2_(zanheap& heap, ZanHeapPos& pos, int id, double key) {
  return zanheapupdate_(heap, pos(id), key, &pos);
}

// No range check here: id must currently be in the heap.
double zanheapvalue2_(const zanheap& heap, const ZanHeapPos& pos, int id) {
  return keyAt(heap, pos(id));
}

// Lists entries in storage order, which is not sorted by key.
void zanprintheap(const zanheap& heap) {
  zanio::cprintf(zanio::kScreen, "Printing heap\n");
  for (int p = 0; p < heap.size; ++p) {
    zanio::cprintf(zanio::kScreen, "[%4d]: n = %5d, c = %17.12lg\n", p, heap.entries(p).id,
                   heap.entries(p).key);
  }
}

void zancreateheapnode_(int id, const ZanHeapGroup& g1, const ZanHeapGroup& g2,
                        const ZanHeapGroup& g3, const ZanHeapGroup& g4) {
  for (const ZanHeapGroup* g : {&g1, &g2, &g3, &g4}) {
    if (g->flag == 1) (void)zanheapinsert_(*g->heap, id, g->key, g->pos);
  }
}

void zanremoveheapnode_(int id, const ZanHeapGroup& g1, const ZanHeapGroup& g2,
                        const ZanHeapGroup& g3, const ZanHeapGroup& g4) {
  (void)zanheapdelete_(*g1.heap, (*g1.pos)(id), g1.pos);
  (void)zanheapdelete_(*g2.heap, (*g2.pos)(id), g2.pos);
  // The flag must match the one used at insertion, because the position array is read before any
  // range check.
  if (g3.flag == 1) (void)zanheapdelete_(*g3.heap, (*g3.pos)(id), g3.pos);
  if (g4.flag == 1) (void)zanheapdelete_(*g4.heap, (*g4.pos)(id), g4.pos);
}

void zanupdateheapnode_(int id, const ZanHeapGroup& g1, const ZanHeapGroup& g2,
                        const ZanHeapGroup& g3, const ZanHeapGroup& g4) {
  (void)zanheapupdate2_(*g1.heap, *g1.pos, id, g1.key);
  (void)zanheapupdate2_(*g2.heap, *g2.pos, id, g2.key);
  if (g3.flag == 1) (void)zanheapupdate2_(*g3.heap, *g3.pos, id, g3.key);
  if (g4.flag == 1) (void)zanheapupdate2_(*g4.heap, *g4.pos, id, g4.key);
}
