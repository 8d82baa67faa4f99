// Freehand paths and polylines as a user sees them: each kind drawn through the element drawer
// into a page bitmap, on GDI and on Direct2D, checked by where its ink lies and which colour it
// has; grips on the vertices; paths whose counts or coordinates cannot be trusted; and an
// exported area measurement as the recording host vector block receives it.
#include "render/CRedDib.h"
#include "render/DrawOutput.h"
#include "render/HatchFill.h"
#include "support/BitmapPng.h"
#include "support/D2dFactory.h"
#include "support/DrawTestPage.h"
#include "support/FakeVBlock.h"

#include "platform/d2d/D2D1.h"
#include "platform/d2d/DWriteText.h"
#include "platform/gdi/Gdi.h"
#include "vellmark/CComPtr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kPaper = RGB(230, 230, 230); // the page image under the markup
constexpr COLORREF kBack = RGB(255, 255, 255);  // the page background colour of the repaint
constexpr COLORREF kInk = RGB(0, 0, 200);
constexpr COLORREF kLine = RGB(200, 0, 0);
constexpr COLORREF kFill = RGB(0, 160, 0);
constexpr int kWidth = 120;
constexpr int kHeight = 100;

struct Box {
    int x0, y0, x1, y1; // inclusive
};

struct Probe {
    int x, y;
    COLORREF color;
};

// The page bitmap of one test: the page image in paper grey, the markup drawn over it.
class Picture {
public:
    Picture() { Clear(); }
    void Clear() {
        HBRUSH brush = CreateSolidBrush(kPaper);
        const RECT all{0, 0, dib.m_Width, dib.m_Height};
        FillRect(dib.m_hMemDC, &all, brush);
        DeleteObject(brush);
    }
    HDC dc() const { return dib.m_hMemDC; }
    COLORREF At(int x, int y) const { return GetPixel(dib.m_hMemDC, x, y); }
    bool IsInk(int x, int y) const { return At(x, y) != kPaper; }
    // The pixels of the box for which the test holds.
    int Count(Box b, const std::function<bool(COLORREF)>& test) const {
        int n = 0;
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x)
                n += test(At(x, y)) ? 1 : 0;
        return n;
    }
    // Ink outside the box (all of the picture but the box).
    int InkOutside(Box b) const {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if ((x < b.x0 || x > b.x1 || y < b.y0 || y > b.y1) && IsInk(x, y))
                    ++n;
        return n;
    }
    // The smallest box that holds all ink.
    Box InkBox() const {
        Box b{kWidth, kHeight, -1, -1};
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (IsInk(x, y))
                    b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x),
                         std::max(b.y1, y)};
        return b;
    }
    int InkCount() const { return Count({0, 0, kWidth - 1, kHeight - 1}, NotPaper); }
    static bool NotPaper(COLORREF c) { return c != kPaper; }

    CRedDib dib{kWidth, kHeight, 24};
};

// Colours compared channel by channel: Direct2D blends the edges and text of its figures.
int Distance(COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
           std::abs(GetBValue(a) - GetBValue(b));
}

// A pixel that shows the colour more than the paper: the thin lines of a hatch, blended.
bool Tinted(COLORREF c, COLORREF color) {
    return c != kPaper && Distance(c, color) <= Distance(c, kPaper);
}

bool Near(COLORREF a, COLORREF b, int tolerance) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
           std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

void SetPath(CRedElement& e, const std::vector<Point3D>& points) {
    ASSERT_TRUE(e.SetPoints(points));
}

