// The engine's own hatch lines: where the lines of each sweep lie, how crossings pair up at
// vertices, on concave shapes and around holes, and what each hatcher sends to its target.
#include "render/HatchFill.h"

#include "platform/d2d/D2D1.h"
#include "platform/gdi/Gdi.h"
#include "support/FakeVBlock.h"
#include "support/GdiTestBitmap.h"
#include "vellmark/HResult.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct Segment {
    float x0, y0, x1, y1;
};

// A render target that keeps the lines drawn on it; nothing else is used by the hatcher.
class LineRecorder : public ID2D1RenderTarget {
public:
    HRESULT QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT CreateSolidColorBrush(const D2D1_COLOR_F*, const D2D1_BRUSH_PROPERTIES*,
                                  ID2D1SolidColorBrush**) override {
        return E_NOTIMPL;
    }
    void DrawLine(D2D1_POINT_2F a, D2D1_POINT_2F b, ID2D1Brush*, FLOAT width,
                  ID2D1StrokeStyle* style) override {
        lines.push_back({a.x, a.y, b.x, b.y});
        widths.push_back(width);
        styled = styled || style != nullptr;
    }
    void DrawRectangle(const D2D1_RECT_F*, ID2D1Brush*, FLOAT, ID2D1StrokeStyle*) override {}
    void FillRectangle(const D2D1_RECT_F*, ID2D1Brush*) override {}
    void DrawEllipse(const D2D1_ELLIPSE*, ID2D1Brush*, FLOAT, ID2D1StrokeStyle*) override {}
    void FillEllipse(const D2D1_ELLIPSE*, ID2D1Brush*) override {}
    void DrawGeometry(ID2D1Geometry*, ID2D1Brush*, FLOAT, ID2D1StrokeStyle*) override {}
    void FillGeometry(ID2D1Geometry*, ID2D1Brush*, ID2D1Brush*) override {}
    void DrawText(const WCHAR*, UINT32, IDWriteTextFormat*, const D2D1_RECT_F*, ID2D1Brush*,
                  D2D1_DRAW_TEXT_OPTIONS, DWRITE_MEASURING_MODE) override {}
    void SetTransform(const D2D1_MATRIX_3X2_F*) override {}
    void GetTransform(D2D1_MATRIX_3X2_F*) const override {}
    void Clear(const D2D1_COLOR_F*) override {}
    void BeginDraw() override {}
    HRESULT EndDraw(D2D1_TAG*, D2D1_TAG*) override { return S_OK; }

    std::vector<Segment> lines;
    std::vector<FLOAT> widths;
    bool styled = false;
};

// Any object serves as the brush: the recorder never looks at it.
ID2D1Brush* AnyBrush() {
    static int dummy;
    return reinterpret_cast<ID2D1Brush*>(&dummy);
}

std::vector<Point3D> Ring(std::initializer_list<std::pair<double, double>> xy) {
    std::vector<Point3D> out;
    for (auto [x, y] : xy)
        out.push_back({x, y, 0.0});
    return out;
}

std::vector<Segment> HatchD2D(const std::vector<Point3D>& ring, double angle, double spacing) {
    LineRecorder target;
    EXPECT_EQ(HatchPolygonD2D(&target, ring.data(), static_cast<int>(ring.size()), angle, spacing,
                              0.0, 0.0, AnyBrush()),
              S_OK);
    return target.lines;
}

std::vector<HatchLine> LinesOf(HatchSweep sweep, const std::vector<Point3D>& ring, double angle,
                               double spacing) {
    std::vector<HatchLine> out;
    ForEachHatchLine(sweep, ring.data(), static_cast<int64_t>(ring.size()), angle, spacing,
                     [&](const HatchLine& l) { out.push_back(l); });
    return out;
}

const std::vector<Point3D> kSquare =
    Ring({{10, 20}, {110, 20}, {110, 120}, {10, 120}, {10, 20}}); // 100 high

TEST(HatchFillTest, HundredPixelRectangleAtSpacingEightIsCutByThirteenLines) {
    const std::vector<HatchLine> lines = LinesOf(HatchSweep::Device, kSquare, 0.0, 8.0);
    ASSERT_EQ(lines.size(), 13u);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].ay, 20 + 8.0 * double(i + 1)) << i;
        EXPECT_EQ(lines[i].ax, 10 - 8);
        EXPECT_EQ(lines[i].bx, 110 + 8);
    }
    // The last line, at y = 124, lies below the box and draws nothing.
    const std::vector<Segment> drawn = HatchD2D(kSquare, 0.0, 8.0);
    ASSERT_EQ(drawn.size(), 12u);
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i].y0, 28.0f + 8.0f * float(i));
        EXPECT_EQ(drawn[i].x0, 10.0f);
        EXPECT_EQ(drawn[i].x1, 110.0f);
    }
}

