// Lines, arrows and dimension lines as a user sees them: drawn by the element drawer into a
// bitmap through GDI and through Direct2D, and exported into a recording host vector block.
#include "element/Measurement.h"
#include "render/CRedDib.h"
#include "render/DrawOutput.h"
#include "support/BitmapPng.h"
#include "support/D2dFactory.h"
#include "support/DrawTestPage.h"
#include "support/FakeVBlock.h"

#include "platform/d2d/D2D1.h"
#include "platform/d2d/DWriteText.h"
#include "platform/d2d/DWriteTextServices.h"
#include "platform/gdi/Gdi.h"
#include "shared/FixedText.h"
#include "vellmark/CComPtr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

enum class Output { Gdi, Direct2D };

struct Segment {
    double x1, y1, x2, y2;
};

double DistanceToSegment(double px, double py, const Segment& s) {
    const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - s.x1) * dx + (py - s.y1) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (s.x1 + t * dx), py - (s.y1 + t * dy));
}

// Draws elements of one page into a 24-bit bitmap through GDI or through a Direct2D render
// target bound to the bitmap's context, and reads what a user would see.
class LineCanvas {
public:
    LineCanvas(DrawTestPage& page, Output output, int width = 200, int height = 160)
        : m_Page(page), m_Output(output), m_Dib(width, height, 24) {
        Clear();
        if (output == Output::Direct2D)
            BindDirect2D();
    }
    ~LineCanvas() {
        Flush();
        m_Page.state->m_pD2DFactory = nullptr;
        m_Page.state->m_pRenderTarget = nullptr;
        m_Page.state->m_pDWriteFactory = nullptr;
        m_Page.state->m_pStrokeStyles[0] = nullptr;
        if (m_TextServices)
            SetDWriteTextServices(nullptr);
    }
    LineCanvas(const LineCanvas&) = delete;
    LineCanvas& operator=(const LineCanvas&) = delete;

    HDC Dc() const { return m_Dib.m_hMemDC; }
    HBITMAP Bitmap() const { return m_Dib.m_hBitmap; }
    int Width() const { return m_Dib.m_Width; }
    int Height() const { return m_Dib.m_Height; }

    void Clear() {
        Flush();
        const RECT all{0, 0, m_Dib.m_Width, m_Dib.m_Height};
        HBRUSH white = CreateSolidBrush(kWhite);
        FillRect(m_Dib.m_hMemDC, &all, white);
        DeleteObject(white);
        if (m_Target)
            m_Target->BeginDraw();
    }

    int Draw(CRedElement& e, int mode = DRAW_MODE_NORMAL) {
        if (m_Target && !m_Open) {
            m_Target->BeginDraw();
            m_Open = true;
        }
        return e.Draw(m_Dib.m_hMemDC, mode);
    }

    COLORREF At(int x, int y) {
        Flush();
        return GetPixel(m_Dib.m_hMemDC, x, y);
    }
    // Ink: a pixel a user sees as drawn (Direct2D's soft edges count from a clear shade on).
    bool Ink(int x, int y) {
        const COLORREF c = At(x, y);
        return GetRValue(c) < 200 || GetGValue(c) < 200 || GetBValue(c) < 200;
    }
    // Ink at the point or one of its eight neighbours.
    bool InkNear(int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Ink(x + dx, y + dy))
                    return true;
        return false;
    }
    int InkIn(int x1, int y1, int x2, int y2) {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                n += Ink(x, y) ? 1 : 0;
        return n;
    }
    int InkTotal() { return InkIn(0, 0, Width() - 1, Height() - 1); }
    // The farthest ink from every one of the segments (0 for a blank bitmap).
    double FarthestInk(const std::vector<Segment>& segments) {
        double farthest = 0.0;
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x) {
                if (!Ink(x, y))
                    continue;
                double nearest = 1e300;
                for (const Segment& s : segments)
                    nearest = std::min(nearest, DistanceToSegment(x, y, s));
                farthest = std::max(farthest, nearest);
            }
        return farthest;
    }
    // Every fifth point of the segment, leaving out `skip` units at each end, is inked.
    bool InkAlong(const Segment& s, double skip) {
        const double len = std::hypot(s.x2 - s.x1, s.y2 - s.y1);
        for (double d = skip; d <= len - skip; d += 5.0) {
            const double t = d / len;
            const int x = int(std::lround(s.x1 + t * (s.x2 - s.x1)));
            const int y = int(std::lround(s.y1 + t * (s.y2 - s.y1)));
            if (!InkNear(x, y))
                return false;
        }
        return true;
    }
    bool IsColor(int x, int y, COLORREF expected, int tolerance) {
        const COLORREF c = At(x, y);
        return std::abs(GetRValue(c) - GetRValue(expected)) <= tolerance &&
               std::abs(GetGValue(c) - GetGValue(expected)) <= tolerance &&
               std::abs(GetBValue(c) - GetBValue(expected)) <= tolerance;
    }
    // The colour at the point or one of its eight neighbours (lines land on whole pixels).
    bool IsColorNear(int x, int y, COLORREF expected, int tolerance) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (IsColor(x + dx, y + dy, expected, tolerance))
                    return true;
        return false;
    }

    void Flush() {
        if (m_Target && m_Open) {
            m_Target->EndDraw();
            m_Open = false;
        }
    }

