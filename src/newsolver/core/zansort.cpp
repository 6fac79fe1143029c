// Index sorts: a partition sort on the index array with an explicit segment stack. All six
// sorts run the decreasing procedure; the increasing ones sort an order-reversed key copy.
#include <algorithm>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanutil.h"

namespace {

// Partitions idx(l..r) around the median of three; returns the two parts [l, k] and [i, r].
template <class Key>
void partition(const Key& key, Array1<int>& idx, int l, int r, int& k, int& i) {
  auto at = [&](int p) { return key(idx(p)); };
  const int m = (l + r) / 2;
  if (at(m) > at(l)) std::swap(idx(l), idx(m));
  if (at(m) < at(r)) {
    std::swap(idx(m), idx(r));
    if (at(m) > at(l)) std::swap(idx(l), idx(m));
  }
  const auto t = at(m);
  i = l;
  k = r;
  while (true) {
    do --k; while (at(k) < t);
    do ++i; while (at(i) > t);
    if (k < i) break;
    std::swap(idx(k), idx(i));
  }
}

// Decreasing index sort; the smaller part is sorted first, the left one on a tie.
template <class Key>
void sortDecreasing(const Key& key, Array1<int>& idx, Array1<int>& rstack, Array1<int>& lstack,
                    int n) {
  int depth = 0;
  int l = 1;
  int r = n;
  while (true) {
    if (r > l) {
      int k = 0;
      int i = 0;
      partition(key, idx, l, r, k, i);
      ++depth;
      if (k - l <= r - i) {
        lstack(depth) = i;
        rstack(depth) = r;
        r = k;
      } else {
        lstack(depth) = l;
        rstack(depth) = k;
        l = i;
      }
    } else if (depth > 0) {
      l = lstack(depth);
      r = rstack(depth);
      --depth;
    } else {
      return;
    }
  }
}

// Makes a scratch array hold n entries, doubling its count (contents need not survive).
bool growScratch(Array1<int>& a, int n) {
  if (a.size() >= n) return true;
  return zanmem::zanchksizeint(a, std::max(2 * a.size(), n)) == 0;
}

bool growScratch(Array1<double>& a, int n) {
  if (a.size() >= n) return true;
  return zanmem::zanchksizereal(a, std::max(2 * a.size(), n)) == 0;
}

bool growStacks(int n) {
  return growScratch(zanspace.intwork, n) && growScratch(zanspace.intwork2, n);
}

}  // namespace

void zansorti_(const Array1<int>& key, Array1<int>& idx, Array1<int>& rightstack,
               Array1<int>& leftstack, int n) {
  if (n < 2) return;
  sortDecreasing([&](int j) { return key(j); }, idx, rightstack, leftstack, n);
}

void zansortr_(const Array1<double>& key, Array1<int>& idx, Array1<int>& rightstack,
               Array1<int>& leftstack, int n) {
  if (n < 2) return;
  sortDecreasing([&](int j) { return key(j); }, idx, rightstack, leftstack, n);
}

void zansortdecint_(const Array1<int>& key, Array1<int>& idx, int n, int& status) {
  status = 0;
  if (n < 2) return;
  if (!growStacks(n)) {
    status = 1;
    return;
  }
  zansorti_(key, idx, zanspace.intwork, zanspace.intwork2, n);
}

void zansortincint_(const Array1<int>& key, Array1<int>& idx, int n, int& status) {
  status = 0;
  if (n < 2) return;
  if (!growStacks(n) || !growScratch(zanspace.intwork3, n)) {
    status = 1;
    return;
  }
  // ~x = -x - 1 reverses the order of every integer, the most negative one included.
  Array1<int>& reversed = zanspace.intwork3;
  for (int j = 1; j <= n; ++j) reversed(j) = ~key(j);
  zansorti_(reversed, idx, zanspace.intwork, zanspace.intwork2, n);
}

void zansortdecreal_(const Array1<double>& key, Array1<int>& idx, int n, int& status) {
  status = 0;
  if (n < 2) return;
  if (!growStacks(n)) {
    status = 1;
    return;
  }
  zansortr_(key, idx, zanspace.intwork, zanspace.intwork2, n);
}

void zansortincreal_(const Array1<double>& key, Array1<int>& idx, int n, int& status) {
  status = 0;
  if (n < 2) return;
  if (!growStacks(n) || !growScratch(zanspace.realwork, n)) {
    status = 1;
    return;
  }
  Array1<double>& negated = zanspace.realwork;
  for (int j = 1; j <= n; ++j) negated(j) = -key(j);
  zansortr_(negated, idx, zanspace.intwork, zanspace.intwork2, n);
}
