// Shapes, clouds, markers, check marks, the selection frame and old frames as a user sees them:
// elements drawn into a bitmap through GDI and Direct2D, judged by where their ink lies, its
// colour, and whether areas are filled; their export as the recording host receives it; and
// hostile boxes that must draw nothing wrong.
#include "engine/Resources.h"
#include "render/CRedDib.h"
#include "render/DrawOutput.h"
#include "render/MarkerFigures.h"
#include "support/BitmapPng.h"
#include "support/D2dFactory.h"
#include "support/DrawTestPage.h"
#include "support/FakeVBlock.h"

#include "platform/d2d/D2D1.h"
#include "platform/gdi/Gdi.h"
#include "shared/FixedText.h"
#include "vellmark/CComPtr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Draws elements into a small bitmap and judges the result by where pixels differ from the
// background, with tolerances instead of stored pictures. DrawBoxesTest supplies the page, the
// bitmap and Make, which prepares an element; a test adjusts its fields, calls Draw in some mode
// and inspects pixels and extents. The derived fixtures add the badge bitmaps, a Direct2D target
// bound to the same bitmap, and a recording host for exports. Direct2D output reaches the bitmap
// only when a pass ends, so those tests flush before they look.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(200, 0, 0);
// The face colour of the leader's grip. It is counted, like the badge colour below, to tell
// whether such a mark was drawn.
constexpr COLORREF kFace = RGB(192, 192, 192);
constexpr COLORREF kBadgeFace = RGB(255, 255, 192);
// FindInk, Pixels and Clear work on exactly this size and do not fit the larger sheet.
constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kSheetWidth = 320;
constexpr int kSheetHeight = 300;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Where the ink (every pixel that is not the background) of a bitmap lies.
struct Ink {
    int count = 0;
    // The starting values are inverted, so the first inked pixel sets all four limits.
    int minX = kWidth, minY = kHeight, maxX = -1, maxY = -1;
    // The limits are inclusive. A bitmap without ink counts as within, so a test that expects a
    // figure must also check that there is ink.
    bool Within(int x1, int y1, int x2, int y2) const {
        return count == 0 || (minX >= x1 && minY >= y1 && maxX <= x2 && maxY <= y2);
    }
};

// The comparison is exact, so a faintly tinted edge pixel from antialiasing counts as ink too.
Ink FindInk(HDC dc, COLORREF background = kWhite) {
    Ink ink;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (GetPixel(dc, x, y) != background) {
                ++ink.count;
                ink.minX = std::min(ink.minX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxX = std::max(ink.maxX, x);
                ink.maxY = std::max(ink.maxY, y);
            }
    return ink;
}

// Row by row from the top, so two equal vectors mean two identical pictures.
std::vector<COLORREF> Pixels(HDC dc) {
    std::vector<COLORREF> all;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            all.push_back(GetPixel(dc, x, y));
    return all;
}

void Clear(HDC dc, COLORREF color = kWhite) {
    const RECT all{0, 0, kWidth, kHeight};
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
}

// The corners are stored as given, neither sorted nor checked, which lets the hostile cases pass
// inverted and non-finite boxes.
void SetBox(CRedElement& e, double x1, double y1, double x2, double y2) {
    e.Box[0] = {x1, y1, 0};
    e.Box[1] = {x2, y2, 0};
}

class DrawBoxesTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.state->m_Color = kInk;
        // Exports flip y against this extent: a stored y of 20 reaches the host as 980.
        t.page->m_ExtentY = 1000;
        Clear(dc());
    }
    void TearDown() override { SaveBitmapPngOnFailure(dib.m_hBitmap); }

    HDC dc() const { return dib.m_hMemDC; }
    COLORREF At(int x, int y) const { return GetPixel(dib.m_hMemDC, x, y); }

    // Width 0 and the common ink colour are the starting point. Tests change further fields
    // through the returned reference before they draw.
    CRedElement& Make(int16_t type, int16_t subType, int16_t alternative, double x1, double y1,
                      double x2, double y2) {
        CRedElement& e = t.NewElement(type, subType);
        e.Alternative = alternative;
        e.Color = kInk;
        e.Width = 0;
        SetBox(e, x1, y1, x2, y2);
        return e;
    }

    // One of every figure on a white sheet of kSheetWidth by kSheetHeight, for looking at.
    void DrawEveryFigure(HDC sheet) {
        const RECT all{0, 0, kSheetWidth, kSheetHeight};
        HBRUSH white = CreateSolidBrush(kWhite);
        FillRect(sheet, &all, white);
        DeleteObject(white);
        struct Figure {
            int16_t type, subType, alternative;
            COLORREF colour;
        };
        // The order matters: the layout below takes the first four entries to be the shapes and
        // counts the rest from 4.
        const Figure figures[] = {
            {ELEMENT_SHAPE, SHAPE_RECTANGLE, FILL_CLOSED, RGB(200, 0, 0)},
            {ELEMENT_SHAPE, SHAPE_ROUNDED_RECTANGLE, FILL_SOLID, RGB(0, 130, 0)},
            {ELEMENT_SHAPE, SHAPE_ELLIPSE, FILL_HATCH, RGB(0, 0, 200)},
            {ELEMENT_SHAPE, SHAPE_CLOUD, FILL_CLOSED, RGB(200, 0, 200)},
            {ELEMENT_MARKER, 0, MARKER_CIRCLE, RGB(200, 0, 0)},
            {ELEMENT_MARKER, 0, MARKER_SQUARE, RGB(0, 130, 0)},
            {ELEMENT_MARKER, 0, MARKER_DIAMOND, RGB(0, 0, 200)},
            {ELEMENT_MARKER, 0, MARKER_TRIANGLE, RGB(200, 0, 200)},
            {ELEMENT_MARKER, 0, MARKER_STAR, RGB(200, 0, 0)},
            {ELEMENT_MARKER, 0, MARKER_PLUS, RGB(0, 130, 0)},
            {ELEMENT_MARKER, 0, MARKER_CHECK, RGB(0, 0, 200)},
            {ELEMENT_MARKER, 0, MARKER_CROSS, RGB(200, 0, 200)},
            {ELEMENT_CHECKMARK, CHECKMARK_TICK, 0, RGB(0, 130, 0)},
            {ELEMENT_CHECKMARK, CHECKMARK_CROSS, 0, RGB(200, 0, 0)},
        };
        int i = 0;
        for (const Figure& f : figures) {
            const bool shape = f.type == ELEMENT_SHAPE;
            // Shapes stand 75 apart in one row. The others fill rows of six, 45 apart: entry 4
            // starts at (15, 110) and entry 10 begins the second row at (15, 165).
            const double x = shape ? 15 + 75 * i : 15 + 45 * ((i - 4) % 6);
            const double y = shape ? 20 : 110 + 55 * ((i - 4) / 6);
            CRedElement& e = Make(f.type, f.subType, f.alternative, x, y, x + (shape ? 60 : 36),
                                  y + (shape ? 50 : 36));
            e.Color = f.colour;
            e.HatchStyle = HS_DIAGCROSS;
            // Subtypes are numbered separately for each type, so the type must be tested as well
            // or a check mark could be turned too.
            if (f.subType == SHAPE_ROUNDED_RECTANGLE && shape)
                e.Rotation = 15;
            e.Draw(sheet, DRAW_MODE_NORMAL);
            ++i;
        }
        CRedElement& revision =
            Make(ELEMENT_SHAPE, SHAPE_REVISION_CLOUD, FILL_CLOSED, 180, 225, 300, 285);
        // Style 0 gives the smooth cloud. The state is shared by all elements of the page, so it
        // is set to 1 again after the draw.
        t.state->m_RevCloudStyle = 0;
        revision.Draw(sheet, DRAW_MODE_NORMAL);
        t.state->m_RevCloudStyle = 1;
        CRedElement& frame = Make(ELEMENT_SELECTION_FRAME, 0, 0, 20, 230, 140, 280);
        // Each badge needs its flag from the author as well as the markers mode.
        t.author->m_GripEditPoints = t.author->m_GripRotate = t.author->m_GripResize = 1;
        frame.Draw(sheet, DRAW_MODE_MARKERS);
    }

    // Hosts outlive the page: elements hold them until their next export or their end.
    std::vector<std::unique_ptr<FakeVBlock>> hosts;
    DrawTestPage t;
    CRedDib dib{kWidth, kHeight, 24};
};

