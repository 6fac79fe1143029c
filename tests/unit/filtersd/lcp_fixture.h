// Test helpers for the LCP/QP solver: a problem with a quadratic objective reached through the
// solver's hooks, its buffers and workspaces, and a call of the solver and of its checker.
#pragma once

#include <string>
#include <vector>

#include "filtersd/glcpd.h"
#include "fixture.h"

namespace fsdtest {

inline constexpr double kInf = 1e20;

/// phi(x) = c'x + 0.5 x'Hx (H dense by rows, n x n; empty for a linear phi).
struct Quadratic {
  std::vector<double> c;
  std::vector<double> H;
  [[nodiscard]] double value(const std::vector<double>& x) const;
};

/// Makes q the objective behind the solver's hooks; the time hook reports `seconds` left.
void use_objective(const Quadratic& q, double seconds = 1e6);

struct LcpProblem {
  LcpProblem(int n_, const std::vector<std::vector<Entry>>& cons, std::vector<double> bl_,
             std::vector<double> bu_, Quadratic phi_);
  int n, m, nm;
  Quadratic phi;
  std::vector<std::vector<Entry>> vecs;
  Layout lay;
  RBuf x, bl, bu, g, r, w, e, flev, ws, v;
  IBuf ilist, lend, lws;
  std::vector<char> cstype;
  int k = 0, neq = 0, nv = 0, kmax, maxg = 4, maxlev = 50, maxgrad = 1000;
  double f = 0.0, fmin = -kInf, rgtol = 1e-10;
  int ifail = -1;
  /// Runs the solver from x (set before) in the given mode; returns ifail.
  int solve(int mode, int iprint = 0, int nout = 6);
  /// Runs the checker on the returned state (sumflag for the infeasible results); returns its
  /// ifail, and in `said` what it wrote.
  int check(std::string& said);
  /// Value of index i at x.
  [[nodiscard]] double value(int i);
  [[nodiscard]] std::vector<double> point();
};

}  // namespace fsdtest
