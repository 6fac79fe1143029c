// Row compiler: the driver over the programs and the constructive passes (value program from
// the tree, constant split, single-assignment renumbering, moving the work-array values).
#include "frontend/zancompile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

#include "frontend/zanrelations.h"
#include "frontend/zanrows.h"
#include "frontend/zansimplify.h"
#include "frontend/zansymtab.h"
#include "frontend/zantree.h"
#include "newsolver/core/zanunits.h"

namespace {

using namespace zanopcode;

// Turns the expression tree of the objective or a row into a value program and a gradient program
// over a shared work array of doubles. construct lists the tree's operations, derives the
// gradient, moves constant operations into programs of their own and runs those once. reduce then
// simplifies, renumbers and compresses, leaving the constants as preset work-array entries.
// Program counts and slot numbers change along the way, so values in the array must be moved
// together with the operations that read them. zancompilefunctions drives this for program 0, the
// objective, and then for the listed rows.
std::size_t sz(int n) { return static_cast<std::size_t>(n > 0 ? n : 0); }
int isize(std::size_t n) { return static_cast<int>(n); }

/// Opcode of an operator node, told apart by the first character of its name.
int opcodeofnode(const exprnode* node) {
  const char c = node->payload.op[0];
  // With one operand, a name that starts with neither e nor l counts as negation. This separates
  // unary minus from the subtraction below, which has the same first character.
  if (node->arity == 1) return c == 'e' ? kExp : c == 'l' ? kLog : kNeg;
  switch (c) {
    case '+': return kAdd;
    case '-': return kSub;
    case '/': return kDiv;
    case '*': return kMul;
    default: return kPow;
  }
}

/// Value of an operator node over constant operand values (no guards).
double foldnode(int opcode, double l, double r) {
  // Unary operations take their operand from r and ignore l, matching the tree, where a lone child
  // hangs on the right.
  switch (opcode) {
    case kExp: return std::exp(r);
    case kLog: return std::log(r);
    case kNeg: return -r;
    case kAdd: return l + r;
    case kSub: return l - r;
    case kDiv: return l / r;
    case kMul: return l * r;
    default: return std::pow(l, r);
  }
}

/// The programs of one row while it is compiled.
struct RowPrograms {
  std::vector<zanop> cf, f, cg, g;
  int ncf = 0, nf = 0, ncg = 0, ng = 0;
  std::vector<double> e;
  // The passes shorten a program by lowering its count through the pointer in zanfoppart; this
  // cuts the vectors to those counts.
  void fit() {
    cf.resize(sz(ncf));
    f.resize(sz(nf));
    cg.resize(sz(ncg));
    g.resize(sz(ng));
  }
  // The parts point into the vectors and counts of this object, so they have to be taken again
  // after the vectors change.
  std::vector<zanfoppart> four() {
    return {{cf.data(), &ncf}, {f.data(), &nf}, {cg.data(), &ncg}, {g.data(), &ng}};
  }
  int total() const { return ncf + nf + ncg + ng; }
};

void runconstants(RowPrograms& r) {
  // The value constants run first because constant gradient operations may read their results.
  zanevaluateops(r.ncf, r.cf.data(), r.e.data(), nullptr, nullptr, nullptr);
  zanevaluateops(r.ncg, r.cg.data(), r.e.data(), nullptr, nullptr, nullptr);
}

/// Renumbers the given programs to single assignment and moves the values with them.
int unrollandmove(RowPrograms& r, std::span<const zanfoppart> parts) {
  const int ne = isize(r.e.size());
  std::vector<int> map;
  const int length = zanfopunroll(ne, map, parts);
  // Single assignment can need more slots than before, or fewer. The map and the array are sized
  // for the larger number, the values are moved, and the array is then cut to the new length.
  const int n = std::max(ne, length);
  map.resize(sz(n), -1);
  r.e.resize(sz(n), 0.0);
  const zanshufflearray arrays[] = {{r.e.data(), zanfopswapdoubles}};
  zanfopshuffledatainplace(n, map, arrays);
  r.e.resize(sz(length));
  return length;
}

/// The row's programs built: value program, constants, split, gradient, renumbering,
/// constant runs. Returns the new slots of 1, 0 and -1.
std::array<int, 3> construct(RowPrograms& r, exprnode* tree) {
  int n = 0;
  std::vector<zanop> fop;
  // Three extra slots are requested behind the n node slots. For x * 2 the nodes take slots 0 to
  // 2, so 1, 0 and -1 go to slots 3, 4 and 5, and ne is 6.
  int count = zanfopfromtree(tree, fop, n, r.e, 0, 3);
  r.e[sz(n)] = 1.0;
  r.e[sz(n + 1)] = 0.0;
  r.e[sz(n + 2)] = -1.0;
  int ne = n + 3;
  std::vector<int> def(sz(2 * count));
  const zanfoppart whole[] = {{fop.data(), &count}};
  zanfopdefines(ne, 1, def, whole);
  r.ncf = zanfopsplitconsts(count, fop.data(), def.data(), 0);
  r.cf.assign(fop.begin(), fop.begin() + r.ncf);
  // After the split the constant operations fill the front of fop, so the remaining value program
  // starts at ncf; its definitions start at 2 * ncf, two per operation.
  r.f.assign(fop.begin() + r.ncf, fop.end());
  r.nf = count - r.ncf;
  std::vector<zanop> gop;
  const int ng = zanfoptogop(r.nf, r.f.data(), def.data() + 2 * r.ncf, ne, gop, n);
  r.e.resize(sz(ne), 0.0);
  // Definitions over (constant value, value, gradient), for the gradient's constant split.
  std::vector<int> def3(sz(2 * (count + ng)));
  int ngcount = ng;
  const zanfoppart three[] = {{r.cf.data(), &r.ncf}, {r.f.data(), &r.nf}, {gop.data(), &ngcount}};
  zanfopdefines(ne, 1, def3, three);
  // These stores are never executed. They read the slots of 1, 0 and -1 so that renumbering keeps
  // those slots and rewrites the operands, which then give the new slot numbers to return.
  std::vector<zanop> stores = {{kStore, 1, 0, -1, n}, {kStore, 1, 0, -1, n + 1},
                               {kStore, 1, 0, -1, n + 2}};
  int nstores = 3;
  const zanfoppart withstores[] = {three[0], three[1], three[2], {stores.data(), &nstores}};
  // All programs are renumbered in one call, while the gradient is still whole, because they share
  // the work array. Definitions in def3 refer to operation positions, not slots, so they remain
  // valid for the split that follows.
  unrollandmove(r, withstores);
  r.ncg = zanfopsplitconsts(ng, gop.data(), def3.data() + 2 * count, count);
  r.cg.assign(gop.begin(), gop.begin() + r.ncg);
  r.g.assign(gop.begin() + r.ncg, gop.end());
  r.ng = ng - r.ncg;
  runconstants(r);
  return {stores[0].right, stores[1].right, stores[2].right};
}

/// Highest variable index loaded, plus one.
int loadedvariables(const std::vector<zanop>& ops) {
  int n = 0;
  for (const zanop& op : ops)
    if (op.opcode == kLoad) n = std::max(n, op.right + 1);
  return n;
}

/// The programs reduced: simplification passes, second renumbering, compression.
void reduce(RowPrograms& r, std::array<int, 3> unit, int nvars) {
  const int ne = isize(r.e.size());
  std::vector<zanfoppart> parts = r.four();
  zanfopsimplifyop(ne, unit[0], unit[1], unit[2], r.e.data(), parts);
  zanfopremovezeroa(r.ng, r.g.data(), unit[1]);
  // The size covers the variables that are really loaded as well, in case one lies beyond nvars.
  zanfopinptoeq(r.nf, r.f.data(), kLoad, std::max(nvars, loadedvariables(r.f)));
  zanfopdangleequalities(ne, parts);
  zanfopremoveextraneous(ne, parts);
  r.fit();
  // fit has changed the vectors, so the parts are taken afresh before the second renumbering.
  parts = r.four();
  unrollandmove(r, parts);
  runconstants(r);
  // Compression of the value and gradient programs; read-only slots keep their values.
  const int ne2 = isize(r.e.size());
  // Written slots get their values during evaluation; the others hold constants that must be
  // carried over. Targets of kStore and kAddGrad are outputs rather than work slots and do not
  // count as writes.
  std::vector<char> written(sz(ne2), 0);
  for (const auto* prog : {&r.f, &r.g})
    for (const zanop& op : *prog)
      if (op.opcode != kStore && op.opcode != kAddGrad) written[sz(op.target)] = 1;
  std::vector<int> map(sz(ne2), -1);
  const zanfoppart two[] = {{r.f.data(), &r.nf}, {r.g.data(), &r.ng}};
  const int length = zanfopcompress(ne2, map, two);
  std::vector<double> e(sz(std::max(length, 1)), 0.0);
  // Values of written slots are not copied, since a written slot may share its new place with
  // another slot. Slots mapped to -1 are dropped.
  for (int s = 0; s < ne2; ++s)
    if (map[sz(s)] >= 0 && written[sz(s)] == 0) e[sz(map[sz(s)])] = r.e[sz(s)];
  r.e = std::move(e);
  // The constant programs have run for good; their slots did not survive the compression.
  r.ncf = 0;
  r.ncg = 0;
  r.fit();
}

}  // namespace

