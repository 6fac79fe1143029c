// Compiled row programs: straight-line operation programs over one work array per row, with
// the interpreter that runs them and the evaluation entries of the objective and the
// nonlinear rows (values, gradients, linear coefficients).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct zansparse;

/// One operation: opcode, operand count (informative), target, left (-1 none), right.
struct zanop {
  std::int32_t opcode = 0;
  std::int32_t nargs = 0;
  std::int32_t target = 0;
  std::int32_t left = -1;
  std::int32_t right = 0;
};

namespace zanopcode {
inline constexpr std::int32_t kLoad = 0;     ///< e[t] = x[r], r a variable index from 0
inline constexpr std::int32_t kStore = 2;    ///< f[t] = e[r]
inline constexpr std::int32_t kAddGrad = 3;  ///< a[t] += e[r], t a variable index from 0
inline constexpr std::int32_t kCopy = 50;
inline constexpr std::int32_t kNeg = 51;
inline constexpr std::int32_t kExp = 52;
inline constexpr std::int32_t kLog = 53;
inline constexpr std::int32_t kAdd = 100;
inline constexpr std::int32_t kSub = 101;
inline constexpr std::int32_t kDiv = 102;
inline constexpr std::int32_t kMul = 103;
inline constexpr std::int32_t kPow = 104;
// Fused operations: only in the execution programs derived from a row's value and gradient
// programs (zanfusedprogram), never in the programs the passes work on.
inline constexpr std::int32_t kLoadRun = 150;     ///< right loads from the run's pairs
inline constexpr std::int32_t kGradSum = 151;     ///< right groups of gradient additions
inline constexpr std::int32_t kSumProd = 152;     ///< e[t] = sum of right products, nargs terms
inline constexpr std::int32_t kSumHalves = 153;   ///< the same sum over its gradient halves
}  // namespace zanopcode

/// Operand-definition codes of the definition table.
namespace zandefcode {
inline constexpr int kConstant = -3;   ///< never written, or only from constant operands
inline constexpr int kVariable = -2;   ///< the operand of a load: a variable index
inline constexpr int kBeyond = -1;     ///< at or beyond the work array's length
inline constexpr int kAbsent = -100;   ///< no operand
}  // namespace zandefcode

/// One program of a sequence treated as one concatenated program: its operations and its
/// count (the passes that remove operations update the count).
struct zanfoppart {
  zanop* ops;
  int* count;
};

/// One term of a fused sum: coef * e[l] * e[r] (a product) or coef * e[l] (r unused).
struct zanfusedterm {
  double coef = 1.0;
  std::int32_t l = 0;
  std::int32_t r = 0;
};

/// A sum of products taken over the halves of its gradient: for every factor f of its
/// products the sum S_f of c * e[other factor] over the products it enters (in the order in
/// which the gradient program adds them), so that the sum is 1/2 * sum of e[f] * S_f and the
/// gradient additions of f are S_f itself.
struct zanfusedhalfsum {
  std::int32_t groups = 0;   ///< first (factor slot, half count) pair in hgroups
  std::int32_t ngroups = 0;
  std::int32_t halves = 0;   ///< first half in hslots and hcoefs
  std::int32_t lins = 0;     ///< first one-factor term in terms, nlin of them
  std::int32_t nlin = 0;
  std::int32_t unit = 1;     ///< 1 when every half's coefficient is 1
  std::int32_t sums = 0;     ///< where the groups leave their sums S_f in sums
};

/// Execution form of one row: its value and gradient programs with runs of loads, stretches
/// of gradient additions and sums of products each turned into one fused operation. Derived from
/// the programs it names (pointers, counts and the variable numbering) and used only while
/// they still match; loads and gradient additions keep their variable indices in the form.
///   kLoadRun:    for i < right: e[loads[left + 2i]] = x[loads[left + 2i + 1]]
///   kGradSum:    for each of the right groups (pairs (v, count) in groups from left on):
///                a[v] += the sum of its count terms coef * e[l], taken in
///                order from terms[target] on; nargs 1 when every coefficient is 1. A group
///                with count -1 - s adds sums[s], left there by a kSumHalves of the value
///                program; such groups come first and own no terms
///   kSumProd:    e[target] = sum of the right products terms[left ..] and of the nargs
///                one-factor terms after them
///   kSumHalves:  e[target] = the same sum of right products and nargs one-factor terms, taken
///                as halfsums[left]; it leaves the sums S_f of its groups in sums for the
///                gradient program
/// Every other operation is a copy of a program operation and runs as it does.
struct zanfusedprogram {
  const zanop* fop = nullptr;
  const zanop* gop = nullptr;
  const double* e = nullptr;
  int nf = -1, ng = -1, ne = -1;
  std::uint64_t numbering = 0;          ///< the variable numbering it was made under
  bool valid = false;
  std::vector<zanop> xf, xg;            ///< execution value and gradient programs
  std::vector<zanfusedterm> terms;      ///< the terms of the fused sums
  std::vector<std::int32_t> loads;      ///< (slot, variable) pairs of the runs
  std::vector<std::int32_t> groups;     ///< (variable, count) pairs
  std::vector<zanfusedhalfsum> halfsums;
  std::vector<std::int32_t> hgroups;    ///< (factor slot, half count) pairs
  std::vector<std::int32_t> hslots;     ///< per half: the slot of the other factor
  std::vector<double> hcoefs;           ///< per half: its coefficient
  /// Scratch of the evaluations, as the work array is: the sums S_f from the value program
  /// to the gradient program.
  mutable std::vector<double> sums;
};

