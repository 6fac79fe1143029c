// Node store sizing, block creation and release.
#include "newsolver/search/zanbbb.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <utility>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanstatus.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/search/zanpack.h"
#include "newsolver/search/zansearch.h"

// Sizes the node store, adds its blocks one at a time and releases them. zansettree_ comes first:
// it turns the megabyte setting into a slot count, records it in zanspace.maxsub, sizes the
// block-level heaps and creates block 1. Later growth goes through zanchksizebbb_, which sizes a
// further block with the same slot count and raises numblks only on success. zanbbbfree_ resets
// the record, after which zansettree_ can build a store again.
ZanBbb zanbbb;

namespace {

// 1,048,576 bytes divided by 8 bytes per double.
constexpr double kWordsPerMiB = 131072.0;
constexpr const char* kIntLine = "(' >>> ', a, t35, i10)";
constexpr const char* kBlockLine = "(' >>> ', a, t35, i10, t48, a)";

int nz(int v) { return v != 0 ? 1 : 0; }

// Words of one flag vector of n one-bit flags (32-bit words rounded up to eight, two a word).
int flagSpace(int n) { return n > 0 ? 4 * ((n + 255) / 256) : 0; }

// Blocks the store may hold; a setting below 1 still allows the first block.
int blockLimit() { return std::max(1, zanspace.maxnumblks); }

int slotsPerBlock(int boundsspace, int leftopenspace, int rightopenspace) {
  const ZanSpace& s = zanspace;
  const bool open = s.numleftopen + s.numrightopen > 0;
  // Words per slot: two bound vectors, flags, basis, user data, brpoint and lastlp (the 2), the
  // optional zubarray, 2.5 per heap with its positions, and half a word per int array, seven or,
  // with bropen, eight. With boundsspace 10, baslen 5 and no options this is 20 + 5 + 2 + 5 + 3.5
  // = 35.5, so a blksize of 1 gives 3692 slots. A new per-slot array in zanblock needs a term
  // here.
  const double w = 2.0 * boundsspace + leftopenspace + rightopenspace + s.baslen + s.usave + 2 +
                   nz(s.douprel) + 2.5 * (2 + nz(s.doviola) + nz(s.dolifo)) + (open ? 4 : 3.5);
  const double slots = std::floor(kWordsPerMiB * s.blksize / w);
  // The negated test also catches NaN, so a block has at least one slot.
  if (!(slots >= 1)) return 1;
  // Caps the count before the cast, since converting a double outside the int range is undefined.
  return slots > INT_MAX / 4 ? INT_MAX / 4 : static_cast<int>(slots);
}

void traceSizes(int leftopenspace, int rightopenspace, int boundsspace, int maxsub) {
  const ZanSpace& s = zanspace;
  const int u = s.dout;
  zanio::write(u, "(' >>> ', a)", {"In zansettree"});
  zanio::write(u, kIntLine, {"numleftopen =", s.numleftopen});
  zanio::write(u, kIntLine, {"numrightopen =", s.numrightopen});
  zanio::write(u, kIntLine, {"leftopenspace =", leftopenspace});
  zanio::write(u, kIntLine, {"rightopenspace =", rightopenspace});
  zanio::write(u, kIntLine, {"boundsspace =", boundsspace});
  zanio::write(u, kIntLine, {"baslen =", s.baslen});
  zanio::write(u, kIntLine, {"usave =", s.usave});
  zanio::write(u, "(' >>> ', a, t35, g18.12)", {"blksize =", s.blksize});
  zanio::write(u, kIntLine, {"maxnumblks =", s.maxnumblks});
  zanio::write(u, kIntLine, {"maxsub =", maxsub});
}

void clearPositions(ZanHeapPos& pos) {
  for (int i = 1; i <= pos.size(); ++i) pos(i) = -1;
}

// A per-slot array length count * maxsub, or -1 when it does not fit an int.
int perSlot(long long count, int maxsub) {
  // Multiplies in long long because the product can exceed an int: 10 words for 300,000,000 slots
  // is 3e9, which returns -1. A count of 0 gives a valid length of 0 for a disabled array.
  const long long len = count * maxsub;
  return len > INT_MAX ? -1 : static_cast<int>(len);
}

// The length test comes first, so the -1 from perSlot counts as a failure and does not reach the
// allocation routine.
bool sizeReal(Array1<double>& a, int len) { return len >= 0 && zanmem::zanchksizereal(a, len) == 0; }
bool sizeInt(Array1<int>& a, int len) { return len >= 0 && zanmem::zanchksizeint(a, len) == 0; }
// Needs no test for -1: the lengths passed here are at most one entry per slot or block, which
// fits an int.
bool sizeHeap(zanheap& h, ZanHeapPos& p, int n) {
  if (zanmem::zanchksizeheap(h, p, n) != 0) return false;
  clearPositions(p);
  return true;
}

// The chain stops at the first array that cannot be sized and leaves the earlier ones allocated;
// the caller then does not count the block.
bool sizeBlock(zanblock& k, int bs, int lop, int rop) {
  const ZanSpace& s = zanspace;
  const int m = s.maxsub;
  const int open = nz(s.numleftopen + s.numrightopen);
  return sizeReal(k.zl, perSlot(bs, m)) && sizeReal(k.zu, perSlot(bs, m)) &&
         sizeReal(k.zlop, perSlot(lop, m)) && sizeReal(k.zrop, perSlot(rop, m)) &&
         sizeReal(k.brpoint, m) && sizeReal(k.lastlp, m) &&
         sizeReal(k.bases, perSlot(s.baslen, m)) && sizeReal(k.user, perSlot(s.usave, m)) &&
         sizeReal(k.zubarray, perSlot(nz(s.douprel), m)) && sizeInt(k.level, m) &&
         sizeInt(k.nextnode, m) && sizeInt(k.parentid, m) && sizeInt(k.nextblk, m) &&
         sizeInt(k.brvar, m) && sizeInt(k.brvarcomp, m) && sizeInt(k.unsafelp, m) &&
         sizeInt(k.bropen, perSlot(open, m)) && sizeHeap(k.lowerheap, k.lowerindex, m) &&
         sizeHeap(k.upperheap, k.upperindex, m) &&
         sizeHeap(k.violaheap, k.violaindex, perSlot(nz(s.doviola), m)) &&
         sizeHeap(k.lifoheap, k.lifoindex, s.dolifo != 0 ? m : 1);
}

void traceBlock(const zanblock& k, int b, int bs) {
  const int u = zanspace.dout;
  zanio::write(u, kBlockLine, {"Allocated block", b});
  zanio::write(u, kBlockLine, {"Using maxsub equal to", zanspace.maxsub});
  zanio::write(u, kBlockLine, {"and boundsspace equal to", bs});
  zanio::write(u, kBlockLine, {"Lengths of block arrays are as follows"});
  const std::pair<const char*, int> lengths[] = {
      {"zl", k.zl.size()},           {"zu", k.zu.size()},
      {"zlop", k.zlop.size()},       {"zrop", k.zrop.size()},
      {"brpoint", k.brpoint.size()}, {"lastlp", k.lastlp.size()},
      {"bases", k.bases.size()},     {"user", k.user.size()},
      {"zubarray", k.zubarray.size()}, {"level", k.level.size()},
      {"nextnode", k.nextnode.size()}, {"parentid", k.parentid.size()},
      {"nextblk", k.nextblk.size()}, {"brvar", k.brvar.size()},
      {"brvarcomp", k.brvarcomp.size()}, {"unsafelp", k.unsafelp.size()},
      {"bropen", k.bropen.size()},   {"lowerheap", k.lowerheap.capacity},
      {"lowerindex", k.lowerindex.size()}, {"upperheap", k.upperheap.capacity},
      {"upperindex", k.upperindex.size()}, {"violaheap", k.violaheap.capacity},
      {"violaindex", k.violaindex.size()}, {"lifoheap", k.lifoheap.capacity},
      {"lifoindex", k.lifoindex.size()}};
  for (const auto& [name, len] : lengths) zanio::write(u, kBlockLine, {name, len});
}

// Sized for the block limit at once, so adding blocks later needs no resizing of these heaps.
bool createLevelHeaps() {
  const ZanSpace& s = zanspace;
  const int lim = blockLimit();
  return sizeHeap(zanbbb.bbtlowerheap, zanbbb.bbtlowerindex, lim) &&
         sizeHeap(zanbbb.bbtviolaheap, zanbbb.bbtviolaindex, perSlot(nz(s.doviola), lim)) &&
         sizeHeap(zanbbb.bbtlifoheap, zanbbb.bbtlifoindex, perSlot(nz(s.dolifo), lim));
}

}  // namespace

