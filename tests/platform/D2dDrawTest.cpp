// Pixels of the Direct2D stand-in: antialiased figures blended into the bound bitmap.
#include <cmath>
#include <set>
#include <string>

#include "support/D2dTestTarget.h"

namespace {

int Red(COLORREF c) {
    return GetRValue(c);
}
int Green(COLORREF c) {
    return GetGValue(c);
}
int Blue(COLORREF c) {
    return GetBValue(c);
}

// How much of a white pixel black ink covers, 0 to 1.
double Ink(COLORREF c) {
    return 1.0 - (Red(c) + Green(c) + Blue(c)) / (3.0 * 255.0);
}

struct Depth {
    int bitCount;
    bool topDown;
};

class D2dDepthTest : public ::testing::TestWithParam<Depth> {};

TEST_P(D2dDepthTest, HalfOpaqueRedOverWhiteGivesPink) {
    D2dTestTarget t(16, 16, GetParam().bitCount, GetParam().topDown);
    ASSERT_EQ(t.bound, S_OK);
    auto byOpacity = t.Brush(ColorF(1, 0, 0), 0.5f);
    auto byAlpha = t.Brush(ColorF(1, 0, 0, 0.5f));
    t.target->BeginDraw();
    t.target->FillRectangle(D2D1_RECT_F{0, 0, 8, 16}, byOpacity);
    t.target->FillRectangle(D2D1_RECT_F{8, 0, 16, 16}, byAlpha);
    ASSERT_EQ(t.target->EndDraw(), S_OK);
    for (int x : {3, 12}) {
        const COLORREF c = t.bitmap.At(x, 5);
        EXPECT_EQ(Red(c), 255) << x;
        EXPECT_NEAR(Green(c), 128, 2) << x;
        EXPECT_NEAR(Blue(c), 128, 2) << x;
    }
}

TEST_P(D2dDepthTest, SameFigureGivesSameColoursOnEveryDepth) {
    D2dTestTarget t(24, 24, GetParam().bitCount, GetParam().topDown);
    D2dTestTarget reference(24, 24, 24, false);
    for (D2dTestTarget* each : {&t, &reference}) {
        auto brush = each->Brush(ColorF(0.2f, 0.4f, 0.8f), 0.7f);
        each->target->BeginDraw();
        each->target->FillEllipse(D2D1_ELLIPSE{{12, 12}, 9, 6}, brush);
        ASSERT_EQ(each->target->EndDraw(), S_OK);
    }
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            ASSERT_EQ(t.bitmap.At(x, y), reference.bitmap.At(x, y)) << x << "," << y;
        }
    }
    EXPECT_NE(t.bitmap.At(12, 12), RGB(255, 255, 255));
    EXPECT_EQ(t.bitmap.At(1, 1), RGB(255, 255, 255));
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, D2dDepthTest,
                         ::testing::Values(Depth{24, false}, Depth{32, false}, Depth{24, true},
                                           Depth{32, true}));

TEST(D2dDrawTest, StrokeWidthCoversThatManyPixelsAcross) {
    D2dTestTarget t(40, 40);
    auto black = t.Brush(ColorF(0, 0, 0));
    t.target->BeginDraw();
    t.target->DrawLine({4, 10}, {36, 10}, black, 4.0f);       // edges on pixel boundaries
    t.target->DrawLine({4, 25.5f}, {36, 25.5f}, black, 4.0f); // edges through pixel middles
    t.target->DrawLine({4, 34}, {36, 34}, black, 1.0f);
    ASSERT_EQ(t.target->EndDraw(), S_OK);

    std::string column;
    for (int y = 6; y < 14; ++y) {
        column += t.bitmap.At(20, y) == RGB(0, 0, 0)         ? '#'
                  : t.bitmap.At(20, y) == RGB(255, 255, 255) ? '.'
                                                             : '+';
    }
    EXPECT_EQ(column, "..####..");
    double across = 0.0;
    for (int y = 20; y < 31; ++y) {
        across += Ink(t.bitmap.At(20, y));
    }
    EXPECT_NEAR(across, 4.0, 0.1);
    double thin = 0.0;
    for (int y = 30; y < 38; ++y) {
        thin += Ink(t.bitmap.At(20, y));
    }
    EXPECT_NEAR(thin, 1.0, 0.1);
    // Flat caps: nothing before the start point.
    EXPECT_EQ(t.bitmap.At(3, 10), RGB(255, 255, 255));
}

