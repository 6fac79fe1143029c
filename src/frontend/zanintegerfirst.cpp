// Column order of the hand-over: the solver treats columns 1..numint as its integer variables,
// so the original columns are renumbered with the binary ones first, then the general
// integers, then the continuous ones, each group in model order. Every record that names a
// column by number is renumbered with them, and the column list itself is reordered, so that
// the reports name each value by its own variable.
#include <algorithm>
#include <cmath>
#include <vector>

#include "frontend/zanpipeline.h"
#include "frontend/zanrelations.h"
#include "frontend/zanrows.h"
#include "frontend/zansymtab.h"
#include "frontend/zantree.h"

namespace {

using std::size_t;
inline size_t sz(int i) { return static_cast<size_t>(i); }

int group(const zancolumn* c) {
  if (c->integer == 0) return 2;
  return c->lower >= -0.99 && c->upper <= 1.99 ? 0 : 1;
}

void renumbertree(exprnode* tree, const std::vector<int>& newof) {
  zantreepostorder(tree, [&](exprnode* node) {
    if (node->kind == 1) node->payload.column = newof[sz(node->payload.column)];
  });
}

void renumberrecords(const std::vector<int>& newof) {
  for (lin_con* l = ori_lin_con_first; l != nullptr; l = l->next) {
    for (int e = 0; e < l->count; ++e) l->cols[e] = newof[static_cast<size_t>(l->cols[e])];
    if (l->defvar > 0) l->defvar = newof[sz(l->defvar)];
  }
  for (bil_con* b = bil_con_first; b != nullptr; b = b->next)
    b->x = newof[sz(b->x)], b->y = newof[sz(b->y)], b->w = newof[sz(b->w)];
  for (poly_con* p = poly_con_first; p != nullptr; p = p->next)
    p->x = newof[sz(p->x)], p->y = newof[sz(p->y)];
  for (pow_con* p = pow_con_first; p != nullptr; p = p->next)
    p->x = newof[sz(p->x)], p->y = newof[sz(p->y)];
  for (log_con* p = log_con_first; p != nullptr; p = p->next)
    p->x = newof[sz(p->x)], p->y = newof[sz(p->y)];
  for (int i = 1; i <= rowindex; ++i) {
    zanrow* row = get_ind_row(i);
    if (row != nullptr) renumbertree(static_cast<exprnode*>(row->definition), newof);
  }
  renumbertree(obj_tree, newof);
}

void renumberobjective(const std::vector<int>& newof) {
  if (coeff != nullptr) {
    std::vector<double> old(coeff, coeff + colindex + 1);
    for (int j = 1; j <= colindex; ++j) coeff[newof[sz(j)]] = old[sz(j)];
  }
  for (int k = 0; k < nobjvar; ++k) objvar[k] = newof[sz(objvar[k])];
  std::sort(objvar, objvar + std::max(0, nobjvar));
}

// The column of each of the model's variables, in declaration order; empty while the
// columns are in that order themselves.
std::vector<int> modelorder;

// A bound within this distance of an integer is read as that integer, so that a bound
// written as 2.9999999999 keeps the value 3 instead of losing it to the rounding.
constexpr double kIntegralBoundTolerance = 1e-9;

}  // namespace

int zanmodelcolumn(int k) {
  return k >= 1 && sz(k) <= modelorder.size() ? modelorder[sz(k - 1)] : k;
}

const std::vector<int>& zanmodelcolumns() { return modelorder; }

void zanmodelorderreset() { std::vector<int>().swap(modelorder); }

void zanroundintegerbounds() {
  for (int j = 1; j <= colindex - new_var; ++j) {
    zancolumn* c = get_ind_col(j);
    if (c == nullptr || c->integer == 0) continue;
    if (std::isfinite(c->lower)) c->lower = std::ceil(c->lower - kIntegralBoundTolerance);
    if (std::isfinite(c->upper)) c->upper = std::floor(c->upper + kIntegralBoundTolerance);
  }
}

void zanorderintegersfirst() {
  const int norig = colindex - new_var;
  std::vector<zancolumn*> order;
  for (int j = 1; j <= norig; ++j) order.push_back(get_ind_col(j));
  std::stable_sort(order.begin(), order.end(),
                   [](const zancolumn* a, const zancolumn* b) { return group(a) < group(b); });
  std::vector<int> newof(sz(colindex + 1), 0);
  bool moved = false;
  for (int j = 1; j <= colindex; ++j) newof[sz(j)] = j;
  for (int k = 1; k <= norig; ++k) {
    zancolumn* c = order[sz(k - 1)];
    newof[sz(c->index)] = k;
    moved = moved || c->index != k;
  }
  if (!moved) return;
  modelorder.assign(newof.begin() + 1, newof.begin() + 1 + norig);
  renumberrecords(newof);
  renumberobjective(newof);
  for (int k = 1; k <= norig; ++k) {
    *vlindex(vl, k - 1) = order[sz(k - 1)];
    zansetindicesvar(order[sz(k - 1)], k);
  }
}
