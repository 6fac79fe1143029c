// The convexity detector on real models through the front end, inside the solver entry: the
// verdicts of convex models and the shapes that must not pass, the node logic of the simple
// NLP class, the slack relaxation of equality rows, the stored root verdict and the failure
// path; a property test that checks every "convex" verdict on random models of univariate
// terms along random segments of the box, and one that checks it on random quadratic rows
// against the eigenvalues of their matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "detector_harness.h"
#include "newsolver/convexity/zanconvexity.h"
#include "newsolver/core/zanfrontendhooks.h"
#include "newsolver/core/zanmem.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/local/zanlocal.h"

namespace {

using detectorharness::Box;
using detectorharness::inside;
using detectorharness::freshDetector;
using detectorharness::Problem;
using detectorharness::rootVerdict;

struct VerdictCase {
  const char* name;
  const char* model;
  int verdict;
};

// Convex models: a sum of exponentials, logarithms on the right sides, the Euclidean norm,
// a cone whose axis keeps its sign, quadratics and odd powers on a nonnegative box; and no
// nonlinear term at all.
const VerdictCase kConvexCases[] = {
    {"exponentials_over_a_half_plane",
     "VARIABLES x, y;\nEQUATIONS sum;\nLOWER_BOUNDS { x: -5; y: -5; }\n"
     "UPPER_BOUNDS { x: 5; y: 5; }\nsum: x + y >= 1;\nOBJ: minimize exp(x) + exp(y);\n",
     3},
    {"logarithm_at_least_one",
     "POSITIVE_VARIABLES x, y;\nEQUATIONS lg, cap;\nUPPER_BOUNDS { x: 10; y: 10; }\n"
     "lg: log(x) >= 1;\ncap: x + y <= 8;\nOBJ: minimize x - log(y);\n",
     3},
    {"euclidean_norm",
     "VARIABLES x, y;\nEQUATIONS sum;\nLOWER_BOUNDS { x: -5; y: -5; }\n"
     "UPPER_BOUNDS { x: 5; y: 5; }\nsum: x + y >= 1;\nOBJ: minimize (x^2 + y^2)^0.5;\n",
     3},
    {"cone_with_a_nonnegative_axis",
     "VARIABLES x, z;\nEQUATIONS cone;\nLOWER_BOUNDS { x: 1; z: 0; }\n"
     "UPPER_BOUNDS { x: 2; z: 2; }\ncone: x^2 - z^2 <= 0;\nOBJ: minimize z;\n",
     3},
    // Squares alone make a quadratically constrained problem: the convex QCP class, asked
    // before the sums of univariate terms, proves it.
    {"disc_and_quadratic_objective",
     "VARIABLES x, y;\nEQUATIONS disc;\nLOWER_BOUNDS { x: -3; y: -3; }\n"
     "UPPER_BOUNDS { x: 3; y: 3; }\ndisc: x^2 + y^2 <= 2;\n"
     "OBJ: minimize x^2 - 4*x + y^2;\n",
     2},
    // Squares of sums that meet products of their own variables: convex only once they are
    // multiplied out ((x1 + x2 - 1)^2 - x1*x2 and (x1 + x2)^2 - 3*x1*x2 are definite).
    {"square_of_a_sum_against_a_product_in_the_objective",
     "VARIABLES x1, x2, x3;\nEQUATIONS s;\nLOWER_BOUNDS { x1: -10; x2: -10; x3: -10; }\n"
     "UPPER_BOUNDS { x1: 10; x2: 10; x3: 10; }\ns: x1 + x2 + x3 >= 3;\n"
     "OBJ: minimize (x1 + x2 - 1)^2 - x1*x2 + x3^2 + exp(x3);\n",
     3},
    {"square_of_a_sum_against_a_product_in_a_row",
     "VARIABLES x1, x2, x3;\nEQUATIONS r;\nLOWER_BOUNDS { x1: -10; x2: -10; x3: -1; }\n"
     "UPPER_BOUNDS { x1: 10; x2: 10; x3: 1; }\nr: (x1 + x2)^2 - 3*x1*x2 + exp(x3) <= 4;\n"
     "OBJ: minimize x1 - x2 + x3;\n",
     3},
    {"odd_power_on_a_nonnegative_box",
     "VARIABLES x;\nEQUATIONS e;\nLOWER_BOUNDS { x: 0; }\nUPPER_BOUNDS { x: 2; }\n"
     "e: x >= 0.5;\nOBJ: minimize x^3 - x;\n",
     3},
};

// Shapes that must not be proven convex: a double cone, concave square roots, an equality
// through a bounded slack, a nonconvex equality, concave terms on the wrong side, an odd
// power over a sign change, a fractional power over negative arguments, products of
// sign-changing factors.
const VerdictCase kNonconvexCases[] = {
    {"double_cone",
     "VARIABLES x, z;\nEQUATIONS cone;\nLOWER_BOUNDS { x: 1; z: -2; }\n"
     "UPPER_BOUNDS { x: 2; z: 2; }\ncone: x^2 - z^2 <= 0;\nOBJ: minimize z;\n",
     0},
    {"square_roots_of_variables",
     "POSITIVE_VARIABLES x, y;\nEQUATIONS sum;\nUPPER_BOUNDS { x: 1; y: 1; }\n"
     "sum: x + y == 1;\nOBJ: minimize x^0.5 + y^0.5;\n",
     0},
    {"equality_through_a_bounded_slack",
     "VARIABLES x, z;\nEQUATIONS def;\nLOWER_BOUNDS { x: -10; z: 0; }\n"
     "UPPER_BOUNDS { x: 10; z: 1; }\ndef: z - x^2 == -3;\nOBJ: minimize (x - 1)^2;\n",
     0},
    {"circle_equality",
     "VARIABLES x, y;\nEQUATIONS c;\nLOWER_BOUNDS { x: -2; y: -2; }\n"
     "UPPER_BOUNDS { x: 2; y: 2; }\nc: x^2 + y^2 == 1;\nOBJ: minimize x + y;\n",
     0},
    {"exponential_bounded_below",
     "VARIABLES x, y;\nEQUATIONS e;\nLOWER_BOUNDS { x: -2; y: -2; }\n"
     "UPPER_BOUNDS { x: 2; y: 2; }\ne: exp(x) + y >= 2;\nOBJ: minimize x^2 + y^2;\n",
     0},
    {"concave_objective",
     "VARIABLES x, y;\nEQUATIONS e;\nLOWER_BOUNDS { x: -2; y: -2; }\n"
     "UPPER_BOUNDS { x: 2; y: 2; }\ne: x + y <= 1;\nOBJ: minimize y - exp(x);\n",
     0},
    {"logarithm_bounded_above",
     "POSITIVE_VARIABLES x, y;\nEQUATIONS lg, cap;\nUPPER_BOUNDS { x: 10; y: 10; }\n"
     "lg: log(x) <= 1;\ncap: x + y <= 8;\nOBJ: minimize y - x;\n",
     0},
    {"double_well",
     "VARIABLES x;\nLOWER_BOUNDS { x: -2; }\nUPPER_BOUNDS { x: 2; }\n"
     "OBJ: minimize x^4 - 3*x^2 + x;\n",
     0},
    // Multiplied out, these are indefinite: x1^2 + 3 x1x2 + x2^2 and 4 x1x2 + 4 x2^2.
    {"square_of_a_sum_with_a_product_of_the_same_sign",
     "VARIABLES x1, x2, x3;\nEQUATIONS r;\nLOWER_BOUNDS { x1: -10; x2: -10; x3: -1; }\n"
     "UPPER_BOUNDS { x1: 10; x2: 10; x3: 1; }\nr: (x1 + x2)^2 + x1*x2 + exp(x3) <= 4;\n"
     "OBJ: minimize x1 - x2 + x3;\n",
     0},
    {"square_of_a_sum_against_a_negative_square",
     "VARIABLES x1, x2, x3;\nEQUATIONS r;\nLOWER_BOUNDS { x1: 0; x2: 0; x3: -1; }\n"
     "UPPER_BOUNDS { x1: 3; x2: 3; x3: 1; }\nr: (x1 + 2*x2)^2 - x1^2 + x1*x3 + exp(x3) <= 5;\n"
     "OBJ: minimize x1 - x2 + x3;\n",
     0},
    {"cubic_over_a_sign_change",
     "VARIABLES x;\nLOWER_BOUNDS { x: -1; }\nUPPER_BOUNDS { x: 1; }\nOBJ: minimize x^3;\n", 0},
    {"fractional_power_below_zero",
     "VARIABLES x, y;\nEQUATIONS e;\nLOWER_BOUNDS { x: -1; y: -2; }\n"
     "UPPER_BOUNDS { x: 1; y: 2; }\ne: x + y >= 0;\nOBJ: minimize y - x^0.6;\n",
     0},
    {"product_of_sign_changing_factors",
     "VARIABLES x, y;\nEQUATIONS e;\nLOWER_BOUNDS { x: -1; y: -1; }\n"
     "UPPER_BOUNDS { x: 1; y: 1; }\ne: x + y <= 1;\nOBJ: minimize x*y;\n",
     0},
};

class ConvexVerdicts : public ::testing::TestWithParam<VerdictCase> {};
class NonconvexVerdicts : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(ConvexVerdicts, RootVerdict) { EXPECT_EQ(rootVerdict(GetParam().model), GetParam().verdict); }

// "Not proven" or "gave up": never a positive verdict.
TEST_P(NonconvexVerdicts, NeverConvex) { EXPECT_LE(rootVerdict(GetParam().model), 0); }

std::string caseName(const ::testing::TestParamInfo<VerdictCase>& i) { return i.param.name; }

INSTANTIATE_TEST_SUITE_P(Models, ConvexVerdicts, ::testing::ValuesIn(kConvexCases), caseName);
INSTANTIATE_TEST_SUITE_P(Models, NonconvexVerdicts, ::testing::ValuesIn(kNonconvexCases),
                         caseName);

TEST(IsConvex, ModelWithoutNonlinearTermsIsLinearAndBuildsNothing) {
  inside("VARIABLES x, y;\nEQUATIONS e;\nLOWER_BOUNDS { x: 0; y: 0; }\n"
         "UPPER_BOUNDS { x: 3; y: 3; }\ne: x + y <= 2;\nOBJ: minimize -x - 2*y;\n",
         [](Problem& p) {
           EXPECT_EQ(Box(p).ask(0), 1);
           EXPECT_EQ(Box(p).ask(3), 1);
           EXPECT_EQ(zannlpisconvexstruct.ialin.size(), 0);
         });
}

// x^3 in the objective over [-1, 1]: x must stay nonnegative. The root stays unproven and
// keeps the copy; a node box on x >= 0 passes, one reaching below zero does not; a node
// result of 3 is counted but not stored.
TEST(IsConvex, OddPowerSignConditionAtNodes) {
  inside("VARIABLES x;\nLOWER_BOUNDS { x: -1; }\nUPPER_BOUNDS { x: 1; }\n"
         "OBJ: minimize x^3;\n",
         [](Problem& p) {
           Box b(p);
           EXPECT_EQ(b.ask(0), 0);
           EXPECT_EQ(Box(p).set(1, 0, 1).ask(2), 3);
           EXPECT_EQ(Box(p).set(1, -1, 0.5).ask(2), 0);
           EXPECT_EQ(zannlpisconvexstruct.numconvex, 1);
           EXPECT_EQ(zannlpisconvexstruct.isconvex1, 0);
           EXPECT_EQ(Box(p).set(1, 0.5, 0.5).ask(3), 1);  // every nonlinear variable fixed
         });
}

// log(x) <= 1 puts x on the must-fix list: the root is unproven, a box fixing x is convex;
// a root box that fixes x settles the model for good.
TEST(IsConvex, MustFixVariableOfALogarithmBoundedAbove) {
  const char* model =
      "POSITIVE_VARIABLES x, y;\nEQUATIONS lg, cap;\nUPPER_BOUNDS { x: 10; y: 9; }\n"
      "lg: log(x) <= 1;\ncap: x + y <= 8;\nOBJ: minimize y - log(y) - x;\n";
  inside(model, [](Problem& p) {
    const int x = p.xup(1) == 10 ? 1 : 2;
    EXPECT_EQ(Box(p).ask(0), 0);
    EXPECT_EQ(Box(p).set(x, 2, 2).ask(1), 3);
    EXPECT_EQ(Box(p).set(x, 1, 2).ask(1), 0);
    EXPECT_EQ(Box(p).set(x, 2, 2).ask(0), 3);
    EXPECT_EQ(zannlpisconvexstruct.isconvex1, 3);
    EXPECT_EQ(Box(p).ask(4), 3);  // the stored root verdict answers every later request
    EXPECT_EQ(zannlpisconvexstruct.ialin.size(), 0);
  });
}

// x^3 with +1 in one row and -1 in another: x must be zero.
TEST(IsConvex, OddPowerOnBothSidesMustBeZero) {
  inside("VARIABLES x, y;\nEQUATIONS a, b;\nLOWER_BOUNDS { x: -1; y: -1; }\n"
         "UPPER_BOUNDS { x: 1; y: 1; }\na: x^3 + y <= 1;\nb: y - x^3 <= 1;\n"
         "OBJ: minimize y^2;\n",
         [](Problem& p) {
           const int x = 1;
           EXPECT_EQ(Box(p).ask(0), 0);
           EXPECT_EQ(Box(p).set(x, 0, 1).ask(1), 0);
           EXPECT_EQ(Box(p).set(x, 0, 0).ask(1), 3);
         });
}

// 3z - exp(x) == 5 with z nowhere else: relaxed to 3z - exp(x) >= 5 while z is unbounded
// below; with a finite lower bound on z the equality stays and x must be fixed.
TEST(IsConvex, EqualityRelaxedOnlyThroughAFreeSlack) {
  const char* model =
      "VARIABLES x, z;\nEQUATIONS def;\nLOWER_BOUNDS { x: -2; }\n"
      "UPPER_BOUNDS { x: 2; }\ndef: 3*z - exp(x) == 5;\nOBJ: minimize x^2 - x;\n";
  inside(model, [](Problem& p) {
    const int z = p.xlo(1) < -1e20 ? 1 : 2;
    EXPECT_EQ(Box(p).ask(0), 3);
    freshDetector();
    EXPECT_LE(Box(p).set(z, -100, 100).ask(0), 0);
  });
}

// Which side of 3z - exp(x) == 5 the copy frees, read from its upper form after a first
// request below the root (which keeps the copy): z only there frees the upper side (the row
// becomes -3z + exp(x) <= -5), z also in the objective with a negative coefficient frees the
// lower side, and a z bounded in the direction that would restore the equality frees none.
struct SlackCase {
  const char* name;
  const char* objective;
  const char* zbounds;  // extra bounds text for z
  double lr, ur;
};

const SlackCase kSlackCases[] = {
    {"z_nowhere_else_frees_the_upper_side", "x^2 - x", "", -1e51, -5},
    {"z_minimised_against_frees_the_lower_side", "x^2 - z", "", -1e51, 5},
    {"z_bounded_below_keeps_the_equality", "x^2 - x", " z: -100;", 5, 5},
};

class SlackRelaxation : public ::testing::TestWithParam<SlackCase> {};

TEST_P(SlackRelaxation, SideFreed) {
  const SlackCase& c = GetParam();
  const std::string model = std::string("VARIABLES x, z;\nEQUATIONS def;\nLOWER_BOUNDS { x: -2;") +
                            c.zbounds + " }\nUPPER_BOUNDS { x: 2; }\ndef: 3*z - exp(x) == 5;\n" +
                            "OBJ: minimize " + c.objective + ";\n";
  inside(model, [&](Problem& p) {
    EXPECT_EQ(Box(p).ask(1), 0);
    const ZanNlpIsConvex& d = zannlpisconvexstruct;
    ASSERT_GE(d.mlin, 2);
    EXPECT_EQ(d.lr(1), c.lr);
    EXPECT_EQ(d.ur(1), c.ur);
  });
}

INSTANTIATE_TEST_SUITE_P(Rows, SlackRelaxation, ::testing::ValuesIn(kSlackCases),
                         [](const ::testing::TestParamInfo<SlackCase>& i) {
                           return std::string(i.param.name);
                         });

TEST(IsConvex, FailedBuildGivesUpForGood) {
  inside("VARIABLES x;\nLOWER_BOUNDS { x: -1; }\nUPPER_BOUNDS { x: 1; }\n"
         "OBJ: minimize exp(x);\n",
         [](Problem& p) {
           ZanSpace& s = zanspace;
           const auto limit = s.intlengthlimit;
           s.intlengthlimit = 0;
           EXPECT_EQ(Box(p).ask(1), -1);
           s.intlengthlimit = limit;
           EXPECT_EQ(Box(p).ask(2), -1);
           EXPECT_EQ(Box(p).ask(0), -1);
         });
}

TEST(IsConvex, TimeBudget) {
  zanspace.maxtime = 1e51;
  EXPECT_DOUBLE_EQ(zannlpisconvexmaxtime_(500, 8, 12), 5);
  EXPECT_DOUBLE_EQ(zannlpisconvexmaxtime_(3, 5, 5), 1.5);
  EXPECT_DOUBLE_EQ(zannlpisconvexmaxtime_(1e51, 9, 9), 2);
  EXPECT_DOUBLE_EQ(zannlpisconvexmaxtime_(1e51, 99, 3), 10);
  EXPECT_DOUBLE_EQ(zannlpisconvexmaxtime_(1e51, 100, 3), 50);
  EXPECT_GT(zannlpisconvexmaxtime_(1e51, 3, 500), 1e6);
  zanspace.maxtime = 500;
}

// ---- Property test: random models of univariate terms --------------------------------

// One univariate term: its text for variable v and the smallest lower bound its domain
// allows.
struct Shape {
  const char* text;  // with %s for the variable
  double minlo;
};

const Shape kShapes[] = {{"exp(%s)", -3},  {"log(%s)", 0.5},   {"%s^2", -3},
                         {"%s^3", -3},     {"%s^0.5", 0},      {"%s^4", -3},
                         {"%s^(-1)", 0.5}, {"%s^1.5", 0},      {"2^%s", -3}};

std::string termText(const Shape& s, const std::string& v) {
  std::string t = s.text;
  for (std::size_t at; (at = t.find("%s")) != std::string::npos;) t.replace(at, 2, v);
  return t;
}

struct RandomModel {
  std::string text;
};

RandomModel randomModel(std::mt19937& g) {
  std::uniform_int_distribution<int> shape(0, std::size(kShapes) - 1), count(1, 2), side(0, 2);
  std::uniform_int_distribution<int> coef(-3, 3), width(1, 3), rows(0, 2);
  const char* names[] = {"x1", "x2", "x3"};
  double minlo[3] = {-3, -3, -3};
  std::ostringstream body;
  auto sum = [&](int terms) {
    std::ostringstream s;
    for (int t = 0; t < terms; ++t) {
      const int k = shape(g), v = std::uniform_int_distribution<int>(0, 2)(g);
      int c = coef(g);
      if (c == 0) c = 1;
      minlo[v] = std::max(minlo[v], kShapes[k].minlo);
      s << (c < 0 ? " - " : " + ") << std::abs(c) << "*" << termText(kShapes[k], names[v]);
    }
    return s.str();
  };
  const int nrows = rows(g);
  std::ostringstream rowtext;
  for (int r = 0; r < nrows; ++r) {
    const char* op[] = {"<=", ">=", "=="};
    rowtext << "r" << r << ": x1 + x2 + x3" << sum(count(g)) << " " << op[side(g)] << " 2;\n";
  }
  const std::string objective = "OBJ: minimize" + sum(count(g)) + " + x1;\n";
  std::ostringstream m;
  m << "VARIABLES x1, x2, x3;\n";
  if (nrows > 0) {
    m << "EQUATIONS ";
    for (int r = 0; r < nrows; ++r) m << (r ? ", " : "") << "r" << r;
    m << ";\n";
  }
  m << "LOWER_BOUNDS {";
  double lo[3];
  for (int v = 0; v < 3; ++v) {
    const int choice = std::uniform_int_distribution<int>(0, 2)(g);
    lo[v] = std::max(minlo[v], choice == 0 ? -2.0 : (choice == 1 ? 0.0 : 1.0));
    m << " " << names[v] << ": " << lo[v] << ";";
  }
  m << " }\nUPPER_BOUNDS {";
  for (int v = 0; v < 3; ++v) m << " " << names[v] << ": " << lo[v] + width(g) << ";";
  m << " }\n" << rowtext.str() << objective;
  return {m.str()};
}

// f is convex (sign 1) or concave (sign -1) along random segments of the box.
bool curvatureHolds(const std::function<double(const Array1<double>&)>& f, int sign,
                    const Array1<double>& lo, const Array1<double>& up, int n,
                    std::mt19937& g) {
  std::uniform_real_distribution<double> u(0, 1);
  Array1<double> a = searchmodel::zeros(n), b = searchmodel::zeros(n), c = searchmodel::zeros(n);
  for (int trial = 0; trial < 40; ++trial) {
    const double t = u(g);
    for (int i = 1; i <= n; ++i) {
      a(i) = lo(i) + u(g) * (up(i) - lo(i));
      b(i) = lo(i) + u(g) * (up(i) - lo(i));
      c(i) = t * a(i) + (1 - t) * b(i);
    }
    const double fa = f(a), fb = f(b), fc = f(c);
    const double chord = t * fa + (1 - t) * fb;
    const double tol = 1e-7 * (1 + std::fabs(fa) + std::fabs(fb));
    if (sign * (fc - chord) > tol) return false;
  }
  return true;
}

// Whenever the detector says convex at the root, the objective is convex and every row is
// convex on the side that bounds it (concave for a lower side, affine for an equality)
// along random segments of the box.
TEST(IsConvexProperty, EveryConvexVerdictHoldsAlongSegments) {
  std::mt19937 g(20261216);
  int convex = 0;
  for (int trial = 0; trial < 60; ++trial) {
    const RandomModel model = randomModel(g);
    inside(model.text, [&](Problem& p) {
      const int verdict = Box(p).ask(0);
      if (verdict < 2) return;
      ++convex;
      const ZanSpace& s = zanspace;
      const int n = s.norig, m = zannlpcore::s.morig;
      Array1<double> lo = searchmodel::zeros(n), up = searchmodel::zeros(n);
      for (int i = 1; i <= n; ++i) lo(i) = p.xlo(i), up(i) = p.xup(i);
      auto objective = [](const Array1<double>& x) {
        double f = 0;
        zannlpuser7_(x, f);
        return f;
      };
      EXPECT_TRUE(curvatureHolds(objective, 1, lo, up, n, g)) << model.text;
      for (int i = 1; i <= m; ++i) {
        auto row = [i](const Array1<double>& x) {
          double v = 0;
          zannlpevaluatefcopy_(i, x.data(), v);
          return v;
        };
        if (s.ur(i) < 1e20) {
          EXPECT_TRUE(curvatureHolds(row, 1, lo, up, n, g)) << model.text;
        }
        if (s.lr(i) > -1e20) {
          EXPECT_TRUE(curvatureHolds(row, -1, lo, up, n, g)) << model.text;
        }
      }
    });
  }
  EXPECT_GT(convex, 5);  // the draw reaches the convex side often enough to mean something
}


// ---- Property test: random quadratic rows against their eigenvalues --------------------

// Eigenvalues of a symmetric matrix by cyclic Jacobi rotations, independent of the detector.
std::vector<double> jacobiEigenvalues(std::vector<std::vector<double>> a) {
  const std::size_t n = a.size();
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0;
    for (std::size_t p = 0; p < n; ++p)
      for (std::size_t q = p + 1; q < n; ++q) off += a[p][q] * a[p][q];
    if (off < 1e-30) break;
    for (std::size_t p = 0; p < n; ++p)
      for (std::size_t q = p + 1; q < n; ++q) {
        if (std::fabs(a[p][q]) < 1e-300) continue;
        const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), sn = t * c;
        for (std::size_t k = 0; k < n; ++k) {
          const double kp = a[k][p], kq = a[k][q];
          a[k][p] = c * kp - sn * kq, a[k][q] = sn * kp + c * kq;
        }
        for (std::size_t k = 0; k < n; ++k) {
          const double pk = a[p][k], qk = a[q][k];
          a[p][k] = c * pk - sn * qk, a[q][k] = sn * pk + c * qk;
        }
      }
  }
  std::vector<double> w(n);
  for (std::size_t i = 0; i < n; ++i) w[i] = a[i][i];
  std::sort(w.begin(), w.end());
  return w;
}

