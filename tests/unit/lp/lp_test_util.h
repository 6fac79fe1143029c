// Helpers of the LP layer tests: 1-based arrays from lists, a fresh solver state on the
// Clp/Cbc back end, and small LPs loaded through the row management.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

#include "newsolver/core/zanfrontendhooks.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zancorecalls.h"
#include "newsolver/lp/zanlp.h"
#include "newsolver/lp/zanrowmngt.h"

namespace lptest {

/// Called at every interrupt safe point when set (the Cbc event handler reaches one at each
/// event): lets a test act, or throw, from inside a solve.
extern std::function<void()> onpoll;

inline Array1<double> reals(std::initializer_list<double> v) {
  Array1<double> a;
  EXPECT_EQ(zanmem::zanchksizereal(a, static_cast<int>(v.size() > 0 ? v.size() : 1)), 0);
  int i = 0;
  for (double x : v) a(++i) = x;
  return a;
}

inline Array1<int> ints(std::initializer_list<int> v) {
  Array1<int> a;
  EXPECT_EQ(zanmem::zanchksizeint(a, static_cast<int>(v.size() > 0 ? v.size() : 1)), 0);
  int i = 0;
  for (int x : v) a(++i) = x;
  return a;
}

inline Array1<double> zeros(int n) {
  Array1<double> a;
  EXPECT_EQ(zanmem::zanchksizereal(a, n > 0 ? n : 1), 0);
  for (int i = 1; i <= a.size(); ++i) a(i) = 0;
  return a;
}

/// A linear form in the layout the row management takes: rows 1..r-1 are the root rows,
/// row r the objective row; columns with their bounds and the objective.
struct Form {
  int n = 0, r = 0;
  Array1<double> a, lr, ur, lb, ub, obj;
  Array1<int> ia, ja;
};

/// min -x - y: x + 2y <= 4, 3x + y <= 6, x, y in [0, 10]; optimum (1.6, 1.2), -2.8.
inline Form smallform() {
  Form f;
  f.n = 2;
  f.r = 3;
  f.a = reals({1, 2, 3, 1, -1, -1});
  f.ia = ints({1, 3, 5, 7});
  f.ja = ints({1, 2, 1, 2, 1, 2});
  f.lr = reals({-1e51, -1e51, -1e51});
  f.ur = reals({4, 6, 1e51});
  f.lb = reals({0, 0});
  f.ub = reals({10, 10});
  f.obj = reals({-1, -1});
  return f;
}

/// x + y >= 3 with x, y in [0, 1]: infeasible.
inline Form infeasibleform() {
  Form f;
  f.n = 2;
  f.r = 2;
  f.a = reals({1, 1, 1, 1});
  f.ia = ints({1, 3, 5});
  f.ja = ints({1, 2, 1, 2});
  f.lr = reals({3, -1e51});
  f.ur = reals({1e51, 1e51});
  f.lb = reals({0, 0});
  f.ub = reals({1, 1});
  f.obj = reals({1, 1});
  return f;
}

/// n columns in [0, 100] with costs -1 - (j mod 5) under n dense rows with entries
/// 1 + ((i j + i) mod 11) and upper sides 50 + 3 i + offset, which the simplex needs many
/// iterations for.
inline Form denseform(int n, double offset = 0) {
  Form f;
  f.n = n;
  f.r = n + 1;
  EXPECT_EQ(zanmem::zanchksizereal(f.a, n * (n + 1)), 0);
  EXPECT_EQ(zanmem::zanchksizeint(f.ja, n * (n + 1)), 0);
  EXPECT_EQ(zanmem::zanchksizeint(f.ia, n + 2), 0);
  int p = 0;
  for (int i = 1; i <= n + 1; ++i) {
    f.ia(i) = p + 1;
    for (int j = 1; j <= n; ++j)
      ++p, f.ja(p) = j, f.a(p) = i <= n ? 1.0 + ((i * j + i) % 11) : -1.0 - j % 5;
  }
  f.ia(n + 2) = p + 1;
  f.lr = zeros(n + 1);
  f.ur = zeros(n + 1);
  for (int i = 1; i <= n + 1; ++i) f.lr(i) = -1e51, f.ur(i) = i <= n ? 50 + 3 * i + offset : 1e51;
  f.lb = zeros(n);
  f.ub = zeros(n);
  f.obj = zeros(n);
  for (int j = 1; j <= n; ++j) f.ub(j) = 100, f.obj(j) = -1.0 - j % 5;
  return f;
}

/// Opens the layer with the form's root rows on Clp.
inline void load(const Form& f) {
  ASSERT_EQ(zaninitlpsolver_(f.n, f.a, f.ia, f.ja, f.r, f.lr, f.ur, f.lb, f.ub), 0);
}

/// Fresh process state on the Clp/Cbc back end.
class LpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zanspace = zaninitialspace_();
    zanspace.lpsol = 8;
    zanspace.maxtime = 500;
    zanspace.maxrows = 20;
    zanspace.maxnes = 100;
    zanspace.prlevel = 0;
    zanrowmngtstruct = ZanRowMngt{};
    zanlpfreemem_();
  }
  void TearDown() override {
    zanlpexit_();
    zanrowmngtstruct = ZanRowMngt{};
  }
};

/// Solves the node LP at the form's box and objective through the certified solve.
struct Solved {
  int status = -1, quality = -1;
  double value = 0, dualvalue = 0;
  Array1<double> x, marg;
};

inline Solved solve(const Form& f, double cutoff = 1e51) {
  Solved s;
  s.x = zeros(f.n);
  s.marg = zeros(f.n);
  zanlpchgobj_(0, f.n, f.obj);
  zanlpchgbds_(0, f.n, f.lb, f.ub);
  zansolvelp_(s.x, s.marg, s.status, s.value, s.dualvalue, f.obj, f.lb, f.ub, cutoff, s.quality);
  return s;
}

}  // namespace lptest
