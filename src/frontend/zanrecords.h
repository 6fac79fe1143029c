// Records of one parse whose owner can be lost when a run stops early: term list elements
// and expression nodes. Each lives in its own allocation, linked into the list of its kind,
// so that what a stopped parse or build leaves behind (the parser's value stack, a replaced
// row definition) is released with everything else when the front end is reset.
#pragma once

#include <cstddef>

struct zanrecordlink {
  zanrecordlink* prev;
  zanrecordlink* next;
};

class zanrecordlist {
 public:
  zanrecordlist() = default;
  zanrecordlist(const zanrecordlist&) = delete;
  zanrecordlist& operator=(const zanrecordlist&) = delete;

  /// size bytes, uninitialised, linked into the list; no memory ends the run ("Out of Memory").
  void* take(std::size_t size);
  /// Unlinks and frees a record of this list (none: nothing).
  void give(void* record);
  /// Gives back every record still linked, calling release(record) on each first.
  void sweep(void (*release)(void*));
  /// Number of records linked.
  std::size_t count() const { return count_; }

 private:
  zanrecordlink head_{&head_, &head_};
  std::size_t count_ = 0;
};
