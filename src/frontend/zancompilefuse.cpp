// Execution forms of the compiled rows: runs of loads and of gradient additions, and sums of
// products fused into one operation each, derived from a row's finished value and gradient
// programs. The programs themselves stay as they are for every pass that reads them.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>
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
  std::vector<Term> kept;    ///< the terms with the reads of their factors, as in terms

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
    kept.insert(kept.end(), prods.begin(), prods.end());
    kept.insert(kept.end(), lins.begin(), lins.end());
  }
  void run() {
    for (int k = fl.nf; k-- > 0;) {
      const int opcode = fl.op(k).opcode;
      if (member[sz(k)] < 0 && (opcode == kAdd || opcode == kSub) && fl.target(fl.op(k)))
        tryroot(k);
    }
  }
};

/// Gradient additions and the products by a constant and negations that only they read,
/// gathered per variable. Between two other operations nothing writes the work array, so such
/// a stretch runs as one operation; the sums of a variable keep their order.
struct GradientFuser {
  /// The additions of one variable within one stretch, in program order.
  struct Group {
    int varpos = 0;           ///< gradient position of its first addition
    std::vector<int> adds;    ///< its additions, as positions in the concatenated programs
    int cache = -1;           ///< the sum a kSumHalves leaves for it, or -1
  };
  struct Stretch {
    int first = 0, last = 0;
    std::vector<Group> groups;
  };

  const Flow& fl;
  const double* e;
  std::vector<int> runof;   ///< per gradient operation: first position of its stretch, or -1
  std::vector<Stretch> stretches;

  GradientFuser(const Flow& flow, const double* work)
      : fl(flow), e(work), runof(sz(flow.n - flow.nf), -1) {
    mark();
    collect();
  }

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
  /// The scaled value an addition at position k reads, or -1.
  int scaledof(int k) const {
    const int w = fl.rw[sz(k)];
    return w < fl.nf || runof[sz(w - fl.nf)] < 0 || !scaled(w) ? -1 : w;
  }
  /// The term an addition at position k adds: its operand, or the scaled value it reads.
  zanfusedterm term(int k) const {
    const int w = scaledof(k);
    if (w < 0) return {1.0, fl.op(k).right, 0};
    const zanop& o = fl.op(w);
    if (o.opcode == kNeg) return {-1.0, o.right, 0};
    const bool lc = constant(o.left, fl.lw[sz(w)]);
    return {e[lc ? o.left : o.right], lc ? o.right : o.left, 0};
  }
  /// The writer of the value that the term of the addition at k reads.
  int termwriter(int k) const {
    const int w = scaledof(k);
    if (w < 0) return fl.rw[sz(k)];
    const zanop& o = fl.op(w);
    if (o.opcode == kNeg) return fl.rw[sz(w)];
    return constant(o.left, fl.lw[sz(w)]) ? fl.rw[sz(w)] : fl.lw[sz(w)];
  }
  /// The stretches and their additions grouped by variable.
  void collect() {
    for (int g = 0; g < ng(); ++g) {
      if (runof[sz(g)] != g) continue;
      Stretch st{g, g, {}};
      while (st.last + 1 < ng() && runof[sz(st.last + 1)] == g) ++st.last;
      std::vector<int> groupof;
      for (int q = st.first; q <= st.last; ++q) {
        const zanop& o = fl.op(fl.nf + q);
        if (o.opcode != kAddGrad) continue;
        if (o.target >= 0 && sz(o.target) >= groupof.size()) groupof.resize(sz(o.target) + 1, -1);
        int* gi = o.target >= 0 ? &groupof[sz(o.target)] : nullptr;
        if (gi == nullptr || *gi < 0) {
          if (gi != nullptr) *gi = isize(st.groups.size());
          st.groups.push_back({q, {}, -1});
        }
        st.groups[sz(gi != nullptr ? *gi : isize(st.groups.size()) - 1)].adds.push_back(fl.nf + q);
      }
      stretches.push_back(std::move(st));
    }
  }
  /// One stretch: the groups whose sums a kSumHalves leaves first, then the others in order of
  /// size so that the inner loop's length changes seldom.
  void emit(const Stretch& st, zanfusedprogram& out) const {
    std::vector<int> order;
    for (std::size_t i = 0; i < st.groups.size(); ++i) order.push_back(isize(i));
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      const Group &ga = st.groups[sz(a)], &gb = st.groups[sz(b)];
      if ((ga.cache >= 0) != (gb.cache >= 0)) return ga.cache >= 0;
      return ga.adds.size() < gb.adds.size();
    });
    int unit = 1;
    const zanop op{kGradSum, 0, isize(out.terms.size()), isize(out.groups.size()),
                   isize(st.groups.size())};
    for (int i : order) {
      const Group& gr = st.groups[sz(i)];
      out.groups.push_back(fl.op(fl.nf + gr.varpos).target);
      if (gr.cache >= 0) {
        out.groups.push_back(-1 - gr.cache);
        continue;
      }
      out.groups.push_back(isize(gr.adds.size()));
      for (int k : gr.adds) {
        out.terms.push_back(term(k));
        if (out.terms.back().coef != 1.0) unit = 0;
      }
    }
    out.xg.push_back(op);
    out.xg.back().nargs = unit;
  }
  void run(const zanop* gop, zanfusedprogram& out) const {
    std::size_t next = 0;
    for (int g = 0; g < ng(); ++g) {
      if (runof[sz(g)] < 0) {
        out.xg.push_back(gop[g]);
        continue;
      }
      const Stretch& st = stretches[next++];
      emit(st, out);
      g = st.last;
    }
  }
};

