// Playing a metafile of 10,000 drawing records (boxes, ellipses, polygons, polylines and lines,
// with a pen or brush change every 100 figures) against making the same calls directly on a
// 1920 by 1080 24-bit bitmap. The "ratio" counter gives the median playing time over the median
// direct time (goal: at most 1.2). Also the worst single figure a picture may hold: a polygon of as
// many points as the player takes, crossing itself at every edge (goal: well under a second).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/Emf.h"
#include "platform/gdi/Gdi.h"

#include "../tests/support/GdiTestBitmap.h"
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

// A 24-bit section the size of the scene.
class Bitmap : public GdiTestBitmap {
public:
    explicit Bitmap(const Scene& s) : GdiTestBitmap(s.width, s.height, 24) {}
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
BENCHMARK(BM_DirectCalls)->Unit(benchmark::kMillisecond)->Apply(MedianOfRuns);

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
BENCHMARK(BM_PlayMetafile)->Unit(benchmark::kMillisecond)->Apply(MedianOfRuns);

void BM_PlayRatio(benchmark::State& state) {
    const Scene& s = TheScene();
    Bitmap direct(s);
    Bitmap played(s);
    HENHMETAFILE emf = Recorded(s);
    const RECT into{0, 0, s.width - 1, s.height - 1};
    PairTimes times;
    for (auto _ : state) {
        const double directSeconds = SecondsOf([&] { Draw(s, direct.Dc()); });
        times.Add(SecondsOf([&] { PlayEnhMetaFile(played.Dc(), emf, &into); }), directSeconds);
    }
    times.Report(state, 1.2);
    DeleteEnhMetaFile(emf);
}
BENCHMARK(BM_PlayRatio)->Unit(benchmark::kMillisecond)->Apply(MedianOfRuns);

// One POLYGON16 record of `points` points zigzagging across the picture, in a file of its own.
std::vector<BYTE> SelfCrossingPolygon(const Scene& s, uint32_t points) {
    std::vector<DWORD> words = {EMR_CREATEBRUSHINDIRECT,
                                24,
                                1,
                                BS_SOLID,
                                0xFF0000,
                                0,
                                EMR_SELECTOBJECT,
                                12,
                                1,
                                EMR_POLYGON16,
                                28 + points * 4,
                                0,
                                0,
                                0,
                                0,
                                points};
    for (uint32_t i = 0; i < points; ++i) {
        const DWORD x = i % 2 == 0 ? 0 : static_cast<DWORD>(s.width - 1);
        const DWORD y = (i * 7919u) % static_cast<DWORD>(s.height);
        words.push_back(x | (y << 16));
    }
    for (DWORD v : {DWORD{EMR_EOF}, DWORD{20}, DWORD{0}, DWORD{16}, DWORD{20}}) {
        words.push_back(v);
    }
    ENHMETAHEADER h{};
    h.iType = EMR_HEADER;
    h.nSize = 88;
    h.rclBounds = RECTL{0, 0, s.width - 1, s.height - 1};
    h.rclFrame = RECTL{0, 0, s.width * 10, s.height * 10};
    h.dSignature = ENHMETA_SIGNATURE;
    h.nVersion = 0x10000;
    h.nBytes = static_cast<DWORD>(88 + words.size() * 4);
    h.nRecords = 5;
    h.nHandles = 2;
    h.szlDevice = SIZE{1000, 1000};
    h.szlMillimeters = SIZE{100, 100};
    std::vector<BYTE> file(h.nBytes);
    std::memcpy(file.data(), &h, 88);
    std::memcpy(file.data() + 88, words.data(), words.size() * 4);
    return file;
}

// Many of the largest polygons: the picture's bound on device work refuses the rest.
void BM_PlayManySelfCrossingPolygons(benchmark::State& state) {
    const Scene& s = TheScene();
    Bitmap target(s);
    const std::vector<BYTE> one = SelfCrossingPolygon(s, 16384);
    // The records between the header and EMR_EOF, repeated.
    const std::vector<BYTE> records(one.begin() + 88, one.end() - 20);
    std::vector<BYTE> file(one.begin(), one.begin() + 88);
    for (int i = 0; i < 20; ++i) {
        file.insert(file.end(), records.begin(), records.end());
    }
    file.insert(file.end(), one.end() - 20, one.end());
    const DWORD bytes = static_cast<DWORD>(file.size());
    std::memcpy(file.data() + 48, &bytes, 4);
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(file.size()), file.data());
    const RECT into{0, 0, s.width, s.height};
    for (auto _ : state) {
        PlayEnhMetaFile(target.Dc(), emf, &into);
    }
    DeleteEnhMetaFile(emf);
}
BENCHMARK(BM_PlayManySelfCrossingPolygons)->Unit(benchmark::kMillisecond);

void BM_PlayLargestSelfCrossingPolygon(benchmark::State& state) {
    const Scene& s = TheScene();
    Bitmap target(s);
    const uint32_t points = static_cast<uint32_t>(state.range(0));
    const std::vector<BYTE> file = SelfCrossingPolygon(s, points);
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(file.size()), file.data());
    const RECT into{0, 0, s.width, s.height};
    for (auto _ : state) {
        PlayEnhMetaFile(target.Dc(), emf, &into);
    }
    DeleteEnhMetaFile(emf);
}
// The largest the player takes, and a size it refuses.
BENCHMARK(BM_PlayLargestSelfCrossingPolygon)
    ->Arg(16384)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
