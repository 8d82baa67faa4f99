// GDI's pixel rules on small bitmaps: right and bottom edges left out, the last pixel of a line
// left out, thin pens stepped pixel by pixel, pens and brushes drawn where GDI draws them.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/GdiTestBitmap.h"

namespace {

// Draws small figures through GDI calls on in-memory bitmaps and compares the result with
// character pictures or with single probed pixels. Each test builds its own GdiTestBitmap, so
// pens, modes and transforms set in one test do not reach the next. A test relies on the default
// drawing state, a black pen, a white brush and plain copying, until it selects something else.
// Picture marks pixels of the ink colour with '#' and the rest with '.', in the layout that Rows
// builds for the expected side.
constexpr COLORREF kInk = RGB(0, 0, 0);

// Ends every row with a newline, the last one too. A picture of width w therefore has a stride of
// w + 1, and pixel (x, y) sits at y * (w + 1) + x, which the tests that index into a picture
// depend on.
std::string Rows(std::initializer_list<const char*> rows) {
    std::string out;
    for (const char* r : rows) {
        out += r;
        out += '\n';
    }
    return out;
}

TEST(GdiPixelRulesTest, RectangleLeavesOutRightAndBottomEdge) {
    GdiTestBitmap b(8, 6, 24);
    b.Fill(RGB(255, 255, 255));
    SelectObject(b.Dc(), GetStockObject(NULL_BRUSH));
    // The box from (1, 1) to (6, 5) lights columns 1 to 5 and rows 1 to 4.
    Rectangle(b.Dc(), 1, 1, 6, 5);
    EXPECT_EQ(b.Picture(kInk),
              Rows({"........", ".#####..", ".#...#..", ".#...#..", ".#####..", "........"}));
}

TEST(GdiPixelRulesTest, FilledRectangleAndFillRect) {
    GdiTestBitmap b(8, 6, 24);
    b.Fill(RGB(255, 255, 255));
    HBRUSH brush = CreateSolidBrush(kInk);
    // Corners given in either order make the same box.
    const RECT box{5, 4, 1, 1};
    const RECT normal{1, 1, 5, 4};
    // FillRect uses no pen, so the box covers its full 4 by 3 pixels: columns 1 to 4, rows 1 to 3.
    FillRect(b.Dc(), &normal, brush);
    EXPECT_EQ(b.Picture(kInk),
              Rows({"........", ".####...", ".####...", ".####...", "........", "........"}));
    // The pen-less rectangle below lies wholly inside the area just filled, so without a fresh
    // page its smaller size could not be seen.
    b.Fill(RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(b.Dc(), brush);
    SelectObject(b.Dc(), GetStockObject(NULL_PEN));
    // Without a pen the filled box is one pixel smaller each way, as in GDI.
    Rectangle(b.Dc(), box.left, box.top, box.right, box.bottom);
    EXPECT_EQ(b.Picture(kInk),
              Rows({"........", ".###....", ".###....", "........", "........", "........"}));
    SelectObject(b.Dc(), old);
    DeleteObject(brush);
}

TEST(GdiPixelRulesTest, FrameRectDrawsAOneUnitBorderInsideTheBox) {
    GdiTestBitmap b(7, 5, 24);
    b.Fill(RGB(255, 255, 255));
    HBRUSH brush = CreateSolidBrush(kInk);
    // The bottom of 5 equals the bitmap's height, so the lower border falls in row 4, the last
    // one.
    const RECT box{1, 1, 6, 5};
    EXPECT_TRUE(FrameRect(b.Dc(), &box, brush));
    EXPECT_EQ(b.Picture(kInk), Rows({".......", ".#####.", ".#...#.", ".#...#.", ".#####."}));
    DeleteObject(brush);
    EXPECT_FALSE(FrameRect(b.Dc(), &box, brush)); // a stale brush
}

TEST(GdiPixelRulesTest, LineToLeavesOutItsLastPixelAndMovesThePosition) {
    GdiTestBitmap b(8, 4, 32);
    b.Fill(RGB(255, 255, 255));
    MoveToEx(b.Dc(), 1, 1, nullptr);
    LineTo(b.Dc(), 6, 1);
    POINT at{};
    // The position is the end point handed to LineTo, x = 6, although that pixel was not lit.
    GetCurrentPositionEx(b.Dc(), &at);
    EXPECT_EQ(at.x, 6);
    // Starts at (6, 1), the pixel the first line left out, and lights rows 1 and 2. That closes
    // the corner, while (6, 3) is left out in turn.
    LineTo(b.Dc(), 6, 3);
    EXPECT_EQ(b.Picture(kInk), Rows({"........", ".######.", "......#.", "........"}));
    // A line to its own start draws nothing.
    b.Fill(RGB(255, 255, 255));
    MoveToEx(b.Dc(), 2, 2, nullptr);
    LineTo(b.Dc(), 2, 2);
    EXPECT_EQ(b.Picture(kInk), Rows({"........", "........", "........", "........"}));
}

TEST(GdiPixelRulesTest, DiagonalAndSteepLinesStepOnePixelPerRowOrColumn) {
    GdiTestBitmap b(6, 6, 24);
    b.Fill(RGB(255, 255, 255));
    MoveToEx(b.Dc(), 0, 0, nullptr);
    LineTo(b.Dc(), 5, 5);
    EXPECT_EQ(b.Picture(kInk), Rows({"#.....", ".#....", "..#...", "...#..", "....#.", "......"}));
    b.Fill(RGB(255, 255, 255));
    MoveToEx(b.Dc(), 0, 0, nullptr);
    LineTo(b.Dc(), 2, 6);
    const std::string steep = b.Picture(kInk);
    // A row takes 7 characters, 6 pixels and the newline, so row 2 is characters 14 to 19. Row 6
    // holds the line's left-out end and lies below the bitmap. The count fixes one pixel per row
    // but not its column.
    for (int y = 0; y < 6; ++y) {
        EXPECT_EQ(std::count(steep.begin() + y * 7, steep.begin() + y * 7 + 6, '#'), 1) << y;
    }
}

TEST(GdiPixelRulesTest, PolylineCoversEveryJointOnce) {
    // With an XOR pen a pixel drawn twice would vanish: joints must be drawn exactly once.
    GdiTestBitmap b(6, 6, 24);
    b.Fill(RGB(255, 255, 255));
    // White XOR white gives 0, which is kInk, so one pass shows as '#' and a second pass would
    // turn the pixel white again.
    SetROP2(b.Dc(), R2_XORPEN);
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(b.Dc(), white);
    // The first point is repeated to close the ring. Each of the four segments lights 3 pixels and
    // leaves its end to the next, and the last one ends on (1, 1), which the first has drawn: 12
    // pixels, each once.
    const POINT pts[] = {{1, 1}, {4, 1}, {4, 4}, {1, 4}, {1, 1}};
    Polyline(b.Dc(), pts, 5);
    EXPECT_EQ(b.Picture(kInk), Rows({"......", ".####.", ".#..#.", ".#..#.", ".####.", "......"}));
    SelectObject(b.Dc(), old);
    DeleteObject(white);
}

TEST(GdiPixelRulesTest, PolygonOutlineIncludesItsLastVertexAndFillFollowsTheFillMode) {
    GdiTestBitmap b(7, 7, 24);
    b.Fill(RGB(255, 255, 255));
    SelectObject(b.Dc(), GetStockObject(NULL_BRUSH));
    const POINT square[] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}};
    // Polygon joins the last vertex to the first by itself. The vertices at 5 are lit, whereas
    // Rectangle with corners (1, 1) and (5, 5) would stop at 4.
    Polygon(b.Dc(), square, 4);
    EXPECT_EQ(b.Picture(kInk),
              Rows({".......", ".#####.", ".#...#.", ".#...#.", ".#...#.", ".#####.", "......."}));

