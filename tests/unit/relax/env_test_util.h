// Helpers of the envelope tests: the family's records emptied, one group of a given kind,
// and one round of the generator over variables x = 1, y = 2, w = 3.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "newsolver/relax/env/zanenv.h"
#include "newsolver/relax/env/zanenvstruct.h"
#include "relax_model.h"
#include "relax_test_util.h"

namespace envtest {

inline constexpr double kBig = 1e20;

/// The family's records as before an assembly.
inline void resetEnv() {
  zanenvstruct::env = {};
  zanenvstruct::ldenv.clear();
}

/// Makes g the only group.
inline void onlyGroup(const zanenvstruct::ZanEnvGroup& g) {
  zanenvstruct::ldenv = {g};
  zanenvstruct::env.ngroups = 1;
  zanenvstruct::env.nindex = 3;
}

/// Group and index counts handed back by the assembly.
struct Counts {
  int ngroups = -1, nindex = -1;
};

/// Runs the envelope assembly over the term tables of m.
inline Counts assemble(const relaxtest::TermModel& m) {
  const relaxtest::Form f = relaxtest::formOf(m);
  static int zi[1] = {0};
  static double zd[1] = {0};
  auto p = [](const auto& v) {
    if constexpr (std::is_same_v<typename std::decay_t<decltype(v)>::value_type, double>)
      return v.empty() ? zd : v.data();
    else
      return v.empty() ? zi : v.data();
  };
  const int ncol = static_cast<int>(m.xl.size());
  const int mmono = static_cast<int>(m.monox.size()), mpow = static_cast<int>(m.powx.size()),
            mlog = static_cast<int>(m.logx.size()), mbil = static_cast<int>(m.bilx.size());
  Counts c;
  zanenvassemble_(f.a.data(), f.ia.data(), f.ja.data(), f.mlin, f.lr.data(), f.ur.data(), ncol,
                  m.n, mmono, mbil, mpow, mlog, p(m.monox), p(m.monop), p(m.monoy), p(m.powp),
                  p(m.powx), p(m.powy), p(m.logx), p(m.logy), p(m.bilx), p(m.bily), p(m.bilw),
                  m.nlinvar.data(), c.ngroups, c.nindex, m.xl.data(), m.xu.data(),
                  f.eqtype.data());
  return c;
}

/// Box and point of the three variables x, y, w.
struct Box {
  double xl, xu, yl, yu;
};

/// One call of the generator at (x, y, w) over the box; the rows it filed.
inline relaxtest::RowBuffer generate(const Box& b, double x, double y, double w) {
  relaxtest::RowBuffer rb(8, 24);
  const Array1<double> lo = relaxtest::reals({b.xl, b.yl, -kBig});
  const Array1<double> up = relaxtest::reals({b.xu, b.yu, kBig});
  const Array1<double> pt = relaxtest::reals({x, y, w});
  const int unused = 0;
  zanenvgencuts_(unused, rb.a, rb.ia, rb.ja, rb.nrow, rb.nnz, unused, rb.lr, rb.ur, lo, up, pt,
                 unused, kBig);
  return rb;
}

/// The value of a factor of code f (1 t^p, 2 p^t, 3 (log t)^p) at t; NaN where undefined.
inline double factor(int f, double p, double t) {
  if (f == 2) return std::pow(p, t);
  const double base = f == 3 ? (t > 0 ? std::log(t) : NAN) : t;
  if (base < 0 && std::fabs(p - std::round(p)) > 1e-12) return NAN;
  return std::pow(base, p);
}

/// The function a group relaxes, at (x, y).
inline double phi(const zanenvstruct::ZanEnvGroup& g, double x, double y) {
  switch (g.kind) {
    case 0: return x * y;
    case 1: return factor(g.f1, g.p1, x) * factor(g.f2, g.p2, y);
    case 2: return factor(g.f1, g.p1, g.A * x + g.B * y + g.c0);
    default: return std::pow(g.p1, x * y);
  }
}

/// Counts the cuts cx*x + cy*y + cw*w <= rhs it is shown and checks each on an n x n grid of the
/// box with w = f(x, y).
struct GridCheck {
  int cuts = 0;
  int n = 11;
  void check(int ok, double cx, double cy, double cw, double rhs,
             const std::function<double(double, double)>& f, const Box& b,
             const std::string& what) {
    if (ok != 1) return;
    ++cuts;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const double s = b.xl + (b.xu - b.xl) * i / (n - 1), t = b.yl + (b.yu - b.yl) * j / (n - 1);
        const double v = f(s, t);
        if (!std::isfinite(v)) continue;
        ASSERT_LE(cx * s + cy * t + cw * v,
                  rhs + 1e-7 * std::fmax(1, std::fmax(std::fabs(v), std::fabs(rhs))))
            << what << " box [" << b.xl << ", " << b.xu << "] x [" << b.yl << ", " << b.yu
            << "] grid (" << s << ", " << t << ") cut " << cx << " " << cy << " " << cw << " "
            << rhs;
      }
  }
};

}  // namespace envtest
