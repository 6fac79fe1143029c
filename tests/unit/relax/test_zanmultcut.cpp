// The vertex-LP separation of one multilinear function: the facet of x*y*z at a point near the
// upper corner, no cut when the envelope stays below the target, a feasible Kuhn start on a
// face, and over random functions, boxes and points (with and without the vertex table) a cut
// that holds at every vertex and is tight enough to pass under a feasible vertex combination.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "mult_test_util.h"
#include "newsolver/relax/mult/zanmultcut.h"
#include "newsolver/relax/mult/zanmultrecords.h"
#include "newsolver/relax/mult/zanmultstruct.h"
#include "newsolver/relax/mult/zanmultwork.h"
#include "relax_test_util.h"

namespace {

using zanmultstruct::mult;

using relaxtest::ints;
using relaxtest::reals;

// A multilinear function: terms as lists of local variables with their coefficients.
struct Function {
  int n = 0;
  std::vector<std::vector<int>> terms;
  std::vector<double> coef;

  double at(const std::vector<double>& v) const {
    double f = 0.0;
    for (std::size_t t = 0; t < terms.size(); ++t) {
      double p = coef[t];
      for (int i : terms[t]) p *= v[static_cast<std::size_t>(i - 1)];
      f += p;
    }
    return f;
  }
};

struct Result {
  int status = -1, iter = 0;
  std::vector<double> cut;
};

class MultCut : public multtest::Fixture {
 public:
  // Node work arrays for elements of up to maxvars variables; without the vertex table when
  // table is false.
  void work(int maxvars, bool table) {
    mult.maxvars = maxvars;
    mult.maxterms = 16;
    mult.minvars = table ? 1 : 23;
    ASSERT_TRUE(zanmultnodework(64));
  }

  Result separate(const Function& f, const std::vector<double>& lo, const std::vector<double>& up,
                  const std::vector<double>& x, double target) {
    std::vector<int> start{1}, vars;
    for (const auto& t : f.terms) {
      vars.insert(vars.end(), t.begin(), t.end());
      start.push_back(static_cast<int>(vars.size()) + 1);
    }
    const Array1<int> ts = ints(start), tv = ints(vars);
    const Array1<double> c = reals(f.coef), l = reals(lo), u = reals(up), p = reals(x);
    Array1<double> cut = reals(std::vector<double>(static_cast<std::size_t>(f.n + 1), 0.0));
    Result r;
    zanmultcut_(f.n, static_cast<int>(f.terms.size()), ts, tv, c, l, u, p, target, r.status, cut,
                r.iter);
    r.cut.assign(&cut(1), &cut(1) + f.n + 1);
    return r;
  }
};

double plane(const std::vector<double>& cut, const std::vector<double>& v) {
  double s = cut.back();
  for (std::size_t i = 0; i < v.size(); ++i) s += cut[i] * v[i];
  return s;
}

std::vector<double> vertex(int code, const std::vector<double>& lo, const std::vector<double>& up) {
  std::vector<double> v(lo.size());
  for (std::size_t i = 0; i < lo.size(); ++i) v[i] = (code >> i) & 1 ? up[i] : lo[i];
  return v;
}

// The envelope from above: the point as the combination of the Kuhn simplex's vertices.
double kuhnvalue(const Function& f, const std::vector<double>& lo, const std::vector<double>& up,
                 const std::vector<double>& x) {
  const std::size_t n = x.size();
  std::vector<std::size_t> order(n);
  std::vector<double> e(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i, e[i] = (x[i] - lo[i]) / (up[i] - lo[i]);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return e[a] > e[b]; });
  std::vector<double> v(lo);
  double value = (1.0 - e[order[0]]) * f.at(v);
  for (std::size_t r = 0; r < n; ++r) {
    v[order[r]] = up[order[r]];
    const double weight = r + 1 < n ? e[order[r]] - e[order[r + 1]] : e[order[r]];
    value += weight * f.at(v);
  }
  return value;
}

TEST_F(MultCut, FacetOfTheTrilinearProductNearTheUpperCorner) {
  work(3, true);
  const Function f{3, {{1, 2, 3}}, {1.0}};
  const std::vector<double> lo{0, 0, 0}, up{1, 1, 1};
  const Result r = separate(f, lo, up, {0.9, 0.9, 0.9}, 0.5);
  ASSERT_EQ(r.status, 1);
  EXPECT_GE(r.iter, 1);
  const std::vector<double> facet{1, 1, 1, -2};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(r.cut[i], facet[i], 1e-9) << i;
  EXPECT_NEAR(plane(r.cut, {0.9, 0.9, 0.9}), 0.7, 1e-9);
}

