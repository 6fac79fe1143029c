// Constant-aware peephole simplifier, zero-addition removal and load merging.
#include "frontend/zansimplify.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

using namespace zanopcode;
using namespace zanfopclass;

std::size_t sz(int n) { return static_cast<std::size_t>(n > 0 ? n : 0); }

bool isunit(int c) { return c == kZero || c == kOne || c == kMinusOne; }
bool isconstclass(int c) { return c >= -99 && c <= -3; }

/// State of one simplifier run: the classes of the slots and the canonical constants.
struct Simplifier {
  int ne;
  int one, zero, minusone;
  double* e;
  std::vector<int> cls;

  int status(int k) const { return k >= 0 && k < ne ? cls[sz(k)] : zandefcode::kBeyond; }
  int canonical(int c) const { return c == kZero ? zero : c == kOne ? one : minusone; }
  void redirect(int32_t& operand, int c) const {
    if (isunit(c)) operand = canonical(c);
  }
  void setclass(const zanop& op, int c) {
    if (op.target >= 0 && op.target < ne) cls[sz(op.target)] = c;
  }

  static void makeunary(zanop& op, int opcode, int operand) {
    op.opcode = opcode;
    op.nargs = 1;
    op.left = -1;
    op.right = operand;
  }
  /// Copy of operand; the target takes the operand's class.
  void copyof(zanop& op, int operand, int c) {
    makeunary(op, kCopy, operand);
    copyclass(op, c);
  }
  /// A copy's target takes the class of its operand and, when that is a constant, its value
  /// too: a later fold reads the target's value from the work array, where the copy itself
  /// only runs when the program does.
  void copyclass(const zanop& op, int c) {
    setclass(op, c);
    if (isconstclass(c) && op.target >= 0 && op.target < ne && op.right >= 0 && op.right < ne)
      e[op.target] = e[op.right];
  }
  /// Negation of the operand, then the negation rules.
  void negationof(zanop& op, int operand, int c, int pos) {
    makeunary(op, kNeg, operand);
    negrules(op, c, pos);
  }
  void negrules(zanop& op, int c, int pos) {
    if (c == kZero) return copyof(op, zero, kZero);
    if (c == kOne) return copyof(op, minusone, kMinusOne);
    if (c == kMinusOne) return copyof(op, one, kOne);
    setclass(op, pos);
  }
  /// Evaluates the operation on its constant operands; the target takes the result's class.
  int foldclass(zanop& op) {
    if (op.target < 0 || op.target >= ne) return kOtherConstant;
    zanevaluateops(1, &op, e, nullptr, nullptr, nullptr);
    const int c = zanfopclassof(e[op.target]);
    setclass(op, c);
    return c;
  }
  /// As foldclass; a result of 0, 1 or -1 turns the operation into a canonical copy.
  void fold(zanop& op) {
    const int c = foldclass(op);
    if (isunit(c)) copyof(op, canonical(c), c);
  }

  bool rules(zanop& op, int ls, int rs, int pos);
  void step(zanop& op, int pos);
};

// The first matching rule rewrites the operation; false when none matched.
bool Simplifier::rules(zanop& op, int ls, int rs, int pos) {
  const int l = op.left, r = op.right;
  switch (op.opcode) {
    case kAdd:
      if (ls == kZero) return copyof(op, r, rs), true;
      if (rs == kZero) return copyof(op, l, ls), true;
      return false;
    case kSub:
      if (ls == kZero) return negationof(op, r, rs, pos), true;
      if (rs == kZero) return copyof(op, l, ls), true;
      return false;
    case kNeg:
      if (isunit(rs)) return negrules(op, rs, pos), true;
      return false;
    case kDiv:
      if (ls == kZero) return copyof(op, zero, kZero), true;
      if (rs == kOne) return copyof(op, l, ls), true;
      if (rs == kMinusOne) return negationof(op, l, ls, pos), true;
      return false;
    case kMul:
      if (ls == kZero || rs == kZero) return copyof(op, zero, kZero), true;
      if (ls == kOne) return copyof(op, r, rs), true;
      if (rs == kOne) return copyof(op, l, ls), true;
      if (ls == kMinusOne) return negationof(op, r, rs, pos), true;
      if (rs == kMinusOne) return negationof(op, l, ls, pos), true;
      return false;
    case kCopy: return copyclass(op, rs), true;
    case kPow:
      if (rs == kZero) return copyof(op, one, kOne), true;
      if (rs == kOne) return copyof(op, l, ls), true;
      return false;
    default: return false;
  }
}

void Simplifier::step(zanop& op, int pos) {
  const int ls = op.left == -1 ? zandefcode::kAbsent : status(op.left);
  const int rs = op.opcode == kLoad ? zandefcode::kVariable : status(op.right);
  if (op.left != -1) redirect(op.left, ls);
  if (op.opcode != kLoad) redirect(op.right, rs);
  if (op.opcode == kStore || op.opcode == kAddGrad) return;
  if (ls == kOtherConstant && rs == kOtherConstant) {
    foldclass(op);
    return;
  }
  setclass(op, pos);
  if (!rules(op, ls, rs, pos)) {
    if (isconstclass(ls) && isconstclass(rs)) fold(op);
    return;
  }
  if (op.opcode != kLoad) redirect(op.right, status(op.right));
}

}  // namespace

int zanfopclassof(double v) {
  if (v == 0.0) return kZero;
  if (std::fabs(v - 1.0) <= kUnitTolerance) return kOne;
  if (std::fabs(v + 1.0) <= kUnitTolerance) return kMinusOne;
  return kOtherConstant;
}

void zanfopclassifyr(int* classes, int n, const double* values) {
  for (int k = 0; k < n; ++k) classes[k] = zanfopclassof(values[k]);
}

void zanfopsimplifyop(int ne, int one, int zero, int minusone, double* e,
                      std::span<const zanfoppart> parts) {
  Simplifier s{ne, one, zero, minusone, e, std::vector<int>(sz(ne))};
  zanfopclassifyr(s.cls.data(), ne, e);
  int pos = 0;
  for (const zanfoppart& part : parts)
    for (int k = 0; k < *part.count; ++k, ++pos) s.step(part.ops[k], pos);
}

void zanfopremovezeroa(int n, zanop* gop, int zero) {
  for (int k = 0; k < n; ++k) {
    zanop& op = gop[k];
    if (op.opcode != kAddGrad || op.right != zero) continue;
    op = zanop{kCopy, 1, zero, -1, zero};
  }
}

void zanfopinptoeq(int n, zanop* ops, int opcode, int nvars) {
  std::vector<int> first(sz(nvars), -1);
  for (int k = 0; k < n; ++k) {
    zanop& op = ops[k];
    if (op.opcode != opcode || op.right < 0 || op.right >= nvars) continue;
    int& slot = first[sz(op.right)];
    if (slot < 0) {
      slot = op.target;
    } else {
      op.opcode = kCopy;
      op.nargs = 1;
      op.left = -1;
      op.right = slot;
    }
  }
}
