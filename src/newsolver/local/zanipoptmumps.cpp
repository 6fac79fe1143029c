// The local time budget inside the sparse factorisation under the interior-point library. The
// library reaches its MUMPS solver through the dynamic linker by the name dmumps_c, and the
// program's definition of that name comes first: every call passes here. A numerical
// factorisation asked for once the budget of the current local solve is used up fails with the
// error code -99, which makes the library end the solve with its error status; every other
// call goes on to MUMPS.
#include <dlfcn.h>
#include <dmumps_c.h>

#include "newsolver/local/zanipopt.h"
#include "newsolver/local/zannlpform.h"

namespace {

constexpr int kBudgetUsedUp = -99;

ZanMumpsCounts counts;

using Driver = void (*)(DMUMPS_STRUC_C*);

// MUMPS's own driver, the next definition of the name after the program's.
Driver next() {
  static const Driver driver = reinterpret_cast<Driver>(dlsym(RTLD_NEXT, "dmumps_c"));
  return driver;
}

// Jobs that run the numerical factorisation (alone, or with the analysis or the solve).
bool factorises(int job) { return job == 2 || job == 4 || job == 5 || job == 6; }

}  // namespace

const ZanMumpsCounts& zanmumpscounts() { return counts; }

void zanmumpsnewsolve() { counts = {}; }

extern "C" void dmumps_c(DMUMPS_STRUC_C* id) {
  if (next() == nullptr) {   // no MUMPS behind the name: every call fails, none crashes
    id->info[0] = id->infog[0] = kBudgetUsedUp;
    return;
  }
  if (factorises(id->job)) {
    if (zannlptimeleft_() <= 0) {
      ++counts.refused;
      id->info[0] = id->infog[0] = kBudgetUsedUp;
      return;
    }
    ++counts.factorisations;
  }
  next()(id);
}