private:
    void BindDirect2D() {
        m_Factory = LoadD2DFactory();
        ASSERT_TRUE(m_Factory);
        const RECT all{0, 0, m_Dib.m_Width, m_Dib.m_Height};
        ASSERT_EQ(m_Factory->CreateDCRenderTarget(GdiTargetProperties(), &m_Target), S_OK);
        ASSERT_EQ(m_Target->BindDC(m_Dib.m_hMemDC, &all), S_OK);
        const D2D1_STROKE_STYLE_PROPERTIES round = RoundStrokeProperties(D2D1_DASH_STYLE_SOLID);
        m_Factory->CreateStrokeStyle(round, nullptr, 0, &m_Round);
        InstallDWriteTextServices();
        m_TextServices = true;
        IUnknown* write = nullptr;
        ASSERT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IID_IDWriteFactory, &write),
                  S_OK);
        m_Write.Attach(static_cast<IDWriteFactory*>(write));
        EngineState& s = *m_Page.state;
        s.m_pD2DFactory = m_Factory;
        s.m_pRenderTarget = m_Target;
        s.m_pDWriteFactory = m_Write;
        s.m_pStrokeStyles[0] = m_Round;
        s.m_ForceGdi = 0;
        m_Target->BeginDraw();
        m_Open = true;
    }

    DrawTestPage& m_Page;
    Output m_Output;
    CRedDib m_Dib;
    CComPtr<ID2D1Factory> m_Factory;
    CComPtr<ID2D1DCRenderTarget> m_Target;
    CComPtr<ID2D1StrokeStyle> m_Round;
    CComPtr<IDWriteFactory> m_Write;
    bool m_Open = false;
    bool m_TextServices = false;
};

const char* OutputName(const ::testing::TestParamInfo<Output>& info) {
    return info.param == Output::Gdi ? "Gdi" : "Direct2D";
}

class DrawLinesTest : public ::testing::TestWithParam<Output> {
protected:
    void TearDown() override { SaveBitmapPngOnFailure(canvas.Bitmap()); }

    CRedElement& Line(int16_t subType, int16_t alternative, Point3D first, Point3D second) {
        CRedElement& e = t.NewElement(ELEMENT_LINE, subType);
        e.Alternative = alternative;
        e.Box[0] = first;
        e.Box[1] = second;
        e.Color = kRed;
        e.Width = 1.0;
        e.Font = DefaultLogFont();
        e.Font.lfHeight = -14;
        if (subType != LINE_ARROW) {
            const double length = DimensionLength(subType, first, second, t.page->m_HasDepth != 0);
            e.SetText(FormatMeasureNumber(length, 2) + u" mm", true);
        }
        return e;
    }

    // The label's text size as the drawer measures it (device font of the identity page).
    Point3D LabelSize(CRedElement& e) {
        LOGFONTW font = e.Font;
        Point3D origin{}, box[2] = {};
        e.DrawTextBlock(0, nullptr, 0, 0, &origin, e.GetText(), &font, box);
        return {box[1].x - box[0].x, box[1].y - box[0].y, 0.0};
    }

    // The soft edges of Direct2D reach a little farther than GDI's.
    double Slack() const { return GetParam() == Output::Gdi ? 0.0 : 1.5; }
    int Tolerance() const { return GetParam() == Output::Gdi ? 0 : 40; }
    // A thin Direct2D line covers two rows by halves: its colour shows at half strength.
    int LineTolerance() const { return GetParam() == Output::Gdi ? 0 : 130; }

    DrawTestPage t;
    LineCanvas canvas{t, GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Outputs, DrawLinesTest, ::testing::Values(Output::Gdi, Output::Direct2D),
                         OutputName);

// An arrow from (20, 30) to (140, 30) of width 2: heads 17.5 long, opening 7 to each side.
// Probes: inside a start head off its barbs, on the start head's upper barb, and the same at
// the end.
TEST_P(DrawLinesTest, ArrowHeadsByAlternative) {
    struct Case {
        int16_t alternative;
        bool startHead, startFilled, endHead, endFilled;
    };
    const Case cases[] = {
        {LINE_ARROW_OPEN_START, true, false, false, false},
        {LINE_ARROW_FILLED_START, true, true, false, false},
        {LINE_ARROW_OPEN_BOTH, true, false, true, false},
        {LINE_ARROW_FILLED_BOTH, true, true, true, true},
        {9, true, false, false, false}, // from imports: drawn as the first kind
        {-3, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alternative);
        canvas.Clear();
        CRedElement& e = Line(LINE_ARROW, c.alternative, {20, 30, 0}, {140, 30, 0});
        e.Width = 2.0;
        EXPECT_EQ(canvas.Draw(e), 1);
        EXPECT_TRUE(canvas.InkAlong({20, 30, 140, 30}, 3));
        EXPECT_TRUE(canvas.IsColorNear(80, 30, kRed, LineTolerance()));
        EXPECT_LE(canvas.FarthestInk({{20, 30, 140, 30}}), 8.5 + Slack());
        EXPECT_EQ(canvas.InkNear(28, 26), c.startHead);
        EXPECT_EQ(canvas.Ink(32, 27), c.startFilled);
        EXPECT_EQ(canvas.InkNear(132, 26), c.endHead);
        EXPECT_EQ(canvas.Ink(128, 27), c.endFilled);
        if (c.startFilled) {
            EXPECT_TRUE(canvas.IsColor(32, 27, kRed, Tolerance()));
        }
    }
}

TEST_P(DrawLinesTest, ArrowOwnColoursFillTheHeadInsideItsLineColour) {
    CRedElement& e = Line(LINE_ARROW, LINE_ARROW_FILLED_BOTH, {20, 30, 0}, {140, 30, 0});
    e.Width = 2.0;
    e.Flags |= ELEMENT_FLAG_COLORS;
    e.LineColor = kBlue;
    e.FillColor = kGreen;
    canvas.Draw(e);
    EXPECT_TRUE(canvas.IsColorNear(80, 30, kBlue, LineTolerance())); // shaft
    EXPECT_TRUE(canvas.IsColor(31, 28, kGreen, Tolerance()));        // inside the heads
    EXPECT_TRUE(canvas.IsColor(129, 28, kGreen, Tolerance()));
    // A dimension ignores the element's own colours.
    canvas.Clear();
    CRedElement& d = Line(LINE_DIMENSION_HORIZONTAL, DIMENSION_END_TICK, {20, 60, 0}, {140, 60, 0});
    d.Flags |= ELEMENT_FLAG_COLORS | ELEMENT_FLAG_NO_LABEL_BOX;
    d.LineColor = kBlue;
    t.state->m_HideMeasureText = 1;
    canvas.Draw(d);
    EXPECT_TRUE(canvas.IsColorNear(50, 60, kRed, LineTolerance()));
}

// The dimension line (D1 to D2) and the extension lines to the measured points, by sub-type
// and offset; labels hidden to see the lines alone.
TEST_P(DrawLinesTest, DimensionLinesAndExtensionLines) {
    struct Case {
        const char* what;
        int16_t subType;
        Point3D first, second;
        double offset;
        Segment line;
        std::vector<Segment> extensions;
    };
    const Case cases[] = {
        {"horizontal, no offset",
         LINE_DIMENSION_HORIZONTAL,
         {20, 70, 0},
         {150, 100, 0},
         0.0,
         {20, 70, 150, 70},
         {{150, 70, 150, 100}}},
        {"horizontal, offset toward -y",
         LINE_DIMENSION_HORIZONTAL,
         {20, 70, 0},
         {150, 100, 0},
         20.0,
         {20, 50, 150, 50},
         {{20, 50, 20, 70}, {150, 50, 150, 100}}},
        {"vertical, offset toward +x",
         LINE_DIMENSION_VERTICAL,
         {20, 30, 0},
         {150, 130, 0},
         20.0,
         {40, 30, 40, 130},
         {{40, 30, 20, 30}, {40, 130, 150, 130}}},
        {"aligned, offset turned from second to first",
         LINE_DIMENSION_ALIGNED,
         {20, 70, 0},
         {150, 70, 0},
         20.0,
         {20, 50, 150, 50},
         {{20, 50, 20, 70}, {150, 50, 150, 70}}},
    };
    t.state->m_HideMeasureText = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        canvas.Clear();
        CRedElement& e = Line(c.subType, DIMENSION_END_TICK, c.first, c.second);
        e.EditExtra().DimensionOffset = c.offset;
        EXPECT_EQ(canvas.Draw(e), 1);
        EXPECT_TRUE(canvas.InkAlong(c.line, 6));
        for (const Segment& s : c.extensions)
            EXPECT_TRUE(canvas.InkAlong(s, 6));
        std::vector<Segment> all = c.extensions;
        all.push_back(c.line);
        // The ticks reach 5 units across the line's ends.
        EXPECT_LE(canvas.FarthestInk(all), 5.5 + Slack());
        EXPECT_TRUE(canvas.IsColorNear(int(c.line.x1 + c.line.x2) / 2,
                                       int(c.line.y1 + c.line.y2) / 2, kRed, LineTolerance()));
    }
}

