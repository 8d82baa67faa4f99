// A host's repaint through the interface: OnDraw of a page of mixed elements (polylines,
// polygons, boxes, ellipses, arrows, markers, check marks, texts) into the engine's 1920 by 1080
// page bitmap, with GDI and through Direct2D, against cairo drawing the same outlines directly
// into an image surface of that size. The sizes 1,000, 10,000 and 100,000 show how the cost
// grows (goal: linearly, so the time per element stays flat); the zoomed rows show a view of 1%
// of the page, which should cost about 1% of the full repaint plus the walk over the elements.
// The "ratio" counters give the engine's median time over cairo's (or, for the zoomed rows, the
// zoomed repaint's over the full one's); every row printed is the median of several runs.
// VELLMARK_BENCH_TINY=1 makes the pages a hundred times smaller.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "element/CRedElement.h"
#include "engine/CKvRed.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/atl/CComBSTR.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"

#include "../tests/support/FakeDispatch.h"
#include "BenchTiming.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr const char16_t* kDrawing = u"bench.dwg";
// The zoomed view shows a tenth of each side: 1% of the page.
constexpr double kZoom = 10.0;

bool IsTiny() {
    return std::getenv("VELLMARK_BENCH_TINY") != nullptr;
}

int64_t ElementsOf(int64_t count) {
    return IsTiny() ? std::max<int64_t>(count / 100, 1) : count;
}

// Page units are device pixels at scale 1; a zoomed view shows the middle of the page.
class ViewTransform final : public FakeDispatch<IPageTransform> {
public:
    ViewTransform() : FakeDispatch(IID_IPageTransform, FakeLifetime::LastRelease) {}
    double scale = 1.0;
    double originX = 0.0, originY = 0.0; // the page point at the window's top-left corner

    HRESULT SetDescriptor(IDispatch*, LONG) override { return S_OK; }
    HRESULT IsRotated(SHORT* rotated) override {
        *rotated = 0;
        return S_OK;
    }
    HRESULT TransformPoint(LONG inverse, double* x, double* y, double*) override {
        if (inverse) {
            *x = *x / scale + originX;
            *y = *y / scale + originY;
        } else {
            *x = (*x - originX) * scale;
            *y = (*y - originY) * scale;
        }
        return S_OK;
    }
    HRESULT TransformVector(LONG inverse, double x, double, double, double* length) override {
        *length = inverse ? x / scale : x * scale;
        return S_OK;
    }
    HRESULT GetPageRect(LONG, RECT* rect) override {
        *rect = RECT{0, 0, kWidth, kHeight};
        return S_OK;
    }

private:
    ~ViewTransform() override = default;
};

// One element of the mix: what the engine holds and what cairo draws.
struct Outline {
    int16_t type, subType, alternative;
    COLORREF color;
    std::vector<Point3D> points; // in page units; a box for the types drawn in one
};

Outline MakeOutline(int index, std::mt19937& random) {
    std::uniform_real_distribution<double> x(20.0, kWidth - 80.0), y(20.0, kHeight - 80.0),
        size(10.0, 60.0);
    const double x0 = x(random), y0 = y(random), w = size(random), h = size(random);
    const COLORREF color = static_cast<COLORREF>(random() & 0xFFFFFF);
    const std::vector<Point3D> box = {{x0, y0, 0}, {x0 + w, y0 + h, 0}};
    const std::vector<Point3D> path = {{x0, y0, 0},
                                       {x0 + w, y0 + h / 3, 0},
                                       {x0 + w / 2, y0 + h, 0},
                                       {x0 + w / 4, y0 + h / 2, 0},
                                       {x0 + w / 5, y0 + h / 5, 0}};
    switch (index % 8) {
    case 0:
        return {ELEMENT_POLYLINE, POLYLINE_CLICKED, POLYLINE_FILL_OPEN, color, path};
    case 1:
        return {ELEMENT_POLYLINE, POLYLINE_CLICKED, POLYLINE_FILL_SOLID, color, path};
    case 2:
        return {ELEMENT_SHAPE, SHAPE_RECTANGLE, 0, color, box};
    case 3:
        return {ELEMENT_SHAPE, SHAPE_ELLIPSE, 0, color, box};
    case 4:
        return {ELEMENT_LINE, LINE_ARROW, LINE_ARROW_FILLED_START, color, box};
    case 5:
        return {ELEMENT_MARKER, 0, MARKER_DIAMOND, color, box};
    case 6:
        return {ELEMENT_CHECKMARK, CHECKMARK_TICK, 0, color, box};
    default:
        return {ELEMENT_TEXT, TEXT_BOX, TEXT_FRAME_NONE, color, box};
    }
}

