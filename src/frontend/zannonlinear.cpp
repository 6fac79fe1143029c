// Nonlinear parts of the compiled rows: constants, linear weeding, nonlinear variables and rows,
// permutation to the solver's order and the nonlinear Jacobian structure.
#include "frontend/zannonlinear.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "frontend/zanrelations.h"
#include "frontend/zansimplify.h"
#include "frontend/zansymtab.h"
#include "newsolver/core/zanunits.h"

namespace {

using namespace zanopcode;
using zandefcode::kConstant;

// Splits compiled programs into constant, linear and nonlinear parts and brings the remaining
// operations into the solver's order. zanconstanteval reads the constants and must run before
// zanweedoutlinear, which drops constant and linear summands from the value programs;
// zanonlynonlinearfunctions then cuts the gradient programs. The permutation functions renumber
// rows and variables, and zanconsmatstruct lists the variables left in each row. Everything works
// on the shared tables of zanprograms, where program 0 is the objective, and the definitions have
// to be rebuilt with zanprogramsdefine after operations change.
std::size_t sz(int n) { return static_cast<std::size_t>(n > 0 ? n : 0); }

bool hasprogram(int p) {
  return p >= 0 && sz(p) < zanprograms.NCne.size() && zanprograms.NCne[sz(p)] > 0;
}
/// Definitions of the value program of p (after its constant part).
const int* valuedefs(int p) {
  const ZanPrograms& t = zanprograms;
  // An operation has two definition entries, left operand then right, so three constant operations
  // put this part at entry 6.
  return t.NCdef[sz(p)] + 2 * t.NCcfnops[sz(p)];
}
/// Definitions of the gradient program of p (after the constant gradient part).
const int* gradientdefs(int p) {
  const ZanPrograms& t = zanprograms;
  const std::size_t i = sz(p);
  // The definitions lie in the order constant value, value, constant gradient, gradient; with 1, 4
  // and 2 operations ahead, this part starts at entry 14. The offset uses the current counts, so
  // it is valid only while they match the last zanprogramsdefine.
  return t.NCdef[i] + 2 * (t.NCcfnops[i] + t.NCfnops[i] + t.NCcgnops[i]);
}

// The target of a store or a gradient addition is a function or variable index, not a work slot,
// so it must not be used to update slot state.
bool writes(const zanop& op) { return op.opcode != kStore && op.opcode != kAddGrad; }

/// Keeps the operations not flagged, in order; returns their number.
int compact(int n, zanop* ops, const std::vector<char>& removed) {
  int kept = 0;
  for (int k = 0; k < n; ++k)
    if (removed[sz(k)] == 0) ops[kept++] = ops[k];
  return kept;
}

bool affine(int c) { return c == zanlinclass::kLinear || c == zanlinclass::kConstant; }

/// Class of the value an operation leaves, from its operands' classes.
int resultclass(int opcode, int l, int r) {
  using namespace zanlinclass;
  const bool lc = l == kConstant, rc = r == kConstant;
  switch (opcode) {
    case kLoad: return kLinear;
    case kStore:
    case kAddGrad:
    case kCopy:
    case kNeg: return r;
    case kExp:
    case kLog: return rc ? kConstant : kNonlinear;
    case kAdd:
    case kSub: return lc && rc ? kConstant : affine(l) && affine(r) ? kLinear : kNonlinear;
    // A quotient stays linear only over a constant denominator: x / 2 is linear, 2 / x is not.
    case kDiv: return lc && rc ? kConstant : l == kLinear && rc ? kLinear : kNonlinear;
    case kMul:
      return lc && rc                                         ? kConstant
             : (lc && r == kLinear) || (rc && l == kLinear) ? kLinear
                                                            : kNonlinear;
    // A power of a variable counts as nonlinear whatever its exponent, even 1.
    case kPow: return lc && rc ? kConstant : kNonlinear;
    default: zanio::cprintf(6, "weed linear: unknown operator\n"); return kNonlinear;
  }
}

/// Classes of each operation's operands and value, in program order.
struct Classes {
  std::vector<int> left, right, result;
};
Classes classify(int ne, int n, const zanop* ops) {
  // Slots begin as constant, so a slot these operations read without having written it, such as
  // one filled by the constant part, is classed correctly.
  std::vector<int> slot(sz(ne), zanlinclass::kConstant);
  const auto of = [&](int k) { return k >= 0 && k < ne ? slot[sz(k)] : zanlinclass::kConstant; };
  Classes c{std::vector<int>(sz(n)), std::vector<int>(sz(n)), std::vector<int>(sz(n))};
  for (int k = 0; k < n; ++k) {
    const zanop& op = ops[k];
    const int l = op.left == -1 ? zanlinclass::kConstant : of(op.left);
    const int r = op.opcode == kLoad ? zanlinclass::kLinear : of(op.right);
    c.left[sz(k)] = l;
    c.right[sz(k)] = r;
    c.result[sz(k)] = resultclass(op.opcode, l, r);
    // A slot may be written more than once, so the classes are kept per operation; the slot holds
    // just the class of its latest value.
    if (writes(op) && op.target >= 0 && op.target < ne) slot[sz(op.target)] = c.result[sz(k)];
  }
  return c;
}

/// Backward marking of the weeding pass for one operation; true when it goes.
bool weedone(zanop& op, int l, int r, int res, std::vector<char>& needed, int ne) {
  using zanlinclass::kConstant;
  using zanlinclass::kNonlinear;
  const auto need = [&](int k) {
    if (k >= 0 && k < ne) needed[sz(k)] = 1;
  };
  // A slot is needed when a nonlinear operation uses its full value, linear summands included. For
  // a stored x + y*z the sum is not needed and shrinks to a copy of y*z; inside exp(x + y*z) the
  // sum is needed and stays whole.
  bool isneeded = false;
  if (writes(op) && op.target >= 0 && op.target < ne) {
    isneeded = needed[sz(op.target)] != 0;
    // Going backward, this write is where the demand ends. The mark is cleared before the operands
    // are marked, so an operation that reads and writes the same slot still passes the demand on.
    needed[sz(op.target)] = 0;
  }
  switch (op.opcode) {
    case kLoad: return !isneeded;
    // A constant result is the row's constant, kept apart: storing it would count it twice.
    case kStore:
    case kAddGrad: return affine(r);
    case kCopy:
    case kNeg:
      if (isneeded) need(op.right);
      return !isneeded && affine(r);
    case kExp:
    case kLog: need(op.right); return !isneeded && r == kConstant;
    case kAdd:
    case kSub:
      if (isneeded) {
        need(op.left);
        need(op.right);
        return false;
      }
      if (res != kNonlinear) return true;
      if (affine(l)) {
        // Dropping an affine left operand keeps the sign of the rest: x + y*z becomes a copy of
        // y*z, and x - y*z its negation.
        op = {op.opcode == kAdd ? kCopy : kNeg, 1, op.target, -1, op.right};
      } else if (affine(r)) {
        op = {kCopy, 1, op.target, -1, op.left};
      }
      return false;
    case kDiv:
      // With a constant divisor the operands are not marked, so linear summands of the numerator
      // may still go: (x + y*z) / 2 is reduced to y*z / 2.
      if (!isneeded && r == kConstant) return res != kNonlinear;
      need(op.left);
      need(op.right);
      return false;
    case kMul:
      if (!isneeded && (l == kConstant || r == kConstant)) return res != kNonlinear;
      need(op.left);
      need(op.right);
      return false;
    case kPow:
      if (!isneeded && res != kNonlinear) return true;
      need(op.left);
      need(op.right);
      return false;
    default: return false;
  }
}

}  // namespace