// End marks at D1 = (20, 50) of a line to (160, 50), width 1 (shape size 5): a tick across
// the end, a dot, open barbs or a filled head toward the line, and the cross ticks of arrows.
TEST_P(DrawLinesTest, DimensionEndMarksByAlternative) {
    struct Case {
        int16_t alternative;
        bool across; // ink at (20, 46): a tick, a dot or a cross tick
        bool dot;    // ink at (23, 47), inside the dot only
        bool filled; // ink at (28, 48), inside a filled head
        bool barb;   // ink on the upper barb near (26, 47)
    };
    const Case cases[] = {
        {DIMENSION_END_TICK, true, false, false, false},
        {DIMENSION_END_DOT, true, true, false, false},
        {DIMENSION_END_OPEN_ARROW, true, false, false, true},
        {DIMENSION_END_FILLED_ARROW, true, false, true, true},
        {7, false, false, false, true}, // barbs without cross ticks
    };
    t.state->m_HideMeasureText = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alternative);
        canvas.Clear();
        CRedElement& e = Line(LINE_DIMENSION_ALIGNED, c.alternative, {20, 70, 0}, {160, 70, 0});
        e.EditExtra().DimensionOffset = 20;
        canvas.Draw(e);
        EXPECT_EQ(canvas.Ink(20, 46), c.across);
        EXPECT_EQ(canvas.Ink(23, 47), c.dot);
        EXPECT_EQ(canvas.Ink(28, 48), c.filled);
        EXPECT_EQ(canvas.InkNear(26, 47), c.barb);
        // The same mark at the other end, mirrored.
        EXPECT_EQ(canvas.Ink(160, 46), c.across);
        EXPECT_EQ(canvas.Ink(157, 47), c.dot);
        EXPECT_EQ(canvas.Ink(152, 48), c.filled);
    }
}

