// A small stand-in for the search loop's use of the node store: it creates nodes in free or
// new slots (growing by blocks), keys them in the heaps and keeps a reference list of the open
// nodes, so tests can check the store against it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/search/zanbbb.h"
#include "newsolver/search/zansearch.h"

namespace searchtest {

struct OpenNode {
  int id;
  double lb, viola;
};

class TreeHarness {
 public:
  /// Sizes the store for ncont continuous variables and inserts block 1 into the block heaps.
  bool start(int ncont) {
    int status = 0;
    zansettree_(0, maxsub_, status, lop_, rop_, bs_, 0, 0, ncont);
    if (status != 0) return false;
    addBlockToLevelHeaps(1);
    return true;
  }

  /// Creates a node with lower bound lb and violation viola; false when the store is full.
  bool create(double lb, double viola, int* slotOut = nullptr, int* blkOut = nullptr) {
    int slot = 0, blk = 0;
    if (!takeSlot(slot, blk)) return false;
    zanblock& k = zanbbb.bbb[static_cast<std::size_t>(blk - 1)];
    const int id = nextid_++;
    const ZanSpace& s = zanspace;
    zancreateheapnode_(slot, {1, &k.lowerheap, &k.lowerindex, lb},
                       {1, &k.upperheap, &k.upperindex, -lb},
                       {s.doviola, &k.violaheap, &k.violaindex, viola},
                       {s.dolifo, &k.lifoheap, &k.lifoindex, -static_cast<double>(id)});
    ++opennodes;
    open_[{slot, blk}] = {id, lb, viola};
    refresh(blk);
    if (slotOut) *slotOut = slot;
    if (blkOut) *blkOut = blk;
    return true;
  }

  void fathom(int slot, int blk) {
    zanfathomslot(slot, blk, headslot, headblk, opennodes);
    open_.erase({slot, blk});
    refresh(blk);
  }

  void refresh(int blk) {
    zanupdatetreeheaps_(blk, bestslot, violslot, newslot, bestkey, violkey, newkey);
  }

  const std::map<std::pair<int, int>, OpenNode>& open() const { return open_; }
  int maxsub() const { return maxsub_; }
  int boundsspace() const { return bs_; }
  /// Slots ever taken from the blocks (free or open now).
  int handedOut() const { return (zanspace.numblks - 1) * maxsub_ + lastused_; }

  int headslot = 0, headblk = 0, opennodes = 0;
  int bestslot = -1, violslot = -1, newslot = -1;
  double bestkey = 0, violkey = 0, newkey = 0;

 private:
  void addBlockToLevelHeaps(int b) {
    const ZanSpace& s = zanspace;
    zancreateheapnode_(b, {1, &zanbbb.bbtlowerheap, &zanbbb.bbtlowerindex, s.infinity},
                       {s.doviola, &zanbbb.bbtviolaheap, &zanbbb.bbtviolaindex, s.infinity},
                       {s.dolifo, &zanbbb.bbtlifoheap, &zanbbb.bbtlifoindex, 0},
                       {0, nullptr, nullptr, 0});
  }

  // The free list first, then the next unused slot of the last block, then a new block.
  bool takeSlot(int& slot, int& blk) {
    if (headslot != 0) {
      slot = headslot;
      blk = headblk;
      const zanblock& k = zanbbb.bbb[static_cast<std::size_t>(blk - 1)];
      headslot = k.nextnode(slot);
      headblk = k.nextblk(slot);
      return true;
    }
    if (lastused_ < maxsub_) {
      slot = ++lastused_;
      blk = zanspace.numblks;
      return true;
    }
    if (zanchksizebbb_(bs_, lop_, rop_) != 0) return false;
    blk = zanspace.numblks;
    addBlockToLevelHeaps(blk);
    slot = lastused_ = 1;
    return true;
  }

  int maxsub_ = 0, lop_ = 0, rop_ = 0, bs_ = 0, lastused_ = 0, nextid_ = 1;
  std::map<std::pair<int, int>, OpenNode> open_;
};

}  // namespace searchtest