// ---- Nonlinear variables and rows --------------------------------------------------------

bool zanfopvaracc(int n, const zanop* gop, const int* def, std::vector<int>& marks) {
  bool any = false;
  for (int k = 0; k < n; ++k) {
    // A gradient addition with a constant operand belongs to a variable that enters linearly, so
    // it marks nothing.
    if (gop[k].opcode != kAddGrad || def[2 * k + 1] == kConstant) continue;
    const int v = gop[k].target;
    if (v >= 0 && sz(v) < marks.size()) marks[sz(v)] = 1;
    // Set even when the variable lies outside marks, so the row still counts as nonlinear.
    any = true;
  }
  return any;
}

void zannlpnonlinearvarandeq(int count, std::vector<int>& objind, std::vector<int>& conind,
                             std::vector<int>& rowflags) {
  const int nvars = std::max(colindex - new_var, 1);
  // Arrays already filled are kept, so marks from earlier calls add up, while the flag of a row
  // with a program is set anew each time.
  if (objind.empty()) objind.assign(sz(nvars), 0);
  if (conind.empty()) conind.assign(sz(nvars), 0);
  if (rowflags.empty()) rowflags.assign(sz(std::max(rowindex, count) + 1), 0);
  for (int p = 0; p <= count; ++p) {
    if (!hasprogram(p)) continue;
    const ZanPrograms& t = zanprograms;
    std::vector<int>& marks = p == 0 ? objind : conind;
    const bool any = zanfopvaracc(t.NCgnops[sz(p)], t.NCgop[sz(p)], gradientdefs(p), marks);
    rowflags[sz(p)] = any ? 1 : 0;
  }
}

