// Results tables of the front end, appended to the results file named by "resname" through
// the results unit.
#include "frontend/zanresults.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "frontend/zanoptions.h"
#include "frontend/zanpipeline.h"
#include "frontend/zanrelations.h"
#include "frontend/zansymtab.h"
#include "newsolver/core/zanhandover.h"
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

void write_solution_row(int i, double value) {
  const zancolumn* c = get_ind_col(i);
  const double lower = c != nullptr ? c->lower : 0.0;
  const double upper = c != nullptr ? c->upper : 0.0;
  // Every column, integer or continuous, is printed with twelve significant digits.
  zanio::cprintf(zanio::kResults, "\n  %s\t\t\t%g\t\t\t%.12g\t\t\t%g", column_name(i), lower,
                 value, upper);
}

void write_objective_line(double z) {
  zanio::write(zanio::kResults, "(/, a, x, g30.23e3)",
               {"The above solution has an objective value of:", z});
}

}  // namespace

void zan_write_results(double* x, double z) {
  const double sense = maximize == 1 ? -1.0 : 1.0;
  if (sense * z > kNoFeasiblePoint) return;
  if (open_for_append() != 0) return;
  zanio::cprintf(zanio::kResults, "\nThe best solution found is:\n");
  zanio::cprintf(zanio::kResults, "\n  variable\t\txlo\t\t\txbest\t\t\txup");
  // In the model's order of the variables; the columns keep the integer ones first.
  for (int k = 1; k <= original_columns(); ++k) {
    const int i = zanmodelcolumn(k);
    double& value = x[i - 1];
    if (std::fabs(value) <= kTinyValue) value = 0.0;
    write_solution_row(i, value);
  }
  zanio::cprintf(zanio::kResults, "\n");
  write_objective_line(z);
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

void zansetbestpoint(double* xbest) { bestpoint = xbest; }

void zanwritebestsolution() {
  if (yesres != 1 || bestpoint == nullptr) return;
  // The solver keeps the incumbent in its own arrays while it runs: its point replaces what
  // the caller's array holds (the starting point), and without one there is no table.
  double z = 0;
  if (zanincumbent_(bestpoint, colindex, z) == 0) return;
  zan_write_results(bestpoint, z);
}

void zanresultsreset() { bestpoint = nullptr; }