TEST(HatchFillTest, HorizontalLineCountsOfEachSweep) {
    // The host hatchers leave out the line below the box.
    EXPECT_EQ(LinesOf(HatchSweep::PolygonHost, kSquare, 0.0, 8.0).size(), 12u);
    EXPECT_EQ(LinesOf(HatchSweep::PolyPolygon, kSquare, 0.0, 8.0).size(), 12u);
    // A polygon of height 1 or less is not hatched on the device.
    const std::vector<Point3D> flat = Ring({{0, 5}, {50, 5}, {50, 6.9}, {0, 6}});
    EXPECT_TRUE(HatchD2D(flat, 0.0, 1.0).empty());
    EXPECT_TRUE(LinesOf(HatchSweep::Device, flat, 0.0, 1.0).empty());
}

TEST(HatchFillTest, LineThroughVerticesWhereTheOutlineCrossesIsOneSegment) {
    // A diamond whose side corners lie on the line y = 50: each corner is met once, so the line
    // is drawn across the whole width instead of vanishing between doubled crossings.
    const std::vector<Point3D> diamond = Ring({{0, 50}, {50, 10}, {100, 50}, {50, 90}});
    int at50 = 0;
    for (const Segment& s : HatchD2D(diamond, 0.0, 8.0)) {
        if (s.y0 != 50.0f)
            continue;
        ++at50;
        EXPECT_EQ(s.x0, 0.0f);
        EXPECT_EQ(s.x1, 100.0f);
    }
    EXPECT_EQ(at50, 1);
}

TEST(HatchFillTest, LineTouchingAnInnerCornerStaysInside) {
    // A notch rises from the bottom edge to (50, 40); the line y = 40 touches its tip.
    const std::vector<Point3D> notched = Ring({{0, 0}, {100, 0}, {100, 100}, {50, 40}, {0, 100}});
    std::vector<Segment> at40;
    for (const Segment& s : HatchD2D(notched, 0.0, 8.0))
        if (s.y0 == 40.0f)
            at40.push_back(s);
    ASSERT_EQ(at40.size(), 2u);
    EXPECT_EQ(at40[0].x0, 0.0f);
    EXPECT_EQ(at40[0].x1, 50.0f);
    EXPECT_EQ(at40[1].x0, 50.0f);
    EXPECT_EQ(at40[1].x1, 100.0f);
    // Below the tip the notch is left out.
    for (const Segment& s : HatchD2D(notched, 0.0, 8.0)) {
        if (s.y0 <= 40.0f)
            continue;
        const float notchHalf = (s.y0 - 40.0f) * 50.0f / 60.0f;
        EXPECT_TRUE(s.x1 <= 50.0f - notchHalf + 1.0f || s.x0 >= 50.0f + notchHalf - 1.0f)
            << s.y0 << ": " << s.x0 << " to " << s.x1;
    }
}

TEST(HatchFillTest, ConcaveShapeHatchedVerticallyIsPairedAlongTheLine) {
    // A C open to the right: vertical lines through its mouth draw the two arms only.
    const std::vector<Point3D> c =
        Ring({{0, 0}, {60, 0}, {60, 20}, {20, 20}, {20, 80}, {60, 80}, {60, 100}, {0, 100}});
    std::vector<Segment> at40;
    for (const Segment& s : HatchD2D(c, -kHatchHalfPi, 8.0))
        if (s.x0 == 40.0f)
            at40.push_back(s);
    ASSERT_EQ(at40.size(), 2u);
    EXPECT_EQ(at40[0].y0, 0.0f);
    EXPECT_EQ(at40[0].y1, 20.0f);
    EXPECT_EQ(at40[1].y0, 80.0f);
    EXPECT_EQ(at40[1].y1, 100.0f);
    for (const Segment& s : HatchD2D(c, -kHatchHalfPi, 8.0)) {
        EXPECT_EQ(s.x0, s.x1);
        EXPECT_EQ(std::fmod(s.x0, 8.0f), 0.0f); // vertical lines from device x = 0
    }
}

