// libFuzzer target from the built problem: the bytes choose a well-formed model (variables of
// every kind with bounds, rows of every section with expressions over + - * / ^ exp log, an
// objective, a starting point, the options of the presolve, of the term reuse and of the
// relaxation families), which the front end parses and builds through every step up to the
// hand-over. The wrapped solver entry then checks the built problem against the model: at
// points of the box, every original row's compiled value, measured from each of its sides, and
// the compiled objective agree with the expression trees they were built from.
#include <fuzzer/FuzzedDataProvider.h>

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
#include "fuzz_run.h"
#include "newsolver/core/zanhandover.h"

namespace {

// ---- The model ---------------------------------------------------------------------------

constexpr const char* kConstants[] = {"0", "1", "2", "3", "0.5", "1.5", "10", "0.001", "100",
                                      "1e-6", "7", "0.25"};
constexpr const char* kExponents[] = {"2", "3", "0.5", "-1", "1.5", "-2", "0", "1", "4", "-0.5"};
constexpr const char* kBases[] = {"2", "0.5", "3", "10", "1"};
constexpr const char* kBounds[] = {"-10", "-2", "-1", "-0.5", "0", "0.5", "1", "2", "3", "10"};

class ModelWriter {
 public:
  explicit ModelWriter(FuzzedDataProvider& in) : in_(in) {}

  std::string model() {
    const int nvar = in_.ConsumeIntegralInRange(1, 6);
    const int nrow = in_.ConsumeIntegralInRange(0, 5);
    for (int j = 0; j < nvar; ++j) vars_.push_back("x" + std::to_string(j + 1));
    options();
    declarations();
    bounds();
    rows(nrow);
    objective();
    start();
    return text_;
  }

 private:
  template <std::size_t N>
  const char* pick(const char* const (&table)[N]) {
    return table[in_.ConsumeIntegralInRange<std::size_t>(0, N - 1)];
  }
  const std::string& variable() { return vars_[in_.ConsumeIntegralInRange<std::size_t>(0, vars_.size() - 1)]; }

  void options() {
    static constexpr const char* kNames[] = {"presolvedo", "dolid", "dobid", "domid", "dopid",
                                             "dologid", "cvxrel", "bilrel", "multrel", "miprel",
                                             "ldenv", "cvxinitoa"};
    static constexpr int kMax[] = {1, 2, 1, 1, 1, 1, 4, 4, 1, 4, 4, 1};
    std::string lines;
    for (std::size_t k = 0; k < std::size(kNames); ++k) {
      if (!in_.ConsumeBool()) continue;
      lines += std::string(kNames[k]) + ": " +
               std::to_string(in_.ConsumeIntegralInRange(0, kMax[k])) + ";\n";
    }
    if (!lines.empty()) text_ += "OPTIONS {\n" + lines + "}\n";
  }

  void declarations() {
    static constexpr const char* kSections[] = {"VARIABLES", "POSITIVE_VARIABLES",
                                                "INTEGER_VARIABLES", "BINARY_VARIABLES"};
    for (const std::string& v : vars_) text_ += std::string(pick(kSections)) + " " + v + ";\n";
  }

  void bounds() {
    std::string lower, upper;
    for (const std::string& v : vars_) {
      const int which = in_.ConsumeIntegralInRange(0, 3);   // 0 none, 1 lower, 2 upper, 3 both
      if ((which & 1) != 0) lower += v + ": " + pick(kBounds) + "; ";
      if ((which & 2) != 0) upper += v + ": " + pick(kBounds) + "; ";
    }
    if (!lower.empty()) text_ += "LOWER_BOUNDS { " + lower + "}\n";
    if (!upper.empty()) text_ += "UPPER_BOUNDS { " + upper + "}\n";
  }

  std::string expr(int depth) {
    if (depth == 0 || in_.ConsumeIntegralInRange(0, 4) == 0) {
      return in_.ConsumeIntegralInRange(0, 3) == 0 ? pick(kConstants) : variable();
    }
    switch (in_.ConsumeIntegralInRange(0, 9)) {
      case 0: return expr(depth - 1) + " + " + expr(depth - 1);
      case 1: return expr(depth - 1) + " - " + expr(depth - 1);
      case 2: return expr(depth - 1) + "*" + expr(depth - 1);
      case 3: return "(" + expr(depth - 1) + ")/(" + expr(depth - 1) + ")";
      case 4: return "(" + expr(depth - 1) + ")^" + pick(kExponents);
      case 5: return std::string(pick(kBases)) + "^(" + expr(depth - 1) + ")";
      case 6: return "exp(" + expr(depth - 1) + ")";
      case 7: return "log(" + expr(depth - 1) + ")";
      case 8: return "-(" + expr(depth - 1) + ")";
      default: return "(" + expr(depth - 1) + ")";
    }
  }

