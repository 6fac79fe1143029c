// Parse-level presolve: the substitutions put into the expression trees of the objective and
// of the nonlinear rows, and the printer of a substitution.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "frontend/zanpresolve.h"
#include "frontend/zanrelations.h"
#include "frontend/zanrows.h"
#include "frontend/zansymtab.h"
#include "frontend/zantree.h"
#include "newsolver/core/zanunits.h"

namespace {

constexpr double kUnitCoefficient = 1e-16;   // a coefficient this close to 1 is left out

/// Puts the tree of the leaf's substitution in place of the leaf (the node keeps its address,
/// so the parent's link stays valid).
void replaceleaf(exprnode* leaf, const lterm* s) {
  exprnode* t = zantermtobintree(s);
  *leaf = *t;
  zantreefreenode(t);
}

/// Adds the variables of the tree (original columns only) to the objective's variable list.
void addobjectivevariables() {
  if (obj_tree == nullptr || objvar == nullptr) return;
  const int noriginal = colindex - new_var;
  std::vector<char> mark(static_cast<std::size_t>(noriginal) + 1, 0);
  for (int k = 0; k < nobjvar; ++k) mark[static_cast<std::size_t>(objvar[k])] = 1;
  zantreepostorder(obj_tree, [&mark, noriginal](exprnode* n) {
    if (n->arity == 0 && n->kind == 1 && n->payload.column >= 1 && n->payload.column <= noriginal)
      mark[static_cast<std::size_t>(n->payload.column)] = 1;
  });
  nobjvar = 0;
  for (int j = 1; j <= noriginal; ++j)
    if (mark[static_cast<std::size_t>(j)] != 0) objvar[nobjvar++] = j;
}

}  // namespace

exprnode* zantermtobintree(const lterm* s) {
  if (s == nullptr || s->count == 0) return make_const_node(s != nullptr ? s->constant : 0.0);
  exprnode* sum = nullptr;
  for (int k = 0; k < s->count; ++k) {
    const double c = s->coefs[static_cast<std::size_t>(k)];
    exprnode* term = make_var_node(s->cols[static_cast<std::size_t>(k)]);
    if (std::fabs(c - 1.0) > kUnitCoefficient) term = make_binary_node("*", make_const_node(c), term);
    sum = sum == nullptr ? term : make_binary_node("+", term, sum);
  }
  if (std::fabs(s->constant) > kUnitCoefficient)
    sum = make_binary_node("+", sum, make_const_node(s->constant));
  return sum;
}

void zanapplyfixingtreevar(exprnode* node) {
  // An explicit stack: a long sum makes a deep tree.
  std::vector<exprnode*> pending;
  if (node != nullptr) pending.push_back(node);
  while (!pending.empty()) {
    exprnode* n = pending.back();
    pending.pop_back();
    if (n->kind == 0) continue;
    if (n->arity == 0) {
      if (const lterm* s = zanpresubstitution(n->payload.column)) replaceleaf(n, s);
      continue;
    }
    if (n->left != nullptr) pending.push_back(n->left);
    if (n->right != nullptr) pending.push_back(n->right);
  }
}

void zanapplyfixing() {
  zanapplyfixingtreevar(obj_tree);
  addobjectivevariables();
  for (int i = 1; i <= rowindex; ++i) {
    zanrow* row = get_ind_row(i);
    if (row == nullptr || row->lin_class == 1) continue;
    zanapplyfixingtreevar(static_cast<exprnode*>(row->definition));
  }
}

void zanpreltermprint(int column) {
  const zancolumn* c = get_ind_col(column);
  const lterm* s = zanpresubstitution(column);
  if (c == nullptr || s == nullptr) return;
  zanio::cprintf(zanio::kScreen, "%s = ", c->name);
  zanio::cprintf(zanio::kScreen, "%g ", s->constant);
  for (int k = 0; k < s->count; ++k) {
    const zancolumn* v = get_ind_col(s->cols[static_cast<std::size_t>(k)]);
    zanio::cprintf(zanio::kScreen, "+ %g*%s ", s->coefs[static_cast<std::size_t>(k)],
                   v != nullptr ? v->name : "");
  }
  zanio::cprintf(zanio::kScreen, "\n");
}