std::vector<Point3D> Square(double x0, double y0, double x1, double y1) {
    return {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
}

// Three strokes (4, 5 and 6 points) with gaps between them: (35, 25) lies between the first
// stroke's end and the second's start, (70, 25) between the second's end and the third's start.
std::vector<Point3D> ThreeStrokes() {
    return {{10, 20, 0}, {30, 20, 0},  {30, 30, 0},  {20, 30, 0},                // 4
            {50, 20, 0}, {65, 20, 0},  {65, 30, 0},  {58, 30, 0},  {50, 30, 0},  // 5
            {90, 20, 0}, {100, 20, 0}, {110, 20, 0}, {110, 30, 0}, {100, 30, 0}, // 6
            {90, 30, 0}};
}

// An area measurement of the whole square 10..110 by 10..90 with its label at the centre.
void MakeArea(CRedElement& e, int16_t alternative) {
    e.Alternative = alternative;
    e.Color = kInk;
    e.Font.lfHeight = -14;
    SetPath(e, Square(10, 10, 110, 90));
    ASSERT_TRUE(e.SetText(u"42 m2", true));
    e.LineColor = kLine;
    e.FillColor = kFill;
}

// The label box of an area or length label centred at (60, 50) holds white (the box's fill) and
// text in the given colour, and shows the text's colour nowhere else near it.
void ExpectLabelAtCentre(const Picture& p, COLORREF text, int tolerance) {
    const Box label{44, 42, 76, 58};
    EXPECT_GT(p.Count(label, [](COLORREF c) { return c == kBack; }), 40);
    EXPECT_GT(p.Count(label, [&](COLORREF c) { return Near(c, text, tolerance); }), 8);
}

struct PathCase {
    const char* name;
    int16_t type;
    int16_t subType;
    std::function<void(CRedElement&)> make;
    Box inkWithin;
    std::vector<Probe> probes;
    std::function<void(const Picture&, int tolerance)> check; // what probes cannot show
};

std::vector<PathCase> Cases() {
    const Box whole{7, 7, 113, 93};
    return {
        {"FreehandStrokesApart",
         ELEMENT_FREEHAND,
         0,
         [](CRedElement& e) {
             SetPath(e, ThreeStrokes());
             ASSERT_TRUE(e.SetStrokes({4, 5, 6}));
             e.Flags |= ELEMENT_FLAG_SEPARATE_STROKES;
         },
         {8, 18, 112, 32},
         {{20, 20, kBack}, {65, 25, kBack}, {100, 30, kBack}, {35, 25, kPaper}, {70, 25, kPaper}},
         nullptr},
        {"FreehandOnePath",
         ELEMENT_FREEHAND,
         0,
         [](CRedElement& e) { SetPath(e, ThreeStrokes()); },
         {8, 18, 112, 32},
         {{20, 20, kBack}, {35, 25, kBack}, {70, 25, kBack}},
         nullptr},
        {"ClickedOpen",
         ELEMENT_POLYLINE,
         POLYLINE_CLICKED,
         [](CRedElement& e) { SetPath(e, Square(20, 20, 100, 80)); },
         {17, 17, 103, 83},
         {{60, 20, kInk}, {100, 50, kInk}, {60, 80, kInk}, {20, 50, kPaper}, {60, 50, kPaper}},
         nullptr},
        {"ClickedClosed",
         ELEMENT_POLYLINE,
         POLYLINE_CLICKED,
         [](CRedElement& e) {
             e.Alternative = FILL_CLOSED;
             SetPath(e, Square(20, 20, 100, 80));
         },
         {17, 17, 103, 83},
         {{20, 50, kInk}, {60, 50, kPaper}},
         nullptr},
        {"DraggedSolid",
         ELEMENT_POLYLINE,
         POLYLINE_DRAGGED,
         [](CRedElement& e) {
             e.Alternative = FILL_SOLID;
             SetPath(e, Square(20, 20, 100, 80));
         },
         {17, 17, 103, 83},
         {{60, 50, kInk}, {25, 75, kInk}, {60, 85, kPaper}},
         nullptr},
        {"ClickedHatch",
         ELEMENT_POLYLINE,
         POLYLINE_CLICKED,
         [](CRedElement& e) {
             e.Alternative = FILL_HATCH;
             e.HatchStyle = HATCH_HORIZONTAL;
             SetPath(e, Square(20, 20, 100, 80));
         },
         {17, 17, 103, 83},
         {},
         [](const Picture& p, int) {
             // Lines across the inside, with paper between them.
             const Box inside{30, 30, 90, 70};
             const int ink = p.Count(inside, [](COLORREF c) { return Tinted(c, kInk); });
             EXPECT_GT(ink, 61 * 2);
             EXPECT_GT(p.Count(inside, [](COLORREF c) { return c == kPaper; }), 61 * 20);
         }},
        {"AreaSolidWithLabel",
         ELEMENT_POLYLINE,
         POLYLINE_AREA,
         [](CRedElement& e) { MakeArea(e, FILL_SOLID); },
         whole,
         {{20, 20, kFill}, {100, 80, kFill}, {10, 50, kLine}},
         [](const Picture& p, int tolerance) { ExpectLabelAtCentre(p, kInk, tolerance); }},
        {"AreaWithCutout",
         ELEMENT_POLYLINE,
         POLYLINE_AREA,
         [](CRedElement& e) {
             MakeArea(e, FILL_SOLID);
             std::vector<Point3D> all = Square(10, 10, 110, 90);
             for (const Point3D& q : Square(20, 20, 45, 45))
                 all.push_back(q);
             const uint32_t ring[] = {4};
             ASSERT_TRUE(e.SetPoints(all.data(), 4, ring, 1));
         },
         whole,
         {{32, 32, kPaper}, {80, 25, kInk}, {32, 70, kInk}, {15, 32, kInk}},
         [](const Picture& p, int tolerance) {
             ExpectLabelAtCentre(p, kInk, tolerance);
             EXPECT_EQ(p.Count({24, 24, 41, 41}, Picture::NotPaper), 0); // the cut-out stays open
         }},
        {"AreaHatched",
         ELEMENT_POLYLINE,
         POLYLINE_AREA,
         [](CRedElement& e) {
             MakeArea(e, FILL_HATCH);
             e.HatchStyle = HATCH_HORIZONTAL;
         },
         whole,
         {{10, 50, kLine}},
         [](const Picture& p, int tolerance) {
             const Box inside{15, 15, 40, 85};
             EXPECT_GT(p.Count(inside, [](COLORREF c) { return Tinted(c, kFill); }), 26 * 4);
             EXPECT_GT(p.Count(inside, [](COLORREF c) { return c == kPaper; }), 26 * 40);
             ExpectLabelAtCentre(p, kInk, tolerance);
         }},
        {"AreaLabelHidden",
         ELEMENT_POLYLINE,
         POLYLINE_AREA,
         [](CRedElement& e) {
             MakeArea(e, FILL_SOLID);
             e.Flags |= ELEMENT_FLAG_HIDE_MEASURE_TEXT;
         },
         whole,
         {{60, 50, kFill}, {50, 48, kFill}},
         [](const Picture& p, int) {
             EXPECT_EQ(p.Count({0, 0, kWidth - 1, kHeight - 1},
                               [](COLORREF c) { return c == kBack || c == kInk; }),
                       0);
         }},
        {"AreaLabel360Black",
         ELEMENT_POLYLINE,
         POLYLINE_AREA,
         [](CRedElement& e) {
             MakeArea(e, FILL_SOLID);
             e.Flags2 |= ELEMENT_FLAG2_360_MODE;
         },
         whole,
         {{20, 20, kFill}},
         [](const Picture& p, int tolerance) { ExpectLabelAtCentre(p, RGB(0, 0, 0), tolerance); }},
        {"LengthBandWithLabel",
         ELEMENT_POLYLINE,
         POLYLINE_LENGTH,
         [](CRedElement& e) {
             SetPath(e, {{10, 50, 0}, {110, 50, 0}});
             e.SetElementWidth(6.0);
             ASSERT_TRUE(e.SetText(u"100 m", true));
         },
         {6, 38, 114, 62},
         {{20, 50, kInk}, {20, 48, kInk}, {20, 52, kInk}, {20, 56, kPaper}, {20, 44, kPaper}},
         [](const Picture& p, int tolerance) { ExpectLabelAtCentre(p, kInk, tolerance); }},
        {"Curve",
         ELEMENT_POLYLINE,
         POLYLINE_CURVE,
         [](CRedElement& e) {
             SetPath(e, {{10, 80, 0}, {35, 10, 0}, {60, 80, 0}, {85, 10, 0}, {110, 80, 0}});
         },
         {7, 7, 113, 83},
         {{10, 80, kInk}, {110, 80, kInk}, {60, 80, kInk}, {60, 20, kPaper}},
         nullptr},
    };
}

// A new element of the case, drawn in blue three units wide.
CRedElement& MakeCase(DrawTestPage& t, const PathCase& c) {
    CRedElement& e = t.NewElement(c.type, c.subType);
    e.Color = kInk;
    e.Width = 3.0;
    e.Font.lfHeight = -14;
    e.Font.lfFaceName[0] = 0;
    e.Flags &= ~uint32_t(ELEMENT_FLAG_HIDE_MEASURE_TEXT);
    c.make(e);
    return e;
}

void CheckCase(const PathCase& c, const Picture& p, int tolerance) {
    EXPECT_EQ(p.InkOutside(c.inkWithin), 0);
    for (const Probe& q : c.probes)
        EXPECT_TRUE(Near(p.At(q.x, q.y), q.color, q.color == kPaper ? 0 : tolerance))
            << "at " << q.x << "," << q.y << ": " << std::hex << p.At(q.x, q.y) << " not "
            << q.color;
    if (c.check)
        c.check(p, tolerance);
}

class DrawPathsGdiTest : public ::testing::Test {
protected:
    DrawPathsGdiTest() { t.page->m_BackColor = kBack; }
    DrawTestPage t;
    Picture p;
};

// Every kind in its own picture; the pictures also go side by side into one sheet to look at.
TEST_F(DrawPathsGdiTest, EachKindShowsItsInkWhereItBelongs) {
    const std::vector<PathCase> cases = Cases();
    const int columns = 4;
    const int rows = static_cast<int>((cases.size() + columns - 1) / columns);
    CRedDib sheet((kWidth + 4) * columns, (kHeight + 4) * rows, 24);
    int i = 0;
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        p.Clear();
        CRedElement& e = MakeCase(t, c);
        EXPECT_EQ(e.Draw(p.dc(), DRAW_MODE_NORMAL), 1);
        CheckCase(c, p, 0);
        SaveBitmapPngOnFailure(p.dib.m_hBitmap, c.name);
        BitBlt(sheet.m_hMemDC, (i % columns) * (kWidth + 4), (i / columns) * (kHeight + 4), kWidth,
               kHeight, p.dc(), 0, 0, SRCCOPY);
        ++i;
        e.IsDeleted = 1; // out of the way of the next case
    }
    EXPECT_TRUE(WriteBitmapPng(sheet.m_hBitmap, TestPngPath("DrawPaths_Gdi_Sheet")));
}