// The five dash styles as the engine makes them (round caps and joins, miter limit 10).
CComPtr<ID2D1StrokeStyle> EngineStyle(ID2D1Factory* factory, D2D1_DASH_STYLE dash) {
    CComPtr<ID2D1StrokeStyle> style;
    const D2D1_STROKE_STYLE_PROPERTIES p = RoundStrokeProperties(dash);
    EXPECT_EQ(factory->CreateStrokeStyle(p, nullptr, 0, &style), S_OK);
    return style;
}

TEST(D2dDrawTest, DashStylesDrawTheirOwnPatterns) {
    const D2D1_DASH_STYLE styles[] = {D2D1_DASH_STYLE_SOLID, D2D1_DASH_STYLE_DASH,
                                      D2D1_DASH_STYLE_DOT, D2D1_DASH_STYLE_DASH_DOT,
                                      D2D1_DASH_STYLE_DASH_DOT_DOT};
    D2dTestTarget t(120, 60);
    auto black = t.Brush(ColorF(0, 0, 0));
    t.target->BeginDraw();
    for (int i = 0; i < 5; ++i) {
        const float y = 6.0f + 10.0f * float(i);
        t.target->DrawLine({10, y}, {110, y}, black, 2.0f, EngineStyle(t.factory, styles[i]));
    }
    ASSERT_EQ(t.target->EndDraw(), S_OK);

    std::set<std::string> seen;
    for (int i = 0; i < 5; ++i) {
        std::string run; // along the middle of the line
        for (int x = 10; x < 110; ++x) {
            run += Ink(t.bitmap.At(x, 6 + 10 * i)) > 0.5 ? '#' : '.';
        }
        seen.insert(run);
        if (i == 0) {
            EXPECT_EQ(run.find('.'), std::string::npos) << run;
        } else {
            EXPECT_NE(run.find('.'), std::string::npos) << i << ": " << run;
        }
    }
    EXPECT_EQ(seen.size(), 5u);

    // A dash is twice the width long, with its round caps added; its gap twice the width less
    // the caps: at width 2 a dash inks 6 pixels and leaves 2 white.
    std::string dash;
    for (int x = 10; x < 26; ++x) {
        dash += Ink(t.bitmap.At(x, 16)) > 0.5 ? '#' : '.';
    }
    EXPECT_EQ(dash, "#####..######..#");
}

TEST(D2dDrawTest, FillGeometryFillsThePathByItsFillMode) {
    D2dTestTarget t(40, 40);
    auto blue = t.Brush(ColorF(0, 0, 1));
    // Two squares, the second inside the first, described in the same direction.
    auto twoSquares = [&](D2D1_FILL_MODE mode) {
        CComPtr<ID2D1PathGeometry> path;
        EXPECT_EQ(t.factory->CreatePathGeometry(&path), S_OK);
        CComPtr<ID2D1GeometrySink> sink;
        EXPECT_EQ(path->Open(&sink), S_OK);
        sink->SetFillMode(mode);
        for (float inset : {0.0f, 4.0f}) {
            const float lo = 2 + inset, hi = 16 - inset;
            const D2D1_POINT_2F ring[] = {{hi, lo}, {hi, hi}, {lo, hi}};
            sink->BeginFigure({lo, lo}, D2D1_FIGURE_BEGIN_FILLED);
            sink->AddLines(ring, 3);
            sink->EndFigure(D2D1_FIGURE_END_CLOSED);
        }
        EXPECT_EQ(sink->Close(), S_OK);
        return path;
    };
    auto alternate = twoSquares(D2D1_FILL_MODE_ALTERNATE);
    auto winding = twoSquares(D2D1_FILL_MODE_WINDING);
    auto hollow = t.Polygon({{25, 25}, {35, 25}, {35, 35}, {25, 35}}, false);
    UINT32 figures = 0, segments = 0;
    ASSERT_EQ(alternate->GetFigureCount(&figures), S_OK);
    ASSERT_EQ(alternate->GetSegmentCount(&segments), S_OK);
    EXPECT_EQ(figures, 2u);
    EXPECT_EQ(segments, 6u);

    t.target->BeginDraw();
    t.target->FillGeometry(alternate, blue);
    D2D1_MATRIX_3X2_F right{1, 0, 0, 1, 20, 0};
    t.target->SetTransform(right);
    t.target->FillGeometry(winding, blue);
    t.target->SetTransform(D2D1_MATRIX_3X2_F{1, 0, 0, 1, 0, 0});
    t.target->FillGeometry(hollow, blue);
    ASSERT_EQ(t.target->EndDraw(), S_OK);

    EXPECT_EQ(t.bitmap.At(3, 3), RGB(0, 0, 255));
    EXPECT_EQ(t.bitmap.At(9, 9), RGB(255, 255, 255)); // the hole
    EXPECT_EQ(t.bitmap.At(23, 3), RGB(0, 0, 255));
    EXPECT_EQ(t.bitmap.At(29, 9), RGB(0, 0, 255)); // no hole under winding
    EXPECT_EQ(t.bitmap.At(16, 16), RGB(255, 255, 255));
    EXPECT_EQ(t.bitmap.At(30, 30), RGB(255, 255, 255)); // a hollow figure is not filled
}

