// A problem as the build hands it over to the relaxation assemblies, built term by term in
// the tests: variables with bounds and kind codes, term tables, defining and constraint rows.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

#include "newsolver/relax/cvx/zancvx.h"
#include "relax_test_util.h"

namespace relaxtest {

// A problem as the build hands it over: variables with bounds and kind codes, term tables
// and linear rows (the objective row last).
struct TermModel {
  int n = 0;
  std::vector<double> xl, xu;
  std::vector<int> nlinvar;
  std::vector<int> monox, monoy, powx, powy, logx, logy, bilx, bily, bilw;
  std::vector<double> monop, powp;
  std::vector<relaxtest::Row> rows;
  std::vector<std::pair<int, double>> objective{{1, 1.0}};

  // Original variables come first, before any auxiliary.
  int var(double lo, double up) {
    EXPECT_EQ(n, static_cast<int>(xl.size())) << "declare the variables before the terms";
    xl.push_back(lo), xu.push_back(up), nlinvar.push_back(-19);
    return ++n;
  }
  int aux(int code, double lo = -kInf, double up = kInf) {
    xl.push_back(lo), xu.push_back(up), nlinvar.push_back(code);
    return static_cast<int>(xl.size());
  }
  int mono(int x, double p) {
    monox.push_back(x), monop.push_back(p);
    const int y = aux(10 * static_cast<int>(monox.size()) + 3);
    monoy.push_back(y);
    return y;
  }
  int pow(double c, int x) {
    powx.push_back(x), powp.push_back(c);
    const int y = aux(10 * static_cast<int>(powx.size()) + 2, 0, kInf);
    powy.push_back(y);
    return y;
  }
  int log(int x) {
    logx.push_back(x);
    const int y = aux(10 * static_cast<int>(logx.size()) + 1);
    logy.push_back(y);
    return y;
  }
  int bil(int x, int y) {
    bilx.push_back(x), bily.push_back(y);
    const int w = aux(10 * static_cast<int>(bilx.size()) + 4);
    bilw.push_back(w);
    return w;
  }
  // x/y as the relation x = q*y whose largest index q is the quotient.
  int div(int x, int y) {
    bilx.push_back(0), bily.push_back(y), bilw.push_back(x);
    const int q = aux(10 * static_cast<int>(bilx.size()) + 4);
    bilx.back() = q;
    return q;
  }
  // An auxiliary defined by the row sum a_i*x_i - j = lower (columns in increasing order).
  int lin(std::vector<std::pair<int, double>> terms, double lower) {
    relaxtest::Row r;
    r.terms = std::move(terms);
    std::sort(r.terms.begin(), r.terms.end());
    const int j = aux(0);
    nlinvar[static_cast<std::size_t>(j - 1)] = 10 * (static_cast<int>(rows.size()) + 1);
    r.terms.emplace_back(j, -1.0);
    r.lo = r.up = lower;
    r.kind = 4;
    rows.push_back(r);
    return j;
  }
  // The values of every auxiliary at the originals' values x[0 .. n-1] (x holds all
  // variables on return); NaN where a term is undefined.
  void evaluate(std::vector<double>& x) const {
    x.resize(xl.size());
    for (std::size_t v = static_cast<std::size_t>(n); v < xl.size(); ++v) {
      const int code = nlinvar[v], t = code / 10;
      const auto at = [&](int col) { return x[static_cast<std::size_t>(col - 1)]; };
      const auto T = static_cast<std::size_t>(t - 1);
      double y = NAN;
      switch (code % 10) {
        case 1: y = at(logx[T]) > 0 ? std::log(at(logx[T])) : NAN; break;
        case 2: y = std::pow(powp[T], at(powx[T])); break;
        case 3: y = power(at(monox[T]), monop[T]); break;
        case 4:
          if (bilw[T] == static_cast<int>(v) + 1) y = at(bilx[T]) * at(bily[T]);
          else y = at(bily[T]) != 0 ? at(bilw[T]) / at(bily[T]) : NAN;
          break;
        default: {
          const relaxtest::Row& r = rows[static_cast<std::size_t>(t - 1)];
          y = -r.lo;
          for (std::size_t e = 0; e + 1 < r.terms.size(); ++e)
            y += r.terms[e].second * at(r.terms[e].first);
        }
      }
      x[v] = std::isfinite(y) ? y : NAN;
    }
  }
  // x^p as the model evaluates it: real powers of negative bases only for integer p.
  static double power(double x, double p) {
    if (x < 0 && std::fabs(p - std::round(p)) > 1e-12) return NAN;
    if (x == 0 && p < 0) return NAN;
    return std::pow(x, p);
  }
  // A constraint row sum of the given columns <= 10 (columns in increasing order).
  void use(std::vector<int> cols) {
    std::sort(cols.begin(), cols.end());
    relaxtest::Row r;
    for (int c : cols) r.terms.emplace_back(c, 1.0);
    r.up = 10;
    rows.push_back(r);
  }

  int out[6] = {0, 0, 0, 0, 0, 0};   // nrel, nrelnz, ninit, ninitnz, nstat, nstatnz
  void assemble() {
    relaxtest::Form f{};
    for (const relaxtest::Row& r : rows) f = append(f, r);
    f = append(f, relaxtest::Row{objective, 0, 0, 0});
    const int ncol = static_cast<int>(xl.size());
    static int zi[1] = {0};
    static double zd[1] = {0};
    auto p = [](auto& v) {
      if constexpr (std::is_same_v<typename std::decay_t<decltype(v)>::value_type, double>)
        return v.empty() ? zd : v.data();
      else
        return v.empty() ? zi : v.data();
    };
    const int mmono = static_cast<int>(monox.size()), mpow = static_cast<int>(powx.size()),
              mlog = static_cast<int>(logx.size()), mbil = static_cast<int>(bilx.size());
    for (int& o : out) o = 0;
    zancvxassemble_(f.a.data(), f.ia.data(), f.ja.data(), f.mlin, f.lr.data(), f.ur.data(),
                    ncol, n, mmono, mbil, mpow, mlog, p(monox), p(monop), p(monoy), p(powp),
                    p(powx), p(powy), p(logx), p(logy), p(bilx), p(bily), p(bilw),
                    nlinvar.data(), out[0], out[1], xl.data(), xu.data(), out[2], out[3],
                    f.eqtype.data(), out[4], out[5]);
  }
  static relaxtest::Form append(const relaxtest::Form& f, const relaxtest::Row& r) {
    relaxtest::Form g = f;
    for (const auto& [col, coef] : r.terms) g.ja.push_back(col), g.a.push_back(coef);
    g.ia.push_back(static_cast<int>(g.a.size()) + 1);
    g.lr.push_back(r.lo), g.ur.push_back(r.up), g.eqtype.push_back(r.kind);
    ++g.mlin;
    return g;
  }
};

/// The linear form the assembly of m saw: its rows, then the objective row.
inline relaxtest::Form formOf(const TermModel& m) {
  relaxtest::Form f{};
  for (const relaxtest::Row& r : m.rows) f = TermModel::append(f, r);
  return TermModel::append(f, relaxtest::Row{m.objective, 0, 0, 0});
}

/// Adds to m the row sum of coefficient*column over the terms, with sides lo and up.
inline void addRow(TermModel& m, std::vector<std::pair<int, double>> t, double lo, double up) {
  std::sort(t.begin(), t.end());
  relaxtest::Row r;
  r.terms = std::move(t);
  r.lo = lo, r.up = up;
  m.rows.push_back(r);
}

}  // namespace relaxtest
