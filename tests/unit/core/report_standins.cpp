// Stand-ins for the services of other subsystems that the report writers call, following
// their interface descriptions: the fathoming threshold, the message line and the clean-up.
#include <cmath>
#include <string>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "report_test_util.h"

// A function-local static gives all callers the same log, built on first use; its counts stay from
// test to test until a caller resets them.
zantest::CleanupLog& zantest::cleanupLog() {
  static CleanupLog log;
  return log;
}

double zanzubreduce_(double z, double cutoff, double epsr, double epsa, int epsred) {
  if (epsred == 0) return zanspace.infinity;
  if (z >= cutoff) return cutoff;
  // Adds the objective constant first, so that epsr is relative to the full objective value. With
  // objadd 0 and epsr 0.1, z = 100 gives 100 / 1.1 = 90.9 and z = -100 gives -100 / 0.9 = -111.1:
  // the two divisors move the threshold down for either sign.
  double w = z + zanspace.objadd;
  if (w > 0) w = w / (1 + epsr);
  else if (epsr < 1) w = w / (1 - epsr);
  w -= zanspace.objadd;
  const double t = z - epsa;
  return std::isnan(w) ? t : std::fmin(w, t);
}

void zanmessage_(std::string_view text, int len) {
  const ZanSpace& s = zanspace;
  // substr clamps the length, so a len beyond the text takes all of it.
  const std::string line(text.substr(0, static_cast<std::size_t>(len)));
  if (s.prlevel > 0) zanio::write(zanio::kScreen, "(t2, a)", {line});
  if (s.debug > 0) zanio::write(s.dout, "(t2, a)", {line});
  if (s.summary > 0) zanio::write(zanio::kSummary, "(t2, a)", {line});
  if (s.results > 0) zanio::write(zanio::kResults, "(t2, a)", {line});
  zanspace.alivetime = zanstarttime_(0);
}

void zancleanup_(Array1<double>&, Array1<double>&, Array1<double>&, Array1<double>&,
                 Array1<double>&, Array1<double>&, Array1<double>&, Array1<double>&,
                 Array1<double>&, double&, double&, double&, int, int& status, int&,
                 Array1<double>&, Array1<double>&, Array1<int>&, int&, int&, int&, int&) {
  const ZanSpace& s = zanspace;
  if (s.prlevel > 0) zanio::write(zanio::kScreen, "(/,t2, a)", {"Cleaning up"});
  // This heading reaches dout only above level 9, where a message needs just level 1, and it skips
  // the results unit.
  if (s.debug > 9) zanio::write(s.dout, "(/,t2, a)", {"Cleaning up"});
  if (s.summary > 0) zanio::write(zanio::kSummary, "(/,t2, a)", {"Cleaning up"});
  ++zantest::cleanupLog().calls;
  zantest::cleanupLog().status = status;
}
