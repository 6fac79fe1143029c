// Programs built from small trees the way the row compiler emits them (see fop_fixture.h).
#include "fop_fixture.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "frontend/zansimplify.h"
#include "frontend/zantree.h"

namespace foptest {

namespace {

using namespace zanopcode;

// Turns expression trees into value and gradient programs that share one work array, and supplies
// an independent reference to compare them with. build numbers the nodes as slots, moves constant
// operations to programs of their own, derives the gradient by walking the value program backwards
// and runs the constant programs once. simplify then shortens the result and renumbers its slots,
// which is why it has to come after build and before install. install copies the programs into the
// shared tables, where valuegrad evaluates them, while treevalue computes value and gradient
// directly from the tree.
std::size_t sz(int n) { return static_cast<std::size_t>(n); }

// Only '-' depends on the flag, since it stands for negation when the node has one operand.
int opcodeof(char op, bool unary) {
  switch (op) {
    case '+': return kAdd;
    case '-': return unary ? kNeg : kSub;
    case 'n': return kNeg;
    case '*': return kMul;
    case '/': return kDiv;
    case '^': return kPow;
    case 'e': return kExp;
    case 'l': return kLog;
    default: return -1;
  }
}

/// Value program: one slot per node in post-order, constants written into the work array.
struct Emitter {
  std::vector<zanop> ops;
  std::vector<double> e;
  // Operands are emitted before their node, so a slot is written before it is read. For x1 * 2 the
  // load gets slot 0, the constant slot 1 and the product slot 2. A missing left child marks a
  // unary node, whose operand must then be in b.
  int emit(const Expr& t) {
    if (t.op == 'c') return constant(t.value);
    if (t.op == 'x') return push({kLoad, 1, 0, -1, t.column - 1});
    if (t.a == nullptr) {
      const int r = emit(*t.b);
      return push({opcodeof(t.op, true), 1, 0, -1, r});
    }
    const int l = emit(*t.a);
    const int r = emit(*t.b);
    return push({opcodeof(t.op, false), 2, 0, l, r});
  }
  int constant(double v) {
    e.push_back(v);
    return static_cast<int>(e.size()) - 1;
  }
  // The target passed in is ignored; a new zero slot at the end of e takes its place, so no two
  // operations write the same slot.
  int push(zanop op) {
    op.target = constant(0.0);
    ops.push_back(op);
    return op.target;
  }
};

/// Slots that hold constants: never written, or written only from constant operands.
std::vector<char> constantslots(int ne, const std::vector<const std::vector<zanop>*>& progs) {
  // Every slot counts as constant until an operation with a variable operand writes it. One
  // forward pass is enough only if the programs are passed in the order in which they run.
  std::vector<char> c(sz(ne), 1);
  for (const auto* p : progs)
    for (const zanop& op : *p) {
      // These two write outside the work array, so their target must not be used as a slot.
      if (op.opcode == kStore || op.opcode == kAddGrad) continue;
      const bool lc = op.left == -1 || c[sz(op.left)] != 0;
      // The right field of a load is a variable index, not a slot, so it must not index c.
      const bool rc = op.opcode != kLoad && c[sz(op.right)] != 0;
      c[sz(op.target)] = lc && rc ? 1 : 0;
    }
  return c;
}

bool isconstantop(const zanop& op, const std::vector<char>& c) {
  if (op.opcode == kStore || op.opcode == kAddGrad || op.opcode == kLoad) return false;
  return (op.left == -1 || c[sz(op.left)] != 0) && c[sz(op.right)] != 0;
}

/// Stable split: constant operations first (into front), the rest stay in ops.
void splitconstants(std::vector<zanop>& ops, std::vector<zanop>& front,
                    const std::vector<char>& c) {
  // Both halves keep their relative order. A constant operation reads constant slots only, so it
  // can run ahead of everything that stays behind.
  std::vector<zanop> rest;
  for (const zanop& op : ops) (isconstantop(op, c) ? front : rest).push_back(op);
  ops = std::move(rest);
}

/// Reverse-mode differentiation of the value program, fresh slots for every temporary.
struct Differentiator {
  // Refers to the vector in build, which must outlive this object.
  const std::vector<char>& c;
  int seed;
  // Entries can be redirected to another slot, so that passing an adjoint on unchanged costs no
  // operation.
  std::vector<int> adj;   // adjoint slot of each value slot
  int next;
  std::vector<zanop> gop;
  // Takes a slot beyond the values and adjoints; the final next is the length the work array
  // needs.
  int temp() { return next++; }
  int emit(int opcode, int target, int left, int right) {
    gop.push_back({opcode, left == -1 ? 1 : 2, target, left, right});
    return target;
  }
  bool isconst(int k) const { return c[sz(k)] != 0; }
  // Sends the adjoint of the result on to the operands. The value program has to be visited
  // backwards, so that the adjoint of a target is known before it is used. In a tree a slot has
  // one reader, so adjoints need no summing here; repeated variables are summed by kAddGrad.
  void step(const zanop& op) {
    const int t = op.target, l = op.left, r = op.right;
    // A store has no target slot, so its adjoint is the seed 1.
    const int at = op.opcode == kStore ? seed : adj[sz(t)];
    switch (op.opcode) {
      case kStore: adj[sz(r)] = seed; break;
      // r is the variable index here and becomes the target of the gradient addition.
      case kLoad: emit(kAddGrad, r, -1, at); break;
      case kNeg: if (!isconst(r)) emit(kNeg, adj[sz(r)], -1, at); break;
      // t already holds exp(r), which is also the derivative.
      case kExp: if (!isconst(r)) emit(kMul, adj[sz(r)], at, t); break;
      case kLog: if (!isconst(r)) emit(kDiv, adj[sz(r)], at, r); break;
      // Both derivatives are 1, so the operands share the adjoint slot of the sum.
      case kAdd: adj[sz(l)] = at; adj[sz(r)] = at; break;
      case kSub:
        adj[sz(l)] = at;
        if (!isconst(r)) emit(kNeg, adj[sz(r)], -1, at);
        break;
      case kDiv:
        if (!isconst(l)) emit(kDiv, adj[sz(l)], at, r);
        if (!isconst(r)) {
          // The derivative by r is l / -(r * r): for l = 6 and r = 2 the temporaries are 4, -4 and
          // -1.5.
          const int t1 = emit(kMul, temp(), r, r);
          const int t2 = emit(kNeg, temp(), -1, t1);
          const int t3 = emit(kDiv, temp(), l, t2);
          emit(kMul, adj[sz(r)], at, t3);
        }
        break;
      case kMul:
        if (!isconst(l)) emit(kMul, adj[sz(l)], at, r);
        if (!isconst(r)) emit(kMul, adj[sz(r)], at, l);
        break;
      case kPow:
        if (!isconst(l)) {
          // The derivative by l is r * l^(r - 1), with the seed slot supplying the 1: for l = 3
          // and r = 2 the temporaries are 1, 3 and 6.
          const int t1 = emit(kSub, temp(), r, seed);
          const int t2 = emit(kPow, temp(), l, t1);
          const int t3 = emit(kMul, temp(), r, t2);
          emit(kMul, adj[sz(l)], at, t3);
        }
        // The logarithm of the base is taken only for a variable exponent, so x^2 can still be
        // differentiated at x <= 0.
        if (!isconst(r)) {
          const int t1 = emit(kLog, temp(), -1, l);
          const int t2 = emit(kMul, temp(), t, t1);
          emit(kMul, adj[sz(r)], at, t2);
        }
        break;
      default: break;
    }
  }
};

// Each part points at a program's operations and at its length in counts. counts gets its full
// size first, because growing it would leave those pointers dangling; a copy of the object would
// still point into the old counts.
struct PartList {
  std::vector<int> counts;
  std::vector<zanfoppart> parts;
  PartList(std::initializer_list<std::vector<zanop>*> progs) : counts(progs.size()) {
    std::size_t i = 0;
    for (auto* p : progs) {
      counts[i] = static_cast<int>(p->size());
      parts.push_back({p->data(), &counts[i]});
      ++i;
    }
  }
};

// The passes change only the lengths in counts, so the vectors are cut afterwards. The programs
// must be listed in the order used for pl.
void shrink(std::initializer_list<std::vector<zanop>*> progs, const PartList& pl) {
  std::size_t i = 0;
  for (auto* p : progs) p->resize(sz(pl.counts[i++]));
}

}  // namespace

ExprP num(double v) {
  auto t = std::make_unique<Expr>();
  t->op = 'c';
  t->value = v;
  return t;
}
ExprP var(int column) {
  auto t = std::make_unique<Expr>();
  t->op = 'x';
  t->column = column;
  return t;
}
ExprP bin(char op, ExprP a, ExprP b) {
  auto t = std::make_unique<Expr>();
  t->op = op;
  t->a = std::move(a);
  t->b = std::move(b);
  return t;
}
// a stays null, which is how emit and treevalue recognise a unary node.
ExprP un(char op, ExprP b) {
  auto t = std::make_unique<Expr>();
  t->op = op;
  t->b = std::move(b);
  return t;
}

double treevalue(const Expr& t, const std::vector<double>& x, std::vector<double>* grad) {
  const std::size_t n = x.size();
  std::vector<double> ga(n, 0.0), gb(n, 0.0);
  double a = 0.0, b = 0.0, v = 0.0;
  // Children deliver their value and gradient first, and the rules below combine them for each
  // variable.
  if (t.a) a = treevalue(*t.a, x, &ga);
  if (t.b) b = treevalue(*t.b, x, &gb);
  std::vector<double> g(n, 0.0);
  for (std::size_t j = 0; j < n; ++j) {
    switch (t.op) {
      case 'x': g[j] = j + 1 == sz(t.column) ? 1.0 : 0.0; break;
      case '+': g[j] = ga[j] + gb[j]; break;
      case '-': g[j] = t.a ? ga[j] - gb[j] : -gb[j]; break;
      case 'n': g[j] = -gb[j]; break;
      case '*': g[j] = ga[j] * b + a * gb[j]; break;
      case '/': g[j] = (ga[j] * b - a * gb[j]) / (b * b); break;
      case '^':
        // Each term is computed only if its operand varies. Otherwise log(a) of a negative base
        // would turn the zero term of a constant exponent into NaN.
        g[j] = (ga[j] != 0.0 ? b * std::pow(a, b - 1.0) * ga[j] : 0.0) +
               (gb[j] != 0.0 ? std::pow(a, b) * std::log(a) * gb[j] : 0.0);
        break;
      case 'e': g[j] = std::exp(b) * gb[j]; break;
      case 'l': g[j] = gb[j] / b; break;
      default: break;
    }
  }
  switch (t.op) {
    case 'c': v = t.value; break;
    case 'x': v = x[sz(t.column - 1)]; break;
    case '+': v = a + b; break;
    case '-': v = t.a ? a - b : -b; break;
    case 'n': v = -b; break;
    case '*': v = a * b; break;
    case '/': v = a / b; break;
    case '^': v = std::pow(a, b); break;
    case 'e': v = std::exp(b); break;
    case 'l': v = std::log(b); break;
    default: break;
  }
  if (grad != nullptr) *grad = g;
  return v;
}

Built build(const Expr& root) {
  Emitter em;
  const int rootslot = em.emit(root);
  const int n = static_cast<int>(em.e.size());
  // The slots n, n + 1 and n + 2 hold 1, 0 and -1; the order must match one, zero and minusone
  // below.
  em.e.push_back(1.0);
  em.e.push_back(0.0);
  em.e.push_back(-1.0);
  em.ops.push_back({kStore, 1, 0, -1, rootslot});
  Built b;
  b.one = n;
  b.zero = n + 1;
  b.minusone = n + 2;
  b.fop = em.ops;
  const int length = n + 3;
  std::vector<char> c = constantslots(length, {&b.fop});
  // Constant subtrees leave the value program before differentiation, so no gradient operations
  // arise from them.
  splitconstants(b.fop, b.cfop, c);
  // Adjoints take the slots length to 2 * length - 1 and temporaries follow. For x1 * 2 length is
  // 6, so the adjoint of slot 0 is slot 6 and the first temporary would be 12.
  Differentiator d{c, b.one, std::vector<int>(sz(length)), 2 * length, {}};
  for (int k = 0; k < length; ++k) d.adj[sz(k)] = length + k;
  for (std::size_t k = b.fop.size(); k-- > 0;) d.step(b.fop[k]);
  b.gop = std::move(d.gop);
  b.e = em.e;
  b.e.resize(sz(d.next), 0.0);
  // Gradient operations can be constant too: for x1 * 2 the product 1 * 2 moves to cgop, and gop
  // keeps just the gradient addition.
  std::vector<char> cg = constantslots(d.next, {&b.cfop, &b.fop, &b.gop});
  splitconstants(b.gop, b.cgop, cg);
  // cfop runs first because cgop may read its results. Neither contains loads, stores or gradient
  // additions, so no arrays are passed for them.
  zanevaluateops(static_cast<int>(b.cfop.size()), b.cfop.data(), b.e.data(), nullptr, nullptr,
                 nullptr);
  zanevaluateops(static_cast<int>(b.cgop.size()), b.cgop.data(), b.e.data(), nullptr, nullptr,
                 nullptr);
  return b;
}

void simplify(Built& b, int nvars) {
  const int ne = static_cast<int>(b.e.size());
  // The indices used below follow this order: 1 is the value program and 3 the gradient program.
  PartList four{&b.cfop, &b.fop, &b.cgop, &b.gop};
  zanfopsimplifyop(ne, b.one, b.zero, b.minusone, b.e.data(), four.parts);
  zanfopremovezeroa(four.counts[3], b.gop.data(), b.zero);
  zanfopinptoeq(four.counts[1], b.fop.data(), kLoad, nvars);
  zanfopdangleequalities(ne, four.parts);
  zanfopremoveextraneous(ne, four.parts);
  shrink({&b.cfop, &b.fop, &b.cgop, &b.gop}, four);
  // Compression of the value and gradient programs; the constant programs have run.
  std::vector<char> written(sz(ne), 0);
  // Marked under the old slot numbers, before compression renumbers the programs.
  for (const auto* p : {&b.fop, &b.gop})
    for (const zanop& op : *p)
      if (op.opcode != kStore && op.opcode != kAddGrad) written[sz(op.target)] = 1;
  // Built after shrink, so that its lengths are the shortened ones.
  PartList two{&b.fop, &b.gop};
  std::vector<int> map(sz(ne), -1);
  const int length = zanfopcompress(ne, map, two.parts);
  std::vector<double> e(sz(length > 0 ? length : 1), 0.0);
  // Only slots that neither program writes need their value moved; the others are computed at each
  // evaluation.
  for (int s = 0; s < ne; ++s)
    if (map[sz(s)] >= 0 && written[sz(s)] == 0) e[sz(map[sz(s)])] = b.e[sz(s)];
  b.e = std::move(e);
  // Their results are already in e, and their operations still use the old slot numbers.
  b.cfop.clear();
  b.cgop.clear();
}

void install(int p, const Built& b) {
  if (zanprograms.NCne.size() <= sz(p)) zanprogramsallocate(p);
  // The constant operations go in front and their count is passed along. Working on copies leaves
  // b usable for another install.
  std::vector<zanop> fop = b.cfop, gop = b.cgop;
  fop.insert(fop.end(), b.fop.begin(), b.fop.end());
  gop.insert(gop.end(), b.gop.begin(), b.gop.end());
  zanprogramsinstall(p, std::move(fop), static_cast<int>(b.cfop.size()), std::move(gop),
                     static_cast<int>(b.cgop.size()), b.e);
}

void accumulator(int n) {
  // The previous array is released first, so repeated calls do not pile up memory.
  zantreefreeadjoints();
  adjoints = static_cast<double*>(std::calloc(sz(n > 0 ? n : 1) + 1, sizeof(double)));
}

double valuegrad(int p, int nvars, const std::vector<double>& x, std::vector<double>& g) {
  std::vector<int> idx(sz(nvars));
  // Columns count from 1, so g[j] receives the derivative by column j + 1.
  for (int j = 0; j < nvars; ++j) idx[sz(j)] = j + 1;
  g.assign(sz(nvars), 0.0);
  return zanevaluatefg(p, x.data(), nvars, g.data(), idx.data());
}

namespace {

struct TreeGen {
  std::mt19937& rng;
  int nvars;
  double uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); }
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  ExprP constant() {
    static constexpr double kValues[] = {0.0, 1.0, -1.0, 2.0, 0.5, 3.0, -2.5, 1.0 + 5e-12};
    return num(kValues[pick(8)]);
  }
  ExprP leaf() { return uniform() < 0.7 ? var(1 + pick(nvars)) : constant(); }
  // Positive whenever the variables are, being built from exponentials, sums, products, quotients
  // and powers of positive parts. It supplies divisors, logarithm arguments and variable power
  // bases.
  ExprP positive(int depth) {
    if (depth <= 0 || uniform() < 0.3) {
      if (uniform() < 0.75) return var(1 + pick(nvars));
      static constexpr double kPositive[] = {0.5, 1.0, 2.0, 3.0};
      return num(kPositive[pick(4)]);
    }
    switch (pick(5)) {
      case 0: return un('e', any(depth - 1));
      case 1: return bin('+', positive(depth - 1), positive(depth - 1));
      case 2: return bin('*', positive(depth - 1), positive(depth - 1));
      case 3: return bin('/', positive(depth - 1), positive(depth - 1));
      // depth is passed unreduced because power lowers it for its own operands.
      default: return power(depth);
    }
  }
  ExprP power(int depth) {
    static constexpr double kExponents[] = {0.0, 1.0, 2.0, 3.0, 0.5, -1.0};
    static constexpr double kBases[] = {2.0, 0.5, 3.0};
    // Either the exponent is a constant or the base is a positive constant, so an exponent of any
    // sign is defined.
    if (uniform() < 0.7) return bin('^', positive(depth - 1), num(kExponents[pick(6)]));
    return bin('^', num(kBases[pick(3)]), any(depth - 1));
  }
  ExprP any(int depth) {
    // At depth 0 a leaf is forced, which ends the recursion.
    if (depth <= 0 || uniform() < 0.25) return leaf();
    switch (pick(8)) {
      case 0: return bin('+', any(depth - 1), any(depth - 1));
      case 1: return bin('-', any(depth - 1), any(depth - 1));
      case 2: return bin('*', any(depth - 1), any(depth - 1));
      case 3: return bin('/', any(depth - 1), positive(depth - 1));
      case 4: return power(depth);
      case 5: return un('e', any(depth - 1));
      case 6: return un('l', positive(depth - 1));
      default: return un('-', any(depth - 1));
    }
  }
};

}  // namespace

ExprP randomtree(std::mt19937& rng, int nvars, int depth) {
  TreeGen g{rng, nvars};
  return g.any(depth);
}

int countop(const std::vector<zanop>& ops, int opcode) {
  int n = 0;
  for (const zanop& op : ops) n += op.opcode == opcode ? 1 : 0;
  return n;
}

}  // namespace foptest
