// The families of layout, synthesis and eigenvalue shapes and the one-sided integers (see
// relaxprop_models.h).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "relaxprop_draw.h"

namespace relaxprop::detail {

namespace {

constexpr double kOffset = 1e-6;     // the perspective's offset of its binary
constexpr double kIntLimit = 32000;  // the program's own bound of integers without one

// b + 1e-6
ExprPtr offset(int b) { return add(var(b), num(kOffset)); }
// x/(b + 1e-6)
ExprPtr scaled(int x, int b) { return divide(var(x), offset(b)); }

ExprPtr sum(const std::vector<int>& vs) {
  ExprPtr e = var(vs.front());
  for (std::size_t k = 1; k < vs.size(); ++k) e = add(e, var(vs[k]));
  return e;
}

// lhs + c*e, or c*e alone for a null lhs.
ExprPtr plus(ExprPtr lhs, double c, ExprPtr e) {
  ExprPtr t = c == 1 ? std::move(e) : mul(num(c), std::move(e));
  return lhs ? add(std::move(lhs), std::move(t)) : t;
}

}  // namespace

// (x/(b + 1e-6))^2*(b + 1e-6): x^2/b where b is 1, and 0 where b and x are 0.
ExprPtr Draw::perspectiveSquare(int x, int b) { return mul(power(scaled(x, b), 2), offset(b)); }

// The disc of the radius around the centre in the parts' coordinates, in perspective form:
// (sum_i (x_i/(b + 1e-6))^2 - 2 c_i x_i/(b + 1e-6) + (|c|^2 - r^2) b)*(b + 1e-6) <= 0.
ExprPtr Draw::region(const std::vector<int>& parts, int b, const std::vector<double>& centre,
                     double radius) {
  ExprPtr e;
  double constant = -radius * radius;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    e = plus(e, 1, power(scaled(parts[i], b), 2));
    e = plus(e, -2 * centre[i], scaled(parts[i], b));
    constant += centre[i] * centre[i];
  }
  return mul(plus(e, constant, var(b)), offset(b));
}

