// Programs for the interpreter and pass tests, built from small expression trees the way the
// row compiler emits them: a value program over one slot per node (constants written into the
// work array), the constants 1, 0, -1 appended, the constant operations moved to the constant
// program, a reverse-mode gradient program with the seed 1, its constant operations moved to
// the constant gradient program, every slot written at most once, and the two constant
// programs run once.
#pragma once

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "frontend/zanprogram.h"

namespace foptest {

/// A tree node: 'c' constant, 'x' variable, '+', '-', '*', '/', '^' binary, 'e' exp, 'l' log,
/// 'n' negation (operand in b).
struct Expr {
  char op = 'c';
  double value = 0.0;
  int column = 0;   ///< from 1
  std::unique_ptr<Expr> a, b;
};
using ExprP = std::unique_ptr<Expr>;

ExprP num(double v);
ExprP var(int column);
ExprP bin(char op, ExprP a, ExprP b);
ExprP un(char op, ExprP b);

/// Value and exact gradient of the tree (forward mode), x[j - 1] for column j.
double treevalue(const Expr& t, const std::vector<double>& x, std::vector<double>* grad);

/// The four programs of one row and its work array.
struct Built {
  std::vector<zanop> cfop, fop, cgop, gop;
  std::vector<double> e;
  int one = 0, zero = 0, minusone = 0;   ///< slots of the constants 1, 0, -1
};

Built build(const Expr& root);
/// The passes in the compiler's order: simplification, zero additions, load merging over
/// nvars variables, copy propagation, dead operations, slot compression (values moved).
void simplify(Built& b, int nvars);
/// Installs b as program p of the tables (sized for p + 1 programs when too small).
void install(int p, const Built& b);
/// Allocates the shared gradient accumulator for n variables (zeroed).
void accumulator(int n);

/// Value and gradient of program p by all nvars variables.
double valuegrad(int p, int nvars, const std::vector<double>& x, std::vector<double>& g);

/// Random tree over nvars variables with + - * / ^ exp log and constants, depth at most depth,
/// defined (finite) on the box [0.5, 2]^nvars.
ExprP randomtree(std::mt19937& rng, int nvars, int depth);

/// Counts of operations by opcode in a program.
int countop(const std::vector<zanop>& ops, int opcode);

}  // namespace foptest
