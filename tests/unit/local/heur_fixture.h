// What the front end's explanation writers were asked to write, for the missing-bound tests.
#pragma once

#include <string>
#include <vector>

namespace zanheurtest {

struct WriterLog {
  int opens = 0, closes = 0;
  std::vector<std::string> relations;  ///< "kind var term" per explanation
  std::vector<int> definitions;        ///< variables whose definition was written
  void clear() { *this = WriterLog{}; }
};
WriterLog& writerlog();

}  // namespace zanheurtest
