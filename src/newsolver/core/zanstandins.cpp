// The test hooks declared in zanstandins.h.
#include "newsolver/core/zanstandins.h"

#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"

namespace zanstandin {
int maxrowbase = 0;
std::vector<std::string>& freelog() {
  static std::vector<std::string> log;
  return log;
}
}  // namespace zanstandin
