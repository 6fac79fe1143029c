// The generator's drawing, shared by the files of its families: expression builders and the
// state of one draw (see relaxprop_models.h for the families).
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "relaxprop_models.h"

namespace relaxprop::detail {

ExprPtr make(Expr::Kind k, std::vector<ExprPtr> args, double value = 0);
ExprPtr var(int j);
ExprPtr num(double c);
ExprPtr add(ExprPtr a, ExprPtr b);
ExprPtr mul(ExprPtr a, ExprPtr b);
ExprPtr divide(ExprPtr a, ExprPtr b);
ExprPtr power(ExprPtr a, double p);
ExprPtr expof(ExprPtr a);
ExprPtr logof(ExprPtr a);
ExprPtr powerOf(int j, int p);       // v^p, or v alone when p is 1
ExprPtr shifted(int j, double s);    // v + s, or v alone when s is 0

/// Values of the expression at every point of the model's integer and discrete domain, sorted.
std::vector<double> sideValues(const Model& m, const ExprPtr& lhs);

class Draw {
 public:
  Draw(std::uint64_t seed, Family family) : rng_(seed), family_(family) {}

  std::unique_ptr<Model> model(std::uint64_t seed);

 private:
  int uniform(int lo, int up) { return uniformInt(rng_, lo, up); }
  bool chance(double p) { return relaxprop::chance(rng_, p); }
  template <class T> const T& pick(const std::vector<T>& v) {
    return v[static_cast<std::size_t>(uniform(0, static_cast<int>(v.size()) - 1))];
  }
  double coefficient() {
    static const std::vector<double> kCoef{1, 2, 3, 0.5, 1.5, 0.25, 4};
    return (chance(0.5) ? -1 : 1) * pick(kCoef);
  }

  void variables();
  void farVariables();
  double low(int j) const { return m_->vars[static_cast<std::size_t>(j)].lo; }
  ExprPtr farForm(int j);
  ExprPtr farTerm();
  int integer() { return pick(ints_); }
  int other(int j) {
    for (int tries = 0; tries < 20; ++tries) {
      const int k = pick(ints_);
      if (k != j) return k;
    }
    return j;
  }
  // A shift that keeps v + s at least floor on the whole box of v.
  double positiveShift(int j, double floor) {
    return floor - m_->vars[static_cast<std::size_t>(j)].lo + 0.5 * uniform(0, 3);
  }
  ExprPtr univariate(int j);
  ExprPtr term(Family f);
  ExprPtr objectiveTerms();
  void nonlinearRow(const std::string& name);
  void gapRow(const std::string& name, const ExprPtr& lhs, double spread = 0);
  ExprPtr integerPowerTerm(int x, int y);
  int addVariable(Variable v) {
    m_->vars.push_back(std::move(v));
    return static_cast<int>(m_->vars.size()) - 1;
  }
  std::unique_ptr<Model> finish() {
    if (m_->feasiblePoints().empty()) return nullptr;
    return std::move(m_);
  }
  std::unique_ptr<Model> factorModel();
  std::unique_ptr<Model> rootProductModel();
  std::unique_ptr<Model> fourFactorModel();
  std::unique_ptr<Model> conditionedModel();
  std::unique_ptr<Model> integerPowerModel();
  std::unique_ptr<Model> poolingModel();
  std::unique_ptr<Model> nearIntegerExponentModel();
  ExprPtr nearIntegerExponentTerm(const std::vector<int>& near, const std::vector<int>& others);
  std::unique_ptr<Model> blendingModel();
  /// v = c*k in [0, up] for the integer variable k, with its defining row.
  int stepVariable(const std::string& name, double c, int k, double up);
  int integerVariable(const std::string& name, int lo, int up) {
    return addVariable(Variable{name, VarKind::kInteger, static_cast<double>(lo),
                                static_cast<double>(up), true, true, nullptr, 0});
  }
  int binaryVariable(const std::string& name) {
    return addVariable(Variable{name, VarKind::kBinary, 0, 1, true, true, nullptr, 0});
  }
  std::unique_ptr<Model> perspectiveModel();
  ExprPtr perspectiveSquare(int x, int b);
  ExprPtr region(const std::vector<int>& parts, int b, const std::vector<double>& centre,
                 double radius);
  std::unique_ptr<Model> logPerspectiveModel();
  std::unique_ptr<Model> symmetricFormModel();
  std::unique_ptr<Model> factorisedFormModel();
  std::unique_ptr<Model> oneSidedInteger();
  void knapsackRow(const std::string& name);
  void packingRow(const std::string& name);
  Family termFamily() {
    if (family_ != Family::kMixed && family_ != Family::kOneSided) return family_;
    static const std::vector<Family> kAll{Family::kUnivariateProducts, Family::kLogPowers,
                                          Family::kQuotients,          Family::kTrilinear,
                                          Family::kQuadratic};
    return pick(kAll);
  }

  std::mt19937_64 rng_;
  Family family_;
  std::unique_ptr<Model> m_;
  std::vector<int> ints_, bins_;  // the integer and binary variables (0-based)
  std::vector<int> used_;         // variables that may appear in polynomial terms
  std::vector<int> far_;          // continuous variables in large strides, bounded below only
  std::vector<ExprPtr> logproducts_;  // products of a log and a reciprocal drawn so far
};


}  // namespace relaxprop::detail