    // Two nested squares wound the same way: alternate leaves the inner one open, winding fills.
    const POINT nested[] = {{0, 0}, {7, 0}, {7, 7}, {0, 7}, {2, 2}, {5, 2}, {5, 5}, {2, 5}};
    const INT counts[] = {4, 4};
    // With no outline, the fill rule alone decides the probed pixels.
    SelectObject(b.Dc(), GetStockObject(NULL_PEN));
    SelectObject(b.Dc(), GetStockObject(BLACK_BRUSH));
    b.Fill(RGB(255, 255, 255));
    // The default mode is alternate. A ray from (3, 3) crosses the inner and the outer edge, an
    // even count, so the pixel stays open; from (1, 1) it crosses one edge and the pixel is
    // filled.
    PolyPolygon(b.Dc(), nested, counts, 2);
    EXPECT_EQ(b.At(3, 3), RGB(255, 255, 255));
    EXPECT_EQ(b.At(1, 1), kInk);
    // Both squares turn the same way, so (3, 3) has a winding number of 2, not zero, and is
    // filled. No new page is needed because this fill covers all that the first one did.
    SetPolyFillMode(b.Dc(), WINDING);
    PolyPolygon(b.Dc(), nested, counts, 2);
    EXPECT_EQ(b.At(3, 3), kInk);
    EXPECT_EQ(b.At(6, 6), kInk);
}