TEST(HatchFillTest, RingsNeedNotRepeatTheirFirstPoint) {
    const std::vector<Point3D> open = Ring({{10, 20}, {110, 20}, {110, 120}, {10, 120}});
    for (double angle : {0.0, -kHatchHalfPi, kHatchQuarterPi, kHatchThreeQuarterPi}) {
        const std::vector<Segment> a = HatchD2D(open, angle, 8.0);
        const std::vector<Segment> b = HatchD2D(kSquare, angle, 8.0);
        ASSERT_EQ(a.size(), b.size()) << angle;
        ASSERT_FALSE(a.empty());
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_TRUE(a[i].x0 == b[i].x0 && a[i].y0 == b[i].y0 && a[i].x1 == b[i].x1 &&
                        a[i].y1 == b[i].y1)
                << angle << " line " << i;
    }
}

TEST(HatchFillTest, DiagonalsRunTheWayTheirBrushesDoOnEachTarget) {
    struct Case {
        HatchAngles angles;
        bool falling; // on the page as seen: from upper left to lower right
        bool yUp;     // the coordinates the target receives
    };
    const Case cases[] = {
        {DeviceHatchAngles(HATCH_FDIAGONAL), true, false},
        {DeviceHatchAngles(HATCH_BDIAGONAL), false, false},
        {HostHatchAngles(HATCH_FDIAGONAL), true, true},
        {HostHatchAngles(HATCH_BDIAGONAL), false, true},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.angles.count, 1);
        const HatchSweep sweep = c.yUp ? HatchSweep::PolygonHost : HatchSweep::Device;
        const std::vector<HatchLine> lines = LinesOf(sweep, kSquare, c.angles.angle[0], 8.0);
        ASSERT_FALSE(lines.empty());
        const HatchLine& l = lines[0];
        const bool yGrowsWithX = (l.bx - l.ax) * (l.by - l.ay) > 0;
        // y down: falling means y grows with x; y up the other way round.
        EXPECT_EQ(yGrowsWithX, c.falling != c.yUp) << c.angles.angle[0];
    }
    EXPECT_EQ(DeviceHatchAngles(HATCH_CROSS).count, 2);
    EXPECT_EQ(DeviceHatchAngles(HATCH_CROSS).angle[0], -kHatchHalfPi);
    EXPECT_EQ(DeviceHatchAngles(HATCH_CROSS).angle[1], 0.0);
    EXPECT_EQ(HostHatchAngles(HATCH_DIAGCROSS).angle[1], kHatchThreeQuarterPi);
    EXPECT_EQ(DeviceHatchAngles(6).count, 0);
    EXPECT_EQ(DeviceHatchAngles(-1).count, 0);
}

TEST(HatchFillTest, SlantedLinesStayInsideTheSquare) {
    for (double angle : {kHatchQuarterPi, kHatchThreeQuarterPi}) {
        const std::vector<Segment> lines = HatchD2D(kSquare, angle, 8.0);
        EXPECT_GT(lines.size(), 15u);
        for (const Segment& s : lines) {
            for (float x : {s.x0, s.x1})
                EXPECT_TRUE(x >= 10.0f && x <= 110.0f) << x;
            for (float y : {s.y0, s.y1})
                EXPECT_TRUE(y >= 20.0f && y <= 120.0f) << y;
        }
    }
}

TEST(HatchFillTest, SpacingBelowOneIsRefusedForSteppedLines) {
    struct Case {
        HatchSweep sweep;
        double angle;
        bool drawn;
    };
    const Case cases[] = {
        {HatchSweep::Device, 0.0, true}, // horizontal lines step by the spacing itself
        {HatchSweep::Device, kHatchQuarterPi, false},
        {HatchSweep::Device, -kHatchHalfPi, false},
        {HatchSweep::PolygonHost, 0.0, true},
        {HatchSweep::PolygonHost, kHatchQuarterPi, false},
        // The poly-polygon sweeps step by whole units: a step of 0 would stack every line.
        {HatchSweep::PolyPolygon, 0.0, false},
        {HatchSweep::PolyPolygon, kHatchQuarterPi, false},
        {HatchSweep::PolyPolygon, -kHatchHalfPi, false},
    };
    for (const Case& c : cases) {
        const std::vector<HatchLine> lines = LinesOf(c.sweep, kSquare, c.angle, 0.5);
        EXPECT_EQ(!lines.empty(), c.drawn) << int(c.sweep) << " " << c.angle;
    }
    // A refused first direction ends the call: the second is not drawn either.
    LineRecorder target;
    EXPECT_EQ(
        HatchPolygonD2D(&target, kSquare.data(), 5, kHatchQuarterPi, 0.5, 0.0, 8.0, AnyBrush()),
        S_OK);
    EXPECT_TRUE(target.lines.empty());
    EXPECT_EQ(
        HatchPolygonD2D(&target, kSquare.data(), 5, 0.0, 8.0, kHatchQuarterPi, 8.0, AnyBrush()),
        S_OK);
    EXPECT_GT(target.lines.size(), 20u);
    for (FLOAT w : target.widths)
        EXPECT_EQ(w, 1.0f);
    EXPECT_FALSE(target.styled);
}

