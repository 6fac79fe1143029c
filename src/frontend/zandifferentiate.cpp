// Reverse-mode differentiation of a value program into a gradient program over the same work
// array. The value program comes from a tree, so every value is read once: adjoints are
// assigned or aliased, never accumulated, except into the gradient accumulator.
#include <cstddef>
#include <vector>

#include "frontend/zancompile.h"
#include "newsolver/core/zanunits.h"

namespace {

using namespace zanopcode;

std::size_t sz(int n) { return static_cast<std::size_t>(n > 0 ? n : 0); }

// Turns one value operation at a time into gradient operations. The slots t1 and t2 are scratch,
// overwritten freely within a step, so no result may be left in them for a later step. The seed
// slot has to hold 1, since it serves both as the adjoint of the stored result and as the 1 in the
// exponent r - 1.
struct Differentiator {
  std::vector<int> adj;   ///< adjoint slot of every value slot
  int t1, t2, seed;
  std::vector<zanop>& gop;

  // A left operand of -1 marks a unary operation, whose one operand is then on the right.
  void emit(int opcode, int target, int left, int right) {
    gop.push_back({opcode, left == -1 ? 1 : 2, target, left, right});
  }
  int& a(int slot) { return adj[sz(slot)]; }

  // For l/r the right derivative is -l/r². With l=6 and r=2, t1 becomes 4, t2 becomes -4 and t1
  // then -1.5, which is multiplied by the target's adjoint.
  void division(const zanop& op, bool lconst, bool rconst) {
    const int at = a(op.target);
    if (!lconst) emit(kDiv, a(op.left), at, op.right);
    if (rconst) return;
    emit(kMul, t1, op.right, op.right);
    emit(kNeg, t2, -1, t1);
    emit(kDiv, t1, op.left, t2);
    emit(kMul, a(op.right), at, t1);
  }
  // For l^r the left derivative is r*l^(r-1): l=3, r=2 gives t1=1, t2=3, t1=6. The right one is
  // l^r*log(l) and reuses the value already in the target slot.
  void power(const zanop& op, bool lconst, bool rconst) {
    const int at = a(op.target);
    if (!lconst) {
      emit(kSub, t1, op.right, seed);
      emit(kPow, t2, op.left, t1);
      emit(kMul, t1, op.right, t2);
      emit(kMul, a(op.left), at, t1);
    }
    if (!rconst) {
      emit(kLog, t1, -1, op.left);
      emit(kMul, t2, op.target, t1);
      emit(kMul, a(op.right), at, t2);
    }
  }
  void step(const zanop& op, bool lconst, bool rconst) {
    const int t = op.target, l = op.left, r = op.right;
    switch (op.opcode) {
      case kStore: a(r) = seed; break;
      case kAddGrad: break;
      case kCopy: a(r) = a(t); break;
      case kLoad: emit(kAddGrad, r, -1, a(t)); break;
      case kNeg: if (!rconst) emit(kNeg, a(r), -1, a(t)); break;
      case kExp: if (!rconst) emit(kMul, a(r), a(t), t); break;
      case kLog: if (!rconst) emit(kDiv, a(r), a(t), r); break;
      // Both operands share the target's adjoint slot, so an addition emits nothing.
      case kAdd: a(l) = a(t); a(r) = a(t); break;
      case kSub:
        a(l) = a(t);
        if (!rconst) emit(kNeg, a(r), -1, a(t));
        break;
      case kDiv: division(op, lconst, rconst); break;
      case kMul:
        if (!lconst) emit(kMul, a(l), a(t), r);
        if (!rconst) emit(kMul, a(r), a(t), l);
        break;
      case kPow: power(op, lconst, rconst); break;
      default: zanio::cprintf(6, "differentiator: unknown operator\n"); break;
    }
  }
};

}  // namespace

int zanfoptogop(int n, const zanop* ops, const int* def, int& ne, std::vector<zanop>& gop,
                int seed) {
  const int length = ne;
  gop.clear();
  // Seven is the largest number of operations one step emits: a power with two variable operands
  // takes four for the left and three for the right.
  gop.reserve(sz(7 * n));
  // Layout of the work array: values first, then as many adjoints, then t1 and t2. With length 5
  // the adjoints are slots 5 to 9, the scratch slots 10 and 11, and ne becomes 12.
  Differentiator d{std::vector<int>(sz(length)), 2 * length, 2 * length + 1, seed, gop};
  for (int k = 0; k < length; ++k) d.adj[sz(k)] = length + k;
  // Runs backwards because an operation's adjoint slot must be settled by its consumer before its
  // own step reads it.
  for (int k = n; k-- > 0;) {
    d.step(ops[k], def[2 * k] == zandefcode::kConstant, def[2 * k + 1] == zandefcode::kConstant);
  }
  ne = 2 * (length + 1);
  return static_cast<int>(gop.size());
}