void zancombineindicators(std::vector<int>& result, int* counter, int length,
                          std::initializer_list<const std::vector<int>*> arrays) {
  if (result.size() < sz(length)) result.resize(sz(length), 0);
  for (const std::vector<int>* a : arrays) {
    for (int i = 0; i < length && sz(i) < a->size(); ++i) {
      // The counter rises only when a position is first set: 1, 0, 1 and 1, 1, 0 combined into
      // zeros count 3, not 4.
      if ((*a)[sz(i)] == 0 || result[sz(i)] != 0) continue;
      result[sz(i)] = 1;
      if (counter != nullptr) ++*counter;
    }
  }
}

// ---- Constants and the linear part -------------------------------------------------------

void zanfopconstantevaluate(int n, const zanop* ops, const int* def, double* a, double* f,
                            double* e) {
  // Finds the constant by running the program with the variables at zero and nonlinear results
  // replaced by 0. For 2*(x + 3) + exp(x) the load gives 0, the sum 3, the product 6, the
  // exponential 0, and the stored constant is 6.
  for (int k = 0; k < n; ++k) {
    const zanop& op = ops[k];
    const bool lc = def[2 * k] == kConstant, rc = def[2 * k + 1] == kConstant;
    double& t = e[op.target];
    switch (op.opcode) {
      case kLoad: t = 0.0; break;
      case kStore: if (f != nullptr) f[op.target] = e[op.right]; break;
      case kAddGrad: if (a != nullptr) a[op.target] += e[op.right]; break;
      case kCopy: t = e[op.right]; break;
      // A negation is linear: the constant of its operand changes sign with it.
      case kNeg: t = -e[op.right]; break;
      case kExp: t = rc ? std::exp(e[op.right]) : 0.0; break;
      case kLog: t = rc ? std::log(e[op.right]) : 0.0; break;
      case kAdd: t = e[op.left] + e[op.right]; break;
      case kSub: t = e[op.left] - e[op.right]; break;
      case kDiv: t = rc ? e[op.left] / e[op.right] : 0.0; break;
      case kMul: t = lc || rc ? e[op.left] * e[op.right] : 0.0; break;
      case kPow: t = lc && rc ? std::pow(e[op.left], e[op.right]) : 0.0; break;
      default: zanio::cprintf(6, "linear evaluator: unknown operator\n"); break;
    }
  }
}

void zanconstanteval(int first, int last, int rebuild, double* constants) {
  for (int p = first; p <= last; ++p) {
    constants[p] = 0.0;
    if (!hasprogram(p)) continue;
    // The rebuild must precede the evaluation, which reads the operand definitions to tell
    // constants from variables.
    if (rebuild != 0) zanprogramsdefine(p);
    const ZanPrograms& t = zanprograms;
    zanfopconstantevaluate(t.NCfnops[sz(p)], t.NCfop[sz(p)], valuedefs(p), nullptr,
                           &constants[p], t.NCe[sz(p)]);
  }
}