TEST_F(DrawPathsGdiTest, ExtentsModeDrawsNothingAndKeepsTheLabelInTheExtents) {
    for (const PathCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        p.Clear();
        CRedElement& e = MakeCase(t, c);
        EXPECT_EQ(e.Draw(p.dc(), DRAW_MODE_EXTENTS), 1);
        EXPECT_EQ(e.Draw(nullptr, DRAW_MODE_EXTENTS), 1);
        EXPECT_EQ(p.InkCount(), 0);
        // The extents hold all the ink a normal draw leaves (device = stored units here).
        e.Extents[0] = e.Extents[1] = {};
        e.Draw(p.dc(), DRAW_MODE_EXTENTS);
        e.Draw(p.dc(), DRAW_MODE_NORMAL);
        const Box ink = p.InkBox();
        EXPECT_LE(e.Extents[0].x, ink.x0);
        EXPECT_LE(e.Extents[0].y, ink.y0);
        EXPECT_GE(e.Extents[1].x + 1, ink.x1);
        EXPECT_GE(e.Extents[1].y + 1, ink.y1);
        e.IsDeleted = 1;
    }
}

TEST_F(DrawPathsGdiTest, AreaLabelSitsAtTheAnchorMovedByItsOffsetAndWidensTheExtents) {
    CRedElement& e = t.NewElement(ELEMENT_POLYLINE, POLYLINE_AREA);
    MakeArea(e, FILL_SOLID);
    e.Font.lfHeight = -14;
    SetPath(e, Square(10, 10, 50, 40));
    e.EditExtra().AreaTextOffset = {40, 30,
                                    0}; // the label centre (70, 55) lies outside the polygon
    EXPECT_EQ(e.Draw(p.dc(), DRAW_MODE_NORMAL), 1);
    EXPECT_DOUBLE_EQ(e.Display().LabelAnchor.x, 30.0);
    EXPECT_DOUBLE_EQ(e.Display().LabelAnchor.y, 25.0);
    EXPECT_DOUBLE_EQ(e.Work().LineEndPoints[10].x, 70.0);
    EXPECT_DOUBLE_EQ(e.Work().LineEndPoints[10].y, 55.0);
    // Text box 10 wider than the text, the text 5 in from its left edge, at its top.
    const double left = e.Display().LabelTextPos.x - 5.0;
    const double halfWidth = 70.0 - left;
    EXPECT_GT(halfWidth, 10.0);
    EXPECT_NEAR(e.Extents[1].x, 70.0 + halfWidth, 1e-9);
    EXPECT_GT(e.Extents[1].y, 55.0);
    EXPECT_GT(p.Count({60, 50, 80, 60}, [](COLORREF c) { return c == kBack; }), 20);
    EXPECT_GT(p.Count({60, 50, 80, 60}, [](COLORREF c) { return c == kInk; }), 8);

    // Without its box only the text is drawn.
    p.Clear();
    e.Flags |= ELEMENT_FLAG_NO_LABEL_BOX;
    e.Draw(p.dc(), DRAW_MODE_NORMAL);
    EXPECT_EQ(p.Count({0, 0, kWidth - 1, kHeight - 1}, [](COLORREF c) { return c == kBack; }), 0);
    EXPECT_GT(p.Count({55, 45, 85, 65}, [](COLORREF c) { return c == kInk; }), 8);
}

