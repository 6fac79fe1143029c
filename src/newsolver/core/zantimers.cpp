// Clocks, stopwatches and the time budget.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <string>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanspace.h"

namespace {

// Written to maxtime to request a stop. The presolve in zantro.cpp compares maxtime with its own
// copy of this value, so the two must stay equal.
constexpr double kStopSentinel = -9999.0;

std::string twoDigits(long long v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

std::string threeDigits(long long v) {
  std::string s = std::to_string(v);
  return s.size() < 3 ? std::string(3 - s.size(), '0') + s : s;
}

}  // namespace

namespace {
double childseconds = 0;  // CPU time of the child processes that ran solves for the program
}  // namespace

void zanaddchildtime_(double seconds) {
  // The test also drops a NaN, which would otherwise spoil every later CPU reading.
  if (seconds > 0) childseconds += seconds;
}

double zantime_() {
  timespec ts{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return 0.0;
  double secs = static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9 +
                childseconds;
  // Rounded to single precision, so the resolution coarsens with run time: near 100000 seconds the
  // steps are about 0.008 s.
  return static_cast<double>(static_cast<float>(secs));
}

// The clock's origin is arbitrary, so only differences count; the first call in the process
// records the start they are taken from.
double zanwctime_() {
  using Clock = std::chrono::steady_clock;
  const auto ticks = Clock::now().time_since_epoch().count();
  const double reading = static_cast<double>(ticks) * Clock::period::num / Clock::period::den;
  static bool first = true;
  if (first) {
    first = false;
    zanspace.startwctime = reading;
  }
  return reading;
}

// Pairs with zanendtime_: an accumulator of 5 started at clock 100 gives -95, and ending at 103
// gives 8, the old total plus the 3 seconds elapsed.
double zanstarttime_(double acc) { return acc - zantime_(); }

double zanendtime_(double x) { return zantime_() + x; }

double zantimeleft_() {
  zanspace.cputime = zantime_() - zanspace.starttime;
  zanspace.wctime = zanwctime_() - zanspace.startwctime;
  double used = zanspace.cputime;
  // Charges the smaller of CPU and wall time, or wall time when the CPU time is NaN: CPU 12, wall
  // 10 and maxtime 60 leave 50.
  if (zanspace.cputime > zanspace.wctime || std::isnan(zanspace.cputime)) used = zanspace.wctime;
  return zanspace.maxtime - used;
}

void zannotimeleft_() { zanspace.maxtime = kStopSentinel; }

void zangettimes_(int k) {
  ZanSpace& s = zanspace;
  // Cleared first, since the remainder below subtracts pretime and would otherwise take off its
  // old value.
  if (k < 0) s.pretime = 0;
  s.cputime = zantime_() - s.starttime;
  s.wctime = zanwctime_() - s.startwctime;
  s.navitime = s.cputime - s.parsertime - s.pretime - s.reltime - s.loctime - s.tighttime -
               s.preprobetime - s.sbtime - s.margtime - s.probtime - s.iistime;
  if (k < 0) {  // no node processed yet: all time not charged elsewhere is preprocessing
    s.pretime = s.navitime;
    s.navitime = 0;
  }
  s.allsteptime = s.step1time + s.step2time + s.step3time + s.step4time + s.step5time +
                  s.step6time + s.step7time + s.step8time;
}

std::string zanconvseconds_(double& t) {
  if (!(t >= 0)) {  // negative (or not a number): shown and kept as 0
    t = 0;
    return "000:00:00";
  }
  // Run times of 1000 hours or more do not fit the three hour digits: shown as 999:59:59.
  const double capped = std::min(std::round(t), 999.0 * 3600 + 59 * 60 + 59);
  // Whole seconds are split only after rounding, so 59.6 shows as 000:01:00 and never as 60
  // seconds; 3725 gives 001:02:05.
  const long long s = static_cast<long long>(capped);
  return threeDigits(s / 3600) + zantimechar_(static_cast<int>(s % 3600 / 60)) +
         zantimechar_(static_cast<int>(s % 3600 % 60));
}

std::string zantimechar_(int n) {
  std::string r(1, ':');
  r += twoDigits(n);
  return r;
}

// Counts digits, so 42 gives "(I2) "; the trailing blank keeps the result five characters long,
// like "(I10)".
std::string zanfmtint_(int n) {
  if (n >= 1000000000) return "(I10)";
  int k = 1;
  for (long long limit = 10; n >= limit; limit *= 10) ++k;
  return "(I" + std::to_string(k) + ") ";
}

// The position counts from 1, and a string without a blank gives its length plus 1: "ab c" gives
// 3, "abc" gives 4.
int zanfirstblank_(const std::string& s) {
  std::size_t p = s.find(' ');
  return p == std::string::npos ? static_cast<int>(s.size()) + 1 : static_cast<int>(p) + 1;
}
