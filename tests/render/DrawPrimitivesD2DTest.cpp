// The drawing primitives while the engine has a Direct2D render target: which figures go to
// it, with which stroke widths and alphas, and which stay on GDI.
#include "render/CRedDib.h"
#include "render/DrawOutput.h"
#include "support/BitmapPng.h"
#include "support/D2dFactory.h"
#include "support/DrawTestPage.h"

#include "platform/d2d/D2D1.h"
#include "platform/gdi/Gdi.h"
#include "platform/sys/Module.h"
#include "vellmark/CComPtr.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

class DrawPrimitivesD2DTest : public ::testing::Test {
protected:
    void SetUp() override {
        const RECT all{0, 0, dib.m_Width, dib.m_Height};
        HBRUSH white = CreateSolidBrush(kWhite);
        FillRect(dib.m_hMemDC, &all, white);
        DeleteObject(white);
        factory = LoadD2DFactory();
        ASSERT_TRUE(factory);
        const D2D1_RENDER_TARGET_PROPERTIES properties = GdiTargetProperties();
        ASSERT_EQ(factory->CreateDCRenderTarget(properties, &target), S_OK);
        ASSERT_EQ(target->BindDC(dib.m_hMemDC, &all), S_OK);
        const D2D1_STROKE_STYLE_PROPERTIES round = RoundStrokeProperties(D2D1_DASH_STYLE_SOLID);
        factory->CreateStrokeStyle(round, nullptr, 0, &solid);
        t.state->m_pD2DFactory = factory;
        t.state->m_pRenderTarget = target;
        t.state->m_pStrokeStyles[0] = solid;
        t.state->m_ForceGdi = 0;
        target->BeginDraw();
    }
    void TearDown() override {
        if (target)
            target->EndDraw();
        t.state->m_pD2DFactory = nullptr;
        t.state->m_pRenderTarget = nullptr;
        t.state->m_pStrokeStyles[0] = nullptr;
        SaveBitmapPngOnFailure(dib.m_hBitmap);
    }
    // Ends the drawing pass so the pixels are in the bitmap, and opens the next one.
    COLORREF At(int x, int y) {
        target->EndDraw();
        target->BeginDraw();
        return GetPixel(dib.m_hMemDC, x, y);
    }

    CRedDib dib{80, 60, 24};
    DrawTestPage t;
    CRedElement& e = t.NewElement();
    CComPtr<ID2D1Factory> factory;
    CComPtr<ID2D1DCRenderTarget> target;
    CComPtr<ID2D1StrokeStyle> solid;
};

bool Near(int value, int expected, int tolerance = 3) {
    return std::abs(value - expected) <= tolerance;
}

// A highlighter line shows which output took it: Direct2D blends it at alpha 0.7, GDI masks it
// (white AND red is pure red).
TEST_F(DrawPrimitivesD2DTest, UnselectedLineGoesToDirect2DSelectedOneToGdi) {
    e.Marker = 1;
    e.DrawLine(dib.m_hMemDC, 1, kRed, 4.0, {10, 20, 0}, {70, 20, 0}, 1);
    const COLORREF blended = At(40, 20);
    EXPECT_EQ(GetRValue(blended), 255);
    EXPECT_TRUE(Near(GetGValue(blended), 77)) << GetGValue(blended);

    e.Selected = 1;
    e.DrawLine(dib.m_hMemDC, 1, kRed, 4.0, {10, 40, 0}, {70, 40, 0}, 1);
    EXPECT_EQ(At(40, 40), kRed);
}

TEST_F(DrawPrimitivesD2DTest, StoredLineOpacityReplacesTheHighlighterAlpha) {
    e.Marker = 1;
    e.Flags |= ELEMENT_FLAG_OPACITY;
    e.LineOpacity = 0.5;
    e.DrawLine(dib.m_hMemDC, 1, kRed, 4.0, {10, 20, 0}, {70, 20, 0}, 1);
    EXPECT_TRUE(Near(GetGValue(At(40, 20)), 128)) << GetGValue(At(40, 20));
}

TEST_F(DrawPrimitivesD2DTest, CircleStaysOnGdiWhileARenderTargetIsCurrent) {
    e.Marker = 1;
    e.DrawCircle(dib.m_hMemDC, FILL_SOLID, 1, kRed, kRed, 1.0, 40, 30, 10);
    EXPECT_EQ(At(40, 30), kRed); // masked, not blended
}

TEST_F(DrawPrimitivesD2DTest, StrokesAreWholeUnitsAtLeastOneWide) {
    // Width 0.4 strokes 1 unit: on y = 20.5 it covers row 20 only.
    e.DrawLine(dib.m_hMemDC, 0, kRed, 0.4, {10, 20.5, 0}, {70, 20.5, 0}, 0);
    EXPECT_EQ(At(40, 20), kRed);
    EXPECT_EQ(At(40, 19), kWhite);
    EXPECT_EQ(At(40, 21), kWhite);
    // Width 2.7 strokes 2 units: the left side x = 10 covers columns 9 and 10.
    const Point3D box[2] = {{10, 30, 0}, {50, 55, 0}};
    e.DrawBox(dib.m_hMemDC, FILL_OPEN, 0, kRed, kRed, 2.7, box);
    EXPECT_EQ(At(9, 40), kRed);
    EXPECT_EQ(At(10, 40), kRed);
    EXPECT_EQ(At(8, 40), kWhite);
    EXPECT_EQ(At(11, 40), kWhite);
    EXPECT_EQ(At(30, 40), kWhite); // hollow
}

TEST_F(DrawPrimitivesD2DTest, BoxFillAlphas) {
    e.Flags |= ELEMENT_FLAG_OPACITY;
    e.FillOpacity = 0.5;
    e.LineOpacity = 1.0;
    const Point3D left[2] = {{5, 5, 0}, {35, 35, 0}};
    e.DrawBox(dib.m_hMemDC, FILL_COLOR, 0, kRed, RGB(0, 0, 255), 1.0, left);
    EXPECT_EQ(At(20, 20), RGB(0, 0, 255)); // the fill colour is opaque whatever FillOpacity
    const Point3D right[2] = {{45, 5, 0}, {75, 35, 0}};
    e.DrawBox(dib.m_hMemDC, FILL_SOLID, 0, kRed, RGB(0, 0, 255), 1.0, right);
    const COLORREF solidFill = At(60, 20);
    EXPECT_EQ(GetRValue(solidFill), 255); // the line colour at FillOpacity
    EXPECT_TRUE(Near(GetGValue(solidFill), 128)) << GetGValue(solidFill);
}

TEST_F(DrawPrimitivesD2DTest, BoxWithoutAFactoryDrawsNothing) {
    t.state->m_pD2DFactory = nullptr;
    const Point3D box[2] = {{5, 5, 0}, {35, 35, 0}};
    e.DrawBox(dib.m_hMemDC, FILL_SOLID, 0, kRed, kRed, 1.0, box);
    EXPECT_EQ(At(20, 20), kWhite);
}

TEST_F(DrawPrimitivesD2DTest, GripBoxFollowsTheRuleItsBevelStaysOnGdi) {
    t.state->m_SysColorFace = RGB(192, 192, 192);
    t.state->m_SysColorHighlight = kWhite;
    t.state->m_SysColorDarkShadow = RGB(64, 64, 64);
    e.DrawGrip(dib.m_hMemDC, {40, 30, 0});
    EXPECT_EQ(At(40, 30), RGB(192, 192, 192));
    EXPECT_EQ(At(40, 34), RGB(64, 64, 64)); // bottom edge, drawn by GDI
}

} // namespace
