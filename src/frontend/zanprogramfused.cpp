// Execution forms of the compiled rows: their upkeep against the programs they come from, and
// the runner with its fused operations.
#include <cstddef>
#include <cstdint>
#include <new>

#include "frontend/zancompile.h"
#include "frontend/zanprogram.h"
#include "frontend/zanprogramrun.h"

namespace {

using namespace zanopcode;

std::size_t sz(int n) { return static_cast<std::size_t>(n > 0 ? n : 0); }

bool matches(const zanfusedprogram& fp, const ZanPrograms& t, std::size_t i) {
  return fp.valid && fp.fop == t.NCfop[i] && fp.nf == t.NCfnops[i] && fp.gop == t.NCgop[i] &&
         fp.ng == t.NCgnops[i] && fp.e == t.NCe[i] && fp.ne == t.NCne[i];
}

void loadrun(const std::int32_t* pairs, int n, const zanop* prog, double* e, const double* x) {
  for (int i = 0; i < n; ++i) e[pairs[2 * i]] = x[prog[pairs[2 * i + 1]].right];
}

/// Gradient additions per variable; a group's terms are added in order.
void gradsum(const zanfusedprogram& fp, const zanop& op, const zanop* prog, const double* e,
             double* a) {
  const zanfusedterm* t = fp.terms.data() + op.target;
  const std::int32_t* g = fp.groups.data() + op.left;
  const std::int32_t* end = g + 2 * op.right;
  if (op.nargs == 1) {
    for (; g != end; g += 2) {
      double s = 0.0;
      for (const zanfusedterm* stop = t + g[1]; t != stop; ++t) s += e[t->l];
      a[prog[g[0]].target] += s;
    }
    return;
  }
  for (; g != end; g += 2) {
    double s = 0.0;
    for (const zanfusedterm* stop = t + g[1]; t != stop; ++t) s += t->coef * e[t->l];
    a[prog[g[0]].target] += s;
  }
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
  } catch (const std::bad_alloc&) {
    fp = zanfusedprogram{};
    return nullptr;
  }
  return &fp;
}

void zanprogramsfuse(int first, int last) {
  for (int p = first; p <= last; ++p) static_cast<void>(zanfusedof(p));
}

void zanevaluatefused(const zanfusedprogram& fp, int n, const zanop* ops, const zanop* prog,
                      double* e, const double* x, double* a, double* f) {
  for (int k = 0; k < n; ++k) {
    const zanop& op = ops[k];
    switch (op.opcode) {
      case kLoadRun: loadrun(fp.loads.data() + op.left, op.right, prog, e, x); break;
      case kGradSum: gradsum(fp, op, prog, e, a); break;
      case kSumProd:
        e[op.target] = sumprod(fp.terms.data() + op.left, op.right, op.nargs, e);
        break;
      default: zanrunop(op, e, x, a, f); break;
    }
  }
}
