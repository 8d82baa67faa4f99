// Saving and loading a page as a binary markup file (a local file), against zlib alone doing the
// same compressed blocks, at its best: one stream reset between blocks, and inflating with the
// room zlib's fast loop needs.
//
// Goals of this project:  binary load vs zlib alone, 10^5 elements   <= 1.2x
//                         binary save vs zlib alone                   <= 1.1x
//
// The page holds 4 authors of 25,000 elements each, 1,000,000 points in all (scale 10 = 10^5
// elements); scale 1 is a tenth of the elements, and scale 100 keeps the elements and carries ten
// times the points. Each of 5 to 10 timed rounds runs both sides back to back; "ratio" is the
// median file time over the median zlib time, "paired_ratio" the median of the rounds' own file
// time over zlib time. The load round ends with the page's teardown, as the zlib round ends with
// freeing the blocks it inflated (all held until then, as the page holds its points). Memory is
// counted in BM_LoadMemory, a run of its own: the timed runs count nothing. The peak of a page of
// 10^6 elements is measured by hand with bench_binary_peak under /usr/bin/time -v.
// VELLMARK_BENCH_TINY=1 uses 4 authors of 25 elements.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "../tests/support/AllocationHooks.h"
#include "../tests/support/ScratchFile.h"
#include "BinaryBenchPage.h"
#include "element/CRedElement.h"
#include "io/CRedIO.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "shared/EngineState.h"

// Allocation counting, switched on only around the load of BM_LoadMemory.
namespace {
bool g_Counting = false;
int64_t g_Current = 0;
int64_t g_Peak = 0;

void* Allocate(size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    if (g_Counting) {
        g_Current += int64_t(malloc_usable_size(p));
        g_Peak = std::max(g_Peak, g_Current);
    }
    return p;
}

void Release(void* p) {
    if (p != nullptr && g_Counting)
        g_Current -= int64_t(malloc_usable_size(p));
    std::free(p);
}
} // namespace

void* AllocationHook(size_t size) {
    return Allocate(size);
}
void ReleaseHook(void* p) noexcept {
    Release(p);
}