TEST(IsConvexProperty, JacobiEigenvaluesOfKnownMatrices) {
  // x1^2 + x2^2 + x3^2 + 2 x1x2 + 2 x2x3 - 2 x1x3: eigenvalues -1, 2, 2.
  const std::vector<double> w =
      jacobiEigenvalues({{1, 1, -1}, {1, 1, 1}, {-1, 1, 1}});
  ASSERT_EQ(w.size(), 3U);
  EXPECT_NEAR(w[0], -1, 1e-12);
  EXPECT_NEAR(w[1], 2, 1e-12);
  EXPECT_NEAR(w[2], 2, 1e-12);
  const std::vector<double> d = jacobiEigenvalues({{3, 0}, {0, -2}});
  EXPECT_NEAR(d[0], -2, 1e-15);
  EXPECT_NEAR(d[1], 3, 1e-15);
}

constexpr int kQv = 3;  // variables of the quadratic parts (few, so that terms meet)
using Matrix = std::vector<std::vector<double>>;

// A quadratic function as text with its matrix Q (f = x'Qx + linear terms).
struct QuadText {
  std::string text;
  Matrix q = Matrix(kQv, std::vector<double>(kQv, 0.0));
  bool expansion = false;  // holds a square or product of a linear expression
};

std::string var(int i) { return "x" + std::to_string(i + 1); }

