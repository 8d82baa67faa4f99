// Mouse input over large pages.
//
// Goals of this project:  one pointer move over a page of 10^5 elements (the note and link test
//                         over every author)                         < 1 ms on one core, no
//                                                                    allocation per move, linear
//                                                                    in the element count
//                         one drag step of a selected polyline of 10^4 points, with the restore
//                         of the view from the back buffer           reported (no goal)
//
// BM_HoverMove runs with 10^3, 10^4 and 10^5 elements (4 authors); "us_per_move" is the median
// time of one move, "allocs_per_move" what a move allocates. BM_DragPolyline drags a selected
// path of 10^4 points by steps of one pixel into a 1024 x 768 view. VELLMARK_BENCH_TINY=1 uses
// 100 elements and a path of 100 points.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "../tests/support/AllocationHooks.h"
#include "../tests/support/GdiTestBitmap.h"
#include "BenchTiming.h"
#include "element/CRedElement.h"
#include "element/MouseInput.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/gdi/Gdi.h"
#include "shared/EngineState.h"

namespace {
bool g_Counting = false;
int64_t g_Allocations = 0;
} // namespace

void* AllocationHook(size_t size) {
    if (g_Counting)
        ++g_Allocations;
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
void ReleaseHook(void* p) noexcept {
    std::free(p);
}

namespace {

using Clock = std::chrono::steady_clock;

bool Tiny() {
    return std::getenv("VELLMARK_BENCH_TINY") != nullptr;
}

// A 24-bit section in a memory context.
struct View {
    GdiTestBitmap bitmap;
    HDC dc = bitmap.Dc();
    View(int w, int h) : bitmap(w, h, 24) {}
};

// A page of 4 authors with boxes laid out on a grid; none is a note or a link, so every move
// tests every element.
std::unique_ptr<CRedFile> MakePage(EngineState& state, int elements) {
    auto page = std::make_unique<CRedFile>(&state);
    const int perAuthor = elements / 4;
    for (int a = 0; a < 4; ++a) {
        page->AddUser(u"Author");
        CRedUser* user = page->GetCurrentUser();
        for (int i = 0; i < perAuthor; ++i) {
            CRedElement* e = nullptr;
            user->NewElement(&e);
            e->Type = ELEMENT_SHAPE;
            const double x = (i % 300) * 10.0 + a;
            const double y = (i / 300) * 10.0;
            e->Box[0] = Point3D{x, y, 0};
            e->Box[1] = Point3D{x + 5, y + 5, 0};
            e->Extents[0] = e->Box[0];
            e->Extents[1] = e->Box[1];
        }
    }
    return page;
}

void BM_HoverMove(benchmark::State& bench) {
    const int elements = Tiny() ? 100 : int(bench.range(0));
    EngineState state;
    state.m_DrawType = 0;
    auto page = MakePage(state, elements);
    std::vector<double> times;
    int64_t allocations = 0;
    int64_t moves = 0;
    for (auto _ : bench) {
        Point3D point{7.5, 7.5, 0}; // between the boxes: nothing is hit
        g_Counting = true;
        const auto start = Clock::now();
        page->OnMouse(nullptr, -1, BUTTON_NONE, BUTTON_NONE, 1, point);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        g_Counting = false;
        bench.SetIterationTime(seconds);
        times.push_back(seconds);
        ++moves;
    }
    allocations = g_Allocations;
    g_Allocations = 0;
    bench.counters["us_per_move"] = MedianOf(times) * 1e6;
    bench.counters["allocs_per_move"] = moves > 0 ? double(allocations) / double(moves) : 0.0;
    bench.counters["elements"] = elements;
}

void BM_DragPolyline(benchmark::State& bench) {
    const int count = Tiny() ? 100 : 10000;
    EngineState state;
    state.m_ScreenWidth = 1024;
    state.m_ScreenHeight = 768;
    View back(1024, 768);
    View host(1024, 768);
    state.m_hMemDC = back.dc;
    auto page = std::make_unique<CRedFile>(&state);
    page->AddUser(u"Author");
    CRedUser* user = page->GetCurrentUser();
    CRedElement* path = nullptr;
    user->NewElement(&path);
    path->Type = ELEMENT_POLYLINE;
    path->SubType = POLYLINE_CLICKED;
    std::vector<Point3D> points;
    for (int i = 0; i < count; ++i)
        points.push_back(Point3D{double(i % 1000), double((i / 1000) * 50 + (i % 7)), 0});
    path->SetPoints(points);
    path->Box[0] = Point3D{0, 0, 0};
    path->Box[1] = Point3D{1000, 500, 0};
    path->Extents[0] = path->Box[0];
    path->Extents[1] = path->Box[1];
    path->Display().LabelAnchor = Point3D{500, 250, 0};
    user->SelectElement(path->Handle);
    // A press inside the frame starts the move.
    user->OnMouse(host.dc, -1, BUTTON_DOWN, BUTTON_NONE, Point3D{500, 250, 0});
    std::vector<double> times;
    double x = 500;
    for (auto _ : bench) {
        x += 1;
        const auto start = Clock::now();
        user->OnMouse(host.dc, -1, BUTTON_NONE, BUTTON_NONE, Point3D{x, 250, 0});
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        bench.SetIterationTime(seconds);
        times.push_back(seconds);
    }
    user->OnMouse(host.dc, -1, BUTTON_UP, BUTTON_NONE, Point3D{x, 250, 0});
    state.m_hMemDC = nullptr;
    bench.counters["ms_per_step"] = MedianOf(times) * 1e3;
    bench.counters["points"] = count;
    bench.counters["moved_by"] = path->Points[0].x; // the whole way of the drag
    bench.counters["element_bytes"] = double(sizeof(CRedElement));
}

} // namespace

BENCHMARK(BM_HoverMove)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragPolyline)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