// On a page shown at twice its stored size the figure, its line width and its label grow on the
// device while the extents stay in stored units.
TEST_F(DrawPathsGdiTest, ZoomedPageMapsPathLabelAndWidthButNotTheExtents) {
    t.transform->ScaleX = t.transform->ScaleY = 2.0;
    CRedElement& e = t.NewElement(ELEMENT_POLYLINE, POLYLINE_AREA);
    MakeArea(e, FILL_SOLID);
    SetPath(e, Square(5, 5, 55, 45));
    e.Width = 2.0; // 4 device units
    e.Font.lfHeight = -7;
    EXPECT_EQ(e.Draw(p.dc(), DRAW_MODE_NORMAL), 1);
    EXPECT_EQ(p.InkOutside({7, 7, 113, 93}), 0);
    EXPECT_EQ(p.At(20, 20), kFill);
    EXPECT_EQ(p.At(9, 50), kLine);
    EXPECT_EQ(p.At(12, 50), kFill);
    ExpectLabelAtCentre(p, kInk, 0);
    EXPECT_DOUBLE_EQ(e.Work().LineEndPoints[10].x, 60.0); // the label centre is a device point
    // Stored extents: the path and two device units (one stored unit); a solid figure is not
    // widened by its line width.
    EXPECT_NEAR(e.Extents[0].x, 5.0 - 1.0, 1e-9);
    EXPECT_NEAR(e.Extents[1].y, 45.0 + 1.0, 1e-9);
}

TEST_F(DrawPathsGdiTest, HiddenLabelsLeaveTheAreaExtentsButNotTheLengthExtents) {
    t.state->m_HideMeasureText = 1;
    CRedElement& area = t.NewElement(ELEMENT_POLYLINE, POLYLINE_AREA);
    MakeArea(area, FILL_SOLID);
    SetPath(area, Square(10, 10, 50, 40));
    area.EditExtra().AreaTextOffset = {60, 0, 0};
    area.Draw(p.dc(), DRAW_MODE_EXTENTS);
    EXPECT_LT(area.Extents[1].x, 60.0);

    CRedElement& length = t.NewElement(ELEMENT_POLYLINE, POLYLINE_LENGTH);
    SetPath(length, {{10, 20, 0}, {40, 20, 0}});
    ASSERT_TRUE(length.SetText(u"30 m", true));
    length.EditExtra().AreaTextOffset = {60, 0, 0};
    length.Draw(p.dc(), DRAW_MODE_NORMAL);
    EXPECT_GT(length.Extents[1].x, 80.0); // the label box around (85, 20)
    EXPECT_EQ(p.InkOutside({0, 0, 45, kHeight - 1}), 0);

    // Shown on its own although the engine hides labels.
    p.Clear();
    area.Flags |= ELEMENT_FLAG_SHOW_MEASURE_TEXT;
    area.Draw(p.dc(), DRAW_MODE_NORMAL);
    EXPECT_GT(p.Count({75, 15, 105, 35}, [](COLORREF c) { return c == kBack; }), 20);
}

