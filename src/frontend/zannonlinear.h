// Nonlinear parts of the compiled rows: every row computes b + a'x + g(x); these operations find
// the constant b, keep only g in the value program and its point-dependent derivatives in the
// gradient program, tell which variables and rows are nonlinear, move programs and variable
// indices to the solver's order and count the structure of the nonlinear Jacobian block.
#pragma once

#include <initializer_list>
#include <span>
#include <vector>

#include "frontend/zanprogram.h"

/// Linearity classes of the weeding pass.
namespace zanlinclass {
inline constexpr int kConstant = -3;
inline constexpr int kLinear = -7;     ///< an affine function of the variables
inline constexpr int kNonlinear = -8;
}  // namespace zanlinclass

/// Marks (marks[v - 1] = 1 for variable v) the target of every gradient addition of the n
/// operations whose operand is not defined constant; true when there was one.
bool zanfopvaracc(int n, const zanop* gop, const int* def, std::vector<int>& marks);
/// For programs 0..count: marks the nonlinear variables of the objective (program 0) and of
/// the rows, and flags the programs with a point-dependent derivative (rowflags[p]). Empty
/// arrays are sized first: colindex - new_var variables, rowindex + 1 programs.
void zannlpnonlinearvarandeq(int count, std::vector<int>& objind, std::vector<int>& conind,
                             std::vector<int>& rowflags);
/// Element-wise "or" of the arrays into result (sized to length when shorter); with a counter,
/// every element newly set to 1 counts once.
void zancombineindicators(std::vector<int>& result, int* counter, int length,
                          std::initializer_list<const std::vector<int>*> arrays);

/// Runs n value operations with every load giving 0 and every nonlinear contribution giving 0:
/// the row's constant goes to f[0] (f and a may be null).
void zanfopconstantevaluate(int n, const zanop* ops, const int* def, double* a, double* f,
                            double* e);
/// constants[p] = the constant of program p, p = first..last (definitions rebuilt first when
/// rebuild is set).
void zanconstanteval(int first, int last, int rebuild, double* constants);

/// Removes from the value program every operation that only serves the constant or the linear
/// part; classes (n entries, may be null) receive the class of each operation's value. Returns
/// the new count.
int zanfopweedlinear(int ne, int* classes, int n, zanop* ops);
/// The same for the value programs of first..last.
void zanweedoutlinear(int first, int last, int rebuild);
/// Removes the gradient additions of constant operands (the linear coefficients); returns the
/// new count.
int zanfopremovelinear(int n, zanop* gop, const int* def);
/// For programs 0..count: linear coefficients and dead operations removed, definitions rebuilt.
void zanonlynonlinearfunctions(int count);

/// Program k (1..count) becomes the old program rowmap[k - 1]; the objective and the copies of
/// the full programs stay where they are.
void zanpermuteequations(const int* rowmap, const int* inverse, int count);
/// Replaces variable v (from 0) of every load and gradient addition by inverse[v] - 1.
void zanfopvarpermute(int n, zanop* ops, const int* inverse);
/// The same over the value and gradient programs of programs 0..count.
void zanpermutevariables(const int* colmap, const int* inverse, const int* rowmap, int count);

/// Entries of the nonlinear Jacobian block for rows first..last: the variables loaded by
/// program i, restricted to the entries of row i of the row-major pattern (cols, starts from 1)
/// when cols is given.
int zanmatstructcount(const int* cols, const int* starts, int first, int last, int nvars);
/// Fills those entries (columns from 1, in entry order) and the row starts (from 1, one per row
/// and one after the last); returns the total.
int zanconsmatstruct(int* outcols, int* outstarts, const int* cols, const int* starts,
                     int first, int last, int nvars);

/// Marks (marks[v - 1] = 1) the variables loaded by n operations / by program p.
void zanfopvarfind(int n, const zanop* ops, std::vector<int>& marks);
void zanconsvarfind(int p, std::vector<int>& marks);
/// Removes the loads of variables whose indicator (indicator[v - 1]) is 0 and what only they
/// feed; the counts are updated.
void zanfopweedvariables(const int* indicator, int ne, std::span<const zanfoppart> parts);
void zanweedoutvariables(const int* indicator, int first, int last);
/// Per slot, the position of its last writer in the two programs taken in order (-1 none;
/// gradient additions do not count).
void zanlocateconst(int n1, const zanop* p1, int n2, const zanop* p2, int ne, int* positions);
/// Per slot, the position of its last reader (loads excluded); the listed slots get the
/// position just past the end.
void zanlocatelastuse(int n1, const zanop* p1, int n2, const zanop* p2, int ne, int* positions,
                      int nlist, const int* list);