// The label of an offset dimension: a box of the text's size on the middle of the line,
// filled with the page background and outlined, the text in it; the orientation flags move it
// above or below the line; hiding leaves lines and end marks.
TEST_P(DrawLinesTest, DimensionLabelSitsWhereItsFlagsPutIt) {
    struct Case {
        const char* what;
        uint32_t flags;
        double shift; // of the label centre from the line, in label heights
    };
    const Case cases[] = {
        {"on the line", 0, 0.0},
        {"above", ELEMENT_FLAG_LABEL_ANGLE1, -0.55},
        {"below", ELEMENT_FLAG_LABEL_ANGLE2, 0.55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        canvas.Clear();
        CRedElement& e =
            Line(LINE_DIMENSION_ALIGNED, DIMENSION_END_TICK, {20, 90, 0}, {180, 90, 0});
        e.EditExtra().DimensionOffset = 30; // the line at y = 60
        e.Flags |= c.flags;
        canvas.Draw(e);
        ASSERT_EQ(std::u16string(e.GetText()), u"160.00 mm");
        const Point3D size = LabelSize(e);
        ASSERT_GT(size.x, 20);
        ASSERT_GT(size.y, 8);
        const double cy = 60 + c.shift * size.y;
        const int left = int(100 - size.x / 2), right = int(100 + size.x / 2);
        const int top = int(cy - size.y / 2), bottom = int(cy + size.y / 2);
        EXPECT_NEAR(e.Display().LabelTextPos.x, 100 - size.x / 2, 1.0);
        EXPECT_NEAR(e.Display().LabelTextPos.y, cy - size.y / 2, 1.0);
        // The text inside its box; above and below the box only the line.
        EXPECT_GT(canvas.InkIn(left + 2, top + 2, right - 2, bottom - 2), 30);
        for (int y : {top - 12, top - 8, top - 4, bottom + 4, bottom + 8, bottom + 12})
            if (std::abs(y - 60) > 2) {
                EXPECT_EQ(canvas.InkIn(left, y, right, y), 0) << y;
            }
        // The box outline on its left side, the line beside the box.
        EXPECT_TRUE(canvas.InkNear(left, int(cy)));
        EXPECT_TRUE(canvas.InkNear(left - 6, 60));
        if (c.shift != 0.0) {
            EXPECT_TRUE(canvas.InkNear(100, 60)); // the line shows beside the label
        }
    }
}

TEST_P(DrawLinesTest, HiddenLabelLeavesLinesAndEndMarks) {
    CRedElement& e =
        Line(LINE_DIMENSION_HORIZONTAL, DIMENSION_END_FILLED_ARROW, {20, 90, 0}, {180, 90, 0});
    e.EditExtra().DimensionOffset = 30;
    t.state->m_HideMeasureText = 1;
    canvas.Draw(e);
    EXPECT_TRUE(canvas.InkAlong({20, 60, 180, 60}, 3));
    EXPECT_EQ(canvas.InkIn(60, 45, 140, 57), 0); // no label above the line
    EXPECT_TRUE(canvas.Ink(28, 58));             // a filled head
    // The element's own flag shows it again.
    canvas.Clear();
    e.Flags |= ELEMENT_FLAG_SHOW_MEASURE_TEXT;
    canvas.Draw(e);
    EXPECT_GT(canvas.InkIn(60, 52, 140, 68), 60);
}

TEST_P(DrawLinesTest, NoLabelBoxDropsTheBoxNotTheText) {
    CRedElement& e = Line(LINE_DIMENSION_ALIGNED, DIMENSION_END_TICK, {20, 90, 0}, {180, 90, 0});
    e.EditExtra().DimensionOffset = 30;
    e.Flags |= ELEMENT_FLAG_NO_LABEL_BOX;
    canvas.Draw(e);
    const Point3D size = LabelSize(e);
    // Without the box the line runs on under the text, up to the middle.
    EXPECT_TRUE(canvas.InkAlong({20, 60, 180, 60}, 3));
    EXPECT_FALSE(canvas.InkNear(int(100 - size.x / 2), int(60 - size.y / 2) + 1));
    EXPECT_GT(canvas.InkIn(int(100 - size.x / 2), int(60 - size.y / 2), int(100 + size.x / 2),
                           int(60 + size.y / 2)),
              60);
}

// With the text along the line the label turns with the line and never reads upside down;
// the element's Rotation is its own again after the draw.
TEST_P(DrawLinesTest, TextAlongTheLine) {
    // D2 to D1 points at 120 degrees (y down): the text is laid out at 300 degrees.
    const double a = 120 * 3.14159265 / 180;
    const Point3D second{150, 20, 0};
    const Point3D first{150 + 120 * std::cos(a), 20 + 120 * std::sin(a), 0};
    CRedElement& e = Line(LINE_DIMENSION_ALIGNED, DIMENSION_END_TICK, first, second);
    e.Flags |= ELEMENT_FLAG_LABEL_LAYOUT2;
    canvas.Draw(e);
    EXPECT_EQ(e.Rotation, 0);
    // The label's ink lies along the line, around its middle.
    const Segment line{first.x, first.y, second.x, second.y};
    EXPECT_LE(canvas.FarthestInk({line}), 16 + Slack());
    const double mx = (line.x1 + line.x2) / 2, my = (line.y1 + line.y2) / 2;
    EXPECT_GT(canvas.InkIn(int(mx) - 12, int(my) - 12, int(mx) + 12, int(my) + 12), 40);
}

TEST_P(DrawLinesTest, ExtentsModeDrawsNothingAndKeepsEverythingCurrent) {
    CRedElement& e = Line(LINE_DIMENSION_ALIGNED, DIMENSION_END_TICK, {20, 90, 0}, {180, 90, 0});
    e.EditExtra().DimensionOffset = 30;
    e.Flags |= ELEMENT_FLAG_LABEL_ANGLE1;
    EXPECT_EQ(canvas.Draw(e, DRAW_MODE_EXTENTS), 1);
    EXPECT_EQ(canvas.InkTotal(), 0);
    const Point3D size = LabelSize(e);
    const Point3D* w = e.Work().LineEndPoints;
    EXPECT_EQ(w[0].x, 20);
    EXPECT_EQ(w[1].x, 180);
    EXPECT_NEAR(w[10].x, 100, 1e-6);
    EXPECT_NEAR(w[10].y, 60 - 0.55 * size.y, 1e-9);
    EXPECT_NEAR(e.Display().LabelTextPos.y, 60 - 0.55 * size.y - size.y / 2, 1e-9);
    // Extents: the figure and the raised label box.
    EXPECT_LE(e.Extents[0].x, 20);
    EXPECT_GE(e.Extents[1].x, 180);
    EXPECT_LE(e.Extents[0].y, 60 - 1.05 * size.y);
    EXPECT_GE(e.Extents[1].y, 90);
    // On a page shown at twice the size the extents stay in stored units.
    t.transform->ScaleX = t.transform->ScaleY = 2.0;
    canvas.Draw(e, DRAW_MODE_EXTENTS);
    EXPECT_NEAR(e.Extents[0].x, 20, 2.0);
    EXPECT_NEAR(e.Extents[1].x, 180, 2.0);
    EXPECT_NEAR(e.Extents[0].y, 60 - 1.05 * size.y, 1.5); // the font's metrics, not scaled
    t.transform->ScaleX = t.transform->ScaleY = 1.0;
    canvas.Draw(e, DRAW_MODE_EXTENTS);
    // Without a device context too.
    Point3D before[2] = {e.Extents[0], e.Extents[1]};
    EXPECT_EQ(e.Draw(nullptr, DRAW_MODE_EXTENTS), 1);
    EXPECT_EQ(e.Extents[0].y, before[0].y);
    EXPECT_EQ(e.Extents[1].x, before[1].x);
}

TEST_P(DrawLinesTest, GripsOnTheEndsAndTheLabelCentre) {
    CRedElement& e = Line(LINE_DIMENSION_ALIGNED, DIMENSION_END_TICK, {20, 90, 0}, {180, 90, 0});
    e.EditExtra().DimensionOffset = 30;
    e.Flags |= ELEMENT_FLAG_NO_LABEL_BOX;
    e.SetText(u"", true);
    t.state->m_SysColorFace = RGB(192, 192, 192);
    canvas.Draw(e, DRAW_MODE_GRIPS);
    EXPECT_TRUE(canvas.IsColor(20, 90, RGB(192, 192, 192), Tolerance()));
    EXPECT_TRUE(canvas.IsColor(180, 90, RGB(192, 192, 192), Tolerance()));
    EXPECT_TRUE(canvas.IsColor(100, 58, RGB(192, 192, 192), Tolerance()));
    // The other modes draw as the normal one.
    for (int mode : {DRAW_MODE_NORMAL, DRAW_MODE_RUBBER, DRAW_MODE_MARKERS}) {
        canvas.Clear();
        canvas.Draw(e, mode);
        EXPECT_TRUE(canvas.IsColor(23, 93, kWhite, Tolerance())) << mode;
        EXPECT_TRUE(canvas.InkAlong({20, 60, 180, 60}, 3)) << mode;
    }
}

// A turned dimension turns its line and every end shape about one centre, the middle of its
// figure, also at its very first draw: the heads sit on the line's ends.
TEST_P(DrawLinesTest, TurnedDimensionKeepsItsEndsOnItsLine) {
    // Measured points (60, 100) and (140, 100), line at y = 80: the figure spans y 75 to 100,
    // its middle is (100, 87.5). Turned by 90 degrees (y down) the line runs at x = 107.5
    // from y 47.5 to 127.5, the extension lines lead to x = 87.5.
    auto check = [&](CRedElement& e) {
        canvas.Clear();
        canvas.Draw(e);
        const std::vector<Segment> figure = {
            {107.5, 47.5, 107.5, 127.5}, {107.5, 47.5, 87.5, 47.5}, {107.5, 127.5, 87.5, 127.5}};
        EXPECT_TRUE(canvas.InkAlong(figure[0], 12));
        EXPECT_TRUE(canvas.InkAlong(figure[1], 2));
        EXPECT_LE(canvas.FarthestInk(figure), 6 + Slack());
        EXPECT_TRUE(canvas.Ink(107, 53));  // the head at the first end, pointing up
        EXPECT_TRUE(canvas.Ink(107, 122)); // and at the second
    };
    t.state->m_HideMeasureText = 1;
    CRedElement& e =
        Line(LINE_DIMENSION_HORIZONTAL, DIMENSION_END_FILLED_ARROW, {60, 100, 0}, {140, 100, 0});
    e.EditExtra().DimensionOffset = 20;
    e.Rotation = 90;
    {
        SCOPED_TRACE("first draw");
        check(e);
    }
    {
        SCOPED_TRACE("drawn again");
        check(e);
    }
    {
        SCOPED_TRACE("after a draw elsewhere");
        e.Display().LabelAnchor = {-500, 900, 0};
        check(e);
    }
}

// Hostile geometry draws nothing wrong, in every mode and kind: not a number and infinite
// corners or offsets draw nothing; ends far off the bitmap draw nothing on it; a line of
// equal ends stays at its point; a line running far beyond the bitmap shows only its row.
TEST_P(DrawLinesTest, HostileGeometryDrawsNothingWrong) {
    struct Case {
        const char* what;
        Point3D first, second;
        double offset;
        std::vector<Segment> allowed; // empty: no ink at all
        double reach;
    };
    const Case cases[] = {
        {"NaN corner", {kNaN, 10, 0}, {50, 50, 0}, 0.0, {}, 0},
        {"infinite corner", {10, 10, 0}, {kInf, 50, 0}, 0.0, {}, 0},
        {"NaN offset", {10, 10, 0}, {50, 50, 0}, kNaN, {}, 0},
        {"huge, far away", {1e300, 1e300, 0}, {2e300, 1e300, 0}, 0.0, {}, 0},
        {"equal ends", {100, 80, 0}, {100, 80, 0}, 0.0, {{100, 80, 100, 80}}, 30},
        {"across all space", {-1e300, 80, 0}, {1e300, 80, 0}, 0.0, {{-1e9, 80, 1e9, 80}}, 12},
        {"longer than any double",
         {-1.7e308, 80, 0},
         {1.7e308, 80, 0},
         0.0,
         {{-1e9, 80, 1e9, 80}},
         12},
        {"huge offset",
         {20, 80, 0},
         {180, 80, 0},
         1e300,
         {{20, -1e9, 20, 1e9}, {180, -1e9, 180, 1e9}, {-1e9, 80, 1e9, 80}},
         12},
    };
    for (const Case& c : cases) {
        for (int16_t subType = LINE_ARROW; subType <= LINE_DIMENSION_VERTICAL; ++subType) {
            for (int16_t alternative = 0; alternative <= 3; ++alternative) {
                SCOPED_TRACE(std::string(c.what) + " subtype " + std::to_string(subType) +
                             " alternative " + std::to_string(alternative));
                CRedElement& e = Line(subType, alternative, c.first, c.second);
                e.EditExtra().DimensionOffset = c.offset;
                e.SetText(u"1.00 mm", true);
                for (int mode = DRAW_MODE_EXTENTS; mode <= DRAW_MODE_GRIPS; ++mode) {
                    canvas.Clear();
                    EXPECT_EQ(canvas.Draw(e, mode), 1);
                    if (mode == DRAW_MODE_GRIPS)
                        continue; // grips stand on the ends wherever they are
                    if (c.allowed.empty())
                        EXPECT_EQ(canvas.InkTotal(), 0);
                    else
                        EXPECT_LE(canvas.FarthestInk(c.allowed), c.reach + Slack());
                }
            }
        }
    }
}

// Widths no page holds: the strokes stay on the figure's place, nothing breaks.
TEST_P(DrawLinesTest, HostileWidthsDrawWithoutHarm) {
    for (double width : {1e6, 1e300, -5.0, kNaN}) {
        for (int16_t subType = LINE_ARROW; subType <= LINE_DIMENSION_VERTICAL; ++subType) {
            SCOPED_TRACE(std::to_string(width) + " subtype " + std::to_string(subType));
            canvas.Clear();
            CRedElement& e = Line(subType, LINE_ARROW_FILLED_BOTH, {20, 80, 0}, {180, 80, 0});
            e.Width = width;
            e.EditExtra().DimensionOffset = 10;
            for (int mode = DRAW_MODE_EXTENTS; mode <= DRAW_MODE_GRIPS; ++mode)
                EXPECT_EQ(canvas.Draw(e, mode), 1);
        }
    }
}

TEST_P(DrawLinesTest, DimensionWithPathPointsIsDrawnFromItsMeasuredPoints) {
    CRedElement& e = Line(LINE_DIMENSION_HORIZONTAL, DIMENSION_END_TICK, {20, 90, 0}, {180, 90, 0});
    ASSERT_TRUE(e.SetPoints(std::vector<Point3D>{{5, 5, 0}}));
    e.EditExtra().DimensionOffset = 30;
    t.state->m_HideMeasureText = 1;
    canvas.Draw(e);
    EXPECT_TRUE(canvas.InkAlong({20, 60, 180, 60}, 6));
    EXPECT_LE(canvas.FarthestInk({{20, 60, 180, 60}, {20, 60, 20, 90}, {180, 60, 180, 90}}),
              5.5 + Slack());
}

// On a page with depth the measured points are mapped as they are, without offset or turn;
// the label sits on the middle of the line in a box 10 units wider than its text.
TEST_P(DrawLinesTest, PageWithDepth) {
    t.page->m_HasDepth = 1;
    CRedElement& e = Line(LINE_DIMENSION_ALIGNED, DIMENSION_END_TICK, {20, 80, 5}, {180, 80, 9});
    e.EditExtra().DimensionOffset = 30;
    e.Rotation = 45;
    canvas.Draw(e);
    EXPECT_EQ(std::u16string(e.GetText()), u"160.05 mm"); // the distance in space
    // The line on both sides of the label's box.
    EXPECT_TRUE(canvas.InkAlong({20, 80, 55, 80}, 3));
    EXPECT_TRUE(canvas.InkAlong({145, 80, 180, 80}, 3));
    const Point3D size = LabelSize(e);
    EXPECT_NEAR(e.Display().LabelTextPos.x, 100 - (size.x + 10) / 2 + 5, 1e-9);
    EXPECT_GT(canvas.InkIn(int(100 - size.x / 2), int(80 - size.y / 2), int(100 + size.x / 2),
                           int(80 + size.y / 2)),
              30);
    EXPECT_LE(canvas.FarthestInk({{20, 80, 180, 80}}), size.y / 2 + 1 + Slack());
    // An arrow on such a page is mapped the same way.
    canvas.Clear();
    CRedElement& arrow = Line(LINE_ARROW, LINE_ARROW_FILLED_BOTH, {20, 40, 3}, {180, 40, 3});
    canvas.Draw(arrow);
    EXPECT_TRUE(canvas.InkAlong({20, 40, 180, 40}, 3));
    EXPECT_LE(canvas.FarthestInk({{20, 40, 180, 40}}), 6 + Slack());
}

// The figures of this file on one sheet, written once for a person to look at.
TEST(DrawLinesSheet, WritesThePicture) {
    DrawTestPage t;
    for (Output output : {Output::Gdi, Output::Direct2D}) {
        LineCanvas canvas(t, output, 480, 300);
        auto line = [&](int16_t subType, int16_t alternative, Point3D a,
                        Point3D b) -> CRedElement& {
            CRedElement& e = t.NewElement(ELEMENT_LINE, subType);
            e.Alternative = alternative;
            e.Box[0] = a;
            e.Box[1] = b;
            e.Color = kRed;
            e.Width = 2.0;
            e.Font = DefaultLogFont();
            e.Font.lfHeight = -13;
            e.SetText(FormatMeasureNumber(DimensionLength(subType, a, b, false) * 0.5, 1) + u" mm",
                      true);
            return e;
        };
        for (int16_t alt = 0; alt < 4; ++alt)
            canvas.Draw(line(LINE_ARROW, alt, {20, 20.0 + 25 * alt, 0}, {200, 20.0 + 25 * alt, 0}));
        CRedElement& colored = line(LINE_ARROW, 3, {20, 125, 0}, {200, 125, 0});
        colored.Flags |= ELEMENT_FLAG_COLORS;
        colored.LineColor = kBlue;
        colored.FillColor = kGreen;
        canvas.Draw(colored);
        for (int16_t alt = 0; alt < 4; ++alt) {
            CRedElement& d = line(LINE_DIMENSION_ALIGNED, alt, {250, 40.0 + 60 * alt, 0},
                                  {450, 40.0 + 60 * alt, 0});
            d.Width = 1.0;
            d.EditExtra().DimensionOffset = 25;
            const uint32_t sides[4] = {0, 0, ELEMENT_FLAG_LABEL_ANGLE1, ELEMENT_FLAG_LABEL_ANGLE2};
            d.Flags |= sides[alt];
            canvas.Draw(d);
        }
        CRedElement& h = line(LINE_DIMENSION_HORIZONTAL, 3, {20, 170, 0}, {120, 200, 0});
        h.Width = 1.0;
        h.EditExtra().DimensionOffset = 15;
        canvas.Draw(h);
        CRedElement& v = line(LINE_DIMENSION_VERTICAL, 1, {150, 160, 0}, {180, 280, 0});
        v.Width = 1.0;
        v.EditExtra().DimensionOffset = 20;
        canvas.Draw(v);
        CRedElement& along = line(LINE_DIMENSION_ALIGNED, 2, {20, 290, 0}, {130, 230, 0});
        along.Width = 1.0;
        along.EditExtra().DimensionOffset = 10;
        along.Flags |= ELEMENT_FLAG_LABEL_LAYOUT2;
        canvas.Draw(along);
        CRedElement& turned = line(LINE_DIMENSION_ALIGNED, 3, {210, 280, 0}, {260, 280, 0});
        turned.Width = 1.0;
        turned.EditExtra().DimensionOffset = 10;
        turned.Rotation = 30;
        canvas.Draw(turned);
        canvas.Flush();
        const std::string name = output == Output::Gdi ? "lines-gdi" : "lines-d2d";
        EXPECT_TRUE(WriteBitmapPng(canvas.Bitmap(), TestPngPath(name)));
    }
}

// Export: the figure in stored units, y turned upward for the host, the label placed from the
// geometry of this export alone.
class DrawLinesExportTest : public ::testing::Test {
protected:
    DrawLinesExportTest() { t.page->m_ExtentY = 1000; }

    CRedElement& Dimension(Point3D first, Point3D second) {
        CRedElement& e = t.NewElement(ELEMENT_LINE, LINE_DIMENSION_ALIGNED);
        e.Alternative = DIMENSION_END_FILLED_ARROW;
        e.Box[0] = first;
        e.Box[1] = second;
        e.Color = RGB(10, 20, 30);
        e.Width = 1.0;
        e.Font = DefaultLogFont();
        e.Font.lfHeight = -14;
        e.EditExtra().DimensionOffset = 20;
        e.SetText(u"140.00 mm", true);
        return e;
    }

    std::vector<std::string> Export(CRedElement& e) {
        hosts.push_back(std::make_unique<FakeVBlock>(FakeVBlock::Answers::Double));
        EXPECT_TRUE(e.ExportTo(hosts.back()->Unknown()));
        return hosts.back()->Calls();
    }

    static std::vector<std::string> Starting(const std::vector<std::string>& calls,
                                             const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0)
                found.push_back(c);
        return found;
    }

    // The numbers of a recorded call after its name.
    static std::vector<double> Numbers(const std::string& call) {
        std::string text = call;
        for (char& ch : text)
            if (ch == '(' || ch == ')' || ch == ',')
                ch = ' ';
        std::istringstream in(text);
        std::string word;
        std::vector<double> numbers;
        in >> word;
        while (in >> word) {
            try {
                numbers.push_back(std::stod(word));
            } catch (...) {
            }
        }
        return numbers;
    }

    // The "(x,y)" points of a recorded call.
    static std::vector<Point3D> PointsOf(const std::string& call) {
        static const std::regex point(R"(\(([-0-9.e+]+),([-0-9.e+]+)\))");
        std::vector<Point3D> points;
        for (auto it = std::sregex_iterator(call.begin(), call.end(), point);
             it != std::sregex_iterator(); ++it)
            points.push_back({std::stod((*it)[1]), std::stod((*it)[2]), 0});
        return points;
    }

    // The centre of the filled label rectangle, in stored coordinates (y turned back).
    Point3D LabelCentre(const std::vector<std::string>& calls) {
        const std::vector<std::string> boxes = Starting(calls, "D:Rectangle");
        EXPECT_FALSE(boxes.empty());
        if (boxes.empty())
            return {};
        const std::vector<double> n = Numbers(boxes[0]);
        return {(n[0] + n[2]) / 2, 1000 - (n[1] + n[3]) / 2, 0};
    }

    std::vector<std::unique_ptr<FakeVBlock>> hosts;
    DrawTestPage t;
};

