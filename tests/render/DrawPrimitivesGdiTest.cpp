// The drawing primitives on GDI: grips, bevels, boxes and fills, highlighter raster operations,
// the XOR rubber-band line and the two bitmap primitives, checked on small bitmaps.
#include "render/CRedDib.h"
#include "render/DrawOutput.h"
#include "support/BitmapPng.h"
#include "support/DrawTestPage.h"

#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks drawing calls of a CRedElement by painting on a small in-memory GDI bitmap and reading
// single pixels back. The fixture hands each test a white 160 by 120 bitmap, and Fill repaints it
// where a test needs another background or a fresh start. Drawing goes through dc() and checking
// through At(), both on the same memory context. Expected pixels are picked just inside and just
// outside a shape, so a shift of one pixel or a missing edge shows. TestIcon supplies the source
// bitmaps, and its two blue columns tell left from right.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kFace = RGB(192, 192, 192);
// Same value as kWhite, so a lit edge stands out from the bare page only after filling with
// another colour.
constexpr COLORREF kLight = RGB(255, 255, 255);
constexpr COLORREF kShadow = RGB(64, 64, 64);

class DrawPrimitivesGdiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, though TearDown still runs.
        ASSERT_NE(dib.m_hMemDC, nullptr);
        Fill(RGB(255, 255, 255));
    }
    void TearDown() override { SaveBitmapPngOnFailure(dib.m_hBitmap); }

    void Fill(COLORREF color) {
        HBRUSH brush = CreateSolidBrush(color);
        // FillRect leaves out the right and bottom edges, so width and height as limits cover
        // exactly the whole bitmap.
        const RECT all{0, 0, dib.m_Width, dib.m_Height};
        FillRect(dc(), &all, brush);
        DeleteObject(brush);
    }
    HDC dc() const { return dib.m_hMemDC; }
    COLORREF At(int x, int y) const { return GetPixel(dib.m_hMemDC, x, y); }

    DrawTestPage t;
    // Initialised from t, so t must stay declared above it.
    CRedElement& e = t.NewElement();
    CRedDib dib{160, 120, 24};
};

// The grip is 9 by 9 pixels, reaching four to each side of its point: 96 to 104 across and 46 to
// 54 down. The face fills 97 to 103, inside a one-pixel edge.
TEST_F(DrawPrimitivesGdiTest, GripAt100By50CoversItsBoxWithFaceHighlightAndShadow) {
    t.state->m_SysColorHighlight = kLight;
    Fill(RGB(0, 0, 255)); // the highlight colour is white, so draw on blue
    e.DrawGrip(dc(), {100, 50, 0});
    EXPECT_EQ(At(100, 50), kFace);
    EXPECT_EQ(At(97, 47), kFace);
    EXPECT_EQ(At(103, 53), kFace);
    EXPECT_EQ(At(96, 50), kLight); // left edge
    EXPECT_EQ(At(96, 46), kLight);
    EXPECT_EQ(At(100, 46), kLight); // top edge
    EXPECT_EQ(At(103, 46), kLight);
    EXPECT_EQ(At(100, 54), kShadow); // bottom edge
    EXPECT_EQ(At(96, 54), kShadow);
    EXPECT_EQ(At(104, 50), kShadow); // right edge
    EXPECT_EQ(At(104, 54), kShadow);
    EXPECT_EQ(At(104, 46), kFace); // the corner no edge line reaches
    // Pixels one step outside the grip must keep the blue background.
    for (auto [x, y] : {std::pair{95, 50}, {105, 50}, {100, 45}, {100, 55}, {105, 55}})
        EXPECT_EQ(At(x, y), RGB(0, 0, 255)) << x << "," << y;
}

// A second argument of 0 means sunken: shadow on the left and top, light on the right and bottom.
// The far corner is exclusive, so a box from 10 to 20 has its last edge at 19.
TEST_F(DrawPrimitivesGdiTest, SunkenBevelSwapsItsColours) {
    const Point3D box[2] = {{10, 10, 0}, {20, 20, 0}};
    e.DrawBevel(dc(), 0, box);
    EXPECT_EQ(At(10, 15), kShadow);
    EXPECT_EQ(At(15, 10), kShadow);
    EXPECT_EQ(At(15, 19), kLight);
    EXPECT_EQ(At(19, 15), kLight);
    EXPECT_EQ(At(15, 15), kWhite);
}

