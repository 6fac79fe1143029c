// Expression nodes, their builders and the direct evaluators of values and derivatives.
#include "frontend/zantree.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "frontend/zanconstants.h"
#include "frontend/zanrecords.h"
#include "frontend/zanterm.h"
#include "frontend/zansymtab.h"

// Builds expression nodes and evaluates a tree's value and derivatives in two ways. eval_bin and
// eval_bin_grad recurse, leave the nodes untouched and report an undefined derivative as a marker
// value. The reverse pair keeps scratch in the nodes: zantreeevalfunc stores values bottom-up and
// clears the adjoints, then zantreeevaladj pushes adjoints down and gathers them per column in
// adjoints. That order is required, because the sweep reads the stored values and adds to the
// cleared adjoints.
double* adjoints = nullptr;

namespace {

// Every expression node of the run, also those of trees a stopped parse leaves behind.
zanrecordlist g_nodes;

constexpr double kUndefined = kUnsetStart;   // -111111: an undefined derivative

exprnode* operator_node(const char* op, int arity) {
  exprnode* n = add_bintree();
  n->arity = arity;
  // Copies at most 7 characters; the eighth byte stays zero from the node's initial payload, so
  // is_op can rely on a terminated string.
  std::strncpy(n->payload.op, op, sizeof n->payload.op - 1);
  return n;
}

// Yields 2 or 0 and never 1, since eval_bin_grad takes kind 1 for a leaf and reads its column. A
// null child counts as constant, which lets the unary builder pass just one.
int child_kind(const exprnode* a, const exprnode* b) {
  bool var = (a != nullptr && a->kind != 0) || (b != nullptr && b->kind != 0);
  return var ? 2 : 0;
}

bool is_op(const exprnode* n, const char* name) { return std::strcmp(n->payload.op, name) == 0; }

double unary_value(const exprnode* n, double u) {
  if (is_op(n, "-")) return -u;
  if (is_op(n, "exp")) return std::exp(u);
  if (is_op(n, "log")) return std::log(u);
  return 0.0;
}

double binary_value(const exprnode* n, double l, double r) {
  if (is_op(n, "+")) return l + r;
  if (is_op(n, "-")) return l - r;
  if (is_op(n, "*")) return l * r;
  if (is_op(n, "/")) {
    if (r == 0.0) return l >= 0.0 ? kNoBound : -kNoBound;
    return l / r;
  }
  // (-8)^0.5 and (-2)^-1 both give 0, while (-2)^2 reaches pow and gives 4.
  if (is_op(n, "^")) return l < 0.0 && r < 1.0 ? 0.0 : std::pow(l, r);
  return 0.0;
}

double quotient_grad(const exprnode* n, const double* x, int j) {
  double du = eval_bin_grad(n->left, x, j);
  double dv = eval_bin_grad(n->right, x, j);
  double v = eval_bin(n->right, x);
  if (du == kUndefined || dv == kUndefined || v == 0.0) return kUndefined;
  double num = v * du - eval_bin(n->left, x) * dv;
  double den = v * v;
  // A nonzero v can still square to zero: v = 1e-170 underflows in v * v, so this test is needed
  // besides the one on v.
  if (den == 0.0) return num >= 0.0 ? kNoBound : -kNoBound;
  return num / den;
}

double power_grad(const exprnode* n, const double* x, int j) {
  if (n->right->kind == 0) {
    double k = eval_bin(n->right, x);
    double u = eval_bin(n->left, x);
    double du = eval_bin_grad(n->left, x, j);
    // Below k = 1 the factor u^(k-1) grows without bound as u nears 0, so small and negative bases
    // are reported as undefined.
    if (du == kUndefined || (u < 1e-8 && k < 1.0)) return kUndefined;
    return k * std::pow(u, k - 1.0) * du;
  }
  const exprnode* base = n->left;
  // Constant leaf b under a variable exponent: b^v * log(b) * dv, which needs b above zero for the
  // logarithm. With b = 2, v = 3 and dv = 1 the result is 8 * log(2).
  if (base->arity == 0 && base->kind == 0 && base->payload.constant > 0.0) {
    double b = base->payload.constant;
    double dv = eval_bin_grad(n->right, x, j);
    if (dv == kUndefined) return kUndefined;
    return std::pow(b, eval_bin(n->right, x)) * std::log(b) * dv;
  }
  return 0.0;
}

double binary_grad(const exprnode* n, const double* x, int j) {
  if (is_op(n, "/")) return quotient_grad(n, x, j);
  if (is_op(n, "^")) return power_grad(n, x, j);
  double du = eval_bin_grad(n->left, x, j);
  double dv = eval_bin_grad(n->right, x, j);
  if (du == kUndefined || dv == kUndefined) return kUndefined;
  if (is_op(n, "+")) return du + dv;
  if (is_op(n, "-")) return du - dv;
  if (is_op(n, "*")) return du * eval_bin(n->right, x) + eval_bin(n->left, x) * dv;
  return 0.0;
}

double unary_grad(const exprnode* n, const double* x, int j) {
  double du = eval_bin_grad(n->right, x, j);
  if (du == kUndefined) return kUndefined;
  if (is_op(n, "-")) return -du;
  if (is_op(n, "exp")) return std::exp(eval_bin(n->right, x)) * du;
  if (is_op(n, "log")) return du / eval_bin(n->right, x);
  return 0.0;
}

// Hands the node's adjoint down to its children (the node's value and theirs are stored).
void push_adjoint(exprnode* n) {
  double a = n->adjoint;
  if (n->arity == 0) {
    // Adds instead of assigning, so a variable that occurs in several leaves collects the sum of
    // its contributions. An adjoint reaching a constant leaf is dropped.
    if (n->kind == 1) adjoints[n->payload.column - 1] += a;
    return;
  }
  if (n->arity == 1) {
    double u = n->right->value;
    char c = n->payload.op[0];
    n->right->adjoint += c == '-' ? -a : c == 'e' ? a * n->value : c == 'l' ? a / u : 0.0;
    return;
  }
  double l = n->left->value;
  double r = n->right->value;
  switch (n->payload.op[0]) {
    case '+': n->left->adjoint += a; n->right->adjoint += a; break;
    case '-': n->left->adjoint += a; n->right->adjoint -= a; break;
    case '*': n->left->adjoint += a * r; n->right->adjoint += a * l; break;
    case '/': n->left->adjoint += a / r; n->right->adjoint += a * (l / -(r * r)); break;
    case '^':
      n->left->adjoint += a * r * std::pow(l, r - 1.0);
      // For a base of zero or less log(l) is not finite, yet with a constant exponent the result
      // ends in constant leaves and never reaches adjoints.
      n->right->adjoint += a * n->value * std::log(l);
      break;
    default: break;
  }
}

// Pre-order walk over the parent links: the node first, then its left and right children.
template <class Visit>
void preorder(exprnode* root, Visit visit) {
  exprnode* node = root;
  int step = 0;   // 0: visit, 1: go left, 2: go right, 3: climb
  for (;;) {
    if (step == 0) { visit(node); step = 1; }
    if (step == 1) {
      step = 2;
      if (node->left != nullptr) {
        node->left->parent = node; node = node->left; step = 0; continue;
      }
    }
    if (step == 2) {
      step = 3;
      if (node->right != nullptr) {
        node->right->parent = node; node = node->right; step = 0; continue;
      }
    }
    if (node == root || node->parent == nullptr) return;
    exprnode* up = node->parent;
    // When both links hold the same node, as in a product of one node with itself, it is walked
    // once. Its parent has by then added both contributions to its adjoint, so a second visit
    // would push them twice.
    step = up->left == node && node != up->right ? 2 : 3;
    node = up;
  }
}

}  // namespace