TEST_F(DrawLinesExportTest, LabelOfAnElementNeverDrawnSitsOnItsLine) {
    CRedElement& e = Dimension({20, 70, 0}, {160, 70, 0}); // the line at y = 50
    const std::vector<std::string> calls = Export(e);
    const Point3D centre = LabelCentre(calls);
    EXPECT_NEAR(centre.x, 90, 1e-9);
    EXPECT_NEAR(centre.y, 50, 1e-9);
    // The dimension line, the extension lines and both heads, in stored units turned upward.
    const std::vector<std::string> lines = Starting(calls, "D:Line");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "D:Line 20 950 160 950");
    EXPECT_EQ(lines[1], "D:Line 20 950 20 930");
    EXPECT_EQ(lines[2], "D:Line 160 950 160 930");
    const std::vector<std::string> heads = Starting(calls, "D:Polyline 5 (20,950)");
    EXPECT_EQ(heads.size(), 1u);
    // The text goes out as glyph outlines inside the label box.
    const std::vector<std::string> glyphs = Starting(calls, "D:PolyPolygon");
    EXPECT_FALSE(glyphs.empty());
    const std::vector<double> box = Numbers(Starting(calls, "D:Rectangle")[0]);
    for (const std::string& glyph : glyphs)
        for (const Point3D& p : PointsOf(glyph)) {
            EXPECT_GE(p.x, box[0]);
            EXPECT_LE(p.x, box[2]);
            EXPECT_GE(p.y, box[3] - 1);
            EXPECT_LE(p.y, box[1] + 1);
        }
}