// Bevels and grips whose corners lie at or beyond the ends of the whole numbers draw nothing
// on the bitmap and step past no limit.
TEST_F(DrawPrimitivesGdiTest, BevelsAndGripsAtTheLimitsDrawNothing) {
    // Far outside the range of int, so a plain conversion to a whole number would be undefined.
    const double far = 1e300;
    // The second box has one corner on the bitmap and one far off it. The last starts at the
    // smallest 32-bit integer, where stepping one further down would overflow.
    const Point3D boxes[][2] = {{{-far, -far, 0}, {-far, -far, 0}},
                                {{10, 10, 0}, {-far, -far, 0}},
                                {{far, far, 0}, {far, far, 0}},
                                {{-2147483648.0, -2147483648.0, 0}, {-2147483648.0, 5, 0}}};
    for (const auto& box : boxes) {
        e.DrawBevel(dc(), 1, box);
        e.DrawBevel(dc(), 0, box);
    }
    // A grip reaches four units to each side of its point, so the third point would pass both the
    // lower limit in x and the upper limit in y.
    for (const Point3D p :
         {Point3D{-far, -far, 0}, Point3D{far, far, 0}, Point3D{-2147483648.0, 2147483647.0, 0}})
        e.DrawGrip(dc(), p);
    // Samples each seventh pixel from 12 on, which keeps clear of the corner at (10, 10) that one
    // of the boxes has on the bitmap.
    for (int y = 12; y < dib.m_Height; y += 7)
        for (int x = 12; x < dib.m_Width; x += 7)
            EXPECT_EQ(At(x, y), kWhite) << x << "," << y;
}

TEST_F(DrawPrimitivesGdiTest, BoxFillModes) {
    struct Case {
        int fillMode;
        COLORREF inside;
    };
    const COLORREF line = RGB(200, 0, 0), fill = RGB(0, 150, 0);
    // FILL_SOLID paints the inside in the line colour and ignores the fill colour; only FILL_COLOR
    // uses the latter. The other modes leave the sampled middle pixel white.
    const Case cases[] = {{FILL_SOLID, line},    {FILL_COLOR, fill},   {FILL_OPEN, kWhite},
                          {FILL_CLOSED, kWhite}, {FILL_HATCH, kWhite}, {FILL_NONE, kWhite}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fillMode);
        Fill(kWhite);
        // Rounding would put the corner at 11 and leave (10, 10) white, so the first check below
        // tells cutting from rounding.
        const Point3D box[2] = {{10.9, 10.9, 0}, {30.9, 20.9, 0}}; // cut to (10, 10, 30, 20)
        e.DrawBox(dc(), c.fillMode, 0, line, fill, 1.0, box);
        EXPECT_EQ(At(10, 10), line);
        EXPECT_EQ(At(29, 19), line);
        EXPECT_EQ(At(30, 15), kWhite); // right and bottom edges are left out
        EXPECT_EQ(At(15, 20), kWhite);
        EXPECT_EQ(At(20, 15), c.inside);
    }
}

