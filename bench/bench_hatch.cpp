// The engine's own hatch lines over a 1,000-vertex polygon (a star whose points alternate
// between two radii, covering most of a 1920 by 1080 24-bit bitmap) at spacing 8: the sweep and
// crossings alone, the lines drawn by Direct2D as the polygon drawer hatches, and the same lines
// drawn with a GDI pen. VELLMARK_BENCH_TINY=1 shrinks the polygon and the bitmap.
#include <benchmark/benchmark.h>

#include "../tests/support/D2dFactory.h"
#include "../tests/support/GdiTestBitmap.h"
#include "BenchTiming.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/d2d/D2D1.h"
#include "platform/gdi/Gdi.h"
#include "platform/sys/Module.h"
#include "render/HatchFill.h"
#include "shared/Point3D.h"
#include "vellmark/CComPtr.h"

namespace {

struct Scene {
    int width = 1920;
    int height = 1080;
    int vertices = 1000;
    double spacing = 8.0;
    std::vector<Point3D> ring;
};

const Scene& TheScene() {
    static const Scene scene = [] {
        Scene s;
        const char* tiny = std::getenv("VELLMARK_BENCH_TINY");
        if (tiny != nullptr && std::strcmp(tiny, "1") == 0) {
            s.width = 96;
            s.height = 64;
            s.vertices = 40;
        }
        const double cx = s.width / 2.0, cy = s.height / 2.0;
        const double outer = s.height * 0.48, inner = s.height * 0.30;
        for (int i = 0; i < s.vertices; ++i) {
            const double a = 2.0 * kHatchPi * i / s.vertices;
            const double r = (i % 2 == 0) ? outer : inner;
            s.ring.push_back({cx + 1.7 * r * std::cos(a), cy + r * std::sin(a), 0.0});
        }
        s.ring.push_back(s.ring.front());
        return s;
    }();
    return scene;
}

// A 24-bit section selected into a memory context, white.
class Bitmap : public GdiTestBitmap {
public:
    Bitmap(int width, int height) : GdiTestBitmap(width, height, 24), m_Rect{0, 0, width, height} {
        Fill(RGB(255, 255, 255));
    }
    const RECT& Rect() const { return m_Rect; }

private:
    RECT m_Rect;
};

const double kAngles[] = {kHatchQuarterPi, 0.0, -kHatchHalfPi};

void BM_HatchSweepOnly(benchmark::State& state) {
    const Scene& s = TheScene();
    const double angle = kAngles[state.range(0)];
    for (auto _ : state) {
        // No host block: every line is swept and cut, nothing is sent.
        HRESULT hr = HatchPolygonDevice(nullptr, nullptr, s.ring.data(),
                                        static_cast<int>(s.ring.size()), angle, s.spacing, 0, 0);
        benchmark::DoNotOptimize(hr);
    }
}
BENCHMARK(BM_HatchSweepOnly)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Apply(MedianOfRuns);

void BM_HatchDirect2D(benchmark::State& state) {
    const Scene& s = TheScene();
    const double angle = kAngles[state.range(0)];
    Bitmap bitmap(s.width, s.height);
    CComPtr<ID2D1Factory> factory = LoadD2DFactory();
    CComPtr<ID2D1DCRenderTarget> target;
    const D2D1_RENDER_TARGET_PROPERTIES properties{
        D2D1_RENDER_TARGET_TYPE_DEFAULT,
        {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE},
        0.0f,
        0.0f,
        D2D1_RENDER_TARGET_USAGE_NONE,
        D2D1_FEATURE_LEVEL_DEFAULT};
    if (!factory || FAILED(factory->CreateDCRenderTarget(properties, &target)) ||
        FAILED(target->BindDC(bitmap.Dc(), &bitmap.Rect()))) {
        state.SkipWithError("no Direct2D render target");
        return;
    }
    CComPtr<ID2D1SolidColorBrush> brush;
    target->CreateSolidColorBrush(D2D1_COLOR_F{0.8f, 0.0f, 0.0f, 1.0f}, &brush);
    for (auto _ : state) {
        target->BeginDraw();
        HatchPolygonD2D(target, s.ring.data(), static_cast<int>(s.ring.size()), angle, s.spacing, 0,
                        0, brush);
        target->EndDraw();
    }
}
BENCHMARK(BM_HatchDirect2D)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Apply(MedianOfRuns);

void BM_HatchGdi(benchmark::State& state) {
    const Scene& s = TheScene();
    const double angle = kAngles[state.range(0)];
    Bitmap bitmap(s.width, s.height);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(200, 0, 0));
    HGDIOBJ old = SelectObject(bitmap.Dc(), pen);
    std::vector<POINT> points;
    for (const Point3D& p : s.ring)
        points.push_back({static_cast<LONG>(p.x), static_cast<LONG>(p.y)});
    for (auto _ : state) {
        HRESULT hr = HatchPolygonDCInt(bitmap.Dc(), points.data(), static_cast<int>(points.size()),
                                       angle, s.spacing, 0, 0);
        benchmark::DoNotOptimize(hr);
    }
    SelectObject(bitmap.Dc(), old);
    DeleteObject(pen);
}
BENCHMARK(BM_HatchGdi)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Apply(MedianOfRuns);

} // namespace

BENCHMARK_MAIN();
