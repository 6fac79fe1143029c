#include "newsolver/core/zanmem.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

#include "newsolver/core/zanspace.h"

namespace zanmem {

// The one place that reaches into the arrays' storage.
struct Access {
  template <class T>
  static std::vector<T>& vec(Array1<T>& a) { return a.v_; }
  template <class T>
  static void setlo(Array1<T>& a, int lo) { a.lo_ = lo; }
  template <class T>
  static std::vector<T>& vec(Array2<T>& a) { return a.v_; }
  template <class T>
  static void setextents(Array2<T>& a, int e1, int e2) {
    a.e1_ = e1;
    a.e2_ = e2;
  }
};

namespace {

// A family of operations: its limit and high-water mark in zanspace (none for some), and the
// unit 2^k in which both count.
struct Family {
  const int* limit;
  int* mark;
  int k;
};

Family intFamily() { return {&zanspace.intlengthlimit, &zanspace.maxintlength, 18}; }
Family realFamily() { return {&zanspace.reallengthlimit, &zanspace.maxreallength, 17}; }
Family logicFamily() { return {&zanspace.logiclengthlimit, &zanspace.maxlogiclength, 20}; }
Family logic2dFamily() { return {&zanspace.logiclengthlimit, &zanspace.maxlogiclength, 18}; }
constexpr Family kNoLimit{nullptr, nullptr, 0};

// Units of a request: ceil(elements / 2^k), in double precision.
long long units(double elements, int k) {
  const double q = elements * std::ldexp(1.0, -k);
  const double t = std::trunc(q);
  return static_cast<long long>(t) + (t < q ? 1 : 0);
}

// The one-dimensional rule: any limit other than -1 is compared.
bool overLimit(const Family& f, long long u) {
  return f.limit != nullptr && *f.limit != -1 && *f.limit < u;
}

// The rule of the two-dimensional resizes: only a limit of 0 or more is compared.
bool overLimit2d(const Family& f, long long u) {
  return f.limit != nullptr && *f.limit >= 0 && *f.limit < u;
}

void raiseMark(const Family& f, long long u) {
  if (f.mark == nullptr) return;
  const int capped = u > INT_MAX ? INT_MAX : static_cast<int>(u);
  if (*f.mark < capped) *f.mark = capped;
}

// Replaces v by exactly m fresh elements; the old storage goes first. False when the
// allocation failed (v is then empty).
template <class T>
bool allocateFresh(std::vector<T>& v, std::size_t m) {
  std::vector<T>().swap(v);
  try {
    v.reserve(m);
    v.resize(m);
  } catch (const std::bad_alloc&) {
    std::vector<T>().swap(v);
    return false;
  } catch (const std::length_error&) {
    std::vector<T>().swap(v);
    return false;
  }
  return true;
}

// Sets v to exactly m elements keeping the common part; on failure v stays as it was. An
// array that grows again and again by a fixed step (the cut stores grow by 2000 rows and
// 10 len + 20000 entries) would be copied whole at each step, a cost that grows with the
// square of its final size: once it holds elements, its room grows as grownsize says.
template <class T>
bool resizeKeeping(std::vector<T>& v, std::size_t m) {
  try {
    if (m > v.size()) {
      if (m > v.capacity() && !v.empty()) {
        try {
          v.reserve(grownsize(v.capacity(), m));
        } catch (const std::bad_alloc&) {
        }
      }
      v.reserve(m);
      v.resize(m);
    } else {
      v.resize(m);
      v.shrink_to_fit();
    }
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

template <class T>
int check1d(Array1<T>& x, int n, int lo, const Family& f) {
  if (n < 0 || lo < 0) return 1;
  const int m = std::max(n, 1);
  const long long u = units(m, f.k);
  if (x.size() < m) {
    if (overLimit(f, u)) return 1;
    if (!allocateFresh(Access::vec(x), static_cast<std::size_t>(m))) {
      Access::setlo(x, 1);
      return 1;
    }
  }
  Access::setlo(x, lo);
  raiseMark(f, u);
  return 0;
}

template <class T>
int resize1d(Array1<T>& x, int n, int lo, const Family& f) {
  if (n < 0 || lo < 0) return 1;
  const int m = std::max(n, 1);
  if (x.size() == m) {
    Access::setlo(x, lo);
    return 0;
  }
  const long long u = units(m, f.k);
  if (overLimit(f, u)) return 1;
  if (!resizeKeeping(Access::vec(x), static_cast<std::size_t>(m))) return 1;
  Access::setlo(x, lo);
  raiseMark(f, u);
  return 0;
}

template <class T>
int check2d(Array2<T>& x, int e1, int e2, const Family& f) {
  const int m1 = std::max(e1, 1);
  const int m2 = std::max(e2, 1);
  const double count = static_cast<double>(m1) * static_cast<double>(m2);
  const long long u = units(count, f.k);
  if (x.extent1() < m1 || x.extent2() < m2) {
    if (overLimit(f, u)) return 1;
    Access::setextents(x, 0, 0);
    const std::size_t size = static_cast<std::size_t>(m1) * static_cast<std::size_t>(m2);
    if (!allocateFresh(Access::vec(x), size)) return 1;
    Access::setextents(x, m1, m2);
  }
  raiseMark(f, u);
  return 0;
}

// Keeps the block (1..min e1, 1..min e2) at its (i, j) places; on failure x stays as it was.
template <class T>
int resize2d(Array2<T>& x, int m1, int m2, const Family& f) {
  if (x.extent1() == m1 && x.extent2() == m2) return 0;
  const int c1 = std::min(x.extent1(), m1);
  const int c2 = std::min(x.extent2(), m2);
  const long long u = units(static_cast<double>(c1) * static_cast<double>(c2), f.k);
  if (overLimit2d(f, u)) return 1;
  std::vector<T> fresh;
  const std::size_t size = static_cast<std::size_t>(m1) * static_cast<std::size_t>(m2);
  if (!allocateFresh(fresh, size)) return 1;
  const std::vector<T>& old = Access::vec(x);
  const auto oldRows = static_cast<std::size_t>(x.extent1());
  const auto newRows = static_cast<std::size_t>(m1);
  for (std::size_t j = 0; j < static_cast<std::size_t>(c2); ++j) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(c1); ++i) {
      fresh[i + j * newRows] = old[i + j * oldRows];
    }
  }
  Access::vec(x).swap(fresh);
  Access::setextents(x, m1, m2);
  return 0;
}

template <class A>
void extentsOf(const A& x, int& e1, int& e2) {
  e1 = x.extent1();
  e2 = x.extent2();
}

}  // namespace

int zanchksizeint(Array1<int>& x, int n, int lo) { return check1d(x, n, lo, intFamily()); }
int zanresizeint(Array1<int>& x, int n, int lo) { return resize1d(x, n, lo, intFamily()); }
int zanchksizereal(Array1<double>& x, int n) { return check1d(x, n, 1, realFamily()); }
int zanresizereal(Array1<double>& x, int n) { return resize1d(x, n, 1, realFamily()); }
int zanchksizereal4(Array1<float>& x, int n) { return check1d(x, n, 1, kNoLimit); }
int zanresizereal4(Array1<float>& x, int n) { return resize1d(x, n, 1, kNoLimit); }
int zanchksizelogical(Array1<int>& x, int n) { return check1d(x, n, 1, logicFamily()); }
int zanresizelogical(Array1<int>& x, int n) { return resize1d(x, n, 1, logicFamily()); }
int zanchksizechar1(Array1<char>& x, int n) { return check1d(x, n, 1, kNoLimit); }
int zanchksizechar8(Array1<ZanChar8>& x, int n) { return check1d(x, n, 1, kNoLimit); }

int zanchksize2dreal(Array2<double>& x, int e1, int e2) {
  if (e1 < 0 || e2 < 0) return 1;
  return check2d(x, e1, e2, realFamily());
}

int zanresize2dreal(Array2<double>& x, int e1, int e2) {
  if (e1 < 0 || e2 < 0) return 1;
  return resize2d(x, std::max(e1, 1), std::max(e2, 1), realFamily());
}

int zanchksize2dint(Array2<int>& x, int e1, int e2) {
  if (e1 < 0 || e2 < 0) return 1;
  return check2d(x, e1, e2, intFamily());
}

int zanresize2dint(Array2<int>& x, int e1, int e2) {
  if (e2 < 0) return 1;
  return resize2d(x, std::max(e1, 1), std::max(e2, 1), intFamily());
}

int zanchksize2dlogical(Array2<int>& x, int e1, int e2) {
  return check2d(x, e1, e2, logic2dFamily());
}

int zanchksizeheap(zanheap& h, ZanHeapPos& p, int n) {
  if (n < 0) return 1;
  const Family f = realFamily();
  const int m = std::max(n, 1);
  int offset = 1;
  (void)zanheaponarray_(offset, n);  // words of the heap from word 1: header and entries
  const long long heapUnits = units(offset - 1, f.k);
  if (h.entries.size() < m) {
    if (overLimit(f, heapUnits)) return 1;
    h.size = 0;
    h.capacity = 0;
    if (!allocateFresh(Access::vec(h.entries), static_cast<std::size_t>(m))) return 1;
  }
  Access::setlo(h.entries, 0);
  raiseMark(f, heapUnits);
  offset = 1;
  (void)zanheapindexonarray_(offset, n);  // words of the position array
  const long long posUnits = units(std::max(offset - 1, 1), f.k);
  if (p.size() < m) {
    if (overLimit(f, posUnits)) return 1;
    if (!allocateFresh(Access::vec(p), static_cast<std::size_t>(m))) return 1;
  }
  Access::setlo(p, 1);
  raiseMark(f, posUnits);
  zanheaponarrayinit_(h, n);
  return 0;
}

int zangetsizeint(const Array1<int>& x) { return x.size(); }
int zangetsizereal(const Array1<double>& x) { return x.size(); }
int zangetsizereal4(const Array1<float>& x) { return x.size(); }
int zangetsizelogical(const Array1<int>& x) { return x.size(); }
int zangetsizechar1(const Array1<char>& x) { return x.size(); }
int zangetsizechar8(const Array1<ZanChar8>& x) { return x.size(); }
void zangetsize2dint(const Array2<int>& x, int& e1, int& e2) { extentsOf(x, e1, e2); }
void zangetsize2dreal(const Array2<double>& x, int& e1, int& e2) { extentsOf(x, e1, e2); }
void zangetsize2dlogical(const Array2<int>& x, int& e1, int& e2) { extentsOf(x, e1, e2); }
void zangetsize2dreal4(const Array2<float>& x, int& e1, int& e2) { extentsOf(x, e1, e2); }

}  // namespace zanmem
