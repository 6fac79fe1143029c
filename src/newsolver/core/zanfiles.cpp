// Output files of a run: summary and results file headers, subsolver list, options echo, and
// the first time-file record.
#include "newsolver/core/zancore.h"
#include "newsolver/core/zanentry.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"

namespace {

void openLog(int unit, std::string_view name) {
  const ZanSpace& s = zanspace;
  if (zanio::openresult(unit, name) != 0) return;
  zanwriteheader1_(unit, s.debug, s.dout);
  zanwritesolvers_(unit);
  zanwriteoptions_(unit);
}

}  // namespace

void zanfiles_(int n) {
  ZanSpace& s = zanspace;
  if (s.prlevel > 0) zanwritesolvers_(zanio::kScreen);
  if (s.summary != 0) openLog(zanio::kSummary, s.summaryfile.view());
  if (s.results != 0) openLog(zanio::kResults, s.resultsfile.view());
  s.cputime = zantime_() - s.starttime;
  if (s.times != 0) zantimefileinit_(n, s.norig, s.mref, s.morig, 9);
}