/// Sums of products whose gradient additions the gradient program makes in stretches, one
/// group of a stretch per factor: each factor f's group adds exactly the halves c * e[other]
/// of the products f enters. The sum then costs the halves alone, 1/2 * sum of e[f] * S_f, and
/// the groups add the sums S_f it leaves behind. Every factor must be a load, so that its
/// group is the one of the load's variable.
struct HalvesFuser {
  struct Half {
    int loadat;       ///< the load that wrote the factor
    std::uint64_t coef;
    int other, writer;   ///< the other factor's slot and its writer
  };
  using Key = std::tuple<std::uint64_t, int, int>;

  const Flow& fl;
  const Fuser& fu;
  GradientFuser& gf;
  std::vector<std::vector<GradientFuser::Group*>> byvar;
  std::vector<int> halfsum;   ///< per value operation: its zanfusedhalfsum, or -1

  HalvesFuser(const Flow& flow, const Fuser& fuser, GradientFuser& grad)
      : fl(flow), fu(fuser), gf(grad), halfsum(sz(flow.nf), -1) {
    for (GradientFuser::Stretch& st : gf.stretches)
      for (GradientFuser::Group& gr : st.groups) {
        const int v = fl.op(gr.adds.front()).target;
        if (v < 0) continue;
        if (sz(v) >= byvar.size()) byvar.resize(sz(v) + 1);
        byvar[sz(v)].push_back(&gr);
      }
  }

  int writerof(const Factor& f) const {
    const zanop& o = fl.op(f.at);
    return hasleft(o) && o.left == f.slot ? fl.lw[sz(f.at)] : fl.rw[sz(f.at)];
  }
  bool loaded(int w) const { return w >= 0 && w < fl.nf && fl.op(w).opcode == kLoad; }
  static std::uint64_t bits(double c) { return std::bit_cast<std::uint64_t>(c); }

