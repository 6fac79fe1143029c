// The random models and their enumeration (see relaxprop_models.h).
#include "relaxprop_models.h"

#include "relaxprop_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <tuple>

namespace relaxprop {

namespace detail {

// ---- expressions ----------------------------------------------------------------------------

ExprPtr make(Expr::Kind k, std::vector<ExprPtr> args, double value) {
  auto e = std::make_shared<Expr>();
  e->kind = k;
  e->args = std::move(args);
  e->value = value;
  return e;
}
ExprPtr var(int j) {
  auto e = std::make_shared<Expr>();
  e->kind = Expr::Kind::kVar;
  e->var = j;
  return e;
}
ExprPtr num(double c) { return make(Expr::Kind::kConst, {}, c); }
ExprPtr add(ExprPtr a, ExprPtr b) { return make(Expr::Kind::kAdd, {std::move(a), std::move(b)}); }
ExprPtr mul(ExprPtr a, ExprPtr b) { return make(Expr::Kind::kMul, {std::move(a), std::move(b)}); }
ExprPtr divide(ExprPtr a, ExprPtr b) {
  return make(Expr::Kind::kDiv, {std::move(a), std::move(b)});
}
ExprPtr power(ExprPtr a, double p) { return make(Expr::Kind::kPow, {std::move(a)}, p); }
ExprPtr expof(ExprPtr a) { return make(Expr::Kind::kExp, {std::move(a)}); }
ExprPtr logof(ExprPtr a) { return make(Expr::Kind::kLog, {std::move(a)}); }
ExprPtr powerOf(int j, int p) { return p == 1 ? var(j) : power(var(j), p); }
ExprPtr shifted(int j, double s) { return s == 0 ? var(j) : add(var(j), num(s)); }

}  // namespace detail

using namespace detail;

namespace {

std::string plainNumber(double c) {
  char b[40];
  std::snprintf(b, sizeof b, "%.12g", c);
  return b;
}

// A number as an operand: negative ones in parentheses.
std::string number(double c) { return c < 0 ? "(" + plainNumber(c) + ")" : plainNumber(c); }

// Binding strength of the expression's top operation: sums 1, products and quotients 2, powers
// 3, names, numbers and function calls 4.
int strength(const Expr& e) {
  switch (e.kind) {
    case Expr::Kind::kAdd: return 1;
    case Expr::Kind::kMul:
    case Expr::Kind::kDiv: return 2;
    case Expr::Kind::kPow: return 3;
    case Expr::Kind::kConst: return e.value < 0 ? 0 : 4;  // printed in parentheses anyway
    case Expr::Kind::kVar:
    case Expr::Kind::kExp:
    case Expr::Kind::kLog: return 4;
  }
  return 0;
}

// The operand, in parentheses when it binds less than needed.
std::string operand(const Expr& e, int needed) {
  return strength(e) != 0 && strength(e) < needed ? "(" + print(e) + ")" : print(e);
}

// The names the model file gives the variables, kept by the model that prints.
thread_local const std::vector<Variable>* names = nullptr;

}  // namespace

std::string print(const Expr& e) {
  switch (e.kind) {
    case Expr::Kind::kVar:
      return names != nullptr ? (*names)[static_cast<std::size_t>(e.var)].name
                              : "v" + std::to_string(e.var);
    case Expr::Kind::kConst: return number(e.value);
    case Expr::Kind::kAdd: {
      const Expr& b = *e.args[1];
      if (b.kind == Expr::Kind::kConst && b.value < 0)
        return print(*e.args[0]) + " - " + number(-b.value);
      return print(*e.args[0]) + " + " + print(b);
    }
    // The right operand of a product keeps its own parentheses, so that the file's tree is
    // the one built here.
    case Expr::Kind::kMul: return operand(*e.args[0], 2) + "*" + operand(*e.args[1], 3);
    case Expr::Kind::kDiv: return operand(*e.args[0], 2) + "/" + operand(*e.args[1], 3);
    case Expr::Kind::kPow: {
      const double p = e.value;
      const bool plain = p == std::floor(p) && p > 0;
      return operand(*e.args[0], 4) + "^" + (plain ? plainNumber(p) : "(" + plainNumber(p) + ")");
    }
    case Expr::Kind::kExp: return "exp(" + print(*e.args[0]) + ")";
    case Expr::Kind::kLog: return "log(" + print(*e.args[0]) + ")";
  }
  return "";
}

double evaluate(const Expr& e, const std::vector<double>& x) {
  switch (e.kind) {
    case Expr::Kind::kVar: return x[static_cast<std::size_t>(e.var)];
    case Expr::Kind::kConst: return e.value;
    case Expr::Kind::kAdd: return evaluate(*e.args[0], x) + evaluate(*e.args[1], x);
    case Expr::Kind::kMul: return evaluate(*e.args[0], x) * evaluate(*e.args[1], x);
    case Expr::Kind::kDiv: return evaluate(*e.args[0], x) / evaluate(*e.args[1], x);
    case Expr::Kind::kPow: return std::pow(evaluate(*e.args[0], x), e.value);
    case Expr::Kind::kExp: return std::exp(evaluate(*e.args[0], x));
    case Expr::Kind::kLog: return std::log(evaluate(*e.args[0], x));
  }
  return 0;
}

// ---- families -------------------------------------------------------------------------------

namespace {

struct FamilyName {
  Family f;
  const char* name;
};
constexpr FamilyName kFamilies[] = {
    {Family::kMixed, "mixed"},        {Family::kUnivariateProducts, "uniprod"},
    {Family::kLogPowers, "logpow"},   {Family::kQuotients, "quotient"},
    {Family::kTrilinear, "trilinear"}, {Family::kQuadratic, "quadratic"},
    {Family::kPacking, "packing"},    {Family::kFactorProducts, "factorprod"},
    {Family::kIntegerPowers, "intpow"}, {Family::kPooling, "pooling"},
    {Family::kQuotientsBelow, "quotbelow"}, {Family::kExponentsNearIntegers, "expnear"},
    {Family::kConditionedProducts, "condprod"},
    {Family::kBlending, "blending"},
    {Family::kRootProducts, "rootprod"},
    {Family::kPerspective, "persp"},
    {Family::kSymmetricForms, "eigform"},
    {Family::kLogPerspective, "logpersp"},
    {Family::kOneSided, "onesided"},
};

}  // namespace

Family familyByName(const std::string& name) {
  for (const FamilyName& f : kFamilies)
    if (name == f.name) return f.f;
  return Family::kMixed;
}

const char* familyName(Family f) {
  for (const FamilyName& n : kFamilies)
    if (n.f == f) return n.name;
  return "mixed";
}

// ---- the model file and its enumeration ---------------------------------------------------------

std::string optionsBlock(const std::string& options, const std::string& limits) {
  return "OPTIONS { " + options + (limits.empty() ? "" : " " + limits) + " }";
}

std::string Model::text(const std::string& options) const {
  names = &vars;
  std::ostringstream o;
  o << "// Random model " << seed << ".\n";
  o << optionsBlock(options, limits) << "\n";
  const auto declare = [&](const char* section, auto keep) {
    std::string list;
    for (const Variable& v : vars)
      if (keep(v)) list += (list.empty() ? "" : ", ") + v.name;
    if (!list.empty()) o << section << " " << list << ";\n";
  };
  declare("BINARY_VARIABLES", [](const Variable& v) { return v.kind == VarKind::kBinary; });
  declare("INTEGER_VARIABLES", [](const Variable& v) { return v.kind == VarKind::kInteger; });
  declare("VARIABLES", [](const Variable& v) {
    return v.kind == VarKind::kDefined || v.kind == VarKind::kSeparable ||
           v.kind == VarKind::kDiscrete;
  });
  const auto bounds = [&](const char* section, bool lower) {
    std::string list;
    for (const Variable& v : vars) {
      if (v.kind == VarKind::kBinary || !(lower ? v.haslo : v.hasup)) continue;
      list += " " + v.name + ": " + plainNumber(lower ? v.lo : v.up) + ";";
    }
    if (!list.empty()) o << section << " {" << list << " }\n";
  };
  bounds("LOWER_BOUNDS", true);
  bounds("UPPER_BOUNDS", false);
  if (!rows.empty()) {
    o << "EQUATIONS ";
    for (std::size_t r = 0; r < rows.size(); ++r) o << (r ? ", " : "") << rows[r].name;
    o << ";\n";
  }
  for (const Row& r : rows) {
    const char* sense = r.sense < 0 ? " <= " : r.sense > 0 ? " >= " : " == ";
    o << r.name << ": " << print(*r.lhs) << sense << plainNumber(r.rhs) << ";\n";
  }
  o << "OBJ: " << (maximize ? "maximize " : "minimize ") << print(*objective) << ";\n";
  names = nullptr;
  return o.str();
}

namespace {

// Fills the variables that follow from the integer ones.
void complete(const Model& m, std::vector<double>& x) {
  for (std::size_t j = 0; j < m.vars.size(); ++j) {
    const Variable& v = m.vars[j];
    if (v.kind == VarKind::kDefined) x[j] = evaluate(*v.definition, x);
    if (v.kind == VarKind::kSeparable) x[j] = v.least;
  }
}

bool meets(const Row& r, const std::vector<double>& x) {
  const double v = evaluate(*r.lhs, x);
  if (!std::isfinite(v)) return false;
  // Defining rows hold by construction up to rounding; the others are met exactly or missed by
  // far more than the tolerance.
  if (r.sense == 0) return std::fabs(v - r.rhs) <= 1e-6 * std::max(1.0, std::fabs(r.rhs));
  return r.sense < 0 ? v <= r.rhs : v >= r.rhs;
}

// Calls visit with every assignment of the integer and discrete variables (others filled in),
// the first of them changing fastest.
template <class Visit>
void enumerate(const Model& m, Visit visit) {
  std::vector<double> x(m.vars.size(), 0);
  std::vector<std::size_t> free;
  std::vector<std::vector<double>> domain;
  for (std::size_t j = 0; j < m.vars.size(); ++j) {
    const Variable& v = m.vars[j];
    if (v.kind == VarKind::kDiscrete) {
      domain.push_back(v.values);
    } else if (v.kind == VarKind::kBinary || v.kind == VarKind::kInteger) {
      domain.emplace_back();
      for (double t = v.lo; t <= v.up; t += 1) domain.back().push_back(t);
    } else {
      continue;
    }
    if (domain.back().empty()) return;
    free.push_back(j);
    x[j] = domain.back().front();
  }
  std::vector<std::size_t> at(free.size(), 0);
  for (;;) {
    complete(m, x);
    visit(x);
    std::size_t i = 0;
    for (; i < free.size(); ++i) {
      if (at[i] + 1 < domain[i].size()) {
        x[free[i]] = domain[i][++at[i]];
        break;
      }
      at[i] = 0;
      x[free[i]] = domain[i].front();
    }
    if (i == free.size()) return;
  }
}

}  // namespace

std::vector<Point> Model::feasiblePoints() const {
  std::vector<Point> points;
  enumerate(*this, [&](const std::vector<double>& x) {
    for (std::size_t j = 0; j < vars.size(); ++j) {  // a defined variable within its bounds
      const Variable& v = vars[j];
      if (v.kind == VarKind::kDefined && ((v.haslo && x[j] < v.lo) || (v.hasup && x[j] > v.up)))
        return;
    }
    for (const Row& r : rows)
      if (!meets(r, x)) return;
    const double f = evaluate(*objective, x);
    if (std::isfinite(f)) points.push_back(Point{x, f});
  });
  return points;
}

// ---- drawing ------------------------------------------------------------------------------------

int uniformInt(std::mt19937_64& rng, int lo, int up) {
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(up) - lo) + 1;
  // The engine's outputs from the last incomplete run of span values on are drawn again, so
  // that every value in [lo, up] comes from equally many outputs.
  const std::uint64_t incomplete = (std::numeric_limits<std::uint64_t>::max() % span + 1) % span;
  const std::uint64_t last = std::numeric_limits<std::uint64_t>::max() - incomplete;
  for (;;) {
    const std::uint64_t u = rng();
    if (u <= last) return static_cast<int>(lo + static_cast<std::int64_t>(u % span));
  }
}

