// Parse-level presolve: the three passes over the linear rows and the bound tightening along
// the substitutions they make.
#include "frontend/zanpresolve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "frontend/zanconstants.h"
#include "frontend/zanoptions.h"
#include "frontend/zanrelations.h"
#include "frontend/zanrows.h"
#include "frontend/zansymtab.h"
#include "newsolver/core/zanunits.h"

namespace {

constexpr double kEqualSides = 1e-16;     // sides this close make an equality
constexpr double kIntegral = 1e-10;       // distance to the nearest integer still integral
constexpr double kTinyCoefficient = 1e-12;  // a coefficient this small is taken as 0
constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<std::unique_ptr<lterm>> g_owned;   // every substitution made in this run

lterm* keep(lterm value) {
  g_owned.push_back(std::make_unique<lterm>(std::move(value)));
  return g_owned.back().get();
}

lterm* subof(const zancolumn* c) { return static_cast<lterm*>(c->substitution); }
bool isinteger(const zancolumn* c) { return c->integer != 0; }
bool tiny(double a) { return !(std::fabs(a) > kTinyCoefficient); }   // NaN counts as tiny

bool integral(double q) {
  return std::isfinite(q) && std::fabs(q - std::floor(q + 0.5)) <= kIntegral;
}

/// A bound or side as a real: a missing one (1e51 and beyond) becomes an infinity.
double asreal(double bound) {
  if (bound <= -kNoBound) return -kInf;
  if (bound >= kNoBound) return kInf;
  return bound;
}

struct Range {
  double lo = -kInf;
  double hi = kInf;
};

Range boundsof(const zancolumn* c) { return {asreal(c->lower), asreal(c->upper)}; }

/// The range of d + c*t over t in [lo, hi].
Range image(double d, double c, Range t) {
  if (c == 0.0) return {d, d};
  const double p = d + c * t.lo;
  const double q = d + c * t.hi;
  return c > 0.0 ? Range{p, q} : Range{q, p};
}

/// Intersects the column's bounds with the finite ends of the range.
void intersect(zancolumn* c, Range r) {
  if (std::isfinite(r.lo) && r.lo > c->lower) c->lower = r.lo;
  if (std::isfinite(r.hi) && r.hi < c->upper) c->upper = r.hi;
}

void clamp(zancolumn* c, double value) {
  c->lower = std::max(c->lower, value);
  c->upper = std::min(c->upper, value);
}

/// The linear record of position i of the row table when the passes may use it.
lin_con* candidate(int i, int count) {
  const zanrow* row = get_ind_row(i);
  if (row == nullptr || row->lin_class != 1 || row->linear == nullptr) return nullptr;
  lin_con* l = row->linear;
  if (l->elim != 0 || l->count != count) return nullptr;
  for (int k = 0; k < count; ++k)
    if (tiny(l->coefs[k])) return nullptr;   // a zero coefficient: no division by it
  return l;
}

/// Sides of the record less its constant.
Range sidesof(const lin_con& l) {
  const double lo = asreal(l.lo), hi = asreal(l.hi);
  return {lo - l.constant, hi - l.constant};
}

bool isequality(Range s) {
  return std::isfinite(s.lo) && std::isfinite(s.hi) && std::fabs(s.lo - s.hi) <= kEqualSides;
}

zancolumn* columnof(const lin_con& l, int k) {
  return get_ind_col(static_cast<int>(l.cols[k]));
}

// ---- Pass 1 ------------------------------------------------------------------------------

void singlevariablerow(lin_con& l, int& vars, int& rows) {
  zancolumn* x = columnof(l, 0);
  if (x == nullptr) return;
  const double a = l.coefs[0];
  const Range s = sidesof(l);
  if (isequality(s)) {
    const double v = s.lo / a;
    x->substitution = keep(lterm{0, {}, {}, v});
    clamp(x, v);
    ++vars;
  } else {
    intersect(x, image(0.0, 1.0 / a, s));
  }
  l.elim = 2;
  ++rows;
}

// ---- Passes 2 and 3 ----------------------------------------------------------------------

/// The row e*x1 + f*x2 = r.
struct Pair {
  zancolumn* x1 = nullptr;
  zancolumn* x2 = nullptr;
  int j1 = 0, j2 = 0;   ///< their column numbers
  double e = 0.0, f = 0.0, r = 0.0;
};

/// Whether x1 (first true) or x2 may be eliminated.
std::pair<bool, bool> eliminable(const Pair& p) {
  const bool i1 = isinteger(p.x1), i2 = isinteger(p.x2);
  if (!i1 && !i2) return {true, true};
  if (i1 && i2)
    return {integral(p.r / p.e) && integral(p.f / p.e), integral(p.r / p.f) && integral(p.e / p.f)};
  return {!i1, !i2};
}

/// An elimination chosen for the row: the variable, the other one, their coefficients and
/// the new substitution.
struct Elimination {
  zancolumn* x = nullptr;
  zancolumn* other = nullptr;
  double a = 0.0, b = 0.0;
  lterm* sub = nullptr;
};

Elimination eliminatefirst(const Pair& p) {
  return {p.x1, p.x2, p.e, p.f, lterm_distribute(p.j2, subof(p.x2), p.r / p.e, -p.f / p.e)};
}

Elimination eliminatesecond(const Pair& p) {
  return {p.x2, p.x1, p.f, p.e, lterm_distribute(p.j1, subof(p.x1), p.r / p.f, -p.e / p.f)};
}

/// x = alpha + beta*v with v integer keeps x integral only when 1/beta and alpha/beta are.
bool integralmap(const lterm& s) {
  const double beta = s.coefs[0];
  return !tiny(beta) && integral(1.0 / beta) && integral(s.constant / beta);
}

bool throughsubstitution(const zancolumn* x, const lterm& s) {
  const zancolumn* v = get_ind_col(s.cols[0]);
  return v != nullptr && (!isinteger(v) || (isinteger(x) && integralmap(s)));
}

Elimination neithersubstituted(const Pair& p, bool may1, bool may2) {
  if (p.j1 < p.j2) {
    if (may2) return eliminatesecond(p);
    if (may1) return eliminatefirst(p);
  } else {
    if (may1) return eliminatefirst(p);
    if (may2) return eliminatesecond(p);
  }
  return {};
}

/// x1 already stands for alpha + beta*v and x2 may not be eliminated: x1 is expressed
/// through x2 instead, and v takes over x1's old relation, v = (x1 - alpha)/beta.
Elimination refix(const Pair& p, const lterm& old) {
  Elimination el{p.x1, p.x2, p.e, p.f, lterm_distribute(p.j2, nullptr, p.r / p.e,
                                                         -p.f / p.e)};
  zanio::cprintf(zanio::kScreen, "zan fix here\n");
  zancolumn* v = get_ind_col(old.cols[0]);
  const double beta = old.coefs[0];
  if (subof(v) == nullptr) {
    v->substitution = lterm_distribute(p.j1, el.sub, -old.constant / beta, 1.0 / beta);
  } else {
    zanio::cprintf(zanio::kScreen, "zan presolve trouble\n");
  }
  return el;
}

Elimination choose(const Pair& p, int pass) {
  const auto [may1, may2] = eliminable(p);
  const lterm* s1 = subof(p.x1);
  const lterm* s2 = subof(p.x2);
  if (s1 == nullptr && s2 == nullptr) return pass != 0 ? neithersubstituted(p, may1, may2) : Elimination{};
  if (s1 == nullptr) {
    if (may1 || s2->count == 0) return eliminatefirst(p);
    if (may2 && s2->count == 1 && throughsubstitution(p.x2, *s2)) return eliminatefirst(p);
    return {};
  }
  if (s2 == nullptr) {
    if (may2 || s1->count == 0) return eliminatesecond(p);
    if (may1 && s1->count == 1 && throughsubstitution(p.x1, *s1)) return refix(p, *s1);
  }
  return {};
}

void twovariablerow(lin_con& l, int pass, int& vars, int& rows) {
  const Range s = sidesof(l);
  if (!isequality(s)) return;
  Pair p{columnof(l, 0), columnof(l, 1), static_cast<int>(l.cols[0]), static_cast<int>(l.cols[1]),
         l.coefs[0], l.coefs[1], s.lo};
  if (p.x1 == nullptr || p.x2 == nullptr || p.x1 == p.x2) return;
  const Elimination el = choose(p, pass);
  if (el.x == nullptr) return;
  el.x->substitution = el.sub;
  ++vars;
  if (el.sub->count == 0) {
    l.elim = 2;
    ++rows;
    clamp(el.x, el.sub->constant);
    return;
  }
  l.elim = 1;
  zanltermupdatebounds(el.x, el.other, el.a, el.b, p.r);
}

}  // namespace