TEST(HatchFillTest, SecondDirectionNeedsASpacingAboveOneMillionth) {
    LineRecorder target;
    HatchPolygonD2D(&target, kSquare.data(), 5, 0.0, 8.0, -kHatchHalfPi, 1e-7, AnyBrush());
    EXPECT_EQ(target.lines.size(), 12u);
    target.lines.clear();
    HatchPolygonD2D(&target, kSquare.data(), 5, 0.0, 0.0, -kHatchHalfPi, 8.0, AnyBrush());
    EXPECT_EQ(target.lines.size(), 12u); // the vertical lines x = 16 .. 104
}

TEST(HatchFillTest, BadArgumentsAndWorkBeyondTheBound) {
    LineRecorder target;
    const int rings[] = {5};
    const int negative[] = {5, -1};
    EXPECT_EQ(HatchPolygonD2D(&target, nullptr, 5, 0.0, 8.0, 0.0, 0.0, AnyBrush()), E_INVALIDARG);
    EXPECT_EQ(HatchPolygonD2D(&target, kSquare.data(), 0, 0.0, 8.0, 0.0, 0.0, AnyBrush()),
              E_INVALIDARG);
    EXPECT_EQ(HatchPolygonDevice(nullptr, nullptr, kSquare.data(), -3, 0.0, 8.0, 0.0, 0.0),
              E_INVALIDARG);
    EXPECT_EQ(
        HatchPolyPolygonDevice(nullptr, nullptr, kSquare.data(), nullptr, 1, 0.0, 8.0, 0.0, 0.0),
        E_INVALIDARG);
    EXPECT_EQ(
        HatchPolyPolygonDevice(nullptr, nullptr, kSquare.data(), negative, 2, 0.0, 8.0, 0.0, 0.0),
        E_INVALIDARG);
    EXPECT_EQ(
        HatchPolyPolygonDevice(nullptr, nullptr, kSquare.data(), rings, 1, 0.0, 8.0, 0.0, 0.0),
        S_OK);
    EXPECT_EQ(HatchPolygonDC(nullptr, nullptr, 3, 0.0, 8.0, 0.0, 0.0), E_INVALIDARG);
    EXPECT_EQ(HatchPolygonDCInt(nullptr, nullptr, 3, 0.0, 8.0, 0.0, 0.0), E_INVALIDARG);

    // Lines times edges beyond what 32 bits hold: refused as the buffer it would need, not
    // wrapped round to a small one.
    const std::vector<Point3D> huge = Ring({{0, 0}, {2e9, 0}, {2e9, 2e9}, {0, 2e9}, {0, 0}});
    EXPECT_EQ(HatchPolygonD2D(&target, huge.data(), 5, 0.0, 1.0, 0.0, 0.0, AnyBrush()),
              E_OUTOFMEMORY);
    EXPECT_EQ(HatchPolygonDevice(nullptr, nullptr, huge.data(), 5, kHatchQuarterPi, 1.0, 0.0, 0.0),
              E_OUTOFMEMORY);
    EXPECT_TRUE(target.lines.empty());
    // Not-a-number points or spacings draw nothing and do not fail.
    const std::vector<Point3D> nan = Ring({{0, 0}, {NAN, 10}, {10, 10}});
    EXPECT_EQ(HatchPolygonD2D(&target, nan.data(), 3, 0.0, 8.0, 0.0, 0.0, AnyBrush()), S_OK);
    EXPECT_EQ(HatchPolygonD2D(&target, kSquare.data(), 5, 0.0, NAN, 0.0, 0.0, AnyBrush()), S_OK);
    EXPECT_TRUE(target.lines.empty());
}

