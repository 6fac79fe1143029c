// The wrapped preprocessing entry, LP phases and upper-bounding heuristics of the model tests
// (see pre_harness.h).
#include "pre_harness.h"

#include <sstream>
#include <utility>

#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"
#include "newsolver/local/zanheur.h"

namespace pretest {
namespace {

// Test settings for the next run. They must be set before run(), which clears them once the model
// has finished.
std::function<void()> hook;
std::vector<double> script;
std::size_t scripted = 0;

// Copies 1-based entries into a 0-based vector, so v[0] is variable 1. An array shorter than count
// gives a shorter vector instead of a read past its end.
std::vector<double> firstEntries(const Array1<double>& a, int count) {
  std::vector<double> v;
  for (int i = 1; i <= count && i <= a.size(); ++i) v.push_back(a(i));
  return v;
}

// The box, zlbest and zub come from the arguments, but validlb, validub and numsolfound from the
// shared state, so call it at the very moment to be recorded. lcfeas and ucfeas stay 0 until the
// caller sets them.
Snapshot take(const Array1<double>& lo, const Array1<double>& up, int norig, double zlbest,
              double zub, int solved, int status) {
  const ZanSpace& s = zanspace;
  Snapshot t;
  t.taken = true;
  t.lo = firstEntries(lo, norig), t.up = firstEntries(up, norig);
  t.zlbest = zlbest, t.zub = zub, t.validlb = s.validlb, t.validub = s.validub;
  t.solved = solved, t.status = status, t.numsolfound = s.numsolfound;
  return t;
}

}  // namespace

// References stay valid, but the next run overwrites the contents; copy the record to compare two
// runs.
Record& record() {
  static Record r;
  return r;
}

void beforePreprocessing(std::function<void()> f) { hook = std::move(f); }

void scriptLocalSearches(std::vector<double> values) {
  script = std::move(values);
  scripted = 0;
}

fetest::RunResult run(const std::string& modeltext) {
  // Emptied first, so if preprocessing is not reached the snapshots show taken == false and not
  // the values of the run before.
  record() = Record{};
  zanspace = zaninitialspace_();  // as a fresh process starts: no state of an earlier run
  fetest::enter_scratch_directory();
  fetest::RunResult r = fetest::run_model(modeltext);
  hook = nullptr;
  scriptLocalSearches({});
  return r;
}

// Compares whole lines: "x" is found twice in the lines "x", "x y", "x".
int countLines(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  int count = 0;
  for (std::string l; std::getline(in, l);) count += l == line ? 1 : 0;
  return count;
}

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
  std::istringstream in(text);
  std::vector<std::string> found;
  for (std::string l; std::getline(in, l);)
    if (l.rfind(prefix, 0) == 0) found.push_back(l);
  return found;
}

}  // namespace pretest

extern "C" void ZAN_REAL_PRE(int norig, Array1<double>& xlopres, Array1<double>& xuppres,
                             Array1<double>& xlo, Array1<double>& xup, Array1<double>& xbest,
                             Array1<double>& vardual, Array1<double>& rowdual, double& zlbest,
                             double& ubound, double& zub, int& nodeopt, int& outcome,
                             int& infvar, int& status);

