// Re-solving a node LP after a bound change: from the basis stored in the node record (warm)
// against a solve from scratch (cold). The counters report the simplex iterations of each.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "newsolver/core/zanmem.h"
#include "newsolver/core/zansearchservices.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zancorecalls.h"
#include "newsolver/lp/zanlp.h"
#include "newsolver/lp/zanrowmngt.h"

namespace {

constexpr int kRows = 150, kCols = 120;

struct Lp {
  Array1<double> a, lr, ur, lb, ub, obj;
  Array1<int> ia, ja;
};

Array1<double> reals(int n) {
  Array1<double> v;
  (void)zanmem::zanchksizereal(v, n);
  return v;
}

Array1<int> ints(int n) {
  Array1<int> v;
  (void)zanmem::zanchksizeint(v, n);
  return v;
}

// max sum c_j x_j over random packing rows a x <= b, 0 <= x <= 10 (fixed seed).
Lp makelp() {
  std::uint32_t seed = 2024;
  auto next = [&seed]() { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  Lp lp;
  const int nnz = kRows * kCols;  // room for every entry; about a quarter are used
  lp.a = reals(nnz + kCols);
  lp.ja = ints(nnz + kCols);
  lp.ia = ints(kRows + 2);
  lp.lr = reals(kRows + 1);
  lp.ur = reals(kRows + 1);
  int p = 0;
  for (int i = 1; i <= kRows + 1; ++i) {
    lp.ia(i) = p + 1;
    lp.lr(i) = -1e51;
    lp.ur(i) = i <= kRows ? 100.0 + next() % 100 : 1e51;
    for (int j = 1; j <= kCols; ++j) {
      if (i <= kRows && next() % 4 != 0) continue;
      lp.a(++p) = i <= kRows ? 1.0 + next() % 20 : -(1.0 + next() % 10);
      lp.ja(p) = j;
    }
  }
  lp.ia(kRows + 2) = p + 1;
  lp.lb = reals(kCols);
  lp.ub = reals(kCols);
  lp.obj = reals(kCols);
  for (int j = 1; j <= kCols; ++j) lp.lb(j) = 0, lp.ub(j) = 10, lp.obj(j) = -(1.0 + next() % 10);
  return lp;
}

int solve(Lp& lp, double& value, Array1<double>& x) {
  Array1<double> marg = reals(kCols);
  int status = 0, quality = 0, iters = 0;
  double dual = 0;
  zanlpchgobj_(0, kCols, lp.obj);
  zanlpchgbds_(0, kCols, lp.lb, lp.ub);
  zansolvelp_(x, marg, status, value, dual, lp.obj, lp.lb, lp.ub, 1e51, quality);
  zanlpitcnt_(0, iters);
  return iters;
}

void fresh(Lp& lp) {
  zanspace = zaninitialspace_();
  zanspace.lpsol = 8;
  zanspace.maxtime = 1e6;
  zanspace.maxrows = 10;
  zanspace.maxnes = 10;
  zanspace.numint = 0;
  zanrowmngtstruct = ZanRowMngt{};
  (void)zaninitlpsolver_(kCols, lp.a, lp.ia, lp.ja, kRows + 1, lp.lr, lp.ur, lp.lb, lp.ub);
}

// The column with the largest value at the parent's optimum.
int largest(const Array1<double>& x) {
  int best = 1;
  for (int j = 2; j <= kCols; ++j)
    if (x(j) > x(best)) best = j;
  return best;
}

// The node: the parent's optimum, its basis stored, then the upper bound of the column with
// the largest value set to half that value (a branching bound that cuts the optimum off).
void BM_NodeResolve(benchmark::State& state) {
  const bool warm = state.range(0) == 1;
  Lp lp = makelp();
  double value = 0, total = 0, parent = 0;
  int runs = 0;
  Array1<double> x = reals(kCols);
  for (auto _ : state) {
    state.PauseTiming();
    fresh(lp);
    zanspace.baslen = zanlpbaslen_(kRows, kCols, 1);
    std::vector<double> rec(static_cast<std::size_t>(zanspace.baslen), 0.0);
    for (int j = 1; j <= kCols; ++j) lp.ub(j) = 10;
    parent += solve(lp, value, x);
    zanstorebase_(rec.data(), zanspace.baslen);
    const int j = largest(x);
    fresh(lp);  // a new slot: nothing of the parent's solve is left in Clp
    lp.ub(j) = x(j) / 2;
    if (warm) zanexpandbase_(rec.data());
    state.ResumeTiming();
    total += solve(lp, value, x);
    ++runs;
  }
  state.counters["iterations"] = total / runs;
  state.counters["parent_iterations"] = parent / runs;
  state.counters["objective"] = value;
}

BENCHMARK(BM_NodeResolve)->Arg(0)->Arg(1)->ArgName("warm");

}  // namespace

BENCHMARK_MAIN();
