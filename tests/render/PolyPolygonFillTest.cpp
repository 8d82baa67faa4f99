// Rings drawn as one figure: a path with cut-outs in each fill mode (GDI pixels, the host's call
// sequence) and glyph outlines placed, turned and filled on GDI, Direct2D and the host.
#include "render/PolyPolygonFill.h"
#include "render/CHostBlockWriter.h"
#include "render/CRedDib.h"
#include "render/DrawOutput.h"
#include "render/HatchFill.h"
#include "support/BitmapPng.h"
#include "support/D2dFactory.h"
#include "support/DrawTestPage.h"
#include "support/FakeVBlock.h"

#include "platform/d2d/D2D1.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "platform/sys/Module.h"
#include "vellmark/CComPtr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kLine = RGB(200, 0, 0);
constexpr COLORREF kFill = RGB(0, 150, 0);

// A square 10..70 with a square hole 30..50, neither ring closed, and room for one point more.
std::vector<Point3D> Frame() {
    return {{10, 10, 0}, {70, 10, 0}, {70, 70, 0}, {10, 70, 0}, {30, 30, 0},
            {50, 30, 0}, {50, 50, 0}, {30, 50, 0}, {0, 0, 0}};
}
const int kFrameRings[] = {4, 4};

class PolyPolygonGdiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(dib.m_hMemDC, nullptr);
        Fill(kWhite);
    }
    void TearDown() override { SaveBitmapPngOnFailure(dib.m_hBitmap); }
    void Fill(COLORREF color) {
        HBRUSH brush = CreateSolidBrush(color);
        const RECT all{0, 0, dib.m_Width, dib.m_Height};
        FillRect(dc(), &all, brush);
        DeleteObject(brush);
    }
    HDC dc() const { return dib.m_hMemDC; }
    COLORREF At(int x, int y) const { return GetPixel(dib.m_hMemDC, x, y); }
    void Draw(int mode, int hatch = HATCH_HORIZONTAL, int highlight = 0) {
        std::vector<Point3D> p = Frame();
        e.DrawPolyPolygon(dc(), mode, highlight, kLine, kFill, 1.0, hatch, 2, kFrameRings, 8,
                          p.data());
    }

    DrawTestPage t;
    CRedElement& e = t.NewElement(ELEMENT_POLYLINE);
    CRedDib dib{100, 90, 24};
};

TEST_F(PolyPolygonGdiTest, RingInsideARingIsAHoleInEveryFilledMode) {
    struct Case {
        int mode;
        COLORREF body;    // (20, 41): between the rings
        COLORREF hole;    // (40, 41)
        COLORREF closing; // (10, 40): the closing edge of the outer ring
    };
    const Case cases[] = {
        {FILL_SOLID, kLine, kWhite, kLine},      {FILL_COLOR, kFill, kWhite, kLine},
        {FILL_COLOR_ONLY, kFill, kWhite, kFill}, {FILL_OPEN, kWhite, kWhite, kWhite},
        {FILL_CLOSED, kWhite, kWhite, kWhite}, // rings are drawn as their points run
        {FILL_NONE, kWhite, kWhite, kWhite},
    };
    for (const Case& c : cases) {
        Fill(kWhite);
        // A context left in the winding mode still gets holes, and keeps its mode.
        SetPolyFillMode(dc(), WINDING);
        Draw(c.mode);
        EXPECT_EQ(At(20, 41), c.body) << c.mode;
        EXPECT_EQ(At(40, 41), c.hole) << c.mode;
        EXPECT_EQ(At(10, 40), c.closing) << c.mode;
        EXPECT_EQ(GetPolyFillMode(dc()), WINDING);
    }
    EXPECT_EQ(At(40, 10), kWhite); // the last mode drew nothing
}