TEST(D2dDrawTest, DrawGeometryStrokesEveryFigureAndFillLeavesTheOutlineOut) {
    D2dTestTarget t(30, 30);
    auto red = t.Brush(ColorF(1, 0, 0));
    auto hollow = t.Polygon({{5, 5}, {25, 5}, {25, 25}, {5, 25}}, false);
    t.target->BeginDraw();
    t.target->DrawGeometry(hollow, red, 2.0f);
    ASSERT_EQ(t.target->EndDraw(), S_OK);
    EXPECT_EQ(t.bitmap.At(15, 4), RGB(255, 0, 0));
    EXPECT_EQ(t.bitmap.At(15, 5), RGB(255, 0, 0));
    EXPECT_EQ(t.bitmap.At(4, 15), RGB(255, 0, 0));
    EXPECT_EQ(t.bitmap.At(24, 24), RGB(255, 0, 0));
    EXPECT_EQ(t.bitmap.At(15, 15), RGB(255, 255, 255));
    EXPECT_EQ(t.bitmap.At(15, 7), RGB(255, 255, 255));
    // Miter joins: the corner is square, not rounded.
    EXPECT_EQ(t.bitmap.At(4, 4), RGB(255, 0, 0));
}

TEST(D2dDrawTest, ShapesRectanglesAndEllipses) {
    D2dTestTarget t(40, 40);
    auto green = t.Brush(ColorF(0, 1, 0));
    t.target->BeginDraw();
    t.target->FillEllipse(D2D1_ELLIPSE{{10, 10}, 8, 8}, green);
    t.target->DrawEllipse(D2D1_ELLIPSE{{30, 10}, 8, 6}, green, 2.0f);
    t.target->DrawRectangle(D2D1_RECT_F{22, 22, 38, 38}, green, 2.0f);
    t.target->FillRectangle(D2D1_RECT_F{4, 24, 12, 32}, green);
    ASSERT_EQ(t.target->EndDraw(), S_OK);
    EXPECT_EQ(t.bitmap.At(10, 10), RGB(0, 255, 0));
    EXPECT_EQ(t.bitmap.At(3, 3), RGB(255, 255, 255)); // outside the circle, inside its box
    EXPECT_EQ(t.bitmap.At(37, 10), RGB(0, 255, 0));   // on the ellipse's outline
    EXPECT_EQ(t.bitmap.At(30, 10), RGB(255, 255, 255));
    EXPECT_EQ(t.bitmap.At(30, 22), RGB(0, 255, 0));
    EXPECT_EQ(t.bitmap.At(30, 30), RGB(255, 255, 255));
    EXPECT_EQ(t.bitmap.At(4, 24), RGB(0, 255, 0));
    EXPECT_EQ(t.bitmap.At(12, 32), RGB(255, 255, 255)); // right and bottom edges are outside
}

TEST(D2dDrawTest, BoundRectangleIsTheOriginAndTheClip) {
    D2dTestTarget t(40, 40);
    const RECT part{10, 10, 30, 30};
    ASSERT_EQ(t.target->BindDC(t.bitmap.Dc(), &part), S_OK);
    auto black = t.Brush(ColorF(0, 0, 0));
    t.target->BeginDraw();
    t.target->FillRectangle(D2D1_RECT_F{-50, -50, 5, 5}, black); // (10,10) to (15,15) on the bitmap
    t.target->FillRectangle(D2D1_RECT_F{15, 15, 100, 100}, black); // cut at (30,30)
    ASSERT_EQ(t.target->EndDraw(), S_OK);
    EXPECT_EQ(t.bitmap.At(9, 9), RGB(255, 255, 255));
    EXPECT_EQ(t.bitmap.At(10, 10), RGB(0, 0, 0));
    EXPECT_EQ(t.bitmap.At(14, 14), RGB(0, 0, 0));
    EXPECT_EQ(t.bitmap.At(15, 15), RGB(255, 255, 255));
    EXPECT_EQ(t.bitmap.At(29, 29), RGB(0, 0, 0));
    EXPECT_EQ(t.bitmap.At(30, 30), RGB(255, 255, 255));
    EXPECT_EQ(t.bitmap.At(35, 20), RGB(255, 255, 255));
}

