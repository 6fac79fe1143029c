// What the fuzz targets that start from the built problem share: the writer of a well-formed
// model chosen by the input bytes, and the evaluation of the model's own expression trees at a
// point of the original columns.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "frontend/zanpresolve.h"
#include "frontend/zantree.h"

namespace zanfuzz {

// ---- The model ---------------------------------------------------------------------------

/// What a written model may hold besides variables, rows and an objective.
struct ModelShape {
  /// Rows in the relaxation-only and convex sections: what the user vouches for there is
  /// not checked by the solver, so a run on such a row proves nothing about the model.
  bool trusted_sections = true;
  /// Every variable gets both bounds (a missing bound leaves a run without a proof).
  bool all_bounds = false;
  /// Option lines put at the head of the options block.
  std::string options;
};

constexpr const char* kConstants[] = {"0", "1", "2", "3", "0.5", "1.5", "10", "0.001", "100",
                                      "1e-6", "7", "0.25"};
constexpr const char* kExponents[] = {"2", "3", "0.5", "-1", "1.5", "-2", "0", "1", "4", "-0.5"};
constexpr const char* kBases[] = {"2", "0.5", "3", "10", "1"};
constexpr const char* kBounds[] = {"-10", "-2", "-1", "-0.5", "0", "0.5", "1", "2", "3", "10"};

class ModelWriter {
 public:
  explicit ModelWriter(FuzzedDataProvider& in, ModelShape shape = {})
      : in_(in), shape_(std::move(shape)) {}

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
    std::string lines = shape_.options;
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
      // 0 none, 1 lower, 2 upper, 3 both
      const int which = shape_.all_bounds ? 3 : in_.ConsumeIntegralInRange(0, 3);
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
      if (!shape_.trusted_sections) continue;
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
  ModelShape shape_;
  std::vector<std::string> vars_;
  std::string text_;
};

// ---- Values of the model's trees ---------------------------------------------------------

/// Value of the tree at x (1-based by column) and the largest magnitude met on the way.
inline double tree_value(exprnode* tree, const std::vector<double>& x, double& scale) {
  const double v = zantreeevalfunc(tree, x.data());
  scale = 1.0;
  zantreepostorder(tree, [&scale](exprnode* n) { scale = std::max(scale, std::fabs(n->value)); });
  return v;
}

/// Gives the columns that the presolve eliminated the values their substitutions imply
/// (x 1-based by column, original columns 1..norig).
inline void apply_substitutions(std::vector<double>& x, int norig) {
  for (int pass = 0; pass < 3; ++pass) {
    for (int j = 1; j <= norig; ++j) {
      const lterm* s = zanpresubstitution(j);
      if (s == nullptr) continue;
      double v = s->constant;
      for (int k = 0; k < s->count; ++k)
        v += s->coefs[static_cast<std::size_t>(k)] *
             x[static_cast<std::size_t>(s->cols[static_cast<std::size_t>(k)])];
      x[static_cast<std::size_t>(j)] = v;
    }
  }
}

}  // namespace zanfuzz
