// Evaluation of a row's rewritten form for the rewriting tests: the auxiliaries' values are
// solved forward from their relations (every auxiliary depends only on older columns), then
// the row's linear record is evaluated.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "frontend/zanrelations.h"
#include "frontend/zanrows.h"
#include "frontend/zansymtab.h"

namespace fetest {

inline double linear_value(const lin_con* r, const std::vector<double>& v, int skip = 0) {
  double s = r->constant;
  for (int i = 0; i < r->count; ++i) {
    if (r->cols[i] != skip) s += r->coefs[i] * v[static_cast<std::size_t>(r->cols[i])];
  }
  return s;
}

inline double coefficient_of(const lin_con* r, int column) {
  double c = 0.0;
  for (int i = 0; i < r->count; ++i) {
    if (r->cols[i] == column) c += r->coefs[i];
  }
  return c;
}

/// Value of auxiliary j from the one relation that defines it; false when none does.
inline bool solve_auxiliary(int j, std::vector<double>& v) {
  auto at = [&v](int c) { return v[static_cast<std::size_t>(c)]; };
  double& out = v[static_cast<std::size_t>(j)];
  for (const poly_con* p = poly_con_first; p != nullptr; p = p->next) {
    if (p->y == j) { out = std::pow(at(p->x), p->p); return true; }
  }
  for (const pow_con* p = pow_con_first; p != nullptr; p = p->next) {
    if (p->y == j) { out = std::pow(p->p, at(p->x)); return true; }
  }
  for (const log_con* p = log_con_first; p != nullptr; p = p->next) {
    if (p->y == j) { out = std::log(at(p->x)); return true; }
  }
  for (const bil_con* b = bil_con_first; b != nullptr; b = b->next) {
    if (std::max({b->x, b->y, b->w}) != j) continue;
    if (b->w == j) out = at(b->x) * at(b->y);                           // product
    else out = at(b->w) / at(b->x == j ? b->y : b->x);                   // ratio r*y = x
    return true;
  }
  for (const lin_con* r = add_lin_con_first; r != nullptr; r = r->next) {
    if (r->kind == 4 && r->defvar == j) {
      out = -linear_value(r, v, j) / coefficient_of(r, j);
      return true;
    }
  }
  return false;
}

/// The point x(1..noriginal) extended by every auxiliary; false when one has no relation.
inline bool extend_point(std::vector<double>& v) {
  int noriginal = colindex - new_var;
  for (int j = noriginal + 1; j <= colindex; ++j) {
    if (!solve_auxiliary(j, v)) return false;
  }
  return true;
}

}  // namespace fetest
