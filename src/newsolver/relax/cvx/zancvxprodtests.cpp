// Convexity and concavity of a product of univariate factors over a box, from the curvature,
// sign and exponent of each factor. Positive factors whose logarithms are convex multiply to a
// convex product; powers with nonnegative exponents summing to at most 1 multiply to a concave
// one; x^a*y^b with a > 0 > b and a + b >= 1 is convex where both factors keep their signs.
#include <algorithm>

#include "newsolver/relax/cvx/zancvx.h"

namespace {

int curvature(int kind, double p, double xl, double xu) {
  int code = -2;
  zancvxisconvex_(kind, p, xl, xu, code);
  return code;
}

int sign(int kind, double p, double xl, double xu) {
  if (kind == 2) return 1;
  int code = 0;
  zancvxispositive_(kind, p, xl, xu, code);
  return code;
}

bool logKind(int k) { return k == 1 || k == 3; }

// The gate both two-factor tests apply: powers of known curvature, logarithm powers that are
// concave or (negative exponent beyond 1) convex, and any exponential.
bool gate(int kind, double p, double xl, double xu) {
  if (kind == 1) {
    const int c = curvature(1, p, xl, xu);
    return c == 0 || c == 1 || c == 2;
  }
  if (kind == 3) return (p > 0 && p <= 1.00000001) || (p < 0 && xl > 1);
  return kind == 2;
}

bool mixedSumAtLeastOne(double p1, double p2) { return p1 * p2 < 0 && p1 + p2 >= 0.99999999; }

}  // namespace

void zancvxpccnd_(int n, const Array1<int>& kinds, const Array1<double>& ps, int& ok) {
  ok = 1;
  double sum = 0;
  for (int i = 1; i <= n - 1; ++i) {
    sum += ps(i);
    if (kinds(i) == 2 || ps(i) < 0 || ps(i) >= 1 || sum > 1 + 1e-8) {
      ok = 0;
      return;
    }
  }
}

void zancvxpcvnd_(int n, const Array1<int>& kinds, const Array1<double>& ps,
                  const Array1<double>& xl, const Array1<double>& xu, int& ok) {
  const int m = n - 1;
  ok = 1;
  if (m <= 0) return;
  bool allExp = true;
  double M = ps(1), sum = 0;
  for (int i = 1; i <= m; ++i) {
    allExp = allExp && kinds(i) == 2;
    M = std::max(M, ps(i));
    sum += ps(i);
  }
  if (allExp) return;
  int positive = 0;
  for (int i = 1; i <= m; ++i) {
    if (curvature(kinds(i), ps(i), xl(i), xu(i)) != 1) {
      ok = 0;
      return;
    }
    if (M >= 0 && ps(i) > 0) {
      if (positive != 0 || kinds(i) == 3) {
        ok = 0;
        return;
      }
      positive = i;
    }
  }
  if (positive != 0 && kinds(positive) == 1 && sum < 0.99999999) ok = 0;
}

void zancvxpconv2d_(int k1, int k2, double p1, double p2, double xl1, double xu1, double xl2,
                    double xu2, int& ok) {
  ok = 0;
  if (!gate(k1, p1, xl1, xu1) || !gate(k2, p2, xl2, xu2)) return;
  const int s1 = sign(k1, p1, xl1, xu1), s2 = sign(k2, p2, xl2, xu2);
  const bool sameSign = (s1 == 1 && s2 == 1) || (s1 == -1 && s2 == -1);
  if (k1 == 1 && k2 == 1 && (mixedSumAtLeastOne(p1, p2) || (p1 < 0 && p2 < 0)) && sameSign)
    ok = 1;
  else if (k1 == 2 && k2 == 2)
    ok = 1;
  else if (k1 == 2 && logKind(k2) && s2 == 1 && p2 < 0)
    ok = 1;
  else if (logKind(k1) && k2 == 2 && s1 == 1 && p1 < 0)
    ok = 1;
  else if (logKind(k1) && logKind(k2) && p1 < 0 && p2 < 0 && s1 == 1 && s2 == 1)
    ok = 1;
  else if (((k1 == 1 && k2 == 3 && p2 < 0) || (k1 == 3 && k2 == 1 && p1 < 0)) &&
           mixedSumAtLeastOne(p1, p2) && s1 == 1 && s2 == 1)
    ok = 1;
}

void zancvxpconc2d_(int k1, int k2, double p1, double p2, double xl1, double xu1, double xl2,
                    double xu2, int& ok) {
  ok = 0;
  if (!gate(k1, p1, xl1, xu1) || !gate(k2, p2, xl2, xu2)) return;
  // Curvature codes: kind 3 is concave for 0 < p <= 1, convex otherwise past the gate; an
  // exponential is convex.
  const auto code = [](int k, double p, double l, double u) {
    if (k == 1) return curvature(1, p, l, u);
    if (k == 3) return p > 0 ? 2 : 1;
    return 1;
  };
  const int c1 = code(k1, p1, xl1, xu1), c2 = code(k2, p2, xl2, xu2);
  const int s1 = sign(k1, p1, xl1, xu1), s2 = sign(k2, p2, xl2, xu2);
  const bool exps = (p1 < 0 && p2 < 0) || mixedSumAtLeastOne(p1, p2);
  if (k1 == 2 && k2 == 1 && c2 == 2 && p2 < 0)
    ok = 1;
  else if (k1 == 1 && k2 == 2 && c1 == 2 && p1 < 0)
    ok = 1;
  else if (logKind(k1) && logKind(k2) && c1 == 2 && c2 == 2 && s1 == 1 && s2 == 1 &&
           p1 + p2 <= 1.00000001)
    ok = 1;
  else if (logKind(k1) && k2 == 1 && s1 == 1 && s2 == -1 && exps)
    ok = 1;
  else if (k1 == 1 && logKind(k2) && s1 == -1 && s2 == 1 && exps)
    ok = 1;
}
