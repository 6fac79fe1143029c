// The CPU-time cap of a local solve as test_local sees it: the real cap, or, while a test has
// asked for it (zanlocaltest::CapWithoutLimit), a cap no solve of the test models reaches on
// any machine. The link wraps the cap's function (see CMakeLists.txt).
#include "nlp_fixture.h"

namespace {

constexpr double kNoLimit = 1e6;  // seconds

}  // namespace

extern "C" double ZAN_REAL_MAXTIME(int code, int m, int n, int ne, int nnobj, int nncon,
                                   int nnjac);

extern "C" double ZAN_WRAP_MAXTIME(int code, int m, int n, int ne, int nnobj, int nncon,
                                   int nnjac) {
  const double cap = ZAN_REAL_MAXTIME(code, m, n, ne, nnobj, nncon, nnjac);
  // A run without time left keeps its cap: that is the run's limit, not the solve's.
  return zanlocaltest::capWithoutLimit() && cap > 0 ? kNoLimit : cap;
}