TEST_F(PolyPolygonGdiTest, HatchStaysOutOfTheHoleAndHighlighterMasks) {
    Draw(FILL_HATCH, HATCH_HORIZONTAL);
    EXPECT_EQ(At(20, 43), kLine); // the pattern's line lies in row 3 of every 8
    EXPECT_EQ(At(20, 41), kWhite);
    EXPECT_EQ(At(40, 43), kWhite); // on a pattern row, but in the hole
    EXPECT_EQ(GetBkMode(dc()), TRANSPARENT);

    Fill(RGB(0, 255, 255));
    std::vector<Point3D> p = Frame();
    e.DrawPolyPolygon(dc(), FILL_SOLID, 1, RGB(255, 255, 0), 0, 1.0, 0, 2, kFrameRings, 8,
                      p.data());
    EXPECT_EQ(At(20, 41), RGB(0, 255, 0));
    EXPECT_EQ(At(40, 41), RGB(0, 255, 255));
    EXPECT_EQ(GetROP2(dc()), R2_COPYPEN);
}

TEST_F(PolyPolygonGdiTest, StaysOnGdiWhileARenderTargetIsCurrent) {
    int notATarget = 0; // never used: the drawer has no Direct2D branch
    t.state->m_pRenderTarget = reinterpret_cast<ID2D1RenderTarget*>(&notATarget);
    Draw(FILL_SOLID);
    t.state->m_pRenderTarget = nullptr;
    EXPECT_EQ(At(20, 41), kLine);
}

TEST_F(PolyPolygonGdiTest, CountsThatDoNotFitThePointsDrawNothing) {
    std::vector<Point3D> p = Frame();
    const int negative[] = {12, -4};
    e.DrawPolyPolygon(dc(), FILL_SOLID, 0, kLine, kFill, 1.0, 0, 2, kFrameRings, 9, p.data());
    e.DrawPolyPolygon(dc(), FILL_SOLID, 0, kLine, kFill, 1.0, 0, 2, negative, 8, p.data());
    e.DrawPolyPolygon(dc(), FILL_SOLID, 0, kLine, kFill, 1.0, 0, 2, nullptr, 8, p.data());
    e.DrawPolyPolygon(dc(), FILL_SOLID, 0, kLine, kFill, 1.0, 0, 0, kFrameRings, 0, p.data());
    e.DrawPolyPolygon(dc(), FILL_SOLID, 0, kLine, kFill, 1.0, 0, 2, kFrameRings, 8, nullptr);
    EXPECT_EQ(At(20, 41), kWhite);
    EXPECT_EQ(RingPointTotal(kFrameRings, 2), 8);
    EXPECT_EQ(RingPointTotal(negative, 2), -1);
    EXPECT_EQ(RingPointTotal(nullptr, 2), -1);
}

class PolyPolygonExportTest : public ::testing::Test {
protected:
    PolyPolygonExportTest() { t.page->m_ExtentY = 100; } // exported y is 100 - y

    FakeVBlock& Attach(FakeVBlock::Answers answers = FakeVBlock::Answers::Integer) {
        hosts.push_back(std::make_unique<FakeVBlock>(answers));
        e.ReleaseHostBlock();
        CHostBlockWriter::Attach(hosts.back()->Unknown(), &e.EditWork().VBlock,
                                 &e.EditWork().VBlockD);
        e.EditWork().ExportMode = 1;
        return *hosts.back();
    }
    std::string Export(int mode, int hatch = HATCH_HORIZONTAL) {
        hosts.back()->Clear();
        std::vector<Point3D> p = Frame();
        e.DrawPolyPolygon(nullptr, mode, 0, RGB(1, 2, 3), RGB(4, 5, 6), 2.7, hatch, 2, kFrameRings,
                          8, p.data());
        return hosts.back()->Log();
    }

    std::vector<std::unique_ptr<FakeVBlock>> hosts;
    DrawTestPage t;
    CRedElement& e = t.NewElement(ELEMENT_POLYLINE);
};

const char* const kFlippedFrame = "(10,90) (70,90) (70,30) (10,30) (30,70) (50,70) (50,50) (30,50)";

