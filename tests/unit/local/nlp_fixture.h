// Test models for the local solves: each model supplies the front end's evaluation services
// (defined in nlp_fixture.cpp) and lays its local-NLP form into the shared state.
#pragma once

#include <functional>
#include <vector>

namespace zanlocaltest {

using Vec = std::vector<double>;

/// A small NLP in problem order: row k = nl_k(x) + sum_j a[k][j] x_j + rowconst[k] within
/// [lr, ur]; objective = nlobj(x) + sum_j c[j] x_j + objconst. The nonlinear parts depend only
/// on the first nnjac variables (rows, k <= nncon) and nnobj variables (objective).
struct Model {
  int n = 0, m = 0, nnobj = 0, nnjac = 0, nncon = 0;
  std::function<double(const Vec&)> nlobj = [](const Vec&) { return 0.0; };
  std::function<void(const Vec&, Vec&)> nlobjgrad = [](const Vec&, Vec&) {};
  std::vector<std::function<double(const Vec&)>> nlrow;           ///< per row k <= nncon
  std::vector<std::function<void(const Vec&, Vec&)>> nlrowgrad;   ///< per row k <= nncon
  std::vector<Vec> a;      ///< a[k][j], k = 0..m-1, j = 0..n-1
  Vec c;                   ///< linear objective coefficients
  double objconst = 0;
  Vec rowconst, lr, ur, lo, up;
  std::vector<int> mapn;   ///< NLP variable i -> problem variable (1-based); empty: identity
  std::vector<int> mapm;   ///< NLP row i -> constraint (1-based); empty: identity
};

/// The model the evaluation services answer for, with evaluation counters.
struct Evaluations {
  int objective = 0;       ///< objective evaluations in NLP order
  int rows = 0;            ///< nonlinear row evaluations in NLP order
  double burn = 0;         ///< CPU seconds each evaluation spends (for budget tests)
};
Evaluations& evals();

/// Installs model: the shared state's form (maps, sides, constants, Jacobian pattern,
/// dimension record), the work vectors, options for a silent run with Ipopt alone; the CPU-time
/// cap of a local solve is the real one again.
void install(const Model& model);

/// While set, a local solve's CPU-time cap is lifted in test_local (budget_seam.cpp).
bool& capWithoutLimit();

/// For the life of the object the CPU-time cap of local solves is lifted: for tests whose
/// subject is the point a solve reaches, not the cap, which is one CPU second for these models
/// and which a slow machine uses up (the first interior-point solve of a process also pays the
/// library's start-up).
class CapWithoutLimit {
 public:
  CapWithoutLimit() { capWithoutLimit() = true; }
  ~CapWithoutLimit() { capWithoutLimit() = false; }
  CapWithoutLimit(const CapWithoutLimit&) = delete;
  CapWithoutLimit& operator=(const CapWithoutLimit&) = delete;
};

/// Makes model the one the evaluation services answer for, leaving the shared state alone.
void answerFor(const Model& model);

/// min x1 x4 (x1 + x2 + x3) + x3 s.t. x1 x2 x3 x4 >= 25, sum of squares = 40, 1 <= x <= 5.
Model hs071();
/// min (x1-1)^2 + (x2-2)^2 - x3 s.t. x1 + x2 + x3 <= 2 (a linear row), 0 <= x <= 10.
Model linearRow();
/// min x1 + 2 x2 s.t. x1 x2 + 1 >= 3 (a row constant), 0.1 <= x <= 10.
Model rowConstant();

/// Full value of constraint k (1-based) at a point in problem order.
double rowValue(int k, const Vec& x);

}  // namespace zanlocaltest