// Layout: an object placed in one of two or three regions that binaries b_j choose (their sum
// one), at a position whose coordinates are sums of parts x_j = s*k_j, each part forced to 0
// by x_j <= U*b_j when its region is not chosen, as in the disaggregated layout models. A
// region is a disc (an interval in one coordinate) in perspective form. A second object at
// q = s*k keeps a distance w from the first along the first coordinate through a binary d and
// big-M rows p - q + M d >= w and q - p - M d >= w - M. The cost, minimised: fixed costs of the
// regions, linear costs of the position, at times the squared distance of the objects and
// perspective squares of the parts. No grid point lies near a region's border.
std::unique_ptr<Model> Draw::perspectiveModel() {
  static const std::vector<double> kStep{0.5, 1, 2.5, 5};
  const double s = pick(kStep);
  const int dims = chance(0.4) ? 2 : 1;
  const int nreg = dims == 2 ? 2 : uniform(2, 3);
  const int most = dims == 2 ? uniform(3, 4) : uniform(4, 6);
  const double reach = s * most;
  std::vector<int> b;
  for (int j = 0; j < nreg; ++j) b.push_back(binaryVariable("b" + std::to_string(j + 1)));
  m_->rows.push_back(Row{"choose", sum(b), 0, 1});
  const char* axis[] = {"x", "y"};
  std::vector<std::vector<int>> parts(static_cast<std::size_t>(nreg));  // [region][coordinate]
  std::vector<int> position;
  for (int c = 0; c < dims; ++c) {
    std::vector<int> terms;
    for (int j = 0; j < nreg; ++j) {
      const std::string tag = std::string(axis[c]) + std::to_string(j + 1);
      const int k = integerVariable("k" + tag, 0, most);
      const int x = stepVariable(tag, s, k, reach);
      parts[static_cast<std::size_t>(j)].push_back(x);
      terms.push_back(x);
      m_->rows.push_back(Row{
          "m" + tag, add(var(x), mul(num(-reach), var(b[static_cast<std::size_t>(j)]))), -1, 0});
    }
    const std::string name = c == 0 ? "p" : "py";
    const int p =
        addVariable(Variable{name, VarKind::kDefined, 0, reach, true, true, sum(terms), 0});
    m_->rows.push_back(Row{"d" + name, add(var(p), mul(num(-1), sum(terms))), 0, 0});
    position.push_back(p);
  }
  // The regions: a centre on the grid moved by a quarter step at times, a radius between half a
  // step and two steps and a bit; no grid point within 0.02 s^2 of the border.
  for (int j = 0; j < nreg; ++j) {
    std::vector<double> centre;
    for (int c = 0; c < dims; ++c)
      centre.push_back(s * (uniform(1, most - 1) + 0.25 * uniform(-1, 1)));
    const double radius = s * (0.5 * uniform(1, 4) + 0.2);
    const auto side = [&](double u, double v) {
      double d = (u - centre[0]) * (u - centre[0]) - radius * radius;
      if (dims == 2) d += (v - centre[1]) * (v - centre[1]);
      return d;
    };
    for (int u = 0; u <= most; ++u)
      for (int v = 0; v <= (dims == 2 ? most : 0); ++v)
        if (std::fabs(side(s * u, s * v)) < 0.02 * s * s) return nullptr;
    m_->rows.push_back(Row{
        "r" + std::to_string(j + 1),
        region(parts[static_cast<std::size_t>(j)], b[static_cast<std::size_t>(j)], centre, radius),
        -1, 0});
  }
  // The second object and the rows that keep it apart from the first.
  const int kq = integerVariable("kq", 0, most);
  const int q = stepVariable("q", s, kq, reach);
  const int d = binaryVariable("d");
  const double w = s * uniform(1, 2), bigm = reach + w + s;
  const ExprPtr apart = add(var(position[0]), mul(num(-1), var(q)));
  m_->rows.push_back(Row{"apart1", add(apart, mul(num(bigm), var(d))), 1, w});
  m_->rows.push_back(Row{"apart2", add(mul(num(-1), apart), mul(num(-bigm), var(d))), 1, w - bigm});
  ExprPtr f;
  for (int j = 0; j < nreg; ++j) f = plus(f, uniform(0, 8), var(b[static_cast<std::size_t>(j)]));
  for (int p : position) f = plus(f, coefficient(), var(p));
  f = plus(f, coefficient(), var(q));
  if (chance(0.5)) f = plus(f, 0.25 * uniform(1, 4), power(apart, 2));
  if (chance(0.6)) {
    for (int j = 0; j < nreg; ++j)
      for (int x : parts[static_cast<std::size_t>(j)])
        if (chance(0.6))
          f = plus(f, 0.25 * uniform(1, 2), perspectiveSquare(x, b[static_cast<std::size_t>(j)]));
  }
  m_->objective = f;
  return finish();
}