void zansettree_(int /*n*/, int& maxsub, int& status, int& leftopenspace, int& rightopenspace,
                 int& boundsspace, int nbin, int ndisc, int ncont) {
  ZanSpace& s = zanspace;
  boundsspace = zanstorespace_(nbin, ndisc, ncont);
  // For example, 300 flags give 4 * ((300 + 255) / 256) = 8 words per slot.
  leftopenspace = flagSpace(s.numleftopen);
  rightopenspace = flagSpace(s.numrightopen);
  maxsub = slotsPerBlock(boundsspace, leftopenspace, rightopenspace);
  // Must be set before the first block is created, because sizeBlock reads the slot count from
  // zanspace.
  s.maxsub = maxsub;
  if (s.debug >= 20) traceSizes(leftopenspace, rightopenspace, boundsspace, maxsub);
  // A second call without zanbbbfree_ in between reports kNoMemory and keeps the existing blocks.
  if (zanbbb.created) {
    status = static_cast<int>(zanstatus::kNoMemory);
    return;
  }
  // Set before creating block 1, since zanchksizebbb_ refuses to work while this is false.
  zanbbb.created = true;
  s.numblks = 0;
  // status is written only on failure, so the caller must initialise it.
  if (!createLevelHeaps() || zanchksizebbb_(boundsspace, leftopenspace, rightopenspace) != 0)
    status = static_cast<int>(zanstatus::kNoMemory);
}

