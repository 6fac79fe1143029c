// The one-record time file: problem name, sizes, bounds, statuses, counters and times.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "newsolver/core/zancore.h"
#include "newsolver/core/zandel.h"
#include "newsolver/core/zaninterrupt.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanstatus.h"
#include "newsolver/core/zanunits.h"

namespace {

constexpr std::string_view kIntermediate = "Intermediate result: solution may not be optimal.";

// The values of the last record, kept for the interrupt rewrite.
struct TimeRecord {
  std::string name = std::string(10, ' ');
  int morig = 0, norig = 0, mref = 0, n = 0;
  double printlb = 0, printub = 0;
  int status = 0, modelstatus = 0, badmissingbounds = 0;
  int itera = 0, nodeopt = 0, nodememmax = 0;
};

TimeRecord saved;

constexpr int kScratchUnit = 9025;   // an unconnected unit whose output is captured

// The name field: the first ten characters, blank-padded. The record is one line for the
// scripts that read it, so a control character of the name (a line end in `proname`) is
// written as a blank.
std::string firstTen(std::string_view s) {
  std::string t(s.substr(0, std::min<std::size_t>(s.size(), 10)));
  for (char& c : t)
    if (std::iscntrl(static_cast<unsigned char>(c))) c = ' ';
  t.append(10 - t.size(), ' ');
  return t;
}

// Fields 1-15, the end of the line, and the intermediate-result line when asked for.
void writeRecord(const TimeRecord& r, bool intermediate, int unit = zanio::kTimeFile) {
  zanio::writeno(unit, "(a10, x)", {r.name});
  for (int v : {r.morig, r.norig, r.mref, r.n}) zanwriteint_(unit, v);
  zanio::writeno(unit, "(g18.12, x)", {r.printlb});
  zanio::writeno(unit, "(g18.12, x)", {r.printub});
  for (int v : {r.status, r.modelstatus, r.badmissingbounds, r.itera, r.nodeopt, r.nodememmax})
    zanwriteint_(unit, v);
  zanwritereal_(unit, zanspace.cputime, 2);
  zanwritereal_(unit, zanspace.wctime, 2);
  zanio::writefree(unit, {" "});
  if (intermediate) zanio::write(unit, "(3x, a55)", {kIntermediate});
}

// The record's model status (a closed search: optimal, infeasible or unbounded; otherwise 4
// with a point, 5 without) and its printed bounds, in the user's sense.
void settleBounds(int status, double lb, double ub, int nodeopt, TimeRecord& r) {
  ZanSpace& s = zanspace;
  double low = lb;
  const bool closed = status == static_cast<int>(zanstatus::kNormal) &&
                      (s.missingbounds <= 0 || zandel_(s.alowerbound, ub, s.cutoff, s.epsa, s.epsr) == 1);
  if (closed) {
    s.badmissingbounds = 0;
    if (nodeopt < -2) s.modelstatus = 2;
    else if (ub <= -s.infinity || s.gotraybest != 0) s.modelstatus = 3;
    else s.modelstatus = 1;
  } else {
    s.badmissingbounds = s.missingbounds;
    s.modelstatus = nodeopt <= -3 ? 5 : 4;
    if (s.missingbounds != 0) low = std::isnan(s.alowerbound) ? ub : std::min(s.alowerbound, ub);
  }
  r.printlb = low;
  r.printub = ub;
  if (s.maximize == 1) {
    r.printlb = -ub;
    r.printub = -low;
  }
  r.modelstatus = s.modelstatus;
  r.badmissingbounds = s.badmissingbounds;
}

// A record of the run's end (termination status 1) with a model status that proves its
// answer: optimal, infeasible or unbounded. An interrupt after it (during the clean-up solve
// that follows) leaves that answer standing.
bool settled(const TimeRecord& r) {
  return r.status == static_cast<int>(zanstatus::kNormal) && r.modelstatus >= 1 &&
         r.modelstatus <= 3;
}

// The record an interrupt writes in place of r: status 6, and the intermediate-result line
// unless r had settled the answer.
void writeInterruptRecord(TimeRecord r, int unit) {
  const bool intermediate = !settled(r);
  r.status = static_cast<int>(zanstatus::kInterrupted);
  writeRecord(r, intermediate, unit);
}

// The record that an interrupt leaves when it comes before the next one is written, as the
// interrupt rewrite writes it. Kept for an end that cannot wait for a safe point.
void keepInterruptRecord(const TimeRecord& r) {
  zanio::startcapture(kScratchUnit);
  writeInterruptRecord(r, kScratchUnit);
  zaninterrupt::keeptimerecord(zanspace.timefile.view(), zanio::endcapture(kScratchUnit));
}

// Fields 2-15 of an existing record; all or nothing.
void readNumbers(TimeRecord& r) {
  TimeRecord t = r;
  double cpu = zanspace.cputime, wall = zanspace.wctime;
  const std::array<zanio::FreeTarget, 14> targets = {
      &t.morig, &t.norig, &t.mref, &t.n, &t.printlb, &t.printub, &t.status, &t.modelstatus,
      &t.badmissingbounds, &t.itera, &t.nodeopt, &t.nodememmax, &cpu, &wall};
  if (zanio::readfree(zanio::kTimeFile, targets) != 0) return;
  r = t;
  zanspace.cputime = cpu;
  zanspace.wctime = wall;
}

std::string copyText(const char* s, int len) {
  if (s == nullptr || len <= 0) return {};
  return std::string(s, strnlen(s, static_cast<std::size_t>(len)));
}

}  // namespace

