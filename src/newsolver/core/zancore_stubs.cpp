// Temporary bodies until the core's own files provide them.
#include "newsolver/core/zancore.h"
#include "newsolver/core/zanunits.h"

#include <cstdio>
#include <ctime>

double zantime_() { return static_cast<double>(static_cast<float>(std::clock()) / CLOCKS_PER_SEC); }
double zanwctime_() { return 0.0; }
// Stores acc minus the start time, so zanendtime_ yields acc plus the elapsed time: acc 5 started
// at 2 gives 3, and stopping at 4 gives 7.
double zanstarttime_(double acc) { return acc - zantime_(); }
double zanendtime_(double x) { return zantime_() + x; }
void zanwriteheader1parser_(double, int) {}
void zanparseralive_(double) {}
void zanparsertimefile_(int, double, int, const char*, const char*, int, int) {}

namespace zanio {
// A unit other than kStderr goes to stdout; ap is consumed here, so a caller must not read
// arguments from it afterwards.
void vcprintf(int unit, const char* fmt, va_list ap) {
  std::vfprintf(unit == kStderr ? stderr : stdout, fmt, ap);
}
void cprintf(int unit, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vcprintf(unit, fmt, ap);
  va_end(ap);
}
void flushall() { std::fflush(nullptr); }
}  // namespace zanio
