// The convex QCP class of the detector on real models through the front end: root verdicts
// of convex and nonconvex quadratic models, the domination and cone rules, the expansion of
// intermediates, the stored blocks and good fixing sets at nodes; and a property test that
// checks every "convex QCP" verdict on random quadratic models against the functions
// themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "detector_harness.h"
#include "newsolver/convexity/zanconvexity.h"

namespace {

using detectorharness::Box;
using detectorharness::inside;
using detectorharness::Problem;
using detectorharness::rootVerdict;

std::string box3(double lo, double up) {
  std::ostringstream s;
  s << "VARIABLES x1, x2, x3;\nLOWER_BOUNDS { x1: " << lo << "; x2: " << lo << "; x3: " << lo
    << "; }\nUPPER_BOUNDS { x1: " << up << "; x2: " << up << "; x3: " << up << "; }\n";
  return s.str();
}

struct VerdictCase {
  const char* name;
  std::string model;
  bool convex;  // a verdict of 2 expected; otherwise never a positive one
};

const std::string kTwo =
    "VARIABLES x, y;\nLOWER_BOUNDS { x: -5; y: -5; }\nUPPER_BOUNDS { x: 5; y: 5; }\n";

const VerdictCase kCases[] = {
    {"sum_of_squares_over_a_half_plane",
     kTwo + "EQUATIONS sum;\nsum: x + y >= 1;\nOBJ: minimize x^2 + y^2;\n", true},
    {"dominated_product_in_the_objective",
     kTwo + "EQUATIONS sum;\nsum: x + y >= 1;\nOBJ: minimize x^2 + x*y + y^2;\n", true},
    {"indefinite_objective",
     kTwo + "EQUATIONS sum;\nsum: x + y >= 1;\nOBJ: minimize x^2 - 3*x*y + y^2;\n", false},
    {"product_dominated_at_the_limit",
     kTwo + "EQUATIONS sum;\nsum: x + y >= 1;\nOBJ: minimize x^2 - 2*x*y + y^2;\n", true},
    {"product_beyond_the_limit",
     kTwo + "EQUATIONS sum;\nsum: x + y >= 1;\nOBJ: minimize x^2 - 2.1*x*y + y^2;\n", false},
    {"products_only", kTwo + "EQUATIONS sum;\nsum: x + y >= 1;\nOBJ: minimize x*y;\n", false},
    {"outside_of_a_disc",
     kTwo + "EQUATIONS c;\nc: x^2 + y^2 >= 1;\nOBJ: minimize x + y;\n", false},
    {"disc_and_quadratic_objective",
     kTwo + "EQUATIONS c;\nc: x^2 + y^2 + x*y <= 2;\nOBJ: minimize x^2 - x + y^2;\n", true},
    // A cone row is convex only while its axis keeps one sign over the root box.
    {"cone_with_a_nonnegative_axis",
     box3(0, 4) + "EQUATIONS c;\nc: -x1^2 + x2^2 + x3^2 <= 0;\nOBJ: minimize x1 + x2*x2 + x3;\n",
     true},
    {"double_cone",
     box3(-4, 4) + "EQUATIONS c;\nc: -x1^2 + x2^2 + x3^2 <= 0;\nOBJ: minimize x1 + x2*x2 + x3;\n",
     false},
    {"cone_with_a_positive_side",
     box3(0, 4) + "EQUATIONS c;\nc: -x1^2 + x2^2 + x3^2 <= 0.5;\nOBJ: minimize x1 + x2*x2;\n",
     false},
    {"cone_as_objective",
     box3(0, 4) + "EQUATIONS c;\nc: x1 + x2 >= 1;\nOBJ: minimize -x1^2 + x2^2 + x3^2;\n",
     false},
    // Pairwise domination holds but the matrix has eigenvalues 2, 2 and -1.
    {"indefinite_three_by_three",
     box3(-2, 2) + "EQUATIONS c;\n"
                   "c: x1^2 + x2^2 + x3^2 + 2*x1*x2 + 2*x2*x3 - 2*x1*x3 <= 4;\n"
                   "OBJ: minimize x1 + x2 + x3;\n",
     false},
    {"definite_three_by_three",
     box3(-2, 2) + "EQUATIONS c;\nc: x1^2 + x2^2 + x3^2 + x1*x2 + x2*x3 <= 4;\n"
                   "OBJ: minimize x1 + x2 + x3;\n",
     true},
    // Squares and products of linear expressions reach the detector through intermediates.
    {"square_of_a_sum", box3(-3, 3) + "EQUATIONS c;\nc: (x1 + 2*x2)^2 + x3^2 <= 5;\n"
                                      "OBJ: minimize x1 - x3;\n",
     true},
    {"difference_of_squares_that_cancel",
     box3(-3, 3) + "EQUATIONS c;\nc: x1^2 - 2*x1*x2 + x2^2 - (x1 - x2)^2 + x3^2 <= 1;\n"
                   "OBJ: minimize x1 + x2 - x3;\n",
     true},
    {"product_of_sums",
     box3(-3, 3) + "EQUATIONS c;\nc: (x1 + x2)*(x1 - x2) <= 1;\nOBJ: minimize x1 + x3;\n",
     false},
    {"square_against_a_negative_square_of_the_same_variable",
     box3(-3, 3) + "EQUATIONS c;\nc: (x1 + 2*x2)^2 - x1^2 <= 5;\nOBJ: minimize x1 + x3;\n",
     false},
};

class QcpVerdicts : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(QcpVerdicts, RootVerdict) {
  const int r = rootVerdict(GetParam().model);
  if (GetParam().convex) EXPECT_EQ(r, 2);
  else EXPECT_LE(r, 0);
}

INSTANTIATE_TEST_SUITE_P(Models, QcpVerdicts, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<VerdictCase>& i) {
                           return std::string(i.param.name);
                         });