bool chance(std::mt19937_64& rng, double p) {
  return static_cast<double>(rng() >> 11) * 0x1p-53 < p;
}

namespace detail {

void Draw::variables() {
  const int nbin = family_ == Family::kPacking ? uniform(3, 5) : uniform(0, 2);
  const int nint = uniform(family_ == Family::kTrilinear ? 3 : 2, 3);
  for (int k = 0; k < nbin; ++k) {
    Variable v{"b" + std::to_string(k + 1), VarKind::kBinary, 0, 1, true, true, nullptr, 0};
    bins_.push_back(addVariable(v));
  }
  for (int k = 0; k < nint; ++k) {
    Variable v{"x" + std::to_string(k + 1), VarKind::kInteger, 0, 0, true, true, nullptr, 0};
    v.lo = uniform(-3, 1);
    v.up = v.lo + uniform(1, nint > 2 ? 4 : 6);
    ints_.push_back(addVariable(v));
  }
  used_ = ints_;
  used_.insert(used_.end(), bins_.begin(), bins_.end());
  if (family_ == Family::kQuotientsBelow) farVariables();
}

// Continuous variables s = a + b*(k - lo(k)) of an integer k, declared with the lower bound a
// only: the first far from 0 (900 up to 1e7), the second near 10, a third of either kind. Their
// defining rows come first.
void Draw::farVariables() {
  static const std::vector<double> kFar{900, 2e4, 3e5, 1e6, 1.3e6, 3e6, 1e7};
  static const std::vector<double> kNear{10, 20, 45};
  static const std::vector<double> kStride{0.097, 0.13, 0.41, 0.75};
  const int n = uniform(2, 3);
  for (int k = 0; k < n; ++k) {
    const int j = ints_[static_cast<std::size_t>(k) % ints_.size()];
    const Variable& kv = m_->vars[static_cast<std::size_t>(j)];
    const double a = k == 1 || (k == 2 && chance(0.5)) ? pick(kNear) : pick(kFar);
    const double b = std::max(1.0, std::round(a * pick(kStride)));
    Variable s{"s" + std::to_string(k + 1), VarKind::kDefined, a, a + b * (kv.up - kv.lo),
               true, false, nullptr, 0};
    s.definition = add(mul(num(b), var(j)), num(a - b * kv.lo));
    far_.push_back(addVariable(s));
    m_->rows.push_back(Row{"ds" + std::to_string(k + 1),
                           add(var(far_.back()), mul(num(-1), s.definition)), 0, 0});
  }
}

// c*s - d with c from 0.25 to 1500, positive on the whole range of s.
ExprPtr Draw::farForm(int j) {
  static const std::vector<double> kScale{1, 3, 0.25, 1500, 97};
  static const std::vector<double> kOff{0, 0.2, 0.5, 0.9};
  const double c = pick(kScale), d = std::floor(c * low(j) * pick(kOff));
  return d == 0 ? mul(num(c), var(j)) : add(mul(num(c), var(j)), num(-d));
}

// Reciprocals, powers and logarithms of quotients of the far variables, some of them scaled
// to values near 1..100 over the integer points and some as they stand (1e-6 and less).
ExprPtr Draw::farTerm() {
  const int s = pick(far_);
  const int t = far_[s == far_[1] ? 0 : 1];
  static const std::vector<double> kFrac{0.7, 0.5, 0.3, -0.5, 1.5};
  static const std::vector<double> kRecip{-1, -2, -0.5, -1};
  // The draws in a fixed order: one per statement.
  const auto formOverNear = [&] {
    const ExprPtr f = farForm(s);
    return divide(f, shifted(t, 0.5 * uniform(0, 4)));
  };
  ExprPtr e;
  double constant = 1;  // the largest constant factor of the term
  switch (uniform(0, 8)) {
    case 0: {
      const ExprPtr q = formOverNear();
      e = power(q, pick(kFrac));
      break;
    }
    case 1:
      if (chance(0.5)) {  // log(t/c) with c above t's lower bound
        e = logof(divide(var(t), num(std::round(1.5 * low(t)) + uniform(0, 9))));
      } else {
        e = logof(formOverNear());
      }
      break;
    case 2: e = power(var(s), pick(kRecip)); break;
    case 3: {
      constant = std::pow(10.0, uniform(0, 6));
      e = divide(num(constant), farForm(s));
      break;
    }
    case 4: {  // c/(form of s)/(s/t + d), to a fractional power
      constant = std::pow(10.0, uniform(3, 7));
      const ExprPtr f = farForm(s);
      const ExprPtr d = add(divide(var(s), var(t)), num(uniform(1, 5)));
      e = power(divide(divide(num(constant), f), d), pick(kFrac));
      break;
    }
    case 5: {
      const int k = integer();
      e = chance(0.5) ? mul(var(k), power(var(s), -1)) : mul(var(k), divide(var(s), var(t)));
      break;
    }
    case 6: e = mul(var(s), power(var(t), -1)); break;
    case 7: {  // of size 1e-12 and less for s far out
      const int r = pick(far_);
      e = mul(var(r), power(var(s), pick(kRecip) - 1));
      break;
    }
    default: {
      static const std::vector<double> kPart{0.28, 0.5, 0.9};
      const double c = coefficient();
      e = divide(mul(num(c), var(s)), shifted(s, -std::floor(low(s) * pick(kPart))));
    }
  }
  if (chance(0.5)) return e;
  const std::vector<double> v = sideValues(*m_, e);
  if (v.empty()) return e;
  const double most = std::max(std::fabs(v.front()), std::fabs(v.back()));
  if (!(most > 0) || !std::isfinite(most)) return e;
  // Model files take coefficients of nonlinear terms below 1e10 only.
  const double scale =
      std::min(std::pow(10.0, std::round(std::log10(30 / most))), 1e8 / constant);
  return scale == 1 ? e : mul(num(scale), e);
}

// A univariate function of v, defined on its whole box.
ExprPtr Draw::univariate(int j) {
  switch (uniform(0, 4)) {
    case 0: return var(j);
    case 1: return power(var(j), 2);
    case 2: return power(var(j), 3);
    case 3: return expof(mul(num(0.25 * uniform(1, 4)), var(j)));
    default: return logof(shifted(j, positiveShift(j, 1)));
  }
}

ExprPtr Draw::term(Family f) {
  const int x = integer(), y = other(x);
  switch (f) {
    case Family::kUnivariateProducts: return mul(univariate(x), univariate(y));
    case Family::kLogPowers: {
      static const std::vector<double> kPow{2, 3, -1, -2, 0.5, 1.5, -3};
      const ExprPtr l = logof(shifted(x, positiveShift(x, 2)));
      if (chance(0.5)) return power(l, pick(kPow));
      // log(x + s) times the reciprocal of y + t, with y + t of one sign on the box; a later
      // term often takes the same product again, plain or to another power.
      static const std::vector<double> kProductPow{-3, 2, -2, 3};
      if (!logproducts_.empty() && chance(0.6)) {
        const ExprPtr& base = pick(logproducts_);
        return chance(0.4) ? base : power(base, pick(kProductPow));
      }
      // The divisor is y itself when its box excludes 0.
      const Variable& vy = m_->vars[static_cast<std::size_t>(y)];
      const bool alone = (vy.lo > 0 || vy.up < 0) && chance(0.5);
      const double t = alone           ? 0
                       : chance(0.5)   ? positiveShift(y, 1)
                                       : -vy.up - 1 - 0.5 * uniform(0, 2);
      logproducts_.push_back(mul(l, power(shifted(y, t), -1)));
      const double p = pick(kProductPow);
      const ExprPtr e = power(logproducts_.back(), p);
      // The power's expansion (log)^p * divisor^-p, with the divisor's power a term as well.
      if (chance(0.5)) return add(e, mul(num(coefficient()), power(shifted(y, t), -p)));
      return e;
    }
    case Family::kQuotients: {
      static const std::vector<double> kPow{0.5, 1.5, 0.3, -0.5, 2.5};
      const ExprPtr q =
          divide(shifted(x, positiveShift(x, 1)), shifted(y, positiveShift(y, 1)));
      switch (uniform(0, 2)) {
        case 0: return power(q, pick(kPow));
        case 1: return logof(q);
        default: return power(shifted(x, positiveShift(x, 0.5)), pick(kPow));
      }
    }
    case Family::kTrilinear: {
      const int z = pick(used_);
      if (z == x || z == y) return mul(mul(var(x), var(y)), var(pick(ints_)));
      return mul(mul(var(x), var(y)), var(z));
    }
    case Family::kQuadratic: {
      // a x^2 + b x y + c y^2 with b near the value that makes the form singular.
      const double a = 0.5 * uniform(1, 4), c = 0.5 * uniform(1, 4);
      const double edge = 2 * std::sqrt(a * c);
      static const std::vector<double> kScale{0, 0.5, 1, 1 + 1e-9, 1.5, -1};
      const double b = edge * pick(kScale);
      const double sign = chance(0.7) ? 1 : -1;
      ExprPtr form = mul(num(sign * a), power(var(x), 2));
      if (b != 0) form = add(form, mul(num(sign * b), mul(var(x), var(y))));
      return add(form, mul(num(sign * c), power(var(y), 2)));
    }
    case Family::kQuotientsBelow: return farTerm();
    case Family::kIntegerPowers: return integerPowerTerm(x, y);
    case Family::kFactorProducts:
    case Family::kConditionedProducts:
    case Family::kRootProducts:
    case Family::kPerspective:
    case Family::kSymmetricForms:
    case Family::kLogPerspective:
    case Family::kOneSided:
    case Family::kPooling:
    case Family::kExponentsNearIntegers:
    case Family::kBlending:
    case Family::kPacking:
    case Family::kMixed: return term(Family::kUnivariateProducts);
  }
  return num(0);
}

ExprPtr Draw::objectiveTerms() {
  ExprPtr e = mul(num(coefficient()), term(termFamily()));
  for (int k = uniform(0, 1); k > 0; --k) e = add(e, mul(num(coefficient()), term(termFamily())));
  for (int j : used_)
    if (chance(0.4)) e = add(e, mul(num(coefficient()), var(j)));
  return e;
}

// Values of the row's left side at every point of the integer domain.
std::vector<double> sideValues(const Model& m, const ExprPtr& lhs) {
  std::vector<double> v;
  enumerate(m, [&](const std::vector<double>& x) {
    const double s = evaluate(*lhs, x);
    if (std::isfinite(s)) v.push_back(s);
  });
  std::sort(v.begin(), v.end());
  return v;
}

void Draw::nonlinearRow(const std::string& name) {
  ExprPtr lhs = term(termFamily());
  if (chance(0.4)) lhs = add(lhs, mul(num(coefficient()), term(termFamily())));
  gapRow(name, lhs);
}

// A row through the middle of a gap between the left side's values at the domain's points, so
// that no point meets it only to a tolerance. A spread above 0 asks for a gap of at least that
// part of the largest value as well: where the side grows steeply (exponentials of integers), a
// point that an integer tolerance moves off the domain must not meet it either.
void Draw::gapRow(const std::string& name, const ExprPtr& lhs, double spread) {
  std::vector<double> v = sideValues(*m_, lhs);
  v.erase(std::unique(v.begin(), v.end()), v.end());
  if (v.size() < 2) return;
  const double widest = std::max(std::fabs(v.front()), std::fabs(v.back()));
  const std::size_t start = static_cast<std::size_t>(
      uniform(static_cast<int>(v.size() / 4), static_cast<int>(v.size()) - 2));
  for (std::size_t k = start; k + 1 < v.size(); ++k) {
    const double gap = v[k + 1] - v[k];
    if (gap < 1e-3 * std::max(1.0, std::fabs(v[k])) || gap < spread * widest) continue;
    // A short decimal inside the gap: the file holds the side exactly as enumerated.
    double rhs = 0.5 * (v[k] + v[k + 1]);
    const double unit = std::pow(10.0, std::floor(std::log10(gap)) - 1);
    rhs = std::round(rhs / unit) * unit;
    m_->rows.push_back(Row{name, lhs, -1, rhs});
    return;
  }
}

void Draw::knapsackRow(const std::string& name) {
  ExprPtr lhs;
  double most = 0;
  std::vector<int> items = bins_;
  items.insert(items.end(), ints_.begin(), ints_.end());
  for (int j : items) {
    if (!chance(0.7)) continue;
    const double a = uniform(1, 6);
    const Variable& v = m_->vars[static_cast<std::size_t>(j)];
    most += a * std::max(std::fabs(v.lo), std::fabs(v.up));
    ExprPtr t = mul(num(a), var(j));
    lhs = lhs ? add(lhs, t) : t;
  }
  if (!lhs) return;
  m_->rows.push_back(Row{name, lhs, -1, std::floor(most * 0.5)});
}

void Draw::packingRow(const std::string& name) {
  if (bins_.size() < 2) return;
  ExprPtr lhs;
  for (int j : bins_)
    if (!lhs || chance(0.7)) lhs = lhs ? add(lhs, var(j)) : var(j);
  m_->rows.push_back(Row{name, lhs, -1, 1});
}

std::unique_ptr<Model> Draw::model(std::uint64_t seed) {
  m_ = std::make_unique<Model>();
  m_->seed = seed;
  if (family_ == Family::kFactorProducts) return factorModel();
  if (family_ == Family::kConditionedProducts) return conditionedModel();
  if (family_ == Family::kRootProducts) return rootProductModel();
  if (family_ == Family::kPooling) return poolingModel();
  if (family_ == Family::kBlending) return blendingModel();
  if (family_ == Family::kIntegerPowers) return integerPowerModel();
  if (family_ == Family::kExponentsNearIntegers) return nearIntegerExponentModel();
  if (family_ == Family::kPerspective) return perspectiveModel();
  if (family_ == Family::kLogPerspective) return logPerspectiveModel();
  if (family_ == Family::kSymmetricForms) return symmetricFormModel();
  variables();
  // Continuous variables defined by equality rows, some without bounds.
  for (int k = uniform(0, 2); k > 0; --k) {
    Variable z{"z" + std::to_string(k), VarKind::kDefined, 0, 0, true, true, nullptr, 0};
    z.definition = term(termFamily());
    const std::vector<double> v = sideValues(*m_, z.definition);
    if (v.empty()) continue;
    z.lo = std::floor(v.front()) - 1, z.up = std::ceil(v.back()) + 1;
    z.haslo = chance(0.6), z.hasup = chance(0.6);
    const int j = addVariable(z);
    m_->rows.push_back(Row{"d" + std::to_string(k), add(var(j), mul(num(-1), z.definition)), 0, 0});
    if (chance(0.5)) used_.push_back(j);
  }
  const std::size_t defining = m_->rows.size();
  for (int k = uniform(1, 2); k > 0; --k) nonlinearRow("c" + std::to_string(k));
  if (family_ == Family::kPacking || chance(0.3)) knapsackRow("knap");
  if (family_ == Family::kPacking || chance(0.3)) packingRow("pack");
  m_->maximize = chance(0.4);
  m_->objective = objectiveTerms();
  for (std::size_t r = 0; r < defining; ++r) {  // a defined variable that is used somewhere
    const int j = m_->rows[r].lhs->args[0]->var;
    if (std::find(far_.begin(), far_.end(), j) != far_.end()) {  // scaled to its size
      if (chance(0.5)) m_->objective = add(m_->objective, mul(num(coefficient() / low(j)), var(j)));
      continue;
    }
    if (std::find(used_.begin(), used_.end(), j) == used_.end() || chance(0.5))
      m_->objective = add(m_->objective, mul(num(coefficient()), var(j)));
  }
  // A continuous variable alone in the objective through a square with a known least point.
  if (chance(0.4)) {
    Variable c{"w", VarKind::kSeparable, 0, 0, true, true, nullptr, 0};
    c.least = 0.5 * uniform(-4, 4);
    c.lo = c.least - uniform(1, 3), c.up = c.least + uniform(1, 3);
    c.haslo = chance(0.7), c.hasup = chance(0.7);
    const int w = addVariable(c);
    const double q = 0.5 * uniform(1, 4) * (m_->maximize ? -1 : 1);
    m_->objective = add(m_->objective, mul(num(q), power(shifted(w, -c.least), 2)));
  }
  if (family_ == Family::kOneSided) return oneSidedInteger();
  return finish();
}

int Draw::stepVariable(const std::string& name, double c, int k, double up) {
  const ExprPtr def = mul(num(c), var(k));
  const int j = addVariable(Variable{name, VarKind::kDefined, 0, up, true, true, def, 0});
  m_->rows.push_back(Row{"d" + name, add(var(j), mul(num(-c), var(k))), 0, 0});
  return j;
}

// Integer variables inside cubes, exponentials, logarithms and powers of products.
ExprPtr Draw::integerPowerTerm(int x, int y) {
  static const std::vector<double> kRate{0.25, 0.5, 0.75, 1, -0.5};
  switch (uniform(0, 3)) {
    case 0: return mul(powerOf(x, uniform(1, 3)), expof(mul(num(pick(kRate)), var(y))));
    case 1: return mul(logof(shifted(x, positiveShift(x, 1))), powerOf(y, uniform(1, 2)));
    case 2: return mul(expof(mul(num(pick(kRate)), var(x))), var(y));
    default: return mul(power(var(x), uniform(2, 3)), powerOf(y, uniform(1, 2)));
  }
}

// A row x^p*exp(c*y) <= r and an objective log(x + s)*y^q over two integer variables, at times
// with a third one and further products of powers: tangents of the exponential at points
// next to an integer must stay below the curve at the integer.
std::unique_ptr<Model> Draw::integerPowerModel() {
  Variable vx{"x", VarKind::kInteger, 0, 0, true, true, nullptr, 0};
  vx.lo = uniform(-3, 0), vx.up = vx.lo + uniform(3, 5);
  Variable vy{"y", VarKind::kInteger, 0, 0, true, true, nullptr, 0};
  vy.lo = uniform(-4, 0), vy.up = uniform(3, 6);
  const int x = addVariable(vx), y = addVariable(vy);
  ints_ = {x, y};
  if (chance(0.3)) {
    ints_.push_back(addVariable(Variable{"z", VarKind::kInteger, 0,
                                         static_cast<double>(uniform(2, 4)), true, true,
                                         nullptr, 0}));
  }
  static const std::vector<double> kRate{0.25, 0.5, 0.75, 1, 1.5};
  ExprPtr row = mul(powerOf(x, chance(0.7) ? 3 : 1), expof(mul(num(pick(kRate)), var(y))));
  if (chance(0.3)) row = add(row, mul(num(coefficient()), integerPowerTerm(other(y), y)));
  gapRow("c1", row, 1e-3);
  if (chance(0.3)) gapRow("c2", integerPowerTerm(pick(ints_), y), 1e-3);
  m_->maximize = chance(0.7);
  const double scale = 0.5 * uniform(1, 6) * (m_->maximize ? 1 : -1);
  ExprPtr f = mul(mul(num(scale), logof(shifted(x, positiveShift(x, 1)))),
                  powerOf(y, uniform(1, 2)));
  if (chance(0.4)) {
    const int u = pick(ints_);
    f = add(f, mul(num(coefficient()), integerPowerTerm(u, other(u))));
  }
  for (int j : ints_)
    if (chance(0.3)) f = add(f, mul(num(coefficient()), var(j)));
  m_->objective = f;
  return finish();
}

// exp(c*t) for a variable t a hair off an integer times a second factor: an integer, its
// square, another such variable or a small exponential of an integer. The rate keeps c*t
// within 9, so that no value grows beyond about 1e5.
ExprPtr Draw::nearIntegerExponentTerm(const std::vector<int>& near,
                                      const std::vector<int>& others) {
  const int t = pick(near);
  const Variable& tv = m_->vars[static_cast<std::size_t>(t)];
  const double most = std::max(std::fabs(tv.lo), std::fabs(tv.up));
  std::vector<double> rates;
  for (double r : {2.0, 3.0, 4.0, 2.5, 1.5, -2.0, -3.0})
    if (std::fabs(r) * most <= 9) rates.push_back(r);
  const ExprPtr e = expof(mul(num(pick(rates)), var(t)));
  const int y = pick(others);
  if (y == t) return mul(e, var(other(t)));
  switch (uniform(0, 3)) {
    case 0:
    case 1: return mul(e, var(y));
    case 2: return mul(e, power(var(y), 2));
    default: return mul(e, expof(mul(num(0.25 * uniform(1, 2)), var(other(t)))));
  }
}

// Exponentials of continuous variables t = n + d held a hair off the integer n (d of 2e-7 to
// 9.5e-7, either sign; the power routine reads an exponent within 1e-6 of an integer as that
// integer) in products with integers and with each other: the corners of t's box sit at such
// values, and envelopes through the corner values must take b^t at t itself. The products
// enter a maximised objective (or a minimised one with negative weights) and rows from either
// side, with linear terms and a knapsack row on the integers.
std::unique_ptr<Model> Draw::nearIntegerExponentModel() {
  static const std::vector<double> kOff{2e-7, 5e-7, 8e-7, 9.5e-7};
  std::vector<int> near;
  const int nnear = uniform(1, 2);
  for (int k = 0; k < 3; ++k) {
    Variable v{"x" + std::to_string(k + 1), VarKind::kInteger, 0, 0, true, true, nullptr, 0};
    v.lo = uniform(-2, k < nnear ? 0 : 1);
    v.up = v.lo + uniform(2, k < nnear ? 3 : 4);
    ints_.push_back(addVariable(v));
  }
  for (int k = 0; k < nnear; ++k) {
    const int n = ints_[static_cast<std::size_t>(k)];
    const Variable& nv = m_->vars[static_cast<std::size_t>(n)];
    const double d = (chance(0.7) ? 1 : -1) * pick(kOff);
    Variable t{"t" + std::to_string(k + 1), VarKind::kDefined, nv.lo + d, nv.up + d, true, true,
               add(var(n), num(d)), 0};
    near.push_back(addVariable(t));
    m_->rows.push_back(
        Row{"dt" + std::to_string(k + 1), add(var(near.back()), mul(num(-1), t.definition)), 0, 0});
  }
  std::vector<int> others = ints_;
  others.insert(others.end(), near.begin(), near.end());
  for (int k = uniform(0, 2); k > 0; --k) {
    const ExprPtr row = nearIntegerExponentTerm(near, others);
    gapRow("c" + std::to_string(k), chance(0.5) ? row : mul(num(-1), row), 1e-3);
  }
  if (chance(0.5)) knapsackRow("knap");
  m_->maximize = chance(0.7);
  const double sign = m_->maximize ? 1 : -1;
  ExprPtr f = mul(num(sign * 0.5 * uniform(1, 6)), nearIntegerExponentTerm(near, others));
  if (chance(0.4)) f = add(f, mul(num(coefficient()), nearIntegerExponentTerm(near, others)));
  for (int j : ints_)
    if (chance(0.4)) f = add(f, mul(num(coefficient()), var(j)));
  m_->objective = f;
  return finish();
}

// An equation that is a quadratic in x and an integer n times sums of two squares that stay
// away from zero, so that x = c + sqrt(D(n)) on the box x >= c for the n with
// D(n) = c^2 - beta - alpha*n >= 0 (no point comes near a double root or a near miss). A row
// couples x and n through an exponential and their product; the objective has a cube of n and
// the product x*n, at times as the defining row of a free variable.
std::unique_ptr<Model> Draw::factorModel() {
  // Half the draws keep close to one badly conditioned shape: four factors of similar
  // coefficients around x = 3 + sqrt(20 - 0.68*n), whose rows span 0.009 to 1e7.
  const bool close = chance(0.5);
  if (close && chance(0.5)) return fourFactorModel();
  Variable vn{"n", VarKind::kInteger, 0, 0, true, true, nullptr, 0};
  vn.lo = close ? uniform(12, 15) : uniform(8, 20);
  vn.up = vn.lo + (close ? 10 : uniform(4, 10));
  const int n = addVariable(vn);
  ints_ = {n};
  int k = -1;  // a second integer in the quadratic, at times
  if (!close && chance(0.3)) {
    k = addVariable(Variable{"k", VarKind::kInteger, 0, static_cast<double>(uniform(1, 2)),
                             true, true, nullptr, 0});
    ints_.push_back(k);
  }
  const double c = close ? 3 : 0.25 * uniform(8, 14);
  static const std::vector<double> kSlope{0.68, 1, 0.5, 0.75, -0.4, -0.6};
  const double alpha = close ? 0.68 : pick(kSlope);
  const double gamma = k >= 0 ? coefficient() : 0;
  const auto gap = [&](double beta, double at, double atk) {
    return c * c - beta - alpha * at - gamma * atk;
  };
  double beta = 0;
  bool apart = false;
  for (int tries = 0; tries < 30 && !apart; ++tries) {
    const double nstar = vn.lo + uniform(0, static_cast<int>(vn.up - vn.lo));
    beta = std::round(100 * (c * c - 0.05 * uniform(2, 40) - alpha * nstar)) / 100;
    apart = true;
    for (double a = vn.lo; a <= vn.up; a += 1)
      for (double b = 0; b <= (k >= 0 ? m_->vars[static_cast<std::size_t>(k)].up : 0); b += 1)
        if (gap(beta, a, b) > -0.3 && gap(beta, a, b) < 0.05) apart = false;
  }
  if (!apart) return nullptr;
  ExprPtr d = add(num(c * c - beta), mul(num(-alpha), var(n)));
  if (k >= 0) d = add(d, mul(num(-gamma), var(k)));
  Variable vx{"x", VarKind::kDefined, c, 0, true, true, add(num(c), power(d, 0.5)), 0};
  const std::vector<double> roots = sideValues(*m_, vx.definition);
  if (roots.empty()) return nullptr;
  vx.up = std::ceil(100 * roots.back()) / 100 + 0.01 * uniform(0, 50);
  const int x = addVariable(vx);
  ExprPtr quadratic = add(add(power(var(x), 2), mul(num(-2 * c), var(x))), mul(num(alpha), var(n)));
  if (k >= 0) quadratic = add(quadratic, mul(num(gamma), var(k)));
  ExprPtr lhs = add(quadratic, num(beta));
  // Sums of squares (a x - b n)^2 + (e n + x - d)^2 of a few units at a root, bounded below by
  // 0.01 over the whole line of x for every n.
  const double x0 = roots[roots.size() / 2];
  double n0 = vn.lo;
  for (double a = vn.lo; a <= vn.up; a += 1) {
    const double at = evaluate(*vx.definition, std::vector<double>{a, 0});
    if (std::isfinite(at) && std::fabs(at - x0) < 1e-12) n0 = a;
  }
  for (int f = close ? 4 : uniform(1, 4), made = 0, tries = 0; made < f && tries < 40; ++tries) {
    const double a = 0.01 * (close ? uniform(330, 370) : uniform(100, 370));
    const double e = close ? 0.2 : 0.05 * uniform(2, 8);
    const double b = close ? 0.01 * uniform(60, 80)
                           : std::round(100 * (a * x0 - 0.5 * uniform(1, 6)) / n0) / 100;
    const double dd = close ? 0.01 * uniform(650, 800)
                            : std::round(100 * (e * n0 + x0 + 0.5 * uniform(-8, 8))) / 100;
    bool away = true;
    for (double t = vn.lo; t <= vn.up; t += 1) {
      const double r = a * (dd - e * t) - b * t;
      if (r * r / (a * a + 1) < 0.01) away = false;
    }
    if (!away) continue;
    const ExprPtr sq = add(power(add(mul(num(a), var(x)), mul(num(-b), var(n))), 2),
                           power(add(add(mul(num(e), var(n)), var(x)), num(-dd)), 2));
    lhs = mul(lhs, sq);
    made += 1;
  }
  if (!close && chance(0.5)) lhs = mul(num(10), lhs);
  m_->rows.push_back(Row{"e1", lhs, 0, 0});
  if (close || chance(0.7)) {
    ExprPtr couple = add(mul(num(0.1 * uniform(1, 8)), var(n)),
                         mul(num(-0.1 * uniform(1, 4)), mul(var(x), var(n))));
    if (close || chance(0.6)) couple = add(couple, expof(add(var(x), num(-c))));
    gapRow("e2", couple);
  }
  if (!close && chance(0.3)) gapRow("e3", power(var(x), 3));
  static const std::vector<double> kSquare{0.5, 1, 2, -2}, kCross{1, 2.5, 4, -2.5};
  ExprPtr f = add(add(mul(num(pick(kSquare)), power(var(x), 2)),
                      mul(num((chance(0.5) ? 1 : -1) * 0.001 * uniform(1, 10)), power(var(n), 3))),
                  add(mul(num(pick(kCross)), mul(var(x), var(n))), mul(num(coefficient()), var(n))));
  if (k >= 0 && chance(0.5)) f = add(f, mul(num(coefficient()), var(k)));
  if (close || chance(0.5)) {
    const int o = addVariable(Variable{"objvar", VarKind::kDefined, 0, 0, false, false, f, 0});
    m_->rows.push_back(Row{"e4", add(var(o), mul(num(-1), f)), 0, 0});
    f = var(o);
  }
  m_->maximize = !close && chance(0.3);
  m_->objective = f;
  return finish();
}

// Ten times a product of a quadratic x^2 - 2c*x + alpha*n + beta and two sums of two squares in
// x and n equal to zero, over two to four integers n: x takes the roots c + sqrt(D(n)) with
// D(n) = c^2 - beta - alpha*n, none of them a multiple of 0.05, and the box of x holds the
// quadratic's least point: the outer approximations of the quadratic near it have slopes of
// 1e-5 and less, and degenerate node LPs give their rows prices of 1e13. A row x^3 <= r drops the
// larger roots at times; the objective, minimised, has a square of x, a cube of n and x*n.
std::unique_ptr<Model> Draw::rootProductModel() {
  Variable vn{"n", VarKind::kInteger, 0, 0, true, true, nullptr, 0};
  vn.lo = uniform(8, 24);
  vn.up = vn.lo + uniform(1, 3);
  const int n = addVariable(vn);
  ints_ = {n};
  const double c = 0.25 * uniform(8, 14);
  static const std::vector<double> kSlope{1, 0.5, 0.75, 0.68, -0.4};
  const double alpha = pick(kSlope);
  const double nstar = vn.lo + uniform(0, static_cast<int>(vn.up - vn.lo));
  const double beta = std::round(100 * (c * c - 0.05 * uniform(2, 40) - alpha * nstar)) / 100;
  // The box of x holds the quadratic's least point c, where its tangents are flat, but none
  // of the smaller roots c - sqrt(D(n)).
  const double xlo = c - 0.05 * uniform(1, 5);
  double xup = c;
  for (double t = vn.lo; t <= vn.up; t += 1) {
    const double d = c * c - beta - alpha * t;
    if (d > -0.3 && d < 0.05) return nullptr;  // a double root or a near miss
    const double r = std::sqrt(std::max(d, 0.0));
    if (std::fabs(20 * r - std::round(20 * r)) < 1e-6) return nullptr;
    if (d > 0 && c - r > xlo - 0.05) return nullptr;
    xup = std::max(xup, c + r);
  }
  const ExprPtr d = add(num(c * c - beta), mul(num(-alpha), var(n)));
  Variable vx{"x", VarKind::kDefined, xlo, 0, true, true, add(num(c), power(d, 0.5)), 0};
  vx.up = std::ceil(100 * xup) / 100 + 0.01 * uniform(0, 50);
  const int x = addVariable(vx);
  ExprPtr lhs = add(add(add(power(var(x), 2), mul(num(-2 * c), var(x))), mul(num(alpha), var(n))),
                    num(beta));
  // (a x - b n)^2 + (e n + x - dd)^2 of a few units at a middle root, at least 1 at every
  // root (a point that meets the row to its tolerance stays near the root) and 0.01 over the
  // whole line of x for every n.
  const double n0 = std::floor(0.5 * (vn.lo + vn.up));
  const double x0 = c + std::sqrt(std::max(c * c - beta - alpha * n0, 0.0));
  for (int made = 0, tries = 0; made < 2 && tries < 40; ++tries) {
    const double a = 0.01 * uniform(100, 370), e = 0.05 * uniform(2, 8);
    const double b = std::round(100 * (a * x0 - 0.5 * uniform(2, 6)) / n0) / 100;
    const double dd = std::round(100 * (e * n0 + x0 + 0.5 * uniform(-8, 8))) / 100;
    bool away = true;
    for (double t = vn.lo; t <= vn.up; t += 1) {
      const double r = a * (dd - e * t) - b * t;
      if (r * r / (a * a + 1) < 0.01) away = false;
      const double root = c + std::sqrt(std::max(c * c - beta - alpha * t, 0.0));
      const double p = a * root - b * t, q = e * t + root - dd;
      if (p * p + q * q < 1) away = false;
    }
    if (!away) continue;
    lhs = mul(lhs, add(power(add(mul(num(a), var(x)), mul(num(-b), var(n))), 2),
                       power(add(add(mul(num(e), var(n)), var(x)), num(-dd)), 2)));
    made += 1;
  }
  m_->rows.push_back(Row{"e1", mul(num(10), lhs), 0, 0});
  if (chance(0.5)) gapRow("e2", power(var(x), 3));
  static const std::vector<double> kSquare{0.5, 1, 2, -2}, kCross{1, 2.5, 4, -2.5};
  m_->objective =
      add(add(mul(num(pick(kSquare)), power(var(x), 2)),
              mul(num((chance(0.5) ? 1 : -1) * 0.001 * uniform(1, 10)), power(var(n), 3))),
          add(mul(num(pick(kCross)), mul(var(x), var(n))), mul(num(coefficient()), var(n))));
  return finish();
}

// The factor (a x - b n)^2 + (0.2 n + x - dd)^2 of the four-factor models, or null when it
// comes within 0.005 of zero for some n from nlo to 23 and x in [3, 5.4].
ExprPtr squaresAwayFromZero(int x, int n, double a, double b, double dd, double nlo) {
  for (double t = nlo; t <= 23; t += 1)
    for (double u = 3; u <= 5.4; u += 0.01) {
      const double p = a * u - b * t, q = 0.2 * t + u - dd;
      if (p * p + q * q < 0.005) return nullptr;
    }
  return add(power(add(mul(num(a), var(x)), mul(num(-b), var(n))), 2),
             power(add(add(mul(num(0.2), var(n)), var(x)), num(-dd)), 2));
}

// The shape above with its coefficients drawn within 0.03 of one badly conditioned model: n in
// [13, 23], x in [3, 5.4] (the bound removes the roots of the smaller n), four factors, the
// coupling row and the objective as the defining row of a free variable.
std::unique_ptr<Model> Draw::fourFactorModel() {
  const auto near = [&](double v) { return v + 0.01 * uniform(-3, 3); };
  const int n = addVariable(Variable{"n", VarKind::kInteger, 13, 23, true, true, nullptr, 0});
  ints_ = {n};
  const double cut = 0.68 + 0.01 * uniform(-3, 3);
  const double beta = near(-11);
  const ExprPtr d = add(num(9 - beta), mul(num(-cut), var(n)));
  const int x = addVariable(Variable{"x", VarKind::kDefined, 3, near(5.4), true, true,
                                     add(num(3), power(d, 0.5)), 0});
  ExprPtr lhs = add(add(add(power(var(x), 2), mul(num(-6), var(x))), mul(num(cut), var(n))),
                    num(beta));
  static const double kFactors[4][3] = {
      {3.41, 0.76, 6.52}, {3.63, 0.6, 6.6}, {3.34, 0.64, 7.49}, {3.31, 0.8, 7.91}};
  for (const auto& f : kFactors) {
    const double a = near(f[0]), b = near(f[1]), dd = near(f[2]);
    const ExprPtr factor = squaresAwayFromZero(x, n, a, b, dd, 13);
    if (!factor) return nullptr;
    lhs = mul(lhs, factor);
  }
  m_->rows.push_back(Row{"e1", lhs, 0, 0});
  gapRow("e2", add(add(mul(num(near(0.6)), var(n)), mul(num(-near(0.2)), mul(var(x), var(n)))),
                   expof(add(var(x), num(-3)))));
  const ExprPtr f = add(add(mul(num(near(2)), power(var(x), 2)),
                            mul(num(near(0.009)), power(var(n), 3))),
                        add(mul(num(-near(2.5)), mul(var(x), var(n))),
                            mul(num(-near(2)), var(n))));
  const int o = addVariable(Variable{"objvar", VarKind::kDefined, 0, 0, false, false, f, 0});
  m_->rows.push_back(Row{"e3", add(var(o), mul(num(-1), f)), 0, 0});
  m_->objective = var(o);
  return finish();
}

// The badly conditioned shape of the four-factor model with four or five sums of two squares,
// n in [23 - w, 23] for w from 4 to 10 and the factors' coefficients within 0.03, 0.1 or 0.3
// of the model's: the node MIP relaxations span coefficients from 0.009 to 1e7, and on such
// relaxations the MIP solver has reported as optimal values above the objective at its own
// best point. The coupling row and the objective row are those of the four-factor model, the
// cube's coefficient from 0.006 to 0.012.
std::unique_ptr<Model> Draw::conditionedModel() {
  static const std::vector<int> kSpread{3, 10, 30};
  const int spread = pick(kSpread);
  const auto near = [&](double v, int by) { return v + 0.01 * uniform(-by, by); };
  const int w = uniform(4, 10);
  const int n = addVariable(Variable{"n", VarKind::kInteger, 23.0 - w, 23, true, true, nullptr, 0});
  ints_ = {n};
  const double cut = near(0.68, 3), beta = near(-11, 3);
  const ExprPtr d = add(num(9 - beta), mul(num(-cut), var(n)));
  const int x = addVariable(Variable{"x", VarKind::kDefined, 3, near(5.4, 3), true, true,
                                     add(num(3), power(d, 0.5)), 0});
  ExprPtr lhs = add(add(add(power(var(x), 2), mul(num(-6), var(x))), mul(num(cut), var(n))),
                    num(beta));
  static const double kFactors[5][3] = {
      {3.41, 0.76, 6.52}, {3.63, 0.6, 6.6}, {3.34, 0.64, 7.49}, {3.31, 0.8, 7.91}, {3.5, 0.7, 7}};
  const int factors = uniform(4, 5);
  for (int k = 0; k < factors; ++k) {
    const double* f = kFactors[k];
    const double a = near(f[0], spread), b = near(f[1], spread), dd = near(f[2], spread);
    const ExprPtr factor = squaresAwayFromZero(x, n, a, b, dd, 23.0 - w);
    if (!factor) return nullptr;
    lhs = mul(lhs, factor);
  }
  m_->rows.push_back(Row{"e1", lhs, 0, 0});
  // The draws one per statement, in a fixed order.
  const double p = near(0.6, 3), q = near(0.2, 3);
  gapRow("e2", add(add(mul(num(p), var(n)), mul(num(-q), mul(var(x), var(n)))),
                   expof(add(var(x), num(-3)))));
  const double square = near(2, 3), cube = 0.001 * uniform(6, 12), cross = near(2.5, 3),
               linear = near(2, 3);
  const ExprPtr f = add(add(mul(num(square), power(var(x), 2)), mul(num(cube), power(var(n), 3))),
                        add(mul(num(-cross), mul(var(x), var(n))), mul(num(-linear), var(n))));
  const int o = addVariable(Variable{"objvar", VarKind::kDefined, 0, 0, false, false, f, 0});
  m_->rows.push_back(Row{"e3", add(var(o), mul(num(-1), f)), 0, 0});
  m_->objective = var(o);
  // With the MIP family alone the search does not close in on the roots of the product, and
  // 5000 iterations take 10 s; the unsound bounds come within the first few nodes.
  m_->limits = "maxiter: 1000;";
  return finish();
}

// Pooling: qualities q of a pool's inflows that sum to one, flows f from the pool and g around
// it to two products, with sulphur-like rows (sum c*q - s)*f + t*g <= 0, a supply row of the
// first stream and the profit (sum cost*q - price)*f + h*g. The qualities and some flows are
// continuous variables that polynomial equations v*(v - a)*(v - b) = 0 (scaled up to 1e4) hold
// to a few values, the other flows small integers. Every value and coefficient is a multiple
// of 0.5, so that the rows are evaluated exactly.
std::unique_ptr<Model> Draw::poolingModel() {
  const auto discrete = [&](const std::string& name, std::vector<double> values) {
    Variable v{name, VarKind::kDiscrete, values.front(), values.back(), true, true, nullptr, 0};
    v.values = values;
    const int j = addVariable(v);
    static const std::vector<double> kScale{1, 100, 1000, 10000};
    ExprPtr poly = var(j);
    for (std::size_t i = 1; i < values.size(); ++i) poly = mul(poly, shifted(j, -values[i]));
    const double s = pick(kScale);
    m_->rows.push_back(Row{"p_" + name, s == 1 ? poly : mul(num(s), poly), 0, 0});
    return j;
  };
  std::vector<int> q;
  for (int k = uniform(2, 3); k > 0; --k) {
    const std::string name = "q" + std::to_string(q.size() + 1);
    q.push_back(discrete(name, chance(0.2) ? std::vector<double>{0, 1}
                                           : std::vector<double>{0, 0.5, 1}));
  }
  const auto flow = [&](const std::string& name) {
    if (chance(0.3)) {
      Variable v{name, VarKind::kInteger, 0, static_cast<double>(uniform(1, 2)), true, true,
                 nullptr, 0};
      return addVariable(v);
    }
    return discrete(name, chance(0.5) ? std::vector<double>{0, 1, 2}
                                      : std::vector<double>{0, 0.5, 1});
  };
  const int f1 = flow("f1"), f2 = flow("f2"), g1 = flow("g1"), g2 = flow("g2");
  ExprPtr sum = var(q[0]);
  for (std::size_t k = 1; k < q.size(); ++k) sum = add(sum, var(q[k]));
  m_->rows.push_back(Row{"sum", sum, 0, 1});
  // The quality sum_k w_k q_k - s.
  const auto quality = [&](int lo, int up, double s) {
    ExprPtr e = mul(num(0.5 * uniform(lo, up)), var(q[0]));
    for (std::size_t k = 1; k < q.size(); ++k) e = add(e, mul(num(0.5 * uniform(lo, up)), var(q[k])));
    return add(e, num(-s));
  };
  const auto most = [&](int j) { return m_->vars[static_cast<std::size_t>(j)].up; };
  for (const auto& [f, g, tag] : {std::tuple{f1, g1, "1"}, std::tuple{f2, g2, "2"}}) {
    m_->rows.push_back(Row{std::string("cap") + tag, add(var(f), var(g)), -1,
                           most(f) + most(g) - 0.5 * uniform(1, 3)});
    m_->rows.push_back(Row{std::string("qual") + tag,
                           add(mul(quality(0, 8, 0.5 * uniform(1, 7)), var(f)),
                               mul(num(0.5 * uniform(-1, 1)), var(g))),
                           -1, 0});
  }
  if (chance(0.7))
    m_->rows.push_back(Row{"avail", add(mul(var(q[0]), var(f1)), mul(var(q[0]), var(f2))), -1,
                           0.5 * uniform(1, 4)});
  m_->objective = add(add(mul(quality(2, 40, uniform(6, 20)), var(f1)),
                          mul(num(uniform(-4, 2)), var(g1))),
                      add(mul(quality(2, 40, uniform(6, 20)), var(f2)),
                          mul(num(uniform(-4, 2)), var(g2))));
  return finish();
}

// Blending: a pool mixes three streams in the qualities q1, q2, q3 (summing to one) and feeds
// two products through the flows f1 and f2; a direct flow d2 of a high sulphur goes to the
// second product only. The rows are those of a small refinery: the third stream's supply
// q3*(f1 + f2) <= s, the demands, sulphur limits (sum c*q - l)*f + t*d2 <= 0 and the profit
// (sum cost*q - price)*f - h*d2 as the defining row of a free variable. Qualities are eighths
// or quarters of integers (q1 the rest of the sum), flows steps of 5 or 10: every value and
// coefficient is dyadic, so that the rows are evaluated exactly. Costs and limits are drawn
// around those of the fixture pool_blend, whose optimum makes the second product only, from a
// blend of the second and third streams; a draw whose optimum has another shape is dropped.
// The draws in a fixed order: one per statement.
std::unique_ptr<Model> Draw::blendingModel() {
  const auto integer = [&](const std::string& name, int up) {
    return addVariable(
        Variable{name, VarKind::kInteger, 0, static_cast<double>(up), true, true, nullptr, 0});
  };
  const int parts = chance(0.6) ? 8 : 4;
  const int k2 = integer("k2", parts), k3 = integer("k3", parts);
  const int q2 = stepVariable("q2", 1.0 / parts, k2, 1);
  const int q3 = stepVariable("q3", 1.0 / parts, k3, 1);
  const int q1 = addVariable(Variable{"q1", VarKind::kDefined, 0, 1, true, true,
                                      add(num(1), mul(num(-1), add(var(q2), var(q3)))), 0});
  m_->rows.push_back(Row{"fractions", add(add(var(q1), var(q2)), var(q3)), 0, 1});
  const double unit = chance(0.5) ? 5 : 10;
  const int most1 = uniform(4, 8);
  const int most2 = uniform(8, 15);
  const int m1 = integer("m1", most1), m2 = integer("m2", most2), e2 = integer("e2", most2);
  const int f1 = stepVariable("f1", unit, m1, unit * most1);
  const int f2 = stepVariable("f2", unit, m2, unit * most2);
  const int d2 = stepVariable("d2", unit, e2, unit * most2);
  // sum w_k q_k - c
  const auto quality = [&](const std::vector<double>& w, double c) {
    return add(add(add(mul(num(w[0]), var(q1)), mul(num(w[1]), var(q2))), mul(num(w[2]), var(q3))),
               num(-c));
  };
  const double supply = 0.5 * unit * uniform(most2 / 2, most2);
  m_->rows.push_back(Row{"supply", mul(var(q3), add(var(f1), var(f2))), -1, supply});
  m_->rows.push_back(Row{"demand1", var(f1), -1, unit * most1});
  m_->rows.push_back(Row{"demand2", add(var(f2), var(d2)), -1, unit * most2});
  // Sulphur: the first stream at or above both limits, the third below both, the direct flow
  // above the second product's limit.
  const std::vector<double> sulphur{0.5 * uniform(6, 8), 0.5 * uniform(3, 4), 0.5 * uniform(1, 2)};
  const double limit1 = 0.5 * uniform(4, 6);
  const double limit2 = sulphur[1] + 0.5 * uniform(0, 1);
  const double direct = 0.5 * uniform(1, 2);
  m_->rows.push_back(Row{"sulphur1", mul(quality(sulphur, limit1), var(f1)), -1, 0});
  m_->rows.push_back(Row{
      "sulphur2", add(mul(quality(sulphur, limit2), var(f2)), mul(num(direct), var(d2))), -1, 0});
  // Costs: the first stream cheap, the third at least as dear as the second; prices of the
  // two products; the gain of the direct flow.
  const double cheap = uniform(5, 9);
  const double middle = uniform(13, 16);
  const std::vector<double> costs{cheap, middle, middle + uniform(0, 2)};
  const double price1 = uniform(9, 12);
  const double price2 = uniform(15, 18);
  const double gain = uniform(4, 8);
  const ExprPtr profit =
      add(add(mul(quality(costs, price1), var(f1)), mul(quality(costs, price2), var(f2))),
          mul(num(-gain), var(d2)));
  const int o = addVariable(Variable{"objvar", VarKind::kDefined, 0, 0, false, false, profit, 0});
  m_->rows.push_back(Row{"profit", add(profit, mul(num(-1), var(o))), 0, 0});
  m_->objective = var(o);
  const std::vector<Point> points = m_->feasiblePoints();
  if (points.empty()) return nullptr;
  const auto best = std::min_element(points.begin(), points.end(),
                                     [](const Point& a, const Point& b) { return a.f < b.f; });
  const auto at = [&](int j) { return best->x[static_cast<std::size_t>(j)]; };
  if (at(f1) != 0 || at(f2) == 0 || at(d2) == 0 || at(q2) == 0 || at(q3) == 0) return nullptr;
  return std::move(m_);
}

}  // namespace detail

