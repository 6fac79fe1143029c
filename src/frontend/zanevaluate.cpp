// Evaluation entries of the compiled row programs: values, gradients through the shared
// accumulator, copies of the full rows, and the linear coefficients of the rows.
#include <cstddef>
#include <cstdlib>
#include <new>

#include "frontend/zanprogram.h"
#include "frontend/zansparse.h"
#include "frontend/zansymtab.h"
#include "frontend/zantree.h"

namespace {

std::size_t sz(int n) { return static_cast<std::size_t>(n > 0 ? n : 0); }

bool hasprogram(int p) {
  return p >= 0 && sz(p) < zanprograms.NCne.size() && zanprograms.NCne[sz(p)] > 0;
}

/// Runs the value program of row p, through its execution form where it has one; 0 when the
/// result store was removed.
double runvalue(int p, const double* x) {
  const ZanPrograms& t = zanprograms;
  const std::size_t i = sz(p);
  double f = 0.0;
  if (const zanfusedprogram* fp = zanfusedof(p)) {
    zanevaluatefused(*fp, static_cast<int>(fp->xf.size()), fp->xf.data(), t.NCe[i], x, nullptr, &f);
  } else {
    zanevaluateops(t.NCfnops[i], t.NCfop[i], t.NCe[i], x, nullptr, &f);
  }
  return f;
}

/// Runs value and gradient programs of row p; the derivatives wait in the accumulator (made
/// once, one entry per column, when the problem build has not made it yet).
double runvaluegradient(int p, const double* x) {
  const ZanPrograms& t = zanprograms;
  if (adjoints == nullptr) {
    const std::size_t n = sz(colindex > 0 ? colindex : 1) + 1;
    adjoints = static_cast<double*>(std::calloc(n, sizeof(double)));
    if (adjoints == nullptr) throw std::bad_alloc();
  }
  const std::size_t i = sz(p);
  double f = 0.0;
  if (const zanfusedprogram* fp = zanfusedof(p)) {
    zanevaluatefused(*fp, static_cast<int>(fp->xf.size()), fp->xf.data(), t.NCe[i], x, adjoints, &f);
    zanevaluatefused(*fp, static_cast<int>(fp->xg.size()), fp->xg.data(), t.NCe[i], x, adjoints, &f);
  } else {
    zanevaluateops(t.NCfnops[i], t.NCfop[i], t.NCe[i], x, adjoints, &f);
    zanevaluateops(t.NCgnops[i], t.NCgop[i], t.NCe[i], x, adjoints, &f);
  }
  return f;
}

/// Takes the derivative of variable v (from 1) out of the accumulator.
double takeout(int v) {
  double& slot = adjoints[v - 1];
  const double d = slot;
  slot = 0.0;
  return d;
}

}  // namespace

double zanevaluatef(int p, const double* x) { return hasprogram(p) ? runvalue(p, x) : 0.0; }

double zanevaluatefg(int p, const double* x, int n, double* g, const int* idx) {
  if (!hasprogram(p)) {
    for (int i = 0; i < n; ++i) g[i] = 0.0;
    return 0.0;
  }
  const double f = runvaluegradient(p, x);
  for (int i = 0; i < n; ++i) g[i] = takeout(idx[i]);
  return f;
}

double zanevaluatefgoff(int p, const double* x, int n, double* g, const int* idx,
                        const int* pos) {
  if (!hasprogram(p)) {
    for (int i = 0; i < n; ++i) g[pos[i]] = 0.0;
    return 0.0;
  }
  const double f = runvaluegradient(p, x);
  for (int i = 0; i < n; ++i) g[pos[i]] = takeout(idx[i]);
  return f;
}

double zanevaluatelincon(int p, const double* x) {
  if (aorigrow == nullptr || p < 1 || p > aorigrow->rows) return 0.0;
  const std::vector<int>& s = zanstarts(*aorigrow);
  const std::vector<int>& m = zanminor(*aorigrow);
  double sum = 0.0;
  for (int k = s[sz(p - 1)] - 1; k < s[sz(p)] - 1; ++k)
    sum += aorigrow->values[sz(k)] * x[m[sz(k)] - 1];
  return sum;
}

double zanevaluatefcopy(int p, const double* x) {
  if (p > nneq) return zanevaluatelincon(p, x);
  const ZanPrograms& t = zanprograms;
  if (p < 0 || sz(p) >= t.NCnecopy.size() || t.NCnecopy[sz(p)] <= 0) return 0.0;
  double f = 0.0;
  zanevaluateops(t.NCfnopscopy[sz(p)], t.NCfopcopy[sz(p)], t.NCecopy[sz(p)], x, nullptr, &f);
  return f;
}

void zannlpevaluatefcopy_(const int& p, const double* x, double& value) {
  value = zanevaluatefcopy(p, x);
}

void zanfopevaluateconsacc(int n, const zanop* ops, const int* def, const double* e, double* a) {
  for (int k = 0; k < n; ++k)
    if (ops[k].opcode == zanopcode::kAddGrad && def[2 * k + 1] == zandefcode::kConstant)
      a[ops[k].target] += e[ops[k].right];
}

void zanevaluateconsacc(int p, int n, double* g, const int* cols, const int* pos,
                        const int* map) {
  if (!hasprogram(p)) {
    for (int i = 0; i < n; ++i) g[pos[i]] = 0.0;
    return;
  }
  const ZanPrograms& t = zanprograms;
  const std::size_t i0 = sz(p);
  // The gradient program's definitions follow those of the two value programs and of the
  // constant gradient program.
  const int offset = 2 * (t.NCcfnops[i0] + t.NCfnops[i0] + t.NCcgnops[i0]);
  zanfopevaluateconsacc(t.NCgnops[i0], t.NCgop[i0], t.NCdef[i0] + offset, t.NCe[i0], adjoints);
  for (int i = 0; i < n; ++i) g[pos[i]] = takeout(map[cols[i] - 1]);
}

void zanevallinearjac(double* values, const zansparse* matrix, const int* pos, const int* mapn,
                      const int* mapm, int count) {
  const std::vector<int>& s = zanstarts(*matrix);
  const std::vector<int>& m = zanminor(*matrix);
  for (int i = 1; i <= count; ++i) {
    const int first = s[sz(i - 1)] - 1;
    const int n = s[sz(i)] - 1 - first;
    zanevaluateconsacc(mapm[i - 1], n, values, m.data() + first, pos + first, mapn);
  }
}

double* zanevaluateatzero(int n, double* values, int first, int last, const int* list) {
  std::vector<double> zero(sz(n > 0 ? n : 1), 0.0);
  if (values == nullptr)
    values = static_cast<double*>(std::calloc(sz(last + 1 > 0 ? last + 1 : 1), sizeof(double)));
  if (values == nullptr) return nullptr;
  for (int k = first; k <= last; ++k) {
    const int p = list != nullptr ? list[k] : k;
    values[k] = zanevaluatef(p, zero.data());
  }
  return values;
}
