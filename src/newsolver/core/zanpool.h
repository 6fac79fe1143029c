// Cut-item pool: keeps the items with the largest values out of a stream of offered items
// and hands them out best first. One pool exists at a time; its state lives in zanspace.
#pragma once

#include <vector>

#include "newsolver/core/zanarray.h"
#include "newsolver/core/zanheap.h"

/// One slot of the pool: the counts of the item stored in it. Its arrays are the slot's
/// stretch of the pool's slot arrays.
struct ZanPoolRecord {
  int nr = 0;
  int ni = 0;
  int nl = 0;
};

/// The arrays of every slot, one stretch per slot: slot k's entries start at (k - 1) * stride.
/// A stride grows (the stretches are laid out again) when an item needs more than it holds;
/// the storage stays allocated between rounds, so steady use allocates nothing. One array
/// per kind for all slots, where a pool of half a million triplet cuts would otherwise make
/// a million small allocations.
template <class T>
struct ZanPoolSlots {
  int stride = 0;
  Array1<T> data;
};

struct ZanPoolState {          // live from the first initialisation until zanpoolfree_
  int poolsize = 0;            ///< capacity; 0 until the first initialisation
  int poolitems = 0;           ///< items in the pool
  int minpool = 0;             ///< 1 while collecting, 0 once handing out has begun
  int lastitem = 0;            ///< items in the pool when handing out began
  int cutid = 0;               ///< items offered since the last initialisation
  std::vector<ZanPoolRecord> pooldata;  ///< slot k at pooldata[k - 1]
  ZanPoolSlots<double> slotreals;       ///< the slots' reals
  ZanPoolSlots<int> slotints;           ///< the slots' integers
  ZanPoolSlots<int> slotlogicals;       ///< the slots' logicals (0/1)
  Array1<int> workids;         ///< id of the item in each slot
  zanheap poolheap;            ///< min-heap of {value, slot}: the root is the worst kept item
  ZanHeapPos poolindex;        ///< slot-to-position array of poolheap
  Array1<double> poolvalues;   ///< values by rank (1 = largest), filled when handing out begins
  Array1<int> poolids;         ///< ids by rank
  Array1<int> poolslots;       ///< slots by rank
};

/// Prepares an empty, collecting pool of capacity k: 0, or 1 when k <= 0 or memory runs out.
[[nodiscard]] int zanpoolinit_(int k);
/// Offers one item (nr reals, ni integers, nl logicals as 0/1, read from index 1). 0 whether
/// the item was kept or turned away; 1 when the pool is not collecting, has capacity 0, or
/// memory runs out.
[[nodiscard]] int zanpooladd_(double value, int nr, int ni, int nl, const Array1<double>& reals,
                              const Array1<int>& ints, const Array1<int>& logicals);
/// zanpooladd_ on the given heap and position array.
[[nodiscard]] int zanpooladdactual_(double value, zanheap& heap, ZanHeapPos& pos, int nr, int ni,
                                    int nl, const Array1<double>& reals, const Array1<int>& ints,
                                    const Array1<int>& logicals);
/// Takes the best remaining item out into the outputs (arrays large enough, filled from
/// index 1): 0, or 1 with the outputs untouched when the pool is empty.
[[nodiscard]] int zanpoolget_(double& value, int& id, int& nr, int& ni, int& nl,
                              Array1<double>& reals, Array1<int>& ints, Array1<int>& logicals);
/// zanpoolget_ on the given heap and position array.
[[nodiscard]] int zanpoolgetactual_(double& value, int& id, int& nr, int& ni, int& nl,
                                    Array1<double>& reals, Array1<int>& ints,
                                    Array1<int>& logicals, zanheap& heap, ZanHeapPos& pos);
/// Number of items in the pool.
int zanpoolnumitems_();
/// Debug listing of the pool on unit dout.
void zanpoolprint_();
/// Same listing as zanpoolprint_.
void zanpoolprint2_();
/// Releases every array of the pool; the next initialisation allocates afresh. Safe when
/// nothing is allocated.
void zanpoolfree_();
/// Self-test on the screen: a pool of 5, three random items, handed out in order.
void testpool_();
