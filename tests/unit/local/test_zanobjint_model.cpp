// The objective-integrality verdict on models built by the real front end: a verdict of
// "integral" must hold at every point whose integer variables take integer values, which the
// tests check by evaluating the compiled objective there.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "newsolver/core/zanfrontendhooks.h"
#include "newsolver/core/zanhandover.h"
#include "newsolver/core/zanspace.h"
#include "pre_harness.h"

namespace {

// x1, x2 general integers, b binary, y1, y2 continuous; one inequality on all of them, so no
// equation carries integrality over to the continuous variables.
const char kDeclarations[] =
    "OPTIONS { prlevel: 0; summary: 0; results: 0; times: 0; numloc: 0; }\n"
    "INTEGER_VARIABLES x1, x2;\n"
    "BINARY_VARIABLES b;\n"
    "VARIABLES y1, y2;\n"
    "LOWER_BOUNDS { x1: 0; x2: -2; y1: 0; y2: 0; }\n"
    "UPPER_BOUNDS { x1: 3; x2: 1; y1: 2; y2: 2; }\n"
    "EQUATIONS c1;\n"
    "c1: x1 + x2 + b + y1 + y2 <= 100;\n";

// Terms of the random objectives (all defined on the box).
const char* const kTerms[] = {"x1",          "x2",          "b",       "y1",
                              "y2",          "x1*x2",       "x2^2",    "log(x1 + 1.5)",
                              "exp(b)",      "x1*y1",       "x1/(x2 + 3)", "(x1 + 0.5)^2"};
const double kCoefficients[] = {1, -1, 2, -3, 0.5, -1.25, 1e-3};
const double kConstants[] = {0, 0, 4, -7, 0.5, -2.25};

struct Verdict {
  bool taken = false;
  int integral = 0;
  std::vector<double> values;  // the objective at integer points
};

// Every integer point of the box (integer variables 1..numint), each with two points of the
// continuous variables that are not integers.
std::vector<std::vector<double>> integerPoints(int n, int norig, int numint,
                                               const std::vector<double>& lo,
                                               const std::vector<double>& up) {
  std::vector<std::vector<double>> points{std::vector<double>(static_cast<std::size_t>(n), 0)};
  for (int j = 1; j <= norig; ++j) {
    const std::size_t k = static_cast<std::size_t>(j - 1);
    std::vector<double> choices;
    if (j <= numint) {
      for (double v = std::ceil(lo[k]); v <= up[k]; v += 1) choices.push_back(v);
    } else {
      choices = {lo[k] + 0.3 * (up[k] - lo[k]), lo[k] + 0.71 * (up[k] - lo[k])};
    }
    std::vector<std::vector<double>> next;
    for (const std::vector<double>& p : points)
      for (double v : choices) {
        next.push_back(p);
        next.back()[k] = v;
      }
    points.swap(next);
  }
  return points;
}

// Runs the model and, with the problem stored, takes the verdict and the objective values.
Verdict verdictOf(const std::string& model) {
  Verdict v;
  pretest::beforePreprocessing([&v] {
    const ZanSpace& s = zanspace;
    const pretest::Record& r = pretest::record();
    v.taken = true;
    v.integral = zannlpobjisint_();
    for (const std::vector<double>& x : integerPoints(s.n, s.norig, s.numint, r.xlo, r.xup)) {
      double f = 0;
      int error = 0;
      zannlpevalobj_(x.data(), f, error);
      v.values.push_back(error == 0 ? f : NAN);
    }
  });
  const fetest::RunResult run = pretest::run(model);
  EXPECT_EQ(run.status, 0) << run.err << model;
  return v;
}

bool integralValue(double f) {
  return std::fabs(f - std::round(f)) <= 1e-9 * std::max(1.0, std::fabs(f));
}

std::string randomObjective(std::mt19937& rng) {
  auto pick = [&rng](auto& table) {
    const std::size_t count = std::size(table);
    return table[std::uniform_int_distribution<std::size_t>(0, count - 1)(rng)];
  };
  std::ostringstream o;
  o.precision(17);
  o << "OBJ: " << (rng() % 4 == 0 ? "maximize" : "minimize");
  const int terms = 1 + static_cast<int>(rng() % 3);
  for (int t = 0; t < terms; ++t) {
    const double c = pick(kCoefficients);
    o << (c < 0 ? " - " : " + ") << std::fabs(c) << "*" << pick(kTerms);
  }
  const double k = pick(kConstants);
  if (k != 0) o << (k < 0 ? " - " : " + ") << std::fabs(k);
  o << ";\n";
  return o.str();
}

// Property: wherever the verdict is "integral", the objective is an integer at every integer
// point. The sample holds both verdicts, so neither side is vacuous.
TEST(ObjectiveIntegralityProperty, IntegralVerdictHoldsAtEveryIntegerPoint) {
  std::mt19937 rng(20250601);
  int integral = 0, notintegral = 0;
  for (int model = 0; model < 60; ++model) {
    const std::string text = std::string(kDeclarations) + randomObjective(rng);
    const Verdict v = verdictOf(text);
    ASSERT_TRUE(v.taken) << text;
    ASSERT_FALSE(v.values.empty());
    (v.integral != 0 ? integral : notintegral) += 1;
    if (v.integral == 0) continue;
    for (double f : v.values) EXPECT_TRUE(integralValue(f)) << f << " from\n" << text;
  }
  EXPECT_GE(integral, 5);
  EXPECT_GE(notintegral, 5);
}

struct DirectedCase {
  const char* name;
  const char* objective;
  int integral;         // the verdict
  bool integralvalues;  // the objective is an integer at every integer point
};

const DirectedCase kDirected[] = {
    {"integer_terms_and_constant", "OBJ: minimize 3*x1 - 2*x2 + b + 4;\n", 1, true},
    {"maximisation_of_integer_terms", "OBJ: maximize x1 - x2;\n", 1, true},
    // The logarithm's auxiliary variable once passed for integral through the objective row.
    {"logarithm_of_an_integer", "OBJ: minimize -2*x1 - log(x1 + 1.5);\n", 0, false},
    // The objective row once read as the equation x1 = y1, which made y1 integral.
    {"integer_minus_continuous", "OBJ: minimize x1 - y1;\n", 0, false},
    // Integral, but through an auxiliary variable: the test does not claim it.
    {"product_of_integers", "OBJ: minimize x1*x2;\n", 0, true},
    {"fractional_constant", "OBJ: minimize x1 + 0.5;\n", 0, false},
};

void PrintTo(const DirectedCase& c, std::ostream* os) { *os << c.name; }

class ObjectiveIntegralityVerdict : public ::testing::TestWithParam<DirectedCase> {};

TEST_P(ObjectiveIntegralityVerdict, MatchesTheObjective) {
  const DirectedCase& c = GetParam();
  const Verdict v = verdictOf(std::string(kDeclarations) + c.objective);
  ASSERT_TRUE(v.taken);
  EXPECT_EQ(v.integral, c.integral);
  bool all = true;
  for (double f : v.values) all = all && integralValue(f);
  EXPECT_EQ(all, c.integralvalues);
}

INSTANTIATE_TEST_SUITE_P(Pre, ObjectiveIntegralityVerdict, ::testing::ValuesIn(kDirected),
                         [](const auto& i) { return std::string(i.param.name); });

// The continuous variable of "minimize x1 - y1" keeps its continuous type code, so range
// reduction never rounds its bounds.
TEST(ObjectiveRowTypeCodes, ContinuousVariableOfTheObjectiveStaysContinuous) {
  std::vector<int> types;
  int numint = 0;
  pretest::beforePreprocessing([&] {
    const ZanSpace& s = zanspace;
    numint = s.numint;
    for (int j = 1; j <= s.norig; ++j) types.push_back(s.typeofvar(j));
  });
  std::string model = kDeclarations;
  model += "OBJ: minimize x1 - y1;\n";
  const fetest::RunResult run = pretest::run(model);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(numint, 3);
  ASSERT_EQ(types.size(), 5U);
  EXPECT_EQ(types[3], 0);
  EXPECT_EQ(types[4], 0);
}

}  // namespace