lterm* lterm_distribute(int column, const lterm* substitution, double b, double c) {
  if (substitution == nullptr) return keep(lterm{1, {column}, {c}, b});
  lterm s = *substitution;
  for (double& coef : s.coefs) coef *= c;
  s.constant = b + c * substitution->constant;
  return keep(std::move(s));
}

void zanltermupdatebounds(zancolumn* eliminated, zancolumn* other, double a, double b,
                          double rhs) {
  const lterm* s = subof(eliminated);
  if (s == nullptr || s->count != 1) return;
  zancolumn* v = get_ind_col(s->cols[0]);
  if (v == nullptr) return;
  const double d = s->constant, c = s->coefs[0];
  intersect(eliminated, image(d, c, boundsof(v)));
  if (!tiny(c)) intersect(v, image(-d / c, 1.0 / c, boundsof(eliminated)));
  if (other != nullptr && other != v && !tiny(b))
    intersect(other, image(rhs / b, -a / b, boundsof(eliminated)));
}

void zanprecheckforfixedvars(int& vars, int& rows) {
  vars = rows = 0;
  for (int i = 1; i <= rowindex; ++i)
    if (lin_con* l = candidate(i, 1)) singlevariablerow(*l, vars, rows);
}

void zanprecheckfor2terms(int pass, int& vars, int& rows) {
  vars = rows = 0;
  for (int i = 1; i <= rowindex; ++i)
    if (lin_con* l = candidate(i, 2)) twovariablerow(*l, pass, vars, rows);
}

