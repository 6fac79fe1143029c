// STAND-INS for services of other subsystems (see zanstandins.h) and for the solver entry.
#include "newsolver/core/zanstandins.h"

#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/convexity/zanconvexity.h"

namespace zanstandin {
int maxrowbase = 0;
std::vector<std::string>& freelog() {
  static std::vector<std::string> log;
  return log;
}
}  // namespace zanstandin

namespace {
void logged(const char* name) { zanstandin::freelog().emplace_back(name); }
}  // namespace

void zanenvfree_() { logged("zanenvfree_"); }
// The detector itself is not built; its release frees what the KKT test of local solutions
// keeps, so the next run sizes it afresh.
void zannlpisconvexfree_() {
  logged("zannlpisconvexfree_");
  zannlpisconvexkktfree_();
}