TEST_F(DrawPathsGdiTest, LengthLabelWithAnAlternativeGetsAnEllipse) {
    CRedElement& e = t.NewElement(ELEMENT_POLYLINE, POLYLINE_LENGTH);
    e.Color = kInk;
    SetPath(e, {{10, 80, 0}, {110, 80, 0}});
    ASSERT_TRUE(e.SetText(u"100 m", true));
    e.Font.lfHeight = -14;
    e.EditExtra().AreaTextOffset = {0, -40, 0}; // label centre (60, 40), away from the band
    e.Flags |= ELEMENT_FLAG_NO_LABEL_BOX;
    e.Draw(p.dc(), DRAW_MODE_NORMAL);
    const int plain = p.Count({30, 25, 90, 55}, [](COLORREF c) { return c == kBack; });
    EXPECT_EQ(plain, 0);
    p.Clear();
    e.Alternative = 1;
    e.Draw(p.dc(), DRAW_MODE_NORMAL);
    // The ellipse is filled in the page background colour around the text.
    EXPECT_GT(p.Count({30, 25, 90, 55}, [](COLORREF c) { return c == kBack; }), 100);
    EXPECT_EQ(p.At(60, 52), kPaper); // 1.3 times the text's height: 18 units around y 40
}

TEST_F(DrawPathsGdiTest, LengthBandOfWidthZeroIsOneUnitWide) {
    CRedElement& e = t.NewElement(ELEMENT_POLYLINE, POLYLINE_LENGTH);
    e.Color = kInk;
    e.Width = 8.0;
    SetPath(e, {{10, 50, 0}, {110, 50, 0}});
    e.Draw(p.dc(), DRAW_MODE_NORMAL);
    EXPECT_EQ(p.Count({20, 40, 100, 60}, Picture::NotPaper), 81);
}

TEST_F(DrawPathsGdiTest, FreehandIsDrawnInTheBackgroundColourAlsoInMonochrome) {
    t.state->m_Monochrome = 1;
    t.state->m_MonoColor = RGB(255, 0, 255);
    CRedElement& e = t.NewElement(ELEMENT_FREEHAND);
    e.Width = 3.0;
    SetPath(e, ThreeStrokes());
    e.Draw(p.dc(), DRAW_MODE_NORMAL);
    EXPECT_EQ(p.At(20, 20), kBack);
    CRedElement& line = t.NewElement(ELEMENT_POLYLINE, POLYLINE_CLICKED);
    SetPath(line, {{10, 60, 0}, {110, 60, 0}});
    line.Draw(p.dc(), DRAW_MODE_NORMAL);
    EXPECT_EQ(p.At(50, 60), RGB(255, 0, 255));
}

TEST_F(DrawPathsGdiTest, GripsMarkEveryPointSquareOrRoundAndTheLabelCentre) {
    CRedElement& curve = t.NewElement(ELEMENT_POLYLINE, POLYLINE_CURVE);
    curve.Color = kInk;
    SetPath(curve, {{10, 80, 0}, {35, 20, 0}, {60, 80, 0}, {85, 20, 0}, {110, 80, 0}});
    EXPECT_EQ(curve.Draw(p.dc(), DRAW_MODE_GRIPS), 1);
    const COLORREF face = t.state->m_SysColorFace;
    const int xs[] = {10, 35, 60, 85, 110};
    const int ys[] = {80, 20, 80, 20, 80};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p.At(xs[i] + 1, ys[i] + 1), face);
        // A square grip fills its corner, a round one leaves it.
        EXPECT_EQ(p.At(xs[i] - 4, ys[i] - 4) != kPaper, i % 2 == 0);
    }
    p.Clear();
    CRedElement& area = t.NewElement(ELEMENT_POLYLINE, POLYLINE_AREA);
    MakeArea(area, FILL_SOLID);
    area.EditExtra().AreaTextOffset = {0, 20, 0};
    area.Rotation = 90; // grips turn with the element about its label anchor (60, 50)
    area.Draw(p.dc(), DRAW_MODE_GRIPS);
    EXPECT_EQ(p.At(61, 71), face);                                 // the label centre (60, 70)
    EXPECT_EQ(p.At(101, 1) == face || p.At(100, 0) == face, true); // (10, 10) turned: (100, 0)
    CRedElement& stroke = t.NewElement(ELEMENT_FREEHAND);          // not a polyline: no grips
    SetPath(stroke, {{5, 95, 0}, {15, 95, 0}});
    p.Clear();
    stroke.Draw(p.dc(), DRAW_MODE_GRIPS);
    EXPECT_NE(p.At(10, 99), face);
}

