// Playing a metafile of 10,000 drawing records (boxes, ellipses, polygons, polylines and lines,
// with a pen or brush change every 100 figures) against making the same calls directly on a
// 1920 by 1080 24-bit bitmap. The "ratio" counter gives playing time over direct time (goal:
// within 1.5).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/Emf.h"
#include "platform/gdi/Gdi.h"

#include "BenchTiming.h"

namespace {

struct Scene {
    int width = 1920;
    int height = 1080;
    int figures = 10000;
    std::vector<int> values; // random numbers, 8 per figure
};

const Scene& TheScene() {
    static const Scene scene = [] {
        Scene s;
        const char* tiny = std::getenv("VELLMARK_BENCH_TINY");
        if (tiny != nullptr && std::strcmp(tiny, "1") == 0) {
            s.width = 64;
            s.height = 48;
            s.figures = 20;
        }
        uint32_t seed = 777;
        for (int i = 0; i < s.figures * 8; ++i) {
            seed = seed * 1664525u + 1013904223u;
            s.values.push_back(static_cast<int>(seed >> 8));
        }
        return s;
    }();
    return scene;
}

void Draw(const Scene& s, HDC dc) {
    // A frame over the whole picture, so that the metafile's bounds are the bitmap.
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Rectangle(dc, 0, 0, s.width, s.height);
    for (int f = 0; f < s.figures; ++f) {
        const int* v = &s.values[static_cast<size_t>(f) * 8];
        const int x = v[0] % s.width;
        const int y = v[1] % s.height;
        const int w = 4 + v[2] % (s.width / 20 + 1);
        const int h = 4 + v[3] % (s.height / 20 + 1);
        if (f % 100 == 99) {
            HPEN nextPen =
                CreatePen(PS_SOLID, 1 + v[4] % 3, static_cast<COLORREF>(v[5] & 0xFFFFFF));
            HBRUSH nextBrush = CreateSolidBrush(static_cast<COLORREF>(v[6] & 0xFFFFFF));
            SelectObject(dc, nextPen);
            SelectObject(dc, nextBrush);
            DeleteObject(pen);
            DeleteObject(brush);
            pen = nextPen;
            brush = nextBrush;
        }
        switch (f % 5) {
        case 0:
            Rectangle(dc, x, y, x + w, y + h);
            break;
        case 1:
            Ellipse(dc, x, y, x + w, y + h);
            break;
        case 2: {
            const POINT tri[] = {{x, y}, {x + w, y + h / 2}, {x, y + h}};
            Polygon(dc, tri, 3);
            break;
        }
        case 3: {
            const POINT zig[] = {{x, y}, {x + w / 3, y + h}, {x + 2 * w / 3, y}, {x + w, y + h}};
            Polyline(dc, zig, 4);
            break;
        }
        default:
            MoveToEx(dc, x, y, nullptr);
            LineTo(dc, x + w, y + h);
            break;
        }
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

class Bitmap {
public:
    explicit Bitmap(const Scene& s) {
        BITMAPINFO info{};
        info.bmiHeader = {40, s.width, s.height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        m_Dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        m_Bitmap = CreateDIBSection(m_Dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_Old = SelectObject(m_Dc, m_Bitmap);
    }
    ~Bitmap() {
        SelectObject(m_Dc, m_Old);
        DeleteDC(m_Dc);
        DeleteObject(m_Bitmap);
    }
    HDC Dc() const { return m_Dc; }

private:
    HDC m_Dc;
    HBITMAP m_Bitmap;
    HGDIOBJ m_Old;
};

HENHMETAFILE Recorded(const Scene& s) {
    HDC meta = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    Draw(s, meta);
    return CloseEnhMetaFile(meta);
}

void BM_DirectCalls(benchmark::State& state) {
    const Scene& s = TheScene();
    Bitmap target(s);
    for (auto _ : state) {
        Draw(s, target.Dc());
    }
    state.SetItemsProcessed(state.iterations() * s.figures);
}
BENCHMARK(BM_DirectCalls)->Unit(benchmark::kMillisecond);

void BM_PlayMetafile(benchmark::State& state) {
    const Scene& s = TheScene();
    Bitmap target(s);
    HENHMETAFILE emf = Recorded(s);
    const RECT into{0, 0, s.width - 1, s.height - 1};
    for (auto _ : state) {
        PlayEnhMetaFile(target.Dc(), emf, &into);
    }
    state.SetItemsProcessed(state.iterations() * s.figures);
    DeleteEnhMetaFile(emf);
}
BENCHMARK(BM_PlayMetafile)->Unit(benchmark::kMillisecond);

void BM_PlayRatio(benchmark::State& state) {
    const Scene& s = TheScene();
    Bitmap direct(s);
    Bitmap played(s);
    HENHMETAFILE emf = Recorded(s);
    const RECT into{0, 0, s.width - 1, s.height - 1};
    double directSeconds = 0.0;
    double playSeconds = 0.0;
    for (auto _ : state) {
        directSeconds += SecondsOf([&] { Draw(s, direct.Dc()); });
        playSeconds += SecondsOf([&] { PlayEnhMetaFile(played.Dc(), emf, &into); });
    }
    state.counters["ratio"] = directSeconds > 0.0 ? playSeconds / directSeconds : 0.0;
    DeleteEnhMetaFile(emf);
}
BENCHMARK(BM_PlayRatio)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