  /// The two halves of every product, grouped by the load of their factor; false when a
  /// factor is not a load.
  bool halves(const SumPlace& s, std::map<int, std::vector<Key>>& out) const {
    for (int k = s.first; k < s.first + s.nprod; ++k) {
      const Term& t = fu.kept[sz(k)];
      const int w1 = writerof(t.f1), w2 = writerof(t.f2);
      if (!loaded(w1) || !loaded(w2)) return false;
      out[w1].emplace_back(bits(t.coef), t.f2.slot, w2);
      out[w2].emplace_back(bits(t.coef), t.f1.slot, w1);
    }
    return true;
  }
  /// An unclaimed group of the load's variable that adds exactly these halves.
  GradientFuser::Group* find(int loadat, std::vector<Key> want) const {
    const int v = fl.op(loadat).right;
    if (v < 0 || sz(v) >= byvar.size()) return nullptr;
    std::sort(want.begin(), want.end());
    for (GradientFuser::Group* gr : byvar[sz(v)]) {
      if (gr->cache != -1 || gr->adds.size() != want.size()) continue;
      std::vector<Key> have;
      for (int k : gr->adds)
        have.emplace_back(bits(gf.term(k).coef), gf.term(k).l, gf.termwriter(k));
      std::sort(have.begin(), have.end());
      if (have == want) return gr;
    }
    return nullptr;
  }
  void tryroot(int k, zanfusedprogram& out) {
    const SumPlace& s = fu.place[sz(k)];
    std::map<int, std::vector<Key>> byload;
    if (!halves(s, byload)) return;
    // With fewer than two halves per factor the sum of products costs less.
    if (sz(s.nprod) < byload.size()) return;
    std::vector<std::pair<int, GradientFuser::Group*>> found;
    for (const auto& [loadat, want] : byload) {
      GradientFuser::Group* gr = find(loadat, want);
      if (gr == nullptr) {
        for (auto& f : found) f.second->cache = -1;
        return;
      }
      gr->cache = -2;   // claimed while the others are sought
      found.emplace_back(loadat, gr);
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
      return a.second->adds.size() < b.second->adds.size();
    });
    zanfusedhalfsum d{isize(out.hgroups.size() / 2), isize(found.size()), isize(out.hslots.size()),
                      s.first + s.nprod, s.nlin, 1, isize(out.sums.size())};
    for (auto& [loadat, gr] : found) {
      gr->cache = isize(out.sums.size());
      out.sums.push_back(0.0);
      out.hgroups.push_back(fl.op(loadat).target);
      out.hgroups.push_back(isize(gr->adds.size()));
      for (int a : gr->adds) {
        const zanfusedterm t = gf.term(a);
        out.hslots.push_back(t.l);
        out.hcoefs.push_back(t.coef);
        if (t.coef != 1.0) d.unit = 0;
      }
    }
    halfsum[sz(k)] = isize(out.halfsums.size());
    out.halfsums.push_back(d);
  }
  void run(zanfusedprogram& out) {
    for (int k = 0; k < fl.nf; ++k)
      if (fu.member[sz(k)] == k && fu.place[sz(k)].nprod > 0) tryroot(k, out);
  }
};

void emitvalue(const Fuser& fu, const HalvesFuser& hf, int nf, const zanop* fop,
               zanfusedprogram& out) {
  for (int k = 0; k < nf; ++k) {
    const zanop& o = fop[k];
    const int m = fu.member[sz(k)];
    if (m >= 0 && m != k) continue;
    if (m == k) {
      const SumPlace& s = fu.place[sz(k)];
      const int h = hf.halfsum[sz(k)];
      if (h >= 0) {
        out.xf.push_back({kSumHalves, s.nlin, o.target, h, s.nprod});
      } else {
        out.xf.push_back({kSumProd, s.nlin, o.target, s.first, s.nprod});
      }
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
    out.loads.push_back(o.right);
  }
}

}  // namespace

void zanfopfuse(int nf, const zanop* fop, int ng, const zanop* gop, int ne, double* e,
                zanfusedprogram& out) {
  out = zanfusedprogram{};
  nf = nf > 0 ? nf : 0;
  ng = ng > 0 ? ng : 0;
  const Flow fl(nf, fop, ng, gop, ne);
  Fuser fu(fl, e, out.terms);
  fu.run();
  GradientFuser gf(fl, e);
  HalvesFuser hf(fl, fu, gf);
  hf.run(out);
  emitvalue(fu, hf, nf, fop, out);
  gf.run(gop, out);
  out.fop = fop;
  out.gop = gop;
  out.e = e;
  out.nf = nf;
  out.ng = ng;
  out.ne = ne;
  out.valid = true;
}