// The first walk numbers the nodes in postorder and marks what depends on a variable; the second
// emits operations, using the node number as slot. For x + 2 with leaves in slots 0 and 1, the
// result is a load into 0, e[1] = 2, an add into 2 and a store of 2, so 3 is returned.
int zanfopfromtree(exprnode* tree, std::vector<zanop>& ops, int& nodes, std::vector<double>& e,
                   int folding, int extra) {
  ops.clear();
  int count = 0;
  zantreepostorder(tree, [&](exprnode* node) {
    node->postorder = count++;
    if (node->arity == 0) {
      node->depends = node->kind == 1 ? 1 : 0;
    } else {
      const bool child = (node->left != nullptr && node->left->depends != 0) ||
                         (node->right != nullptr && node->right->depends != 0);
      // With folding 0, operator nodes are marked dependent even over constants, so they are
      // emitted as operations. Otherwise a node without a dependent child is evaluated below and
      // emits nothing.
      node->depends = folding == 0 || child ? 1 : 0;
    }
  });
  nodes = count;
  // An array that is already long enough keeps its contents; a shorter one is replaced by zeros.
  if (e.size() < sz(count + extra)) e.assign(sz(count + extra), 0.0);
  int root = 0;
  zantreepostorder(tree, [&](exprnode* node) {
    const int t = node->postorder;
    root = t;
    if (node->arity == 0) {
      if (node->kind == 1) {
        ops.push_back({kLoad, 1, t, -1, node->payload.column - 1});
      } else {
        e[sz(t)] = node->kind == 0 ? node->payload.constant : 0.0;
      }
      return;
    }
    const int opcode = opcodeofnode(node);
    const int l = node->arity == 2 ? node->left->postorder : -1;
    const int r = node->right->postorder;
    if (node->depends == 0) {
      e[sz(t)] = foldnode(opcode, l >= 0 ? e[sz(l)] : 0.0, e[sz(r)]);
      return;
    }
    ops.push_back({opcode, node->arity, t, l, r});
  });
  // Postorder ends at the root, so root now names the slot with the final value.
  ops.push_back({kStore, 1, 0, -1, root});
  return isize(ops.size());
}

