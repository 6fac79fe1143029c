// Hand-over of the problem and file names and of the three tolerances the solver core needs
// before its options are read.
#include <cstring>
#include <string_view>

#include "frontend/zanfamilies.h"
#include "newsolver/core/zanoptionreaders.h"
#include "newsolver/core/zanspace.h"

namespace {

std::string_view bounded(const char* s, int length) {
  if (s == nullptr) return {};
  std::size_t n = 0;
  while (n < static_cast<std::size_t>(length) && s[n] != '\0') ++n;
  return {s, n};
}

void readchecked(std::string_view file, std::string_view name, double& value) {
  zanoneoption_(file, name, value);
  zanoptcheck_(static_cast<int>(name.size()), name, value, 0);
}

}  // namespace

void zansolveroptions_(const char* problemname, const char* optionsfile, const char* summaryfile,
                       const char* resultsfile, const char* timefile, int length) {
  zanspace.problemname.assign(bounded(problemname, length));
  zanspace.optionsfile.assign(bounded(optionsfile, length));
  zanspace.summaryfile.assign(bounded(summaryfile, length));
  zanspace.resultsfile.assign(bounded(resultsfile, length));
  zanspace.timefile.assign(bounded(timefile, length));
  const std::string file = zanspace.optionsfile.str();
  // Every later reader by name of this build takes its settings from this one reading.
  zanoptionsfileload(zanoptionsfilepath());
  readchecked(file, "absconfeastol", zanspace.absconfeastol);
  readchecked(file, "absintfeastol", zanspace.absintfeastol);
  readchecked(file, "epsa", zanspace.epsa);
}