int zanfopweedlinear(int ne, int* classes, int n, zanop* ops) {
  const Classes c = classify(ne, n, ops);
  if (classes != nullptr)
    for (int k = 0; k < n; ++k) classes[k] = c.result[sz(k)];
  std::vector<char> needed(sz(ne), 0), removed(sz(n), 0);
  // Runs from the last operation to the first, because whether a value is needed depends on the
  // operations after it. The classes come from the forward pass and describe the program before it
  // is cut.
  for (int k = n; k-- > 0;) {
    const std::size_t i = sz(k);
    removed[i] = weedone(ops[k], c.left[i], c.right[i], c.result[i], needed, ne) ? 1 : 0;
  }
  return compact(n, ops, removed);
}

void zanweedoutlinear(int first, int last, int rebuild) {
  ZanPrograms& t = zanprograms;
  for (int p = first; p <= last; ++p) {
    if (!hasprogram(p)) continue;
    const std::size_t i = sz(p);
    // The count may shrink here, so without a rebuild the stored definitions still describe the
    // longer program and must not be read until zanprogramsdefine has run.
    t.NCfnops[i] = zanfopweedlinear(t.NCne[i], nullptr, t.NCfnops[i], t.NCfop[i]);
    if (rebuild != 0) zanprogramsdefine(p);
  }
}

int zanfopremovelinear(int n, zanop* gop, const int* def) {
  std::vector<char> removed(sz(n), 0);
  for (int k = 0; k < n; ++k)
    removed[sz(k)] = gop[k].opcode == kAddGrad && def[2 * k + 1] == kConstant ? 1 : 0;
  return compact(n, gop, removed);
}

void zanonlynonlinearfunctions(int count) {
  ZanPrograms& t = zanprograms;
  for (int p = 0; p <= count; ++p) {
    if (!hasprogram(p)) continue;
    const std::size_t i = sz(p);
    // The gradient definitions are found through the value count, so this step has to come before
    // the value part is cut below.
    t.NCgnops[i] = zanfopremovelinear(t.NCgnops[i], t.NCgop[i], gradientdefs(p));
    // The parts point at the live counts, so the clean-up starts from the shortened gradient
    // program and can update both counts.
    const zanfoppart parts[] = {{t.NCfop[i], &t.NCfnops[i]}, {t.NCgop[i], &t.NCgnops[i]}};
    zanfopremoveextraneous(t.NCne[i], parts);
    zanprogramsdefine(p);
  }
}

// ---- Solver order ------------------------------------------------------------------------

namespace {

template <class T>
void permuterows(std::vector<T>& v, const int* rowmap, int count) {
  std::vector<T> old(v.size());
  // Goes through a second vector because rows can trade places: with the map 2, 1, row 1 takes old
  // row 2 and the reverse. Entry 0, the objective, is not moved.
  for (int k = 1; k <= count; ++k) old[sz(k)] = std::move(v[sz(rowmap[k - 1])]);
  for (int k = 1; k <= count; ++k) v[sz(k)] = std::move(old[sz(k)]);
}

}  // namespace

void zanpermuteequations(const int* rowmap, const int*, int count) {
  ZanPrograms& t = zanprograms;
  // All tables must take the same map; one left out would join a row's operations to the counts or
  // storage of another row.
  permuterows(t.NCne, rowmap, count);
  permuterows(t.NCcfnops, rowmap, count);
  permuterows(t.NCfnops, rowmap, count);
  permuterows(t.NCcgnops, rowmap, count);
  permuterows(t.NCgnops, rowmap, count);
  permuterows(t.NCdef, rowmap, count);
  permuterows(t.NCcfop, rowmap, count);
  permuterows(t.NCfop, rowmap, count);
  permuterows(t.NCcgop, rowmap, count);
  permuterows(t.NCgop, rowmap, count);
  permuterows(t.NCe, rowmap, count);
  permuterows(t.NCr, rowmap, count);
  // The storage the tables point into moves with them (the buffers themselves stay put).
  permuterows(t.fopstore, rowmap, count);
  permuterows(t.gopstore, rowmap, count);
  permuterows(t.estore, rowmap, count);
  permuterows(t.defstore, rowmap, count);
}

