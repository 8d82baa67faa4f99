#include <benchmark/benchmark.h>

#include "vellmark/ComTypes.h"

static void BM_GuidCompare(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(IID_IDispatch == IID_IUnknown);
}
BENCHMARK(BM_GuidCompare);
BENCHMARK_MAIN();
