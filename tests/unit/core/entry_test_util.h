// A small linear model handed over as the front end would, and one run of the solver entry on
// it with the output files in a private directory.
//
//   x, y in [0, 10]; e1: x + y >= 2; e2: x - y <= 1; minimise 2x + 3y (optimum 4.5 at 1.5, 0.5)
//   The relaxation holds the rows in reverse order: row 1 e2, row 2 e1, row 3 the objective.
#pragma once

#include <string>
#include <vector>

#include "core_test_util.h"
#include "handover_test_util.h"
#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"

namespace zantest {

/// Called at every safe point of the solver core (where a pending interrupt would take the
/// interrupt path), when set.
extern void (*safepointhook)();

inline MixedModel linearModel() {
  MixedModel m;
  m.n = 2, m.norig = 2, m.morig = 2, m.numint = 0, m.mlin = 3, m.nelin = 6, m.mmono = 0;
  m.alin = {1, -1, 1, 1, 2, 3};
  m.jalin = {1, 2, 1, 2, 1, 2};
  m.ialin = {1, 3, 5, 7};
  m.lrlin = {-1e51, 2}, m.urlin = {1, 1e51};
  m.lr = {2, -1e51}, m.ur = {1e51, 1};
  m.xlo = {0, 0}, m.xup = {10, 10};
  m.monox = {0}, m.monoy = {0}, m.monop = {0};
  m.c = {2, 3};
  m.priority = {1, 1};
  m.nlinvar = {0, 0}, m.typeofvar = {0, 0}, m.auxrow = {0, 0};
  m.imap = {1, 2}, m.perm = {1, 2}, m.permm = {1, 2};
  m.linc = {2, 3}, m.feval = {0, 0, 0};
  m.az = {1, 1, 1, -1}, m.iaz = {1, 2, 1, 2}, m.jaz = {1, 3, 5};
  m.b = {2, 3}, m.ib = {1, 1}, m.jb = {1, 2, 3};
  m.rowofcons = {2, 1};
  return m;
}

/// What one run of the solver entry returned and wrote.
struct EntryRun {
  int status = 0;
  double lbound = 0, ubound = 0, cpu = 0;
  int rayflag = 0;
  std::vector<double> xbest;
  std::vector<std::string> screen;
  std::string summary, results, timefile;
  double zub = 0;  ///< incumbent bound the run left, minimisation form
};

/// Stores the model, writes the options file and runs the entry through the hand-over.
class EntryRunner {
 public:
  EntryRun run(MixedModel m, const std::string& options) { return go(m, options, false); }
  /// The same after a hand-over that failed (status 7).
  EntryRun runFailed(MixedModel m) { return go(m, "", true); }
  bool exists(const std::string& name) const { return std::ifstream(dir_.file(name)).good(); }

 private:
  EntryRun go(MixedModel& m, const std::string& options, bool failed) {
    resetProblemState();
    const std::string opt = dir_.file("options");
    writeFile(opt, options);
    zanspace.optionsfile.assign(opt);
    zanspace.summaryfile.assign(dir_.file("sum.lst"));
    zanspace.resultsfile.assign(dir_.file("res.lst"));
    zanspace.timefile.assign(dir_.file("tim.lst"));
    zanspace.problemname.assign("it0");
    static_cast<ZanSearchState&>(zanspace) = {};
    static_cast<ZanRunStats&>(zanspace) = {};
    EntryRun r;
    r.status = m.store();
    if (failed) {
      zannlpfree_();
      r.status = 7;
      zanspace.prlevel = 1;  // as the front end's banner left it
    }
    std::vector<double> xlo = m.xlo, xup = m.xup, vd(static_cast<std::size_t>(m.norig)),
                        rd(static_cast<std::size_t>(m.morig)), rv(vd), rdir(vd);
    r.xbest.assign(static_cast<std::size_t>(m.n), -111111);
    int n = m.n;
    zanio::startcapture(zanio::kScreen);
    zannlp_(xlo.data(), xup.data(), n, r.status, r.lbound, r.ubound, r.xbest.data(), vd.data(),
            rd.data(), r.rayflag, rv.data(), rdir.data(), r.cpu);
    r.screen = splitLines(zanio::endcapture(zanio::kScreen));
    r.zub = zanspace.zub;
    zanio::close(zanio::kSummary);
    zanio::close(zanio::kResults);
    r.summary = readFile(dir_.file("sum.lst"));
    r.results = readFile(dir_.file("res.lst"));
    r.timefile = readFile(dir_.file("tim.lst"));
    resetProblemState();
    return r;
  }

  TempDir dir_;
};

}  // namespace zantest