TEST(HatchFillTest, HostHatchersSendTwoPointPolylines) {
    const std::vector<Point3D> box = Ring({{0.5, 0.25}, {30.5, 0.25}, {30.5, 20.25}, {0.5, 20.25}});
    FakeVBlock both(FakeVBlock::Answers::Both);
    EXPECT_EQ(HatchPolygonDevice(both.Integer(), both.Double(), box.data(), 4, 0.0, 8.0, 0.0, 0.0),
              S_OK);
    EXPECT_EQ(both.Log(), "Polyline 2 (0,8) (30,8) outline\n"
                          "Polyline 2 (0,16) (30,16) outline\n");
    FakeVBlock doubles(FakeVBlock::Answers::Double);
    EXPECT_EQ(HatchPolygonDevice(nullptr, doubles.Double(), box.data(), 4, 0.0, 8.0, 0.0, 0.0),
              S_OK);
    EXPECT_EQ(doubles.Log(), "D:Polyline 2 (0.5,8.25) (30.5,8.25) outline\n"
                             "D:Polyline 2 (0.5,16.25) (30.5,16.25) outline\n");
    // Slanted lines go the same way.
    doubles.Clear();
    HatchPolygonDevice(nullptr, doubles.Double(), box.data(), 4, kHatchQuarterPi, 8.0, 0.0, 0.0);
    EXPECT_GT(doubles.Calls().size(), 2u);
    for (const std::string& call : doubles.Calls())
        EXPECT_EQ(call.rfind("D:Polyline 2 ", 0), 0u) << call;
    // With neither interface nothing is sent and the call still succeeds.
    EXPECT_EQ(HatchPolygonDevice(nullptr, nullptr, box.data(), 4, 0.0, 8.0, 0.0, 0.0), S_OK);
}

TEST(HatchFillTest, RingInsideARingIsAHole) {
    // Outer square 0..40 and inner square 10..30, neither closed by a repeated point.
    const std::vector<Point3D> rings =
        Ring({{0, 0}, {40, 0}, {40, 40}, {0, 40}, {10, 10}, {30, 10}, {30, 30}, {10, 30}});
    const int counts[] = {4, 4};
    FakeVBlock host(FakeVBlock::Answers::Integer);
    EXPECT_EQ(HatchPolyPolygonDevice(host.Integer(), nullptr, rings.data(), counts, 2, 0.0, 8.0,
                                     0.0, 0.0),
              S_OK);
    EXPECT_EQ(host.Log(), "Polyline 2 (0,8) (40,8) outline\n"
                          "Polyline 2 (0,16) (10,16) outline\n"
                          "Polyline 2 (30,16) (40,16) outline\n"
                          "Polyline 2 (0,24) (10,24) outline\n"
                          "Polyline 2 (30,24) (40,24) outline\n"
                          "Polyline 2 (0,32) (40,32) outline\n");
}

TEST(HatchFillTest, DeviceContextHatchersDrawWithThePen) {
    // A 24-bit memory context, white, with a red one-pixel pen.
    const GdiTestBitmap target(48, 48, 24);
    target.Fill(RGB(255, 255, 255));
    const HDC dc = target.Dc();
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);

    const POINT square[] = {{4, 4}, {44, 4}, {44, 44}, {4, 44}};
    EXPECT_EQ(HatchPolygonDCInt(dc, square, 4, -kHatchHalfPi, 8.0, 0.0, 8.0), S_OK);
    EXPECT_EQ(GetPixel(dc, 16, 30), RGB(255, 0, 0)); // vertical line x = 16
    EXPECT_EQ(GetPixel(dc, 30, 12), RGB(255, 0, 0)); // horizontal line y = 4 + 8
    EXPECT_EQ(GetPixel(dc, 20, 16), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 2, 12), RGB(255, 255, 255)); // outside the square

    const int counts[] = {4};
    const double xy[] = {4, 4, 44, 4, 44, 44, 4, 44};
    EXPECT_EQ(HatchPolyPolygonDC(dc, xy, counts, 1, 0.0, 4.0, 0.0, 0.0), S_OK);
    EXPECT_EQ(GetPixel(dc, 20, 16), RGB(255, 0, 0)); // y = 8 + 4k

    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

} // namespace
