// What the front end's explanation writers were asked to write, for the missing-bound tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "newsolver/core/zanarray.h"
#include "newsolver/core/zanmem.h"

namespace zanheurtest {

/// A 1-based array holding the values in order.
inline Array1<double> vec(std::initializer_list<double> v) {
  Array1<double> a;
  EXPECT_EQ(zanmem::zanchksizereal(a, static_cast<int>(v.size())), 0);
  int i = 0;
  for (double x : v) a(++i) = x;
  return a;
}
inline Array1<int> ivec(std::initializer_list<int> v) {
  Array1<int> a;
  EXPECT_EQ(zanmem::zanchksizeint(a, static_cast<int>(v.size())), 0);
  int i = 0;
  for (int x : v) a(++i) = x;
  return a;
}

struct WriterLog {
  int opens = 0, closes = 0;
  std::vector<std::string> relations;  ///< "kind var term" per explanation
  std::vector<int> definitions;        ///< variables whose definition was written
  void clear() { *this = WriterLog{}; }
};
WriterLog& writerlog();

}  // namespace zanheurtest
