// Chained hash tables keyed by name, and the record store their items come from.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "frontend/zanfrontend.h"
#include "frontend/zansymtab.h"
#include "newsolver/core/zanunits.h"

// ---- Record store ------------------------------------------------------------------------

struct recblock {
  recblock* next;   ///< the block made before this one; the items follow the link
};

namespace {

constexpr std::size_t kBlockGrowthLimit = 31999;   // blocks grow while at most this size

// Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16.
std::size_t round_up8(std::size_t n) { return (n + 7) & ~static_cast<std::size_t>(7); }

unsigned char* block_items(recblock* b) {
  return reinterpret_cast<unsigned char*>(b) + round_up8(sizeof(recblock));
}

// A block holds 2^logsize items, and the next one twice as many while the size is within the
// limit. With 40-byte items and logsize 5 the block has 1280 bytes; growth goes on through 20480
// bytes and stops at 40960.
void new_block(reroot* r) {
  std::size_t bytes = r->size << r->logsize;
  auto* b = static_cast<recblock*>(remalloc(round_up8(sizeof(recblock)) + bytes,
                                            "recycle, data"));
  b->next = r->list;
  r->list = b;
  r->numleft = bytes;
  if (bytes <= kBlockGrowthLimit) ++r->logsize;
}

}  // namespace

// Callers use the result without a test. They rely on the exit callback, reached through
// parserexitroutine, not returning after a failed allocation.
void* remalloc(std::size_t len, const char* purpose) {
  void* p = std::malloc(len);
  if (p == nullptr) {
    zanio::cprintf(zanio::kStderr, "malloc of %zu failed for %s\n", len, purpose);
    parserexitroutine(1, 1, "Out of Memory", 0);
  }
  return p;
}

reroot* remkroot(std::size_t size) {
  auto* r = static_cast<reroot*>(remalloc(sizeof(reroot), "recycle, root"));
  *r = reroot{};
  // An item must be able to hold a pointer, because a deleted item stores the link of the trash
  // list in its first bytes.
  r->size = round_up8(size < sizeof(void*) ? sizeof(void*) : size);
  return r;
}

// Takes an item from the current block first, then from the deleted ones, and makes a new block
// only when both are used up. The item is zeroed in every case, which also wipes an old trash
// link.
void* renewx(reroot* r) {
  void* item;
  if (r->numleft >= r->size) {
    r->numleft -= r->size;
    // Items are handed out from the end of the block: with 1280 bytes left and 40-byte items, the
    // next one starts at offset 1240.
    item = block_items(r->list) + r->numleft;
  } else if (r->trash != nullptr) {
    item = r->trash;
    r->trash = *static_cast<void**>(item);
  } else {
    new_block(r);
    r->numleft -= r->size;
    item = block_items(r->list) + r->numleft;
  }
  std::memset(item, 0, r->size);
  return item;
}

// The item's first bytes are overwritten at once, so anything still needed from it must be read
// before. It must come from this same store.
void redel(reroot* r, void* item) {
  *static_cast<void**>(item) = r->trash;
  r->trash = item;
}

// Frees every item along with its block, so no pointer obtained from renewx may be used
// afterwards.
void refree(reroot* r) {
  if (r == nullptr) return;
  for (recblock* b = r->list; b != nullptr;) {
    recblock* next = b->next;
    std::free(b);
    b = next;
  }
  std::free(r);
}

// ---- Hash function -----------------------------------------------------------------------

namespace {

// Spreads each input bit over all three words. Every step can be undone, so different triples
// never merge here; the unsigned arithmetic wraps.
inline void mix(std::uint64_t& a, std::uint64_t& b, std::uint64_t& c) {
  a -= b; a -= c; a ^= (c >> 13);
  b -= c; b -= a; b ^= (a << 8);
  c -= a; c -= b; c ^= (b >> 13);
  a -= b; a -= c; a ^= (c >> 12);
  b -= c; b -= a; b ^= (a << 16);
  c -= a; c -= b; c ^= (b >> 5);
  a -= b; a -= c; a ^= (c >> 3);
  b -= c; b -= a; b ^= (a << 10);
  c -= a; c -= b; c ^= (b >> 15);
}

// Assembles the bytes lowest first, so the hash does not depend on the machine's byte order: 1, 2,
// 0, 0 gives 513.
inline std::uint64_t word(const unsigned char* k) {
  return k[0] + (std::uint64_t{k[1]} << 8) + (std::uint64_t{k[2]} << 16) +
         (std::uint64_t{k[3]} << 24);
}

}  // namespace