void zanpresolve() {
  if (presolvedo == 0) return;
  zanio::cprintf(zanio::kScreen, " Problem has %d variables and %d constraints\n",
                 colindex - new_var, rowindex);
  int v1 = 0, r1 = 0, v2 = 0, r2 = 0, v3 = 0, r3 = 0;
  zanprecheckforfixedvars(v1, r1);
  zanio::cprintf(zanio::kScreen, " ZANTRO Presolve(1st pass): eliminated %d vars and %d cons\n",
                 v1, r1);
  zanprecheckfor2terms(0, v2, r2);
  zanio::cprintf(zanio::kScreen, " ZANTRO Presolve(2nd pass): eliminated %d vars and %d cons\n",
                 v2, v2);
  if (presolvedo == 2) {
    zanprecheckfor2terms(1, v3, r3);
    zanio::cprintf(zanio::kScreen, "ZANTRO Presolve(3rd pass): eliminated %d vars and %d cons\n",
                   v3, v3);
  }
  const int vars = v1 + v2 + v3;
  const int cons = r1 + v2 + v3;
  linindex -= r1 + r2 + r3;
  if (vars == 0) return;
  zanapplyfixing();
  zanio::cprintf(zanio::kScreen, "Presolved problem has %d variables and %d constraints\n",
                 colindex - vars - new_var, rowindex - cons);
}

const lterm* zanpresubstitution(int column) {
  const zancolumn* c = get_ind_col(column);
  return c != nullptr ? subof(c) : nullptr;
}

void zanpresolvereset() { g_owned.clear(); }