TEST_F(PolyPolygonExportTest, EachFillModeSendsItsSequence) {
    Attach();
    const std::string rings = std::string("PolyPolygon 2 [4,4] 8 ") + kFlippedFrame;
    EXPECT_EQ(Export(FILL_SOLID), "SetLineWidth 2\n" + rings + " filled\n");
    EXPECT_EQ(Export(FILL_COLOR), "SetLineWidth 2\nResetLineColor\nResetFillColor\n" + rings +
                                      " filled\nSetLineColor 1,2,3\nSetFillColor 1,2,3\n" + rings +
                                      " outline\n");
    EXPECT_EQ(Export(FILL_COLOR_ONLY), "SetLineWidth 2\nResetLineColor\nResetFillColor\n" + rings +
                                           " filled\nSetLineColor 1,2,3\nSetFillColor 1,2,3\n");
    EXPECT_EQ(Export(FILL_CLOSED), "SetLineWidth 2\nSetLineStyle 0\n" + rings + " outline\n");
    EXPECT_EQ(Export(FILL_NONE), "");
}

TEST_F(PolyPolygonExportTest, HatchIsOneDiagonalOverAllRingsWhateverTheStyle) {
    Attach();
    e.Width = 4.0;
    t.page->m_ExtentX = 0.0;
    t.state->m_DimensionScale = 0.5; // spacing 3 / 0.5 = 6, with no upper bound
    for (int style : {HATCH_HORIZONTAL, HATCH_CROSS}) {
        const std::string log = Export(FILL_HATCH, style);
        const std::vector<std::string>& calls = hosts.back()->Calls();
        ASSERT_GT(calls.size(), 6u);
        EXPECT_EQ(calls[1], "SetLineWidth 0");
        EXPECT_EQ(calls[calls.size() - 3], "SetLineWidth 4");
        EXPECT_EQ(calls[calls.size() - 2], "SetLineStyle 0");
        for (size_t i = 2; i + 3 < calls.size(); ++i) {
            int x0, y0, x1, y1;
            ASSERT_EQ(std::sscanf(calls[i].c_str(), "Polyline 2 (%d,%d) (%d,%d) outline", &x0, &y0,
                                  &x1, &y1),
                      4)
                << calls[i];
            // Rising to the right on the flipped page, and never inside the hole.
            EXPECT_GT((x1 - x0) * (y1 - y0), 0) << calls[i];
            const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
            EXPECT_FALSE(mx > 31 && mx < 49 && my > 51 && my < 69) << calls[i];
        }
    }
}

TEST_F(PolyPolygonExportTest, DoubleInterfaceGetsEveryPointAsDoubles) {
    Attach(FakeVBlock::Answers::Double);
    EXPECT_EQ(Export(FILL_SOLID), std::string("D:SetLineWidth 2.7\nD:PolyPolygon 2 [4,4] 8 ") +
                                      kFlippedFrame + " filled\n");
}

// An "O": outer and inner ring of glyph outline points, relative to the text position.
std::vector<Point3D> GlyphO() {
    return {{0, 0, 0}, {20, 0, 0}, {20, 30, 0}, {0, 30, 0},
            {6, 6, 0}, {14, 6, 0}, {14, 24, 0}, {6, 24, 0}};
}
const int kGlyphRings[] = {4, 4};

TEST_F(PolyPolygonGdiTest, GlyphOutlineIsPlacedAtTheTextAndHasItsCounter) {
    e.Color = RGB(0, 0, 200);
    e.Display().LabelTextPos = {30, 20, 0};
    const std::vector<Point3D> glyph = GlyphO();
    e.FillPolyPolygon(dc(), glyph.data(), kGlyphRings, 2);
    EXPECT_EQ(At(33, 35), RGB(0, 0, 200));
    EXPECT_EQ(At(40, 35), kWhite); // the counter of the O
    EXPECT_EQ(At(28, 35), kWhite);
    EXPECT_EQ(glyph[0].x, 0.0); // the caller's points stay as they were

    // Monochrome mode fills in the mono colour; a marker masks.
    Fill(RGB(0, 255, 255));
    t.state->m_Monochrome = 1;
    t.state->m_MonoColor = RGB(255, 255, 0);
    e.Marker = 1;
    e.FillPolyPolygon(dc(), glyph.data(), kGlyphRings, 2);
    EXPECT_EQ(At(33, 35), RGB(0, 255, 0));
    EXPECT_EQ(GetROP2(dc()), R2_COPYPEN);
}

