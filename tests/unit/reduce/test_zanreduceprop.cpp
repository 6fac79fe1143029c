// Property test of the range-reduction hook: random small models with rows and
// terms of every kind, random boxes; every point of the original box that
// satisfies the model must lie in the reduced box, and a box declared empty
// must hold no such point.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "newsolver/reduce/zanbound.h"
#include "newsolver/reduce/zanreduce.h"
#include "reduce_model.h"

namespace {

using reducemodel::Row;

// Nine decimals of e, about 5e-10 off the true value. power() accepts a base within 1e-6 of it as
// e itself and evaluates it with exp.
constexpr double kE = 2.718281828;
constexpr int kN = 12;     // variables of the random model
constexpr int kNorig = 4;  // x1 integer, x2 .. x4 continuous
// Auxiliary variables: 5 log(x3), 6 b^x2, 7 c^x1 (negative base), 8 x4^p, 9
// x2*x4, 10 x1*x1, 11 linear in x1, x2 and x8, 12 an affine image of x11 (also
// an identified relation).
enum Var { kX1 = 1, kX2, kX3, kX4, kLog, kPow, kNegPow, kMono, kBil, kSq, kLin, kRel };

// Even, odd, fractional and negative exponents, plus the special cases 1 and 0. referencePoint()
// lets x4 be negative just for the integral ones.
const double kExponents[] = {2, 3, 4, 0.5, 1.5, 1.0 / 3, 2.0 / 3, -1, -2, -3, -0.5, 1, 0};

/// The random model: term data, the rows with their sides, and the objective
/// row.
struct Model {
  // b is the base of x6, c the base of x7 and p the exponent of x8.
  double b = 2, c = -2, p = 2;
  double a1 = 1, a2 = 1, a3 = 1;  // x11 = a1 x1 + a2 x2 + a3 x8
  double c1 = 1, c2 = 0;          // x12 = c1 x11 + c2
  std::vector<Row> constraints, root, global, local;
  Row objective;
  // Upper limit on the activity of the objective row; addRows() sets it no lower than the value at
  // the reference point.
  double target = 0;
};

double power(double base, double e) {
  if (std::fabs(base - kE) <= 1e-6) return std::exp(e);
  return std::pow(base, e);
}

/// The point's auxiliary values from its model variables (NaN where a term is
/// undefined).
void complete(const Model& m, std::vector<double>& x) {
  x[kLog] = x[kX3] > 0 ? std::log(x[kX3]) : std::nan("");
  x[kPow] = power(m.b, x[kX2]);
  // Defined for a negative base because callers round x1 to an integer before they call.
  x[kNegPow] = std::pow(m.c, x[kX1]);
  x[kMono] = (m.p <= 0 && x[kX4] == 0) ? std::nan("") : std::pow(x[kX4], m.p);
  // Overrides the NaN that the line above gives for p = 0 at x4 = 0, so x^0 is 1 everywhere.
  if (m.p == 0) x[kMono] = 1;
  x[kBil] = x[kX2] * x[kX4];
  x[kSq] = x[kX1] * x[kX1];
  // Order matters from here: x11 reads x8, and x12 reads x11.
  x[kLin] = m.a1 * x[kX1] + m.a2 * x[kX2] + m.a3 * x[kMono];
  x[kRel] = m.c1 * x[kLin] + m.c2;
}

double activity(const Row& r, const std::vector<double>& x) {
  double s = 0;
  // A column that occurs twice in the row contributes both coefficients; randomRow() can draw such
  // rows.
  for (const auto& [col, coef] : r.e) s += coef * x[static_cast<std::size_t>(col)];
  return s;
}

bool satisfies(const Row& r, const std::vector<double>& x) {
  const double v = activity(r, x);
  // The slack is relative to each side: a side of 2 allows 3e-9. An activity of NaN fails both
  // comparisons, so the row counts as violated.
  return v >= r.lr - 1e-9 * (1 + std::fabs(r.lr)) && v <= r.ur + 1e-9 * (1 + std::fabs(r.ur));
}

/// A random row over a few variables whose sides hold at the reference point.
Row randomRow(std::mt19937& g, const std::vector<double>& ref, bool valid) {
  std::uniform_int_distribution<int> var(1, kN), len(1, 4);
  std::uniform_real_distribution<double> coef(-3, 3), slack(0, 2);
  Row r;
  const int k = len(g);
  // Coefficients are rounded to quarters, so 0.6 becomes 0.5 and a value below 0.125 in magnitude
  // becomes 0.
  for (int i = 0; i < k; ++i) r.e.emplace_back(var(g), std::round(coef(g) * 4) / 4);
  const double v = activity(r, ref);
  const int kind = std::uniform_int_distribution<int>(0, 2)(g);
  // Kind 0 keeps just the upper side, kind 1 just the lower and kind 2 both; 1e51 stands for an
  // absent side.
  r.ur = kind == 1 ? 1e51 : v + slack(g);
  r.lr = kind == 0 ? -1e51 : v - slack(g);
  if (!valid) r.ur = v - 1 - slack(g);  // excludes the reference point
  // Lowering the upper side can cross the two. With v = 5, a lower side of 4.5 and a new upper
  // side of 3.5, the lower one is dropped and the row stays satisfiable, though not at the
  // reference point.
  if (r.lr > r.ur) r.lr = -1e51;
  return r;
}

bool allFinite(const std::vector<double>& x) {
  // Slot 0 is skipped: the vectors are indexed from 1 like the variables.
  for (std::size_t i = 1; i < x.size(); ++i)
    if (!std::isfinite(x[i])) return false;
  return true;
}

/// Model variables of a reference point inside the domains of the chosen terms.
std::vector<double> referencePoint(std::mt19937& g, const Model& m) {
  // Starting at 0.1 keeps log(x3) and negative powers of x4 finite.
  std::uniform_real_distribution<double> u(-3, 3), pos(0.1, 4);
  std::vector<double> x(kN + 1, 0.0);
  x[kX1] = std::round(u(g));
  x[kX2] = u(g);
  x[kX3] = pos(g);
  const bool integral = std::fabs(m.p - std::round(m.p)) < 1e-12;
  // A negative x4 with a fractional exponent would make x8 NaN, so the sign is varied for integral
  // p alone. The extra draw happens just in that case, so the random sequence depends on p.
  x[kX4] = integral && u(g) < 0 ? -pos(g) : pos(g);
  complete(m, x);
  return x;
}

Model randomModel(std::mt19937& g) {
  Model m;
  const double bases[] = {2, 0.5, kE, 3};
  const double negative[] = {-2, -0.5, -3, -1};
  m.b = bases[std::uniform_int_distribution<int>(0, 3)(g)];
  m.c = negative[std::uniform_int_distribution<int>(0, 3)(g)];
  // The distribution includes both ends, hence the size minus 1.
  m.p = kExponents[std::uniform_int_distribution<int>(0, std::size(kExponents) - 1)(g)];
  std::uniform_real_distribution<double> coef(-2, 2);
  m.a1 = std::round(coef(g) * 4) / 4;
  m.a2 = std::round(coef(g) * 4) / 4;
  m.a3 = std::round(coef(g) * 4) / 4;
  // Rounding can make c1 zero, which leaves x12 constant at c2.
  m.c1 = std::round(coef(g) * 4) / 4;
  m.c2 = std::round(coef(g) * 4) / 4;
  return m;
}

// Needs the completed reference point, since the sides are placed around each row's activity
// there. install() hard-codes two global rows and one local row, so those counts must change
// together.
void addRows(std::mt19937& g, Model& m, const std::vector<double>& ref) {
  for (int i = 0; i < 2; ++i) m.constraints.push_back(randomRow(g, ref, true));
  for (int i = 0; i < 2; ++i) m.root.push_back(randomRow(g, ref, true));
  m.global.push_back(randomRow(g, ref, true));
  m.global.push_back(randomRow(g, ref, false));  // its LP-row entry is negative: not used
  m.local.push_back(randomRow(g, ref, true));
  m.objective = randomRow(g, ref, true);
  m.target = activity(m.objective, ref) + std::uniform_real_distribution<double>(0, 3)(g);
}

/// The random model in the shared state.
void install(const Model& m) {
  std::vector<Row> form = m.constraints;
  // Definition of x11 as an equality: a1 x1 + a2 x2 + a3 x8 - x11 = 0.
  Row lin{{{kX1, m.a1}, {kX2, m.a2}, {kMono, m.a3}, {kLin, -1}}, 0, 0};
  // c1 x11 - x12 = -c2. With c1 = 2, c2 = 0.5 and x11 = 3, x12 is 6.5 and the row gives 6 - 6.5 =
  // -0.5.
  Row rel{{{kLin, m.c1}, {kRel, -1}}, -m.c2, -m.c2};
  form.push_back(lin);
  form.push_back(rel);
  // Row number of x11's definition counted from 1: two constraints and two definitions make size
  // 4, so this is 3 and x12's row is 4. It must be taken before the objective is appended.
  const int linRow = static_cast<int>(form.size()) - 1;
  form.push_back(m.objective);
  reducemodel::setModel(kN, kNorig, form);
  ZanSpace& z = zanspace;
  z.numint = 1;
  z.typeofvar(kX1) = 2;
  z.mlog = 1;
  z.mpow = 2;
  z.mmono = 1;
  z.mbil = 2;
  reducemodel::ints(z.logx, {kX3});
  reducemodel::ints(z.logy, {kLog});
  reducemodel::reals(z.powp, {m.b, m.c});
  reducemodel::ints(z.powx, {kX2, kX1});
  reducemodel::ints(z.powy, {kPow, kNegPow});
  reducemodel::reals(z.monop, {m.p});
  reducemodel::ints(z.monox, {kX4});
  reducemodel::ints(z.monoy, {kMono});
  reducemodel::ints(z.bilx, {kX2, kX1});
  reducemodel::ints(z.bily, {kX4, kX1});
  reducemodel::ints(z.bilw, {kBil, kSq});
  // For example, 22 is the second power term, c^x1, and 24 the second product, x1*x1. The zeros
  // are x11 and x12, which are defined by rows instead.
  const int codes[] = {11, 12, 22, 13, 14, 24, 0, 0};  // 10 * term + kind
  for (int j = kLog; j <= kRel; ++j) z.nlinvar(j) = codes[j - kLog];
  z.introrow(kLin) = linRow;
  z.introrow(kRel) = linRow + 1;
  z.multnr = 1;
  reducemodel::ints(z.multi, {kRel});
  reducemodel::ints(z.multj, {kLin});
  reducemodel::reals(z.multc1, {m.c1});
  reducemodel::reals(z.multc2, {m.c2});
  ZanRowMngt& rm = zanrowmngtstruct;
  reducemodel::setRows(m.root, rm.aroot, rm.iaroot, rm.jaroot, rm.rootlr, rm.rootur);
  rm.rootsizerow = static_cast<int>(m.root.size());
  reducemodel::setRows(m.global, rm.gacut, rm.giacut, rm.gjacut, rm.glr, rm.gur);
  reducemodel::ints(rm.glpind, {0, -1});
  rm.gcutsizerow = 2;
  reducemodel::setRows(m.local, rm.lacut, rm.liacut, rm.ljacut, rm.llr, rm.lur);
  reducemodel::ints(rm.llpind, {3});
  rm.lcutsizerow = 1;
}

/// A random box: around the reference point (which then is feasible) or
/// anywhere.
void randomBox(std::mt19937& g, const std::vector<double>& ref, bool aroundRef,
               std::vector<double>& lo, std::vector<double>& up) {
  std::uniform_real_distribution<double> w(0, 3), u(-4, 4), pick(0, 1);
  lo.assign(kN + 1, 0.0);
  up.assign(kN + 1, 0.0);
  for (int j = 1; j <= kN; ++j) {
    const double centre = aroundRef ? ref[static_cast<std::size_t>(j)] : u(g);
    const double scale = 1 + std::fabs(centre);
    // About 30% of the auxiliary variables start unbounded, so their bounds have to come from the
    // terms and rows.
    if (j > kNorig && pick(g) < 0.3) {
      lo[static_cast<std::size_t>(j)] = -1e51;
      up[static_cast<std::size_t>(j)] = 1e51;
      continue;
    }
    const double narrow = pick(g) < 0.5 ? 0.1 : 1.0;  // narrow boxes keep one sign
    // With centre 3, scale 4, narrow 0.1 and a draw of 2, the lower end is 3 - 0.8 = 2.2. The
    // draws are not negative, so the centre stays inside.
    lo[static_cast<std::size_t>(j)] = centre - narrow * w(g) * scale;
    up[static_cast<std::size_t>(j)] = centre + narrow * w(g) * scale;
  }
  // Rounding outwards keeps every integer the box already held, the reference value included.
  lo[kX1] = std::floor(lo[kX1]);
  up[kX1] = std::ceil(up[kX1]);
}

bool inBox(const std::vector<double>& x, const std::vector<double>& lo,
           const std::vector<double>& up) {
  for (int j = 1; j <= kN; ++j) {
    const auto k = static_cast<std::size_t>(j);
    // Written as a negated conjunction so that NaN counts as outside. There is no tolerance here;
    // the test allows one after the reduction.
    if (!(x[k] >= lo[k] && x[k] <= up[k])) return false;
  }
  return true;
}

// The rows defining x11 and x12 are not tested, because complete() computes both from them. The
// second global row is left out because the reduction must not use it, and the objective is held
// to the target, not to its row's sides.
bool feasible(const Model& m, const std::vector<double>& x) {
  if (!allFinite(x)) return false;
  for (const auto* rows : {&m.constraints, &m.root, &m.local})
    for (const Row& r : *rows)
      if (!satisfies(r, x)) return false;
  if (!satisfies(m.global[0], x)) return false;
  return activity(m.objective, x) <= m.target + 1e-9 * (1 + std::fabs(m.target));
}

/// Feasible points of the box: the reference (when inside) and random points.
std::vector<std::vector<double>> feasibleSamples(std::mt19937& g, const Model& m,
                                                 const std::vector<double>& ref,
                                                 const std::vector<double>& lo,
                                                 const std::vector<double>& up) {
  std::vector<std::vector<double>> pts;
  if (inBox(ref, lo, up) && feasible(m, ref)) pts.push_back(ref);
  std::uniform_real_distribution<double> t(0, 1);
  std::normal_distribution<double> step(0, 1);
  const double radii[] = {0.001, 0.03, 0.3};
  for (int s = 0; s < 600; ++s) {
    std::vector<double> x(kN + 1, 0.0);
    // Odd steps perturb a point already found, which helps where uniform draws seldom hit the
    // feasible set; until one is found, all steps draw uniformly.
    const bool near = s % 2 == 1 && !pts.empty();
    const std::vector<double>& base = near ? pts[static_cast<std::size_t>(s) % pts.size()] : ref;
    for (int j = 1; j <= kNorig; ++j) {
      const auto k = static_cast<std::size_t>(j);
      // Boxes from randomBox() reach at most 4 + 3 * 5 = 19 in magnitude here, so this cap does
      // not bind for them.
      const double a = std::fmax(lo[k], -1e3), b = std::fmin(up[k], 1e3);
      x[k] = near ? base[k] + radii[s % 3] * step(g) : a + t(g) * (b - a);
    }
    x[kX1] = std::round(x[kX1]);
    // Must follow the rounding, since x7, x10 and x11 depend on x1. The perturbed or recomputed
    // values may leave the box, hence the test below.
    complete(m, x);
    if (inBox(x, lo, up) && feasible(m, x)) pts.push_back(x);
  }
  return pts;
}

Array1<double> toArray(const std::vector<double>& v) {
  Array1<double> a;
  // Drops the unused slot 0, so a(1) holds v[1].
  reducemodel::reals(a, std::vector<double>(v.begin() + 1, v.end()));
  return a;
}

std::string describe(const Model& m, int trial) {
  return "trial " + std::to_string(trial) + " b=" + std::to_string(m.b) +
         " c=" + std::to_string(m.c) + " p=" + std::to_string(m.p);
}

TEST(RangeReductionProperty, FeasiblePointsSurviveEveryRule) {
  // One generator serves all trials, so a failing trial is reproduced by running the loop from the
  // start.
  std::mt19937 g(20261216);
  int checkedPoints = 0, emptied = 0, reduced = 0;
  for (int trial = 0; trial < 1000; ++trial) {
    Model m = randomModel(g);
    const std::vector<double> ref = referencePoint(g, m);
    if (!allFinite(ref)) continue;
    addRows(g, m, ref);
    install(m);
    std::vector<double> lo, up;
    randomBox(g, ref, trial % 4 != 0, lo, up);
    // Sampled from the original box before the reduction, so the points do not depend on its
    // result.
    const auto pts = feasibleSamples(g, m, ref, lo, up);
    Array1<double> ylo = toArray(lo), yup = toArray(up);
    const Array1<double> xlo = toArray(lo), xup = toArray(up);
    int r = 0, infeasible = 0;
    zanuser1_(ylo, yup, m.target, nullptr, kN, r, 0, 1, xlo, xup, infeasible);
    if (r == 1) ++reduced;
    // Emptiness can be reported three ways: by the return code, by the flag, or by the returned
    // bounds as zaninf_ judges them.
    const bool empty = r == 2 || infeasible != 0 || zaninf_(ylo, yup, kN) != 0;
    if (empty) {
      ++emptied;
      // One-sided check: a sampled point disproves emptiness, but finding none does not prove it.
      EXPECT_TRUE(pts.empty()) << describe(m, trial) << ": a box with " << pts.size()
                               << " feasible points was declared empty";
      continue;
    }
    for (const auto& x : pts) {
      ++checkedPoints;
      for (int j = 1; j <= kN; ++j) {
        // Relative for large values: v = 100 allows about 1e-5. This is wider than the 1e-9 used
        // to accept points as feasible.
        const double v = x[static_cast<std::size_t>(j)], tol = 1e-7 * (1 + std::fabs(v));
        EXPECT_GE(v, ylo(j) - tol) << describe(m, trial) << " variable " << j;
        EXPECT_LE(v, yup(j) + tol) << describe(m, trial) << " variable " << j;
      }
    }
  }
  // These floors keep the test from passing vacuously, with hardly any points checked, no box
  // emptied or few boxes reduced.
  EXPECT_GT(checkedPoints, 1000);
  EXPECT_GT(emptied, 0);
  EXPECT_GT(reduced, 200);
}

}  // namespace
