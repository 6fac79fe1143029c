// The convexity detector on real models through the front end, inside the solver entry: the
// verdicts of convex models and the shapes that must not pass, the node logic of the simple
// NLP class, the slack relaxation of equality rows, the stored root verdict and the failure
// path; and a property test that checks every "convex" verdict on random models of univariate
// terms along random segments of the box.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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

}  // namespace