TEST_F(PolyPolygonGdiTest, RotatedGlyphTurnsAboutTheLabelAnchorBeforeItIsMapped) {
    e.Color = RGB(0, 0, 200);
    e.Display().LabelTextPos = {40, 40, 0};
    e.Display().LabelAnchor = {40, 40, 0};
    e.Rotation = 90;
    t.transform->OffsetX = 5; // device = stored + 5 in x
    std::vector<POINT> glyph = {{0, 0}, {20, 0}, {20, 30}, {0, 30},
                                {6, 6}, {14, 6}, {14, 24}, {6, 24}};
    e.FillPolyPolygonGdi(dc(), glyph.data(), kGlyphRings, 2);
    // (20, 0) turns to (0, 20) about the anchor: 40 + 0 + 5, 40 + 20.
    EXPECT_EQ(glyph[1].x, 45);
    EXPECT_EQ(glyph[1].y, 60);
    EXPECT_EQ(glyph[3].x, 15); // (0, 30) turns to (-30, 0)
    EXPECT_EQ(glyph[3].y, 40);
    EXPECT_EQ(At(20, 42), RGB(0, 0, 200)); // in the turned bar
    EXPECT_EQ(At(30, 50), kWhite);         // in the turned counter
    EXPECT_EQ(At(50, 50), kWhite);         // where the unturned glyph would be
}

TEST_F(PolyPolygonExportTest, GlyphsGoToTheHostFilledInItsColours) {
    e.Display().LabelTextPos = {10.5, 20, 0};
    const std::vector<Point3D> glyph = GlyphO();
    FakeVBlock& whole = Attach();
    e.FillPolyPolygon(nullptr, glyph.data(), kGlyphRings, 2);
    EXPECT_EQ(whole.Log(), "PolyPolygon 2 [4,4] 8 (10,80) (30,80) (30,50) (10,50) (16,74) "
                           "(24,74) (24,56) (16,56) filled\n");
    FakeVBlock& doubles = Attach(FakeVBlock::Answers::Double);
    e.FillPolyPolygon(nullptr, glyph.data(), kGlyphRings, 2);
    EXPECT_EQ(doubles.Log(), "D:PolyPolygon 2 [4,4] 8 (10.5,80) (30.5,80) (30.5,50) (10.5,50) "
                             "(16.5,74) (24.5,74) (24.5,56) (16.5,56) filled\n");
    std::vector<POINT> ints = {{0, 0}, {20, 0}, {20, 30}, {0, 30},
                               {6, 6}, {14, 6}, {14, 24}, {6, 24}};
    doubles.Clear();
    e.FillPolyPolygonGdi(nullptr, ints.data(), kGlyphRings, 2);
    EXPECT_EQ(doubles.Log(), "D:PolyPolygon 2 [4,4] 8 (10.5,80) (30.5,80) (30.5,50) (10.5,50) "
                             "(16.5,74) (24.5,74) (24.5,56) (16.5,56) filled\n");
    EXPECT_EQ(ints[1].x, 20); // a doubles export leaves the caller's points alone
}

// The rings of a glyph as the vector font makes them: GetGlyphOutlineW's native buffer walked
// record by record (sizes checked), lines as they are, each quadratic spline cut into 8 steps,
// y turned downward. Empty when the font gives no outline.
struct GlyphRings {
    std::vector<Point3D> points;
    std::vector<int> counts;
};

double FromFixed(FIXED f) {
    return f.value + f.fract / 65536.0;
}

