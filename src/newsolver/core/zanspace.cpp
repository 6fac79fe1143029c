#include "newsolver/core/zanspace.h"

namespace {
constexpr ZanSpace initialSpace() {
  ZanSpace s{};
  s.prlevel = 0;     // the parse-phase notices stay silent until the front end hands over
  s.prtimefreq = 0;
  return s;
}
}  // namespace

constinit ZanSpace zanspace = initialSpace();

ZanSpace zaninitialspace_() { return initialSpace(); }
