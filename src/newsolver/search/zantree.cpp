// Node store operations of the search: fathoming a node, refreshing a block's keys in the
// block-level heaps, and the best-bound and newest-node queries.
#include "newsolver/core/zanspace.h"
#include "newsolver/search/zanbbb.h"
#include "newsolver/search/zansearch.h"

namespace {

// Keeps the open nodes in two levels of heaps: each block orders its own slots, and the zanbbb
// heaps order the blocks by their root keys. Fathoming touches just the block's heaps and the list
// of fathomed nodes, so zanupdatetreeheaps_ has to run for that block before zanbesttwo_ or
// zannewest_ can rely on the block order. Those queries pick a block first, then the root inside
// it. Blocks count from 1, and -1 stands for no slot.
zanblock& block(int b) { return zanbbb.bbb[static_cast<std::size_t>(b - 1)]; }

// Key of the second-smallest entry of a block's lowerheap, or dflt with fewer than two.
double secondKey(zanblock& k, double dflt) {
  const int id = zanheapfindsecond_(k.lowerheap);
  return id == -1 ? dflt : zanheapvalue2_(k.lowerheap, k.lowerindex, id);
}

// Root identifier and key of a heap; -1 and the empty key when there is no entry.
int rootOf(const zanheap& h, const ZanHeapPos& pos, double empty, double& key) {
  const int id = zanheapfindmin_(h);
  key = id == -1 ? empty : zanheapvalue2_(h, pos, id);
  return id;
}

}  // namespace

void zanfathomnode_(int slot, int blk, int& headslot, int& headblk, int& opennodes,
                    Array1<int>& nextnode, Array1<int>& nextblk, zanheap& lowerheap,
                    ZanHeapPos& lowerindex, zanheap& upperheap, ZanHeapPos& upperindex,
                    int doviola, zanheap& violaheap, ZanHeapPos& violaindex, int dolifo,
                    zanheap& lifoheap, ZanHeapPos& lifoindex) {
  zanremoveheapnode_(slot, {1, &lowerheap, &lowerindex, 0}, {1, &upperheap, &upperindex, 0},
                     {doviola == 1 ? 1 : 0, &violaheap, &violaindex, 0},
                     {dolifo == 1 ? 1 : 0, &lifoheap, &lifoindex, 0});
  opennodes -= 1;
  // The list can run across blocks, so a link needs slot and block, both saved before the head
  // moves. With head (4, 1), fathoming slot 7 of block 2 stores 4 and 1 there and makes the head
  // (7, 2).
  nextnode(slot) = headslot;
  nextblk(slot) = headblk;
  headslot = slot;
  headblk = blk;
}

void zanfathomslot(int slot, int blk, int& headslot, int& headblk, int& opennodes) {
  zanblock& k = block(blk);
  zanfathomnode_(slot, blk, headslot, headblk, opennodes, k.nextnode, k.nextblk, k.lowerheap,
                 k.lowerindex, k.upperheap, k.upperindex, zanspace.doviola, k.violaheap,
                 k.violaindex, zanspace.dolifo, k.lifoheap, k.lifoindex);
}

void zanupdatetreeheaps_(int b, int& bestslot, int& violslot, int& newslot, double& bestkey,
                         double& violkey, double& newkey) {
  const ZanSpace& s = zanspace;
  zanblock& k = block(b);
  bestslot = rootOf(k.lowerheap, k.lowerindex, s.infinity, bestkey);
  (void)zanheapupdate2_(zanbbb.bbtlowerheap, zanbbb.bbtlowerindex, b, bestkey);
  // An empty lowerheap settles the other two orders as well: they report -1 without a lookup.
  const bool empty = bestslot == -1;
  if (s.doviola == 1) {
    violslot = empty ? -1 : rootOf(k.violaheap, k.violaindex, s.infinity, violkey);
    if (empty) violkey = s.infinity;
    (void)zanheapupdate2_(zanbbb.bbtviolaheap, zanbbb.bbtviolaindex, b, violkey);
  }
  if (s.dolifo == 1) {
    newslot = empty ? -1 : rootOf(k.lifoheap, k.lifoindex, 0, newkey);
    if (empty) newkey = 0;
    (void)zanheapupdate2_(zanbbb.bbtlifoheap, zanbbb.bbtlifoindex, b, newkey);
  }
}

void zanbesttwo_(int cb, int numblks, int& bestslot, int& bestblk, double& best, double& second,
                 double dflt) {
  bestblk = cb;
  if (bestslot == -1) {
    best = second = dflt;
  } else {
    second = secondKey(block(cb), dflt);
  }
  // With one block, a bestslot other than -1 and its best stand as the caller passed them.
  if (numblks == 1) return;
  const int top = zanheapfindmin_(zanbbb.bbtlowerheap);
  if (top == -1) {
    bestslot = -1;
    best = second = dflt;
    bestblk = cb;
    return;
  }
  bestblk = top;
  zanblock& k = block(top);
  best = zanheapvalue2_(zanbbb.bbtlowerheap, zanbbb.bbtlowerindex, top);
  bestslot = zanheapfindmin_(k.lowerheap);
  second = secondKey(k, dflt);
  const int next = zanheapfindsecond_(zanbbb.bbtlowerheap);
  if (next != -1) {
    // The runner-up may share the best node's block or head the next block. With keys 3 and 8 in
    // one block and 5 and 6 in another, second starts as 8 and drops to 5.
    const double key = zanheapvalue2_(zanbbb.bbtlowerheap, zanbbb.bbtlowerindex, next);
    if (key < second) second = key;
  }
}

void zannewest_(int cb, int numblks, int& slot, int& blk) {
  blk = cb;
  // slot is input as well as output: with a single block the caller's value stays.
  if (numblks == 1) return;
  const int top = zanheapfindmin_(zanbbb.bbtlifoheap);
  if (top == -1) return;  // no block-level order of ages (dolifo 0): keep the current block
  blk = top;
  slot = zanheapfindmin_(block(top).lifoheap);
}