int zanfopsplitconsts(int n, zanop* ops, int* def, int base) {
  using namespace zandefcode;
  std::vector<char> constant(sz(n), 0);
  int nconst = 0;
  for (int k = 0; k < n; ++k) {
    const int l = def[2 * k], r = def[2 * k + 1];
    // An operation is constant when its right operand is constant and its left is constant or
    // absent. Stores and gradient additions stay behind, because they deliver output in each
    // evaluation.
    const bool c = (l == kConstant || l == kAbsent) && r == kConstant &&
                   ops[k].opcode != kStore && ops[k].opcode != kAddGrad;
    constant[sz(k)] = c ? 1 : 0;
    nconst += c ? 1 : 0;
  }
  std::vector<int> newpos(sz(n));
  int front = 0, back = nconst;
  // The order within both groups is kept. With operations 1 and 3 of 0..3 constant, the new
  // positions are 2, 0, 3, 1 and the function returns 2.
  for (int k = 0; k < n; ++k) newpos[sz(k)] = constant[sz(k)] != 0 ? front++ : back++;
  std::vector<zanop> moved(sz(n));
  std::vector<int> moveddef(sz(2 * n));
  for (int k = 0; k < n; ++k) {
    const int j = newpos[sz(k)];
    moved[sz(j)] = ops[k];
    for (int s = 0; s < 2; ++s) {
      int d = def[2 * k + s];
      // Definitions inside this program follow the moved operations. Numbers outside base..base +
      // n - 1 refer to another program or are codes, and stay as they are.
      if (d >= base && d < base + n) d = base + newpos[sz(d - base)];
      moveddef[sz(2 * j + s)] = d;
    }
  }
  std::copy(moved.begin(), moved.end(), ops);
  std::copy(moveddef.begin(), moveddef.end(), def);
  return nconst;
}