TEST(D2dDrawTest, TransformAndClear) {
    D2dTestTarget t(20, 20);
    const D2D1_MATRIX_3X2_F scaleAndMove{2, 0, 0, 2, 4, 0};
    t.target->SetTransform(scaleAndMove);
    D2D1_MATRIX_3X2_F back{};
    t.target->GetTransform(&back);
    EXPECT_EQ(back._11, 2.0f);
    EXPECT_EQ(back._31, 4.0f);
    auto white = t.Brush(ColorF(1, 1, 1));
    t.target->BeginDraw();
    t.target->Clear(ColorF(0, 0, 1, 0.25f)); // the target's alpha is ignored: opaque blue
    t.target->FillRectangle(D2D1_RECT_F{0, 0, 2, 2}, white); // (4,0) to (8,4)
    ASSERT_EQ(t.target->EndDraw(), S_OK);
    EXPECT_EQ(t.bitmap.At(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(t.bitmap.At(19, 19), RGB(0, 0, 255));
    EXPECT_EQ(t.bitmap.At(4, 0), RGB(255, 255, 255));
    EXPECT_EQ(t.bitmap.At(7, 3), RGB(255, 255, 255));
    EXPECT_EQ(t.bitmap.At(8, 3), RGB(0, 0, 255));

    t.target->SetTransform(D2D1_MATRIX_3X2_F{0, 0, 0, 0, 0, 0}); // singular: draws nothing
    t.target->BeginDraw();
    t.target->FillRectangle(D2D1_RECT_F{0, 0, 20, 20}, white);
    ASSERT_EQ(t.target->EndDraw(), S_OK);
    EXPECT_EQ(t.bitmap.At(0, 0), RGB(0, 0, 255));
}

TEST(D2dDrawTest, BrushColourAndOpacityCanChange) {
    D2dTestTarget t(10, 10);
    auto brush = t.Brush(ColorF(0, 0, 0));
    brush->SetColor(ColorF(0, 1, 0));
    brush->SetOpacity(1.0f);
    EXPECT_EQ(brush->GetColor().g, 1.0f);
    EXPECT_EQ(brush->GetOpacity(), 1.0f);
    t.target->BeginDraw();
    t.target->FillRectangle(D2D1_RECT_F{0, 0, 5, 10}, brush);
    brush->SetOpacity(0.0f);
    t.target->FillRectangle(D2D1_RECT_F{5, 0, 10, 10}, brush);
    ASSERT_EQ(t.target->EndDraw(), S_OK);
    EXPECT_EQ(t.bitmap.At(2, 2), RGB(0, 255, 0));
    EXPECT_EQ(t.bitmap.At(7, 2), RGB(255, 255, 255));
}

TEST(D2dDrawTest, DrawingOutsideAPassDrawsNothingAndIsReported) {
    D2dTestTarget t(10, 10);
    auto black = t.Brush(ColorF(0, 0, 0));
    EXPECT_EQ(t.target->EndDraw(), D2DERR_WRONG_STATE);
    t.target->FillRectangle(D2D1_RECT_F{0, 0, 10, 10}, black);
    EXPECT_EQ(t.bitmap.At(5, 5), RGB(255, 255, 255));
    t.target->BeginDraw();
    EXPECT_EQ(t.target->EndDraw(), D2DERR_WRONG_STATE); // the stray fill
    t.target->BeginDraw();
    EXPECT_EQ(t.target->EndDraw(), S_OK);
}

TEST(D2dDrawTest, BadArgumentsAreRefusedAndNothingIsDrawn) {
    D2dTestTarget t(10, 10);
    EXPECT_EQ(t.target->BindDC(t.bitmap.Dc(), nullptr), E_INVALIDARG);
    const RECT all{0, 0, 10, 10};
    const RECT inverted{10, 0, 0, 10};
    EXPECT_EQ(t.target->BindDC(reinterpret_cast<HDC>(uintptr_t(0x7777)), &all), E_INVALIDARG);
    EXPECT_EQ(t.target->BindDC(t.bitmap.Dc(), &inverted), E_INVALIDARG);
    EXPECT_EQ(t.target->CreateSolidColorBrush(nullptr, nullptr, nullptr), E_POINTER);

    auto black = t.Brush(ColorF(0, 0, 0));
    CComPtr<ID2D1PathGeometry> unfinished;
    ASSERT_EQ(t.factory->CreatePathGeometry(&unfinished), S_OK);
    const float nan = std::nanf("");
    t.target->BeginDraw();
    t.target->FillRectangle(nullptr, black);
    t.target->FillGeometry(unfinished, black);
    t.target->FillGeometry(nullptr, black);
    t.target->FillRectangle(D2D1_RECT_F{nan, 0, 10, 10}, black);
    t.target->DrawLine({0, 5}, {10, 5}, black, -3.0f);
    t.target->DrawLine({0, 5}, {10, 5}, black, nan);
    EXPECT_NE(t.target->EndDraw(), S_OK);
    EXPECT_EQ(t.bitmap.At(5, 5), RGB(255, 255, 255));
    // A figure entirely off the bitmap, however far, touches nothing.
    t.target->BeginDraw();
    t.target->FillRectangle(D2D1_RECT_F{1e30f, -1e30f, 3e38f, 1e30f}, black);
    t.target->FillRectangle(D2D1_RECT_F{-3e38f, 20, 3e38f, 3e38f}, black);
    EXPECT_EQ(t.target->EndDraw(), S_OK);
    EXPECT_EQ(t.bitmap.Picture(RGB(0, 0, 0)).find('#'), std::string::npos);
}

TEST(D2dDrawTest, ContextsWithoutPixelsOrGoneDrawNothing) {
    CComPtr<ID2D1Factory> factory = LoadD2DFactory();
    ASSERT_TRUE(factory);
    CComPtr<ID2D1DCRenderTarget> target;
    ASSERT_EQ(factory->CreateDCRenderTarget(GdiTargetProperties(), &target), S_OK);
    CComPtr<ID2D1SolidColorBrush> black;
    ASSERT_EQ(target->CreateSolidColorBrush(ColorF(0, 0, 0), &black), S_OK);
    const RECT all{0, 0, 100, 100};

    HDC screen = GetDC(nullptr);
    ASSERT_EQ(target->BindDC(screen, &all), S_OK);
    target->BeginDraw();
    target->FillRectangle(D2D1_RECT_F{0, 0, 50, 50}, black);
    EXPECT_EQ(target->EndDraw(), S_OK);
    ReleaseDC(nullptr, screen);

    HDC memory = CreateCompatibleDC(nullptr); // holds only the stock one-pixel bitmap
    ASSERT_EQ(target->BindDC(memory, &all), S_OK);
    DeleteDC(memory);
    target->BeginDraw();
    target->FillRectangle(D2D1_RECT_F{0, 0, 50, 50}, black);
    EXPECT_EQ(target->EndDraw(), S_OK);
}

} // namespace

namespace {

TEST(D2dDrawTest, ResolutionScalesDeviceIndependentPixels) {
    GdiTestBitmap bitmap(20, 20, 24);
    bitmap.Fill(RGB(255, 255, 255));
    CComPtr<ID2D1Factory> factory = LoadD2DFactory();
    ASSERT_TRUE(factory);
    D2D1_RENDER_TARGET_PROPERTIES p = GdiTargetProperties();
    p.dpiX = 192.0f;
    p.dpiY = 96.0f;
    CComPtr<ID2D1DCRenderTarget> target;
    ASSERT_EQ(factory->CreateDCRenderTarget(p, &target), S_OK);
    const RECT all{0, 0, 20, 20};
    ASSERT_EQ(target->BindDC(bitmap.Dc(), &all), S_OK);
    CComPtr<ID2D1SolidColorBrush> black;
    ASSERT_EQ(target->CreateSolidColorBrush(ColorF(0, 0, 0), &black), S_OK);
    target->BeginDraw();
    target->FillRectangle(D2D1_RECT_F{0, 0, 5, 5}, black);
    ASSERT_EQ(target->EndDraw(), S_OK);
    EXPECT_EQ(bitmap.At(9, 4), RGB(0, 0, 0));
    EXPECT_EQ(bitmap.At(10, 4), RGB(255, 255, 255));
    EXPECT_EQ(bitmap.At(4, 5), RGB(255, 255, 255));

    p.dpiX = std::nanf("");
    CComPtr<ID2D1DCRenderTarget> refused;
    EXPECT_EQ(factory->CreateDCRenderTarget(p, &refused), E_INVALIDARG);
}

} // namespace