void zanfopvarpermute(int n, zanop* ops, const int* inverse) {
  ++zanprograms.numbering;   // the execution forms hold the old indices
  for (int k = 0; k < n; ++k) {
    zanop& op = ops[k];
    // Indices in the operations start at 0 and the inverse holds numbers from 1: with inverse 2,
    // 3, 1, variable 0 becomes 1. A second call would renumber again, so this is applied once per
    // program.
    if (op.opcode == kLoad) op.right = inverse[op.right] - 1;
    if (op.opcode == kAddGrad) op.target = inverse[op.target] - 1;
  }
}

void zanpermutevariables(const int*, const int* inverse, const int*, int count) {
  ZanPrograms& t = zanprograms;
  for (int p = 0; p <= count; ++p) {
    if (!hasprogram(p)) continue;
    zanfopvarpermute(t.NCfnops[sz(p)], t.NCfop[sz(p)], inverse);
    zanfopvarpermute(t.NCgnops[sz(p)], t.NCgop[sz(p)], inverse);
  }
}

// ---- Nonlinear Jacobian structure --------------------------------------------------------

namespace {

/// Columns (from 1) of the nonlinear block's row i, in entry order (or increasing order
/// without a pattern); the marks are left clear.
void rowstructure(int i, const int* cols, const int* starts, std::vector<int>& marks,
                  std::vector<int>& out) {
  out.clear();
  if (!hasprogram(i)) return;
  // The marks must be clear on entry, or variables of an earlier row would show up in this one.
  zanconsvarfind(i, marks);
  if (cols != nullptr) {
    for (int e = starts[i - 1]; e < starts[i]; ++e) {
      const int c = cols[e - 1];
      if (c < 1 || sz(c) > marks.size() || marks[sz(c - 1)] == 0) continue;
      out.push_back(c);
      // Clearing the mark as the column is taken keeps a column repeated in the pattern from being
      // listed twice.
      marks[sz(c - 1)] = 0;
    }
  } else {
    for (std::size_t v = 0; v < marks.size(); ++v)
      if (marks[v] != 0) out.push_back(static_cast<int>(v) + 1);
  }
  const ZanPrograms& t = zanprograms;
  // Clears the marks still set, such as variables the pattern lacks, by going over the loads
  // again; this costs the size of the program and not the number of variables.
  for (int k = 0; k < t.NCfnops[sz(i)]; ++k) {
    const zanop& op = t.NCfop[sz(i)][k];
    if (op.opcode == kLoad && op.right >= 0 && sz(op.right) < marks.size())
      marks[sz(op.right)] = 0;
  }
}

}  // namespace

int zanmatstructcount(const int* cols, const int* starts, int first, int last, int nvars) {
  std::vector<int> marks(sz(nvars), 0), row;
  int total = 0;
  for (int i = first; i <= last; ++i) {
    // Shares rowstructure with zanconsmatstruct, so the same arguments give the exact number of
    // column entries that one writes.
    rowstructure(i, cols, starts, marks, row);
    total += static_cast<int>(row.size());
  }
  return total;
}

int zanconsmatstruct(int* outcols, int* outstarts, const int* cols, const int* starts,
                     int first, int last, int nvars) {
  std::vector<int> marks(sz(nvars), 0), row;
  int total = 0;
  outstarts[0] = 1;
  for (int i = first; i <= last; ++i) {
    rowstructure(i, cols, starts, marks, row);
    for (int c : row) outcols[total++] = c;
    // The starts count from 1 and end with one past the last entry, so outstarts needs last -
    // first + 2 places. Rows with 2 and 3 columns give 1, 3, 6.
    outstarts[i - first + 1] = total + 1;
  }
  return total;
}

// ---- Operations without callers in the build ----------------------------------------------

void zanfopvarfind(int n, const zanop* ops, std::vector<int>& marks) {
  for (int k = 0; k < n; ++k)
    if (ops[k].opcode == kLoad && ops[k].right >= 0 && sz(ops[k].right) < marks.size())
      marks[sz(ops[k].right)] = 1;
}