TEST_F(DrawPrimitivesGdiTest, ContextStateIsLeftAsFound) {
    // GDI does not delete a pen or brush that is still selected, so a primitive has to put the old
    // objects back before freeing its own. Comparing the handles at the end shows that it did.
    const HGDIOBJ pen = GetCurrentObject(dc(), OBJ_PEN);
    const HGDIOBJ brush = GetCurrentObject(dc(), OBJ_BRUSH);
    const Point3D box[2] = {{10, 10, 0}, {30, 20, 0}};
    // A mode other than the default, to show that the raster operation is not restored to what the
    // caller had: DrawBox leaves R2_COPYPEN behind.
    SetROP2(dc(), R2_NOTXORPEN);
    e.DrawBox(dc(), FILL_COLOR, 1, 0, 0, 3.0, box);
    EXPECT_EQ(GetROP2(dc()), R2_COPYPEN);
    e.DrawLine(dc(), 1, 0, 2.0, {0, 0, 0}, {5, 5, 0}, 1);
    e.DrawCircle(dc(), FILL_SOLID, 1, 0, 0, 1.0, 50, 50, 5);
    e.DrawEllipse(dc(), FILL_SOLID, 0, 0, 0, 1.0, box);
    e.DrawGrip(dc(), {60, 60, 0});
    e.DrawRoundGrip(dc(), {80, 60, 0});
    EXPECT_EQ(GetCurrentObject(dc(), OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(dc(), OBJ_BRUSH), brush);
    EXPECT_EQ(GetROP2(dc()), R2_COPYPEN);
}

// The third argument of DrawBox turns the highlighter on. The page's m_BackColor picks the raster
// operation, not the pixels underneath: the bitmap is blue in both cases, yet the results differ.
TEST_F(DrawPrimitivesGdiTest, HighlighterMasksOnLightPagesAndMergesOnBlackOnes) {
    const COLORREF yellow = RGB(255, 255, 0);
    const Point3D box[2] = {{10, 10, 0}, {30, 30, 0}};
    Fill(RGB(0, 0, 255));
    t.page->m_BackColor = kWhite;
    e.DrawBox(dc(), FILL_SOLID, 1, yellow, yellow, 1.0, box);
    EXPECT_EQ(At(20, 20), RGB(0, 0, 0)); // blue AND yellow

    Fill(RGB(0, 0, 255));
    t.page->m_BackColor = 0;
    e.DrawBox(dc(), FILL_SOLID, 1, yellow, yellow, 1.0, box);
    EXPECT_EQ(At(20, 20), kWhite); // blue OR yellow

    Fill(RGB(0, 0, 255));
    // With the highlighter off the colour simply replaces the blue, even though the page colour is
    // still black.
    e.DrawBox(dc(), FILL_SOLID, 0, yellow, yellow, 1.0, box);
    EXPECT_EQ(At(20, 20), yellow);
}

TEST_F(DrawPrimitivesGdiTest, LinesAreSolidWideAndLeaveOutTheirLastPixel) {
    const COLORREF red = RGB(255, 0, 0);
    // The ends are cut to (10, 10) and (20, 10), and the end pixel is left out, so columns 10 to
    // 19 are painted.
    e.DrawLine(dc(), 0, red, 1.0, {10.7, 10.2, 0}, {20.9, 10, 0}, 1);
    EXPECT_EQ(At(10, 10), red);
    EXPECT_EQ(At(19, 10), red);
    EXPECT_EQ(At(20, 10), kWhite);
    // A width of 5 is centred on the line: rows 48 to 52 around y 50.
    e.DrawLine(dc(), 0, red, 5.0, {40, 50, 0}, {80, 50, 0}, 0);
    EXPECT_EQ(At(60, 48), red);
    EXPECT_EQ(At(60, 52), red);
    EXPECT_EQ(At(60, 44), kWhite);
}

TEST_F(DrawPrimitivesGdiTest, XorLineDrawnTwiceRestoresThePixels) {
    Fill(RGB(10, 200, 30));
    e.DrawXorLine(dc(), {5, 40, 0}, {150, 40, 0});
    int changed = 0;
    // The line spans 145 pixels, 5 to 149. A solid one would change them all, so the upper bound
    // of 120 proves there are gaps.
    for (int x = 5; x < 150; ++x)
        changed += At(x, 40) != RGB(10, 200, 30);
    EXPECT_GT(changed, 30);
    EXPECT_LT(changed, 120); // dotted
    EXPECT_EQ(GetROP2(dc()), R2_COPYPEN);
    // In opaque mode GDI would paint the gaps of a dotted pen with the background colour.
    EXPECT_EQ(GetBkMode(dc()), TRANSPARENT);
    e.DrawXorLine(dc(), {5, 40, 0}, {150, 40, 0});
    // Scans the full row, not just the span of the line, so a stray pixel past either end is
    // caught too.
    for (int x = 0; x < 160; ++x)
        ASSERT_EQ(At(x, 40), RGB(10, 200, 30)) << x;
}

// Radius -10 must cover the same 30 to 50 span around the centre as radius 10: 31 lies inside, 29
// and 52 outside.
TEST_F(DrawPrimitivesGdiTest, CircleOfNegativeRadiusIsTheSameCircle) {
    const COLORREF red = RGB(255, 0, 0);
    e.DrawCircle(dc(), FILL_SOLID, 0, red, red, 1.0, 40, 40, -10);
    EXPECT_EQ(At(40, 40), red);
    EXPECT_EQ(At(31, 40), red);
    EXPECT_EQ(At(40, 29), kWhite);
    EXPECT_EQ(At(52, 40), kWhite);
}

TEST_F(DrawPrimitivesGdiTest, RoundGripHasAFaceAndALitAndShadedRim) {
    // Unlike the square grip this one is not centred: it reaches 4 units before its point and 7
    // past it.
    e.DrawRoundGrip(dc(), {50, 50, 0}); // its box runs from (46, 46) to (57, 57)
    EXPECT_EQ(At(51, 51), kFace);
    EXPECT_EQ(At(46, 50), kWhite);       // white rim on the left
    EXPECT_EQ(At(52, 46), kWhite);       // and at the top
    EXPECT_EQ(At(51, 57), RGB(0, 0, 0)); // black rim at the bottom
    EXPECT_EQ(At(57, 52), RGB(0, 0, 0)); // and on the right
}

// A bitmap of the given size, red with its first two columns blue, in a section of its own.
class TestIcon {
public:
    TestIcon(int w, int h) : m_Dib(w, h, 24) {
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        const RECT all{0, 0, w, h}, first{0, 0, 2, h};
        FillRect(m_Dib.m_hMemDC, &all, red);
        FillRect(m_Dib.m_hMemDC, &first, blue);
        DeleteObject(red);
        DeleteObject(blue);
        // A bitmap is drawn from a context of the primitive's own, so it leaves this one.
        SelectObject(m_Dib.m_hMemDC, m_Dib.m_hOldBitmap);
    }
    // Selects the bitmap again before m_Dib is destroyed, since members are destroyed after this
    // body and m_Dib should find its context as it was before the constructor took the bitmap out.
    ~TestIcon() { SelectObject(m_Dib.m_hMemDC, m_Dib.m_hBitmap); }
    // The handle still belongs to m_Dib, so it must not be deleted by the caller or used after the
    // icon is gone.
    HBITMAP Bitmap() const { return m_Dib.m_hBitmap; }

private:
    CRedDib m_Dib;
};

TEST_F(DrawPrimitivesGdiTest, BitmapCopiedWithinOneOfItsSizeAndStretchedBeyond) {
    TestIcon icon(32, 32);
    struct Case {
        double span;
        int lastPainted; // x of the last painted column from corner x 10
    };
    // A span within one of 32 is copied pixel for pixel, so 31, 32 and 33 all end at 10 + 32 - 1 =
    // 41. Beyond that the bitmap is stretched to the span: 34 ends at 43, 30 at 39 and 16 at 25.
    const Case cases[] = {{33, 41}, {31, 41}, {32, 41}, {34, 43}, {30, 39}, {16, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span);
        Fill(kWhite);
        Point3D box[2] = {};
        e.DrawBitmap(1, dc(), icon.Bitmap(), {10, 10, 0}, {10 + c.span, 10 + c.span, 0}, box);
        EXPECT_EQ(box[0].x, 10);
        // The box reports the corners asked for, not the pixels painted: span 31 gives 41,
        // although column 41 is painted as well.
        EXPECT_EQ(box[1].x, 10 + c.span);
        EXPECT_EQ(At(10, 12), RGB(0, 0, 255));
        EXPECT_EQ(At(c.lastPainted, 12), RGB(255, 0, 0));
        EXPECT_EQ(At(c.lastPainted + 1, 12), kWhite);
    }
}

TEST_F(DrawPrimitivesGdiTest, BitmapCornersRightToLeftStillDrawRightward) {
    TestIcon icon(32, 32);
    Point3D box[2] = {};
    // Only the distance between the corners counts for the size. Drawing starts at the first
    // corner and runs right and down, so it covers 50 to 83 unmirrored, while the box keeps the
    // corners in the order given.
    e.DrawBitmap(1, dc(), icon.Bitmap(), {50, 50, 0}, {16, 16, 0}, box); // 34 apart
    EXPECT_EQ(At(50, 52), RGB(0, 0, 255));
    EXPECT_EQ(At(83, 83), RGB(255, 0, 0));
    EXPECT_EQ(At(49, 52), kWhite);
    EXPECT_EQ(box[0].x, 50);
    EXPECT_EQ(box[1].x, 16);
}

TEST_F(DrawPrimitivesGdiTest, BitmapMeasuredOnlyFillsTheBox) {
    TestIcon icon(32, 32);
    Point3D box[2] = {};
    // A first argument of 0 measures: the box is filled in and the device is left alone.
    e.DrawBitmap(0, dc(), icon.Bitmap(), {10, 10, 0}, {42, 42, 0}, box);
    EXPECT_EQ(box[1].y, 42);
    EXPECT_EQ(At(20, 20), kWhite);
}

TEST_F(DrawPrimitivesGdiTest, FramedBitmapBoxOffsetAndFrame) {
    TestIcon small(4, 4);
    Point3D box[2] = {};
    e.DrawBitmapFramed(0, dc(), 1, small.Bitmap(), {20, 30, 0}, box);
    EXPECT_EQ(box[0].x, 19);
    EXPECT_EQ(box[0].y, 29);
    EXPECT_EQ(box[1].x, 29); // a 4 by 4 icon is framed as 6 by 6
    EXPECT_EQ(box[1].y, 39);
    EXPECT_EQ(At(22, 32), kWhite);

    TestIcon icon(16, 12);
    // The frame's box starts one before the given point, at (59, 39), so the icon covers columns
    // 61 to 76 and rows 41 to 52. The far side is exclusive: column 78 is the last one painted.
    e.DrawBitmapFramed(1, dc(), 1, icon.Bitmap(), {60, 40, 0}, box);
    EXPECT_EQ(box[0].x, 59);
    EXPECT_EQ(box[1].x, 79);               // 60 + 16 + 3
    EXPECT_EQ(box[1].y, 55);               // 40 + 12 + 3
    EXPECT_EQ(At(61, 41), RGB(0, 0, 255)); // the icon sits at (X1 + 2, Y1 + 2)
    EXPECT_EQ(At(76, 52), RGB(255, 0, 0));
    EXPECT_EQ(At(77, 52), kFace);
    EXPECT_EQ(At(59, 45), kLight);  // raised: lit on the left
    EXPECT_EQ(At(78, 45), kShadow); // shaded on the right
    EXPECT_EQ(At(70, 54), kShadow);
    EXPECT_EQ(At(79, 45), kWhite);

    e.DrawBitmapFramed(1, dc(), 0, small.Bitmap(), {20, 30, 0}, box);
    EXPECT_EQ(At(19, 33), kShadow); // sunken: shaded on the left
    EXPECT_EQ(At(21, 31), RGB(0, 0, 255));
    // The 4 by 4 icon ends at column 24 and row 34, but its area is held at 6 by 6, which leaves
    // face colour up to column 26 and row 36.
    EXPECT_EQ(At(25, 35), kFace); // past the small icon: its face-coloured area
}

TEST_F(DrawPrimitivesGdiTest, BitmapsStayOffTheDeviceWhileDirect2DDraws) {
    TestIcon icon(8, 8);
    int stand = 0; // any non-null render target; the bitmap primitives only test for one
    t.state->m_pRenderTarget = reinterpret_cast<ID2D1RenderTarget*>(&stand);
    t.state->m_ForceGdi = 0;
    // Recognisable starting values: if they survive, the drawing calls returned without even
    // writing the box.
    Point3D box[2] = {{1, 2, 3}, {4, 5, 6}};
    e.DrawBitmap(1, dc(), icon.Bitmap(), {10, 10, 0}, {18, 18, 0}, box);
    e.DrawBitmapFramed(1, dc(), 1, icon.Bitmap(), {10, 10, 0}, box);
    EXPECT_EQ(box[0].x, 1);
    EXPECT_EQ(box[1].z, 6);
    EXPECT_EQ(At(12, 12), kWhite);
    e.DrawBitmap(0, dc(), icon.Bitmap(), {10, 10, 0}, {18, 18, 0}, box);
    EXPECT_EQ(box[1].x, 18); // measuring is allowed
    // Forcing GDI lets drawing through although a render target is set. Pixel (12, 12) is the
    // icon's third column, the first one past the blue.
    t.state->m_ForceGdi = 1;
    e.DrawBitmap(1, dc(), icon.Bitmap(), {10, 10, 0}, {18, 18, 0}, box);
    EXPECT_EQ(At(12, 12), RGB(255, 0, 0));
    // Cleared before stand goes out of scope, so the state does not keep a pointer to a dead local
    // while the fixture is torn down.
    t.state->m_pRenderTarget = nullptr;
}

} // namespace
