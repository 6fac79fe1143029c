// Expression trees: the exact form of every row and of the objective, built beside the term
// lists while parsing, with direct evaluators of values and derivatives.
#pragma once

#include <cstddef>

struct exprnode {
  int kind = 0;                 ///< 0 constant-valued, 1 variable leaf, 2 depends on variables
  int arity = 0;                ///< 0 leaf, 1 unary (operand in right), 2 binary
  union {
    double constant;            ///< literal of a constant leaf
    int column;                 ///< 1-based column of a variable leaf
    char op[8];                 ///< operator name: + - * / ^ exp log
  } payload{};
  exprnode* left = nullptr;
  exprnode* parent = nullptr;   ///< written by the traversals on their way down
  exprnode* right = nullptr;
  double value = 0.0;           ///< scratch of zantreeevalfunc
  double adjoint = 0.0;         ///< scratch of zantreeevalfunc and zantreeevaladj
  int postorder = 0;            ///< work slot given by the compilers
  int reverse = 0;              ///< number given by the direct gradient compiler
  int depends = 0;              ///< 1 when the value depends on the variables
  int adjdepends = 0;           ///< 1 when the adjoint depends on the variables
};

/// A node with cleared links (the caller fills the rest).
exprnode* add_bintree();
/// Frees one node made by add_bintree (its children stay).
void zantreefreenode(exprnode* node);
/// Frees the tree below root, root included.
void zantreefree(exprnode* root);
/// Frees every node of the run that is still allocated, wherever it is held.
void zantreesfree();
/// Number of nodes allocated and not yet freed.
std::size_t zantreenodecount();
/// Constant leaf, variable leaf, and operator nodes over their children (kind 2 when a child
/// has a nonzero kind, else 0). A unary node keeps its operand in the right link.
exprnode* make_const_node(double value);
exprnode* make_var_node(int column);
exprnode* make_binary_node(const char* op, exprnode* left, exprnode* right);
exprnode* make_unary_node(const char* op, exprnode* operand);

/// Value at the point x (x(1..) through the columns of the leaves); a zero divisor gives
/// 1e51 or -1e51, a negative base with an exponent below 1 gives 0.
double eval_bin(const exprnode* node, const double* x);
/// Partial derivative with respect to column j; -111111 when undefined.
double eval_bin_grad(const exprnode* node, const double* x, int j);

/// Post-order walk without a stack over the parent links: calls visit on every node after
/// its children.
template <class Visit>
void zantreepostorder(exprnode* root, Visit visit);

/// Stores every node's value (and clears its adjoint); returns the root's value.
double zantreeevalfunc(exprnode* root, const double* x);
/// Reverse sweep after zantreeevalfunc: g(i) = d root / d column idx(i) for i = 1..n
/// (g and idx 1-based); entries equal to -111111 become fill.
void zantreeevaladj(exprnode* root, int n, double* g, const int* idx, double fill);
/// Frees the gradient accumulator (for a new run).
void zantreefreeadjoints();

/// Gradient accumulator, one entry per column: column j at adjoints[j - 1].
extern double* adjoints;

// ---- implementation of the traversal --------------------------------------------------

template <class Visit>
void zantreepostorder(exprnode* root, Visit visit) {
  if (root == nullptr) return;
  exprnode* node = root;
  int step = 0;   // 0: go left, 1: go right, 2: visit
  for (;;) {
    if (step == 0) {
      step = 1;
      if (node->left != nullptr) {
        node->left->parent = node;
        node = node->left;
        step = 0;
        continue;
      }
    }
    if (step == 1) {
      step = 2;
      if (node->right != nullptr) {
        node->right->parent = node;
        node = node->right;
        step = 0;
        continue;
      }
    }
    visit(node);
    if (node == root || node->parent == nullptr) return;
    exprnode* up = node->parent;
    step = up->left == node && node != up->right ? 1 : 2;
    node = up;
  }
}