TEST(GdiPixelRulesTest, EllipseStaysInsideItsBoxAndTouchesItsEdges) {
    GdiTestBitmap b(12, 10, 24);
    b.Fill(RGB(255, 255, 255));
    SelectObject(b.Dc(), GetStockObject(NULL_BRUSH));
    Ellipse(b.Dc(), 1, 1, 11, 9);
    const std::string p = b.Picture(kInk);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 12; ++x) {
            // The stride is 13, 12 pixels and the newline. The box from (1, 1) to (11, 9) allows
            // columns 1 to 10 and rows 1 to 8.
            if (p[static_cast<size_t>(y * 13 + x)] == '#') {
                EXPECT_TRUE(x >= 1 && x <= 10 && y >= 1 && y <= 8) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(b.At(5, 1), kInk);  // top
    EXPECT_EQ(b.At(5, 8), kInk);  // bottom: the row above the box's bottom edge
    EXPECT_EQ(b.At(1, 4), kInk);  // left
    EXPECT_EQ(b.At(10, 4), kInk); // right: the column left of the box's right edge
    EXPECT_EQ(b.At(5, 4), RGB(255, 255, 255));
}

TEST(GdiPixelRulesTest, WidePenIsCentredOnTheLine) {
    GdiTestBitmap b(10, 9, 24);
    b.Fill(RGB(255, 255, 255));
    LOGBRUSH lb{BS_SOLID, kInk, 0};
    // Flat caps stop the stroke at x = 2 and x = 8, giving columns 2 to 7; the default round caps
    // would reach past both ends. Three pixels centred on row 4 are rows 3 to 5.
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 3, &lb, 0, nullptr);
    ASSERT_NE(pen, nullptr);
    HGDIOBJ old = SelectObject(b.Dc(), pen);
    MoveToEx(b.Dc(), 2, 4, nullptr);
    LineTo(b.Dc(), 8, 4);
    SelectObject(b.Dc(), old);
    DeleteObject(pen);
    EXPECT_EQ(b.Picture(kInk),
              Rows({"..........", "..........", "..........", "..######..", "..######..",
                    "..######..", "..........", "..........", ".........."}));
}

TEST(GdiPixelRulesTest, DottedPenAlternatesAndRoundRectStaysInItsBox) {
    GdiTestBitmap b(16, 3, 24);
    b.Fill(RGB(255, 255, 255));
    HPEN dot = CreatePen(PS_DOT, 1, kInk);
    HGDIOBJ old = SelectObject(b.Dc(), dot);
    MoveToEx(b.Dc(), 0, 1, nullptr);
    LineTo(b.Dc(), 16, 1);
    SelectObject(b.Dc(), old);
    DeleteObject(dot);
    const std::string p = b.Picture(kInk);
    // Row 1 starts at 17, after 16 pixels and a newline. Dots are 3 on and 3 off, so the 16 pixels
    // end one pixel into a gap. The default background colour is white like the page, so gaps read
    // as '.'.
    EXPECT_EQ(p.substr(17, 16), "###...###...###.");

    GdiTestBitmap r(12, 12, 24);
    r.Fill(RGB(255, 255, 255));
    SelectObject(r.Dc(), GetStockObject(BLACK_BRUSH));
    // The box reaches pixel 10 in both directions. Corners 6 wide and 6 high curve over 3 pixels
    // at each end, so x = 5 lies on the straight part of the top edge.
    RoundRect(r.Dc(), 1, 1, 11, 11, 6, 6);
    EXPECT_EQ(r.At(1, 1), RGB(255, 255, 255)); // rounded corner
    EXPECT_EQ(r.At(5, 1), kInk);
    EXPECT_EQ(r.At(5, 11), RGB(255, 255, 255)); // below the box
    EXPECT_EQ(r.At(5, 10), kInk);
    EXPECT_EQ(r.At(11, 5), RGB(255, 255, 255));
}

