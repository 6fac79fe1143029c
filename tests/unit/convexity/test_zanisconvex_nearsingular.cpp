// Convex verdicts on nearly singular quadratic forms: random forms V*diag(lambda)*V' of two or
// three variables with one eigenvalue close to zero (of either sign), on random boxes from
// size 1 to 1e5, as the objective of a quadratic program, as a row bounded above, and next to
// an exponential term (the standard proof). Every positive verdict must be true on the box:
// the form's second difference d'Qd between points of the box (corners included) may not fall
// below what the absolute tolerance allows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../../e2e/e2e_files.h"
#include "detector_harness.h"
#include "newsolver/convexity/zanconvexity.h"
#include "newsolver/core/zanspace.h"

namespace {

using detectorharness::Box;
using detectorharness::inside;
using detectorharness::Problem;

const char* const kVar[] = {"x1", "x2", "x3"};

struct NearForm {
  int m = 2;
  double Q[3][3] = {};
  double lo[3] = {}, up[3] = {};
  double lambda = 0;  // the eigenvalue near zero
  std::string text;
};

std::string number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// The form's terms as the model writes them.
std::string formText(const NearForm& f) {
  std::ostringstream s;
  for (int i = 0; i < f.m; ++i)
    for (int j = i; j < f.m; ++j) {
      const double a = i == j ? f.Q[i][i] : 2 * f.Q[i][j];
      if (a == 0) continue;
      s << (a < 0 ? " - " : " + ") << number(std::fabs(a)) << "*" << kVar[i];
      s << (i == j ? "^2" : std::string("*") + kVar[j]);
    }
  return s.str();
}

// A random orthonormal basis of R^m (rotations), or the identity (a diagonal form).
void basis(int m, std::mt19937& g, double V[3][3]) {
  std::uniform_real_distribution<double> angle(0, 6.283185307179586);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) V[i][j] = i == j ? 1 : 0;
  if (g() % 4 == 0) return;
  const int turns = m == 2 ? 1 : 3;
  for (int t = 0; t < turns; ++t) {
    const int a = t % m, b = (t + 1) % m;
    const double c = std::cos(angle(g)), s = std::sin(angle(g));
    for (int i = 0; i < m; ++i) {
      const double va = V[i][a], vb = V[i][b];
      V[i][a] = c * va - s * vb, V[i][b] = s * va + c * vb;
    }
  }
}

NearForm randomForm(std::mt19937& g, int variant) {
  std::uniform_real_distribution<double> u(0, 1);
  NearForm f;
  f.m = 2 + static_cast<int>(g() % 2);
  double V[3][3];
  basis(f.m, g, V);
  // One eigenvalue of size 1e-12..1e-9 and either sign, the others 0.5..3.
  const double size = std::pow(10.0, -12 + 3 * u(g));
  f.lambda = u(g) < 0.6 ? -size : size;
  double lam[3] = {f.lambda, 0.5 + 2.5 * u(g), 0.5 + 2.5 * u(g)};
  for (int i = 0; i < f.m; ++i)
    for (int j = 0; j < f.m; ++j) {
      double q = 0;
      for (int k = 0; k < f.m; ++k) q += V[i][k] * lam[k] * V[j][k];
      f.Q[i][j] = q;
    }
  for (int i = 0; i < f.m; ++i)
    for (int j = i + 1; j < f.m; ++j) f.Q[j][i] = f.Q[i][j];
  // Boxes from about 1 to 1e5, across zero or off to one side.
  const double reach = std::pow(10.0, 5 * u(g));
  for (int i = 0; i < f.m; ++i) {
    f.lo[i] = std::round(-reach * u(g)), f.up[i] = std::round(reach * u(g)) + 1;
  }
  std::ostringstream t;
  t << "VARIABLES " << kVar[0];
  for (int i = 1; i < f.m; ++i) t << ", " << kVar[i];
  if (variant == 2) t << ", z";
  t << ";\nLOWER_BOUNDS {";
  for (int i = 0; i < f.m; ++i) t << " " << kVar[i] << ": " << number(f.lo[i]) << ";";
  if (variant == 2) t << " z: 0;";
  t << " }\nUPPER_BOUNDS {";
  for (int i = 0; i < f.m; ++i) t << " " << kVar[i] << ": " << number(f.up[i]) << ";";
  if (variant == 2) t << " z: 1;";
  t << " }\n";
  if (variant == 1) {
    t << "EQUATIONS c;\nc:" << formText(f) << " <= 1e12;\nOBJ: minimize x1 + x2;\n";
  } else {
    t << "OBJ: minimize" << formText(f) << (variant == 2 ? " + exp(z)" : "") << ";\n";
  }
  f.text = t.str();
  return f;
}

