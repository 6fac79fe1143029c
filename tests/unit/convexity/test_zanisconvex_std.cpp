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
constexpr char kNegativeX[] =
    "LOWER_BOUNDS { x: -3; y: 0.5; z: 0.5; }\nUPPER_BOUNDS { x: -0.5; y: 3; z: 3; }";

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
    {"two_to_the_log", kPositive, "", "-2^(log(x)) + y + z", 3},    // Products of more than two factors and powers of products: convex where each factor
    // keeps its sign and the exponents allow it.
    {"inverse_of_three_factors", kPositive, "", "(x*y*z)^(-1)", 3},
    {"one_over_three_factors", kPositive, "", "1/(x*y*z)", 3},
    {"geometric_mean_of_three", kPositive, "", "-(x*y*z)^0.3333333333", 3},
    {"cube_over_a_product", kPositive, "", "x^3/(y*z)", 3},
    {"exp_over_a_product", kPositive, "", "exp(x)/(y*z)", 3},
    {"inverse_square_of_a_product", kPositive, "", "(x*y)^(-2) + z", 3},
    {"root_of_a_product", kPositive, "", "-(x*y)^0.5 + z", 3},
    // ... and the look-alikes that are not convex, or not over this box.
    {"three_factors", kPositive, "", "x*y*z", 0},
    {"square_over_a_product", kPositive, "", "x^2/(y*z)", 0},
    {"square_of_a_product", kPositive, "", "(x*y)^2 + z", 0},
    {"geometric_mean_is_concave", kPositive, "", "(x*y*z)^0.3333333333", 0},
    {"inverse_of_three_across_zero", kAcross, "", "(x*y*z)^(-1)", 0},
    {"geometric_mean_across_zero", kAcross, "", "-(x*y*z)^0.3333333333", 0},
    {"inverse_of_three_with_a_negative_factor", kNegativeX, "", "(x*y*z)^(-1)", 0},
    {"cube_over_a_product_with_a_negative_factor", kNegativeX, "", "x^3/(y*z)", 0},
    // (x^2)^0.5 is |x| and (x^2)^1.5 is |x|^3, not x and x^3, where x is negative.
    {"root_of_a_squared_product_with_a_negative_factor", kNegativeX, "",
     "-((x*x)*y)^0.5 + z", 0},
    {"abs_cube_over_a_variable_with_a_negative_base", kNegativeX, "", "-(x^2)^1.5/y + z", 0},
    {"inverse_root_of_a_square_over_a_square", kPositive, "", "(x^(-2)/(y*y))^0.5 + z", 3},
    {"inverse_of_a_product_across_zero", kAcross, "", "(x*y)^(-1) + z", 0},
    // Quadratic blocks: each connected component of the form is tested on its own.
    {"psd_pair_and_a_square", kAcross, "x^2 + y^2 + z^2 + 2*x*y <= 4", "x + exp(z)", 3},
    {"psd_pair_and_a_negative_square", kAcross, "x^2 + y^2 - z^2 + x*y <= 4", "x + exp(z)", 0},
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