  void rows(int nrow) {
    if (nrow == 0) return;
    std::string names, relax, convex;
    for (int i = 0; i < nrow; ++i) {
      const std::string name = "e" + std::to_string(i + 1);
      names += (i > 0 ? ", " : "") + name;
      const int section = in_.ConsumeIntegralInRange(0, 5);
      if (section == 4) relax += (relax.empty() ? "" : ", ") + name;
      if (section == 5) convex += (convex.empty() ? "" : ", ") + name;
    }
    text_ += "EQUATIONS " + names + ";\n";
    if (!relax.empty()) text_ += "RELAXATION_ONLY_EQUATIONS " + relax + ";\n";
    if (!convex.empty()) text_ += "CONVEX_EQUATIONS " + convex + ";\n";
    for (int i = 0; i < nrow; ++i) {
      const std::string e = expr(in_.ConsumeIntegralInRange(0, 4));
      const char* k = pick(kBounds);
      text_ += "e" + std::to_string(i + 1) + ": ";
      switch (in_.ConsumeIntegralInRange(0, 3)) {
        case 0: text_ += e + " <= " + k; break;
        case 1: text_ += e + " >= " + k; break;
        case 2: text_ += e + " == " + k; break;
        default: text_ += std::string("-1 <= ") + e + " <= " + k; break;
      }
      text_ += ";\n";
    }
  }

  void objective() {
    text_ += "OBJ: ";
    text_ += in_.ConsumeBool() ? "minimize " : "maximize ";
    text_ += expr(in_.ConsumeIntegralInRange(0, 4)) + ";\n";
  }

  void start() {
    if (!in_.ConsumeBool()) return;
    text_ += "STARTING_POINT { " + variable() + ": " + pick(kBounds) + "; }\n";
  }

  FuzzedDataProvider& in_;
  std::vector<std::string> vars_;
  std::string text_;
};

// ---- The check of the built problem ------------------------------------------------------

std::vector<std::uint8_t> g_point_bytes;   // what the model left of the input: the points

[[noreturn]] void mismatch(const char* what, int row, double tree, double program) {
  std::fprintf(stderr, "fuzz_build: %s %d: tree %.17g, compiled %.17g\n", what, row, tree,
               program);
  std::abort();
}

bool finite_side(double s) { return std::fabs(s) < 1e50; }

// Value of the tree at x (1-based by column) and the largest magnitude met on the way.
double tree_value(exprnode* tree, const std::vector<double>& x, double& scale) {
  const double v = zantreeevalfunc(tree, x.data());
  scale = 1.0;
  zantreepostorder(tree, [&scale](exprnode* n) { scale = std::max(scale, std::fabs(n->value)); });
  return v;
}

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
  for (int pass = 0; pass < 3; ++pass) {
    for (int j = 1; j <= norig; ++j) {
      const lterm* s = zanpresubstitution(j);
      if (s == nullptr) continue;
      double v = s->constant;
      for (int k = 0; k < s->count; ++k)
        v += s->coefs[static_cast<std::size_t>(k)] * x[static_cast<std::size_t>(s->cols[static_cast<std::size_t>(k)])];
      x[static_cast<std::size_t>(j)] = v;
    }
  }
  return x;
}

void check_point(const std::vector<double>& x1) {
  const double* x0 = x1.data() + 1;   // the compiled programs read x from 0
  double scale = 1.0;
  if (obj_tree != nullptr) {
    const double vt = tree_value(obj_tree, x1, scale);
    const double vp = zanevaluatefcopy(0, x0);
    if (differ(vt, vp, scale)) mismatch("objective", 0, vt, vp);
  }
  const int m = static_cast<int>(mapmorig.size());
  for (int r = 1; r <= m; ++r) {
    const zanrow* row = get_ind_row(mapmorig[static_cast<std::size_t>(r - 1)]);
    if (row == nullptr || row->definition == nullptr) continue;
    const double vt = tree_value(static_cast<exprnode*>(row->definition), x1, scale);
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
  const std::string text = ModelWriter(in).model();
  // Replaying a finding with ZAN_FUZZ_SHOW_MODEL set shows the model it stands for.
  if (std::getenv("ZAN_FUZZ_SHOW_MODEL") != nullptr) std::fprintf(stderr, "%s", text.c_str());
  g_point_bytes = in.ConsumeRemainingBytes<std::uint8_t>();
  zanfuzz::run_model_bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return 0;
}