TEST(GdiPixelRulesTest, GeometricDashesScaleWithThePenWidth) {
    GdiTestBitmap b(20, 5, 24);
    b.Fill(RGB(255, 255, 255));
    LOGBRUSH lb{BS_SOLID, kInk, 0};
    // Dashes of three widths on, one width off: 6 pixels on, 2 off for a pen 2 wide.
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 2, &lb, 0, nullptr);
    HGDIOBJ old = SelectObject(b.Dc(), pen);
    MoveToEx(b.Dc(), 0, 2, nullptr);
    LineTo(b.Dc(), 20, 2);
    SelectObject(b.Dc(), old);
    DeleteObject(pen);
    // With a period of 8, dashes cover 0 to 5 and 8 to 13, and gaps 6 to 7 and 14 to 15. The ink
    // probes keep off the first and last pixel of each dash.
    for (int x : {1, 2, 3, 4, 9, 10, 11, 12}) {
        EXPECT_EQ(b.At(x, 2), kInk) << x;
    }
    EXPECT_EQ(b.At(7, 2), RGB(255, 255, 255));
    EXPECT_EQ(b.At(15, 2), RGB(255, 255, 255));
    // A cosmetic pen cannot be wide, and a user style is not offered.
    EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, &lb, 0, nullptr), nullptr);
    EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 3, &lb, 0, nullptr), nullptr);
}