void zanconsvarfind(int p, std::vector<int>& marks) {
  if (!hasprogram(p)) return;
  zanfopvarfind(zanprograms.NCfnops[sz(p)], zanprograms.NCfop[sz(p)], marks);
}

void zanfopweedvariables(const int* indicator, int ne, std::span<const zanfoppart> parts) {
  // Slots begin as valid, so values that do not come from a load survive. The state carries over
  // from one part to the next, so a part that computes slots must come before the parts that read
  // them.
  std::vector<char> valid(sz(ne), 1);
  const auto ok = [&](int k) { return k < 0 || k >= ne || valid[sz(k)] != 0; };
  const auto set = [&](const zanop& op, bool v) {
    if (writes(op) && op.target >= 0 && op.target < ne) valid[sz(op.target)] = v ? 1 : 0;
  };
  for (const zanfoppart& part : parts) {
    std::vector<char> removed(sz(*part.count), 0);
    for (int k = 0; k < *part.count; ++k) {
      zanop& op = part.ops[k];
      bool keep = true;
      if (op.opcode == kLoad) {
        keep = indicator[op.right] != 0;
      } else if (op.left == -1) {
        keep = ok(op.right);
      } else if (ok(op.left) != ok(op.right)) {
        // One operand is gone. A sum keeps the other one, a - b becomes a copy of a or the
        // negation of b, and for other operations, such as a product, the whole value goes.
        const bool leftok = ok(op.left);
        if (op.opcode == kAdd || (op.opcode == kSub && leftok)) {
          op = {kCopy, 1, op.target, -1, leftok ? op.left : op.right};
        } else if (op.opcode == kSub) {
          op = {kNeg, 1, op.target, -1, op.right};
        } else {
          keep = false;
        }
      } else {
        keep = ok(op.left);
      }
      set(op, keep);
      removed[sz(k)] = keep ? 0 : 1;
    }
    *part.count = compact(*part.count, part.ops, removed);
  }
}

void zanweedoutvariables(const int* indicator, int first, int last) {
  ZanPrograms& t = zanprograms;
  for (int p = first; p <= last; ++p) {
    if (!hasprogram(p)) continue;
    const std::size_t i = sz(p);
    const zanfoppart parts[] = {{t.NCfop[i], &t.NCfnops[i]}, {t.NCgop[i], &t.NCgnops[i]}};
    zanfopweedvariables(indicator, t.NCne[i], parts);
    zanprogramsdefine(p);
  }
}

void zanlocateconst(int n1, const zanop* p1, int n2, const zanop* p2, int ne, int* positions) {
  for (int s = 0; s < ne; ++s) positions[s] = -1;
  const auto scan = [&](int n, const zanop* ops, int base) {
    // Later writes replace earlier ones, so the last writer of a slot remains. Positions run on
    // through both programs: operation k of the second is n1 + k, and -1 means the slot is not
    // written.
    for (int k = 0; k < n; ++k)
      if (ops[k].opcode != kAddGrad && ops[k].opcode != kStore && ops[k].target >= 0 &&
          ops[k].target < ne)
        positions[ops[k].target] = base + k;
  };
  scan(n1, p1, 0);
  scan(n2, p2, n1);
}

void zanlocatelastuse(int n1, const zanop* p1, int n2, const zanop* p2, int ne, int* positions,
                      int nlist, const int* list) {
  for (int s = 0; s < ne; ++s) positions[s] = -1;
  const auto read = [&](int slot, int pos) {
    if (slot >= 0 && slot < ne) positions[slot] = pos;
  };
  const auto scan = [&](int n, const zanop* ops, int base) {
    for (int k = 0; k < n; ++k) {
      // The right operand of a load is a variable index, not a slot, so it must not count as a
      // read.
      if (ops[k].opcode == kLoad) continue;
      if (ops[k].left != -1) read(ops[k].left, base + k);
      read(ops[k].right, base + k);
    }
  };
  scan(n1, p1, 0);
  scan(n2, p2, n1);
  // Listed slots get the position just past both programs, so they count as in use after the last
  // operation.
  for (int i = 0; i < nlist; ++i) read(list[i], n1 + n2);
}