void zantimefileupdate_(int status, int n, int norig, int mref, int morig, double lb, double ub,
                        int itera, int nodeopt, int nodememmax) {
  TimeRecord r;
  r.name = firstTen(zanspace.problemname.view());
  r.morig = morig;
  r.norig = norig;
  r.mref = mref;
  r.n = n;
  r.status = status;
  r.itera = itera;
  r.nodeopt = nodeopt;
  r.nodememmax = nodememmax;
  settleBounds(status, lb, ub, nodeopt, r);
  saved = r;
  if (zanio::openresult(zanio::kTimeFile, zanspace.timefile.view()) != 0)
    return;  // the record is lost; the unit layer has said why
  writeRecord(r, status == static_cast<int>(zanstatus::kStopped));
  zanio::close(zanio::kTimeFile);
  keepInterruptRecord(r);
}

void zantimefileinit_(int n, int norig, int mref, int morig, int status) {
  zantimefileupdate_(status, n, norig, mref, morig, -1e51, 1e51, -3, -3, 0);
}

void zansolverexit_() {
  zanio::close(zanio::kSummary);
  zanio::close(zanio::kResults);
  // Only a time file this run wrote: one of the same name may be another run's.
  if (!zanio::ownsresult(zanspace.timefile.view()) ||
      zanio::open(zanio::kTimeFile, zanspace.timefile.view(), zanio::OpenStatus::kOld) != 0)
    return;  // no time file was written
  std::string name;
  if (zanio::readchars(zanio::kTimeFile, 10, 1, name) == 0) {
    saved.name = name;
    readNumbers(saved);
  }
  zanio::rewind(zanio::kTimeFile);
  writeInterruptRecord(saved, zanio::kTimeFile);
  saved.status = static_cast<int>(zanstatus::kInterrupted);
  zanio::close(zanio::kTimeFile);
}

void zanparsertimefile_(int n, double starttime, int kind, const char* problemname,
                        const char* timefile, int len1, int len2) {
  ZanSpace& s = zanspace;
  s.problemname.assign(copyText(problemname, len1));
  s.timefile.assign(copyText(timefile, len2));
  s.starttime = starttime;
  s.cputime = zantime_() - s.starttime;
  s.wctime = zanwctime_() - s.startwctime;
  s.parsertime = s.cputime;
  zanstatus status = zanstatus::kStopped;
  if (kind == 1) status = zanstatus::kTimeLimit;
  else if (kind == 2) status = zanstatus::kSyntaxErrors;
  s.objadd = 0;
  zantimefileinit_(n, -1, -1, -1, static_cast<int>(status));
}
