// Triangulation of large rings: a noisy circle (few edges per beam) and a star of 16 points whose
// sides are cut into many short edges. Both keep the active edge table small, so the cost should
// grow as n log n (the sorting of heights and minima).
#include <benchmark/benchmark.h>

#include "BenchTiming.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "element/Triangulation.h"

namespace {

std::vector<ClipVertex> NoisyCircle(int n) {
    std::mt19937 rng(42);
    // Radial noise of a tenth of the spacing keeps the ring simple.
    std::uniform_real_distribution<double> noise(-0.1, 0.1);
    const double step = 2.0 * M_PI / n;
    std::vector<ClipVertex> ring;
    ring.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double r = 1000.0 * (1.0 + noise(rng) * step);
        ring.push_back({r * std::cos(i * step), r * std::sin(i * step)});
    }
    return ring;
}

std::vector<ClipVertex> SubdividedStar(int n) {
    constexpr int kPoints = 16;
    const int perSide = std::max(1, n / (2 * kPoints));
    std::vector<ClipVertex> corners;
    for (int i = 0; i < 2 * kPoints; ++i) {
        const double a = M_PI * i / kPoints + 0.013;
        const double r = i % 2 == 0 ? 1000.0 : 400.0;
        corners.push_back({r * std::cos(a), r * std::sin(a)});
    }
    std::vector<ClipVertex> ring;
    for (size_t i = 0; i < corners.size(); ++i) {
        const ClipVertex& p = corners[i];
        const ClipVertex& q = corners[(i + 1) % corners.size()];
        for (int k = 0; k < perSide; ++k) {
            const double t = static_cast<double>(k) / perSide;
            ring.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
        }
    }
    return ring;
}

template <std::vector<ClipVertex> (*Make)(int)> void BM_Triangulate(benchmark::State& state) {
    const std::vector<ClipVertex> ring = Make(static_cast<int>(state.range(0)));
    ClipPolygon polygon = MakeClipPolygon(ring.data(), static_cast<int>(ring.size()));
    int strips = 0;
    for (auto _ : state) {
        ClipTriStrips result;
        PolygonToTriStrips(polygon, result);
        strips = result.StripCount;
        benchmark::DoNotOptimize(result.Strips.get());
    }
    state.SetComplexityN(static_cast<benchmark::IterationCount>(ring.size()));
    state.counters["strips"] = strips;
}

void Register(const char* name, void (*fn)(benchmark::State&), bool tiny) {
    auto* b = benchmark::RegisterBenchmark(name, fn);
    if (tiny)
        b->Arg(64)->Arg(256);
    else
        b->Arg(1000)->Arg(10000)->Arg(100000);
    b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
    MedianOfRuns(b);
}

} // namespace

int main(int argc, char** argv) {
    const char* tinyEnv = std::getenv("VELLMARK_BENCH_TINY");
    const bool tiny = tinyEnv != nullptr && std::strcmp(tinyEnv, "1") == 0;
    Register("Triangulate/NoisyCircle", BM_Triangulate<NoisyCircle>, tiny);
    Register("Triangulate/SubdividedStar", BM_Triangulate<SubdividedStar>, tiny);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