GlyphRings OutlineOf(HDC dc, UINT c) {
    GlyphRings out;
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm{};
    const DWORD size = GetGlyphOutlineW(dc, c, GGO_NATIVE, &gm, 0, nullptr, &identity);
    if (size == GDI_ERROR || size == 0)
        return out;
    std::vector<uint8_t> buffer(size);
    if (GetGlyphOutlineW(dc, c, GGO_NATIVE, &gm, size, buffer.data(), &identity) != size)
        return out;
    auto at = [](const POINTFX& p) { return Point3D{FromFixed(p.x), -FromFixed(p.y), 0.0}; };
    size_t pos = 0;
    while (pos + sizeof(TTPOLYGONHEADER) <= buffer.size()) {
        TTPOLYGONHEADER header;
        std::memcpy(&header, buffer.data() + pos, sizeof(header));
        if (header.cb < sizeof(header) || header.cb > buffer.size() - pos)
            break;
        const size_t first = out.points.size();
        Point3D last = at(header.pfxStart);
        out.points.push_back(last);
        size_t rec = pos + sizeof(header);
        while (rec + 4 <= pos + header.cb) {
            WORD type, count;
            std::memcpy(&type, buffer.data() + rec, 2);
            std::memcpy(&count, buffer.data() + rec + 2, 2);
            if (rec + 4 + size_t{count} * sizeof(POINTFX) > pos + header.cb)
                break;
            std::vector<Point3D> fx(count);
            for (WORD i = 0; i < count; ++i) {
                POINTFX p;
                std::memcpy(&p, buffer.data() + rec + 4 + i * sizeof(POINTFX), sizeof(p));
                fx[i] = at(p);
            }
            if (type == TT_PRIM_LINE) {
                for (const Point3D& p : fx)
                    out.points.push_back(last = p);
            } else {
                // Between two control points the curve passes through their midpoint.
                for (WORD i = 0; i + 1 < count; ++i) {
                    const Point3D b = fx[i];
                    const Point3D c2 = i + 2 < count ? Point3D{(fx[i].x + fx[i + 1].x) / 2,
                                                               (fx[i].y + fx[i + 1].y) / 2, 0.0}
                                                     : fx[i + 1];
                    for (int k = 1; k <= 8; ++k) {
                        const double t = k / 8.0, u = 1 - t;
                        out.points.push_back({u * u * last.x + 2 * u * t * b.x + t * t * c2.x,
                                              u * u * last.y + 2 * u * t * b.y + t * t * c2.y,
                                              0.0});
                    }
                    last = c2;
                }
            }
            rec += 4 + size_t{count} * sizeof(POINTFX);
        }
        out.counts.push_back(static_cast<int>(out.points.size() - first));
        pos += header.cb;
    }
    return out;
}

TEST_F(PolyPolygonGdiTest, GlyphOutlineOfTheFontFillsWithItsCounterOpen) {
    HFONT font = CreateFontW(-60, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    if (font == nullptr)
        GTEST_SKIP() << "no scalable face installed";
    HGDIOBJ old = SelectObject(dc(), font);
    const GlyphRings o = OutlineOf(dc(), u'O');
    SelectObject(dc(), old);
    DeleteObject(font);
    ASSERT_EQ(o.counts.size(), 2u); // the bowl and its counter
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (const Point3D& p : o.points) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    e.Color = RGB(0, 0, 200);
    e.Display().LabelTextPos = {10 - x0, 10 - y0, 0}; // the glyph's box from (10, 10)
    e.FillPolyPolygon(dc(), o.points.data(), o.counts.data(), static_cast<int>(o.counts.size()));
    const int cx = static_cast<int>(10 + (x1 - x0) / 2);
    const int cy = static_cast<int>(10 + (y1 - y0) / 2);
    EXPECT_EQ(At(cx, cy), kWhite); // the counter
    int strokes = 0;
    bool inStroke = false;
    for (int x = 0; x < dib.m_Width; ++x) {
        const bool ink = At(x, cy) == RGB(0, 0, 200);
        strokes += ink && !inStroke ? 1 : 0;
        inStroke = ink;
    }
    EXPECT_EQ(strokes, 2); // left and right side of the bowl
}

TEST(PolyPolygonD2DTest, GlyphCounterIsAHoleAndForcedGdiIsNotLookedAt) {
    CRedDib dib{80, 60, 24};
    HBRUSH white = CreateSolidBrush(kWhite);
    const RECT all{0, 0, dib.m_Width, dib.m_Height};
    FillRect(dib.m_hMemDC, &all, white);
    DeleteObject(white);
    CComPtr<ID2D1Factory> factory = LoadD2DFactory();
    ASSERT_TRUE(factory);
    CComPtr<ID2D1DCRenderTarget> target;
    const D2D1_RENDER_TARGET_PROPERTIES properties = GdiTargetProperties();
    ASSERT_EQ(factory->CreateDCRenderTarget(properties, &target), S_OK);
    ASSERT_EQ(target->BindDC(dib.m_hMemDC, &all), S_OK);
    DrawTestPage t;
    t.state->m_pD2DFactory = factory;
    t.state->m_pRenderTarget = target;
    t.state->m_ForceGdi = 1;
    CRedElement& e = t.NewElement(ELEMENT_TEXT);
    e.Color = RGB(0, 0, 255);
    e.Flags |= ELEMENT_FLAG_OPACITY;
    e.TextOpacity = 0.5;
    e.Display().LabelTextPos = {30, 20, 0};
    target->BeginDraw();
    const std::vector<Point3D> glyph = GlyphO();
    e.FillPolyPolygon(dib.m_hMemDC, glyph.data(), kGlyphRings, 2);
    target->EndDraw();
    const COLORREF bar = GetPixel(dib.m_hMemDC, 33, 35);
    EXPECT_EQ(GetBValue(bar), 255);
    EXPECT_NEAR(GetRValue(bar), 128, 3); // blended at the text opacity
    EXPECT_EQ(GetPixel(dib.m_hMemDC, 40, 35), kWhite);
    t.state->m_pD2DFactory = nullptr;
    t.state->m_pRenderTarget = nullptr;
    SaveBitmapPngOnFailure(dib.m_hBitmap);
}

} // namespace

