// Root preprocessing on real models: the model text goes through the front end and the whole
// run is made in process. The link wraps the preprocessing entry and its LP phases, so the
// tests see the box, the bounds and the incumbent right around the LP phases and at the end of
// preprocessing, before the search starts from them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "../frontend/fe_harness.h"

namespace pretest {

/// The state of preprocessing at one moment (original variables only for the box).
struct Snapshot {
  bool taken = false;
  std::vector<double> lo, up;
  double zlbest = 0, zub = 0, validlb = 0, validub = 0;
  int solved = 0, status = 0, numsolfound = 0, lcfeas = 0, ucfeas = 0;
};

/// What one run left behind.
struct Record {
  int n = 0, norig = 0;
  std::vector<double> xlo, xup;   ///< the model bounds of the original variables
  Snapshot beforelps, afterlps;   ///< around the LP phases (not taken when they do not run)
  Snapshot after;                 ///< when the preprocessing entry returns
  std::vector<double> xbest;      ///< best point of preprocessing (original variables)
  int outcome = 0, nodeopt = 0, numprelocal = 0, watchdog = 0, missingbounds = 0;
  int prelpdo = 0, numloc = 0, manyprelocal = 0;
  int lpalgbefore = 0, lpalgafter = 0;  ///< lpalg on entry and on return
  std::string debugtext;          ///< the debug output of preprocessing (when debug was set)
};

/// The record of the latest run.
Record& record();

/// Called inside the preprocessing entry right before the real preprocessing starts (after
/// the option adjustment); cleared by every run. A debug level it sets holds for
/// preprocessing only, and the debug output is kept in the record.
void beforePreprocessing(std::function<void()> f);

/// Replaces the local solves of the next run: the k-th call of the upper-bounding heuristics
/// returns the point whose first variable is values[k-1] (the others unchanged); once the
/// values are used up the heuristics run as they are. Cleared by every run.
void scriptLocalSearches(std::vector<double> values);

/// Writes the model into a fresh scratch directory and runs it through the front end.
fetest::RunResult run(const std::string& modeltext);

/// min x + y s.t. x*y == 4 on [0.5, 4] x [0, 4], without options: optimum 4 at (2, 2); both
/// corners and the projected origin are infeasible.
inline const std::string kProductEq =
    "VARIABLES x, y;\n"
    "LOWER_BOUNDS { x: 0.5; y: 0; }\n"
    "UPPER_BOUNDS { x: 4; y: 4; }\n"
    "EQUATIONS e1;\n"
    "e1: x*y == 4;\n"
    "OBJ: minimize x + y;\n";

/// The number of lines of text that equal line exactly.
int countLines(const std::string& text, const std::string& line);
/// The lines of text that start with prefix.
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix);

}  // namespace pretest