// Stored counts that do not fit the points, and coordinates that are no numbers: the drawer
// draws only what the element holds whole, or nothing, and never reads past its points.
TEST_F(DrawPathsGdiTest, HostileGeometryDrawsNothingWrong) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Hostile {
        const char* name;
        int16_t type;
        int16_t subType;
        std::function<void(CRedElement&)> make;
        int result;
        Box inkWithin; // x1 < x0: no ink at all
    };
    const Box none{1, 1, 0, 0};
    const std::vector<Hostile> cases = {
        {"NoPoints", ELEMENT_POLYLINE, POLYLINE_CLICKED, [](CRedElement&) {}, 0, none},
        {"NoPointsFreehand", ELEMENT_FREEHAND, 0, [](CRedElement&) {}, 0, none},
        {"NoPointsArea", ELEMENT_POLYLINE, POLYLINE_AREA,
         [](CRedElement& e) { ASSERT_TRUE(e.SetText(u"1 m2", true)); }, 0, none},
        {"OnePoint",
         ELEMENT_POLYLINE,
         POLYLINE_CLICKED,
         [](CRedElement& e) {
             SetPath(e, {{50, 50, 0}});
         },
         1,
         {46, 46, 54, 54}},
        {"OnePointCurve", ELEMENT_POLYLINE, POLYLINE_CURVE,
         [](CRedElement& e) {
             SetPath(e, {{50, 50, 0}});
         },
         1, none},
        {"OnePointArea",
         ELEMENT_POLYLINE,
         POLYLINE_AREA,
         [](CRedElement& e) {
             SetPath(e, {{50, 50, 0}});
             ASSERT_TRUE(e.SetText(u"0 m2", true));
         },
         1,
         {46, 46, 54, 54}},
        {"NaNPoint", ELEMENT_POLYLINE, POLYLINE_CLICKED,
         [&](CRedElement& e) {
             SetPath(e, {{50, 50, 0}, {nan, 60, 0}, {90, 90, 0}});
         },
         0, none},
        {"InfinitePointInACutout", ELEMENT_POLYLINE, POLYLINE_AREA,
         [&](CRedElement& e) {
             MakeArea(e, FILL_SOLID);
             std::vector<Point3D> all = Square(10, 10, 110, 90);
             all.push_back({20, 20, 0});
             all.push_back({inf, 20, 0});
             all.push_back({20, 40, 0});
             const uint32_t ring[] = {3};
             ASSERT_TRUE(e.SetPoints(all.data(), 4, ring, 1));
         },
         0, none},
        {"NaNLabelOffset",
         ELEMENT_POLYLINE,
         POLYLINE_AREA,
         [&](CRedElement& e) {
             MakeArea(e, FILL_OPEN);
             SetPath(e, Square(20, 20, 100, 80));
             e.EditExtra().AreaTextOffset = {nan, 0, 0};
         },
         1,
         {17, 17, 103, 83}},
        {"HugeCoordinates",
         ELEMENT_POLYLINE,
         POLYLINE_CLICKED,
         [](CRedElement& e) {
             SetPath(e, {{10, 50, 0}, {1e300, 50, 0}});
         },
         1,
         {8, 48, kWidth - 1, 52}},
        {"HugeArea",
         ELEMENT_POLYLINE,
         POLYLINE_AREA,
         [](CRedElement& e) {
             MakeArea(e, FILL_SOLID);
             SetPath(e, Square(-1e12, -1e12, 1e12, 1e12));
             e.EditExtra().AreaTextOffset = {1e15, 0, 0};
         },
         1,
         {0, 0, kWidth - 1, kHeight - 1}},
        {"StrokesLongerThanThePath",
         ELEMENT_FREEHAND,
         0,
         [](CRedElement& e) {
             SetPath(e, ThreeStrokes());
             ASSERT_TRUE(e.SetStrokes({4, 5, 100}));
             e.Flags |= ELEMENT_FLAG_SEPARATE_STROKES;
         },
         1,
         {8, 18, 67, 32}},
        {"StrokeCountBeyondItsList",
         ELEMENT_POLYLINE,
         POLYLINE_DRAGGED,
         [](CRedElement& e) {
             SetPath(e, ThreeStrokes());
             ASSERT_TRUE(e.SetStrokes({4, 5}));
             e.StrokeCount = 1000;
             e.Flags |= ELEMENT_FLAG_SEPARATE_STROKES;
             e.LineColor = kInk;
         },
         1,
         {8, 18, 67, 32}},
        {"PointCountBeyondThePoints",
         ELEMENT_POLYLINE,
         POLYLINE_CLICKED,
         [](CRedElement& e) {
             SetPath(e, {{20, 20, 0}, {40, 20, 0}});
             e.PointCount = 4000;
         },
         1,
         {17, 17, 43, 23}},
        {"CutoutLargerThanThePoints",
         ELEMENT_POLYLINE,
         POLYLINE_AREA,
         [](CRedElement& e) {
             MakeArea(e, FILL_SOLID);
             std::vector<Point3D> all = Square(10, 10, 110, 90);
             for (const Point3D& q : Square(20, 20, 45, 45))
                 all.push_back(q);
             const uint32_t ring[] = {4};
             ASSERT_TRUE(e.SetPoints(all.data(), 4, ring, 1));
             e.EditAttached().CutoutCounts[0] =
                 4000; // more than the element holds: the ring is left out
         },
         1,
         {7, 7, 113, 93}},
        {"CutoutCountBeyondItsList",
         ELEMENT_POLYLINE,
         POLYLINE_AREA,
         [](CRedElement& e) {
             MakeArea(e, FILL_SOLID);
             e.CutoutCount = 3; // no ring counts stored: drawn without holes
         },
         1,
         {7, 7, 113, 93}},
        {"CutoutCountBeyondTheScratchPoints", ELEMENT_POLYLINE, POLYLINE_AREA,
         [](CRedElement& e) {
             MakeArea(e, FILL_SOLID);
             e.CutoutCount = 1000000;
         },
         0, none},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        // Leave the scratch points full of another figure, far from every case's ink.
        CRedElement& before = t.NewElement(ELEMENT_POLYLINE, POLYLINE_CLICKED);
        std::vector<Point3D> far(200, Point3D{118, 98, 0});
        SetPath(before, far);
        before.Draw(nullptr, DRAW_MODE_EXTENTS);
        before.IsDeleted = 1;

        CRedElement& e = t.NewElement(c.type, c.subType);
        e.Color = kInk;
        e.Width = 3.0;
        e.Font.lfHeight = -14;
        c.make(e);
        for (int mode = DRAW_MODE_EXTENTS; mode <= DRAW_MODE_GRIPS; ++mode) {
            p.Clear();
            EXPECT_EQ(e.Draw(p.dc(), mode), c.result) << mode;
            if (mode == DRAW_MODE_GRIPS)
                continue; // grips stand on the points whatever was drawn
            if (c.inkWithin.x1 < c.inkWithin.x0)
                EXPECT_EQ(p.InkCount(), 0) << mode;
            else
                EXPECT_EQ(p.InkOutside(c.inkWithin), 0) << mode;
        }
        SaveBitmapPngOnFailure(p.dib.m_hBitmap, c.name);
        e.IsDeleted = 1;
    }
}

