// Saving and loading a page as a binary markup file (a local file), against zlib alone
// compressing and uncompressing the same point blocks. The page holds 4 authors of 25,000
// elements each with 1,000,000 points in all (scale 10 = 1); scale 1 is a tenth of the elements,
// and scale 100 keeps the elements and carries ten times the points (an element record holds
// ~16 KB of fixed fields, so ten times the elements would not fit in memory). Counters: "ratio"
// is file time over zlib time; the load also reports its peak allocation against the size of the
// elements in memory. VELLMARK_BENCH_TINY=1 uses 4 authors of 25 elements.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "element/CRedElement.h"
#include "io/CRedIO.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "shared/EngineState.h"

// Allocation counting for the peak memory of a load.
namespace {
std::atomic<int64_t> g_Current{0};
std::atomic<int64_t> g_Peak{0};

void* Allocate(size_t size) {
    void* p = std::malloc(size + 16);
    if (p == nullptr)
        throw std::bad_alloc();
    *static_cast<size_t*>(p) = size;
    const int64_t now = g_Current += int64_t(size);
    int64_t peak = g_Peak.load();
    while (now > peak && !g_Peak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(p) + 16;
}

void Release(void* p) {
    if (p == nullptr)
        return;
    void* base = static_cast<char*>(p) - 16;
    g_Current -= int64_t(*static_cast<size_t*>(base));
    std::free(base);
}
} // namespace

void* operator new(size_t size) {
    return Allocate(size);
}
void* operator new[](size_t size) {
    return Allocate(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, size_t) noexcept {
    Release(p);
}

namespace {

using Clock = std::chrono::steady_clock;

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

// Mixed kinds; their point counts average 10 per element.
struct Kind {
    int16_t type;
    int16_t subType;
    int points;
};
constexpr Kind kKinds[] = {{ELEMENT_FREEHAND, 0, 30},
                           {ELEMENT_POLYLINE, POLYLINE_CLICKED, 12},
                           {ELEMENT_LINE, LINE_DIMENSION_ALIGNED, 2},
                           {ELEMENT_TEXT, TEXT_BOX, 2},
                           {ELEMENT_SHAPE, SHAPE_RECTANGLE, 4}};

std::unique_ptr<CRedFile> MakePage(EngineState& engine, const Shape& shape) {
    auto page = std::make_unique<CRedFile>(&engine);
    page->m_DirectionX = 1;
    page->m_DirectionY = 1;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 8) & 0xFFFF) / 65536.0;
    };
    const char16_t* names[] = {u"Ann", u"Bob", u"Cid", u"Dee"};
    for (const char16_t* name : names) {
        page->AddUser(name);
        CRedUser* user = page->GetCurrentUser();
        for (int i = 0; i < shape.elementsPerAuthor; ++i) {
            CRedElement* e = nullptr;
            if (!user->NewElement(&e))
                std::abort();
            const Kind& kind = kKinds[size_t(i) % std::size(kKinds)];
            e->Type = kind.type;
            e->SubType = kind.subType;
            std::vector<Point3D> points(size_t(kind.points * shape.pointFactor));
            Point3D at{next() * 5000.0, next() * 5000.0, 0.0};
            for (Point3D& p : points) {
                at.x += next() * 4.0 - 2.0;
                at.y += next() * 4.0 - 2.0;
                p = at;
            }
            e->SetPoints(points);
            e->Box[0] = points.front();
            e->Box[1] = points.back();
            if (kind.type == ELEMENT_TEXT || kind.type == ELEMENT_LINE)
                e->SetText(u"12.50 m", true);
        }
    }
    return page;
}

std::string TempPath() {
    char name[] = "/tmp/vm-bench-binary-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        std::abort();
    close(fd);
    return name;
}

void SaveFile(EngineState& engine, CRedFile& page, const std::u16string& path) {
    CRedIO io(&engine);
    if (!io.OpenWrite(path.c_str()))
        std::abort();
    page.WriteMarkupHeader(&io, FALSE, page.m_UserCount);
    for (int i = 0; i < page.m_UserCount; ++i)
        page.GetUser(i)->WriteUserBlock(&io);
    page.WriteMarkupTrailer(&io);
    io.Close();
    if (engine.m_LastError != 0)
        std::abort();
}

std::unique_ptr<CRedFile> LoadFile(EngineState& engine, const std::u16string& path) {
    auto page = std::make_unique<CRedFile>(&engine);
    page->m_DirectionX = 1;
    page->m_DirectionY = 1;
    CRedIO io(&engine);
    if (!io.OpenRead(path.c_str()) || !page->LoadMarkupFile(path.c_str(), &io, FALSE) ||
        engine.m_LastError != 0)
        std::abort();
    io.Close();
    return page;
}

// The point blocks of the page, and the same blocks as the writer stores them.
struct Blocks {
    std::vector<std::vector<Point3D>> raw;
    std::vector<std::vector<uint8_t>> packed; // empty: stored raw
};

