// Test helpers for the filter SQP method: a small NLP given by dense functions, bound to the
// method's problem hooks, with workspaces and the parameters the local-solve wrapper uses.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "filtersd/filterSD.h"
#include "fixture.h"

namespace fsdtest {

using Vec = std::vector<double>;

inline constexpr double kBig = 1e20;   ///< an absent bound

/// An NLP: objective and constraints with dense gradients over all n variables.
struct Nlp {
  std::string name;
  int n = 0, m = 0;
  Vec bl, bu;   ///< n + m bounds: variables, then constraints
  Vec x0;
  std::function<double(const Vec&)> f;
  std::function<Vec(const Vec&)> df;
  std::function<Vec(const Vec&)> c;                  ///< m values
  std::function<std::vector<Vec>(const Vec&)> dc;    ///< m gradients of n entries
};

/// Counts and forced failures of the problem hooks and the time hook.
struct HookLog {
  int functions = 0, gradients = 0, polls = 0;
  int fail_functions_at = 0;   ///< the call number that returns fail_code (0: never)
  int fail_code = 0;
  int polls_with_time = -1;    ///< polls that report time left before none is (-1: always)
};

/// One solve of an NLP through filtersd_ with the wrapper's parameters.
struct SqpRun {
  explicit SqpRun(const Nlp& p, int mxws = 0, int mxlws = 0);
  const Nlp& nlp;
  int n, m, maxa, maxla;
  Layout lay;
  RBuf x, lam, bl, bu, ws, v;
  IBuf lws;
  std::vector<char> cstype;
  double f = 0.0, fmin = -1e51, rho = 10.0, htol = 1e-6, rgtol = 1e-4;
  int nv = 1, kmax, maxg = 7, maxit = 1000000, iprint = 0, nout = 6, inform = -1;
  HookLog log;
  /// Runs filtersd_ from x0; returns inform.
  int solve();
  [[nodiscard]] Vec point();
  [[nodiscard]] Vec multipliers();
};

/// Puts every record of the package back to its initial value, then sets the parameters the
/// local-solve wrapper sets on its first call.
void reset_with_wrapper_parameters();

/// The NLP suite N1..N8.
std::vector<Nlp> nlp_suite();

}  // namespace fsdtest