// Synthesis: units j that binaries b_j build turn an input x_j = s*k_j (x_j <= U b_j) into an
// output o_j = t*l_j bounded by a logarithm in perspective form,
// o_j <= c_j log(x_j/(b_j + 1e-6) + a)*(b_j + 1e-6), which holds o_j at 0 where b_j is 0. A
// demand row asks for enough output, a budget row limits the inputs, at times two units
// exclude each other. The profit of outputs less the costs of inputs and units is maximised
// (at times as the minimisation of its negative), at times with a logarithm in perspective
// form of its own. No grid point lies within 1 % of a unit's bound.
std::unique_ptr<Model> Draw::logPerspectiveModel() {
  static const std::vector<double> kStep{1, 2, 5}, kOut{0.5, 1};
  const int units = uniform(2, 3);
  const double s = pick(kStep), t = pick(kOut);
  const int most = uniform(3, 5), outmost = uniform(3, 6);
  const double shift = chance(0.7) ? 1 : 2;
  std::vector<int> b, x, o;
  std::vector<double> rate;
  for (int j = 0; j < units; ++j) {
    const std::string tag = std::to_string(j + 1);
    b.push_back(binaryVariable("b" + tag));
    x.push_back(stepVariable("x" + tag, s, integerVariable("k" + tag, 0, most), s * most));
    o.push_back(stepVariable("o" + tag, t, integerVariable("l" + tag, 0, outmost), t * outmost));
    rate.push_back(0.5 * uniform(2, 8));
  }
  for (int j = 0; j < units; ++j) {
    const std::size_t u = static_cast<std::size_t>(j);
    for (int k = 1; k <= most; ++k)
      for (int l = 0; l <= outmost; ++l) {
        const double gap =
            t * l - rate[u] * std::log(s * k / (1 + kOffset) + shift) * (1 + kOffset);
        if (std::fabs(gap) < 0.01 * std::max(1.0, t * l)) return nullptr;
      }
    const std::string tag = std::to_string(j + 1);
    m_->rows.push_back(Row{"m" + tag, add(var(x[u]), mul(num(-s * most), var(b[u]))), -1, 0});
    const ExprPtr yield = mul(logof(add(scaled(x[u], b[u]), num(shift))), offset(b[u]));
    m_->rows.push_back(Row{"y" + tag, add(var(o[u]), mul(num(-rate[u]), yield)), -1, 0});
  }
  gapRow("demand", mul(num(-1), sum(o)));
  gapRow("budget", sum(x));
  if (chance(0.4)) m_->rows.push_back(Row{"exclude", add(var(b[0]), var(b[1])), -1, 1});
  ExprPtr f;
  for (int j = 0; j < units; ++j) {
    const std::size_t u = static_cast<std::size_t>(j);
    f = plus(f, uniform(2, 6), var(o[u]));
    f = plus(f, -0.25 * uniform(1, 4), var(x[u]));
    f = plus(f, -uniform(0, 4), var(b[u]));
  }
  if (chance(0.4))
    f = plus(f, 0.5 * uniform(1, 4), mul(logof(add(scaled(x[0], b[0]), num(1))), offset(b[0])));
  m_->maximize = chance(0.7);
  m_->objective = m_->maximize ? f : mul(num(-1), f);
  return finish();
}