extern "C" void ZAN_WRAP_PRE(int norig, Array1<double>& xlopres, Array1<double>& xuppres,
                             Array1<double>& xlo, Array1<double>& xup, Array1<double>& xbest,
                             Array1<double>& vardual, Array1<double>& rowdual, double& zlbest,
                             double& ubound, double& zub, int& nodeopt, int& outcome,
                             int& infvar, int& status) {
  using namespace pretest;
  Record& r = record();
  const ZanSpace& s = zanspace;
  r.n = s.n, r.norig = norig;
  r.xlo = firstEntries(xlo, norig), r.xup = firstEntries(xup, norig);
  // Read before the hook runs, so these show the settings as preprocessing was entered, without
  // the changes a test makes in its hook.
  r.prelpdo = s.prelpdo, r.numloc = s.numloc, r.manyprelocal = s.manyprelocal;
  // The watch and debug settings a test sets hold for preprocessing only: the search has no
  // watched point to evaluate.
  const int kerberos = zanspace.kerberos, watchdog = zanspace.watchdog, debug = zanspace.debug;
  if (hook) hook();
  const int dout = zanspace.dout;
  // Taken after the hook, so an lpalg that the test sets there counts as the value before
  // preprocessing.
  r.lpalgbefore = zanspace.lpalg;
  if (zanspace.debug > 0) zanio::startcapture(dout);
  ZAN_REAL_PRE(norig, xlopres, xuppres, xlo, xup, xbest, vardual, rowdual, zlbest, ubound, zub,
               nodeopt, outcome, infvar, status);
  if (zanspace.debug > 0) r.debugtext = zanio::endcapture(dout);
  // Restored only after the capture has ended, because the test above on zanspace.debug decides
  // whether there is a capture to end.
  zanspace.debug = debug;
  r.after = take(xlopres, xuppres, norig, zlbest, zub, outcome, status);
  r.xbest = firstEntries(xbest, norig);
  r.outcome = outcome, r.nodeopt = nodeopt, r.numprelocal = s.numprelocal;
  // s refers to the live shared state, so these are the values preprocessing left; watchdog must
  // be read before it is put back below.
  r.watchdog = s.watchdog, r.missingbounds = s.missingbounds, r.lpalgafter = s.lpalg;
  zanspace.kerberos = kerberos, zanspace.watchdog = watchdog;
}

extern "C" PreFlow ZAN_REAL_LPS(ZanPreRun& p);

extern "C" PreFlow ZAN_WRAP_LPS(ZanPreRun& p) {
  using namespace pretest;
  Record& r = record();
  // Copies the box now, since the LP phases work on the same p and may change it.
  r.beforelps = take(p.lo, p.up, p.norig, p.zlbest, p.zub, p.solved, p.status);
  const PreFlow f = ZAN_REAL_LPS(p);
  r.afterlps = take(p.lo, p.up, p.norig, p.zlbest, p.zub, p.solved, p.status);
  // Both snapshots get the flags as they stand after the phases, so beforelps.lcfeas and
  // beforelps.ucfeas are not values from before them.
  r.beforelps.lcfeas = r.afterlps.lcfeas = p.lcfeas;
  r.beforelps.ucfeas = r.afterlps.ucfeas = p.ucfeas;
  return f;
}

extern "C" void ZAN_REAL_USER6(const Array1<double>& lo, const Array1<double>& up,
                               const Array1<double>& nodelo, const Array1<double>& nodeup,
                               Array1<double>& x, Array1<double>& marg, Array1<double>& pi,
                               const double& zub, const int& nbox, const int& arg10,
                               const int& mode, int& status, double& f, double& dualbound,
                               const int& pside, const int& pvar, const double& pvalue,
                               const double& refvalue, const int& nodelevel,
                               const int& context);

extern "C" void ZAN_WRAP_USER6(const Array1<double>& lo, const Array1<double>& up,
                               const Array1<double>& nodelo, const Array1<double>& nodeup,
                               Array1<double>& x, Array1<double>& marg, Array1<double>& pi,
                               const double& zub, const int& nbox, const int& arg10,
                               const int& mode, int& status, double& f, double& dualbound,
                               const int& pside, const int& pvar, const double& pvalue,
                               const double& refvalue, const int& nodelevel,
                               const int& context) {
  using pretest::script;
  using pretest::scripted;
  // With the script {2, 3} the first call returns x(1) = 2, the second 3, and the third goes to
  // the real heuristics.
  if (scripted < script.size()) {
    x(1) = script[scripted++];
    status = 0;
    // The reported objective is the scripted value itself, with no evaluation of the model, so a
    // script suits models in which the first variable carries the objective value.
    f = x(1);
    // A scripted point proves nothing about the optimum, so the weakest possible lower bound goes
    // with it.
    dualbound = -zanspace.infinity;
    return;
  }
  ZAN_REAL_USER6(lo, up, nodelo, nodeup, x, marg, pi, zub, nbox, arg10, mode, status, f,
                 dualbound, pside, pvar, pvalue, refvalue, nodelevel, context);
}