// Takes the key in 12-byte pieces and then the 0 to 11 bytes left. A key of 30 bytes runs two
// rounds; of its last 6 bytes, four go into a and two into b.
std::uint64_t lookup(const unsigned char* k, std::size_t length, std::uint64_t level) {
  std::uint64_t a = 0x9e3779b9, b = 0x9e3779b9, c = level;
  std::size_t len = length;
  while (len >= 12) {
    a += word(k);
    b += word(k + 4);
    c += word(k + 8);
    mix(a, b, c);
    k += 12;
    len -= 12;
  }
  // The length goes into the low byte of c and upwards, which is why the tail bytes for c start at
  // a shift of 8. Keys that differ only in trailing zero bytes thus get different input.
  c += length;
  switch (len) {   // every case falls through to the ones below it
    case 11: c += std::uint64_t{k[10]} << 24; [[fallthrough]];
    case 10: c += std::uint64_t{k[9]} << 16; [[fallthrough]];
    case 9: c += std::uint64_t{k[8]} << 8; [[fallthrough]];
    case 8: b += std::uint64_t{k[7]} << 24; [[fallthrough]];
    case 7: b += std::uint64_t{k[6]} << 16; [[fallthrough]];
    case 6: b += std::uint64_t{k[5]} << 8; [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += std::uint64_t{k[3]} << 24; [[fallthrough]];
    case 3: a += std::uint64_t{k[2]} << 16; [[fallthrough]];
    case 2: a += std::uint64_t{k[1]} << 8; [[fallthrough]];
    case 1: a += k[0]; break;
    default: break;
  }
  mix(a, b, c);
  return c;
}

// ---- Tables ------------------------------------------------------------------------------

namespace {

std::uint64_t hash_of(const char* key, std::size_t keyl) {
  return lookup(reinterpret_cast<const unsigned char*>(key), keyl, 0);
}

hitem** new_buckets(int logsize) {
  std::size_t n = std::size_t{1} << logsize;
  // calloc: a large zeroed array costs nothing until its pages are used
  auto** b = static_cast<hitem**>(std::calloc(n, sizeof(hitem*)));
  if (b == nullptr) {
    b = static_cast<hitem**>(remalloc(n * sizeof(hitem*), "hash table buckets"));
    std::memset(b, 0, n * sizeof(hitem*));
  }
  return b;
}

// Doubles the bucket array and relinks the existing items by their stored hash, without touching
// the keys. Going from 8 to 16 buckets, hashes 21 and 29 leave their shared bucket 5 for buckets 5
// and 13.
void grow(htab* t) {
  int newlog = t->logsize + 1;
  hitem** fresh = new_buckets(newlog);
  std::uint64_t newmask = (std::uint64_t{1} << newlog) - 1;
  std::vector<std::uint64_t> used;
  for (std::uint64_t i = t->mask + 1; i-- > 0;) {
    for (hitem* h = t->table[i]; h != nullptr;) {
      hitem* next = h->next;
      std::uint64_t j = h->hval & newmask;
      // Recording a bucket only when its first item arrives lists it once, so the rebuilt list has
      // no duplicates.
      if (fresh[j] == nullptr) used.push_back(j);
      h->next = fresh[j];
      fresh[j] = h;
      h = next;
    }
  }
  t->used = std::move(used);
  std::free(t->table);
  t->table = fresh;
  t->logsize = newlog;
  t->mask = newmask;
  // The old bucket position means nothing under the new mask, so the current position moves to the
  // first item, even when an insert caused the growth.
  hfirst(t);
}

// Adds without looking for an equal key. Only the key pointer is stored, so the text must stay
// unchanged and alive as long as the item is in the table.
void insert(htab* t, const char* key, std::size_t keyl, void* data, std::uint64_t hval) {
  auto* h = static_cast<hitem*>(renewx(t->space));
  h->key = key;
  h->keyl = keyl;
  h->data = data;
  h->hval = hval;
  std::uint64_t b = hval & t->mask;
  // A bucket emptied by hdel and filled again is recorded a second time, which is why
  // distinct_used removes repeats.
  if (t->table[b] == nullptr) t->used.push_back(b);
  h->next = t->table[b];
  t->table[b] = h;
  ++t->count;
  t->apos = b;
  t->ipos = h;
  // The table grows once there are more items than buckets: 8 buckets hold 8 items, and the ninth
  // doubles them.
  if (t->count > t->mask + 1) grow(t);
}

}  // namespace

htab* hcreate(int logsize) {
  // The table has a vector member, so it is constructed in the raw memory, and hdestroy has to
  // call the destructor by hand before freeing it.
  auto* t = new (remalloc(sizeof(htab), "hash table")) htab{};
  t->logsize = logsize;
  t->mask = (std::uint64_t{1} << logsize) - 1;
  t->table = new_buckets(logsize);
  t->space = remkroot(sizeof(hitem));
  return t;
}

// Keys and data belong to the caller and are not freed. A null table is accepted.
void hdestroy(htab* t) {
  if (t == nullptr) return;
  refree(t->space);
  std::free(t->table);
  t->~htab();
  std::free(t);
}

namespace {

// The used buckets, each once.
std::vector<std::uint64_t> distinct_used(const htab* t) {
  std::vector<std::uint64_t> b = t->used;
  std::sort(b.begin(), b.end());
  b.erase(std::unique(b.begin(), b.end()), b.end());
  return b;
}

}  // namespace

// Resets only the buckets that were ever filled, so clearing a large, thinly used table is cheap.
// The bucket array keeps its grown size, and all items go at once with their store.
void hclear(htab* t) {
  for (std::uint64_t b : t->used) t->table[b] = nullptr;
  t->used.clear();
  t->count = 0;
  t->apos = 0;
  t->ipos = nullptr;
  refree(t->space);
  t->space = remkroot(sizeof(hitem));
}

// The sorted bucket list gives the same order as a walk from hfirst, and the repeats must go or a
// chain would be listed twice.
std::vector<void*> hitems(const htab* t) {
  std::vector<void*> out;
  out.reserve(t->count);
  for (std::uint64_t b : distinct_used(t)) {
    for (const hitem* h = t->table[b]; h != nullptr; h = h->next) out.push_back(h->data);
  }
  return out;
}

// The stored hash and the length are compared first, so the key bytes are read only for a likely
// match. A hit makes the item current; a miss leaves the position as it was.
int hfind(htab* t, const char* key, std::size_t keyl) {
  std::uint64_t hv = hash_of(key, keyl);
  std::uint64_t b = hv & t->mask;
  for (hitem* h = t->table[b]; h != nullptr; h = h->next) {
    if (h->hval == hv && h->keyl == keyl && std::memcmp(h->key, key, keyl) == 0) {
      t->apos = b;
      t->ipos = h;
      return 1;
    }
  }
  return 0;
}

// For a key already present it returns 0, keeps the stored data and leaves the position on the
// existing item, where the caller can read it.
int hadd(htab* t, const char* key, std::size_t keyl, void* data) {
  if (hfind(t, key, keyl) != 0) return 0;
  insert(t, key, keyl, data, hash_of(key, keyl));
  return 1;
}

// For callers that know the key is new; an equal key would simply be in the table twice.
int haddnofind(htab* t, const char* key, std::size_t keyl, void* data) {
  insert(t, key, keyl, data, hash_of(key, keyl));
  return 1;
}

int hfirst(htab* t) {
  // Starting at the last bucket makes the first step of hnbucket wrap to bucket 0.
  t->apos = t->mask;
  t->ipos = nullptr;
  return hnbucket(t);
}

int hnbucket(htab* t) {
  std::uint64_t n = t->mask + 1;
  // The last step comes back to the starting bucket, so 0 is returned only for an empty table. The
  // search wraps and never signals the end of a walk, so the caller needs its own stopping rule,
  // such as counting items.
  for (std::uint64_t step = 1; step <= n; ++step) {
    std::uint64_t b = (t->apos + step) & t->mask;
    if (t->table[b] != nullptr) {
      t->apos = b;
      t->ipos = t->table[b];
      return 1;
    }
  }
  t->ipos = nullptr;
  return 0;
}

int hdel(htab* t) {
  hitem* h = t->ipos;
  if (h == nullptr) return 0;
  hitem** link = &t->table[t->apos];
  while (*link != h) link = &(*link)->next;
  *link = h->next;
  --t->count;
  // The position moves on to the item after the deleted one, so a loop that deletes must not
  // advance again itself. This has to happen before redel, which overwrites the item's first
  // bytes.
  if (h->next != nullptr) {
    t->ipos = h->next;
  } else {
    hnbucket(t);   // next non-empty bucket, wrapping; none when the table is empty
  }
  redel(t->space, h);
  return 1;
}

void hstat(const htab* t) {
  std::vector<long> buckets_of_length;
  double squares = 0;
  for (std::uint64_t i = 0; i <= t->mask; ++i) {
    std::size_t len = 0;
    for (hitem* h = t->table[i]; h != nullptr; h = h->next) ++len;
    if (len >= buckets_of_length.size()) buckets_of_length.resize(len + 1, 0);
    ++buckets_of_length[len];
    squares += static_cast<double>(len) * static_cast<double>(len);
  }
  zanio::cprintf(zanio::kScreen, "\n");
  for (std::size_t len = 0; len < buckets_of_length.size(); ++len) {
    if (buckets_of_length[len] != 0) {
      zanio::cprintf(zanio::kScreen, "items %ld:  %ld buckets\n", static_cast<long>(len),
                     buckets_of_length[len]);
    }
  }
  // The mean chain length as seen from an item: chains of 2 and 1 give (4 + 1) / 3, about 1.67,
  // and 1 means no collisions.
  double existing = t->count == 0 ? 0.0 : squares / t->count;
  zanio::cprintf(zanio::kScreen, "\nbuckets: %ld  items: %ld  existing: %g\n\n",
                 static_cast<long>(t->mask + 1), static_cast<long>(t->count), existing);
}
