// The banner at the head of the screen log, the summary and the results file, and the
// keep-alive notice of the parse phase.
#include <cmath>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"

namespace {

// Writes v >= 0 with exactly as many digits as it has, leaving the line open.
void writeDigits(int unit, int v) { zanio::writeno(unit, zanfmtint_(v), {v}); }

}  // namespace

// Hands back fixed constants; zanwriteheader1_ joins the last three into the dotted release
// number, here 15.2.0.
void zanversion_(int& year, int& month, int& day, int& major, int& minor, int& patch) {
  year = 2015;
  month = 2;
  day = 24;
  major = 15;
  minor = 2;
  patch = 0;
}

// Banner lines go to unit u; unit o gets only the entry and exit traces, and only when d is at
// least 10.
void zanwriteheader1_(int u, int d, int o) {
  if (d > 9) zanio::writefree(o, {">>> entered zanwriteheader1"});
  int year = 0, month = 0, day = 0, major = 0, minor = 0, patch = 0;
  zanversion_(year, month, day, major, minor, patch);
  zanio::write(u, "(75('='))");
  zanio::writeno(u, "(a)", {" ZANTRO version "});
  writeDigits(u, major);
  zanio::writeno(u, "(a)", {"."});
  writeDigits(u, minor);
  zanio::writeno(u, "(a)", {"."});
  writeDigits(u, patch);
  // Closes the line that the writeno calls above left open. The build stamp is literal text, so it
  // does not follow a change in zanversion_.
  zanio::write(u, "(a, x, a, a, x, a)", {". Built:", "OSX", "-64", "Tue Feb 24 21:46:27 EST 2015"});
  zanio::write(u, "()");
  zanio::write(u, "(a)", {" If you publish results obtained with this program, please cite"});
  zanio::write(u, "(a)", {"   the description of its branch-and-reduce method as given in"});
  zanio::write(u, "(a)", {"   the reference section of the documentation that comes with"});
  zanio::write(u, "(a)", {"   this release."});
  zanio::write(u, "()");
  zanio::write(u, "(a)", {" ZANTRO is written and maintained by the ZANTRO developers."});
  zanio::write(u, "(a)", {" Parts of it were created in the developers' own research on"});
  zanio::write(u, "(a)", {" global optimization of mixed-integer nonlinear programs."});
  zanio::write(u, "(75('='))");
  if (d >= 10) zanio::writefree(o, {">>> exiting zanwriteheader1"});
}

// Must run before zanparseralive_, which reads the interval, print level and clock stored here.
void zanwriteheader1parser_(double prtimefreq, int prlevel) {
  zanspace.prtimefreq = prtimefreq;
  zanspace.prlevel = prlevel;
  if (prlevel != 0) zanwriteheader1_(zanio::kScreen, 0, 0);
  zanspace.alivetime = 0;
  zanspace.alivetime = zanstarttime_(zanspace.alivetime);
}

// Between calls alivetime holds a running clock mark; zanendtime_ turns it into the time elapsed
// since the last notice. The caller's t is only printed and does not decide when.
void zanparseralive_(double t) {
  ZanSpace& s = zanspace;
  if (s.prlevel == 0) return;
  s.alivetime = zanendtime_(s.alivetime);
  if (s.alivetime >= s.prtimefreq) {
    zanio::writeno(zanio::kScreen, "(a)", {" Parsing and reformulating has thus far taken "});
    const double whole = std::floor(t);
    // Clamped before the cast, since converting an out-of-range double to int is undefined: 12.9
    // prints 12, while negative values and NaN print 0.
    const int secs = whole >= 2147483647.0 ? 2147483647 : whole > 0 ? static_cast<int>(whole) : 0;
    writeDigits(zanio::kScreen, secs);
    zanio::write(zanio::kScreen, "(a)", {" secs"});
    // Without this reset every later call would print again.
    s.alivetime = 0;
  }
  // Resumes from the time already gathered when no notice was due, so short calls add up to the
  // interval.
  s.alivetime = zanstarttime_(s.alivetime);
}