TEST_F(DrawPathsGdiTest, StrokesThatDoNotFitDrawTheWholeOnesBeforeThem) {
    CRedElement& e = t.NewElement(ELEMENT_FREEHAND);
    e.Width = 3.0;
    SetPath(e, ThreeStrokes());
    ASSERT_TRUE(e.SetStrokes({4, 5, 7}));
    e.Flags |= ELEMENT_FLAG_SEPARATE_STROKES;
    e.Draw(p.dc(), DRAW_MODE_NORMAL);
    EXPECT_EQ(p.At(20, 20), kBack);
    EXPECT_EQ(p.At(60, 20), kBack);
    EXPECT_EQ(p.Count({88, 15, 115, 35}, Picture::NotPaper), 0);
    EXPECT_EQ(p.At(35, 25), kPaper);
}

// The same pictures through the Direct2D stand-in, which blends the edges of what it draws.
class DrawPathsD2DTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.page->m_BackColor = kBack;
        factory = LoadD2DFactory();
        ASSERT_TRUE(factory);
        const RECT all{0, 0, kWidth, kHeight};
        ASSERT_EQ(factory->CreateDCRenderTarget(GdiTargetProperties(), &target), S_OK);
        ASSERT_EQ(target->BindDC(p.dc(), &all), S_OK);
        const D2D1_STROKE_STYLE_PROPERTIES round = RoundStrokeProperties(D2D1_DASH_STYLE_SOLID);
        factory->CreateStrokeStyle(round, nullptr, 0, &solid);
        InstallDWriteTextServices();
        IUnknown* unknown = nullptr;
        ASSERT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IID_IDWriteFactory, &unknown),
                  S_OK);
        write.Attach(static_cast<IDWriteFactory*>(unknown));
        t.state->m_pD2DFactory = factory;
        t.state->m_pRenderTarget = target;
        t.state->m_pDWriteFactory = write;
        for (ID2D1StrokeStyle*& style : t.state->m_pStrokeStyles)
            style = solid;
        t.state->m_ForceGdi = 0;
    }
    void TearDown() override {
        t.state->m_pD2DFactory = nullptr;
        t.state->m_pRenderTarget = nullptr;
        t.state->m_pDWriteFactory = nullptr;
        for (ID2D1StrokeStyle*& style : t.state->m_pStrokeStyles)
            style = nullptr;
    }
    // One drawing pass, as a repaint opens and closes it.
    int DrawPass(CRedElement& e, int mode) {
        target->BeginDraw();
        const int result = e.Draw(p.dc(), mode);
        target->EndDraw();
        return result;
    }

    DrawTestPage t;
    Picture p;
    CComPtr<ID2D1Factory> factory;
    CComPtr<ID2D1DCRenderTarget> target;
    CComPtr<ID2D1StrokeStyle> solid;
    CComPtr<IDWriteFactory> write;
};

TEST_F(DrawPathsD2DTest, EachKindShowsItsInkWhereItBelongs) {
    const std::vector<PathCase> cases = Cases();
    const int columns = 4;
    const int rows = static_cast<int>((cases.size() + columns - 1) / columns);
    CRedDib sheet((kWidth + 4) * columns, (kHeight + 4) * rows, 24);
    int i = 0;
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        p.Clear();
        CRedElement& e = MakeCase(t, c);
        EXPECT_EQ(DrawPass(e, DRAW_MODE_NORMAL), 1);
        CheckCase(c, p, 40);
        SaveBitmapPngOnFailure(p.dib.m_hBitmap, c.name);
        BitBlt(sheet.m_hMemDC, (i % columns) * (kWidth + 4), (i / columns) * (kHeight + 4), kWidth,
               kHeight, p.dc(), 0, 0, SRCCOPY);
        ++i;
        e.IsDeleted = 1;
    }
    EXPECT_TRUE(WriteBitmapPng(sheet.m_hBitmap, TestPngPath("DrawPaths_D2D_Sheet")));
}

