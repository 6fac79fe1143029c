// Helpers of the search unit tests: fresh quiet state and small 1-based vectors.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <vector>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/search/zansearch.h"

namespace searchtest {

// Since a NaN compares unequal even to itself, a result that may be NaN has to be tested with
// std::isnan and not with EXPECT_EQ.
inline const double kNaN = std::numeric_limits<double>::quiet_NaN();

/// A fresh process state without output, and no node store.
inline void freshState() {
  // The node store is released before zanspace is replaced, so blocks created by an earlier test
  // do not outlive the state that counted them.
  zanbbbfree_();
  zanspace = zaninitialspace_();
  zanspace.prlevel = zanspace.summary = zanspace.results = zanspace.times = 0;
}

inline Array1<double> reals(std::initializer_list<double> v) {
  Array1<double> a;
  // EXPECT is used because ASSERT cannot stand in a function that returns a value; a failed
  // allocation is reported, but the filling below still runs.
  EXPECT_EQ(zanmem::zanchksizereal(a, static_cast<int>(v.size())), 0);
  int i = 1;
  // Counting starts at 1, so {5, 7} gives a(1) = 5 and a(2) = 7.
  for (double x : v) a(i++) = x;
  return a;
}

inline Array1<double> reals(const std::vector<double>& v) {
  Array1<double> a;
  EXPECT_EQ(zanmem::zanchksizereal(a, static_cast<int>(v.size())), 0);
  for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<int>(i) + 1) = v[i];
  return a;
}

inline Array1<int> ints(std::initializer_list<int> v) {
  Array1<int> a;
  EXPECT_EQ(zanmem::zanchksizeint(a, static_cast<int>(v.size())), 0);
  int i = 1;
  for (int x : v) a(i++) = x;
  return a;
}

inline Array1<int> ints(const std::vector<int>& v) {
  Array1<int> a;
  EXPECT_EQ(zanmem::zanchksizeint(a, static_cast<int>(v.size())), 0);
  for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<int>(i) + 1) = v[i];
  return a;
}

}  // namespace searchtest