TEST_F(DrawLinesExportTest, LabelTextOfTheOtherDialectIsBlack) {
    CRedElement& e = Dimension({20, 70, 0}, {160, 70, 0});
    e.Flags2 |= ELEMENT_FLAG2_360_MODE;
    const std::vector<std::string> calls = Export(e);
    const auto glyphs = std::find_if(calls.begin(), calls.end(), [](const std::string& c) {
        return c.rfind("D:PolyPolygon", 0) == 0;
    });
    ASSERT_NE(glyphs, calls.end());
    const auto colour =
        std::find_if(std::make_reverse_iterator(glyphs), calls.rend(),
                     [](const std::string& c) { return c.rfind("D:SetFillColor", 0) == 0; });
    ASSERT_NE(colour, calls.rend());
    EXPECT_EQ(*colour, "D:SetFillColor 0,0,0");
}

TEST_F(DrawLinesExportTest, LabelFollowsTheGeometryNotAnEarlierScreenDraw) {
    CRedElement& e = Dimension({20, 70, 0}, {160, 70, 0});
    e.Flags |= ELEMENT_FLAG_LABEL_ANGLE1;
    const Point3D never = LabelCentre(Export(e));
    // A screen draw at another zoom and place, then the element moves without a redraw.
    t.transform->ScaleX = t.transform->ScaleY = 3.0;
    t.transform->OffsetX = 40;
    t.transform->OffsetY = -25;
    CRedDib dib(100, 100, 24);
    e.Draw(dib.m_hMemDC, DRAW_MODE_NORMAL);
    const Point3D afterScreen = LabelCentre(Export(e));
    EXPECT_NEAR(afterScreen.x, never.x, 1e-9);
    EXPECT_NEAR(afterScreen.y, never.y, 1e-9);
    e.Draw(dib.m_hMemDC, DRAW_MODE_NORMAL);
    e.Box[0].x += 100;
    e.Box[1].x += 100;
    const Point3D moved = LabelCentre(Export(e));
    EXPECT_NEAR(moved.x, never.x + 100, 1e-9);
    EXPECT_NEAR(moved.y, never.y, 1e-9);
    // Raised above the line (y down in stored units) by 0.55 label heights.
    EXPECT_LT(never.y, 50 - 4);
}