Blocks BlocksOf(const CRedFile& page) {
    Blocks b;
    for (int u = 0; u < page.m_UserCount; ++u) {
        const CRedUser* user = page.GetUser(u);
        for (int i = 0; i < user->GetElementCount(); ++i)
            b.raw.push_back(user->GetElement(i)->Points);
    }
    for (const auto& points : b.raw) {
        const uLong size = uLong(points.size() * sizeof(Point3D));
        uLongf length = size + size / 10;
        std::vector<uint8_t> out(length);
        if (compress(out.data(), &length, reinterpret_cast<const Bytef*>(points.data()), size) ==
                Z_OK &&
            length < size)
            out.resize(length);
        else
            out.clear();
        b.packed.push_back(std::move(out));
    }
    return b;
}

double ZlibCompress(const Blocks& b) {
    const auto start = Clock::now();
    for (const auto& points : b.raw) {
        const uLong size = uLong(points.size() * sizeof(Point3D));
        uLongf length = size + size / 10;
        std::unique_ptr<Bytef[]> out(new Bytef[length]);
        compress(out.get(), &length, reinterpret_cast<const Bytef*>(points.data()), size);
        benchmark::DoNotOptimize(out.get());
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double ZlibUncompress(const Blocks& b) {
    const auto start = Clock::now();
    for (size_t i = 0; i < b.raw.size(); ++i) {
        std::vector<Point3D> out(b.raw[i].size());
        uLongf length = uLongf(out.size() * sizeof(Point3D));
        if (b.packed[i].empty())
            std::memcpy(out.data(), b.raw[i].data(), length);
        else
            uncompress(reinterpret_cast<Bytef*>(out.data()), &length, b.packed[i].data(),
                       uLong(b.packed[i].size()));
        benchmark::DoNotOptimize(out.data());
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int64_t ElementBytes(const CRedFile& page) {
    int64_t total = 0;
    for (int u = 0; u < page.m_UserCount; ++u) {
        const CRedUser* user = page.GetUser(u);
        for (int i = 0; i < user->GetElementCount(); ++i) {
            const CRedElement* e = user->GetElement(i);
            total += int64_t(sizeof(CRedElement) + e->Points.capacity() * sizeof(Point3D) +
                             e->Text.capacity() * sizeof(char16_t) + e->Data.capacity());
        }
    }
    return total;
}

void Report(benchmark::State& state, double fileSeconds, double zlibSeconds, int64_t points) {
    const double n = double(std::max<int64_t>(1, int64_t(state.iterations())));
    fileSeconds /= n;
    zlibSeconds /= n;
    state.counters["file_ms"] = fileSeconds * 1e3;
    state.counters["zlib_ms"] = zlibSeconds * 1e3;
    state.counters["ratio"] = fileSeconds / zlibSeconds;
    state.counters["points"] = double(points);
}

int64_t PointCount(const Blocks& b) {
    int64_t n = 0;
    for (const auto& p : b.raw)
        n += int64_t(p.size());
    return n;
}

void BM_Save(benchmark::State& state) {
    EngineState engine;
    const Shape shape = ShapeOf(state.range(0));
    auto page = MakePage(engine, shape);
    const Blocks blocks = BlocksOf(*page);
    const std::string path = TempPath();
    const std::u16string wide(path.begin(), path.end());
    double fileSeconds = 0;
    double zlibSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        SaveFile(engine, *page, wide);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        fileSeconds += seconds;
        zlibSeconds += ZlibCompress(blocks);
    }
    Report(state, fileSeconds, zlibSeconds, PointCount(blocks));
    std::remove(path.c_str());
}

void BM_Load(benchmark::State& state) {
    EngineState engine;
    const Shape shape = ShapeOf(state.range(0));
    const std::string path = TempPath();
    const std::u16string wide(path.begin(), path.end());
    Blocks blocks;
    {
        auto page = MakePage(engine, shape);
        SaveFile(engine, *page, wide);
        blocks = BlocksOf(*page);
    }
    double fileSeconds = 0;
    double zlibSeconds = 0;
    int64_t peak = 0;
    int64_t elements = 0;
    for (auto _ : state) {
        const int64_t before = g_Current.load();
        g_Peak = before;
        const auto start = Clock::now();
        auto page = LoadFile(engine, wide);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        fileSeconds += seconds;
        peak = g_Peak.load() - before;
        elements = ElementBytes(*page);
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
        zlibSeconds += ZlibUncompress(blocks);
    }
    // The share of the load that is the making of the elements themselves (each holds ~16 KB of
    // fixed fields that construction clears), measured on an empty page of as many elements.
    double makeSeconds = 0;
    {
        const auto start = Clock::now();
        auto empty = std::make_unique<CRedFile>(&engine);
        for (int a = 0; a < 4; ++a) {
            empty->AddUser(u"");
            for (int i = 0; i < shape.elementsPerAuthor; ++i)
                empty->GetCurrentUser()->NewElement();
        }
        makeSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double perLoad = fileSeconds / double(std::max<int64_t>(1, int64_t(state.iterations())));
    const double perZlib = zlibSeconds / double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.counters["make_elements_ms"] = makeSeconds * 1e3;
    state.counters["ratio_reading_only"] = std::max(0.0, perLoad - makeSeconds) / perZlib;
    Report(state, fileSeconds, zlibSeconds, PointCount(blocks));
    state.counters["peak_MB"] = double(peak) / 1048576.0;
    state.counters["elements_MB"] = double(elements) / 1048576.0;
    state.counters["peak_per_element_bytes"] = double(peak) / double(elements);
    std::remove(path.c_str());
}

BENCHMARK(BM_Save)->Arg(1)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(1)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