// The problem-order index of the variable whose box is [lo, up].
int indexOf(const Problem& p, double lo, double up) {
  for (int k = 1; k <= p.n; ++k)
    if (p.xlo(k) == lo && p.xup(k) == up) return k;
  ADD_FAILURE() << "no variable on [" << lo << ", " << up << "]";
  return 1;
}

// The indefinite 3x3 row: the root stores one block of three variables with one negative
// eigenvalue; a node that fixes no block variable fails the pre-check, a node that fixes x1
// leaves eigenvalues 2, 0, 0 and is convex and recorded, a later node fixing x1 and x2 is
// answered from the good set.
TEST(QcpNodes, BlockWithOneNegativeEigenvalue) {
  inside(box3(-2, 2) + "EQUATIONS c;\n"
                       "c: x1^2 + x2^2 + x3^2 + 2*x1*x2 + 2*x2*x3 - 2*x1*x3 <= 4;\n"
                       "OBJ: minimize x1 + x2 + x3;\n",
         [](Problem& p) {
           const ZanNlpIsConvex& d = zannlpisconvexstruct;
           EXPECT_EQ(Box(p).ask(0), 0);
           ASSERT_EQ(d.nquad, 1);
           EXPECT_EQ(d.qdnsize(1), 3);
           EXPECT_EQ(d.negqd(1), 1);
           EXPECT_EQ(d.typ2, 1);
           const double before = d.time2;
           EXPECT_EQ(Box(p).ask(1), 0);  // nothing fixed
           EXPECT_EQ(d.time2, before);
           EXPECT_EQ(Box(p).fix(1).ask(2), 2);  // any one variable removes the negative one
           EXPECT_EQ(d.numgood, 1);
           EXPECT_EQ(Box(p).fix(1).fix(2).ask(3), 2);
           EXPECT_EQ(d.numgood, 1);
           EXPECT_EQ(Box(p).fix(1).fix(2).fix(3).ask(3), 1);  // every nonlinear variable fixed
         });
}

