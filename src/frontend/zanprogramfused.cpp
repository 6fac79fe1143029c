// Execution forms of the compiled rows: their upkeep against the programs they come from, and
// the runner with its fused operations.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "frontend/zancompile.h"
#include "frontend/zanprogram.h"
#include "frontend/zanprogramrun.h"

namespace {

using namespace zanopcode;

std::size_t sz(int n) { return static_cast<std::size_t>(n > 0 ? n : 0); }

bool matches(const zanfusedprogram& fp, const ZanPrograms& t, std::size_t i) {
  return fp.valid && fp.numbering == t.numbering && fp.fop == t.NCfop[i] &&
         fp.nf == t.NCfnops[i] && fp.gop == t.NCgop[i] && fp.ng == t.NCgnops[i] &&
         fp.e == t.NCe[i] && fp.ne == t.NCne[i];
}

/// Two consecutive 32-bit indices read at once: the hot loops are bound by their loads.
struct IndexPair {
  std::int32_t first, second;
};
IndexPair pairat(const std::int32_t* p) {
  IndexPair q;
  std::memcpy(&q, p, sizeof q);
  return q;
}

void loadrun(const std::int32_t* pairs, int n, double* e, const double* x) {
  for (int i = 0; i < n; ++i) {
    const IndexPair q = pairat(pairs + 2 * i);
    e[q.first] = x[q.second];
  }
}

/// One group's sum from s on: its terms in order, with or without their coefficients.
template <bool Unit>
double groupsum(const zanfusedterm* t, const zanfusedterm* stop, double s, const double* e) {
  for (; t != stop; ++t) s += Unit ? e[t->l] : t->coef * e[t->l];
  return s;
}

/// Gradient additions per variable; a group's terms are added in order. Four groups are summed
/// side by side so that their chains of additions overlap; each keeps its own order.
template <bool Unit>
void gradsumof(const zanfusedterm* t, const std::int32_t* g, const std::int32_t* end,
               const double* e, double* a) {
  for (; end - g >= 8; g += 8) {
    const zanfusedterm* t0 = t;
    const zanfusedterm* t1 = t0 + g[1];
    const zanfusedterm* t2 = t1 + g[3];
    const zanfusedterm* t3 = t2 + g[5];
    t = t3 + g[7];
    const std::int32_t m = std::min(std::min(g[1], g[3]), std::min(g[5], g[7]));
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    for (std::int32_t j = 0; j < m; ++j) {
      s0 += Unit ? e[t0[j].l] : t0[j].coef * e[t0[j].l];
      s1 += Unit ? e[t1[j].l] : t1[j].coef * e[t1[j].l];
      s2 += Unit ? e[t2[j].l] : t2[j].coef * e[t2[j].l];
      s3 += Unit ? e[t3[j].l] : t3[j].coef * e[t3[j].l];
    }
    s0 = groupsum<Unit>(t0 + m, t1, s0, e);
    s1 = groupsum<Unit>(t1 + m, t2, s1, e);
    s2 = groupsum<Unit>(t2 + m, t3, s2, e);
    s3 = groupsum<Unit>(t3 + m, t, s3, e);
    a[g[0]] += s0;
    a[g[2]] += s1;
    a[g[4]] += s2;
    a[g[6]] += s3;
  }
  for (; g != end; g += 2) {
    const zanfusedterm* stop = t + g[1];
    a[g[0]] += groupsum<Unit>(t, stop, 0.0, e);
    t = stop;
  }
}

void gradsum(const zanfusedprogram& fp, const zanop& op, const double* e, double* a) {
  const zanfusedterm* t = fp.terms.data() + op.target;
  const std::int32_t* g = fp.groups.data() + op.left;
  const std::int32_t* end = g + 2 * op.right;
  // The groups whose sums a sum over halves left behind come first.
  const double* sums = fp.sums.data();
  for (; g != end; g += 2) {
    const IndexPair q = pairat(g);
    if (q.second >= 0) break;
    a[q.first] += sums[-1 - q.second];
  }
  if (op.nargs == 1) {
    gradsumof<true>(t, g, end, e, a);
  } else {
    gradsumof<false>(t, g, end, e, a);
  }
}

/// The halves of one group from i on, added in order to s.
template <bool Unit>
double halfsumof(const std::int32_t* slot, const double* coef, int i, int n, double s,
                 const double* e) {
  for (; i < n; ++i) s += Unit ? e[slot[i]] : coef[i] * e[slot[i]];
  return s;
}

/// Halves j and j + 1 of a group added to s in order.
template <bool Unit>
double twohalves(const std::int32_t* slot, const double* coef, int j, double s, const double* e) {
  const IndexPair q = pairat(slot + j);
  if (Unit) return (s + e[q.first]) + e[q.second];
  return (s + coef[j] * e[q.first]) + coef[j + 1] * e[q.second];
}

/// Sum over halves: four groups side by side, each group's halves in order; every group's
/// sum S_f is kept for the gradient program and weighs its factor in the value.
template <bool Unit>
double halves(const zanfusedprogram& fp, const zanfusedhalfsum& d, const double* e) {
  const std::int32_t* g = fp.hgroups.data() + 2 * d.groups;
  const std::int32_t* slot = fp.hslots.data() + d.halves;
  const double* coef = fp.hcoefs.data() + d.halves;
  double* out = fp.sums.data() + d.sums;
  double v[4] = {0.0, 0.0, 0.0, 0.0};
  int k = 0;
  for (; k + 4 <= d.ngroups; k += 4, g += 8) {
    const std::int32_t n0 = g[1], n1 = g[3], n2 = g[5], n3 = g[7];
    const std::int32_t *p0 = slot, *p1 = p0 + n0, *p2 = p1 + n1, *p3 = p2 + n2;
    const double *c0 = coef, *c1 = c0 + n0, *c2 = c1 + n1, *c3 = c2 + n2;
    std::int32_t m = std::min(std::min(n0, n1), std::min(n2, n3));
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    for (std::int32_t j = 0; j + 1 < m; j += 2) {
      s0 = twohalves<Unit>(p0, c0, j, s0, e);
      s1 = twohalves<Unit>(p1, c1, j, s1, e);
      s2 = twohalves<Unit>(p2, c2, j, s2, e);
      s3 = twohalves<Unit>(p3, c3, j, s3, e);
    }
    m &= ~1;
    out[k] = s0 = halfsumof<Unit>(p0, c0, m, n0, s0, e);
    out[k + 1] = s1 = halfsumof<Unit>(p1, c1, m, n1, s1, e);
    out[k + 2] = s2 = halfsumof<Unit>(p2, c2, m, n2, s2, e);
    out[k + 3] = s3 = halfsumof<Unit>(p3, c3, m, n3, s3, e);
    v[0] += e[g[0]] * s0;
    v[1] += e[g[2]] * s1;
    v[2] += e[g[4]] * s2;
    v[3] += e[g[6]] * s3;
    const std::int32_t n = n0 + n1 + n2 + n3;
    slot += n;
    coef += n;
  }
  for (; k < d.ngroups; ++k, g += 2) {
    out[k] = halfsumof<Unit>(slot, coef, 0, g[1], 0.0, e);
    v[k % 4] += e[g[0]] * out[k];
    slot += g[1];
    coef += g[1];
  }
  double lin = 0.0;
  const zanfusedterm* t = fp.terms.data() + d.lins;
  for (int i = 0; i < d.nlin; ++i) lin += t[i].coef * e[t[i].l];
  return 0.5 * ((v[0] + v[1]) + (v[2] + v[3])) + lin;
}

double halfsum(const zanfusedprogram& fp, const zanop& op, const double* e) {
  const zanfusedhalfsum& d = fp.halfsums[static_cast<std::size_t>(op.left)];
  return d.unit == 1 ? halves<true>(fp, d, e) : halves<false>(fp, d, e);
}

/// Four partial sums break the chain of additions; with at most three terms of a kind the
/// terms are added in order.
double sumprod(const zanfusedterm* t, int nprod, int nlin, const double* e) {
  const auto p = [&](int k) { return t[k].coef * (e[t[k].l] * e[t[k].r]); };
  const zanfusedterm* u = t + nprod;
  const auto q = [&](int k) { return u[k].coef * e[u[k].l]; };
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  int k = 0;
  for (; k + 4 <= nprod; k += 4) {
    s0 += p(k);
    s1 += p(k + 1);
    s2 += p(k + 2);
    s3 += p(k + 3);
  }
  if (k < nprod) s0 += p(k);
  if (k + 1 < nprod) s1 += p(k + 1);
  if (k + 2 < nprod) s2 += p(k + 2);
  for (k = 0; k + 4 <= nlin; k += 4) {
    s0 += q(k);
    s1 += q(k + 1);
    s2 += q(k + 2);
    s3 += q(k + 3);
  }
  if (k < nlin) s0 += q(k);
  if (k + 1 < nlin) s1 += q(k + 1);
  if (k + 2 < nlin) s2 += q(k + 2);
  return (s0 + s1) + (s2 + s3);
}

}  // namespace