// Symmetric bilinear forms over a simplex: weights x_i = k_i/N summing to one (the normalising
// row), a level y = -2 + m/4, products z_i = x_i*y held by x_i*y - z_i == 0, forms
// w_i = sum_j A_ij x_i*x_j of a symmetric A held by their defining rows (z and w declared
// without bounds), and rows w_i - z_i >= 0, that is x_i ((Ax)_i - y) >= 0. At times the
// weights have no upper bounds and the level no bounds declared. The level is
// maximised (at times as the minimisation of its negative): the least (Ax)_i over the weights
// in use. A product x_i*x_j of the form is written in both orders at times. Half the draws
// are factorised forms instead.
std::unique_ptr<Model> Draw::symmetricFormModel() {
  if (chance(0.5)) return factorisedFormModel();
  const int n = uniform(3, 4);
  const int parts = n == 3 && chance(0.5) ? 4 : 2;
  std::vector<int> x;
  for (int i = 0; i < n; ++i) {
    const std::string tag = std::to_string(i + 1);
    x.push_back(stepVariable("x" + tag, 1.0 / parts, integerVariable("k" + tag, 0, parts), 1));
  }
  // Weights bounded below only, as nonnegative variables whose sum bounds them.
  if (chance(0.5))
    for (int i : x) m_->vars[static_cast<std::size_t>(i)].hasup = false;
  m_->rows.push_back(Row{"simplex", sum(x), 0, 1});
  const int level = integerVariable("m", 0, 16);
  const int y = addVariable(Variable{"y", VarKind::kDefined, -2, 2, true, true,
                                     add(mul(num(0.25), var(level)), num(-2)), 0});
  m_->rows.push_back(Row{"dy", add(var(y), mul(num(-0.25), var(level))), 0, -2});
  if (chance(0.4)) {  // a level declared without bounds: its row alone bounds it
    m_->vars[static_cast<std::size_t>(y)].haslo = false;
    m_->vars[static_cast<std::size_t>(y)].hasup = false;
  }
  std::vector<std::vector<double>> a(static_cast<std::size_t>(n),
                                     std::vector<double>(static_cast<std::size_t>(n)));
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = i; j < a.size(); ++j) a[i][j] = a[j][i] = 0.5 * uniform(-2, 4);
  for (int i = 0; i < n; ++i) {
    const std::size_t u = static_cast<std::size_t>(i);
    const std::string tag = std::to_string(i + 1);
    const ExprPtr product = mul(var(x[u]), var(y));
    const int z =
        addVariable(Variable{"z" + tag, VarKind::kDefined, 0, 0, false, false, product, 0});
    m_->rows.push_back(Row{"p" + tag, add(product, mul(num(-1), var(z))), 0, 0});
    ExprPtr form;
    for (int j = 0; j < n; ++j) {
      const std::size_t v = static_cast<std::size_t>(j);
      if (a[u][v] == 0) continue;
      if (j != i && chance(0.5)) {
        form = plus(form, 0.5 * a[u][v], mul(var(x[u]), var(x[v])));
        form = plus(form, 0.5 * a[u][v], mul(var(x[v]), var(x[u])));
      } else {
        form = plus(form, a[u][v], mul(var(x[u]), var(x[v])));
      }
    }
    if (!form) form = mul(num(0), var(x[u]));
    const int w = addVariable(Variable{"w" + tag, VarKind::kDefined, 0, 0, false, false, form, 0});
    m_->rows.push_back(Row{"f" + tag, add(form, mul(num(-1), var(w))), 0, 0});
    m_->rows.push_back(Row{"e" + tag, add(var(w), mul(num(-1), var(z))), 1, 0});
  }
  m_->maximize = chance(0.7);
  m_->objective = m_->maximize ? var(y) : mul(num(-1), var(y));
  return finish();
}

// A symmetric 3x3 form in factorised form M = L D L^T: pivots d_k = s*k from s up, declared
// with their lower bounds only, entries l_ij = s*j of the unit lower triangle L, products
// u_ik = l_ik*d_k held by their rows, and the entries of M by rows such as
// l21*u21 + d2 - m22 == 0 (u and M declared without bounds). A normalising row bounds a
// weighted sum of the entries of M, and a linear form in them is minimised (or its negative
// maximised).
std::unique_ptr<Model> Draw::factorisedFormModel() {
  static const std::vector<double> kStep{0.5, 1, 0.25};
  const double s = pick(kStep);
  const int most = uniform(2, 3);
  std::vector<int> d;
  for (int k = 1; k <= 3; ++k) {
    const std::string tag = std::to_string(k);
    d.push_back(stepVariable("d" + tag, s, integerVariable("p" + tag, 1, most), s * most));
    Variable& dv = m_->vars.back();
    dv.lo = s, dv.hasup = false;
  }
  // l21, l31, l32 and the products u_ik = l_ik*d_k below the diagonal.
  const int pairs[3][2] = {{2, 1}, {3, 1}, {3, 2}};
  std::vector<int> l, u;
  for (const auto& p : pairs) {
    const std::string tag = std::to_string(p[0]) + std::to_string(p[1]);
    l.push_back(stepVariable("l" + tag, s, integerVariable("j" + tag, 0, most), s * most));
    const ExprPtr product = mul(var(l.back()), var(d[static_cast<std::size_t>(p[1] - 1)]));
    u.push_back(addVariable(Variable{"u" + tag, VarKind::kDefined, 0, 0, false, false, product, 0}));
    m_->rows.push_back(Row{"pu" + tag, add(product, mul(num(-1), var(u.back()))), 0, 0});
  }
  // The entries of M on and below the diagonal.
  const std::vector<std::pair<std::string, ExprPtr>> entries{
      {"m11", var(d[0])},
      {"m21", var(u[0])},
      {"m22", add(mul(var(l[0]), var(u[0])), var(d[1]))},
      {"m31", var(u[1])},
      {"m32", add(mul(var(l[1]), var(u[0])), var(u[2]))},
      {"m33", add(add(mul(var(l[1]), var(u[1])), mul(var(l[2]), var(u[2]))), var(d[2]))}};
  std::vector<int> m;
  for (const auto& [name, e] : entries) {
    m.push_back(addVariable(Variable{name, VarKind::kDefined, 0, 0, false, false, e, 0}));
    m_->rows.push_back(Row{"e" + name, add(e, mul(num(-1), var(m.back()))), 0, 0});
  }
  ExprPtr weighted, f;
  for (int j : m) {
    weighted = plus(weighted, 0.5 * uniform(-1, 4), var(j));
    f = plus(f, 0.5 * uniform(-4, 4), var(j));
  }
  gapRow("normal", weighted);
  m_->maximize = chance(0.3);
  m_->objective = m_->maximize ? mul(num(-1), f) : f;
  return finish();
}

