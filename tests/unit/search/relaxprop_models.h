// Random small models whose optimum is known by enumeration: binary and integer variables with
// small domains, continuous variables defined by equality rows from them (some without bounds)
// and continuous variables that enter the objective alone through a square with a known least
// point. The terms are the ones the relaxation families treat: products of univariate
// functions, powers of logarithms, fractional powers and logarithms of quotients, products of
// three variables, quadratic forms, knapsack and set-packing rows. Five families draw whole
// models of one shape: an equation that is a product of a quadratic and sums of two squares in
// an integer and a continuous variable; the same product with two sums of squares over a few
// integers only, whose irrational roots leave degenerate node LPs of tiny boxes; integer
// variables inside cubes, exponentials and logarithms of a product row and objective; and
// pooling rows, qualities times flows with the qualities summing to one, where continuous
// variables take a few values fixed by polynomial equations. The fifth keeps to one badly
// conditioned form of the first: the quadratic times four or five such sums, an exponential
// row and a cubic objective row, whose node MIP relaxations span coefficients from 0.009 to
// 1e7. One family works far from 0: continuous variables bounded below only that step in
// large strides with integer ones (s = 900 + 97*k), in reciprocals, fractional powers and
// logarithms of quotients of them. One family puts exponentials of continuous variables that
// sit a hair off an integer (t = n + d, |d| below 1e-6) into products with integer and other
// such variables, so that the box corners of the exponents lie next to integers without being
// integers. One blends three streams in a pool for two products and a direct flow, with
// sulphur, supply and demand rows and a profit row: qualities in eighths or quarters and flows
// in steps defined from integers, the optimum making the second product only from a blend of
// two streams. Four families take the shapes of layout, synthesis and eigenvalue models:
// perspective terms (x/(b + 1e-6))^2*(b + 1e-6) of binaries b whose parts x big-M rows force to
// 0 when b is 0, in layout rows that keep two objects apart through a binary; logarithms in
// perspective form, log(x/(b + 1e-6) + a)*(b + 1e-6), bounding the outputs of units that
// binaries build; symmetric bilinear forms x_i*x_j and products x_i*y == z_i over a simplex
// with its normalising row; and the mixed models with one more integer variable bounded on one
// side only, in the objective through a term that leaves the model bounded or not (the
// generator knows which, and the best value within the program's own bounds of integers).
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace relaxprop {

struct Expr;
using ExprPtr = std::shared_ptr<const Expr>;

/// A model expression: printed into the model file and evaluated at enumerated points.
struct Expr {
  enum class Kind { kVar, kConst, kAdd, kMul, kDiv, kPow, kExp, kLog };
  Kind kind = Kind::kConst;
  int var = -1;        // kVar: 0-based model variable
  double value = 0;    // kConst: the constant; kPow: the exponent
  std::vector<ExprPtr> args;
};

std::string print(const Expr& e);
double evaluate(const Expr& e, const std::vector<double>& x);

// kDiscrete: a continuous variable that an equation of the model holds to the listed values.
enum class VarKind { kBinary, kInteger, kDefined, kSeparable, kDiscrete };

struct Variable {
  std::string name;
  VarKind kind = VarKind::kInteger;
  double lo = 0, up = 0;           // the domain enumerated (integers) or the declared box
  bool haslo = true, hasup = true; // declared bounds; a missing one is left out of the file
  ExprPtr definition;              // kDefined: the variable equals it
  double least = 0;                // kSeparable: the least point of its square
  std::vector<double> values{};    // kDiscrete: the values enumerated, ascending
};

struct Row {
  std::string name;
  ExprPtr lhs;
  int sense = -1;  // -1: lhs <= rhs, 1: lhs >= rhs, 0: lhs == rhs (to 1e-6)
  double rhs = 0;
};

/// What the generator draws from: one kind of term, or all of them.
enum class Family {
  kMixed, kUnivariateProducts, kLogPowers, kQuotients, kTrilinear, kQuadratic, kPacking,
  kFactorProducts, kIntegerPowers, kPooling, kQuotientsBelow, kExponentsNearIntegers,
  kConditionedProducts, kBlending, kRootProducts, kPerspective, kSymmetricForms,
  kLogPerspective, kOneSided
};
Family familyByName(const std::string& name);  // kMixed for an unknown name
const char* familyName(Family f);

/// The options block of a model file: the options given, then the model's limits (a later
/// value wins).
std::string optionsBlock(const std::string& options, const std::string& limits);

struct Point {
  std::vector<double> x;  // model variables, model order
  double f = 0;           // objective value, the model's sense
};

struct Model {
  std::uint64_t seed = 0;
  std::vector<Variable> vars;
  std::vector<Row> rows;  // the defining rows of kDefined variables come first
  ExprPtr objective;
  bool maximize = false;
  std::string limits;  // options of the family, after the given ones (a later value wins)
  // A model unbounded along an integer variable that has one bound only: the best value it
  // reaches with that variable within the program's own bounds of integers (+-32000).
  bool unbounded = false;
  double farbest = 0;

  /// The model file, with the options given and then the limits in its options block.
  std::string text(const std::string& options) const;
  /// Every point meeting the rows: integer and discrete variables over their domains, defined
  /// variables at their definitions, separable ones at their least points.
  std::vector<Point> feasiblePoints() const;
};

/// The draws of the generator from the engine's raw output, which the standard fixes (the
/// distributions of the standard library differ between libraries): an integer uniform on
/// [lo, up] by rejection of the engine's last incomplete run of up - lo + 1 values, and true
/// with probability p from the top 53 bits.
int uniformInt(std::mt19937_64& rng, int lo, int up);
bool chance(std::mt19937_64& rng, double p);

/// A model drawn from the seed; nullptr when the draw has no feasible point (or, for the
/// blending family, when its optimum is not of the family's shape).
std::unique_ptr<Model> generate(std::uint64_t seed, Family family);

/// The two integer products of univariate functions whose three families' rows once met
/// wrongly on integer variables, as the generator writes them.
Model logTimesYOverCubeExp();
Model logTimesSquareOverCubeExp();

/// Powers of a product of a logarithm and a reciprocal, with the product itself in a row
/// (the envelope family's group of a later power of one base), over integer points.
Model logProductPowerA();
Model logProductPowerB();

}  // namespace relaxprop
