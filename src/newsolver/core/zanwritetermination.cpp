// Termination report: the final bound pair, the corrected status, the clean-up solve, the time
// file record, the footer on every log and the termination message in the results file.
#include <array>
#include <cmath>
#include <string_view>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zandel.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"

namespace {

constexpr double kStopSentinel = -9999.0;
constexpr double kIntegralSlack = 1e-8;

// The message of each termination status, 48 characters; status 11 has none.
constexpr std::array<std::string_view, 12> message = {
    "           *** Normal completion ***            ",  // 1
    " *** Max. allowable nodes in memory reached *** ",  // 2
    " *** Max. allowable ZaN iterations reached ***  ",  // 3
    "    *** Max. allowable CPU time exceeded ***    ",  // 4
    "    *** Problem is numerically sensitive ***    ",  // 5
    "       *** Search interrupted by user ***       ",  // 6
    "*** Insufficient memory for data structures *** ",  // 7
    "     *** Search terminated by kerberos ***      ",  // 8
    "       *** Search terminated by ZANTRO ***      ",  // 9
    "         *** Too many syntax errors ***         ",  // 10
    "                                                ",  // 11
    "         *** Heuristic termination ***          ",  // 12
};

// The last checks of the settlement: an incumbent below the proven bound makes the run
// numerically sensitive, and an integral objective rounds the lower bound up.
// A search that ran out of nodes proves its incumbent only when every point-sized box it
// dropped unsettled lies within the tolerances of it; otherwise it ends as numerically
// sensitive.
void checkConsistency(double zub, int& status) {
  ZanSpace& s = zanspace;
  if (status == 1 && s.opennodes == 0 && std::fabs(zub) < s.infinity &&
      s.pointlb < s.infinity && zandel_(s.pointlb, zub, s.cutoff, s.epsa, s.epsr) == 0)
    status = 5;
  const double tol = std::fabs(s.validlb) <= 1 ? 1e-5 : 1e-5 * std::fabs(s.validlb);
  if (zub < s.validlb - tol) {
    if (std::fabs(zub) < s.infinity) status = 5;
    else s.validlb = zub;  // unbounded: the reported lower bound follows the incumbent
  }
  if (s.objisint != 0 && std::fabs(s.validlb) < 1e9) {
    const double m = std::ceil(s.validlb - kIntegralSlack);
    s.validlb = std::fmax(s.validlb, std::fmin(m, s.validub));
  }
}

void writeFooters(std::string_view text, int itera, int nodeopt, int infvar, double zub,
                  double zlbest, int status) {
  const ZanSpace& s = zanspace;
  const int mem = s.nodememmax;
  if (s.prlevel > 0)
    zanwritefooter_(zanio::kScreen, text, itera, nodeopt, mem, infvar, zub, zlbest, status);
  if (s.summary > 0 && zanio::isopen(zanio::kSummary)) {
    zanwritefooter_(zanio::kSummary, text, itera, nodeopt, mem, infvar, zub, zlbest, status);
    zanio::close(zanio::kSummary);
  }
  if (s.debug > 0) zanwritefooter_(s.dout, text, itera, nodeopt, mem, infvar, zub, zlbest, status);
}

}  // namespace

std::string_view zanterminationmessage_(int status) {
  if (status < 1 || status > static_cast<int>(message.size())) return message[10];
  return message[static_cast<std::size_t>(status - 1)];
}

int zansettlefinalbounds_(double zlbest, double zub, double zubreduce, int& status, int nodeopt,
                          int numsolfound) {
  ZanSpace& s = zanspace;
  const double zv = nodeopt < -2 ? zubreduce : zub;
  const double r = zanzubreduce_(zv, s.cutoff, s.epsr, s.epsa, s.epsred);
  s.validlb = std::fmax(s.validlb, std::fmin(zlbest, r));
  s.validub = std::fmin(s.validub, zv);
  int infeasible = 0;
  if (nodeopt == -3 && status == 1) {
    s.validub = s.infinity;
    if (s.missingbounds <= 0) infeasible = zandel_(s.validlb, zub, s.cutoff, s.epsa, s.epsr);
  }
  if (s.numsol != 1 && numsolfound > 1) s.validub = std::fmin(s.validub, s.hizub);
  checkConsistency(zub, status);
  s.validlb += s.objadd;
  s.validub += s.objadd;
  if (std::fabs(kStopSentinel - s.maxtime) <= 1) status = 9;
  return infeasible;
}

void zantermination_(Array1<double>& xlo, Array1<double>& xup, Array1<double>& xlopres,
                     Array1<double>& xuppres, Array1<double>& xlevel, Array1<double>& xbest,
                     double& zlbest, double& ubound, double& zub, double zubreduce, int& status,
                     int& itera, int& nodeopt, int n, int infvar, Array1<double>& vardual,
                     Array1<double>& rowdual, Array1<double>& violas, int /*morig*/,
                     int& numsolfound, Array1<double>& solutions, Array1<double>& solheap,
                     Array1<int>& solindex) {
  ZanSpace& s = zanspace;
  const bool infeasible =
      zansettlefinalbounds_(zlbest, zub, zubreduce, status, nodeopt, numsolfound) != 0;
  zangettimes_(itera);
  const auto record = [&] {
    if (s.times <= 0) return;
    double lb = s.validlb, ub = s.validub;
    if (infeasible) lb = ub = s.maximize == 1 ? -s.infinity : s.infinity;
    zantimefileupdate_(status, n, s.norig, s.mref, s.morig, lb, ub, itera, nodeopt,
                       s.nodememmax);
  };
  if (status >= 1 && status <= 3 && s.gotraybest == 0) {
    // The search's answer is settled before the clean-up solve: an interrupt during that
    // solve finds it in the time file and keeps it.
    record();
    s.validlb -= s.objadd;
    s.validub -= s.objadd;
    zancleanup_(xlo, xup, xlopres, xuppres, xbest, xlevel, vardual, rowdual, violas, zub, zlbest,
                ubound, n, status, numsolfound, solutions, solheap, solindex, s.nodememmax,
                nodeopt, itera, s.opennodes);
    s.validlb += s.objadd;
    s.validub += s.objadd;
  }
  if (infeasible) s.validlb = s.validub = s.maximize == 1 ? -s.infinity : s.infinity;
  // The clean-up solve can take long on a large model: the time file's times are taken after
  // it, as the footers take theirs, so that both report the same run time.
  zangettimes_(itera);
  record();
  const std::string_view text = zanterminationmessage_(status);
  writeFooters(text, itera, nodeopt, infvar, zub, zlbest, status);
  if (s.results > 0 && zanio::isopen(zanio::kResults))
    zanio::write(zanio::kResults, "(//, t15, a, //)", {text});
}
