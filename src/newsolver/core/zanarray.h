// 1-based arrays of the solver core's shared records.
#pragma once

#include <cassert>
#include <cstddef>
#include <vector>

namespace zanmem {
struct Access;  // the array-growth operations; the only code that resizes an Array1
}  // namespace zanmem

/// An array indexed from its lower bound (1 unless the growth operations set another).
/// There is no operator[]: a(i) is the 1-based element, data() the 0-based view for back ends.
template <class T>
class Array1 {
 public:
  T& operator()(int i) {
    assert(i >= lo_ && i - lo_ < size());
    return v_[static_cast<std::size_t>(i - lo_)];
  }
  const T& operator()(int i) const {
    assert(i >= lo_ && i - lo_ < size());
    return v_[static_cast<std::size_t>(i - lo_)];
  }
  /// Number of elements; 0 while the array is not allocated.
  int size() const { return static_cast<int>(v_.size()); }
  /// Index of the first element.
  int lo() const { return lo_; }
  /// 0-based view of the elements (for Clp/Cbc and other 0-based code).
  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }

 private:
  friend struct zanmem::Access;
  std::vector<T> v_;
  int lo_ = 1;
};

/// A two-dimensional array a(i, j), i = 1..extent1(), j = 1..extent2(), the first index
/// varying fastest in data(). Both extents are 0 while the array is not allocated.
template <class T>
class Array2 {
 public:
  T& operator()(int i, int j) { return v_[index(i, j)]; }
  const T& operator()(int i, int j) const { return v_[index(i, j)]; }
  int extent1() const { return e1_; }
  int extent2() const { return e2_; }
  /// Column-major view of the elements (element (i, j) at (i - 1) + (j - 1) * extent1()).
  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }

 private:
  friend struct zanmem::Access;
  std::size_t index(int i, int j) const {
    assert(i >= 1 && i <= e1_ && j >= 1 && j <= e2_);
    return static_cast<std::size_t>(i - 1) +
           static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(e1_);
  }
  std::vector<T> v_;
  int e1_ = 0;
  int e2_ = 0;
};
