// libFuzzer target through the whole solve: the bytes choose a well-formed model (as for
// fuzz_build, with every variable bounded and no row in the sections whose properties the
// user vouches for), which runs with a few nodes, a small time limit and no local searches,
// so that range reduction, the row scaling, the relaxations and the search's own paths see
// every input. After the run the wrapped solver entry checks what a run must never do: a
// lower bound above a feasible point it found, or a point called optimal that violates a row
// of the model (evaluated on the model's own expression trees). A crash and a hang are the
// fuzzer's own findings.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/zanjacobian.h"
#include "frontend/zanoptions.h"
#include "frontend/zanprogram.h"
#include "frontend/zanrelations.h"
#include "frontend/zansymtab.h"
#include "frontend/zantree.h"
#include "fuzz_model.h"
#include "fuzz_run.h"
#include "newsolver/core/zanentry.h"
#include "newsolver/core/zanspace.h"

extern "C" double ZAN_REAL(double*, double*, int&, int&, double&, double&, double*, double*,
                           double*, int&, double*, double*, double&);

namespace {

// Few nodes, little time, only the node bounds deciding: a bound above the optimum shows.
constexpr const char* kRunOptions =
    "prlevel: 0;\nmaxiter: 20;\nmaxtime: 2;\nnumloc: 0;\ndolocal: 0;\n";

constexpr double kBoundSlack = 1e-4;   // relative: the report's own consistency test is 1e-5
constexpr double kRowSlack = 1e-4;     // relative to the largest value met in the row's tree

[[noreturn]] void finding(const char* what, double a, double b) {
  std::fprintf(stderr, "fuzz_solve: %s: %.17g against %.17g\n", what, a, b);
  std::abort();
}

double slack(double relative, double scale) { return relative * std::fmax(1.0, std::fabs(scale)); }

// The point (columns from 0) as the trees read it: 1-based, eliminated columns substituted.
std::vector<double> model_point(const double* xbest) {
  const int norig = colindex - new_var;
  std::vector<double> x(static_cast<std::size_t>(colindex) + 1, 0.0);
  for (int j = 1; j <= norig; ++j) x[static_cast<std::size_t>(j)] = xbest[j - 1];
  zanfuzz::apply_substitutions(x, norig);
  return x;
}

// The compiled row that model row i became, meeting its sides at x within tol. The compiler
// folds a quotient with a zero numerator and a product with a zero factor to 0, where the
// tree gives NaN at a zero divisor or an infinite factor; fuzz_build checks that the two
// agree wherever both are finite.
bool compiled_row_holds(int i, const std::vector<double>& x, double tol) {
  const int m = static_cast<int>(mapmorig.size());
  for (int r = 1; r <= m; ++r) {
    if (mapmorig[static_cast<std::size_t>(r - 1)] != i) continue;
    const double v = zanevaluatefcopy(r, x.data() + 1);   // the programs read x from 0
    const double lo = lrorig[static_cast<std::size_t>(r - 1)];
    const double up = urorig[static_cast<std::size_t>(r - 1)];
    return std::isfinite(v) && !(lo > -1e50 && v < lo - tol) && !(up < 1e50 && v > up + tol);
  }
  return false;
}

// Every row of the model holds at the point, within what rounding at its scale explains.
void check_rows(const std::vector<double>& x) {
  for (int i = 1; i <= rowindex; ++i) {
    const zanrow* row = get_ind_row(i);
    if (row == nullptr || row->definition == nullptr || (row->kind & 1) != 0) continue;
    double scale = 1.0;
    const double v = zanfuzz::tree_value(static_cast<exprnode*>(row->definition), x, scale);
    const double tol = slack(kRowSlack, scale);
    if (std::isnan(v)) {
      if (compiled_row_holds(i, x, tol)) continue;
      finding("a row of the optimal point is not a number at row", i, v);
    }
    if (row->lower > -1e50 && v < row->lower - tol) finding("optimal point below a row's lower side", v, row->lower);
    if (row->upper < 1e50 && v > row->upper + tol) finding("optimal point above a row's upper side", v, row->upper);
  }
}

}  // namespace

extern "C" double ZAN_WRAP(double* xlo, double* xup, int& n, int& status, double& lbound,
                           double& ubound, double* xbest, double* vardual, double* rowdual,
                           int& rayflag, double* rayvertex, double* raydir, double& cpu) {
  const double r = ZAN_REAL(xlo, xup, n, status, lbound, ubound, xbest, vardual, rowdual,
                            rayflag, rayvertex, raydir, cpu);
  if ((status < 1 || status > 12) && status != kZanOptionConflict)
    finding("termination status outside the table", status, 0);
  const double sense = maximize == 1 ? -1.0 : 1.0;
  const double value = sense * ubound;   // the best point's value, minimisation form
  if (!(std::fabs(ubound) < 1e30) || rayflag != 0) return r;   // no point, or unbounded
  // The bound the run reports (minimisation form, the constant added) is a proof only with
  // every bound given; the model writer gives them all.
  const ZanSpace& s = zanspace;
  if (s.missingbounds <= 0 && s.validlb > value + slack(kBoundSlack, value))
    finding("lower bound above the best point found", s.validlb, value);
  if (status == 1) check_rows(model_point(xbest));
  return r;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  zanfuzz::ModelShape shape;
  shape.trusted_sections = false;
  shape.all_bounds = true;
  shape.options = kRunOptions;
  const std::string text = zanfuzz::ModelWriter(in, shape).model();
  // Replaying a finding with ZAN_FUZZ_SHOW_MODEL set shows the model it stands for.
  if (std::getenv("ZAN_FUZZ_SHOW_MODEL") != nullptr) std::fprintf(stderr, "%s", text.c_str());
  zanfuzz::run_model_bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return 0;
}
