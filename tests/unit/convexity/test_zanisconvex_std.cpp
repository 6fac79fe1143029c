// The standard NLP proof on real models through the front end: classic convex compositions
// and their nonconvex look-alikes, the rewrites that let the rules see through chains, the
// quadratic forms of products and squares, products and perspectives; and a property test
// that checks every convex verdict on random compositions by midpoint convexity on a grid.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "../search/model_harness.h"
#include "newsolver/convexity/zanconvexity.h"
#include "newsolver/core/zanfrontendhooks.h"
#include "newsolver/core/zanproblem.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/local/zanlocal.h"

namespace {

using searchmodel::Problem;

const std::string kQuiet = "OPTIONS { prlevel: 0; summary: 0; results: 0; times: 0; }\n";

void fresh() {
  zannlpisconvexfree_();
  zaniscvxreset_();
}

void inside(const std::string& model, const std::function<void(Problem&)>& body) {
  ASSERT_TRUE(searchmodel::runinside(kQuiet + model, [&](Problem& p) {
    fresh();
    body(p);
    fresh();
  }));
}

int ask(const Problem& p, int level) {
  Array1<double> lo(p.xlo), up(p.xup);
  return zannlpisconvexbox_(lo, up, p.n, level);
}

// A model of two or three variables on the given bounds with one optional row.
std::string model(const char* bounds, const char* row, const char* objective) {
  std::ostringstream m;
  m << "VARIABLES x, y, z;\n";
  if (*row != '\0') m << "EQUATIONS r;\n";
  m << bounds << "\n";
  if (*row != '\0') m << "r: " << row << ";\n";
  m << "OBJ: minimize " << objective << ";\n";
  return m.str();
}

constexpr char kPositive[] =
    "LOWER_BOUNDS { x: 0.5; y: 0.5; z: 0.5; }\nUPPER_BOUNDS { x: 3; y: 3; z: 3; }";
constexpr char kAcross[] =
    "LOWER_BOUNDS { x: -2; y: -2; z: -2; }\nUPPER_BOUNDS { x: 2; y: 2; z: 2; }";

struct Case {
  const char* name;
  const char* bounds;
  const char* row;
  const char* objective;
  int verdict;  // 3 proven convex; 0 not proven
};

const Case kCases[] = {
    // Compositions the rules prove.
    {"exp_of_a_square", kAcross, "", "exp(x^2) + y + z", 3},
    {"minus_log", kPositive, "x + y + z >= 2", "-log(x) + y*log(y) + z", 3},
    {"x_log_x", kPositive, "x + y <= 2", "x*log(x) - y + z", 3},
    {"log_x_times_x", kPositive, "x + y <= 2", "log(x)*x - y + z", 3},
    {"euclidean_norm_of_shifted_point", kAcross, "", "((x - 1)^2 + y^2)^0.5 + exp(z)", 3},
    {"ratio_square_over_positive", kPositive, "", "x^2/y + z", 3},
    {"exp_of_a_norm", kAcross, "", "exp((x^2 + y^2)^0.5) + z", 3},
    {"norm_in_an_upper_row", kAcross, "(x^2 + y^2 + z^2)^0.5 + exp(x) <= 3", "z", 3},
    {"linear_plus_exp_inside_exp", kAcross, "", "exp(x + exp(y)) + z", 3},
    {"relative_entropy", kPositive, "", "x*log(x/y) + z", 3},
    {"perspective_of_exp", kPositive, "", "z*exp(x/z) + y", 3},
    {"x_log_of_twice_x", kPositive, "", "(x + y)*log(2*x + 2*y) + z", 3},
    {"concave_row_bounded_below", kPositive, "log(x) + y^0.5 - x*log(x) >= -4", "x + y + z", 3},
    {"psd_pair_in_a_row", kAcross, "x^2 + x*y + y^2 <= 4", "x + exp(z)", 3},
    {"psd_pair_objective", kAcross, "", "x^2 + x*y + y^2 + exp(z)", 3},
    {"psd_triple", kAcross, "x^2 + y^2 + z^2 + x*y + y*z <= 4", "x + exp(z)", 3},
    {"root_of_psd_form", kAcross, "", "(x^2 + x*y + y^2)^0.5 + exp(z)", 3},
    // Look-alikes and shapes the rules must not prove.
    {"cube_across_zero", kAcross, "", "exp(x^3) + y + z", 0},
    {"bilinear_product", kAcross, "", "x*y + z^2", 0},
    {"square_root_of_a_variable", kPositive, "", "x^0.5 + y*log(y) + z", 0},
    {"x_log_x_bounded_below", kPositive, "x*log(x) >= -0.2", "x + y + z", 0},
    {"minus_x_log_x", kPositive, "", "-x*log(x) + y + z", 0},
    {"ratio_over_a_sign_change", kAcross, "", "x^2/y + z", 0},
    {"perspective_with_negative_scale", kAcross, "", "x*exp(y/x) + z", 0},
    {"x_log_shifted_x", kPositive, "", "(x + 1)*log(2*x) + y + z", 0},
    {"inverse_powers_squared_bounded_below", kPositive, "(x^(-1) + y^(-1))^2 >= 1",
     "x + y + z*log(z)", 0},
    {"norm_with_a_negative_constant", kAcross, "", "(x^2 + y^2 - 1)^0.5 + exp(z)", 0},
    {"root_of_form_with_linear_entry", kAcross, "", "(x^2 + x*y + y^2 + x)^0.5 + exp(z)", 0},
    {"indefinite_pair", kAcross, "x^2 + 3*x*y + y^2 <= 4", "x + exp(z)", 0},
    {"triple_with_doubled_products", kAcross, "x^2 + y^2 + z^2 + 2*x*y + 2*y*z <= 4",
     "x + exp(z)", 0},
    {"nonlinear_equality", kPositive, "x*log(x) + y == 1", "x + y + z", 0},
    // Convex, but no rule proves a logarithm of a convex sum: the proof stays silent.
    {"log_of_a_sum_of_exponentials", kAcross, "", "log(exp(x) + exp(y)) + z", 0},
    // Rewrites: a chain through an even power is |x|, log(exp(.)) and (exp(.))^q are linear
    // in the exponent, 2^log(x) is a power of x.
    {"root_of_a_square_is_abs", kAcross, "", "(x^2)^0.5 + exp(y) + z", 3},
    {"log_of_exp_of_a_square", kAcross, "", "log(exp(x^2)) + y + z", 3},
    {"root_of_an_exponential", kAcross, "", "(exp(x))^0.5 + y + z", 3},
    {"two_to_the_log", kPositive, "", "-2^(log(x)) + y + z", 3},
};

class StdVerdict : public ::testing::TestWithParam<Case> {};

TEST_P(StdVerdict, AtTheRoot) {
  const Case& c = GetParam();
  inside(model(c.bounds, c.row, c.objective), [&](Problem& p) {
    const int v = ask(p, 0);
    if (c.verdict == 3) {
      EXPECT_EQ(v, 3);
    } else {
      EXPECT_LE(v, 0);
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Models, StdVerdict, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return std::string(i.param.name);
                         });

// x*y with y fixed by the box is linear; with y free it is not. A node box that keeps x*log(x)
// nonnegative passes where the root does not.
TEST(StdNlp, FixedFactorAndNodeBoxes) {
  inside(model(kAcross, "", "x*y + exp(z)"), [](Problem& p) {
    EXPECT_EQ(ask(p, 1), 0);
    Array1<double> lo(p.xlo), up(p.xup);
    lo(2) = up(2) = 1.5;
    EXPECT_EQ(zannlpisconvexbox_(lo, up, p.n, 2), 3);
    EXPECT_EQ(zannlpisconvexstruct.isconvex1, 0);  // a node verdict is not stored
  });
  inside(model(kAcross, "", "z*exp(x/z) + y"), [](Problem& p) {
    EXPECT_EQ(ask(p, 0), 0);
    Array1<double> lo(p.xlo), up(p.xup);
    lo(3) = 0.5;
    EXPECT_EQ(zannlpisconvexbox_(lo, up, p.n, 3), 3);
    lo(3) = -0.5;
    EXPECT_EQ(zannlpisconvexbox_(lo, up, p.n, 3), 0);
  });
}

// Every nonlinear variable fixed: linear.
TEST(StdNlp, AllNonlinearVariablesFixedIsLinear) {
  inside(model(kPositive, "", "x*log(x) + y"), [](Problem& p) {
    Array1<double> lo(p.xlo), up(p.xup);
    lo(1) = up(1) = 2;
    EXPECT_EQ(zannlpisconvexbox_(lo, up, p.n, 1), 1);
  });
}

// ---- Property test: random compositions over random boxes -------------------------------

struct Gen {
  std::mt19937& g;
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(g); }

  std::string var() { return std::string(1, "xyz"[pick(3)]); }
  std::string affine() {
    switch (pick(3)) {
      case 0: return var();
      case 1: return "(" + var() + " + " + var() + ")";
      default: return "(2*" + var() + " - " + var() + " + 1)";
    }
  }
  std::string expr(int depth) {
    if (depth == 0) return affine();
    const std::string a = "(" + expr(depth - 1) + ")";
    switch (pick(11)) {
      case 0: return "exp(" + a + ")";
      case 1: return "log(" + a + ")";
      case 2: return a + "^2";
      case 3: return a + "^3";
      case 4: return a + "^0.5";
      case 5: return a + "^1.5";
      case 6: return "(" + a + "^2 + " + var() + "^2)^0.5";
      case 7: return a + "*(" + expr(depth - 1) + ")";
      case 8: return var() + "*log(" + var() + ")";
      case 9: return a + "^2/" + var();
      default: return var() + "*exp(" + var() + "/" + var() + ")";
    }
  }
  std::string sum() {
    std::string s;
    for (int t = 0, n = 1 + pick(2); t < n; ++t) {
      const int c = 1 + pick(3);
      s += (pick(3) == 0 ? " - " : " + ") + std::to_string(c) + "*" + expr(1 + pick(2));
    }
    return s;
  }
};

// f at a, b and their midpoint, where all three are finite: the midpoint is not above the
// chord (sign 1) or not below it (sign -1), on the grid points of the box.
bool midpointsHold(const std::function<double(const Array1<double>&)>& f, int sign,
                   const Array1<double>& lo, const Array1<double>& up, int n, std::mt19937& g) {
  constexpr int kGrid = 4;
  std::uniform_int_distribution<int> node(0, kGrid);
  Array1<double> a = searchmodel::zeros(n), b = searchmodel::zeros(n), c = searchmodel::zeros(n);
  for (int trial = 0; trial < 60; ++trial) {
    for (int i = 1; i <= n; ++i) {
      a(i) = lo(i) + (up(i) - lo(i)) * node(g) / kGrid;
      b(i) = lo(i) + (up(i) - lo(i)) * node(g) / kGrid;
      c(i) = 0.5 * (a(i) + b(i));
    }
    const double fa = f(a), fb = f(b), fc = f(c);
    if (!std::isfinite(fa) || !std::isfinite(fb) || !std::isfinite(fc)) continue;
    if (std::fabs(fa) > 1e8 || std::fabs(fb) > 1e8) continue;
    const double tol = 1e-7 * (1 + std::fabs(fa) + std::fabs(fb));
    if (sign * (fc - 0.5 * (fa + fb)) > tol) return false;
  }
  return true;
}

TEST(StdNlpProperty, ConvexVerdictsHoldAtMidpoints) {
  std::mt19937 g(40);
  Gen gen{g};
  int proven = 0;
  const double lows[] = {-2, -0.5, 0.2, 1};
  const double widths[] = {0.5, 1.5, 3};
  for (int trial = 0; trial < 300; ++trial) {
    std::ostringstream m;
    m << "VARIABLES x, y, z;\n";
    const bool row = gen.pick(2) == 0;
    if (row) m << "EQUATIONS r;\n";
    double lo[3], up[3];
    m << "LOWER_BOUNDS {";
    for (int v = 0; v < 3; ++v) {
      lo[v] = lows[gen.pick(4)];
      up[v] = lo[v] + widths[gen.pick(3)];
      m << " " << "xyz"[v] << ": " << lo[v] << ";";
    }
    m << " }\nUPPER_BOUNDS {";
    for (int v = 0; v < 3; ++v) m << " " << "xyz"[v] << ": " << up[v] << ";";
    m << " }\n";
    if (row) m << "r: x" << gen.sum() << (gen.pick(2) == 0 ? " <= 40" : " >= -40") << ";\n";
    m << "OBJ: minimize z" << gen.sum() << ";\n";
    const std::string text = m.str();
    inside(text, [&](Problem& p) {
      if (ask(p, 0) != 3) return;
      ++proven;
      const ZanSpace& s = zanspace;
      const int n = s.norig, rows = zannlpcore::s.morig;
      Array1<double> l = searchmodel::zeros(n), u = searchmodel::zeros(n);
      for (int i = 1; i <= n; ++i) l(i) = p.xlo(i), u(i) = p.xup(i);
      auto objective = [](const Array1<double>& x) {
        double f = 0;
        zannlpuser7_(x, f);
        return f;
      };
      EXPECT_TRUE(midpointsHold(objective, 1, l, u, n, g)) << text;
      for (int i = 1; i <= rows; ++i) {
        auto f = [i](const Array1<double>& x) {
          double v = 0;
          zannlpevaluatefcopy_(i, x.data(), v);
          return v;
        };
        if (s.ur(i) < 1e20) {
          EXPECT_TRUE(midpointsHold(f, 1, l, u, n, g)) << text;
        }
        if (s.lr(i) > -1e20) {
          EXPECT_TRUE(midpointsHold(f, -1, l, u, n, g)) << text;
        }
      }
    });
  }
  EXPECT_GT(proven, 20) << proven;  // enough convex verdicts to mean something
}

}  // namespace
