// Small services of a node pass: the repeat test, the heuristic termination rule, the
// keep-alive progress output and the one-line message writer.
#include <algorithm>
#include <cmath>
#include <string>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zanfrontendhooks.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/search/zansearch.h"

namespace {

// A variable counts as shrunk by a pass when its width fell to this share of its width at
// the start of the pass.
constexpr double kShrunkShare = 0.9;

}  // namespace

int zannz_(int v) { return v != 0 ? 1 : 0; }

int zanrepeatnode_(const Array1<double>& width, const Array1<double>& lo,
                   const Array1<double>& up, int k) {
  const ZanSpace& s = zanspace;
  const int need = std::max(1, k / 10);
  int count = 0;
  for (int j = 1; j <= k; ++j) {
    if (s.branchit(j) == 0 || !(up(j) - lo(j) <= kShrunkShare * width(j))) continue;
    if (++count >= need) return s.branchit(j);
  }
  return 0;
}

int zandeltaterm_(int nodeopt, double zub) {
  ZanSpace& s = zanspace;
  if (nodeopt == -3 || s.deltaterm != 1) return 0;
  if (s.deltafirst != 0) {
    s.deltafirst = 0;
    s.deltaref = zub;
    if (s.deltat <= 0) s.deltat = -s.deltat * (zantime_() - s.starttime);
    s.deltawatch = zanstarttime_(0);
    return 0;
  }
  if (zanendtime_(s.deltawatch) < s.deltat) return 0;
  const double threshold = std::fmin(s.deltaa, s.deltar * std::fabs(zub));
  if (s.deltaref - zub > threshold) {
    s.deltaref = zub;
    s.deltawatch = zanstarttime_(0);
    return 0;
  }
  s.deltaterm = 2;
  return 1;
}

void zanmessage_(std::string_view text, int len) {
  ZanSpace& s = zanspace;
  const std::string line(text.substr(0, static_cast<std::size_t>(std::max(len, 0))));
  if (s.prlevel > 0) zanio::write(zanio::kScreen, "(t2, a)", {line});
  s.alivetime = zanstarttime_(0);
  if (s.debug > 0) zanio::write(s.dout, "(t2, a)", {line});
  if (s.summary > 0) zanio::write(zanio::kSummary, "(t2, a)", {line});
  if (s.results > 0) zanio::write(zanio::kResults, "(t2, a)", {line});
}

void zanisalive_(int mode) {
  ZanSpace& s = zanspace;
  zaninterruptpoll();
  if (zanendtime_(s.alivetime) < s.prtimefreq) return;  // the stopwatch keeps running
  if (mode == 1 || mode == 2 || mode == 4) {
    const int times = s.times;
    if (mode == 4) s.times = 0;
    zanwrite_(s.n, s.nodememmax, s.zlbest, s.zub, s.zubreduce, s.nodeopt, s.itera, s.opennodes,
              mode == 1 ? 1 : 0);
    s.times = times;
  } else if (mode == 3) {
    const std::string text = "Still searching for an IIS";
    zanmessage_(text, static_cast<int>(text.size()));
  }
  s.alivetime = zanstarttime_(0);
}
