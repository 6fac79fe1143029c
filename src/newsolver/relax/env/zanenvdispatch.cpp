// The cut of a group w = F1(x)*F2(y) by the classes and signs of its factors: the order of
// the curvature tests, the three tables of cases as data, and the actions as data, each naming
// an evaluator, how its two variables are handed over (exchanged, negated, or through their
// logarithm), which end values it gets and the sign of w, from which the filed cut follows.
#include "newsolver/relax/env/zanenvdispatch.h"

#include <cmath>
#include <cstddef>
#include <iterator>

#include "newsolver/relax/cvx/zancvx.h"
#include "newsolver/relax/env/zanenv.h"

namespace zanenvdispatch {

namespace {

using enum FactorClass;

// ---- The tables of cases -------------------------------------------------------------------

/// An action, or one picked by the monotonicity code of factor mvar (1 x, 2 y): minus for -1,
/// plus for 1, the fallback for any other code.
struct Choice {
  // With mvar 0 the action is fixed and minus and plus are not read. Otherwise action itself is
  // not read and stands as 0 in the tables, so {0, 2, 36, 37} means 36 when F2 has code -1, 37
  // when it has code 1, and the fallback for codes such as 0 or -2.
  int action, mvar, minus, plus;
};
/// A case: side (-1 where the table is for one side), classes and sign codes of the factors.
struct Row {
  int side;
  FactorClass c1, c2;
  // Matched by equality with Factor::s. A 0 here is a sign code of its own and not a wildcard;
  // only side has a wildcard value.
  int s1, s2;
  Choice choice;
};

// Products convex in each variable, from below; then concave in each variable, from above;
// then all other products.
constexpr Row kUnderEachConvex[] = {
    {-1, kExponential, kLinear, 1, 1, {29, 0, 0, 0}},
    {-1, kExponential, kConvexPower, 1, 1, {11, 0, 0, 0}},
    {-1, kConcaveLogPower, kConcavePower, -1, -1, {22, 0, 0, 0}},
    {-1, kConvexLogPower, kLinear, 1, 1, {27, 0, 0, 0}},
    {-1, kConvexLogPower, kConvexPower, 1, 1, {8, 0, 0, 0}},
    {-1, kLinear, kExponential, 1, 1, {30, 0, 0, 0}},
    {-1, kLinear, kConvexLogPower, 1, 1, {28, 0, 0, 0}},
    {-1, kLinear, kLogarithm, -1, 1, {20, 0, 0, 0}},
    {-1, kLinear, kConcavePower, -1, 1, {14, 0, 0, 0}},
    {-1, kLinear, kConvexPower, 1, 1, {26, 0, 0, 0}},
    {-1, kLogarithm, kLinear, 1, -1, {19, 0, 0, 0}},
    {-1, kLogarithm, kConcavePower, -1, -1, {22, 0, 0, 0}},
    {-1, kConcavePower, kConcaveLogPower, -1, -1, {22, 0, 0, 0}},
    {-1, kConcavePower, kLinear, 1, -1, {13, 0, 0, 0}},
    {-1, kConcavePower, kLogarithm, -1, -1, {22, 0, 0, 0}},
    {-1, kConcavePower, kConcavePower, -1, -1, {3, 0, 0, 0}},
    {-1, kConvexPower, kExponential, 1, 1, {11, 0, 0, 0}},
    {-1, kConvexPower, kConvexLogPower, 1, 1, {8, 0, 0, 0}},
    {-1, kConvexPower, kLinear, 1, 1, {25, 0, 0, 0}},
    {-1, kConvexPower, kConvexPower, 1, 1, {6, 0, 0, 0}},
};
// Mirrored products need a row each, because findRow never exchanges the factors. Concave power
// times linear with signs 1, 1 leads to action 12, and linear times concave power with the same
// signs to action 15, whose spec is that of 12 with the factors exchanged.
constexpr Row kOverEachConcave[] = {
    {-1, kExponential, kConcavePower, 1, -1, {10, 0, 0, 0}},
    {-1, kConcaveLogPower, kConcaveLogPower, 1, 1, {1, 0, 0, 0}},
    {-1, kConcaveLogPower, kLinear, 1, 1, {16, 0, 0, 0}},
    {-1, kConcaveLogPower, kLogarithm, 1, 1, {1, 0, 0, 0}},
    {-1, kConcaveLogPower, kConcavePower, 1, 1, {7, 0, 0, 0}},
    {-1, kLinear, kConcaveLogPower, 1, 1, {17, 0, 0, 0}},
    {-1, kLinear, kLogarithm, 1, 1, {21, 0, 0, 0}},
    {-1, kLinear, kConcavePower, 1, -1, {24, 0, 0, 0}},
    {-1, kLinear, kConcavePower, 1, 1, {15, 0, 0, 0}},
    {-1, kLogarithm, kConcaveLogPower, 1, 1, {1, 0, 0, 0}},
    {-1, kLogarithm, kLinear, 1, 1, {18, 0, 0, 0}},
    {-1, kLogarithm, kLogarithm, 1, 1, {1, 0, 0, 0}},
    {-1, kLogarithm, kConcavePower, 1, 1, {7, 0, 0, 0}},
    {-1, kConcavePower, kExponential, -1, 1, {9, 0, 0, 0}},
    {-1, kConcavePower, kConcaveLogPower, 1, 1, {7, 0, 0, 0}},
    {-1, kConcavePower, kLinear, -1, 1, {23, 0, 0, 0}},
    {-1, kConcavePower, kLinear, 1, 1, {12, 0, 0, 0}},
    {-1, kConcavePower, kLogarithm, 1, 1, {7, 0, 0, 0}},
    {-1, kConcavePower, kConcavePower, 1, 1, {2, 0, 0, 0}},
    {-1, kConcavePower, kConvexPower, -1, 1, {4, 0, 0, 0}},
    {-1, kConvexPower, kConcavePower, 1, -1, {5, 0, 0, 0}},
};
// Here the side counts, and the rows for side 0 come before those for side 1. A choice such as {0,
// 1, 35, 35} is not the same as a plain {35, 0, 0, 0}: both monotone directions lead to 35, but a
// factor that is not monotone still goes to the fallback. A combination with no row goes there
// too.
constexpr Row kOtherCases[] = {
    {0, kExponential, kConcaveLogPower, 1, 0, {35, 0, 0, 0}},
    {0, kExponential, kConcaveLogPower, 1, 1, {29, 0, 0, 0}},
    {0, kExponential, kLinear, 1, 0, {35, 0, 0, 0}},
    {0, kExponential, kLogarithm, 1, 0, {35, 0, 0, 0}},
    {0, kExponential, kLogarithm, 1, 1, {29, 0, 0, 0}},
    {0, kExponential, kConcavePower, 1, 0, {35, 0, 0, 0}},
    {0, kExponential, kConcavePower, 1, 1, {29, 0, 0, 0}},
    {0, kConcaveLogPower, kExponential, 0, 1, {0, 2, 36, 37}},
    {0, kConcaveLogPower, kExponential, 1, 1, {31, 0, 0, 0}},
    {0, kConcaveLogPower, kConvexLogPower, 0, 1, {0, 2, 36, 37}},
    {0, kConcaveLogPower, kConvexLogPower, 1, -1, {28, 0, 0, 0}},
    {0, kConcaveLogPower, kConvexLogPower, 1, 0, {28, 0, 0, 0}},
    {0, kConcaveLogPower, kConvexLogPower, 1, 1, {28, 0, 0, 0}},
    {0, kConcaveLogPower, kLogarithm, -1, 1, {20, 0, 0, 0}},
    {0, kConcaveLogPower, kConcavePower, -1, 1, {14, 0, 0, 0}},
    {0, kConcaveLogPower, kConvexPower, 0, 1, {0, 2, 36, 37}},
    {0, kConcaveLogPower, kConvexPower, 1, -1, {26, 0, 0, 0}},
    {0, kConcaveLogPower, kConvexPower, 1, 0, {26, 0, 0, 0}},
    {0, kConcaveLogPower, kConvexPower, 1, 1, {26, 0, 0, 0}},
    {0, kConvexLogPower, kConcaveLogPower, -1, 1, {27, 0, 0, 0}},
    {0, kConvexLogPower, kConcaveLogPower, 0, 1, {27, 0, 0, 0}},
    {0, kConvexLogPower, kConcaveLogPower, 1, 0, {0, 1, 35, 35}},
    {0, kConvexLogPower, kConcaveLogPower, 1, 1, {27, 0, 0, 0}},
    {0, kConvexLogPower, kLinear, -1, 1, {27, 0, 0, 0}},
    {0, kConvexLogPower, kLinear, 0, 1, {27, 0, 0, 0}},
    {0, kConvexLogPower, kLinear, 1, 0, {0, 1, 35, 35}},
    {0, kConvexLogPower, kLogarithm, -1, 1, {27, 0, 0, 0}},
    {0, kConvexLogPower, kLogarithm, 0, 1, {27, 0, 0, 0}},
    {0, kConvexLogPower, kLogarithm, 1, 0, {0, 1, 35, 35}},
    {0, kConvexLogPower, kLogarithm, 1, 1, {27, 0, 0, 0}},
    {0, kConvexLogPower, kConcavePower, -1, 1, {27, 0, 0, 0}},
    {0, kConvexLogPower, kConcavePower, 0, 1, {27, 0, 0, 0}},
    {0, kConvexLogPower, kConcavePower, 1, 0, {0, 1, 35, 35}},
    {0, kConvexLogPower, kConcavePower, 1, 1, {27, 0, 0, 0}},
    {0, kLinear, kExponential, 0, 1, {0, 2, 36, 37}},
    {0, kLinear, kConvexLogPower, 0, 1, {0, 2, 36, 37}},
    {0, kLinear, kConvexLogPower, 1, -1, {28, 0, 0, 0}},
    {0, kLinear, kConvexLogPower, 1, 0, {28, 0, 0, 0}},
    {0, kLinear, kConvexPower, 0, 1, {0, 2, 36, 37}},
    {0, kLinear, kConvexPower, 1, -1, {26, 0, 0, 0}},
    {0, kLinear, kConvexPower, 1, 0, {26, 0, 0, 0}},
    {0, kLogarithm, kExponential, 0, 1, {0, 2, 36, 37}},
    {0, kLogarithm, kExponential, 1, 1, {31, 0, 0, 0}},
    {0, kLogarithm, kConcaveLogPower, 1, -1, {19, 0, 0, 0}},
    {0, kLogarithm, kConvexLogPower, 0, 1, {0, 2, 36, 37}},
    {0, kLogarithm, kConvexLogPower, 1, -1, {28, 0, 0, 0}},
    {0, kLogarithm, kConvexLogPower, 1, 0, {28, 0, 0, 0}},
    {0, kLogarithm, kConvexLogPower, 1, 1, {28, 0, 0, 0}},
    {0, kLogarithm, kLogarithm, -1, 1, {20, 0, 0, 0}},
    {0, kLogarithm, kLogarithm, 1, -1, {19, 0, 0, 0}},
    {0, kLogarithm, kConcavePower, -1, 1, {14, 0, 0, 0}},
    {0, kLogarithm, kConcavePower, 1, -1, {19, 0, 0, 0}},
    {0, kLogarithm, kConvexPower, 0, 1, {0, 2, 36, 37}},
    {0, kLogarithm, kConvexPower, 1, -1, {26, 0, 0, 0}},
    {0, kLogarithm, kConvexPower, 1, 0, {26, 0, 0, 0}},
    {0, kLogarithm, kConvexPower, 1, 1, {26, 0, 0, 0}},
    {0, kLogarithm, kMixedPower, 1, -1, {19, 0, 0, 0}},
    {0, kConcavePower, kExponential, 0, 1, {0, 2, 36, 37}},
    {0, kConcavePower, kExponential, 1, 1, {30, 0, 0, 0}},
    {0, kConcavePower, kConcaveLogPower, 1, -1, {13, 0, 0, 0}},
    {0, kConcavePower, kConvexLogPower, 0, 1, {0, 2, 36, 37}},
    {0, kConcavePower, kConvexLogPower, 1, -1, {28, 0, 0, 0}},
    {0, kConcavePower, kConvexLogPower, 1, 0, {28, 0, 0, 0}},
    {0, kConcavePower, kConvexLogPower, 1, 1, {28, 0, 0, 0}},
    {0, kConcavePower, kLogarithm, -1, 1, {20, 0, 0, 0}},
    {0, kConcavePower, kLogarithm, 1, -1, {13, 0, 0, 0}},
    {0, kConcavePower, kConcavePower, -1, 1, {14, 0, 0, 0}},
    {0, kConcavePower, kConcavePower, 1, -1, {13, 0, 0, 0}},
    {0, kConcavePower, kConvexPower, 0, 1, {0, 2, 36, 37}},
    {0, kConcavePower, kConvexPower, 1, -1, {26, 0, 0, 0}},
    {0, kConcavePower, kConvexPower, 1, 0, {26, 0, 0, 0}},
    {0, kConcavePower, kConvexPower, 1, 1, {26, 0, 0, 0}},
    {0, kConvexPower, kConcaveLogPower, -1, 1, {25, 0, 0, 0}},
    {0, kConvexPower, kConcaveLogPower, 0, 1, {25, 0, 0, 0}},
    {0, kConvexPower, kConcaveLogPower, 1, 0, {0, 1, 35, 35}},
    {0, kConvexPower, kConcaveLogPower, 1, 1, {25, 0, 0, 0}},
    {0, kConvexPower, kLinear, -1, 1, {25, 0, 0, 0}},
    {0, kConvexPower, kLinear, 0, 1, {25, 0, 0, 0}},
    {0, kConvexPower, kLinear, 1, 0, {0, 1, 35, 35}},
    {0, kConvexPower, kLogarithm, -1, 1, {25, 0, 0, 0}},
    {0, kConvexPower, kLogarithm, 0, 1, {25, 0, 0, 0}},
    {0, kConvexPower, kLogarithm, 1, 0, {0, 1, 35, 35}},
    {0, kConvexPower, kLogarithm, 1, 1, {25, 0, 0, 0}},
    {0, kConvexPower, kConcavePower, -1, 1, {25, 0, 0, 0}},
    {0, kConvexPower, kConcavePower, 0, 1, {25, 0, 0, 0}},
    {0, kConvexPower, kConcavePower, 1, 0, {0, 1, 35, 35}},
    {0, kConvexPower, kConcavePower, 1, 1, {25, 0, 0, 0}},
    {0, kMixedPower, kLogarithm, -1, 1, {20, 0, 0, 0}},
    {1, kExponential, kConcaveLogPower, 1, 1, {17, 0, 0, 0}},
    {1, kExponential, kLinear, 1, 0, {32, 0, 0, 0}},
    {1, kExponential, kLogarithm, 1, 1, {21, 0, 0, 0}},
    {1, kExponential, kConcavePower, 1, 1, {15, 0, 0, 0}},
    {1, kConcaveLogPower, kExponential, 1, 1, {16, 0, 0, 0}},
    {1, kConcaveLogPower, kConvexLogPower, 1, 1, {16, 0, 0, 0}},
    {1, kConcaveLogPower, kConcavePower, 1, -1, {24, 0, 0, 0}},
    {1, kConcaveLogPower, kConvexPower, 1, 1, {16, 0, 0, 0}},
    {1, kConcaveLogPower, kMixedPower, 1, 1, {16, 0, 0, 0}},
    {1, kConvexLogPower, kConcaveLogPower, 1, 1, {17, 0, 0, 0}},
    {1, kConvexLogPower, kLinear, 1, 0, {0, 1, 32, 32}},
    {1, kConvexLogPower, kLogarithm, 1, 1, {21, 0, 0, 0}},
    {1, kConvexLogPower, kConcavePower, 1, 1, {15, 0, 0, 0}},
    {1, kLinear, kExponential, 0, 1, {0, 2, 33, 34}},
    {1, kLinear, kConvexLogPower, 0, 1, {0, 2, 33, 34}},
    {1, kLinear, kConvexPower, 0, 1, {0, 2, 33, 34}},
    {1, kLogarithm, kExponential, 1, 1, {18, 0, 0, 0}},
    {1, kLogarithm, kConvexLogPower, 1, 1, {18, 0, 0, 0}},
    {1, kLogarithm, kConcavePower, 1, -1, {24, 0, 0, 0}},
    {1, kLogarithm, kConvexPower, 1, 1, {18, 0, 0, 0}},
    {1, kLogarithm, kMixedPower, 1, 1, {18, 0, 0, 0}},
    {1, kConcavePower, kExponential, 1, 1, {12, 0, 0, 0}},
    {1, kConcavePower, kConcaveLogPower, -1, 1, {23, 0, 0, 0}},
    {1, kConcavePower, kConvexLogPower, 1, 1, {12, 0, 0, 0}},
    {1, kConcavePower, kLogarithm, -1, 1, {23, 0, 0, 0}},
    {1, kConcavePower, kConcavePower, -1, 1, {23, 0, 0, 0}},
    {1, kConcavePower, kConcavePower, 1, -1, {24, 0, 0, 0}},
    {1, kConcavePower, kConvexPower, 1, 1, {12, 0, 0, 0}},
    {1, kConvexPower, kConcaveLogPower, 1, 1, {17, 0, 0, 0}},
    {1, kConvexPower, kLinear, 1, 0, {0, 1, 32, 32}},
    {1, kConvexPower, kLogarithm, 1, 1, {21, 0, 0, 0}},
    {1, kConvexPower, kConcavePower, 1, 1, {15, 0, 0, 0}},
    {1, kMixedPower, kConcaveLogPower, 1, 1, {17, 0, 0, 0}},
    {1, kMixedPower, kLogarithm, 1, 1, {21, 0, 0, 0}},
};


// Linear search for the exact combination of classes and sign codes. The first match wins, so a
// second row with the same key would never be reached. The pointer refers to a table with static
// lifetime and stays valid after the call.
template <std::size_t N>
const Row* findRow(const Row (&table)[N], int side, FactorClass c1, FactorClass c2, int s1,
                   int s2) {
  for (const Row& r : table)
    if ((r.side < 0 || r.side == side) && r.c1 == c1 && r.c2 == c2 && r.s1 == s1 && r.s2 == s2)
      return &r;
  // No match is an ordinary result: resolve turns the null pointer into the fallback.
  return nullptr;
}

Decision take(int action) { return {Decision::kAction, action}; }
// The fallback is not the same as a default Decision, whose kind is kNothing and which tells the
// caller that no cut is to be made at all.
Decision fallback() { return {Decision::kFallback, 0}; }

// Turns a table row into a decision. The row depends only on side, classes and signs; the
// monotonicity codes come in here, and only for rows whose mvar is 1 or 2. Example: linear times
// exponential from below with signs 0, 1 gives {0, 2, 36, 37}, so fy.m = 1 yields action 37 and
// fy.m = -1 yields 36.
Decision resolve(const Row* r, const Factor& fx, const Factor& fy) {
  if (r == nullptr) return fallback();
  const Choice& c = r->choice;
  if (c.mvar == 0) return take(c.action);
  const int m = c.mvar == 1 ? fx.m : fy.m;
  if (m == -1) return take(c.minus);
  if (m == 1) return take(c.plus);
  return fallback();
}

// ---- The actions ---------------------------------------------------------------------------

enum class Eval {
  // Each enumerator stands for one routine called in evaluate. A new one needs a case there and,
  // if its cut bounds from above, also one in ownSide, whose default is -1.
  kLog2ccp, kMono2ccp, kMono2cv, kMonologccp, kMonologcv, kMonopowcv, kP1dpcc, kP1dpcclog,
  kP1dpcv, kP1dpcvexp, kP1dpnccaf, kP1dpncv, kPcv2d,
};
/// How a variable v is handed to the evaluator: as v, as -v, as ln v or as -ln v.
enum class Arg { kSame, kNeg, kLog, kNegLog };
/// The end values handed over: none, the second factor's (or their negatives), the products at
/// the corners (or their negatives), or the ends of the handed-over second variable itself.
enum class Ends { kNone, kFactor, kNegFactor, kCorners, kNegCorners, kOwn };

// The specs are aggregate initialised, so the order of these fields is the order of the columns in
// kActionSpecs.
struct ActionSpec {
  Eval eval;
  bool exchanged;  ///< the y factor first
  // How the variables of the first and second factor are handed over, counted after the exchange:
  // with exchanged set, first applies to y and second to x.
  Arg first, second;
  Ends ends;
  int wsign;       ///< w or -w handed over
  int last;        ///< the trailing integer argument of the evaluators that take one
};

using enum Eval;
using enum Arg;
using enum Ends;

// Action n is entry n - 1, so the position is the number used by the case tables, and inserting a
// line in the middle would renumber what follows. Example: action 14 serves w = x*F2(y) with x
// negative from below. It bounds -w = F2(y)*(-x) with kP1dpcc, y first and the end values of x
// negated. That evaluator bounds from above, so wsign -1 times ownSide 1 files the w coefficient
// -1, a bound on w from below.
constexpr ActionSpec kActionSpecs[kActions] = {
    {kLog2ccp, false, kSame, kSame, kNone, 1, 0},           // A01
    {kMono2ccp, false, kSame, kSame, kNone, 1, 0},          // A02
    {kMono2cv, false, kNeg, kNeg, kNone, 1, 0},             // A03
    {kMono2cv, false, kNeg, kSame, kNone, -1, 0},           // A04
    {kMono2cv, false, kSame, kNeg, kNone, -1, 0},           // A05
    {kMono2cv, false, kSame, kSame, kNone, 1, 0},           // A06
    {kMonologccp, false, kSame, kSame, kNone, 1, 0},        // A07
    {kMonologcv, false, kSame, kSame, kNone, 1, 0},         // A08
    {kMonopowcv, false, kNeg, kSame, kNone, -1, 0},         // A09
    {kMonopowcv, false, kSame, kNeg, kNone, -1, 0},         // A10
    {kMonopowcv, false, kSame, kSame, kNone, 1, 0},         // A11
    {kP1dpcc, false, kSame, kSame, kFactor, 1, 0},          // A12
    {kP1dpcc, false, kSame, kSame, kNegFactor, -1, 0},      // A13
    {kP1dpcc, true, kSame, kSame, kNegFactor, -1, 0},       // A14
    {kP1dpcc, true, kSame, kSame, kFactor, 1, 0},           // A15
    {kP1dpcc, false, kLog, kSame, kFactor, 1, 0},           // A16
    {kP1dpcc, true, kLog, kSame, kFactor, 1, 0},            // A17
    {kP1dpcclog, false, kSame, kSame, kFactor, 1, 0},       // A18
    {kP1dpcclog, false, kSame, kSame, kNegFactor, -1, 0},   // A19
    {kP1dpcclog, true, kSame, kSame, kNegFactor, -1, 0},    // A20
    {kP1dpcclog, true, kSame, kSame, kFactor, 1, 0},        // A21
    {kP1dpcv, false, kNeg, kNegLog, kOwn, 1, 0},            // A22
    {kP1dpcv, false, kNeg, kSame, kFactor, -1, 0},          // A23
    {kP1dpcv, true, kNeg, kSame, kFactor, -1, 0},           // A24
    {kP1dpcv, false, kSame, kSame, kFactor, 1, 0},          // A25
    {kP1dpcv, true, kSame, kSame, kFactor, 1, 0},           // A26
    {kP1dpcv, false, kLog, kSame, kFactor, 1, 0},           // A27
    {kP1dpcv, true, kLog, kSame, kFactor, 1, 0},            // A28
    {kP1dpcvexp, false, kSame, kSame, kFactor, 1, 2},       // A29
    {kP1dpcvexp, true, kSame, kSame, kFactor, 1, 1},        // A30
    {kP1dpcvexp, true, kSame, kSame, kFactor, 1, 3},        // A31
    {kP1dpnccaf, false, kSame, kSame, kFactor, 1, 0},       // A32
    {kP1dpnccaf, true, kSame, kSame, kFactor, 1, -1},       // A33
    {kP1dpnccaf, true, kSame, kSame, kFactor, 1, 1},        // A34
    {kP1dpncv, false, kSame, kSame, kFactor, 1, 0},         // A35
    {kP1dpncv, true, kSame, kSame, kFactor, 1, -1},         // A36
    {kP1dpncv, true, kSame, kSame, kFactor, 1, 1},          // A37
    {kPcv2d, false, kSame, kSame, kNegCorners, -1, 0},      // A38
    {kPcv2d, false, kSame, kSame, kCorners, 1, 0},          // A39
};

/// The coefficient of w in the evaluator's own cut: +1 from above, -1 from below.
int ownSide(Eval e) {
  // The sign belongs to the quantity handed over, which is -w where wsign is -1; runAction
  // multiplies the two to get the side with respect to w itself.
  switch (e) {
    case kLog2ccp: case kMono2ccp: case kMonologccp: case kP1dpcc: case kP1dpcclog:
    case kP1dpnccaf:
      return 1;
    default:
      return -1;
  }
}

/// A variable as handed over: point and interval.
struct Triple {
  double v, l, u;
};
// The interval must stay ordered after the change of variable. Negation and -ln v are decreasing,
// so the ends trade places: v = 3 in [2, 5] becomes -3 in [-5, -2]. The logarithm is increasing
// and keeps them.
Triple handed(Arg a, const Factor& f) {
  switch (a) {
    case kNeg: return {-f.v, -f.u, -f.l};
    // Finite results need a point and bounds above 0; a lower bound of 0 becomes minus infinity.
    case kLog: return {std::log(f.v), std::log(f.l), std::log(f.u)};
    case kNegLog: return {-std::log(f.v), -std::log(f.u), -std::log(f.l)};
    default: return {f.v, f.l, f.u};
  }
}

/// Writes a coefficient c of the handed-over variable back to the variable v (point v0) and
/// moves the constant of the tangent to the right-hand side. The tangent of ln v lies above
/// it and that of -ln v below, so a cut carried through ln v holds only for c <= 0 and through
/// -ln v only for c >= 0; false otherwise.
bool writeBack(Arg a, double v0, double& c, double& rhs) {
  switch (a) {
    // c*(-v) equals (-c)*v exactly, so there is no condition on the sign and no constant to move.
    case kNeg: c = -c; return true;
    case kLog:
      // Uses ln v <= v/v0 + ln v0 - 1. Multiplied by c <= 0 the inequality turns, so the linear
      // term is at most c*ln v and the cut only gets weaker, never invalid. With c > 0 the
      // replacement could cut off feasible points.
      if (c > 0) return false;
      // The right-hand side must be changed before c is divided by v0, since it needs the old
      // coefficient. Example: c = -2 and v0 = 1 lower rhs by 2 and leave the coefficient -2, so
      // -2*ln v <= rhs becomes -2*v <= rhs - 2.
      rhs -= c * (std::log(v0) - 1);
      c /= v0;
      return true;
    case kNegLog:
      // The mirrored case: -ln v >= -v/v0 + 1 - ln v0, which keeps its direction only when
      // multiplied by c >= 0. Example: c = 3 and v0 = 1 lower rhs by 3 and give the coefficient
      // -3.
      if (c < 0) return false;
      rhs -= c * (1 - std::log(v0));
      c = -c / v0;
      return true;
    default: return true;
  }
}

/// The evaluator's call on the handed-over data.
void evaluate(const ActionSpec& s, const Factor& f1, const Factor& f2, const Triple& t1,
              const Triple& t2, double a, double b, double w, const double (&corner)[4],
              Cut& c) {
  // Passed on to the evaluators that take it; its value is not read here afterwards.
  double k = 0;
  // These codes describe the factors after the exchange but before any negation or logarithm. The
  // two evaluators that read m1 are used only by actions 32 to 37, which hand both variables over
  // unchanged, so code and variable agree there.
  const int code1 = f1.code, code2 = f2.code, m1 = f1.m;
  // In every case c.cx and c.cy receive the coefficients of the first and second variable as
  // handed over, not yet those of x and y. runAction translates them afterwards.
  switch (s.eval) {
    case kLog2ccp:
      zanenvlog2ccp_(t1.v, t1.l, t1.u, f1.p, t2.v, t2.l, t2.u, f2.p, w, k, c.rhs, c.cx, c.cy,
                     c.viol, c.ok);
      return;
    case kMono2ccp:
      zanenvmono2ccp_(t1.v, t1.l, t1.u, f1.p, t2.v, t2.l, t2.u, f2.p, w, k, c.rhs, c.cx, c.cy,
                      c.viol, c.ok);
      return;
    case kMono2cv:
      zanenvmono2cv_(t1.v, t1.l, t1.u, f1.p, t2.v, t2.l, t2.u, f2.p, w, k, c.rhs, c.cx, c.cy,
                     c.viol, c.ok);
      return;
    case kMonologccp:
      zanenvmonologccp_(t1.v, t1.l, t1.u, f1.p, code1, t2.v, t2.l, t2.u, f2.p, code2, w, k,
                        c.rhs, c.cx, c.cy, c.viol, c.ok);
      return;
    case kMonologcv:
      zanenvmonologcv_(t1.v, t1.l, t1.u, f1.p, code1, t2.v, t2.l, t2.u, f2.p, code2, w, c.rhs,
                       c.cx, c.cy, c.viol, c.ok);
      return;
    case kMonopowcv:
      zanenvmonopowcv_(t1.v, t1.l, t1.u, f1.p, code1, t2.v, t2.l, t2.u, f2.p, code2, w, c.rhs,
                       c.cx, c.cy, c.viol, c.ok);
      return;
    // From here to kP1dpncv the second factor has no exponent in the call: it is described by its
    // variable's interval and its end values a and b. The evaluators above take the parameter of
    // both factors and ignore a and b.
    case kP1dpcc:
      zanenvp1dpcc_(t1.v, t1.l, t1.u, f1.p, t2.v, t2.l, t2.u, a, b, w, k, c.rhs, c.cx, c.cy,
                    c.viol, c.ok);
      return;
    case kP1dpcclog:
      zanenvp1dpcclog_(t1.v, t1.l, t1.u, t2.v, t2.l, t2.u, a, b, w, c.rhs, c.cx, c.cy, c.viol,
                       c.ok);
      return;
    case kP1dpcv:
      zanenvp1dpcv_(t1.v, t1.l, t1.u, f1.p, t2.v, t2.l, t2.u, a, b, w, k, c.rhs, c.cx, c.cy,
                    c.viol, c.ok);
      return;
    case kP1dpcvexp:
      zanenvp1dpcvexp_(t1.v, t1.l, t1.u, f1.p, t2.v, t2.l, t2.u, a, b, w, c.rhs, c.cx, c.cy,
                       c.viol, c.ok, s.last);
      return;
    case kP1dpnccaf:
      zanenvp1dpnccaf_(t1.v, t1.l, t1.u, f1.p, m1, code1, t2.v, t2.l, t2.u, a, b, w, c.rhs, c.cx,
                       c.cy, c.viol, c.ok, s.last);
      return;
    case kP1dpncv:
      zanenvp1dpncv_(t1.v, t1.l, t1.u, f1.p, m1, code1, t2.v, t2.l, t2.u, a, b, w, c.rhs, c.cx,
                     c.cy, c.viol, c.ok, s.last);
      return;
    // The only evaluator that gets neither exponents nor function codes: it sees the box and the
    // product at its four corners, in the order (l, l), (l, u), (u, l), (u, u).
    case kPcv2d:
      zanenvpcv2d_(t1.v, t1.l, t1.u, t2.v, t2.l, t2.u, w, corner[0], corner[1], corner[2],
                   corner[3], c.rhs, c.cx, c.cy, c.viol, c.ok);
      return;
  }
}

}  // namespace

// The class depends on function code, exponent and curvature code together. The sign and
// monotonicity codes are not looked at here; they enter later through findRow and resolve.
FactorClass classOf(const Factor& f) {
  const bool one = std::fabs(f.p - 1) <= 1e-8;
  switch (f.code) {
    case 1:
      // Needs both the exponent 1 and curvature code 0. A power with exponent near 1 but another
      // curvature code goes on to the tests below.
      if (one && f.c == 0) return kLinear;
      if (f.c == 1) return kConvexPower;
      if (f.c == 2) return kConcavePower;
      if (f.c == -1) return kMixedPower;
      return kOther;
    case 2: return kExponential;
    case 3:
      // Must come before the curvature tests: the plain logarithm is itself concave and would
      // otherwise be classed with the concave powers of the logarithm, for which other actions
      // apply.
      if (one) return kLogarithm;
      if (f.c == 2) return kConcaveLogPower;
      if (f.c == 1) return kConvexLogPower;
      return kOther;
    default: return kOther;
  }
}

// The order of the tests decides the result, because the first that succeeds settles the group:
// first the test on exponents and intervals for one curvature, then the one on curvature and sign
// codes, then the same pair for the opposite curvature, and at last the table of other cases.
// Swapping them would change the action for groups that pass more than one.
Decision decide(const Factor& fx, const Factor& fy, int side) {
  const FactorClass c1 = classOf(fx), c2 = classOf(fy);
  // Wraps the routines that judge by codes, exponents and intervals. The answer comes back through
  // the last argument and only 1 counts as yes.
  const auto test = [&](auto routine) {
    int ok = 0;
    routine(fx.code, fy.code, fx.p, fy.p, fx.l, fx.u, fy.l, fy.u, ok);
    return ok == 1;
  };
  // The same for the routines that see only the curvature and sign codes of the two factors.
  const auto sepTest = [&](auto routine) {
    int r = 0;
    routine(fx.c, fy.c, fx.s, fy.s, r);
    return r == 1;
  };
  // A success here ends the decision for both sides: action 38 from above, and from below kNothing
  // rather than the fallback.
  if (test(zancvxpconv2d_)) return side == 1 ? take(38) : Decision{};
  if (sepTest(zanenvedcv2d_)) {
    if (side == 1) return take(38);
    const Row* r = findRow(kUnderEachConvex, side, c1, c2, fx.s, fy.s);
    // A row without a linear factor is taken at once. With a linear factor, or with no row, the
    // tests for the opposite curvature come first, since action 39 takes precedence if one of them
    // succeeds. Only then is the row resolved, and a missing row becomes the fallback.
    if (r != nullptr && c1 != kLinear && c2 != kLinear) return resolve(r, fx, fy);
    if (test(zancvxpconc2d_) || sepTest(zanenvedcc2d_)) return take(39);
    return resolve(r, fx, fy);
  }
  // The mirror image of the first test: action 39 from below, nothing from above.
  if (test(zancvxpconc2d_)) return side == 0 ? take(39) : Decision{};
  if (sepTest(zanenvedcc2d_)) {
    if (side == 0) return take(39);
    return resolve(findRow(kOverEachConcave, side, c1, c2, fx.s, fy.s), fx, fy);
  }
  return resolve(findRow(kOtherCases, side, c1, c2, fx.s, fy.s), fx, fy);
}

// The number of rows, which bounds the index for tableCase; an unknown table number gives 0, so a
// loop over it does nothing.
int tableCases(int table) {
  switch (table) {
    case 0: return static_cast<int>(std::size(kUnderEachConvex));
    case 1: return static_cast<int>(std::size(kOverEachConcave));
    case 2: return static_cast<int>(std::size(kOtherCases));
    default: return 0;
  }
}

// No range check: i must lie in 0 to tableCases(table) - 1, and a table number other than 0 or 1
// reads the third table.
TableCase tableCase(int table, int i) {
  const Row& r =
      table == 0 ? kUnderEachConvex[i] : table == 1 ? kOverEachConcave[i] : kOtherCases[i];
  const Choice& c = r.choice;
  // A fixed action is entered twice, while a choice gives its minus and plus actions: {29, 0, 0,
  // 0} yields 29, 29 and {0, 2, 36, 37} yields 36, 37.
  return {r.side, r.c1, r.c2, r.s1, r.s2,
          {c.mvar == 0 ? c.action : c.minus, c.mvar == 0 ? c.action : c.plus}};
}

// Carries out an action: orders and transforms the variables as its spec says, calls the
// evaluator, then undoes transformation and exchange so that the cut stands in x, y and w. Callers
// must test ok first, because after a failure the other fields may hold partial results.
Cut runAction(int action, const Factor& fx, const Factor& fy, double ww) {
  Cut c;
  if (action < 1 || action > kActions) return c;
  // A copy, because action 22 sets the exchange according to the factors at hand.
  ActionSpec s = kActionSpecs[action - 1];
  // The negated power and minus the logarithm: the power's variable goes first, whichever of
  // the two it is. Only the logarithm itself is linear in -ln v.
  if (action == 22) {
    s.exchanged = fx.code == 3;
    const Factor& lg = s.exchanged ? fx : fy;
    // The second variable is then the negated factor -ln v itself, so its own ends serve as end
    // values. A power of the logarithm with another exponent can reach this action through the
    // tables and leaves with ok 0.
    if (lg.code != 3 || std::fabs(lg.p - 1) > 1e-8) return c;
  }
  const Factor& f1 = s.exchanged ? fy : fx;
  const Factor& f2 = s.exchanged ? fx : fy;
  const Triple t1 = handed(s.first, f1), t2 = handed(s.second, f2);
  double a = 0, b = 0;
  switch (s.ends) {
    // a belongs to the lower end and b to the upper end of the second variable. Negated values are
    // therefore not swapped: end values 2 and 5 become -2 and -5, still at the same ends.
    case kFactor: a = f2.Fl; b = f2.Fu; break;
    case kNegFactor: a = -f2.Fl; b = -f2.Fu; break;
    case kOwn: a = t2.l; b = t2.u; break;
    default: break;
  }
  const double sign = s.ends == kNegCorners ? -1 : 1;
  // The corners are taken in the order of x and y, not of f1 and f2, so an action that uses them
  // must not exchange the factors; 38 and 39 do not.
  const double corner[4] = {sign * fx.Fl * fy.Fl, sign * fx.Fl * fy.Fu, sign * fx.Fu * fy.Fl,
                            sign * fx.Fu * fy.Fu};
  evaluate(s, f1, f2, t1, t2, a, b, s.wsign * ww, corner, c);
  if (c.ok != 1) return c;
  // Withdrawn until the cut has been written back and checked, so that each early return below
  // reports failure.
  c.ok = 0;
  double c1 = c.cx, c2 = c.cy;
  // Both steps take their constants from the same rhs. The evaluator's viol needs no change: each
  // tangent touches at the point itself, so the left side minus rhs has the same value there as
  // before.
  if (!writeBack(s.first, f1.v, c1, c.rhs) || !writeBack(s.second, f2.v, c2, c.rhs)) return c;
  c.cx = s.exchanged ? c2 : c1;
  c.cy = s.exchanged ? c1 : c2;
  // The side with respect to w. Action 5 hands -w to an evaluator that bounds from below, so -1
  // times -1 gives 1, a cut from above.
  c.cw = s.wsign * ownSide(s.eval);
  // Catches overflow and the infinities or NaNs that logarithms of bounds at or below 0 can bring
  // in; such a cut keeps ok 0.
  if (!std::isfinite(c.cx) || !std::isfinite(c.cy) || !std::isfinite(c.rhs)) return c;
  c.ok = 1;
  return c;
}

}  // namespace zanenvdispatch
