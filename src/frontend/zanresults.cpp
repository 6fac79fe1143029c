// Results tables of the front end, appended to the results file named by "resname" through
// the results unit.
#include "frontend/zanresults.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/zanoptions.h"
#include "frontend/zanpipeline.h"
#include "frontend/zanrelations.h"
#include "frontend/zansymtab.h"
#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zaninterrupt.h"
#include "newsolver/core/zanunits.h"

namespace {

constexpr double kNoFeasiblePoint = 1e30;   // |z| beyond this in the model's sense: none known
constexpr double kTinyValue = 1e-8;         // entries printed (and kept) as 0

double* bestpoint = nullptr;   // the caller's array of the best point, or none

int original_columns() { return colindex - new_var; }

// The unit opens a file from its start, so the text already there is written again first.
// 0 when the results unit is ready for appending.
int open_for_append() {
  zanio::close(zanio::kResults);   // a connection of the solver's own is flushed first
  std::string existing;
  if (std::ifstream in(iresfname, std::ios::binary); in) {
    std::ostringstream all;
    all << in.rdbuf();
    existing = all.str();
  }
  if (zanio::openresult(zanio::kResults, iresfname) != 0) return 1;
  zanio::writeraw(zanio::kResults, existing);
  return 0;
}

const char* column_name(int i) {
  const zancolumn* c = get_ind_col(i);
  return c != nullptr && c->name != nullptr ? c->name : "";
}

// One row of the best-solution table.
void append_solution_row(std::string& text, int i, double value) {
  const zancolumn* c = get_ind_col(i);
  const double lower = c != nullptr ? c->lower : 0.0;
  const double upper = c != nullptr ? c->upper : 0.0;
  // Every column, integer or continuous, is printed with twelve significant digits.
  const char* name = column_name(i);
  const int n = std::snprintf(nullptr, 0, "\n  %s\t\t\t%g\t\t\t%.12g\t\t\t%g", name, lower, value,
                              upper);
  if (n <= 0) return;
  std::vector<char> row(static_cast<std::size_t>(n) + 1);
  std::snprintf(row.data(), row.size(), "\n  %s\t\t\t%g\t\t\t%.12g\t\t\t%g", name, lower, value,
                upper);
  text.append(row.data(), static_cast<std::size_t>(n));
}

// The best-solution table of the point x with value z, as it is appended to the results
// file. Entries of magnitude up to 1e-8 are set to 0 in x.
std::string best_solution_text(double* x, double z) {
  std::string text = "\nThe best solution found is:\n";
  text += "\n  variable\t\txlo\t\t\txbest\t\t\txup";
  // In the model's order of the variables; the columns keep the integer ones first.
  for (int k = 1; k <= original_columns(); ++k) {
    const int i = zanmodelcolumn(k);
    double& value = x[i - 1];
    if (std::fabs(value) <= kTinyValue) value = 0.0;
    append_solution_row(text, i, value);
  }
  text += "\n";
  text += zanio::zanformat("(/, a, x, g30.23e3)",
                           {"The above solution has an objective value of:", z});
  return text;
}

bool no_feasible_point(double z) {
  const double sense = maximize == 1 ? -1.0 : 1.0;
  return sense * z > kNoFeasiblePoint;
}

// The table that a forced end of the run appends: the one of the solver's incumbent, kept
// up to date by the solver's reports. Only a change of the incumbent's value is looked for
// on a quick check; a thorough one compares the point too.
struct KeptTable {
  bool kept = false;
  double value = 0;
  std::vector<double> point;
  std::vector<double> scratch;
};
KeptTable keptbest;

void drop_kept_table() {
  if (!keptbest.kept) return;
  keptbest = {};
  zaninterrupt::keeptable("", "");
}

void keep_best_solution(bool thorough) {
  double z = 0;
  if (yesres != 1 || bestpoint == nullptr || zanincumbentvalue_(z) == 0 || no_feasible_point(z)) {
    drop_kept_table();
    return;
  }
  if (keptbest.kept && z == keptbest.value && !thorough) return;
  std::vector<double>& x = keptbest.scratch;
  x.assign(bestpoint, bestpoint + colindex);
  if (zanincumbent_(x.data(), colindex, z) == 0) {
    drop_kept_table();
    return;
  }
  if (keptbest.kept && z == keptbest.value && x == keptbest.point) return;
  keptbest.kept = true;
  keptbest.value = z;
  keptbest.point = x;
  zaninterrupt::keeptable(iresfname, best_solution_text(x.data(), z));
}

}  // namespace

void zan_write_results(double* x, double z) {
  if (no_feasible_point(z)) return;
  if (open_for_append() != 0) return;
  zanio::writeraw(zanio::kResults, best_solution_text(x, z));
  zanio::close(zanio::kResults);
}

void zan_write_ray(const double* vertex, const double* direction) {
  if (open_for_append() != 0) return;
  zanio::cprintf(zanio::kResults,
                 "\nThe above solution was found along the following unbounded ray:\n");
  zanio::cprintf(zanio::kResults, "\n  variable\t\tVertex\t\t\tDirection");
  for (int k = 1; k <= original_columns(); ++k) {
    const int j = zanmodelcolumn(k);
    const double v = std::fabs(vertex[j - 1]) <= kTinyValue ? 0.0 : vertex[j - 1];
    zanio::cprintf(zanio::kResults, "\n  %s\t\t\t%g\t\t\t%g", column_name(j), v, direction[j - 1]);
  }
  zanio::cprintf(zanio::kResults, "\n");
  zanio::close(zanio::kResults);
}

void zansetbestpoint(double* xbest) {
  bestpoint = xbest;
  if (xbest != nullptr) {
    zaninterrupt::settablekeeper(keep_best_solution);
  } else {
    zaninterrupt::settablekeeper(nullptr);
    drop_kept_table();
  }
}

void zanwritebestsolution() {
  if (yesres != 1 || bestpoint == nullptr) return;
  // The solver keeps the incumbent in its own arrays while it runs: its point replaces what
  // the caller's array holds (the starting point), and without one there is no table.
  double z = 0;
  if (zanincumbent_(bestpoint, colindex, z) == 0) return;
  zan_write_results(bestpoint, z);
}

void zanresultsreset() {
  bestpoint = nullptr;
  zaninterrupt::settablekeeper(nullptr);
  drop_kept_table();
}