// A highlighter shows which output drew: Direct2D blends it, GDI masks it. The selected
// element goes to GDI; before the first Direct2D pass an unselected path is not drawn at all.
TEST_F(DrawPathsD2DTest, SelectedPathsGoToGdiAndNothingBeforeTheFirstPass) {
    CRedElement& e = t.NewElement(ELEMENT_POLYLINE, POLYLINE_CLICKED);
    e.Color = RGB(255, 0, 0);
    e.Width = 5.0;
    e.Marker = 1;
    SetPath(e, {{10, 50, 0}, {110, 50, 0}});
    DrawPass(e, DRAW_MODE_NORMAL);
    // Red over the paper at 0.7: 230 * 0.3 + 255 * 0.7 and 230 * 0.3.
    EXPECT_TRUE(Near(p.At(60, 50), RGB(247, 69, 69), 3)) << std::hex << p.At(60, 50);

    p.Clear();
    e.Selected = 1;
    DrawPass(e, DRAW_MODE_NORMAL);
    EXPECT_EQ(p.At(60, 50), RGB(230, 0, 0)); // paper AND red

    p.Clear();
    e.Selected = 0;
    t.state->m_ForceGdi = 1;
    DrawPass(e, DRAW_MODE_NORMAL);
    EXPECT_EQ(p.InkCount(), 0);
}

TEST_F(DrawPathsD2DTest, HostileGeometryNeverCrashesTheRenderTarget) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CRedElement& huge = t.NewElement(ELEMENT_POLYLINE, POLYLINE_AREA);
    MakeArea(huge, FILL_HATCH);
    SetPath(huge, Square(-1e30, -1e30, 1e30, 1e30));
    huge.Width = 1e30;
    EXPECT_EQ(DrawPass(huge, DRAW_MODE_GRIPS), 1);
    CRedElement& bad = t.NewElement(ELEMENT_FREEHAND);
    SetPath(bad, {{nan, nan, 0}, {1, 1, 0}});
    EXPECT_EQ(DrawPass(bad, DRAW_MODE_NORMAL), 0);
}

// An exported area measurement with a cut-out: the rings go to the host as one filled figure
// in stored units with y turned upward, then the label box and the label text.
TEST(DrawPathsExportTest, AreaWithCutoutGoesToTheHostAsOneFigureAndItsLabel) {
    FakeVBlock host; // outlives the page: the element holds it until its end
    DrawTestPage t;
    t.page->m_ExtentY = 1000;
    t.page->m_BackColor = kBack;
    t.state->m_ExportTextEntities = 1;
    CRedElement& e = t.NewElement(ELEMENT_POLYLINE, POLYLINE_AREA);
    MakeArea(e, FILL_SOLID);
    e.Color = kInk;
    e.Width = 2.0;
    e.Font.lfHeight = 20;
    std::vector<Point3D> all = Square(100, 100, 500, 400);
    for (const Point3D& q : Square(150, 150, 200, 200))
        all.push_back(q);
    const uint32_t ring[] = {4};
    ASSERT_TRUE(e.SetPoints(all.data(), 4, ring, 1));
    ASSERT_TRUE(e.ExportTo(host.Unknown()));
    const std::string log = host.Log();
    SCOPED_TRACE(log);
    EXPECT_EQ(log.rfind("BeginEntity 0x10000000\n", 0), 0u);
    EXPECT_NE(log.find("PolyPolygon 2 [5,4] 9 (100,900) (500,900) (500,600) (100,600) (100,900) "
                       "(150,850) (200,850) (200,800) (150,800) filled"),
              std::string::npos);
    // The label box is centred on the centroid (300, 250): y 750 once turned upward.
    const size_t box = log.find("Rectangle ");
    ASSERT_NE(box, std::string::npos);
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + box, "Rectangle %d %d %d %d", &x1, &y1, &x2, &y2), 4);
    EXPECT_NEAR((x1 + x2) / 2.0, 300.0, 1.0);
    EXPECT_NEAR((y1 + y2) / 2.0, 750.0, 1.0);
    EXPECT_NE(log.find("\"42 m2\""), std::string::npos);
    EXPECT_EQ(log.substr(log.size() - 10), "EndEntity\n");
    // An export leaves the extents in stored units: the figure and its label box.
    EXPECT_LE(e.Extents[0].x, 100.0);
    EXPECT_GE(e.Extents[1].y, 400.0);
    EXPECT_LT(e.Extents[1].x, 600.0);

    // Without text entities the label text goes as filled glyph outlines after its box.
    t.state->m_ExportTextEntities = 0;
    host.Clear();
    e.ExportTo(host.Unknown());
    const std::string outlines = host.Log();
    const size_t boxAt = outlines.find("outline\n", outlines.find("Rectangle "));
    ASSERT_NE(boxAt, std::string::npos) << outlines;
    EXPECT_NE(outlines.find("PolyPolygon ", boxAt), std::string::npos) << outlines;
    EXPECT_EQ(outlines.find("Text "), std::string::npos);
}

TEST(DrawPathsExportTest, FreehandGoesAsOnePathInTheHostsColour) {
    FakeVBlock host(FakeVBlock::Answers::Double);
    DrawTestPage t;
    t.page->m_ExtentY = 100;
    CRedElement& e = t.NewElement(ELEMENT_FREEHAND);
    e.Width = 4.0;
    SetPath(e, {{10, 10, 0}, {20, 30, 0}, {40, 30, 0}});
    ASSERT_TRUE(e.ExportTo(host.Unknown()));
    const std::string log = host.Log();
    EXPECT_NE(log.find("D:ResetLineColor\n"), std::string::npos) << log;
    EXPECT_NE(log.find("D:Polyline 3 (10,90) (20,70) (40,70) outline"), std::string::npos) << log;
}

} // namespace
