// The drawing stand-in against cairo alone: 10,000 filled polygons of 20 vertices into a
// 1920 by 1080 24-bit bitmap through Polygon, and the same paths filled by cairo into an image
// surface; then the same outlines as one-pixel R2_NOTXORPEN polylines against cairo strokes.
// Goals: GDI-rule polygon fills within 1.2 times cairo's time; the lines within 2 times. The
// "ratio" counters give the stand-in's median time over cairo's; every row printed is the
// median of several runs.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/Gdi.h"

#include "../tests/support/GdiTestBitmap.h"
#include "PolygonScene.h"

#include "BenchTiming.h"

namespace {

using Scene = PolygonScene<POINT>;

const Scene& TheScene() {
    static const Scene scene = MakePolygonScene<POINT>();
    return scene;
}

// A 24-bit section the size of the scene.
class GdiTarget : public GdiTestBitmap {
public:
    explicit GdiTarget(const Scene& s) : GdiTestBitmap(s.width, s.height, 24) {}
};

class CairoTarget {
public:
    explicit CairoTarget(const Scene& s)
        : m_Surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, s.width, s.height)),
          m_Cairo(cairo_create(m_Surface)) {
        cairo_set_antialias(m_Cairo, CAIRO_ANTIALIAS_NONE);
        cairo_set_line_width(m_Cairo, 1.0);
    }
    ~CairoTarget() {
        cairo_destroy(m_Cairo);
        cairo_surface_destroy(m_Surface);
    }
    cairo_t* Cairo() const { return m_Cairo; }

private:
    cairo_surface_t* m_Surface;
    cairo_t* m_Cairo;
};

void GdiFill(const Scene& s, HDC dc) {
    SelectObject(dc, GetStockObject(NULL_PEN));
    for (int p = 0; p < s.polygons; ++p) {
        HBRUSH brush = CreateSolidBrush(s.colors[static_cast<size_t>(p)]);
        HGDIOBJ old = SelectObject(dc, brush);
        Polygon(dc, &s.points[static_cast<size_t>(p) * Scene::kVertices], Scene::kVertices);
        SelectObject(dc, old);
        DeleteObject(brush);
    }
}

void CairoPath(const Scene& s, cairo_t* cr, int p, double offset) {
    const POINT* pts = &s.points[static_cast<size_t>(p) * Scene::kVertices];
    cairo_move_to(cr, pts[0].x + offset, pts[0].y + offset);
    for (int v = 1; v < Scene::kVertices; ++v) {
        cairo_line_to(cr, pts[v].x + offset, pts[v].y + offset);
    }
}

void CairoFill(const Scene& s, cairo_t* cr) {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    for (int p = 0; p < s.polygons; ++p) {
        const COLORREF c = s.colors[static_cast<size_t>(p)];
        cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
        CairoPath(s, cr, p, 0.0);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
}

void GdiXorLines(const Scene& s, HDC dc) {
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    SetROP2(dc, R2_NOTXORPEN);
    for (int p = 0; p < s.polygons; ++p) {
        Polyline(dc, &s.points[static_cast<size_t>(p) * Scene::kVertices], Scene::kVertices);
    }
    SetROP2(dc, R2_COPYPEN);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void CairoLines(const Scene& s, cairo_t* cr) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (int p = 0; p < s.polygons; ++p) {
        CairoPath(s, cr, p, 0.5);
        cairo_stroke(cr);
    }
}

constexpr double kFillGoal = 1.2;
constexpr double kLineGoal = 2.0;

void BM_GdiPolygonFill(benchmark::State& state) {
    const Scene& s = TheScene();
    GdiTarget target(s);
    for (auto _ : state) {
        GdiFill(s, target.Dc());
    }
    state.SetItemsProcessed(state.iterations() * s.polygons);
}
BENCHMARK(BM_GdiPolygonFill)->Unit(benchmark::kMillisecond)->Apply(MedianOfRuns);

void BM_CairoPolygonFill(benchmark::State& state) {
    const Scene& s = TheScene();
    CairoTarget target(s);
    for (auto _ : state) {
        CairoFill(s, target.Cairo());
    }
    state.SetItemsProcessed(state.iterations() * s.polygons);
}
BENCHMARK(BM_CairoPolygonFill)->Unit(benchmark::kMillisecond)->Apply(MedianOfRuns);

void BM_PolygonFillRatio(benchmark::State& state) {
    const Scene& s = TheScene();
    GdiTarget gdi(s);
    CairoTarget cairo(s);
    PairTimes times;
    for (auto _ : state) {
        const double ours = SecondsOf([&] { GdiFill(s, gdi.Dc()); });
        times.Add(ours, SecondsOf([&] { CairoFill(s, cairo.Cairo()); }));
    }
    times.Report(state, kFillGoal);
}
BENCHMARK(BM_PolygonFillRatio)->Unit(benchmark::kMillisecond)->Apply(MedianOfRuns);

void BM_XorLineRatio(benchmark::State& state) {
    const Scene& s = TheScene();
    GdiTarget gdi(s);
    CairoTarget cairo(s);
    PairTimes times;
    for (auto _ : state) {
        const double ours = SecondsOf([&] { GdiXorLines(s, gdi.Dc()); });
        times.Add(ours, SecondsOf([&] { CairoLines(s, cairo.Cairo()); }));
    }
    times.Report(state, kLineGoal);
}
BENCHMARK(BM_XorLineRatio)->Unit(benchmark::kMillisecond)->Apply(MedianOfRuns);

} // namespace

BENCHMARK_MAIN();