// x^2 + y^2 >= 1 has must-fix variables x and y, the only free ones: the test gives up.
// With a third variable in a convex objective it stays unproven at the root, and a node that
// fixes x and y is linear in what is left.
TEST(QcpNodes, MustFixVariablesOfARowBoundedBelow) {
  EXPECT_EQ(rootVerdict(kTwo + "EQUATIONS c;\nc: x^2 + y^2 >= 1;\nOBJ: minimize x + y;\n"), -1);
  inside("VARIABLES x1, x2, x3;\nLOWER_BOUNDS { x1: -2; x2: -3; x3: -4; }\n"
         "UPPER_BOUNDS { x1: 2; x2: 3; x3: 4; }\nEQUATIONS c;\nc: x1^2 + x2^2 >= 1;\n"
         "OBJ: minimize x3^2 + x1*x3;\n",
         [](Problem& p) {
           const int x1 = indexOf(p, -2, 2), x2 = indexOf(p, -3, 3);
           EXPECT_EQ(Box(p).ask(0), 0);
           EXPECT_EQ(zannlpisconvexstruct.typ1, 1);
           EXPECT_EQ(Box(p).fix(x1).ask(1), 0);
           EXPECT_EQ(Box(p).fix(x1).fix(x2).ask(2), 2);
         });
}

// ---- Property test: random quadratic models ----------------------------------------------

// A quadratic function of x1..x3: q(x) = x'Qx + c'x, Q symmetric.
struct Quad {
  double Q[3][3] = {};
  double c[3] = {};
  double at(const double* x) const {
    double v = 0;
    for (int i = 0; i < 3; ++i) {
      v += c[i] * x[i];
      for (int j = 0; j < 3; ++j) v += Q[i][j] * x[i] * x[j];
    }
    return v;
  }
};

struct Row {
  Quad q;
  int sense = 0;  // q <= rhs (0) or q >= rhs (1)
  double rhs = 0;
};

struct RandomQcp {
  std::string text;
  Quad obj;
  std::vector<Row> rows;
  double lo[3], up[3];
};

const char* const kVar[] = {"x1", "x2", "x3"};

// Random quadratic text with its function: squares, products, linear terms and now and then
// the square of a sum or the product of two sums, which the front end passes through
// intermediates.
std::string randomQuad(std::mt19937& g, Quad& q, bool cone) {
  std::uniform_int_distribution<int> coef(-2, 3), pick(0, 2), coin(0, 3);
  std::ostringstream s;
  auto add = [&](double a, const std::string& t) { s << (a < 0 ? " - " : " + ") << std::fabs(a) << "*" << t; };
  if (cone) {
    const int k = pick(g);
    for (int i = 0; i < 3; ++i) {
      const double a = i == k ? -1 : 1;
      q.Q[i][i] += a;
      add(a, std::string(kVar[i]) + "^2");
    }
    return s.str();
  }
  for (int i = 0; i < 3; ++i) {
    const int a = coef(g);
    if (a != 0) q.Q[i][i] += a, add(a, std::string(kVar[i]) + "^2");
    const int b = coef(g) - 1;
    if (b != 0 && coin(g) == 0) q.c[i] += b, add(b, kVar[i]);
  }
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j) {
      const int b = coin(g) == 0 ? coef(g) : 0;
      if (b != 0) q.Q[i][j] += b / 2.0, q.Q[j][i] += b / 2.0, add(b, std::string(kVar[i]) + "*" + kVar[j]);
    }
  if (coin(g) == 0) {  // a*(xi + 2 xj)^2
    const int i = pick(g), j = (i + 1) % 3, a = coef(g);
    if (a != 0) {
      const double u[3] = {i == 0 ? 1.0 : (j == 0 ? 2.0 : 0.0), i == 1 ? 1.0 : (j == 1 ? 2.0 : 0.0),
                           i == 2 ? 1.0 : (j == 2 ? 2.0 : 0.0)};
      for (int r = 0; r < 3; ++r)
        for (int t = 0; t < 3; ++t) q.Q[r][t] += a * u[r] * u[t];
      add(a, "(" + std::string(kVar[i]) + " + 2*" + kVar[j] + ")^2");
    }
  }
  if (coin(g) == 0) {  // a*(xi + xj)*(xi - xk)
    const int i = pick(g), j = (i + 1) % 3, k = (i + 2) % 3, a = coef(g);
    if (a != 0) {
      double u[3] = {0, 0, 0}, v[3] = {0, 0, 0};
      u[i] = 1, u[j] = 1, v[i] = 1, v[k] = -1;
      for (int r = 0; r < 3; ++r)
        for (int t = 0; t < 3; ++t) q.Q[r][t] += a * (u[r] * v[t] + v[r] * u[t]) / 2;
      add(a, "(" + std::string(kVar[i]) + " + " + kVar[j] + ")*(" + kVar[i] + " - " + kVar[k] + ")");
    }
  }
  if (s.str().empty()) q.Q[0][0] += 1, add(1, "x1^2");
  return s.str();
}