namespace {

using namespace bench_binary;
using Clock = std::chrono::steady_clock;

constexpr double kLoadGoal = 1.2;
constexpr double kSaveGoal = 1.1;

bool Tiny() {
    return std::getenv("VELLMARK_BENCH_TINY") != nullptr;
}

struct Shape {
    int elementsPerAuthor;
    int pointFactor; // points of each element are multiplied by this
};

Shape ShapeOf(int64_t scale) {
    const int full = Tiny() ? 25 : 25000;
    if (scale == 1)
        return {full / 10, 1};
    if (scale == 100)
        return {full, 10};
    return {full, 1};
}

int RoundsOf(int64_t scale) {
    return scale == 1 ? 10 : scale == 10 ? 7 : 5;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The point blocks of the page, and the same blocks as the writer stores them.
struct Blocks {
    std::vector<std::vector<Point3D>> raw;
    std::vector<std::vector<uint8_t>> packed; // empty: stored raw
};

struct Deflater {
    z_stream z = {};
    Deflater() {
        if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK)
            std::abort();
    }
    ~Deflater() { deflateEnd(&z); }
    // Compressed length, or 0 when the block does not fit in room bytes.
    uLong Pack(const void* raw, uLong size, Bytef* out, uLong room) {
        deflateReset(&z);
        z.next_in = static_cast<Bytef*>(const_cast<void*>(raw));
        z.avail_in = uInt(size);
        z.next_out = out;
        z.avail_out = uInt(room);
        return deflate(&z, Z_FINISH) == Z_STREAM_END ? z.total_out : 0;
    }
};

// Inflates with room past the block's end, so that zlib decodes in its fast loop (it takes that
// loop only while 258 bytes of room are left), then copies the block out: what the file reader
// does.
struct Inflater {
    static constexpr size_t kFastLoopRoom = 258;
    z_stream z = {};
    std::vector<uint8_t> scratch;
    Inflater() {
        if (inflateInit(&z) != Z_OK)
            std::abort();
    }
    ~Inflater() { inflateEnd(&z); }
    const uint8_t* Unpack(const std::vector<uint8_t>& in, size_t size) {
        if (scratch.size() < size + kFastLoopRoom)
            scratch.resize(size + kFastLoopRoom);
        inflateReset(&z);
        z.next_in = const_cast<Bytef*>(in.data());
        z.avail_in = uInt(in.size());
        z.next_out = scratch.data();
        z.avail_out = uInt(size + kFastLoopRoom);
        if (inflate(&z, Z_FINISH) != Z_STREAM_END || z.total_out != size)
            std::abort();
        return scratch.data();
    }
};

Blocks BlocksOf(const CRedFile& page) {
    Blocks b;
    for (int u = 0; u < page.m_UserCount; ++u) {
        const CRedUser* user = page.GetUser(u);
        for (int i = 0; i < user->GetElementCount(); ++i)
            b.raw.emplace_back(user->GetElement(i)->Points.begin(),
                               user->GetElement(i)->Points.end());
    }
    Deflater d;
    for (const auto& points : b.raw) {
        const uLong size = uLong(points.size() * sizeof(Point3D));
        std::vector<uint8_t> out(size + size / 10);
        const uLong length = d.Pack(points.data(), size, out.data(), uLong(out.size()));
        out.resize(length != 0 && length < size ? length : 0);
        b.packed.push_back(std::move(out));
    }
    return b;
}

double ZlibCompress(const Blocks& b) {
    const auto start = Clock::now();
    Deflater d;
    std::vector<Bytef> out;
    for (const auto& points : b.raw) {
        const uLong size = uLong(points.size() * sizeof(Point3D));
        if (out.size() < size + size / 10)
            out.resize(size + size / 10);
        benchmark::DoNotOptimize(d.Pack(points.data(), size, out.data(), uLong(out.size())));
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Inflates every block into a buffer of its own, held until all are done, then frees them.
double ZlibUncompress(const Blocks& b) {
    const auto start = Clock::now();
    {
        Inflater inflater;
        std::vector<std::vector<uint8_t>> held;
        held.reserve(b.raw.size());
        for (size_t i = 0; i < b.raw.size(); ++i) {
            const size_t size = b.raw[i].size() * sizeof(Point3D);
            const auto* raw = reinterpret_cast<const uint8_t*>(b.raw[i].data());
            const uint8_t* from = b.packed[i].empty() ? raw : inflater.Unpack(b.packed[i], size);
            benchmark::DoNotOptimize(held.emplace_back(from, from + size).data());
        }
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int64_t PointCount(const Blocks& b) {
    int64_t n = 0;
    for (const auto& p : b.raw)
        n += int64_t(p.size());
    return n;
}

// Both sides of one round ran back to back, so their ratio compares them on the machine as it was
// then: the median of those ratios shows whether the ratio of the medians, which can take its two
// figures from rounds far apart, was moved by the machine's speed drifting between rounds.
void Report(benchmark::State& state, const std::vector<double>& file,
            const std::vector<double>& zlib, int64_t points, double goal) {
    std::vector<double> ratios;
    for (size_t i = 0; i < file.size() && i < zlib.size(); ++i)
        ratios.push_back(zlib[i] > 0 ? file[i] / zlib[i] : 0.0);
    const double f = Median(file);
    const double z = Median(zlib);
    state.counters["file_ms"] = f * 1e3;
    state.counters["zlib_ms"] = z * 1e3;
    state.counters["ratio"] = z > 0 ? f / z : 0.0;
    state.counters["paired_ratio"] = Median(ratios);
    state.counters["goal"] = goal;
    state.counters["points"] = double(points);
}

// Odd rounds run the zlib side first, so that neither side always follows the other.
template <class Ours, class Theirs>
void TimeRound(size_t round, Ours ours, Theirs theirs, std::vector<double>& file,
               std::vector<double>& zlib) {
    if (round % 2 != 0)
        zlib.push_back(theirs());
    file.push_back(ours());
    if (round % 2 == 0)
        zlib.push_back(theirs());
}

void BM_Save(benchmark::State& state) {
    EngineState engine;
    const Shape shape = ShapeOf(state.range(0));
    auto page = MakePage(engine, shape.elementsPerAuthor, shape.pointFactor);
    const Blocks blocks = BlocksOf(*page);
    const ScratchFile saved("vm-bench-binary", "markup");
    const std::u16string wide = saved.WidePath();
    std::vector<double> file, zlib;
    for (auto _ : state) {
        const auto save = [&] {
            const auto start = Clock::now();
            SaveFile(engine, *page, wide);
            return std::chrono::duration<double>(Clock::now() - start).count();
        };
        TimeRound(
            file.size(), save, [&] { return ZlibCompress(blocks); }, file, zlib);
        state.SetIterationTime(file.back());
    }
    Report(state, file, zlib, PointCount(blocks), kSaveGoal);
}

struct SavedPage {
    ScratchFile file{"vm-bench-binary", "markup"};
    std::u16string wide = file.WidePath();
    Blocks blocks;
    SavedPage(EngineState& engine, const Shape& shape) {
        auto page = MakePage(engine, shape.elementsPerAuthor, shape.pointFactor);
        SaveFile(engine, *page, wide);
        blocks = BlocksOf(*page);
    }
};

void BM_Load(benchmark::State& state) {
    EngineState engine;
    const SavedPage saved(engine, ShapeOf(state.range(0)));
    std::vector<double> file, zlib;
    for (auto _ : state) {
        const auto load = [&] {
            const auto start = Clock::now();
            {
                auto page = LoadFile(engine, saved.wide);
                benchmark::DoNotOptimize(page.get());
            }
            return std::chrono::duration<double>(Clock::now() - start).count();
        };
        TimeRound(
            file.size(), load, [&] { return ZlibUncompress(saved.blocks); }, file, zlib);
        state.SetIterationTime(file.back());
    }
    Report(state, file, zlib, PointCount(saved.blocks), kLoadGoal);
}

// Peak allocation of one load against the point bytes it brings in; not timed.
void BM_LoadMemory(benchmark::State& state) {
    EngineState engine;
    const SavedPage saved(engine, ShapeOf(state.range(0)));
    int64_t peak = 0;
    int64_t elements = 0;
    for (auto _ : state) {
        g_Current = g_Peak = 0;
        g_Counting = true;
        auto page = LoadFile(engine, saved.wide);
        g_Counting = false;
        peak = g_Peak;
        elements = ElementCount(*page);
    }
    const double pointBytes = double(PointCount(saved.blocks)) * sizeof(Point3D);
    state.counters["peak_MB"] = double(peak) / 1048576.0;
    state.counters["points_MB"] = pointBytes / 1048576.0;
    state.counters["bytes_per_element_besides_points"] =
        (double(peak) - pointBytes) / double(std::max<int64_t>(1, elements));
}

BENCHMARK(BM_Save)->Arg(1)->Iterations(RoundsOf(1))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)
    ->Arg(10)
    ->Iterations(RoundsOf(10))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)
    ->Arg(100)
    ->Iterations(RoundsOf(100))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(1)->Iterations(RoundsOf(1))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)
    ->Arg(10)
    ->Iterations(RoundsOf(10))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)
    ->Arg(100)
    ->Iterations(RoundsOf(100))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMemory)->Arg(10)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