// Returns 0 on success and 1 when the store is not created, the block limit is reached or memory
// runs out.
int zanchksizebbb_(int boundsspace, int leftopenspace, int rightopenspace) {
  ZanSpace& s = zanspace;
  const int b = s.numblks + 1;
  if (!zanbbb.created || b > blockLimit()) return 1;
  // Growing a deque at its end keeps references to existing blocks valid. After a failed attempt
  // the entry may already exist, and it is then reused.
  try {
    while (static_cast<int>(zanbbb.bbb.size()) < b) zanbbb.bbb.emplace_back();
  } catch (const std::bad_alloc&) {
    return 1;
  }
  zanblock& k = zanbbb.bbb[static_cast<std::size_t>(b - 1)];
  if (!sizeBlock(k, boundsspace, leftopenspace, rightopenspace)) return 1;
  // Clears the basis area of slot 1 only.
  for (int i = 1; i <= s.baslen; ++i) k.bases(i) = 0;
  // The block counts only once all its arrays are sized, so a failure leaves numblks unchanged.
  s.numblks = b;
  if (s.debug >= 30) traceBlock(k, b, boundsspace);
  return 0;
}

// Empties the block but keeps its place in the deque, so the other blocks keep their numbers. A
// number out of range is ignored.
void zanbbbfreeblk_(int k) {
  if (k >= 1 && k <= static_cast<int>(zanbbb.bbb.size()))
    zanbbb.bbb[static_cast<std::size_t>(k - 1)] = zanblock{};
}

void zanbbbfree_() {
  ZanSpace& s = zanspace;
  for (int k = s.numblks; k >= 1; --k) zanbbbfreeblk_(k);
  // Also drops an entry left by a failed creation, which numblks does not count, and sets created
  // back to false.
  zanbbb = ZanBbb{};
  s.numblks = 0;
  // The pool's positions are released with the problem arrays; its heap goes with them.
  s.solpoolheap = zanheap{};
}
