// Execution forms of the compiled rows: runs of loads and of gradient additions, and sums of
// products fused into one operation each, derived from a row's finished value and gradient
// programs. The programs themselves stay as they are for every pass that reads them.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "frontend/zancompile.h"

namespace {

using namespace zanopcode;

std::size_t sz(int n) { return static_cast<std::size_t>(n > 0 ? n : 0); }
int isize(std::size_t n) { return static_cast<int>(n); }

constexpr int kNone = -1;        ///< no later write
constexpr int kInitial = -1;     ///< the operand reads the work array's initial contents
constexpr int kNoOperand = -2;   ///< no operand, or one outside the work array

bool writes(const zanop& op) { return op.opcode != kStore && op.opcode != kAddGrad; }
bool hasleft(const zanop& op) { return op.left != -1; }
bool hasright(const zanop& op) { return op.opcode != kLoad; }

/// Data flow of the value and gradient programs taken as one: for every operation the writers
/// of the values it reads, and for every value its readers and the next write of its slot.
struct Flow {
  int nf, n, ne;
  const zanop* fop;
  const zanop* gop;
  std::vector<int> lw, rw;         ///< writer of the left / right operand's value
  std::vector<int> nlw, nrw;       ///< first write of the left / right operand's slot from here
  std::vector<int> reads, reader;  ///< reads of each operation's value, and its last reader
  std::vector<int> nextwrite;      ///< the next write of the slot this operation writes
  std::vector<char> written;       ///< per slot: written by some operation

  Flow(int nf_, const zanop* f, int ng, const zanop* g, int ne_)
      : nf(nf_), n(nf_ + ng), ne(ne_), fop(f), gop(g), lw(sz(n), kNoOperand),
        rw(sz(n), kNoOperand), nlw(sz(n), kNone), nrw(sz(n), kNone), reads(sz(n), 0),
        reader(sz(n), kNone), nextwrite(sz(n), kNone), written(sz(ne), 0) {
    forward();
    backward();
  }
  const zanop& op(int k) const { return k < nf ? fop[k] : gop[k - nf]; }
  bool slot(int s) const { return s >= 0 && s < ne; }
  bool target(const zanop& o) const { return writes(o) && slot(o.target); }

  void forward() {
    std::vector<int> writer(sz(ne), kInitial);
    const auto read = [&](int s, int k) {
      if (!slot(s)) return kNoOperand;
      const int w = writer[sz(s)];
      if (w >= 0) {
        ++reads[sz(w)];
        reader[sz(w)] = k;
      }
      return w;
    };
    for (int k = 0; k < n; ++k) {
      const zanop& o = op(k);
      if (hasleft(o)) lw[sz(k)] = read(o.left, k);
      if (hasright(o)) rw[sz(k)] = read(o.right, k);
      if (!target(o)) continue;
      writer[sz(o.target)] = k;
      written[sz(o.target)] = 1;
    }
  }
  void backward() {
    std::vector<int> upcoming(sz(ne), kNone);
    for (int k = n; k-- > 0;) {
      const zanop& o = op(k);
      const bool t = target(o);
      // An operation's own write follows its reads.
      const auto next = [&](int s) {
        return !slot(s) ? kNone : t && o.target == s ? k : upcoming[sz(s)];
      };
      if (hasleft(o)) nlw[sz(k)] = next(o.left);
      if (hasright(o)) nrw[sz(k)] = next(o.right);
      if (!t) continue;
      nextwrite[sz(k)] = upcoming[sz(o.target)];
      upcoming[sz(o.target)] = k;
    }
  }
  /// First write of slot s after (or by) the operation at that reads it.
  int nextafter(int s, int at) const {
    const zanop& o = op(at);
    return hasleft(o) && o.left == s ? nlw[sz(at)] : nrw[sz(at)];
  }
};

/// A value read by a fused sum: its slot and the operation that read it in the program.
struct Factor {
  int slot = 0, at = 0;
};
struct Term {
  double coef;
  Factor f1, f2;
};
/// Where a fused sum's terms lie in the execution form.
struct SumPlace {
  int first = 0, nprod = 0, nlin = 0;
};

/// Finds the sums to fuse, from the last operation of the value program to the first, so that
/// every sum is taken whole from its outermost addition.
struct Fuser {
  Fuser(const Flow& flow, const double* work, std::vector<zanfusedterm>& out)
      : fl(flow), e(work), member(sz(flow.nf), -1), place(sz(flow.nf)), terms(out) {}
  const Flow& fl;
  const double* e;
  std::vector<int> member;   ///< per operation: the root of the fused sum that absorbs it
  std::vector<SumPlace> place;
  std::vector<zanfusedterm>& terms;

  struct Item {
    int slot, at, writer;
    double sign;
  };
  int root = 0;
  std::vector<int> taken;
  std::vector<Item> stack;
  std::vector<Term> prods, lins;
  bool broken = false;