const zanfusedprogram* zanfusedof(int p) {
  ZanPrograms& t = zanprograms;
  const std::size_t i = sz(p);
  if (p < 0 || i >= t.fused.size() || i >= t.NCne.size() || t.NCne[i] <= 0) return nullptr;
  zanfusedprogram& fp = t.fused[i];
  if (matches(fp, t, i)) return &fp;
  try {
    zanfopfuse(t.NCfnops[i], t.NCfop[i], t.NCgnops[i], t.NCgop[i], t.NCne[i], t.NCe[i], fp);
    fp.numbering = t.numbering;
  } catch (const std::bad_alloc&) {
    fp = zanfusedprogram{};
    return nullptr;
  }
  return &fp;
}

void zanprogramsfuse(int first, int last) {
  for (int p = first; p <= last; ++p) static_cast<void>(zanfusedof(p));
}

void zanevaluatefused(const zanfusedprogram& fp, int n, const zanop* ops, double* e,
                      const double* x, double* a, double* f) {
  for (int k = 0; k < n; ++k) {
    const zanop& op = ops[k];
    switch (op.opcode) {
      case kLoadRun: loadrun(fp.loads.data() + op.left, op.right, e, x); break;
      case kGradSum: gradsum(fp, op, e, a); break;
      case kSumProd:
        e[op.target] = sumprod(fp.terms.data() + op.left, op.right, op.nargs, e);
        break;
      case kSumHalves: e[op.target] = halfsum(fp, op, e); break;
      default: zanrunop(op, e, x, a, f); break;
    }
  }
}
