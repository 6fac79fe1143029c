// Direct tree compiler: value and gradient programs emitted straight from an expression tree,
// constant parts folded into the work array. Used by the compiler's self-check.
#include <cmath>
#include <cstddef>
#include <vector>

#include "frontend/zancompile.h"
#include "frontend/zantree.h"

namespace {

using namespace zanopcode;

std::size_t sz(int n) { return static_cast<std::size_t>(n > 0 ? n : 0); }

/// Pre-order walk without a stack over the parent links: calls visit on every node before its
/// children.
template <class Visit>
void preorder(exprnode* root, Visit visit) {
  exprnode* node = root;
  int step = 0;   // 0: visit, 1: go left, 2: go right, 3: climb
  while (node != nullptr) {
    if (step == 0) visit(node);
    exprnode* child = step <= 1 ? node->left : step == 2 ? node->right : nullptr;
    if (step <= 2 && child != nullptr) {
      child->parent = node;
      node = child;
      step = 0;
      continue;
    }
    if (step < 2) {
      step = 2;
      continue;
    }
    if (step == 2) {
      step = 3;
      continue;
    }
    if (node == root || node->parent == nullptr) return;
    exprnode* up = node->parent;
    step = up->left == node && node != up->right ? 2 : 3;
    node = up;
  }
}

/// Emits or folds one derivative operation; its result depends on the variables when an
/// operand does. The two temporaries are shared by all nodes, so a value folded into one at
/// compile time could be overwritten before its reader runs: operations on them are always
/// emitted.
struct GradEmitter {
  std::vector<zanop>& ops;
  std::vector<double>& e;
  std::vector<char> dep;   ///< per slot: the value is computed at run time
  int t1, t2;
  bool put(int opcode, int target, int left, int right) {
    const bool d = (left >= 0 && dep[sz(left)] != 0) || dep[sz(right)] != 0 || target == t1 ||
                   target == t2;
    const zanop op{opcode, left == -1 ? 1 : 2, target, left, right};
    if (d) {
      ops.push_back(op);
    } else {
      zanevaluateops(1, &op, e.data(), nullptr, nullptr, nullptr);
    }
    dep[sz(target)] = d ? 1 : 0;
    return d;
  }
};

}  // namespace

int zantreecompilefunc(exprnode* tree, std::vector<zanop>& ops, int& nodes, std::vector<double>& e) {
  std::vector<double> scratch;
  zanfopfromtree(tree, ops, nodes, scratch, 1, 0);
  ops.pop_back();   // no result store
  e.assign(sz(2 * nodes + 5), 0.0);
  for (int k = 0; k < nodes; ++k) e[sz(k)] = scratch[sz(k)];
  return static_cast<int>(ops.size());
}

int zantreecompilegrad(exprnode* tree, std::vector<zanop>& ops, int o, std::vector<double>& e) {
  ops.clear();
  if (tree == nullptr) return 0;
  const int one = 2 * o + 2, t1 = 2 * o, t2 = 2 * o + 1;
  GradEmitter g{ops, e, std::vector<char>(e.size(), 0), t1, t2};
  zantreepostorder(tree, [&](exprnode* n) { g.dep[sz(n->postorder)] = n->depends != 0 ? 1 : 0; });
  e[sz(one)] = 1.0;
  e[sz(o + tree->postorder)] = 1.0;
  preorder(tree, [&](exprnode* n) {
    n->reverse = o + n->postorder;
    const int at = n->reverse;
    n->adjdepends = g.dep[sz(at)];
    if (n->depends == 0) return;
    if (n->arity == 0) {
      ops.push_back({kAddGrad, 1, n->payload.column - 1, -1, at});
      return;
    }
    const int t = n->postorder, r = n->right->postorder;
    const int ar = o + r;
    const int l = n->arity == 2 ? n->left->postorder : -1, al = o + l;
    const bool ld = l >= 0 && n->left->depends != 0, rd = n->right->depends != 0;
    const char c = n->payload.op[0];
    if (n->arity == 1) {
      if (!rd) return;
      if (c == 'e') g.put(kMul, ar, at, t);
      else if (c == 'l') g.put(kDiv, ar, at, r);
      else g.put(kNeg, ar, -1, at);
      return;
    }
    switch (c) {
      case '+':
        if (ld) g.put(kCopy, al, -1, at);
        if (rd) g.put(kCopy, ar, -1, at);
        break;
      case '-':
        if (ld) g.put(kCopy, al, -1, at);
        if (rd) g.put(kNeg, ar, -1, at);
        break;
      case '*':
        if (ld) g.put(kMul, al, at, r);
        if (rd) g.put(kMul, ar, at, l);
        break;
      case '/':
        if (ld) g.put(kDiv, al, at, r);
        if (rd) {
          g.put(kMul, t1, r, r);
          g.put(kNeg, t2, -1, t1);
          g.put(kDiv, t1, l, t2);
          g.put(kMul, ar, at, t1);
        }
        break;
      default:
        if (ld) {
          g.put(kSub, t1, r, one);
          g.put(kPow, t2, l, t1);
          g.put(kMul, t1, r, t2);
          g.put(kMul, al, at, t1);
        }
        if (rd) {
          g.put(kLog, t1, -1, l);
          g.put(kMul, t2, t, t1);
          g.put(kMul, ar, at, t2);
        }
        break;
    }
  });
  return static_cast<int>(ops.size());
}

void zancheckfunccompiler(exprnode* tree) {
  std::vector<zanop> fop, gop;
  std::vector<double> e;
  int nodes = 0;
  const int nf = zantreecompilefunc(tree, fop, nodes, e);
  const int ng = zantreecompilegrad(tree, gop, nodes, e);
  zanprintreservefunc(static_cast<int>(e.size()), e.data(), 6);
  zanprintcompiledfunc(nf, fop.data(), 6);
  zanprintcompiledfunc(ng, gop.data(), 6);
}
