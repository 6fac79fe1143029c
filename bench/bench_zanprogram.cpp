// Value plus gradient of a compiled row: the cost grows linearly with the row's program, and a
// row of 1,000 bilinear terms evaluates with its gradient at least a million times a second.
#include <benchmark/benchmark.h>

#include <vector>

#include "fop_fixture.h"
#include "frontend/zanprogram.h"
#include "frontend/zantree.h"

namespace {

constexpr int kVars = 200;

/// Sum of `terms` products x(a)·x(b) over kVars variables.
foptest::ExprP bilinearrow(int terms) {
  foptest::ExprP sum;
  for (int k = 0; k < terms; ++k) {
    const int a = 1 + k % kVars, b = 1 + (7 * k + 3) % kVars;
    foptest::ExprP term = foptest::bin('*', foptest::var(a), foptest::var(b));
    sum = sum ? foptest::bin('+', std::move(sum), std::move(term)) : std::move(term);
  }
  return sum;
}

/// Sum of `terms` products exp(x(a))·x(b): factors that are not loads, so the row runs as a
/// sum of products and a gradient program of its own.
foptest::ExprP exprow(int terms) {
  foptest::ExprP sum;
  for (int k = 0; k < terms; ++k) {
    const int a = 1 + k % kVars, b = 1 + (7 * k + 3) % kVars;
    foptest::ExprP term = foptest::bin('*', foptest::un('e', foptest::var(a)), foptest::var(b));
    sum = sum ? foptest::bin('+', std::move(sum), std::move(term)) : std::move(term);
  }
  return sum;
}

/// The row as program 1, its execution form made ahead of the timing.
foptest::Built installrow(int terms, foptest::ExprP (*row)(int) = bilinearrow) {
  foptest::Built b = foptest::build(*row(terms));
  foptest::simplify(b, kVars);
  zanprogramsallocate(1);
  foptest::accumulator(kVars);
  foptest::install(1, b);
  zanprogramsfuse(1, 1);
  return b;
}

void counters(benchmark::State& state, const foptest::Built& b) {
  const zanfusedprogram* fp = zanfusedof(1);
  state.counters["ops"] = static_cast<double>(b.fop.size() + b.gop.size());
  state.counters["fused"] = fp != nullptr ? static_cast<double>(fp->xf.size() + fp->xg.size()) : 0;
  state.counters["halves"] =
      fp != nullptr ? foptest::countop(fp->xf, zanopcode::kSumHalves) : 0;
  state.SetItemsProcessed(state.iterations());
  state.SetComplexityN(static_cast<benchmark::IterationCount>(b.fop.size() + b.gop.size()));
  zanprogramsfree();
  zantreefreeadjoints();
}

void valueandgradient(benchmark::State& state, foptest::ExprP (*row)(int)) {
  const foptest::Built b = installrow(static_cast<int>(state.range(0)), row);
  std::vector<double> x(kVars), g(kVars);
  std::vector<int> idx(kVars);
  for (int j = 0; j < kVars; ++j) {
    x[static_cast<std::size_t>(j)] = 0.5 + 0.01 * j;
    idx[static_cast<std::size_t>(j)] = j + 1;
  }
  for (auto _ : state) {
    double f = zanevaluatefg(1, x.data(), kVars, g.data(), idx.data());
    benchmark::DoNotOptimize(f);
    benchmark::ClobberMemory();
  }
  counters(state, b);
}
void BM_ValueAndGradient(benchmark::State& state) { valueandgradient(state, bilinearrow); }
BENCHMARK(BM_ValueAndGradient)->RangeMultiplier(10)->Range(10, 10000)->Complexity(benchmark::oN);
void BM_ValueAndGradientExp(benchmark::State& state) { valueandgradient(state, exprow); }
BENCHMARK(BM_ValueAndGradientExp)->RangeMultiplier(10)->Range(10, 10000)->Complexity(benchmark::oN);

void BM_Value(benchmark::State& state) {
  const foptest::Built b = installrow(static_cast<int>(state.range(0)));
  std::vector<double> x(kVars);
  for (int j = 0; j < kVars; ++j) x[static_cast<std::size_t>(j)] = 0.5 + 0.01 * j;
  for (auto _ : state) {
    double f = zanevaluatef(1, x.data());
    benchmark::DoNotOptimize(f);
    benchmark::ClobberMemory();
  }
  counters(state, b);
}
BENCHMARK(BM_Value)->RangeMultiplier(10)->Range(10, 10000)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