// a*xi + b*xj as text.
std::string pair(int a, int i, int b, int j) {
  std::ostringstream s;
  s << a << "*" << var(i) << (b < 0 ? " - " : " + ") << std::abs(b) << "*" << var(j);
  return s.str();
}

void addOuter(Matrix& q, double c, const double* u, const double* v) {
  for (int r = 0; r < kQv; ++r)
    for (int t = 0; t < kQv; ++t) q[r][t] += 0.5 * c * (u[r] * v[t] + v[r] * u[t]);
}

// One random quadratic term of sign-skewed coefficient: squares, cross products, the same
// product written in both orders, squares of linear expressions (with and without a
// constant), an original variable times a linear expression, a product of two expressions.
void randomQuadTerm(std::mt19937& g, QuadText& f, int sign) {
  std::uniform_int_distribution<int> kind(0, 6), vi(0, kQv - 1), coef(-2, 3), small(-2, 2);
  auto nonzero = [&](std::uniform_int_distribution<int>& d) {
    int c = d(g);
    return c == 0 ? 1 : c;
  };
  const int c = sign * nonzero(coef);
  int i = vi(g), j = vi(g);
  while (j == i) j = vi(g);
  std::ostringstream t;
  t << (c < 0 ? " - " : " + ") << std::abs(c) << "*";
  double u[kQv] = {}, v[kQv] = {};
  switch (kind(g)) {
    case 0:
      t << var(i) << "^2";
      f.q[i][i] += c;
      break;
    case 1:
      t << var(i) << "*" << var(j);
      f.q[i][j] += 0.5 * c, f.q[j][i] += 0.5 * c;
      break;
    case 2: {
      const int c2 = sign * nonzero(small);
      t << var(i) << "*" << var(j) << (c2 < 0 ? " - " : " + ") << std::abs(c2) << "*" << var(j)
        << "*" << var(i);
      f.q[i][j] += 0.5 * (c + c2), f.q[j][i] += 0.5 * (c + c2);
      break;
    }
    case 3:
    case 4: {
      const int a = nonzero(small), b = nonzero(small);
      const bool constant = kind(g) < 3;
      t << "(" << pair(a, i, b, j) << (constant ? " + 1" : "") << ")^2";
      u[i] = a, u[j] = b;
      addOuter(f.q, c, u, u);
      f.expansion = true;
      break;
    }
    case 5: {
      const int k = vi(g), b = nonzero(small);
      t << var(k) << "*(" << pair(1, i, b, j) << ")";
      u[k] = 1, v[i] = 1, v[j] = b;
      addOuter(f.q, c, u, v);
      f.expansion = true;
      break;
    }
    case 6: {
      int k = vi(g), l = vi(g);
      while (l == k) l = vi(g);
      t << "(" << pair(1, i, 1, j) << ")*(" << pair(1, k, -1, l) << ")";
      u[i] += 1, u[j] += 1, v[k] += 1, v[l] -= 1;
      addOuter(f.q, c, u, v);
      f.expansion = true;
      break;
    }
  }
  f.text += t.str();
}


