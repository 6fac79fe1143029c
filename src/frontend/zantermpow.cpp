// Powers and logarithms of term lists.
#include <cmath>

#include "frontend/zanfrontend.h"
#include "frontend/zanrelations.h"
#include "frontend/zansymtab.h"
#include "frontend/zanterm.h"

namespace {

constexpr int kLogNonPositive = 9;
constexpr int kNotFinite = 11;

double round_half_up(double v) { return std::floor(v + 0.5); }

// Positive odd integers (within 1e-8).
bool is_odd(double v) {
  double r = round_half_up(v);
  if (std::fabs(v - r) >= 1e-8 || std::fabs(r) > 1e9) return false;
  return static_cast<long>(r) % 2 == 1;
}

bool is_even_integer(double v) {
  double r = round_half_up(v);
  if (std::fabs(v - r) >= 1e-8 || std::fabs(r) > 1e9) return false;
  return static_cast<long>(r) % 2 == 0;
}

term* constant_result(term* a, term* b, double value) {
  if (!std::isfinite(value)) exec_error(1, kNotFinite);
  free_list(b);
  a->coef = value;
  return a;
}

// Base a constant v (not 0), exponent not a constant.
term* constant_base(double v, term* b) {
  if (b->kind == 2) b = linearise(b);
  b = make_plain(b);
  return create_pow_constraint(b, v);
}

// (c*x^d)^p with c > 0 or p an integer: one monomial.
term* single_monomial(term* a, double p) {
  double c = a->coef;
  double e = a->expo * p;
  if (is_odd(e) && !(is_odd(a->expo) && is_odd(p))) {
    a = make_plain(a);
    e = p;
  }
  a->expo = e;
  a->coef = std::pow(c, p);
  return create_poly_constraint(a);
}

[[noreturn]] void cannot_rewrite() {
  parserexitroutine(9, 2, "NonLinearity Error in POW expression", 0);
  zanfrontendexit(9);
}

// log(x^d) = d*log(x) holds where x^d > 0 only when x cannot be negative or d is not an
// even integer (x^d is then undefined or negative for negative x).
bool log_of_power_splits(const term* a) {
  if (!is_even_integer(a->expo)) return true;
  const zancolumn* c = get_old_col(a->name);
  return c != nullptr && c->lower >= 0.0;
}

// log(c*x^d) for c > 0.
term* log_of_single(term* a) {
  if (!log_of_power_splits(a)) {
    double c = a->coef;
    a->coef = 1.0;
    a = make_plain(a);
    a->coef = c;
  }
  double c = a->coef;
  double d = a->expo;
  a->coef = 1.0;
  a->expo = 1.0;
  term* y = create_log_constraint(a);
  y->coef = d;
  y->lin_class = 3;
  if (c == 1.0) return y;
  term* r = op_plus(y, add_const(std::log(c)));
  r->lin_class = 3;
  return r;
}

}  // namespace

term* op_pow(term* a, term* b) {
  for (;;) {
    if (is_constant(a)) {
      double v = a->coef;
      if (is_constant(b)) return constant_result(a, b, std::pow(v, b->coef));
      if (v == 0.0) return constant_result(a, b, 0.0);
      free_list(a);
      return constant_base(v, b);
    }
    if (a->kind == 1 && !is_constant(b)) cannot_rewrite();
    if (a->kind == 1) {
      double p = b->coef;
      if (p == 0.0) { free_list(a); return constant_result(b, nullptr, 1.0); }
      if (p == 1.0) { free_list(b); return a; }
      double c = a->coef;
      if (c == 0.0) {   // the base is identically 0
        free_list(a);
        return constant_result(b, nullptr, std::pow(0.0, p));
      }
      if (c < 0.0 && std::fabs(p - round_half_up(p)) <= 1e-6) p = round_half_up(p);
      if (c > 0.0 || p == round_half_up(p)) {
        free_list(b);
        return single_monomial(a, p);
      }
      // (c*x^d)^p with c < 0: k*z = -x^d with k > 0, then ((-c)*k*z)^p.
      a->coef = -1.0;
      a = create_linear_constraint(make_plain(a), 1);
      a->coef *= -c;
      continue;
    }
    // a sum
    if (is_constant(b) && b->coef == 0.0) { free_list(a); return constant_result(b, nullptr, 1.0); }
    if (is_constant(b) && b->coef == 1.0) { free_list(b); return a; }
    a = linearise(a);
  }
}

term* op_log(term* a) {
  for (;;) {
    if (is_constant(a)) {
      if (!(a->coef > 0.0)) exec_error(1, kLogNonPositive);
      a->coef = std::log(a->coef);
      return a;
    }
    if (a->kind == 1 && a->coef > 0.0) return log_of_single(a);
    if (a->kind == 1 && a->coef == 0.0) exec_error(1, kLogNonPositive);   // log(0)
    a = linearise(a);
  }
}