std::unique_ptr<Model> generate(std::uint64_t seed, Family family) {
  return detail::Draw(seed, family).model(seed);
}

// ---- the two fixed models -----------------------------------------------------------------------

namespace {
Variable integer(const char* name, double lo, double up) {
  return Variable{name, VarKind::kInteger, lo, up, true, true, nullptr, 0};
}
}  // namespace

Model logProductPowerA() {
  Model m;
  m.vars = {integer("a", 3, 8), integer("s", -2, -1)};
  const ExprPtr base = mul(logof(var(0)), power(var(1), -1));
  m.rows = {Row{"e2", add(base, power(var(1), 3)), -1, 1000}};
  m.objective = add(add(mul(num(-2.91), power(base, -3)),
                        mul(num(0.047), power(shifted(0, -6.248), 2))),
                    mul(num(0.05), var(1)));
  return m;
}

Model logProductPowerB() {
  Model m;
  m.vars = {integer("a", 3, 20), integer("s", -2, -1)};
  const ExprPtr base = mul(logof(var(0)), power(var(1), -1));
  m.rows = {Row{"e2", add(base, power(var(1), 3)), -1, 100}};
  m.objective = add(mul(num(-1), power(base, -3)), mul(num(0.01), power(shifted(0, -12), 2)));
  return m;
}

Model logTimesYOverCubeExp() {
  Model m;
  m.vars = {integer("x", -3, 2), integer("y", 0, 6)};
  m.rows = {Row{"c1", mul(power(var(0), 3), expof(mul(num(0.5), var(1)))), -1, 2}};
  m.objective = mul(logof(shifted(0, 4)), var(1));
  m.maximize = true;
  return m;
}

Model logTimesSquareOverCubeExp() {
  Model m;
  m.vars = {integer("x3", -3, 2), integer("x4", -4, 6)};
  m.rows = {Row{"c1", mul(power(var(0), 3), expof(mul(num(0.25), var(1)))), -1, 5.478}};
  m.objective = mul(mul(num(3), logof(shifted(0, 5))), power(var(1), 2));
  m.maximize = true;
  return m;
}

}  // namespace relaxprop
