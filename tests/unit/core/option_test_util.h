// Helpers of the option tests: a clean option state, options files, screen capture.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_test_util.h"
#include "newsolver/core/zanoptionreaders.h"
#include "newsolver/core/zanoptiontable.h"
#include "newsolver/core/zanunits.h"

namespace zantest {

/// Shared state of a fresh run with every setting at its default (the screen log on, as the
/// rules and the reader write whatever prlevel is).
inline void resetOptionState() {
  resetState();
  static_cast<ZanKeptSettings&>(zanspace) = {};
  static_cast<ZanProblemScalars&>(zanspace) = {};
  static_cast<ZanProblemArrays&>(zanspace) = {};
  zannlpcore::s = {};
  static_cast<ZanLocalSlots&>(zanspace) = {};
  static_cast<ZanSearchState&>(zanspace) = {};
  zanoptionsreset_();
}

/// Lines written to the screen while f runs.
template <class F>
std::vector<std::string> screenOf(F&& f) {
  zanio::startcapture(zanio::kScreen);
  f();
  return splitLines(zanio::endcapture(zanio::kScreen));
}

class OptionTest : public ::testing::Test {
 protected:
  void SetUp() override { resetOptionState(); }
  void TearDown() override { resetOptionState(); }
  /// Writes an options file into the test's own directory and returns its path.
  std::string optionsFile(const std::string& text) {
    std::string path = dir_.file("opts");
    writeFile(path, text);
    return path;
  }
  TempDir dir_;
};

}  // namespace zantest
