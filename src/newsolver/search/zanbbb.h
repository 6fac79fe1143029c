// The node store: blocks of node slots held in parallel per-slot arrays, four heaps per block
// and three block-level heaps that order the blocks by their best node. Slots and blocks are
// numbered from 1; block b is bbb[b - 1].
#pragma once

#include <deque>

#include "newsolver/core/zanarray.h"
#include "newsolver/core/zanheap.h"

/// One block of maxsub node slots. Packed arrays hold `width` words per slot (slot k at words
/// (k - 1) * width + 1 ..); see zanpack.h for their layout.
struct zanblock {
  Array1<double> zl;          ///< packed lower bounds, boundsspace words per slot
  Array1<double> zu;          ///< packed upper bounds, same layout
  Array1<double> zlop;        ///< open-left flags, leftopenspace words per slot
  Array1<double> zrop;        ///< open-right flags, rightopenspace words per slot
  Array1<double> brpoint;     ///< branching point of the node's branching decision
  Array1<double> lastlp;      ///< relaxation value handed to the children; -infinity at the root
  Array1<double> bases;       ///< integer solution and compressed basis, baslen words per slot
  Array1<double> user;        ///< usave words of user data per slot
  Array1<double> zubarray;    ///< the node's own upper bound (douprel != 0)
  Array1<int> level;          ///< depth, root 0
  Array1<int> nextnode;       ///< free list: slot of the next free slot
  Array1<int> parentid;       ///< identifier of the parent, -1 at the root
  Array1<int> nextblk;        ///< free list: block of the next free slot
  Array1<int> brvar;          ///< branching variable; its sign tells the node's state
  Array1<int> brvarcomp;      ///< second variable of the branching decision
  Array1<int> unsafelp;       ///< unsafe relaxation solves of the node
  Array1<int> bropen;         ///< open-interval flag of the branching decision
  zanheap lowerheap;          ///< key: the node's lower bound
  ZanHeapPos lowerindex;
  zanheap upperheap;          ///< key: minus the node's lower bound
  ZanHeapPos upperindex;
  zanheap violaheap;          ///< key: the node's violation measure (doviola 1)
  ZanHeapPos violaindex;
  zanheap lifoheap;           ///< key: minus the node identifier (dolifo 1)
  ZanHeapPos lifoindex;
};

/// The store's record; one instance, `zanbbb`.
struct ZanBbb {
  std::deque<zanblock> bbb;   ///< created blocks (at most max(1, maxnumblks)); grows by one
  bool created = false;       ///< the block array exists (a second creation fails)
  zanheap bbtlowerheap;       ///< blocks by the key at their lowerheap root (infinity if empty)
  ZanHeapPos bbtlowerindex;
  zanheap bbtviolaheap;       ///< blocks by their violaheap root (infinity if empty)
  ZanHeapPos bbtviolaindex;
  zanheap bbtlifoheap;        ///< blocks by their lifoheap root (0 if empty)
  ZanHeapPos bbtlifoindex;
};
extern ZanBbb zanbbb;