// d'Qd in extended precision.
long double second(const NearForm& f, const long double* d) {
  long double v = 0;
  for (int i = 0; i < f.m; ++i)
    for (int j = 0; j < f.m; ++j) v += static_cast<long double>(f.Q[i][j]) * d[i] * d[j];
  return v;
}

// The least second difference over pairs of corners and of random points of the box.
long double leastSecond(const NearForm& f, std::mt19937& g) {
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<std::vector<long double>> pts;
  for (int c = 0; c < (1 << f.m); ++c) {
    std::vector<long double> p(3, 0);
    for (int i = 0; i < f.m; ++i) p[i] = (c >> i) & 1 ? f.up[i] : f.lo[i];
    pts.push_back(p);
  }
  for (int k = 0; k < 20; ++k) {
    std::vector<long double> p(3, 0);
    for (int i = 0; i < f.m; ++i) p[i] = f.lo[i] + u(g) * (f.up[i] - f.lo[i]);
    pts.push_back(p);
  }
  long double least = 0;
  for (std::size_t a = 0; a < pts.size(); ++a)
    for (std::size_t b = a + 1; b < pts.size(); ++b) {
      long double d[3];
      for (int i = 0; i < 3; ++i) d[i] = pts[a][i] - pts[b][i];
      least = std::min(least, second(f, d));
    }
  return least;
}

// x^2 + 2.0000000002*x*y + y^2 (eigenvalue -1e-10): on [-1e5, 1e5]^2 the form falls to -2,
// on [-10, 10]^2 only to -2e-8, within the tolerance.
TEST(NearSingularForms, TheBoxDecides) {
  const std::string wide =
      e2e::slurp(std::filesystem::path(ZANTRO_MODELS) / "qcp_nearsingular.zan");
  ASSERT_NE(wide.find("1e5"), std::string::npos);
  std::string narrow = wide;
  for (std::size_t at; (at = narrow.find("1e5")) != std::string::npos;) narrow.replace(at, 3, "10");
  EXPECT_LT(detectorharness::rootVerdict(wide), 2);
  EXPECT_EQ(detectorharness::rootVerdict(narrow), 2);
}

TEST(NearSingularForms, EveryConvexVerdictHoldsOnTheBox) {
  std::mt19937 g(20261218);
  int convex = 0, refused = 0, wrongsized = 0;
  for (int k = 0; k < 240; ++k) {
    const int variant = k % 3;
    const NearForm f = randomForm(g, variant);
    int r = -99;
    double epsa = 0;
    inside(f.text, [&](Problem& p) {
      r = Box(p).ask(0);
      epsa = zanspace.epsa;
    });
    // Twice the box's reach bounds a difference of its points: the second difference
    // may fall below zero by the tolerance four times over at most.
    double reach2 = 0;
    for (int i = 0; i < f.m; ++i) reach2 += std::max(f.lo[i] * f.lo[i], f.up[i] * f.up[i]);
    const bool matters = f.lambda < 0 && -f.lambda * reach2 > epsa;
    if (matters) ++wrongsized;
    if (r < 2) {
      if (f.lambda < 0) ++refused;
      continue;
    }
    ++convex;
    EXPECT_GE(leastSecond(f, g), -4.0L * epsa - 1e-9L) << f.text;
  }
  // Both verdicts, and forms whose small negative eigenvalue matters on their box.
  EXPECT_GT(convex, 30);
  EXPECT_GT(refused, 30);
  EXPECT_GT(wrongsized, 30);
}

}  // namespace