// The extents an earlier repaint leaves on an element, which view culling reads.
void SetExtents(CRedElement& e, const std::vector<Point3D>& points) {
    e.Extents[0] = e.Extents[1] = points[0];
    for (const Point3D& p : points) {
        e.Extents[0].x = std::min(e.Extents[0].x, p.x);
        e.Extents[0].y = std::min(e.Extents[0].y, p.y);
        e.Extents[1].x = std::max(e.Extents[1].x, p.x);
        e.Extents[1].y = std::max(e.Extents[1].y, p.y);
    }
}

void Fill(CRedElement& e, const Outline& o) {
    e.Type = o.type;
    e.SubType = o.subType;
    e.Alternative = o.alternative;
    e.Color = e.LineColor = e.FillColor = e.TextColor = o.color;
    e.Width = 1.0;
    if (o.type == ELEMENT_POLYLINE) {
        e.SetPoints(o.points);
    } else {
        e.Box[0] = o.points[0];
        e.Box[1] = o.points[1];
    }
    if (o.type == ELEMENT_TEXT)
        e.SetText(u"A1", true);
    SetExtents(e, o.points);
}

// An engine with one page of count mixed elements, its bitmap at 1920 by 1080.
class RepaintScene {
public:
    explicit RepaintScene(int64_t count) {
        IKvRed* object = nullptr;
        if (CKvRed::CreateInstance(nullptr, IID_IKvRed, reinterpret_cast<void**>(&object)) != S_OK)
            std::abort();
        m_Engine = static_cast<CKvRed*>(object);
        if (m_Engine->OpenFile(CComBSTR(kDrawing)) != S_OK)
            std::abort();
        CRedFile* page = m_Engine->GetActiveFile();
        m_Transform = new ViewTransform();
        page->m_pTransform.Release();
        page->m_pTransform.Attach(m_Transform);
        page->m_DirectionX = 1;
        page->m_DirectionY = 1;
        page->m_ExtentX = kWidth;
        page->m_ExtentY = kHeight;
        m_Engine->SetBackImageSize(kWidth, kHeight);
        // An author holds at most 32767 elements: large pages have several authors.
        std::mt19937 random(7);
        CRedUser* user = nullptr;
        for (int64_t i = 0; i < count; ++i) {
            if (i % 30000 == 0) {
                page->AddUser((u"Author " + std::u16string(1, char16_t(u'A' + i / 30000))).c_str());
                user = page->GetCurrentUser();
            }
            CRedElement* e = nullptr;
            if (user == nullptr || !user->NewElement(&e))
                std::abort();
            m_Outlines.push_back(MakeOutline(static_cast<int>(i), random));
            Fill(*e, m_Outlines.back());
        }
        m_Engine->get_DibDC(&m_Dc);
    }
    ~RepaintScene() { m_Engine->Release(); }
    RepaintScene(const RepaintScene&) = delete;
    RepaintScene& operator=(const RepaintScene&) = delete;

    void Zoom(bool zoomed) {
        m_Transform->scale = zoomed ? kZoom : 1.0;
        m_Transform->originX = zoomed ? kWidth * (0.5 - 0.5 / kZoom) : 0.0;
        m_Transform->originY = zoomed ? kHeight * (0.5 - 0.5 / kZoom) : 0.0;
    }
    void Repaint(bool direct2D) {
        m_Engine->put_EnableDirect2D(direct2D ? 1 : 0);
        m_Engine->OnDraw(m_Name, m_Dc, 0xFFFFFF, 1, 0, 0, nullptr);
    }
    const std::vector<Outline>& Outlines() const { return m_Outlines; }

private:
    CKvRed* m_Engine = nullptr;
    ViewTransform* m_Transform = nullptr; // held by the page
    CComBSTR m_Name{kDrawing};
    LONG m_Dc = 0;
    std::vector<Outline> m_Outlines;
};