// One more integer variable n with one bound only, in the objective through h(n): a linear
// term, a square, a cube or a cube less a linear term, signed so that the model is bounded
// along n or not. Bounded, n's enumerated domain runs from its bound past the least point of h;
// unbounded, it runs three steps from the bound, and the generator takes the best value with n
// within the program's bounds of integers.
std::unique_ptr<Model> Draw::oneSidedInteger() {
  const double sense = m_->maximize ? -1 : 1;  // the objective's sign in minimisation form
  const bool below = chance(0.5);              // the bound given is the lower one
  const double dir = below ? 1 : -1;           // the open direction of n
  const double bound = uniform(-3, 3);
  const int shape = uniform(0, 3);
  const double c = 0.25 * uniform(1, 8) * (chance(0.5) ? 1 : -1);  // minimisation form
  Variable v{"n", VarKind::kInteger, bound, bound, below, !below, nullptr, 0};
  const int n = addVariable(v);
  ExprPtr h;
  switch (shape) {
    case 0: h = mul(num(c), var(n)); break;
    case 1: {
      const double centre = bound + dir * uniform(-2, 5);
      h = mul(num(std::fabs(c)), power(shifted(n, -centre), 2));
      break;
    }
    case 2: h = mul(num(c), power(var(n), 3)); break;
    default: {
      const double slope = 0.5 * uniform(4, 80);
      h = add(mul(num(c), power(var(n), 3)), mul(num(-slope * (c > 0 ? 1 : -1)), var(n)));
    }
  }
  const bool unbounded = shape != 1 && c * dir < 0;
  // h over n from the bound to the program's limit in the open direction.
  double least = 1e300, at = bound;
  std::vector<double> point(m_->vars.size(), 0);
  for (double k = bound; std::fabs(k) <= kIntLimit; k += dir) {
    point[static_cast<std::size_t>(n)] = k;
    const double hk = evaluate(*h, point);
    if (hk < least) least = hk, at = k;
  }
  const double last = unbounded ? bound + 3 * dir : at + 2 * dir;
  Variable& nv = m_->vars[static_cast<std::size_t>(n)];
  nv.lo = std::min(bound, last), nv.up = std::max(bound, last);
  m_->objective = add(m_->objective, sense == 1 ? h : mul(num(-1), h));
  const std::vector<Point> points = m_->feasiblePoints();
  if (points.empty()) return nullptr;
  if (unbounded) {
    // The best of the rest of the model, and n at h's least point within the limit.
    double rest = 1e300;
    for (const Point& p : points) {
      point[static_cast<std::size_t>(n)] = p.x[static_cast<std::size_t>(n)];
      rest = std::min(rest, sense * p.f - evaluate(*h, point));
    }
    m_->unbounded = true;
    m_->farbest = sense * (rest + least);
  }
  return std::move(m_);
}

}  // namespace relaxprop::detail
