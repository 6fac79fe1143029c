// One operation of a compiled row program, shared by the interpreter and the runner of the
// execution forms so that both give the same results bit for bit.
#pragma once

#include <cmath>

#include "frontend/zanprogram.h"
#include "newsolver/core/zanunits.h"

/// Runs one operation with the effects of its opcode; an unknown opcode is reported and skipped.
inline void zanrunop(const zanop& op, double* e, const double* x, double* a, double* f) {
  using namespace zanopcode;
  switch (op.opcode) {
    case kLoad: e[op.target] = x[op.right]; break;
    case kStore: f[op.target] = e[op.right]; break;
    case kAddGrad: a[op.target] += e[op.right]; break;
    case kCopy: e[op.target] = e[op.right]; break;
    case kNeg: e[op.target] = -e[op.right]; break;
    case kExp: e[op.target] = std::exp(e[op.right]); break;
    case kLog: e[op.target] = std::log(e[op.right]); break;
    case kAdd: e[op.target] = e[op.left] + e[op.right]; break;
    case kSub: e[op.target] = e[op.left] - e[op.right]; break;
    case kDiv: e[op.target] = e[op.left] / e[op.right]; break;
    case kMul: e[op.target] = e[op.left] * e[op.right]; break;
    case kPow: e[op.target] = std::pow(e[op.left], e[op.right]); break;
    default: zanio::cprintf(zanio::kStderr, "evaluator: unknown operator\n"); break;
  }
}