exprnode* add_bintree() { return new (g_nodes.take(sizeof(exprnode))) exprnode{}; }

void zantreefreenode(exprnode* node) { g_nodes.give(node); }

void zantreefree(exprnode* root) {
  // An explicit stack: a long sum makes a deep tree.
  std::vector<exprnode*> pending;
  if (root != nullptr) pending.push_back(root);
  while (!pending.empty()) {
    exprnode* n = pending.back();
    pending.pop_back();
    if (n->left != nullptr) pending.push_back(n->left);
    if (n->right != nullptr) pending.push_back(n->right);
    g_nodes.give(n);
  }
}

void zantreesfree() { g_nodes.sweep(nullptr); }

std::size_t zantreenodecount() { return g_nodes.count(); }

exprnode* make_const_node(double value) {
  exprnode* n = add_bintree();
  n->payload.constant = value;
  return n;
}

exprnode* make_var_node(int column) {
  exprnode* n = add_bintree();
  n->kind = 1;
  n->payload.column = column;
  return n;
}

exprnode* make_binary_node(const char* op, exprnode* left, exprnode* right) {
  exprnode* n = operator_node(op, 2);
  n->left = left;
  n->right = right;
  n->kind = child_kind(left, right);
  return n;
}

exprnode* make_unary_node(const char* op, exprnode* operand) {
  exprnode* n = operator_node(op, 1);
  n->right = operand;
  n->kind = child_kind(operand, nullptr);
  return n;
}