// A fixed factor scales the other factor: x*log(y) with x fixed at 1 is concave, with x
// fixed at -1 convex; only a fixed factor times a linear one is linear.
TEST(StdNlp, ProductWithAFixedFactorScalesTheOther) {
  constexpr char kSigned[] =
      "LOWER_BOUNDS { x: -3; y: 0.5; z: 0.5; }\nUPPER_BOUNDS { x: 3; y: 3; z: 3; }";
  inside(model(kSigned, "", "x*log(y) + exp(z)"), [](Problem& p) {
    EXPECT_EQ(ask(p, 0), 0);
    Array1<double> lo(p.xlo), up(p.xup);
    lo(1) = up(1) = 1;
    EXPECT_EQ(zannlpisconvexbox_(lo, up, p.n, 1), 0);
    lo(1) = up(1) = -1;
    EXPECT_EQ(zannlpisconvexbox_(lo, up, p.n, 1), 3);
    lo(1) = -3, up(1) = 3;
    lo(3) = up(3) = 1;  // z fixed changes nothing for the product
    EXPECT_EQ(zannlpisconvexbox_(lo, up, p.n, 1), 0);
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

// What the first request learns answers the requests below it: a product of two variables
// needs one factor fixed, an odd power across zero needs its variable on one side of zero,
// and a box that is not inside the judged one is proven from scratch.
TEST(StdNlp, NodeRequestsReuseTheJudgement) {
  inside(model(kAcross, "", "x^3 + x*y + exp(z)"), [](Problem& p) {
    EXPECT_EQ(ask(p, 1), 0);
    Array1<double> lo(p.xlo), up(p.xup);
    lo(1) = 0;                      // x >= 0, y free: the product still spoils the objective
    EXPECT_EQ(zannlpisconvexbox_(lo, up, p.n, 2), 0);
    lo(2) = up(2) = 1;              // y fixed: x*y is linear
    EXPECT_EQ(zannlpisconvexbox_(lo, up, p.n, 2), 3);
    lo(1) = -1e-9;                  // a bound within 1e-8 of zero meets the sign condition
    EXPECT_EQ(zannlpisconvexbox_(lo, up, p.n, 2), 3);
    lo(1) = -0.5;                   // x^3 across zero is not convex
    EXPECT_EQ(zannlpisconvexbox_(lo, up, p.n, 2), 0);
  });
  // -x^3 asks for x <= 0.
  inside(model(kAcross, "", "-x^3 + x*y + exp(z)"), [](Problem& p) {
    EXPECT_EQ(ask(p, 1), 0);
    Array1<double> lo(p.xlo), up(p.xup);
    lo(2) = up(2) = 1;
    lo(1) = 0.5;
    EXPECT_EQ(zannlpisconvexbox_(lo, up, p.n, 2), 0);
    lo(1) = -2, up(1) = 0;
    EXPECT_EQ(zannlpisconvexbox_(lo, up, p.n, 2), 3);
  });
}

// x^3 proven over a nonnegative root box says nothing about a box that reaches below zero.
TEST(StdNlp, BoxOutsideTheJudgedOneIsProvenAfresh) {
  constexpr char kHalf[] =
      "LOWER_BOUNDS { x: 0; y: -2; z: -2; }\nUPPER_BOUNDS { x: 2; y: 2; z: 2; }";
  inside(model(kHalf, "", "x^3 + x*y + exp(z)"), [](Problem& p) {
    EXPECT_EQ(ask(p, 1), 0);
    Array1<double> lo(p.xlo), up(p.xup);
    lo(2) = up(2) = 1;
    EXPECT_EQ(zannlpisconvexbox_(lo, up, p.n, 2), 3);
    lo(1) = -1;
    EXPECT_EQ(zannlpisconvexbox_(lo, up, p.n, 2), 0);
    lo(1) = 0, up(1) = 5;  // wider above, still nonnegative: proven from scratch
    EXPECT_EQ(zannlpisconvexbox_(lo, up, p.n, 2), 3);
  });
}

// A request at the root keeps what it proves: the node below it needs only the product's
// factor fixed; a later node outside that root box is proven from scratch.
TEST(StdNlp, RootRequestsTightenTheJudgement) {
  inside(model(kAcross, "", "x^3 + x*y + exp(z)"), [](Problem& p) {
    EXPECT_EQ(ask(p, 0), 0);
    Array1<double> lo(p.xlo), up(p.xup);
    lo(1) = 0;
    EXPECT_EQ(zannlpisconvexbox_(lo, up, p.n, 0), 0);
    EXPECT_EQ(zannlpisconvexstruct.isconvex1, 0);
    lo(2) = up(2) = 1;
    EXPECT_EQ(zannlpisconvexbox_(lo, up, p.n, 1), 3);
    lo(1) = -1;
    EXPECT_EQ(zannlpisconvexbox_(lo, up, p.n, 1), 0);
  });
}

// Needed nonnegative in one place and nonpositive in another: x must be fixed.
TEST(StdNlp, BothSignsAskForAFixedVariable) {
  inside(model(kAcross, "x^3 + exp(y) <= 4", "-x^3 + exp(y)*exp(z)"), [](Problem& p) {
    EXPECT_EQ(ask(p, 1), 0);
    Array1<double> lo(p.xlo), up(p.xup);
    lo(1) = 0;
    EXPECT_EQ(zannlpisconvexbox_(lo, up, p.n, 2), 0);
    lo(1) = -2, up(1) = 0;
    EXPECT_EQ(zannlpisconvexbox_(lo, up, p.n, 2), 0);
    lo(1) = up(1) = 1;
    EXPECT_EQ(zannlpisconvexbox_(lo, up, p.n, 2), 3);
  });
}

// When the entries that only fixing can mend hold every free nonlinear variable, the proof
// gives up for good at the first request. (Each model holds a product and a power or a
// logarithm, the terms that send it to this proof.)
struct GiveUpCase {
  const char* name;
  const char* bounds;
  const char* row;
  const char* objective;
};

const GiveUpCase kGiveUps[] = {
    {"product_of_the_only_nonlinear_variables", kAcross, "", "x*y + exp(x) + z"},
    {"nonlinear_equality", kPositive, "x*log(x) + y == 1", "x + y + z"},
    {"concave_objective", kPositive, "", "log(x) + x*exp(x) + y + z"},
    {"odd_power_needed_of_both_signs", kAcross, "x^3 + y <= 4", "-x^3 + x*exp(x) + z"},
};

class StdGiveUp : public ::testing::TestWithParam<GiveUpCase> {};

TEST_P(StdGiveUp, AtTheFirstRequest) {
  const GiveUpCase& c = GetParam();
  inside(model(c.bounds, c.row, c.objective), [&](Problem& p) {
    EXPECT_EQ(ask(p, 0), -1);
    EXPECT_EQ(zannlpisconvexstruct.isconvex1, -1);
    Array1<double> lo(p.xlo), up(p.xup);
    lo(1) = up(1) = 1;
    EXPECT_EQ(zannlpisconvexbox_(lo, up, p.n, 3), -1);  // the answer stays
  });
}

INSTANTIATE_TEST_SUITE_P(Models, StdGiveUp, ::testing::ValuesIn(kGiveUps),
                         [](const ::testing::TestParamInfo<GiveUpCase>& i) {
                           return std::string(i.param.name);
                         });

// With free nonlinear variables left over, an entry that only fixing can mend does not end
// the detection.
TEST(StdNlp, MustFixShortOfEveryVariableKeepsAsking) {
  inside(model(kAcross, "", "x*y + exp(z)"), [](Problem& p) {
    EXPECT_EQ(ask(p, 0), 0);
    EXPECT_EQ(zannlpisconvexstruct.isconvex1, 0);
    EXPECT_EQ(zannlpisconvexstruct.tconc, 2);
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
  std::string power() {
    static const char* const kPowers[] = {"(-1)", "(-0.5)", "(-2)", "0.3333333333", "0.5",
                                          "2", "3", "1.5"};
    return kPowers[pick(8)];
  }
  // Norms and powers of sums of powers: (x^q + y^q)^e.
  std::string norm() {
    static const char* const kInner[] = {"2", "3", "4", "0.5"};
    static const char* const kOuter[] = {"0.5", "0.3333333333", "0.25", "1", "2"};
    const std::string q = kInner[pick(4)];
    return "(" + var() + "^" + q + " + " + var() + "^" + q + ")^" + kOuter[pick(5)];
  }
  std::string expr(int depth) {
    if (depth == 0) return affine();
    const std::string a = "(" + expr(depth - 1) + ")";
    switch (pick(18)) {
      case 17: return "(" + var() + "^2)^" + power() + "/" + var();
      case 11: return "(" + var() + "*" + var() + "*" + var() + ")^" + power();
      case 12: return var() + "^" + power() + "/(" + var() + "*" + var() + ")";
      case 13: return "exp(" + var() + ")/(" + var() + "*" + var() + ")";
      case 14: return "(" + a + "*" + var() + ")^" + power();
      case 15: return norm();
      case 16: return "exp(" + var() + ")*" + var() + "^" + power() + "*" + var() + "^" + power();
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

// The objective convex and every row convex on its bounded side over the box of the
// original variables lo/up, checked at midpoints of grid points.
void holdsOver(const Array1<double>& lo, const Array1<double>& up, const std::string& text,
               std::mt19937& g) {
  const ZanSpace& s = zanspace;
  const int n = s.norig, rows = zannlpcore::s.morig;
  Array1<double> l = searchmodel::zeros(n), u = searchmodel::zeros(n);
  for (int i = 1; i <= n; ++i) l(i) = lo(i), u(i) = up(i);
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
}

TEST(StdNlpProperty, ConvexVerdictsHoldAtMidpoints) {
  std::mt19937 g(40);
  Gen gen{g};
  int proven = 0, nodes = 0;
  const double lows[] = {-2, -0.5, 0.2, 1};
  const double widths[] = {0.5, 1.5, 3};
  for (int trial = 0; trial < 600; ++trial) {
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
      // The domains of the model's functions can leave no point in the box (log(y) with y
      // below zero); every verdict on an empty box holds.
      for (int i = 1; i <= 3; ++i)
        if (p.xlo(i) > p.xup(i)) return;
      const int root = ask(p, 0);
      if (root == 3) {
        ++proven;
        holdsOver(p.xlo, p.xup, text, g);
        return;
      }
      if (root != 0) return;
      // Node boxes below the root: halves of ranges and fixed variables.
      for (int b = 0; b < 4; ++b) {
        Array1<double> nlo(p.xlo), nup(p.xup);
        for (int i = 1; i <= 3; ++i) {
          const double mid = 0.5 * (nlo(i) + nup(i));
          switch (gen.pick(4)) {
            case 1: nup(i) = mid; break;
            case 2: nlo(i) = mid; break;
            case 3: nlo(i) = nup(i) = gen.pick(2) == 0 ? nlo(i) : mid; break;
            default: break;
          }
        }
        if (zannlpisconvexbox_(nlo, nup, p.n, 1) != 3) continue;
        ++nodes;
        holdsOver(nlo, nup, text, g);
      }
    });
  }
  EXPECT_GT(proven, 20) << proven;  // enough convex verdicts to mean something
  EXPECT_GT(nodes, 20) << nodes;
}

}  // namespace