/// Per-program tables, indexed by program number 0..nneq (0 the objective). The operation
/// and work arrays point into the owned storage below; a work-array length of 0 means the
/// program row has no program.
struct ZanPrograms {
  std::vector<zanop*> NCfop, NCgop, NCcfop, NCcgop;
  std::vector<int> NCfnops, NCgnops, NCcfnops, NCcgnops;
  std::vector<double*> NCe, NCr;
  std::vector<int> NCne;
  std::vector<int*> NCdef;   ///< two codes per operation (left, right) of the four programs
  std::vector<zanop*> NCfopcopy;
  std::vector<int> NCfnopscopy;
  std::vector<double*> NCecopy, NCrcopy;
  std::vector<int> NCnecopy;
  // Storage the tables point into; one entry per program, never resized after allocation.
  std::vector<std::vector<zanop>> fopstore, gopstore, fopcopystore;
  std::vector<std::vector<double>> estore;
  std::vector<std::vector<int>> defstore;
  /// Execution forms, by program number; each is checked against the tables before use.
  std::vector<zanfusedprogram> fused;
  /// Counts the renumberings of variables made in place in the programs; a form made under
  /// another count is remade.
  std::uint64_t numbering = 0;
};
extern ZanPrograms zanprograms;

/// Number of nonlinear rows (programs 1..nneq) and the original rows by rows in compile-time
/// order (rows beyond nneq are the linear ones), filled by the problem build.
extern int nneq;
extern zansparse* aorigrow;

// ---- Tables -----------------------------------------------------------------------------

/// Sizes every table for programs 0..count, all without program.
void zanprogramsallocate(int count);
/// Installs the programs of row p: the value operations (constant part first, cfnops of
/// them), the gradient operations (constant part first, cgnops of them) and the work array.
void zanprogramsinstall(int p, std::vector<zanop> fop, int cfnops, std::vector<zanop> gop,
                        int cgnops, std::vector<double> e);
/// Releases every table.
void zanprogramsfree();
/// Copies of the full value programs (before the linear parts are removed); the copies share
/// the work arrays.
void zanmakecopyoffunctions(int count);
/// Rebuilds the definition table of row p over its four programs.
void zanprogramsdefine(int p);

/// Definition codes of the concatenated programs, two per operation (left, right), written
/// into table (sized by the caller: 2 per operation). With folding set, an operation whose
/// operands are all constant leaves its target constant.
void zanfopdefines(int ne, int folding, std::span<int> table, std::span<const zanfoppart> parts);

// ---- Interpreter and evaluation ---------------------------------------------------------

/// Derives the execution forms of programs first..last from their current programs, so that
/// the evaluations that follow allocate nothing. Evaluation derives a missing or outdated form
/// itself on first use.
void zanprogramsfuse(int first, int last);
/// The execution form of program p matching its current programs (derived when missing or
/// outdated), or null when p has no program or the form cannot be made.
const zanfusedprogram* zanfusedof(int p);
/// Runs the execution program ops (n operations) of fp.
void zanevaluatefused(const zanfusedprogram& fp, int n, const zanop* ops, double* e,
                      const double* x, double* a, double* f);

/// Runs n operations on the work array e with the point x, the gradient accumulator a and the
/// result f (each may be null when no operation uses it). An unknown opcode is reported and
/// skipped.
void zanevaluateops(int n, const zanop* ops, double* e, const double* x, double* a, double* f);
/// Value of program row p at x (x[j] the variable j + 1); 0 without program.
double zanevaluatef(int p, const double* x);
/// Value of row p and, for i = 1..n, g[i - 1] = the derivative by variable idx[i - 1] (from 1),
/// taken out of the accumulator, which is left at 0 for those variables.
double zanevaluatefg(int p, const double* x, int n, double* g, const int* idx);
/// As zanevaluatefg, the i-th derivative written to g[pos[i - 1]].
double zanevaluatefgoff(int p, const double* x, int n, double* g, const int* idx,
                        const int* pos);
/// Value of original row p in compile-time order: a linear row (p > nneq) through aorigrow,
/// otherwise the copied full value program; 0 is the objective.
double zanevaluatefcopy(int p, const double* x);
/// The same for the solver core, all arguments by address.
void zannlpevaluatefcopy_(const int& p, const double* x, double& value);
/// Linear row p (> nneq) of aorigrow at x.
double zanevaluatelincon(int p, const double* x);
/// Coefficients with which variables enter row p linearly: the gradient additions of constant
/// operands, into g[pos[i - 1]] for the variable map[cols[i - 1] - 1] (from 1).
void zanevaluateconsacc(int p, int n, double* g, const int* cols, const int* pos,
                        const int* map);
/// The same selection over one program into the accumulator a.
void zanfopevaluateconsacc(int n, const zanop* ops, const int* def, const double* e, double* a);
/// For the first count rows of the row-major matrix, the linear coefficients of program
/// mapm[i - 1] written into values at the positions pos of the row's entries, the columns
/// mapped through mapn.
void zanevallinearjac(double* values, const zansparse* matrix, const int* pos, const int* mapn,
                      const int* mapm, int count);
/// Values of programs first..last (or the listed ones, list non-null) at x = 0 into values
/// (allocated with last + 1 entries when null); returns values.
double* zanevaluateatzero(int n, double* values, int first, int last, const int* list);

// ---- Dumps ------------------------------------------------------------------------------

/// One operation per line in its printed form, then a blank line.
void zanprintcompiledfunc(int n, const zanop* ops, int unit);
/// Every work-array entry whose magnitude exceeds 1e-11.
void zanprintreservefunc(int ne, const double* e, int unit);
void zanprintcompiledfg(int p, int unit);
/// The execution programs of row p, fused operations written out in full.
void zanprintfusedfg(int p, int unit);
/// Row p with its name, work array and programs with their operand definitions.
void zanprintequation(int p, const char* name, int unit);
