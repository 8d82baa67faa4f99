// The Direct2D stand-in against cairo alone: 10,000 filled polygons of 20 vertices into a 1920 by
// 1080 24-bit bitmap, each through a path geometry, a solid brush and FillGeometry as the element
// drawer makes them, and the same paths filled antialiased by cairo into an image surface.
// Goal: within 1.2 times cairo's time. The "ratio" counter gives the stand-in's median time over
// cairo's; every row printed is the median of several runs. VELLMARK_BENCH_TINY=1 shrinks the
// scene.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/d2d/D2D1.h"
#include "platform/gdi/Gdi.h"
#include "platform/sys/Module.h"

#include "../tests/support/D2dFactory.h"
#include "../tests/support/GdiTestBitmap.h"
#include "BenchTiming.h"
#include "PolygonScene.h"

namespace {

using Scene = PolygonScene<D2D1_POINT_2F>;

const Scene& TheScene() {
    static const Scene scene = MakePolygonScene<D2D1_POINT_2F>();
    return scene;
}

// A 24-bit DIB section in a memory context with a Direct2D target bound to all of it.
class D2dTarget {
public:
    explicit D2dTarget(const Scene& s) : m_Bitmap(s.width, s.height, 24) {
        const RECT all{0, 0, s.width, s.height};
        if (m_Factory == nullptr ||
            FAILED(m_Factory->CreateDCRenderTarget(GdiTargetProperties(), &m_Target.p)) ||
            FAILED(m_Target->BindDC(m_Bitmap.Dc(), &all))) {
            std::abort();
        }
    }

    void Draw(const Scene& s) {
        m_Target->BeginDraw();
        for (int p = 0; p < s.polygons; ++p) {
            const D2D1_POINT_2F* ring = &s.points[size_t(p) * Scene::kVertices];
            ID2D1PathGeometry* path = nullptr;
            m_Factory->CreatePathGeometry(&path);
            ID2D1GeometrySink* sink = nullptr;
            path->Open(&sink);
            sink->BeginFigure(ring[0], D2D1_FIGURE_BEGIN_FILLED);
            sink->AddLines(ring + 1, Scene::kVertices - 1);
            sink->EndFigure(D2D1_FIGURE_END_CLOSED);
            sink->Close();
            sink->Release();
            const COLORREF c = s.colors[size_t(p)];
            ID2D1SolidColorBrush* brush = nullptr;
            m_Target->CreateSolidColorBrush(D2D1_COLOR_F{GetRValue(c) / 255.0f,
                                                         GetGValue(c) / 255.0f,
                                                         GetBValue(c) / 255.0f, 1.0f},
                                            &brush);
            m_Target->FillGeometry(path, brush);
            brush->Release();
            path->Release();
        }
        if (FAILED(m_Target->EndDraw())) {
            std::abort();
        }
    }

private:
    GdiTestBitmap m_Bitmap;
    CComPtr<ID2D1Factory> m_Factory = LoadD2DFactory();
    CComPtr<ID2D1DCRenderTarget> m_Target;
};

class CairoTarget {
public:
    explicit CairoTarget(const Scene& s)
        : m_Surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, s.width, s.height)),
          m_Cairo(cairo_create(m_Surface)) {
        cairo_set_fill_rule(m_Cairo, CAIRO_FILL_RULE_EVEN_ODD);
    }
    ~CairoTarget() {
        cairo_destroy(m_Cairo);
        cairo_surface_destroy(m_Surface);
    }

    void Draw(const Scene& s) {
        for (int p = 0; p < s.polygons; ++p) {
            const D2D1_POINT_2F* ring = &s.points[size_t(p) * Scene::kVertices];
            cairo_move_to(m_Cairo, ring[0].x, ring[0].y);
            for (int v = 1; v < Scene::kVertices; ++v) {
                cairo_line_to(m_Cairo, ring[v].x, ring[v].y);
            }
            cairo_close_path(m_Cairo);
            const COLORREF c = s.colors[size_t(p)];
            cairo_set_source_rgb(m_Cairo, GetRValue(c) / 255.0, GetGValue(c) / 255.0,
                                 GetBValue(c) / 255.0);
            cairo_fill(m_Cairo);
        }
        cairo_surface_flush(m_Surface);
    }

private:
    cairo_surface_t* m_Surface;
    cairo_t* m_Cairo;
};

constexpr double kGoal = 1.2;

template <class Target> double DrawSeconds(Target& target) {
    return SecondsOf([&] { target.Draw(TheScene()); });
}

void BM_D2dFillPolygons(benchmark::State& state) {
    D2dTarget target(TheScene());
    for (auto _ : state) {
        state.SetIterationTime(DrawSeconds(target));
    }
}
BENCHMARK(BM_D2dFillPolygons)->UseManualTime()->Unit(benchmark::kMillisecond)->Apply(MedianOfRuns);

void BM_CairoFillPolygons(benchmark::State& state) {
    CairoTarget target(TheScene());
    for (auto _ : state) {
        state.SetIterationTime(DrawSeconds(target));
    }
}
BENCHMARK(BM_CairoFillPolygons)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(MedianOfRuns);

// Both in turn within one iteration; "ratio" is the stand-in's median time over cairo's.
void BM_D2dOverCairo(benchmark::State& state) {
    D2dTarget ours(TheScene());
    CairoTarget theirs(TheScene());
    PairTimes times;
    for (auto _ : state) {
        const double oursSeconds = DrawSeconds(ours);
        times.Add(oursSeconds, DrawSeconds(theirs));
    }
    times.Report(state, kGoal);
}
BENCHMARK(BM_D2dOverCairo)->Unit(benchmark::kMillisecond)->Apply(MedianOfRuns);

} // namespace

BENCHMARK_MAIN();
