// Linked records of one parse.
#include "frontend/zanrecords.h"

#include <cstdlib>

#include "frontend/zanterm.h"

namespace {

// The record follows its link at the platform's allocation alignment.
constexpr std::size_t kHeader = alignof(std::max_align_t) > sizeof(zanrecordlink)
                                    ? alignof(std::max_align_t)
                                    : sizeof(zanrecordlink);
// A record starts kHeader bytes into its allocation, so it is aligned for any ordinary type only
// if kHeader is a multiple of that alignment.
static_assert(kHeader % alignof(std::max_align_t) == 0);

// Undoes the offset added by take, so it holds only for pointers that take returned.
zanrecordlink* link_of(void* record) {
  return reinterpret_cast<zanrecordlink*>(static_cast<unsigned char*>(record) - kHeader);
}

}  // namespace

void* zanrecordlist::take(std::size_t size) {
  auto* link = static_cast<zanrecordlink*>(allocate(kHeader + size));
  link->prev = &head_;
  link->next = head_.next;
  head_.next->prev = link;
  head_.next = link;
  ++count_;
  return reinterpret_cast<unsigned char*>(link) + kHeader;
}

// The list is a ring through head_, so both neighbours exist even for the last record.
void zanrecordlist::give(void* record) {
  if (record == nullptr) return;
  zanrecordlink* link = link_of(record);
  link->prev->next = link->next;
  link->next->prev = link->prev;
  --count_;
  std::free(link);
}

void zanrecordlist::sweep(void (*release)(void*)) {
  // The head is read afresh each round because give unlinks the record; release must therefore not
  // give back its own record.
  while (head_.next != &head_) {
    void* record = reinterpret_cast<unsigned char*>(head_.next) + kHeader;
    if (release != nullptr) release(record);
    give(record);
  }
}