// cairo drawing the same outlines into a surface of the page bitmap's size: aliased for the GDI
// rows, antialiased for the Direct2D rows, as the stand-in rasterises them.
class CairoScene {
public:
    explicit CairoScene(bool antialias)
        : m_Surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight)),
          m_Cairo(cairo_create(m_Surface)) {
        cairo_set_antialias(m_Cairo, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
        cairo_set_line_width(m_Cairo, 1.0);
        cairo_set_font_size(m_Cairo, 16.0);
    }
    ~CairoScene() {
        cairo_destroy(m_Cairo);
        cairo_surface_destroy(m_Surface);
    }
    CairoScene(const CairoScene&) = delete;
    CairoScene& operator=(const CairoScene&) = delete;

    void Draw(const std::vector<Outline>& outlines) {
        cairo_t* cr = m_Cairo;
        for (const Outline& o : outlines) {
            cairo_set_source_rgb(cr, (o.color & 0xFF) / 255.0, (o.color >> 8 & 0xFF) / 255.0,
                                 (o.color >> 16 & 0xFF) / 255.0);
            DrawOne(cr, o);
        }
    }

private:
    static void DrawOne(cairo_t* cr, const Outline& o) {
        const Point3D a = o.points[0];
        const Point3D b = o.points.back();
        switch (o.type) {
        case ELEMENT_POLYLINE:
            cairo_move_to(cr, a.x, a.y);
            for (const Point3D& p : o.points)
                cairo_line_to(cr, p.x, p.y);
            if (o.alternative == POLYLINE_FILL_SOLID)
                cairo_fill(cr);
            else
                cairo_stroke(cr);
            return;
        case ELEMENT_SHAPE:
            if (o.subType == SHAPE_ELLIPSE) {
                cairo_save(cr);
                cairo_translate(cr, (a.x + b.x) / 2, (a.y + b.y) / 2);
                cairo_scale(cr, (b.x - a.x) / 2, (b.y - a.y) / 2);
                cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
                cairo_restore(cr);
            } else {
                cairo_rectangle(cr, a.x, a.y, b.x - a.x, b.y - a.y);
            }
            cairo_stroke(cr);
            return;
        case ELEMENT_TEXT:
            cairo_move_to(cr, a.x, a.y + 16);
            cairo_show_text(cr, "A1");
            return;
        default: // a line, a marker and a check mark: a few strokes in the box
            cairo_move_to(cr, a.x, a.y);
            cairo_line_to(cr, b.x, b.y);
            cairo_line_to(cr, a.x, b.y);
            cairo_stroke(cr);
            return;
        }
    }
    cairo_surface_t* m_Surface;
    cairo_t* m_Cairo;
};

// The engine's repaint against cairo's drawing of the same outlines.
void Repaint(benchmark::State& state, bool direct2D) {
    const int64_t count = ElementsOf(state.range(0));
    RepaintScene scene(count);
    CairoScene cairo(direct2D);
    PairTimes times;
    for (auto _ : state) {
        const double ours = SecondsOf([&] { scene.Repaint(direct2D); });
        times.Add(ours, SecondsOf([&] { cairo.Draw(scene.Outlines()); }));
    }
    times.Report(state, 0.0); // a comparison, held to no goal
    state.counters["elements"] = static_cast<double>(count);
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_RepaintGdi(benchmark::State& state) {
    Repaint(state, false);
}
void BM_RepaintDirect2D(benchmark::State& state) {
    Repaint(state, true);
}
BENCHMARK(BM_RepaintGdi)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(MedianOfRuns);
BENCHMARK(BM_RepaintDirect2D)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(MedianOfRuns);

// A view of 1% of the page against the whole page, in the same scene: the ratio is the zoomed
// repaint's time over the full one's (goal about 0.01 plus the walk).
void Zoomed(benchmark::State& state, bool direct2D) {
    const int64_t count = ElementsOf(state.range(0));
    RepaintScene scene(count);
    PairTimes times;
    for (auto _ : state) {
        scene.Zoom(true);
        const double zoomed = SecondsOf([&] { scene.Repaint(direct2D); });
        scene.Zoom(false);
        times.Add(zoomed, SecondsOf([&] { scene.Repaint(direct2D); }));
    }
    times.Report(state, 0.01);
    state.counters["elements"] = static_cast<double>(count);
}

void BM_RepaintZoomedGdi(benchmark::State& state) {
    Zoomed(state, false);
}
void BM_RepaintZoomedDirect2D(benchmark::State& state) {
    Zoomed(state, true);
}
BENCHMARK(BM_RepaintZoomedGdi)->Arg(10000)->Unit(benchmark::kMillisecond)->Apply(MedianOfRuns);
BENCHMARK(BM_RepaintZoomedDirect2D)->Arg(10000)->Unit(benchmark::kMillisecond)->Apply(MedianOfRuns);

} // namespace

BENCHMARK_MAIN();
