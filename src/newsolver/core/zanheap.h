// Binary min-heap of {key, identifier} entries with an optional identifier-to-position array.
// Shared by the node store, the solution pool and the cut-item pool. Callers that want the
// largest key first store negated keys.
#pragma once

#include "newsolver/core/zanarray.h"

/// One heap entry: a key and the identifier it orders (identifiers count from 1).
struct ZanHeapEntry {
  double key = 0;
  int id = 0;
};

/// A heap: `size` entries in use at positions 0..size-1 of `entries`, at most `capacity`.
/// The storage is sized and the heap set up by zanmem::zanchksizeheap; `entries` is indexed
/// from 0 and holds at least `capacity` entries.
struct zanheap {
  int size = 0;
  int capacity = 0;
  Array1<ZanHeapEntry> entries;
};

/// Position array of a heap: pos(id) is the 0-based position of id's entry, -1 once deleted.
/// Indexed from 1 by identifier; the heap never initialises it.
using ZanHeapPos = Array1<int>;

/// Returns the 1-based word offset at which a heap of n entries starts in a work array of
/// 8-byte words, and advances offset by the 2n + 2 words it takes (header and entries).
int zanheaponarray_(int& offset, int n);
/// Returns the word offset at which a position array of n identifiers starts and advances
/// offset by ceil(n / 2) words.
int zanheapindexonarray_(int& offset, int n);
/// Sets up an empty heap of capacity n (size 0); the storage must already hold n entries.
/// The position array is not cleared.
void zanheaponarrayinit_(zanheap& heap, int n);

/// Inserts {key, id}: -1 when the heap is full (nothing changes), else the number of
/// entries before the call. Records the position under id when pos is given.
int zanheapinsert_(zanheap& heap, int id, double key, ZanHeapPos* pos);
/// Removes the entry at 0-based position p: 0, or -1 with a message on standard error when
/// p lies outside 0..size-1 (heap and positions unchanged). The removed id's position is -1.
int zanheapdelete_(zanheap& heap, int p, ZanHeapPos* pos);
/// Changes the key at position p and restores the order; a change of at most 1e-15 is
/// ignored. 0, or -1 with the message of zanheapdelete_ for a bad position.
int zanheapupdate_(zanheap& heap, int p, double key, ZanHeapPos* pos);
/// Identifier at the root (a smallest key); -1 when the heap is empty.
int zanheapfindmin_(const zanheap& heap);
/// Identifier of a second-smallest entry; -1 with fewer than two entries.
int zanheapfindsecond_(const zanheap& heap);
/// Key at 0-based position p (the caller passes a valid position).
double zanheapvalue_(const zanheap& heap, int p);
/// Current number of entries.
int zanheapsize_(const zanheap& heap);
/// zanheapupdate_ at the recorded position of identifier id.
int zanheapupdate2_(zanheap& heap, ZanHeapPos& pos, int id, double key);
/// Key of identifier id (through its recorded position).
double zanheapvalue2_(const zanheap& heap, const ZanHeapPos& pos, int id);
/// Upward pass from position p: moves the entry up while its parent's key is strictly larger.
void zanheapsiftup(zanheap& heap, int p, ZanHeapPos* pos);
/// Writes "Printing heap" and one line per position to standard output.
void zanprintheap(const zanheap& heap);

/// One heap of a multi-heap operation: taken part only when flag is 1 (where a flag applies).
struct ZanHeapGroup {
  int flag = 1;
  zanheap* heap = nullptr;
  ZanHeapPos* pos = nullptr;
  double key = 0;  ///< ignored by zanremoveheapnode_
};

/// Inserts id with each group's key into every heap whose flag is 1, in the order given.
void zancreateheapnode_(int id, const ZanHeapGroup& g1, const ZanHeapGroup& g2,
                        const ZanHeapGroup& g3, const ZanHeapGroup& g4);
/// Deletes id at its recorded position from heaps 1 and 2, and from heaps 3 and 4 when
/// their flags are 1 (each group needs its position array).
void zanremoveheapnode_(int id, const ZanHeapGroup& g1, const ZanHeapGroup& g2,
                        const ZanHeapGroup& g3, const ZanHeapGroup& g4);
/// Re-keys id in heaps 1 and 2, and in heaps 3 and 4 when their flags are 1.
void zanupdateheapnode_(int id, const ZanHeapGroup& g1, const ZanHeapGroup& g2,
                        const ZanHeapGroup& g3, const ZanHeapGroup& g4);
