// libFuzzer target from the built problem: the bytes choose a well-formed model (variables of
// every kind with bounds, rows of every section with expressions over + - * / ^ exp log, an
// objective, a starting point, the options of the presolve, of the term reuse and of the
// relaxation families), which the front end parses and builds through every step up to the
// hand-over. The wrapped solver entry then checks the built problem against the model: at
// points of the box, every original row's compiled value, measured from each of its sides, and
// the compiled objective agree with the expression trees they were built from.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/zanprogram.h"
#include "frontend/zanjacobian.h"
#include "frontend/zanpresolve.h"
#include "frontend/zanrelations.h"
#include "frontend/zanrows.h"
#include "frontend/zansymtab.h"
#include "frontend/zantree.h"
#include "fuzz_model.h"
#include "fuzz_run.h"
#include "newsolver/core/zanhandover.h"

namespace {

// ---- The check of the built problem ------------------------------------------------------

std::vector<std::uint8_t> g_point_bytes;   // what the model left of the input: the points

[[noreturn]] void mismatch(const char* what, int row, double tree, double program) {
  std::fprintf(stderr, "fuzz_build: %s %d: tree %.17g, compiled %.17g\n", what, row, tree,
               program);
  std::abort();
}

bool finite_side(double s) { return std::fabs(s) < 1e50; }

// Whether two values of one row differ beyond what rounding at that scale explains.
bool differ(double tree, double program, double scale) {
  if (!std::isfinite(tree) || !std::isfinite(program) || scale > 1e8) return false;
  return std::fabs(tree - program) > 1e-7 * scale;
}

// A point of the box (integers rounded), with every presolve substitution applied.
std::vector<double> box_point(const double* xlo, const double* xup, int norig,
                              FuzzedDataProvider& in) {
  std::vector<double> x(static_cast<std::size_t>(colindex) + 1, 0.0);
  for (int j = 1; j <= norig; ++j) {
    const double lo = xlo[j - 1], up = xup[j - 1];
    const double a = lo > -1e20 ? lo : (up < 1e20 ? up - 5 : -5);
    const double b = std::max(a, up < 1e20 ? up : a + 10);
    double v = a + in.ConsumeProbability<double>() * (b - a);
    const zancolumn* c = get_ind_col(j);
    if (c != nullptr && c->integer != 0 && std::ceil(a) <= std::floor(b))
      v = std::clamp(std::round(v), std::ceil(a), std::floor(b));
    x[static_cast<std::size_t>(j)] = v;
  }
  zanfuzz::apply_substitutions(x, norig);
  return x;
}

void check_point(const std::vector<double>& x1) {
  const double* x0 = x1.data() + 1;   // the compiled programs read x from 0
  double scale = 1.0;
  if (obj_tree != nullptr) {
    const double vt = zanfuzz::tree_value(obj_tree, x1, scale);
    const double vp = zanevaluatefcopy(0, x0);
    if (differ(vt, vp, scale)) mismatch("objective", 0, vt, vp);
  }
  const int m = static_cast<int>(mapmorig.size());
  for (int r = 1; r <= m; ++r) {
    const zanrow* row = get_ind_row(mapmorig[static_cast<std::size_t>(r - 1)]);
    if (row == nullptr || row->definition == nullptr) continue;
    const double vt = zanfuzz::tree_value(static_cast<exprnode*>(row->definition), x1, scale);
    const double vp = zanevaluatefcopy(r, x0);
    const double lo = lrorig[static_cast<std::size_t>(r - 1)];
    const double up = urorig[static_cast<std::size_t>(r - 1)];
    if (finite_side(row->lower) && differ(vt - row->lower, vp - lo, std::max(scale, std::fabs(lo))))
      mismatch("row, from its lower side,", r, vt - row->lower, vp - lo);
    if (finite_side(row->upper) && differ(vt - row->upper, vp - up, std::max(scale, std::fabs(up))))
      mismatch("row, from its upper side,", r, vt - row->upper, vp - up);
  }
}

}  // namespace

extern "C" double ZAN_WRAP(double* xlo, double* xup, int&, int& status, double&, double&,
                           double*, double*, double*, int& rayflag, double*, double*,
                           double& cpu) {
  FuzzedDataProvider in(g_point_bytes.data(), g_point_bytes.size());
  const int norig = colindex - new_var;
  for (int k = 0; k < 4; ++k) check_point(box_point(xlo, xup, norig, in));
  zanfreemem_();
  status = 9;
  rayflag = 0;
  return cpu = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string text = zanfuzz::ModelWriter(in).model();
  // Replaying a finding with ZAN_FUZZ_SHOW_MODEL set shows the model it stands for.
  if (std::getenv("ZAN_FUZZ_SHOW_MODEL") != nullptr) std::fprintf(stderr, "%s", text.c_str());
  g_point_bytes = in.ConsumeRemainingBytes<std::uint8_t>();
  zanfuzz::run_model_bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return 0;
}
