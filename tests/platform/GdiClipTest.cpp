// Clipping to rectangles and to what excluding rectangles leaves, and cubic curves.
#include <gtest/gtest.h>

#include "support/GdiTestBitmap.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(0, 0, 0);

// The clip box takes its left and top edge in and leaves its right and bottom edge out: of 2 to 6,
// pixel (5, 5) is drawn and (6, 5) is not.
TEST(GdiClipTest, FiguresTransfersAndPixelsStayInsideTheClipBox) {
    GdiTestBitmap b(10, 10, 24);
    b.Fill(kWhite);
    EXPECT_EQ(IntersectClipRect(b.Dc(), 2, 2, 6, 6), SIMPLEREGION);
    RECT box{};
    EXPECT_EQ(GetClipBox(b.Dc(), &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.right, 6);
    SelectObject(b.Dc(), GetStockObject(BLACK_BRUSH));
    Rectangle(b.Dc(), 0, 0, 10, 10);
    EXPECT_EQ(b.At(2, 2), kInk);
    EXPECT_EQ(b.At(5, 5), kInk);
    EXPECT_EQ(b.At(6, 5), kWhite);
    EXPECT_EQ(b.At(1, 3), kWhite);
    EXPECT_EQ(SetPixel(b.Dc(), 8, 8, kInk), CLR_INVALID);
    EXPECT_EQ(b.At(8, 8), kWhite);

    // A save keeps the clip; a null region lifts it.
    const int level = SaveDC(b.Dc());
    // Lifting the clip here does not touch the saved state, so after RestoreDC the BLACKNESS fill
    // reaches just pixels 2 to 5 and leaves (7, 7) white.
    EXPECT_EQ(SelectClipRgn(b.Dc(), nullptr), SIMPLEREGION);
    EXPECT_TRUE(BitBlt(b.Dc(), 0, 0, 10, 10, nullptr, 0, 0, WHITENESS));
    EXPECT_EQ(b.At(8, 8), kWhite);
    RestoreDC(b.Dc(), level);
    EXPECT_TRUE(BitBlt(b.Dc(), 0, 0, 10, 10, nullptr, 0, 0, BLACKNESS));
    EXPECT_EQ(b.At(3, 3), kInk);
    EXPECT_EQ(b.At(7, 7), kWhite);
    MoveToEx(b.Dc(), 0, 8, nullptr);
    LineTo(b.Dc(), 10, 8);
    EXPECT_EQ(b.At(4, 8), kWhite);

    // Clips only narrow; one outside the first leaves nothing to draw into.
    EXPECT_EQ(IntersectClipRect(b.Dc(), 7, 7, 9, 9), NULLREGION);
    const RECT all{0, 0, 10, 10};
    FillRect(b.Dc(), &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    EXPECT_EQ(b.At(3, 3), kInk);
    EXPECT_EQ(IntersectClipRect(nullptr, 0, 0, 1, 1), ERROR);
}

// The excluded square 3 to 9 leaves a frame, so the region is complex while its bounding box is
// still the whole bitmap. The fills and the copy go over the full area, and a pixel in the hole is
// then compared with one in the frame.
TEST(GdiClipTest, AnExcludedRectangleStaysCleanOfEveryKindOfDrawing) {
    GdiTestBitmap b(12, 12, 24);
    b.Fill(kWhite);
    EXPECT_EQ(ExcludeClipRect(b.Dc(), 3, 3, 9, 9), COMPLEXREGION);
    RECT box{};
    EXPECT_EQ(GetClipBox(b.Dc(), &box), COMPLEXREGION);
    EXPECT_EQ(box.right, 12);
    const int level = SaveDC(b.Dc());
    SelectObject(b.Dc(), GetStockObject(BLACK_BRUSH));
    Rectangle(b.Dc(), 0, 0, 12, 12);
    EXPECT_EQ(b.At(1, 1), kInk);
    EXPECT_EQ(b.At(3, 3), kWhite);
    EXPECT_EQ(b.At(8, 8), kWhite);
    EXPECT_EQ(b.At(9, 9), kInk);
    b.Fill(kWhite); // FillRect
    EXPECT_EQ(b.At(5, 5), kWhite);
    EXPECT_EQ(b.At(10, 5), kWhite);
    // Black sets the frame apart from the hole, which must still be white.
    b.Fill(kInk);
    EXPECT_EQ(b.At(5, 5), kWhite);
    EXPECT_EQ(b.At(10, 5), kInk);
    EXPECT_EQ(SetPixel(b.Dc(), 4, 4, RGB(1, 2, 3)), CLR_INVALID);
    GdiTestBitmap source(12, 12, 24);
    source.Fill(RGB(0, 200, 0));
    BitBlt(b.Dc(), 0, 0, 12, 12, source.Dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(b.At(0, 0), RGB(0, 200, 0));
    EXPECT_EQ(b.At(5, 5), kWhite);
    // What an exclusion leaves may be one rectangle again; lifting the clip gives the whole
    // bitmap back.
    RestoreDC(b.Dc(), level);
    SelectClipRgn(b.Dc(), nullptr);
    // Taking away rows 0 to 5 leaves the single rectangle of rows 6 to 11.
    EXPECT_EQ(ExcludeClipRect(b.Dc(), 0, 0, 12, 6), SIMPLEREGION);
    EXPECT_EQ(GetClipBox(b.Dc(), &box), SIMPLEREGION);
    EXPECT_EQ(box.top, 6);
    SelectClipRgn(b.Dc(), nullptr);
    b.Fill(kInk);
    EXPECT_EQ(b.At(5, 5), kInk);
}

TEST(GdiClipTest, BezierReachesItsEndsAndStaysInItsHull) {
    GdiTestBitmap b(20, 12, 24);
    b.Fill(kWhite);
    const POINT curve[] = {{1, 10}, {5, 0}, {14, 0}, {18, 10}};
    ASSERT_TRUE(PolyBezier(b.Dc(), curve, 4));
    EXPECT_EQ(b.At(1, 10), kInk);
    EXPECT_EQ(b.At(18, 10), kWhite); // the last pixel is left out, as for lines
    int inked = 0;
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 20; ++x) {
            if (b.At(x, y) == kInk) {
                ++inked;
                // At its middle the curve weighs the four points 1, 3, 3 and 1 eighths: (10 + 3 *
                // 0 + 3 * 0 + 10) / 8 = 2.5.
                EXPECT_GE(y, 2) << x; // the curve peaks at 2.5, below its control points
            }
        }
    }
    EXPECT_GT(inked, 20);
    // A curve takes a start and three points per segment, so 4 fits and 3 does not. PolyBezierTo
    // starts at the current position and needs just the three per segment, so 3 works there and 2
    // fails.
    EXPECT_FALSE(PolyBezier(b.Dc(), curve, 3));
    MoveToEx(b.Dc(), 0, 0, nullptr);
    ASSERT_TRUE(PolyBezierTo(b.Dc(), curve + 1, 3));
    POINT at{};
    GetCurrentPositionEx(b.Dc(), &at);
    EXPECT_EQ(at.x, 18);
    EXPECT_FALSE(PolyBezierTo(b.Dc(), curve, 2));
}

} // namespace