TEST(GdiPixelRulesTest, SetPixelGetPixelAndOutOfRange) {
    GdiTestBitmap b(4, 4, 24);
    EXPECT_EQ(SetPixel(b.Dc(), 2, 3, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(b.At(2, 3), RGB(1, 2, 3));
    // Column 4 is the first one outside. CLR_INVALID cannot be mistaken for a colour, since RGB
    // leaves the top byte zero.
    EXPECT_EQ(SetPixel(b.Dc(), 4, 0, RGB(1, 2, 3)), CLR_INVALID);
    EXPECT_EQ(GetPixel(b.Dc(), -1, 0), CLR_INVALID);
    // A 4-bit bitmap takes the nearest colour of its table.
    GdiTestBitmap p(4, 4, 4);
    // The return value is the colour actually stored, not the one asked for.
    EXPECT_EQ(SetPixel(p.Dc(), 0, 0, RGB(250, 10, 10)), RGB(255, 0, 0));
    EXPECT_EQ(p.At(0, 0), RGB(255, 0, 0));
}

TEST(GdiPixelRulesTest, FiguresFarOutsideTheBitmapCostNothingAndDrawNothing) {
    GdiTestBitmap b(4, 4, 24);
    b.Fill(RGB(255, 255, 255));
    MoveToEx(b.Dc(), -2000000000, -2000000000, nullptr);
    // The line spans 4000000000 columns, more than a signed 32-bit int holds, and stays near row
    // -2000000000, far above the bitmap.
    LineTo(b.Dc(), 2000000000, -1999999999);
    Rectangle(b.Dc(), 2000000000, 2000000000, -2000000000, 2000000001);
    // The triangle's top edge is row 5, just below the bitmap's last row, 3.
    const POINT far[] = {{-2147483647, 5}, {2147483647, 5}, {0, 2147483647}};
    Polygon(b.Dc(), far, 3);
    // The bitmap lies near the centre of this ellipse, so the default white brush paints white on
    // white while the black outline is far away.
    Ellipse(b.Dc(), -2147483647, -2147483647, 2147483647, 2147483647);
    // Only the huge rectangle's fill crosses the bitmap: all white (the stock brush).
    EXPECT_EQ(b.At(1, 1), RGB(255, 255, 255));
    EXPECT_FALSE(Polyline(b.Dc(), far, 1));
    EXPECT_FALSE(Polygon(b.Dc(), nullptr, 3));
    // One polygon of a single point makes the whole call fail. The counts add up to 4 but the
    // array holds 3 points, so the counts have to be checked before the points are read.
    const INT bad[] = {3, 1};
    EXPECT_FALSE(PolyPolygon(b.Dc(), far, bad, 2));
}

TEST(GdiPixelRulesTest, WorldTransformMovesFiguresAndModeRulesHold) {
    GdiTestBitmap b(10, 10, 24);
    b.Fill(RGB(255, 255, 255));
    const XFORM shift{1, 0, 0, 1, 3, 2};
    EXPECT_FALSE(SetWorldTransform(b.Dc(), &shift)); // compatible mode has none
    ASSERT_EQ(SetGraphicsMode(b.Dc(), GM_ADVANCED), GM_COMPATIBLE);
    ASSERT_TRUE(SetWorldTransform(b.Dc(), &shift));
    // Its determinant is 0, so it has no inverse. The refusal leaves the earlier shift in force,
    // as the eDx of 3 shows.
    const XFORM singular{0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(SetWorldTransform(b.Dc(), &singular));
    XFORM got{};
    GetWorldTransform(b.Dc(), &got);
    EXPECT_EQ(got.eDx, 3.0f);
    // Logical (0, 0) lands on device pixel (3, 2), where it is found once the transform is back to
    // identity.
    SetPixel(b.Dc(), 0, 0, kInk);
    EXPECT_EQ(b.At(0, 0), kInk);                          // read back through the same transform
    EXPECT_EQ(SetGraphicsMode(b.Dc(), GM_COMPATIBLE), 0); // not while a transform is set
    EXPECT_TRUE(ModifyWorldTransform(b.Dc(), nullptr, MWT_IDENTITY));
    EXPECT_EQ(b.At(3, 2), kInk);
    const XFORM scale{2, 0, 0, 2, 0, 0};
    // Right multiplication applies the new transform after the current one: x becomes (x + 3) * 2
    // = 2x + 6. Left multiplication would scale first and give an eDx of 3.
    EXPECT_TRUE(ModifyWorldTransform(b.Dc(), &shift, MWT_RIGHTMULTIPLY));
    EXPECT_TRUE(ModifyWorldTransform(b.Dc(), &scale, MWT_RIGHTMULTIPLY));
    GetWorldTransform(b.Dc(), &got);
    EXPECT_EQ(got.eM11, 2.0f);
    EXPECT_EQ(got.eDx, 6.0f); // shifted, then scaled
    EXPECT_EQ(SetGraphicsMode(b.Dc(), GM_COMPATIBLE), 0);
    ModifyWorldTransform(b.Dc(), nullptr, MWT_IDENTITY);
    EXPECT_EQ(SetGraphicsMode(b.Dc(), GM_COMPATIBLE), GM_ADVANCED);
}

TEST(GdiPixelRulesTest, SaveAndRestoreBringBackStateAndObjects) {
    GdiTestBitmap b(4, 4, 24);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    const int level = SaveDC(b.Dc());
    EXPECT_EQ(level, 1);
    SetROP2(b.Dc(), R2_XORPEN);
    SetBkColor(b.Dc(), RGB(1, 1, 1));
    HGDIOBJ old = SelectObject(b.Dc(), red);
    // The pen is still selected, so its deletion is put off; the SaveDC that follows also records
    // it as the current pen.
    DeleteObject(red);
    SaveDC(b.Dc());
    SetROP2(b.Dc(), R2_NOT);
    // -1 undoes the latest save, which brings back the XOR mode and keeps level 1 on the stack.
    EXPECT_TRUE(RestoreDC(b.Dc(), -1));
    EXPECT_EQ(GetROP2(b.Dc()), R2_XORPEN);
    EXPECT_TRUE(RestoreDC(b.Dc(), level));
    EXPECT_EQ(GetROP2(b.Dc()), R2_COPYPEN);
    EXPECT_EQ(GetBkColor(b.Dc()), RGB(255, 255, 255));
    EXPECT_EQ(GetCurrentObject(b.Dc(), OBJ_PEN), old);
    EXPECT_EQ(GetObjectType(red), 0u); // its deletion went through once nothing held it
    // Restoring level 1 used it up, so the stack is empty; 0 names no level at all.
    EXPECT_FALSE(RestoreDC(b.Dc(), 1));
    EXPECT_FALSE(RestoreDC(b.Dc(), 0));
}

} // namespace