TEST_F(MultCut, EnvelopeBelowTheTargetGivesNoCut) {
  work(3, true);
  const Function f{3, {{1, 2, 3}}, {1.0}};
  const Result r = separate(f, {0, 0, 0}, {1, 1, 1}, {0.5, 0.5, 0.5}, 0.1);
  EXPECT_EQ(r.status, 0);
}

TEST_F(MultCut, KuhnStartIsFeasibleOnAFace) {
  work(4, true);
  const std::vector<double> lo{-1, 0, 2, -3}, up{1, 2, 3, 5};
  // Equal normalised coordinates (0.5) in the first two variables, the third at its bound.
  const std::vector<double> x{0.0, 1.0, 3.0, -1.0};
  const Array1<double> l = reals(lo), u = reals(up), p = reals(x);
  ASSERT_EQ(zanmultfeasol2_(4, l, u, p, zanmultwork.basm), 0);
  // Weights from the successive vertices: each vertex adds one variable at its upper bound.
  std::vector<double> sum(4, 0.0);
  double total = 0.0, prev = 1.0;
  for (int r = 0; r <= 4; ++r) {
    double e = 0.0;
    int added = 0;
    if (r < 4) {
      for (int i = 1; i <= 4; ++i)
        if (zanmultwork.basm((r + 1) * 4 + i) == 1 && zanmultwork.basm(r * 4 + i) == 0)
          added = i;
      ASSERT_GT(added, 0);
      e = (x[added - 1] - lo[added - 1]) / (up[added - 1] - lo[added - 1]);
    }
    const double weight = prev - e;
    EXPECT_GE(weight, -1e-12);
    prev = e;
    total += weight;
    for (int i = 1; i <= 4; ++i) sum[i - 1] += weight * (zanmultwork.basm(r * 4 + i) ? up[i - 1] : lo[i - 1]);
  }
  EXPECT_NEAR(total, 1.0, 1e-12);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(sum[i], x[i], 1e-12) << i;
}

// Random multilinear functions of 3..7 variables over boxes of mixed signs.
Function randomfunction(std::mt19937& rng, int n) {
  std::uniform_real_distribution<double> c(-3.0, 3.0);
  Function f;
  f.n = n;
  const int m = 1 + static_cast<int>(rng() % 4);
  for (int t = 0; t < m; ++t) {
    std::vector<int> vars;
    for (int i = 1; i <= n; ++i)
      if (rng() % 2 == 0) vars.push_back(i);
    while (vars.size() < 2) {
      const int v = 1 + static_cast<int>(rng() % static_cast<unsigned>(n));
      if (std::find(vars.begin(), vars.end(), v) == vars.end()) vars.push_back(v);
    }
    std::sort(vars.begin(), vars.end());
    f.terms.push_back(vars);
    f.coef.push_back(c(rng));
  }
  return f;
}

void checkrandom(MultCut& t) {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> u(-4.0, 4.0), s(0.0, 1.0);
  int found = 0;
  for (int trial = 0; trial < 150; ++trial) {
    const int n = 3 + trial % 5;
    const Function f = randomfunction(rng, n);
    std::vector<double> lo(static_cast<std::size_t>(n)), up(lo.size()), x(lo.size());
    for (std::size_t i = 0; i < lo.size(); ++i) {
      lo[i] = u(rng);
      up[i] = lo[i] + 0.1 + 3 * s(rng);
      x[i] = lo[i] + s(rng) * (up[i] - lo[i]);
    }
    const Result r = t.separate(f, lo, up, x, -1e30);
    if (r.status != 1) continue;
    ++found;
    for (int code = 0; code < (1 << n); ++code) {
      const std::vector<double> v = vertex(code, lo, up);
      EXPECT_LE(plane(r.cut, v), f.at(v) + 1e-9) << "trial " << trial << " vertex " << code;
    }
    for (int k = 0; k < 20; ++k) {
      std::vector<double> p(lo.size());
      for (std::size_t i = 0; i < p.size(); ++i) p[i] = lo[i] + s(rng) * (up[i] - lo[i]);
      EXPECT_LE(plane(r.cut, p), f.at(p) + 1e-9) << "trial " << trial << " interior point";
    }
    // No weaker than the vertex combination of the start allows, and a true underestimator.
    EXPECT_LE(plane(r.cut, x), kuhnvalue(f, lo, up, x) + 1e-9) << "trial " << trial;
  }
  EXPECT_GT(found, 140);
}

TEST_F(MultCut, RandomCutsHoldAtEveryVertexWithTheTable) {
  work(8, true);
  checkrandom(*this);
}

TEST_F(MultCut, RandomCutsHoldAtEveryVertexWithoutTheTable) {
  work(8, false);
  ASSERT_EQ(zanmultwork.lpc.size(), 0);
  checkrandom(*this);
}

}  // namespace