TEST(CutToWholeTest, CutsTowardZeroAndHoldsToTheLimits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int32_t whole;
    } cases[] = {{0.0, 0},
                 {-0.0, 0},
                 {0.999999, 0},
                 {-0.999999, 0},
                 {2.5, 2},
                 {-2.5, -2},
                 {2147483647.0, INT32_MAX},
                 {2147483647.999, INT32_MAX},
                 {2147483648.0, INT32_MAX},
                 {-2147483648.0, INT32_MIN},
                 {-2147483648.999, INT32_MIN},
                 {-2147483649.0, INT32_MIN},
                 {1e300, INT32_MAX},
                 {-1e300, INT32_MIN},
                 {inf, INT32_MAX},
                 {-inf, INT32_MIN},
                 {nan, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CutToWhole(c.value), c.whole) << c.value;
}

// Glyph points flattened finer than a pixel repeat device points; the fill and its outline are
// the same as those of the rings without the repeats, and a ring shrunk to one pixel still counts.
TEST_F(PolyPolygonGdiTest, GlyphPointsOnOnePixelDrawAsTheRingWithThemAll) {
    e.Color = RGB(0, 0, 200);
    e.Display().LabelTextPos = {30, 20, 0};
    const std::vector<POINT> whole = {{0, 0},   {0, 0},   {20, 0},  {20, 0}, {20, 30},
                                      {0, 30},  {0, 30},  {0, 0},   {6, 6},  {14, 6},
                                      {14, 6},  {14, 24}, {6, 24},  {6, 24}, {40, 40},
                                      {40, 40}, {40, 40}, {40, 40}, {50, 5}, {50, 5}};
    const int rings[] = {8, 6, 4, 2};
    // The same points, each moved within its own pixel.
    std::vector<Point3D> fine;
    for (size_t i = 0; i < whole.size(); ++i)
        fine.push_back({whole[i].x + 0.1 * double(i % 9), whole[i].y + 0.05 * double(i % 7), 0});
    std::vector<POINT> copy = whole;
    e.FillPolyPolygonGdi(dc(), copy.data(), rings, 4);
    std::vector<COLORREF> expected;
    for (int y = 0; y < dib.m_Height; ++y)
        for (int x = 0; x < dib.m_Width; ++x)
            expected.push_back(At(x, y));
    EXPECT_EQ(At(70, 60), RGB(0, 0, 200)); // the one-pixel ring
    Fill(kWhite);
    e.FillPolyPolygon(dc(), fine.data(), rings, 4);
    size_t differ = 0;
    for (int y = 0; y < dib.m_Height; ++y)
        for (int x = 0; x < dib.m_Width; ++x)
            differ += At(x, y) != expected[size_t(y) * size_t(dib.m_Width) + size_t(x)];
    EXPECT_EQ(differ, 0u);
}