  bool absorbable(int w, int at) const {
    return w >= 0 && w < fl.nf && member[sz(w)] < 0 && fl.reads[sz(w)] == 1 &&
           fl.reader[sz(w)] == at;
  }
  bool constant(int s, int w) const {
    return w == kInitial && fl.slot(s) && fl.written[sz(s)] == 0;
  }
  void take(int k) {
    member[sz(k)] = root;
    taken.push_back(k);
  }
  void pushoperands(int k, double sign) {
    const zanop& o = fl.op(k);
    stack.push_back({o.right, k, fl.rw[sz(k)], o.opcode == kSub ? -sign : sign});
    if (o.opcode != kNeg) stack.push_back({o.left, k, fl.lw[sz(k)], sign});
  }
  void linear(const Item& it) {
    if (!fl.slot(it.slot)) broken = true;
    lins.push_back({it.sign, {it.slot, it.at}, {}});
  }
  /// A product, with a constant factor folded into its coefficient.
  void product(int w, double sign) {
    const zanop& o = fl.op(w);
    if (!fl.slot(o.left) || !fl.slot(o.right)) broken = true;
    const bool lc = constant(o.left, fl.lw[sz(w)]), rc = constant(o.right, fl.rw[sz(w)]);
    if (lc == rc) {
      prods.push_back({sign, {o.left, w}, {o.right, w}});
      return;
    }
    const double coef = sign * e[lc ? o.left : o.right];
    const int s = lc ? o.right : o.left, sw = lc ? fl.rw[sz(w)] : fl.lw[sz(w)];
    if (absorbable(sw, w) && fl.op(sw).opcode == kMul) {
      const zanop& inner = fl.op(sw);
      if (fl.slot(inner.left) && fl.slot(inner.right) && !constant(inner.left, fl.lw[sz(sw)]) &&
          !constant(inner.right, fl.rw[sz(sw)])) {
        take(sw);
        prods.push_back({coef, {inner.left, sw}, {inner.right, sw}});
        return;
      }
    }
    lins.push_back({coef, {s, w}, {}});
  }
  void step(const Item& it) {
    if (!absorbable(it.writer, it.at)) return linear(it);
    const int w = it.writer;
    switch (fl.op(w).opcode) {
      case kAdd:
      case kSub: take(w); return pushoperands(w, it.sign);
      case kNeg: take(w); return pushoperands(w, -it.sign);
      case kMul: take(w); return product(w, it.sign);
      default: return linear(it);
    }
  }
  /// Nothing but the sum's own operations writes a factor's slot between its read and the
  /// root, where the fused sum reads it.
  bool intact(const Factor& f) const {
    int w = fl.nextafter(f.slot, f.at);
    while (w != kNone && w < root && member[sz(w)] == root) w = fl.nextwrite[sz(w)];
    return w == kNone || w >= root;
  }
  bool allintact() const {
    for (const Term& t : prods)
      if (!intact(t.f1) || !intact(t.f2)) return false;
    for (const Term& t : lins)
      if (!intact(t.f1)) return false;
    return true;
  }
  void tryroot(int k) {
    root = k;
    taken.clear();
    prods.clear();
    lins.clear();
    broken = false;
    take(k);
    pushoperands(k, 1.0);
    while (!stack.empty()) {
      const Item it = stack.back();
      stack.pop_back();
      step(it);
    }
    if (broken || taken.size() < 2 || !allintact()) {
      for (int m : taken) member[sz(m)] = -1;
      return;
    }
    place[sz(k)] = {isize(terms.size()), isize(prods.size()), isize(lins.size())};
    for (const Term& t : prods) terms.push_back({t.coef, t.f1.slot, t.f2.slot});
    for (const Term& t : lins) terms.push_back({t.coef, t.f1.slot, 0});
  }
  void run() {
    for (int k = fl.nf; k-- > 0;) {
      const int opcode = fl.op(k).opcode;
      if (member[sz(k)] < 0 && (opcode == kAdd || opcode == kSub) && fl.target(fl.op(k)))
        tryroot(k);
    }
  }
};

void emitvalue(const Fuser& fu, int nf, const zanop* fop, zanfusedprogram& out) {
  for (int k = 0; k < nf; ++k) {
    const zanop& o = fop[k];
    const int m = fu.member[sz(k)];
    if (m >= 0 && m != k) continue;
    if (m == k) {
      const SumPlace& s = fu.place[sz(k)];
      out.xf.push_back({kSumProd, s.nlin, o.target, s.first, s.nprod});
      continue;
    }
    if (o.opcode != kLoad) {
      out.xf.push_back(o);
      continue;
    }
    if (out.xf.empty() || out.xf.back().opcode != kLoadRun)
      out.xf.push_back({kLoadRun, 0, 0, isize(out.loads.size()), 0});
    ++out.xf.back().right;
    out.xf.back().nargs = out.xf.back().right;
    out.loads.push_back(o.target);
    out.loads.push_back(k);
  }
}

/// Gradient additions and the products by a constant and negations that only they read,
/// gathered per variable. Between two other operations nothing writes the work array, so such
/// a stretch runs as one operation; the sums of a variable keep their order.
struct GradientFuser {
  const Flow& fl;
  const double* e;
  std::vector<int> runof;   ///< per gradient operation: first position of its stretch, or -1