// ---------------------------------------------------------------------------------------------
// Shapes

TEST_F(DrawBoxesTest, ShapesInkTheirBoxFilledOrHollow) {
    struct Case {
        const char* what;
        int16_t subType;
        int16_t fill;
        bool filled;  // the centre carries the ink
        bool corner;  // the box's corner pixel is inked
        int minCount; // at least this much ink
    };
    // The least counts follow from the 80 by 60 box: its outline is 280 pixels long and its area
    // 4800, while an ellipse in it covers about 3770.
    const Case cases[] = {
        {"open rectangle", SHAPE_RECTANGLE, FILL_OPEN, false, true, 270},
        {"closed rectangle", SHAPE_RECTANGLE, FILL_CLOSED, false, true, 270},
        {"solid rectangle", SHAPE_RECTANGLE, FILL_SOLID, true, true, 4000},
        {"rounded rectangle", SHAPE_ROUNDED_RECTANGLE, FILL_CLOSED, false, false, 250},
        {"solid rounded rectangle", SHAPE_ROUNDED_RECTANGLE, FILL_SOLID, true, false, 4000},
        {"ellipse", SHAPE_ELLIPSE, FILL_CLOSED, false, false, 200},
        {"solid ellipse", SHAPE_ELLIPSE, FILL_SOLID, true, false, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clear(dc());
        CRedElement& e = Make(ELEMENT_SHAPE, c.subType, c.fill, 20, 20, 100, 80);
        ASSERT_EQ(e.Draw(dc(), DRAW_MODE_NORMAL), 1);
        const Ink ink = FindInk(dc());
        EXPECT_GE(ink.count, c.minCount);
        EXPECT_TRUE(ink.Within(19, 19, 101, 81));
        // Within stops the ink from spreading outward; these four checks stop it from falling
        // short, so each side is fixed to within a pixel of the box.
        EXPECT_LE(ink.minX, 21);
        EXPECT_GE(ink.maxX, 99);
        EXPECT_LE(ink.minY, 21);
        EXPECT_GE(ink.maxY, 79);
        EXPECT_EQ(At(60, 50), c.filled ? kInk : kWhite);
        EXPECT_EQ(At(20, 20) == kInk, c.corner);
        EXPECT_EQ(At(60, 20), kInk); // the middle of the top edge
        // Extents: the unturned outline, widened by 2 device units.
        EXPECT_NEAR(e.Extents[0].x, 18, 1e-9);
        // The box ends at 80 and the margin is 2. With no page scaling, device and stored units
        // are the same here.
        EXPECT_NEAR(e.Extents[1].y, 82, 1e-9);
        EXPECT_NEAR(e.Display().LabelAnchor.x, 60, 1e-9);
        EXPECT_NEAR(e.Display().LabelAnchor.y, 50, 1e-9);
    }
}

TEST_F(DrawBoxesTest, ShapeFillModesAndSeparateColours) {
    t.page->m_BackColor = RGB(0, 0, 180);
    CRedElement& coloured = Make(ELEMENT_SHAPE, SHAPE_RECTANGLE, FILL_COLOR, 20, 20, 100, 80);
    coloured.Draw(dc(), DRAW_MODE_NORMAL);
    EXPECT_EQ(At(60, 50), RGB(0, 0, 180)); // filled with the page's background colour
    EXPECT_EQ(At(60, 20), kInk);

    Clear(dc());
    CRedElement& own = Make(ELEMENT_SHAPE, SHAPE_RECTANGLE, FILL_SOLID, 20, 20, 100, 80);
    // With this flag the element's own line and fill colours replace Color, which stays kInk and
    // must not show at either point.
    own.Flags |= ELEMENT_FLAG_COLORS;
    own.LineColor = RGB(0, 120, 0);
    own.FillColor = RGB(250, 200, 0);
    own.Width = 3;
    own.Draw(dc(), DRAW_MODE_NORMAL);
    EXPECT_EQ(At(60, 50), RGB(250, 200, 0));
    EXPECT_EQ(At(60, 20), RGB(0, 120, 0));

    Clear(dc());
    CRedElement& hatched = Make(ELEMENT_SHAPE, SHAPE_RECTANGLE, FILL_HATCH, 20, 20, 100, 80);
    hatched.HatchStyle = HS_CROSS;
    hatched.Draw(dc(), DRAW_MODE_NORMAL);
    int inked = 0;
    // The area starts 5 pixels inside the box, so the outline adds nothing to the count.
    for (int y = 25; y < 75; ++y)
        for (int x = 25; x < 95; ++x)
            inked += At(x, y) == kInk ? 1 : 0;
    // Of the 3500 pixels inside, more than 175 and fewer than 1750 must be inked. No ink and a
    // solid fill both fail.
    EXPECT_GT(inked, 70 * 50 / 20); // lines cross the inside
    EXPECT_LT(inked, 70 * 50 / 2);  // and leave room between them
    EXPECT_TRUE(FindInk(dc()).Within(19, 19, 101, 81));
}

// The arc cloud is a ring of bulges inside its box: their crowns reach the box's straight edge
// and the dips between them fall back inside.
TEST_F(DrawBoxesTest, CloudArcsReachTheBoxEdgeBetweenDips) {
    CRedElement& cloud = Make(ELEMENT_SHAPE, SHAPE_CLOUD, FILL_CLOSED, 30, 30, 130, 90);
    cloud.Draw(dc(), DRAW_MODE_NORMAL);
    const Ink ink = FindInk(dc());
    EXPECT_TRUE(ink.Within(29, 29, 131, 91));
    EXPECT_EQ(ink.minX, 30);
    EXPECT_EQ(ink.minY, 30);
    EXPECT_GE(ink.maxX, 129);
    EXPECT_GE(ink.maxY, 89);
    int onTopEdge = 0;
    int onDipLine = 0; // a row below the crowns, through the dips
    for (int x = 30; x <= 130; ++x) {
        onTopEdge += At(x, 30) == kInk ? 1 : 0;
        // Row 36 lies 6 pixels below the top edge, deep enough to cut through the dips between the
        // bulges.
        onDipLine += At(x, 36) == kInk ? 1 : 0;
    }
    EXPECT_GT(onTopEdge, 0);
    EXPECT_LT(onTopEdge, 70); // only the crowns touch the edge
    EXPECT_GT(onDipLine, 8);  // both flanks of every dip cross it
    EXPECT_EQ(At(80, 60), kWhite);
    // Kept as the reference that the later clouds are compared with, pixel by pixel.
    std::vector<COLORREF> arc = Pixels(dc());

    // A revision cloud is the same arc cloud while the engine's cloud style is 1...
    Clear(dc());
    CRedElement& revision = Make(ELEMENT_SHAPE, SHAPE_REVISION_CLOUD, FILL_CLOSED, 30, 30, 130, 90);
    revision.Draw(dc(), DRAW_MODE_NORMAL);
    EXPECT_EQ(Pixels(dc()), arc);
    // ...and a smooth cloud of nine bulges while it is 0.
    Clear(dc());
    t.state->m_RevCloudStyle = 0;
    revision.Draw(dc(), DRAW_MODE_NORMAL);
    const Ink smooth = FindInk(dc());
    EXPECT_GT(smooth.count, 200);
    EXPECT_NE(Pixels(dc()), arc);
    // The smooth cloud may swell past its box, so it is allowed 10 pixels on every side.
    EXPECT_TRUE(smooth.Within(20, 20, 140, 100));
    // An arc cloud stays an arc cloud whatever the style.
    Clear(dc());
    cloud.Draw(dc(), DRAW_MODE_NORMAL);
    EXPECT_EQ(Pixels(dc()), arc);
}

TEST_F(DrawBoxesTest, TurnedRectangleKeepsTheExtentsOfItsBox) {
    CRedElement& e = Make(ELEMENT_SHAPE, SHAPE_RECTANGLE, FILL_SOLID, 40, 40, 120, 80);
    e.Rotation = 30;
    e.Draw(dc(), DRAW_MODE_NORMAL);
    const Ink ink = FindInk(dc());
    // 80 by 40 turned by 30 degrees about (80, 60) is about 89 by 75.
    EXPECT_NEAR(ink.minY, 60 - 37, 2);
    EXPECT_NEAR(ink.maxY, 60 + 37, 2);
    // Half the turned width is 40 * cos 30 + 20 * sin 30, about 44.6, and half the height is 40 *
    // sin 30 + 20 * cos 30, about 37.3.
    EXPECT_NEAR(ink.minX, 80 - 45, 2);
    EXPECT_NEAR(ink.maxX, 80 + 45, 2);
    EXPECT_EQ(At(80, 60), kInk);
    EXPECT_EQ(At(41, 41), kWhite); // the unturned corner is left
    // The extents ignore the turn: they are the stored box from (40, 40) to (120, 80), widened by
    // 2.
    EXPECT_NEAR(e.Extents[0].x, 38, 1e-9);
    EXPECT_NEAR(e.Extents[0].y, 38, 1e-9);
    EXPECT_NEAR(e.Extents[1].x, 122, 1e-9);
    EXPECT_NEAR(e.Extents[1].y, 82, 1e-9);
}

TEST_F(DrawBoxesTest, ShapesFollowThePageMappingAndWidenTheirExtentsByTheirWidth) {
    t.transform->ScaleX = 2;
    t.transform->ScaleY = 2;
    CRedElement& e = Make(ELEMENT_SHAPE, SHAPE_RECTANGLE, FILL_SOLID, 10, 10, 50, 40);
    e.Width = 2; // stored units: 4 device units
    e.Draw(dc(), DRAW_MODE_NORMAL);
    const Ink ink = FindInk(dc());
    // Doubled, the box runs from (20, 20) to (100, 80). Half of the 4 unit line adds 2 on each
    // side, and one more pixel is allowed for rounding.
    EXPECT_TRUE(ink.Within(17, 17, 103, 83));
    EXPECT_LE(ink.minX, 20);
    EXPECT_GE(ink.maxX, 99);
    // A solid fill (Alternative 2) is not widened by half its width; 2 device units are 1
    // stored unit.
    EXPECT_NEAR(e.Extents[0].x, 10 - 1, 1e-9);
    EXPECT_NEAR(e.Extents[1].y, 40 + 1, 1e-9);
    // A closed outline does count half its width, 1 stored unit, on top of the margin of 1, so the
    // left side moves from 9 to 8.
    e.Alternative = FILL_CLOSED;
    // This mode recomputes the extents without drawing, which is all that is needed after the fill
    // has changed.
    e.Draw(dc(), DRAW_MODE_EXTENTS);
    EXPECT_NEAR(e.Extents[0].x, 10 - 1 - 1, 1e-9);
    EXPECT_NEAR(e.Extents[1].y, 40 + 1 + 1, 1e-9);
}

TEST_F(DrawBoxesTest, EveryModeDrawsShapesAlikeAndExtentsModeDrawsNothing) {
    CRedElement& e = Make(ELEMENT_SHAPE, SHAPE_ELLIPSE, FILL_SOLID, 20, 20, 100, 80);
    e.Draw(dc(), DRAW_MODE_NORMAL);
    const std::vector<COLORREF> normal = Pixels(dc());
    for (int mode : {DRAW_MODE_RUBBER, DRAW_MODE_MARKERS, DRAW_MODE_GRIPS}) {
        Clear(dc());
        EXPECT_EQ(e.Draw(dc(), mode), 1);
        EXPECT_EQ(Pixels(dc()), normal) << mode;
    }
    Clear(dc());
    // Cleared so that the value checked below can only come from the extents mode itself.
    e.Extents[0] = e.Extents[1] = {};
    EXPECT_EQ(e.Draw(dc(), DRAW_MODE_EXTENTS), 1);
    EXPECT_EQ(FindInk(dc()).count, 0);
    EXPECT_NEAR(e.Extents[1].x, 102, 1e-9);
    // Nothing is drawn in this mode, so it has to work without a device context.
    EXPECT_EQ(e.Draw(nullptr, DRAW_MODE_EXTENTS), 1);
}

TEST_F(DrawBoxesTest, FiguresOutsideTheTablesDrawNothingAndReturnOne) {
    struct Case {
        int16_t type, subType, alternative;
    };
    // Shapes are numbered 0 to 4, marker figures 0 to 7 and check marks 0 to 1; the cases lie just
    // outside those ranges.
    const Case cases[] = {{ELEMENT_SHAPE, 5, FILL_SOLID},
                          {ELEMENT_SHAPE, -1, FILL_SOLID},
                          {ELEMENT_MARKER, 0, 8},
                          {ELEMENT_MARKER, 0, -1},
                          {ELEMENT_CHECKMARK, 2, 0}};
    for (const Case& c : cases) {
        CRedElement& e = Make(c.type, c.subType, c.alternative, 20, 20, 100, 80);
        // The modes are consecutive numbers, so the loop covers all of them from extents to grips.
        for (int mode = DRAW_MODE_EXTENTS; mode <= DRAW_MODE_GRIPS; ++mode)
            EXPECT_EQ(e.Draw(dc(), mode), 1) << c.type << " " << c.subType << " " << mode;
    }
    EXPECT_EQ(FindInk(dc()).count, 0);
}

// ---------------------------------------------------------------------------------------------
// Markers and check marks

TEST_F(DrawBoxesTest, MarkerFiguresAreFilledInsideTheirBox) {
    struct Case {
        const char* what;
        int16_t type;
        int16_t figure;
        int minCount;
    };
    // The 40 by 40 box gives the scale of the least counts: a full square covers 1600 pixels, a
    // circle about 1257, and a diamond or a triangle 800.
    const Case cases[] = {
        {"circle", ELEMENT_MARKER, MARKER_CIRCLE, 1000},
        {"square", ELEMENT_MARKER, MARKER_SQUARE, 1500},
        {"diamond", ELEMENT_MARKER, MARKER_DIAMOND, 700},
        {"triangle", ELEMENT_MARKER, MARKER_TRIANGLE, 700},
        {"star", ELEMENT_MARKER, MARKER_STAR, 350},
        {"plus", ELEMENT_MARKER, MARKER_PLUS, 500},
        {"check", ELEMENT_MARKER, MARKER_CHECK, 300},
        {"cross", ELEMENT_MARKER, MARKER_CROSS, 400},
        {"tick", ELEMENT_CHECKMARK, CHECKMARK_TICK, 300},
        {"check-mark cross", ELEMENT_CHECKMARK, CHECKMARK_CROSS, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clear(dc());
        // A marker keeps its figure in Alternative and a check mark in SubType, so the same number
        // goes to different arguments.
        CRedElement& e = c.type == ELEMENT_MARKER ? Make(c.type, 0, c.figure, 40, 30, 80, 70)
                                                  : Make(c.type, c.figure, 0, 40, 30, 80, 70);
        e.Color = RGB(0, 0, 200);
        ASSERT_EQ(e.Draw(dc(), DRAW_MODE_NORMAL), 1);
        const Ink ink = FindInk(dc());
        EXPECT_GE(ink.count, c.minCount);
        EXPECT_TRUE(ink.Within(39, 29, 81, 71));
        EXPECT_EQ(At(60, 50), RGB(0, 0, 200)); // filled through the middle
        EXPECT_GT(e.Extents[1].x, e.Extents[0].x);
    }
}

TEST_F(DrawBoxesTest, CircleMarkerTakesItsCentreFromTheWidth) {
    CRedElement& e = Make(ELEMENT_MARKER, 0, MARKER_CIRCLE, 40, 30, 60, 70); // 20 wide, 40 high
    e.Draw(dc(), DRAW_MODE_NORMAL);
    const Ink ink = FindInk(dc());
    // The radius is half the width, 10, and the centre lies that far from the first corner in both
    // directions, at (50, 40). The circle thus ends at y = 50 and leaves the lower half of the box
    // empty.
    EXPECT_TRUE(ink.Within(39, 29, 61, 51));
    EXPECT_EQ(At(50, 40), kInk);
    EXPECT_EQ(At(50, 60), kWhite);
    // Its extents are the whole box all the same.
    EXPECT_NEAR(e.Extents[0].y, 28, 1e-9);
    EXPECT_NEAR(e.Extents[1].y, 72, 1e-9);
}

TEST_F(DrawBoxesTest, TurnedMarkerTurnsAboutItsCentre) {
    CRedElement& e = Make(ELEMENT_MARKER, 0, MARKER_TRIANGLE, 40, 30, 80, 70);
    e.Draw(dc(), DRAW_MODE_NORMAL);
    EXPECT_EQ(At(60, 32), kInk); // the flat side on top, the tip at the bottom
    EXPECT_EQ(At(60, 68), kInk);
    EXPECT_EQ(At(42, 68), kWhite);
    Clear(dc());
    e.Rotation = 180;
    e.Draw(dc(), DRAW_MODE_NORMAL);
    // Half a turn about (60, 50) exchanges (42, 68) with (78, 32), a point on the flat side, so
    // the corner that was empty is now inked.
    EXPECT_EQ(At(42, 68), kInk); // the flat side at the bottom now
    EXPECT_EQ(At(42, 32), kWhite);
}

TEST(MarkFigureTest, StarCrossesAndTicks) {
    // BuildMarkFigure writes into the caller's array and returns the number of points used, so the
    // array must hold the largest figure.
    Point3D out[kMaxMarkFigurePoints];
    const Point3D square[2] = {{10, 10, 0}, {30, 30, 0}};
    ASSERT_EQ(BuildMarkFigure(ELEMENT_MARKER, MARKER_STAR, square, out), 10);
    // The centre is (20, 20). Even points are the tips at radius 10, half the box, and odd ones
    // the inner corners at radius 5.
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(std::hypot(out[i].x - 20, out[i].y - 20), i % 2 == 0 ? 10 : 5, 1e-9) << i;
    // This is -18 degrees. The tips of a regular star are 72 degrees apart, so one stands at -90
    // degrees, which is straight up because y grows downward.
    EXPECT_NEAR(std::atan2(out[0].y - 20, out[0].x - 20), -0.314159265, 1e-9);

    Point3D cross[kMaxMarkFigurePoints];
    // In a square box both kinds of cross must coincide, since centring then moves nothing.
    ASSERT_EQ(BuildMarkFigure(ELEMENT_MARKER, MARKER_CROSS, square, cross), 12);
    ASSERT_EQ(BuildMarkFigure(ELEMENT_CHECKMARK, CHECKMARK_CROSS, square, out), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_NEAR(out[i].x, cross[i].x, 1e-9);
        EXPECT_NEAR(out[i].y, cross[i].y, 1e-9);
    }
    // In a box higher than wide the check-mark cross lies against the first corner, the
    // marker's about the centre.
    const Point3D tall[2] = {{10, 10, 0}, {30, 70, 0}};
    // The box is 20 by 60 but the cross only 20 by 20, so centring it shifts it down by 20, from y
    // = 10 to y = 30.
    BuildMarkFigure(ELEMENT_MARKER, MARKER_CROSS, tall, cross);
    BuildMarkFigure(ELEMENT_CHECKMARK, CHECKMARK_CROSS, tall, out);
    EXPECT_EQ(out[1].y, 10);   // (4, 0) of the grid
    EXPECT_EQ(cross[1].y, 30); // the same point about the centre (20, 40)
    EXPECT_EQ(BuildMarkFigure(ELEMENT_MARKER, MARKER_CHECK, square, out), 7);
    // The check's last point repeats its first, so its seven points describe six corners.
    EXPECT_EQ(out[6].x, out[0].x);
    // A result of 0 means that there is no polygon: a circle is not made of corners, and a shape
    // is no mark even when its number matches one.
    EXPECT_EQ(BuildMarkFigure(ELEMENT_MARKER, MARKER_CIRCLE, square, out), 0);
    EXPECT_EQ(BuildMarkFigure(ELEMENT_SHAPE, MARKER_STAR, square, out), 0);
}

// ---------------------------------------------------------------------------------------------
// The selection frame

class SelectionFrameTest : public DrawBoxesTest {
protected:
    void SetUp() override {
        // The base fixture comes first, and the bitmaps have to be registered before LoadBitmapW
        // can find them by number.
        DrawBoxesTest::SetUp();
        ASSERT_TRUE(RegisterEngineBitmaps());
        // The order fixes the slots: Z goes to kBitmapGrip1, R to kBitmapGrip2 and C to
        // kBitmapGrip3, which the tests rely on.
        const WORD ids[3] = {kBitmapBadgeZ, kBitmapBadgeR, kBitmapBadgeC};
        for (int i = 0; i < 3; ++i)
            t.state->m_Bitmaps[i] = LoadBitmapW(nullptr, MAKEINTRESOURCEW(ids[i]));
    }
    void TearDown() override {
        // The slots are emptied as well as freed, so the state holds no dead handles when the page
        // is torn down.
        for (HBITMAP& bitmap : t.state->m_Bitmaps) {
            if (bitmap != nullptr)
                DeleteObject(bitmap);
            bitmap = nullptr;
        }
        DrawBoxesTest::TearDown();
    }

    // Whether the bitmap's pixels stand in the drawing with their top-left at (x, y).
    bool ShowsBitmap(HBITMAP bitmap, int x, int y) {
        // A bitmap's pixels can be read only through a context that holds it, so it is selected
        // into a temporary one.
        HDC memory = CreateCompatibleDC(dc());
        HGDIOBJ previous = SelectObject(memory, bitmap);
        bool same = true;
        // A badge is compared over 9 columns and 11 rows.
        for (int row = 0; row < 11; ++row)
            for (int col = 0; col < 9; ++col)
                same = same && GetPixel(memory, col, row) == At(x + col, y + row);
        // A bitmap can be selected into only one context at a time, so it must be let go before
        // the frame is drawn with it again.
        SelectObject(memory, previous);
        DeleteDC(memory);
        return same;
    }
    // The right and bottom limits are left out, unlike those of Ink::Within.
    int CountColour(COLORREF colour, int x1, int y1, int x2, int y2) {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                n += At(x, y) == colour ? 1 : 0;
        return n;
    }

    CRedElement& Frame() { return Make(ELEMENT_SELECTION_FRAME, 0, 0, 20, 20, 100, 80); }
};

TEST_F(SelectionFrameTest, OutlineIsDottedAndHollow) {
    CRedElement& frame = Frame();
    t.author->m_GripRotate = 1; // badges show only in the markers mode
    for (int mode : {DRAW_MODE_NORMAL, DRAW_MODE_GRIPS}) {
        Clear(dc());
        ASSERT_EQ(frame.Draw(dc(), mode), 1);
        const Ink ink = FindInk(dc());
        EXPECT_TRUE(ink.Within(20, 20, 100, 80));
        EXPECT_EQ(ink.minX, 20);
        EXPECT_EQ(ink.maxY, 80);
        int dots = 0;
        // The columns 22 to 97 leave out the corners, where the vertical sides would add pixels.
        // That makes 76 columns.
        for (int x = 22; x < 98; ++x)
            dots += At(x, 20) == RGB(0, 0, 0) ? 1 : 0;
        // Between a quarter and three quarters of the 76 pixels, 20 to 56 of them, must be black,
        // so neither a solid line nor a few stray dots pass.
        EXPECT_GT(dots, 76 / 4); // dotted: black and left-alone pixels by turns
        EXPECT_LT(dots, 76 * 3 / 4);
        EXPECT_EQ(At(60, 50), kWhite);
        EXPECT_EQ(CountColour(kBadgeFace, 0, 0, kWidth, kHeight), 0);
    }
    EXPECT_NEAR(frame.Extents[0].x, 18, 1e-9); // width 0: only the 2 device units
    EXPECT_NEAR(frame.Extents[1].y, 82, 1e-9);
}

TEST_F(SelectionFrameTest, MarkersModeShowsTheBadgesThatAreOn) {
    CRedElement& frame = Frame();
    t.author->m_GripRotate = 1;
    frame.Draw(dc(), DRAW_MODE_MARKERS);
    // R only: at the second corner (100, 20), 6 units up and left, inside a raised frame whose
    // bitmap starts one further in.
    EXPECT_TRUE(ShowsBitmap(t.state->m_Bitmaps[EngineState::kBitmapGrip2], 95, 15));
    // Neither the first corner nor the one opposite may show a badge while its flag is off.
    EXPECT_EQ(CountColour(kBadgeFace, 10, 10, 30, 30), 0);
    EXPECT_EQ(CountColour(kBadgeFace, 90, 70, 110, 90), 0);

    Clear(dc());
    t.author->m_GripEditPoints = 1;
    t.author->m_GripResize = 1;
    frame.Draw(dc(), DRAW_MODE_MARKERS);
    // The same offsets place C at 20 - 5 = 15 in both directions, and Z, at the corner (100, 80),
    // at (95, 75).
    EXPECT_TRUE(ShowsBitmap(t.state->m_Bitmaps[EngineState::kBitmapGrip3], 15, 15)); // C
    EXPECT_TRUE(ShowsBitmap(t.state->m_Bitmaps[EngineState::kBitmapGrip2], 95, 15)); // R
    EXPECT_TRUE(ShowsBitmap(t.state->m_Bitmaps[EngineState::kBitmapGrip1], 95, 75)); // Z
    EXPECT_EQ(CountColour(kBadgeFace, 10, 70, 30, 90), 0); // the fourth corner has none
}

TEST_F(SelectionFrameTest, RubberBandTwiceLeavesTheDeviceAsItWas) {
    // The ground is coloured so that an outline which merely painted black and then white would
    // not restore it; only an operation that undoes itself passes.
    Clear(dc(), RGB(90, 160, 30));
    const std::vector<COLORREF> before = Pixels(dc());
    CRedElement& frame = Frame();
    // Recognisable values, so that any rewriting of the extents by the rubber mode would show.
    frame.Extents[0] = {1, 2, 0};
    frame.Extents[1] = {3, 4, 0};
    t.transform->ScaleX = 3; // the rubber band's box is device coordinates already
    EXPECT_EQ(frame.Draw(dc(), DRAW_MODE_RUBBER), 1);
    const Ink ink = FindInk(dc(), RGB(90, 160, 30));
    EXPECT_GT(ink.count, 100);
    EXPECT_TRUE(ink.Within(20, 20, 100, 80));
    // The second draw at the same place has to cancel the first, which is how a rubber band is
    // removed without redrawing the page.
    EXPECT_EQ(frame.Draw(dc(), DRAW_MODE_RUBBER), 1);
    EXPECT_EQ(Pixels(dc()), before);
    EXPECT_EQ(frame.Extents[0].x, 1); // not touched
    EXPECT_EQ(frame.Extents[1].y, 4);
}

TEST_F(SelectionFrameTest, FrameOfOneCalloutOutlinesItsTextBoxAndMarksTheLeader) {
    CRedElement& frame = Frame();
    // With this flag the dotted outline follows BodyExtents instead of the frame's own box, and
    // the leader's grip stands around TextOrigin.
    frame.FrameFlag = 1;
    frame.EditWork().BodyExtents[0] = {40, 30, 0};
    frame.EditWork().BodyExtents[1] = {90, 60, 0};
    frame.Display().TextOrigin = {130, 100, 0};
    frame.Draw(dc(), DRAW_MODE_MARKERS);
    int onText = 0;
    int onSelection = 0;
    // These columns lie inside the top edges of both boxes: row 30 belongs to the text box and row
    // 20 to the selection.
    for (int x = 42; x < 88; ++x) {
        onText += At(x, 30) == RGB(0, 0, 0) ? 1 : 0;
        onSelection += At(x, 20) != kWhite ? 1 : 0;
    }
    EXPECT_GT(onText, 10);
    EXPECT_EQ(onSelection, 0);
    // The area is 9 by 9 pixels around (130, 100), so about half of its 81 pixels must show the
    // grip's face.
    EXPECT_GT(CountColour(kFace, 126, 96, 135, 105), 40); // the leader's grip
    // The extents stay the selection's box.
    EXPECT_NEAR(frame.Extents[0].x, 18, 1e-9);
    EXPECT_NEAR(frame.Extents[1].x, 102, 1e-9);
    // Without the markers mode the grip is not drawn.
    Clear(dc());
    frame.Draw(dc(), DRAW_MODE_NORMAL);
    EXPECT_EQ(CountColour(kFace, 120, 90, 140, 110), 0);
}

// On a page with depth the frame's box is device coordinates already: neither turned nor mapped.
TEST_F(SelectionFrameTest, FrameOnAPageWithDepthIsUsedAsItIs) {
    t.transform->ScaleX = 2;
    t.transform->ScaleY = 2;
    CRedElement& frame = Frame();
    frame.Rotation = 90;
    frame.Draw(dc(), DRAW_MODE_NORMAL);
    // Turned by 90 degrees about (60, 50), half the former width reaches up 40, so the top lies at
    // 10 before the scale doubles it.
    EXPECT_NEAR(FindInk(dc()).minY, 20, 1); // flat page: turned, then mapped: 2 * 10
    Clear(dc());
    t.page->m_HasDepth = 1;
    frame.Draw(dc(), DRAW_MODE_NORMAL);
    const Ink ink = FindInk(dc());
    // The top is at 20 in both cases, so the left side tells them apart: a frame that was turned
    // and mapped would begin at 2 * 30 = 60.
    EXPECT_EQ(ink.minX, 20);
    EXPECT_EQ(ink.minY, 20);
    EXPECT_EQ(ink.maxX, 100);
    EXPECT_EQ(ink.maxY, 80);
}

TEST_F(SelectionFrameTest, TurnedFrameTurnsAboutTheSelectionCentre) {
    CRedElement& frame = Frame();
    frame.Rotation = 90; // 80 by 60 about (60, 50) becomes 60 by 80
    frame.Draw(dc(), DRAW_MODE_NORMAL);
    const Ink ink = FindInk(dc());
    // The half sizes swap to 30 and 40, which gives 60 - 30 and 60 + 30 across, 50 - 40 and 50 +
    // 40 down.
    EXPECT_NEAR(ink.minX, 30, 1);
    EXPECT_NEAR(ink.maxX, 90, 1);
    EXPECT_NEAR(ink.minY, 10, 1);
    EXPECT_NEAR(ink.maxY, 90, 1);
}

// ---------------------------------------------------------------------------------------------
// Frames of old records

TEST_F(DrawBoxesTest, OldFrameKeepsExtentsAndIsNeverDrawn) {
    CRedElement& e = Make(ELEMENT_FRAME, 0, 0, 10, 10, 40, 30);
    // The box supplies only its size, 30 by 20. The first point supplies the place, so the extents
    // run from (50, 60) to (80, 80) with the label at their centre, (65, 70).
    ASSERT_TRUE(e.SetPoints(std::vector<Point3D>{{50, 60, 7}}));
    // The point's z is 7 and this one is 3. Finding 3 afterwards shows that only x and y are
    // written.
    e.Extents[0].z = 3;
    for (int mode = DRAW_MODE_EXTENTS; mode <= DRAW_MODE_GRIPS; ++mode) {
        EXPECT_EQ(e.Draw(dc(), mode), 1);
        EXPECT_EQ(e.Extents[0].x, 50);
        EXPECT_EQ(e.Extents[0].y, 60);
        EXPECT_EQ(e.Extents[1].x, 80);
        EXPECT_EQ(e.Extents[1].y, 80);
        EXPECT_EQ(e.Extents[0].z, 3);
        EXPECT_EQ(e.Display().LabelAnchor.x, 65);
        EXPECT_EQ(e.Display().LabelAnchor.y, 70);
    }
    EXPECT_EQ(FindInk(dc()).count, 0);
}

// A frame read without points has nothing to stand at but its box: its extents are the box.
TEST_F(DrawBoxesTest, OldFrameWithoutPointsTakesItsBox) {
    CRedElement& e = Make(ELEMENT_FRAME, 0, 0, 10, 10, 40, 30);
    ASSERT_TRUE(e.Points.empty());
    EXPECT_EQ(e.Draw(dc(), DRAW_MODE_NORMAL), 1);
    EXPECT_EQ(e.Extents[0].x, 10);
    EXPECT_EQ(e.Extents[1].x, 40);
    EXPECT_EQ(e.Extents[1].y, 30);
    // The label stands in the middle of the box, (10 + 40) / 2 = 25.
    EXPECT_EQ(e.Display().LabelAnchor.x, 25);
    EXPECT_EQ(FindInk(dc()).count, 0);
}

// ---------------------------------------------------------------------------------------------
// Hostile boxes

TEST_F(DrawBoxesTest, HostileBoxesDrawNothingWrong) {
    const double huge = 1e300;
    struct Box {
        const char* what;
        double x1, y1, x2, y2;
        bool anyInk;        // false: nothing may be drawn at all
        int x0, y0, x3, y3; // where ink may be, when there is some
    };
    // The last four numbers are read only when anyInk is true; the zeros in the other rows have no
    // meaning.
    const Box boxes[] = {
        {"not a number", kNaN, 20, 100, 80, false, 0, 0, 0, 0},
        {"not a number, far corner", 20, 20, kNaN, 80, false, 0, 0, 0, 0},
        {"infinite", 20, 20, std::numeric_limits<double>::infinity(), 80, false, 0, 0, 0, 0},
        {"zero size", 50, 50, 50, 50, true, 40, 40, 60, 60},
        {"inverted", 100, 80, 20, 20, true, 0, 0, 125, 105},
        {"huge, off the device", -huge, -huge, -huge / 2, -huge / 2, false, 0, 0, 0, 0},
        {"far away", 1e12, 1e12, 2e12, 2e12, false, 0, 0, 0, 0},
    };
    struct Kind {
        int16_t type, subType, alternative;
    };
    // The list holds 15 shape variants, 8 markers, 2 check marks and 2 frames. With 7 boxes and 2
    // rotations that makes 378 elements, each drawn in every mode.
    std::vector<Kind> kinds;
    for (int16_t sub = 0; sub <= 4; ++sub)
        for (int16_t fill : {FILL_CLOSED, FILL_SOLID, FILL_HATCH})
            kinds.push_back({ELEMENT_SHAPE, sub, fill});
    for (int16_t figure = 0; figure <= 7; ++figure)
        kinds.push_back({ELEMENT_MARKER, 0, figure});
    kinds.push_back({ELEMENT_CHECKMARK, CHECKMARK_TICK, 0});
    kinds.push_back({ELEMENT_CHECKMARK, CHECKMARK_CROSS, 0});
    kinds.push_back({ELEMENT_SELECTION_FRAME, 0, 0});
    kinds.push_back({ELEMENT_FRAME, 0, 0});
    for (const Box& b : boxes) {
        for (const Kind& k : kinds) {
            for (int rotation : {0, 45}) {
                // The trace names the combination, since a bare failure in these nested loops
                // would not say which element caused it.
                SCOPED_TRACE(std::string(b.what) + " type " + std::to_string(k.type) + "/" +
                             std::to_string(k.subType) + "/" + std::to_string(k.alternative) +
                             " turned " + std::to_string(rotation));
                Clear(dc());
                CRedElement& e = Make(k.type, k.subType, k.alternative, b.x1, b.y1, b.x2, b.y2);
                e.Rotation = static_cast<int16_t>(rotation);
                for (int mode = DRAW_MODE_EXTENTS; mode <= DRAW_MODE_GRIPS; ++mode) {
                    e.Extents[0] = e.Extents[1] = {}; // never culled
                    EXPECT_EQ(e.Draw(dc(), mode), 1) << mode;
                }
                // The bitmap is not cleared between modes, so this is the ink left by all of them
                // together.
                const Ink ink = FindInk(dc());
                if (!b.anyInk)
                    EXPECT_EQ(ink.count, 0);
                else
                    EXPECT_TRUE(ink.Within(b.x0, b.y0, b.x3, b.y3));
            }
        }
    }
}

TEST_F(DrawBoxesTest, FramesWithHostilePointsDrawNothing) {
    // The sets are no points, one point that is not a number, and coordinates close to the largest
    // double, where adding a size could overflow.
    for (const std::vector<Point3D>& points :
         {std::vector<Point3D>{}, std::vector<Point3D>{{kNaN, kNaN, kNaN}},
          std::vector<Point3D>{{1e308, -1e308, 0}, {5, 5, 0}}}) {
        for (int16_t type : {ELEMENT_FRAME, ELEMENT_SELECTION_FRAME}) {
            CRedElement& e = Make(type, 0, 0, 10, 10, 40, 30);
            ASSERT_TRUE(e.SetPoints(points));
            for (int mode = DRAW_MODE_EXTENTS; mode <= DRAW_MODE_GRIPS; ++mode) {
                // Every mode must also accept a missing context, for both kinds of frame.
                EXPECT_EQ(e.Draw(nullptr, mode), 1);
                EXPECT_EQ(e.Draw(dc(), mode), 1);
            }
            // The selection frame reads no points: its box alone is drawn.
            EXPECT_TRUE(FindInk(dc()).Within(10, 10, 40, 30));
            Clear(dc());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Direct2D

class DrawBoxesD2DTest : public DrawBoxesTest {
protected:
    void SetUp() override {
        // The base fixture runs first because the target is bound to its bitmap and entered into
        // its state.
        DrawBoxesTest::SetUp();
        factory = LoadD2DFactory();
        ASSERT_TRUE(factory);
        const RECT all{0, 0, kWidth, kHeight};
        ASSERT_EQ(factory->CreateDCRenderTarget(GdiTargetProperties(), &target), S_OK);
        // The target draws into the bitmap's own context, so GetPixel can read Direct2D output
        // just as it reads GDI output.
        ASSERT_EQ(target->BindDC(dc(), &all), S_OK);
        t.state->m_pD2DFactory = factory;
        t.state->m_pRenderTarget = target;
        // With a target set and GDI not forced, elements may choose Direct2D. They draw within the
        // pass opened below and do not open one themselves.
        t.state->m_ForceGdi = 0;
        target->BeginDraw();
    }
    void TearDown() override {
        // The pass ends before the base TearDown so that a picture saved after a failure contains
        // the last figures. The check covers a SetUp that stopped before the target was made.
        if (target)
            target->EndDraw();
        // The factory and target belong to this class and are released before the page in the base
        // class, so the state must not keep pointing at them.
        t.state->m_pD2DFactory = nullptr;
        t.state->m_pRenderTarget = nullptr;
        DrawBoxesTest::TearDown();
    }
    // Ends the drawing pass so that its pixels are in the bitmap, and opens the next one.
    void Flush() {
        // Drawing calls may be held back until the pass ends. The new pass keeps later draws and
        // the final EndDraw valid.
        target->EndDraw();
        target->BeginDraw();
    }
    // Pixels neither white nor the ink colour: the soft edges that only Direct2D draws.
    int Blended() {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const COLORREF c = At(x, y);
                n += (c != kWhite && c != kInk) ? 1 : 0;
            }
        return n;
    }

    CComPtr<ID2D1Factory> factory;
    CComPtr<ID2D1DCRenderTarget> target;
};

TEST_F(DrawBoxesD2DTest, ShapesAndMarkersThroughTheRenderTarget) {
    struct Case {
        const char* what;
        int16_t type, subType, alternative;
        bool filled;
    };
    const Case cases[] = {
        {"hollow rectangle", ELEMENT_SHAPE, SHAPE_RECTANGLE, FILL_CLOSED, false},
        {"solid ellipse", ELEMENT_SHAPE, SHAPE_ELLIPSE, FILL_SOLID, true},
        {"arc cloud", ELEMENT_SHAPE, SHAPE_CLOUD, FILL_CLOSED, false},
        {"smooth cloud", ELEMENT_SHAPE, SHAPE_REVISION_CLOUD, FILL_SOLID, true},
        {"star", ELEMENT_MARKER, 0, MARKER_STAR, true},
        {"circle", ELEMENT_MARKER, 0, MARKER_CIRCLE, true}, // circles stay on GDI
        {"tick", ELEMENT_CHECKMARK, CHECKMARK_TICK, 0, true},
    };
    // The revision cloud in the list is meant to be the smooth one.
    t.state->m_RevCloudStyle = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clear(dc());
        // Clear paints through GDI while a pass is open, so the pass is closed and reopened to
        // keep the two kinds of output in order.
        Flush();
        CRedElement& e = Make(c.type, c.subType, c.alternative, 40, 30, 100, 90);
        ASSERT_EQ(e.Draw(dc(), DRAW_MODE_NORMAL), 1);
        Flush();
        const Ink ink = FindInk(dc());
        EXPECT_GT(ink.count, 150);
        // The arc cloud is given a wider margin around its box than the other figures, which may
        // pass it by only 2 pixels.
        const int reach = c.subType == SHAPE_CLOUD ? 12 : 2;
        EXPECT_TRUE(ink.Within(40 - reach, 30 - reach, 100 + reach, 90 + reach));
        EXPECT_EQ(At(70, 60) == kInk, c.filled);
        // The circle marker is drawn by GDI and has no soft edges to find. The type is tested as
        // well because Alternative is numbered separately for each type.
        if (c.alternative != MARKER_CIRCLE || c.type != ELEMENT_MARKER) {
            EXPECT_GT(Blended(), 0); // antialiased edges
        }
    }
}

TEST_F(DrawBoxesD2DTest, SelectedShapeIsDrawnThroughGdi) {
    CRedElement& e = Make(ELEMENT_SHAPE, SHAPE_ELLIPSE, FILL_SOLID, 40, 30, 100, 90);
    // Selection alone moves the drawing to GDI, although the target is set and GDI is not forced.
    e.Selected = 1;
    e.Draw(dc(), DRAW_MODE_NORMAL);
    Flush();
    EXPECT_EQ(At(70, 60), kInk);
    EXPECT_EQ(Blended(), 0); // hard edges only
}

// The frame's dotted outline is a GDI raster operation whatever the output; its badges are
// bitmaps, which stay off the device while Direct2D draws.
TEST_F(DrawBoxesD2DTest, SelectionFrameIsDottedWithoutBadges) {
    ASSERT_TRUE(RegisterEngineBitmaps());
    // This fixture loads no badges itself, so the test supplies the one whose flag it sets and
    // frees it at the end. Without a bitmap the missing badge would prove nothing.
    t.state->m_Bitmaps[EngineState::kBitmapGrip2] =
        LoadBitmapW(nullptr, MAKEINTRESOURCEW(kBitmapBadgeR));
    t.author->m_GripRotate = 1;
    CRedElement& frame = Make(ELEMENT_SELECTION_FRAME, 0, 0, 20, 20, 100, 80);
    frame.Draw(dc(), DRAW_MODE_MARKERS);
    Flush();
    const Ink ink = FindInk(dc());
    EXPECT_TRUE(ink.Within(20, 20, 100, 80));
    EXPECT_GT(ink.count, 100);
    EXPECT_EQ(At(60, 50), kWhite);
    int other = 0; // anything but white and the black dots, a badge's face included
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            other += (At(x, y) != kWhite && At(x, y) != RGB(0, 0, 0)) ? 1 : 0;
    EXPECT_EQ(other, 0);
    DeleteObject(t.state->m_Bitmaps[EngineState::kBitmapGrip2]);
    t.state->m_Bitmaps[EngineState::kBitmapGrip2] = nullptr;
}

TEST_F(DrawBoxesD2DTest, HostileBoxesDrawNothingWrong) {
    for (int16_t type :
         {ELEMENT_SHAPE, ELEMENT_MARKER, ELEMENT_CHECKMARK, ELEMENT_SELECTION_FRAME}) {
        for (double bad : {kNaN, 1e300, -1e300}) {
            // Only the far x is bad, so valid and invalid coordinates meet in the same figure, and
            // the rotation mixes x into y as well.
            CRedElement& e = Make(type, 0, FILL_SOLID, 20, 20, bad, 80);
            e.Rotation = 30;
            for (int mode = DRAW_MODE_EXTENTS; mode <= DRAW_MODE_GRIPS; ++mode)
                EXPECT_EQ(e.Draw(dc(), mode), 1);
        }
    }
    // Ending the pass forces any figures still held back to be carried out, so trouble with their
    // coordinates would come up here. The pixels are not judged.
    Flush();
    SUCCEED();
}

// ---------------------------------------------------------------------------------------------
// Export

class DrawBoxesExportTest : public DrawBoxesTest {
protected:
    // The figure calls of the element's export: the lines after the entity's opening.
    std::vector<std::string> Export(CRedElement& e,
                                    FakeVBlock::Answers answers = FakeVBlock::Answers::Integer) {
        // Every export gets a fresh host, so the calls of an earlier one do not mix in. The list
        // keeps it alive for as long as the element may hold it.
        hosts.push_back(std::make_unique<FakeVBlock>(answers));
        FakeVBlock& host = *hosts.back();
        EXPECT_TRUE(e.ExportTo(host.Unknown()));
        std::vector<std::string> figure;
        bool opened = false;
        for (const std::string& call : host.Calls()) {
            if (opened)
                figure.push_back(call);
            // The flag is raised after the test above it, so the SetRasterOp line itself is left
            // out and collection starts with the next call. The text is searched for, not
            // compared, because some hosts put a prefix before it.
            opened = opened || call.find("SetRasterOp") != std::string::npos;
        }
        return figure;
    }
};

TEST_F(DrawBoxesExportTest, ShapesGoToTheHostInStoredUnitsFlipped) {
    t.transform->ScaleX = 3; // the device mapping takes no part in an export
    t.transform->ScaleY = 3;
    CRedElement& e = Make(ELEMENT_SHAPE, SHAPE_RECTANGLE, FILL_SOLID, 10, 20, 30, 40);
    const std::vector<std::string> calls = Export(e);
    // With a page extent of 1000, y = 20 becomes 980 and y = 40 becomes 960, while x stays
    // unscaled. The polyline has the four corners and then the first one twice. The stored width
    // of 0 is sent as 1.
    const std::vector<std::string> expected = {
        "SetLineWidth 1",
        "SetLineWidth 1",
        "SetLineColor 200,0,0",
        "SetFillColor 200,0,0",
        "Polyline 6 (10,980) (30,980) (30,960) (10,960) (10,980) (10,980) filled",
        "EndEntity",
    };
    EXPECT_EQ(calls, expected);
    // An export talks only to the host and must leave the screen bitmap blank.
    EXPECT_EQ(FindInk(dc()).count, 0);
}

TEST_F(DrawBoxesExportTest, SeparateColoursSendTheStoredWidth) {
    t.transform->ScaleX = 3;
    CRedElement& e = Make(ELEMENT_SHAPE, SHAPE_RECTANGLE, FILL_CLOSED, 10, 20, 30, 40);
    e.Flags |= ELEMENT_FLAG_COLORS;
    e.LineColor = RGB(1, 2, 3);
    e.Width = 2.5;
    // This host accepts fractional values and marks its lines with D:, so the width can be seen to
    // arrive as 2.5.
    const std::vector<std::string> calls = Export(e, FakeVBlock::Answers::Double);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "D:SetLineWidth 2.5"); // the entity's width
    EXPECT_EQ(calls[1], "D:SetLineWidth 2.5"); // the outline's: stored, not 7.5 device units
    bool outline = false;
    for (const std::string& call : calls)
        outline = outline || call == "D:Polyline 6 (10,980) (30,980) (30,960) (10,960) (10,980) "
                                     "(10,980) outline";
    EXPECT_TRUE(outline);
}

TEST_F(DrawBoxesExportTest, MarkersAreFilledFiguresAndCirclesCircles) {
    // The corners are the middles of the sides: (20, 30) is the centre of the box, so the left and
    // right tips flip to y = 970.
    CRedElement& diamond = Make(ELEMENT_MARKER, 0, MARKER_DIAMOND, 10, 20, 30, 40);
    const std::vector<std::string> calls = Export(diamond);
    bool filled = false;
    for (const std::string& call : calls)
        filled = filled || call ==
                               "Polyline 6 (10,970) (20,980) (30,970) (20,960) (10,970) (10,970) "
                               "filled";
    EXPECT_TRUE(filled);

    // The box is 20 wide and 40 high. The radius 10 comes from the width and the centre is (20,
    // 30), which flips to (20, 970).
    CRedElement& circle = Make(ELEMENT_MARKER, 0, MARKER_CIRCLE, 10, 20, 30, 60);
    const std::vector<std::string> circleCalls = Export(circle);
    ASSERT_FALSE(circleCalls.empty());
    // The last call closes the entity, so the figure is the one before it.
    EXPECT_EQ(circleCalls[circleCalls.size() - 2], "Circle 20 970 10 filled");
}

TEST_F(DrawBoxesExportTest, OldFrameSendsOnlyItsEntity) {
    CRedElement& e = Make(ELEMENT_FRAME, 0, 0, 10, 10, 40, 30);
    ASSERT_TRUE(e.SetPoints(std::vector<Point3D>{{50, 60, 0}}));
    // Values that match neither the box nor the point, so a recalculation during the export would
    // show.
    e.Extents[0] = {1, 1, 0};
    e.Extents[1] = {2, 2, 0};
    const std::vector<std::string> calls = Export(e);
    const std::vector<std::string> expected = {"SetLineWidth 1", "EndEntity"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(e.Extents[0].x, 1); // an export leaves them
}

// ---------------------------------------------------------------------------------------------
// A picture of every figure, to look at.

TEST_F(SelectionFrameTest, PictureOfEveryFigure) {
    // The figures need more room than the fixture's bitmap offers, so they get a sheet of their
    // own.
    CRedDib sheet{kSheetWidth, kSheetHeight, 24};
    DrawEveryFigure(sheet.m_hMemDC);
    EXPECT_TRUE(WriteBitmapPng(sheet.m_hBitmap, TestPngPath("boxes-figures")));
}

TEST_F(DrawBoxesD2DTest, PictureOfEveryFigure) {
    CRedDib sheet{kSheetWidth, kSheetHeight, 24};
    const RECT all{0, 0, kSheetWidth, kSheetHeight};
    // The target is bound to another context between passes, not within one.
    target->EndDraw();
    ASSERT_EQ(target->BindDC(sheet.m_hMemDC, &all), S_OK);
    target->BeginDraw();
    DrawEveryFigure(sheet.m_hMemDC);
    // The pass has to end before the sheet is written, or the file could miss figures. The new
    // pass opened after it is the one that TearDown ends.
    target->EndDraw();
    target->BeginDraw();
    EXPECT_TRUE(WriteBitmapPng(sheet.m_hBitmap, TestPngPath("boxes-figures-d2d")));
}

} // namespace
