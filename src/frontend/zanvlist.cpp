// Growable lists: a ring of chunks, each twice the slots of the one before, so that an item
// is found by its number in a few steps and appending never copies items.
#include <cstdlib>
#include <cstring>

#include "frontend/zansymtab.h"
#include "newsolver/core/zanunits.h"

namespace {

// Keeps lists of item pointers in a ring of chunks. A list is known by its newest chunk, the
// handle, whose next link leads to the oldest, so walks run from handle->next up to the handle.
// Appending can add a chunk and clearing drops all but the oldest, so callers must go on with the
// handle these return. Deleting just nulls a slot and keeps the other items' numbers until
// vlcompress closes the gaps. The items themselves are not freed here.
vlist* new_chunk(int logsize) {
  auto* c = static_cast<vlist*>(remalloc(sizeof(vlist), "list chunk"));
  *c = vlist{};
  c->logsize = logsize;
  std::size_t n = std::size_t{1} << logsize;
  // calloc: the pages of a large, mostly unused chunk are not touched until needed
  c->slots = static_cast<void**>(std::calloc(n, sizeof(void*)));
  if (c->slots == nullptr) c->slots = static_cast<void**>(remalloc(n * sizeof(void*), "list"));
  return c;
}

int slots_of(const vlist* c) { return 1 << c->logsize; }

vlist* oldest(vlist* handle) { return handle->next; }

}  // namespace

vlist* vlcreate(int k) {
  vlist* c = new_chunk(k);
  c->next = c;
  return c;
}

vlist* vlgrow(vlist* handle) {
  vlist* c = new_chunk(handle->logsize + 1);
  // The new chunk takes over the link to the oldest before the old handle is redirected, otherwise
  // the ring would be lost.
  c->next = handle->next;
  handle->next = c;
  return c;
}

vlist* vlappend(vlist* handle, void* item) {
  // The first chunk with room takes the item; after a compression that is not the newest.
  vlist* c = oldest(handle);
  while (c->count == slots_of(c) && c != handle) c = c->next;
  if (c->count == slots_of(c)) {
    handle = vlgrow(handle);
    c = handle;
  }
  c->slots[c->count++] = item;
  return handle;
}

void** vlindex(vlist* handle, int i) {
  if (handle == nullptr || i < 0) return nullptr;
  vlist* first = oldest(handle);
  long long b = 1LL << first->logsize;
  // With b = 8 and i = 30, q is 4 and its bit length gives chunk 3; the two chunks before it hold
  // 8 + 16 = 24 items, so the offset is 6. This needs each chunk to have twice the slots of the
  // one before.
  long long q = i / b + 1;   // chunk c (1-based) holds the numbers below b * (2^c - 1)
  int c = 1;
  while ((q >>= 1) != 0) ++c;
  long long offset = i - b * ((1LL << (c - 1)) - 1);
  vlist* chunk = first;
  for (int k = 1; k < c; ++k) {
    // The number lies past the newest chunk; going on would wrap round to the oldest.
    if (chunk == handle) return nullptr;
    chunk = chunk->next;
  }
  if (offset >= chunk->count) return nullptr;
  return &chunk->slots[offset];
}

void vlmap(vlist* handle, int (*f)(void*)) {
  vlist* c = oldest(handle);
  for (;;) {
    for (int i = 0; i < c->count; ++i) {
      if (c->slots[i] != nullptr && f(c->slots[i]) == 1) return;
    }
    if (c == handle) return;
    c = c->next;
  }
}

void vlmapind(vlist* handle, int (*f)(void*, int)) {
  vlist* c = oldest(handle);
  int position = 0;
  for (;;) {
    for (int i = 0; i < c->count; ++i) {
      // Counts from 1 and includes emptied slots, so in an unmerged list position is one more than
      // the number vlindex takes.
      ++position;
      if (c->slots[i] != nullptr && f(c->slots[i], position) == 1) return;
    }
    if (c == handle) return;
    c = c->next;
  }
}

void vldel(vlist* handle, int (*test)(void*)) {
  vlist* c = oldest(handle);
  for (;;) {
    for (int i = 0; i < c->count; ++i) {
      if (c->slots[i] != nullptr && test(c->slots[i]) != 0) c->slots[i] = nullptr;
    }
    if (c == handle) return;
    c = c->next;
  }
}

void vlcompress(vlist* handle) {
  vlist* to = oldest(handle);
  int at = 0;
  vlist* from = to;
  for (;;) {
    int n = from->count;
    from->count = 0;   // refilled below when it still receives items
    for (int i = 0; i < n; ++i) {
      void* item = from->slots[i];
      from->slots[i] = nullptr;
      if (item == nullptr) continue;
      // The write position never passes the read position, so no unread item is overwritten.
      // Chunks of 2 and 4 slots holding A, null and B, C end as A, B and C.
      if (at == slots_of(to)) {
        to = to->next;
        at = 0;
      }
      to->slots[at++] = item;
      to->count = at;
    }
    if (from == handle) break;
    from = from->next;
  }
}

int vlnum(vlist* handle) {
  int n = 0;
  vlist* c = oldest(handle);
  for (;;) {
    for (int i = 0; i < c->count; ++i) n += c->slots[i] != nullptr ? 1 : 0;
    if (c == handle) return n;
    c = c->next;
  }
}

void vlfree(vlist* handle) {
  if (handle == nullptr) return;
  vlist* c = oldest(handle);
  for (;;) {
    vlist* next = c->next;
    bool last = c == handle;
    std::free(c->slots);
    std::free(c);
    if (last) return;
    c = next;
  }
}

vlist* vlclear(vlist* handle) {
  if (handle == nullptr) return nullptr;
  vlist* first = oldest(handle);
  for (vlist* c = first->next; c != first;) {
    vlist* next = c->next;
    std::free(c->slots);
    std::free(c);
    c = next;
  }
  std::memset(first->slots, 0, static_cast<std::size_t>(first->count) * sizeof(void*));
  first->count = 0;
  first->next = first;
  return first;
}

void vlmerge(vlist* a, vlist* b) {
  vlist* t = a->next;
  // Swapping the next links joins two rings: from b the walk now gives a's items, then b's. The
  // same swap on a joined ring splits it again, which is all vldetach does.
  a->next = b->next;
  b->next = t;
}

void vldetach(vlist* a, vlist* b) { vlmerge(a, b); }

void vlprint(vlist* handle, void (*printer)(void*), char separator) {
  vlist* c = oldest(handle);
  for (;;) {
    zanio::cprintf(zanio::kScreen, "\nNext List");
    for (int i = 0; i < c->count; ++i) {
      if (i % 5 == 0) zanio::cprintf(zanio::kScreen, "\n");
      printer(c->slots[i]);
      zanio::cprintf(zanio::kScreen, "%c", separator);
    }
    if (c == handle) break;
    c = c->next;
  }
  zanio::cprintf(zanio::kScreen, "\n");
}