struct QuadRow {
  QuadText f;
  bool lower;  // f + linear >= rhs; otherwise <= rhs
};

struct QuadModel {
  std::string text;
  QuadText objective;
  std::vector<QuadRow> rows;
  double lo[kQv], up[kQv];
};

// Up to two one-sided quadratic rows (a row bounded below draws its terms negated, so both
// sides reach convex shapes), a quadratic objective and an exponential row in a variable of
// its own, which takes the model out of the quadratic class. Bounds across zero or of one
// sign, each upper bound distinct so the variables can be found in problem order.
QuadModel randomQuadModel(std::mt19937& g) {
  std::uniform_int_distribution<int> count(1, 3), nrows(0, 2), coin(0, 1), pick(0, 3);
  QuadModel m;
  const double los[] = {-2, 0, 1, -3};
  const double widths[] = {4, 3, 2, 2};
  for (int i = 0; i < kQv; ++i) {
    const int b = pick(g);
    m.lo[i] = los[b], m.up[i] = los[b] + widths[b] + 0.125 * (i + 1);
  }
  // Half the functions carry a diagonal ballast of squares, which makes convex ones common
  // and gives the other terms squares of the same variables to meet.
  std::uniform_int_distribution<int> ballast(0, 3);
  auto quad = [&](int sign) {
    QuadText f;
    const int terms = count(g);
    for (int t = 0; t < terms; ++t) randomQuadTerm(g, f, sign);
    const int w = ballast(g);
    for (int i = 0; i < kQv && w >= 2; ++i) {
      f.text += (sign > 0 ? " + " : " - ") + std::to_string(2 * (w - 1)) + "*" + var(i) + "^2";
      f.q[i][i] += sign * 2 * (w - 1);
    }
    return f;
  };
  const int r = nrows(g);
  std::ostringstream eqs;
  for (int k = 0; k < r; ++k) {
    QuadRow row;
    row.lower = coin(g) == 1;
    row.f = quad(row.lower ? -1 : 1);
    eqs << "r" << k << ":" << row.f.text << " + x1 - x2 " << (row.lower ? ">= -6" : "<= 6")
        << ";\n";
    m.rows.push_back(row);
  }
  m.objective = quad(1);
  std::ostringstream t;
  t << "VARIABLES";
  for (int i = 0; i < kQv; ++i) t << " " << var(i) << ",";
  t << " xe;\nEQUATIONS ";
  for (int k = 0; k < r; ++k) t << "r" << k << ", ";
  t << "ex;\nLOWER_BOUNDS {";
  for (int i = 0; i < kQv; ++i) t << " " << var(i) << ": " << m.lo[i] << ";";
  t << " xe: -1; }\nUPPER_BOUNDS {";
  for (int i = 0; i < kQv; ++i) t << " " << var(i) << ": " << m.up[i] << ";";
  t << " xe: 1; }\n" << eqs.str() << "ex: exp(xe) - x3 <= 5;\n";
  t << "OBJ: minimize" << m.objective.text << " + x1 + xe;\n";
  m.text = t.str();
  return m;
}