double eval_bin(const exprnode* node, const double* x) {
  if (node->arity == 0) {
    if (node->kind == 0) return node->payload.constant;
    if (node->kind == 1) return x[node->payload.column];
    return 0.0;
  }
  if (node->arity == 1) return unary_value(node, eval_bin(node->right, x));
  return binary_value(node, eval_bin(node->left, x), eval_bin(node->right, x));
}

double eval_bin_grad(const exprnode* node, const double* x, int j) {
  if (node->kind == 1) return node->payload.column == j ? 1.0 : 0.0;
  // Cuts off a constant subtree without descending, so no undefined result can arise inside it.
  if (node->kind == 0) return 0.0;
  if (node->arity == 1) return unary_grad(node, x, j);
  if (node->arity == 2) return binary_grad(node, x, j);
  return 0.0;
}

double zantreeevalfunc(exprnode* root, const double* x) {
  zantreepostorder(root, [x](exprnode* n) {
    // The reverse sweep accumulates with +=, so a leftover from an earlier sweep would be added to
    // the next gradient.
    n->adjoint = 0.0;
    if (n->arity == 0) {
      n->value = n->kind == 1 ? x[n->payload.column] : n->payload.constant;
    } else if (n->arity == 1) {
      n->value = unary_value(n, n->right->value);
    } else {
      double l = n->left->value;
      double r = n->right->value;
      switch (n->payload.op[0]) {   // no guards here, unlike eval_bin
        case '+': n->value = l + r; break;
        case '-': n->value = l - r; break;
        case '*': n->value = l * r; break;
        case '/': n->value = l / r; break;
        case '^': n->value = std::pow(l, r); break;
        default: n->value = 0.0; break;
      }
    }
  });
  return root->value;
}

void zantreeevaladj(exprnode* root, int n, double* g, const int* idx, double fill) {
  // Sized from colindex at the first call and kept for later ones; after columns are added,
  // zantreefreeadjoints must run before the next sweep. If the allocation fails, g is left
  // unchanged.
  if (adjoints == nullptr) {
    std::size_t count = static_cast<std::size_t>(colindex > 0 ? colindex : 1);
    adjoints = static_cast<double*>(std::calloc(count, sizeof(double)));
    if (adjoints == nullptr) return;
  }
  // Seeds d root / d root = 1. For x1 * x2 at (3, 4) the sweep then leaves 4 in adjoints[0] and 3
  // in adjoints[1].
  root->adjoint += 1.0;
  preorder(root, push_adjoint);
  for (int i = 1; i <= n; ++i) {
    double v = adjoints[idx[i] - 1];
    // Clears the entry for the next sweep. Just the columns in idx are cleared, so idx has to list
    // every column of the tree, and a column listed twice yields 0 the second time.
    adjoints[idx[i] - 1] = 0.0;
    g[i] = v == kUndefined ? fill : v;
  }
}

void zantreefreeadjoints() {
  std::free(adjoints);
  adjoints = nullptr;
}