TEST_F(DrawLinesExportTest, TurnedDimensionExportsItsHeadsOnItsLineEnds) {
    CRedElement& e = Dimension({60, 100, 0}, {140, 100, 0});
    e.Rotation = 90;
    t.state->m_HideMeasureText = 1;
    const std::vector<std::string> calls = Export(e);
    const std::vector<std::string> lines = Starting(calls, "D:Line");
    ASSERT_FALSE(lines.empty());
    const std::vector<double> line = Numbers(lines[0]);
    ASSERT_EQ(line.size(), 4u);
    // About the middle of the figure (100, 87.5): the line at x = 107.5, y 47.5 to 127.5.
    EXPECT_NEAR(line[0], 107.5, 1e-6);
    EXPECT_NEAR(1000 - line[1], 47.5, 1e-6);
    EXPECT_NEAR(line[2], 107.5, 1e-6);
    EXPECT_NEAR(1000 - line[3], 127.5, 1e-6);
    // Each filled head starts at an end of the line.
    const std::vector<std::string> heads = Starting(calls, "D:Polyline 5");
    ASSERT_EQ(heads.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const std::vector<double> head = Numbers(heads[i]);
        ASSERT_GE(head.size(), 3u);
        EXPECT_NEAR(head[1], line[2 * i], 1e-6);
        EXPECT_NEAR(head[2], line[2 * i + 1], 1e-6);
    }
}