  GradientFuser(const Flow& flow, const double* work)
      : fl(flow), e(work), runof(sz(flow.n - flow.nf), -1) {}

  int ng() const { return fl.n - fl.nf; }
  /// A product with one constant factor, or a negation, read once by a gradient addition.
  bool scaled(int k) const {
    const zanop& o = fl.op(k);
    if (fl.reads[sz(k)] != 1 || fl.reader[sz(k)] < k || !fl.target(o)) return false;
    if (fl.op(fl.reader[sz(k)]).opcode != kAddGrad) return false;
    if (o.opcode == kNeg) return fl.slot(o.right);
    if (o.opcode != kMul || !fl.slot(o.left) || !fl.slot(o.right)) return false;
    return constant(o.left, fl.lw[sz(k)]) != constant(o.right, fl.rw[sz(k)]);
  }
  bool constant(int s, int w) const {
    return w == kInitial && fl.slot(s) && fl.written[sz(s)] == 0;
  }
  /// Backward: a stretch grows while its operations are additions or scaled values whose
  /// addition lies inside it.
  void mark() {
    int end = -1;
    for (int g = ng(); g-- > 0;) {
      const int k = fl.nf + g;
      const bool add = fl.op(k).opcode == kAddGrad;
      const bool inside = !add && end >= 0 && scaled(k) && fl.reader[sz(k)] <= end;
      if (!add && !inside) {
        end = -1;
        continue;
      }
      if (end < 0) end = k;
      runof[sz(g)] = 0;
    }
    for (int g = 0; g < ng(); ++g)
      if (runof[sz(g)] >= 0) runof[sz(g)] = g > 0 && runof[sz(g - 1)] >= 0 ? runof[sz(g - 1)] : g;
  }
  /// The term an addition at position k adds: its operand, or the scaled value it reads.
  zanfusedterm term(int k) const {
    const zanop& add = fl.op(k);
    const int w = fl.rw[sz(k)];
    if (w < fl.nf || runof[sz(w - fl.nf)] < 0 || !scaled(w)) return {1.0, add.right, 0};
    const zanop& o = fl.op(w);
    if (o.opcode == kNeg) return {-1.0, o.right, 0};
    const bool lc = constant(o.left, fl.lw[sz(w)]);
    return {e[lc ? o.left : o.right], lc ? o.right : o.left, 0};
  }
  /// One stretch from gradient position first to last: its additions grouped by variable,
  /// the groups in order of size so that the inner loop's length changes seldom.
  void emit(int first, int last, zanfusedprogram& out) const {
    std::vector<int> varpos;
    std::vector<std::vector<zanfusedterm>> groups;
    std::vector<int> groupof;
    for (int g = first; g <= last; ++g) {
      const zanop& o = fl.op(fl.nf + g);
      if (o.opcode != kAddGrad) continue;
      if (o.target >= 0 && sz(o.target) >= groupof.size()) groupof.resize(sz(o.target) + 1, -1);
      int* gi = o.target >= 0 ? &groupof[sz(o.target)] : nullptr;
      if (gi == nullptr || *gi < 0) {
        if (gi != nullptr) *gi = isize(groups.size());
        varpos.push_back(g);
        groups.emplace_back();
      }
      groups[sz(gi != nullptr ? *gi : isize(groups.size()) - 1)].push_back(term(fl.nf + g));
    }
    std::vector<int> order(groups.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = isize(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return groups[sz(a)].size() < groups[sz(b)].size(); });
    int unit = 1;
    const zanop op{kGradSum, 0, isize(out.terms.size()), isize(out.groups.size()),
                   isize(groups.size())};
    for (int i : order) {
      out.groups.push_back(varpos[sz(i)]);
      out.groups.push_back(isize(groups[sz(i)].size()));
      for (const zanfusedterm& t : groups[sz(i)]) {
        out.terms.push_back(t);
        if (t.coef != 1.0) unit = 0;
      }
    }
    out.xg.push_back(op);
    out.xg.back().nargs = unit;
  }
  void run(const zanop* gop, zanfusedprogram& out) {
    mark();
    for (int g = 0; g < ng(); ++g) {
      if (runof[sz(g)] < 0) {
        out.xg.push_back(gop[g]);
        continue;
      }
      int last = g;
      while (last + 1 < ng() && runof[sz(last + 1)] == g) ++last;
      emit(g, last, out);
      g = last;
    }
  }
};

}  // namespace

void zanfopfuse(int nf, const zanop* fop, int ng, const zanop* gop, int ne, double* e,
                zanfusedprogram& out) {
  out = zanfusedprogram{};
  nf = nf > 0 ? nf : 0;
  ng = ng > 0 ? ng : 0;
  const Flow fl(nf, fop, ng, gop, ne);
  Fuser fu(fl, e, out.terms);
  fu.run();
  emitvalue(fu, nf, fop, out);
  GradientFuser(fl, e).run(gop, out);
  out.fop = fop;
  out.gop = gop;
  out.e = e;
  out.nf = nf;
  out.ng = ng;
  out.ne = ne;
  out.valid = true;
}