// A slot gets a new number at its first read and again at each write. Take a load into 3, then 3 =
// 3 + 7: the load writes 0, the add reads 0 and 1 and writes 2, and 3 is returned. At the end the
// map holds the last number given to each old slot, or -1 if it was unused.
int zanfopunroll(int ne, std::vector<int>& map, std::span<const zanfoppart> parts) {
  map.assign(sz(ne), -1);
  int next = 0;
  const auto renumber = [&](std::int32_t& slot) {
    if (slot < 0 || slot >= ne) return;
    int& m = map[sz(slot)];
    if (m < 0) m = next++;
    slot = m;
  };
  for (const zanfoppart& part : parts) {
    for (int k = 0; k < *part.count; ++k) {
      zanop& op = part.ops[k];
      if (op.left != -1) renumber(op.left);
      // Operands are renumbered before the target so that an operation overwriting its own input
      // still reads the old value. A load's right operand is a variable index and must not be
      // touched.
      if (op.opcode != kLoad) renumber(op.right);
      if (op.opcode == kStore || op.opcode == kAddGrad) continue;
      if (op.target < 0 || op.target >= ne) continue;
      map[sz(op.target)] = next++;
      op.target = map[sz(op.target)];
    }
  }
  return next;
}

void zanfopshuffledatainplace(int n, std::vector<int>& map, std::span<const zanshufflearray> arrays) {
  for (int i = 0; i < n; ++i) {
    // Each swap brings one value to its final place j. For map 2, 0, 1 and values a, b, c,
    // swapping 0 with 2 and then 0 with 1 gives b, c, a. Targets below n must be distinct, or the
    // loop would not end. The map is used up in the process.
    while (map[sz(i)] >= 0 && map[sz(i)] != i && map[sz(i)] < n) {
      const int j = map[sz(i)];
      for (const zanshufflearray& a : arrays) a.swap(a.data, i, j);
      std::swap(map[sz(i)], map[sz(j)]);
    }
  }
}

void zanfopswapdoubles(void* data, int i, int j) {
  auto* d = static_cast<double*>(data);
  std::swap(d[i], d[j]);
}
void zanfopswapops(void* data, int i, int j) {
  auto* d = static_cast<zanop*>(data);
  std::swap(d[i], d[j]);
}
void zanfopswapints(void* data, int i, int j) {
  auto* d = static_cast<int*>(data);
  std::swap(d[i], d[j]);
}
// Swaps whole pairs, for arrays that hold two integers per operation, as the definitions do.
void zanfopswaptwoints(void* data, int i, int j) {
  auto* d = static_cast<int*>(data);
  std::swap(d[2 * i], d[2 * j]);
  std::swap(d[2 * i + 1], d[2 * j + 1]);
}

bool zancompiletree(int p, exprnode* tree, int nvars) {
  // Without a tree nothing is installed, and the caller prints a warning.
  if (tree == nullptr) return false;
  RowPrograms r;
  const std::array<int, 3> unit = construct(r, tree);
  reduce(r, unit, nvars);
  zanprogramsinstall(p, std::move(r.f), 0, std::move(r.g), 0, std::move(r.e));
  return true;
}

int zancompilefunctions(int count, const int* rowlist) {
  zanprogramsallocate(count);
  const int nvars = colindex - new_var;
  for (int p = 0; p <= count; ++p) {
    // The entries of rowlist are row positions counted from 1, while p is the program number, so
    // program p belongs to rowlist[p - 1]. A missing row leads to a warning and the loop goes on;
    // the return value is 0 either way.
    const zanrow* row = p == 0 ? nullptr : get_ind_row(rowlist[p - 1]);
    auto* tree = p == 0 ? obj_tree
                        : static_cast<exprnode*>(row != nullptr ? row->definition : nullptr);
    if (zancompiletree(p, tree, nvars)) continue;
    if (p == 0) {
      zanio::cprintf(6, "warning: compiler could not detect objective\n");
    } else {
      zanio::cprintf(6, "warning: row %s is missing, rowindex %d\n",
                     row != nullptr && row->name != nullptr ? row->name : "", p);
    }
  }
  return 0;
}