TEST_F(DrawLinesExportTest, ArrowGoesOutWithItsHeadsAndOwnColours) {
    CRedElement& e = t.NewElement(ELEMENT_LINE, LINE_ARROW);
    e.Alternative = LINE_ARROW_FILLED_START;
    e.Box[0] = {20, 30, 0};
    e.Box[1] = {140, 30, 0};
    e.Width = 2.0;
    e.Flags |= ELEMENT_FLAG_COLORS;
    e.LineColor = kBlue;
    e.FillColor = kGreen;
    const std::vector<std::string> calls = Export(e);
    const std::vector<std::string> lines = Starting(calls, "D:Line");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "D:Line 36 970.5 140 970"); // from the middle of the filled head's base
    const std::vector<std::string> heads = Starting(calls, "D:Polyline 5 (20,970)");
    ASSERT_EQ(heads.size(), 2u); // filled, then its outline
    EXPECT_NE(std::find(calls.begin(), calls.end(), "D:SetFillColor 0,160,0"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "D:SetLineColor 0,0,255"), calls.end());
}

// Text along the line in an export with text entities: the text starts where the layout at
// 300 degrees about the label centre puts it, and the element keeps its own Rotation.
TEST_F(DrawLinesExportTest, TextAlongTheLineIsTurnedUpright) {
    const double a = 120 * 3.14159265 / 180;
    const Point3D second{150, 20, 0};
    const Point3D first{150 + 120 * std::cos(a), 20 + 120 * std::sin(a), 0};
    CRedElement& e = Dimension(first, second);
    e.EditExtra().DimensionOffset = 0;
    e.Flags |= ELEMENT_FLAG_LABEL_LAYOUT2 | ELEMENT_FLAG_NO_LABEL_BOX;
    t.state->m_ExportTextEntities = 1;
    hosts.push_back(std::make_unique<FakeVBlock>(FakeVBlock::Answers::Integer));
    ASSERT_TRUE(e.ExportTo(hosts.back()->Unknown()));
    const std::vector<std::string> texts = Starting(hosts.back()->Calls(), "Text ");
    ASSERT_EQ(texts.size(), 1u);
    LOGFONTW font = e.Font;
    Point3D origin{}, box[2] = {};
    e.DrawTextBlock(0, nullptr, 0, 0, &origin, e.GetText(), &font, box);
    const double w = 1.1 * (box[1].x - box[0].x), h = box[1].y - box[0].y;
    const Point3D centre{(first.x + second.x) / 2, (first.y + second.y) / 2, 0};
    Point3D start{centre.x - (w / 1.1) / 2, centre.y - h / 2, 0};
    CRedElement::RotatePoint(300, centre, start);
    const std::vector<double> at = Numbers(texts[0]);
    ASSERT_GE(at.size(), 2u);
    EXPECT_NEAR(at[0], start.x, 1.0);
    EXPECT_NEAR(1000 - at[1], start.y, 1.0);
    EXPECT_EQ(e.Rotation, 0);
}

TEST_F(DrawLinesExportTest, HostileGeometryExportsAnEmptyEntity) {
    CRedElement& e = Dimension({kNaN, 70, 0}, {160, 70, 0});
    const std::vector<std::string> calls = Export(e);
    EXPECT_TRUE(Starting(calls, "D:Line").empty());
    EXPECT_TRUE(Starting(calls, "D:Rectangle").empty());
    EXPECT_EQ(calls.back(), "D:EndEntity");
}

} // namespace
