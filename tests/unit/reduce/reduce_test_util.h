// Helpers of the range-reduction unit tests: fresh quiet state and small 1-based vectors.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"

namespace reducetest {

inline const double kNaN = std::numeric_limits<double>::quiet_NaN();
inline const double kInf = std::numeric_limits<double>::infinity();

inline void freshState() {
  zanspace = zaninitialspace_();
  zanspace.prlevel = zanspace.summary = zanspace.results = zanspace.times = 0;
}

inline Array1<double> vec(std::initializer_list<double> v) {
  Array1<double> a;
  EXPECT_EQ(zanmem::zanchksizereal(a, static_cast<int>(v.size())), 0);
  int i = 1;
  for (double x : v) a(i++) = x;
  return a;
}

}  // namespace reducetest