RandomQcp randomQcp(std::mt19937& g) {
  RandomQcp m;
  std::uniform_real_distribution<double> low(-3, 1), wide(0.5, 4);
  std::uniform_int_distribution<int> nrows(0, 2), coin(0, 2);
  for (int i = 0; i < 3; ++i) m.lo[i] = std::round(4 * low(g)) / 4, m.up[i] = m.lo[i] + std::round(4 * wide(g)) / 4;
  std::ostringstream t;
  t << "VARIABLES x1, x2, x3;\nLOWER_BOUNDS {";
  for (int i = 0; i < 3; ++i) t << " " << kVar[i] << ": " << m.lo[i] << ";";
  t << " }\nUPPER_BOUNDS {";
  for (int i = 0; i < 3; ++i) t << " " << kVar[i] << ": " << m.up[i] << ";";
  t << " }\n";
  const int r = nrows(g);
  std::ostringstream eqs;
  for (int k = 0; k < r; ++k) {
    Row row;
    const bool cone = coin(g) == 0;
    const std::string lhs = randomQuad(g, row.q, cone);
    row.sense = cone ? 0 : coin(g) == 0;
    row.rhs = cone ? 0 : 1 + coin(g);
    eqs << "r" << k << ": " << lhs << (row.sense == 0 ? " <= " : " >= ") << row.rhs << ";\n";
    m.rows.push_back(row);
  }
  if (r > 0) {
    t << "EQUATIONS";
    for (int k = 0; k < r; ++k) t << (k ? ", r" : " r") << k;
    t << ";\n" << eqs.str();
  }
  t << "OBJ: minimize" << randomQuad(g, m.obj, false) << ";\n";
  m.text = t.str();
  return m;
}

// The objective is convex along random segments of the box and the feasible set of every
// row contains the midpoints of its feasible point pairs.
void checkConvex(const RandomQcp& m, std::mt19937& g) {
  std::uniform_real_distribution<double> u(0, 1);
  auto point = [&](double* x) {
    for (int i = 0; i < 3; ++i) x[i] = m.lo[i] + u(g) * (m.up[i] - m.lo[i]);
  };
  for (int k = 0; k < 60; ++k) {
    double p[3], q[3], mid[3];
    point(p), point(q);
    for (int i = 0; i < 3; ++i) mid[i] = 0.5 * (p[i] + q[i]);
    const double fp = m.obj.at(p), fq = m.obj.at(q);
    ASSERT_LE(m.obj.at(mid), 0.5 * (fp + fq) + 1e-7 * (1 + std::fabs(fp) + std::fabs(fq)))
        << m.text;
  }
  for (const Row& r : m.rows) {
    auto feasible = [&](const double* x, double tol) {
      const double v = r.q.at(x);
      return r.sense == 0 ? v <= r.rhs + tol : v >= r.rhs - tol;
    };
    std::vector<std::vector<double>> in;
    for (int k = 0; k < 400 && in.size() < 40; ++k) {
      double x[3];
      point(x);
      if (feasible(x, 0)) in.push_back({x[0], x[1], x[2]});
    }
    for (std::size_t a = 0; a + 1 < in.size(); ++a) {
      double mid[3];
      for (int i = 0; i < 3; ++i) mid[i] = 0.5 * (in[a][i] + in[a + 1][i]);
      ASSERT_TRUE(feasible(mid, 1e-7)) << m.text;
    }
  }
}

TEST(QcpProperty, EveryConvexVerdictHoldsOnTheFunctions) {
  std::mt19937 g(20261216);
  int convex = 0, tried = 0;
  for (int k = 0; k < 300; ++k) {
    const RandomQcp m = randomQcp(g);
    int r = -99;
    inside(m.text, [&](Problem& p) { r = Box(p).ask(0); });
    ++tried;
    if (r != 2) continue;
    ++convex;
    checkConvex(m, g);
  }
  // The generator must reach both verdicts, or the test proves little.
  EXPECT_GT(convex, 20);
  EXPECT_LT(convex, tried - 20);
}

}  // namespace