double smallestEigenvalue(const Matrix& q, double scale) {
  Matrix a = q;
  for (auto& r : a)
    for (double& x : r) x *= scale;
  return jacobiEigenvalues(a).front();
}

// The Hessian the model's evaluation gives, by second differences (exact for a quadratic),
// in the order of the quadratic variables; f takes a point in problem order.
Matrix evaluatedHalfHessian(const std::function<double(const Array1<double>&)>& f,
                            const Array1<double>& base, const int* where) {
  Matrix h(kQv, std::vector<double>(kQv, 0.0));
  Array1<double> x = base;
  auto at = [&](int i, double di, int j, double dj) {
    x = base;
    x(where[i]) += di;
    x(where[j]) += dj;
    return f(x);
  };
  const double f0 = f(base);
  for (int i = 0; i < kQv; ++i)
    for (int j = 0; j < kQv; ++j)
      h[i][j] = 0.5 * (at(i, 1, j, 1) - at(i, 1, j, 0) - at(i, 0, j, 1) + f0);
  return h;
}

// Whenever the detector says convex at the root, the matrix of every row's quadratic part,
// taken as the row's side asks (negated for a row bounded below), and of the objective has
// no negative eigenvalue, by the test's own eigenvalue routine. The matrices the test reads
// off the model text are first checked against the model's own evaluation.
TEST(IsConvexProperty, ConvexVerdictsOnQuadraticRowsAgreeWithEigenvalues) {
  std::mt19937 g(1216);
  int convex = 0, expanded = 0, psdall = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const QuadModel model = randomQuadModel(g);
    inside(model.text, [&](Problem& p) {
      int where[kQv];
      for (int i = 0; i < kQv; ++i) {
        where[i] = 0;
        for (int k = 1; k <= p.n; ++k)
          if (p.xup(k) == model.up[i] && p.xlo(k) == model.lo[i]) where[i] = k;
        ASSERT_NE(where[i], 0) << model.text;
      }
      const int n = zanspace.norig;
      Array1<double> base = searchmodel::zeros(n);
      for (int k = 1; k <= n; ++k) base(k) = 0.5 * (p.xlo(k) + p.xup(k));
      auto objective = [](const Array1<double>& x) {
        double f = 0;
        zannlpuser7_(x, f);
        return f;
      };
      auto same = [&](const Matrix& a, const Matrix& b) {
        for (int i = 0; i < kQv; ++i)
          for (int j = 0; j < kQv; ++j)
            if (std::fabs(a[i][j] - b[i][j]) > 1e-6) return false;
        return true;
      };
      ASSERT_TRUE(same(evaluatedHalfHessian(objective, base, where), model.objective.q))
          << model.text;
      for (std::size_t r = 0; r < model.rows.size(); ++r) {
        const int i = static_cast<int>(r) + 1;
        auto row = [i](const Array1<double>& x) {
          double v = 0;
          zannlpevaluatefcopy_(i, x.data(), v);
          return v;
        };
        ASSERT_TRUE(same(evaluatedHalfHessian(row, base, where), model.rows[r].f.q))
            << model.text;
      }
      bool psd = smallestEigenvalue(model.objective.q, 1) > -1e-9;
      for (const QuadRow& r : model.rows)
        psd = psd && smallestEigenvalue(r.f.q, r.lower ? -1 : 1) > -1e-9;
      bool withexpansion = model.objective.expansion;
      for (const QuadRow& r : model.rows) withexpansion = withexpansion || r.f.expansion;
      if (psd) ++psdall;
      const int verdict = Box(p).ask(0);
      if (verdict < 2) return;
      ++convex;
      if (withexpansion) ++expanded;
      EXPECT_GT(smallestEigenvalue(model.objective.q, 1), -1e-7) << model.text;
      for (const QuadRow& r : model.rows)
        EXPECT_GT(smallestEigenvalue(r.f.q, r.lower ? -1 : 1), -1e-7) << model.text;
    });
  }
  std::cout << "quadratic property: " << convex << " convex verdicts (" << expanded
            << " through expansions) of " << psdall << " convex models\n";
  // The draw must reach convex verdicts, many of them through expanded terms; and the
  // expansion lets the proof see most of the convex models, not just stay silent.
  EXPECT_GT(convex, 30);
  EXPECT_GT(expanded, 15);
  EXPECT_GE(4 * convex, 3 * psdall);
}

}  // namespace
